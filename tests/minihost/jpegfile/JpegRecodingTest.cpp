// The lossless JPEG rewrite inside the save's transaction: whatever fails in
// it (reading a corrupt or foreign file, writing, closing) fails the save with
// a message naming the file, and the older output set stays byte-identical.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "minihost/base/Utf8.h"
#include "minihost/files/PngIccChunk.h"
#include "minihost/files/SaveSet.h"
#include "minihost/files/SaveTransaction.h"
#include "minihost/jpegfile/JpegRecoding.h"
#include "minihost/testing/FileFaults.h"
#include "tests/support/Decode.h"
#include "tests/support/DirectorySnapshot.h"
#include "tests/support/ReliabilityFixture.h"

namespace {

using testsupport::Snapshot;
using testsupport::TakeSnapshot;

// Tests that run one rewriting step inside a save and then compare the files on disk. SaveWith is
// their single entry, so an ordinary save is the same call with an empty step.
class JpegRecoding : public ReliabilityFixture {
 protected:
  // Saves c to out.<extension> in a transaction whose step before the commit is step.
  bool SaveWith(const SaveCase& c, const std::function<void(const std::wstring&)>& step) {
    boost::shared_ptr<tgrid::GriddedDataSource> source = Source(c);
    const std::wstring path = minihost::FromUtf8(Path("out." + c.Extension()));
    // The step is given the final path, although the new image still lies in a pending file at
    // that moment; code that touches the pending bytes directly has to ask saveset::ReadPath for
    // them. What the step throws comes out of this call.
    return minihost::SaveAsTransaction(*MakeFormat(c.jpeg), source, urilib::URI(path),
                                       tamsor::raster::ParameterMap(), [&] { step(path); });
  }
};

TEST_F(JpegRecoding, AFailureLeavesTheOlderSetByteIdentical) {
  const SaveCase jpeg = kSmallSaves[1], png = kSmallSaves[3];
  auto recode = [](const std::wstring& path) {
    minihost::RecodeJpeg(path, minihost::JpegCoding::Progressive);
  };
  // The segments copied in without a rewrite, and a PNG's iCCP chunk.
  const std::vector<minihost::JpegSegment> segments = {{0xE2, std::string(70000, 'p')}, {0xFE, "comment"}};
  auto insert = [segments](const std::wstring& path) {
    minihost::RecodeJpeg(path, minihost::JpegCoding::AsWritten, segments);
  };
  auto addProfile = [](const std::wstring& path) {
    minihost::AddPngIccProfile(path, "profile", std::string(5000, 'p'));
  };
  // Wraps a step so that it meets a damaged pending image. ASSERT_EQ returns from the inner lambda
  // only, so if truncate fails the step is not run and the case then fails on its empty message.
  auto truncated = [](const std::function<void(const std::wstring&)>& step) {
    return [step](const std::wstring& path) {
      const std::string pending = minihost::saveset::ReadPath(path);
      // Half the length keeps the file's leading signature, so the step must report a truncated
      // file and not a foreign one.
      ASSERT_EQ(::truncate(pending.c_str(), std::filesystem::file_size(pending) / 2), 0);
      step(path);
    };
  };
  auto onAFullDisk = [](const std::function<void(const std::wstring&)>& step) {
    return [step](const std::wstring& path) {
      // Armed inside the step, when the pending image is already written, so the fault hits the
      // rewrite and not the save's own encoding.
      minihost::InjectWriteFault(0, ENOSPC);
      step(path);
    };
  };
  struct Case {
    const char* name;
    // Refers to jpeg or png above, which outlive the table.
    const SaveCase& save;
    std::function<void(const std::wstring&)> step;
    // Text the message must contain beside the file's path.
    const char* reason;
  };
  // The same damage is tried on both ways through RecodeJpeg, which word it differently: a PNG
  // gives "Not a JPEG file" when recoded, but "it is not a JPEG file" when segments are only
  // inserted. For the injected faults the reason is the system's text for the errno value.
  const Case cases[] = {
      {"a PNG", png, recode, "Not a JPEG file"},
      {"a truncated JPEG", jpeg,
       [recode](const std::wstring& path) {
         const std::string pending = minihost::saveset::ReadPath(path);
         ASSERT_EQ(::truncate(pending.c_str(), std::filesystem::file_size(pending) / 2), 0);
         recode(path);
       },
       "Premature end of JPEG file"},
      {"a full disk", jpeg,
       [recode](const std::wstring& path) {
         minihost::InjectWriteFault(0, ENOSPC);
         recode(path);
       },
       "No space left on device"},
      {"a failed close", jpeg,
       [recode](const std::wstring& path) {
         // A close can fail after every write has succeeded, so it needs a case of its own.
         minihost::InjectCloseFault(EIO);
         recode(path);
       },
       "Input/output error"},
      {"segments into a PNG", png, insert, "it is not a JPEG file"},
      {"segments into a truncated JPEG", jpeg, truncated(insert), "the JPEG file is truncated"},
      {"segments on a full disk", jpeg, onAFullDisk(insert), "No space left on device"},
      {"a profile into a JPEG", jpeg, addProfile, "it is not a PNG file"},
      {"a profile into a truncated PNG", png, truncated(addProfile), "the PNG file is truncated"},
      {"a profile on a full disk", png, onAFullDisk(addProfile), "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty step makes this a plain save, which commits the older set the failing save must
    // not touch.
    ASSERT_TRUE(SaveWith(c.save, [](const std::wstring&) {}));
    const Snapshot older = TakeSnapshot(directory);
    ASSERT_EQ(older.size(), 4u);
    std::wstring message;
    try {
      // If nothing is thrown, message stays empty and both searches below fail, so a save that
      // wrongly succeeds is caught without a FAIL here.
      SaveWith(c.save, c.step);
    } catch (const TerrError& error) {
      message = error.Message();
    }
    // Cleared before the directory is read again, so a fault that did not fire cannot reach the
    // snapshot or the next case.
    minihost::ClearFileFaults();
    EXPECT_NE(message.find(minihost::FromUtf8(Path("out." + c.save.Extension()))), std::wstring::npos)
        << minihost::ToUtf8(message);
    EXPECT_NE(message.find(minihost::FromUtf8(c.reason)), std::wstring::npos) << minihost::ToUtf8(message);
    EXPECT_TRUE(TakeSnapshot(directory) == older) << "the older set changed or a file was left";
    // The next case must start from an empty directory: a JPEG set saved beside a leftover PNG set
    // would break the count of four.
    for (const auto& entry : older) std::filesystem::remove(Path(entry.first));
  }
}

TEST_F(JpegRecoding, ASuccessCommitsTheRewrittenImageWithTheSet) {
  const SaveCase c = kSmallSaves[1];
  ASSERT_TRUE(SaveWith(c, [](const std::wstring&) {}));
  const std::vector<uint8_t> plain = testsupport::ReadFileBytes(Path("out.jpg"));
  ASSERT_TRUE(SaveWith(c, [](const std::wstring& path) {
    minihost::RecodeJpeg(path, minihost::JpegCoding::OptimizedHuffman);
  }));
  const std::vector<uint8_t> optimized = testsupport::ReadFileBytes(Path("out.jpg"));
  // Huffman tables fitted to this image code the same coefficients in fewer bytes than the plain
  // save's tables do.
  EXPECT_LT(optimized.size(), plain.size());
  EXPECT_TRUE(testsupport::DecodeJpeg(optimized).pixels == testsupport::DecodeJpeg(plain).pixels);
  // The whole listing is compared, so a pending file left by the second save would show.
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.jgw", "out.jpg", "out.jpg.aux.xml", "out.prj"}));
}

TEST_F(JpegRecoding, SegmentsGoAfterApp0InTheRewriteAsInTheCopy) {
  const SaveCase c = kSmallSaves[1];
  // The explicit length 8 keeps the two NUL bytes; without it the string would end after "Exif".
  const std::vector<minihost::JpegSegment> segments = {{0xE1, std::string("Exif\0\0II", 8)},
                                                       {0xFE, "a comment"}};
  ASSERT_TRUE(SaveWith(c, [](const std::wstring&) {}));
  const std::vector<uint8_t> plain = testsupport::ReadFileBytes(Path("out.jpg"));
  ASSERT_TRUE(SaveWith(c, [&](const std::wstring& path) {
    minihost::RecodeJpeg(path, minihost::JpegCoding::AsWritten, segments);
  }));
  const std::vector<uint8_t> copied = testsupport::ReadFileBytes(Path("out.jpg"));
  ASSERT_TRUE(SaveWith(c, [&](const std::wstring& path) {
    minihost::RecodeJpeg(path, minihost::JpegCoding::OptimizedHuffman, segments);
  }));
  const std::vector<uint8_t> optimized = testsupport::ReadFileBytes(Path("out.jpg"));
  // The copy is the module's file with the segments after APP0, every other byte in place.
  const size_t app0End = 4 + (plain[4] << 8 | plain[5]);
  // Each segment is a marker, a big-endian length and the data, and the length counts its own two
  // bytes: 8 + 2 = 10 for the Exif data, 9 + 2 = 11 for the comment.
  const std::vector<uint8_t> added = {0xFF, 0xE1, 0,  10,  'E', 'x', 'i', 'f', 0,   0,   'I', 'I', 0xFF,
                                      0xFE, 0,    11, 'a', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'};
  // Two bytes of SOI and two of the APP0 marker precede the length at bytes 4 and 5, so an APP0
  // length of 16 would put app0End at 20.
  std::vector<uint8_t> expected(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(app0End));
  expected.insert(expected.end(), added.begin(), added.end());
  expected.insert(expected.end(), plain.begin() + static_cast<std::ptrdiff_t>(app0End), plain.end());
  EXPECT_TRUE(copied == expected);
  // std::equal below does not know where optimized ends, so the size has to be asserted first.
  ASSERT_GT(optimized.size(), app0End + added.size());
  // Only the inserted bytes are compared here, because the rewrite changes the Huffman tables and
  // the coded data after them; the pixels are compared instead.
  EXPECT_TRUE(
      std::equal(added.begin(), added.end(), optimized.begin() + static_cast<std::ptrdiff_t>(app0End)));
  EXPECT_TRUE(testsupport::DecodeJpeg(optimized).pixels == testsupport::DecodeJpeg(plain).pixels);
}

}  // namespace
