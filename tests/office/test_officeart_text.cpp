// PowerPoint client text: text atoms, paragraph and character exceptions, master indent levels,
// the text routines, and run readers over damaged records.
#include <gtest/gtest.h>

#include "officeart_writer.h"
#include "rtl/stream.h"

namespace qv {
namespace {

using namespace qvtest;

// A shape whose client text box holds Records.
std::unique_ptr<TOfficeArtShape> TextShape(const Bytes& Records, TOfficeObject* Owner) {
  return LoadShape(Record(0xF00D, 0, Records, 0x0F), Owner);
}

// One paragraph run: count, indent level, then the exception's mask and fields.
Bytes ParagraphRun(uint32_t Count, uint16_t Level, uint32_t Mask, const Bytes& Fields) {
  Bytes b;
  Put32(b, Count);
  Put16(b, Level);
  Put32(b, Mask);
  Append(b, Fields);
  return b;
}
Bytes CharacterRun(uint32_t Count, uint32_t Mask, const Bytes& Fields) {
  Bytes b;
  Put32(b, Count);
  Put32(b, Mask);
  Append(b, Fields);
  return b;
}
Bytes Words(std::initializer_list<uint32_t> W) {
  Bytes b;
  for (uint32_t w : W) Put16(b, w);
  return b;
}

// The paragraph run made of one exception over a one-character text.
TOfficeTextRun ParagraphOf(uint32_t Mask, const Bytes& Fields, TTestOwner& Owner) {
  Bytes recs = Record(0x0FA0, 0, Utf16(u"x"));
  Append(recs, Record(0x0FA1, 0, ParagraphRun(2, 0, Mask, Fields)));
  auto shape = TextShape(recs, &Owner);
  EXPECT_EQ(shape->FParagraphRuns.size(), 1u);
  return shape->FParagraphRuns.empty() ? TOfficeTextRun() : shape->FParagraphRuns[0];
}

TEST(OfficeArtText, HeaderAndCharacters) {
  TTestOwner owner;
  Bytes header;
  Put32(header, 1);
  Bytes recs = Record(0x0F9F, 0, header);
  Append(recs, Record(0x0FA0, 0, Utf16(u"Hi")));
  auto shape = TextShape(recs, &owner);
  EXPECT_EQ(shape->FTextType, Tx_TYPE_BODY);
  EXPECT_EQ(shape->FText, u"Hi");

  // Five bytes give two characters, and the next record is read from after the fifth.
  Bytes odd = Record(0x0FA0, 0, Bytes{'a', 0, 'b', 0, 'c'});
  Append(odd, Record(0x0F9F, 0, Bytes{4, 0, 0, 0}));
  auto oddShape = TextShape(odd, &owner);
  EXPECT_EQ(oddShape->FText, u"ab");
  EXPECT_EQ(oddShape->FTextType, Tx_TYPE_OTHER);

  // A byte atom and a string record set the text the same way; each byte of a byte atom is the
  // character of that code, also from 0x80 to 0x9F.
  EXPECT_EQ(TextShape(Record(0x0FA8, 0, Bytes{'o', 'k'}), &owner)->FText, u"ok");
  EXPECT_EQ(TextShape(Record(0x0FA8, 0, Bytes{'c', 0xE9, 0x80, 0x9F, 0xFF}), &owner)->FText,
            u"c\u00e9\u0080\u009f\u00ff");
  EXPECT_EQ(TextShape(Record(0x0FBA, 0, Utf16(u"cs")), &owner)->FText, u"cs");
}

TEST(OfficeArtText, AnAtomLongerThanItsTextBoxTakesOnlyTheBox) {
  TTestOwner owner;
  // The text atom claims 1000 bytes inside a 14-byte text box.
  Bytes atom = Record(0x0FA0, 0, Utf16(u"abc"));
  atom[4] = 0xE8;
  atom[5] = 0x03;
  Bytes recs = Record(0xF00D, 0, atom, 0x0F);
  Append(recs, ShapeRecord(1, 12, 0));
  Append(recs, Utf16(u"zzzzzzzzzzzzzzzzzzzz"));
  auto shape = LoadShape(recs, &owner);
  EXPECT_EQ(shape->FText, u"abc");
  EXPECT_EQ(shape->FFSP.spid, 12u);
}

TEST(OfficeArtText, ParagraphExceptions) {
  TTestOwner owner;
  owner.Fonts[2] = u"Wing'dings\"<b>";
  struct Case {
    const char* Name;
    uint32_t Mask;
    Bytes Fields;
    std::u16string Bullet, Property, Value;
  };
  const Case cases[] = {
      {"character wins over li", 0x81, Words({1, 0x2022}), u"&#8226;", u"", u""},
      {"plain list item", 0x01, Words({1}), u"li", u"", u""},
      {"no scalar value", 0x81, Words({1, 0}), u"", u"", u""},
      {"lone surrogate", 0x81, Words({1, 0xD800}), u"", u"", u""},
      {"bullet colour", 0x21, Bytes{5, 0, 0xFF, 0, 0, 0}, u"<span style=\"color: #ff0000\">li</span>", u"", u""},
      {"bullet size in pt", 0x41, Words({9, 0xFFF4}), u"<span style=\"font-size: 12pt\">li</span>", u"", u""},
      {"bullet font escaped", 0x11, Words({3, 2}),
       u"<span style=\"font-family: 'Wing\\27 dings\\22 \\3C b\\3E '\">li</span>", u"", u""},
      {"line spacing percent", 1u << 12, Words({100}), u"", u"line-height", u"1.2"},
      {"line spacing master units", 1u << 12, Words({uint16_t(-576)}), u"", u"line-height", u"96px"},
      {"space before 50", 1u << 13, Words({50}), u"", u"margin-top", u"8px"},
      {"space after in master units", 1u << 14, Words({uint16_t(-576)}), u"", u"margin-bottom", u"96px"},
      {"alignment", 1u << 11, Words({1}), u"", u"text-align", u"center"},
      {"left margin", 1u << 8, Words({576}), u"", u"margin-left", u"96px"},
      {"tab stops", 1u << 20, Words({2, 576, 0, 1152, 0}), u"", u"tab-stops", u"96px 192px "},
      {"word wrap off", 1u << 18, Words({0}), u"", u"word-break", u"break-word"},
      {"right to left", 1u << 21, Words({1}), u"", u"direction", u"rtl"},
      {"turned off with a character", 0x81, Words({0, 0x2022}), u"", u"", u""},
      {"character without the flag", 0x80, Words({0x2022}), u"&#8226;", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TOfficeTextRun run = ParagraphOf(c.Mask, c.Fields, owner);
    EXPECT_EQ(run.Bullet, c.Bullet);
    // Only the mask's first bit says whether the run turns its bullet on or off.
    EXPECT_EQ(run.HasBullet, (c.Mask & 1) ? int8_t(c.Fields[0] & 1) : int8_t(-1));
    if (!c.Property.empty()) {
      EXPECT_EQ(run.Style.GetValue(c.Property), c.Value);
    }
  }
  // A space of 0 clears the margin a previous value set.
  TCSSStyleSet style;
  style.SetValue(u"margin-top", u"4px");
  String bullet;
  Bytes ex;
  Put32(ex, 1u << 13);
  Put16(ex, 0);
  rtl::TBytesStream s(ex);
  TOfficeArtShape shape(&owner, false);
  shape.ReadParagraphException(s, bullet, style);
  EXPECT_EQ(style.GetValue(u"margin-top"), u"");
  EXPECT_EQ(style.AsString(), u"");

  // A tab count beyond the data reads the stops that are there.
  Bytes tabs;
  Put32(tabs, 1u << 20);
  Append(tabs, Words({0xFFFF, 576, 0, 1152, 0}));
  rtl::TBytesStream ts(tabs);
  TCSSStyleSet tabStyle;
  shape.ReadParagraphException(ts, bullet, tabStyle);
  EXPECT_EQ(tabStyle.GetValue(u"tab-stops"), u"96px 192px ");
}

TEST(OfficeArtText, CharacterExceptions) {
  TTestOwner owner;
  owner.Colors[int32_t(0xFFFFFFFF)] = 0x000000;
  owner.Colors[0x05] = 0x3399CC;  // red, green, blue from the low byte
  owner.Fonts[0] = u"Arial";
  Bytes pos;
  Put16(pos, uint16_t(-25));
  Bytes black;
  Put32(black, 0);
  Bytes styled = Words({0x07, 1});
  Put16(styled, 24);  // the font size follows the font ref
  Bytes recs = Record(0x0FA0, 0, Utf16(u"abcdef"));
  Bytes runs = ParagraphRun(7, 0, 0, {});
  Append(runs, CharacterRun(2, 1u << 19, pos));
  Append(runs, CharacterRun(2, 1u << 18, black));
  Append(runs, CharacterRun(2, 0x07 | (1u << 16) | (1u << 17), styled));
  Append(recs, Record(0x0FA1, 0, runs));
  auto shape = TextShape(recs, &owner);
  ASSERT_EQ(shape->FCharacterRuns.size(), 3u);
  const TOfficeTextRun& sub = shape->FCharacterRuns[0];
  EXPECT_EQ(sub.Style.GetValue(u"vertical-align"), u"sub");
  EXPECT_EQ(sub.Style.GetValue(u"font-size"), u"0.8em");
  EXPECT_EQ(sub.Color, 0u) << "no colour in the exception keeps 0";
  EXPECT_EQ(CharacterRunCSS(sub, &owner), u"font-size:0.8em;vertical-align:sub;font-family: 'Arial';");
  const TOfficeTextRun& dark = shape->FCharacterRuns[1];
  EXPECT_EQ(dark.Color, 0xFFFFFFFFu);
  EXPECT_EQ(dark.Start, 3);
  EXPECT_EQ(CharacterRunCSS(dark, &owner), u"color: #000000;font-family: 'Arial';");
  const TOfficeTextRun& bold = shape->FCharacterRuns[2];
  EXPECT_EQ(bold.FontIndex, 1);
  EXPECT_EQ(bold.Style.AsString(), u"font-size:24pt;font-style:italic;font-weight:bold;text-decoration:underline;");
  // A font name from the file stays one CSS string inside the style attribute.
  owner.Fonts[3] = u"x';}<\"";
  TOfficeTextRun named;
  named.FontIndex = 3;
  EXPECT_EQ(CharacterRunCSS(named, &owner), u"font-family: 'x\\27 ;}\\3C \\22 ';");
  TOfficeTextRun coloured;
  coloured.Color = 5;
  coloured.FontIndex = -1;
  EXPECT_EQ(CharacterRunCSS(coloured, &owner), u"color: #cc9933;");
}

TEST(OfficeArtText, RunReadersStopAtTheirRecordAndTheText) {
  TTestOwner owner;
  // Paragraph and character counts beyond the text are cut to it and end their runs; a record
  // that ends inside a count stops the readers there.
  Bytes recs = Record(0x0FA0, 0, Utf16(u"abcd"));
  Bytes runs = ParagraphRun(0x7FFFFFF0, 0, 0, {});
  Append(runs, CharacterRun(3, 0, {}));
  Append(runs, CharacterRun(5, 0, {}));
  Append(runs, CharacterRun(2, 0, {}));
  Append(recs, Record(0x0FA1, 0, runs));
  auto shape = TextShape(recs, &owner);
  ASSERT_EQ(shape->FParagraphRuns.size(), 1u);
  EXPECT_EQ(shape->FParagraphRuns[0].Count, 4);
  ASSERT_EQ(shape->FCharacterRuns.size(), 2u);
  EXPECT_EQ(shape->FCharacterRuns[0].Count, 3);
  EXPECT_EQ(shape->FCharacterRuns[1].Start, 4);
  EXPECT_EQ(shape->FCharacterRuns[1].Count, 1);

  // The usual form: one run of each kind covering the text and its closing paragraph mark
  // keeps its style.
  Bytes whole = Record(0x0FA0, 0, Utf16(u"abc"));
  Bytes wholeRuns = ParagraphRun(4, 0, 0, {});
  Append(wholeRuns, CharacterRun(4, 0x01, Words({0x01})));
  Append(whole, Record(0x0FA1, 0, wholeRuns));
  auto wholeShape = TextShape(whole, &owner);
  ASSERT_EQ(wholeShape->FCharacterRuns.size(), 1u);
  EXPECT_EQ(wholeShape->FCharacterRuns[0].Start, 1);
  EXPECT_EQ(wholeShape->FCharacterRuns[0].Count, 3);
  EXPECT_EQ(wholeShape->FCharacterRuns[0].Style.GetValue(u"font-weight"), u"bold");

  // Runs whose counts are zero would never use up the text: the record end stops them.
  Bytes zero = Record(0x0FA0, 0, Utf16(u"ab"));
  Bytes zeroRuns;
  for (int i = 0; i < 3; ++i) Append(zeroRuns, ParagraphRun(0, 0, 0, {}));
  zeroRuns.push_back(0);  // a count cut short
  Append(zero, Record(0x0FA1, 0, zeroRuns));
  auto zeroShape = TextShape(zero, &owner);
  EXPECT_EQ(zeroShape->FParagraphRuns.size(), 3u);

  // Straight on the stream, with an end far beyond the data.
  TOfficeArtShape direct(&owner, false);
  Bytes data = ParagraphRun(0, 0, 0, {});
  rtl::TBytesStream s(data);
  direct.ReadParagraphRuns(s, int64_t(1) << 40, 10);
  direct.ReadCharacterRuns(s, int64_t(1) << 40, 10);
  EXPECT_EQ(direct.FParagraphRuns.size(), 1u);
  EXPECT_TRUE(direct.FCharacterRuns.empty());

  // The container readers end at a header cut short, whatever length they were given.
  Bytes cut = Record(0x0FA0, 0, Utf16(u"hi"));
  cut.push_back(0);
  for (int form = 0; form < 3; ++form) {
    TOfficeArtShape reader(&owner, false);
    rtl::TBytesStream cs(cut);
    if (form == 0) reader.ReadClientTextbox(cs, 0xFFFFFFFF);
    if (form == 1) reader.ReadClientData(cs, 0xFFFFFFFF);
    if (form == 2) reader.ReadMasterTextProps(cs, int64_t(1) << 40);
    EXPECT_EQ(reader.FText, form == 0 ? u"hi" : u"");
  }
}

TEST(OfficeArtText, MasterTextPropsAndIndentLevels) {
  TTestOwner owner;
  Bytes props;
  Put32(props, 3);
  Put16(props, 0);
  Put32(props, 4);
  Put16(props, 1);
  props.push_back(9);  // a stray byte is no entry
  auto shape = TextShape(Record(0x0FA2, 0, props), &owner);
  ASSERT_EQ(shape->FMasterTextProps.size(), 2u);
  for (int32_t p = 1; p <= 4; ++p) EXPECT_EQ(IndentLevelAt(shape.get(), p), 0) << p;
  EXPECT_EQ(IndentLevelAt(shape.get(), 5), 1);
  EXPECT_EQ(IndentLevelAt(shape.get(), 9), 0);
  shape->FMasterTextProps = {{0x7FFFFFFF, 2}, {0x7FFFFFFF, 3}};
  EXPECT_EQ(IndentLevelAt(shape.get(), 0x7FFFFFFF), 2);
  EXPECT_EQ(IndentLevelAt(shape.get(), -1), 0);
}

TEST(OfficeArtText, ExternalObjectsAndOutlineReferences) {
  TTestOwner owner;
  owner.Texts[7].Text = u"outline";
  Bytes ref;
  Put32(ref, 7);
  auto shape = TextShape(Record(0x0F9E, 0, ref), &owner);
  EXPECT_EQ(shape->FText, u"outline");
  Bytes obj;
  Put32(obj, 42);
  Bytes data = Record(0x0BC1, 0, obj);
  auto withObject = LoadShape(Record(0xF011, 0, data, 0x0F), &owner);
  EXPECT_EQ(withObject->FExObjRef, 42);
}

TEST(OfficeArtText, TextRoutines) {
  EXPECT_EQ(ShapeTexttoHTML(u"a<b\rc"), u"a&lt;b<br>c");
  EXPECT_EQ(ShapeTexttoHTML(u"   "), u"&nbsp;  ");
  EXPECT_EQ(ShapeTexttoHTML(u"x\vy\r"), u"x<br>y<br>");
  EXPECT_EQ(ShapeTexttoHTML(u""), u"");
  EXPECT_EQ(ColorReftoString(0x00CC9933), u"#3399cc");
  Bytes odd{'a', 0, 'b'};
  rtl::TBytesStream s(odd);
  EXPECT_EQ(ReadStreamWideString(s, 3), u"a");
  EXPECT_EQ(s.Position(), 3);
  rtl::TBytesStream s2(odd);
  EXPECT_EQ(ReadStreamWideString(s2, 1000000), u"a") << "only the bytes that are there";
  EXPECT_TRUE(BulletIsListItem(u"<span style=\"color: #ff0000\">li</span>"));
  EXPECT_FALSE(BulletIsListItem(u"<span style=\"font-family: 'Calibri'\">&#8226;</span>"));
}

TEST(OfficeArtText, Insets) {
  TTestOwner owner;
  TOfficeArtShape plain(&owner, false);
  EXPECT_EQ(TextInsets(&plain, TRect(0, 0, 200, 100), TRect(0, 0, 200, 100)), TRect(10, 5, 10, 5));
  // An inscribed rectangle of (10, 20, 90, 80) in a 100 x 100 geometry over a 200 x 100 box,
  // and no left inset of its own.
  Bytes rect;
  for (uint32_t v : {10u, 20u, 90u, 80u}) Put32(rect, v);
  Bytes recs = PropertyTable({{0x0157, 0, ArrayData(1, 16, rect)}, {0x0081, 0}});
  auto shape = LoadShape(recs, &owner);
  EXPECT_EQ(TextInsets(shape.get(), TRect(0, 0, 200, 100), TRect(0, 0, 100, 100)), TRect(20, 20, 30, 20));
  // An array header without its element draws no inset.
  auto shortArray = LoadShape(PropertyTable({{0x0157, 0, ArrayData(1, 16, Bytes(4, 1))}}), &owner);
  EXPECT_EQ(TextInsets(shortArray.get(), TRect(0, 0, 200, 100), TRect(0, 0, 100, 100)), TRect(10, 5, 10, 5));
}

}  // namespace
}  // namespace qv
