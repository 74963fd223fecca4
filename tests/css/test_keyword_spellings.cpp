// The CSS spellings of the keyword enumerations: one for every member, and the parser's
// keyword lookup reads each one back as the member it was written for.
#include <gtest/gtest.h>

#include "css/css_keyword_enums.h"
#include "css/css_property_registry.h"

using namespace qv;

namespace {

struct TSpellingCase {
  const char16_t* Property;  // a property whose keywords the enumeration holds; null for none
  const rtl::TEnumNames* Members;
  const rtl::TEnumNames* Spellings;
};

const TSpellingCase kCases[] = {
    {u"display", &DisplayStyleNames, &DisplayStyleKeywords},
    {u"float", &FloatNames, &FloatKeywords},
    {u"position", &ElementPositionNames, &ElementPositionKeywords},
    {u"text-decoration-line", &CSSTextDecorationLineNames, &CSSTextDecorationLineKeywords},
    {u"border-top-style", &LineStyleNames, &LineStyleKeywords},
    {u"text-align", &HAlignNames, &HAlignKeywords},
    {u"list-style-type", &ListStyleTypeNames, &ListStyleTypeKeywords},
    {u"vertical-align", &VAlignNames, &VAlignKeywords},
    {u"visibility", &CSSVisibilityNames, &CSSVisibilityKeywords},
    {u"white-space", &WhiteSpaceNames, &WhiteSpaceKeywords},
};

// A spelling CSS writes but the parser does not read as the member.
bool IsWriteOnly(const rtl::TEnumNames* Spellings, int32_t Ordinal) {
  return Spellings == &HAlignKeywords && Ordinal == thXCenter;
}

TEST(KeywordSpellings, EveryMemberHasALowerCaseSpelling) {
  for (const TSpellingCase& c : kCases) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Property));
    ASSERT_EQ(c.Spellings->Count, c.Members->Count);
    for (int32_t i = 0; i < c.Spellings->Count; ++i) {
      ASSERT_NE(c.Spellings->Names[i], nullptr);
      String s(c.Spellings->Names[i]);
      EXPECT_FALSE(s.empty()) << i;
      EXPECT_EQ(s, rtl::AsciiLowerCase(s)) << i;
      // Two members never share a spelling.
      for (int32_t j = 0; j < i; ++j) EXPECT_NE(s, String(c.Spellings->Names[j])) << i << " " << j;
    }
  }
  EXPECT_EQ(ClearKeywords.Count, 4);
}

TEST(KeywordSpellings, TheParserReadsEachSpellingAsItsMember) {
  for (const TSpellingCase& c : kCases) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Property));
    const TCSSPropRec* rec = CSSPropertyRegistry().Find(c.Property);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->EnumType, c.Members);
    for (int32_t i = 0; i < c.Spellings->Count; ++i) {
      if (IsWriteOnly(c.Spellings, i)) continue;
      int32_t ordinal = -1;
      EXPECT_TRUE(rec->TryKeyword(c.Spellings->Names[i], ordinal)) << rtl::UTF16ToUTF8(c.Spellings->Names[i]);
      EXPECT_EQ(ordinal, i) << rtl::UTF16ToUTF8(c.Spellings->Names[i]);
    }
  }
}

}  // namespace
