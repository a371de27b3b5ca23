#pragma once
// The save itself, the one door both front ends go through: a source opened
// or lent through GDAL, saved by the plan into an output, inside the host's
// save transaction, and the outcome in the words both front ends print.

#include <gdal.h>

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "SavePlan.h"
#include "host/GriddedDataSource.h"

namespace minihost {
class InputFiles;
}

// The raster at a UTF-8 path, opened by GDAL with its open options
// (NAME=VALUE) and, when drivers is not empty, only by those drivers. Raises
// TerrError with GDAL's message when it cannot be opened.
boost::shared_ptr<tgrid::GriddedDataSource> OpenSource(const std::string& path,
                                                       const std::vector<std::string>& openOptions,
                                                       const std::vector<std::string>& drivers);

// The same dataset as OpenSource would read, as a GDAL handle that the caller
// closes (to translate it first). Raises TerrError like OpenSource.
GDALDatasetH OpenSourceDataset(const std::string& path, const std::vector<std::string>& openOptions,
                               const std::vector<std::string>& drivers);

// A dataset as a source: Adopt closes it with the source, Borrow leaves it
// its owner's. name names it in messages (its file, or what it was made from).
boost::shared_ptr<tgrid::GriddedDataSource> AdoptSource(GDALDatasetH dataset, const std::string& name);
boost::shared_ptr<tgrid::GriddedDataSource> BorrowSource(GDALDatasetH dataset, const std::string& name);

// The files on disk that hold the inputs of saves (each input itself, the
// files GDAL lists for it, the files behind GDAL's virtual paths): no save
// replaces or removes one of them.
class SaveInputs {
 public:
  SaveInputs();
  ~SaveInputs();
  void Add(const std::string& input);
  const minihost::InputFiles& Files() const { return *files_; }

 private:
  std::unique_ptr<minihost::InputFiles> files_;
};

// Why a save to output would replace or remove a file of inputs, or cannot
// name its files; empty when it can go ahead. Nothing is written.
std::string OutputSetRefusal(const SaveInputs& inputs, const std::string& output);

struct SaveOutcome {
  bool saved = false;
  std::string message;  // not saved: why, naming the file and the reason
  std::string hint;     // not saved: the options that would make the source exportable, or empty
  std::vector<std::string> warnings;  // saved: what the file holds that readers or side files cannot
};

// Saves source, read from input (a name for messages), as output through the
// plan: its preferences apply to this thread for the save, the output is
// checked (CheckOutput) and the output set against inputs, and nothing of a
// failed save is left behind. Progress goes to the meters the program set
// (Process.h).
SaveOutcome Save(const SavePlan& plan, boost::shared_ptr<tgrid::GriddedDataSource>& source,
                 const std::string& input, const std::string& output, const SaveInputs& inputs);
