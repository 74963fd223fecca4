// The DOC paragraph walk and run writer on documents the tests fill directly: text blocks,
// paragraph and character runs with their properties.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/word/doc_document.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Drives the paragraph walk and the run writer on documents filled by hand. TWalk loads a text
// block, styles and runs into a TRecordingDocument; Html then converts the paragraphs and returns
// the body's content, while the run tests call WriteRun directly. File positions start at kFc and
// advance one byte a character, so character n (from 0) lies at 1000 + n. Styles and ranges have
// to be added before Html runs.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Records the control characters it is handed and keeps the field stack as fields do.
class TRecordingDocument : public TWordDocument {
 public:
  // The control character and its file position, in the order of the calls.
  std::vector<std::pair<int, int32_t>> Calls;
  std::vector<String> Codes;
  // Follows a field through its three marks: 0x13 opens it, 0x14 ends the code and starts the
  // result, 0x15 closes it. While InCode is set, the run writer collects text in the field's Code
  // instead of the page, so the code is complete when 0x14 arrives. The checks for an empty stack
  // let stray marks pass.
  void HandleSpecialChar(uint8_t Ch, int32_t Fc, int32_t RunIndex) override {
    Calls.push_back({Ch, Fc});
    if (Ch == 0x13) FieldStack.push_back({CurrentNode, String(), true});
    if (Ch == 0x14 && !FieldStack.empty()) {
      Codes.push_back(FieldStack.back().Code);
      FieldStack.back().InCode = false;
    }
    if (Ch == 0x15 && !FieldStack.empty()) FieldStack.pop_back();
  }
};

struct TWalk {
  TRecordingDocument D;
  static constexpr int32_t kFc = 1000;
  explicit TWalk(const String& Text) {
    D.Text.AddBlock(kFc, kFc + int32_t(Text.size()), 0, Text, true, 0);
    D.StyleIndexer = std::make_unique<TStyleIndexer>();
    D.Root = std::make_unique<THtmlNode>();
    D.Root->Parse(u"<div class=\"part docbody\"></div>");
    D.CurrentNode = static_cast<THtmlNode*>(D.Root->NodebyName(u"div"));
  }
  // Puts the properties both into the style's own list and into Sprms, so the style looks the same
  // whichever list is read.
  TWordParaStyle* Style(uint16_t Istd, std::vector<TWordProperty> Props) {
    auto* s = new TWordParaStyle();
    s->Sprms.Istd = Istd;
    s->Properties.Properties = std::move(Props);
    s->Sprms.Properties = s->Properties.Properties;
    D.ParaStyles->Add(s);
    return s;
  }
  // A paragraph over the characters From to To (0-based, inclusive).
  void Para(int32_t From, int32_t To, TWordParaStyle* S) { D.Paras.push_back({kFc + From, kFc + To, S}); }
  // As with paragraphs, both ends belong to the run. Characters not covered by a run are still
  // written, without formatting.
  void CharRun(int32_t From, int32_t To, TWordParaStyle* S) { D.CharRuns.push_back({kFc + From, kFc + To, S}); }
  std::string Html() {
    D.ConvertParagraphs(0, int32_t(D.Paras.size()) - 1);
    return U8(static_cast<THtmlNode*>(D.Root->NodebyName(u"div"))->InnerHTML());
  }
};

TEST(DocWalk, SpacesAndParagraphMarks) {
  TWalk w(u"a  b   c\r");
  w.Para(0, 8, w.Style(0, {}));
  // Spaces in a row alternate with &nbsp;, because HTML would collapse plain ones. The paragraph
  // mark becomes the &nbsp; at the end.
  EXPECT_EQ(w.Html(), "<div>a &nbsp;b &nbsp; c&nbsp;</div>");
}

TEST(DocWalk, OutlineLevelsGiveHeadingsOrTocLevels) {
  // Levels count from 0, headings from 1. Style 1 at level 0 gives h1, whereas styles 0 and 12
  // give only a contents level, and level 6 under style 3 gives neither. A paragraph of blanks is
  // no heading, and in the one starting with 0x13 the text goes into the field code, which leaves
  // the div empty.
  const struct {
    const char16_t* Text;
    uint16_t Istd;
    uint8_t Level;
    const char* Html;
  } cases[] = {{u"Top\r", 1, 0, "<h1>Top&nbsp;</h1>"},
               {u"Top\r", 0, 0, "<div _toc_level=\"1\">Top&nbsp;</div>"},
               {u"Top\r", 12, 2, "<div _toc_level=\"3\">Top&nbsp;</div>"},
               {u"Top\r", 3, 6, "<div>Top&nbsp;</div>"},
               {u"\x13Top\r", 1, 0, "<div></div>"},
               {u" \r", 1, 0, "<div> &nbsp;</div>"}};
  for (const auto& c : cases) {
    TWalk w(c.Text);
    w.Para(0, int32_t(String(c.Text).size()) - 1, w.Style(c.Istd, {{0x2640, {c.Level}}}));
    EXPECT_EQ(w.Html(), c.Html) << c.Html;
  }
}

TEST(DocWalk, FramedParagraphsOfOneWidthShareABlock) {
  TWalk w(u"a\rb\rc\r");
  // 0x0258 is 600 twips, 40px. Two paragraphs in a row with this frame share one outer div, and
  // the unframed third one closes it.
  TWordParaStyle* framed = w.Style(0, {{0x841A, {0x58, 0x02}}});
  w.Para(0, 1, framed);
  w.Para(2, 3, framed);
  w.Para(4, 5, w.Style(0, {}));
  EXPECT_EQ(w.Html(),
            "<div style=\"max-width:0px;width:40px;\"><div>a&nbsp;</div><div>b&nbsp;</div></div><div>c&nbsp;</div>");
}

TEST(DocWalk, FramesNeverLeaveTheBody) {
  // A cell end inside a frame leaves the walk in the body; the next frame and the unframed
  // paragraph after it still go into the body.
  TWalk w(u"a\x07" u"b\rc\r");
  w.Para(0, 1, w.Style(0, {{0x841A, {0x58, 0x02}}}));
  // 0x0260 is 608 twips, 40.53px, which rounds to 41px. The different width starts a new block.
  w.Para(2, 3, w.Style(0, {{0x841A, {0x60, 0x02}}}));
  w.Para(4, 5, w.Style(0, {}));
  EXPECT_EQ(w.Html(),
            "<div style=\"max-width:0px;width:40px;\">a</div><div style=\"max-width:0px;width:41px;\"><div>b&nbsp;</div></div>"
            "<div>c&nbsp;</div>");
  EXPECT_EQ(w.D.Root->Count(), 1);
}

TEST(DocWalk, EmptyFooterParagraphsAreDropped) {
  TWalk w(u"\rx\r");
  TWordParaStyle* s = w.Style(0, {});
  w.Para(0, 0, s);
  w.Para(1, 2, s);
  // Only the footer drops a paragraph that consists of just its mark; the flag has to be set
  // before the walk.
  w.D.InFooter = true;
  EXPECT_EQ(w.Html(), "<div>x&nbsp;</div>");
}

TEST(DocWalk, AFootnoteFloatsBesideItsReference) {
  TWalk w(u"ab\r");
  // Position 2, counted from 1, is the "b". The note is written after the text of the whole
  // paragraph, not right behind its reference.
  w.D.Footnotes.push_back({2, u"note"});
  w.Para(0, 2, w.Style(0, {}));
  EXPECT_EQ(w.Html(), "<div>ab&nbsp;<span style=\"float:footnote\">note</span></div>");
}

TEST(DocWalk, FootnotesAndPicturesAreFoundByTheirPositions) {
  TWalk w(u"abcdefghij");
  w.D.Footnotes = {{2, u"a"}, {5, u"b"}, {9, u"c"}};
  // Positions count from 1: file positions 1003..1005 are characters 4 to 6.
  EXPECT_EQ(w.D.FootnoteIndex(1003, 1005), 1);
  // When several notes lie in the range, the index of the first is returned; later cases show -1
  // for a range without any.
  EXPECT_EQ(w.D.FootnoteIndex(1000, 1009), 0);
  EXPECT_EQ(w.D.FootnoteIndex(1005, 1007), -1);
  EXPECT_EQ(w.D.FootnoteIndex(1009, 1009), -1);
  w.D.FloatPics = {{3, 1}, {7, 2}};
  // Unlike FootnoteIndex, this takes character positions, not file positions. The end of the range
  // is included: 7 is found in 4 to 7.
  EXPECT_EQ(w.D.FloatPicIndex(4, 7), 1);
  EXPECT_EQ(w.D.FloatPicIndex(0, 3), 0);
  EXPECT_EQ(w.D.FloatPicIndex(8, 20), -1);
}

TEST(DocWalk, ASymbolRunShowsItsCharacterBetweenUnformattedText) {
  // The formatted run holds a placeholder; the symbol's code is the operand's upper half.
  TWalk w(u"ab(cd\re\r");
  TWordParaStyle* p = w.Style(0, {});
  w.Para(0, 5, p);
  w.Para(6, 7, p);
  // The upper half of the operand, bytes B7 F0, is the code 0xF0B7, expected below as the UTF-8
  // bytes EF 82 B7. It replaces the "(" at position 2, and the text before and after it lies in no
  // run.
  w.CharRun(2, 2, w.Style(0, {{0x6A09, {0x00, 0x00, 0xB7, 0xF0}}}));
  w.CharRun(6, 6, w.Style(0, {}));
  EXPECT_EQ(w.Html(), "<div>ab\xEF\x82\xB7" "cd&nbsp;</div><div>e&nbsp;</div>");
}

TEST(DocWalk, EmptyCellsGetANoBreakSpaceOrTheirMerge) {
  for (bool merged : {false, true}) {
    TWalk w(u"\x07");
    auto* table = w.D.AddElement(u"table");
    // AddElement alone does not descend, so every new node is made current before its child is
    // added; the walk then starts inside the td.
    w.D.SetCurrentNode(table);
    auto* tr = w.D.AddElement(u"tr");
    w.D.SetCurrentNode(tr);
    auto* td = w.D.AddElement(u"td");
    w.D.SetCurrentNode(td);
    std::vector<TWordProperty> props;
    // With this property the empty cell carries vmerge and no &nbsp;. The operand {0, 1} gives the
    // same value as the lone 0 in the table tests.
    if (merged) props.push_back({0xD62B, {0, 1}});
    w.Para(0, 0, w.Style(0, props));
    const std::string html = w.Html();
    EXPECT_EQ(html, merged ? "<table><tr><td vmerge=\"1\"></td></tr></table>" : "<table><tr><td>&nbsp;</td></tr></table>");
  }
}

TEST(DocWalk, ACellsLastParagraphGoesStraightIntoItsCell) {
  TWalk w(u"a\rb\x07");
  auto* table = w.D.AddElement(u"table");
  w.D.SetCurrentNode(table);
  auto* tr = w.D.AddElement(u"tr");
  w.D.SetCurrentNode(tr);
  // The "a" ends in a paragraph mark and gets a div, while the "b" ends the cell and goes in as
  // bare text.
  w.D.SetCurrentNode(w.D.AddElement(u"td"));
  TWordParaStyle* s = w.Style(0, {});
  w.Para(0, 1, s);
  w.Para(2, 3, s);
  EXPECT_EQ(w.Html(), "<table><tr><td><div>a&nbsp;</div>b</td></tr></table>");
}

TEST(DocWalk, ACellEndOutsideATableStaysInTheBody) {
  TWalk w(u"a\x07" u"b\r");
  TWordParaStyle* s = w.Style(0, {});
  w.Para(0, 1, s);
  w.Para(2, 3, s);
  // The cell end finds no cell to close. Its text stays bare in the body, and the next paragraph
  // must still find the body as its parent.
  EXPECT_EQ(w.Html(), "a<div>b&nbsp;</div>");
}

TEST(DocRuns, FieldCodesGoToTheFieldAndControlCharactersToTheHandler) {
  // 8-bit text steps one byte a character, UTF-16 text two.
  for (int32_t step : {1, 2}) {
    TWalk w(u"");
    const String run = u"ab\x13" u"code\x14" u"cd\x15";
    TCSSStyleSet css;
    // The writer gets only the range, so the width of a character follows from it: 11 or 22 bytes
    // for 11 characters. The marks at indexes 2, 7 and 10 must be reported at their own file
    // positions, e.g. 1014 for index 7 in UTF-16.
    w.D.WriteRun(run, 1000, 1000 + step * int32_t(run.size()) - 1, 0, css);
    ASSERT_EQ(w.D.Calls.size(), 3u);
    EXPECT_EQ(w.D.Calls[0], std::make_pair(0x13, 1000 + 2 * step));
    EXPECT_EQ(w.D.Calls[1], std::make_pair(0x14, 1000 + 7 * step));
    EXPECT_EQ(w.D.Calls[2], std::make_pair(0x15, 1000 + 10 * step));
    ASSERT_EQ(w.D.Codes.size(), 1u);
    EXPECT_EQ(w.D.Codes[0], u"code");
    // The code between 0x13 and 0x14 is missing from the page, while the field's result "cd" is
    // kept.
    EXPECT_EQ(U8(w.D.CurrentNode->InnerHTML()), "abcd");
  }
}

TEST(DocRuns, SpansForTabsSymbolsAndListItems) {
  {
    TWalk w(u"");
    TCSSStyleSet none;
    // A tab gets a span even without formatting, whereas plain text is added with no element
    // around it.
    w.D.WriteRun(u"\t", 1000, 1000, 0, none);
    w.D.WriteRun(u"plain", 1001, 1005, 0, none);
    EXPECT_EQ(U8(w.D.CurrentNode->InnerHTML()), "<span>\t</span>plain");
  }
  {
    TWalk w(u"");
    TCSSStyleSet css;
    // The font goes into a shared class and the underline stays inline. Symbol text is mapped to
    // Unicode letters, so the class has to name a font that contains them, here Cambria.
    css.SetValue(u"font-family", u"'Symbol'");
    css.SetValue(u"text-decoration", u"underline");
    w.D.WriteRun(u"a\x07" u"b", 1000, 1002, 0, css);
    // Both stretches keep the run's formatting; the letters map to Greek.
    const std::string html = U8(w.D.CurrentNode->InnerHTML());
    const std::string cls = U8(static_cast<THtmlNode*>(w.D.CurrentNode->GetNode(0))->GetAttribute(u"class"));
    ASSERT_FALSE(cls.empty());
    EXPECT_EQ(html, "<span class=\"" + cls + "\" style=\"text-decoration:underline;\">\xCE\xB1</span><span class=\"" + cls +
                        "\" style=\"text-decoration:underline;\">\xCE\xB2</span>");
    EXPECT_NE(U8(w.D.StyleIndexer->GetCSS()).find("Cambria"), std::string::npos);
  }
  {
    TWalk w(u"");
    auto* li = w.D.AddElement(u"li");
    li->SetAttr(u"class", u"lfm1_0");
    w.D.SetCurrentNode(li);
    TCSSStyleSet css;
    css.SetValue(u"color", u"#FF0000");
    w.D.WriteRun(u"item", 1000, 1003, 0, css);
    const String cls = static_cast<THtmlNode*>(li->GetNode(0))->GetAttribute(u"class");
    ASSERT_FALSE(cls.empty());
    // The run's class is also added to the li itself, behind its list class, which must survive.
    EXPECT_EQ(li->GetAttribute(u"class"), u"lfm1_0 " + cls);
  }
}

}  // namespace
}  // namespace qv
