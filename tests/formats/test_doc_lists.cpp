// Word lists: the list tables, the list step of the paragraph walk and the marker rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doc_fixture.h"
#include "formats/word/doc_document.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using namespace std::string_literals;
using qvtest::PutLE16;
using qvtest::PutLE32;

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// One LVL: start, number format, number text, paragraph properties.
std::string Lvl(int32_t StartAt, uint8_t Nfc, const std::u16string& Number, const std::string& Papx = "") {
  std::string s;
  PutLE32(s, uint32_t(StartAt));
  s.push_back(char(Nfc));
  // The fixed part is 28 bytes: the start in bytes 0 to 3, the number format in byte 4, the rest
  // zero except the length set below.
  s.resize(28, '\0');
  s[25] = char(Papx.size());  // cbGrpprlPapx; no character properties
  s += Papx;
  // The length counts 16-bit characters, not bytes, and no terminator follows, so a text of two
  // characters takes six bytes in all.
  PutLE16(s, uint32_t(Number.size()));
  for (char16_t c : Number) PutLE16(s, c);
  return s;
}

// Builds the two list tables and the paragraphs in memory and converts them into a bare div. Call
// Lists once, because it appends to Lst and Lfo, then add the paragraphs, and call Html last and
// once, because it hands the whole text over as a single block.
struct TListDoc {
  TWordDocument D;
  static constexpr int32_t kFc = 1000;
  std::string Lst, Lfo;
  TListDoc() {
    D.StyleIndexer = std::make_unique<TStyleIndexer>();
    D.Root = std::make_unique<THtmlNode>();
    D.Root->Parse(u"<div class=\"part docbody\"></div>");
    D.CurrentNode = static_cast<THtmlNode*>(D.Root->NodebyName(u"div"));
  }
  // Lists with their levels (9 each, or 1 for a simple list), and one override per list.
  void Lists(const std::vector<std::vector<std::string>>& Levels) {
    PutLE16(Lst, uint32_t(Levels.size()));
    for (size_t i = 0; i < Levels.size(); ++i) {
      std::string f;
      // The ids 100, 101 and so on are repeated in the overrides, which ties override i + 1 to
      // list i.
      PutLE32(f, uint32_t(100 + i));
      f.resize(26, '\0');
      // Byte 26 marks a simple list. It decides how many levels belong to the list, so it has to
      // agree with the levels written after the records.
      f.push_back(Levels[i].size() == 1 ? 1 : 0);
      f.push_back(0);
      Lst += f;
    }
    // The levels of all lists follow the last 28-byte record in one run, so a list's first level
    // is found by adding up the level counts of the lists before it.
    for (const auto& l : Levels)
      for (const std::string& v : l) Lst += v;
    PutLE32(Lfo, uint32_t(Levels.size()));
    for (size_t i = 0; i < Levels.size(); ++i) {
      PutLE32(Lfo, uint32_t(100 + i));
      Lfo += std::string(12, '\0');
    }
    for (size_t i = 0; i < Levels.size(); ++i) PutLE32(Lfo, 0);
    D.ReadListTables(TWordBytes(reinterpret_cast<const uint8_t*>(Lst.data()), int64_t(Lst.size())),
                     TWordBytes(reinterpret_cast<const uint8_t*>(Lfo.data()), int64_t(Lfo.size())));
  }
  // Text of all paragraphs so far. Its length gives the offset of the next paragraph.
  String Text;
  void Para(const std::u16string& T, std::vector<TWordProperty> Props, uint16_t Istd = 0) {
    auto* s = new TWordParaStyle();
    s->Sprms.Istd = Istd;
    s->Properties.Properties = std::move(Props);
    D.ParaStyles->Add(s);
    const int32_t from = kFc + int32_t(Text.size());
    Text += T;
    // The end is the position of the last character, the paragraph mark itself, so T must not be
    // empty.
    D.Paras.push_back({from, from + int32_t(T.size()) - 1, s});
  }
  // Ilfo counts the overrides from 1 and is stored low byte first, while Level counts from 0.
  void Item(const std::u16string& T, uint16_t Ilfo, uint8_t Level) {
    Para(T, {{0x460B, {uint8_t(Ilfo), uint8_t(Ilfo >> 8)}}, {0x260A, {Level}}});
  }
  std::string Html() {
    D.Text.AddBlock(kFc, kFc + int32_t(Text.size()), 0, Text, true, 0);
    D.ConvertParagraphs(0, int32_t(D.Paras.size()) - 1);
    return U8(static_cast<THtmlNode*>(D.Root->NodebyName(u"div"))->InnerHTML());
  }
};

std::vector<std::string> Nine(uint8_t Nfc, int32_t StartAt = 1) {
  std::vector<std::string> v;
  // The character with code i is the placeholder for the number of level i, so level 2 has the
  // text "\x02.".
  for (int i = 0; i < 9; ++i) v.push_back(Lvl(StartAt, Nfc, {char16_t(i), u'.'}));
  return v;
}

TEST(DocLists, StyleTypes) {
  const std::pair<int, const char*> cases[] = {{0, "decimal"},      {57, "decimal"},     {1, "upper-roman"},
                                               {2, "lower-roman"},  {61, "upper-alpha"}, {60, "lower-alpha"},
                                               {23, "disk"},        {255, "none"},       {8, "none"}};
  for (const auto& [nfc, css] : cases) EXPECT_EQ(U8(ListStyleTypeCSS(nfc)), css) << nfc;
}

TEST(DocLists, ReadsTables) {
  TListDoc l;
  l.Lists({Nine(0), {Lvl(3, 23, u"x")}, Nine(4)});
  ASSERT_EQ(l.D.ListFormats.size(), 3u);
  // 9 + 1 + 9 levels: the simple list adds only one.
  ASSERT_EQ(l.D.ListLevels.size(), 19u);
  ASSERT_EQ(l.D.ListOverrides.size(), 3u);
  EXPECT_EQ(l.D.ListOverrides[2].ListFormat, 2);
  EXPECT_EQ(l.D.ListLevelOf(2, 0)->StartAt(), 3);
  EXPECT_EQ(l.D.ListLevelOf(2, 1), nullptr);  // a simple list has one level only
  // The third list after a simple list and a nine-level one: level 2 at index 10 + 2.
  EXPECT_EQ(l.D.ListLevelOf(3, 2), &l.D.ListLevels[12]);
  EXPECT_EQ(l.D.ListLevelOf(3, 9), nullptr);
  EXPECT_EQ(l.D.ListLevelOf(4, 0), nullptr);
}

TEST(DocLists, ThirdListLevelTwoAtTwenty) {
  TListDoc l;
  l.Lists({Nine(0), Nine(0), Nine(4)});
  // Two full lists come first, so the index is 9 + 9 + 2 = 20.
  EXPECT_EQ(l.D.ListLevelOf(3, 2), &l.D.ListLevels[20]);
  EXPECT_EQ(l.D.ListLevelOf(3, 2)->Nfc(), 4);
}

TEST(DocLists, TruncatedTablesKeepWhatIsThere) {
  TListDoc l;
  std::string lst;
  PutLE16(lst, 60000);  // far more lists than bytes
  std::string f(28, '\0');
  lst += f;
  // The s suffix keeps the leading zero character. A plain literal would end there and give an
  // empty number text.
  lst += Lvl(1, 0, u"\x00."s);
  lst += std::string(10, '\x01');  // a level cut short
  std::string lfo;
  PutLE32(lfo, 0xFFFFFFFF);
  lfo += std::string(16, '\0');
  // The first 4 bytes are the count, so this is byte 12 of the only override record.
  lfo[12 + 4] = char(200);  // clfolvl beyond the bytes
  l.D.ReadListTables(TWordBytes(reinterpret_cast<const uint8_t*>(lst.data()), int64_t(lst.size())),
                     TWordBytes(reinterpret_cast<const uint8_t*>(lfo.data()), int64_t(lfo.size())));
  // After the count there are 28 + 34 + 10 = 72 bytes, room for at most two whole 28-byte records,
  // whatever the count says.
  EXPECT_LE(l.D.ListFormats.size(), 2u);
  EXPECT_EQ(l.D.ListOverrides.size(), 1u);
  EXPECT_TRUE(l.D.ListOverrides[0].Levels.empty());
}

TEST(DocLists, ItemsOfOneList) {
  TListDoc l;
  l.Lists({Nine(0)});
  l.Item(u"a\r", 1, 0);
  l.Item(u"b\r", 1, 0);
  l.Item(u"c\r", 1, 0);
  EXPECT_EQ(l.Html(),
            "<ol class=\"lfm1_0\" id=\"1\" level=\"0\" style=\"list-style-type:decimal;\">"
            "<li>a&nbsp;</li><li>b&nbsp;</li><li>c&nbsp;</li></ol>");
}

TEST(DocLists, NestedLevelAndBack) {
  TListDoc l;
  l.Lists({Nine(0)});
  l.Item(u"a\r", 1, 0);
  l.Item(u"b\r", 1, 1);
  l.Item(u"c\r", 1, 0);
  const std::string h = l.Html();
  // The inner list is a child of the outer list, next to its items and not inside one. Going back
  // to level 0 continues the outer list instead of opening another.
  EXPECT_EQ(h,
            "<ol class=\"lfm1_0\" id=\"1\" level=\"0\" style=\"list-style-type:decimal;\"><li>a&nbsp;</li>"
            "<ol class=\"lfm1_1\" id=\"1\" level=\"1\" style=\"list-style-type:decimal;\"><li>b&nbsp;</li></ol>"
            "<li>c&nbsp;</li></ol>");
}

TEST(DocLists, InterruptedAndResumed) {
  TListDoc l;
  l.Lists({Nine(0), Nine(0, 5)});
  l.Item(u"a\r", 1, 0);
  l.Item(u"b\r", 1, 0);
  l.Para(u"body\r", {});
  l.Item(u"c\r", 1, 0);
  l.Item(u"x\r", 2, 0);
  l.Para(u"more\r", {});
  l.Item(u"y\r", 2, 0);
  const std::string h = l.Html();
  // Two items came before the body text, so the new list starts at 1 + 2 = 3.
  EXPECT_NE(h.find("</ol><div>body&nbsp;</div><ol class=\"lfm1_0\" id=\"1\" level=\"0\" start=\"3\""),
            std::string::npos)
      << h;
  // Starting at 5, the second item of list 2 in a new list starts at 6.
  EXPECT_NE(h.find("<ol class=\"lfm2_0\" id=\"2\" level=\"0\" start=\"5\""), std::string::npos) << h;
  EXPECT_NE(h.find("<div>more&nbsp;</div><ol class=\"lfm2_0\" id=\"2\" level=\"0\" start=\"6\""), std::string::npos) << h;
  // List 2 took the place of list 1 instead of nesting in it, and it is still open because no
  // paragraph follows.
  EXPECT_TRUE(l.D.ListStack.size() == 1u);
}

TEST(DocLists, BlankParagraphStaysInList) {
  TListDoc l;
  l.Lists({Nine(0)});
  l.Item(u"a\r", 1, 0);
  // A paragraph of spaces does not close the list, so the next item needs no new list with a start
  // value.
  l.Para(u" \r", {});
  l.Item(u"b\r", 1, 0);
  EXPECT_EQ(l.Html(),
            "<ol class=\"lfm1_0\" id=\"1\" level=\"0\" style=\"list-style-type:decimal;\">"
            "<li>a&nbsp;</li><div> &nbsp;</div><li>b&nbsp;</li></ol>");
}

TEST(DocLists, BulletsAndMissingLevels) {
  TListDoc l;
  std::vector<std::string> bullets = Nine(23);
  l.Lists({bullets, {Lvl(1, 0, u"\x00."s)}});
  l.Item(u"a\r", 1, 0);
  l.Para(u"x\r", {});
  l.Item(u"b\r", 2, 3);  // a simple list has no level 3, and the next list none either
  EXPECT_EQ(l.Html(),
            "<ul class=\"lfm1_0\" id=\"1\" level=\"0\"><li>a&nbsp;</li></ul><div>x&nbsp;</div>"
            "<ul id=\"2\" level=\"3\"><li>b&nbsp;</li></ul>");
}

TEST(DocLists, ListNumbersAndLevels) {
  // Level 8 is the last valid one, and with a single override the number 2 is already out of
  // range. 0xFFFF makes an item although no override has that number.
  struct {
    uint16_t Ilfo;
    uint8_t Level;
    bool Item;
  } cases[] = {{0xFFFF, 0, true}, {1, 8, true},      {0xF801, 0, false}, {0, 0, false}, {2, 0, false},
               {0x8000, 0, false}, {1, 9, false},    {1, 12, false},     {1, 255, false}};
  for (const auto& c : cases) {
    TListDoc l;
    l.Lists({Nine(0)});
    l.Item(u"a\r", c.Ilfo, c.Level);
    EXPECT_EQ(l.Html().find("<li>") != std::string::npos, c.Item) << c.Ilfo << " " << int(c.Level);
  }
}

TEST(DocLists, HeadingsAreNoItems) {
  TListDoc l;
  l.Lists({Nine(0)});
  // Both paragraphs carry the same list number and level. Style index 1 keeps the first from being
  // an item; the second has index 0 and stays one.
  l.Para(u"h\r", {{0x460B, {1, 0}}, {0x260A, {0}}}, 1);
  l.Para(u"o\r", {{0x460B, {1, 0}}, {0x260A, {0}}, {0x2640, {9}}});
  const std::string h = l.Html();
  EXPECT_EQ(h.find("<li>h"), std::string::npos) << h;
  EXPECT_NE(h.find("<li>o"), std::string::npos) << h;
}

TEST(DocLists, LevelIndentGoesToItem) {
  TListDoc l;
  std::string papx;
  // The operand D0 02 is low byte first, 0x02D0 = 720 twips, which at 15 twips to the pixel gives
  // the 48px expected below.
  papx += std::string("\x0F\x84\xD0\x02", 4);  // left indent 720
  l.Lists({{Lvl(1, 0, u"\x00."s, papx)}});
  l.Item(u"a\r", 1, 0);
  EXPECT_NE(l.Html().find("<li style=\"margin-left:48px;\">a"), std::string::npos);
}

TEST(DocLists, MarkerRules) {
  TListDoc l;
  // Placeholders 1 and 8 in the fourth and fifth lists come out as the same list-item counter as
  // placeholder 0. The quote becomes \22 with a space after it, which ends the CSS escape so that
  // a following character cannot be read as another hex digit.
  l.Lists({{Lvl(1, 0, u"\x00.\t"s)}, {Lvl(1, 23, u"\xF0B7")}, {Lvl(1, 4, u"\x00)"s)}, {Lvl(1, 2, u"(\x00\".\x01"s)}, {Lvl(1, 0, u"\x08.)"s)}});
  EXPECT_EQ(U8(l.D.ListMarkerCSS()),
            ".lfm1_0 li::marker {content:counter(list-item, decimal)\".\t\"}"
            ".lfm4_0 li::marker {content:\"(\"counter(list-item, lower-roman)\"\\22 .\"counter(list-item, "
            "lower-roman)}"
            ".lfm5_0 li::marker {content:counter(list-item, decimal)\".)\"}");
}

TEST(DocLists, ManyItemsStayInOneList) {
  TListDoc l;
  l.Lists({Nine(0)});
  for (int i = 0; i < 20000; ++i) l.Item(u"i\r", 1, 0);
  l.Html();
  THtmlNode* body = static_cast<THtmlNode*>(l.D.Root->NodebyName(u"div"));
  ASSERT_EQ(body->Count(), 1);
  EXPECT_EQ(static_cast<THtmlNode*>(body->GetNode(0))->Count(), 20000);
  // The counter holds the number of the last item, here 1 + 19999.
  EXPECT_EQ(l.D.ListOverrides[0].Counters[0], 20000);
}

}  // namespace
}  // namespace qv
