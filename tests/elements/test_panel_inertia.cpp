// The document panel's inertial scrolling headless, on a clock the test advances: a touch
// flick carries the view on inside the document, and nothing carries on while the view is
// locked, a selection handle is dragged or the document drags an element.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "elements/element_kinds.h"
#include "elements/windows/panel.h"
#include "elements/windows/panel_inertia.h"
#include "rtl/strings.h"

using namespace qv;

// Pango and fontconfig keep their caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Records the pointer moves the panel passes to the document.
class TMovePanel : public THtPanel {
 public:
  std::vector<rtl::TPoint> Moves;
  bool LeftHeld = true;
  void DocumentMouseMove(int32_t X, int32_t Y, fmx::TShiftState Shift) override {
    Moves.push_back(rtl::TPoint(X, Y));
    LeftHeld = LeftHeld && Shift.Contains(fmx::ssLeft);
  }
};

class PanelInertiaTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterElementKinds();
    P = std::make_unique<TMovePanel>();
    P->SetParent(&Host);
    P->SetBounds(0, 0, 400, 300);
    P->HTML().SetText(
        u"<!doctype html><html><body style=\"margin:0\"><div style=\"height:3000px\"></div></body></html>");
    P->Resize();
    ASSERT_NE(P->Doc(), nullptr);
    A = P->AniCalculations();
    A->Clock = [this] { return Now; };
    MaxY = float(P->DocumentHeight()) - 300;
  }
  void TearDown() override { P.reset(); }
  // A touch drag from (200, 250) up by 16 px per 16 ms, six moves, then the release.
  void Flick() {
    const fmx::TShiftState left{fmx::ssLeft};
    P->MouseDown(fmx::mbLeft, left, 200, 250);
    P->TrackPress(200, 250);
    float y = 250;
    for (int i = 0; i < 6; ++i) {
      Now += 16, y -= 16;
      P->MouseMove(left, 200, y);
      P->TrackMove(200, y);
    }
    P->TrackRelease(200, y);
    P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 200, y);
  }
  int RunOut() {
    int n = 0;
    while (A->Moving() && n < 2000) {
      Now += fmx::TScrollCalculations::FrameInterval;
      A->Step();
      ++n;
      EXPECT_LE(P->OffsetY, MaxY);
      EXPECT_GE(P->OffsetY, 0);
    }
    return n;
  }
  static fmx::TGestureEventInfo PanEnd(float VY) {
    fmx::TGestureEventInfo e;
    e.GestureID = fmx::igiPan;
    e.Flags = {fmx::gfInertia, fmx::gfEnd};
    e.Velocity = rtl::TPointF(0, VY);
    return e;
  }
  fmx::TControl Host;
  std::unique_ptr<TMovePanel> P;
  fmx::TScrollCalculations* A = nullptr;
  int64_t Now = 5000;
  float MaxY = 0;
};

TEST_F(PanelInertiaTest, ATouchFlickCarriesTheViewOn) {
  EXPECT_NE(dynamic_cast<THtScrollCalculations*>(A), nullptr);
  Flick();
  // The drag itself scrolled 96 px; the release goes on at about 1000 px/s.
  EXPECT_EQ(P->OffsetY, 96);
  ASSERT_TRUE(A->Moving());
  EXPECT_GT(RunOut(), 10);
  EXPECT_GT(P->OffsetY, 96 + 300);
  EXPECT_FLOAT_EQ(P->DocOffsetY(), -P->OffsetY);
  // A flick toward the end stops there.
  P->ScrollY(MaxY - 100 - P->OffsetY);
  P->CMGesture(PanEnd(3000));
  RunOut();
  EXPECT_EQ(P->OffsetY, MaxY);
  // Without vertical scrolling the view stays.
  P->ScrollingDirections = THtScrollingDirections{sdHorizontal};
  P->ScrollY(-500);
  const float y = P->OffsetY;
  Flick();
  EXPECT_FALSE(A->Moving());
  EXPECT_EQ(P->OffsetY, y);
}

TEST_F(PanelInertiaTest, NoInertiaWhileLockedOrDragging) {
  // A pinch locks the view: a pan's inertia then does nothing.
  P->ScrollLocked = true;
  P->CMGesture(PanEnd(1000));
  EXPECT_FALSE(A->Moving());
  P->ScrollLocked = false;
  P->TouchSelectionMode = true;
  P->CMGesture(PanEnd(1000));
  EXPECT_FALSE(A->Moving());
  P->TouchSelectionMode = false;
  P->CMGesture(PanEnd(1000));
  EXPECT_TRUE(A->Moving());
  A->Stop();
  // While the document drags an element, touch tracking is off and a drag flings nothing.
  P->Doc()->DragElement = P->Doc()->BodyElement;
  ASSERT_NE(P->Doc()->DragElement, nullptr);
  P->CMGesture(PanEnd(1000));
  EXPECT_FALSE(A->Moving());
  // (The document's release ends its drag.)
  Flick();
  EXPECT_TRUE(A->TouchTracking.Empty());
  EXPECT_FALSE(A->Moving());
  P->Doc()->DragElement = nullptr;
  // With selection on the panel does not scroll by touch: no tracking either.
  P->SetEnableSelection(true);
  Flick();
  EXPECT_TRUE(A->TouchTracking.Empty());
  EXPECT_FALSE(A->Moving());
  EXPECT_EQ(P->OffsetY, 0);
}

TEST_F(PanelInertiaTest, WhileSizingTheGestureMovesTheElement) {
  P->Doc()->SizingElement = P->Doc()->BodyElement;
  ASSERT_NE(P->Doc()->SizingElement, nullptr);
  P->Moves.clear();
  fmx::TGestureEventInfo e = PanEnd(1000);
  e.Location = rtl::TPointF(120.4f, 80.6f);
  P->CMGesture(e);
  EXPECT_FALSE(A->Moving());
  ASSERT_EQ(P->Moves.size(), 1u);
  EXPECT_EQ(P->Moves[0].X, 120);
  EXPECT_EQ(P->Moves[0].Y, 81);
  EXPECT_TRUE(P->LeftHeld);
  P->Doc()->SizingElement = nullptr;
}

}  // namespace
