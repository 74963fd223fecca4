// The commands that format the selected text: tagging and untagging (with the tag synonyms and
// formatting made by CSS), inline CSS, clearing, letter case, selecting by format and the
// format painter, on small paragraphs and on hostile sizes.
#include <gtest/gtest.h>

#include <string>

#include "css/css_style_getters.h"
#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/selection.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class InlineCommandsTest : public EditorTest {
 protected:
  String Body() {
    String s = E->Doc()->BodyElement->InnerHTML();
    String r;
    for (char16_t c : s)
      if (c != u'\r' && c != u'\n') r += c;
    return r;
  }
  // Selects characters From..To (1-based, To exclusive) of the text holding Part.
  void SelectIn(const String& Part, int32_t From, int32_t To) { SelectAcross(Part, From, Part, To); }
  void SelectAcross(const String& A, int32_t From, const String& B, int32_t To) {
    SelectTexts(A, From, B, To);
    E->Caret.CurrentChar = To;
  }
  bool Bold(const String& Part) {
    TTextElement* t = Text(Part);
    return t && t->BaseStyle() && TextStyle(*t->BaseStyle()).Contains(hfsBold);
  }
  uint32_t Colour(const String& Part) { return TextColor(*Text(Part)->BaseStyle()) & 0xFFFFFFu; }
};

}  // namespace

TEST_F(InlineCommandsTest, TaggingWrapsTheSelectedCharactersOrWholeTextsInOneElement) {
  Load("<p id=p>abcdef</p>");
  SelectIn(u"abcdef", 3, 5);
  E->TagSelection(u"b", u"");
  EXPECT_EQ(Body(), u"<p id=\"p\">ab<b>cd</b>ef</p>");
  // The selection stays on the same characters.
  EXPECT_EQ(E->Selection()->Text(), u"cd");
  EXPECT_FALSE(E->Doc()->NeedsLayout());

  // Three whole texts side by side go into one new element.
  Load("<p id=p>onetwothree</p>");
  TTextElement *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  E->SplitTextAt(Text(u"onetwothree"), 4, a, b);
  E->SplitTextAt(b, 4, c, d);
  E->Refresh(false);
  TElement* p = ById(u"p");
  ASSERT_EQ(p->ChildCount(), 3);
  SelectAcross(u"one", 1, u"three", 6);
  E->TagSelection(u"i", u"class=\"k\"");
  ASSERT_EQ(p->ChildCount(), 1);
  EXPECT_EQ(p->GetChild(0)->Tag(), u"i");
  EXPECT_EQ(p->GetChild(0)->ChildCount(), 3);
  EXPECT_EQ(Body(), u"<p id=\"p\"><i class=\"k\">onetwothree</i></p>");

  // Across two paragraphs each gets its own part; a style span with a declaration.
  Load("<p>first line</p><p>second line</p>");
  SelectAcross(u"first", 7, u"second", 7);
  E->TagSelection(u"span", u"style=\"color: red\"");
  EXPECT_EQ(Body(), u"<p>first <span style=\"color: red\">line</span></p><p><span style=\"color: red\">second</span> line</p>");
  EXPECT_EQ(Colour(u"second"), 0xFF0000u);
}

TEST_F(InlineCommandsTest, BoldOnTheWordAtTheCaretIsOneUndoStep) {
  Load("<p>one two three</p>");
  E->Selection()->Clear();
  E->SetCurrent(Text(u"one two"));
  E->Caret.CurrentChar = 6;
  const String before = Body();
  E->TextStyle.SetBold(true);
  EXPECT_EQ(Body(), u"<p>one <b>two</b> three</p>");
  EXPECT_TRUE(Bold(u"two"));
  E->Undo();
  EXPECT_EQ(Body(), before);
}

TEST_F(InlineCommandsTest, SelectionCSSWrapsPartsAndStylesWholeElements) {
  Load("<p id=p>abcdef</p>");
  SelectIn(u"abcdef", 2, 4);
  E->SetSelectionCSS(u"color: red");
  EXPECT_EQ(Body(), u"<p id=\"p\">a<span style=\"color: red\">bc</span>def</p>");

  // A whole "b" in a fully selected paragraph: the paragraph takes the CSS, and the "b" turns
  // into a span only when the CSS sets the weight.
  struct {
    const char16_t* CSS;
    const char16_t* Html;
    bool Bold;
  } cases[] = {
      {u"color: red", u"<p id=\"p\" style=\"color:red;\"><b>bold</b></p>", true},
      {u"font-weight: normal", u"<p id=\"p\" style=\"font-weight:normal;\"><span>bold</span></p>", false},
  };
  for (const auto& c : cases) {
    Load("<p id=p><b>bold</b></p>");
    SelectIn(u"bold", 1, 5);
    E->SetSelectionCSS(c.CSS);
    EXPECT_EQ(Body(), c.Html) << rtl::UTF16ToUTF8(c.CSS);
    EXPECT_EQ(Bold(u"bold"), c.Bold) << rtl::UTF16ToUTF8(c.CSS);
  }

  // A whole "b" inside a paragraph that is not fully selected keeps the CSS itself.
  Load("<p>x <b style=\"font-weight: 900\">bold</b> y</p>");
  SelectIn(u"bold", 1, 5);
  E->SetSelectionCSS(u"font-weight: normal; color: blue");
  EXPECT_EQ(Body(), u"<p>x <span style=\"font-weight:normal;color:blue;\">bold</span> y</p>");
  EXPECT_FALSE(Bold(u"bold"));
  EXPECT_EQ(Colour(u"bold"), 0x0000FFu);

  // Several declarations on a span that already sets the first keep every declaration.
  Load("<p><span style=\"color: red\">word</span></p>");
  SelectIn(u"word", 1, 3);
  E->SetSelectionCSS(u"color: blue; font-size: 20px");
  EXPECT_EQ(Colour(u"wo"), 0x0000FFu);
  EXPECT_EQ(Text(u"wo")->GetParent()->Style()->FontSizePx(), 20);
}

TEST_F(InlineCommandsTest, UntaggingLeavesTheUnselectedCharactersFormatted) {
  struct {
    const char* Html;
    const char16_t* Tag;
    const char16_t* After;
  } cases[] = {
      {"<p><b>abcdef</b></p>", u"b", u"<p><b>ab</b>cd<b>ef</b></p>"},
      {"<p><strong>abcdef</strong></p>", u"b", u"<p><strong>ab</strong>cd<strong>ef</strong></p>"},
      {"<p><em>abcdef</em></p>", u"i", u"<p><em>ab</em>cd<em>ef</em></p>"},
      {"<p><del>abcdef</del></p>", u"s", u"<p><del>ab</del>cd<del>ef</del></p>"},
      {"<p><ins>abcdef</ins></p>", u"u", u"<p><ins>ab</ins>cd<ins>ef</ins></p>"},
      {"<p><span style=\"font-weight: bold\">abcdef</span></p>", u"b",
       u"<p><span style=\"font-weight: bold\">ab</span>cd<span style=\"font-weight: bold\">ef</span></p>"},
      // Bold from a class rule is overridden.
      {"<style>.k{font-weight:bold}</style><p><span class=k>abcdef</span></p>", u"b",
       u"<style>.k{font-weight:bold}</style><p><span class=\"k\">ab<span style=\"font-weight:normal\">cd</span>ef</span></p>"},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    SelectIn(u"abcdef", 3, 5);
    E->UntagSelection(c.Tag, u"");
    EXPECT_EQ(Body(), c.After) << c.Html;
    EXPECT_EQ(E->Selection()->Text(), u"cd") << c.Html;
  }
  Load("<p><b>abcdef</b></p>");
  SelectIn(u"abcdef", 3, 5);
  E->UntagSelection(u"b", u"");
  EXPECT_FALSE(Bold(u"cd"));
  EXPECT_TRUE(Bold(u"ab"));
  EXPECT_TRUE(Bold(u"ef"));

  // Two texts of one bold element both lose it, and only once.
  Load("<p><b>one <i>two</i> three</b></p>");
  SelectAcross(u"one", 1, u"three", 7);
  E->UntagSelection(u"b", u"");
  EXPECT_EQ(Body(), u"<p>one <i>two</i> three</p>");
}

TEST_F(InlineCommandsTest, ClearingFormattingRemovesTagsAndFontDeclarationsOnly) {
  // Nothing to clear: no undo step.
  Load("<p>plain text</p>");
  SelectIn(u"plain", 1, 6);
  const int32_t undo = E->History->Count();
  E->ClearSelectionFormatting();
  EXPECT_EQ(E->History->Count(), undo);
  EXPECT_EQ(Body(), u"<p>plain text</p>");

  Load("<p id=p>a<b>b<i>c</i></b><span style=\"color: red; margin-left: 4px\">d</span>e</p>");
  SelectAcross(u"b", 1, u"d", 2);
  const String before = Body();
  E->ClearSelectionFormatting();
  EXPECT_EQ(Body(), u"<p id=\"p\">abcde</p>");
  E->Undo();
  EXPECT_EQ(Body(), before);

  // Formatting that reaches past the selection keeps its look there.
  Load("<p>x<b>yz</b></p>");
  SelectAcross(u"x", 1, u"yz", 2);
  E->ClearSelectionFormatting();
  EXPECT_EQ(Body(), u"<p>xy<b>z</b></p>");
  EXPECT_TRUE(Bold(u"z"));
  EXPECT_FALSE(Bold(u"xy"));

  // Declarations of an element that stays are cleared in its style attribute too.
  Load("<p><img src=\"x.png\" style=\"color: red; width: 10px\">t</p>");
  TDocSelection* sel = E->Selection();
  TElement* img = Text(u"t")->Previous();
  ASSERT_EQ(img->Tag(), u"img");
  sel->SetStartElement(img);
  sel->StartPos = 0;
  sel->SetEndElement(Text(u"t"));
  sel->EndPos = 2;
  E->ClearSelectionFormatting();
  EXPECT_EQ(Body(), u"<p><img src=\"x.png\" style=\"width:10px;\"/>t</p>");
}

TEST_F(InlineCommandsTest, CaseChangesCoverTheSelectionToItsLastCharacter) {
  struct {
    const char* Html;
    int32_t From, To;
    TTextCaseAction Action;
    const char16_t* Text;
  } cases[] = {
      {"<p>abcd</p>", 2, 4, tcaUpper, u"aBCd"},
      {"<p>one two</p>", 5, 8, tcaUpper, u"one TWO"},
      {"<p>ONE TWO</p>", 1, 8, tcaLower, u"one two"},
      {"<p>\u00e4rger \u00fcber</p>", 1, 11, tcaUpper, u"\u00c4RGER \u00dcBER"},
      {"<p>hello wORLD</p>", 1, 12, tcaFirstUpper, u"Hello World"},
      {"<p>hello wORLD</p>", 7, 12, tcaFirstUpper, u"hello World"},
      // Inside a word its later letters go lower, its first (outside the selection) stays.
      {"<p>hELLO</p>", 2, 6, tcaFirstUpper, u"hello"},
      {"<p>hELLO. wORLD. \u00e4HA</p>", 1, 18, tcaSentense, u"Hello. World. \u00c4ha"},
      {"<p>one. two</p>", 6, 9, tcaSentense, u"one. Two"},
      {"<p>one two</p>", 5, 8, tcaSentense, u"one two"},
      {"<p>aBc D</p>", 1, 6, tcaChangeCase, u"AbC d"},
      {"<p>aBc D</p>", 2, 3, tcaChangeCase, u"abc D"},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    TTextElement* t = nullptr;
    for (TElement* e = E->Doc()->BodyElement; e; e = e->NextElement())
      if (e->IsText()) {
        t = static_cast<TTextElement*>(e);
        break;
      }
    ASSERT_NE(t, nullptr);
    TDocSelection* sel = E->Selection();
    sel->SetStartElement(t);
    sel->StartPos = c.From;
    sel->SetEndElement(t);
    sel->EndPos = c.To;
    E->SetSelectionCase(c.Action);
    EXPECT_EQ(t->Content(), c.Text) << c.Html << " " << int(c.Action);
    EXPECT_EQ(E->Selection()->Text().size(), size_t(c.To - c.From)) << c.Html;
  }

  // A sentence goes on across formatting and starts again after a line break and in a new block.
  Load("<p>one <b>two. three</b><br>four</p><p>five</p>");
  SelectAcross(u"one", 1, u"five", 5);
  E->SetSelectionCase(tcaSentense);
  EXPECT_EQ(Body(), u"<p>One <b>two. Three</b><br/>Four</p><p>Five</p>");
}

TEST_F(InlineCommandsTest, SelectingByStyleTakesTheNextRunOfThatFormat) {
  Load("<p id=p>plain <b>b1</b><b>b2</b> more <b>b3</b></p>");
  E->SelectTextbyStyle(u"font-weight: bold", Text(u"plain"));
  EXPECT_EQ(E->Selection()->Text(), u"b1b2");
  E->SelectTextbyStyle(u"font-weight: bold", Text(u"b2"));
  EXPECT_EQ(E->Selection()->Text(), u"b3");
  // None after: the selection stays.
  E->SelectTextbyStyle(u"font-weight: bold", Text(u"b3"));
  EXPECT_EQ(E->Selection()->Text(), u"b3");
}

TEST_F(InlineCommandsTest, TheFormatPainterCapturesTheFormatAndGivesItToTheNextSelection) {
  Load("<p>plain text</p>");
  SelectIn(u"plain", 1, 6);
  E->GetFormatFromSelection();
  for (const char16_t* p : {u"color:", u"font-size:", u"font-family:", u"background:none", u"font-weight:normal",
                            u"font-style:normal", u"text-decoration:none", u"vertical-align:inherit"})
    EXPECT_NE(E->FFormatPainter.find(p), String::npos) << rtl::UTF16ToUTF8(p) << " in "
                                                       << rtl::UTF16ToUTF8(E->FFormatPainter);

  // Inner declarations win; the painter makes the next selection look the same.
  Load("<p><span style=\"color: red; font-size: 20px\"><b style=\"color: blue\">src</b></span> target</p>");
  SelectIn(u"src", 1, 4);
  E->GetFormatFromSelection();
  EXPECT_NE(E->FFormatPainter.find(u"color:blue;"), String::npos) << rtl::UTF16ToUTF8(E->FFormatPainter);
  EXPECT_NE(E->FFormatPainter.find(u"font-size:20px;"), String::npos) << rtl::UTF16ToUTF8(E->FFormatPainter);
  // What tags give is captured too.
  Load("<p><b><i><u>tags</u></i></b> target</p>");
  SelectIn(u"tags", 1, 5);
  E->GetFormatFromSelection();
  for (const char16_t* p : {u"font-weight:bold;", u"font-style:italic;", u"text-decoration:underline;"})
    EXPECT_NE(E->FFormatPainter.find(p), String::npos) << rtl::UTF16ToUTF8(E->FFormatPainter);
  SelectIn(u"target", 2, 8);
  E->SetSelectionCSS(E->FFormatPainter);
  EXPECT_TRUE(Bold(u"target"));

  Load("<p><span style=\"color: red; font-size: 20px\"><b style=\"color: blue\">src</b></span> target</p>");
  SelectIn(u"src", 1, 4);
  E->GetFormatFromSelection();
  SelectIn(u"target", 2, 8);
  E->SetSelectionCSS(E->FFormatPainter);
  EXPECT_EQ(Colour(u"target"), 0x0000FFu);
  EXPECT_EQ(Text(u"target")->GetParent()->Style()->FontSizePx(), 20);
  EXPECT_EQ(Text(u"target")->Content(), u"target");
}

TEST_F(InlineCommandsTest, ManyTextsAndDeepFormattingAreFormattedInOnePass) {
  std::string html = "<p>";
  for (int i = 0; i < 20000; i++) html += "<span>w" + std::to_string(i) + "</span> ";
  html += "</p>";
  Load(html);
  SelectAcross(u"w0", 1, u"w19999", 7);
  E->TagSelection(u"i", u"");
  EXPECT_EQ(Text(u"w19999")->GetParent()->Tag(), u"i");
  E->SetSelectionCSS(u"color: green");
  EXPECT_EQ(Colour(u"w12345"), 0x008000u);
  E->SetSelectionCase(tcaUpper);
  EXPECT_NE(Text(u"W19999"), nullptr);
  E->ClearSelectionFormatting();
  EXPECT_EQ(Text(u"W19999")->GetParent()->Tag(), u"p");

  // Formatting as deep as the engine lays out, and 10,000 deep (deeper than it lays out: no
  // pass reaches the text), both built by code (the parser nests less deep).
  for (const int32_t levels : {390, 10000}) {
    Load("<p id=root></p>");
    TElement* e = ById(u"root");
    for (int32_t i = 0; i < levels; ++i) {
      e = static_cast<TElement*>(e->AddChild(e->GetElementClass(u"b", nullptr)));
      e->SetTag(u"b");
    }
    auto* core = static_cast<TTextElement*>(e->AddChild(&TTextElement::ClassRef));
    core->SetContent(u"core");
    E->Refresh(false);
    auto depth = [&] {
      int32_t n = 0;
      for (TElement* a = core->GetParent(); a && a->Tag() == u"b"; a = a->GetParent()) ++n;
      return n;
    };
    TDocSelection* sel = E->Selection();
    sel->SetStartElement(core);
    sel->StartPos = 1;
    sel->SetEndElement(core);
    sel->EndPos = 5;
    E->SetCurrent(core);
    E->SetSelectionCSS(u"color: red");
    E->UntagSelection(u"b", u"");
    E->SetSelectionCase(tcaUpper);
    E->ClearSelectionFormatting();
    if (levels == 390) {
      // The nearest bold element went with the untagging, the rest with the clearing.
      EXPECT_EQ(ById(u"root")->GetAttribute(u"style"), u"color:red;");
      EXPECT_EQ(depth(), 0);
      EXPECT_EQ(core->GetParent(), ById(u"root"));
      EXPECT_EQ(core->Content(), u"CORE");
    } else {
      EXPECT_EQ(core->Content(), u"core");
    }
  }
}
