// The markup and the plain text of a selection.
#include <gtest/gtest.h>

#include "selection_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

std::string Html(THtDocument& D) { return U8(D.GetSelectedHTML()); }

}  // namespace

TEST(SelectionMarkup, ParagraphsAreCopiedWhenTheSelectionCrossesThem) {
  auto d = Doc("<p id=p>hello world</p><p id=q>second</p>");
  TTextElement* p = TextIn(*d, "p");
  TTextElement* q = TextIn(*d, "q");
  // Offsets count from 1 and the end is exclusive: 1 to 6 takes characters 1 to 5. Within one
  // paragraph the markup comes without its p tags.
  Select(*d, p, 1, p, 6);
  EXPECT_EQ(Html(*d), "hello");
  Select(*d, p, 7, q, 4);
  EXPECT_EQ(Html(*d), "<p id=\"p\">world</p><p id=\"q\">sec</p>");
  EXPECT_EQ(U8(d->GetSelectedText()), "world\nsec");
  // A selection that ends at the very start of the next paragraph leaves it out.
  Select(*d, p, 7, q, 1);
  EXPECT_EQ(Html(*d), "<p id=\"p\">world</p>");
  // Outside the selected-markup mode every element writes itself whole.
  EXPECT_EQ(U8(ById(*d, "p")->GetOuterHTML()), "<p id=\"p\">hello world</p>");
  // A cleared selection gives an empty string, not a pair of empty tags.
  d->Selection->Clear();
  EXPECT_EQ(Html(*d), "");
}

TEST(SelectionMarkup, InlineFormattingAndLineBreaksAreKept) {
  auto d = Doc("<p id=p>plain <b id=b>bold text</b> after</p><p id=q>one<br>two &amp; <i id=i>x</i></p>");
  // Offset 3 of "plain " leaves "ain ", and offset 5 of "bold text" stops after "bold"; the b
  // element is closed around the part taken.
  Select(*d, TextIn(*d, "p"), 3, TextIn(*d, "b"), 5);
  EXPECT_EQ(Html(*d), "ain <b id=\"b\">bold</b>");
  EXPECT_EQ(U8(d->GetSelectedText()), "ain bold");
  Select(*d, TextIn(*d, "q"), 2, TextIn(*d, "i"), 2);
  // The ampersand is one character in the text and is escaped again in the markup; the br becomes
  // a line feed only in the plain text.
  EXPECT_EQ(Html(*d), "ne<br/>two &amp; <i id=\"i\">x</i>");
  EXPECT_EQ(U8(d->GetSelectedText()), "ne\ntwo & x");
}

TEST(SelectionMarkup, PlainTextOfNormalWhiteSpaceHasNoLineFeeds) {
  // The bytes C2 A0 are a no-break space in UTF-8. The line feed and that space count as one
  // character each, so the 13 characters end at offset 14.
  auto d = Doc("<p id=p>one\ntwo\xC2\xA0three</p><pre id=r>a\nb</pre>");
  Select(*d, TextIn(*d, "p"), 1, TextIn(*d, "p"), 14);
  EXPECT_EQ(U8(d->GetSelectedText()), "one two three");
  Select(*d, TextIn(*d, "r"), 1, TextIn(*d, "r"), 4);
  EXPECT_EQ(U8(d->GetSelectedText()), "a\nb");
}

TEST(SelectionMarkup, CellSelectionsCopyTheirRowsAndCells) {
  RegisterTestTables();
  auto d = Doc(
      "<table id=t><tr id=r0><td id=a>a1</td><td id=b>b1</td><td id=x>x1</td></tr>"
      "<tr id=r1><td id=c>c1</td><td id=d>d1</td><td id=e>e1</td></tr>"
      "<tr id=r2><td id=f>f1</td><td id=g>g1</td><td id=h>h1</td></tr></table>");
  // Columns 1 and 2 of the first two rows.
  Select(*d, TextIn(*d, "b"), 1, TextIn(*d, "e"), 2);
  // The cell c1 lies between b1 and e1 in reading order but is left out: the two end cells span a
  // rectangle of columns and rows.
  EXPECT_EQ(Html(*d),
            "<table id=\"t\"><tr id=\"r0\"><td id=\"b\">b1</td><td id=\"x\">x1</td></tr>"
            "<tr id=\"r1\"><td id=\"d\">d1</td><td id=\"e\">e1</td></tr></table>");
  EXPECT_EQ(U8(d->GetSelectedText()), "b1 x1\nd1 e1");
}

TEST(SelectionMarkup, HiddenContentIsNotCopied) {
  auto d = Doc("<p id=p>one</p><script>var x = 1;</script><p id=h style='display:none'>hidden</p><p id=q>two</p>");
  Select(*d, TextIn(*d, "p"), 1, TextIn(*d, "q"), 4);
  // The script and the undisplayed paragraph lie inside the range, yet leave neither tags here nor
  // an extra line in the text below.
  EXPECT_EQ(Html(*d), "<p id=\"p\">one</p><p id=\"q\">two</p>");
  EXPECT_EQ(U8(d->GetSelectedText()), "one\ntwo");
}
