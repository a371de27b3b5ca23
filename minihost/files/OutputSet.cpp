#include "minihost/files/OutputSet.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <random>

#include "host/Georeferencing.h"
#include "host/TtxtText.h"

namespace minihost {

namespace {

const char kTemporaryPrefix[] = ".~save-";

}  // namespace

OutputSet::OutputSet(const std::wstring& output)
    : output_(output),
      projection_(ProjectionFileOf(output)),
      aux_(AuxFileOf(output)),
      mask_(MaskFileOf(output)) {
  TtxtTextU world(twff_FileNameCreate(output.c_str()));
  if (!world.IsEmpty()) world_ = world.Get();
}

std::vector<std::wstring> OutputSet::Files() const {
  std::vector<std::wstring> files = {output_};
  for (const std::wstring& side : SideFiles()) files.push_back(side);
  return files;
}

std::vector<std::wstring> OutputSet::SideFiles() const {
  std::vector<std::wstring> files;
  if (!world_.empty()) files.push_back(world_);
  files.push_back(projection_);
  files.push_back(aux_);
  files.push_back(mask_);
  for (const std::wstring& overviews : OverviewFiles()) files.push_back(overviews);
  return files;
}

std::vector<std::wstring> OutputSet::OverviewFiles() const {
  return {output_ + L".ovr", mask_ + L".ovr", output_ + L".aux"};
}

std::wstring OutputSet::NameClash() const {
  const wchar_t* kind = output_ == world_        ? L"world file"
                        : output_ == projection_ ? L"projection file"
                                                 : nullptr;
  if (kind == nullptr) return std::wstring();
  return L"Cannot save as " + output_ + L": its " + kind +
         L" would have the same name and replace the image; choose another name or extension.";
}

std::wstring OutputSet::AuxFileOf(const std::wstring& dataset) { return dataset + L".aux.xml"; }

std::wstring OutputSet::MaskFileOf(const std::wstring& dataset) { return dataset + L".msk"; }

std::wstring OutputSet::ProjectionFileOf(const std::wstring& dataset) {
  TtxtTextU stem(tfnp_FileNameGet(dataset.c_str(), kEverythingButTheExtension, -1, nullptr));
  return (stem.IsEmpty() ? dataset : std::wstring(stem.Get())) + L".prj";
}

std::string OutputSet::TemporaryName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char name[64];
  std::snprintf(name, sizeof name, "%s%x-%x-%x", kTemporaryPrefix, static_cast<unsigned>(::getpid()), salt,
                counter++);
  return name;
}

bool OutputSet::IsTemporaryName(const std::string& name) {
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  if (name.compare(0, prefix, kTemporaryPrefix) != 0) return false;
  // Three groups of hexadecimal digits joined by '-'.
  int groups = 1;
  bool digit = false;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (std::isxdigit(static_cast<unsigned char>(name[i]))) {
      digit = true;
    } else if (name[i] == '-' && digit) {
      ++groups;
      digit = false;
    } else {
      return false;
    }
  }
  return groups == 3 && digit;
}

}  // namespace minihost
