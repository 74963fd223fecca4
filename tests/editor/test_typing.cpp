// Typed text going into the document: empty texts made where typing needs them, new paragraphs
// after the caret's block, characters and strings at the caret, line breaks and Enter.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/selection.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class TypingTest : public EditorTest {
 protected:
  void UseSchema(const std::string& Body) {
    E->EditorSchema = std::make_unique<THtEditorSchema>(
        rtl::UTF8ToUTF16("<xs:schema xmlns:xs=\"x\">" + Body + "</xs:schema>"));
  }
};

}  // namespace

TEST_F(TypingTest, AddTextElementGoesBeforeOrAfterWithItsParentsStyleAndNoSnapshot) {
  Load("<p id=p style='color: red'>one<b id=b>two</b></p>");
  TElement* b = ById(u"b");
  TTextElement* before = E->AddTextElement(b, nullptr, u"x");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GetParent(), ById(u"p"));
  EXPECT_EQ(before->Next(), b);
  EXPECT_EQ(before->Content(), u"x");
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
  UseSchema("<xs:element name=\"body\"><xs:complexType><xs:sequence><xs:element name=\"div\"/>"
            "</xs:sequence></xs:complexType></xs:element>");
  Load("<p>one</p>");
  CaretIn(u"one", 2);
  E->SetModified(false);
  EXPECT_EQ(E->AddPara(), nullptr);
  EXPECT_FALSE(E->Modified());
  EXPECT_EQ(BodyHTML(), u"<p>one</p>");
}

TEST_F(TypingTest, TypedCharactersGoInAtTheCaret) {
  struct Case {
    const char* Html;
    const char16_t* Caret;
    int32_t Pos;
    const char16_t* Keys;
    const char16_t* Expected;
    int32_t CaretAfter;  // in the text that holds the caret afterwards
  } cases[] = {
      // A letter replaces the placeholder of an empty line.
      {"<p>&nbsp;</p>", u"\u00A0", 1, u"x", u"<p>x</p>", 2},
      {"<p>ab</p>", u"ab", 2, u"xy", u"<p>axyb</p>", 4},
      // A closing mark takes the place of the space before it (the words begin with capitals:
      // a space after a line's first word capitalises it).
      {"<p>Word</p>", u"Word", 5, u" ,", u"<p>Word,</p>", 6},
      {"<p>One two</p>", u"One", 4, u" .", u"<p>One. two</p>", 5},
      // A character outside the basic plane typed as two keys is stored whole.
      {"<p>ab</p>", u"ab", 2, u"\U0001F600", u"<p>a&#x01F600;b</p>", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    CaretIn(c.Caret, c.Pos);
    for (const char16_t* k = c.Keys; *k; ++k) E->KeyChar(*k);
    EXPECT_EQ(BodyHTML(), c.Expected);
    ASSERT_TRUE(E->CurrentIsText());
    EXPECT_EQ(E->Caret.CurrentChar, c.CaretAfter);
    EXPECT_TRUE(E->Modified());
  }
}

TEST_F(TypingTest, TypingAtTheEndOfALinkGoesAfterIt) {
  Load("<p><a href='x'>link</a> tail</p>");
  CaretIn(u"link", 5);
  E->KeyChar(u'z');
  EXPECT_EQ(BodyHTML(), u"<p><a href=\"x\">link</a>z tail</p>");
  Load("<p><a href='x'>link</a></p>");
  CaretIn(u"link", 5);
  E->KeyChar(u'z');
  EXPECT_EQ(BodyHTML(), u"<p><a href=\"x\">link</a>z</p>");
  EXPECT_EQ(E->Current()->Content(), u"z");
}

TEST_F(TypingTest, SurrogateHalvesNeverStandAloneAndTheHostMayTakeThePair) {
  Load("<p>ab</p>");
  CaretIn(u"ab", 3);
  // A low half without its high half, and a high half followed by a letter, store nothing of
  // either half.
  E->KeyChar(char16_t(0xDE00));
  E->KeyChar(char16_t(0xD83D));
  E->KeyChar(u'c');
  EXPECT_EQ(BodyHTML(), u"<p>abc</p>");
  Char high = 0, low = 0;
  E->OnSurrogatePair = [&](THtmlEditor*, Char H, Char L) {
    high = H;
    low = L;
    return true;
  };
  const String before = Html();
  E->KeyChar(char16_t(0xD83D));
  E->KeyChar(char16_t(0xDE00));
  EXPECT_EQ(high, 0xD83D);
  EXPECT_EQ(low, 0xDE00);
  EXPECT_EQ(Html(), before);
}

TEST_F(TypingTest, ReadOnlyAndNonEditableTextTakeNoCharacter) {
  Load("<p>ab</p>", true);
  E->CaretStart();
  const String before = Html();
  for (char16_t k : {u'x', u'\t', u'\r', char16_t(127), char16_t(8)}) E->KeyChar(k);
  EXPECT_EQ(Html(), before);
  EXPECT_FALSE(E->CanUndo());
  Load("<p>ab<span contenteditable=false>fixed</span></p>");
  CaretIn(u"fixed", 2);
  const String locked = Html();
  E->KeyChar(u'x');
  EXPECT_EQ(Html(), locked);
}

TEST_F(TypingTest, TypingIntoATrackedDocumentMarksTheTextAdded) {
  Load("<p>abc</p>");
  E->TrackChanges = true;
  E->Author = u"A";
  E->Clock = [] { return rtl::TDateTime(45000.5); };
  CaretIn(u"abc", 2);
  E->KeyChar(u'x');
  E->KeyChar(u'y');
  const String h = BodyHTML();
  EXPECT_NE(h.find(u"<span class=\"_added\""), String::npos) << rtl::UTF16ToUTF8(h);
  EXPECT_NE(h.find(u">xy</span>"), String::npos) << rtl::UTF16ToUTF8(h);
  EXPECT_EQ(E->Doc()->BodyElement->InnerText().substr(0, 5), u"axybc");
}

TEST_F(TypingTest, TypingUndoesToTheStartByteForByte) {
  Load("<p id=a>one</p><p id=b>two <b>three</b></p>");
  const String start = Html();
  CaretIn(u"one", 4);
  for (char16_t k : String(u" more")) E->KeyChar(k);
  CaretIn(u"three", 3);
  for (char16_t k : String(u"xyz")) E->KeyChar(k);
  EXPECT_EQ(E->History->Count(), 2);
  E->Undo();
  E->Undo();
  EXPECT_EQ(Html(), start);
}

TEST_F(TypingTest, AddStringIsOneSnapshotThatUndoTakesAwayAlone) {
  Load("<p>abc</p>");
  CaretIn(u"abc", 2);
  E->KeyChar(u'x');
  E->AddString(u"\u00A0\u00A0");
  EXPECT_EQ(BodyHTML(), u"<p>ax&nbsp;&nbsp;bc</p>");
  EXPECT_EQ(E->Caret.CurrentChar, 5);
  // The string joined the typing in the same text: one step takes both away ...
  EXPECT_EQ(E->History->Count(), 1);
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>abc</p>");
  // ... and typing in another text after it, then a string there, is a step of its own.
  Load("<p>abc</p><p>def</p>");
  CaretIn(u"abc", 2);
  E->KeyChar(u'x');
  const String afterTyping = Html();
  CaretIn(u"def", 2);
  E->AddString(u"yy");
  EXPECT_EQ(E->History->Count(), 2);
  E->Undo();
  EXPECT_EQ(Html(), afterTyping);
}

TEST_F(TypingTest, SoftAndHardLineBreaks) {
  Load("<p>abcdef</p>");
  CaretIn(u"abcdef", 4);
  TElement* br = E->AddLineBreak(nullptr, true, true);
  ASSERT_NE(br, nullptr);
  EXPECT_TRUE(br->IsLineBreak());
  EXPECT_EQ(BodyHTML(), u"<p>abc<br/>def</p>");
  ASSERT_TRUE(E->CurrentIsText());
  EXPECT_EQ(E->Current()->Content(), u"def");
  EXPECT_EQ(E->History->Count(), 1);
  // A hard break at the end of a block starts a paragraph holding the placeholder.
  Load("<div>abc</div>");
  CaretIn(u"abc", 4);
  TElement* t = E->AddLineBreak(nullptr, true, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(BodyHTML(), u"<div>abc</div><p>&nbsp;</p>");
  EXPECT_EQ(E->Current(), t);
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  E->KeyChar(u'z');
  EXPECT_EQ(BodyHTML(), u"<div>abc</div><p>z</p>");
}

TEST_F(TypingTest, EnterAtTheStartOfATableMakesAParagraphBeforeIt) {
  Load("<table><tr><td>one</td><td>two</td></tr></table>");
  CaretIn(u"one", 1);
  E->SetModified(false);
  int changes = 0;
  E->AfterChange = [&](THtmlEditor*) { ++changes; };
  TElement* t = E->AddLineBreak(nullptr, true, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(BodyHTML(), u"<p>&nbsp;</p><table><tbody><tr><td>one</td><td>two</td></tr></tbody></table>");
  EXPECT_EQ(E->Current(), t);
  EXPECT_TRUE(E->Modified());
  EXPECT_EQ(changes, 1);
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td>one</td><td>two</td></tr></tbody></table>");
}

TEST_F(TypingTest, EnterInPreTextKeepsTheIndentation) {
  Load("<pre>  first\n  second</pre>");
  TTextElement* t = Text(u"first");
  ASSERT_NE(t, nullptr);
  const int32_t pos = int32_t(t->Content().find(u"first")) + 6;  // after "first"
  ASSERT_TRUE(E->CarettoElement(t, pos, true, false));
  E->AddLineBreak(nullptr, true, false);
  EXPECT_EQ(t->Content().substr(0, size_t(pos - 1) + 4), t->Content().substr(0, size_t(pos - 1)) + u"\r\n  ");
  EXPECT_EQ(E->Caret.CurrentChar, pos + 4);
  E->KeyChar(u'x');
  EXPECT_NE(t->Content().find(u"first\r\n  x"), String::npos) << rtl::UTF16ToUTF8(t->Content());
}

TEST_F(TypingTest, RegisterAutoreplaceAddsOrOverwritesByTemplate) {
  const size_t n = E->AutoreplaceCount();
  E->RegisterAutoreplace(u"(x)", u"X", u"", u"");
  ASSERT_EQ(E->AutoreplaceCount(), n + 1);
  EXPECT_EQ(E->AutoreplaceTemplate(n), u"(x)");
  E->RegisterAutoreplace(u"(c)", u"C", u"", u"");
  E->RegisterAutoreplace(u"", u"Y", u"", u"");
  EXPECT_EQ(E->AutoreplaceCount(), n + 1);
}

TEST_F(TypingTest, EnterInAnEmptyLastItemEndsTheList) {
  Load("<ul><li>one</li><li><br></li></ul>");
  TElement* br = nullptr;
  for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
    if (e->IsLineBreak()) br = e;
  ASSERT_NE(br, nullptr);
  ASSERT_TRUE(E->CarettoElement(br, 1, true, false));
  EXPECT_EQ(E->AddLineBreak(nullptr, true, false), nullptr);
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li></ul><br/>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_TRUE(E->Current()->IsLineBreak());
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li><li><br/></li></ul>");
}

TEST_F(TypingTest, AnotherTypingStyleStartsATextOfItsOwn) {
  Load("<p>one &nbsp; two</p>");
  CaretIn(u"one", 5);
  E->TextStyle.SetBold(true);
  E->KeyChar(u'x');
  E->KeyChar(u'y');
  const String h = BodyHTML();
  EXPECT_NE(h.find(u"<b>xy</b>"), String::npos) << rtl::UTF16ToUTF8(h);
  EXPECT_EQ(E->Current()->Content(), u"xy");
  EXPECT_EQ(E->Caret.CurrentChar, 3);
  // The bold text in an empty paragraph takes the placeholder's place.
  Load("<p>&nbsp;</p>");
  CaretIn(u"\u00A0", 1);
  E->TextStyle.SetBold(true);
  E->KeyChar(u'z');
  EXPECT_EQ(BodyHTML(), u"<p><b>z</b></p>");
}

TEST_F(TypingTest, ATemplateVariableIsNeverTypedInto) {
  Load("<p>a<xtemplate>v</xtemplate>b</p>");
  TTextElement* v = Text(u"v");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(E->CarettoElement(v, 1, true, false));
  E->KeyChar(u'x');
  EXPECT_EQ(BodyHTML(), u"<p>ax<xtemplate>v</xtemplate>b</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"v"), 2, true, false));
  E->KeyChar(u'y');
  EXPECT_EQ(BodyHTML(), u"<p>ax<xtemplate>v</xtemplate>yb</p>");
}

TEST_F(TypingTest, TypingAtTheStartOfADeletionGoesBeforeIt) {
  Load("<p><span class=_deleted>gone</span></p>");
  CaretIn(u"gone", 1);
  E->KeyChar(u'n');
  EXPECT_EQ(BodyHTML(), u"<p>n<span class=\"_deleted\">gone</span></p>");
  // Inside the deletion nothing is typed.
  CaretIn(u"gone", 3);
  const String before = BodyHTML();
  E->KeyChar(u'q');
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(TypingTest, TypingIntoALongTextChangesOnlyItsPlace) {
  std::string words;
  for (int i = 0; i < 20000; ++i) words += "w" + std::to_string(i % 100) + " ";
  Load("<p>" + words + "</p>");
  TTextElement* t = Text(u"w0 ");
  ASSERT_NE(t, nullptr);
  const size_t before = t->Content().size();
  ASSERT_TRUE(E->CarettoElement(t, 4, true, false));
  for (char16_t k : String(u"abc")) E->KeyChar(k);
  EXPECT_EQ(t->Content().size(), before + 3);
  EXPECT_EQ(t->Content().substr(0, 9), u"w0 abcw1 ");
  EXPECT_EQ(E->History->Count(), 1);
}
