/*
 * Writes the image with its side files, adds the auxiliary information, and removes the output
 * when either stage fails. The stages clean up differently: a failed write unlinks the file at the
 * path directly, while a failure in the auxiliary step goes through OutputDeleter, which has the
 * host destroy the dataset. Both keep cleanup failures from replacing the original exception.
 */
#include "formats/SaveSupport.h"

#include "formats/HostHandles.h"
#include "formats/SaveParameters.h"
#include "host/Preferences.h"
#include "host/TfioFile.h"
#include "writers/ProjectionFileName.h"

namespace exportformats {

void RemovePartialOutput(const std::wstring& path, TerrException& error) {
  // A zero answer or a pending report ends the removal, so the unlink runs only after both queries
  // succeeded.
  if (tfio_FileExists(path.c_str(), error.ErrorReportHandle()) == 0 || !error.IsClear()) return;
  if (tfio_FileIsRegular(path.c_str(), error.ErrorReportHandle()) == 0 || !error.IsClear()) return;
  tfio_FileUnlink(path.c_str(), error.ErrorReportHandle());
}

bool WriteImageWithSideFiles(std::unique_ptr<IPPImage> writer, const wchar_t* category,
                             const std::wstring& path, TerrException& error) {
  bool ok = false;
  try {
    ok = writer->WriteImage();
    // The preferences are read even when WriteImage returned false, so an unreadable one then
    // throws instead of returning false.
    const bool createWorldFile =
        tpmg_GetBooleanPreference(category, kCreateWorldFile, 1, error.ErrorReportHandle()) != 0;
    error.Check(__LINE__);
    const bool createPrjFile =
        tpmg_GetBooleanPreference(category, kCreatePrjFile, 1, error.ErrorReportHandle()) != 0;
    error.Check(__LINE__);
    // Georeferencing side files belong to a written image only.
    if (ok && (createWorldFile || createPrjFile))
      writer->TransferGeoreferencingToWorldAndPRJFiles(createPrjFile);
  } catch (...) {
    // The writer goes first, so its destructor cannot touch the path after the file is removed.
    writer.reset();
    // RemovePartialOutput gives up while error holds a report, so the one behind this exception is
    // dropped first. The second discard drops any failure of the removal itself.
    error.DiscardErrorReport();
    RemovePartialOutput(path, error);
    error.DiscardErrorReport();
    throw;
  }
  writer.reset();
  if (!ok) RemovePartialOutput(path, error);
  return ok;
}

namespace {

// Prints and clears what the last host call left in the scope.
void PrintAndClear(TerrException& error) {
  TerrErrorReportP report = error.CurrentErrorReport();
  if (report == nullptr) return;
  terr_PrintErrorReport(report, 1, 0);
  error.DiscardErrorReport();
}

}  // namespace

void OutputDeleter::RemoveOutput(const char* sourceFile, const char* function) noexcept {
  if (!armed_) return;
  try {
    // A scope of its own, since this may run while another exception is unwinding the save.
    TerrException error(sourceFile, function);
    tstk_FileDestroy(name_, error.ErrorReportHandle());
    // Cleared after each host call, so a failure to destroy the dataset does not stop the
    // projection file from being removed.
    PrintAndClear(error);
    TtxtTextU prj(ProjectionFileNameCreate(name_, error.ErrorReportHandle()));
    PrintAndClear(error);
    if (prj.IsEmpty()) return;
    if (tfio_FileIsRegular(prj, error.ErrorReportHandle()) != 0)
      tfio_FileUnlink(prj, error.ErrorReportHandle());
    PrintAndClear(error);
  } catch (...) {
    // A destructor never raises; the host has already reported what failed.
  }
}

TstkLayerStackH OpenLayerStack(TstrStringListP names, const char* sourceFile, const char* function) {
  TerrException error(sourceFile, function);
  TerrErrorReportHandle handle = error.ErrorReportHandle();
  TstkLayerStackH stack = tstk_LayerStackOpen(names, tint_GetInit(handle), handle, 0);
  error.Check(__LINE__);
  return stack;
}

void TransferAuxiliaryInformation(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                  const std::wstring& path, const tamsor::raster::ParameterMap& parameters,
                                  ProgressReporting::ProgressMeter& meter, TerrException& error,
                                  OpenLayers openLayers) {
  typedef tamsor::raster::CreatableGridCoverageFormatTSTK TSTK;
  TerrErrorReportHandle handle = error.ErrorReportHandle();
  TstrStringList layerNames;
  TstrStringListP names = tstk_LayerGetNames(path.c_str(), tint_GetInit(handle), handle);
  // Ownership is taken before the check, so a list returned together with an error is still
  // deleted when Check throws.
  if (names != nullptr) layerNames = names;
  error.Check(__LINE__);

  meter.SetTaskName(L"Saving auxiliary information...");
  {
    // The block ends the stack's life before the band naming, which works from the layer names. If
    // a transfer throws, the destructor closes the stack and discards that report.
    TstkLayerStack stack(openLayers(layerNames.Get()), true);
    TSTK::TransferGeoreferencing(source, stack.Get());
    // Pyramids are switched off in a copy, overriding any value the caller set.
    tamsor::raster::ParameterMap withoutPyramids(parameters);
    withoutPyramids[TSTK::PN_COMPUTEPYRAMIDS] = false;
    TSTK::TransferStatisticsAndPyramids(source, stack.Get(), withoutPyramids);
    TSTK::TransferAttributeTables(source, stack.Get());
    TSTK::TransferNonStandardObjects(source, stack.Get());
    // Closing stores the auxiliary information: its failure fails the save.
    stack.Close(handle);
    error.Check(__LINE__);
  }
  TSTK::TransferBandNaming(source, layerNames.Get());
}

}  // namespace exportformats
