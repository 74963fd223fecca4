// Fonts embedded in DOCX packages: keys, de-obfuscation and the @font-face rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_fonts.h"

namespace {

using qv::String;

// Builds small DOCX packages in memory, converts them to HTML and checks which embedded fonts come
// out as @font-face rules. Convert writes the font table, its relationships and one part per font,
// loads the package and returns the HTML, in which Rules counts the rules. Two tests skip the
// package and call the key parser and the XOR step directly. The font bytes come from one fixture,
// read once before the tests start.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// A file that can't be opened gives an empty string, not an error. Binary mode keeps the font
// bytes free of newline translation.
std::string ReadFixture(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const std::string kFont = ReadFixture(std::string(QV_SOURCE_DIR) + "/tests/canvas/fixtures/fmx/qvtestmono.ttf");
const char* kKeyText = "{00112233-4455-6677-8899-AABBCCDDEEFF}";

// Font bytes obfuscated with kKeyText.
std::string Obfuscated(const std::string& Font) {
  std::string b = Font;
  // Byte i of the key is 0x11 * i, and the key is applied from its last byte to its first: font
  // byte 0 is XORed with 0xFF, byte 15 with 0x00, and byte 16 starts again with 0xFF. XOR undoes
  // itself, so the reader gets the font back by the same step.
  for (size_t i = 0; i < b.size() && i < 32; ++i) b[i] = char(uint8_t(b[i]) ^ uint8_t(0x11 * (15 - i % 16)));
  return b;
}

// Name and Key go into the XML as they are, so the caller escapes them. An empty Key leaves out
// the w:fontKey attribute.
struct TFontFile {
  std::string Name, Element, Key, Bytes;  // Element: "embedRegular" or "embedBold"
};

// A package whose font table holds one w:font per name, each with the embedding elements of the
// files given for it (relationship ids rF0, rF1 ... in order).
String Convert(const std::vector<TFontFile>& Files, bool EmbedFonts = true) {
  std::string table = "<?xml version=\"1.0\"?><w:fonts" + docxfix::kNS + " xmlns:r=\"r\">";
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<qvtest::TZipEntryDesc> extra;
  std::string open;
  for (size_t i = 0; i < Files.size(); ++i) {
    const TFontFile& f = Files[i];
    // Only the previous name is compared, so files of one font must stand next to each other to
    // share a w:font. Names must not be empty, because an empty first name would open no element.
    if (open != f.Name) {
      if (!open.empty()) table += "</w:font>";
      table += "<w:font w:name=\"" + f.Name + "\">";
      open = f.Name;
    }
    // The index ties three places together: for file 0 the embedding element refers to rF0, the
    // relationship rF0 points to fonts/font0.odttf, and the bytes are stored as
    // word/fonts/font0.odttf.
    const std::string id = "rF" + std::to_string(i);
    table += "<w:" + f.Element + " r:id=\"" + id + "\"" + (f.Key.empty() ? std::string() : " w:fontKey=\"" + f.Key + "\"") + "/>";
    rels += "<Relationship Id=\"" + id + "\" Type=\"font\" Target=\"fonts/font" + std::to_string(i) + ".odttf\"/>";
    extra.push_back({"word/fonts/font" + std::to_string(i) + ".odttf", f.Bytes, false});
  }
  if (!open.empty()) table += "</w:font>";
  table += "</w:fonts>";
  rels += "</Relationships>";
  extra.push_back({"word/fontTable.xml", table, true});
  extra.push_back({"word/_rels/fontTable.xml.rels", rels, true});
  qv::StartEngine();
  auto d = std::make_unique<qv::TDOCXDocument>();
  d->FEmbedFonts = EmbedFonts;
  const std::string zip = docxfix::Package(docxfix::DocumentXML(docxfix::Plain("text")), extra);
  d->LoadFromBytes(qv::TBytes(zip.begin(), zip.end()));
  return d->GetHTML();
}

size_t Rules(const String& Html) {
  size_t n = 0;
  for (size_t at = Html.find(u"@font-face"); at != String::npos; at = Html.find(u"@font-face", at + 1)) ++n;
  return n;
}

TEST(DOCXFonts, KeyBytesInTheOrderTheyAreWritten) {
  uint8_t key[16] = {};
  ASSERT_TRUE(qv::ParseFontKey(rtl::UTF8ToUTF16(kKeyText), key));
  // The bytes follow the text from left to right, with no byte swapping inside the first three
  // groups: "00112233" gives 00 11 22 33.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(key[i], 0x11 * i) << i;
  // In turn: no braces, one digit short, hyphens missing, a digit that isn't hexadecimal, and no
  // text.
  for (const char16_t* bad : {u"00112233-4455-6677-8899-AABBCCDDEEFF", u"{00112233-4455-6677-8899-AABBCCDDEEF}", u"{0011223344556677-8899-AABBCCDDEEFF0}",
                              u"{00112233-4455-6677-8899-AABBCCDDEEFG}", u""}) {
    uint8_t k[16] = {7};
    EXPECT_FALSE(qv::ParseFontKey(bad, k)) << U8(bad);
    EXPECT_EQ(k[0], 7) << "a key that is refused leaves the bytes as they were";
  }
}

TEST(DOCXFonts, OnlyTheFirst32BytesChange) {
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = uint8_t(i + 1);
  for (size_t size : {size_t(20), size_t(100)}) {
    qv::TBytes b(size, 0);
    qv::DeobfuscateFont(b, key);
    // The data is all zeros, so each changed byte shows the key byte used: b[0] is key[15] = 16,
    // b[15] is 1 and b[16] is 16 again. Size 20 ends inside the second pass over the key; size 100
    // has 68 bytes that must stay zero.
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(b[i], i < 32 ? key[15 - i % 16] : 0) << size << " byte " << i;
  }
}

TEST(DOCXFonts, EmbeddedFontsBecomeRules) {
  // Stops here if the fixture wasn't read, since an empty font would make the checks below fail
  // for the wrong reason.
  ASSERT_GT(kFont.size(), 1000u);
  // An obfuscated file with its key, and a plain file without one.
  const String html = Convert({{"Hidden Face", "embedRegular", kKeyText, Obfuscated(kFont)}, {"Plain Face", "embedRegular", "", kFont}});
  EXPECT_EQ(Rules(html), 2u) << U8(html.substr(0, 600));
  EXPECT_NE(html.find(u"font-family: 'Hidden Face'"), String::npos);
  EXPECT_NE(html.find(u"font-family: 'Plain Face'"), String::npos);
  EXPECT_NE(html.find(u"data:font/woff;base64,"), String::npos);
}

TEST(DOCXFonts, RegularFileWinsOverBold) {
  // The bold bytes are no font, so choosing them would give no rule at all; the single rule shows
  // that the regular file was taken.
  const String html = Convert({{"Face", "embedRegular", "", kFont}, {"Face", "embedBold", "", "not a font"}});
  EXPECT_EQ(Rules(html), 1u);
  const String bold = Convert({{"Face", "embedBold", "", kFont}});
  EXPECT_EQ(Rules(bold), 1u) << "without a regular file the bold one is used";
}

TEST(DOCXFonts, UnreadableFontsAreSkipped) {
  // The good font stands last, so it also shows that a refused font doesn't stop the ones after
  // it.
  const String html = Convert({{"Bad Key", "embedRegular", "not-a-guid", Obfuscated(kFont)},
                               {"No Font", "embedRegular", "", "these bytes are no font"},
                               {"Good", "embedRegular", kKeyText, Obfuscated(kFont)}});
  EXPECT_EQ(Rules(html), 1u) << U8(html.substr(0, 600));
  EXPECT_NE(html.find(u"font-family: 'Good'"), String::npos);
  EXPECT_NE(html.find(u"text"), String::npos) << "the document converts";
  // A key that does not fit the file leaves a damaged header: the document still converts.
  EXPECT_NE(Convert({{"Wrong Key", "embedRegular", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", Obfuscated(kFont)}}).find(u"text"), String::npos);
}

TEST(DOCXFonts, NothingWithEmbeddingOff) {
  EXPECT_EQ(Rules(Convert({{"Face", "embedRegular", "", kFont}}, false)), 0u);
}

TEST(DOCXFonts, FamilyNamesCannotEndTheStyleSheet) {
  // The XML parser turns the entities back into characters, so the family name reaches the
  // converter as x</style><b>' with its quote. The rule must still be written, with the name made
  // harmless to the markup.
  const String html = Convert({{"x&lt;/style&gt;&lt;b&gt;'", "embedRegular", "", kFont}});
  EXPECT_EQ(Rules(html), 1u);
  EXPECT_EQ(html.find(u"</style><b>"), String::npos) << U8(html.substr(0, 400));
}

}  // namespace
