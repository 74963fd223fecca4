// The web fonts a PDF's own font programs become: the character map of each @font-face font,
// read back with the font loader, sends the characters the page text uses to the program's
// glyphs; TrueType, CFF and Type 1 programs; the glyph selection of a CIDSet; one conversion per
// font for the whole document, the program left as it was loaded.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "fonts/cff_font.h"
#include "fonts/cmap_tables.h"
#include "fonts/font_test_support.h"
#include "fonts/opentype_font.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_objects.h"
#include "formats/pdf/pdf_webfonts.h"
#include "pdf_document_fixture.h"
#include "rtl/base64.h"

namespace qv {
namespace {

using fonttest::BE;

std::string Stream(const std::string& Dict, const std::string& Data) {
  return "<<" + Dict + "/Length " + std::to_string(Data.size()) + ">>\nstream\n" + Data + "\nendstream";
}

// A cmap table of one format 4 subtable (Platform, Encoding): segments of (first code, last
// code, first glyph).
fonttest::Bytes Format4Cmap(uint16_t Platform, uint16_t Encoding, std::vector<std::array<uint32_t, 3>> Segs) {
  Segs.push_back({0xFFFF, 0xFFFF, 0});
  const uint16_t N = uint16_t(Segs.size());
  BE T;
  T.u16(0).u16(1).u16(Platform).u16(Encoding).u32(12);
  T.u16(4).u16(uint16_t(16 + 8 * N)).u16(0).u16(uint16_t(2 * N)).u16(2).u16(0).u16(uint16_t(2 * N - 2));
  for (const auto& S : Segs) T.u16(S[1]);
  T.u16(0);
  for (const auto& S : Segs) T.u16(S[0]);
  for (const auto& S : Segs) T.u16(S[0] == 0xFFFF ? 1 : uint16_t(S[2] - S[0]));
  for (size_t I = 0; I < Segs.size(); ++I) T.u16(0);
  return T.b;
}

// A TrueType program of four glyphs with the given cmap table.
std::string TrueType(const fonttest::Bytes& Cmap) {
  using namespace fonttest;
  auto Tables = TinyFont({SimpleGlyph(3), SimpleGlyph(4), SimpleGlyph(5), SimpleGlyph(6)});
  Tables.insert(Tables.begin() + 1, {"cmap", Cmap});
  const Bytes B = BuildSfnt(0x00010000, Tables);
  return std::string(B.begin(), B.end());
}

std::string UnicodeTrueType() { return TrueType(Format4Cmap(3, 1, {{0x41, 0x43, 1}})); }

std::string FileText(const char* Path) {
  auto B = fonttest::ReadFile(Path);
  return B ? std::string(B->begin(), B->end()) : std::string();
}

// The bytes of table Tag of an sfnt file.
std::string SfntTable(const std::string& F, const char* Tag) {
  auto be16 = [&](size_t p) { return uint32_t(uint8_t(F[p]) << 8 | uint8_t(F[p + 1])); };
  auto be32 = [&](size_t p) { return be16(p) << 16 | be16(p + 2); };
  for (uint32_t i = 0, n = F.size() >= 12 ? be16(4) : 0; i < n && 12 + 16 * i + 16 <= F.size(); ++i) {
    const size_t r = 12 + 16 * i;
    if (F.compare(r, 4, Tag) != 0) continue;
    const size_t off = be32(r + 8), len = be32(r + 12);
    return off + len <= F.size() ? F.substr(off, len) : std::string();
  }
  return std::string();
}

constexpr const char* kOTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr const char* kType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// A document of pages that each show "A" in the fonts of their resources (objects from 10 on).
struct TWebFontFile {
  TPdfFixture F;
  std::unique_ptr<TPDFDocument> Doc;

  explicit TWebFontFile(const std::vector<std::vector<int>>& PageFonts = {{10}}) {
    std::string Kids;
    for (size_t P = 0; P < PageFonts.size(); ++P) {
      const int Page = 100 + 2 * int(P);
      Kids += std::to_string(Page) + " 0 R ";
      std::string Res, Content = "BT ";
      for (size_t I = 0; I < PageFonts[P].size(); ++I) {
        Res += "/F" + std::to_string(I) + " " + std::to_string(PageFonts[P][I]) + " 0 R";
        Content += "/F" + std::to_string(I) + " 12 Tf 10 " + std::to_string(20 * (I + 1)) + " Td (AB) Tj ";
      }
      Content += "ET";
      F.Obj(Page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<</Font<<" + Res + ">>>>/Contents " +
                      std::to_string(Page + 1) + " 0 R>>");
      F.Obj(Page + 1, Stream("", Content));
    }
    F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Obj(2, "<</Type/Pages/Kids[" + Kids + "]/Count " + std::to_string(PageFonts.size()) + ">>");
  }
  TWebFontFile& Obj(int N, const std::string& Body) {
    F.Obj(N, Body);
    return *this;
  }
  TPDFDocument& Open() {
    if (!Doc) Doc = LoadPdf(F.Bytes());
    return *Doc;
  }
  // The style sheet after every page was written.
  String CSS() {
    Open().GetHTML();
    return Doc->CSSText;
  }
};

// The @font-face rules of a style sheet.
std::vector<String> Rules(const String& CSS) {
  std::vector<String> R;
  for (size_t At = CSS.find(u"@font-face"); At != String::npos; At = CSS.find(u"@font-face", At + 1)) {
    const size_t End = CSS.find(u'}', At);
    R.push_back(CSS.substr(At, End == String::npos ? String::npos : End - At + 1));
  }
  return R;
}

// The font of a rule, loaded from its WOFF data.
std::unique_ptr<TOTFFont> RuleFont(const String& Rule) {
  const size_t B = Rule.find(u"base64,");
  if (B == String::npos) return nullptr;
  const size_t E = Rule.find(u'\'', B);
  auto Font = std::make_unique<TOTFFont>();
  Font->LoadFromBytes(rtl::DecodeBase64(StringView(Rule).substr(B + 7, E - B - 7)));
  return Font;
}

uint32_t Glyph(const TOTFFont& Font, uint32_t Character) { return Font.Cmap ? Font.Cmap->CharToGlyph(Character) : 0; }

TEST(PdfWebFonts, TrueTypeProgramsMapThePageCharactersToTheirGlyphs) {
  struct TCase {
    const char* Name;
    std::string Program;
    std::string Font;  // the font dictionary before its FontDescriptor
    std::vector<std::pair<uint32_t, uint32_t>> Expected;
  };
  const std::vector<TCase> Cases = {
      // A (3,1) subtable gives its own Unicode values.
      {"unicode subtable", UnicodeTrueType(), "/Subtype/TrueType/BaseFont/U/FirstChar 65/LastChar 67/Encoding/WinAnsiEncoding",
       {{'A', 1}, {'B', 2}, {'C', 3}}},
      // A symbol subtable holds its glyphs at F000 + code: the characters come from the encoding.
      {"symbol subtable", TrueType(Format4Cmap(3, 0, {{0xF041, 0xF043, 1}})),
       "/Subtype/TrueType/BaseFont/S/FirstChar 65/LastChar 67/Encoding<</Differences[65/C/A/B]>>",
       {{'C', 1}, {'A', 2}, {'B', 3}}},
      // Composite on Identity-H: a tab becomes the four-per-em space, an unmapped CID its private value.
      {"composite", UnicodeTrueType(),
       "/Subtype/Type0/BaseFont/T/Encoding/Identity-H/ToUnicode 12 0 R/DescendantFonts[<</Subtype/CIDFontType2/CIDToGIDMap/Identity/FontDescriptor 11 0 R>>]",
       {{0x2005, 1}, {'B', 2}, {0xE003, 3}}},
  };
  const std::string ToU = "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0009> <0002> <0042> endbfchar";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TWebFontFile P;
    P.Obj(10, "<</Type/Font" + C.Font + "/FontDescriptor 11 0 R>>")
        .Obj(11, "<</Type/FontDescriptor/FontFile2 13 0 R>>")
        .Obj(12, Stream("", ToU))
        .Obj(13, Stream("", C.Program));
    const std::vector<String> R = Rules(P.CSS());
    ASSERT_EQ(R.size(), 1u);
    auto Font = RuleFont(R[0]);
    ASSERT_TRUE(Font);
    for (const auto& [Char, G] : C.Expected) EXPECT_EQ(Glyph(*Font, Char), G) << std::hex << Char;
    EXPECT_EQ(Font->GlyphCount(), 4);
  }
}

TEST(PdfWebFonts, ACIDSetLimitsTheGlyphsKept) {
  TWebFontFile P;
  // CIDSet byte 0x50: CIDs 1 and 3 (most significant bit first).
  P.Obj(10, "<</Type/Font/Subtype/Type0/BaseFont/T/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2/FontDescriptor 11 0 R>>]>>")
      .Obj(11, "<</Type/FontDescriptor/FontFile2 13 0 R/CIDSet 12 0 R>>")
      .Obj(12, Stream("", "\x50"))
      .Obj(13, Stream("", UnicodeTrueType()));
  TPDFObject* O = P.Open().Structure->GetObject(10);
  auto* I = dynamic_cast<TPDFIndirectObject*>(O);
  TPDFFont& F = *LoadPDFFont(P.Open(), I ? I->Value.get() : O);
  ASSERT_TRUE(F.FontProgram);
  TOTFFont Copy;
  TBytesStream Out;
  F.FontProgram->OpenType->SaveToStream(Out);
  Copy.LoadFromBytes(Out.Bytes());
  TPDFWebFontGlyphs G;
  CollectTrueTypeGlyphs(Copy, F, G);
  EXPECT_FALSE(G.Marked(0));
  EXPECT_TRUE(G.Marked(1));
  EXPECT_FALSE(G.Marked(2));
  EXPECT_TRUE(G.Marked(3));
  EXPECT_FALSE(InCIDSet(F, 2));
  EXPECT_TRUE(InCIDSet(F, 9));  // beyond the set's bytes
}

TEST(PdfWebFonts, CFFAndType1ProgramsMapByGlyphName) {
  const std::string OTF = FileText(kOTF), T1 = FileText(kType1);
  if (OTF.empty() || T1.empty()) GTEST_SKIP() << "the URW base fonts are not installed";
  struct TCase {
    const char* Name;
    std::string Descriptor, Program, Encoding;
    std::vector<std::pair<uint32_t, const char*>> Expected;  // character, glyph name
  };
  const std::vector<TCase> Cases = {
      {"CFF", "/FontFile3 13 0 R", Stream("/Subtype/Type1C", SfntTable(OTF, "CFF ")), "/WinAnsiEncoding",
       {{'A', "A"}, {'B', "B"}, {'z', "z"}}},
      // Differences name the glyphs: code 65 draws "B" and reads as "B".
      {"Type 1", "/FontFile 13 0 R", Stream("/Length1 1/Length2 1/Length3 0", T1), "<</Differences[65/B/A]>>",
       {{'B', "B"}, {'A', "A"}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TWebFontFile P;
    P.Obj(10, "<</Type/Font/Subtype/Type1/BaseFont/NimbusSans-Regular/FirstChar 32/LastChar 126/Encoding " +
                  C.Encoding + "/FontDescriptor 11 0 R>>")
        .Obj(11, "<</Type/FontDescriptor/Ascent 700/Descent -200" + C.Descriptor + ">>")
        .Obj(13, C.Program);
    const std::vector<String> R = Rules(P.CSS());
    ASSERT_EQ(R.size(), 1u);
    auto Font = RuleFont(R[0]);
    ASSERT_TRUE(Font);
    TPDFFont* F = CachedFont(*P.Doc, 10);
    ASSERT_TRUE(F && F->FontProgram && F->FontProgram->CFF);
    for (const auto& [Char, Name] : C.Expected) {
      const int32_t G = F->FontProgram->CFF->IndexOfGlyph(rtl::UTF8ToUTF16(Name));
      ASSERT_GT(G, 0) << Name;
      EXPECT_EQ(Glyph(*Font, Char), uint32_t(G)) << Name;
    }
    // The program lent its fields only while the web font was built.
    EXPECT_EQ(F->FontProgram->CFF->FCMapEntries, nullptr);
  }
}

// A bare CFF program of Count empty glyphs, without a Private DICT.
std::string BareCFF(int Count) {
  BE Top;
  const auto Index = [](BE& B, const std::vector<std::string>& Items) {
    B.u16(uint32_t(Items.size()));
    if (Items.empty()) return;
    B.u8(4);
    uint32_t Off = 1;
    B.u32(Off);
    for (const std::string& I : Items) B.u32(Off += uint32_t(I.size()));
    for (const std::string& I : Items) B.raw(fonttest::Bytes(I.begin(), I.end()));
  };
  // Header, Name INDEX, Top DICT INDEX (CharStrings at a fixed offset), String and Global Subr INDEXes.
  BE Head;
  Head.u8(1).u8(0).u8(4).u8(4);
  Index(Head, {"T"});
  const size_t TopSize = 2 + 1 + 8 + 6, Rest = 4;  // one item "29 <offset> 17"; two empty INDEXes
  const uint32_t CharStrings = uint32_t(Head.b.size() + TopSize + Rest);
  std::string Dict = {char(29), char(CharStrings >> 24), char(CharStrings >> 16), char(CharStrings >> 8), char(CharStrings), char(17)};
  Index(Head, {Dict});
  Index(Head, {});
  Index(Head, {});
  Index(Head, std::vector<std::string>(size_t(Count), std::string(1, char(14))));
  return std::string(Head.b.begin(), Head.b.end());
}

TEST(PdfWebFonts, ALongCFFMapIsWrittenWhole) {
  // 5,000 glyphs whose characters leave gaps: as many records as glyphs.
  constexpr int N = 5000;
  std::string ToU = "1 begincodespacerange <0000> <FFFF> endcodespacerange " + std::to_string(N) + " beginbfchar\n";
  char Line[32];
  for (int G = 0; G < N; ++G) {
    snprintf(Line, sizeof Line, "<%04X> <%04X>\n", G, 0x4E00 + 2 * G);
    ToU += Line;
  }
  ToU += "endbfchar";
  TWebFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type0/BaseFont/L/Encoding/Identity-H/ToUnicode 12 0 R/DescendantFonts[<</Subtype/CIDFontType0/FontDescriptor 11 0 R>>]>>")
      .Obj(11, "<</Type/FontDescriptor/FontFile3 13 0 R>>")
      .Obj(12, Stream("", ToU))
      .Obj(13, Stream("/Subtype/CIDFontType0C", BareCFF(N)));
  const std::vector<String> R = Rules(P.CSS());
  ASSERT_EQ(R.size(), 1u);
  auto Font = RuleFont(R[0]);
  ASSERT_TRUE(Font);
  for (int G : {1, 2, 1000, 4097, N - 1}) EXPECT_EQ(Glyph(*Font, 0x4E00 + 2 * G), uint32_t(G)) << G;
  EXPECT_EQ(Glyph(*Font, 0x4E01), 0u);
}

TEST(PdfWebFonts, TheFamilyNameIsEscapedAndABrokenProgramGivesNoRule) {
  TWebFontFile P({{10, 20}});
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/Ev#27il#3C/FirstChar 65/LastChar 67/FontDescriptor 11 0 R>>")
      .Obj(11, "<</Type/FontDescriptor/FontFile2 13 0 R>>")
      .Obj(13, Stream("", UnicodeTrueType()))
      .Obj(20, "<</Type/Font/Subtype/Type1/BaseFont/Broken/FirstChar 65/LastChar 67/FontDescriptor 21 0 R>>")
      .Obj(21, "<</Type/FontDescriptor/FontFile3 22 0 R>>")
      .Obj(22, Stream("/Subtype/Type1C", std::string("\x01\x00\x04\x04garbage", 11)));
  const String CSS = P.CSS();
  const std::vector<String> R = Rules(CSS);
  ASSERT_EQ(R.size(), 1u);
  EXPECT_NE(R[0].find(u"font-family: 'Ev\\'il\\3C "), String::npos) << rtl::UTF16ToUTF8(R[0]);
  EXPECT_EQ(R[0].find(u"Ev'il"), String::npos);
  // The broken font still writes its text.
  EXPECT_NE(P.Doc->GetHTML().find(u"AB"), String::npos);
}

TEST(PdfWebFonts, EachFontIsConvertedOncePerDocumentFromACopyOfItsProgram) {
  // Page 1: font 10; page 2: font 30 (the same program, descriptor and encoding as 10: the same
  // web font) and font 20 (the program under another encoding: a web font of its own).
  TWebFontFile P({{10}, {30, 20}});
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/A/FirstChar 65/LastChar 67/Encoding<</Differences[65/C/A/B]>>/FontDescriptor 11 0 R>>")
      .Obj(30, "<</Type/Font/Subtype/TrueType/BaseFont/A/FirstChar 65/LastChar 67/Encoding<</Differences[65/C/A/B]>>/FontDescriptor 11 0 R>>")
      .Obj(20, "<</Type/Font/Subtype/TrueType/BaseFont/A/FirstChar 65/LastChar 67/Encoding/WinAnsiEncoding/FontDescriptor 11 0 R>>")
      .Obj(11, "<</Type/FontDescriptor/FontFile2 13 0 R>>")
      .Obj(13, Stream("", TrueType(Format4Cmap(3, 0, {{0xF041, 0xF043, 1}}))));
  TPDFDocument& D = P.Open();
  ASSERT_EQ(D.Pages.size(), 2u);
  D.Pages[0]->AsHTML();
  ASSERT_TRUE(D.WebFonts);
  EXPECT_EQ(D.WebFonts->Conversions(), 1);
  EXPECT_EQ(Rules(D.CSSText).size(), 1u);
  D.Pages[1]->AsHTML();
  EXPECT_EQ(D.WebFonts->Conversions(), 2);
  const std::vector<String> R = Rules(D.CSSText);
  ASSERT_EQ(R.size(), 2u);
  auto First = RuleFont(R[0]), Second = RuleFont(R[1]);
  ASSERT_TRUE(First && Second);
  EXPECT_EQ(Glyph(*First, 'C'), 1u);
  EXPECT_EQ(Glyph(*Second, 'A'), 1u);
  // The style sheet written once more converts nothing again.
  D.BuildCSS();
  EXPECT_EQ(D.WebFonts->Conversions(), 2);
  // The program keeps the subtable the web fonts took from their copies.
  const TOTFFont& Program = *CachedFont(D, 10)->FontProgram->OpenType;
  ASSERT_TRUE(Program.Cmap);
  ASSERT_EQ(Program.Cmap->SubtableCount(), 1);
  EXPECT_EQ(Program.Cmap->GetSubtable(0)->CodeToGlyph(0xF041), 1u);
}

TEST(PdfWebFonts, FontsPastTheDocumentsBudgetKeepTheirFallback) {
  auto Make = [] {
    TWebFontFile P({{10, 20}});
    P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/A/FirstChar 65/LastChar 67/Encoding<</Differences[65/C/A/B]>>/FontDescriptor 11 0 R>>")
        .Obj(20, "<</Type/Font/Subtype/TrueType/BaseFont/B/FirstChar 65/LastChar 67/Encoding/WinAnsiEncoding/FontDescriptor 11 0 R>>")
        .Obj(11, "<</Type/FontDescriptor/FontFile2 13 0 R>>")
        .Obj(13, Stream("", TrueType(Format4Cmap(3, 0, {{0xF041, 0xF043, 1}}))));
    return P;
  };
  TWebFontFile All = Make();
  const std::vector<String> R = Rules(All.CSS());
  ASSERT_EQ(R.size(), 2u);
  TWebFontFile Some = Make();
  Some.Open().WebFonts = std::make_unique<TPDFWebFonts>();
  Some.Doc->WebFonts->MaxRuleChars = int64_t(R[0].size() + R[1].size()) - 1;
  const std::vector<String> Kept = Rules(Some.CSS());
  ASSERT_EQ(Kept.size(), 1u);
  EXPECT_EQ(Kept[0], R[0]);
  EXPECT_NE(Some.Doc->GetHTML().find(u"AB"), String::npos);
}

TEST(PdfWebFonts, TextOnlyDocumentsWriteNoWebFonts) {
  TWebFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/U/FirstChar 65/LastChar 67/FontDescriptor 11 0 R>>")
      .Obj(11, "<</Type/FontDescriptor/FontFile2 13 0 R>>")
      .Obj(13, Stream("", UnicodeTrueType()));
  auto D = std::make_unique<TPDFDocument>();
  D->FFontFaces = false;
  D->LoadFromBytes(P.F.Bytes());
  D->GetHTML();
  EXPECT_NE(D->CSSText.find(u".pdfpage"), String::npos);
  EXPECT_TRUE(Rules(D->CSSText).empty());
}

}  // namespace
}  // namespace qv
