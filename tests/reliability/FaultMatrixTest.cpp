// Faults injected at every write, every strip and every auxiliary call in
// turn: each save fails cleanly, raises nothing but what the contract allows,
// and leaves no image, no .aux.xml and no .prj behind.

#include <cerrno>
#include <string>
#include <vector>

#include "minihost/testing/AuxControl.h"
#include "minihost/testing/FileFaults.h"
#include "tests/support/ReliabilityFixture.h"

namespace {

// Breaks one step of a save at a time and checks which files remain. For writes and block reads, a
// clean run first counts the steps, then a loop repeats the save with the fault moved on by one
// index. The auxiliary tests arm faults by call name instead. Write and auxiliary faults are armed
// outside the save, so the loops clear them after each round before the next one starts.
const SaveCase kWriteCases[] = {kSmallSaves[0],
                                kSmallSaves[1],
                                kSmallSaves[2],
                                kSmallSaves[3],
                                {"JpegColourLarge", true, 3, 300, 200},
                                {"PngColourLarge", false, 3, 300, 200}};

std::string CaseName(const ::testing::TestParamInfo<SaveCase>& info) { return info.param.name; }

class WriteFaults : public ReliabilityFixture, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(WriteFaults, EveryImageWriteFailingGivesFalseAndLeavesNothing) {
  const SaveCase& c = GetParam();
  // The count sets the loop's range; if it were zero the loop would pass without testing anything,
  // hence the assertion.
  const int writes = ImageWrites(c);
  ASSERT_GE(writes, 1);
  for (int at = 0; at < writes; ++at) {
    minihost::InjectWriteFault(at, ENOSPC);
    // Starting from true means that a save that throws before assigning also fails the check for
    // false.
    bool result = true;
    EXPECT_NO_THROW(result = Save(c, Source(c), Path("out." + c.Extension()))) << "write " << at;
    minihost::ClearFileFaults();
    EXPECT_FALSE(result) << "write " << at << " of " << writes;
    EXPECT_EQ(Files(), std::vector<std::string>()) << "write " << at << " of " << writes;
  }
}

// stdio keeps a small image in its buffer until the file is closed.
TEST_P(WriteFaults, FailingFinalFlushGivesFalseAndLeavesNothing) {
  const SaveCase& c = GetParam();
  minihost::InjectCloseFault(ENOSPC);
  bool result = true;
  EXPECT_NO_THROW(result = Save(c, Source(c), Path("out." + c.Extension())));
  minihost::ClearFileFaults();
  EXPECT_FALSE(result);
  EXPECT_EQ(Files(), std::vector<std::string>());
}

TEST_P(WriteFaults, SideFileWriteFailingRaisesAndLeavesNoImage) {
  const SaveCase& c = GetParam();
  const int imageWrites = ImageWrites(c);
  // Taken after ImageWrites has run, so that writes made while counting stay out of the total.
  const int before = minihost::WritesSoFar();
  ASSERT_TRUE(Save(c, Source(c), Path("clean." + c.Extension())));
  const int total = minihost::WritesSoFar() - before;
  // World file, projection file and .aux.xml follow the image.
  ASSERT_GE(total, imageWrites + 3);
  // Indexes count from the moment of arming, so starting at imageWrites skips the image. With 5
  // image writes and 9 in total, rounds 5 to 8 hit only what follows it.
  for (int at = imageWrites; at < total; ++at) {
    minihost::InjectWriteFault(at, ENOSPC);
    EXPECT_THROW(Save(c, Source(c), Path("out." + c.Extension())), TerrError) << "write " << at;
    minihost::ClearFileFaults();
    for (const std::string& name : Files()) {
      // rfind with position 0 tests for a prefix. The complete set of the counting save stays
      // throughout, and of the failed save only the world file may remain.
      EXPECT_TRUE(name.rfind("clean.", 0) == 0 || name == "out." + c.WorldExtension())
          << "write " << at << " left " << name;
    }
    // Removed so that a world file found in the next round was left by that round.
    std::remove(Path("out." + c.WorldExtension()).c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, WriteFaults, ::testing::ValuesIn(kWriteCases), CaseName);

class SourceFaults : public ReliabilityFixture, public ::testing::WithParamInterface<SaveCase> {};

// JPEG lets the host's exception through; PNG catches it and returns false.
// Either way the partial image is gone and no side file was written.
TEST_P(SourceFaults, EveryStripFailingInTurnLeavesNothing) {
  const SaveCase& c = GetParam();
  auto probe = Source(c);
  // The loops below must use this same layout, or the number of reads counted here would not match
  // theirs.
  probe->SetStripLayout(8, 16);
  // Writing the image alone keeps reads made by later steps of a save out of the count.
  ASSERT_TRUE(WriteImageOnly(c, probe, Path("probe." + c.Extension())));
  const int reads = probe->ReadPixelBlockCalls();
  ASSERT_GE(reads, 2);
  // The loop expects an empty directory, so the probe's image has to go first.
  std::remove(Path("probe." + c.Extension()).c_str());

  for (int at = 0; at < reads; ++at) {
    auto source = Source(c);
    source->SetStripLayout(8, 16);
    source->ThrowFromReadPixelBlockAt(at);
    if (c.jpeg) {
      EXPECT_THROW(Save(c, source, Path("out.jpg")), minihost::InjectedFault) << "read " << at;
    } else {
      EXPECT_FALSE(Save(c, source, Path("out.png"))) << "read " << at;
    }
    EXPECT_EQ(Files(), std::vector<std::string>()) << "read " << at;
  }
  if (c.jpeg) return;
  // Rounds up so that a partial last strip counts: a height of 20 gives 27 / 8 = 3 strips, of 8, 8
  // and 4 rows.
  const long strips = (c.height + 7) / 8;
  for (long strip = 0; strip < strips; ++strip) {
    auto source = Source(c);
    source->SetStripLayout(8, 16);
    source->ThrowFromStripReaderAt(strip);
    EXPECT_FALSE(Save(c, source, Path("out.png"))) << "strip " << strip;
    EXPECT_EQ(Files(), std::vector<std::string>()) << "strip " << strip;
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, SourceFaults, ::testing::ValuesIn(kSmallSaves), CaseName);

class AuxiliaryFaults : public ReliabilityFixture, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(AuxiliaryFaults, EveryCallFailingInTurnRemovesImageAuxAndPrj) {
  const SaveCase& c = GetParam();
  const std::string image = "out." + c.Extension();
  for (const char* call :
       {"tint_GetInit", "tstk_LayerGetNames", "tstk_LayerStackOpen", "TransferGeoreferencing",
        "TransferStatisticsAndPyramids", "TransferAttributeTables", "TransferNonStandardObjects",
        "tstk_LayerStackClose", "TransferBandNaming"}) {
    minihost::FailNextAuxCall(call, L"injected aux failure");
    try {
      Save(c, Source(c), Path(image));
      // Reached only if Save returns normally, whatever its result; a failure at these calls must
      // arrive as an exception.
      ADD_FAILURE() << call << ": no exception";
    } catch (const TerrError& e) {
      EXPECT_EQ(e.Message(), L"injected aux failure") << call;
    }
    minihost::ClearAuxFaults();
    // The exact list shows that the world file outlives the failure while the image, .aux.xml and
    // .prj do not.
    EXPECT_EQ(Files(), std::vector<std::string>{"out." + c.WorldExtension()}) << call;
    std::remove(Path("out." + c.WorldExtension()).c_str());
  }
}

// A deleter that cannot remove the image reports it and lets the original
// failure leave.
TEST_P(AuxiliaryFaults, AFailingDestroyKeepsTheFirstFailure) {
  const SaveCase& c = GetParam();
  minihost::FailNextAuxCall("TransferStatisticsAndPyramids", L"statistics failed");
  // Both faults are armed together: the first makes the save fail, the second strikes while its
  // files are being removed.
  minihost::FailNextAuxCall("tstk_FileDestroy", L"destroy failed");
  try {
    Save(c, Source(c), Path("out." + c.Extension()));
    ADD_FAILURE() << "no exception";
  } catch (const TerrError& e) {
    EXPECT_EQ(e.Message(), L"statistics failed");
  }
  // The image and .aux.xml remain because their removal failed, yet the .prj is gone. The extra
  // parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(Files(), (std::vector<std::string>{"out." + c.WorldExtension(), "out." + c.Extension(),
                                               "out." + c.Extension() + ".aux.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Saves, AuxiliaryFaults, ::testing::ValuesIn(kSmallSaves), CaseName);

}  // namespace
