// Typed text going into the document: empty texts made where typing needs them, new paragraphs
// after the caret's block, characters and strings at the caret, line breaks and Enter.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/selection.h"

using namespace qv;
using namespace qv::test;

// Puts the caret into a loaded document, calls the routines that add texts and blocks, and
// compares the body's markup. Neither AddTextElement nor AddPara records an undo snapshot, which
// the tests check, so recording is left to their callers. A schema placed in the editor can refuse
// a new block, and the result is then null with nothing changed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class TypingTest : public EditorTest {
 protected:
  // Line breaks are dropped from the written markup, so the expected strings need not follow how
  // the writer lays out its lines.
  String BodyHTML() {
    E->Refresh(false);
    String s = E->Doc()->BodyElement->InnerHTML();
    String r;
    for (char16_t c : s)
      if (c != u'\r' && c != u'\n') r += c;
    return r;
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void CaretIn(const String& Part, int32_t Pos) {
    TTextElement* t = Text(Part);
    ASSERT_NE(t, nullptr) << rtl::UTF16ToUTF8(Part);
    ASSERT_TRUE(E->CarettoElement(t, Pos, true, false));
  }
  void UseSchema(const std::string& Body) {
    E->EditorSchema = std::make_unique<THtEditorSchema>(
        rtl::UTF8ToUTF16("<xs:schema xmlns:xs=\"x\">" + Body + "</xs:schema>"));
  }
};

}  // namespace

TEST_F(TypingTest, AddTextElementGoesBeforeOrAfterWithItsParentsStyleAndNoSnapshot) {
  Load("<p id=p style='color: red'>one<b id=b>two</b></p>");
  TElement* b = ById(u"b");
  // The first argument names the element to insert before, the second the one to insert after; the
  // test passes null for the other.
  TTextElement* before = E->AddTextElement(b, nullptr, u"x");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GetParent(), ById(u"p"));
  EXPECT_EQ(before->Next(), b);
  EXPECT_EQ(before->Content(), u"x");
  // The new text shares its parent's style object and gets no copy, since the pointers themselves
  // are compared.
  EXPECT_EQ(before->Style(), ById(u"p")->Style());
  TTextElement* after = E->AddTextElement(nullptr, b->GetChild(0), String());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->GetParent(), b);
  EXPECT_EQ(after->Previous(), b->GetChild(0));
  EXPECT_TRUE(after->Content().empty());
  EXPECT_FALSE(E->CanUndo());
  EXPECT_EQ(BodyHTML(), u"<p id=\"p\" style=\"color: red\">onex<b id=\"b\">two</b></p>");
  // Nowhere to go: nothing is made.
  EXPECT_EQ(E->AddTextElement(nullptr, nullptr, u"y"), nullptr);
  EXPECT_EQ(E->AddTextElement(E->Doc(), nullptr, u"y"), nullptr);
}

TEST_F(TypingTest, AddParaMakesTheNextBlockOfTheCaretsKind) {
  struct Case {
    const char* Html;
    const char16_t* Caret;
    const char16_t* Expected;
  } cases[] = {
      {"<p>one <b>two</b></p><p>z</p>", u"two", u"<p>one <b>two</b></p><p></p><p>z</p>"},
      {"<ul><li>one</li><li>z</li></ul>", u"one", u"<ul><li>one</li><li></li><li>z</li></ul>"},
      {"<dl><dt>term</dt></dl>", u"term", u"<dl><dt>term</dt><dd></dd></dl>"},
      {"<dl><dd>def</dd></dl>", u"def", u"<dl><dd>def</dd><dt></dt></dl>"},
      {"<blockquote>q</blockquote>", u"q", u"<blockquote>q</blockquote><blockquote></blockquote>"},
      // A cell keeps the new paragraph inside it, after the caret's text.
      {"<table><tr><td>c</td></tr></table>", u"c", u"<table><tbody><tr><td>c<p></p></td></tr></tbody></table>"},
      // An empty last item, definition or quote line leaves its list or quote.
      {"<ul><li>one</li><li>&nbsp;</li></ul>", u"\u00A0", u"<ul><li>one</li><li>&nbsp;</li></ul><p></p>"},
      {"<dl><dt>t</dt><dd>&nbsp;</dd></dl>", u"\u00A0", u"<dl><dt>t</dt><dd>&nbsp;</dd></dl><p></p>"},
      // An empty item that is not the last one makes another item.
      {"<ul><li>&nbsp;</li><li>z</li></ul>", u"\u00A0", u"<ul><li>&nbsp;</li><li></li><li>z</li></ul>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    CaretIn(c.Caret, 1);
    // Cleared first, so that a set flag afterwards can only come from AddPara.
    E->SetModified(false);
    TElement* made = E->AddPara();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(E->Modified());
    EXPECT_FALSE(E->CanUndo());
    EXPECT_EQ(BodyHTML(), c.Expected);
  }
}

TEST_F(TypingTest, AddParaTakesTheDefaultTagAndAsksTheSchema) {
  Load("<div>one</div>");
  E->SetDefaultParaTag(u"div");
  CaretIn(u"one", 2);
  ASSERT_NE(E->AddPara(), nullptr);
  EXPECT_EQ(BodyHTML(), u"<div>one</div><div></div>");
  // The body may now hold only "div", so a block after the "p" is refused. The modified flag must
  // stay clear in that case, or an unchanged document would count as edited.
  UseSchema("<xs:element name=\"body\"><xs:complexType><xs:sequence><xs:element name=\"div\"/>"
            "</xs:sequence></xs:complexType></xs:element>");
  Load("<p>one</p>");
  CaretIn(u"one", 2);
  E->SetModified(false);
  EXPECT_EQ(E->AddPara(), nullptr);
  EXPECT_FALSE(E->Modified());
  EXPECT_EQ(BodyHTML(), u"<p>one</p>");
}
