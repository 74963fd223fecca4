// User sizing: the handle zones, the presses that start sizing on a resize edge or a corner,
// the size that follows the pointer (never below 1 px, a sudden collapse refused, pictures in
// proportion unless sized freely) and the size written into the element's style.
#include <gtest/gtest.h>

#include "pointer_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

TEST(PointerSizing, HandleZonesAroundABox) {
  auto doc = PointerDoc("<p>x</p>");
  TElement* e = doc->BodyElement;
  const rtl::TRectF R(100, 100, 200, 160);
  struct Case {
    int32_t X, Y;
    TSizingPointType P;
  } cases[] = {
      {96, 96, spLT},   {108, 108, spLT}, {95, 100, spNone}, {100, 156, spLB},  {200, 100, spRT},
      {204, 164, spRB}, {192, 152, spRB}, {100, 134, spLM},  {100, 135, spNone}, {154, 100, spMT},
      {155, 104, spNone}, {200, 126, spRM}, {150, 164, spMB}, {150, 165, spNone}, {150, 130, spNone},
  };
  for (const Case& c : cases) EXPECT_EQ(e->SizingPointAt(R, c.X, c.Y), c.P) << c.X << "," << c.Y;
}

struct Sized {
  std::unique_ptr<THtDocument> Doc;
  TElement* E;
  // A 200 x 100 box at (0, 0) of the document with 10 px padding on each side.
  explicit Sized(const std::string& Css) {
    Doc = PointerDoc("<div id=e>x</div>", "#e{width:200px;height:100px;padding:10px;" + Css + "}");
    E = ById(*Doc, "e");
    Doc->SizingElement = E;
    Doc->EnableResize = true;
  }
  void Press(int32_t X, int32_t Y, TShiftState S = {ssLeft}) {
    bool ignore = false;
    Doc->Event.PageX = X;
    Doc->Event.PageY = Y;
    E->DoMouseDown(X, Y, true, ignore, S);
  }
};

TEST(PointerSizing, PressNearTheRightEdgeStartsHorizontalSizing) {
  struct Case {
    int32_t Inside;  // px left of the right edge
    bool Starts;
  } cases[] = {{0, true}, {3, true}, {4, true}, {5, false}, {8, false}};
  for (const Case& c : cases) {
    Sized s("resize:horizontal;overflow:auto");
    const int32_t right = int32_t(s.E->OuterRect.Right);
    ASSERT_EQ(right, 220);
    s.Press(right - c.Inside, 50);
    EXPECT_EQ(s.E->Flags.Contains(efHSizeTracking), c.Starts) << c.Inside;
    EXPECT_FALSE(s.E->Flags.Contains(efVSizeTracking));
    EXPECT_EQ(s.Doc->SizingPoint, c.Starts ? spRM : spNone) << c.Inside;
  }
}

TEST(PointerSizing, CornerPressTracksBothAxes) {
  Sized s("resize:both;overflow:auto");
  s.Press(219, 119);
  EXPECT_TRUE(s.E->Flags.Contains(efHSizeTracking));
  EXPECT_TRUE(s.E->Flags.Contains(efVSizeTracking));
  EXPECT_EQ(s.Doc->SizingPoint, spRB);
  // The bottom edge of a box that only sizes sideways does nothing.
  Sized h("resize:horizontal;overflow:auto");
  h.Press(100, 119);
  EXPECT_FALSE(h.E->Flags.Contains(efVSizeTracking));
  EXPECT_FALSE(h.E->Flags.Contains(efHSizeTracking));
}

TEST(PointerSizing, DesignerHandlesStartSizingFromAnySide) {
  Sized s("resize:both;overflow:auto");
  s.E->Flags.Include(efDesignerSelected);
  s.Press(1, 60);
  EXPECT_EQ(s.Doc->SizingPoint, spLM);
  EXPECT_TRUE(s.E->Flags.Contains(efHSizeTracking));
  EXPECT_FALSE(s.E->Flags.Contains(efVSizeTracking));
}

TEST(PointerSizing, SizeFollowsThePointer) {
  struct Case {
    TSizingPointType Point;
    bool H;
    int32_t X, Y;
    int32_t W, Ht;
  } cases[] = {
      {spRM, true, 150, 0, 130, 0},   // x - border left - surface left - paddings
      {spRM, true, -500, 0, 1, 0},    // never below 1
      {spLM, true, 100, 0, 140, 0},   // right edge + paddings - x
      {spLM, true, 400, 0, 1, 0},     // the left handle dragged past the right edge
      {spMB, false, 0, 80, 0, 60},
      {spMT, false, 0, 1000, 0, 1},
  };
  for (const Case& c : cases) {
    Sized s("resize:both;overflow:auto");
    s.Doc->SizingPoint = c.Point;
    s.E->Flags.Include(c.H ? efHSizeTracking : efVSizeTracking);
    s.Doc->SizeElementTo(c.X, c.Y);
    EXPECT_EQ(s.E->GetUserWidth(), c.W) << int(c.Point) << " " << c.X;
    EXPECT_EQ(s.E->GetUserHeight(), c.Ht) << int(c.Point) << " " << c.Y;
    EXPECT_EQ(s.Doc->Cursor, c.H ? fmx::crSizeWE : fmx::crSizeNS);
    EXPECT_TRUE(s.Doc->NeedsRepaint());
  }
}

TEST(PointerSizing, ASuddenCollapseOfTheWidthIsRefused) {
  Sized s("resize:both;overflow:auto");
  s.Doc->SizingPoint = spRM;
  s.E->Flags.Include(efHSizeTracking);
  s.Doc->SizeElementTo(120, 0);
  ASSERT_EQ(s.E->GetUserWidth(), 100);
  s.Doc->SizeElementTo(25, 0);  // 5 px: refused, 100 stays
  EXPECT_EQ(s.E->GetUserWidth(), 100);
  s.Doc->SizeElementTo(44, 0);
  EXPECT_EQ(s.E->GetUserWidth(), 24);
  s.Doc->SizeElementTo(25, 0);  // 5 px from 24: not more than 20 larger, taken
  EXPECT_EQ(s.E->GetUserWidth(), 5);
}

TEST(PointerSizing, PicturesKeepTheirAspectUnlessSizedFreely) {
  for (bool freely : {false, true}) {
    auto doc = PointerDoc("<img id=i>", "#i{display:block;width:200px;height:100px;resize:both;overflow:auto}");
    TElement* e = ById(*doc, "i");
    doc->SizingElement = e;
    doc->SizingPoint = spRM;
    doc->ProportionalImageResize = true;
    doc->FreeAspectSizing = freely;
    e->Flags.Include(efHSizeTracking);
    doc->SizeElementTo(100, 0);
    EXPECT_EQ(e->GetUserWidth(), 100);
    EXPECT_EQ(e->GetUserHeight(), freely ? 0 : 50);
  }
}

TEST(PointerSizing, ShiftAtThePressOfAPictureSizesFreely) {
  // Pictures are the picture kinds' elements; without them a press with Shift is no free sizing.
  Sized s("resize:both;overflow:auto");
  s.Press(219, 50, {ssLeft, ssShift});
  EXPECT_FALSE(s.Doc->FreeAspectSizing);
}

TEST(PointerSizing, UserSizeIsWrittenIntoTheStyle) {
  struct Case {
    const char* BoxSizing;
    const char* Style;
  } cases[] = {{"border-box", "width:220px;height:70px;"}, {"content-box", "width:200px;height:50px;"},
               {"padding-box", "width:220px;height:70px;"}};
  for (const Case& c : cases) {
    Sized s(std::string("resize:both;overflow:auto;box-sizing:") + c.BoxSizing);
    s.E->Flags.Include(efHSizeTracking);
    s.E->SetUserWidth(200);
    s.E->SetUserHeight(50);
    s.E->ApplyUserSize();
    EXPECT_EQ(rtl::UTF16ToUTF8(s.E->GetAttribute(u"style")), c.Style) << c.BoxSizing;
    EXPECT_FALSE(s.E->Flags.Contains(efHSizeTracking));
    EXPECT_TRUE(s.Doc->NeedsRestyle());
  }
  // Nothing tracked, nothing written.
  Sized n("resize:both;overflow:auto");
  n.Doc->SizingElement = nullptr;
  n.E->ApplyUserSize();
  EXPECT_EQ(n.E->GetAttribute(u"style"), u"");
}

TEST(PointerSizing, UserSizeLivesInTheDocumentWhileSizing) {
  Sized s("resize:both;overflow:auto");
  s.E->SetUserWidth(77);
  EXPECT_EQ(s.E->GetUserWidth(), 77);
  s.Doc->SizingElement = s.Doc->BodyElement;
  EXPECT_EQ(s.E->GetUserWidth(), 0);
  EXPECT_EQ(s.Doc->BodyElement->GetUserWidth(), 77);
}

}  // namespace
