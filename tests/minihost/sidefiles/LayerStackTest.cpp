// Datasets, layer names and layer stacks, and the failures injected into them.

#include <boost/make_shared.hpp>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "host/LayerStack.h"
#include "minihost/base/Utf8.h"
#include "minihost/rasters/MemoryDataSource.h"
#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"
#include "tests/minihost/sidefiles/SideFixture.h"

namespace {

using TSTK = tamsor::raster::CreatableGridCoverageFormatTSTK;

std::vector<std::wstring> Names(TstrStringListP list) {
  std::vector<std::wstring> names;
  for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i) names.push_back(list[i]);
  return names;
}

// Owns a string list in a test.
struct List {
  TstrStringListP list = nullptr;
  ~List() {
    Report report;
    if (list != nullptr) tstr_StringListDelete(list, report.Handle());
  }
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace

TEST_F(SideFilesTest, LayerNamesAreTheBandsGdalReads) {
  WritePngWithGdal(Path("rgb.png"), 3, 2, 3);
  Report report;
  List names{tstk_LayerGetNames(WidePath("rgb.png").c_str(), tint_GetInit(report.Handle()), report.Handle())};
  EXPECT_FALSE(report.Pending());
  EXPECT_EQ(Names(names.list),
            (std::vector<std::wstring>{WidePath("rgb.png") + L":Layer_1", WidePath("rgb.png") + L":Layer_2",
                                       WidePath("rgb.png") + L":Layer_3"}));

  WriteText(Path("text.png"), "not an image");
  for (const char* file : {"text.png", "absent.png"}) {
    Report none;
    EXPECT_EQ(tstk_LayerGetNames(WidePath(file).c_str(), tint_GetInit(none.Handle()), none.Handle()),
              nullptr);
    EXPECT_FALSE(none.Pending()) << file;
  }
}

TEST_F(SideFilesTest, ClosingWritesTheAuxFileAndDeletingTheStructureDoesNot) {
  WritePngWithGdal(Path("a.png"), 3, 2, 1);
  auto source = boost::make_shared<minihost::MemoryDataSource>(3, 2, 1);
  source->SetGeoreferencing(Utm33Georeferencing());
  Report report;
  List names{tstk_LayerGetNames(WidePath("a.png").c_str(), tint_GetInit(report.Handle()), report.Handle())};

  TstkLayerStackH discarded =
      tstk_LayerStackOpen(names.list, tint_GetInit(report.Handle()), report.Handle(), 0);
  ASSERT_NE(discarded, nullptr);
  TSTK::TransferGeoreferencing(source, discarded);
  tstk_LayerStackStructureDelete(discarded, report.Handle());
  EXPECT_FALSE(Exists(Path("a.png.aux.xml")));

  TstkLayerStackH stack = tstk_LayerStackOpen(names.list, tint_GetInit(report.Handle()), report.Handle(), 0);
  TSTK::TransferGeoreferencing(source, stack);
  tstk_LayerStackClose(stack, report.Handle());
  EXPECT_FALSE(report.Pending()) << minihost::ToUtf8(report.Message());
  const std::string aux = ReadText(Path("a.png.aux.xml"));
  EXPECT_EQ(aux.rfind("<PAMDataset>", 0), 0u) << aux;
  EXPECT_FALSE(HasHiddenEntries(directory));
}

TEST_F(SideFilesTest, AStackWithoutLayersStoresNothing) {
  auto source = boost::make_shared<minihost::MemoryDataSource>(3, 2, 1);
  source->SetGeoreferencing(Utm33Georeferencing());
  Report report;
  TstkLayerStackH stack = tstk_LayerStackOpen(nullptr, tint_GetInit(report.Handle()), report.Handle(), 0);
  ASSERT_NE(stack, nullptr);
  TSTK::TransferGeoreferencing(source, stack);
  TSTK::TransferStatisticsAndPyramids(source, stack, {{TSTK::PN_COMPUTEPYRAMIDS, false}});
  TSTK::TransferAttributeTables(source, stack);
  TSTK::TransferNonStandardObjects(source, stack);
  tstk_LayerStackClose(stack, report.Handle());
  TSTK::TransferBandNaming(source, nullptr);
  EXPECT_FALSE(report.Pending());
  EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(SideFilesTest, OpeningRefusesLayersOfMissingOrMixedDatasets) {
  WritePngWithGdal(Path("a.png"), 2, 2, 1);
  const std::wstring a = WidePath("a.png") + L":Layer_1", b = WidePath("b.png") + L":Layer_1";
  std::wstring mixed[] = {a, b};
  std::wstring missing[] = {b};
  wchar_t* mixedList[] = {mixed[0].data(), mixed[1].data(), nullptr};
  wchar_t* missingList[] = {missing[0].data(), nullptr};
  for (TstrStringListP list : {mixedList, missingList}) {
    Report report;
    EXPECT_EQ(tstk_LayerStackOpen(list, tint_GetInit(report.Handle()), report.Handle(), 0), nullptr);
    EXPECT_TRUE(report.Pending());
  }
}

TEST_F(SideFilesTest, FileDestroyRemovesOnlyRegularFiles) {
  WritePngWithGdal(Path("a.png"), 2, 2, 1);
  WriteText(Path("a.png.aux.xml"), "<PAMDataset/>");
  WriteText(Path("a.jgw"), "1\n0\n0\n-1\n0\n0\n");
  Report report;
  tstk_FileDestroy(WidePath("a.png").c_str(), report.Handle());
  EXPECT_FALSE(report.Pending()) << minihost::ToUtf8(report.Message());
  EXPECT_FALSE(Exists(Path("a.png")));
  EXPECT_FALSE(Exists(Path("a.png.aux.xml")));
  EXPECT_TRUE(Exists(Path("a.jgw"))) << "the world file is not part of the dataset";

  std::filesystem::create_directory(Path("dir.png"));
  Report directoryReport;
  tstk_FileDestroy(WidePath("dir.png").c_str(), directoryReport.Handle());
  EXPECT_TRUE(directoryReport.Pending());
  EXPECT_TRUE(std::filesystem::is_directory(Path("dir.png")));

  WriteText(Path("b.png"), "x");
  std::filesystem::create_directory(Path("b.png.aux.xml"));
  Report auxDirectory;
  tstk_FileDestroy(WidePath("b.png").c_str(), auxDirectory.Handle());
  EXPECT_TRUE(auxDirectory.Pending());
  EXPECT_FALSE(Exists(Path("b.png")));
  EXPECT_TRUE(std::filesystem::is_directory(Path("b.png.aux.xml")));

  Report missing;
  tstk_FileDestroy(WidePath("absent.png").c_str(), missing.Handle());
  EXPECT_TRUE(missing.Pending());
}

TEST_F(SideFilesTest, AFailedCloseKeepsTheOldAuxFile) {
  WritePngWithGdal(Path("a.png"), 2, 2, 1);
  WriteText(Path("a.png.aux.xml"), "<PAMDataset><Metadata/></PAMDataset>");
  auto source = boost::make_shared<minihost::MemoryDataSource>(2, 2, 1);
  source->SetGeoreferencing(Utm33Georeferencing());
  Report report;
  List names{tstk_LayerGetNames(WidePath("a.png").c_str(), tint_GetInit(report.Handle()), report.Handle())};
  TstkLayerStackH stack = tstk_LayerStackOpen(names.list, tint_GetInit(report.Handle()), report.Handle(), 0);
  TSTK::TransferGeoreferencing(source, stack);
  minihost::InjectWriteFault(0, ENOSPC);
  tstk_LayerStackClose(stack, report.Handle());
  minihost::ClearFileFaults();
  EXPECT_TRUE(report.Pending());
  EXPECT_EQ(ReadText(Path("a.png.aux.xml")), "<PAMDataset><Metadata/></PAMDataset>");
  EXPECT_FALSE(HasHiddenEntries(directory));
}

TEST_F(SideFilesTest, EveryCallFailsOnDemand) {
  WritePngWithGdal(Path("a.png"), 2, 2, 1);
  auto source = boost::make_shared<minihost::MemoryDataSource>(2, 2, 1);
  const std::wstring dataset = WidePath("a.png");

  // The C calls leave a report with the injected message.
  const std::vector<std::string> cCalls = {"tint_GetInit",
                                           "tstk_LayerGetNames",
                                           "tstk_LayerStackOpen",
                                           "tstk_LayerStackClose",
                                           "tstk_LayerStackStructureDelete",
                                           "tstk_FileDestroy"};
  for (const std::string& call : cCalls) {
    minihost::FailNextAuxCall(call, L"boom " + minihost::FromUtf8(call));
    Report report;
    tint_Init* init = tint_GetInit(report.Handle());
    List names;
    if (!report.Pending()) names.list = tstk_LayerGetNames(dataset.c_str(), init, report.Handle());
    TstkLayerStackH stack = nullptr;
    if (!report.Pending()) stack = tstk_LayerStackOpen(names.list, init, report.Handle(), 0);
    if (!report.Pending()) {
      if (call == "tstk_LayerStackStructureDelete") {
        tstk_LayerStackStructureDelete(stack, report.Handle());
      } else {
        tstk_LayerStackClose(stack, report.Handle());
      }
    }
    if (!report.Pending()) tstk_FileDestroy(dataset.c_str(), report.Handle());
    EXPECT_EQ(report.Message(), L"boom " + minihost::FromUtf8(call));
    EXPECT_TRUE(Exists(Path("a.png"))) << call;
    EXPECT_EQ(minihost::AuxCallLog().back(), call);
    minihost::ClearAuxCallLog();
  }

  // The transfers raise TerrError with it.
  const std::vector<std::string> transfers = {"TransferGeoreferencing", "TransferStatisticsAndPyramids",
                                              "TransferAttributeTables", "TransferNonStandardObjects",
                                              "TransferBandNaming"};
  Report report;
  List names{tstk_LayerGetNames(dataset.c_str(), tint_GetInit(report.Handle()), report.Handle())};
  for (const std::string& call : transfers) {
    TstkLayerStackH stack =
        tstk_LayerStackOpen(names.list, tint_GetInit(report.Handle()), report.Handle(), 0);
    minihost::FailNextAuxCall(call, L"boom");
    try {
      TSTK::TransferGeoreferencing(source, stack);
      TSTK::TransferStatisticsAndPyramids(source, stack, {});
      TSTK::TransferAttributeTables(source, stack);
      TSTK::TransferNonStandardObjects(source, stack);
      TSTK::TransferBandNaming(source, names.list);
      ADD_FAILURE() << call << " did not fail";
    } catch (const TerrError& e) {
      EXPECT_EQ(e.Message(), L"boom") << call;
    }
    EXPECT_EQ(minihost::AuxCallLog().back(), call);
    tstk_LayerStackStructureDelete(stack, report.Handle());
  }
  EXPECT_FALSE(report.Pending());
  // A fault is spent by the call it fails.
  TstkLayerStackH stack = tstk_LayerStackOpen(names.list, tint_GetInit(report.Handle()), report.Handle(), 0);
  EXPECT_NO_THROW(TSTK::TransferGeoreferencing(source, stack));
  tstk_LayerStackStructureDelete(stack, report.Handle());
  EXPECT_THROW(minihost::FailNextAuxCall("tstk_NoSuchCall"), std::invalid_argument);
}
