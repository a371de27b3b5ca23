/*
 * Checks the host's wide-text helpers: picking parts out of a file name, formatting, duplicating
 * strings, and turning a file URI into a dataset name. The case tables pair an input with the
 * exact text expected, and text the caller owns goes through Take, which releases it. Where a
 * function takes an error handle, a refusal is checked twice: by the null result and by the report
 * left in the TerrException scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <limits>
#include <string>

#include "host/LayerStack.h"
#include "host/TfioFile.h"
#include "host/TtxtText.h"

namespace {

// The owned result as a std::wstring; "<null>" for null.
std::wstring Take(wchar_t* text) {
  // The std::wstring is copied out before owned goes out of scope. The marker keeps a null result
  // apart from an empty one, which several cases expect.
  TtxtTextU owned(text);
  return owned.IsEmpty() ? L"<null>" : std::wstring(owned.Get());
}

TEST(FileNameParts, SelectsDirectoryBaseAndExtension) {
  struct Case {
    const wchar_t* name;
    int parts;
    const wchar_t* result;
  };
  // The directory keeps its last slash and the extension its dot, so "/a/b.c/" + "out" + ".jpg"
  // gives the whole name back. Only the last dot of the last component counts: out.tar.gz loses
  // just .gz, the dot in b.c is ignored, and the leading dot of .hidden starts no extension.
  const Case cases[] = {
      {L"/a/b.c/out.jpg", 15, L"/a/b.c/out"},
      {L"/a/out", 15, L"/a/out"},
      {L"/a/b.c/out.jpg", TFNP_EXTENSION, L".jpg"},
      {L"/a/b.c/out.jpg", TFNP_DIRECTORY, L"/a/b.c/"},
      {L"/a/b.c/out.jpg", TFNP_BASE, L"out"},
      {L"/a/b.c/out.jpg", TFNP_BASE | TFNP_EXTENSION, L"out.jpg"},
      {L"/a/b.c/out.jpg", 31, L"/a/b.c/out.jpg"},
      {L"/a/b.c/out.jpg", TFNP_DRIVE | TFNP_VERSION, L""},
      {L"/a/out.tar.gz", 15, L"/a/out.tar"},
      {L"/a/.hidden", 15, L"/a/.hidden"},
      {L"/a/.hidden", TFNP_EXTENSION, L""},
      {L"/a/.hidden.png", 15, L"/a/.hidden"},
      {L"/a/trailing.", 15, L"/a/trailing"},
      {L"/a/b.c/", 15, L"/a/b.c/"},
      {L"/a/..", 15, L"/a/.."},
      {L"out.jpg", 15, L"out"},
      {L"out.jpg", TFNP_DIRECTORY, L""},
      {L"/out.jpg", TFNP_DIRECTORY, L"/"},
      {L"", 31, L""},
      {L"/d/\u65e5\u672c.png", 15, L"/d/\u65e5\u672c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Take(tfnp_FileNameGet(c.name, c.parts, -1, nullptr)), c.result)
        << "name \"" << c.name << "\" parts " << c.parts;
  }
  TerrException scope("t", "t");
  // A null name is an error with a report, whereas the empty name in the table simply gives empty
  // text.
  EXPECT_EQ(tfnp_FileNameGet(nullptr, 15, -1, scope.ErrorReportHandle()), nullptr);
  EXPECT_FALSE(scope.IsClear());
}

TEST(Sprintf, FormatsTheHostDirectives) {
  TerrException scope("t", "t");
  EXPECT_EQ(Take(tstr_Sprintf(nullptr, L"%s.prj", scope.ErrorReportHandle(), L"/out/\u00e9")),
            L"/out/\u00e9.prj");
  // The largest long: 9223372036854775807 on LP64, 2147483647 where long has 32 bits.
  EXPECT_EQ(Take(tstr_Sprintf(nullptr, L"[%ls|%d|%ld|%%|%d]", scope.ErrorReportHandle(), L"w", -12,
                              std::numeric_limits<long>::max(), 2147483647)),
            L"[w|-12|" + std::to_wstring(std::numeric_limits<long>::max()) + L"|%|2147483647]");
  // The cast matters: a bare nullptr would pass through the variadic call as a void pointer, not
  // as the wide string pointer that %s reads.
  EXPECT_EQ(
      Take(tstr_Sprintf(nullptr, L"%s", scope.ErrorReportHandle(), static_cast<const wchar_t*>(nullptr))),
      L"(null)");
  // 100000 characters plus the two angle brackets make 100002, so the result must grow with its
  // arguments.
  const std::wstring long_text(100000, L'x');
  EXPECT_EQ(Take(tstr_Sprintf(nullptr, L"<%s>", scope.ErrorReportHandle(), long_text.c_str())).size(),
            100002u);
  EXPECT_TRUE(scope.IsClear());
}

TEST(Sprintf, UnknownDirectivesAndBuffersAreRefused) {
  // Flags, widths and other conversions are refused, and so is a format that breaks off after % or
  // l.
  const wchar_t* formats[] = {L"%x", L"%5d", L"%f", L"ends with %", L"ends with %l", L"%l%"};
  for (const wchar_t* format : formats) {
    // A fresh scope for each format, so that a report from an earlier one cannot satisfy the
    // check.
    TerrException scope("t", "t");
    EXPECT_EQ(tstr_Sprintf(nullptr, format, scope.ErrorReportHandle(), 1), nullptr) << format;
    EXPECT_FALSE(scope.IsClear()) << format;
  }
  TerrException scope("t", "t");
  wchar_t buffer[4];
  EXPECT_EQ(tstr_Sprintf(buffer, L"%s", scope.ErrorReportHandle(), L"much too long"), nullptr);
  EXPECT_FALSE(scope.IsClear());
  // Without this the report about the buffer would still be there, and the last check would pass
  // even if the null format reported nothing.
  scope.DiscardErrorReport();
  EXPECT_EQ(tstr_Sprintf(nullptr, nullptr, scope.ErrorReportHandle()), nullptr);
  EXPECT_FALSE(scope.IsClear());
}

TEST(Strings, DuplicateListsAndPathForm) {
  EXPECT_EQ(tstr_Duplicate(nullptr), nullptr);
  EXPECT_EQ(Take(tstr_Duplicate(L"copy \u00e9")), L"copy \u00e9");
  // Three slots for two strings: calloc leaves the third null, which ends the list.
  TstrStringListP list = static_cast<TstrStringListP>(std::calloc(3, sizeof(wchar_t*)));
  list[0] = tstr_Duplicate(L"a");
  list[1] = tstr_Duplicate(L"b");
  tstr_StringListDelete(list, nullptr);  // the sanitizer build sees a leak or a double free
  tstr_StringListDelete(nullptr, nullptr);
  EXPECT_EQ(ttxt::widen(L"/p/\u00e9.jpg"), L"/p/\u00e9.jpg");
  EXPECT_EQ(ttxt::widen(nullptr), L"");
  EXPECT_EQ(ttxt::twiden(L"/p/x"), L"/p/x");
}

TEST(DatasetNameFromUri, DecodesFileUrisAndPassesPathsThrough) {
  struct Case {
    const wchar_t* uri;
    const wchar_t* name;
  };
  // Only file URIs are decoded, so the % in a plain path stays. Escapes are bytes of UTF-8: %C3%A9
  // becomes one character, while a lone %E9 becomes U+DC80 + 0x69 = U+DCE9. Malformed escapes and
  // %00 stay as written; a decoded zero would end the name early.
  const Case cases[] = {
      {L"/data/out.jpg", L"/data/out.jpg"},
      {L"relative/out 100%.jpg", L"relative/out 100%.jpg"},
      {L"file:///data/out.jpg", L"/data/out.jpg"},
      {L"FILE:///data/out.jpg", L"/data/out.jpg"},
      {L"file://localhost/data/out.jpg", L"/data/out.jpg"},
      {L"file:/data/out.jpg", L"/data/out.jpg"},
      {L"file:///data/my%20file.jpg", L"/data/my file.jpg"},
      {L"file:///data/%C3%A9t%c3%A9.png", L"/data/\u00e9t\u00e9.png"},
      {L"file:///data/\u00e9.png", L"/data/\u00e9.png"},
      {L"file:///data/100%.jpg", L"/data/100%.jpg"},
      {L"file:///data/%zz%4.jpg", L"/data/%zz%4.jpg"},
      {L"file:///data/a%00b.jpg", L"/data/a%00b.jpg"},
      {L"file:///data/%E6%97%A5%2F.jpg", L"/data/\u65e5/.jpg"},
      {L"file:///data/caf%E9.png", L"/data/caf\xdce9.png"},  // a Latin-1 byte, kept as one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Take(tstk::GetDatasetNameFromURI(urilib::URI(c.uri))), c.name) << "uri " << c.uri;
  }
}

TEST(DatasetNameFromUri, RefusesWhatIsNoLocalFile) {
  // In turn: a host other than localhost, a path that is not absolute, another scheme, and no path
  // at all.
  const wchar_t* uris[] = {L"file://server/share/out.jpg", L"file:relative.jpg", L"http://host/out.jpg",
                           L"file://"};
  for (const wchar_t* uri : uris) {
    EXPECT_THROW(tstk::GetDatasetNameFromURI(urilib::URI(uri)), TerrError) << uri;
  }
}

}  // namespace
