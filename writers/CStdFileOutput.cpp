#include "writers/CStdFileOutput.h"

CStdFileOutput::~CStdFileOutput() { Close(); }

int CStdFileOutput::Size(TSize&) { return 1; }

int CStdFileOutput::Position(TPosition& position) {
  position = file != nullptr ? static_cast<TPosition>(tfio_ftello(file)) : 0;
  return 0;
}

int CStdFileOutput::Write(const void* data, TSize size, TSize& written) {
  written = 0;
  if (size == 0) return 0;
  if (file == nullptr) return 1;
  written = tfio_fwrite(data, 1, static_cast<size_t>(size), file);
  return written == size ? 0 : 1;
}

int CStdFileOutput::Seek(TOffset offset, SeekOrigin origin) {
  if (origin != FromBeginning) return 0;
  if (file == nullptr) return 1;
  return tfio_fseeko(file, offset, 0) != 0 ? 1 : 0;
}

int CStdFileOutput::Open(const wchar_t* path) {
  Close();
  file = tfio_fopen(path, "wb");
  return file == nullptr ? 1 : 0;
}

int CStdFileOutput::Close() {
  if (file == nullptr) return 0;
  const int status = tfio_fclose(file);
  file = nullptr;
  return status != 0 ? 1 : 0;
}
