// The lossless JPEG rewrite inside the save's transaction: whatever fails in
// it (reading a corrupt or foreign file, writing, closing) fails the save with
// a message naming the file, and the older output set stays byte-identical.

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "minihost/base/Utf8.h"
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

class JpegRecoding : public ReliabilityFixture {
 protected:
  // Saves c to out.<extension> in a transaction whose step before the commit is step.
  bool SaveWith(const SaveCase& c, const std::function<void(const std::wstring&)>& step) {
    boost::shared_ptr<tgrid::GriddedDataSource> source = Source(c);
    const std::wstring path = minihost::FromUtf8(Path("out." + c.Extension()));
    return minihost::SaveAsTransaction(*MakeFormat(c.jpeg), source, urilib::URI(path),
                                       tamsor::raster::ParameterMap(), [&] { step(path); });
  }
};

TEST_F(JpegRecoding, AFailureLeavesTheOlderSetByteIdentical) {
  const SaveCase jpeg = kSmallSaves[1], png = kSmallSaves[3];
  auto recode = [](const std::wstring& path) {
    minihost::RecodeJpeg(path, minihost::JpegCoding::Progressive);
  };
  struct Case {
    const char* name;
    const SaveCase& save;
    std::function<void(const std::wstring&)> step;
    const char* reason;
  };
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
         minihost::InjectCloseFault(EIO);
         recode(path);
       },
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SaveWith(c.save, [](const std::wstring&) {}));
    const Snapshot older = TakeSnapshot(directory);
    ASSERT_EQ(older.size(), 4u);
    std::wstring message;
    try {
      SaveWith(c.save, c.step);
    } catch (const TerrError& error) {
      message = error.Message();
    }
    minihost::ClearFileFaults();
    EXPECT_NE(message.find(minihost::FromUtf8(Path("out." + c.save.Extension()))), std::wstring::npos)
        << minihost::ToUtf8(message);
    EXPECT_NE(message.find(minihost::FromUtf8(c.reason)), std::wstring::npos) << minihost::ToUtf8(message);
    EXPECT_TRUE(TakeSnapshot(directory) == older) << "the older set changed or a file was left";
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
  EXPECT_LT(optimized.size(), plain.size());
  EXPECT_TRUE(testsupport::DecodeJpeg(optimized).pixels == testsupport::DecodeJpeg(plain).pixels);
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.jgw", "out.jpg", "out.jpg.aux.xml", "out.prj"}));
}

}  // namespace
