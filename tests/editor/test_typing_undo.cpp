// Runs of typing undone to their start: every keystroke's change lies inside a recorded
// snapshot, and each restore gives back the markup and the document's body as they were. An
// Enter whose split is refused leaves its text with runs that match it.
#include <gtest/gtest.h>

#include "editor_test_support.h"
#include "editor/editor_schema.h"
#include "layout/document.h"
#include "relayout_check.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class TypingUndoTest : public EditorTest {
 protected:
  void Type(const String& Keys) {
    for (Char k : Keys) E->KeyChar(k);
  }
  // The Nth text standing directly in the document's own element.
  TTextElement* RootText(int32_t Nth) {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (e->IsText() && e->GetParent() == E->Doc() && Nth-- == 0) return static_cast<TTextElement*>(e);
    return nullptr;
  }
};

}  // namespace

TEST_F(TypingUndoTest, TextTypedBesideAnEmptyBodyUndoesToTheSameBody) {
  // Typing into the white space of the document's own element records the whole document; its
  // restore reads markup that holds text outside the body, and the body stays the body.
  for (const char16_t* keys : {u"x", u"\r", u"q\rz"}) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(keys));
    Load("<!DOCTYPE html>\n<html>\n\n<head>\n<title>T</title>\n</head>\n\n<body></body>\n</html>");
    TElement* body = E->Doc()->BodyElement;
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->Tag(), u"body");
    TTextElement* t = RootText(0);
    ASSERT_NE(t, nullptr);
    E->CarettoElement(t, 2, true, false);
    // Text that stands there before the run is part of its start.
    Type(u"ab");
    const String before = Html();
    E->History->Clear();
    Type(keys);
    const int32_t made = E->History->Count();
    ASSERT_GT(made, 0);
    ASSERT_NE(Html(), before);
    for (int32_t k = 0; k < made; ++k) E->Undo();
    EXPECT_EQ(Html(), before);
    ASSERT_NE(E->Doc()->BodyElement, nullptr);
    EXPECT_EQ(E->Doc()->BodyElement->Tag(), u"body");
    EXPECT_NE(E->Doc()->BodyElement, E->Doc());
  }
}

TEST_F(TypingUndoTest, ARefusedEnterLeavesRunsThatMatchTheText) {
  // Enter splits the caret's text before its block; where the block split or the new paragraph
  // is refused, the text's pieces are laid out again: a click past the line's end puts the
  // caret inside its text, and the layout is that of the whole document.
  const std::string divsOnly =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"body\"><xs:complexType>"
      "<xs:choice maxOccurs=\"unbounded\"><xs:element ref=\"div\"/></xs:choice></xs:complexType></xs:element>"
      "</xs:schema>";
  struct {
    const char* Html;
    bool Schema;
  } cases[] = {
      {"<div><li>abcdef</li></div>", false},  // an item outside a list is not split
      {"<p>abcdef</p>", true},                // no second "p" in the body
      {"<div style=\"white-space:pre\">abc\t\t</div>", true},  // no new paragraph after it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    if (c.Schema) E->EditorSchema = std::make_unique<THtEditorSchema>(rtl::UTF8ToUTF16(divsOnly));
    TTextElement* t = Text(u"abc");
    ASSERT_NE(t, nullptr);
    const rtl::TPointF end = PointOf(t, int32_t(t->Content().size()));
    ASSERT_TRUE(E->CarettoElement(t, 4, true, false));
    const String before = Html();
    EXPECT_EQ(E->SplitBlockAtCursor(true), nullptr);
    EXPECT_EQ(Html(), before);
    E->SetCarettoPoint(end.X + 200, end.Y);
    ASSERT_NE(E->Current(), nullptr);
    ASSERT_TRUE(E->Current()->IsText());
    EXPECT_LE(E->Caret.CurrentChar, int32_t(E->Current()->Content().size()) + 1);
    EXPECT_EQ(RelayoutDifference(*E, false, false), "");
  }
}
