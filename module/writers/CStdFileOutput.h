#pragma once
// The byte sink both encoders write their file into, over the host's file layer.

#include "host/TfioFile.h"
#include "uic/BaseStream.h"

class CStdFileOutput : public UIC::BaseStreamOutput {
 public:
  CStdFileOutput() = default;
  CStdFileOutput(const CStdFileOutput&) = delete;
  CStdFileOutput& operator=(const CStdFileOutput&) = delete;
  ~CStdFileOutput() override;

  int Size(TSize& size) override;
  int Position(TPosition& position) override;
  int Write(const void* data, TSize size, TSize& written) override;
  int Seek(TOffset offset, SeekOrigin origin) override;

  // StreamOk when the file was opened (an existing file is truncated),
  // StreamFailed otherwise.
  int Open(const wchar_t* path);
  // Closes the file when open; harmless when closed. StreamFailed when the
  // data still buffered could not be written (e.g. a full disk), else StreamOk.
  int Close();
  bool IsOpen() const { return file != nullptr; }

 private:
  tfio_File* file = nullptr;
};
