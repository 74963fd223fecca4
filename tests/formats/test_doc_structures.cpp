#include <gtest/gtest.h>

#include <string>

#include "formats/word/doc_structures.h"

namespace qv {
namespace {

TWordBytes Of(const std::string& S) { return TWordBytes(reinterpret_cast<const uint8_t*>(S.data()), int64_t(S.size())); }

TEST(DocCodePage, LanguageIdsGiveTheirCodePages) {
  const struct {
    uint16_t Lid;
    int32_t CodePage;
  } cases[] = {{1049, 1251}, {2057, 1252}, {1029, 1250}, {2074, 1250}, {3098, 1251}, {1032, 1253}, {1091, 1254},
               {1037, 1255}, {16385, 1256}, {12361, 1256}, {1063, 1257}, {1066, 1258}, {1033, 1252}, {0, 1252}};
  for (const auto& c : cases) EXPECT_EQ(CodePageOfLid(c.Lid), c.CodePage) << c.Lid;
}

TEST(DocPropertyList, OperandSizesFollowTheCodes) {
  std::string g;
  auto op = [&g](uint16_t Code, std::initializer_list<uint8_t> B) {
    g.push_back(char(Code & 0xFF));
    g.push_back(char(Code >> 8));
    for (uint8_t b : B) g.push_back(char(b));
  };
  op(0x2403, {1});                   // one byte
  op(0x4600, {0x0A, 0x00});          // two
  op(0x6646, {1, 2, 3, 4});          // four
  op(0xE634, {7, 8, 9});             // three
  op(0xC60D, {2, 0xAA, 0xBB});       // a size byte
  op(0xD608, {4, 0, 1, 2, 3});       // a 16-bit size, one less
  // Tab changes with size byte 255: 3 deleted and 2 added stops make 2 + 12 + 6 bytes.
  std::string tabs(20, '\0');
  tabs[0] = 3;
  tabs[13] = 2;
  g += "\x15\xC6\xFF" + tabs;
  op(0x2405, {9});
  TWordPropertyList l;
  int64_t pos = 0;
  TWordPropertyList::Read(l, Of(g), pos, int64_t(g.size()), false);
  ASSERT_EQ(l.Properties.size(), 8u);
  const size_t sizes[] = {1, 2, 4, 3, 2, 3, 20, 1};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(l.Properties[i].Operand.size(), sizes[i]) << i;
  EXPECT_EQ(l.Properties[4].Operand, (TBytes{0xAA, 0xBB}));
  EXPECT_EQ(l.Properties[5].Operand, (TBytes{1, 2, 3}));
  EXPECT_EQ(l.Properties[7].Op, 0x2405);
  EXPECT_EQ(l.Properties[7].Byte0(), 9);
  EXPECT_EQ(l.Properties[2].AsInteger(), 0x04030201);
  EXPECT_EQ(pos, int64_t(g.size()));
}

TEST(DocPropertyList, StyleIndexFirstAndShortOperandsZeroFilled) {
  // Style 5, then a four-byte sprm with only two operand bytes left.
  const std::string g("\x05\x00\x46\x66\x11\x22", 6);
  TWordPropertyList l;
  int64_t pos = 0;
  TWordPropertyList::Read(l, Of(g), pos, 6, true);
  EXPECT_EQ(l.Istd, 5);
  ASSERT_EQ(l.Properties.size(), 1u);
  EXPECT_EQ(l.Properties[0].Operand, (TBytes{0x11, 0x22, 0, 0}));
  // A table definition stating 64 KB with nothing behind it: zeros only up to what a size byte
  // could state.
  TWordPropertyList t;
  pos = 0;
  TWordPropertyList::Read(t, Of(std::string("\x08\xD6\xFF\xFF", 4)), pos, 65540, false);
  ASSERT_EQ(t.Properties.size(), 1u);
  EXPECT_EQ(t.Properties[0].Operand.size(), 255u);
  EXPECT_EQ(pos, 4 + 65534);
  // Fewer than three bytes left: nothing is read.
  TWordPropertyList e;
  pos = 0;
  TWordPropertyList::Read(e, Of(std::string("\x03\x24", 2)), pos, 2, false);
  EXPECT_TRUE(e.Properties.empty());
}

TEST(DocPropertyList, FindTakesTheLastAndPrependKeepsTheOwnLast) {
  TWordPropertyList own, style;
  own.Properties = {{0x2403, {1}}};
  style.Properties = {{0x2403, {2}}, {0x2404, {1}}};
  TWordPropertyList::Prepend(own, style);
  ASSERT_EQ(own.Properties.size(), 3u);
  EXPECT_EQ(own.Find(0x2403)->Byte0(), 1);
  EXPECT_TRUE(own.IsOn(0x2404));
  EXPECT_FALSE(own.IsOn(0x2405));
  EXPECT_EQ(own.Find(0x2405), nullptr);
}

TEST(DocText, BlocksSortByFilePositionAndKeepTheReadingOrder) {
  TWordText t;
  t.AddBlock(3000, 3004, 0, u"abcd", true, 0);
  t.AddBlock(1000, 1006, 4, u"efg", false, 0);
  t.AddBlock(2000, 2002, 7, u"hi", true, 0);
  const auto& b = t.Blocks();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0]->FcStart, 1000);
  EXPECT_EQ(b[1]->FcStart, 2000);
  EXPECT_EQ(b[2]->FcStart, 3000);
  EXPECT_EQ(t.First()->Text, u"abcd");
  EXPECT_EQ(t.First()->Next->Text, u"efg");
  EXPECT_EQ(t.First()->Next->Next->Text, u"hi");
  EXPECT_EQ(t.Last()->Next, nullptr);
  EXPECT_EQ(b[0]->CharCount, 3);
}

TEST(DocText, FilePositionsMapToTheCharacterPositionsOfThePieces) {
  // Several 8-bit pieces and one UTF-16 piece, in file order: each piece's first byte maps to its
  // own character position (counted from 1), so no piece drifts the positions after it.
  TWordText t;
  t.AddBlock(100, 105, 0, u"hello", true, 0);
  t.AddBlock(200, 203, 5, u"abc", true, 0);
  t.AddBlock(300, 308, 8, u"wxyz", false, 0);
  t.AddBlock(400, 402, 12, u"ok", true, 0);
  for (const TWordTextBlock* b : t.Blocks()) EXPECT_EQ(t.FctoCp(b->FcStart), b->CpStart + 1) << b->FcStart;
  EXPECT_EQ(t.FctoCp(104), 5);
  EXPECT_EQ(t.FctoCp(306), 12);
  EXPECT_EQ(t.FctoCp(9999), 14);
}

TEST(DocText, FileAndCharacterRangesCrossBlocks) {
  TWordText t;
  t.AddBlock(100, 105, 0, u"hello", true, 0);
  t.AddBlock(105, 113, 5, u"WXYZ", false, 0);
  EXPECT_EQ(TextOfFCRange(t, 103, 108), u"loWX");
  EXPECT_EQ(TextOfFCRange(t, 0, 101), u"he");
  EXPECT_EQ(TextOfFCRange(t, 110, 109), u"");
  EXPECT_EQ(TextOfFCRange(t, 500, 600), u"");
  // A story from the fourth to the seventh character spans both blocks.
  EXPECT_EQ(TextOfCPRange(t, 4, 7), u"loWX");
  EXPECT_EQ(TextOfCPRange(t, 6, 9), u"WXYZ");
  EXPECT_EQ(TextOfCPRange(t, 20, 30), u"");
  TWordText none;
  EXPECT_EQ(TextOfFCRange(none, 0, 10), u"");
}

TEST(DocSection, DefaultsAndValues) {
  TWordPropertyList none;
  const TWordSection d = DecodeSection(none);
  EXPECT_EQ(d.PageWidth, 794);
  EXPECT_EQ(d.PageHeight, 1123);
  EXPECT_EQ(d.HeaderDistance, 48);
  EXPECT_EQ(d.FooterDistance, 48);
  EXPECT_EQ(d.BreakKind, 2);
  EXPECT_EQ(d.Left, 0);
  EXPECT_FALSE(d.TitlePage);
  TWordPropertyList l;
  // Letter width, a negative top (its absolute value counts), 1 inch left, a title page.
  l.Properties = {{0xB01F, {0xD0, 0x2F}}, {0x9023, {0x60, 0xFA}}, {0xB021, {0xA0, 0x05}}, {0x300A, {1}}, {0x3009, {0}}};
  const TWordSection s = DecodeSection(l);
  EXPECT_EQ(s.PageWidth, 816);
  EXPECT_EQ(s.Top, 96);
  EXPECT_EQ(s.Left, 96);
  EXPECT_TRUE(s.TitlePage);
  EXPECT_EQ(s.BreakKind, 0);
}

}  // namespace
}  // namespace qv
