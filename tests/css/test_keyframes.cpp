#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "css/css_keyframes.h"
#include "css/css_style_sheet.h"

using namespace qv;

namespace {

// Keyframe positions are part of the document, so a locale whose decimal separator is a
// comma must not change how "12.5%" reads.
class KeyFramesUnderLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::setlocale(LC_ALL, nullptr);
    saved_ = old ? old : "C";
    german_ = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }
  std::string saved_;
  bool german_ = false;
};

TEST_F(KeyFramesUnderLocale, PositionsAreReadWithThePoint) {
  if (!german_) GTEST_SKIP() << "no German locale installed";
  TCSSStyleSheet sheet;
  sheet.Parse(
      u"@keyframes k { from { opacity: 0 } 12.5% { opacity: .2 } 33.5% { opacity: .3 } "
      u"150% { opacity: 1 } abc% { opacity: 1 } 50%, to { opacity: .5 } }");
  TCSSAnimationSteps steps;
  sheet.GetAnimationSteps(u"k", steps);
  // 12.5 rounds to 12 and 33.5 to 34 (halves to even); 150% and abc% file nothing.
  EXPECT_EQ(steps, (TCSSAnimationSteps{0, 12, 34, 50, 100}));
}

TCSSAnimation Animation(std::vector<int32_t> Steps, int32_t Duration, int32_t Iterations = -1,
                        int32_t Delay = 0) {
  TCSSAnimation a;
  a.Steps = std::move(Steps);
  a.Duration = Duration;
  a.Iterations = Iterations;
  a.Delay = Delay;
  return a;
}

TEST(CSSAnimation, StepFollowsTheElapsedShare) {
  struct Case {
    int32_t Elapsed;
    int32_t Step;
  };
  // Steps 0, 50, 100 over 1000 ms: the step is the first keyframe at or after the share.
  for (const Case& c : {Case{300, 1}, Case{500, 1}, Case{501, 2}, Case{600, 2}, Case{1000, 2}}) {
    TCSSAnimation a = Animation({0, 50, 100}, 1000);
    a.Elapsed = c.Elapsed;
    a.NextStep(0);
    EXPECT_EQ(a.CurrentStep, c.Step) << c.Elapsed;
  }
}

TEST(CSSAnimation, StepTimes) {
  TCSSAnimation a = Animation({0, 50, 100}, 1000);
  // Before the start: step 0, lasting the first interval.
  EXPECT_EQ(a.CalcStepTime(), 0);
  EXPECT_EQ(a.StepTime, 500);
  EXPECT_TRUE(a.StepApplied);

  TCSSAnimation b = Animation({0, 20, 100}, 1000);
  b.Elapsed = 300;
  b.CurrentStep = 2;
  EXPECT_EQ(b.CalcStepTime(), 2);
  EXPECT_EQ(b.StepTime, 800);
  b.CurrentStep = 0;
  EXPECT_EQ(b.CalcStepTime(), 0);
  EXPECT_EQ(b.StepTime, 0);

  TCSSAnimation single = Animation({0}, 700);
  EXPECT_EQ(single.CalcStepTime(), 0);
  EXPECT_EQ(single.StepTime, 700);
}

TEST(CSSAnimation, StepPastTheLastKeyframeHasNoLength) {
  // The keyframes end at 50%: beyond that the elapsed time falls behind the last step.
  TCSSAnimation a = Animation({0, 50}, 1000);
  a.Elapsed = 800;
  a.NextStep(10);
  EXPECT_EQ(a.CurrentStep, 2);
  EXPECT_EQ(a.CalcStepTime(), 2);
  EXPECT_EQ(a.StepTime, 0);
}

TEST(CSSAnimation, HugeDurationDoesNotWrap) {
  TCSSAnimation a = Animation({0, 100}, 2000000000);
  EXPECT_EQ(a.CalcStepTime(), 0);
  EXPECT_EQ(a.StepTime, 2000000000);
  a.Elapsed = 2000000000;
  a.NextStep(2000000000);  // would overflow a 32-bit sum
  EXPECT_EQ(a.Elapsed, -1);
}

TEST(CSSAnimation, DelayHoldsTheFirstSteps) {
  TCSSAnimation a = Animation({0, 50, 100}, 1000, -1, 200);
  EXPECT_FALSE(a.NextStep(100));
  EXPECT_FALSE(a.NextStep(99));
  EXPECT_EQ(a.Elapsed, 0);
  a.NextStep(1);  // the delay is over: the animation starts counting
  EXPECT_EQ(a.Elapsed, 1);
}

TEST(CSSAnimation, NothingToStep) {
  for (TCSSAnimation a : {Animation({0}, 1000), Animation({0, 100}, 0), Animation({}, 500)}) {
    const int32_t steps = int32_t(a.Steps.size());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(a.NextStep(400)) << steps;
    EXPECT_EQ(a.Elapsed, 0);
  }
}

TEST(CSSAnimation, RunsThroughTheStepsAndEndsAnIteration) {
  TCSSAnimation a = Animation({0, 50, 100}, 1000, 1);
  EXPECT_EQ(a.CalcStepTime(), 0);
  EXPECT_FALSE(a.NextStep(300));  // starts counting; step 0 is already shown
  EXPECT_EQ(a.Elapsed, 300);
  EXPECT_TRUE(a.NextStep(300));  // share 30%: step 1
  EXPECT_EQ(a.CurrentStep, 1);
  EXPECT_EQ(a.AppliedStep, 1);
  EXPECT_FALSE(a.StepApplied);
  // Until the style has been computed for step 1, a newer step is reported but not taken over.
  EXPECT_TRUE(a.NextStep(100));
  EXPECT_EQ(a.CurrentStep, 2);
  EXPECT_EQ(a.AppliedStep, 1);
  EXPECT_EQ(a.CalcStepTime(), 2);
  EXPECT_EQ(a.StepTime, 500);
  EXPECT_TRUE(a.NextStep(100));
  EXPECT_EQ(a.AppliedStep, 2);
  a.CalcStepTime();
  EXPECT_FALSE(a.NextStep(100));  // still step 2
  // The iteration ends: Iterations drops to 0 and the steps start again from 0.
  EXPECT_FALSE(a.NextStep(500));
  EXPECT_EQ(a.Iterations, 0);
  EXPECT_EQ(a.Elapsed, -1);
  EXPECT_EQ(a.CurrentStep, 0);
  EXPECT_EQ(a.AppliedStep, 0);
  EXPECT_FALSE(a.StepApplied);
  EXPECT_TRUE(a.NextStep(10));  // just after an iteration the style is computed again
  EXPECT_EQ(a.Elapsed, 9);
}

TEST(CSSAnimation, InfiniteAnimationReportsTheIterationEnd) {
  TCSSAnimation a = Animation({0, 100}, 100);
  EXPECT_TRUE(a.NextStep(150));
  EXPECT_EQ(a.Elapsed, -1);
  EXPECT_EQ(a.Iterations, -1);
  EXPECT_TRUE(a.NextStep(10));
  EXPECT_EQ(a.Elapsed, 9);
}

}  // namespace
