// The built-in font data: glyph list, PDF encodings, symbol maps, script and joining tables.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fonts/font_unit.h"
#include "fonts/glyph_names.h"
#include "fonts/pdf_encodings.h"
#include "fonts/script_data.h"

using namespace qv;

namespace {

// Uses EXPECT because the fatal ASSERT macros work only in functions that return void. A name that
// is not found is reported here, and the caller still gets a value to compare.
uint16_t Code(const char16_t* name) {
  uint16_t c = 0;
  EXPECT_TRUE(GlyphList().TryGetCode(name, c)) << rtl::UTF16ToUTF8(name);
  return c;
}

// Decoded value and name of a code, or -1 when the map lacks it.
int64_t Decode(const THtCMap& m, uint32_t code, String* name = nullptr) {
  const THtCMapRec* r = m.Find(code);
  if (!r) return -1;
  // The name is written only when a record is found; after a result of -1 the caller's string is
  // unchanged.
  if (name) *name = r->Name;
  return int64_t(r->CBase) + (code - r->CStart);
}

}  // namespace

TEST(GlyphList, NamesAreCaseSensitiveAndCharNamesAdded) {
  EXPECT_EQ(Code(u"A"), 0x41);
  EXPECT_EQ(Code(u"a"), 0x61);
  // The added names are Char and two hexadecimal digits, from Char20 to CharFF. That makes 224
  // names, and Char1F is just below the first.
  EXPECT_EQ(Code(u"Char41"), 0x41);
  EXPECT_EQ(Code(u"CharFF"), 0xFF);
  uint16_t c;
  EXPECT_FALSE(GlyphList().TryGetCode(u"Char1F", c));
  EXPECT_FALSE(GlyphList().TryGetCode(u"char41", c));
}

TEST(GlyphList, LineWithTwoCodePointsKeepsTheFirst) {
  EXPECT_EQ(Code(u"dalethatafpatah"), 0x05D3);
  EXPECT_EQ(Code(u"dalethatafpatahhebrew"), 0x05D3);
  // The names of the list itself plus the 224 added ones. A line with two code points counts once.
  EXPECT_EQ(GlyphList().Count(), 4281 + 224);
}

TEST(GlyphList, NameToUnicode) {
  struct Case {
    const char16_t* Name;
    int32_t Unicode;
    const char16_t* Text;
  } cases[] = {
      {u"f_f_i", 0x66, u"ffi"},
      {u"uni00410042", 0x41, u"AB"},
      {u"u1F600", 0xD83D, u"\U0001F600"},
      {u"a.sc", 0x61, u""},
      {u"A_B_C_D_E", 0x41, u"ABCD"},  // four units at most
      {u"", 0, u""},
      {u"nosuchglyph", 0, u""},
      {u"uni20AC", 0x20AC, u""},
      {u"Euro", 0x20AC, u""},
  };
  for (const Case& c : cases) {
    // Both outputs start with values that no case expects, so a case fails if NameToUnicode leaves
    // one of them unset, also for empty and unknown names.
    int32_t u = -1;
    String text = u"x";
    GlyphList().NameToUnicode(c.Name, u, text);
    // The code is a single UTF-16 unit, the first of the result: u1F600 gives the high surrogate
    // 0xD83D. The text is filled only when there is more than one unit, so uni20AC leaves it
    // empty.
    EXPECT_EQ(u, c.Unicode) << rtl::UTF16ToUTF8(c.Name);
    EXPECT_EQ(text, c.Text) << rtl::UTF16ToUTF8(c.Name);
  }
  EXPECT_EQ(GlyphList().GlyphCode(u"f_f_i"), 0x66);
  EXPECT_EQ(GlyphList().GlyphCode(u"uni0416"), 0x416);
  // The part from the dot on is dropped before the name is read, as with a.sc above. An unknown
  // name gives 0, not an error.
  EXPECT_EQ(GlyphList().GlyphCode(u"u2003.alt"), 0x2003);
  EXPECT_EQ(GlyphList().GlyphCode(u"zzz"), 0);
}

TEST(PDFEncodings, WinAnsiFillsItsGapsWithBullets) {
  const THtCMap& w = *TPDFEncoding::WinAnsiEncoding();
  EXPECT_EQ(Decode(w, 128), 0x20AC);
  EXPECT_EQ(Decode(w, 149), 0x2022);
  // These codes have no character of their own in this map, apart from 160, which one might expect
  // to be a space. They take both the value and the name of code 149, while 173 stays without a
  // record.
  for (uint32_t c : {127u, 129u, 141u, 143u, 144u, 157u, 160u}) {
    String name;
    EXPECT_EQ(Decode(w, c, &name), 0x2022) << c;
    EXPECT_EQ(name, u"bullet");
  }
  EXPECT_EQ(Decode(w, 173), -1);
}

TEST(PDFEncodings, StandardMacRomanPDFDocAndSymbol) {
  EXPECT_EQ(Decode(*TPDFEncoding::MacRomanEncoding(), 202), -1);
  // Codes 96 and 39 are the curly quotes here, not the ASCII grave accent and apostrophe, so even
  // the range below 128 cannot be passed through unchanged.
  EXPECT_EQ(Decode(*TPDFEncoding::StandardEncoding(), 96), 0x2018);
  EXPECT_EQ(Decode(*TPDFEncoding::StandardEncoding(), 39), 0x2019);
  String name;
  EXPECT_EQ(Decode(*TPDFEncoding::StandardEncoding(), 174, &name), 0xFB01);
  EXPECT_EQ(name, u"fi");
  EXPECT_EQ(Decode(*TPDFEncoding::PDFDocEncoding(), 128), 0x2022);
  EXPECT_EQ(Decode(*TPDFEncoding::PDFDocEncoding(), 160), 0x20AC);
  EXPECT_EQ(Decode(*TPDFEncoding::PDFDocEncoding(), 31), 0x7E);  // tilde: the table's exception
  EXPECT_EQ(Decode(*TPDFEncoding::SymbolEncoding(), 96), 0xF8E5);
  EXPECT_EQ(Decode(*TPDFEncoding::SymbolEncoding(), 160), 0x20AC);
  EXPECT_EQ(Decode(*TPDFEncoding::SymbolEncoding(), 68), 0x0394);   // Delta
  EXPECT_EQ(Decode(*TPDFEncoding::SymbolEncoding(), 164), 0x2215);  // fraction
  EXPECT_EQ(Decode(*TPDFEncoding::SymbolEncoding(), 34), 0x2200);
}

TEST(PDFEncodings, CodeTableCounts) {
  int std = 0, mac = 0, win = 0, pdf = 0;
  for (const TPDFCodeRec& r : PDFCodeTable) {
    // A code of 0 in a column means that the encoding lacks the glyph, so each sum counts the
    // glyphs that one encoding covers.
    std += r.StdCode != 0, mac += r.MacCode != 0, win += r.WinCode != 0, pdf += r.PDFCode != 0;
  }
  EXPECT_EQ(std, 149);
  EXPECT_EQ(mac, 207);
  EXPECT_EQ(win, 216);
  EXPECT_EQ(pdf, 229);
  EXPECT_EQ(String(PDFCodeTable[0].Name), u"A");
  EXPECT_EQ(String(PDFCodeTable[228].Name), u"zero");
}

TEST(SymbolMaps, PDFDocDingbatsWingdings) {
  const THtCMap& d = PDFDocMap();
  // Every byte has a record here. Codes without a character, such as 127, 159 and 173, decode to 0
  // and not to -1, so a caller must test the value and not only whether a record exists.
  EXPECT_EQ(d.Count(), 256);
  EXPECT_EQ(Decode(d, 128), 0x2022);
  EXPECT_EQ(Decode(d, 22), 0x17);
  EXPECT_EQ(Decode(d, 23), 0x17);
  EXPECT_EQ(Decode(d, 127), 0);
  EXPECT_EQ(Decode(d, 159), 0);
  EXPECT_EQ(Decode(d, 173), 0);
  EXPECT_EQ(Decode(d, 10), 10);
  EXPECT_EQ(DingbatsMap().Count(), 202);
  EXPECT_EQ(Decode(DingbatsMap(), 0x20), 0x20);
  EXPECT_EQ(Decode(DingbatsMap(), 0x21), 0x2701);
  EXPECT_EQ(WingdingsMap().Count(), 223);
  // 128393 is 0x1F589, above the 16-bit range: a value from this map may need a surrogate pair.
  EXPECT_EQ(Decode(WingdingsMap(), 33), 128393);
}

TEST(ScriptData, ScriptClassesOfCharacters) {
  struct {
    uint32_t C;
    uint8_t Script;
  } cases[] = {{0x41, 1}, {0xE9, 1}, {0x30, 0}, {0x20, 0}, {0x627, 6}, {0x5D0, 5},
               {0x3042, 32}, {0x30A2, 33}, {0x4E00, 35}, {0xAC00, 24}, {0x0416, 2}};
  // The table is indexed by the code point and gives an index into ScriptClasses and ScriptTags.
  // Digits and the blank are in class 0, shared by the scripts.
  for (const auto& c : cases) EXPECT_EQ(UnicodeScripts()[c.C], c.Script) << std::hex << c.C;
  EXPECT_TRUE(ScriptClasses[6].Complex);
  EXPECT_FALSE(ScriptClasses[1].Complex);
  EXPECT_EQ(ScriptTags()[20], 0x206F616Cu);  // "lao ": the blank in the highest byte
  EXPECT_EQ(ScriptTags()[6], 0x62617261u);   // "arab" read as a font file's bytes, lowest first
}

TEST(ScriptData, JoiningTypes) {
  const uint8_t* j = JoiningTypes();
  EXPECT_EQ(j[0x627], 'R');
  EXPECT_EQ(j[0x628], 'D');
  EXPECT_EQ(j[0x644], 'D');
  EXPECT_EQ(j[0x640], 'C');
  EXPECT_EQ(j[0x200D], 'C');
  EXPECT_EQ(j[0x621], 'U');
  EXPECT_EQ(j[0x200C], 'U');
  // A letter outside the joining scripts has 0, not 'U', so code that looks for characters that do
  // not join must accept both values.
  EXPECT_EQ(j[0x41], 0);
  EXPECT_EQ(j[0x64B], 'T');  // an Arabic mark not listed by name: transparent
}

TEST(FontData, CFFStandardStrings) {
  EXPECT_EQ(FontData().CFFStandardStrings.size(), 391u);
  EXPECT_EQ(CFFStandardString(0), u".notdef");
  EXPECT_EQ(CFFStandardString(1), u"space");
  EXPECT_EQ(CFFStandardString(390), u"Semibold");
  // The valid indexes are 0 to 390. The first one past them gives an empty string and does not
  // throw.
  EXPECT_EQ(CFFStandardString(391), u"");
}

TEST(FontData, FirstUseFromManyThreadsBuildsOneSetOfTables) {
  // ctest runs each test in a process of its own, so the first call happens here.
  std::vector<const TFontData*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &FontData(); });
  // All threads must be joined before the pointers are compared. Each writes only its own slot, so
  // the vector needs no lock.
  for (auto& t : threads) t.join();
  for (const TFontData* d : seen) EXPECT_EQ(d, seen[0]);
  EXPECT_EQ(seen[0]->GlyphList->Count(), 4281 + 224);
}

TEST(ScriptData, FirstUseFromManyThreadsBuildsOneSetOfTables) {
  // The script tables are built apart from the glyph list and the encodings.
  std::vector<const TScriptTables*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &ScriptTables(); });
  for (auto& t : threads) t.join();
  for (const TScriptTables* d : seen) EXPECT_EQ(d, seen[0]);
  // The free functions must read the same set of tables that the threads received, not a second
  // one built for them.
  EXPECT_EQ(seen[0]->UnicodeScripts.data(), UnicodeScripts());
  EXPECT_EQ(UnicodeScripts()[u'A'], 1);
  EXPECT_EQ(JoiningTypes()[0x0628], 'D');  // beh joins on both sides
}
