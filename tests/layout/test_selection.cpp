// The selection model: order of the ends, cell selections (rows, columns, spans, nested tables,
// whole tables), saving and restoring across positions, selecting everything, replacing text,
// the touch markers, and the counts of selected characters and fonts.
#include <gtest/gtest.h>

#include "layout/run_chain.h"
#include "selection_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// SetUp runs before every test of this fixture, so the registration of the table elements is
// repeated within one process and has to stand that.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestTables(); }
};

// The grid has three columns. In the first row b covers columns 1 and 2; in the second row c, d
// and e take one each, so b and e end at the same right edge.
const char* kTable =
    "<table id=t><tr id=r0><td id=a>a1</td><td id=b colspan=2>b1</td></tr>"
    "<tr id=r1><td id=c>c1</td><td id=d>d1</td><td id=e>e1</td></tr></table><p id=after>after</p>";

}  // namespace

// Text positions count from 1 and lie before the character of that number, so the end of a text is
// its length plus 1. Equal positions in one element select nothing.
TEST_F(SelectionTest, EmptyInvertedAndTheEndsInOrder) {
  auto d = Doc("<p id=p>abcdef</p><p id=q>ghi</p>");
  TTextElement* p = TextIn(*d, "p");
  TTextElement* q = TextIn(*d, "q");
  TDocSelection& sel = *d->Selection;
  EXPECT_TRUE(sel.Empty());
  Select(*d, p, 3, p, 3);
  EXPECT_TRUE(sel.Empty());
  EXPECT_FALSE(sel.Inverted());
  EXPECT_EQ(d->GetSelectedText(), u"");
  // The ends stay as they were set, with the start behind the end; the Real accessors give them in
  // document order. From 2 up to 5 in "abcdef" are the characters 2, 3 and 4, "bcd".
  Select(*d, p, 5, p, 2);
  EXPECT_TRUE(sel.Inverted());
  EXPECT_EQ(sel.RealStartPos(), 2);
  EXPECT_EQ(sel.RealEndPos(), 5);
  EXPECT_EQ(U8(d->GetSelectedText()), "bcd");
  // The start is in the later paragraph. In document order the selection runs from position 5 of
  // "abcdef", giving "ef", to position 2 of "ghi", giving "g", with a line feed for the paragraph
  // break.
  Select(*d, q, 2, p, 5);
  EXPECT_TRUE(sel.Inverted());
  EXPECT_EQ(sel.RealStartElement(), p);
  EXPECT_EQ(sel.RealEndElement(), q);
  EXPECT_EQ(U8(d->GetSelectedText()), "ef\ng");
  // Swapping the ends changes only their direction, so the text has to be the same as before.
  sel.Invert();
  EXPECT_FALSE(sel.Inverted());
  EXPECT_EQ(U8(d->GetSelectedText()), "ef\ng");
  EXPECT_TRUE(sel.PartiallyInSelection(ById(*d, "p")));
  EXPECT_FALSE(sel.FullSelected(ById(*d, "p")));
  EXPECT_FALSE(sel.InSelection(ById(*d, "p")));  // the paragraph starts before the selection
  sel.Clear();
  EXPECT_TRUE(sel.Empty());
  EXPECT_EQ(sel.StartElement(), nullptr);
}

TEST_F(SelectionTest, EndsInTwoCellsSelectCells) {
  auto d = Doc(kTable);
  TDocSelection& sel = *d->Selection;
  Select(*d, TextIn(*d, "a"), 2, TextIn(*d, "d"), 1);
  EXPECT_TRUE(sel.CellMode);
  EXPECT_TRUE(sel.SingleTable);
  EXPECT_EQ(sel.StartElement(), ById(*d, "a"));
  EXPECT_EQ(sel.EndElement(), ById(*d, "d"));
  // The character positions 2 and 1 are gone: once the ends are cells, 0 and 1 stand for the start
  // and the end of whole cells.
  EXPECT_EQ(sel.StartPos, 0);
  EXPECT_EQ(sel.EndPos, 1);
  // The rectangle runs from a, row 0 column 0, to d, row 1 column 1. Cell b is in it because it
  // begins in column 1, though it reaches into column 2; e begins in column 2 and stays out. Both
  // rows count as selected even so.
  EXPECT_EQ(sel.SelectedRows(), 2);
  EXPECT_EQ(sel.SelectedCols(), 2);
  EXPECT_EQ(sel.SelectedTable(), ById(*d, "t"));
  struct {
    const char* Id;
    bool In;
  } cases[] = {{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", false},
               {"r0", true}, {"r1", true}, {"t", false}, {"after", false}};
  for (const auto& c : cases) EXPECT_EQ(sel.InSelection(ById(*d, c.Id)), c.In) << c.Id;
  EXPECT_TRUE(sel.InSelection(TextIn(*d, "c")));
  EXPECT_FALSE(sel.InSelection(TextIn(*d, "e")));
  // Cells of a row are joined by a space and rows by a line feed.
  EXPECT_EQ(U8(d->GetSelectedText()), "a1 b1\nc1 d1");
  // The column span of the end cell counts.
  Select(*d, TextIn(*d, "a"), 1, TextIn(*d, "b"), 2);
  // Cell b covers columns 1 and 2, so the selection from a to b is three columns wide with only
  // two cells.
  EXPECT_EQ(sel.SelectedRows(), 1);
  EXPECT_EQ(sel.SelectedCols(), 3);
  // Both ends in one cell while in cell mode: that cell alone, not empty.
  sel.SetEndElement(TextIn(*d, "a"));
  EXPECT_EQ(sel.StartElement(), ById(*d, "a"));
  EXPECT_EQ(sel.EndElement(), ById(*d, "a"));
  EXPECT_FALSE(sel.Empty());
  EXPECT_EQ(sel.SelectedCols(), 1);
  EXPECT_EQ(sel.TopCell(), ById(*d, "a"));
}

// A table counts as selected only if the rectangle covers all its rows and columns. From a to e it
// does; from a to d column 2 is missing, and from b to e column 0 is, although the last cell is
// reached.
TEST_F(SelectionTest, AWholeTableOnlyFromTheFirstCellToTheLastRowAndColumn) {
  auto d = Doc(kTable);
  TDocSelection& sel = *d->Selection;
  TElement* t = ById(*d, "t");
  Select(*d, TextIn(*d, "a"), 1, TextIn(*d, "e"), 3);
  EXPECT_TRUE(sel.InSelection(t));
  EXPECT_TRUE(sel.FullSelected(t));
  Select(*d, TextIn(*d, "a"), 1, TextIn(*d, "d"), 3);
  EXPECT_FALSE(sel.InSelection(t));
  EXPECT_TRUE(sel.PartiallyInSelection(t));
  Select(*d, TextIn(*d, "b"), 1, TextIn(*d, "e"), 3);
  EXPECT_FALSE(sel.InSelection(t));
  EXPECT_EQ(sel.FirstCell(), ById(*d, "b"));
  EXPECT_EQ(sel.LastCell(), ById(*d, "e"));
}

// The two texts share only the outer table, so the inner end is raised to x, the outer cell that
// holds the inner table. Both ends are then cells of one table, which rows and columns can be
// counted in.
TEST_F(SelectionTest, ACellOfANestedTableStandsForItsOuterCell) {
  auto d = Doc(
      "<table id=outer><tr><td id=x><table id=inner><tr><td id=y>inner</td></tr></table></td>"
      "<td id=z>outer</td></tr></table>");
  TDocSelection& sel = *d->Selection;
  Select(*d, TextIn(*d, "y"), 2, TextIn(*d, "z"), 3);
  EXPECT_TRUE(sel.CellMode);
  EXPECT_TRUE(sel.SingleTable);
  EXPECT_EQ(sel.StartElement(), ById(*d, "x"));
  EXPECT_EQ(sel.EndElement(), ById(*d, "z"));
  EXPECT_EQ(sel.SelectedTable(), ById(*d, "outer"));
  // The other way round too.
  Select(*d, TextIn(*d, "z"), 2, TextIn(*d, "y"), 3);
  // Raising an end does not sort the pair: the selection began in z, so z stays the start although
  // x comes first in the document.
  EXPECT_EQ(sel.StartElement(), ById(*d, "z"));
  EXPECT_EQ(sel.EndElement(), ById(*d, "x"));
}

TEST_F(SelectionTest, SaveAndRestoreGiveTheSameEnds) {
  auto d = Doc("<p id=p>abc <b>def</b></p><p id=q>ghi jkl</p><img id=i style='width:5px;height:5px'><p id=r>end</p>");
  TDocSelection& sel = *d->Selection;
  // The cases cover an end in another paragraph, an end after the last character ("ghi jkl" has 7,
  // so position 8), and a selection across a picture, which saving and restoring have to count
  // alike.
  struct {
    TTextElement* S;
    int32_t SP;
    TTextElement* E;
    int32_t EP;
  } cases[] = {
      {TextIn(*d, "p"), 2, TextIn(*d, "q"), 3},
      {TextIn(*d, "q"), 1, TextIn(*d, "q"), 8},
      {TextIn(*d, "p"), 1, TextIn(*d, "r"), 4},
  };
  for (const auto& c : cases) {
    Select(*d, c.S, c.SP, c.E, c.EP);
    const std::string text = U8(d->GetSelectedText());
    sel.SaveSelection();
    // Clearing in between makes sure that the ends come back from the saved positions alone.
    sel.Clear();
    sel.RestoreSelection();
    EXPECT_EQ(sel.StartElement(), c.S);
    EXPECT_EQ(sel.StartPos, c.SP);
    EXPECT_EQ(sel.EndElement(), c.E);
    EXPECT_EQ(sel.EndPos, c.EP);
    EXPECT_EQ(U8(d->GetSelectedText()), text);
  }
  // Saved positions beyond the end restore to the end; a negative one clears.
  Select(*d, TextIn(*d, "q"), 5, TextIn(*d, "r"), 2);
  sel.SaveSelection();
  // The saved end is moved far past the document, so the restored selection reaches to the end of
  // "end" instead of stopping after its first letter.
  sel.FSavedEnd = 1000000;
  sel.RestoreSelection();
  EXPECT_EQ(U8(d->GetSelectedText()), "jkl\nend");
  // The too large end is still stored here, so a negative start alone is enough to clear the
  // selection.
  sel.FSavedStart = -1;
  sel.RestoreSelection();
  EXPECT_TRUE(sel.Empty());
}

TEST_F(SelectionTest, SaveAndRestoreACellSelection) {
  auto d = Doc(kTable);
  TDocSelection& sel = *d->Selection;
  Select(*d, TextIn(*d, "a"), 2, TextIn(*d, "d"), 1);
  sel.SaveSelection();
  sel.Clear();
  sel.RestoreSelection();
  // The saved form has to bring back the cell mode too, not just two places in the text.
  EXPECT_TRUE(sel.CellMode);
  EXPECT_EQ(sel.StartElement(), ById(*d, "a"));
  EXPECT_EQ(sel.EndElement(), ById(*d, "d"));
}

TEST_F(SelectionTest, SelectAllAndShrinkToText) {
  auto d = Doc("<div><p id=p>one</p><p id=q>two <i>three</i></p></div>");
  TDocSelection& sel = *d->Selection;
  sel.SelectAll();
  EXPECT_TRUE(sel.AllSelected());
  // The italic element is inline, so its text follows "two " on the same line; only the paragraphs
  // are divided by a line feed.
  EXPECT_EQ(U8(d->GetSelectedText()), "one\ntwo three");
  Select(*d, TextIn(*d, "p"), 2, TextIn(*d, "q"), 2);
  EXPECT_FALSE(sel.AllSelected());
  // Both ends on the body: the whole body's text.
  sel.Clear();
  // Ends on an element instead of a text use 0 for its start and 1 for its end, as with cells.
  // ShrinktoText then moves them inward to the first and the last text.
  sel.StartPos = 0;
  sel.SetStartElement(d->BodyElement);
  sel.EndPos = 1;
  sel.SetEndElement(d->BodyElement);
  sel.ShrinktoText();
  EXPECT_TRUE(sel.StartElement()->IsText());
  EXPECT_TRUE(sel.EndElement()->IsText());
  EXPECT_EQ(U8(d->GetSelectedText()), "one\ntwo three");
}

TEST_F(SelectionTest, TextIsReplacedInsideOneElementOnly) {
  auto d = Doc("<p id=p>hello world</p><p id=q>other</p>");
  TDocSelection& sel = *d->Selection;
  TTextElement* p = TextIn(*d, "p");
  // In "hello world" the word "world" begins at position 7 and ends at 12, one past its last
  // character.
  Select(*d, p, 7, p, 12);
  sel.SetText(u"there");
  EXPECT_EQ(U8(p->Content()), "hello there");
  Select(*d, p, 1, TextIn(*d, "q"), 3);
  // With the ends in two elements SetText changes neither of them, which the next two checks
  // confirm.
  sel.SetText(u"x");
  EXPECT_EQ(U8(p->Content()), "hello there");
  EXPECT_EQ(U8(TextIn(*d, "q")->Content()), "other");
  // Position 2 lies inside "hello", so that whole word is replaced. The selection that was still
  // set from the step before is empty afterwards.
  p->ReplaceWordAt(2, u"bye");
  EXPECT_EQ(U8(p->Content()), "bye there");
  EXPECT_TRUE(sel.Empty());
}

TEST_F(SelectionTest, TouchMarkersWithinReachOfTheScale) {
  auto d = Doc("<p id=p>abc</p>");
  TDocSelection& sel = *d->Selection;
  Select(*d, TextIn(*d, "p"), 1, TextIn(*d, "p"), 3);
  // The marker points are set by hand because nothing is painted here.
  sel.LeftPoint = rtl::TPointF(10, 10);
  sel.RightPoint = rtl::TPointF(100, 50);
  // AtPoint reports through this argument which marker was hit; starting with true shows that the
  // right marker really writes false.
  bool left = true;
  EXPECT_TRUE(sel.AtPoint(120, 50, left));
  EXPECT_FALSE(left);
  EXPECT_TRUE(sel.AtPoint(10, 30, left));
  EXPECT_TRUE(left);
  d->SceneScale = 2;  // 15 px of reach
  // The reach shrinks as the scale grows: 20 px from the right marker is a hit at scale 1 and a
  // miss at scale 2, where 10 px still hits.
  EXPECT_FALSE(sel.AtPoint(120, 50, left));
  EXPECT_TRUE(sel.AtPoint(110, 50, left));
  // Markers on one line: anywhere between them near that line.
  d->SceneScale = 1;
  sel.RightPoint = rtl::TPointF(100, 10);
  // With both markers at height 10, the nearer one is reported: x = 30 belongs to the left marker
  // at 10, x = 80 to the right one at 100. A point 35 px below the line is too far away.
  EXPECT_TRUE(sel.AtPoint(30, 25, left));
  EXPECT_TRUE(left);
  EXPECT_TRUE(sel.AtPoint(80, 0, left));
  EXPECT_FALSE(left);
  EXPECT_FALSE(sel.AtPoint(80, 45, left));
  sel.Clear();
  // The marker points are still set, but an empty selection has no markers to hit.
  EXPECT_FALSE(sel.AtPoint(80, 10, left));
}

TEST_F(SelectionTest, VisibleLengthAndFonts) {
  auto d = Doc("<p id=p>a   b</p><p><b id=b>abc</b>de<span id=s style='font-family:serif'>fg</span></p>");
  TDocSelection& sel = *d->Selection;
  Select(*d, TextIn(*d, "p"), 1, TextIn(*d, "p"), 6);
  // The source holds five characters, but the run of three spaces shows as one, so three are
  // visible.
  EXPECT_EQ(sel.VisibleLength(), 3);
  EXPECT_EQ(sel.SelectedFontCount(), 1);
  // The cast relies on the markup: the text "de" directly follows the b element, so its next
  // sibling is a text element.
  TTextElement* de = static_cast<TTextElement*>(ById(*d, "b")->Next());
  Select(*d, TextIn(*d, "b"), 2, de, 2);
  EXPECT_EQ(sel.VisibleLength(), 3);  // "bc" and "d"
  Select(*d, TextIn(*d, "b"), 2, TextIn(*d, "s"), 3);
  EXPECT_EQ(sel.VisibleLength(), 6);
  // Bold and plain text of the same family count as one font; the serif span adds the second.
  EXPECT_EQ(sel.SelectedFontCount(), 2);
  EXPECT_EQ(sel.AbsoluteStart(), 5);  // after "a b" (3) and "a" (1) of the second paragraph
  // The six visible characters "bcdefg" follow the start at 5, so the end is 11. The paragraph
  // break is not counted.
  EXPECT_EQ(sel.AbsoluteEnd(), 11);
}

TEST_F(SelectionTest, AFreedEndLeavesNoDanglingEnd) {
  auto d = Doc("<p id=p>abc</p><p id=q>def</p>");
  TDocSelection& sel = *d->Selection;
  Select(*d, TextIn(*d, "p"), 1, TextIn(*d, "q"), 2);
  TElement* q = ById(*d, "q");
  // Deleting the paragraph also takes away the text the selection ends in. The whole selection has
  // to become empty, since a lone start would leave the other end pointing to freed memory.
  q->GetParent()->DeleteChild(q);
  EXPECT_TRUE(sel.Empty());
  EXPECT_EQ(d->GetSelectedText(), u"");
}
