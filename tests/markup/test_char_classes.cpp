/*
 * Pins the character classification of the markup unit: the text direction of single characters,
 * the Arabic diacritic and CJK tests, and the lookup tables the scanners index by character.
 * Expected values are written out as literals, so a changed table entry fails here before it
 * changes how text is scanned or laid out. The last test also calls the unit's start-up twice in a
 * row.
 */
#include "markup/char_classes.h"

#include <gtest/gtest.h>

#include "markup/html_tokenizer.h"

namespace qv {
namespace {

TEST(CharClasses, Bidi) {
  struct Case { Char c; THtTextRunBidi bidi; };
  // Some entries sit on the edges of ranges: '~' (0x7E) is neutral but 0x7F is LTR, and 0x2000 is
  // LTR while 0x2001 is neutral.
  const Case cases[] = {
      {u'a', bdLTR},       {u'Z', bdLTR},        {0x00E9, bdLTR},      {0x0410, bdLTR},       {u'7', bdWeakLRT},
      {u' ', bdNeutral},   {u'!', bdNeutral},    {u'~', bdNeutral},    {u'@', bdNeutral},     {u'[', bdNeutral},
      {0x2014, bdNeutral}, {0x05D0, bdRTL},      {0x0627, bdRTL},      {0xFE8D, bdRTL},       {0xFB1D, bdRTL},
      {0x0750, bdRTL},     {0x08A0, bdRTL},      {0xFDFF, bdRTL},      {0x4E2D, bdNeutral},   {0x2000, bdLTR},
      {0x2001, bdNeutral}, {0x007F, bdLTR},      {0xFF10, bdNeutral},  {0x0700, bdLTR},
  };
  for (const Case& c : cases) EXPECT_EQ(GetCharBidi(c.c), c.bidi) << std::hex << int(c.c);
}

TEST(CharClasses, ArabicDiacriticsAndCJK) {
  // Checks both ends of the range: 0x064B and 0x0653 are inside, their outer neighbours 0x064A and
  // 0x0654 are not.
  EXPECT_TRUE(IsArabicDiacritic(0x064B));
  EXPECT_TRUE(IsArabicDiacritic(0x0653));
  EXPECT_FALSE(IsArabicDiacritic(0x064A));
  EXPECT_FALSE(IsArabicDiacritic(0x0654));
  EXPECT_FALSE(ContainsCJK(u"abc"));
  EXPECT_FALSE(ContainsCJK(u""));
  EXPECT_TRUE(ContainsCJK(u"a\u4E2D"));
  EXPECT_TRUE(ContainsCJK(u"\uFA00"));
  EXPECT_FALSE(ContainsCJK(u"\u306E"));  // kana do not count
}

TEST(CharClasses, Tables) {
  // Case matters in this table: 'a' has class 1 and 'A' class 0.
  EXPECT_EQ(JSONCharClass[u'a'], 1);
  EXPECT_EQ(JSONCharClass[u'A'], 0);
  EXPECT_EQ(JSONCharClass[u'_'], 1);
  EXPECT_EQ(JSONCharClass[u'-'], 11);
  EXPECT_EQ(JSONCharClass[u'7'], 11);
  EXPECT_EQ(JSONCharClass[u'\''], 4);
  EXPECT_EQ(JSONCharClass[u'{'], 6);
  EXPECT_EQ(JSONCharClass[u']'], 9);
  EXPECT_EQ(JSONCharClass[0xA0], 0);
  EXPECT_EQ(HtmlTagCharClass[u'@'], 1);
  EXPECT_EQ(HtmlTagCharClass[u'%'], 1);
  EXPECT_EQ(HtmlTagCharClass[u'!'], 0);
  EXPECT_EQ(HtmlTagCharClass[u'\r'], 2);
  EXPECT_EQ(HtmlTagCharClass[u'\f'], 0);
  EXPECT_EQ(HtmlTagCharClass[u'='], 7);
  EXPECT_EQ(HtmlTextCharClass[u'<'], 4);
  EXPECT_EQ(HtmlTextCharClass[u'>'], 0);
  InitializeMarkupUnit();
  InitializeMarkupUnit();  // a second start does nothing
}

}  // namespace
}  // namespace qv
