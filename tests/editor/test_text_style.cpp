// The format at the caret (font size with its unit, the font size in other units, fonts of a
// selection, comparing), the bracket that formats the word at the caret or leaves the format
// waiting for typing, and the caret queries the editing operations ask.
#include <cmath>
#include <functional>

#include "css/css_style_getters.h"
#include "editor_test_support.h"
#include "recording_editor.h"
#include "layout/element_style.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "rtl/exceptions.h"

namespace qv::test {
namespace {

// Adds a count of caret notifications to the recording editor. R() gives the recorded selection
// commands, each with its name, tag, attribute and the text selected when it was asked.
class TextStyleTest : public RecordingEditorTest {
 protected:
  void SetUp() override {
    RecordingEditorTest::SetUp();
    // Placing the caret can raise this event too, so a test that counts moves sets Moves to 0
    // after CaretIn and before the command.
    E->OnCaretMoved = [this](THtmlEditor*) { ++Moves; };
  }
  // The caret before character Pos of the first text containing Part.
  void CaretIn(const String& Part, int32_t Pos) {
    // ASSERT_ returns only from this helper, so the calling test goes on after a failure here.
    TTextElement* t = Text(Part);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(E->CarettoElement(t, Pos, true, false));
  }
  int Moves = 0;
};

// Absolute units come back as written, 12pt as 12 and 5mm as 5. Relative ones are resolved against
// the parent: 1.5em of 16px is 24px, and 50% of 20px is 10px.
TEST_F(TextStyleTest, FontSizeKeepsAbsoluteUnitsAndStoresRelativeOnesAsPixels) {
  struct {
    const char* Html;
    const char16_t* Word;
    TMeasureUnit Unit;
    float Value;
  } cases[] = {
      {"<p><span style='font-size:12pt'>twelve</span></p>", u"twelve", muPt, 12},
      {"<p><span style='font-size:5mm'>five</span></p>", u"five", muMM, 5},
      {"<p style='font-size:16px'><span style='font-size:1.5em'>half</span></p>", u"half", muPX, 24},
      {"<p style='font-size:20px'><span style='font-size:50%'>pct</span></p>", u"pct", muPX, 10},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    CaretIn(c.Word, 2);
    EXPECT_EQ(E->TextStyle.fFontSize.FMUnit, c.Unit) << c.Html;
    EXPECT_NEAR(E->TextStyle.fFontSize.FValue, c.Value, 0.01) << c.Html;
    // The caret's placement reads both records.
    EXPECT_EQ(E->LastStyle.fFontSize.FMUnit, c.Unit) << c.Html;
  }
}

// At 96 pixels to the inch, 16px is a sixth of an inch: 12pt, 1pc or about 4.23mm. The em figure
// is relative to the div, 16 / 20 = 0.8.
TEST_F(TextStyleTest, FontSizeValueInEveryUnit) {
  Load("<div style='font-size:20px'><span style='font-size:16px'>sixteen</span></div>");
  CaretIn(u"sixteen", 2);
  struct {
    TMeasureUnit Unit;
    float Expected;
  } cases[] = {{muPX, 16},          {muPt, 12},     {muMM, 25.4f * 16 / 96}, {muCM, 2.54f * 16 / 96},
               {muIN, 16.f / 96},   {muPC, 1},      {muEX, 16.f / 11},       {muEM, 16.f / 20}};
  for (const auto& c : cases)
    EXPECT_NEAR(E->TextStyle.GetFontSizeValue(c.Unit), c.Expected, 1e-4)
        << rtl::UTF16ToUTF8(MeasureUnitNames.Name(c.Unit));
  // The same number has to come out through the FontSizeValue accessor as through
  // GetFontSizeValue.
  EXPECT_NEAR(E->TextStyle.FontSizeValue.Value(muPt), 12, 1e-4);
}

TEST_F(TextStyleTest, EmsAreOfTheStyledParentsSize) {
  // Text reads the style of its element: its ems are of that element's parent, not of the
  // element itself (which would always give 1).
  Load("<div style='font-size:20px'><span style='font-size:1.5em'>half</span></div>"
       "<body style='font-size:24px'>bare</body>");
  E->SetCurrent(Text(u"half"));
  // The span is 1.5 times 20px, so 30px, and 30 / 20 gives the 1.5 back.
  EXPECT_NEAR(E->TextStyle.GetFontSizeValue(muEM), 1.5, 1e-4);
  EXPECT_NEAR(E->TextStyle.GetFontSizeValue(muPX), 30, 1e-4);
  TElement* body = Text(u"bare")->GetParent();
  // The parent is dereferenced in the expected value below, so it has to exist.
  ASSERT_NE(body->GetParent(), nullptr);
  E->SetCurrent(Text(u"bare"));
  // The size of the body's parent isn't set in the markup, so the expected value is computed from
  // its style and not written as a number.
  EXPECT_NEAR(E->TextStyle.GetFontSizeValue(muEM), 24 / body->GetParent()->Style()->FontSizePx(), 1e-4);
}

TEST_F(TextStyleTest, NoCurrentElementRaises) {
  Load("<p>x</p>");
  E->SetCurrent(nullptr);
  // A try block is used because the message is compared as well as the type. FAIL returns from the
  // test when nothing was raised.
  try {
    E->TextStyle.GetFontSizeValue(muPt);
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_EQ(e.Message(), u"Editor selection is empty");
  }
  // The other operations do nothing.
  EXPECT_FALSE(E->TextStyle.StartUpdate(false));
  EXPECT_FALSE(E->TextStyle.fStyleChanged);
  EXPECT_FALSE(E->TextStyle.StartUpdate(true));
  EXPECT_TRUE(E->TextStyle.fStyleChanged);
}

// The paragraph gives Arial to bb and cc, while aa and dd have their own Courier New. An empty
// fFontName means that the selection covers more than one font.
TEST_F(TextStyleTest, SelectionOverTwoFontsHasNoFontName) {
  Load("<p style='font-family:Arial'><span style=\"font-family:'Courier New'\">aa</span> <span>bb</span> "
       "<span>cc</span> <span style=\"font-family:'Courier New'\">dd</span></p>");
  TDocSelection* sel = E->Selection();
  E->TextStyle.Assign(Text(u"aa"));
  EXPECT_FALSE(E->TextStyle.fFontName.empty());
  // A selection that grows and shrinks at its end, as Shift with the arrows makes it, and one
  // that starts elsewhere.
  struct {
    const char16_t *From, *To;
    bool Empty;
  } steps[] = {{u"aa", u"aa", false}, {u"aa", u"bb", true},  {u"aa", u"cc", true}, {u"aa", u"aa", false},
               {u"bb", u"bb", false}, {u"bb", u"cc", false}, {u"bb", u"dd", true}, {u"bb", u"cc", false},
               {u"aa", u"dd", true}};
  for (const auto& st : steps) {
    // Positions count from 1 and the end is exclusive, so 1 to 3 covers both letters of a
    // two-letter text. The same selection object serves all steps, so each step starts from the
    // state the one before left.
    sel->SetStartElement(Text(st.From));
    sel->StartPos = 1;
    sel->SetEndElement(Text(st.To));
    sel->EndPos = 3;
    E->TextStyle.Assign(Text(st.From));
    EXPECT_EQ(E->TextStyle.fFontName.empty(), st.Empty) << rtl::UTF16ToUTF8(st.From) << ".." << rtl::UTF16ToUTF8(st.To);
  }
}

// The flags come from different ancestors of one text: b, i, sub, the list and, furthest out, the
// cell with its vertical alignment.
TEST_F(TextStyleTest, ReadsFlagsColoursListsAndCells) {
  Load("<table><tr><td style='vertical-align:bottom'><ol><li><b><i style='color:#102030'>"
       "<sub>deep</sub></i></b></li></ol></td></tr></table><ul><li>plain</li></ul>");
  E->TextStyle.Assign(Text(u"deep"));
  // This is a reference to the editor's record, so the later Assign of the plain text shows
  // through it.
  const THtEditorTextStyle& s = E->TextStyle;
  EXPECT_TRUE(s.fBold);
  EXPECT_TRUE(s.fItalic);
  EXPECT_FALSE(s.fUnderline);
  EXPECT_TRUE(s.fSubscript);
  EXPECT_FALSE(s.fSuperscript);
  // Colours are held with alpha in the top byte, so #102030 reads as opaque 0xFF102030.
  EXPECT_EQ(s.fColor, 0xFF102030u);
  EXPECT_TRUE(s.fOrderedList);
  EXPECT_FALSE(s.fUnorderedList);
  EXPECT_EQ(s.fVAlign, vaBottom);
  EXPECT_TRUE(E->TextStyle.Same(Text(u"deep")));
  EXPECT_FALSE(E->TextStyle.Same(Text(u"plain")));
  E->TextStyle.Assign(Text(u"plain"));
  EXPECT_FALSE(s.fBold);
  EXPECT_TRUE(s.fUnorderedList);
  EXPECT_EQ(s.fVAlign, vaTop);
  // Assigning a record copies the format, not the binding or the pending flag.
  THtEditorTextStyle copy;
  copy.fStyleChanged = true;
  copy.Assign(E->TextStyle);
  EXPECT_TRUE(copy.fUnorderedList);
  EXPECT_TRUE(copy.fStyleChanged);
  // The copy was made without an editor and stays unbound, although its source belongs to one.
  EXPECT_EQ(copy.fEditor, nullptr);
}

TEST_F(TextStyleTest, BoldInsideAWordFormatsThatWord) {
  Load("<p>one word two</p>");
  // Position 7 is before the r of word, which takes characters 5 to 8, so the caret is truly
  // inside the word.
  CaretIn(u"word", 7);
  Moves = 0;
  E->TextStyle.SetBold(true);
  ASSERT_EQ(R().Calls.size(), 1u);
  EXPECT_EQ(R().Calls[0].Name, u"tag");
  EXPECT_EQ(R().Calls[0].Tag, u"b");
  EXPECT_EQ(R().Calls[0].Selected, u"word");
  // The word was selected only for the command: the selection is empty again, one move told.
  EXPECT_TRUE(E->Selection()->Empty());
  EXPECT_FALSE(E->TextStyle.fStyleChanged);
  // Selecting the word and dropping the selection again must not be told separately; listeners
  // hear of the whole command once.
  EXPECT_EQ(Moves, 1);
  EXPECT_TRUE(E->Modified());
  // One history entry, so a single undo takes the whole command back.
  EXPECT_EQ(E->History->Count(), 1);
}

// Neither caret has a word to format. In the second case position 5 is between the space at 4 and
// the no-break space at 5, with one standing right after the first space's left neighbour and two
// beyond the next.
TEST_F(TextStyleTest, BoldWithNothingToFormatWaitsForTyping) {
  struct {
    const char* Html;
    const char16_t* Part;
    int32_t Pos;
  } cases[] = {
      {"<p>&nbsp;</p>", u"\u00A0", 1},  // an empty paragraph
      {"<p>one &nbsp; two</p>", u"one", 5},  // between words
  };
  for (const auto& c : cases) {
    Load(c.Html);
    CaretIn(c.Part, c.Pos);
    R().Calls.clear();
    Moves = 0;
    E->TextStyle.SetBold(true);
    EXPECT_TRUE(R().Calls.empty()) << c.Html;
    EXPECT_TRUE(E->TextStyle.fStyleChanged) << c.Html;
    EXPECT_TRUE(E->TextStyle.fBold) << c.Html;
    // Toolbars are told, though nothing changed.
    EXPECT_GE(Moves, 1) << c.Html;
    EXPECT_EQ(E->History->Count(), 0) << c.Html;
    // The next typed text gets the waiting format.
    TTextElement* t = Text(c.Part);
    // Stands for the typing step: the waiting bold is put on the given text, which ends up inside
    // a b element. The history was checked before this, while nothing in the document had changed.
    ApplyTypingStyle(E.get(), t);
    E->Refresh(false);
    EXPECT_EQ(t->GetParent()->Tag(), u"b") << c.Html;
  }
}

// Each setter is tried from a fresh paragraph with the caret in a word, and only the first
// recorded command is compared.
TEST_F(TextStyleTest, SettersAskTheSelectionCommands) {
  struct {
    std::function<void(THtEditorTextStyle&)> Set;
    const char16_t *Name, *Tag, *Attr;
  } cases[] = {
      {[](THtEditorTextStyle& s) { s.SetItalic(true); }, u"tag", u"i", u""},
      {[](THtEditorTextStyle& s) { s.SetUnderline(true); }, u"tag", u"u", u""},
      {[](THtEditorTextStyle& s) { s.SetStrikeout(true); }, u"tag", u"s", u""},
      {[](THtEditorTextStyle& s) { s.SetSubscript(true); }, u"untag", u"sup", u""},
      {[](THtEditorTextStyle& s) { s.SetColor(0xFF112233u); }, u"tag", u"span", u"style=\"color: #112233\""},
      {[](THtEditorTextStyle& s) { s.SetBgColor(0xFFFFEE00u); }, u"tag", u"span",
       u"style=\"background-color: #ffee00\""},
      {[](THtEditorTextStyle& s) { s.SetFontName(u"Courier New"); }, u"tag", u"span",
       u"style=\"font-family: 'Courier New'\""},
      {[](THtEditorTextStyle& s) { s.SetTextTransform(cttNone); s.SetTextTransform(cttUpperCase); }, u"tag", u"span",
       u"style=\"text-transform: uppercase\""},
  };
  for (const auto& c : cases) {
    Load("<p>one word two</p>");
    CaretIn(u"word", 7);
    R().Calls.clear();
    c.Set(E->TextStyle);
    ASSERT_FALSE(R().Calls.empty()) << rtl::UTF16ToUTF8(c.Tag);
    EXPECT_EQ(R().Calls[0].Name, c.Name);
    EXPECT_EQ(R().Calls[0].Tag, c.Tag);
    EXPECT_EQ(R().Calls[0].Attr, c.Attr);
    EXPECT_EQ(R().Calls[0].Selected, u"word");
  }
  // A value the record holds already asks nothing.
  R().Calls.clear();
  E->TextStyle.SetColor(E->TextStyle.fColor);
  E->TextStyle.SetItalic(E->TextStyle.fItalic);
  EXPECT_TRUE(R().Calls.empty());
  // A block takes the declaration itself.
  Load("<p id=p>para</p>");
  // With the paragraph itself current and all of its text selected, 1 to 5 for four letters, no
  // span is asked for: colour and font go into the paragraph's own style.
  E->SetCurrent(ById(u"p"));
  TDocSelection* sel = E->Selection();
  sel->SetStartElement(Text(u"para"));
  sel->StartPos = 1;
  sel->SetEndElement(Text(u"para"));
  sel->EndPos = 5;
  E->TextStyle.SetColor(0xFF0000FFu);
  E->TextStyle.SetFontName(u"Courier New");
  EXPECT_TRUE(R().Calls.empty());
  EXPECT_EQ(TextColor(*ById(u"p")->BaseStyle()), 0xFF0000FFu);
  EXPECT_EQ(ById(u"p")->BaseStyle()->FontFamily(), u"Courier New");
}

TEST_F(TextStyleTest, SameFontSizeAskedBeforeChangingTheSize) {
  Load("<p><span style='font-size:12pt'>first</span> <span style='font-size:20px'>second</span></p>");
  CaretIn(u"first", 2);
  Moves = 0;
  // Already 12 pt with nothing selected: nothing happens.
  E->TextStyle.SetFontSizeValue(muPt, 12);
  EXPECT_TRUE(R().Calls.empty());
  EXPECT_EQ(Moves, 0);
  E->TextStyle.SetFontSizeValue(muPt, 14);
  ASSERT_EQ(R().Calls.size(), 1u);
  // For a font size the recorded Tag field holds a CSS declaration and not an element name.
  EXPECT_EQ(R().Calls[0].Tag, u"font-size:14pt;");
  EXPECT_EQ(R().Calls[0].Selected, u"first");
  EXPECT_EQ(E->TextStyle.fFontSize.FMUnit, muPt);
  // Over both sizes the same value is applied again.
  R().Calls.clear();
  TDocSelection* sel = E->Selection();
  sel->SetStartElement(Text(u"first"));
  sel->StartPos = 1;
  sel->SetEndElement(Text(u"second"));
  sel->EndPos = 7;
  // The second text is 20px, which is 15pt, so the selection has no common size. The 12pt of its
  // first text must not make the next call look like a repeat.
  EXPECT_FALSE(SameFontSize(E->TextStyle));
  E->TextStyle.SetFontSizeValue(muPt, 12);
  ASSERT_EQ(R().Calls.size(), 1u);
  EXPECT_EQ(R().Calls[0].Selected, u"first second");
  // A kept selection comes back after the command.
  EXPECT_EQ(sel->Text(), u"first second");
}

// Only the named property goes: the span loses its red but keeps the bold from the same style
// attribute. The change reaches the descendants of the current element.
TEST_F(TextStyleTest, ClearCSSTakesThePropertyFromTheElementsInside) {
  Load("<div id=d style='color:blue'><p><span style='color:red;font-weight:bold'>a</span></p></div><p "
       "style='color:green'>b</p>");
  E->SetCurrent(ById(u"d"));
  E->TextStyle.ClearCSS(u"color");
  E->Refresh(false);
  const String html = Html();
  EXPECT_EQ(html.find(u"red"), String::npos) << rtl::UTF16ToUTF8(html);
  EXPECT_NE(html.find(u"bold"), String::npos);
  EXPECT_NE(html.find(u"blue"), String::npos);  // the current element keeps its own
  EXPECT_NE(html.find(u"green"), String::npos);  // elements outside it too
  EXPECT_TRUE(E->CanUndo());
}

// ---- Caret queries ----

TEST_F(TextStyleTest, CurrentTextAndItsKinds) {
  Load("<p>text<br><img style='width:10px;height:10px'></p>");
  // With nothing current the queries answer false or null; they don't raise as GetFontSizeValue
  // does.
  E->SetCurrent(nullptr);
  EXPECT_FALSE(E->CurrentIsText());
  EXPECT_EQ(E->CurrentText(), nullptr);
  EXPECT_EQ(E->CurrentRun(false), nullptr);
  E->SetCurrent(Text(u"text"));
  EXPECT_TRUE(E->CurrentIsText());
  EXPECT_EQ(E->CurrentText(), Text(u"text"));
  TElement* br = nullptr;
  for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
    if (e->Tag() == u"br") br = e;
  ASSERT_NE(br, nullptr);
  // A line break counts as text for the caret, although it is an element with a tag.
  E->SetCurrent(br);
  EXPECT_TRUE(E->CurrentIsText());
  // FindNode may return null, so its result is checked before it is turned into an element.
  TElement* img = E->Doc()->FindNode(u"img") ? AsElement(E->Doc()->FindNode(u"img")) : nullptr;
  ASSERT_NE(img, nullptr);
  E->SetCurrent(img);
  EXPECT_FALSE(E->CurrentIsText());
  // An image is current but isn't text, so the cast raises. Callers ask CurrentIsText first; null
  // is the answer only when nothing is current.
  EXPECT_THROW(E->CurrentText(), rtl::EInvalidCast);
  EXPECT_EQ(E->CurrentRun(false), img->FirstRun());
}

TEST_F(TextStyleTest, CurrentRunAtTheStartOfAWrappedLine) {
  // The width of 120px forces the text to wrap, which the search below depends on.
  Load("<p style='width:120px'>alpha beta gamma delta epsilon zeta eta theta</p>");
  TTextElement* t = Text(u"alpha");
  // The start of the first run on the second line.
  THtLineBlock* second = nullptr;
  int32_t index = -1;
  // Starts at 1 because block 0 is the yardstick: the first block with a greater Top opens the
  // second line. That index is at least 1, so index - 1 further down is valid.
  for (int32_t i = 1; i < t->LineBlocks.Count() && !second; ++i)
    if (t->LineBlocks.GetBlock(i)->Top > t->LineBlocks.GetBlock(0)->Top) {
      second = t->LineBlocks.GetBlock(i);
      index = i;
    }
  ASSERT_NE(second, nullptr);
  // This one offset is both the end of the first line and the start of the second, so the position
  // alone can't tell which run is meant.
  E->CarettoElement(t, second->Start, true, false);
  E->LineEndFlag = false;
  EXPECT_EQ(E->CurrentRun(true), second);
  // The flag puts the caret at the end of the upper line. CurrentRun(true) honours it and gives
  // the run before, while CurrentRun(false) ignores it and stays with the second line.
  E->LineEndFlag = true;
  EXPECT_EQ(E->CurrentRun(false), second);
  EXPECT_EQ(E->CurrentRun(true), t->LineBlocks.GetBlock(index - 1));
}

// The words come from a text that begins one and from "three four", where position 9 is before the
// u. Position 4 in the first text is after the e of one and before the space: touching the end of
// a word doesn't select it.
TEST_F(TextStyleTest, SelectWordAtCursor) {
  Load("<p>one <b>two</b>three four</p>");
  struct {
    const char16_t* Part;
    int32_t Pos;
    const char16_t* Word;
  } cases[] = {{u"one", 2, u"one"}, {u"four", 9, u"four"}, {u"one", 4, u""}};
  for (const auto& c : cases) {
    // The word selected in the round before would otherwise still be there when the next caret is
    // placed.
    E->Selection()->Clear();
    CaretIn(c.Part, c.Pos);
    E->SelectWordAtCursor();
    EXPECT_EQ(E->Selection()->Text(), c.Word) << rtl::UTF16ToUTF8(c.Part) << " " << c.Pos;
  }
}

}  // namespace
}  // namespace qv::test
