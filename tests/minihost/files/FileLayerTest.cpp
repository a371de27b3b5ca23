/*
 * Checks the layer between wide paths and files on disk: the UTF-8 conversion, the tfio calls,
 * injected write faults and the scratch file. Paths go in wide and are compared with the byte
 * names that std::filesystem and std::ifstream see, so a wrong conversion shows up as a missing
 * file. Each test that touches the disk works in its own TempDir.
 */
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
#include "tests/support/TempDir.h"

namespace {

TEST(Utf8, EncodesAndDecodesCodePoints) {
  // One character for each UTF-8 length, from one byte to four.
  const std::wstring text = L"a\u00e9\u20ac\U0001F600";
  const std::string bytes = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
  EXPECT_EQ(minihost::ToUtf8(text), bytes);
  EXPECT_EQ(minihost::FromUtf8(bytes), text);
  // Surrogates outside the escaped bytes and values beyond U+10FFFF become U+FFFD.
  EXPECT_EQ(minihost::ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd");
  // One below U+DC80, the first value that stands for a byte, so it is treated as an ordinary
  // surrogate.
  EXPECT_EQ(minihost::ToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC7F))), "\xef\xbf\xbd");
  EXPECT_EQ(minihost::ToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xef\xbf\xbd");
}

// Each byte of a broken, cut-short, overlong or surrogate sequence stands as
// U+DC80 + (byte - 0x80) and comes back as that byte.
TEST(Utf8, BytesThatAreNotUtf8RoundTrip) {
  // The ED B3 A9 case guards the round trip: were it decoded to U+DCE9, ToUtf8 would write the
  // single byte E9 back and two bytes would be lost. The last case shows that decoding resumes
  // right after a bad byte.
  const struct {
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {"caf\xe9", L"caf\xdce9"},
      {"x\xc3", L"x\xdcc3"},
      {"\xc3x", L"\xdcc3x"},
      {"\xc0\xaf", L"\xdcc0\xdcaf"},
      {"\xed\xa0\x80", L"\xdced\xdca0\xdc80"},
      {"\xed\xb3\xa9", L"\xdced\xdcb3\xdca9"},  // U+DCE9 itself, encoded, is not UTF-8
      {"\xff\xc3\xa9", L"\xdcff\u00e9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(minihost::FromUtf8(c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(minihost::ToUtf8(c.wide), c.bytes) << c.bytes;
  }
  std::string every;
  // In rising order no lead byte is followed by a continuation byte, so each byte from 0x80 up has
  // to be escaped by itself. Zero is left out.
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  EXPECT_EQ(minihost::ToUtf8(minihost::FromUtf8(every)), every);
}

TEST(FileLayer, RoundTripThroughANonAsciiPath) {
  testsupport::TempDir dir;
  // The literal is split because e is a hex digit and would otherwise be read as part of the \x9f
  // escape.
  const std::string utf8 = dir.File(
      "Stra\xc3\x9f"
      "e \xe6\x97\xa5.bin");
  const std::wstring path = minihost::FromUtf8(utf8);
  EXPECT_FALSE(tfio_FileExists(path.c_str(), nullptr));
  // A Latin-1 name is written under its own bytes.
  const std::string latin1 = dir.File("caf\xe9.bin");
  tfio_File* named = tfio_fopen(minihost::FromUtf8(latin1).c_str(), "wb");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(tfio_fclose(named), 0);
  // Looks for the raw byte name, so it holds only if tfio_fopen turned U+DCE9 back into the byte
  // E9.
  EXPECT_TRUE(std::filesystem::exists(latin1));

  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(tfio_fwrite("headerXXbody", 1, 12, file), 12u);
  EXPECT_EQ(tfio_ftello(file), 12);
  // Offset 6 is just past "header", so the two dashes replace XX and the length stays 12.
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
  EXPECT_FALSE(tfio_FileIsRegular(minihost::FromUtf8(dir.Path()).c_str(), nullptr));

  TerrException scope("t", "t");
  EXPECT_EQ(tfio_FileUnlink(path.c_str(), scope.ErrorReportHandle()), 0);
  EXPECT_TRUE(scope.IsClear());
  EXPECT_FALSE(std::filesystem::exists(utf8));
  // The file is already gone, so this second unlink must fail and fill the scope that the first
  // one left clear.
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
  // Opening for writing creates no missing directories.
  EXPECT_EQ(tfio_fopen(dir.WFile("no/such/dir.bin").c_str(), "wb"), nullptr);
}

TEST(FileLayer, InjectedFaultShortensExactlyTheChosenWrite) {
  testsupport::TempDir dir;
  const std::wstring path = dir.WFile("fault.bin");
  tfio_File* file = tfio_fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // The counter is not tied to this file, so only the difference is compared.
  const int before = minihost::WritesSoFar();
  // The index counts from 0 at the moment of arming: "abcd" passes whole, "efgh" stops after 2 of
  // its 4 bytes, and "ijkl" passes again because the fault fires once. The shortened write is
  // counted too, which makes three.
  minihost::InjectWriteFault(1, ENOSPC);
  EXPECT_EQ(tfio_fwrite("abcd", 1, 4, file), 4u);
  // Cleared first, so that the value seen afterwards comes from this write.
  errno = 0;
  EXPECT_EQ(tfio_fwrite("efgh", 1, 4, file), 2u);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(tfio_fwrite("ijkl", 1, 4, file), 4u);
  EXPECT_EQ(minihost::WritesSoFar() - before, 3);

  minihost::InjectWriteFault(0, EIO);
  errno = 0;
  EXPECT_EQ(tfio_fwrite("m", 1, 1, file), 0u);
  EXPECT_EQ(errno, EIO);

  minihost::InjectWriteFault(0, ENOSPC);
  // Disarms the fault before any write meets it; otherwise "n" would be the write that fails.
  minihost::ClearFileFaults();
  EXPECT_EQ(tfio_fwrite("n", 1, 1, file), 1u);
  ASSERT_EQ(tfio_fclose(file), 0);
  std::ifstream in(minihost::ToUtf8(path), std::ios::binary);
  // What reached the disk is "abcd", "ef", "ijkl" and "n"; the failed "m" left nothing.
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
    // The temporary stream closes at the end of the statement, so the companion is on disk before
    // the entries are listed.
    std::ofstream(path + ".aux.xml") << "<PAMDataset/>";
    const auto entries = dir.Entries();
    // The working file and its companion alone: out.jpg itself is not created.
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) EXPECT_EQ(std::string(entry).rfind(".~save-", 0), 0u) << entry;
  }
  // The inner block has ended the scratch file's life, and its destructor must have removed the
  // companion it did not write itself, known to it by the suffix.
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_THROW(minihost::ScratchFile(dir.File("missing/out.jpg"), {}), TerrError);
}

}  // namespace
