// Dragging elements: the 10 px dead zone and the one "dragstart", the move written as left and
// top of a positioned element (in its style attribute too) or as a translation of a transformed
// one, a static element that returns to its place, a press without a move, and the reorder of a
// "sortable" list with the starting values of its siblings' transitions.
#include <gtest/gtest.h>

#include "css/css_style_getters.h"
#include "css/css_transforms.h"
#include "pointer_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

std::vector<std::string> Queued(THtDocument& D) {
  std::vector<std::string> r;
  for (auto& e : D.PendingEvents) r.push_back(rtl::UTF16ToUTF8(e.Event) + " " + Name(e.E));
  return r;
}

TEST(DragDrop, DeadZoneOfTenPixels) {
  struct Case {
    int32_t DX, DY;
    bool Moves;
  } cases[] = {{10, 10, false}, {-10, 0, false}, {11, 0, true}, {0, 11, true}, {-11, -3, true}, {0, -11, true}};
  for (const Case& c : cases) {
    auto doc = PointerDoc("<div id=d>x</div>");
    TElement* d = ById(*doc, "d");
    d->BeginDrag(100, 100);
    EXPECT_EQ(doc->DragElement, d);
    d->DragMove(100 + c.DX, 100 + c.DY, {ssLeft});
    EXPECT_EQ(d->Flags.Contains(efDragMoved), c.Moves) << c.DX << "," << c.DY;
    EXPECT_EQ(doc->DragX, c.Moves ? c.DX : 0);
    EXPECT_EQ(doc->DragY, c.Moves ? c.DY : 0);
    d->DragMove(150, 150, {ssLeft});
    EXPECT_EQ(Queued(*doc), (std::vector<std::string>{"dragstart div#d"}));
    EXPECT_EQ(doc->DragX, 50);
  }
}

TEST(DragDrop, MovesAtOrLeftOfZeroAreIgnored) {
  auto doc = PointerDoc("<div id=d>x</div>");
  TElement* d = ById(*doc, "d");
  d->BeginDrag(50, 50);
  d->DragMove(0, 200, {ssLeft});
  d->DragMove(-30, 200, {ssLeft});
  EXPECT_FALSE(d->Flags.Contains(efDragMoved));
  EXPECT_TRUE(doc->PendingEvents.empty());
  // Without a drag started nothing follows the pointer.
  TElement* b = doc->BodyElement;
  b->DragMove(300, 300, {ssLeft});
  EXPECT_FALSE(b->Flags.Contains(efDragMoved));
}

TEST(DragDrop, PositionedElementGetsNewLeftAndTop) {
  auto doc = PointerDoc("<div id=d>x</div>", "#d{position:relative;left:5px;width:50px}");
  TElement* d = ById(*doc, "d");
  int ends = 0;
  rtl::TPoint at;
  doc->OnElementDragEnd = [&](TElement* E, rtl::TPoint& P) {
    ends += E == d;
    at = P;
  };
  d->BeginDrag(10, 10);
  d->DragMove(50, 10, {ssLeft});
  d->EndDrag(50, 10);
  EXPECT_EQ(rtl::UTF16ToUTF8(d->GetAttribute(u"style")), "left:45px;top:0px;");
  EXPECT_EQ(d->FStyle->FPosition, epRelative);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(at, rtl::TPoint(50, 10));
  EXPECT_EQ(doc->DragX, 0);
  EXPECT_FALSE(d->Flags.Contains(efDrag));
  EXPECT_EQ(Queued(*doc).back(), "dragend div#d");
  doc->Refresh();
  EXPECT_FLOAT_EQ(d->FStyle->Left().Px(), 45);
}

TEST(DragDrop, TransformedStaticElementGetsANewTranslationInItsOwnStyle) {
  auto doc = PointerDoc("<div id=d>x</div>", "#d{transform:translate(10px, 0);width:50px}");
  TElement* d = ById(*doc, "d");
  d->BeginDrag(10, 10);
  EXPECT_EQ(d->FStyle->FPosition, epRelative);
  d->DragMove(30, 40, {ssLeft});
  d->EndDrag(30, 40);
  EXPECT_EQ(d->FStyle->FPosition, epStatic);
  EXPECT_EQ(d->GetAttribute(u"style"), u"");
  doc->Refresh();
  TTransform t;
  GetTransform(*d->FStyle, t, false);
  TMeasure* x = t.TranslateX(false);
  TMeasure* y = t.TranslateY(false);
  ASSERT_TRUE(x && y);
  EXPECT_FLOAT_EQ(x->Px(), 30);
  EXPECT_FLOAT_EQ(y->Px(), 30);
}

TEST(DragDrop, StaticElementWithoutTransformReturnsToItsPlace) {
  auto doc = PointerDoc("<div id=d>x</div>", "#d{width:50px}");
  TElement* d = ById(*doc, "d");
  const float top = d->OuterRect.Top;
  d->BeginDrag(10, 10);
  d->DragMove(60, 60, {ssLeft});
  d->EndDrag(60, 60);
  doc->Refresh();
  EXPECT_EQ(d->GetAttribute(u"style"), u"");
  EXPECT_EQ(d->FStyle->FPosition, epStatic);
  EXPECT_FLOAT_EQ(d->OuterRect.Top, top);
}

TEST(DragDrop, PressAndReleaseWithoutAMoveWritesAndSendsNothing) {
  auto doc = PointerDoc("<div id=d>x</div>", "#d{position:relative;left:5px}");
  TElement* d = ById(*doc, "d");
  int ends = 0;
  doc->OnElementDragEnd = [&](TElement*, rtl::TPoint&) { ++ends; };
  d->BeginDrag(10, 10);
  d->DragMove(15, 12, {ssLeft});
  d->EndDrag(15, 12);
  EXPECT_EQ(d->GetAttribute(u"style"), u"");
  EXPECT_TRUE(doc->PendingEvents.empty());
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(d->Flags.Contains(efDrag));
}

TEST(DragDrop, SortableListReordersAndSiblingsStartFromTheirOldPlaces) {
  struct Case {
    int32_t DragX;
    const char* Order;
  } cases[] = {{12, "bac"}, {14, "bca"}, {0, "abc"}};
  for (const Case& c : cases) {
    auto doc = PointerDoc("<div class=sortable id=l><span id=a>A</span><span id=b>B</span><span id=c>C</span></div>");
    TElement* l = ById(*doc, "l");
    TElement* a = ById(*doc, "a");
    std::vector<float> before;
    for (int i = 0; i < 3; ++i) before.push_back(l->GetChild(i)->ClienttoDocument({0, 0}).X);
    a->BeginDrag(2, 5);
    a->DragMove(2 + 11, 5 + 11, {ssLeft});  // out of the dead zone, then to the drop point
    a->DragMove(2 + c.DragX, 5, {ssLeft});
    a->EndDrag(2 + c.DragX, 5);
    std::string order;
    for (int i = 0; i < l->ChildCount(); ++i) order += rtl::UTF16ToUTF8(l->GetChild(i)->GetAttribute(u"id"));
    EXPECT_EQ(order, c.Order) << c.DragX;
    // Every span starts its transition at its old place less its new one, the dragged one from
    // where it was dropped; the declared offsets are 0.
    const char* ids = "abc";
    for (int i = 0; i < 3; ++i) {
      TElement* e = ById(*doc, std::string(1, ids[i]).c_str());
      float last = 0;
      ASSERT_TRUE(e->FStyle->GetLastNumberProp(cspLeft, last, false)) << ids[i];
      const float old = before[size_t(i)] + (i == 0 ? float(c.DragX) : 0);
      EXPECT_FLOAT_EQ(last, old - e->ClienttoDocument({0, 0}).X) << c.DragX << " " << ids[i];
      EXPECT_FLOAT_EQ(e->FStyle->Left().Px(), 0);
    }
  }
}

}  // namespace
