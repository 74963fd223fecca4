// Character ranges wrapped in formatting tags and style spans and taken out of them again, tag
// synonyms, blank formatting, the typing style, and the setters' branches that this share of
// the editor carries out itself.
#include <climits>

#include "css/css_style_getters.h"
#include "editor_test_support.h"
#include "recording_editor.h"
#include "layout/element_style.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "css/css_rules.h"
#include "css/css_style_sheet.h"
#include "markup/attributes.h"

namespace qv::test {
namespace {

// Applies the editor's inline formatting helpers to small documents and checks the markup, the
// nodes they return and the computed styles that result. A test loads HTML, finds a text node by
// part of its content, calls one helper on it and refreshes before it reads the tree or a style
// back. Character ranges given to the wrapping helper are 1-based with both ends included, while a
// selection's end position is exclusive. The setter tests go through TextStyle instead: where a
// setter hands the work to a tagging command, the recorded calls show it, and where it changes
// elements itself, the document does.
class InlineFormatTest : public RecordingEditorTest {
 protected:
  // Refreshes first, so a test can call it straight after a helper and still read a laid out
  // document.
  String Inner(const String& Id) {
    E->Refresh(false);
    return ById(Id)->InnerHTML();
  }
  // Looks the text up again on each call, because earlier wraps may have split it and Part may now
  // be in another node. From and To are both included: 3 to 5 of "abcdefghij" is "cde".
  TElement* Wrap(const String& Part, const String& Tag, int32_t From, int32_t To, const String& Attr = String(),
                 const String& Prop = String(), const String& Value = String()) {
    return WrapbyTag(E.get(), Text(Part), Tag, Attr, Prop, Value, From, To);
  }
};

TEST_F(InlineFormatTest, WrapsARangeAndReturnsTheTextAfterIt) {
  struct {
    // Ends outside the text are clamped: 0..99 wraps all ten characters, and 9..99 wraps just
    // "ij".
    int32_t From, To;
    const char16_t* Html;
    const char16_t* Returned;
  } cases[] = {
      {3, 5, u"ab<b>cde</b>fghij", u"fghij"},
      {1, 3, u"<b>abc</b>defghij", u"defghij"},
      {8, 10, u"abcdefg<b>hij</b>", u"hij"},
      {1, 10, u"<b>abcdefghij</b>", u"abcdefghij"},
      {0, 99, u"<b>abcdefghij</b>", u"abcdefghij"},
      {9, 99, u"abcdefgh<b>ij</b>", u"ij"},
  };
  for (const auto& c : cases) {
    Load("<p id=p>abcdefghij</p>");
    TTextElement* t = Text(u"abcdefghij");
    TElement* r = WrapbyTag(E.get(), t, u"b", String(), String(), String(), c.From, c.To);
    ASSERT_TRUE(r && r->IsText());
    // A different node comes back only when characters follow the range. For 3..5 that is the new
    // text "fghij"; for 8..10 nothing follows, so the given text, now holding "hij", is returned
    // itself.
    const bool split = r != t;
    EXPECT_EQ(Inner(u"p"), c.Html) << c.From << ".." << c.To;
    EXPECT_EQ(r->Content(), c.Returned) << c.From << ".." << c.To;
    // The given text keeps the range, inside the new element.
    EXPECT_EQ(t->GetParent()->Tag(), u"b");
    if (split) {
      // The rest must directly follow the new element, since callers go on from the returned text
      // to format later ranges.
      EXPECT_EQ(r->Previous(), t->GetParent());
    }
  }
}

TEST_F(InlineFormatTest, CharactersThreeToFiveOfTenGiveThreeTexts) {
  Load("<p id=p>0123456789</p>");
  // Characters 1 and 2 stay in front, 3 to 5 go into the "i", and 6 to 10 become the returned
  // third text.
  TElement* third = Wrap(u"0123456789", u"i", 3, 5);
  E->Refresh(false);
  TElement* p = ById(u"p");
  ASSERT_EQ(p->ChildCount(), 3);
  EXPECT_EQ(p->GetChild(0)->Content(), u"01");
  EXPECT_EQ(p->GetChild(1)->Tag(), u"i");
  EXPECT_EQ(p->GetChild(1)->GetChild(0)->Content(), u"234");
  EXPECT_EQ(p->GetChild(2), third);
  EXPECT_EQ(third->Content(), u"56789");
}

TEST_F(InlineFormatTest, AStyleSpanAroundTheWholeTextTakesTheNewValue) {
  Load("<p id=p><span style='font-size: 12px'>abc</span></p>");
  const String attr = StyleAttributeText(u"font-size: 20px");
  // The declaration is passed twice, as attribute text and as name and value. The range covers
  // everything inside the existing span, so that span's font size is replaced in place and no new
  // element is made.
  TElement* r = Wrap(u"abc", u"span", 1, 3, attr, u"font-size", u"20px");
  EXPECT_EQ(r, Text(u"abc"));
  E->Refresh(false);
  TElement* p = ById(u"p");
  ASSERT_EQ(p->ChildCount(), 1);
  TElement* span = p->GetChild(0);
  EXPECT_EQ(span->GetChild(0), Text(u"abc"));  // no second span
  EXPECT_NE(span->GetAttribute(u"style").find(u"20px"), String::npos) << rtl::UTF16ToUTF8(span->GetAttribute(u"style"));
  // The old size must be gone, not just overridden by a later declaration in the same attribute.
  EXPECT_EQ(span->GetAttribute(u"style").find(u"12px"), String::npos);
  EXPECT_NEAR(span->Style()->FontSizePx(), 20, 0.01);
}

TEST_F(InlineFormatTest, AlreadyFormattedTextIsLeftAlone) {
  Load("<p id=p><b><i>abc</i></b><span class=k>def</span></p>");
  const String before = Inner(u"p");
  // The "b" is not the direct parent, as an "i" lies between, so the check has to look further up.
  // A range of one character must not split the text either when there is nothing to add.
  Wrap(u"abc", u"b", 2, 2);
  // Tag names match without regard to case, so "B" finds the "b" above.
  Wrap(u"abc", u"B", 1, 3);
  Wrap(u"def", u"span", 1, 3, u"class=\"k\"");
  EXPECT_EQ(Inner(u"p"), before);
  // Other attributes are other formatting.
  Wrap(u"def", u"span", 1, 3, u"class=\"m\"");
  EXPECT_EQ(Inner(u"p"), u"<b><i>abc</i></b><span class=\"k\"><span class=\"m\">def</span></span>");
}

TEST_F(InlineFormatTest, ATemplateVariableIsWrappedWhole) {
  Load("<p id=p>a<xtemplate id=v>name</xtemplate>b</p>");
  auto* t = static_cast<TTextElement*>(ById(u"v")->GetChild(0));
  ASSERT_TRUE(t->IsText());
  // Characters 2 to 3 would cut "am" out of "name". A variable is one unit, so the range is
  // ignored, the "b" goes around the xtemplate element and the unsplit text is returned.
  EXPECT_EQ(WrapbyTag(E.get(), t, u"b", String(), String(), String(), 2, 3), t);
  EXPECT_EQ(Inner(u"p"), u"a<b><xtemplate id=\"v\">name</xtemplate></b>b");
}

TEST_F(InlineFormatTest, TagSynonyms) {
  struct {
    const char16_t *A, *B;
    // "b", "i", "u" and the strike-through tag each have synonyms, which match in either order and
    // in any case. "sub" and "sup" are related but are not synonyms.
    bool Same;
  } cases[] = {{u"strong", u"b", true}, {u"del", u"strike", true}, {u"s", u"DEL", true}, {u"em", u"i", true},
               {u"cite", u"em", true},  {u"ins", u"u", true},      {u"SPAN", u"span", true}, {u"b", u"i", false},
               {u"strong", u"em", false}, {u"sub", u"sup", false}};
  for (const auto& c : cases)
    EXPECT_EQ(SameTag(c.A, c.B), c.Same) << rtl::UTF16ToUTF8(c.A) << " " << rtl::UTF16ToUTF8(c.B);
  Load("<p><Font color=\"red\" size=\"2\">x</Font></p>");
  TElement* font = Text(u"x")->GetParent();
  // The attributes have to match as a complete set: leaving out size makes the comparison fail,
  // even though the colour agrees. A matching set does not help when the tag differs, as with
  // "span".
  EXPECT_TRUE(SameTagAndAttributes(font, u"font", u"color=\"red\" size=\"2\""));
  EXPECT_FALSE(SameTagAndAttributes(font, u"font", u"color=\"red\""));
  EXPECT_FALSE(SameTagAndAttributes(font, u"span", u"color=\"red\" size=\"2\""));
}

TEST_F(InlineFormatTest, BlankFormatting) {
  Load("<p id=a><b><i>&nbsp;</i></b></p><p id=b><span><font></font></span></p><p id=c><b>x</b></p>"
       "<p id=d><b><i>&nbsp;</i><i>y</i></b></p><p id=f><em>&nbsp;</em></p>");
  struct {
    const char16_t* Id;
    // Blank allows a non-breaking space at the bottom of the chain, empty allows no text at all,
    // so an empty chain is both. In "d" the second "i" holds a letter, which makes the whole "b"
    // count as filled. An "em" around the same space is not blank, so tag synonyms do not apply
    // here.
    bool Blank, Empty;
  } cases[] = {{u"a", true, false}, {u"b", true, true}, {u"c", false, false}, {u"d", false, false},
               {u"f", false, false}};
  for (const auto& c : cases) {
    // A paragraph that lost its children would have no child 0, so the null makes the assertion
    // below report the id instead.
    TElement* first = ById(c.Id)->ChildCount() ? ById(c.Id)->GetChild(0) : nullptr;
    ASSERT_NE(first, nullptr) << rtl::UTF16ToUTF8(c.Id);
    EXPECT_EQ(IsBlankFormatting(first), c.Blank) << rtl::UTF16ToUTF8(c.Id);
    EXPECT_EQ(IsEmptyFormatting(first), c.Empty) << rtl::UTF16ToUTF8(c.Id);
  }
}

TEST_F(InlineFormatTest, BlankFormattingOfADeepChain) {
  // A chain far deeper than the parser builds, made by code: the test walks it without
  // recursion.
  Load("<p id=p>x</p>");
  TElement* top = nullptr;
  TElement* at = ById(u"p");
  for (int i = 0; i < 20000; ++i) {
    auto* s = AsElement(at->CreateChild(E->Doc()->GetElementClass(u"span", nullptr)));
    s->SetTag(u"span");
    // Keeps the outermost span for the checks, while "at" moves down to the innermost one, where
    // the text is added.
    if (!top) top = s;
    at = s;
  }
  auto* t = static_cast<TTextElement*>(at->CreateChild(&TTextElement::ClassRef));
  t->SetContent(u"\u00A0");
  EXPECT_TRUE(IsBlankFormatting(top));
  EXPECT_FALSE(IsEmptyFormatting(top));
  // Changing only the deepest text turns the answer around, which proves that the check reaches
  // the end of the chain.
  t->SetContent(u"y");
  EXPECT_FALSE(IsBlankFormatting(top));
}

TEST_F(InlineFormatTest, RemovingATagFromOneTextKeepsItOnTheOthers) {
  Load("<p id=p><b>one <i>two</i> three</b></p>");
  // "strong" is asked for and "b" is found, as synonyms count. The "b" cannot stay around the
  // other texts in one piece, so "two" gets its own inside the "i" and " three" gets another.
  RemoveTagFromRun(E.get(), Text(u"one"), u"strong", String());
  EXPECT_EQ(Inner(u"p"), u"one <i><b>two</b></i><b> three</b>");
  // A block ancestor ends the search.
  Load("<div id=p><b><p>in</p></b></div>");
  const String before = Inner(u"p");
  // Going up from the text, the "p" comes before the "b" and stops the search, so the bold outside
  // the block stays.
  RemoveTagFromRun(E.get(), Text(u"in"), u"b", String());
  EXPECT_EQ(Inner(u"p"), before);
}

TEST_F(InlineFormatTest, RetagKeepsTheListedTextsOut) {
  Load("<p id=p><u class=\"w\">a<b>b</b>c</u></p>");
  // The list is both input and output. "c" is a text under the "u" that shall lose it too, while
  // the paragraph is an entry that does not belong to those texts.
  std::vector<TElement*> keep{Text(u"c"), ById(u"p")};
  // The range is just "a", and "c" is kept out by the list, so only "b" gets a new "u", which
  // carries the class of the old one.
  RetagRange(E.get(), Text(u"a"), Text(u"a")->GetParent(), &keep);
  EXPECT_EQ(Inner(u"p"), u"a<b><u class=\"w\">b</u></b>c");
  // The entry for "c" is used up and removed from the list; the paragraph was not met and remains.
  ASSERT_EQ(keep.size(), 1u);
  EXPECT_EQ(keep[0], ById(u"p"));
}

TEST_F(InlineFormatTest, TypingStyleGivesTheDifferenceToNewText) {
  Load("<p id=p><b>ab</b>cd</p>");
  TTextElement* t = Text(u"ab");
  // LastStyle stands for what the text has and TextStyle for what is wanted. Both start equal, so
  // just the four fields changed below count as differences.
  E->LastStyle.Assign(t);
  E->TextStyle.Assign(t);
  // The fields are written directly because the setters would already act on the document.
  E->TextStyle.fBold = false;
  E->TextStyle.fItalic = true;
  E->TextStyle.fColor = 0xFFFF0000u;
  E->TextStyle.fFontName = u"Courier New";
  ApplyTypingStyle(E.get(), t);
  E->Refresh(false);
  // Each difference wraps the text in turn: font, colour, then the flags.
  TElement* i = t->GetParent();
  ASSERT_EQ(i->Tag(), u"i");
  TElement* colour = i->GetParent();
  EXPECT_EQ(colour->Tag(), u"span");
  EXPECT_EQ(colour->GetAttribute(u"style"), u"color: #ff0000");
  TElement* font = colour->GetParent();
  EXPECT_EQ(font->GetAttribute(u"style"), u"font-family: 'Courier New'");
  // The neighbouring text was not touched, so it must not match the typing style.
  EXPECT_FALSE(E->TextStyle.Same(Text(u"cd")));
  EXPECT_TRUE(E->TextStyle.Same(t)) << rtl::UTF16ToUTF8(Html());
  EXPECT_EQ(font->GetParent(), ById(u"p"));  // bold was taken away
}

TEST_F(InlineFormatTest, AFontNameStaysOneStyleValue) {
  Load("<p id=p>abc</p>");
  // Each special character could end the value early at a different level: the single quote the
  // CSS string, the double quote the attribute, the angle bracket the tag and the semicolon the
  // declaration. The backslash at the end could escape the closing quote.
  const String name = u"x'\"><img src=a onerror=alert(1)>;color:red\\";
  // The name is first quoted as a CSS string and then put into the attribute text, from the inner
  // syntax to the outer one.
  Wrap(u"abc", u"span", 1, 3, StyleAttributeText(u"font-family: " + QuotedFontFamily(name)), u"font-family",
       QuotedFontFamily(name));
  E->Refresh(false);
  TElement* span = Text(u"abc")->GetParent();
  ASSERT_EQ(span->Tag(), u"span");
  ASSERT_NE(span->Attributes(), nullptr);
  EXPECT_EQ(span->Attributes()->Count, 1);
  EXPECT_EQ(ById(u"p")->ChildCount(), 1);
  // Comparing with the original name shows that the quoting is undone completely on reading, not
  // merely that nothing broke out.
  EXPECT_EQ(span->BaseStyle()->FontFamily(), name);
  EXPECT_NE(TextColor(*span->BaseStyle()), 0xFFFF0000u);
}

TEST_F(InlineFormatTest, ManyRangesOfOneTextInEitherOrder) {
  // Splits from the front leave the big rest in the last piece, splits from the back in the
  // first: both keep every character once, in order.
  String text;
  // The letters repeat in a fixed order over 3000 characters, so a lost, doubled or swapped piece
  // shows up in the comparison of the inner text.
  for (int i = 0; i < 3000; ++i) text.push_back(char16_t(u'a' + i % 26));
  for (bool backwards : {false, true}) {
    Load("<p id=p>" + rtl::UTF16ToUTF8(text) + "</p>");
    TTextElement* t = Text(u"abc");
    if (!backwards) {
      TElement* rest = t;
      // Each pass uses up four characters of the rest: two stay plain, two go into the "b", and
      // the returned text starts at the fifth. After 300 passes 1200 characters are used and 1800
      // are left in the last text.
      for (int k = 0; k < 300; ++k)
        rest = WrapbyTag(E.get(), static_cast<TTextElement*>(rest), u"b", String(), String(), String(), 3, 4);
    } else {
      // The text before each range stays in the piece before the new element.
      TTextElement* front = t;
      // Going from 2993..2994 down to 3..4, positions in the front piece stay valid, because a
      // split cuts off only what lies behind them.
      for (int k = 299; k >= 0; --k) {
        WrapbyTag(E.get(), front, u"b", String(), String(), String(), k * 10 + 3, k * 10 + 4);
        // The passed text now holds the range inside the new "b", so the characters before it are
        // in the node just before that "b". Two characters precede even the last range, so there
        // is such a node each time.
        front = static_cast<TTextElement*>(front->GetParent()->Previous());
        ASSERT_NE(front, nullptr);
      }
    }
    E->Refresh(false);
    TElement* p = ById(u"p");
    EXPECT_EQ(p->GetInnerText(), text) << backwards;
    int32_t bolds = 0;
    for (int32_t i = 0; i < p->ChildCount(); ++i)
      if (p->GetChild(i)->Tag() == u"b") {
        ++bolds;
        EXPECT_EQ(p->GetChild(i)->GetInnerText().size(), 2u);
      }
    // Exactly 300 elements of two characters each means that no range was merged, skipped or
    // wrapped twice.
    EXPECT_EQ(bolds, 300) << backwards;
  }
}

TEST_F(InlineFormatTest, StyleDeclarationOfAnAttributeText) {
  struct {
    const char16_t* Attr;
    const char16_t *Name, *Value;
    // Counted from 1 within the attribute's value, before trimming: in " font-family : 'A:B' " the
    // space and the 11 letters and hyphen put the first colon at 14. It is 0 when there is no
    // colon or no style attribute.
    int32_t Colon;
  } cases[] = {{u"style=\"color: #ff0000\"", u"color", u"#ff0000", 6},
               {u"class=x style=\" font-family : 'A:B' \"", u"font-family", u"'A:B'", 14},
               {u"style=\"bold\"", u"bold", u"", 0},
               {u"title=\"a:b\"", u"", u"", 0}};
  for (const auto& c : cases) {
    TStyleDeclaration d;
    d.AttrText = c.Attr;
    // Splits at the first colon only, so the one inside 'A:B' stays part of the value. Without a
    // colon the whole text becomes the name.
    d.Parse();
    EXPECT_EQ(d.PropName, c.Name) << rtl::UTF16ToUTF8(c.Attr);
    EXPECT_EQ(d.PropValue, c.Value) << rtl::UTF16ToUTF8(c.Attr);
    EXPECT_EQ(d.ColonPos, c.Colon) << rtl::UTF16ToUTF8(c.Attr);
  }
  // What the setters write reads back.
  TStyleDeclaration d;
  // The name holds a double quote, which is also the attribute's delimiter, so writing has to
  // encode it and parsing has to restore it.
  d.AttrText = StyleAttributeText(u"font-family: " + QuotedFontFamily(u"Sans\"Q"));
  d.Parse();
  EXPECT_EQ(d.PropName, u"font-family");
  EXPECT_EQ(d.PropValue, u"'Sans\"Q'");
}

TEST_F(InlineFormatTest, TextFormatConditions) {
  Load("<p><b style='color:red'><span style='font-size:12pt'>yes</span></b> <span style='color:red'>no</span>"
       " <b style='color:red;font-size:16px'>px</b></p>");
  struct {
    const char16_t* CSS;
    bool Yes, No, Px;
  } cases[] = {
      {u"color: red", true, true, true},
      {u"color: red; font-weight: bold", true, false, true},
      {u"font-size: 12pt; color: #f00", true, true, true},  // 12 pt are 16 px; lengths not set are met
      {u"font-size: 13px", false, true, false},
      {u"font-style: italic", false, false, false},  // not set: only a zero value is met
      {u"font-style: normal", true, true, true},
      {u"font-family: 'Nothing Set'", true, true, true},  // strings not set are met
  };
  for (const auto& c : cases) {
    TCSSStyleSheet sheet;
    // The declarations are put into a rule because the comparison takes compiled values, which the
    // style sheet produces when it parses.
    sheet.Parse(String(u"*{") + c.CSS + u"}");
    ASSERT_EQ(sheet.SectionCount(), 1);
    // This refers into the sheet's section, so the sheet must live until the three comparisons are
    // done.
    const TCSSValues& cond = sheet.Sections(0)->CompiledValues;
    EXPECT_EQ(SameTextFormat(cond, Text(u"yes")), c.Yes) << rtl::UTF16ToUTF8(c.CSS);
    EXPECT_EQ(SameTextFormat(cond, Text(u"no")), c.No) << rtl::UTF16ToUTF8(c.CSS);
    EXPECT_EQ(SameTextFormat(cond, Text(u"px")), c.Px) << rtl::UTF16ToUTF8(c.CSS);
  }
}

// ---- Setters ----

TEST_F(InlineFormatTest, TextTransformSpansCarryTheCSSKeywords) {
  struct {
    TCSSTextTransform Value;
    const char16_t* Attr;
  } cases[] = {{cttLowerCase, u"style=\"text-transform: lowercase\""},
               {cttUpperCase, u"style=\"text-transform: uppercase\""},
               {cttCapitalize, u"style=\"text-transform: capitalize\""}};
  for (const auto& c : cases) {
    Load("<p>some words</p>");
    ASSERT_TRUE(E->CarettoElement(Text(u"some"), 2, true, false));
    // Placing the caret comes first, so clearing here leaves only what the setter itself requests.
    R().Calls.clear();
    E->TextStyle.SetTextTransform(c.Value);
    ASSERT_EQ(R().Calls.size(), 1u);
    EXPECT_EQ(R().Calls[0].Name, u"tag");
    EXPECT_EQ(R().Calls[0].Tag, u"span");
    EXPECT_EQ(R().Calls[0].Attr, c.Attr);
    // Nothing was selected, so the setter took the whole word at the caret.
    EXPECT_EQ(R().Calls[0].Selected, u"some");
    // The span the command makes of it transforms the text.
    TTextElement* t = Text(u"some");
    // The request was only recorded, so the word is wrapped by hand with the same attribute text
    // to see its effect.
    WrapbyTag(E.get(), t, u"span", c.Attr, String(), String(), 1, 4);
    E->Refresh(false);
    EXPECT_EQ(TextTransform(*t->BaseStyle()), c.Value);
  }
}

TEST_F(InlineFormatTest, SuperscriptOffKeepsAClassedElementAsSpan) {
  struct {
    const char* Html;
    const char16_t* Inner;
  } cases[] = {
      {"<p id=p>x<sup class=\"n\">word</sup></p>", u"x<span class=\"n\">word</span>"},
      {"<p id=p>x<sup>word</sup></p>", u"xword"},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    ASSERT_TRUE(E->CarettoElement(Text(u"word"), 2, true, false));
    // The setter can only switch off what is on; placing the caret in the word has read the format
    // from its surroundings.
    ASSERT_TRUE(E->TextStyle.fSuperscript);
    E->TextStyle.SetSuperscript(false);
    // The class has to survive, so that "sup" turns into a "span". Without attributes nothing is
    // worth keeping and the element goes away.
    EXPECT_EQ(Inner(u"p"), c.Inner);
    EXPECT_TRUE(E->CanUndo());
    // The element around the caret was replaced or removed, so the current element must be one
    // that still belongs to the document.
    EXPECT_TRUE(E->Current() && E->Current()->Document == E->Doc());
  }
}

TEST_F(InlineFormatTest, ABlockIsStyledDirectly) {
  Load("<p id=p>para</p><div id=d><img style='width:8px;height:8px'></div>");
  TDocSelection* sel = E->Selection();
  // The paragraph itself is current and its whole text is selected, so the setter styles the block
  // and requests no tag.
  E->SetCurrent(ById(u"p"));
  sel->SetStartElement(Text(u"para"));
  sel->StartPos = 1;
  sel->SetEndElement(Text(u"para"));
  sel->EndPos = 5;
  E->TextStyle.fBold = false;
  E->TextStyle.SetBold(true);
  EXPECT_TRUE(R().Calls.empty());
  EXPECT_TRUE(TextStyle(*ById(u"p")->BaseStyle()).Contains(hfsBold)) << rtl::UTF16ToUTF8(Html());
  EXPECT_TRUE(E->TextStyle.fBold);
  EXPECT_EQ(sel->Text(), u"para");
  EXPECT_EQ(E->History->Count(), 1);
  E->TextStyle.SetBold(false);
  // Switching off removes the declaration again instead of adding a normal weight.
  EXPECT_EQ(ById(u"p")->GetAttribute(u"style").find(u"font-weight"), String::npos);
  EXPECT_FALSE(TextStyle(*ById(u"p")->BaseStyle()).Contains(hfsBold));
  EXPECT_FALSE(E->TextStyle.fBold);
}

TEST_F(InlineFormatTest, SelectedCellsTakeDeclarationsAndAlignment) {
  Load("<table id=t><tr><td id=a>one</td><td id=b>two</td><td id=x>six</td></tr><tr><td id=c>three</td>"
       "<td id=d contenteditable=false>four</td><td id=y>five</td></tr></table>");
  TDocSelection* sel = E->Selection();
  auto select = [&](const String& From, const String& To) {
    sel->Clear();
    sel->SetStartElement(Text(From));
    sel->StartPos = 1;
    sel->SetEndElement(Text(To));
    sel->EndPos = 2;
    // Start and end in different cells switch the selection to whole cells, so the character
    // positions do not matter.
    ASSERT_TRUE(sel->CellMode);
  };
  // The corners span a rectangle of two columns and two rows. "six" comes between "two" and
  // "three" in the document but lies in the third column, so it is not selected.
  select(u"one", u"four");
  SetSelectedCellsCSS(E.get(), u"background-color: #ff0000");
  E->Refresh(false);
  auto bg = [&](const String& Id) { return BackgroundColor(*ById(Id)->BaseStyle()); };
  EXPECT_EQ(bg(u"a"), 0xFFFF0000u);
  EXPECT_EQ(bg(u"b"), 0xFFFF0000u);
  EXPECT_EQ(bg(u"c"), 0xFFFF0000u);
  EXPECT_NE(bg(u"d"), 0xFFFF0000u);  // not editable
  EXPECT_NE(bg(u"x"), 0xFFFF0000u);  // not selected
  ClearSelectedCellsCSS(E.get(), u"background-color");
  E->Refresh(false);
  EXPECT_NE(bg(u"a"), 0xFFFF0000u);
  // Part of a table: the cells are aligned; the whole table: the table.
  E->SetCurrent(Text(u"one"));
  select(u"one", u"four");
  E->TextStyle.SetParaAlign(thCenter);
  E->Refresh(false);
  EXPECT_EQ(TextAlign(*ById(u"a")->BaseStyle()), thCenter);
  EXPECT_FALSE(ById(u"t")->HasAttribute(u"align"));
  // From the first cell to the last the rectangle covers the whole table, so the table gets the
  // align attribute.
  select(u"one", u"five");
  E->TextStyle.SetParaAlign(thRight);
  EXPECT_EQ(ById(u"t")->GetAttribute(u"align"), u"right");
  // The two steps match the two alignments; the cell CSS helpers called directly above add none.
  EXPECT_EQ(E->History->Count(), 2);
}

TEST_F(InlineFormatTest, PictureAlignmentFloatsIt) {
  Load("<p><img id=i align=middle style='width:8px;height:8px'></p>");
  TElement* img = ById(u"i");
  E->SetCurrent(img);
  E->TextStyle.SetParaAlign(thRight);
  // The picture is looked up again after each setter, so the test does not depend on the element
  // staying the same object.
  img = ById(u"i");
  EXPECT_EQ(img->GetAttribute(u"align"), u"right");
  EXPECT_EQ(Float(*img->OwnStyle()), fRight);
  EXPECT_EQ(E->TextStyle.fParaAlign, thRight);
  E->TextStyle.SetParaAlign(thCenter);
  img = ById(u"i");
  // A float has no centre, so centring removes both the align attribute and the float.
  EXPECT_FALSE(img->HasAttribute(u"align"));
  EXPECT_EQ(Float(*img->OwnStyle()), fNone);
}

}  // namespace
}  // namespace qv::test
