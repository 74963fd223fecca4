// Block structure and paragraph formats: blocks split at the caret and up to the body, elements
// put at a character, alignment, vertical alignment, heading level and line height (only values
// of their one property), and the trailing empty paragraphs removed.
#include <gtest/gtest.h>

#include <string>

#include "editor/windows/html_editor_tree.h"
#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/selection.h"

using namespace qv;
using namespace qv::test;

// Each test loads a page, sets the caret or a selection, runs one block operation and compares the
// body's serialized HTML or the style attributes. Many then call Undo and expect the earlier HTML
// back, so an operation has to record its whole change as one step; one that is refused must leave
// CanUndo false. Caret positions count from 1, as in the navigation tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class ParagraphTest : public EditorTest {};

}  // namespace

TEST_F(ParagraphTest, AlignmentReplacesTheAlignAttribute) {
  Load("<p id=p align=right>text</p>");
  CaretAt(u"text", 2);
  E->SetAlignment(u"center");
  EXPECT_EQ(BodyHTML(), u"<p id=\"p\" style=\"text-align:center;\">text</p>");
  E->Undo();
  // The expected string has align before id although the page was written the other way round: it
  // follows the serializer's order, not the source's.
  EXPECT_EQ(BodyHTML(), u"<p align=\"right\" id=\"p\">text</p>");
}

TEST_F(ParagraphTest, AlignmentOverTwoParagraphsTakesThemAndTheirNestedBlocks) {
  Load("<p id=a>zero</p><div id=b>one end<div id=n>nested</div></div><p id=c>start two</p><p id=d>three</p>");
  // Both ends lie inside their texts, yet whole blocks are formatted: b and c, which hold the
  // ends, and n, which is nested in b. The neighbours a and d stay untouched.
  SelectTexts(u"one end", 5, u"start two", 3);
  E->SetAlignment(u"right");
  for (const char16_t* id : {u"b", u"n", u"c"})
    EXPECT_EQ(ById(id)->GetAttribute(u"style"), u"text-align:right;") << rtl::UTF16ToUTF8(id);
  for (const char16_t* id : {u"a", u"d"}) EXPECT_FALSE(ById(id)->HasAttribute(u"style")) << rtl::UTF16ToUTF8(id);
}

TEST_F(ParagraphTest, AFormatValueIsTakenOnlyAsAValueOfItsProperty) {
  const struct {
    // A pointer to the setter lets one table drive all three formats, with the same checks for a
    // value taken and a value refused.
    void (THtmlEditor::*Set)(const String&);
    const char16_t* Value;
    const char16_t* Style;  // null: nothing changes
  } cases[] = {
      {&THtmlEditor::SetAlignment, u"justify", u"text-align:justify;"},
      {&THtmlEditor::SetAlignment, u"left; background: url(http://x/y)", nullptr},
      {&THtmlEditor::SetAlignment, u"center}p{color:red", nullptr},
      {&THtmlEditor::SetAlignment, u"", nullptr},
      {&THtmlEditor::SetLineHeight, u"1.5", u"line-height:1.5;"},
      {&THtmlEditor::SetLineHeight, u"120%", u"line-height:120%;"},
      {&THtmlEditor::SetLineHeight, u"-2px", nullptr},
      {&THtmlEditor::SetLineHeight, u"2px;color:red", nullptr},
      {&THtmlEditor::SetVerticalAlignment, u"middle", u"vertical-align:middle;"},
      {&THtmlEditor::SetVerticalAlignment, u"bottom", u"vertical-align:bottom;"},
      // The cell takes keywords only.
      {&THtmlEditor::SetVerticalAlignment, u"4px", nullptr},
      {&THtmlEditor::SetVerticalAlignment, u"top;position:fixed", nullptr},
      {&THtmlEditor::SetVerticalAlignment, u"3", nullptr},
  };
  for (const auto& c : cases) {
    // Loading anew for each case also starts with an empty undo history, which the CanUndo check
    // of a refused value relies on.
    Load("<table><tr><td id=t><p id=p>text</p></td></tr></table>");
    CaretAt(u"text", 2);
    (E.get()->*c.Set)(c.Value);
    // Vertical alignment goes on the enclosing cell, the other two formats on the paragraph within
    // it.
    TElement* target = c.Set == &THtmlEditor::SetVerticalAlignment ? ById(u"t") : ById(u"p");
    if (c.Style) {
      EXPECT_EQ(target->GetAttribute(u"style"), c.Style) << rtl::UTF16ToUTF8(c.Value);
      EXPECT_TRUE(E->CanUndo());
    } else {
      EXPECT_FALSE(ById(u"t")->HasAttribute(u"style")) << rtl::UTF16ToUTF8(c.Value);
      EXPECT_FALSE(ById(u"p")->HasAttribute(u"style")) << rtl::UTF16ToUTF8(c.Value);
      EXPECT_FALSE(E->CanUndo()) << rtl::UTF16ToUTF8(c.Value);
    }
  }
}

TEST_F(ParagraphTest, VerticalAlignmentOutsideACellChangesNothing) {
  Load("<p id=p>text</p>");
  CaretAt(u"text", 2);
  E->SetVerticalAlignment(u"bottom");
  EXPECT_EQ(BodyHTML(), u"<p id=\"p\">text</p>");
  EXPECT_FALSE(E->CanUndo());
}

TEST_F(ParagraphTest, HeadingLevels) {
  const struct {
    int32_t Level;
    // Levels 1 to 6 give h1 to h6 and 0 gives a plain paragraph. Any other number is ignored, so
    // the div of the page stays.
    const char16_t* Tag;
  } cases[] = {{2, u"h2"}, {6, u"h6"}, {1, u"h1"}, {0, u"p"}, {7, u"div"}, {-1, u"div"}, {1000000, u"div"}};
  for (const auto& c : cases) {
    Load("<div id=b>text</div>");
    CaretAt(u"text", 1);
    E->SetHeaderLevel(c.Level);
    EXPECT_EQ(Text(u"text")->GetParent()->Tag(), c.Tag) << c.Level;
    // The cases expecting div are the ignored levels, so an undo step must exist exactly when the
    // tag changed. The String makes this a comparison of text, not of pointers.
    EXPECT_EQ(E->CanUndo(), c.Tag != String(u"div")) << c.Level;
  }
  // A cell stays a cell.
  Load("<table><tr><td>cell</td></tr></table>");
  CaretAt(u"cell", 1);
  E->SetHeaderLevel(2);
  EXPECT_EQ(Text(u"cell")->GetParent()->Tag(), u"td");
  EXPECT_FALSE(E->CanUndo());
}

TEST_F(ParagraphTest, LineHeightOfTheCaretsBlock) {
  Load("<p id=a>one</p><p id=b>two</p>");
  CaretAt(u"two", 2);
  E->SetLineHeight(u"2");
  EXPECT_EQ(ById(u"b")->GetAttribute(u"style"), u"line-height:2;");
  EXPECT_FALSE(ById(u"a")->HasAttribute(u"style"));
}

TEST_F(ParagraphTest, SplittingInTheMiddleAndAtTheEnd) {
  Load("<p>onetwo</p>");
  const String before = BodyHTML();
  CaretAt(u"onetwo", 4);
  TElement* second = E->SplitBlockAtCursor(true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>two</p>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"two");
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  E->Undo();
  EXPECT_EQ(BodyHTML(), before);

  Load("<p>one</p><p>after</p>");
  CaretAt(u"one", 4);
  // At the end of a block the result is null although a paragraph was added and the caret moved
  // into it. A caller can't read null as "nothing happened".
  EXPECT_EQ(E->SplitBlockAtCursor(true), nullptr);
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>&nbsp;</p><p>after</p>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"\u00A0");
  EXPECT_EQ(E->Current()->GetParent()->Previous(), Text(u"one")->GetParent());
}

TEST_F(ParagraphTest, AnEmptyLastItemLeavesItsList) {
  Load("<ul><li>one</li><li><br></li></ul>");
  TElement* br = Text(u"one")->GetParent()->Next()->GetChild(0);
  ASSERT_TRUE(br->IsLineBreak());
  // A line break has no text for CaretAt to search, so the element and the position are set
  // directly.
  E->SetCurrent(br);
  E->Caret.CurrentChar = 1;
  E->SplitBlockAtCursor(true);
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li></ul><p>&nbsp;</p>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"\u00A0");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li><li><br/></li></ul>");
  // After an item holding only the placeholder the new paragraph follows the list; undo takes
  // it away again.
  Load("<ul><li>one</li><li>&nbsp;</li></ul>");
  E->SetCurrent(Text(u"\u00A0"));
  E->Caret.CurrentChar = 2;
  E->SplitBlockAtCursor(true);
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li><li>&nbsp;</li></ul><p>&nbsp;</p>");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li><li>&nbsp;</li></ul>");
}

TEST_F(ParagraphTest, AnEmptyLastItemOfANestedListMovesOneLevelOut) {
  Load("<ul><li>outer<ul><li>inner</li><li id=e><br></li></ul></li></ul>");
  TElement* br = ById(u"e")->GetChild(0);
  E->SetCurrent(br);
  E->Caret.CurrentChar = 1;
  TElement* item = E->SplitBlockAtCursor(true);
  // The very same item is moved out and returned, not a copy, so its id and its line break come
  // along.
  EXPECT_EQ(item, ById(u"e"));
  EXPECT_EQ(BodyHTML(), u"<ul><li>outer<ul><li>inner</li></ul></li><li id=\"e\"><br/></li></ul>");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<ul><li>outer<ul><li>inner</li><li id=\"e\"><br/></li></ul></li></ul>");
}

TEST_F(ParagraphTest, InsertingAnElementAtACharacter) {
  Load("<p>abcdef</p><p><i id=i>moved</i></p>");
  TElement* i = ById(u"i");
  bool moveCaret = false;
  ASSERT_TRUE(E->InsertElementTo(i, Text(u"abcdef"), 3, moveCaret));
  // The flag reports that the text was split: "abcdef" at 3 becomes "ab" and "cdef" with the
  // element between them. The paragraph it was taken from stays, empty.
  EXPECT_TRUE(moveCaret);
  EXPECT_EQ(BodyHTML(), u"<p>ab<i id=\"i\">moved</i>cdef</p><p></p>");
  // A caret behind the split point stays on its character.
  Load("<p>abcdef</p><p><i id=i>moved</i></p>");
  CaretAt(u"abcdef", 5);
  ASSERT_TRUE(E->InsertElementTo(ById(u"i"), Text(u"abcdef"), 3, moveCaret));
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"cdef");
  // Position 5 was before the e. The two characters of "ab" now belong to another text, so the
  // same place in "cdef" is 5 - 2 = 3.
  EXPECT_EQ(E->Caret.CurrentChar, 3);
  // At the first character the element goes in front and the flag stays as it was.
  Load("<p>abc</p>");
  TElement* b = NewEditorElement(E->Doc()->BodyElement, u"b");
  // The calls above share this variable and have set it to true, so it is cleared to show that
  // this insertion leaves it alone.
  moveCaret = false;
  ASSERT_TRUE(E->InsertElementTo(b, Text(u"abc"), 1, moveCaret));
  EXPECT_FALSE(moveCaret);
  EXPECT_EQ(BodyHTML(), u"<p><b></b>abc</p>");
  // Never into itself.
  Load("<p><i id=i>in</i></p>");
  // The target text is a child of the element to be moved, so the call has to refuse before it
  // changes the tree.
  EXPECT_FALSE(E->InsertElementTo(ById(u"i"), Text(u"in"), 2, moveCaret));
  EXPECT_EQ(BodyHTML(), u"<p><i id=\"i\">in</i></p>");
}

TEST_F(ParagraphTest, SplittingToTheBodyPutsAnEmptyParagraphBetween) {
  Load("<div class=k><b>onetwo</b> rest</div><p>after</p>");
  E->SplitBlocktoRoot(Text(u"onetwo"), 4);
  // Each level between the text and the body is split: both halves get their own b and their own
  // div with the class, and " rest" stays with the second half.
  EXPECT_EQ(BodyHTML(), u"<div class=\"k\"><b>one</b></div><p>&nbsp;</p><div class=\"k\"><b>two</b> rest</div><p>after</p>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"\u00A0");
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<div class=\"k\"><b>onetwo</b> rest</div><p>after</p>");
}

TEST_F(ParagraphTest, TrailingEmptyParagraphsGoWithOneSnapshot) {
  Load("<p>text</p><p></p>\n<p> </p>");
  const String before = BodyHTML();
  // With the history emptied first, the count of 1 below belongs to this call alone, however many
  // paragraphs it removes.
  E->History->Clear();
  E->RemoveTrailingEmptyPara();
  // A paragraph holding only a space counts as empty, and the line break between the two goes as
  // well. Removal stops at the first paragraph with text.
  EXPECT_EQ(BodyHTML(), u"<p>text</p>");
  EXPECT_EQ(E->History->Count(), 1);
  E->Undo();
  EXPECT_EQ(BodyHTML(), before);
}
