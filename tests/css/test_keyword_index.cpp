// The keyword index answers as the enumeration's own FindKeyword does, and the property
// registry's lookup shortcuts (recent entries, names starting with "-") answer as a plain
// lookup does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_keyword_index.h"
#include "css/css_media.h"
#include "css/css_property_registry.h"
#include "css/css_selectors.h"

using namespace qv;

namespace {

struct TEnumCase {
  const rtl::TEnumNames* Names;
  const char16_t* Prefix;
};

// The spellings a keyword may be written in: the member's name after the prefix, with its
// case changed and hyphens put in, and near misses around it.
std::vector<String> Spellings(const rtl::TEnumNames& Names, StringView Prefix, std::mt19937& rng) {
  std::vector<String> r = {u"",       u"-",      u"--",     u"x",
                           u"none",   u"inherit", u"normal", u"auto",
                           String(300, u'a'), u"\u00e9", u"\u0436",
                           Prefix.empty() ? String(u"?") : String(Prefix)};
  for (int32_t i = 0; i < Names.Count; ++i) {
    if (!Names.Names[i]) continue;
    StringView name(Names.Names[i]);
    String rest(name.substr(std::min(Prefix.size(), name.size())));
    r.push_back(rest);
    r.push_back(rtl::AsciiUpperCase(rest));
    r.push_back(rtl::AsciiLowerCase(rest));
    String hyphened;
    for (Char c : rest) {
      if (rng() % 3 == 0) hyphened += u'-';
      hyphened += (rng() % 2) ? rtl::AsciiLower(c) : Char(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    r.push_back(hyphened);
    r.push_back(rest + u"x");
    if (!rest.empty()) r.push_back(rest.substr(0, rest.size() - 1));
    r.push_back(String(name));  // the prefix written once more
  }
  return r;
}

TEST(CSSKeywordIndex, AnswersAsFindKeyword) {
  const TEnumCase cases[] = {
      {&CSSFontStyleNames, u"cfs"},          {&CSSFontWeightNames, u"fw"},
      {&LineStyleNames, u"ls"},              {&BackgroundRepeatNames, u"br"},
      {&BackgroundOriginNames, u"bo"},       {&BackgroundAttachmentNames, u"ba"},
      {&CSSTextDecorationLineNames, u"tl"},  {&CSSTextDecorationStyleNames, u"ts"},
      {&ListStyleTypeNames, u"lst"},         {&WhiteSpaceNames, u"ws"},
      {&CSSPseudoClassNames, u"pc"},         {&CSSMediaNames, u"cm"},
      {&CSSFontWeightNames, u""},            {&CSSFontWeightNames, u"FW"},
  };
  std::mt19937 rng(11);
  for (const TEnumCase& c : cases) {
    TCSSKeywordIndex index(*c.Names, c.Prefix);
    for (const String& k : Spellings(*c.Names, c.Prefix, rng))
      ASSERT_EQ(index.Find(k), c.Names->FindKeyword(c.Prefix, k))
          << rtl::UTF16ToUTF8(c.Prefix) << " / " << rtl::UTF16ToUTF8(k);
  }
}

TEST(CSSKeywordIndex, RegistryEntriesAnswerAsTheirEnumeration) {
  // Every keyword property of the registry, asked through the entry and directly.
  std::mt19937 rng(5);
  TCSSPropertyRegistry& reg = CSSPropertyRegistry();
  int32_t pos = 0, checked = 0;
  while (TCSSPropRec* rec = reg.GetNext(pos)) {
    if (!rec->EnumType) continue;
    for (const String& k : Spellings(*rec->EnumType, rec->EnumPrefix, rng)) {
      int32_t ordinal = -5;
      bool found = rec->TryKeyword(k, ordinal);
      int32_t expected = rec->EnumType->FindKeyword(rec->EnumPrefix, k);
      if (expected < 0) expected = FindKeywordAlias(*rec->EnumType, k);
      ASSERT_EQ(found, expected >= 0) << rtl::UTF16ToUTF8(rec->Name) << " " << rtl::UTF16ToUTF8(k);
      if (found) {
        ASSERT_EQ(ordinal, expected);
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

TEST(CSSPropertyRegistryLookup, RecentEntriesNeverAnswerForAnotherName) {
  // Names asked over and over in an order that makes them share the few recent slots.
  TCSSPropertyRegistry& reg = CSSPropertyRegistry();
  std::vector<String> names;
  int32_t pos = 0;
  while (TCSSPropRec* rec = reg.GetNext(pos)) names.push_back(rec->Name);
  ASSERT_GT(names.size(), 100u);
  std::mt19937 rng(9);
  for (int i = 0; i < 20000; ++i) {
    const String& n = names[rng() % names.size()];
    TCSSPropRec* rec = reg.Find(n);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->Name, n);
    String other = n + u"x";
    ASSERT_EQ(reg.Find(other), nullptr) << rtl::UTF16ToUTF8(other);
  }
}

TEST(CSSPropertyRegistryLookup, NamesWithAHyphenFirst) {
  TCSSPropertyRegistry reg;
  reg.Register(u"color", cspColor, cptColor, cpptWidth, true, false);
  EXPECT_EQ(reg.Find(u"-qv-test"), nullptr);
  EXPECT_EQ(reg.Find(u"--custom"), nullptr);
  // Once such a name is registered it is found like any other.
  TCSSPropRec& rec = reg.Register(u"-qv-test", cspUnknown, cptString, cpptWidth, false, false);
  EXPECT_EQ(reg.Find(u"-qv-test"), &rec);
  EXPECT_EQ(reg.Find(u"--custom"), nullptr);
  EXPECT_NE(reg.Find(u"color"), nullptr);
  EXPECT_EQ(reg.Find(u""), nullptr);
}

}  // namespace
