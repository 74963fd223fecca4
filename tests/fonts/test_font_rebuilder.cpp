// Font conversions: family names, WOFF to sfnt and back, and the "@font-face" rules, each
// result opened by FreeType.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include "canvas/cmap.h"
#include "font_test_support.h"
#include "fonts/cmap_tables.h"
#include "fonts/font_rebuilder.h"
#include "fonts/font_stream.h"
#include "fonts/opentype_tables.h"
#include "rtl/base64.h"

using namespace qv;

namespace {

// Holds one FreeType library for the length of a test. Open closes its face before it returns, so
// no face is left when the destructor frees the library.
struct TFT {
  FT_Library Lib = nullptr;
  TFT() { FT_Init_FreeType(&Lib); }
  ~TFT() { FT_Done_FreeType(Lib); }
  // The family name FreeType reads, and the glyph count; "" and 0 when it cannot open the data.
  std::pair<std::string, long> Open(const TBytes& b) {
    // FreeType reads the caller's bytes in place instead of copying them, so b has to stay alive
    // until FT_Done_Face. A nonzero return is an error and leaves no face to close.
    FT_Face f;
    if (FT_New_Memory_Face(Lib, b.data(), FT_Long(b.size()), 0, &f)) return {"", 0};
    // family_name can be null in a font without names. The text is copied into a std::string here
    // because FT_Done_Face frees FreeType's own copy.
    std::pair<std::string, long> r{f->family_name ? f->family_name : "", f->num_glyphs};
    FT_Done_Face(f);
    return r;
  }
};

// An empty result stands for "font not installed"; the tests below turn it into a skip, not a
// failure.
TBytes SystemFont() {
  auto b = fonttest::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return b ? TBytes(b->begin(), b->end()) : TBytes();
}

}  // namespace

TEST(FontRebuilder, FamilyNameEscapedForCssInHtml) {
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  };
  // A quote or backslash gets a backslash before it; "<" and the line break become hexadecimal
  // escapes. The blank after such an escape ends it: "\A b" is a line break and a "b", while "\Ab"
  // would be read as the single character U+00AB. Escaping "<" keeps a name from closing the style
  // element around it.
  for (Case c : {Case{u"Times New Roman", u"Times New Roman"}, Case{u"a'b", u"a\\'b"}, Case{u"x\\y", u"x\\\\y"},
                 Case{u"</style><script>", u"\\3C /style>\\3C script>"}, Case{u"a\nb", u"a\\A b"}}) {
    EXPECT_EQ(EscapeFontFamily(c.In), String(c.Out)) << rtl::UTF16ToUTF8(c.In);
  }
}

TEST(FontRebuilder, RenameFamilyFillsTheNameTable) {
  TOTFNameTable empty(nullptr);
  RenameFamily(empty, u"Doc Sans");
  // Names 0 to 6 are written once for Windows and once for Macintosh: 2 * 7 = 14.
  ASSERT_EQ(empty.Records.size(), 14u);
  EXPECT_EQ(empty.FindName(1), u"Doc Sans");
  EXPECT_EQ(empty.FindName(2), u"Regular");
  EXPECT_EQ(empty.FindName(0), u"(c)");
  EXPECT_EQ(empty.FindName(5), u"Version 1.0");
  // The name table has to be sorted by platform, encoding, language and name. Each record is
  // compared with the one before it, so the loop starts at 1.
  for (size_t i = 1; i < empty.Records.size(); ++i) {
    const TOTFNameRec &a = empty.Records[i - 1], &b = empty.Records[i];
    EXPECT_LE(std::make_tuple(a.platformID, a.encodingID, a.languageID, a.nameID),
              std::make_tuple(b.platformID, b.encodingID, b.languageID, b.nameID));
  }

  // A table with records keeps the others; a Windows record of encoding 0 becomes encoding 1.
  TOTFNameTable t(nullptr);
  // Windows name strings are UTF-16 with the high byte first, hence the 0 before each letter.
  t.AddRecord(3, 0, 0x409, 1, TBytes{0, 'O', 0, 'l', 0, 'd'});
  t.AddRecord(3, 1, 0x409, 9, TBytes{0, 'M', 0, 'e'});
  RenameFamily(t, u"New");
  EXPECT_EQ(t.Records.size(), 15u);  // two kept, names 0 and 2 to 6 added on Windows, 0 to 6 on Macintosh
  // GetString takes a record index, so the record is searched for by its name number. -1 stays
  // when the record was lost, and the assertion below stops the test before it is used as an
  // index.
  int32_t designer = -1;
  for (size_t i = 0; i < t.Records.size(); ++i)
    if (t.Records[i].nameID == 9) designer = int32_t(i);
  ASSERT_GE(designer, 0);
  EXPECT_EQ(t.GetString(designer), u"Me");
  EXPECT_EQ(t.FindName(1), u"New");
  for (const TOTFNameRec& r : t.Records)
    if (r.platformID == 3) {
      EXPECT_EQ(r.encodingID, 1);
    }
}

TEST(FontRebuilder, ConvertToWOFFAndBack) {
  TBytes ttf = SystemFont();
  if (ttf.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  TFT ft;
  auto source = ft.Open(ttf);
  TBytes woff = ConvertFontToWOFF(ttf, u"Doc Family");
  // Asserted first, because the next line reads four bytes from the start.
  ASSERT_GE(woff.size(), 4u);
  EXPECT_EQ(std::string(woff.begin(), woff.begin() + 4), "wOFF");
  auto w = ft.Open(woff);
  EXPECT_EQ(w.first, "Doc Family");
  EXPECT_EQ(w.second, source.second);
  // The family passed here replaces "Doc Family", which the conversion to WOFF had put in the name
  // table.
  TBytes sfnt = DecodeWebFont(woff, u"Other");
  auto s = ft.Open(sfnt);
  EXPECT_EQ(s.first, "Other");
  EXPECT_EQ(s.second, source.second);
  // No family: the names stay.
  EXPECT_EQ(ft.Open(DecodeWebFont(woff, String())).first, "Doc Family");
  // sfnt data is not WOFF.
  EXPECT_THROW(DecodeWebFont(ttf, u"x"), rtl::Exception);
}

TEST(FontRebuilder, FontFaceRules) {
  TBytes ttf = SystemFont();
  if (ttf.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  TOTFFont font;
  font.LoadFromBytes(ttf);
  // The head table carries the time of writing in whole seconds: the two rules are made again
  // when a second ended between them.
  String css, added;
  // The loop ends at the first pair of rules that agree. If none of the three pairs does, the last
  // one is kept and the comparison further down reports it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    css = FontFaceCSS(font, u"Doc's");
    TFastString text(4096);
    AddFontFaceCSS(font, u"Doc's", text);
    text.ToString(added);
    String b = css;
    // The two functions differ by one blank: FontFaceCSS writes "; src" and AddFontFaceCSS writes
    // ";src". The search finds the semicolon, so the blank to remove is one place after it.
    size_t at = b.find(u"; src");
    if (at != String::npos) b.erase(at + 1, 1);
    if (b == added) break;
  }
  const String head = u"@font-face {font-family: 'Doc\\'s'; src:url('data:font/woff;base64,";
  // This has to hold before the tail is checked: a rule that starts with head is longer than tail,
  // so css.size() - tail.size() cannot wrap below zero.
  ASSERT_EQ(css.substr(0, head.size()), head);
  const String tail = u"') format('woff');}";
  ASSERT_EQ(css.substr(css.size() - tail.size()), tail);
  String withoutBlank = css;
  withoutBlank.erase(head.find(u"; src") + 1, 1);
  EXPECT_EQ(added, withoutBlank);
  // What lies between head and tail is the Base64 text alone, so its length is the whole length
  // less both.
  TBytes woff = rtl::DecodeBase64(StringView(css).substr(head.size(), css.size() - head.size() - tail.size()));
  TFT ft;
  EXPECT_EQ(ft.Open(woff).second, ft.Open(ttf).second);
}

TEST(FontRebuilder, CorpusWebFonts) {
  auto epub = fonttest::CorpusFile("epub/cnt-css-fonts.epub");
  if (!epub) GTEST_SKIP() << "QV_CORPUS not set or cnt-css-fonts.epub absent";
  auto zip = fonttest::ReadFile(*epub);
  ASSERT_TRUE(zip);
  auto woff = fonttest::ZipEntry(*zip, "EPUB/fonts/Pacifico.woff");
  ASSERT_TRUE(woff);
  TBytes sfnt = DecodeWebFont(TBytes(woff->begin(), woff->end()), u"Pacifico Doc");
  TFT ft;
  auto r = ft.Open(sfnt);
  EXPECT_EQ(r.first, "Pacifico Doc");
  EXPECT_GT(r.second, 100);
  auto woff2 = fonttest::ZipEntry(*zip, "EPUB/fonts/Macondo.woff2");
  ASSERT_TRUE(woff2);
  // Written out instead of EXPECT_THROW so that the message can be checked too. An exception of
  // another type is not caught here and fails the test.
  try {
    DecodeWebFont(TBytes(woff2->begin(), woff2->end()), u"x");
    ADD_FAILURE() << "WOFF 2.0 decoded";
  } catch (const EHtFontException& e) {
    EXPECT_FALSE(e.Message().empty());
  }
}

namespace {

// What a PDF font dictionary says about an embedded font.
class TDocFont : public THtBaseFont {
 public:
  THtCMap Map;
  // Hands out the address of a member: the map belongs to this object and lives as long as it
  // does.
  THtCMap* ToUnicode() override { return &Map; }
};

void LoadSfnt(TOTFFont& f, const TBytes& B) {
  TPointerStream in(B.data(), int64_t(B.size()));
  f.LoadFromStream(in);
}

TEST(FontRebuilder, CompleteTablesFromTheDocumentsDescription) {
  TBytes ttf = SystemFont();
  if (ttf.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  TDocFont doc;
  doc.FontName = u"Embedded Doc";
  doc.Ascent = 900;
  doc.Descent = -250;
  // The range's glyphs count up from the given one: 0x41 is glyph 36, 0x42 is 37 and 0x43 is 38.
  // The 0x42 lookup below relies on this.
  doc.Map.AddRec(0x41, 0x43, 36, u"", u"");     // A..C
  doc.Map.AddRec(0x1F600, 0x1F600, 5, u"", u"");  // beyond the BMP
  struct {
    bool DropName;
    size_t NameRecords;  // at least
  } cases[] = {{false, 14}, {true, 14}};
  // Both runs lose the OS/2 table. The first keeps the font's own names, the second starts without
  // a name table.
  for (const auto& c : cases) {
    TOTFFont f;
    f.SkipLayoutTables = true;
    TPointerStream in(ttf.data(), int64_t(ttf.size()));
    f.LoadFromStream(in);
    // Counts the records with name number 9 before the tables are completed. With the name table
    // removed it stays 0, and none may appear afterwards.
    size_t designer = 0;
    if (c.DropName) {
      f.RemoveTable(MakeTag("name"));
    } else {
      for (const auto& r : f.Name->Records) designer += r.nameID == 9;
    }
    f.RemoveTable(MakeTag("OS/2"));
    CompleteTables(f, doc, doc.ToUnicode());
    // Each of these pointers is followed below or needed for writing, so a missing table stops the
    // test here.
    ASSERT_TRUE(f.Name && f.OS2 && f.Cmap && f.HHea && f.Head && f.MaxP && f.Post);
    EXPECT_GE(f.Name->Records.size(), c.NameRecords);
    EXPECT_EQ(f.Name->FindName(1), u"Embedded Doc");
    size_t designerAfter = 0;
    for (const auto& r : f.Name->Records) designerAfter += r.nameID == 9;
    EXPECT_EQ(designerAfter, designer);  // other records stay
    // Format 4 for the BMP ranges, format 12 after it for all of them.
    ASSERT_EQ(f.Cmap->SubtableCount(), 2);
    EXPECT_EQ(f.Cmap->GetSubtable(0)->Format, 4);
    EXPECT_EQ(f.Cmap->GetSubtable(1)->Format, 12);
    EXPECT_EQ(f.Cmap->GetSubtable(0)->CodeToGlyph(0x42), 37u);
    // Format 4 holds 16-bit codes, so 0x1F600 cannot be in it. The lookup through the whole table,
    // on the next line, finds it in format 12.
    EXPECT_EQ(f.Cmap->GetSubtable(0)->CodeToGlyph(0x1F600), 0u);
    EXPECT_EQ(f.Cmap->CharToGlyph(0x1F600), 5u);
    // Metrics in font units from thousandths of an em (DejaVu has 2048 per em), truncated.
    EXPECT_EQ(+f.HHea->Header.ascender, 2048 * 900 / 1000);
    EXPECT_EQ(+f.HHea->Header.descender, 2048 * -250 / 1000);
    // OS/2 stores this descent as a positive distance, so -512 in hhea appears here as 512.
    EXPECT_EQ(+f.OS2->OS2.usWinDescent, 512);
    EXPECT_EQ(+f.OS2->OS2.version, 4);
    EXPECT_EQ(+f.OS2->OS2.ulUnicodeRange1, 0x80000001u);
    // Written and read back by FreeType under the document's name.
    TBytesStream out;
    f.SaveToStream(out);
    TFT ft;
    auto r = ft.Open(out.Bytes());
    EXPECT_EQ(r.first, "Embedded Doc");
    EXPECT_GT(r.second, 1000);
  }
}

TEST(FontRebuilder, CompleteFontGivesWOFFWithTheDocumentsMap) {
  TBytes ttf = SystemFont();
  if (ttf.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  TDocFont doc;
  doc.FontName = u"Doc Font";
  doc.Ascent = 800;
  doc.Descent = -200;
  doc.Map.AddRec(0x61, 0x61, 68, u"", u"");
  TBytes woff = CompleteFont(ttf, doc);
  ASSERT_GE(woff.size(), 4u);
  EXPECT_EQ(std::string(woff.begin(), woff.begin() + 4), "wOFF");
  TFT ft;
  EXPECT_EQ(ft.Open(woff).first, "Doc Font");
  TBytes sfnt = DecodeWebFont(woff, u"");
  TOTFFont back;
  LoadSfnt(back, sfnt);
  ASSERT_TRUE(back.Cmap);
  // The map holds one character of the BMP, so there is a single subtable, not the pair that a
  // character beyond it calls for.
  EXPECT_EQ(back.Cmap->SubtableCount(), 1);
  EXPECT_EQ(back.Cmap->CharToGlyph(0x61), 68u);
  // DejaVu Sans has a "b", but the document's map lists 0x61 alone. A 0 here shows that the map
  // took the place of the font's own cmap.
  EXPECT_EQ(back.Cmap->CharToGlyph(0x62), 0u);
}

}  // namespace
