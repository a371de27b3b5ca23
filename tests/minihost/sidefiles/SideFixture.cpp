#include "tests/minihost/sidefiles/SideFixture.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"

void SideFilesTest::SetUp() {
  GDALAllRegister();
  minihost::ClearAuxFaults();
  minihost::ClearAuxCallLog();
}

void SideFilesTest::TearDown() {
  minihost::ClearAuxFaults();
  minihost::ClearFileFaults();
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

bool HasHiddenEntries(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().rfind('.', 0) == 0) return true;
  }
  return false;
}

void WritePngWithGdal(const std::string& path, int width, int height, int bands) {
  GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
  ASSERT_NE(mem, nullptr);
  ASSERT_NE(png, nullptr);
  GDALDataset* source = mem->Create("", width, height, bands, GDT_Byte, nullptr);
  ASSERT_NE(source, nullptr);
  for (int band = 1; band <= bands; ++band) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(band * 50 + i);
    ASSERT_EQ(source->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, width, height, pixels.data(), width,
                                                    height, GDT_Byte, 0, 0, nullptr),
              CE_None);
  }
  GDALDataset* copy = png->CreateCopy(path.c_str(), source, FALSE, nullptr, nullptr, nullptr);
  ASSERT_NE(copy, nullptr);
  GDALClose(copy);
  GDALClose(source);
  std::filesystem::remove(path + ".aux.xml");
}

std::string Utm33Wkt() {
  OGRSpatialReference srs;
  srs.importFromEPSG(32633);
  char* wkt = nullptr;
  srs.exportToWkt(&wkt);
  std::string text(wkt);
  CPLFree(wkt);
  return text;
}

minihost::Georeferencing Utm33Georeferencing() {
  minihost::Georeferencing georeferencing;
  georeferencing.hasGeoTransform = true;
  georeferencing.geoTransform = {{440720.123456789, 10.000000001, 0.25, 3751320.987654321, -0.125, -9.5}};
  georeferencing.projectionWkt = Utm33Wkt();
  return georeferencing;
}
