#pragma once
// The UIC image-encoder interface shared by the JPEG and PNG encoders.

#include "BaseStream.h"
#include "ImageDescription.h"

namespace UIC {

struct EncoderVersion {
  int major, minor, micro, build;
  const char* name;
  const char* version;
  const char* buildDate;
};

// Every encoder operation returns 0 on success and -1 on failure.
class BaseImageCodec {
 public:
  virtual ~BaseImageCodec() = default;
  virtual void SetContext(void*) {}
  virtual void Clear() {}
  virtual int Open() = 0;
  virtual int Release() = 0;
  virtual const EncoderVersion* VersionInfo() const = 0;
  virtual int SetThreadCount(int count) = 0;
  virtual int ThreadCount() const = 0;
};

class BaseImageEncoder : public BaseImageCodec {
 public:
  virtual int DetachOutput() = 0;
  virtual int AttachOutput(BaseStreamOutput* stream) = 0;
  virtual int DescribeImage(const ImageDescription& image) = 0;
  virtual int Prepare() { return 0; }
  virtual int EmitHeader() = 0;
  virtual int EmitData() = 0;
};

}  // namespace UIC
