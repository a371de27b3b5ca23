// Save options from creation options, and the plan made of them, as both
// front ends make them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SavePlan.h"

namespace {

struct Planned {
  bool applied = false, planned = false;
  SavePlan plan;
  std::vector<std::string> warnings;
  std::string message;
};

Planned Plan(const std::vector<std::string>& creationOptions, const std::string& format,
             const std::string& output = "out.jpg") {
  Planned result;
  SaveOptions options;
  options.format = format;
  for (const std::string& option : creationOptions) {
    result.applied = ApplyCreationOption(option, "-co " + option, options, result.message);
    if (!result.applied) return result;
  }
  result.planned = PlanSave(options, output, result.plan, result.warnings, result.message);
  return result;
}

TEST(SavePlan, TakesTheCreationOptionsAsTheModulesParametersAndTheHostsPreferences) {
  const Planned planned =
      Plan({"QUALITY=92", "WORLDFILE=NO", "STATISTICS=NO", "OPTIMIZE=YES", "Foo=12"}, "JPEG");
  ASSERT_TRUE(planned.planned) << planned.message;
  const SavePlan& plan = planned.plan;
  EXPECT_STREQ(plan.format->name, "JPEG");
  EXPECT_EQ(boost::any_cast<unsigned long>(plan.parameters.at(L"Quality")), 92u);
  EXPECT_EQ(boost::any_cast<unsigned long>(plan.parameters.at(L"Foo")), 12u);
  EXPECT_EQ(plan.rewrite, JpegRewrite::OptimizedHuffman);
  EXPECT_EQ(plan.rewriteWhere, "-co OPTIMIZE=YES");
  ASSERT_EQ(plan.preferences.size(), 2u) << "WORLDFILE=NO also leaves out the projection file";
  EXPECT_EQ(plan.preferences[0].category, L"jfif");
  EXPECT_EQ(plan.preferences[0].key, L"create_world_file");
  EXPECT_EQ(plan.preferences[1].key, L"create_prj_file");
  EXPECT_EQ(planned.warnings,
            std::vector<std::string>{"JPEG defines no parameter Foo; its parameters: Quality"});
}

TEST(SavePlan, RefusesWhatNoSaveCanTake) {
  const struct {
    std::vector<std::string> options;
    std::string format, output, message;
  } cases[] = {
      {{"QUALITY=0"}, "JPEG", "o.jpg", "-co QUALITY=0 needs a whole number from 1 to 100, got '0'"},
      {{"QUALITY=101"}, "JPEG", "o.jpg", "-co QUALITY=101 needs a whole number from 1 to 100, got '101'"},
      {{"QUALITY=abc"}, "JPEG", "o.jpg", "-co QUALITY=abc needs a whole number from 1 to 100, got 'abc'"},
      {{"OPTIMIZE=maybe"}, "JPEG", "o.jpg", "-co OPTIMIZE=maybe: the value must be YES or NO"},
      {{"=1"}, "JPEG", "o.jpg", "-co needs KEY=VALUE, got '=1'"},
      {{}, "GIF", "o.gif", "unknown output format 'GIF' (JPEG, JFIF, JPG, PNG)"},
      {{}, "", "o.tif", "cannot tell the format from 'o.tif'; use -of JPEG or -of PNG"},
  };
  for (const auto& c : cases) {
    const Planned planned = Plan(c.options, c.format, c.output);
    EXPECT_FALSE(planned.planned);
    EXPECT_EQ(planned.message, c.message);
  }
  EXPECT_TRUE(Plan({"QUALITY=100"}, "JPEG").planned);
}

TEST(SavePlan, ChoosesTheFormatByNameKeywordOrExtension) {
  EXPECT_STREQ(Plan({}, "jfif").plan.format->name, "JPEG");
  EXPECT_STREQ(Plan({}, "png", "x.jpg").plan.format->name, "PNG");
  EXPECT_STREQ(Plan({}, "", "x.JPEG").plan.format->name, "JPEG");
  EXPECT_STREQ(Plan({}, "", "x.png").plan.format->name, "PNG");
}

TEST(SavePlan, DropsARewriteOfAPngWithAWarning) {
  const Planned planned = Plan({"PROGRESSIVE=YES"}, "PNG", "x.png");
  ASSERT_TRUE(planned.planned);
  EXPECT_EQ(planned.plan.rewrite, JpegRewrite::None);
  EXPECT_EQ(planned.warnings, std::vector<std::string>{
                                  "-co PROGRESSIVE=YES applies to JPEG only; the PNG is written as usual"});
}

}  // namespace
