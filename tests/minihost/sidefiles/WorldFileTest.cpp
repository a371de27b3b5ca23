// World-file names and contents, the transforms behind them, read back by GDAL.

#include <gdal.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "host/Georeferencing.h"
#include "minihost/base/NumberText.h"
#include "minihost/base/Utf8.h"
#include "minihost/sidefiles/GeoreferencingRecords.h"
#include "tests/minihost/sidefiles/SideFixture.h"

namespace {

// An empty result is turned into the text "(null)", so that a refused name can be compared like an
// ordinary string and no std::wstring is built from it. The text is copied out while name still
// holds it.
std::wstring WorldFileName(const wchar_t* image) {
  TtxtTextU name(twff_FileNameCreate(image));
  return name.IsEmpty() ? L"(null)" : std::wstring(name.Get());
}

// Boundary and operation are built from the same georeferencing, so the transform, projection,
// units and map info left in out describe one raster. Nothing is checked here; callers look at
// out.transform themselves.
void Extract(const minihost::Georeferencing& georeferencing, Extracted& out) {
  auto boundary = boost::make_shared<minihost::MiniBoundary>(
      7, 5, boost::make_shared<minihost::MiniGridCRS>(georeferencing));
  auto operation = boost::make_shared<minihost::MiniCoordinateOperation>(georeferencing);
  tamsor::raster::BoundaryUtils::ExtractGeoreferencing(boundary, operation, out.transform, out.projection,
                                                       out.units, out.mapInfo);
}

// Writes the world file of georeferencing as the image writer does: the
// inverse of the extracted map-to-pixel transform.
void WriteWorldFile(const std::wstring& name, const minihost::Georeferencing& georeferencing,
                    Report& report) {
  Extracted extracted;
  Extract(georeferencing, extracted);
  // A failed ASSERT leaves this helper but not the test that called it. The callers therefore go
  // on to look at the report or the file for themselves.
  ASSERT_NE(extracted.transform.Get(), nullptr);
  TxfrXForm pixelToMap(txfr_XFormInvert(extracted.transform.Get(), 0, report.Handle()));
  ASSERT_NE(pixelToMap.Get(), nullptr);
  twff_Write(name.c_str(), &extracted.mapInfo, pixelToMap.Get(), report.Handle());
}

// A transform with the given coefficients and no known inverse.
txfr_XForm Affine(std::initializer_list<double> coefficients) {
  // Value initialisation clears every other member, so no leftover inverse can be picked up. The
  // coefficients stand in the order offset, x factor, y factor, first for x and then for y;
  // std::copy does not check the length, so the list must fit the array.
  txfr_XForm transform{};
  std::copy(coefficients.begin(), coefficients.end(), transform.coefficients);
  return transform;
}

// Gives one value for each line. strtod stops at the first character it cannot use and gives 0 for
// a line without a number. It also follows the current locale, so a caller that has switched
// locale must switch back before parsing.
std::vector<double> ParseLines(const std::string& text) {
  std::vector<double> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) values.push_back(std::strtod(line.c_str(), nullptr));
  return values;
}

}  // namespace

// The rule the table pins down: first and last letter of the extension plus w, so jpg and jpeg
// both give jgw and tif gives tfw. An upper-case extension gets an upper-case W. Extensions of one
// letter, or none, become wld. A dot in a directory name or at the start of the file name does not
// begin an extension, and a trailing dot is not doubled.
TEST(WorldFileName, FollowsTheExtensionRule) {
  const struct {
    const wchar_t* image;
    const wchar_t* world;
  } cases[] = {
      {L"/d/out.jpg", L"/d/out.jgw"},     {L"/d/out.png", L"/d/out.pgw"},
      {L"/d/out.jpeg", L"/d/out.jgw"},    {L"/d/out.tif", L"/d/out.tfw"},
      {L"/d/OUT.JPG", L"/d/OUT.JGW"},     {L"/d/out.x", L"/d/out.wld"},
      {L"/d/OUT.P", L"/d/OUT.WLD"},       {L"/d/out.pn", L"/d/out.pnw"},
      {L"/d/out", L"/d/out.wld"},         {L"/d.v1/out", L"/d.v1/out.wld"},
      {L"/d/.hidden", L"/d/.hidden.wld"}, {L"/d/out.", L"/d/out.wld"},
      {L"a.b.jpg", L"a.b.jgw"},           {L"C:\\maps\\out.jpg", L"C:\\maps\\out.jgw"},
  };
  for (const auto& c : cases) EXPECT_EQ(WorldFileName(c.image), c.world) << minihost::ToUtf8(c.image);
  EXPECT_EQ(WorldFileName(nullptr), L"(null)");
}

TEST_F(SideFilesTest, WorldFileHoldsThePixelCentreTransformExactly) {
  const minihost::Georeferencing georeferencing = Utm33Georeferencing();
  const auto& gt = georeferencing.geoTransform;
  Report report;
  WriteWorldFile(WidePath("out.jgw"), georeferencing, report);
  ASSERT_FALSE(report.Pending()) << minihost::ToUtf8(report.Message());

  // The six lines are the two x factors, the two y factors and then the map position of the first
  // pixel's centre, which lies half a pixel along each axis from the corner in gt[0] and gt[3].
  // With gt[0] = 500000, gt[1] = 10 and gt[2] = 0, the fifth line would be 500005.
  const std::vector<double> lines = ParseLines(ReadText(Path("out.jgw")));
  const std::vector<double> want = {
      gt[1], gt[4], gt[2], gt[5], gt[0] + 0.5 * gt[1] + 0.5 * gt[2], gt[3] + 0.5 * gt[4] + 0.5 * gt[5]};
  // The comparison has no tolerance: the values have been through an inversion and through text,
  // and neither may change a bit.
  EXPECT_EQ(lines, want);

  // GDAL finds the world file of out.jpg by its own naming rule and reads the corner transform.
  double read[6];
  ASSERT_TRUE(GDALReadWorldFile(Path("out.jpg").c_str(), nullptr, read));
  // The tolerance is relative, with a floor for small coefficients: 500000 may be off by 0.0005,
  // and 0 by 1e-9. GDAL moves the origin back by half a pixel, which can round.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(read[i], gt[i], 1e-9 * std::max(1.0, std::abs(gt[i]))) << i;
  EXPECT_FALSE(HasHiddenEntries(directory));
}

TEST_F(SideFilesTest, WorldFileIsWrittenInTheCLocale) {
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8",  "fr_FR.UTF-8",
                              "fr_FR.utf8",  "nl_NL.UTF-8", "ru_RU.UTF-8"};
  // The returned pointer refers to storage that a later setlocale may overwrite, so the name is
  // copied before the loop tries the candidates.
  std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* chosen = nullptr;
  for (const char* name : candidates) {
    // For a locale that is not installed setlocale returns null and changes nothing; the first
    // success switches the whole process.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  // When the test is skipped no candidate was accepted, so there is no locale to restore.
  if (chosen == nullptr) GTEST_SKIP() << "no comma-decimal locale is installed";
  Report report;
  WriteWorldFile(WidePath("out.pgw"), Utm33Georeferencing(), report);
  // Restored before the first assertion that could end the test, and before ParseLines: under a
  // comma-decimal locale strtod would stop at the point and read "0.5" as 0.
  std::setlocale(LC_ALL, previous.c_str());
  ASSERT_FALSE(report.Pending());
  const std::string text = ReadText(Path("out.pgw"));
  EXPECT_EQ(text.find(','), std::string::npos) << chosen << ":\n" << text;
  EXPECT_EQ(ParseLines(text)[0], Utm33Georeferencing().geoTransform[1]);
}

TEST_F(SideFilesTest, WorldFileFailuresAreReported) {
  Report unwritable;
  // The parent directory does not exist. The write has to fail with a report, and must not create
  // the directory to succeed.
  WriteWorldFile(WidePath("missing/out.jgw"), Utm33Georeferencing(), unwritable);
  EXPECT_TRUE(unwritable.Pending());
  EXPECT_FALSE(Exists(Path("missing")));

  Report noTransform;
  twff_Write(WidePath("out.jgw").c_str(), nullptr, nullptr, noTransform.Handle());
  EXPECT_TRUE(noTransform.Pending());
  Report noName;
  // The identity gives 0 + 1x + 0y and 0 + 0x + 1y, so the transform is valid and the missing name
  // is what gets refused.
  txfr_XForm identity = Affine({0, 1, 0, 0, 0, 1});
  twff_Write(nullptr, nullptr, &identity, noName.Handle());
  EXPECT_TRUE(noName.Pending());
  EXPECT_FALSE(Exists(Path("out.jgw")));
}

TEST(Transform, InvertsAffineAndRefusesSingular) {
  // The determinant is 2 · -3 - 0.5 · -0.25 = -5.875, well away from zero, and all six
  // coefficients differ, so a swapped pair would show.
  txfr_XForm general = Affine({100, 2, 0.5, 200, -0.25, -3});
  Report report;
  TxfrXForm inverse(txfr_XFormInvert(&general, 0, report.Handle()));
  ASSERT_NE(inverse.Get(), nullptr);
  EXPECT_FALSE(report.Pending());
  const double* c = general.coefficients;
  const double* i = inverse.Get()->coefficients;
  for (double x : {0.0, 3.0, -7.5}) {
    for (double y : {0.0, 11.0}) {
      // Each point goes forward through the original and back through the inverse. For x = 3 and y
      // = 11, u is 100 + 6 + 5.5 = 111.5 and v is 200 - 0.75 - 33 = 166.25.
      const double u = c[0] + c[1] * x + c[2] * y, v = c[3] + c[4] * x + c[5] * y;
      EXPECT_NEAR(i[0] + i[1] * u + i[2] * v, x, 1e-9);
      EXPECT_NEAR(i[3] + i[4] * u + i[5] * v, y, 1e-9);
    }
  }

  // The first matrix has a determinant of 1 · 4 - 2 · 2 = 0 although none of its factors is zero;
  // the second is zero throughout. Each gets a fresh report, so a pending one stems from that
  // call.
  for (txfr_XForm singular : {Affine({0, 1, 2, 0, 2, 4}), Affine({0, 0, 0, 0, 0, 0})}) {
    Report refused;
    EXPECT_EQ(txfr_XFormInvert(&singular, 0, refused.Handle()), nullptr);
    EXPECT_TRUE(refused.Pending());
  }
  Report none;
  EXPECT_EQ(txfr_XFormInvert(nullptr, 0, none.Handle()), nullptr);
  EXPECT_TRUE(none.Pending());
}

TEST(Transform, ExtractionGivesMapToPixelOnlyForUsableGeotransforms) {
  minihost::Georeferencing georeferencing = Utm33Georeferencing();
  {
    Extracted extracted;
    Extract(georeferencing, extracted);
    double coefficients[6];
    Report report;
    ASSERT_NE(txfr_XFormAffineExtractIfPresent(extracted.transform.Get(), coefficients, report.Handle()),
              nullptr);
    // The map coordinates of pixel corner (3, 2) map back to it.
    const auto& gt = georeferencing.geoTransform;
    const double x = gt[0] + 3 * gt[1] + 2 * gt[2], y = gt[3] + 3 * gt[4] + 2 * gt[5];
    // The tolerance is a millionth of a pixel. Large map coordinates are multiplied and then
    // nearly cancel against the offset, which costs digits.
    EXPECT_NEAR(coefficients[0] + coefficients[1] * x + coefficients[2] * y, 3.0, 1e-6);
    EXPECT_NEAR(coefficients[3] + coefficients[4] * x + coefficients[5] * y, 2.0, 1e-6);
  }
  // Variant 0 keeps good coefficients but clears the flag; variant 1 keeps the flag but has
  // coefficients that cannot be inverted. Either one must be enough to leave out the transform.
  for (int variant = 0; variant < 2; ++variant) {
    minihost::Georeferencing unusable = georeferencing;
    if (variant == 0) unusable.hasGeoTransform = false;
    if (variant == 1) unusable.geoTransform = {{0, 0, 0, 0, 0, 0}};
    Extracted extracted;
    Extract(unusable, extracted);
    double coefficients[6];
    Report report;
    EXPECT_EQ(txfr_XFormAffineExtractIfPresent(extracted.transform.Get(), coefficients, report.Handle()),
              nullptr);
    // A missing affine transform is an ordinary answer, told by the null result, and not an error.
    EXPECT_FALSE(report.Pending());
    EXPECT_NE(extracted.projection, nullptr) << "the projection does not depend on the geotransform";
  }
}

// Reading back exactly is not enough for the cases with a text: "0.10000000000000001" would also
// read back as 0.1, but "0.1" is wanted. The table also shows both notations, 1e-5 in plain
// decimals and 1e17 with an exponent.
TEST(NumberText, ReadsBackExactlyInPlainDecimalsWherePractical) {
  const struct {
    double value;
    const char* text;  // null: only the round trip is checked
  } cases[] = {{500000, "500000"}, {-10, "-10"},      {0.1, "0.1"},
               {0, "0"},           {1e-5, "0.00001"}, {3751320.987654321, "3751320.987654321"},
               {1e-300, "1e-300"}, {1e17, "1e+17"},   {1.0 / 3, nullptr},
               {-2.5e-7, nullptr}};
  for (const auto& c : cases) {
    const std::string text = minihost::RoundTripText(c.value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
  }
}
