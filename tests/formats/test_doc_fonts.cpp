// The DOC font table (names, alternative names, the regular script family, damaged tables), the
// text box stories and the anchors of floating shapes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/doc_fixture.h"
#include "formats/word/doc_document.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using qvtest::PutLE16;

// One FFN: the 40-byte fixed part (the name's length in ixchSzAlt when there is an alternative
// name), the name and the alternative name, each zero-terminated.
std::string Ffn(const std::u16string& Name, const std::u16string& Alt = std::u16string()) {
  std::string f(40, '\0');
  f[5] = char(Alt.empty() ? 0 : Name.size() + 1);
  f[1] = 0x26;
  for (char16_t c : Name) PutLE16(f, c);
  PutLE16(f, 0);
  if (!Alt.empty()) {
    for (char16_t c : Alt) PutLE16(f, c);
    PutLE16(f, 0);
  }
  f[0] = char(f.size() - 1);
  return f;
}

std::string Sttbf(uint16_t Count, const std::vector<std::string>& Ffns) {
  std::string s;
  PutLE16(s, Count);
  PutLE16(s, 0);
  for (const std::string& f : Ffns) s += f;
  return s;
}

std::vector<String> Names(const std::string& Table) {
  TWordDocument d;
  d.ReadFontTable(TWordBytes(reinterpret_cast<const uint8_t*>(Table.data()), int64_t(Table.size())));
  std::vector<String> r;
  for (const TWordFont& f : d.Fonts) r.push_back(f.Name);
  return r;
}

TEST(DocFonts, NamesFromTheTable) {
  const struct {
    std::u16string Name, Alt;
    std::u16string Expected;
  } cases[] = {
      {u"Times New Roman", u"", u"Times New Roman"},
      {u"\u6977\u4F53_GB2312", u"", u"KaiTi"},
      {u"KaiTi_GB2312", u"", u"KaiTi"},
      {u"\u5B8B\u4F53", u"SimSun", u"SimSun"},
      {u"\u5B8B\u4F53", u"\u5B8B\u4F53X", u"\u5B8B\u4F53"},
      {u"Arial", u"Helvetica", u"Arial"},
      {u"\u6977", u"", u"\u6977"},
  };
  for (const auto& c : cases) {
    const std::vector<String> n = Names(Sttbf(2, {Ffn(c.Name, c.Alt), Ffn(u"Next")}));
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0], c.Expected) << rtl::UTF16ToUTF8(c.Expected);
    // The next FFN starts right after the strings of the one before.
    EXPECT_EQ(n[1], u"Next");
  }
}

TEST(DocFonts, AlternativeNameAndFixedPartAreKept) {
  const std::string t = Sttbf(1, {Ffn(u"\u5B8B\u4F53", u"SimSun")});
  TWordDocument d;
  d.ReadFontTable(TWordBytes(reinterpret_cast<const uint8_t*>(t.data()), int64_t(t.size())));
  ASSERT_EQ(d.Fonts.size(), 1u);
  EXPECT_EQ(d.Fonts[0].AltName, u"SimSun");
  EXPECT_EQ(d.Fonts[0].Ffn[1], 0x26);
  EXPECT_EQ(d.Fonts[0].Ffn[5], 3);
}

TEST(DocFonts, DamagedTablesStopAtTheirEnd) {
  // More fonts counted than stored; an FFN longer than the table; a name without its terminator
  // ends with its FFN.
  EXPECT_EQ(Names(Sttbf(5, {Ffn(u"One")})), std::vector<String>{u"One"});
  std::string longer = Ffn(u"Two");
  longer[0] = char(0xF0);
  EXPECT_EQ(Names(Sttbf(2, {Ffn(u"One"), longer})), std::vector<String>{u"One"});
  std::string open = Ffn(u"Abc");
  open.resize(open.size() - 2);
  open[0] = char(open.size() - 1);
  EXPECT_EQ(Names(Sttbf(2, {open, Ffn(u"Next")})), (std::vector<String>{u"Abc", u"Next"}));
  EXPECT_TRUE(Names(std::string("\x03", 1)).empty());
}

TEST(DocFonts, TheDocumentFontComesFromTheTable) {
  qvtest::TDocBuilder b;
  b.AddAnsi("Text\r");
  const std::string t = Sttbf(2, {Ffn(u"Times New Roman"), Ffn(u"\u6977\u4F53")});
  b.SetPair(120, uint32_t(b.Table.size()), uint32_t(t.size()));
  b.Table += t;
  auto d = std::make_unique<TWordDocument>();
  const std::string bytes = b.Build();
  d->LoadFromBytes(TBytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(d->GetFontName(0), u"Times New Roman");
  EXPECT_EQ(d->GetFontName(1), u"KaiTi");
  EXPECT_EQ(d->GetFontName(2), u"");
  EXPECT_NE(d->GetCSS().find(u"font-family:'Times New Roman'"), String::npos) << rtl::UTF16ToUTF8(d->GetCSS());
}

std::string Le32(const std::vector<int32_t>& V) {
  std::string s;
  for (int32_t v : V) qvtest::PutLE32(s, uint32_t(v));
  return s;
}

TWordBytes BytesOf(const std::string& S) {
  return TWordBytes(reinterpret_cast<const uint8_t*>(S.data()), int64_t(S.size()));
}

// FTXBXS records of 22 bytes with the shape id (lid) at offset 14.
std::string Ftxbxs(const std::vector<int32_t>& Ids) {
  std::string s;
  for (int32_t id : Ids) {
    std::string r(22, '\0');
    qvtest::SetLE32(r, 14, uint32_t(id));
    s += r;
  }
  return s;
}

// An FSPA of 26 bytes.
std::string Fspa(int32_t Spid, std::vector<int32_t> Rect, uint16_t Flags) {
  std::string s = Le32({Spid, Rect[0], Rect[1], Rect[2], Rect[3]});
  PutLE16(s, Flags);
  qvtest::PutLE32(s, 0);
  return s;
}

TEST(DocTextBoxes, StoriesFollowTheCommentsAndTakeTheirAnchors) {
  TWordDocument d;
  const String all = u"main" u"cmt" u"box1\r" u"box2\r";
  d.Text.AddBlock(1000, 1000 + int32_t(all.size()), 0, all, true, 0);
  d.Fib.fibRgLw[3] = 4;  // main text
  d.Fib.fibRgLw[7] = 3;  // comments
  const std::string boxes = Le32({0, 5, 10}) + Ftxbxs({11, 12});
  d.ReadTextBoxTable(BytesOf(boxes), 7);
  ASSERT_EQ(d.TextBoxes.size(), 2u);
  EXPECT_EQ(d.TextBoxes[0].Text, u"box1\r");
  EXPECT_EQ(d.TextBoxes[1].Text, u"box2\r");
  EXPECT_EQ(d.TextBoxes[1].FirstCp, 13);
  EXPECT_EQ(d.TextBoxes[1].LastCp, 17);
  EXPECT_EQ(d.TextBoxes[1].ShapeId, 12);
  // Wrap 2 (square) and wrk 1; an anchor running backwards is not kept as a floating shape, but
  // its text box still takes its place.
  const std::string spa = Le32({2, 1, 0}) + Fspa(12, {100, 200, 1540, 920}, (2 << 5) | (1 << 9)) +
                          Fspa(11, {1, 2, 3, 4}, (9 << 5) | (5 << 9));
  d.ReadFloatPicTable(BytesOf(spa), 0);
  ASSERT_EQ(d.FloatPics.size(), 1u);
  EXPECT_EQ(d.FloatPics[0].Cp, 2);
  EXPECT_EQ(d.FloatPics[0].ShapeId, 12);
  EXPECT_EQ(d.FloatPics[0].Wrap, stwSquare);
  EXPECT_EQ(d.FloatPics[0].Clear, 2);
  EXPECT_EQ(d.FloatPics[0].Bounds.Right, 1540);
  EXPECT_EQ(d.TextBoxes[1].AnchorCp, 2);
  EXPECT_EQ(d.TextBoxes[1].Bounds.Left, 100);
  EXPECT_EQ(d.TextBoxes[1].Bounds.Bottom, 920);
  EXPECT_EQ(d.TextBoxes[0].AnchorCp, 1);
  EXPECT_EQ(d.TextBoxes[0].Bounds.Top, 2);
}

TEST(DocTextBoxes, WrapAndClearCodes) {
  const TSPATextWrap wraps[] = {stwAround, stwNoWrap, stwSquare, stwAbsolute, stwAround, stwAround};
  for (uint16_t wr = 0; wr < 6; ++wr) EXPECT_EQ(FloatPicWrap(uint16_t(wr << 5)), wraps[wr]) << wr;
  const uint8_t clears[] = {0, 2, 1, 3, 3};
  for (uint16_t wrk = 0; wrk < 5; ++wrk) EXPECT_EQ(FloatPicClear(uint16_t(wrk << 9)), clears[wrk]) << wrk;
  // The other bits of the flag word do not count.
  EXPECT_EQ(FloatPicWrap(uint16_t(0xFFFF & ~(0x0F << 5)) | (1 << 5)), stwNoWrap);
}

TEST(DocTextBoxes, ShortTablesReadNothingPastTheirEnd) {
  TWordDocument d;
  d.ReadTextBoxTable(BytesOf(Le32({0})), 0);
  d.ReadFloatPicTable(BytesOf(Le32({0}) + "xy"), 0);
  EXPECT_TRUE(d.TextBoxes.empty());
  EXPECT_TRUE(d.FloatPics.empty());
}

}  // namespace
}  // namespace qv
