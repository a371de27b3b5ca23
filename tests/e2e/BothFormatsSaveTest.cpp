// What the JPEG and PNG saves share, run against both format objects: the
// refusals (and whether the progress meter exists yet), the side files the
// preferences choose, a failing output stream and the progress the user sees.

#include <algorithm>
#include <cerrno>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "minihost/base/PreferenceStore.h"
#include "minihost/testing/FileFaults.h"
#include "tests/support/Decode.h"
#include "tests/support/SaveFixture.h"

using testsupport::FileExists;

namespace {

// What a test needs to know of each format.
template <class Format>
struct Traits;

// The primary template is only declared, so adding a format to the typed list without a
// specialisation here stops the build at the first use of its traits. The source file and function
// strings are compared with what the raised TerrError carries, so renaming either in the format
// class has to be followed here.
template <>
struct Traits<CreatableGridCoverageFormatJFIF> {
  static constexpr const char* kName = "JPEG";
  static constexpr const char* kSourceFile = "CreatableGridCoverageFormatJFIF";
  static constexpr const char* kSaveAs = "CreatableGridCoverageFormatJFIF::SaveAs";
  static constexpr const wchar_t* kCategory = L"jfif";
  static constexpr const char* kExtension = ".jpg";
  static constexpr const char* kWorldExtension = ".jgw";
  // The progress meter is created first of all, before the source is looked at.
  static constexpr bool kMeterFirst = true;
  // The percentages of an 8 × 24 grey image: one per MCU row of 8.
  static std::vector<double> ImageProgress() { return {33, 66, 100}; }
};

template <>
struct Traits<CreatableGridCoverageFormatPNG> {
  static constexpr const char* kName = "PNG";
  static constexpr const char* kSourceFile = "CreatableGridCoverageFormatPNG";
  static constexpr const char* kSaveAs = "CreatableGridCoverageFormatPNG::SaveAs";
  static constexpr const wchar_t* kCategory = L"PNG";
  static constexpr const char* kExtension = ".png";
  static constexpr const char* kWorldExtension = ".pgw";
  // The progress meter is created once the source is known to exist, is within
  // the pixel limit and has well-typed parameters.
  static constexpr bool kMeterFirst = false;
  // The PNG encoder reports nothing while it writes; the host reports the rows
  // it pulled, one strip here.
  static std::vector<double> ImageProgress() { return {100}; }
};

template <class Format>
class BothFormats : public FormatSave<Format> {
 protected:
  // Tests reach this as TestFixture::T and the inherited helpers through this->, because the base
  // class depends on the type parameter and plain names are not looked up in it.
  typedef Traits<Format> T;
  static std::string Name(const std::string& stem) { return stem + T::kExtension; }
};

typedef ::testing::Types<CreatableGridCoverageFormatJFIF, CreatableGridCoverageFormatPNG> Formats;

// GoogleTest calls GetName for each type with its index. Returning the format's name makes a
// failure read BothFormats/JPEG or BothFormats/PNG instead of a bare number.
class FormatNames {
 public:
  template <class Format>
  static std::string GetName(int) {
    return Traits<Format>::kName;
  }
};

TYPED_TEST_SUITE(BothFormats, Formats, FormatNames);

TYPED_TEST(BothFormats, RefusalsAreRaisedFromSaveAsBeforeAnyFileIsCreated) {
  // A band count of 0 stands for a null source, not for a source without bands.
  struct Case {
    int bands;
    int pixelType;
    const wchar_t* message;
  };
  int metersCreated = 0;
  // This replaces the creator so that creations can be counted. The lambda refers to a local
  // variable, so it must not be called after this test body has ended.
  minihost::SetProgressMeterCreator([&metersCreated] {
    ++metersCreated;
    return boost::make_shared<minihost::RecordingMeter>();
  });
  for (const Case& c :
       {Case{0, tgrid::PixelTypeU8, L"GriddedDataSource is empty."},
        Case{2, tgrid::PixelTypeU8, L"Please select an input file with only one or three layers."},
        Case{4, tgrid::PixelTypeU8, L"Please select an input file with only one or three layers."},
        Case{1, tgrid::PixelTypeU16,
             L"Make sure that input or output image data type must be unsigned 8 bit."}}) {
    // The count restarts for each case, since the creator stays installed throughout the loop.
    metersCreated = 0;
    boost::shared_ptr<tgrid::GriddedDataSource> source;
    if (c.bands > 0) source = boost::make_shared<minihost::MemoryDataSource>(8, 8, c.bands, c.pixelType);
    try {
      this->Save(source, this->Name("refused"));
      ADD_FAILURE() << "no exception for " << c.bands << " bands";
    } catch (const TerrError& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.File(), TestFixture::T::kSourceFile);
      EXPECT_EQ(e.Function(), TestFixture::T::kSaveAs);
    }
    // The condition groups as (kMeterFirst || source) ? 1 : 0. JPEG therefore expects one meter in
    // all four cases. PNG expects none for the null source but one for 2 bands, 4 bands and 16 bit
    // data, which shows that its band and pixel type checks run after the meter is created.
    EXPECT_EQ(metersCreated, TestFixture::T::kMeterFirst || source ? 1 : 0) << c.bands << " bands";
    EXPECT_TRUE(this->Files().empty()) << c.bands << " bands";
  }
}

TYPED_TEST(BothFormats, PreferencesChooseSideFiles) {
  // The two settings are not independent: the third row asks for the .prj alone and still expects
  // the world file as well. Only when both are false are both left out.
  struct Case {
    const wchar_t *world, *prj;
    bool worldFile, prjFile;
  };
  int n = 0;
  for (const Case& c : {Case{L"true", L"true", true, true}, Case{L"true", L"false", true, false},
                        Case{L"false", L"true", true, true}, Case{L"false", L"false", false, false}}) {
    // Both preferences are set in every round, so nothing carries over from the case before.
    minihost::SetPreference(TestFixture::T::kCategory, L"create_world_file", c.world);
    minihost::SetPreference(TestFixture::T::kCategory, L"create_prj_file", c.prj);
    auto source = this->Asymmetric(9, 9, 3);
    source->SetGeoreferencing(testsupport::Utm33());
    // A fresh stem for each case keeps a side file of an earlier round from satisfying or spoiling
    // the checks of this one.
    const std::string stem = "side" + std::to_string(n++);
    ASSERT_TRUE(this->Save(source, this->Name(stem)));
    // The world file and the .prj take the place of the image's extension, as in side0.jgw and
    // side0.prj, while the auxiliary file is appended to the full name, as in side0.jpg.aux.xml.
    // The latter is expected whatever the preferences say.
    EXPECT_EQ(FileExists(this->Path(stem + TestFixture::T::kWorldExtension)), c.worldFile) << stem;
    EXPECT_EQ(FileExists(this->Path(stem + ".prj")), c.prjFile) << stem;
    EXPECT_TRUE(FileExists(this->Path(this->Name(stem) + ".aux.xml"))) << stem;
  }
}

TYPED_TEST(BothFormats, FailingStreamGivesFalseAndLeavesNoImage) {
  // Several fault positions are tried because a failure at the start and one further on can take
  // different paths through the save. Each has to end in a false result, not an exception.
  for (int failAt : {0, 1, 2, 3}) {
    minihost::InjectWriteFault(failAt, ENOSPC);
    EXPECT_FALSE(this->Save(this->Asymmetric(300, 300, 3), this->Name("fail"))) << failAt;
    minihost::ClearFileFaults();
    // The directory must be entirely empty, so neither a partial image nor a side file may remain.
    // A leftover would also make the following rounds fail, as they share the directory.
    EXPECT_TRUE(this->Files().empty()) << failAt;
  }
}

TYPED_TEST(BothFormats, ProgressRunsToNinetyEightThenOneHundred) {
  const std::string name = this->Name("progress");
  ASSERT_TRUE(this->Save(this->Asymmetric(8, 24, 1), name));
  const std::vector<minihost::ProgressEvent> events = this->meter->Events();
  // This only protects the fixed indexes 0 to 2 below; the exact layout is checked once the number
  // of image reports is known.
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(events[0].kind, minihost::ProgressEvent::Report);
  EXPECT_EQ(events[0].percent, 0.0);
  EXPECT_EQ(events[1].kind, minihost::ProgressEvent::TaskName);
  EXPECT_EQ(events[1].task, L"Saving to " + this->WidePath(name));
  // The image is given the range 0 to 98 of the meter, which leaves the last two percent for the
  // auxiliary information.
  EXPECT_EQ(events[2].kind, minihost::ProgressEvent::Interval);
  EXPECT_EQ(events[2].low, 0.0);
  EXPECT_EQ(events[2].high, 98.0);
  std::vector<double> shown;
  size_t i = 3;
  // The loop stops at the first event that is not a report, so i ends on the second Interval:
  // index 6 for JPEG with its three reports, index 4 for PNG with its one.
  for (; i < events.size() && events[i].kind == minihost::ProgressEvent::Report; ++i)
    shown.push_back(events[i].percent);
  EXPECT_EQ(shown, TestFixture::T::ImageProgress());
  // Four more events mean the interval, the task name and at least two reports, which is what
  // makes front() and end()[-2] valid further down.
  ASSERT_GE(events.size(), i + 4);
  EXPECT_EQ(events[i].kind, minihost::ProgressEvent::Interval);
  EXPECT_EQ(events[i].low, 0.0);
  EXPECT_EQ(events[i].high, 100.0);
  EXPECT_EQ(events[i + 1].kind, minihost::ProgressEvent::TaskName);
  EXPECT_EQ(events[i + 1].task, L"Saving auxiliary information...");
  // The statistics step moves the meter on from 98 to 100; the driver ends at 100.
  std::vector<double> auxiliary;
  for (size_t j = i + 2; j < events.size(); ++j) {
    ASSERT_EQ(events[j].kind, minihost::ProgressEvent::Report);
    // With the interval back at 0 to 100 the reported and the shown percentage coincide; under 0
    // to 98 they would differ.
    EXPECT_EQ(events[j].shown, events[j].percent);
    auxiliary.push_back(events[j].percent);
  }
  EXPECT_GT(auxiliary.front(), 98.0);
  EXPECT_TRUE(std::is_sorted(auxiliary.begin(), auxiliary.end()));
  // The last two reports are both 100: one ends the statistics step and the other comes from the
  // driver.
  EXPECT_EQ(auxiliary.end()[-2], 100.0);
  EXPECT_EQ(auxiliary.back(), 100.0);
}

}  // namespace
