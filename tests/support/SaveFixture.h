#pragma once
// A scratch directory, a recording progress meter and clean preferences for
// end-to-end saves.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "host/CreatableGridCoverageFormat.h"
#include "minihost/base/ProgressMeters.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestGeoreferencing.h"

class SaveFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return directory + "/" + name; }
  std::wstring WidePath(const std::string& name) const { return minihost::FromUtf8(Path(name)); }
  // Files now in the scratch directory, sorted.
  std::vector<std::string> Files() const { return scratch.Entries(); }

  // A source whose every corner and band differs: catches swapped bands and flipped rows.
  static boost::shared_ptr<minihost::MemoryDataSource> Asymmetric(long width, long height, int bands);

  testsupport::TempDir scratch;
  const std::string& directory = scratch.Path();
  boost::shared_ptr<minihost::RecordingMeter> meter;
};

// Saves through a new Format object into the fixture's directory.
template <class Format>
class FormatSave : public SaveFixture {
 protected:
  bool Save(boost::shared_ptr<tgrid::GriddedDataSource> source, const std::string& name,
            tamsor::raster::ParameterMap parameters = tamsor::raster::ParameterMap()) {
    Format format;
    return format.SaveAs(source, urilib::URI(WidePath(name)), parameters);
  }
  // The host exception's message, or "(no error)" when the save raised none.
  std::wstring SaveError(boost::shared_ptr<tgrid::GriddedDataSource> source, const std::string& name,
                         tamsor::raster::ParameterMap parameters = tamsor::raster::ParameterMap()) {
    try {
      Save(source, name, parameters);
    } catch (const TerrError& e) {
      return e.Message();
    }
    return L"(no error)";
  }
};
