/*
 * Writes a byte stream to one file through the tfio_ calls. Open and Close manage the handle, and
 * a null handle means no file is open.
 */
#include "writers/CStdFileOutput.h"

CStdFileOutput::~CStdFileOutput() { Close(); }

int CStdFileOutput::Size(TSize&) { return StreamFailed; }

int CStdFileOutput::Position(TPosition& position) {
  position = file != nullptr ? static_cast<TPosition>(tfio_ftello(file)) : 0;
  return StreamOk;
}

int CStdFileOutput::Write(const void* data, TSize size, TSize& written) {
  written = 0;
  // An empty write succeeds even with no file open.
  if (size == 0) return StreamOk;
  if (file == nullptr) return StreamFailed;
  written = tfio_fwrite(data, 1, static_cast<size_t>(size), file);
  return written == size ? StreamOk : StreamFailed;
}

int CStdFileOutput::Seek(TOffset offset, SeekOrigin origin) {
  if (origin != FromBeginning) return StreamOk;
  if (file == nullptr) return StreamFailed;
  return tfio_fseeko(file, offset, 0) != 0 ? StreamFailed : StreamOk;
}

int CStdFileOutput::Open(const wchar_t* path) {
  // Closes a file left from an earlier Open, whose handle would otherwise be overwritten and leak.
  Close();
  file = tfio_fopen(path, "wb");
  return file == nullptr ? StreamFailed : StreamOk;
}

int CStdFileOutput::Close() {
  if (file == nullptr) return StreamOk;
  const int status = tfio_fclose(file);
  // Cleared even when closing failed, so a later Close or the destructor does not close the handle
  // twice.
  file = nullptr;
  return status != 0 ? StreamFailed : StreamOk;
}
