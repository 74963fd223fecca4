// Corrections of typed text: the autoreplace list ("(c)", "* ", "1. ", "> ", "---" and Enter),
// capitals at line and sentence starts, typed web addresses becoming links, the host's word
// replacement, and the autoreplace index under many entries and long texts.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "layout/document.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class CorrectionsTest : public EditorTest {
 protected:
  void UrlDetection(bool On) {
    THtEditorOptions o = E->Options();
    if (On) o.Include(eoUrlDetection);
    else o.Exclude(eoUrlDetection);
    E->SetOptions(o);
  }
  void Type(const String& Keys) {
    for (Char k : Keys) E->KeyChar(k);
  }
};

}  // namespace

TEST_F(CorrectionsTest, TypedTemplatesAreReplacedWhereverTheyAreTyped) {
  struct Case {
    const char* Html;
    const char16_t* Caret;
    int32_t Pos;
    const char16_t* Keys;
    const char16_t* Expected;
  } cases[] = {
      {"<p>Ab</p>", u"Ab", 3, u" (c)", u"<p>Ab ©</p>"},
      {"<p>ab</p>", u"ab", 2, u"(c)", u"<p>a©b</p>"},
      {"<p>&nbsp;</p>", u"\u00A0", 1, u"(tm)", u"<p>&TRADE;</p>"},
      {"<p>X</p>", u"X", 2, u" wait... ", u"<p>X wait…</p>"},
      {"<p>A</p>", u"A", 2, u" -- b", u"<p>A —b</p>"},
      {"<p>See</p>", u"See", 4, u" html ", u"<p>See HTML&nbsp;</p>"},
      // A bulleted-list trigger typed in the middle of a line stays as typed.
      {"<p>One</p>", u"One", 4, u" * two", u"<p>One * two</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Html);
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Keys));
    Load(c.Html);
    CaretIn(c.Caret, c.Pos);
    Type(c.Keys);
    EXPECT_EQ(BodyHTML(), c.Expected);
  }
  // The caret stands after the replacement.
  Load("<p>ab</p>");
  CaretIn(u"ab", 2);
  Type(u"(c)");
  EXPECT_EQ(E->Current()->Content().substr(0, size_t(E->Caret.CurrentChar - 1)), u"a©");
}

TEST_F(CorrectionsTest, TriggersAtTheStartOfAnEmptyParagraphMakeBlocks) {
  Load("<p>&nbsp;</p>");
  Type(u"* ");
  // The space is left (kept visible as a no-break space).
  EXPECT_EQ(BodyHTML(), u"<ul><li>&nbsp;</li></ul>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->GetParent()->Tag(), u"li");
  // The item's placeholder gives way to the first letter typed.
  Type(u"item");
  EXPECT_EQ(BodyHTML(), u"<ul><li>item</li></ul>");

  Load("<p>&nbsp;</p>");
  Type(u"1. ");
  EXPECT_EQ(BodyHTML(), u"<ol><li>&nbsp;</li></ol>");

  Load("<p>&nbsp;</p>");
  Type(u"> ");
  TElement* quote = E->Doc()->BodyElement->GetChild(0);
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->Tag(), u"blockquote");
  EXPECT_EQ(quote->GetAttribute(u"type"), u"cite");
  EXPECT_NE(quote->GetAttribute(u"style").find(u"margin-right"), String::npos);

  // In the second item of a list the item is nested under the first, in a list of the kind.
  Load("<ul><li>one</li><li>&nbsp;</li></ul>");
  CaretIn(u"\u00A0", 1);
  Type(u"1. ");
  EXPECT_EQ(BodyHTML(), u"<ul><li>one<ol><li>&nbsp;</li></ol></li></ul>");
}

TEST_F(CorrectionsTest, ThreeHyphensAndEnterLoseTheirText) {
  Load("<p>&nbsp;</p><p>b</p>");
  Type(u"---");
  ASSERT_EQ(E->Current()->Content(), u"---");
  String text = E->Current()->Content();
  int32_t pos = 4;
  EXPECT_TRUE(E->AutoCorrect(u'\r', text, pos, true));
  EXPECT_EQ(text, u"");
  EXPECT_EQ(pos, 1);
  // The rule is added at the caret's paragraph.
  int rules = 0;
  for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement()) rules += !e->IsText() && e->Tag() == u"hr";
  EXPECT_EQ(rules, 1) << rtl::UTF16ToUTF8(BodyHTML());
  // Not at the end of the text, the rule does not apply.
  text = u"---x";
  pos = 4;
  EXPECT_FALSE(E->AutoCorrect(u'\r', text, pos, true));
  EXPECT_EQ(text, u"---x");
}

TEST_F(CorrectionsTest, CapitalsAfterAFullStopAndAtTheLineStart) {
  const struct {
    const char16_t* Text;
    Char Key;
    bool LineStart;
    const char16_t* Expected;
  } cases[] = {
      // Enter after a word that follows a full stop; letters beyond a to z too.
      {u"Done. apple", u'\r', false, u"Done. Apple"},
      {u"Done. äpfel", u'\r', false, u"Done. Äpfel"},
      {u"Ende. über ", u' ', false, u"Ende. Über "},
      // No full stop before the word: nothing changes.
      {u"one two", u'\r', false, u"one two"},
      {u"one, two ", u' ', false, u"one, two "},
      // The first word of a line.
      {u"hello ", u' ', true, u"Hello "},
      {u"hello ", u' ', false, u"hello "},
      {u"élan", u'\r', true, u"Élan"},
      // Digits and signs have no capital.
      {u"3 ", u' ', true, u"3 "},
  };
  Load("<p>x</p>");
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Text));
    String text = c.Text;
    int32_t pos = c.Key == u'\r' ? int32_t(text.size()) + 1 : int32_t(text.size());
    E->AutoCorrect(c.Key, text, pos, c.LineStart);
    EXPECT_EQ(text, c.Expected);
  }
  // Typed: Enter at the end of the sentence's second word.
  Load("<p>Done. äpfel</p>");
  CaretIn(u"Done", 12);
  E->KeyChar(u'\r');
  EXPECT_EQ(E->Doc()->BodyElement->GetChild(0)->InnerText(), u"Done. Äpfel");
}

TEST_F(CorrectionsTest, WithWordCorrectionTheLinesFirstWordIsCapitalisedOnce) {
  Load("<p>x</p>");
  E->WordCorrection = true;
  E->SetCurrent(Text(u"x"));
  String text = u"über";
  int32_t pos = 5;
  text += u' ';
  EXPECT_TRUE(E->AutoCorrect(u' ', text, pos, true));
  EXPECT_EQ(text, u"Über ");
  // A snapshot was taken for it.
  EXPECT_TRUE(E->CanUndo());
  // A later word of the line stays.
  text = u"Über alles ";
  pos = 11;
  EXPECT_FALSE(E->AutoCorrect(u' ', text, pos, true));
  EXPECT_EQ(text, u"Über alles ");
}

TEST_F(CorrectionsTest, ATypedAddressBecomesALinkWithTheCaretAfterIt) {
  Load("<p>See</p>");
  UrlDetection(true);
  TElement* detected = nullptr;
  E->OnURLDetected = [&](THtmlEditor*, TElement* Link) { detected = Link; };
  CaretIn(u"See", 4);
  Type(u" https://example.org/a?b=1 more");
  EXPECT_EQ(BodyHTML(), u"<p>See <a href=\"https://example.org/a?b=1\">https://example.org/a?b=1</a>&nbsp;more</p>");
  ASSERT_NE(detected, nullptr);
  EXPECT_EQ(detected->Tag(), u"a");
  ASSERT_TRUE(E->CurrentIsText());
  EXPECT_EQ(E->Current()->GetParent()->Tag(), u"p");
  EXPECT_EQ(E->Current()->Content().substr(0, size_t(E->Caret.CurrentChar - 1)), u"\u00A0more");

  // Without the option, or with another scheme, where the schema refuses links, or inside a
  // link, text stays.
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    Load(variant == 3 ? "<p><a href=\"x\">see</a></p>" : "<p>see</p>");
    UrlDetection(variant != 0);
    if (variant == 2)
      E->SetEditSchema(u"<xs:schema xmlns:xs=\"x\"><xs:element name=\"p\"><xs:complexType><xs:choice>"
                       u"<xs:element ref=\"b\"/></xs:choice></xs:complexType></xs:element></xs:schema>");
    CaretIn(u"see", variant == 3 ? 2 : 4);
    Type(variant == 1 ? u" ftp://example.org " : u" https://example.org ");
    const String body = BodyHTML();
    const size_t link = body.find(u"<a ");
    if (variant == 3) EXPECT_EQ(body.find(u"<a ", link + 1), String::npos) << rtl::UTF16ToUTF8(body);
    else EXPECT_EQ(link, String::npos) << rtl::UTF16ToUTF8(body);
    E->EditorSchema.reset();
  }
}

TEST_F(CorrectionsTest, TheHostsWordReplacementRunsOnlyWithWordCorrection) {
  Load("<p>X</p>");
  std::vector<String> asked;
  E->OnWordCorrection = [&](THtmlEditor*, TElement*, const String& W, String& R) {
    asked.push_back(W);
    if (W != u"teh") return false;
    R = u"the";
    return true;
  };
  CaretIn(u"X", 2);
  Type(u" teh ");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(BodyHTML(), u"<p>X teh&nbsp;</p>");
  E->WordCorrection = true;
  Type(u"teh end ");
  EXPECT_EQ(asked, (std::vector<String>{u"teh", u"end"}));
  EXPECT_EQ(BodyHTML(), u"<p>X teh the end&nbsp;</p>");
  // The caret stands after the typed space.
  EXPECT_EQ(E->Current()->Content().substr(size_t(E->Caret.CurrentChar - 1)), u"");
}

TEST_F(CorrectionsTest, TenThousandEntriesAndAMegabyteBeforeTheCaret) {
  Load("<p>x</p>");
  for (int i = 0; i < 10000; ++i)
    E->RegisterAutoreplace(u"k" + rtl::UTF8ToUTF16(std::to_string(i)) + u"#", u"<" + rtl::UTF8ToUTF16(std::to_string(i)) + u">",
                           String(), String());
  E->SetCurrent(Text(u"x"));
  String text(1 << 20, u'w');
  text += u"k9999#";
  int32_t pos = int32_t(text.size());
  EXPECT_TRUE(E->AutoCorrect(u'#', text, pos, false));
  EXPECT_EQ(text.substr(text.size() - 6), u"<9999>");
  EXPECT_EQ(text.size(), size_t(1 << 20) + 6);
  // The caret position stands on the replacement's last character, as on a typed one.
  EXPECT_EQ(pos, int32_t(text.size()));
  // A key that triggers nothing changes nothing.
  text += u'z';
  ++pos;
  EXPECT_FALSE(E->AutoCorrect(u'z', text, pos, false));
  // An entry registered later is found too.
  E->RegisterAutoreplace(u"qq", u"Q", String(), String());
  String t2 = u"aqq";
  int32_t p2 = 3;
  EXPECT_TRUE(E->AutoCorrect(u'q', t2, p2, false));
  EXPECT_EQ(t2, u"aQ");
  EXPECT_EQ(p2, 2);
}

TEST_F(CorrectionsTest, ACapitalMadeAfterAFullStopIsUndoneWithTheKey) {
  const struct {
    const char* Html;
    const char16_t* Caret;
    int32_t Pos;
    Char Key;
  } cases[] = {
      {"<p>Done. äpfel</p>", u"Done", 12, u'\r'},
      {"<p>Ende. über</p>", u"Ende", 11, u' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    CaretIn(c.Caret, c.Pos);
    const String before = BodyHTML();
    E->KeyChar(c.Key);
    EXPECT_TRUE(BodyHTML().find(u"Ä") != String::npos || BodyHTML().find(u"Ü") != String::npos);
    while (E->CanUndo()) E->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
}

TEST_F(CorrectionsTest, ATemplateTypedOutsideTheBodyIsUndoneToTheStart) {
  Load("<!DOCTYPE html>\n<html dir=\"rtl\">\n\n<head>\n<title>T</title>\n</head>\n\n<body><p>&nbsp;</p></body>\n</html>");
  // The white space between the document's tags takes the typing.
  auto rootText = [this](int32_t Nth) -> TTextElement* {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (e->IsText() && e->GetParent() == E->Doc() && Nth-- == 0) return static_cast<TTextElement*>(e);
    return nullptr;
  };
  // Typed before the head first, then (recorded) between the head and the body.
  TTextElement* t = rootText(0);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(E->CarettoElement(t, 2, true, false));
  Type(u"1. ");
  t = rootText(1);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(E->CarettoElement(t, 2, true, false));
  const String before = E->Doc()->OuterHTML();
  E->History->Clear();
  Type(u"1. ");
  const int32_t made = E->History->Count();
  ASSERT_GT(made, 0);
  for (int32_t k = 0; k < made; ++k) E->Undo();
  EXPECT_EQ(E->Doc()->OuterHTML(), before);
}
