// The auxiliary step after a successful write, for both formats: its call
// order, its parameters, and the output deleter when a step fails.

#include <algorithm>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "host/LayerStack.h"
#include "minihost/testing/AuxControl.h"
#include "tests/support/Decode.h"
#include "tests/support/SaveFixture.h"

using tamsor::raster::CreatableGridCoverageFormatTSTK;
using tamsor::raster::ParameterMap;
using testsupport::FileExists;

namespace {

struct Format {
  const char* name;
  const char* extension;
  const char* worldExtension;
  const char* sourceFile;  // of the driver's error scopes
};

// The case's name, in test names and failure messages.
void PrintTo(const Format& c, std::ostream* out) { *out << c.name; }

// Declared like the drivers' openLayersForWrite and, like theirs, in an unnamed
// namespace: the compiler gives it the qualified name it gives theirs.
std::string openLayersForWriteName;
TstkLayerStackH openLayersForWrite(TstrStringListP) {
  openLayersForWriteName = __PRETTY_FUNCTION__;
  return nullptr;
}

class AuxiliaryStep : public SaveFixture, public ::testing::WithParamInterface<Format> {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    minihost::ClearAuxFaults();
    minihost::ClearAuxCallLog();
  }
  void TearDown() override {
    minihost::ClearAuxFaults();
    SaveFixture::TearDown();
  }
  bool Save(const std::string& name, ParameterMap parameters = ParameterMap()) {
    auto memory = Asymmetric(20, 12, 3);
    memory->SetGeoreferencing(testsupport::Utm33());
    std::vector<uint8_t> mask(20 * 12, 255);
    mask[21] = 0;  // a JPEG of it gets a mask file
    memory->SetMask(mask);
    boost::shared_ptr<tgrid::GriddedDataSource> source = memory;
    std::unique_ptr<tamsor::raster::CreatableGridCoverageFormat> format;
    if (std::string(GetParam().name) == "JPEG") {
      format.reset(new CreatableGridCoverageFormatJFIF);
    } else {
      format.reset(new CreatableGridCoverageFormatPNG);
    }
    return format->SaveAs(source, urilib::URI(WidePath(name)), parameters);
  }
  std::string Output() const { return std::string("out.") + GetParam().extension; }
};

TEST_P(AuxiliaryStep, RunsTheTransfersInOrderWithoutPyramids) {
  ASSERT_TRUE(Save(Output(), {{CreatableGridCoverageFormatTSTK::PN_COMPUTEPYRAMIDS, true}}));
  EXPECT_EQ(minihost::AuxCallLog(),
            (std::vector<std::string>{
                "tint_GetInit", "tstk_LayerGetNames", "tint_GetInit", "tstk_LayerStackOpen",
                "TransferGeoreferencing", "TransferStatisticsAndPyramids", "TransferAttributeTables",
                "TransferNonStandardObjects", "tstk_LayerStackClose", "TransferBandNaming"}));
  const ParameterMap parameters = minihost::LastStatisticsParameters();
  ASSERT_EQ(parameters.count(CreatableGridCoverageFormatTSTK::PN_COMPUTEPYRAMIDS), 1u);
  EXPECT_FALSE(boost::any_cast<bool>(parameters.at(CreatableGridCoverageFormatTSTK::PN_COMPUTEPYRAMIDS)));
}

TEST_P(AuxiliaryStep, WritesTheMaskFileForJpegOnly) {
  ASSERT_TRUE(Save(Output()));
  std::vector<std::string> expected{Output(), Output() + ".aux.xml", "out.prj",
                                    std::string("out.") + GetParam().worldExtension};
  if (std::string(GetParam().name) == "JPEG") expected.push_back(Output() + ".msk");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
}

TEST_P(AuxiliaryStep, AFailingStepRemovesImageAuxMaskAndPrjButKeepsWorldFile) {
  for (const char* step : {"tstk_LayerGetNames", "tstk_LayerStackOpen", "TransferGeoreferencing",
                           "TransferStatisticsAndPyramids", "TransferAttributeTables",
                           "TransferNonStandardObjects", "TransferBandNaming"}) {
    minihost::FailNextAuxCall(step, L"injected aux failure");
    try {
      Save(Output());
      ADD_FAILURE() << step << ": no exception";
    } catch (const TerrError& e) {
      EXPECT_EQ(e.Message(), L"injected aux failure") << step;
    }
    minihost::ClearAuxFaults();
    EXPECT_EQ(Files(), std::vector<std::string>{std::string("out.") + GetParam().worldExtension}) << step;
    std::remove(Path(std::string("out.") + GetParam().worldExtension).c_str());
  }
}

// The host shows where a failure was raised: the layer stack is opened by
// openLayersForWrite in the driver's unnamed namespace, under the driver's file name.
TEST_P(AuxiliaryStep, AFailingLayerStackOpenIsRaisedFromOpenLayersForWrite) {
  minihost::FailNextAuxCall("tstk_LayerStackOpen", L"injected open failure");
  try {
    Save(Output());
    ADD_FAILURE() << "no exception";
  } catch (const TerrError& e) {
    EXPECT_EQ(e.File(), GetParam().sourceFile);
    openLayersForWrite(nullptr);
    EXPECT_EQ(e.Function(), openLayersForWriteName);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, AuxiliaryStep,
                         ::testing::Values(Format{"JPEG", "jpg", "jgw", "CreatableGridCoverageFormatJFIF"},
                                           Format{"PNG", "png", "pgw", "CreatableGridCoverageFormatPNG"}),
                         ::testing::PrintToStringParamName());

}  // namespace
