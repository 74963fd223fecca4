// PDF fonts: the standard widths of fonts without a Widths array, and a font's name, family and
// style from its BaseFont and FontDescriptor.
#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <vector>

#include "fonts/pdf_encodings.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_objects.h"

namespace qv {
namespace {

// Calls the font-loading helpers directly on dictionaries and CMaps built in memory, so no PDF is
// opened. The tests follow the parts of a font: standard widths, name and style, encoding maps,
// code offsets, descriptor metrics, and the fit between an encoding and a ToUnicode map. Many are
// tables of inputs and wanted results run through one loop, with the failing row named by a trace
// or a message. Maps are read back through Find, which gives the record holding a code, or Decode,
// which gives the code's value. The tests share no state and can run in any order.
int32_t WidthAt(const String& BaseFont, int32_t Code) {
  std::vector<int32_t> W;
  int32_t First = 0, Last = 0;
  EXPECT_TRUE(SetStandardWidths(BaseFont, W, First, Last));
  EXPECT_EQ(First, 30);
  EXPECT_EQ(Last, 255);
  EXPECT_EQ(W.size(), 226u);
  // The table starts at code 30, so code 65 is entry 35, and codes 30 to 255 make the 226 entries.
  // Codes past the end give -1; a code below 30 must not be passed, as its index would be
  // negative.
  return Code - First < int32_t(W.size()) ? W[Code - First] : -1;
}

TEST(PdfFontsTest, StandardWidthRows) {
  struct Row {
    const char16_t* Name;
    int32_t Space, A, EmDash, Ascent, Descent;
  } Rows[] = {
      {u"Helvetica", 278, 667, 1000, 905, -212},
      {u"Helvetica-Bold", 278, 722, 1000, 905, -212},
      {u"Helvetica-Oblique", 278, 667, 1000, 905, -212},
      {u"Helvetica-BoldOblique", 278, 722, 1000, 905, -212},
      {u"Times-Roman", 250, 722, 1000, 891, -216},
      {u"Times-Bold", 250, 722, 1000, 891, -216},
      {u"Times-Italic", 250, 611, 889, 891, -216},
      {u"Times-BoldItalic", 250, 667, 1000, 891, -216},
      {u"Arial", 278, 667, 1000, 905, -212},
      {u"Times", 250, 722, 1000, 891, -216},
      {u"Times-Oblique", 250, 611, 889, 891, -216},
      {u"Times-BoldOblique", 250, 667, 1000, 891, -216},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(std::string(R.Name, R.Name + String(R.Name).size()));
    EXPECT_EQ(WidthAt(R.Name, 32), R.Space);
    EXPECT_EQ(WidthAt(R.Name, 65), R.A);
    EXPECT_EQ(WidthAt(R.Name, 151), R.EmDash);
    // The two entries before the space hold the ascent and descent instead of widths, 905 and -212
    // for Helvetica.
    EXPECT_EQ(WidthAt(R.Name, 30), R.Ascent);
    EXPECT_EQ(WidthAt(R.Name, 31), R.Descent);
    EXPECT_EQ(WidthAt(R.Name, 160), 0);
  }
}

TEST(PdfFontsTest, CourierIsFixedAndOtherNamesHaveNoTable) {
  std::vector<int32_t> W;
  int32_t First = 0, Last = 0;
  ASSERT_TRUE(SetStandardWidths(u"Courier", W, First, Last));
  // The check covers the whole table, so entries 30 and 31 are 600 here too and carry no ascent or
  // descent.
  for (int32_t V : W) EXPECT_EQ(V, 600);
  // Names match exactly, case included. On false the three outputs must keep what the caller had,
  // hence the odd starting values.
  for (const char16_t* Name : {u"Symbol", u"helvetica", u"Helvetica-Narrow", u"Courier-Bold", u""}) {
    std::vector<int32_t> Kept{7};
    int32_t F = 3, L = 4;
    EXPECT_FALSE(SetStandardWidths(Name, Kept, F, L));
    EXPECT_EQ(Kept, std::vector<int32_t>{7});
    EXPECT_EQ(F, 3);
    EXPECT_EQ(L, 4);
  }
}

TEST(PdfFontsTest, NamesFamiliesAndStyles) {
  // Without a program a bold suffix moves from the name into Style and the family becomes a system
  // one: Helvetica-Bold gives the name Helvetica, family Arial, bold. With a program the object
  // number is appended, which keeps the families of two font objects apart: ABCDEF+Calibri-Bold in
  // object 7 becomes ABCDEF+Calibri7 and is not marked bold. A suffix such as -Italic or -Oblique
  // only turns its hyphen into a blank and sets no style.
  struct Case {
    const char16_t* Name;
    bool Program;
    int32_t Object;
    const char16_t* FontName;
    const char16_t* Family;
    bool Bold, Italic;
  } Cases[] = {
      {u"Arial,BoldItalic", false, 1, u"Arial", u"Arial", true, true},
      {u"Arial,Bold", false, 1, u"Arial", u"Arial", true, false},
      {u"Arial, Italic", false, 1, u"Arial", u"Arial", false, true},
      {u"Helvetica-Bold", false, 1, u"Helvetica", u"Arial", true, false},
      {u"Arial-BoldMT", false, 1, u"Arial", u"Arial", true, false},
      {u"ArialMT", false, 1, u"ArialMT", u"Arial", false, false},
      {u"Times-Roman", false, 1, u"Times Roman", u"Times New Roman", false, false},
      {u"Courier-Oblique", false, 1, u"Courier Oblique", u"Courier New", false, false},
      {u"Verdana-Italic", false, 1, u"Verdana Italic", u"Verdana", false, false},
      {u"", false, 1, u"Arial", u"Arial", false, false},
      {u"Garamond", false, 1, u"Garamond", u"Garamond", false, false},
      {u"ABCDEF+Calibri-Bold", true, 7, u"ABCDEF+Calibri7", u"ABCDEF+Calibri7", false, false},
      {u"ABCDEF+Calibri,BoldItalic", true, 12, u"ABCDEF+Calibri,BoldItalic12", u"ABCDEF+Calibri,BoldItalic12",
       false, true},
      {u"-Bold", true, 5, u"5", u"5", false, false},
  };
  for (const Case& C : Cases) {
    String Name = C.Name, Family;
    SCOPED_TRACE(std::string(Name.begin(), Name.end()));
    THtFontStyles Style;
    // Name is both input and output, so each row needs its own copy and an empty Style.
    ResolvePDFFontName(Name, Family, Style, C.Program, C.Object);
    EXPECT_EQ(Name, String(C.FontName));
    EXPECT_EQ(Family, String(C.Family));
    EXPECT_EQ(Style.Contains(hfsBold), C.Bold);
    EXPECT_EQ(Style.Contains(hfsItalic), C.Italic);
  }
}

// Italic faces are written with negative angles; the Italic flag alone also counts.
TEST(PdfFontsTest, DescriptorStyle) {
  // An angle of either sign is italic, and it is tested unrounded: -0.4 counts. Flag 64 is the
  // Italic bit. Weight is bold only above 400, so 401 is and 400 is not.
  struct Case {
    double Angle;
    int32_t Flags, Weight;
    bool Bold, Italic;
  } Cases[] = {
      {-12, 0, 0, false, true}, {12, 0, 0, false, true},  {0, 0, 0, false, false},
      {0, 64, 0, false, true},  {0, 32, 0, false, false}, {0, 0, 700, true, false},
      {0, 0, 400, false, false}, {-0.4, 0, 401, true, true},
  };
  for (const Case& C : Cases) {
    THtFontStyles Style;
    ApplyDescriptorStyle(C.Angle, C.Flags, C.Weight, Style);
    EXPECT_EQ(Style.Contains(hfsBold), C.Bold) << C.Angle << " " << C.Flags << " " << C.Weight;
    EXPECT_EQ(Style.Contains(hfsItalic), C.Italic) << C.Angle << " " << C.Flags << " " << C.Weight;
  }
}

TEST(PdfFontsTest, SanitizeReplacesOnlyControlCharacters) {
  // The literal is split after \x01 because a hex escape takes all hex digits that follow, and the
  // A would become part of it. Quotes and angle brackets pass through here; CSSFontFamilyString
  // escapes those.
  EXPECT_EQ(SanitizeFontName(u"\x01" u"A B\x1F\"<"), String(u"_A B_\"<"));
}

TEST(PdfFontsTest, FamilyNamesAreWrittenAsClosedCssStrings) {
  EXPECT_EQ(CSSFontFamilyString(u"ABCDEF+Calibri7"), String(u"\"ABCDEF+Calibri7\""));
  // The blank after each escape ends it. The letters b, c and d are hex digits, so without the
  // blank \22b would be read as one character, U+022B.
  EXPECT_EQ(CSSFontFamilyString(u"a\"b\\c<d"), String(u"\"a\\22 b\\5C c\\3C d\""));
  // A hostile name cannot close the string or the style block.
  String Out = CSSFontFamilyString(u"x\";}</style><script>\n");
  // Must stop the test when it fails: front, back and the length Size - 2 below need two
  // characters.
  ASSERT_GE(Out.size(), 2u);
  EXPECT_EQ(Out.front(), u'"');
  EXPECT_EQ(Out.back(), u'"');
  String Inner = Out.substr(1, Out.size() - 2);
  EXPECT_EQ(Inner.find(u'"'), String::npos);
  EXPECT_EQ(Inner.find(u'<'), String::npos);
  EXPECT_EQ(Inner.find(u'\n'), String::npos);
}

// One encoding dictionary with the font facts that steer it. In Differences a number sets the next
// code and each name after it takes one code: {32, space, A} fills 32 and 33.
struct EncodingCase {
  const char* What;
  const char16_t* Base;  // BaseEncoding, empty for none
  std::vector<TPDFArrayValue> Differences;
  int32_t LastChar;
  bool Type1, Program;
  std::vector<std::pair<uint32_t, uint32_t>> Expect;  // code, value (0: no record)
};

TEST(PdfFontsTest, EncodingDictionaryDifferences) {
  // A glyph whose character already belongs to another glyph gets a private value, counted from
  // 256 or from LastChar + 1 if that is higher. With WinAnsi holding A at 65, A.alt and A.sc at 66
  // and 67 become 256 and 257; with LastChar 300 the first private value is 301. A LastChar of
  // 100000 is cut to 65535, so the count starts at 65536. A repeated name shares its value, unless
  // a font other than Type1 has its own program.
  const EncodingCase Cases[] = {
      {"names from 32", u"", {32, u"space", u"A"}, 0, false, false, {{32, 32}, {33, 65}, {34, 0}}},
      {"unknown name keeps its code", u"", {17, u"g17", u"g18"}, 0, false, false, {{17, 17}, {18, 18}}},
      {"codes outside 0..65535 are skipped", u"", {-5, u"A", 70000, u"B", 40, u"C"}, 0, false, false,
       {{40, 67}, {0, 0}, {65535, 0}}},
      {"base map up to LastChar", u"WinAnsiEncoding", {}, 100, false, false, {{65, 65}, {100, 100}, {101, 0}}},
      {"difference replaces a base code", u"WinAnsiEncoding", {65, u"B"}, 255, false, false,
       {{65, 66}, {66, 66}}},
      {"one value, two glyphs: private from 256", u"WinAnsiEncoding", {66, u"A.alt", u"A.sc"}, 255, false,
       false, {{65, 65}, {66, 256}, {67, 257}}},
      {"private values start after LastChar", u"", {65, u"A", u"A.alt"}, 300, false, false,
       {{65, 65}, {66, 301}}},
      {"LastChar above 65535 counts as 65535", u"", {65, u"A", u"A.alt"}, 100000, false, false,
       {{65, 65}, {66, 65536}}},
      {"a shared name shares its value", u"", {65, u"A", 90, u"A"}, 0, false, false, {{65, 65}, {90, 65}}},
      {"own program keeps every code apart", u"", {65, u"A", 90, u"A"}, 0, false, true,
       {{65, 65}, {90, 256}}},
      {"Type1 program shares a name", u"", {65, u"A", 90, u"A"}, 0, true, true, {{65, 65}, {90, 65}}},
      {"MacRoman base", u"MacRomanEncoding", {}, 255, false, false, {{0x80, 0xC4}}},
      {"StandardEncoding gives no base map", u"StandardEncoding", {}, 255, false, false, {{65, 0}}},
  };
  for (const EncodingCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TPDFDictionary Encoding(nullptr);
    // Blank columns leave the entry out of the dictionary altogether, so those rows test an absent
    // key.
    if (*C.Base) Encoding.SetName(u"BaseEncoding", C.Base);
    if (!C.Differences.empty()) Encoding.SetArray(u"Differences", C.Differences);
    TPDFEncodingFont Font;
    Font.LastChar = C.LastChar;
    Font.Type1 = C.Type1;
    Font.HasProgram = C.Program;
    auto Map = CreateEncodingMap(Encoding, Font);
    ASSERT_TRUE(Map);
    for (auto [Code, Value] : C.Expect) {
      const THtCMapRec* R = Map->Find(Code);
      // A record covers a range, so a code's value is CBase plus its distance from CStart: a range
      // from 10 with base 100 gives 105 for code 15.
      EXPECT_EQ(R ? R->CBase + (Code - R->CStart) : 0u, Value) << "code " << Code;
    }
  }
}

TEST(PdfFontsTest, EncodingBaseNamesAndLigatures) {
  TPDFDictionary Encoding(nullptr);
  Encoding.SetName(u"BaseEncoding", u"MacRomanEncoding");
  // The letter f has code 102, above the LastChar of 100 set below. Were it in the base map, its
  // value would be taken and the ligature would get a private one.
  Encoding.SetArray(u"Differences", {200, u"f_i"});
  TPDFEncodingFont Font;
  Font.LastChar = 100;  // the base's "f" stays out, so the ligature keeps its first character
  auto Map = CreateEncodingMap(Encoding, Font);
  EXPECT_EQ(Map->BaseEncoding, pbeMacRoman);
  const THtCMapRec* R = Map->Find(200);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Name, String(u"f_i"));
  EXPECT_EQ(R->Ligature, String(u"fi"));
  EXPECT_EQ(R->CBase, uint32_t(u'f'));
}

// A Type1 program's base map keeps only the glyphs the program has.
TEST(PdfFontsTest, EncodingBaseFilteredByProgramGlyphs) {
  TPDFDictionary Encoding(nullptr);
  Encoding.SetName(u"BaseEncoding", u"WinAnsiEncoding");
  TPDFEncodingFont Font;
  Font.Type1 = Font.HasProgram = true;
  // The filter is asked by glyph name, not by code or character.
  Font.ProgramHasGlyph = [](const String& Name) { return Name == u"A" || Name == u"space"; };
  auto Map = CreateEncodingMap(Encoding, Font);
  EXPECT_EQ(Map->Count(), 2);
  EXPECT_NE(Map->Find(65), nullptr);
  EXPECT_NE(Map->Find(32), nullptr);
  EXPECT_EQ(Map->Find(66), nullptr);
}

TEST(PdfFontsTest, OwnRecordSplitsARange) {
  TPDFCMap Map;
  Map.AddRec(10, 20, 100, String(), String());
  // The range 10..20 is cut at 15 into 10..14, 15 and 16..20, then 10 and 20 are split off the
  // ends. That leaves 10, 11..14, 15, 16..19 and 20: five records. The remaining pieces must have
  // their bases moved along, so 16 still gives 106.
  for (uint32_t Code : {15u, 10u, 20u}) Map.OwnRecord(Code)->CBase = 7;
  ASSERT_EQ(Map.Count(), 5);
  const uint32_t Want[] = {7, 101, 102, 103, 104, 7, 106, 107, 108, 109, 7};
  for (uint32_t C = 10; C <= 20; ++C) EXPECT_EQ(Map.Decode(C), Want[C - 10]) << C;
  // A code with no record decodes to 0.
  EXPECT_EQ(Map.Decode(21), 0u);
}

TEST(PdfFontsTest, CodeOffsetFromTheCodeRange) {
  // Each row is first code, last code, wanted offset. The offset moves the first code to 33 while
  // the last stays low: 0..95 becomes 33..128. With 0..96 the end would be 129, so the first code
  // goes to 255 instead. That holds up to 10..1083, which ends at 1328; 0..1074 would end at 1329
  // and takes 57344 (0xE000), the start of the private use area. A last code of 0 or less and a
  // first code of INT_MIN take it as well.
  const int32_t Cases[][3] = {
      {1, 95, 32},     {32, 126, 1},   {0, 95, 33},         {1, 200, 254},         {0, 96, 255},
      {10, 1083, 245}, {0, 1074, 57344}, {0, 0, 57344},     {INT_MIN, 5, 57344},   {5, -1, 57344},
  };
  for (const auto& C : Cases) EXPECT_EQ(ChooseCodeOffset(C[0], C[1]), C[2]) << C[0] << ".." << C[1];
}

TEST(PdfFontsTest, SimpleWidths) {
  TPDFDictionary Font(nullptr);
  Font.SetArray(u"Widths", {500, 600.6, -3});
  std::vector<int32_t> W;
  int32_t First = 32, Last = 34;
  // The font's own array wins over the Helvetica table. Its numbers are rounded, 600.6 to 601, and
  // a negative width is kept.
  LoadSimpleWidths(Font, u"Helvetica", W, First, Last);
  ASSERT_EQ(W, (std::vector<int32_t>{500, 601, -3}));
  EXPECT_EQ(First, 32);
  // Codes outside 32..34 take the default 250. INT_MIN is there because Code - First would
  // overflow in 32 bits.
  const int32_t Codes[][2] = {{31, 250}, {32, 500}, {33, 601}, {34, -3}, {35, 250}, {INT_MIN, 250}, {INT_MAX, 250}};
  for (const auto& C : Codes) EXPECT_EQ(WidthOfCode(W, First, C[0], 250), C[1]) << C[0];

  // Without a Widths array a standard name takes its table.
  TPDFDictionary Bare(nullptr);
  // W and the range still hold the first font's values and are reset, so that what follows comes
  // from the name's table.
  W.clear();
  First = Last = 0;
  LoadSimpleWidths(Bare, u"Helvetica-Bold", W, First, Last);
  EXPECT_EQ(First, 30);
  EXPECT_EQ(WidthOfCode(W, First, 65, 0), 722);
  W.clear();
  LoadSimpleWidths(Bare, u"Unknown", W, First, Last);
  EXPECT_TRUE(W.empty());
}

TEST(PdfFontsTest, DescriptorMetrics) {
  TPDFDictionary D(nullptr);
  // An empty descriptor shows the defaults: 600 for MissingWidth and 50 for the underline, zero
  // for ascent and descent.
  TPDFDescriptorMetrics Empty = ReadDescriptorMetrics(D);
  EXPECT_EQ(Empty.Ascent, 0);
  EXPECT_EQ(Empty.Descent, 0);
  EXPECT_EQ(Empty.MissingWidth, 600);
  EXPECT_EQ(Empty.UnderlineThickness, 50);
  EXPECT_FALSE(Empty.Style.Contains(hfsItalic));

  D.SetNumber(u"Ascent", 1600);
  D.SetNumber(u"Descent", -400);
  D.SetNumber(u"ItalicAngle", -12.4);
  D.SetInteger(u"MissingWidth", 250);
  D.SetInteger(u"FontWeight", 700);
  // 34 is 32 + 2, without the Italic bit 64, so the italic style checked below comes from the
  // angle alone.
  D.SetInteger(u"Flags", 34);
  D.SetArray(u"FontBBox", {-10, -20.5, 1000, 900});
  TPDFDescriptorMetrics M = ReadDescriptorMetrics(D);
  // Ascent and descent span 2000 units here and are scaled to a span of 1000, which halves both.
  EXPECT_EQ(M.Ascent, 800);
  EXPECT_EQ(M.Descent, -200);
  EXPECT_EQ(M.ItalicAngle, -12);
  EXPECT_EQ(M.MissingWidth, 250);
  EXPECT_EQ(M.Flags, 34);
  EXPECT_FLOAT_EQ(M.BBox[1], -20.5f);
  EXPECT_FLOAT_EQ(M.BBox[3], 900.0f);
  EXPECT_TRUE(M.Style.Contains(hfsItalic));
  EXPECT_TRUE(M.Style.Contains(hfsBold));
}

TEST(PdfFontsTest, EncodingNames) {
  // Map is compared by address, so the TPDFEncoding accessors must return the same object on each
  // call. The Identity names and H give no map and a code length of 1; the predefined 90ms-RKSJ-H
  // reads two bytes.
  struct Case {
    const char16_t* Name;
    TPDFBaseEncoding Base;
    const THtCMap* Map;
    int32_t CodeLength;
    bool Symbol;
  } Cases[] = {
      {u"Identity-H", pbeUnicode, nullptr, 1, false},
      {u"Identity-V", pbeUnicode, nullptr, 1, false},
      {u"H", pbeUnicode, nullptr, 1, false},
      {u"WinAnsiEncoding", pbeWinAnsi, TPDFEncoding::WinAnsiEncoding(), 1, false},
      {u"MacRomanEncoding", pbeMacRoman, TPDFEncoding::MacRomanEncoding(), 1, false},
      {u"SymbolEncoding", pbeMacRoman, TPDFEncoding::SymbolEncoding(), 1, true},
      {u"90ms-RKSJ-H", pbeUnicode, TPDFEncoding::GetCMap(u"90ms-RKSJ-H"), 2, false},
  };
  for (const Case& C : Cases) {
    TPDFNamedEncoding E = ResolveEncodingName(C.Name);
    SCOPED_TRACE(std::string(E.Warning.begin(), E.Warning.end()));
    EXPECT_EQ(E.Base, C.Base);
    EXPECT_EQ(E.Map, C.Map);
    EXPECT_EQ(E.CodeLength, C.CodeLength);
    EXPECT_EQ(E.Symbol, C.Symbol);
    EXPECT_FALSE(E.Fallback);
    EXPECT_TRUE(E.Warning.empty());
  }
  // If GetCMap returned null, its row above would still pass by comparing null with null.
  ASSERT_NE(TPDFEncoding::GetCMap(u"90ms-RKSJ-H"), nullptr);
}

// An unknown name is reported and the font goes on with a single-byte encoding.
TEST(PdfFontsTest, UnknownEncodingNameFallsBack) {
  TPDFNamedEncoding E = ResolveEncodingName(u"NoSuchEncoding");
  EXPECT_EQ(E.Warning, String(u"Unknow PDF encoding NoSuchEncoding"));
  EXPECT_TRUE(E.Fallback);
  EXPECT_EQ(E.Map, TPDFEncoding::StandardEncoding());
  EXPECT_EQ(E.CodeLength, 1);
}

TEST(PdfFontsTest, ToUnicodeMatchesEncoding) {
  auto Map = [](std::vector<std::tuple<uint32_t, uint32_t, uint32_t, const char16_t*>> Recs) {
    THtCMap M;
    for (auto [S, E, B, N] : Recs) M.AddRec(S, E, int32_t(B), String(), N);
    M.Sort();
    return M;
  };
  // Code 66 is a second glyph for A and holds the private value 256, while C sits at two codes
  // under one name. The rows below turn on this difference: two glyph names may not share a
  // character, one name may.
  const THtCMap Enc = Map({{65, 65, 65, u"A"}, {66, 66, 256, u"A.alt"}, {67, 67, 67, u"C"}, {68, 68, 67, u"C"}});
  // LastChar 0 sets no limit: the map that fails with 0 passes with 65, where code 66 is no longer
  // compared.
  struct Case {
    const char* What;
    THtCMap ToUnicode;
    int32_t LastChar;
    bool Match;
  } Cases[] = {
      {"distinct values", Map({{65, 68, 65, u""}}), 0, true},
      {"a code the encoding maps is missing", Map({{65, 67, 65, u""}}), 0, false},
      {"A and A.alt both give A", Map({{65, 65, 65, u""}, {66, 66, 65, u""}, {67, 68, 67, u""}}), 0, false},
      {"one glyph at two codes may repeat", Map({{65, 66, 65, u""}, {67, 67, 67, u""}, {68, 68, 67, u""}}), 0,
       true},
      {"spaces may repeat", Map({{65, 65, 32, u""}, {66, 66, 32, u""}, {67, 68, 67, u""}}), 0, true},
      {"codes past LastChar are not compared", Map({{65, 65, 65, u""}, {66, 66, 65, u""}, {67, 68, 67, u""}}),
       65, true},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ToUnicodeMatchesEncoding(C.ToUnicode, Enc, C.LastChar), C.Match) << C.What;
}

TEST(PdfFontsTest, EncodingFromToUnicodeKeepsCodesApart) {
  THtCMap ToUnicode;
  ToUnicode.AddRec(1, 1, 65, String(), String());
  ToUnicode.AddRec(2, 2, 65, String(), String());
  ToUnicode.AddRec(3, 3, 0x66, u"fi", String());
  ToUnicode.AddRec(4, 4, 0x66, String(), String());
  ToUnicode.AddRec(65500, 65500, 65, String(), String());
  ToUnicode.Sort();
  // The first code for a character keeps it, and later ones get a value of their own. For Type1
  // that is Offset plus the record's position from 0: 1 + 32 = 33 for code 2. Otherwise it is
  // Offset plus the code, 2 + 32 = 34, but 65500 with offset 32 falls back to its position, 4 + 32
  // = 36. Codes 3 and 4 both keep 0x66, since code 3 is the ligature.
  struct Case {
    bool Type1;
    int32_t Offset;
    uint32_t Want[5];  // values of codes 1, 2, 3, 4 and 65500
  } Cases[] = {
      {true, 32, {65, 33, 0x66, 0x66, 36}},
      {false, 32, {65, 34, 0x66, 0x66, 36}},
      {false, 0, {65, 2, 0x66, 0x66, 65500}},
  };
  for (const Case& C : Cases) {
    auto Map = BuildEncodingFromToUnicode(ToUnicode, C.Offset, C.Type1);
    EXPECT_EQ(Map->CIDShift, C.Offset);
    const uint32_t Codes[] = {1, 2, 3, 4, 65500};
    for (int I = 0; I < 5; ++I) EXPECT_EQ(Map->Decode(Codes[I]), C.Want[I]) << C.Type1 << " " << Codes[I];
  }
  // The source map is left as it was.
  EXPECT_EQ(ToUnicode.Decode(2), 65u);
}

TEST(PdfFontsTest, GlyphToCID) {
  // Bits count from the highest of each byte: 0xA0 sets CIDs 0 and 2, and the last bit of the
  // second byte is 8 + 7 = 15. Glyph N is the Nth CID in the set, and past the end the answer is
  // 0. When CID 0 is not in the set glyph 0 still gives 0, so glyph 1 is the first member.
  const TBytes WithZero{0xA0, 0x01};  // CIDs 0, 2 and 15
  const TBytes WithoutZero{0x60};     // CIDs 1 and 2
  struct Case {
    const TBytes* Set;
    int32_t First;
    uint16_t N, Want;
  } Cases[] = {
      {&WithZero, 0, 0, 0},   {&WithZero, 0, 1, 2},    {&WithZero, 0, 2, 15},   {&WithZero, 0, 3, 0},
      {&WithoutZero, 0, 0, 0}, {&WithoutZero, 0, 1, 1}, {&WithoutZero, 0, 2, 2}, {&WithoutZero, 0, 3, 0},
  };
  for (const Case& C : Cases) EXPECT_EQ(GlyphToCID(*C.Set, C.First, C.N), C.Want) << C.N;
  // Without a set the CID is First + N; below, 65535 + 2 wraps to 1.
  EXPECT_EQ(GlyphToCID(TBytes(), 100, 5), 105);
  EXPECT_EQ(GlyphToCID(TBytes(), 65535, 2), 1);  // 16-bit arithmetic
}

TEST(PdfFontsTest, SameCMapRanges) {
  THtCMap A, B, C;
  A.AddRec(1, 5, 65, String(), String());
  B.AddRec(10, 12, 65, String(), u"x");
  C.AddRec(1, 5, 66, String(), String());
  EXPECT_TRUE(SameCMapRanges(nullptr, nullptr));
  EXPECT_FALSE(SameCMapRanges(&A, nullptr));
  // The two differ in codes, range length and name and still count as the same, because their base
  // values agree; C, with A's codes but base 66, does not.
  EXPECT_TRUE(SameCMapRanges(&A, &B));
  EXPECT_FALSE(SameCMapRanges(&A, &C));
  C.AddRec(7, 7, 1, String(), String());
  EXPECT_FALSE(SameCMapRanges(&C, &A));
}

}  // namespace
}  // namespace qv
