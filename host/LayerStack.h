#pragma once
// Host layer stacks, datasets and the auxiliary-information transfers.
// The minimal host implements it in minihost/sidefiles/LayerStack.cpp and Transfers.cpp, and
// minihost/rasters/StripReader.cpp (ReadBlockRows).

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "CreatableGridCoverageFormat.h"
#include "GriddedDataSource.h"
#include "TerrException.h"
#include "TtxtText.h"
#include "Uri.h"

struct tint_Init;         // opaque toolkit context
struct tstk_LayerStackS;  // opaque layer stack
typedef tstk_LayerStackS* TstkLayerStackH;

extern "C" {
tint_Init* tint_GetInit(TerrErrorReportHandle error);
// The layer names of a dataset, or null when it has none.
TstrStringListP tstk_LayerGetNames(const wchar_t* dataset, tint_Init* init, TerrErrorReportHandle error);
TstkLayerStackH tstk_LayerStackOpen(TstrStringListP names, tint_Init* init, TerrErrorReportHandle error,
                                    int flags);
void tstk_LayerStackClose(TstkLayerStackH stack, TerrErrorReportHandle error);
void tstk_LayerStackStructureDelete(TstkLayerStackH stack, TerrErrorReportHandle error);
// Removes a dataset and the host's files that belong to it.
void tstk_FileDestroy(const wchar_t* dataset, TerrErrorReportHandle error);
}

namespace tstk {
// A new wide string: the dataset name (a file path) a URI names.
wchar_t* GetDatasetNameFromURI(const urilib::URI& uri);
}  // namespace tstk

namespace tamsor {
namespace raster {

class CreatableGridCoverageFormatTSTK {
 public:
  typedef std::vector<boost::shared_ptr<tpxm::IPixelBlock>> BlockRow;
  typedef boost::function<void(const BlockRow& blocks, long number)> StripCallback;

  // Calls callback once per strip, top to bottom, blocks left to right, whose
  // column counts add up to width.
  static void ReadBlockRows(const boost::shared_ptr<tgrid::GriddedDataSource>& source, long width,
                            long height, StripCallback callback, bool wholeStrips);

  static void TransferGeoreferencing(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                     TstkLayerStackH stack);
  static void TransferStatisticsAndPyramids(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                            TstkLayerStackH stack, ParameterMap parameters);
  static void TransferAttributeTables(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                      TstkLayerStackH stack);
  static void TransferNonStandardObjects(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                         TstkLayerStackH stack);
  static void TransferBandNaming(const boost::shared_ptr<tgrid::GriddedDataSource>& source,
                                 TstrStringListP layerNames);

  static const std::wstring PN_COMPUTEPYRAMIDS;
};

}  // namespace raster
}  // namespace tamsor
