// Character positions of text elements: carets, characters under points, visible characters,
// words and paragraphs.
#include <gtest/gtest.h>

#include "layout/run_chain.h"
#include "selection_fixture.h"

using namespace qv;
using namespace qv::test;

TEST(TextPositions, CaretPointsOnWrappedLines) {
  // Lines of the 50 px box: "aaaaaa " (the space ends at 35) and "bbbbbb".
  auto d = Doc("<div id=t style='width:50px'>aaaaaa bbbbbb</div>");
  TTextElement* t = TextIn(*d, "t");
  ASSERT_NE(t, nullptr);
  struct {
    int32_t Char;
    bool AfterPrevious;
    float X, Y;
  } cases[] = {
      {1, false, 0, 0},     {3, false, 10, 0},  {8, false, 0, 12.5f},
      {8, true, 30, 0},     // at the start of the wrapped run: after the previous line's text
      {10, false, 10, 12.5f}, {14, false, 30, 12.5f},
      {100, false, 30, 12.5f},  // beyond the text: after the last character
      {-5, false, 0, 0},
  };
  for (const auto& c : cases) {
    rtl::TPointF p = t->CharPoint(c.Char, c.AfterPrevious);
    EXPECT_FLOAT_EQ(p.X, c.X) << c.Char << " " << c.AfterPrevious;
    EXPECT_FLOAT_EQ(p.Y, c.Y) << c.Char << " " << c.AfterPrevious;
  }
  EXPECT_EQ(t->CharAtPoint(12, 3), 3);
  EXPECT_EQ(t->CharAtPoint(3, 15), 8);
  EXPECT_EQ(t->CharAtPoint(45, 15), 0);  // right of the last run of the second line
}

TEST(TextPositions, NearestSpaceKeepsCharactersWhole) {
  // "ab", a surrogate pair, "cd": six code units of 5 px; and a letter with a combining mark.
  auto d = Doc("<div id=s>ab\xF0\x9F\x98\x80" "cd</div><div id=m>\xD8\xA8\xD9\x8E\xD8\xA8x</div>");
  TTextElement* s = TextIn(*d, "s");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->LineBlocks.Count(), 1);
  THtLineBlock* r = s->FirstRun();
  // Near every boundary across the run: the nearest one, but never between the two halves.
  EXPECT_EQ(s->NearestSpace(1, 5, r), 1);
  EXPECT_EQ(s->NearestSpace(7, 5, r), 2);
  EXPECT_EQ(s->NearestSpace(11, 5, r), 3);
  EXPECT_EQ(s->NearestSpace(26, 5, r), 6);
  EXPECT_EQ(s->NearestSpace(40, 5, r), 7);
  for (float x = 0; x <= 32; x += 0.5f) EXPECT_NE(s->NearestSpace(x, 5, r), 4) << x;
  TTextElement* m = TextIn(*d, "m");
  ASSERT_NE(m, nullptr);
  for (int32_t i = 0; i < m->LineBlocks.Count(); ++i)
    for (float x = -2; x <= 25; x += 0.5f) EXPECT_NE(m->NearestSpace(x, 5, m->LineBlocks.GetBlock(i)), 2) << x;
}

TEST(TextPositions, NearestSpaceInALongWordBisects) {
  std::string word(100000, 'w');
  auto d = Doc("<div id=w style='white-space:nowrap'>" + word + "</div>");
  TTextElement* w = TextIn(*d, "w");
  ASSERT_NE(w, nullptr);
  THtLineBlock* r = w->FirstRun();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(w->NearestSpace(5 * 5000 + 1, 5, r), 5001);
  EXPECT_EQ(w->NearestSpace(5 * 77777 + 3, 5, r), 77779);
}

TEST(TextPositions, VisibleCharactersSkipCollapsedWhiteSpace) {
  auto d = Doc("<div id=t>a   b</div>");
  TTextElement* t = TextIn(*d, "t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(U8(t->VisibleText()), "a b");
  EXPECT_EQ(t->VisibleLength(), 3);
  EXPECT_EQ(t->AbsolutePositionDelta(), 3);
  struct {
    int32_t Char, Visible;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}};
  for (const auto& c : cases) EXPECT_EQ(t->VisibleCharIndex(c.Char), c.Visible) << c.Char;
  EXPECT_EQ(t->CharIndex(3), 5);
  EXPECT_EQ(t->CharIndex(2), 2);
  EXPECT_EQ(t->CharIndex(9), 6);
  EXPECT_EQ(t->VisibleToCharIndex(3), 5);
  EXPECT_EQ(t->VisibleToCharIndex(9), 6);
  EXPECT_EQ(t->AbsoluteCharPosition(5), 2);
  EXPECT_EQ(t->LastChar(), 5);
  EXPECT_EQ(t->LastVisibleChar(), 5);
  EXPECT_EQ(t->CharBlock(4)->Start, 2);
  EXPECT_EQ(t->CharBlockIndex(4), 1);
}

TEST(TextPositions, LineStartsAndEndsAndNeighbours) {
  auto d = Doc("<div><span id=a>one</span> <span id=b>two</span><br><span id=c>three</span></div>");
  TTextElement* a = TextIn(*d, "a");
  TTextElement* b = TextIn(*d, "b");
  TTextElement* c = TextIn(*d, "c");
  EXPECT_TRUE(a->IsLineStart());
  EXPECT_FALSE(b->IsLineStart());
  EXPECT_TRUE(b->IsLineEnd());  // a line break follows
  EXPECT_TRUE(c->IsLineStart());
  EXPECT_FALSE(a->IsLineEnd());
  EXPECT_EQ(a->NextTextElement() != nullptr, true);
  EXPECT_EQ(c->PreviousTextElement()->Flags.Contains(efLineBreak), true);
  EXPECT_TRUE(b->IsNext(a) == false);  // a blank text stands between them
  EXPECT_TRUE(static_cast<TTextElement*>(a->NextTextElement())->IsNext(a));
}

TEST(TextPositions, WordSelection) {
  auto d = Doc("<div id=ab>a b</div><div id=w>foo<b id=bb>bar</b> baz</div>");
  TTextElement* ab = TextIn(*d, "ab");
  TDocSelection& sel = *d->Selection;
  ab->SelectWordAt(2);  // the space
  EXPECT_TRUE(sel.Empty());
  ab->SelectWordAt(1);
  EXPECT_EQ(sel.StartElement(), ab);
  EXPECT_EQ(sel.StartPos, 1);
  EXPECT_EQ(sel.EndElement(), ab);
  EXPECT_EQ(sel.EndPos, 2);
  // A word whose second half is bold is selected whole from either half; the end is found at
  // the separator that follows, at the start of the text after the bold element.
  TTextElement* foo = TextIn(*d, "w");
  TTextElement* bar = TextIn(*d, "bb");
  auto* baz = static_cast<TTextElement*>(ById(*d, "bb")->Next());
  ASSERT_TRUE(baz && baz->IsText());
  for (TTextElement* t : {foo, bar}) {
    sel.Clear();
    t->SelectWordAt(2);
    EXPECT_EQ(sel.StartElement(), foo);
    EXPECT_EQ(sel.StartPos, 1);
    EXPECT_EQ(sel.EndElement(), baz);
    EXPECT_EQ(sel.EndPos, 1);
    EXPECT_EQ(U8(d->GetSelectedText()), "foobar");
  }
  EXPECT_EQ(U8(foo->GetWordAt(1)), "foobar");
  EXPECT_EQ(U8(bar->GetWordAt(1)), "foobar");
}

TEST(TextPositions, WordInSelection) {
  auto d = Doc("<div><span id=h>hello</span> <span id=w>world</span></div>");
  TTextElement* h = TextIn(*d, "h");
  TTextElement* w = TextIn(*d, "w");
  Select(*d, h, 1, h, 6);
  THtWord wh, ww;
  ASSERT_TRUE(RunGetWord(h->FirstRun(), wh));
  ASSERT_TRUE(RunGetWord(w->FirstRun(), ww));
  EXPECT_TRUE(wh.InSelection());
  EXPECT_FALSE(ww.InSelection());
  EXPECT_EQ(wh.AbsoluteStart(), 1);
  EXPECT_EQ(ww.AbsoluteStart(), 7);  // "hello" and the blank before it
  EXPECT_EQ(ww.AbsoluteEnd(), 11);
  ww.Select();
  EXPECT_EQ(U8(d->GetSelectedText()), "world");
}

TEST(TextPositions, SelectParaInACellTakesTheCellOnly) {
  RegisterTestTables();
  auto d = Doc("<p id=before>before</p><table><tr><td id=c1>one <b>two</b></td><td id=c2>three</td></tr></table>");
  TextIn(*d, "c1")->SelectPara();
  TDocSelection& sel = *d->Selection;
  EXPECT_FALSE(sel.CellMode);
  EXPECT_EQ(sel.StartElement(), TextIn(*d, "c1"));
  EXPECT_EQ(U8(d->GetSelectedText()), "one two");
  TextIn(*d, "before")->SelectPara();
  EXPECT_EQ(U8(d->GetSelectedText()), "before");
}
