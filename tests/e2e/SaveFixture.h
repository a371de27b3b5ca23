#pragma once
// A scratch directory, a recording progress meter and clean preferences for
// end-to-end saves.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "minihost/HostControl.h"
#include "minihost/MemoryDataSource.h"

class SaveFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return directory + "/" + name; }
  std::wstring WidePath(const std::string& name) const { return minihost::FromUtf8(Path(name)); }
  // Files now in the scratch directory, sorted.
  std::vector<std::string> Files() const;

  // A source whose every corner and band differs: catches swapped bands and flipped rows.
  static boost::shared_ptr<minihost::MemoryDataSource> Asymmetric(long width, long height, int bands);
  // Georeferenced in UTM 33N with 10 m pixels.
  static minihost::Georeferencing Utm33();

  std::string directory;
  boost::shared_ptr<minihost::RecordingMeter> meter;
};
