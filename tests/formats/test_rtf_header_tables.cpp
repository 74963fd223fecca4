/*
 * Feeds short RTF strings to the reader and checks what the header tables (fonts, colours, lists,
 * styles, document information) leave behind. TWalk runs a TRTFProcessor directly and keeps it, so
 * a test can look into its tables, while Body goes through TRTFDocument and yields the HTML that
 * those tables lead to. List numbering is a separate step: AssignLists has to run after the walk
 * and before the list fields of the paragraphs are read. Markup is compared character by
 * character, double spaces included.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/word/rtf_document.h"
#include "formats/word/rtf_processor.h"

namespace qv {
namespace {

// Runs the reader over S and keeps the processor for a look at its tables.
struct TWalk {
  // P receives a pointer into Bytes, not into S, so the input outlives a temporary argument. Start
  // reads everything; ClosePara then ends a last paragraph that has no \par. After a final \par it
  // adds nothing: the six paragraphs in LinkedLevels stay six.
  explicit TWalk(const std::string& S) : Bytes(S), P(Data(), Bytes.size(), nullptr, false) {
    P.Start();
    P.ClosePara();
  }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(Bytes.data()); }
  // Must stay declared before P: members are initialised in declaration order, and P is built from
  // the address and size of these bytes.
  std::string Bytes;
  TRTFProcessor P;
};

// The qualified call runs the base class version of AsHTML even where TRTFDocument has its own, so
// the result is the body markup alone.
String Body(const std::string& S) {
  TRTFDocument d;
  d.LoadFromRTF(reinterpret_cast<const uint8_t*>(S.data()), S.size());
  return d.THtOfficeDocument::AsHTML();
}

bool Contains(const String& Text, const String& Part) { return Text.find(Part) != String::npos; }

// Fonts is looked up by the number after \f, not by position. The charset picks the code page: 0
// gives 1252 and 204 gives 1251.
TEST(RTFHeaderTables, Fonts) {
  TWalk a("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset204 Times New Roman;}}}");
  ASSERT_EQ(a.P.Fonts.size(), 2u);
  EXPECT_EQ(a.P.Fonts[0].Name, u"Arial");
  EXPECT_EQ(a.P.Fonts[0].CodePage, 1252);
  EXPECT_EQ(a.P.Fonts[1].Name, u"Times New Roman");
  EXPECT_EQ(a.P.Fonts[1].CodePage, 1251);

  // Without a group for each font the table ends up with one entry, the last: number 1, Courier.
  // The size is checked first, because indexing by an absent number could add an entry.
  TWalk b("{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Courier;}x}");
  ASSERT_EQ(b.P.Fonts.size(), 1u);
  EXPECT_EQ(b.P.Fonts[1].Name, u"Courier");

  // A group nested between the number and the name adds nothing to the name, and a second
  // definition of the same number is ignored.
  TWalk c("{\\rtf1{\\fonttbl{\\f0{\\*\\panose 0203}Arial;}{\\f0 Dropped;}}}");
  ASSERT_EQ(c.P.Fonts.size(), 1u);
  EXPECT_EQ(c.P.Fonts[0].Name, u"Arial");
}

// Colours are packed as 0xRRGGBB and a semicolon ends each entry. The lone semicolon at the start
// therefore makes entry 0 with value 0; without it, as in the second table, the first real colour
// takes index 0.
TEST(RTFHeaderTables, Colors) {
  TWalk a("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}}");
  EXPECT_EQ(a.P.Colors, (std::vector<uint32_t>{0, 0xFF0000, 0x0000FF}));
  TWalk b("{\\rtf1{\\colortbl\\red0\\green128\\blue0;}}");
  EXPECT_EQ(b.P.Colors, (std::vector<uint32_t>{0x008000}));
  // Components out of range stay within their byte.
  TWalk c("{\\rtf1{\\colortbl\\red999\\green-5\\blue256;}}");
  // 999 and 256 are cut to FF and -5 is raised to 00, which gives FF00FF.
  EXPECT_EQ(c.P.Colors, (std::vector<uint32_t>{0xFF00FF}));
}

// List 7 has two levels with formats 0 and 4, list 8 has none. Overrides 1 and 3 point to lists 7
// and 8, while override 2 names list 99, which the table does not define.
const char* const kLists =
    "{\\listtable{\\list\\listtemplateid5{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext x;}}"
    "{\\listlevel\\levelnfc4{\\leveltext y;}}\\listid7}"
    "{\\list\\listid8}}"
    "{\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid99\\ls2}"
    "{\\listoverride\\listid8\\ls3}}";

TEST(RTFHeaderTables, ListsAndOverrides) {
  TWalk w(std::string("{\\rtf1") + kLists + "}");
  // Checked before the next line dereferences the entry, since an unknown number would give
  // nothing to point at.
  ASSERT_EQ(w.P.Lists.count(7), 1u);
  const TRTFListStyle& list = *w.P.Lists[7];
  EXPECT_EQ(list.TemplateId, 5);
  ASSERT_EQ(list.Levels.size(), 2u);
  EXPECT_EQ(list.Levels[0].StartAt, 1);
  EXPECT_EQ(list.Levels[1].Format, 4);
  // A level number past the end falls back to the deepest level defined, here index 1. A list
  // without levels has nothing to fall back to and returns null.
  EXPECT_EQ(list.Level(7), &list.Levels[1]);
  EXPECT_EQ(w.P.Lists[8]->Level(0), nullptr);
  EXPECT_EQ(w.P.ListOverrides[1]->List, &list);
  // The override itself is kept although its list is unknown; just its List pointer is null, so
  // users of it must test for that.
  EXPECT_EQ(w.P.ListOverrides[2]->List, nullptr);
}

// ListStart holds the number format of the list a paragraph opens, or -1 if it opens none;
// CloseLists counts the lists that end after it. Levels 0, 1, 1, 0 trace as: a opens format 0 and
// has a sublist, b opens format 4, c closes the sublist, d closes the outer list.
TEST(RTFHeaderTables, LinkedLevels) {
  TWalk w(std::string("{\\rtf1") + kLists +
          "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl1 c\\par\\pard\\ls1 d\\par"
          "\\pard\\ls2 e\\par\\pard\\ls3 f\\par}");
  w.P.AssignLists();
  const TRTFParaList& p = w.P.MainDestination.Paras;
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0]->ListStart, 0);
  EXPECT_TRUE(p[0]->HasSublist);
  EXPECT_EQ(p[1]->ListStart, 4);
  EXPECT_EQ(p[2]->ListStart, -1);
  EXPECT_EQ(p[2]->CloseLists, 1);
  EXPECT_EQ(p[3]->CloseLists, 1);
  // Lists that start deep or skip levels close only what they opened.
  TWalk deep(std::string("{\\rtf1") + kLists +
             "\\pard\\ls1\\ilvl2 a\\par\\pard\\ls1\\ilvl0 b\\par\\pard\\ls1\\ilvl3 c\\par\\pard\\ls1 d\\par}");
  // Levels run 2, 0, 3, 0. The first paragraph opens one list however deep it claims to be, so
  // stepping back to level 0 closes nothing. The third opens one sublist and closes it, and the
  // fourth closes the outer list: two opened, two closed.
  deep.P.AssignLists();
  const TRTFParaList& d = deep.P.MainDestination.Paras;
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0]->CloseLists, 0);
  EXPECT_EQ(d[1]->HasSublist, true);
  EXPECT_EQ(d[2]->CloseLists, 1);
  EXPECT_EQ(d[3]->CloseLists, 1);
  // An override without a list and a list without levels number nothing.
  EXPECT_EQ(p[4]->List, nullptr);
  EXPECT_EQ(p[5]->List, nullptr);
  EXPECT_EQ(p[5]->CloseLists, 0);
}

// The language overrides \ansicpg when it maps to a code page, otherwise the earlier value stays.
// The inputs leave their group open, so the code page is read while that group's formatting still
// holds.
TEST(RTFHeaderTables, LanguageCodePages) {
  struct {
    const char* In;
    int32_t CodePage;
  } cases[] = {
      {"{\\rtf1\\ansicpg1252\\lang1049 x", 1251},
      {"{\\rtf1\\ansicpg1250\\lang9999 x", 1250},
      {"{\\rtf1\\ansicpg1250\\lang2117 x", 1250},  // a number that is no code page
      {"{\\rtf1\\lang1041 x", 932},
  };
  for (const auto& c : cases) EXPECT_EQ(TWalk(c.In).P.CurrentCodePage(), c.CodePage) << c.In;
  EXPECT_EQ(CharsetToCodePage(238), 1250);
  // An unknown charset gives 0, meaning no code page of its own.
  EXPECT_EQ(CharsetToCodePage(3), 0);
}

// The same kind of escape is decoded by the font in force: E0 under charset 204 is Cyrillic
// U+0430, and E9 after the group is U+00E9 again. The Symbol font does not change the family, so
// its x joins the preceding Arial span.
TEST(RTFHeaderTables, FontCodePageDecodesItsTextAndEndsWithItsGroup) {
  const String out = Body(
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Cyr;}{\\f2\\fcharset2 Symbol;}}"
      "\\f0 \\'e9{\\f1 \\'e0}\\'e9{\\f2 x}}");
  EXPECT_TRUE(Contains(out, u"\u00e9</span><span  style=\"font-family:'Cyr';\">\u0430</span>")) << rtl::UTF16ToUTF8(out);
  EXPECT_TRUE(Contains(out, u"font-family:'Arial';\">\u00e9x</span>")) << rtl::UTF16ToUTF8(out);
}

// Colour 0 and an index past the table both mean no colour. In the font name, angle brackets
// become CSS hex escapes; the space after each ends the escape, otherwise the "a" of "al" would be
// taken as another hex digit.
TEST(RTFHeaderTables, WordsThatReferToTheTables) {
  struct {
    const char* In;
    String Part;
  } cases[] = {
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 r\\cf0 n}",
       u"<span  style=\"color:#FF0000;\">r</span><span >n</span>"},
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf2 n}", u"<span >n</span>"},
      {"{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\highlight1 h}", u"style=\"background-color:#0000FF;\">h"},
      {"{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}\\cbpat1 g\\par}", u"style=\"background-color:#008000;\">"},
      {"{\\rtf1{\\fonttbl{\\f0 Ar<i>al;}}\\f0 t}", u"font-family:'Ar\\3c i\\3e al';"},
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard\\brdrb\\brdrs\\brdrcf1 a\\par\\pard b\\par}",
       u"<div style=\"border-bottom:solid #FF0000 1px;\"><p class=\"MsoNormal\" style=\"\"><span >a</span></p></div>"},
  };
  for (const auto& c : cases) EXPECT_TRUE(Contains(Body(c.In), c.Part)) << c.In << "\n" << rtl::UTF16ToUTF8(Body(c.In));
  // A font named Symbol leaves the family as it was.
  EXPECT_EQ(Body("{\\rtf1{\\fonttbl{\\f1 Symbol;}}\\f1 s}"), u"<p class=\"MsoNormal\" style=\"\"><span >s</span></p>");
}

// Styles are keyed by their control word with its number, such as s1 or cs3. Style s2 contains
// stray \fonttbl, \stylesheet and \par words, which must neither open a table nor end the entry:
// its \li720 still arrives as 720 / 15 = 48px.
TEST(RTFHeaderTables, StyleSheet) {
  const std::string sheet =
      "{\\stylesheet{\\s1\\qc\\brdrb\\brdrs\\b Centred;}{\\s2\\fonttbl\\stylesheet\\par\\li720 Again;}"
      "{\\*\\cs3 \\i Emphasis;}}";
  TWalk w("{\\rtf1" + sheet + "x}");
  ASSERT_EQ(w.P.Styles.size(), 3u);
  EXPECT_EQ(w.P.Styles[u"s1"]->ParaStyle.AsString(), u"text-align:center;");
  // Index 2 is the bottom edge, the one \brdrb selects.
  EXPECT_EQ(w.P.Styles[u"s1"]->Border.Widths[2], 1);
  EXPECT_EQ(w.P.Styles[u"s2"]->ParaStyle.AsString(), u"margin-left:48px;");
  EXPECT_EQ(w.P.Styles[u"cs3"]->CharStyle.AsString(), u"font-style:italic;");
  // The sheet's own formatting stays out of the body; \s applies the paragraph style and border.
  const String out = Body("{\\rtf1" + sheet + "\\pard\\s1 x\\par}");
  // Style s1 also carries \b, yet the span is plain: \s brings no character formatting along.
  EXPECT_EQ(out, u"<div style=\"border-bottom:solid #000000 1px;\"><p class=\"MsoNormal\" style=\"text-align:center;\">"
                 u"<span >x</span></p></div>");
}

// The first item opens the list element and the last closes it. With \li720\fi-360 the margin is
// (720 - 360) / 15 = 24px and the list keeps its padding. An item that holds a sublist is written
// without an end tag, which HTML allows before another li.
TEST(RTFHeaderTables, ListsWritten) {
  const std::string lists =
      "{\\listtable{\\list{\\listlevel\\levelnfc0}{\\listlevel\\levelnfc23}\\listid1}}"
      "{\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  const String three = Body("{\\rtf1" + lists + "\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\pard\\ls1 c\\par}");
  EXPECT_EQ(three, u"<ul class=\"MsoNormal\" style=\"list-style-type:decimal;padding-left:0;\">"
                   u"<li class=\"MsoNormal\" style=\"margin-left:0px;\"><span >a</span></li>"
                   u"<li class=\"MsoNormal\" style=\"margin-left:0px;\"><span >b</span></li>"
                   u"<li class=\"MsoNormal\" style=\"margin-left:0px;\"><span >c</span></li></ul>");
  const String nested =
      Body("{\\rtf1" + lists + "\\pard\\ls1\\li720\\fi-360 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1 c\\par}");
  EXPECT_EQ(nested, u"<ul class=\"MsoNormal\" style=\"list-style-type:decimal;\">"
                    u"<li class=\"MsoNormal\" style=\"margin-left:24px;\"><span >a</span>"
                    u"<ul class=\"MsoNormal\" style=\"list-style-type:disk;padding-left:0;\">"
                    u"<li class=\"MsoNormal\" style=\"margin-left:0px;\"><span >b</span></li></ul>"
                    u"<li class=\"MsoNormal\" style=\"margin-left:0px;\"><span >c</span></li></ul>");
}

// \deff0 comes before the font table, so its number can become a name only once the table has been
// read. The default font goes to the .docbody rule and not to the spans, and the \info texts stay
// out of the body.
TEST(RTFDocumentCSS, BodyFontAndInformation) {
  const std::string s =
      "{\\rtf1\\deff0{\\fonttbl{\\f0 Calibri;}}{\\info{\\title T}{\\author A}{\\subject S}}x}";
  TRTFDocument d;
  d.LoadFromRTF(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  EXPECT_TRUE(Contains(d.CSS, u".docbody {font-family: 'Calibri'}.pagenum:before")) << rtl::UTF16ToUTF8(d.CSS);
  EXPECT_EQ(d.FTitle, u"T");
  EXPECT_EQ(d.FAuthor, u"A");
  EXPECT_EQ(d.THtOfficeDocument::AsHTML(), u"<p class=\"MsoNormal\" style=\"\"><span >x</span></p>");
}

}  // namespace
}  // namespace qv
