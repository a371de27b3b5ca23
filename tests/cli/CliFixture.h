#pragma once
// Runs the built rasterexport on rasters that GDAL makes, and reads back what it wrote.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace clitest {

struct ToolRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs rasterexport with arguments (shell words) in directory.
ToolRun RunTool(const std::string& arguments, const std::string& directory);

struct ShellRun {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs a shell command (from the build directory, where ctest starts the tests).
ShellRun Shell(const std::string& command);

class CliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GDALAllRegister(); }

  ToolRun Run(const std::string& arguments) const { return RunTool(arguments, dir_.Path()); }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  // A GeoTIFF in UTM 33N (10 m pixels) whose pixels differ in every corner and
  // band; 16-bit types get values up to about 4000.
  std::string MakeTiff(const std::string& name, int width, int height, int bands, GDALDataType type,
                       bool palette = false) const;
  // Every file of the directory by name, with its bytes.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::string& directory) const;

  testsupport::TempDir dir_;
};

}  // namespace clitest
