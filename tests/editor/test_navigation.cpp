// The caret's moves: document start and end, characters over surrogate pairs, words, lines at
// the remembered column, line ends, paragraphs and table cells.
#include <gtest/gtest.h>

#include "editor_test_support.h"

using namespace qv;
using namespace qv::test;

// Loads small HTML pages, puts the caret at a known place, makes one or more moves and checks the
// text element and CurrentChar it ends on. CurrentChar counts UTF-16 units from 1 and names the
// place before that unit, so a text of n units ends at n + 1. Moves start where the last one
// stopped, so the calls within a test depend on their order. The function here makes LeakSanitizer
// ignore leaks that come through fontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

TEST_F(EditorTest, StartSkipsPositionedAndFloatedBoxes) {
  // Both boxes out of the flow come first in the source, so taking the first text of the document
  // would give "placed" instead of "flow".
  Load("<div style=\"position:absolute;top:200px\">placed</div><div style=\"float:left\">floated</div>"
       "<p>flow</p>");
  ASSERT_TRUE(E->CaretStart());
  EXPECT_EQ(E->Current(), Text(u"flow"));
  EXPECT_EQ(E->Caret.CurrentChar, 1);
}

TEST_F(EditorTest, EndStaysInTheNormalFlow) {
  Load("<p>first</p><p>last</p><div style=\"position:absolute;top:0\">placed</div>");
  E->CaretStart();
  E->CaretEnd();
  EXPECT_EQ(E->Current(), Text(u"last"));
  EXPECT_EQ(E->Caret.CurrentChar, 5);
  // From inside the positioned box as well.
  ASSERT_TRUE(E->CarettoElement(Text(u"placed"), 1, true, false));
  E->CaretEnd();
  EXPECT_EQ(E->Current(), Text(u"last"));
}

TEST_F(EditorTest, NextAndPreviousPassAPairAsOneCharacter) {
  // The four bytes are one character above U+FFFF, two UTF-16 units: a is at 1, the pair at 2 and
  // 3, b at 4. The literal is split because \x80b would be read as one longer hex escape.
  Load("<p>a\xF0\x9F\x98\x80" "b</p>");
  TTextElement* t = Text(u"a");
  ASSERT_TRUE(E->CarettoElement(t, 2, true, false));
  EXPECT_TRUE(E->CaretNext());
  EXPECT_EQ(E->Caret.CurrentChar, 4);
  EXPECT_TRUE(E->CaretPrevious());
  EXPECT_EQ(E->Caret.CurrentChar, 2);
}

TEST_F(EditorTest, CharacterWalksVisitEveryPositionBothWays) {
  Load("<p>ab <i>cd</i></p><p>ef</p>");
  E->CaretStart();
  std::vector<std::pair<TElement*, int32_t>> forward{{E->Current(), E->Caret.CurrentChar}};
  while (E->CaretNext()) forward.emplace_back(E->Current(), E->Caret.CurrentChar);
  // a b space c d | e f: each caret stop once, the two paragraphs joined by one step.
  ASSERT_GE(forward.size(), 8u);
  EXPECT_EQ(forward.back().first, Text(u"ef"));
  EXPECT_EQ(forward.back().second, 3);
  std::vector<std::pair<TElement*, int32_t>> backward{{E->Current(), E->Caret.CurrentChar}};
  while (E->CaretPrevious()) backward.emplace_back(E->Current(), E->Caret.CurrentChar);
  EXPECT_EQ(backward.back().first, Text(u"ab "));
  EXPECT_EQ(backward.back().second, 1);
  // The backward walk starts on the last forward stop, so equal counts mean that neither direction
  // skips or repeats a stop the other makes.
  EXPECT_EQ(forward.size(), backward.size());
}

TEST_F(EditorTest, WordMovesStopBeforeTheSecondWord) {
  Load("<p>one, two</p>");
  TTextElement* t = Text(u"one");
  E->CaretStart();
  E->CaretNextWord();
  EXPECT_EQ(E->Current(), t);
  // In "one, two" the comma is at 4, the space at 5 and the t at 6: the move passes punctuation
  // and space together.
  EXPECT_EQ(E->Caret.CurrentChar, 6);
  ASSERT_TRUE(E->CarettoElement(t, 9, true, false));
  E->CaretPreviousWord();
  EXPECT_EQ(E->Caret.CurrentChar, 6);
  E->CaretPreviousWord();
  EXPECT_EQ(E->Caret.CurrentChar, 1);
}

TEST_F(EditorTest, WordMovesEndAtTheLineEndAndGoOnFromThere) {
  Load("<p>one</p><p>two three</p>");
  E->CaretStart();
  struct {
    const char16_t* Part;
    // A paragraph's end is a stop of its own: from "one" the caret halts at 4 before it enters
    // "two three", whose second word starts at 5 and whose end is 10.
    int32_t Pos;
  } stops[] = {{u"one", 4}, {u"two", 1}, {u"two", 5}, {u"two", 10}};
  for (const auto& s : stops) {
    E->CaretNextWord();
    EXPECT_EQ(E->Current(), Text(s.Part));
    EXPECT_EQ(E->Caret.CurrentChar, s.Pos);
  }
}

TEST_F(EditorTest, DownKeepsTheColumnThroughShortLines) {
  Load("<p style=\"font-family:monospace\">a long first line of text</p><p>ab</p>"
       "<p style=\"font-family:monospace\">another long line of text</p>");
  TTextElement* first = Text(u"a long");
  TTextElement* last = Text(u"another");
  ASSERT_TRUE(E->CarettoElement(first, 15, true, false));
  const float column = E->Caret.X;
  EXPECT_TRUE(E->CaretDown());
  EXPECT_EQ(E->Current(), Text(u"ab"));
  EXPECT_TRUE(E->CaretDown());
  EXPECT_EQ(E->Current(), last);
  // The column comes from the first line, not from "ab", where the caret had to stand further
  // left. Taking it anew on each line would lose it here.
  EXPECT_NEAR(E->Caret.X, column, 10);
  EXPECT_TRUE(E->CaretUp());
  EXPECT_TRUE(E->CaretUp());
  EXPECT_EQ(E->Current(), first);
  EXPECT_EQ(E->Caret.CurrentChar, 15);
}

TEST_F(EditorTest, LineStartAndEnd) {
  Load("<p>one <b>two</b> three</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"two"), 2, true, false));
  E->CaretLineStart();
  EXPECT_EQ(E->Current(), Text(u"one"));
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  E->CaretLineEnd();
  EXPECT_EQ(E->Current(), Text(u" three"));
  EXPECT_EQ(E->Caret.CurrentChar, 7);
  EXPECT_TRUE(E->LineEndFlag);
}

TEST_F(EditorTest, ParagraphStartAndEndGoOnToTheNeighbours) {
  Load("<p>first <b>para</b></p><p>second para</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"second"), 4, true, false));
  E->CaretParaStart();
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  EXPECT_EQ(E->Current(), Text(u"second"));
  // The caret is already at its paragraph's start, so the same call now goes to the start of the
  // one before. CaretParaEnd below does likewise at an end.
  E->CaretParaStart();
  EXPECT_EQ(E->Current(), Text(u"first"));
  E->CaretParaEnd();
  EXPECT_EQ(E->Current(), Text(u"para"));
  EXPECT_EQ(E->Caret.CurrentChar, 5);
  E->CaretParaEnd();
  EXPECT_EQ(E->Current(), Text(u"second"));
  EXPECT_EQ(E->Caret.CurrentChar, 12);
}

TEST_F(EditorTest, CellMovesFollowTheTable) {
  Load("<table><tr><td>a1</td><td>b1</td><td>c1</td></tr><tr><td>a2</td><td>b2</td><td>c2</td></tr></table>"
       "<p>after</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"b1"), 2, true, false));
  E->CaretNextCell();
  EXPECT_EQ(E->Current(), Text(u"c1"));
  E->CaretPreviousCell();
  EXPECT_EQ(E->Current(), Text(u"b1"));
  // Last and first cell are those of the caret's row: c1 and a1, not c2 at the table's end.
  E->CaretLastCell();
  EXPECT_EQ(E->Current(), Text(u"c1"));
  E->CaretFirstCell();
  EXPECT_EQ(E->Current(), Text(u"a1"));
  EXPECT_TRUE(E->CaretDown());
  EXPECT_EQ(E->Current(), Text(u"a2"));
  EXPECT_TRUE(E->CaretDown());
  EXPECT_EQ(E->Current(), Text(u"after"));
  EXPECT_TRUE(E->CaretUp());
  EXPECT_EQ(E->Current(), Text(u"a2"));
}

TEST_F(EditorTest, DownGoesOnIntoTheNextColumnOfAPageLaidOutInATable) {
  // The page's text goes on in the second cell of the table's only row: a walk down reaches it.
  Load("<table><tr><td>left one<br>left two</td><td><table><tr><td>right one</td></tr></table>right two</td></tr>"
       "</table>",
       true);
  const String before = Html();
  ASSERT_TRUE(E->CarettoElement(Text(u"left two"), 1, true, false));
  EXPECT_TRUE(E->CaretDown());
  EXPECT_EQ(E->Current(), Text(u"right one"));
  EXPECT_TRUE(E->CaretDown());
  EXPECT_EQ(E->Current(), Text(u"right two"));
  EXPECT_EQ(Html(), before);
}

TEST_F(EditorTest, MovesPastATableEndCreateNothingWhenReadOnly) {
  const std::string page = "<p>before</p><table><tr><td>only</td></tr></table>";
  for (bool readOnly : {true, false}) {
    for (bool down : {false, true}) {
      Load(page, readOnly);
      const String before = Html();
      ASSERT_TRUE(E->CarettoElement(Text(u"only"), down ? 1 : 5, true, false));
      // Running out of text returns false in both modes, but an editable page also gains a
      // paragraph holding a no-break space, with the caret in it. So false doesn't mean that the
      // caret or the document stayed as it was.
      EXPECT_FALSE(down ? E->CaretDown() : E->CaretNext());
      if (readOnly) {
        EXPECT_EQ(Html(), before);
        EXPECT_EQ(E->Current(), Text(u"only"));
      } else {
        EXPECT_NE(Html(), before);
        EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"\u00A0");
      }
    }
  }
}

TEST_F(EditorTest, CharacterAndWordAtTheCaret) {
  Load("<p>hello world</p>");
  TTextElement* t = Text(u"hello");
  ASSERT_TRUE(E->CarettoElement(t, 7, true, false));
  EXPECT_EQ(E->CharAtCursor(), u'w');
  EXPECT_EQ(E->WordAtCursor(), u"world");
  ASSERT_TRUE(E->CarettoElement(t, 12, true, false));
  // Position 12 is behind the last of 11 characters, where there is none to return, so the result
  // is 0.
  EXPECT_EQ(E->CharAtCursor(), 0);
  // The word under a point of the view.
  const rtl::TPointF p = PointOf(t, 3);
  TElement* at = nullptr;
  int32_t pos = 0;
  EXPECT_EQ(E->WordAt(p.X, p.Y, at, pos), u"hello");
  EXPECT_EQ(at, t);
  EXPECT_EQ(pos, 3);
}
