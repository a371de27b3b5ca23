#pragma once
// The names of every file a save to an output can write or remove: the
// image, its world file, its .prj, its .aux.xml, its .msk, the overviews GDAL
// reads beside them (.ovr, .msk.ovr, .aux), and the temporaries the save
// writes them under. Every part of the host that needs
// one of these names asks here.

#include <string>
#include <vector>

#include "host/TfioFile.h"

namespace minihost {

// tfnp_FileNameGet's part selection for a name without its extension.
constexpr int kEverythingButTheExtension = TFNP_DRIVE | TFNP_DIRECTORY | TFNP_BASE | TFNP_VERSION;

class OutputSet {
 public:
  explicit OutputSet(const std::wstring& output);

  const std::wstring& Output() const { return output_; }
  // Empty when the output's name gives none.
  const std::wstring& WorldFile() const { return world_; }
  const std::wstring& ProjectionFile() const { return projection_; }
  const std::wstring& AuxFile() const { return aux_; }
  const std::wstring& MaskFile() const { return mask_; }
  // GDAL's external overviews of the image, of its mask, and the older
  // Imagine-style ones; a save writes none of them, so a new save removes
  // those of the older image.
  std::vector<std::wstring> OverviewFiles() const;

  // The output and every side file, in that order.
  std::vector<std::wstring> Files() const;
  // The side files alone.
  std::vector<std::wstring> SideFiles() const;
  // Why the output cannot be saved under its name (a side file of its own
  // would have that name too: "x.prj", "x.www"); empty when it can.
  std::wstring NameClash() const;

  static std::wstring AuxFileOf(const std::wstring& dataset);
  static std::wstring MaskFileOf(const std::wstring& dataset);
  // "<name without extension>.prj"; a .prj is named by the stem alone, so
  // other datasets of that stem may share it.
  static std::wstring ProjectionFileOf(const std::wstring& dataset);

  // A fresh name for a temporary file of a save, unique to this process,
  // hidden, and no longer than a name that can be saved. It ends in a check
  // of the rest, so a user's file does not look like one by chance.
  static std::string TemporaryName();
  // True when a directory entry's name is one TemporaryName gives.
  static bool IsTemporaryName(const std::string& name);
  // The temporary that a library's file beside it is named for ("<temporary>
  // .aux.xml", "<temporary>.msk"); empty when name is none.
  static std::string CompanionOf(const std::string& name);

  // Where a commit that can neither exchange nor link keeps the older file
  // of name while the new one is renamed in: a hidden name that says whose
  // file it is, so that a later save puts it back when name was left empty.
  // Empty when no such name fits.
  static std::string AsideName(const std::string& name);
  // The name whose older file an aside name holds; empty when name is none.
  static std::string OlderFileOf(const std::string& aside);

 private:
  std::wstring output_, world_, projection_, aux_, mask_;
};

}  // namespace minihost
