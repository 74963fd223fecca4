// Delete keeps the caret inside its text, also where the text's runs are older than the text.
#include "editor_test_support.h"

namespace qv::test {
namespace {

// The caret's position lies within its text (1 to one past the last character).
void ExpectCaretInsideText(THtmlEditor& E) {
  ASSERT_NE(E.Current(), nullptr);
  ASSERT_TRUE(E.Current()->IsText());
  EXPECT_GE(E.Caret.CurrentChar, 1);
  EXPECT_LE(E.Caret.CurrentChar, int32_t(E.Current()->Content().size()) + 1);
}

// A text shortened by an edit that did not lay the document out again still has the runs of
// its longer text. Delete at its end reads fresh runs: it joins the next paragraph instead of
// taking the text's last character, and the caret stays at the join.
TEST_F(EditorTest, DeleteAtTheEndOfATextWithOlderRunsJoinsTheNextParagraph) {
  Load("<p>abcdef</p><p>gh</p>");
  TTextElement* t = Text(u"abcdef");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->LastVisibleChar(), 6);
  t->SetContent(u"abc");
  t->Text = u"abc";
  E->SetCurrent(t);
  E->Caret.CurrentChar = 4;
  E->DeleteChar(t, 4);
  EXPECT_EQ(BodyHTML(), u"<p>abcgh</p>");
  ExpectCaretInsideText(*E);
  EXPECT_EQ(E->Current(), t);
  EXPECT_EQ(E->Caret.CurrentChar, 4);
}

// A character deleted before a caret at the end of the text leaves the caret at the new end.
TEST_F(EditorTest, DeletingBeforeACaretAtTheEndLeavesItAtTheNewEnd) {
  Load("<p>abcdef</p>");
  TTextElement* t = Text(u"abcdef");
  ASSERT_NE(t, nullptr);
  E->SetCurrent(t);
  E->Caret.CurrentChar = 7;
  E->DeleteChar(t, 2);
  EXPECT_EQ(t->Content(), u"acdef");
  ExpectCaretInsideText(*E);
  EXPECT_EQ(E->Caret.CurrentChar, 6);
}

}  // namespace
}  // namespace qv::test
