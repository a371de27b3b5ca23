#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/TfioFile.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/ScratchFile.h"
#include "minihost/testing/FileFaults.h"
#include "support/TempDir.h"

namespace {

TEST(Utf8, EncodesAndDecodesCodePoints) {
  // The four characters take one, two, three and four bytes in UTF-8, so each sequence length is
  // covered once.
  const std::wstring text = L"a\u00e9\u20ac\U0001F600";
  const std::string bytes = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(minihost::ToUtf8(text), bytes);
  EXPECT_EQ(minihost::FromUtf8(bytes), text);
  // Code points that are no characters become U+FFFD.
  EXPECT_EQ(minihost::ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd");
  // 0x110000 is one past the highest code point, 0x10FFFF. The case needs a wchar_t wider than 16
  // bits, as a narrower one would cut the value to 0.
  EXPECT_EQ(minihost::ToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xef\xbf\xbd");
  // Broken, overlong and surrogate sequences become U+FFFD; decoding goes on.
  EXPECT_EQ(minihost::FromUtf8("x\xc3"), L"x\ufffd");
  // C3 announces a second byte, but "x" cannot be one. Only C3 is replaced, and "x" is then
  // decoded on its own.
  EXPECT_EQ(minihost::FromUtf8("\xc3x"), L"\ufffdx");
  // An overlong form of "/": both bytes together yield one replacement, not two.
  EXPECT_EQ(minihost::FromUtf8("\xc0\xaf"), L"\ufffd");
  // The three-byte form of the surrogate U+D800, which also collapses into a single replacement.
  EXPECT_EQ(minihost::FromUtf8("\xed\xa0\x80"), L"\ufffd");
  EXPECT_EQ(minihost::FromUtf8("\xff"), L"\ufffd");
}

TEST(FileLayer, RoundTripThroughANonAsciiPath) {
  testsupport::TempDir dir;
  const std::string utf8 = dir.File(
      "Stra\xc3\x9f"
      "e \xe6\x97\xa5.bin");
  const std::wstring path = minihost::FromUtf8(utf8);
  EXPECT_FALSE(tfio_FileExists(path.c_str(), nullptr));

  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(tfio_fwrite("headerXXbody", 1, 12, file), 12u);
  EXPECT_EQ(tfio_ftello(file), 12);
  // Offset 6 is just behind "header", so the two dashes overwrite "XX" and leave "body" untouched.
  EXPECT_EQ(tfio_fseeko(file, 6, SEEK_SET), 0);
  EXPECT_EQ(tfio_fwrite("--", 1, 2, file), 2u);
  EXPECT_EQ(tfio_fclose(file), 0);

  // The name on disk is the UTF-8 encoding of the wide path.
  std::ifstream in(utf8, std::ios::binary);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "header--body");
  EXPECT_TRUE(tfio_FileExists(path.c_str(), nullptr));
  EXPECT_TRUE(tfio_FileIsRegular(path.c_str(), nullptr));
  EXPECT_TRUE(tfio_FileExists(minihost::FromUtf8(dir.Path()).c_str(), nullptr));
  // A directory exists but is not a regular file, which is what separates the two queries.
  EXPECT_FALSE(tfio_FileIsRegular(minihost::FromUtf8(dir.Path()).c_str(), nullptr));

  TerrException scope("t", "t");
  EXPECT_EQ(tfio_FileUnlink(path.c_str(), scope.ErrorReportHandle()), 0);
  EXPECT_TRUE(scope.IsClear());
  EXPECT_FALSE(std::filesystem::exists(utf8));
  // The file is already gone, so this unlink fails and records a report, which Check then raises.
  EXPECT_NE(tfio_FileUnlink(path.c_str(), scope.ErrorReportHandle()), 0);
  EXPECT_FALSE(scope.IsClear());
  EXPECT_THROW(scope.Check(1), TerrError);
}

TEST(FileLayer, NullArgumentsFailQuietly) {
  EXPECT_EQ(tfio_fopen(nullptr, "wb"), nullptr);
  EXPECT_EQ(tfio_fwrite("x", 1, 1, nullptr), 0u);
  EXPECT_EQ(tfio_fclose(nullptr), EOF);
  EXPECT_FALSE(tfio_FileExists(nullptr, nullptr));
  testsupport::TempDir dir;
  // Opening for writing does not create missing parent directories.
  EXPECT_EQ(tfio_fopen(dir.WFile("no/such/dir.bin").c_str(), "wb"), nullptr);
}

TEST(FileLayer, InjectedFaultShortensExactlyTheChosenWrite) {
  testsupport::TempDir dir;
  const std::wstring path = dir.WFile("fault.bin");
  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // Other tests may have written before, so only the difference in the counter is meaningful.
  const int before = minihost::WritesSoFar();
  // The index counts from zero starting at the next write: "abcd" passes and "efgh" is hit.
  minihost::InjectWriteFault(1, ENOSPC);
  EXPECT_EQ(tfio_fwrite("abcd", 1, 4, file), 4u);
  errno = 0;
  // A faulted write still stores part of its data, here "ef", the first two of four bytes. The
  // faulted one-byte write further down stores nothing.
  EXPECT_EQ(tfio_fwrite("efgh", 1, 4, file), 2u);
  EXPECT_EQ(errno, ENOSPC);
  // The fault is spent after one write, so this one is complete again.
  EXPECT_EQ(tfio_fwrite("ijkl", 1, 4, file), 4u);
  EXPECT_EQ(minihost::WritesSoFar() - before, 3);

  minihost::InjectWriteFault(0, EIO);
  errno = 0;
  EXPECT_EQ(tfio_fwrite("m", 1, 1, file), 0u);
  EXPECT_EQ(errno, EIO);

  minihost::InjectWriteFault(0, ENOSPC);
  // Clearing disarms a fault that has not fired yet, so the next write succeeds.
  minihost::ClearFileFaults();
  EXPECT_EQ(tfio_fwrite("n", 1, 1, file), 1u);
  ASSERT_EQ(tfio_fclose(file), 0);
  std::ifstream in(minihost::ToUtf8(path), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcdefijkln");
}

}  // namespace

namespace {

// A working file lives hidden beside the output and takes its companions with it.
TEST(ScratchFile, LivesBesideTheOutputAndLeavesNothing) {
  testsupport::TempDir dir;
  std::string path;
  {
    minihost::ScratchFile scratch(dir.File("out.jpg"), {".aux.xml"});
    path = scratch.Path();
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    std::ofstream(path + ".aux.xml") << "<PAMDataset/>";
    const auto entries = dir.Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) EXPECT_EQ(std::string(entry).rfind(".~save-", 0), 0u) << entry;
  }
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_THROW(minihost::ScratchFile(dir.File("missing/out.jpg"), {}), TerrError);
}

}  // namespace
