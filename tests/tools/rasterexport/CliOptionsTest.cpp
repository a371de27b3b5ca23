// rasterexport's command line: what goes into the save's options, what stays
// the command line's, and the usage errors.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CliOptions.h"

namespace {

// Splits at whitespace and knows no quoting, so an argument in these tests can neither be empty
// nor contain a space.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(CliOptions, SplitsTheSavesOptionsFromTheCommandLines) {
  CliOptions options;
  std::string message;
  ASSERT_TRUE(ParseOptions(Words("-of png -co QUALITY=90 --param Foo=true --pref jfif:num_quality=92 -j 3 -q "
                                 "--no-stats -oo NUM_THREADS=2 -if GTiff -b 1 in.tif -- -out.png"),
                           options, message))
      << message;
  EXPECT_EQ(options.save.format, "png");
  // The key QUALITY arrives under the parameter name Quality. any_cast throws unless the stored
  // type is exactly unsigned long, so the type is tested along with the number.
  EXPECT_EQ(boost::any_cast<unsigned long>(options.save.parameters.at(L"Quality")), 90u);
  // The text "true" has to be stored as a bool, not as a string.
  EXPECT_TRUE(boost::any_cast<bool>(options.save.parameters.at(L"Foo")));
  EXPECT_FALSE(StatisticsWanted(options.save));
  ASSERT_EQ(options.save.preferences.size(), 1u);
  EXPECT_EQ(options.save.preferences[0].where, "--pref jfif:num_quality=92");
  EXPECT_EQ(options.jobs, 3u);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.openOptions, std::vector<std::string>{"NUM_THREADS=2"});
  EXPECT_EQ(options.inputFormats, std::vector<std::string>{"GTiff"});
  // The parser has no branch of its own for -b, so the option and its value come through
  // TakeTranslateOption as two separate words.
  EXPECT_EQ(options.translateOptions, (std::vector<std::string>{"-b", "1"}));
  // After "--" a leading dash no longer makes an option, so -out.png is a path.
  EXPECT_EQ(options.paths, (std::vector<std::string>{"in.tif", "-out.png"}));
}

TEST(CliOptions, RefusesMalformedOptionsSayingWhy) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"-j 0 a b", "-j needs a whole number from 1, got '0'"},
      {"-co QUALITY=0 a b", "-co QUALITY=0 needs a whole number from 1 to 100, got '0'"},
      {"--quality 101 a b", "--quality needs a whole number from 1 to 100, got '101'"},
      {"--param Foo a b", "--param needs KEY=VALUE, got 'Foo'"},
      {"--pref jfif=1 a b", "--pref needs CATEGORY:KEY=VALUE, got 'jfif=1'"},
      {"-of", "-of needs a value"},
      {"--frobnicate a b", "unknown option --frobnicate"},
  };
  // Each case starts from fresh options, and EXPECT lets the remaining cases run after a mismatch.
  for (const auto& c : cases) {
    CliOptions options;
    std::string message;
    EXPECT_FALSE(ParseOptions(Words(c.line), options, message)) << c.line;
    EXPECT_EQ(message, c.message) << c.line;
  }
}

}  // namespace
