// The DOC reader on files the tests write: FIB, code pages, piece tables, table streams, the
// style sheet and the property bins, sections, Word 6/95 and Word 2 files; and on the corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <regex>
#include <string>

#include "formats/doc_fixture.h"
#include "formats/engine.h"
#include "formats/word/doc_document.h"
#include "office/office_exceptions.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using qvtest::PutLE16;
using qvtest::PutLE32;
using qvtest::TDocBuilder;

// The text-only switch is set before the bytes are loaded, as the mode governs the load itself. An
// exception from the reader passes through to the test, which the encryption test relies on.
std::unique_ptr<TWordDocument> Load(const std::string& Bytes, bool TextOnly = false) {
  auto d = std::make_unique<TWordDocument>();
  d->SetTextOnly(TextOnly);
  d->LoadFromBytes(TBytes(Bytes.begin(), Bytes.end()));
  return d;
}

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// A paragraph run over the whole text in style Istd with the given sprms.
std::string Papx(uint16_t Istd, const std::string& Sprms = std::string()) {
  // The style index comes first as two little-endian bytes, so Papx(0) is two zero bytes: style 0
  // with no properties of its own.
  std::string p;
  PutLE16(p, Istd);
  return p + Sprms;
}

TEST(DocDocument, CompressedPiecesDecodeInTheCodePageOfTheLanguage) {
  const struct {
    uint16_t Lid;
    const char16_t* Text;
  } cases[] = {{1049, u"\u0410\u0411"}, {2057, u"\u00C0\u00C1"}};
  for (const auto& c : cases) {
    TDocBuilder b;
    b.Lid = c.Lid;
    // The same two bytes mean different letters: in code page 1251 they are U+0410 and U+0411, in
    // 1252 U+00C0 and U+00C1. Only the language id tells the reader which to use.
    b.AddAnsi("\xC0\xC1");
    auto d = Load(b.Build(), true);
    EXPECT_EQ(d->CodePage, c.Lid == 1049 ? 1251 : 1252);
    // The expected text ends in a space that is not in the file; AsText adds it, here and in the
    // tests below.
    EXPECT_EQ(d->AsText(nullptr), String(c.Text) + u" ") << c.Lid;
  }
}

TEST(DocDocument, PiecesOfBothKindsAndPrcsBeforeThem) {
  TDocBuilder plain;
  plain.AddAnsi("One ");
  plain.AddUnicode(u"\u00E9t\u00E9 ");
  plain.AddAnsi("two");
  // The copy is taken after the text is added, so both builders hold the same three pieces and
  // differ only in the property blocks that stand before the piece table. A reader that fails to
  // step over those would lose the pieces.
  TDocBuilder withPrcs = plain;
  withPrcs.Prcs = {std::string("\x03\x24\x01", 3), std::string("\x00\x46\x0A\x00", 4)};
  for (TDocBuilder* b : {&plain, &withPrcs}) {
    auto d = Load(b->Build(), true);
    ASSERT_EQ(d->Text.Count(), 3);
    String all;
    for (TWordTextBlock* k = d->Text.First(); k; k = k->Next) all += k->Text;
    EXPECT_EQ(all, u"One \u00E9t\u00E9 two");
    EXPECT_FALSE(d->Text.First()->Next->IsAnsi);
  }
}

TEST(DocDocument, ACompressedPositionIsHalvedAndTheCountsFollowThePieces) {
  TDocBuilder b;
  // Growing the stream first puts "abc" at byte 2048. A compressed piece stores twice its offset
  // plus the flag bit, hence 4096 with 0x40000000 in the assertion below.
  b.Word.resize(2048, '\0');
  b.AddAnsi("abc");
  b.AddAnsi("def");
  b.AddAnsi("ghi");
  ASSERT_EQ(b.Pieces[0].Fc, 4096u | 0x40000000u);
  auto d = Load(b.Build(), true);
  const auto& blocks = d->Text.Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  // The end is exclusive: three one-byte characters from 2048 end at 2051.
  EXPECT_EQ(blocks[0]->FcStart, 2048);
  EXPECT_EQ(blocks[0]->FcEnd, 2051);
  // FctoCp answers one more than the zero-based character position, so the first byte of the text
  // gives 1.
  EXPECT_EQ(d->Text.FctoCp(2048), 1);
  // The end of the main text stays where the piece table puts it.
  for (const TWordTextBlock* k : blocks) EXPECT_EQ(d->Text.FctoCp(k->FcStart), k->CpStart + 1);
  // Byte 2056 is the last of the nine characters, the "i" of "ghi": 2056 - 2048 + 1 = 9.
  EXPECT_EQ(d->Text.FctoCp(2056), 9);
}

TEST(DocDocument, TheTableStreamFollowsTheFlag) {
  // The flag clear and no "0Table": the tables come from "1Table".
  TDocBuilder b;
  b.AddAnsi("text\r");
  b.Build();
  // Byte 11 is the high half of the flag word at offset 10, so 0x02 here is flag 0x0200, which
  // selects "1Table". The assertion makes sure there is a set bit to clear.
  ASSERT_EQ(uint8_t(b.Word[11]) & 0x02, 0x02);
  b.Word[11] = char(uint8_t(b.Word[11]) & ~0x02);
  // Compound packs the streams as they now stand, so the edited flag reaches the file. The tests
  // below that patch Word or Table after Build do the same.
  EXPECT_EQ(Load(b.Compound(), true)->AsText(nullptr), u"text\r ");
  TDocBuilder t0;
  t0.Table0 = true;
  t0.AddAnsi("zero\r");
  EXPECT_EQ(Load(t0.Build(), true)->AsText(nullptr), u"zero\r ");
}

TEST(DocDocument, EncryptedFilesAreRefused) {
  TDocBuilder b;
  // Bit 0x0100 of the header flags marks an encrypted file. The text itself is stored plainly, so
  // the refusal has to come from the flag alone.
  b.Flags = 0x0100;
  b.AddAnsi("secret");
  try {
    Load(b.Build());
    ADD_FAILURE() << "loaded";
  } catch (const EHtOfficeFileEncrypted& e) {
    EXPECT_EQ(U8(e.Message()), "File is encrypted");
  }
}

// The size is just under the largest signed 32-bit number, so adding an offset of 16 or more to it
// in signed arithmetic would overflow. The file must load as an empty body instead of raising.
TEST(DocDocument, AHugeTableSizeReadsNothing) {
  TDocBuilder b;
  b.AddAnsi("abc");
  b.Build();
  // lcbClx at its pair: 2 GB in a small file.
  qvtest::SetLE32(b.Word, 154 + 264 + 4, 0x7FFFFFF0u);
  const std::string img = b.Compound();
  auto d = Load(img);
  EXPECT_EQ(d->Text.Count(), 0);
  EXPECT_NE(U8(d->GetHTML()).find("<div class=\"part docbody\"></div>"), std::string::npos);
}

TEST(DocDocument, ParagraphsBecomeDivsAndAHeadingGivesTheTitle) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("Title\rBody text\r");
  // StdOf takes the style kind (1 for paragraph), the style it is based on (4095 for none), the
  // name and the property lists. The empty second list stands for no character properties.
  b.StyleSheet = qvtest::StyleSheetOf({qvtest::StdOf(1, 4095, u"Normal", {Papx(0), ""}),
                                       qvtest::StdOf(1, 0, u"heading 1", {Papx(1), ""})});
  // The runs are half-open and include the paragraph mark: "Title\r" is six bytes, so the next run
  // starts at a + 6. Property 0x2640 with operand 0 is the top outline level, which yields the h1
  // element.
  b.Paras = {{a, a + 6, Papx(1, std::string("\x40\x26\x00", 3))}, {a + 6, a + 16, Papx(0)}};
  auto d = Load(b.Build());
  EXPECT_EQ(U8(d->AsHTML()), "<div class=\"part docbody\"><h1>Title&nbsp;</h1><div>Body text&nbsp;</div></div>");
  EXPECT_EQ(d->StyleSheet.Styles.size(), 2u);
  EXPECT_EQ(d->StyleSheet.Styles[1].Name, u"heading 1");
}

TEST(DocDocument, TitleRules) {
  // A title needs a heading as the first paragraph and at least one paragraph after it. A later
  // heading gives none, and neither does a heading that is the whole document. The paragraph mark
  // shows up in the title as a no-break space.
  const struct {
    std::vector<std::string> Paras;  // "h" for a heading paragraph
    const char16_t* Title;
  } cases[] = {{{"h:Head\r", "Text\r"}, u"Head\u00A0"},
               {{"Text\r", "h:Head\r"}, u""},
               {{"h:Head\r"}, u""}};
  for (const auto& c : cases) {
    TDocBuilder b;
    b.StyleSheet = qvtest::StyleSheetOf({qvtest::StdOf(1, 4095, u"Normal", {Papx(0)}),
                                         qvtest::StdOf(1, 0, u"heading 1", {Papx(1)})});
    for (const std::string& p : c.Paras) {
      const bool h = p.rfind("h:", 0) == 0;
      const std::string t = h ? p.substr(2) : p;
      // AddAnsi returns where the text landed in the stream, so each run is built from its own
      // start and length and the runs join without gaps.
      const uint32_t fc = b.AddAnsi(t);
      b.Paras.push_back({fc, fc + uint32_t(t.size()), h ? Papx(1, std::string("\x40\x26\x00", 3)) : Papx(0)});
    }
    auto d = Load(b.Build());
    EXPECT_EQ(d->Title, c.Title) << c.Paras.size();
  }
}

TEST(DocDocument, StyleSlotsStopWhereAStyleIndexEnds) {
  TDocBuilder b;
  b.AddAnsi("x\r");
  // A style index has 16 bits, so 65536 slots are all that a paragraph can name. The 4464 slots
  // beyond them are dropped.
  b.StyleSheet = qvtest::StyleSheetOf(std::vector<std::string>(70000));
  auto d = Load(b.Build());
  EXPECT_EQ(d->StyleSheet.Styles.size(), 65536u);
}

TEST(DocDocument, StyleChainsMergeUpToNormal) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("x\ry\r");
  // Normal (0) justifies; style 2 (based on Normal) sets keep-with-next; heading 1 (based on 2)
  // sets its outline level. The heading paragraph gets the heading's and style 2's sprms only.
  // Slot 2 is empty: style 3 keeps its index.
  b.StyleSheet = qvtest::StyleSheetOf(
      {qvtest::StdOf(1, 4095, u"Normal", {Papx(0, std::string("\x03\x24\x01", 3))}),
       qvtest::StdOf(1, 3, u"heading 1", {Papx(1, std::string("\x40\x26\x00", 3))}), std::string(),
       qvtest::StdOf(1, 0, u"Base", {Papx(3, std::string("\x06\x24\x01", 3))})});
  // Both paragraphs set 0x2405 themselves, which separates their own properties from the inherited
  // ones checked below.
  b.Paras = {{a, a + 2, Papx(1, std::string("\x05\x24\x01", 3))}, {a + 2, a + 4, Papx(0, std::string("\x05\x24\x01", 3))}};
  auto d = Load(b.Build());
  ASSERT_EQ(d->StyleSheet.Styles.size(), 4u);
  EXPECT_TRUE(d->StyleSheet.Styles[2].Name.empty());
  EXPECT_EQ(d->StyleSheet.Styles[3].Name, u"Base");
  ASSERT_EQ(d->Paras.size(), 2u);
  // Each property shows its source: 0x2640 comes from the heading style, 0x2406 from the style in
  // slot 3 that it is based on, 0x2405 from the paragraph. Normal's 0x2403 must be absent, because
  // the walk up the chain ends before style 0 is merged.
  const TWordPropertyList& h = d->Paras[0].Style->Properties;
  EXPECT_NE(h.Find(0x2640), nullptr);
  EXPECT_TRUE(h.IsOn(0x2406));
  EXPECT_TRUE(h.IsOn(0x2405));
  EXPECT_EQ(h.Find(0x2403), nullptr);
  // Style 0: its own properties alone.
  const TWordPropertyList& n = d->Paras[1].Style->Properties;
  ASSERT_EQ(n.Properties.size(), 1u);
  EXPECT_EQ(n.Properties[0].Op, 0x2405);
}

TEST(DocDocument, StyleCopiesStopAtTheirBudget) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("a\rb\rc\r");
  b.StyleSheet = qvtest::StyleSheetOf({qvtest::StdOf(1, 4095, u"Normal", {Papx(0)}),
                                       qvtest::StdOf(1, 0, u"Big", {Papx(1, std::string("\x03\x24\x01\x06\x24\x01", 6))})});
  // The operands differ (1, 0, 2) so that no two paragraphs can share one property object. Each of
  // the three then asks for its own copy of the style.
  b.Paras = {{a, a + 2, Papx(1, std::string("\x05\x24\x01", 3))},
             {a + 2, a + 4, Papx(1, std::string("\x05\x24\x00", 3))},
             {a + 4, a + 6, Papx(1, std::string("\x05\x24\x02", 3))}};
  auto d = std::make_unique<TWordDocument>();
  // The style's two one-byte properties cost 66: room for two copies.
  d->PropertyBudget = 140;
  // The budget has to be set before the load, which spends it.
  const std::string img = b.Build();
  d->LoadFromBytes(TBytes(img.begin(), img.end()));
  ASSERT_EQ(d->Paras.size(), 3u);
  EXPECT_EQ(d->Paras[0].Style->Properties.Properties.size(), 3u);
  EXPECT_EQ(d->Paras[1].Style->Properties.Properties.size(), 3u);
  // Two copies leave 140 - 66 - 66 = 8, too little for a third. The last paragraph keeps only its
  // own property, and the unspent 8 remain.
  EXPECT_EQ(d->Paras[2].Style->Properties.Properties.size(), 1u);
  EXPECT_EQ(d->PropertyBudget, 8);
}

TEST(DocDocument, AHugePapxResolvesFromTheDataStream) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("x\r");
  // Sixteen filler bytes put the list at offset 0x10, the operand of property 0x6646 below. There
  // a 16-bit length of 6 precedes two three-byte properties.
  b.Data = std::string(16, '\0');
  PutLE16(b.Data, 6);
  b.Data += std::string("\x03\x24\x02\x05\x24\x01", 6);
  b.Paras = {{a, a + 2, Papx(0, std::string("\x06\x24\x01\x46\x66\x10\x00\x00\x00", 9))}};
  auto d = Load(b.Build());
  ASSERT_EQ(d->Paras.size(), 1u);
  const TWordPropertyList& p = d->Paras[0].Style->Properties;
  ASSERT_EQ(p.Properties.size(), 2u);
  // The list from the Data stream replaces what stood in the paragraph: 0x2403 arrives with
  // operand 2, while 0x2406, written before the reference, is gone.
  EXPECT_EQ(p.Find(0x2403)->Byte0(), 2);
  EXPECT_EQ(p.Find(0x2406), nullptr);
}

TEST(DocDocument, WithoutADataStreamPicturesAndHugePapxAreLeftOutAndTheTextKept) {
  // A picture character pointing into the Data stream, and a paragraph whose properties lie
  // there, in a file that has no Data stream.
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("one\x01two\r");
  b.Paras = {{a, a + 8, Papx(0, std::string("\x46\x66\x10\x00\x00\x00", 6))}};
  // The run covers only the character \x01 at a + 3, and its property 0x6A03 gives the picture's
  // position in the Data stream.
  b.Chars = {{a + 3, a + 4, std::string("\x03\x6A\x00\x00\x00\x00", 6)}};
  // The test depends on this: with any Data content the references might lead somewhere.
  ASSERT_TRUE(b.Data.empty());
  auto d = Load(b.Build());
  ASSERT_EQ(d->Paras.size(), 1u);
  const std::string html = U8(d->AsHTML());
  EXPECT_NE(html.find("one"), std::string::npos) << html;
  EXPECT_NE(html.find("two"), std::string::npos) << html;
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
}

TEST(DocDocument, AnEmptyWordDocumentStreamReadsAsAnEmptyDocument) {
  TDocBuilder b;
  // Build is not called, so the stream has no header at all. Header fields must not be read from
  // it, and the load must still return normally.
  b.Word.clear();
  auto d = Load(b.Compound());
  EXPECT_TRUE(d->Paras.empty());
  EXPECT_TRUE(d->CharRuns.empty());
}

TEST(DocDocument, RunsOfAPageShareTheirPropertyObject) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("a\rb\rc\rd\r");
  // Identical bytes let the three paragraphs refer to one property list in the page. The fourth
  // differs by having no properties.
  const std::string same = Papx(0, std::string("\x05\x24\x01", 3));
  b.Paras = {{a, a + 2, same}, {a + 2, a + 4, same}, {a + 4, a + 6, same}, {a + 6, a + 8, Papx(0)}};
  auto d = Load(b.Build());
  ASSERT_EQ(d->Paras.size(), 4u);
  // These compare pointers, not contents: a page's runs with the same list must not each get a
  // copy. Four paragraphs thus leave two objects.
  EXPECT_EQ(d->Paras[0].Style, d->Paras[1].Style);
  EXPECT_EQ(d->Paras[1].Style, d->Paras[2].Style);
  EXPECT_NE(d->Paras[2].Style, d->Paras[3].Style);
  EXPECT_TRUE(d->Paras[2].Style->Properties.IsOn(0x2405));
  EXPECT_EQ(d->ParaStyles->Count(), 2);
}

TEST(DocDocument, APapxOfEvenLengthTakesItsSizeFromTheNextByte) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("a\r");
  // The last zero only makes the length even. An even list is stored as a zero byte and then half
  // its size, so 3 stands for 6 bytes; reading the first zero as the size would lose the style
  // index and the property.
  b.Paras = {{a, a + 2, Papx(7, std::string("\x05\x24\x01\x00", 4))}};  // 6 bytes: cb 0, then 3
  auto d = Load(b.Build());
  ASSERT_EQ(d->Paras.size(), 1u);
  EXPECT_EQ(d->Paras[0].Style->Sprms.Istd, 7);
  EXPECT_TRUE(d->Paras[0].Style->Sprms.IsOn(0x2405));
}

TEST(DocDocument, APageBeyondTheStreamIsSkipped) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("a\r");
  b.Paras = {{a, a + 2, Papx(0)}};
  b.Build();
  // The bin table's page number: far past the stream.
  qvtest::SetLE32(b.Table, b.Pairs[104 / 4] + 8, 0x3FFFFF);
  const std::string img = b.Compound();
  auto d = Load(img);
  EXPECT_TRUE(d->Paras.empty());
}

TEST(DocDocument, APageListedTwiceGivesItsParagraphsOnce) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("one\rtwo\r");
  b.Paras = {{a, a + 4, Papx(0)}, {a + 4, a + 8, Papx(0)}};
  b.Build();
  const uint32_t page = qvtest::TWordLE32(b.Table, b.Pairs[104 / 4] + 8);
  // The replacement table goes to the end of the stream so that the offsets of the other tables
  // stay valid.
  const uint32_t fc = uint32_t(b.Table.size());
  // Three positions come first, then two page numbers, 20 bytes in all. The second range is empty
  // and names the same page again, which must not repeat "one" and "two" in the output.
  for (uint32_t v : {a, a + 8, a + 8, page, page}) PutLE32(b.Table, v);
  qvtest::SetLE32(b.Word, 154 + 104, fc);
  qvtest::SetLE32(b.Word, 154 + 108, 20);
  auto d = Load(b.Compound());
  ASSERT_EQ(d->Paras.size(), 2u);
  EXPECT_EQ(U8(d->AsHTML()), "<div class=\"part docbody\"><div>one&nbsp;</div><div>two&nbsp;</div></div>");
}

TEST(DocDocument, CharacterStylesReadEveryUPXAndCharacterBinsNeedNoParagraphBins) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("ab");
  // Kind 2 is a character style. Its two lists set one property each, 0x0835 and 0x0836, so
  // finding both proves that the reading goes on past the first.
  b.StyleSheet = qvtest::StyleSheetOf({qvtest::StdOf(1, 4095, u"Normal", {Papx(0)}),
                                       qvtest::StdOf(2, 0, u"Strong", {std::string("\x35\x08\x01", 3),
                                                                       std::string("\x36\x08\x01", 3)})});
  // No paragraph runs are given, so the character run has to be found without any.
  b.Chars = {{a, a + 2, std::string("\x35\x08\x01", 3)}};
  auto d = Load(b.Build());
  const TWordPropertyList& s = d->StyleSheet.Styles[1].Sprms;
  EXPECT_TRUE(s.IsOn(0x0835));
  EXPECT_TRUE(s.IsOn(0x0836));
  ASSERT_EQ(d->CharRuns.size(), 1u);
  EXPECT_EQ(d->ParaStyles->Count(), 1);
  EXPECT_TRUE(d->CharRuns[0].Style->Sprms.IsOn(0x0835));
}

TEST(DocDocument, SectionsGiveThePageAndMargins) {
  // No section table: 16-pixel margins and no size.
  TDocBuilder none;
  none.AddAnsi("x\r");
  auto n = Load(none.Build());
  EXPECT_EQ(n->Margins.Left, 16);
  EXPECT_EQ(n->Margins.Bottom, 16);
  EXPECT_EQ(n->FPageWidth, 0);
  EXPECT_EQ(U8(n->GetCSS()).rfind("@page {size: 0px 0px; margin: 16 16 16 16}", 0), 0u) << U8(n->GetCSS());
  // One section without a page size but with margins.
  TDocBuilder b;
  b.AddAnsi("x\r");
  // The offset is taken before the list is appended, since the section entry must point at the
  // list's length word.
  const uint32_t sepx = uint32_t(b.Word.size());
  PutLE16(b.Word, 8);
  b.Word += std::string("\x21\xB0\xA0\x05\x24\x90\xD0\x02", 8);  // left 1440, bottom 720
  // The section table holds the character positions 0 and 2, then a 12-byte entry: two bytes, the
  // offset of the property list and six more bytes.
  PutLE32(b.Sections, 0);
  PutLE32(b.Sections, 2);
  PutLE16(b.Sections, 0);
  PutLE32(b.Sections, sepx);
  b.Sections += std::string(6, '\0');
  auto d = Load(b.Build());
  ASSERT_EQ(d->Sections.size(), 1u);
  // Without a stated size the section gets A4 at 96 pixels per inch: 210 mm is 794 and 297 mm is
  // 1123.
  EXPECT_EQ(d->FPageWidth, 794);
  EXPECT_EQ(d->FPageHeight, 1123);
  // Lengths are in twentieths of a point, 1440 to the inch: 1440 gives 96 pixels and 720 gives 48.
  // Margins the section leaves out are 0, not the 16 used when there is no section table. The CSS
  // order is top, right, bottom, left.
  EXPECT_EQ(d->Margins.Left, 96);
  EXPECT_EQ(d->Margins.Bottom, 48);
  EXPECT_EQ(d->Sections[0].CpEnd, 2);
  EXPECT_EQ(U8(d->GetCSS()).rfind("@page {size: A4 portrait; margin: 0 0 48 96}", 0), 0u) << U8(d->GetCSS());
}

TEST(DocDocument, SectionsSharingTheirPropertiesReadThemWithinABudget) {
  // Ten sections point at one 60 KB property list: the reading stops at about twice the stream.
  TDocBuilder b;
  b.AddAnsi("x\r");
  const uint32_t sepx = uint32_t(b.Word.size());
  PutLE16(b.Word, 60000);
  // Each repeat sets the same left margin, so a section whose list was read shows 96 and one whose
  // list was skipped shows 0.
  for (int i = 0; i < 15000; ++i) b.Word += std::string("\x21\xB0\xA0\x05", 4);
  PutLE32(b.Sections, 0);
  for (int i = 1; i <= 10; ++i) PutLE32(b.Sections, uint32_t(i));
  for (int i = 0; i < 10; ++i) {
    PutLE16(b.Sections, 0);
    PutLE32(b.Sections, sepx);
    b.Sections += std::string(6, '\0');
  }
  auto d = Load(b.Build());
  ASSERT_EQ(d->Sections.size(), 10u);
  EXPECT_EQ(d->Sections[0].Left, 96);
  EXPECT_EQ(d->Sections[1].Left, 96);
  // The last section is past the budget and loses its properties, but it stays in the list with
  // its range, whose end comes from the section table.
  EXPECT_EQ(d->Sections[9].Left, 0);
  EXPECT_EQ(d->Sections[9].CpEnd, 10);
}

// A Word 6/95 compound file: the FIB of 392 bytes with the text and piece table in the
// WordDocument stream.
std::string Word95File(const std::string& Text, bool WithPieces, const std::string& Styles = std::string()) {
  // The zero-filled header is longer than the FIB, so the text and tables appended after it cannot
  // overlap header fields.
  std::string w(1024, '\0');
  qvtest::SetLE16(w, 0, 0xA5DC);
  qvtest::SetLE16(w, 6, 1033);
  const uint32_t fc = uint32_t(w.size());
  w += Text;
  // A byte after the text that no reading may take.
  if (!WithPieces) w += "Z";
  // The text range is absolute, and its end leaves out the extra "Z". Without a piece table this
  // range is all that bounds the text.
  qvtest::SetLE32(w, 24, fc);
  qvtest::SetLE32(w, 28, fc + uint32_t(Text.size()));
  qvtest::SetLE32(w, 52, uint32_t(Text.size()));
  if (WithPieces) {
    std::string clx;
    // A marker byte 2 and a 32-bit size open the piece table. The size of 16 covers two character
    // positions and one 8-byte piece, whose offset is stored as it is, neither doubled nor
    // flagged.
    clx.push_back(2);
    PutLE32(clx, 16);
    PutLE32(clx, 0);
    PutLE32(clx, uint32_t(Text.size()));
    PutLE16(clx, 0);
    PutLE32(clx, fc);
    PutLE16(clx, 0);
    qvtest::SetLE32(w, 352, uint32_t(w.size()));
    qvtest::SetLE32(w, 356, uint32_t(clx.size()));
    w += clx;
  }
  if (!Styles.empty()) {
    qvtest::SetLE32(w, 96, uint32_t(w.size()));
    qvtest::SetLE32(w, 100, uint32_t(Styles.size()));
    w += Styles;
  }
  return qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""}, {u"WordDocument", 2, -1, -1, -1, w}}).Bytes;
}

// A Word 6/95 STD: kind, cupx, then the name as a length byte, its characters and a zero, up to
// an even offset, then the UPXs.
std::string Std95(int Kind, const std::string& Name, const std::vector<std::string>& Upxs) {
  std::string d;
  PutLE16(d, 0);
  PutLE16(d, uint32_t(Kind));
  PutLE16(d, uint32_t(Upxs.size()));
  PutLE16(d, 0);
  d.push_back(char(Name.size()));
  d += Name;
  d.push_back(0);
  // The fixed part, length byte and closing zero make 10 bytes, so a name of odd length needs a
  // filler: "Nor" gives 13, padded to 14, while "Head" gives 14 and needs none.
  if (d.size() % 2) d.push_back(0);
  for (const std::string& u : Upxs) {
    // The stored length does not count the filler after an odd list, so a reader has to round up
    // to reach the next one.
    PutLE16(d, uint32_t(u.size()));
    d += u;
    if (u.size() % 2) d.push_back(0);
  }
  return d;
}

TEST(DocDocument, Word95StylesWithNamesOfOddLengthStayAligned) {
  std::string sheet;
  PutLE16(sheet, 14);
  sheet += std::string(14, '\0');
  // In this format a property code is one byte. The seven bytes are the style index, code 5 with a
  // one-byte operand and code 0x10 with a two-byte operand. "Nor" needs the filler after its name,
  // "Head" does not, so both alignments are met.
  for (const std::string& d : {Std95(1, "Nor", {std::string("\x00\x00\x05\x01\x10\x03\x00", 7)}),
                               Std95(1, "Head", {std::string("\x01\x00\x05\x02\x10\x07\x00", 7)})}) {
    PutLE16(sheet, uint32_t(d.size()));
    sheet += d;
  }
  auto d = Load(Word95File("x\r", true, sheet));
  ASSERT_EQ(d->StyleSheet.Styles.size(), 2u);
  EXPECT_EQ(d->StyleSheet.Styles[0].Name, u"Nor");
  EXPECT_EQ(d->StyleSheet.Styles[1].Name, u"Head");
  const TWordPropertyList& h = d->StyleSheet.Styles[1].Sprms;
  EXPECT_EQ(h.Istd, 1);
  ASSERT_EQ(h.Properties.size(), 2u);
  EXPECT_EQ(h.Find(5)->Byte0(), 2);
  EXPECT_EQ(h.Find(0x10)->Word(), 7);
  ASSERT_NE(d->StyleSheet.Styles[0].Sprms.Find(5), nullptr);
  EXPECT_EQ(d->StyleSheet.Styles[0].Sprms.Find(5)->Byte0(), 1);
}

TEST(DocDocument, Word95IsOnePreWrappedParagraph) {
  for (bool pieces : {true, false}) {
    // Both ways of finding the text must give the same result. The \x01 is dropped, which leaves
    // its two neighbouring spaces, and the "Z" placed after the text must not appear.
    auto d = Load(Word95File("First\rSecond \x01 <b>\r", pieces));
    EXPECT_EQ(U8(d->AsHTML()),
              "<div class=\"part docbody\"><p style=\"white-space: pre-wrap\">First\rSecond  &lt;b&gt;\r</p></div>")
        << pieces;
  }
}

// A bare Word for Windows 2 file: the header's text range, then the text.
std::string Word2File(const std::string& Text, uint32_t FcMin, uint32_t FcMac) {
  std::string f(64, '\0');
  qvtest::SetLE16(f, 0, 0xA5DB);
  qvtest::SetLE32(f, 0x18, FcMin);
  qvtest::SetLE32(f, 0x1C, FcMac);
  return f + Text;
}

TEST(DocDocument, Word2TextBecomesParagraphs) {
  // Byte 0xAD separates paragraphs and \r becomes a line break within one. The last paragraph has
  // no separator after it and must still come out.
  const std::string text = "One\rline\xAD" "two <&>\xAD" "three";
  auto d = Load(Word2File(text, 64, 64 + uint32_t(text.size())));
  EXPECT_EQ(U8(d->AsHTML()), "<p>One<br>line</p><p>two &lt;&amp;&gt;</p><p>three</p>");
  EXPECT_EQ(d->Text.Count(), 1);
  // No sections and no style indexer: the page rule of a zero page and the fixed rules alone.
  const std::string css = U8(d->GetCSS());
  EXPECT_EQ(css.rfind("@page {size: 0px 0px; margin: 0 0 0 0}", 0), 0u) << css;
  EXPECT_EQ(css.find("docbody"), std::string::npos);
  // An end before the start, or a start past the file: no text, one empty paragraph.
  EXPECT_EQ(U8(Load(Word2File(text, 80, 70))->AsHTML()), "<p></p>");
  EXPECT_EQ(U8(Load(Word2File(text, 5000, 6000))->AsHTML()), "<p></p>");
  // An end past the file reads to the file's end.
  EXPECT_EQ(U8(Load(Word2File("abc", 64, 9999), true)->AsText(nullptr)), "abc ");
}

TEST(DocDocument, HeadersAndFootersComeBeforeTheBody) {
  TDocBuilder b;
  const uint32_t a = b.AddAnsi("body\r");
  b.Paras = {{a, a + 5, Papx(0)}};
  auto d = Load(b.Build());
  const String body = d->AsHTML();
  EXPECT_EQ(U8(body), "<div class=\"part docbody\"><div>body&nbsp;</div></div>");
  // Loading has already composed the body. Clearing it lets AppendBody build it again, this time
  // with the headers and footers added below.
  d->FHTML->Clear();
  // The footer is added before the header on purpose: the expected order must come from
  // AppendBody, not from the order of adding. Character 16 of each string is the first letter
  // after "page", which picks the list.
  for (const char16_t* h : {u"<div class=\"pagefooter\">f</div>", u"<div class=\"pageheader\">h</div>"}) {
    auto* item = new TWordPageHeaderFooter(d.get());
    item->FHTML = h;
    (h[16] == u'f' ? d->Footers : d->Headers).Add(item);
  }
  d->AppendBody();
  EXPECT_EQ(d->AsHTML(), u"<div class=\"pageheader\">h</div><div class=\"pagefooter\">f</div>" + body);
}

TEST(DocDocument, LookupsOutsideTheirTables) {
  TWordDocument d;
  d.TextBoxes.resize(2);
  d.TextBoxes[1].Text = u"box";
  // The upper 16 bits of the id are a text box number that counts from 1. So 0x00020000 is box 2,
  // at index 1, while number 0 and number 3 of two boxes give empty text.
  EXPECT_EQ(d.GetShapeText(0x00000005).Text, u"");
  EXPECT_EQ(d.GetShapeText(0x00020000).Text, u"box");
  EXPECT_EQ(d.GetShapeText(0x00030000).Text, u"");
  // Five pictures exist, so "P7" is out of range and "Px" has no number. Both must give an empty
  // result, as must a font name when the font table is empty.
  d.Pictures.resize(5);
  EXPECT_TRUE(d.GetImage(u"P7").empty());
  EXPECT_TRUE(d.GetImage(u"Px").empty());
  EXPECT_EQ(d.GetFontName(0), u"");
}

std::filesystem::path CorpusDir() {
  if (const char* c = std::getenv("QV_CORPUS")) return std::filesystem::path(c) / "doc";
  return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus" / "doc";
}

TEST(DocCorpus, EveryDocumentConvertsOrIsRefusedAsEncrypted) {
  const std::filesystem::path dir = CorpusDir();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  const std::set<std::string> encrypted = {"PasswordProtected.doc", "password_tika_binaryrc4.doc",
                                           "password_password_cryptoapi.doc"};
  // A text each file shows.
  const std::map<std::string, std::string> words = {{"SampleDoc.doc", "I am a test document"},
                                                    {"Word6.doc", "The quick brown fox"},
                                                    {"Word95.doc", "Has some RED text"},
                                                    {"Lists.doc", "<h1>Heading Level 1"},
                                                    {"textract_raw_text.doc", "I love word documents."}};
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".doc") continue;
    const std::string name = f.path().filename().string();
    const String file = rtl::UTF8ToUTF16(f.path().string());
    // Counted before the encrypted branch, so refused files are part of the total checked at the
    // end.
    ++files;
    if (encrypted.count(name)) {
      // HTML and text are separate conversions, and each has to refuse the file with its path in
      // front of the message.
      for (bool text : {false, true}) {
        try {
          text ? ConvertFileToText(file, TConvertOptions()) : ConvertFile(file, TConvertOptions());
          ADD_FAILURE() << name << " converted";
        } catch (const rtl::Exception& e) {
          EXPECT_EQ(U8(e.Message()), f.path().string() + ": File is encrypted") << name;
        }
      }
      continue;
    }
    const std::string html = U8(ConvertFile(file, TConvertOptions()));
    const std::string text = U8(ConvertFileToText(file, TConvertOptions()));
    if (auto w = words.find(name); w != words.end()) {
      // An entry starting with "<h1>" asks for a heading in the HTML; the text output is searched
      // for the words without the tag. The words go into the regular expression unescaped, so such
      // an entry must not contain its special characters.
      const std::string plain = w->second.rfind("<h1>", 0) == 0 ? w->second.substr(4) : w->second;
      if (plain != w->second)  // the heading element, with whatever attributes its formatting gives it
        EXPECT_TRUE(std::regex_search(html, std::regex("<h1( [^>]*)?>" + plain))) << name;
      else
        EXPECT_NE(html.find(w->second), std::string::npos) << name;
      EXPECT_NE(text.find(plain), std::string::npos) << name;
    }
  }
  // An exact count notices a corpus that is only partly there. It has to change whenever a .doc
  // file is added or removed.
  EXPECT_EQ(files, 13);
}

}  // namespace
}  // namespace qv
