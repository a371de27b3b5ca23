#pragma once
// Saves through the two format objects into a scratch directory, with every
// process-global control of the minimal host (faults, preferences, meters)
// reset around each test.

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "tests/support/TempDir.h"

// One kind of save: the format and the source's band count and size.
struct SaveCase {
  const char* name;
  bool jpeg;
  int bands;
  long width, height;

  std::string Extension() const { return jpeg ? "jpg" : "png"; }
  std::string WorldExtension() const { return jpeg ? "jgw" : "pgw"; }
};

// The case's name, in test names and failure messages.
inline void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

// Grey and colour, JPEG and PNG, small images.
extern const SaveCase kSmallSaves[4];

class ReliabilityFixture : public ::testing::Test {
 public:
  // Gives source (of the case's size) the pixels and georeferencing Source gives.
  static void Fill(minihost::MemoryDataSource& source, const SaveCase& c);

 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return directory + "/" + name; }
  // Names in the scratch directory, sorted.
  std::vector<std::string> Files() const { return scratch.Entries(); }

  static std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> MakeFormat(bool jpeg);
  // A source whose corners and bands all differ, georeferenced in UTM 33N.
  static boost::shared_ptr<minihost::MemoryDataSource> Source(const SaveCase& c);
  // SaveAs of the case's format to path (UTF-8).
  static bool Save(const SaveCase& c, const boost::shared_ptr<minihost::MemoryDataSource>& source,
                   const std::string& path,
                   tamsor::raster::ParameterMap parameters = tamsor::raster::ParameterMap());
  // WriteImage of the case's writer alone, without the driver around it.
  static bool WriteImageOnly(const SaveCase& c, const boost::shared_ptr<minihost::MemoryDataSource>& source,
                             const std::string& path);
  // The number of file-layer writes the image writer alone makes for the case.
  int ImageWrites(const SaveCase& c);

  testsupport::TempDir scratch;
  const std::string& directory = scratch.Path();
};
