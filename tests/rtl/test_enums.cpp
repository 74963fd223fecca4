#include "rtl/enums.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

enum TDisplay : uint8_t { dsNone, dsBlock, dsInline, dsInlineBlock, dsTableRowGroup };
const char16_t* const kDisplayNames[] = {u"dsNone", u"dsBlock", u"dsInline", u"dsInlineBlock", u"dsTableRowGroup"};
constexpr TEnumNames kDisplay(kDisplayNames);

}  // namespace

TEST(TEnumNames, NameByOrdinal) {
  EXPECT_EQ(kDisplay.Count, 5);
  EXPECT_EQ(kDisplay.Name(dsInlineBlock), u"dsInlineBlock");
  EXPECT_EQ(kDisplay.Name(-1), u"");
  EXPECT_EQ(kDisplay.Name(5), u"");
}

TEST(TEnumNames, FindIgnoresAsciiCaseOnly) {
  EXPECT_EQ(kDisplay.Find(u"dsBlock"), dsBlock);
  EXPECT_EQ(kDisplay.Find(u"DSBLOCK"), dsBlock);
  EXPECT_EQ(kDisplay.Find(u"dsBloc"), -1);    // a prefix of a name is no match
  EXPECT_EQ(kDisplay.Find(u"dsBlockX"), -1);  // nor a name plus more
  EXPECT_EQ(kDisplay.Find(u""), -1);
  EXPECT_EQ(kDisplay.Find(u"ds\u0130nline"), -1);  // dotted capital I is not ASCII 'i'
}

TEST(TEnumNames, FindKeyword) {
  struct Case {
    const char16_t* Keyword;
    int32_t Expected;
  };
  const Case cases[] = {
      {u"inline-block", dsInlineBlock},
      {u"INLINE-BLOCK", dsInlineBlock},
      {u"table-row-group", dsTableRowGroup},
      {u"block", dsBlock},
      {u"inlineblock", dsInlineBlock},
      {u"-in-line-", dsInline},  // every hyphen goes, wherever it stands
      {u"flex", -1},
      {u"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(kDisplay.FindKeyword(u"ds", c.Keyword), c.Expected) << UTF16ToUTF8(c.Keyword);
  EXPECT_EQ(kDisplay.FindKeyword(u"css", u"block"), -1);
  // Names of 256 characters and more never match, hyphens or not.
  String longName(300, u'a');
  const char16_t* const longNames[] = {longName.c_str()};
  TEnumNames longEnum(longNames);
  EXPECT_EQ(longEnum.Find(longName), 0);
  EXPECT_EQ(longEnum.FindKeyword(u"", longName), -1);
  EXPECT_EQ(longEnum.FindKeyword(u"", String(u"-") + longName), -1);
}
