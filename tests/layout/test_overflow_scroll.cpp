// Boxes that scroll their overflow: the scroll state the layout makes on a host control (here a
// headless one), the clamped offsets, the "scroll" event only for moves of a bar, the bars shown
// and placed for the box, and the content moved by the offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmx/controls.h"
#include "fmx/scroll_bar.h"
#include "layout/document.h"
#include "layout/overflow_scroll.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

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
  p.Doc.NeedRepaint = false;
  o->SetVOffset(200);
  EXPECT_EQ(p.Host.Repaints, before);
  EXPECT_FALSE(p.Doc.NeedRepaint);
  o->SetVOffset(10);
  EXPECT_EQ(p.Host.Repaints, before + 1);
  EXPECT_TRUE(p.Doc.NeedRepaint);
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
  TScrollPage p(kTall);
  TOverflowData* o = p.Data(u"s");
  ASSERT_NE(o, nullptr);
  std::vector<int32_t> seen;  // VOffset at each "scroll"
  TOverflowData::RunImmediateEvent = [&](TElement* E, const String& Name) {
    EXPECT_EQ(E, ById(p.Doc, u"s"));
    EXPECT_EQ(Name, u"scroll");
    seen.push_back(o->VOffset());
  };
  o->SetVOffset(40);
  o->SetHOffset(3);
  EXPECT_TRUE(seen.empty());
  // The user moves the bar: the offset is taken over first, then one event.
  o->VBar->SetValue(70);
  EXPECT_EQ(seen, std::vector<int32_t>{70});
  o->VBar->SetValue(70);  // no change, no notification
  o->VBar->SetValue(90);
  EXPECT_EQ(seen, (std::vector<int32_t>{70, 90}));
  TOverflowData::RunImmediateEvent = nullptr;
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
  p.Doc.NeedRepaint = false;
  b->Updatepos();
  EXPECT_FALSE(p.Doc.NeedRepaint);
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
