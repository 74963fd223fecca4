// Runs of typing undone to their start: every keystroke's change lies inside a recorded
// snapshot, and each restore gives back the markup and the document's body as they were.
#include <gtest/gtest.h>

#include "editor_test_support.h"
#include "layout/document.h"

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
