// Boxes that scroll their overflow: the scroll state the layout makes on a host control (here a
// headless one), the clamped offsets, the "scroll" event only for moves of a bar, the bars shown
// and placed for the box, and the content moved by the offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "fmx/controls.h"
#include "fmx/scroll_bar.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/element_registry.h"
#include "layout/overflow_scroll.h"
#include "layout/run_chain.h"
#include "pointer_test_support.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// A box that records the events that run at once on it, with its offset at that moment.
class TScrollBox : public TElement {
  QV_NODE_CLASS(TScrollBox)
 public:
  std::vector<std::pair<String, int32_t>> Events;
  void RunImmediateEvent(const String& Event) override {
    Events.push_back({Event, OverflowData ? OverflowData->VOffset() : -1});
  }
};
QV_DEFINE_NODE_CLASS(TScrollBox, TElement)

class THost : public fmx::TControl {
 public:
  int Repaints = 0;
  void Repaint() override { ++Repaints; }
};

TElement* ById(THtDocument& Doc, const String& Id) {
  for (THtNode* n = Doc.BodyElement; n; n = n->NextNode()) {
    auto* e = AsElement(n);
    if (e && e->GetAttribute(u"id") == Id) return e;
  }
  return nullptr;
}

struct TScrollPage {
  THost Host;
  THtDocument Doc;
  explicit TScrollPage(const std::string& Body, bool WithHost = true) {
    if (WithHost) Doc.Control = &Host;
    Doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0}div{box-sizing:content-box}"
                               "</style></head><body>" + Body + "</body></html>"));
    Doc.CalcSize(800, 600);
  }
  TOverflowData* Data(const String& Id) {
    TElement* e = ById(Doc, Id);
    return e ? e->OverflowData.get() : nullptr;
  }
};

const char* kTall =
    "<div id=s style='overflow:auto;width:200px;height:100px;border:2px solid;margin:10px'>"
    "<div id=in style='height:300px'></div></div>";

}  // namespace

TEST(OverflowScroll, LayoutMakesBarsOnlyOnAHostControl) {
  TScrollPage headless(kTall, false);
  EXPECT_EQ(headless.Data(u"s"), nullptr);
  TScrollPage p(kTall);
  TOverflowData* o = p.Data(u"s");
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(o->VBar && o->HBar);
  EXPECT_EQ(o->VBar->GetParent(), &p.Host);
  EXPECT_FALSE(o->VBar->TabStop());
  EXPECT_EQ(o->VBar->Max(), 300);
  EXPECT_EQ(o->VBar->ViewportSize(), 100);
  EXPECT_TRUE(o->VVisible);
  EXPECT_FALSE(o->HVisible);
  // The vertical bar takes its room inside the border box, which keeps its width.
  TElement* s = ById(p.Doc, u"s");
  EXPECT_FLOAT_EQ(s->CalcWidth(), 224);
  EXPECT_FLOAT_EQ(ById(p.Doc, u"in")->CalcWidth(), 200 - fmx::TScrollBar::DefaultThickness());
  // Placed inside the right edge of the border box from its top, as tall as the padding box.
  EXPECT_TRUE(o->VBar->Visible());
  EXPECT_FALSE(o->HBar->Visible());
  const rtl::TRectF b = s->BorderRect();
  const float x = s->GetRealLeft() + b.Right, y = s->GetRealTop() + b.Top;
  EXPECT_EQ(o->VBar->BoundsRect(), rtl::TRectF(x - 16, y, x, y + 100));
}

TEST(OverflowScroll, OffsetsAreClamped) {
  TScrollPage p(kTall);
  TOverflowData* o = p.Data(u"s");
  ASSERT_NE(o, nullptr);
  struct {
    int32_t Write, Stored;
  } cases[] = {{-5, 0}, {50, 50}, {1000, 200}, {INT32_MIN, 0}, {INT32_MAX, 200}};
  for (const auto& c : cases) {
    o->SetVOffset(c.Write);
    EXPECT_EQ(o->VOffset(), c.Stored) << c.Write;
    EXPECT_EQ(o->VBar->Value(), c.Stored) << c.Write;
  }
  // Writing the stored value again repaints nothing.
  const int before = p.Host.Repaints;
  p.Doc.CancelRepaint();
  o->SetVOffset(200);
  EXPECT_EQ(p.Host.Repaints, before);
  EXPECT_FALSE(p.Doc.NeedsRepaint());
  o->SetVOffset(10);
  EXPECT_EQ(p.Host.Repaints, before + 1);
  EXPECT_TRUE(p.Doc.NeedsRepaint());
  // A range smaller than the page: any write leaves the offset at 0.
  o->VBar->SetMax(50);
  o->VBar->SetViewportSize(100);
  o->SetVOffset(30);
  EXPECT_EQ(o->VOffset(), 0);
  o->HBar->SetMax(10);
  o->HBar->SetViewportSize(40);
  o->SetHOffset(-7);
  EXPECT_EQ(o->HOffset(), 0);
  EXPECT_EQ(o->HBar->Value(), 0);
}

TEST(OverflowScroll, ScrollEventOnlyForMovesOfABar) {
  RegisterElementClass(u"x-scroll", &TScrollBox::ClassRef);
  TScrollPage p("<x-scroll id=s style='display:block;overflow:auto;width:200px;height:100px'>"
                "<div style='height:300px'></div></x-scroll>");
  TOverflowData* o = p.Data(u"s");
  ASSERT_NE(o, nullptr);
  auto* box = dynamic_cast<TScrollBox*>(ById(p.Doc, u"s"));
  ASSERT_NE(box, nullptr);
  o->SetVOffset(40);
  o->SetHOffset(3);
  EXPECT_TRUE(box->Events.empty());
  // The user moves the bar: the offset is taken over first, then one event.
  o->VBar->SetValue(70);
  ASSERT_EQ(box->Events.size(), 1u);
  EXPECT_EQ(box->Events[0], std::make_pair(String(u"scroll"), 70));
  o->VBar->SetValue(70);  // no change, no notification
  o->VBar->SetValue(90);
  ASSERT_EQ(box->Events.size(), 2u);
  EXPECT_EQ(box->Events[1].second, 90);
}

TEST(OverflowScroll, ContentMovesByTheOffsets) {
  TScrollPage p(kTall);
  TElement* in = ById(p.Doc, u"in");
  const float top = in->GetRealTop();
  p.Data(u"s")->SetVOffset(25);
  EXPECT_FLOAT_EQ(in->GetRealTop(), top - 25);
  // The box itself stays.
  TScrollPage q(kTall);
  EXPECT_FLOAT_EQ(ById(p.Doc, u"s")->GetRealTop(), ById(q.Doc, u"s")->GetRealTop());
}

TEST(OverflowScroll, BarsShownForTheBox) {
  // auto with a range equal to the page shows no bar; scroll shows one whatever the content.
  TScrollPage p("<div id=a style='overflow-y:auto;height:100px'><div style='height:100px'></div></div>"
                "<div id=b style='overflow-y:scroll;height:100px'><div style='height:10px'></div></div>"
                "<div id=c style='overflow:hidden;height:10px'><div style='height:100px'></div></div>"
                "<div id=w style='overflow-x:auto;width:100px'><div style='width:300px;height:5px'></div></div>");
  ASSERT_TRUE(p.Data(u"a") && p.Data(u"b") && p.Data(u"w"));
  EXPECT_FALSE(p.Data(u"a")->VBar->Visible());
  EXPECT_TRUE(p.Data(u"b")->VBar->Visible());
  EXPECT_EQ(p.Data(u"c"), nullptr);
  EXPECT_TRUE(p.Data(u"w")->HBar->Visible());
  EXPECT_EQ(p.Data(u"w")->HBar->Max(), 300);
  EXPECT_EQ(p.Data(u"w")->HBar->ViewportSize(), 100);
  // Placing again with an unchanged box moves nothing and asks for no repaint.
  TOverflowData* b = p.Data(u"b");
  b->Updatepos();
  p.Doc.CancelRepaint();
  b->Updatepos();
  EXPECT_FALSE(p.Doc.NeedsRepaint());
  // Paged documents and boxes that are not shown hide both bars.
  p.Doc.Paged = true;
  b->Updatepos();
  EXPECT_FALSE(b->VBar->Visible());
  p.Doc.Paged = false;
  b->Updatepos();
  EXPECT_TRUE(b->VBar->Visible());
  ById(p.Doc, u"b")->Flags.Exclude(efVisible);
  b->Updatepos();
  EXPECT_FALSE(b->VBar->Visible());
  EXPECT_FALSE(b->HBar->Visible());
}

TEST(OverflowScroll, WheelScrollsTheBoxesUnderThePointer) {
  RegisterElementClass(u"x-scroll", &TScrollBox::ClassRef);
  TScrollPage p("<x-scroll id=s style='display:block;overflow:auto;width:200px;height:100px;margin:10px'>"
                "<div style='height:20px'></div>"
                "<div id=n style='overflow-y:scroll;height:50px'><div style='height:400px'></div></div>"
                "<div style='height:300px'></div></x-scroll>"
                "<div id=h style='overflow-y:hidden;height:50px'><div style='height:400px'></div></div>");
  TOverflowData* o = p.Data(u"s");
  TOverflowData* n = p.Data(u"n");
  ASSERT_TRUE(o && n);
  auto* box = dynamic_cast<TScrollBox*>(ById(p.Doc, u"s"));
  ASSERT_NE(box, nullptr);
  // Pointer input reaches the boxes once they are painted.
  test::TRecCanvas C;
  PaintDocument(p.Doc, C, TPaintOptions());
  test::RecLog().clear();
  o->SetVOffset(50);
  // A notch towards the user (120) scrolls up by 12 px, one away (-120) down by 12; a step
  // smaller than 10 moves nothing.
  struct {
    int32_t Delta, After;
  } steps[] = {{120, 38}, {-120, 50}, {-120, 62}, {-5, 62}, {5, 62}, {-19, 63}, {1200, 0}};
  for (const auto& s : steps) {
    p.Doc.OnMouseWheel(TShiftState(), s.Delta, rtl::TPoint(50, 30));
    EXPECT_EQ(o->VOffset(), s.After) << s.Delta;
  }
  // Beside or below the box nothing scrolls.
  o->SetVOffset(40);
  p.Doc.OnMouseWheel(TShiftState(), -120, rtl::TPoint(500, 30));
  EXPECT_EQ(o->VOffset(), 40);
  p.Doc.OnMouseWheel(TShiftState(), -120, rtl::TPoint(50, 140));
  EXPECT_EQ(o->VOffset(), 40);
  // Over the nested box (20 px below the top of the content, moved up by 40), both scroll.
  o->SetVOffset(0);
  p.Doc.OnMouseWheel(TShiftState(), -120, rtl::TPoint(50, 40));
  EXPECT_EQ(o->VOffset(), 12);
  EXPECT_EQ(n->VOffset(), 12);
  // The wheel moves the offsets from code: no "scroll" event.
  EXPECT_TRUE(box->Events.empty());
}

TEST(OverflowScroll, BarsFollowTheViewOfTheHost) {
  // A host that scrolls and zooms its document (the panel) keeps the document's offsets and
  // scale; the bars sit over the box as it is shown, in the host's pixels.
  TScrollPage p(kTall);
  TOverflowData* o = p.Data(u"s");
  ASSERT_NE(o, nullptr);
  TElement* s = ById(p.Doc, u"s");
  const rtl::TRectF b = s->BorderRect();
  const float right = s->GetRealLeft() + b.Right, top = s->GetRealTop() + b.Top;
  struct {
    float OffsetX, OffsetY, Scale;
  } views[] = {{0, 0, 1}, {0, -7, 1}, {-3, -40, 1}, {0, 0, 2}, {-5, -30, 1.5f}};
  for (const auto& v : views) {
    p.Doc.FDocOffsetX = v.OffsetX;
    p.Doc.FDocOffsetY = v.OffsetY;
    p.Doc.SceneScale = v.Scale;
    o->Updatepos();
    const rtl::TRectF r = o->VBar->BoundsRect();
    EXPECT_NEAR(r.Right, (right + v.OffsetX) * v.Scale, 1) << v.OffsetY << " " << v.Scale;
    EXPECT_NEAR(r.Top, (top + v.OffsetY) * v.Scale, 1) << v.OffsetY << " " << v.Scale;
    EXPECT_NEAR(r.Height(), 100 * v.Scale, 1) << v.Scale;
    EXPECT_EQ(r.Width(), fmx::TScrollBar::DefaultThickness());
  }
}

TEST(OverflowScroll, BarsOfInnerBoxesMoveWithTheContent) {
  TScrollPage p("<div id=s style='overflow:auto;width:200px;height:100px'><div style='height:20px'></div>"
                "<div id=n style='overflow-y:scroll;height:50px'><div style='height:400px'></div></div>"
                "<div style='height:300px'></div></div>");
  TOverflowData* o = p.Data(u"s");
  TOverflowData* n = p.Data(u"n");
  ASSERT_TRUE(o && n);
  const float top = n->VBar->BoundsRect().Top;
  o->SetVOffset(15);
  EXPECT_EQ(n->VBar->BoundsRect().Top, top - 15);
  o->SetVOffset(0);
  EXPECT_EQ(n->VBar->BoundsRect().Top, top);
  // Scrolled wholly out of the outer box, the inner box shows no bar (the host's widgets would
  // lie over whatever is there); back in view, it shows one again.
  EXPECT_TRUE(n->VBar->Visible());
  o->SetVOffset(200);
  EXPECT_FALSE(n->VBar->Visible());
  o->SetVOffset(60);
  EXPECT_TRUE(n->VBar->Visible());
}

TEST(OverflowScroll, HitTestsFindTheRunPaintedUnderThePoint) {
  // Lines of text in the scrolled box's own flow and in a paragraph inside it: scrolled by 40 px
  // (two lines), the point where a line is painted finds that line's run.
  TScrollPage p("<div id=s style='overflow:auto;width:200px;height:60px;font:20px/20px sans-serif'>"
                "a<br>b<br>c<br>d<br>e<p style='margin:0'>f<br>g<br>h</p></div>");
  TElement* s = ById(p.Doc, u"s");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(p.Data(u"s"), nullptr);
  const float top = s->GetRealTop() + s->OuterRect.Top;
  test::TRecCanvas C;  // hit tests find what was painted
  PaintDocument(p.Doc, C, TPaintOptions());
  auto textAt = [&](float Y) {
    THtLineBlock* r = nullptr;
    p.Doc.GetLineBlockAt(2, Y, u"", u"", r);
    return r ? rtl::UTF16ToUTF8(RunContentText(r)) : std::string("-");
  };
  EXPECT_EQ(textAt(top + 10), "a");
  p.Data(u"s")->SetVOffset(40);
  EXPECT_EQ(textAt(top + 10), "c");
  EXPECT_EQ(textAt(top + 30), "d");
  p.Data(u"s")->SetVOffset(100);
  EXPECT_EQ(textAt(top + 10), "f");
  EXPECT_EQ(textAt(top + 50), "h");
}
