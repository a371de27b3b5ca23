// GDAL's entry point of the plug-in: the write-only drivers ExportJPEG and
// ExportPNG, one for each of the module's formats.

#include <gdal_frmts.h>
#include <gdal_priv.h>

#include <string>

#include "CreationOptionList.h"
#include "DatasetSave.h"
#include "Formats.h"
#include "WritableDataset.h"

namespace {

// What GDAL needs to know of each format beside the module's own description.
struct DriverFacts {
  const char* formatName;  // as in OutputFormats()
  const char* longName;
  const char* extension;  // the one extension listed, also GDAL's own driver's
  const char* mimeType;
  const char* readingDriver;  // GDAL's driver that opens what was written
};

const DriverFacts kDrivers[] = {
    {"JPEG", "JPEG/JFIF through the export module's streaming encoder", "jpg", "image/jpeg", "JPEG"},
    {"PNG", "PNG through the export module", "png", "image/png", "PNG"},
};

const OutputFormat& FormatOf(const DriverFacts& facts) { return *FormatNamed(facts.formatName); }

template <int Index>
GDALDataset* CreateCopy(const char* output, GDALDataset* source, int, char** options,
                        GDALProgressFunc progress, void* progressData) {
  const DriverFacts& facts = kDrivers[Index];
  if (!SaveDataset(FormatOf(facts), *source, output, options, progress, progressData)) return nullptr;
  const char* const readers[] = {facts.readingDriver, nullptr};
  return GDALDataset::Open(output, GDAL_OF_RASTER | GDAL_OF_READONLY, readers);
}

template <int Index>
GDALDataset* Create(const char* output, int width, int height, int bands, GDALDataType type, char** options) {
  return WritableDataset::Create(FormatOf(kDrivers[Index]), output, width, height, bands, type, options);
}

template <int Index>
void Register(GDALDriverManager& manager) {
  const DriverFacts& facts = kDrivers[Index];
  const std::string name = std::string("Export") + facts.formatName;
  if (manager.GetDriverByName(name.c_str()) != nullptr) return;
  GDALDriver* driver = new GDALDriver;
  driver->SetDescription(name.c_str());
  driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, facts.longName);
  driver->SetMetadataItem(GDAL_DMD_EXTENSION, facts.extension);
  driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, facts.extension);
  driver->SetMetadataItem(GDAL_DMD_MIMETYPE, facts.mimeType);
  driver->SetMetadataItem(GDAL_DMD_CREATIONDATATYPES, "Byte");
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, CreationOptionList(FormatOf(facts)).c_str());
  driver->pfnCreateCopy = &CreateCopy<Index>;
  driver->pfnCreate = &Create<Index>;
  manager.RegisterDriver(driver);
}

}  // namespace

// The plug-in's only exported symbols: GDAL looks for GDALRegister_<file name
// without gdal_> and for GDALRegisterMe.
#define EXPORTFORMATS_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

EXPORTFORMATS_PLUGIN_ENTRY void GDALRegister_ExportFormats() {
  // GDAL loads plug-ins before its own drivers, and its tools and QGIS take
  // the first driver that lists an output's extension. GDAL's JPEG and PNG
  // drivers are registered first (GDALAllRegister then skips them), so that
  // they keep being chosen by extension; ours list one extension each, for
  // QGIS's Save As, and are chosen only by name.
  GDALRegister_JPEG();
  GDALRegister_PNG();
  GDALDriverManager& manager = *GetGDALDriverManager();
  Register<0>(manager);
  Register<1>(manager);
}

EXPORTFORMATS_PLUGIN_ENTRY void GDALRegisterMe() { GDALRegister_ExportFormats(); }
