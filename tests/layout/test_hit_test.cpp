// Hit testing and line navigation on small documents measured with fixed metrics (10 px text:
// every character 5 px wide, lines 12.5 px tall), painted once so that their boxes count as
// drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/hit_test.h"
#include "layout/run_chain.h"
#include "layout/text_element.h"
#include "markup/node_list.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

std::unique_ptr<THtDocument> Doc(const std::string& Body, const std::string& Css = "", int32_t W = 400) {
  auto doc = std::make_unique<THtDocument>();
  doc->Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}" +
                              Css + "</style></head><body>" + Body + "</body></html>"));
  doc->CalcSize(W, 300);
  TRecCanvas C;
  PaintDocument(*doc, C, TPaintOptions());
  RecLog().clear();
  return doc;
}

TElement* ById(THtDocument& D, const char* Id) {
  TElement* e = D.GetElementbyId(rtl::UTF8ToUTF16(Id));
  EXPECT_NE(e, nullptr) << Id;
  return e;
}

// The run under a document point, with the tag and class filters.
THtLineBlock* RunAt(THtDocument& D, float X, float Y, const char* Tag = "", const char* Class = "") {
  THtLineBlock* r = nullptr;
  D.GetLineBlockAt(X, Y, rtl::UTF8ToUTF16(Tag), rtl::UTF8ToUTF16(Class), r);
  return r;
}

std::string TextOfRun(const THtLineBlock* B) { return B ? rtl::UTF16ToUTF8(RunContentText(B)) : "(none)"; }

}  // namespace

TEST(HitTest, RightAndBottomEdgesAreOutside) {
  auto d = Doc("<div id=a style='width:100px;height:20px'></div>");
  TElement* a = ById(*d, "a");
  EXPECT_TRUE(a->HitTest(0, 0, true, false));
  EXPECT_TRUE(a->HitTest(99.9f, 19.9f, true, false));
  EXPECT_FALSE(a->HitTest(100, 10, true, false));
  EXPECT_FALSE(a->HitTest(50, 20, true, false));
  // Outside skips the element's own box.
  EXPECT_FALSE(a->HitTest(50, 10, true, true));
  // A box that was never painted holds nothing.
  a->Flags.Exclude(efDrawn);
  EXPECT_FALSE(a->HitTest(50, 10, true, false));
}

TEST(HitTest, InlineElementOverThreeLinesIsHitOnlyOnItsRuns) {
  // Lines of the 50 px box: "xxxxxx aa" / "bbbbbbbbb" / "cc yyyyyyy"; the span holds
  // "aa bbbbbbbbb cc".
  auto d = Doc("<div style='width:50px'>xxxxxx <span id=s>aa bbbbbbbbb cc</span> yyyyyyy</div>");
  TElement* s = ById(*d, "s");
  ASSERT_EQ(s->StartLine(), 0);
  ASSERT_EQ(s->EndLine(), 2);
  struct {
    float X, Y;
    bool Hit;
  } cases[] = {
      {10, 6, false},  // "xxxxxx" on the first line
      {40, 6, true},   // "aa"
      {20, 18, true},  // the middle line's "bbbbbbbbb" (0..45)
      {47, 18, false}, // right of the runs on the middle line, inside the line box
      {5, 31, true},   // "cc"
      {30, 31, false}, // " yyyyyyy" after the span
  };
  for (const auto& c : cases) EXPECT_EQ(s->HitTest(c.X, c.Y, true, false), c.Hit) << c.X << "," << c.Y;
  // The text under the point, through the flow.
  EXPECT_EQ(TextOfRun(RunAt(*d, 20, 18)), "bbbbbbbbb");
  EXPECT_EQ(TextOfRun(RunAt(*d, 12, 31)), " ");
  EXPECT_EQ(TextOfRun(RunAt(*d, 38, 31)), "yyyyyyy");
}

TEST(HitTest, OverflowHiddenHidesTheChildButItsDescendantsAreStillSearched) {
  auto d = Doc(
      "<div id=p style='width:50px;height:20px;overflow:hidden'>"
      "<div id=c style='width:200px;height:20px'>"
      "<div id=abs style='position:absolute;left:120px;top:100px;width:10px;height:10px'></div>"
      "</div></div>");
  TElement* p = ById(*d, "p");
  TElement* c = ById(*d, "c");
  EXPECT_TRUE(c->HitTest(100, 10, false, false));
  EXPECT_FALSE(p->HitTest(100, 10, false, false));
  EXPECT_TRUE(p->HitTest(40, 10, false, false));
  // The placed box outside the clip: in outside mode the child's own box counts for nothing,
  // and the placed box is searched in outside mode too.
  EXPECT_FALSE(p->HitTest(125, 105, false, false));
  // Elements under a point: the placed box inside the clipping container still shows.
  TRef<IHtNodeList> l = d->ElementsFromPoint(125, 105);
  ASSERT_GE(l->GetCount(), 1);
  EXPECT_EQ(l->GetNode(0), ById(*d, "abs"));
}

TEST(HitTest, HitTestExTellsThePartOfTheBox) {
  auto d = Doc("<div id=a style='margin:5px;padding:10px;width:100px;height:20px'></div>");
  TElement* a = ById(*d, "a");
  // Border box 5..125 across, 5..45 down; content 15..115, 15..35.
  struct {
    int32_t X, Y;
    THitTestArea Area;
  } cases[] = {
      {50, 20, htInside}, {50, 8, htBefore}, {50, 40, htAfter}, {8, 25, htBefore},
      {120, 25, htAfter}, {2, 25, htBefore}, {200, 25, htOutside}, {50, 60, htOutside},
  };
  for (const auto& c : cases) EXPECT_EQ(a->HitTestEx(c.X, c.Y), c.Area) << c.X << "," << c.Y;
}

TEST(HitTest, TagAndClassFiltersClimbToTheFirstMatchingAncestor) {
  auto d = Doc("<div class=box id=b><p id=p>hello <b id=w>world</b></p></div>");
  TElement* w = ById(*d, "w");
  // "world" starts at 30 px; the paragraph's line at 10 px (below its margin).
  THtLineBlock* plain = RunAt(*d, 35, 15);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->E->IsText());
  EXPECT_EQ(TextOfRun(plain), "world");
  THtLineBlock* any = RunAt(*d, 35, 15, "*");
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->E, w);
  THtLineBlock* tagP = RunAt(*d, 35, 15, "p");
  ASSERT_NE(tagP, nullptr);
  EXPECT_EQ(tagP->E, ById(*d, "p"));
  THtLineBlock* cls = RunAt(*d, 35, 15, "", "box");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->E, ById(*d, "b"));
  EXPECT_EQ(RunAt(*d, 35, 15, "", "nothing"), nullptr);
  // Right of the text the block itself is under the point.
  THtLineBlock* block = RunAt(*d, 300, 15);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->E, ById(*d, "p"));
}

TEST(HitTest, NearestRunBelowTheLastLine) {
  auto d = Doc("<p id=p style='margin:0'>aaa bbb</p><div style='height:50px'></div>");
  TElement* p = ById(*d, "p");
  struct {
    float X;
    const char* Run;
  } cases[] = {{2, "aaa"}, {22, "bbb"}, {17, " "}, {300, "bbb"}};
  for (const auto& c : cases) EXPECT_EQ(TextOfRun(p->GetNearestLineBlockAt(c.X, 40)), c.Run) << c.X;
  // On the line itself: the run nearest across.
  EXPECT_EQ(TextOfRun(p->GetNearestLineBlockAt(300, 6)), "bbb");
  EXPECT_EQ(TextOfRun(p->GetNearestLineBlockAt(7, 6)), "aaa");
}

TEST(HitTest, LineElementsAndNonEmptySiblings) {
  auto d = Doc(
      "<div id=root><b id=s>x</b><div id=d> </div>"
      "<i id=ib style='display:inline-block;width:10px;height:5px'></i>y</div>"
      "<p id=q><span id=a>a</span>   <span id=b>b</span></p>");
  TElement* x = ById(*d, "s")->GetChild(0);
  ASSERT_TRUE(x->IsText());
  // The block and its blank text are passed over; the empty inline block is a stop.
  EXPECT_EQ(x->NextLineElement(), ById(*d, "ib"));
  TElement* y = ById(*d, "ib")->NextLineElement();
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(rtl::UTF16ToUTF8(y->Content()), "y");
  EXPECT_EQ(y->PreviousLineElement(), ById(*d, "ib"));
  EXPECT_EQ(ById(*d, "ib")->PreviousLineElement(), x);
  // White space between the spans is no sibling worth stopping at.
  EXPECT_EQ(ById(*d, "a")->NextNonEmptySibling(), ById(*d, "b"));
  EXPECT_EQ(ById(*d, "b")->PreviousNonEmptySibling(), ById(*d, "a"));
}

TEST(HitTest, WordsOfAFlow) {
  auto d = Doc("<p id=p>one, <b>tw</b>o 3x four</p>");
  TElement* p = ById(*d, "p");
  THtWord w;
  std::vector<std::string> words;
  for (bool ok = p->GetFirstWord(w); ok && words.size() < 10; ok = p->GetNextSiblingWord(w, true))
    words.push_back(rtl::UTF16ToUTF8(w.Text()));
  // Letters only: "3x" is no word; "tw" and "o" in and after the bold element are one.
  EXPECT_EQ(words, (std::vector<std::string>{"one,", "two", "four"}));
}

TEST(HitTest, ElementsFromPointTopmostFirstEachAfterItsDescendants) {
  auto d = Doc(
      "<div id=outer style='width:100px;height:100px'>"
      "<div id=inner style='width:50px;height:50px'></div></div>"
      "<div id=over style='position:absolute;left:10px;top:10px;width:30px;height:30px;z-index:2'></div>");
  TRef<IHtNodeList> l = d->ElementsFromPoint(20, 20);
  std::vector<std::string> ids;
  for (int32_t i = 0; i < l->GetCount(); ++i) {
    auto* e = static_cast<TElement*>(l->GetNode(i));
    ids.push_back(rtl::UTF16ToUTF8(e->Tag() + u"#" + e->GetAttribute(u"id")));
  }
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(ids[0], "div#over");
  EXPECT_EQ(ids[1], "div#inner");
  EXPECT_EQ(ids[2], "div#outer");
  EXPECT_EQ(ids[3], "body#");
}

TEST(HitTest, TransformedBoxIsHitWhereItIsDrawn) {
  auto d = Doc("<div id=a style='width:100px;height:20px'><div id=t style='width:20px;height:20px;"
               "transform:translateX(50px)'><span id=in>ab</span></div></div>");
  TElement* a = ById(*d, "a");
  // The child's content under the moved point: 60 px is 10 px into the moved box.
  THtLineBlock* r = RunAt(*d, 57, 6);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(TextOfRun(r), "ab");
  EXPECT_TRUE(a->HitTest(57, 6, false, false));
}

TEST(HitTest, TheLayoutIndexFindsWhatTheFullWalkFinds) {
  // Floats, placed and relatively moved boxes, negative margins, overflow and a transform: the
  // index of the layout may skip only runs that cannot reach the point.
  auto d = Doc(
      "<div style='float:right;width:60px'>float text here</div>"
      "<p>one two three <span style='position:relative;top:30px'>moved</span> four</p>"
      "<div style='margin-top:-20px'>pulled up over the paragraph</div>"
      "<div style='height:10px'><div style='position:absolute;left:200px;top:5px'>placed</div></div>"
      "<div style='height:15px;overflow:hidden'>clipped line one<br>clipped line two<br>three</div>"
      "<div style='transform:translate(100px,40px)'>turned</div>"
      "<div><i style='display:inline-block;width:30px;height:40px;margin:5px'>box</i> after</div>",
      "", 300);
  ASSERT_FALSE(d->NeedsLayout());
  int compared = 0;
  for (float y = -5; y < 200; y += 2.5f)
    for (float x = -5; x < 320; x += 7) {
      THtLineBlock* indexed = RunAt(*d, x, y);
      d->MarkNeedsLayout();  // no index while a layout is due
      THtLineBlock* walked = RunAt(*d, x, y);
      d->CancelLayout();
      ASSERT_EQ(indexed, walked) << x << "," << y;
      compared += walked != nullptr;
    }
  EXPECT_GT(compared, 100);
}
