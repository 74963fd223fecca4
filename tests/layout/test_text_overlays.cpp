// The overlays painted with text: the selection background under the selected characters, the
// search matches, the blended selection collected into rows, and the marks under misspelt words.
// Fixed metrics: every character 5 px wide, lines 12.5 px tall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/colour_values.h"
#include "selection_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

std::vector<std::string> Repaint(THtDocument& D) {
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(D, C, TPaintOptions());
  std::vector<std::string> r = RecLog();
  RecLog().clear();
  return r;
}

std::vector<std::string> With(const std::vector<std::string>& L, const std::string& S) {
  std::vector<std::string> r;
  for (const auto& l : L)
    if (l.find(S) != std::string::npos) r.push_back(l);
  return r;
}

int Find(const std::vector<std::string>& L, const std::string& S) {
  for (size_t i = 0; i < L.size(); ++i)
    if (L[i].find(S) != std::string::npos) return int(i);
  return -1;
}

std::string Dump(const std::vector<std::string>& L) {
  std::string s;
  for (const auto& l : L) s += l + "\n";
  return s;
}

std::string HexColor(uint32_t C) {
  char b[16];
  snprintf(b, sizeof b, "%08X", C);
  return b;
}

std::string Selection() { return "FillPath " + HexColor(ParseColor(u"highlight") & 0x40FFFFFFu); }

}  // namespace

TEST(TextOverlays, SelectionFillsTheSelectedCharactersUnderTheText) {
  auto d = Doc("<p id=p>abcdef</p><p id=q>xyz</p>");
  TTextElement* t = TextIn(*d, "p");
  Select(*d, t, 2, t, 5);  // "bcd"
  auto L = Repaint(*d);
  auto fills = With(L, Selection());
  ASSERT_EQ(fills.size(), 1u) << Dump(L);
  // Characters 2..4 of the first line: x 5..20, the whole line's height.
  EXPECT_NE(fills[0].find("M5,0 L20,0 L20,12.5 L5,12.5"), std::string::npos) << fills[0];
  EXPECT_LT(Find(L, Selection()), Find(L, "DrawString abcdef")) << Dump(L);

  // Over two paragraphs: the rest of the first line from "c", the second from its start.
  Select(*d, t, 3, TextIn(*d, "q"), 3);
  fills = With(Repaint(*d), Selection());
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_NE(fills[0].find("M10,0 L30,0"), std::string::npos) << fills[0];
  EXPECT_NE(fills[1].find("M0,12.5 L10,12.5"), std::string::npos) << fills[1];

  d->HideSelection = true;
  EXPECT_TRUE(With(Repaint(*d), Selection()).empty());
  d->HideSelection = false;
  d->Selection->Clear();
  EXPECT_TRUE(With(Repaint(*d), Selection()).empty());
}

TEST(TextOverlays, BlendedSelectionIsOneFillPerRow) {
  auto d = Doc("<p id=p>ab <b>cd</b> ef</p><p id=q>xyz</p>");
  d->BlendedSelection = true;
  Select(*d, TextIn(*d, "p"), 2, TextIn(*d, "q"), 2);
  auto L = Repaint(*d);
  auto fills = With(L, Selection());
  // Three text elements on the first row, one on the second: two rows.
  ASSERT_EQ(fills.size(), 2u) << Dump(L);
  EXPECT_NE(fills[0].find("M5,0 L40,0 L40,12.5 L5,12.5"), std::string::npos) << fills[0];
  EXPECT_NE(fills[1].find("M0,12.5 L5,12.5"), std::string::npos) << fills[1];
  EXPECT_TRUE(d->SelectionRects.empty());
  // The blend lies over the text.
  EXPECT_GT(Find(L, Selection()), Find(L, "DrawString xyz")) << Dump(L);
}

TEST(TextOverlays, RowsKeepReadingOrder) {
  THtDocument d;
  d.AddSelectionRect(rtl::TRectF(50, 20, 60, 30));  // second row
  d.AddSelectionRect(rtl::TRectF(0, 20, 40, 30));   // same row, left of it
  d.AddSelectionRect(rtl::TRectF(0, 0, 10, 10));    // first row
  d.AddSelectionRect(rtl::TRectF(20, 0, 30, 10));
  ASSERT_EQ(d.SelectionRects.size(), 4u);
  const float lefts[] = {0, 20, 0, 50}, tops[] = {0, 0, 20, 20};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.SelectionRects[i].Left, lefts[i]) << i;
    EXPECT_EQ(d.SelectionRects[i].Top, tops[i]) << i;
  }
}

TEST(TextOverlays, SearchMatchesAreHighlightedInEveryRunTheyMeet) {
  auto d = Doc("<p>xAbcx abc</p>");
  d->SetHighlightText(u"ABC");
  EXPECT_EQ(d->HighlightText, u"abc");
  auto L = Repaint(*d);
  auto fills = With(L, "FillPath FFFFEF80");
  ASSERT_EQ(fills.size(), 2u) << Dump(L);
  EXPECT_NE(fills[0].find("M5,0 L21,0"), std::string::npos) << fills[0];   // "Abc" inside the word
  EXPECT_NE(fills[1].find("M30,0 L47,0"), std::string::npos) << fills[1];  // to the end of its run
  EXPECT_LT(Find(L, "FillPath FFFFEF80"), Find(L, "DrawString")) << Dump(L);
  // A match over three runs ("x", the blank, "a") fills a part of each.
  d->SetHighlightText(u"x a");
  fills = With(Repaint(*d), "FillPath FFFFEF80");
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_NE(fills[0].find("M20,0 L27,0"), std::string::npos) << fills[0];
  EXPECT_NE(fills[2].find("M30,0 L36,0"), std::string::npos) << fills[2];
  d->SetHighlightText(u"");
  EXPECT_TRUE(With(Repaint(*d), "FFFFEF80").empty());
}

TEST(TextOverlays, MisspeltRunsGetAWavyMarkOnlyWhenChecking) {
  auto d = Doc("<p id=p>wrnog word</p><p id=q style='opacity:0'>wrnog</p>");
  for (const char* id : {"p", "q"}) TextIn(*d, id)->LineBlocks.GetBlock(0)->Flags.Include(trfSpellIncorrect);
  EXPECT_TRUE(With(Repaint(*d), "DrawPath FFFF0000").empty());
  d->SpellChecking = true;
  auto L = Repaint(*d);
  auto marks = With(L, "DrawPath FFFF0000");
  ASSERT_EQ(marks.size(), 1u) << Dump(L);  // none under the transparent paragraph
  // Under the run, half a pixel off its bottom edge (12.5), 25 px long.
  EXPECT_NE(marks[0].find(" w0.5 M0,13.5 "), std::string::npos) << marks[0];
  EXPECT_NE(marks[0].find("L25,11.5 "), std::string::npos) << marks[0];
}
