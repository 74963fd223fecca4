// The scroll box's inertial calculator headless, on a clock the test advances: a released
// flick carries the view on with a decaying velocity, inside the content, until it stops or a
// new press holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fmx/windows/scroll_box.h"
#include "fmx/windows/scroll_calculations.h"

using namespace fmx;

namespace {

// A box of 400 x 300 over content 600 x 3000 that records every viewport change.
class TTestBox : public TScrollBox {
 public:
  float ContentW = 600, ContentH = 3000;
  std::vector<rtl::TPointF> Moves;
  rtl::TRectF DoCalcContentBounds() override { return rtl::TRectF(0, 0, ContentW, ContentH); }
  void ViewportPositionChange(const rtl::TPointF&, const rtl::TPointF& NewPos) override { Moves.push_back(NewPos); }
};

class ScrollCalculationsTest : public testing::Test {
 protected:
  void SetUp() override {
    B.SetBounds(0, 0, 400, 300);
    B.RealignContent();
    A = B.AniCalculations();
    A->Clock = [this] { return Now; };
  }
  // Advances the clock by one frame and steps the calculator.
  void Frame() {
    Now += TScrollCalculations::FrameInterval;
    A->Step();
  }
  // Frames until the movement ends (at most N); answers the frames run.
  int RunOut(int N = 2000) {
    int n = 0;
    while (A->Moving() && n < N) Frame(), ++n;
    return n;
  }
  TTestBox B;
  TScrollCalculations* A = nullptr;
  int64_t Now = 1000;
};

TEST_F(ScrollCalculationsTest, AFlickDecaysMonotonicallyAndStops) {
  B.SetViewportPosition(rtl::TPointF(0, 500));
  B.Moves.clear();
  A->Start(rtl::TPointF(0, 1000));
  ASSERT_TRUE(A->Moving());
  float lastY = 500, lastV = 1000;
  int frames = 0;
  while (A->Moving() && frames < 2000) {
    Frame(), ++frames;
    const float y = B.ViewportPosition().Y;
    EXPECT_GT(y, lastY) << frames;
    if (A->Moving()) {
      EXPECT_LT(A->Velocity().Y, lastV) << frames;
    }
    lastY = y, lastV = A->Velocity().Y;
    EXPECT_EQ(B.ViewportPosition().X, 0);
  }
  EXPECT_FALSE(A->Moving());
  // Three seconds of decay at 3/s bring 1000 px/s under 5 px/s; the distance is v0/k less the tail.
  EXPECT_GT(frames, 60);
  EXPECT_LT(frames, 200);
  EXPECT_NEAR(B.ViewportPosition().Y - 500, 1000.0 / 3.0, 2.5);
  // Every frame went through the viewport position.
  EXPECT_EQ(int(B.Moves.size()), frames);
  // A stopped calculator moves nothing further.
  Frame();
  EXPECT_EQ(B.ViewportPosition().Y, lastY);
}

TEST_F(ScrollCalculationsTest, TheContentBoundsStopTheMovement) {
  struct {
    rtl::TPointF Start, V, End;
  } cases[] = {
      {{0, 2600}, {0, 2000}, {0, 2700}},     // the bottom: 3000 - 300
      {{0, 50}, {0, -1000}, {0, 0}},         // the top
      {{150, 1000}, {3000, 0}, {200, 1000}},  // the right: 600 - 400
      {{100, 10}, {-800, -800}, {0, 0}},     // both axes
  };
  for (const auto& c : cases) {
    B.SetViewportPosition(c.Start);
    A->Start(c.V);
    int frames = 0;
    while (A->Moving() && frames < 2000) {
      Frame(), ++frames;
      const rtl::TPointF p = B.ViewportPosition();
      EXPECT_GE(p.X, 0);
      EXPECT_LE(p.X, 200);
      EXPECT_GE(p.Y, 0);
      EXPECT_LE(p.Y, 2700);
    }
    EXPECT_FALSE(A->Moving());
    EXPECT_EQ(B.ViewportPosition().X, c.End.X) << c.Start.X << "," << c.Start.Y;
    EXPECT_EQ(B.ViewportPosition().Y, c.End.Y) << c.Start.X << "," << c.Start.Y;
  }
  // Content no larger than the client: nothing moves along that axis.
  B.ContentH = 200;
  B.RealignContent();
  B.SetViewportPosition(rtl::TPointF(0, 0));
  A->Start(rtl::TPointF(0, 1000));
  RunOut();
  EXPECT_EQ(B.ViewportPosition().Y, 0);
}

TEST_F(ScrollCalculationsTest, AReleasedDragFlingsAndANewPressStopsIt) {
  B.SetViewportPosition(rtl::TPointF(0, 1000));
  // The finger moves up 16 px per 16 ms: the view moves down at 1000 px/s.
  B.TrackPress(200, 250);
  EXPECT_TRUE(A->Tracking());
  for (int i = 1; i <= 6; ++i) {
    Now += 16;
    B.TrackMove(200, float(250 - 16 * i));
  }
  B.TrackRelease(200, 250 - 96);
  ASSERT_TRUE(A->Moving());
  EXPECT_NEAR(A->Velocity().Y, 1000, 1);
  EXPECT_EQ(A->Velocity().X, 0);
  Frame(), Frame();
  const float y = B.ViewportPosition().Y;
  EXPECT_GT(y, 1000);
  // A press holds the view where it is.
  B.TrackPress(10, 10);
  EXPECT_FALSE(A->Moving());
  Frame();
  EXPECT_EQ(B.ViewportPosition().Y, y);
  // A finger that rests before the release leaves the view still.
  Now += 16;
  B.TrackMove(10, 60);
  Now += 300;
  B.TrackRelease(10, 60);
  EXPECT_FALSE(A->Moving());
}

TEST_F(ScrollCalculationsTest, ConfigurationLimitsTheMovement) {
  B.SetViewportPosition(rtl::TPointF(100, 1000));
  auto flick = [&] {
    B.TrackPress(200, 200);
    Now += 20;
    B.TrackMove(180, 180);
    Now += 20;
    B.TrackRelease(160, 160);
  };
  // The base tracks both axes.
  flick();
  EXPECT_NEAR(A->Velocity().X, 1000, 1);
  EXPECT_NEAR(A->Velocity().Y, 1000, 1);
  // A setting made after the press holds until the next press configures the calculator anew.
  B.TrackPress(0, 0);
  A->TouchTracking = TTouchTracking{ttVertical};
  Now += 20;
  B.TrackMove(0, -20);
  Now += 20;
  B.TrackMove(-20, -40);
  B.TrackRelease(-20, -40);
  EXPECT_EQ(A->Velocity().X, 0);
  EXPECT_NEAR(A->Velocity().Y, 1000, 1);
  // Without animation a release moves nothing.
  B.TrackPress(0, 0);
  A->Animation = false;
  Now += 20;
  B.TrackMove(0, -40);
  B.TrackRelease(0, -40);
  EXPECT_FALSE(A->Moving());
  // Too slow to start, and capped when too fast.
  A->Animation = true;
  A->Start(rtl::TPointF(0, 3));
  EXPECT_FALSE(A->Moving());
  A->Start(rtl::TPointF(0, 1e7f));
  EXPECT_EQ(A->Velocity().Y, float(A->MaxVelocity));
  A->Start(rtl::TPointF(0, std::nanf("")));
  EXPECT_FALSE(A->Moving());
}

}  // namespace
