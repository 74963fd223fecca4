// Hostile documents and points: deep trees built by code, many paragraphs, one huge text, odd
// coordinates and zooms. No crash, the caret on a live element or none, and a read-only
// document unchanged by any click or move.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor_test_support.h"

using namespace qv;
using namespace qv::test;

// LeakSanitizer looks this hook up by its unmangled name, hence the extern "C". Leaks with
// libfontconfig.so in their stack are then left out of its report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Runs the moves as one chain, each starting where the last one left the caret, with CaretStart
// first to give the chain a defined beginning. Results are ignored, since a move may have nowhere
// to go; callers compare the HTML before and after.
void EveryMove(THtmlEditor& E) {
  E.CaretStart();
  E.CaretNext();
  E.CaretNextWord();
  E.CaretDown();
  E.CaretLineEnd();
  E.CaretLineStart();
  E.CaretParaEnd();
  E.CaretParaStart();
  E.CaretNextCell();
  E.CaretLastCell();
  E.CaretPageDown();
  E.CaretPageUp();
  E.CaretEnd();
  E.CaretUp();
  E.CaretPrevious();
  E.CaretPreviousWord();
}

}  // namespace

TEST_F(EditorTest, OddPointsAndZoomsPlaceOrLeaveTheCaret) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const char* pages[] = {"<p>text here</p>", "<body></body>", "<div style=\"float:left\">f</div>",
                         "<div style=\"position:absolute\">a</div>",
                         "<table><tr><td></td></tr></table>"};
  for (const char* page : pages) {
    for (float zoom : {0.1f, 1.0f, 100.0f}) {
      // Loading again for each zoom keeps the caret and scale of one round out of the next: 5
      // pages at 3 zooms make 15 loads.
      Load(page, true);
      E->SetContentScale(zoom);
      const String before = Html();
      const float pts[][2] = {{nan, nan}, {inf, -inf}, {1e30f, 1e30f}, {-1e30f, 5}, {5, 5}, {400, 300}};
      for (const auto& p : pts) {
        E->SetCarettoPoint(p[0], p[1]);
        // Having no current element is accepted. If there is one, it must belong to the document
        // loaded now, not to a page from an earlier round.
        if (E->Current()) {
          EXPECT_EQ(E->Current()->Document, E->Doc());
        }
      }
      EveryMove(*E);
      EXPECT_EQ(Html(), before) << page;
    }
  }
}

TEST_F(EditorTest, DeepTreeBuiltByCode) {
  Load("<div id=root></div><p>end</p>", true);
  TElement* e = ById(u"root");
  // Each new span becomes the parent of the next, so the text ends up 10000 levels below root.
  for (int i = 0; i < 10000; ++i) e = static_cast<TElement*>(e->AddChild(e->GetElementClass(u"span", nullptr)));
  auto* t = static_cast<TTextElement*>(e->AddChild(&TTextElement::ClassRef));
  t->SetContent(u"deep");
  // The nodes were added directly, so the test itself renews the indexes and marks the document
  // changed and in need of layout before the first move.
  E->Doc()->RecalcIndexes();
  E->Doc()->MarkChanged();
  E->Doc()->MarkNeedsLayout();
  E->Resize();
  const String before = Html();
  EveryMove(*E);
  E->SetCarettoPoint(10, 10);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(Html(), before);
}

TEST_F(EditorTest, ManyParagraphs) {
  std::string page;
  for (int i = 0; i < 100000; ++i) page += "<p>p" + std::to_string(i) + "</p>";
  Load(page, true);
  const String before = Html();
  ASSERT_TRUE(E->CaretStart());
  E->CaretEnd();
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"p99999");
  E->SetCarettoPoint(10, 300);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(Html(), before);
}

TEST_F(EditorTest, AWordWithoutEndStopsAtTheLineEnd) {
  // One word that cannot break: its line is the whole word, and the move ends there.
  const size_t n = 1 << 20;
  Load("<p>" + std::string(n, 'x') + "</p><p>next</p>", true);
  ASSERT_TRUE(E->CaretStart());
  TElement* start = E->Current();
  E->CaretNextWord();
  EXPECT_EQ(E->Current(), start);
  // Caret positions count from 1, so the place after the last of 1048576 characters is 1048577.
  EXPECT_EQ(E->Caret.CurrentChar, int32_t(n) + 1);
}

TEST_F(EditorTest, LongTable) {
  std::string page = "<table>";
  for (int i = 0; i < 100000; ++i) page += "<tr><td>r" + std::to_string(i) + "</td><td>x</td></tr>";
  page += "</table>";
  Load(page, true);
  const String before = Html();
  ASSERT_TRUE(E->CaretStart());
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"r0");
  E->CaretEnd();
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"x");
  E->CaretLastCell();
  E->CaretUp();
  E->SetCarettoPoint(20, 300);
  EXPECT_EQ(Html(), before);
}

TEST_F(EditorTest, ReadOnlyDocumentStaysTheSameUnderClicksAndMoves) {
  Load("<h1>Title</h1><p>one, two <b>three</b></p><table><tr><td></td><td>x</td></tr></table>"
       "<p></p><ul><li>item</li></ul><img style=\"width:20px;height:20px\">",
       true);
  const String before = Html();
  // Clicks a grid of 31 rows (y 0 to 390) by 9 columns (x 0 to 776), 279 points in all.
  for (int y = 0; y < 400; y += 13)
    for (int x = 0; x < 800; x += 97) E->SetCarettoPoint(float(x), float(y));
  EveryMove(*E);
  for (int i = 0; i < 50; ++i) E->CaretNext();
  for (int i = 0; i < 20; ++i) E->CaretDown();
  EXPECT_EQ(Html(), before);
}
