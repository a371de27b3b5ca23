// Datasets and layer stacks: a dataset is an image file, its layers are its
// bands, and a stack gathers the auxiliary information stored beside it.

#include "host/LayerStack.h"

#include <gdal.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/TfioFile.h"
#include "minihost/base/ErrorReports.h"
#include "minihost/files/SaveSet.h"
#include "minihost/sidefiles/ImageHeader.h"
#include "minihost/sidefiles/LayerStackRecord.h"
#include "minihost/sidefiles/MaskFile.h"
#ifdef MINIHOST_TEST_SEAMS
#include "minihost/sidefiles/AuxCallSeam.h"
#endif

struct tint_Init {
  int unused = 0;
};

namespace minihost {

std::wstring LayerName(const std::wstring& dataset, size_t band) {
  return dataset + L":Layer_" + std::to_wstring(band);
}

std::wstring DatasetOfLayer(const std::wstring& layerName) {
  const size_t colon = layerName.rfind(L':');
  return colon == std::wstring::npos ? layerName : layerName.substr(0, colon);
}

}  // namespace minihost

namespace {

bool Pending(TerrErrorReportHandle error) { return error != nullptr && *error != nullptr; }

// True (with the report left) when the build for tests is to fail call.
bool Failed([[maybe_unused]] const char* call, [[maybe_unused]] TerrErrorReportHandle error) {
#ifdef MINIHOST_TEST_SEAMS
  std::wstring message;
  if (minihost::seam::TakeAuxFault(call, message)) {
    minihost::RecordError(error, message);
    return true;
  }
#endif
  return false;
}

// The band count GDAL shows for the file (a save's pending file while the save
// is open). A JPEG's or PNG's comes from its header, since GDAL cannot open a
// JPEG of more than 65500 pixels a side; other files are opened with GDAL.
// 0 when it cannot be told.
int BandCountOf(const std::wstring& dataset) {
  const minihost::ImageHeader header = minihost::ReadImageHeader(dataset);
  if (header.kind != minihost::ImageHeader::Other) return header.bands;
  static const bool registered = (GDALAllRegister(), true);
  (void)registered;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  GDALDatasetH handle = GDALOpenEx(minihost::saveset::ReadPath(dataset).c_str(),
                                   GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  CPLPopErrorHandler();
  if (handle == nullptr) return 0;
  const int bands = GDALGetRasterCount(handle);
  GDALClose(handle);
  return bands;
}

// A host string list of texts, as tstr_StringListDelete releases it.
TstrStringListP NewStringList(const std::vector<std::wstring>& texts) {
  auto list = static_cast<TstrStringListP>(std::calloc(texts.size() + 1, sizeof(wchar_t*)));
  if (list == nullptr) return nullptr;
  for (size_t i = 0; i < texts.size(); ++i) list[i] = tstr_Duplicate(texts[i].c_str());
  return list;
}

// Removes path when it is a regular file; missing is fine unless required.
void RemoveRegularFile(const std::wstring& path, bool required, TerrErrorReportHandle error) {
  if (!tfio_FileExists(path.c_str(), error)) {
    if (required) minihost::RecordError(error, L"Cannot remove " + path + L": it does not exist.");
    return;
  }
  if (!tfio_FileIsRegular(path.c_str(), error)) {
    minihost::RecordError(error, L"Cannot remove " + path + L": it is not a regular file.");
    return;
  }
  if (tfio_FileUnlink(path.c_str(), error) != 0 && !Pending(error)) {
    minihost::RecordError(error, L"Cannot remove " + path + L".");
  }
}

}  // namespace

extern "C" {

tint_Init* tint_GetInit(TerrErrorReportHandle error) {
  static tint_Init init;
  if (Failed("tint_GetInit", error)) return nullptr;
  return &init;
}

TstrStringListP tstk_LayerGetNames(const wchar_t* dataset, tint_Init* init, TerrErrorReportHandle error) {
  (void)init;
  if (Failed("tstk_LayerGetNames", error)) return nullptr;
  if (dataset == nullptr) {
    minihost::RecordError(error, L"No dataset name was given.");
    return nullptr;
  }
  // Only a regular file holds layers; opening a FIFO or a device would block or consume it.
  if (!tfio_FileIsRegular(dataset, error)) return nullptr;
  const int bands = BandCountOf(dataset);
  if (bands <= 0) return nullptr;
  std::vector<std::wstring> names;
  for (int band = 1; band <= bands; ++band) names.push_back(minihost::LayerName(dataset, band));
  TstrStringListP list = NewStringList(names);
  if (list == nullptr) minihost::RecordError(error, L"Out of memory for the layer names.");
  return list;
}

// A stack over the dataset the names belong to; without names, a stack that
// stores nothing (the dataset has no layers the host knows of).
TstkLayerStackH tstk_LayerStackOpen(TstrStringListP names, tint_Init* init, TerrErrorReportHandle error,
                                    int flags) {
  (void)init;
  (void)flags;
  if (Failed("tstk_LayerStackOpen", error)) return nullptr;
  auto stack = std::make_unique<tstk_LayerStackS>();
  if (names == nullptr || names[0] == nullptr) return stack.release();
  stack->dataset = minihost::DatasetOfLayer(names[0]);
  for (; names[stack->layerCount] != nullptr; ++stack->layerCount) {
    if (minihost::DatasetOfLayer(names[stack->layerCount]) != stack->dataset) {
      minihost::RecordError(error, L"The layers " + std::wstring(names[0]) + L" and " +
                                       names[stack->layerCount] + L" belong to different datasets.");
      return nullptr;
    }
  }
  if (!tfio_FileIsRegular(stack->dataset.c_str(), error)) {
    if (!Pending(error)) minihost::RecordError(error, L"The dataset " + stack->dataset + L" does not exist.");
    return nullptr;
  }
  return stack.release();
}

// Writes the stack's auxiliary information, then frees the stack (also when writing fails).
void tstk_LayerStackClose(TstkLayerStackH stack, TerrErrorReportHandle error) {
  std::unique_ptr<tstk_LayerStackS> owned(stack);
  if (Failed("tstk_LayerStackClose", error) || !owned || owned->dataset.empty()) return;
  std::wstring message;
  if (!owned->aux.Save(minihost::AuxDocument::PathFor(owned->dataset), message)) {
    minihost::RecordError(error, message);
  }
}

void tstk_LayerStackStructureDelete(TstkLayerStackH stack, TerrErrorReportHandle error) {
  std::unique_ptr<tstk_LayerStackS> owned(stack);
  Failed("tstk_LayerStackStructureDelete", error);
}

// Removes the dataset file, its auxiliary information file and its mask file;
// inside a save, withdraws the save's own pending ones and leaves what is on disk.
void tstk_FileDestroy(const wchar_t* dataset, TerrErrorReportHandle error) {
  if (Failed("tstk_FileDestroy", error)) return;
  if (dataset == nullptr) {
    minihost::RecordError(error, L"No dataset name was given.");
    return;
  }
  if (minihost::saveset::Open()) {
    minihost::saveset::Withdraw(dataset);
    minihost::saveset::Withdraw(minihost::AuxDocument::PathFor(dataset));
    minihost::saveset::Withdraw(minihost::MaskPathFor(dataset));
    return;
  }
  RemoveRegularFile(dataset, true, error);
  if (Pending(error)) return;
  RemoveRegularFile(minihost::AuxDocument::PathFor(dataset), false, error);
  if (Pending(error)) return;
  RemoveRegularFile(minihost::MaskPathFor(dataset), false, error);
}

}  // extern "C"
