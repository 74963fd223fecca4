// The target search of pointer moves on a page long enough that the search passes over most of
// its runs: the boxes that reach beyond their own run (an inline wrapping over lines, a box
// placed far from its parent, a shifted or transformed box, a negative margin, a scrolled box)
// are still found, resize edges just outside a box still set the cursor, and the targets stay
// right after the layout changes.
#include <gtest/gtest.h>

#include <string>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/overflow_scroll.h"
#include "pointer_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

std::string LongPage() {
  std::string s;
  // Filler before and after, so that the flow of the body holds many runs.
  for (int i = 0; i < 40; ++i) s += "<p id=f" + std::to_string(i) + ">filler " + std::to_string(i) + "</p>";
  s += "<p id=wrap style=\"width:40px\">aa <span id=sp>bb cc dd ee ff gg ii jj kk ll</span> hh</p>"
       "<div id=rel style=\"position:relative;height:10px\">"
       "<div id=abs style=\"position:absolute;left:200px;top:300px;width:40px;height:20px\"></div></div>"
       "<div id=shift style=\"position:relative;top:60px;left:100px;width:50px;height:10px\"></div>"
       "<div id=moved style=\"transform:translate(150px, 120px);width:30px;height:10px\"></div>"
       "<div id=neg style=\"margin-top:-40px;margin-left:300px;width:50px;height:20px\"></div>"
       "<div id=box style=\"height:30px;overflow:hidden\"><div id=deep style=\"height:100px\">"
       "<i id=low style=\"display:block;margin-top:60px\">low</i></div></div>";
  for (int i = 40; i < 80; ++i) s += "<p id=f" + std::to_string(i) + ">filler " + std::to_string(i) + "</p>";
  return s;
}

rtl::TRectF BoxOf(THtDocument& D, const char* Id) {
  TElement* e = ById(D, Id);
  return e ? e->GetBoundingClientRect() : rtl::TRectF();
}

std::string TargetAt(THtDocument& D, float X, float Y) {
  D.OnMouseMove(int32_t(X), int32_t(Y), TShiftState());
  return Name(D.Event.Target);
}

TEST(PointerSearch, BoxesReachingBeyondTheirRunAreFound) {
  auto doc = PointerDoc(LongPage(), "p{margin:0;width:80px}", 400, 300);
  THtDocument& d = *doc;
  ASSERT_TRUE(ById(d, "sp") && ById(d, "abs") && ById(d, "low"));
  const rtl::TRectF sp = BoxOf(d, "sp"), wrap = BoxOf(d, "wrap");
  ASSERT_GT(sp.Height(), 30.0f) << "the span wraps over several lines";
  const rtl::TRectF abs = BoxOf(d, "abs"), shift = BoxOf(d, "shift"), moved = BoxOf(d, "moved");
  const rtl::TRectF neg = BoxOf(d, "neg"), low = BoxOf(d, "low"), f60 = BoxOf(d, "f60");
  struct Case {
    float X, Y;
    const char* Target;
  } cases[] = {
      // The last line of the wrapped span, far below the line its first run sits on.
      {sp.Left + 2, sp.Bottom - 3, "span#sp"},
      {wrap.Left + 1, wrap.Top + 2, "p#wrap"},
      {abs.Left + 5, abs.Top + 5, "div#abs"},
      {shift.Left + 5, shift.Top + 5, "div#shift"},
      {moved.Left + 5, moved.Top + 5, "div#moved"},
      {neg.Left + 5, neg.Top + 5, "div#neg"},
      // A child cut off by its parent's clip is not under the pointer.
      {low.Left + 200, low.Top + 5, "body"},
      {f60.Left + 2, f60.Top + 2, "p#f60"},
      {390, 5, "body"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) EXPECT_EQ(TargetAt(d, c.X, c.Y), c.Target) << c.X << "," << c.Y;
    // The same answers after a new layout at the same width.
    d.CalcSize(400, 300);
  }
}

TEST(PointerSearch, ResizeEdgesJustOutsideABoxSetTheCursor) {
  // The box comes last: a box after it under the pointer would end the search first.
  auto doc = PointerDoc(LongPage() + "<div id=r style=\"width:100px;height:50px;overflow:auto;resize:both\">r</div>",
                        "p{margin:0}", 400, 300);
  THtDocument& d = *doc;
  d.EnableResize = true;
  const rtl::TRectF r = BoxOf(d, "r");
  d.OnMouseMove(int32_t(r.Left + 50), int32_t(r.Bottom + 2), TShiftState());
  EXPECT_EQ(d.Cursor, fmx::crVSplit);
  EXPECT_EQ(d.SizingElement, ById(d, "r"));
  d.OnMouseMove(int32_t(r.Right + 2), int32_t(r.Top + 20), TShiftState());
  EXPECT_EQ(d.Cursor, fmx::crHSplit);
  d.OnMouseMove(int32_t(r.Left + 50), int32_t(r.Bottom + 8), TShiftState());
  EXPECT_EQ(d.SizingElement, nullptr);
}

TEST(PointerSearch, TargetsFollowALayoutAtAnotherWidth) {
  auto doc = PointerDoc(LongPage(), "p{margin:0}", 400, 300);
  THtDocument& d = *doc;
  const rtl::TRectF before = BoxOf(d, "f70");
  EXPECT_EQ(TargetAt(d, before.Left + 2, before.Top + 2), "p#f70");
  // Narrower: the wrapped lines move everything below them down.
  d.CalcSize(40, 300);
  const rtl::TRectF after = BoxOf(d, "f70");
  ASSERT_GT(after.Top, before.Top + 12);
  EXPECT_EQ(TargetAt(d, after.Left + 2, after.Top + 2), "p#f70");
  EXPECT_NE(TargetAt(d, before.Left + 2, before.Top + 2), "p#f70");
}

TEST(PointerSearch, TheUserAgentsHoverRulesNameTheElementsRestyled) {
  // Without a dynamic rule of the page, entering restyles only the elements the user-agent
  // sheet's hover rules style: the footnote's mark takes its hover background, a plain span
  // keeps its style untouched (so nothing is laid out again).
  auto doc = PointerDoc("<p style=\"margin:0\">text <span id=fn class=footnote>note</span> <span id=pl>plain</span></p>");
  THtDocument& d = *doc;
  ASSERT_FALSE(d.DynamicPseudoRules);
  TElement* fn = ById(d, "fn");
  ASSERT_TRUE(fn && fn->After && fn->After->FStyle);
  const uint32_t before = BackgroundColor(*fn->After->FStyle);
  const rtl::TRectF r = fn->GetBoundingClientRect();
  d.OnMouseMove(int32_t(r.Left + 2), int32_t(r.Top + 2), TShiftState());
  ASSERT_EQ(d.Event.Target, fn);
  ASSERT_TRUE(fn->After && fn->After->FStyle);
  EXPECT_NE(BackgroundColor(*fn->After->FStyle), before);
  EXPECT_EQ(BackgroundColor(*fn->After->FStyle) & 0xFFFFFFu, 0xADD8E6u);
  d.CancelLayout();
  const rtl::TRectF p = BoxOf(d, "pl");
  d.OnMouseMove(int32_t(p.Left + 2), int32_t(p.Top + 2), TShiftState());
  ASSERT_EQ(Name(d.Event.Target), "span#pl");
  EXPECT_FALSE(d.NeedsLayout());
}

}  // namespace
