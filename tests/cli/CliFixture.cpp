/*
 * Starts commands through the shell and collects their exit status and text, and writes synthetic
 * GeoTIFFs for them to read. One route runs the tool inside a chosen directory and keeps its two
 * streams apart in files of a temporary directory; the other merges both streams through a pipe. A
 * raster is closed before its path is returned, so a command started next finds it complete.
 */
#include "tests/cli/CliFixture.h"

#include <ogr_spatialref.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/Decode.h"

namespace clitest {

namespace {

std::string Slurp(const std::string& path) {
  const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

ToolRun RunTool(const std::string& arguments, const std::string& directory) {
  // The path is made absolute here because the command changes directory before it starts the
  // tool; the lookup happens once, against the current directory of the first call.
  static const std::string tool = std::filesystem::absolute("bin/rasterexport").string();
  const testsupport::TempDir streams;
  const std::string command = "cd '" + directory + "' && '" + tool + "' " + arguments + " >'" +
                              streams.File("out") + "' 2>'" + streams.File("err") + "'";
  ToolRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(streams.File("out"));
  run.err = Slurp(streams.File("err"));
  return run;
}

ShellRun Shell(const std::string& command) {
  ShellRun run;
  // The added 2>&1 belongs to the last command of the string, so a list of commands has to stand
  // in braces for the redirection to cover the whole list.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string CliTest::MakeTiff(const std::string& name, int width, int height, int bands, GDALDataType type,
                              bool palette) const {
  const std::string path = Path(name);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  GDALDataset* dataset = driver->Create(path.c_str(), width, height, bands, type, nullptr);
  const double geoTransform[6] = {500000.0, 10.0, 0.0, 5200000.0, 0.0, -10.0};
  dataset->SetGeoTransform(const_cast<double*>(geoTransform));
  OGRSpatialReference srs;
  srs.importFromEPSG(32633);
  dataset->SetSpatialRef(&srs);
  const bool wide = type != GDT_Byte;
  std::vector<double> row(width);
  for (int b = 1; b <= bands; ++b) {
    GDALRasterBand* band = dataset->GetRasterBand(b);
    band->SetDescription(("band " + std::to_string(b)).c_str());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // At x 30, y 10, band 1 the value is 210 + 30 + 50 = 290: a byte raster stores 290 & 0xFF
        // = 34, a wider one 3770 % 4001 = 3770.
        const int value = x * 7 + y * 3 * b + 50 * b;
        row[x] = wide ? (value * 13) % 4001 : value & 0xFF;
      }
      EXPECT_EQ(band->RasterIO(GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Float64, 0, 0), CE_None);
    }
  }
  if (palette) {
    GDALColorTable table;
    for (int i = 0; i < 256; ++i) {
      const GDALColorEntry entry = {static_cast<short>(i), static_cast<short>(255 - i),
                                    static_cast<short>((i * 5) & 0xFF),
                                    static_cast<short>(i % 3 == 0 ? 0 : 255)};
      table.SetColorEntry(i, &entry);
    }
    dataset->GetRasterBand(1)->SetColorTable(&table);
  }
  GDALClose(dataset);
  return path;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> CliTest::Files(const std::string& directory) const {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator has no fixed order; sorting by name lets two listings be compared
  // element by element.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    files.emplace_back(name, testsupport::ReadFileBytes(directory + "/" + name));
  }
  return files;
}

}  // namespace clitest
