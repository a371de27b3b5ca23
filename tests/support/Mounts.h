#pragma once
// Loop devices and FUSE file systems for tests of saves onto them. Each needs
// root and its tools; when either is missing the object is empty and says
// why, so that the test can skip with that reason.

#include <string>

namespace testsupport {

// A loop device over a new file of size bytes at backing, detached when the
// object goes away.
class LoopDevice {
 public:
  LoopDevice(const std::string& backing, long size);
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  ~LoopDevice();

  // "/dev/loopN"; empty when none could be attached.
  const std::string& Device() const { return device_; }
  const std::string& WhyNot() const { return whyNot_; }

 private:
  std::string device_;
  std::string whyNot_;
};

// A FUSE file system mounted at a new directory under /tmp, unmounted when
// the object goes away: "exfat" (exfat-fuse on a loop device), "vfat"
// (fusefat on an image file) or "bindfs" (over a new directory).
class FuseMount {
 public:
  explicit FuseMount(const std::string& kind);
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  ~FuseMount();

  // The mounted directory; empty when nothing could be mounted.
  const std::string& Path() const { return mounted_; }
  const std::string& WhyNot() const { return whyNot_; }

 private:
  std::string root_;  // holds the image or the bound directory and the mount point
  std::string mounted_;
  std::string whyNot_;
  LoopDevice* loop_ = nullptr;
};

}  // namespace testsupport
