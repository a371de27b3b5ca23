// Reading typed save parameters, the JFIF descriptor and its validation.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "formats/CreatableGridCoverageFormatJFIF.h"
#include "formats/CreatableGridCoverageFormatPNG.h"
#include "formats/SaveParameters.h"

using tamsor::raster::extractCGCFParameter;
using tamsor::raster::ParameterMap;

namespace {

// One stored map and the outcome of reading Quality from it. With wrongType set an exception is
// expected and present is not looked at; value counts only when present is true.
struct ReadCase {
  const char* name;
  ParameterMap map;
  bool present;
  bool wrongType;
  unsigned long value;
};

// The case's name, in test names and failure messages.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ExtractParameter : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ExtractParameter, ReadsOnlyExactType) {
  const ReadCase& c = GetParam();
  // A marker that none of the cases stores. If it is still there afterwards, the call did not
  // touch out.
  unsigned long out = 4242;
  if (c.wrongType) {
    // Caught by hand because the message and the place recorded in the exception are checked too,
    // which EXPECT_THROW cannot do.
    try {
      extractCGCFParameter<unsigned long>(c.map, L"Quality", out);
      FAIL() << "no exception";
    } catch (const TerrError& e) {
      EXPECT_EQ(e.Message(), L"Wrong type for value provided as parameter: Quality");
      EXPECT_EQ(e.File(), "CreatableGridCoverageFormat");
      EXPECT_EQ(e.Function(), "tamsor::raster::extractCGCFParameter");
    }
    EXPECT_EQ(out, 4242u);
    return;
  }
  EXPECT_EQ(extractCGCFParameter<unsigned long>(c.map, L"Quality", out), c.present);
  // The return value tells a stored 0 from an absent parameter; in the absent case the caller's
  // own value survives, so it can serve as a default.
  EXPECT_EQ(out, c.present ? c.value : 4242u);
}

// The key is case-sensitive, and the type must match exactly: the int 50 is refused although it
// would fit an unsigned long. The names become parts of test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractParameter,
                         ::testing::Values(ReadCase{"absent", {}, false, false, 0},
                                           ReadCase{"otherCase", {{L"quality", 50ul}}, false, false, 0},
                                           ReadCase{"zero", {{L"Quality", 0ul}}, true, false, 0},
                                           ReadCase{"value", {{L"Quality", 92ul}}, true, false, 92},
                                           ReadCase{"boolean", {{L"Quality", true}}, false, true, 0},
                                           ReadCase{"int", {{L"Quality", 50}}, false, true, 0},
                                           ReadCase{"double", {{L"Quality", 50.0}}, false, true, 0},
                                           ReadCase{
                                               "text", {{L"Quality", std::wstring(L"50")}}, false, true, 0}),
                         ::testing::PrintToStringParamName());

TEST(JfifDescriptor, KeywordsAndQualityDefinition) {
  CreatableGridCoverageFormatJFIF format;
  EXPECT_EQ(format.GetKeywords(), (std::vector<std::wstring>{L"Export", L"JPG", L"JPEG"}));
  // A null source will do, because the definitions do not depend on the raster.
  const auto definitions = format.GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>());
  // Fatal on a wrong size, since the lines below index the first definition.
  ASSERT_EQ(definitions.size(), 1u);
  EXPECT_EQ(definitions[0].name, L"Quality");
  EXPECT_EQ(definitions[0].type, 2);
  // any_cast throws unless the stored type is exactly unsigned long, the same type
  // extractCGCFParameter is asked for in the tests above. Default and limits must therefore keep
  // that type.
  EXPECT_EQ(boost::any_cast<unsigned long>(definitions[0].defaultValue), 87ul);
  ASSERT_EQ(definitions[0].constraints.size(), 2u);
  EXPECT_EQ(boost::any_cast<unsigned long>(definitions[0].constraints.at(L"Min")), 1ul);
  EXPECT_EQ(boost::any_cast<unsigned long>(definitions[0].constraints.at(L"Max")), 100ul);
}

// One quality and the verdict on it. The message is compared only for an invalid quality when a
// callback is given.
struct ValidateCase {
  unsigned long quality;
  bool valid;
  const wchar_t* message;
};

// quality101: in test names and failure messages.
void PrintTo(const ValidateCase& c, std::ostream* out) { *out << "quality" << c.quality; }

class JfifValidation : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(JfifValidation, RangeIsOneToHundred) {
  const ValidateCase& c = GetParam();
  CreatableGridCoverageFormatJFIF format;
  // The second pass leaves the std::function empty. Calling it would throw std::bad_function_call,
  // so an invalid value must also be handled without anyone to tell.
  for (bool withCallback : {true, false}) {
    // Built anew for each pass, because validation changes the map.
    ParameterMap map{{L"Quality", c.quality}, {L"Other", true}};
    std::vector<std::wstring> messages;
    std::function<void(const std::wstring&)> callback;
    if (withCallback) callback = [&](const std::wstring& m) { messages.push_back(m); };
    EXPECT_EQ(format.ValidateParameters(boost::shared_ptr<tgrid::GriddedDataSource>(), map, callback),
              c.valid);
    // An invalid quality is removed from the map, so a later reader finds it absent; the unrelated
    // entry must survive.
    EXPECT_EQ(map.count(L"Quality"), c.valid ? 1u : 0u);
    EXPECT_EQ(map.count(L"Other"), 1u);
    if (withCallback && !c.valid) {
      EXPECT_EQ(messages, std::vector<std::wstring>{c.message});
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

// Both ends of the range and their neighbours outside it. 4294967295 is the largest 32-bit
// unsigned value: it must be refused and printed in full, not as -1.
INSTANTIATE_TEST_SUITE_P(Cases, JfifValidation,
                         ::testing::Values(ValidateCase{1, true, L""}, ValidateCase{100, true, L""},
                                           ValidateCase{0, false, L"Invalid quality specified (0)."},
                                           ValidateCase{101, false, L"Invalid quality specified (101)."},
                                           ValidateCase{4294967295ul, false,
                                                        L"Invalid quality specified (4294967295)."}),
                         ::testing::PrintToStringParamName());

// The int 50 lies within the range, so what raises is its type. A wrong type is an exception,
// whereas a value out of range is a false result.
TEST(JfifValidation, AbsentQualityIsValidAndWrongTypeRaises) {
  CreatableGridCoverageFormatJFIF format;
  ParameterMap empty;
  EXPECT_TRUE(format.ValidateParameters(boost::shared_ptr<tgrid::GriddedDataSource>(), empty, nullptr));
  ParameterMap wrong{{L"Quality", 50}};
  EXPECT_THROW(format.ValidateParameters(boost::shared_ptr<tgrid::GriddedDataSource>(), wrong, nullptr),
               TerrError);
}

TEST(PngDescriptor, NoKeywordsNoParametersAcceptsEverything) {
  CreatableGridCoverageFormatPNG format;
  EXPECT_TRUE(format.GetKeywords().empty());
  EXPECT_TRUE(format.GetParameterDefinitions(boost::shared_ptr<tgrid::GriddedDataSource>()).empty());
  // Values that the JFIF format would refuse, by range or by type, pass here and stay in the map.
  ParameterMap map{{L"Quality", 500}, {L"BlockWidth", std::wstring(L"x")}};
  bool called = false;
  EXPECT_TRUE(format.ValidateParameters(boost::shared_ptr<tgrid::GriddedDataSource>(), map,
                                        [&](const std::wstring&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(map.size(), 2u);
}

// The fraction is cut towards zero, so 92.7 gives 92 and -0.5 gives 0. Larger magnitudes stop at
// the limits of int, because converting a double out of range is undefined in C++. NaN gives 87,
// the default of the JFIF descriptor. The result is not confined to 1 to 100, as the 0 shows.
TEST(QualityFromPreference, TruncatesSaturatesAndDefaultsNaN) {
  EXPECT_EQ(exportformats::QualityFromPreference(92.7), 92);
  EXPECT_EQ(exportformats::QualityFromPreference(0.0), 0);
  EXPECT_EQ(exportformats::QualityFromPreference(-0.5), 0);
  EXPECT_EQ(exportformats::QualityFromPreference(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(exportformats::QualityFromPreference(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(exportformats::QualityFromPreference(std::numeric_limits<double>::infinity()),
            std::numeric_limits<int>::max());
  EXPECT_EQ(exportformats::QualityFromPreference(std::numeric_limits<double>::quiet_NaN()), 87);
}

}  // namespace
