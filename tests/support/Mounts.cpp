/*
 * Sets up loop devices and FUSE mounts by running shell tools, and undoes them in the destructors.
 * Constructors do not throw for a missing tool or a failed command: they store a reason and return
 * early, leaving the device or mount path empty. Each resource is recorded once it exists, so the
 * destructors know what to release after a partial setup.
 */
#include "tests/support/Mounts.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace testsupport {

namespace {

// Runs command with its output; the exit status, or -1.
int Run(const std::string& command, std::string& output) {
  output.clear();
  // Error text is folded into the output because callers use it as the reason for a failure.
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  const int status = ::pclose(pipe);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  // A command killed by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasTool(const std::string& tool) {
  std::string output;
  // The shell looks the name up without running the tool.
  return Run("command -v " + tool, output) == 0;
}

}  // namespace

LoopDevice::LoopDevice(const std::string& backing, long size) {
  if (::geteuid() != 0) {
    whyNot_ = "loop devices need root";
    return;
  }
  if (!HasTool("losetup")) {
    whyNot_ = "losetup is not installed";
    return;
  }
  std::string output;
  if (Run("truncate -s " + std::to_string(size) + " '" + backing + "'", output) != 0) {
    whyNot_ = output;
    return;
  }
  if (Run("losetup -f --show '" + backing + "'", output) != 0) {
    whyNot_ = "losetup: " + output;
    return;
  }
  // Run has stripped the trailing newline, so the output is the bare device name. Setting it last
  // means the destructor detaches nothing after a failed setup.
  device_ = output;
}

LoopDevice::~LoopDevice() {
  std::string output;
  if (!device_.empty()) Run("losetup -d " + device_, output);
}

FuseMount::FuseMount(const std::string& kind) {
  if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
    whyNot_ = "FUSE mounts need root and /dev/fuse";
    return;
  }
  const char* tool = kind == "exfat" ? "mount.exfat-fuse" : kind == "vfat" ? "fusefat" : "bindfs";
  // bindfs needs no formatting, so the maker is a harmless command that passes the same tool
  // check.
  const char* maker = kind == "exfat" ? "mkfs.exfat" : kind == "vfat" ? "mkfs.fat" : "true";
  if (!HasTool(tool) || !HasTool(maker)) {
    whyNot_ = std::string(tool) + " or " + maker + " is not installed (scripts/install-deps.sh)";
    return;
  }
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/fuse-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    whyNot_ = "cannot create a directory under /tmp";
    return;
  }
  // Set before the remaining steps, so the destructor removes the directory even when one of them
  // fails.
  root_ = pattern;
  const std::string point = root_ + "/mnt";
  ::mkdir(point.c_str(), 0755);
  std::string output;
  int status = -1;
  if (kind == "bindfs") {
    ::mkdir((root_ + "/source").c_str(), 0755);
    status = Run("bindfs '" + root_ + "/source' '" + point + "'", output);
  } else {
    const std::string image = root_ + "/image";
    if (Run("truncate -s 64M '" + image + "' && " + maker + " '" + image + "'", output) != 0) {
      whyNot_ = output;
      return;
    }
    if (kind == "exfat") {
      // 64L << 20 is 67108864 bytes, exactly the 64M given to truncate above. The device's own
      // truncate therefore leaves the freshly formatted image unchanged.
      loop_ = new LoopDevice(image, 64L << 20);
      if (loop_->Device().empty()) {
        whyNot_ = loop_->WhyNot();
        return;
      }
      status = Run("mount.exfat-fuse " + loop_->Device() + " '" + point + "'", output);
    } else {
      status = Run("fusefat -o rw+ '" + image + "' '" + point + "'", output);
    }
  }
  if (status != 0) {
    whyNot_ = std::string(tool) + ": " + output;
    return;
  }
  // Reached only when the mount command returned 0; a non-empty path is what tells the destructor
  // to unmount.
  mounted_ = point;
}

FuseMount::~FuseMount() {
  std::string output;
  // The order matters: unmounting frees the loop device, detaching it frees the image, and only
  // then is the tree deleted. Deleting first would reach through the mount into the mounted file
  // system.
  if (!mounted_.empty()) Run("fusermount -u '" + mounted_ + "' || umount '" + mounted_ + "'", output);
  delete loop_;
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

}  // namespace testsupport
