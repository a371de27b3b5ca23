/*
 * Derives from an output's name the names of the files that belong to it, and makes and recognises
 * the hidden names a save uses while it works. The side names are fixed at construction and only
 * combined afterwards. Temporary and aside names carry a check of their own text, so a later
 * process can recognise leftovers from the directory listing alone. Making and recognising must
 * therefore change together.
 */
#include "minihost/files/OutputSet.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>

#include "host/Georeferencing.h"
#include "host/TtxtText.h"

namespace minihost {

namespace {

// These prefixes and the key in Check are a format on disk: after a change, leftovers of earlier
// runs are no longer recognised.
const char kTemporaryPrefix[] = ".~save-";
const char kAsidePrefix[] = ".~older-";

// Eight hexadecimal digits that a name of ours carries for the rest of it
// (FNV-1a under a key of this program's), so that no user's file is taken
// for one by chance.
std::string Check(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : std::string("rasterexport save\n") + text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  char digits[16];
  // Folds the upper half of the hash into the lower; the zero padding keeps the result at eight
  // digits.
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
  return digits;
}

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
  // Left out when there is none, so that callers do not get an empty path.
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

// Only these two can clash: "x.prj" has the stem "x" and so the projection file "x.prj". The other
// side names append to the output's name and are longer than it.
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
  // Replaces the extension where the other names append: "a.tif" gives "a.prj" but "a.tif.msk".
  return (stem.IsEmpty() ? dataset : std::wstring(stem.Get())) + L".prj";
}

std::string OutputSet::TemporaryName() {
  static std::atomic<unsigned> counter{0};
  // The counter separates threads and saves of one process, the salt processes that have the same
  // id, for instance after its reuse.
  static const unsigned salt = std::random_device{}();
  char name[64];
  // At most 7 + 3 * 8 + 2 = 33 characters, which fits name; the dash and check make 42.
  std::snprintf(name, sizeof name, "%s%x-%x-%x", kTemporaryPrefix, static_cast<unsigned>(::getpid()), salt,
                counter++);
  return name + ("-" + Check(name));
}

bool OutputSet::IsTemporaryName(const std::string& name) {
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  if (name.compare(0, prefix, kTemporaryPrefix) != 0) return false;
  // Four groups of hexadecimal digits joined by '-', the last the check of the rest.
  int groups = 1;
  bool digit = false;
  size_t lastDash = 0;
  for (size_t i = prefix; i < name.size(); ++i) {
    if (std::isxdigit(static_cast<unsigned char>(name[i]))) {
      digit = true;
    } else if (name[i] == '-' && digit) {
      // A dash counts only after a digit, so empty groups are refused.
      ++groups;
      digit = false;
      lastDash = i;
    } else {
      return false;
    }
  }
  return groups == 4 && digit && name.substr(lastDash + 1) == Check(name.substr(0, lastDash));
}

std::string OutputSet::CompanionOf(const std::string& name) {
  // Starts at 1 to pass the leading dot of a hidden name. For "<temporary>.msk.ovr" the first dot
  // found already ends the temporary's name.
  for (size_t dot = name.find('.', 1); dot != std::string::npos; dot = name.find('.', dot + 1)) {
    if (IsTemporaryName(name.substr(0, dot))) return name.substr(0, dot);
  }
  return std::string();
}

std::string OutputSet::AsideName(const std::string& name) {
  const std::string aside = kAsidePrefix + Check(name) + "-" + name;
  // The prefix, check and dash add 17 bytes, so with a NAME_MAX of 255 a name above 238 bytes gets
  // none.
  return aside.size() <= NAME_MAX ? aside : std::string();
}

std::string OutputSet::OlderFileOf(const std::string& aside) {
  const size_t prefix = sizeof kAsidePrefix - 1;
  // The check has no dash, so the first one ends it and dashes in the file's own name survive, as
  // in "my-map.tif".
  const size_t dash = aside.find('-', prefix);
  if (aside.compare(0, prefix, kAsidePrefix) != 0 || dash == std::string::npos || dash + 1 >= aside.size())
    return std::string();
  const std::string name = aside.substr(dash + 1);
  return aside.substr(prefix, dash - prefix) == Check(name) ? name : std::string();
}

}  // namespace minihost
