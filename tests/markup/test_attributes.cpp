/*
 * Checks an attribute list kept in name order, the escaping of its values, and the dictionaries
 * that map entity names to characters and back. The list tests fill a THtAttributes through
 * SetAttribute, which replaces the value of an equal name, or Add, which keeps both, then read it
 * by index, by name or as written text. The constructor flag decides whether case distinguishes
 * names, and with it the sort order and the HTML or XML form of the output.
 */
#include "markup/attributes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/fast_string.h"
#include "markup/html_entities.h"

namespace qv {
namespace {

// Stops at Count and not at the size of List, which may be larger because spare entries stay
// allocated for reuse.
std::vector<String> Names(const THtAttributes& a) {
  std::vector<String> r;
  for (int32_t i = 0; i < a.Count; ++i) r.push_back(a.GetName(i));
  return r;
}

TEST(Attributes, CaseInsensitiveList) {
  THtAttributes a;
  a.SetAttribute(u"Class", u"a");
  EXPECT_EQ(a.GetName(0), u"class");
  EXPECT_EQ(a.GetAttribute(u"CLASS"), u"a");
  a.SetAttribute(u"class", u"b");
  EXPECT_EQ(a.Count, 1);
  EXPECT_EQ(a.GetAttribute(u"class"), u"b");
  EXPECT_EQ(a.Indexof(u"cLaSs"), 0);
  EXPECT_EQ(a.Indexof(u"id"), -1);
  int32_t i = 7;
  // The index is written on a miss too: the 7 put in beforehand becomes 0, where an empty name
  // would sort.
  EXPECT_FALSE(a.Find(u"", i));
  EXPECT_EQ(i, 0);
}

TEST(Attributes, CaseSensitiveList) {
  THtAttributes a(true);
  a.SetAttribute(u"Class", u"a");
  a.SetAttribute(u"class", u"b");
  EXPECT_EQ(Names(a), (std::vector<String>{u"Class", u"class"}));
  EXPECT_EQ(a.GetAttribute(u"CLASS"), u"");
}

TEST(Attributes, AddKeepsDuplicatesNewestFirst) {
  THtAttributes a;
  a.Add(u"x", u"1");
  // X equals x in a list without case, so the new entry goes in front of the old one and index 0
  // holds the later value.
  a.Add(u"X", u"2");
  EXPECT_EQ(a.Count, 2);
  EXPECT_EQ(a.GetValue(0), u"2");
  EXPECT_EQ(a.GetValue(1), u"1");
}

TEST(Attributes, RemoveAndClear) {
  THtAttributes a;
  a.SetAttribute(u"b", u"2");
  a.SetAttribute(u"a", u"1");
  a.SetAttribute(u"c", u"3");
  a.ClearAttr(u"missing");
  EXPECT_EQ(a.Count, 3);
  a.ClearAttr(u"b");
  EXPECT_EQ(Names(a), (std::vector<String>{u"a", u"c"}));
  EXPECT_EQ(a.GetAttribute(u"c"), u"3");
  a.Clear();
  EXPECT_EQ(a.Count, 0);
  EXPECT_EQ(a.GetAttribute(u"a"), u"");
  a.SetAttribute(u"z", u"9");  // the spare entries are reused
  EXPECT_EQ(Names(a), (std::vector<String>{u"z"}));
}

TEST(Attributes, NameOrder) {
  // Without case, characters between 'Z' and 'a' sort after the letters except in the first
  // position; with case, plain code-unit order.
  const char16_t* names[] = {u"b", u"a_", u"_x", u"ab", u"a"};
  THtAttributes html, xml(true);
  for (const char16_t* n : names) {
    html.SetAttribute(n, u"");
    xml.SetAttribute(n, u"");
  }
  // The underscore is 0x5F, between 'Z' (0x5A) and 'a' (0x61). As a second character it therefore
  // follows 'b' here, giving ab before a_, while the list with case puts a_ first.
  EXPECT_EQ(Names(html), (std::vector<String>{u"_x", u"a", u"ab", u"a_", u"b"}));
  EXPECT_EQ(Names(xml), (std::vector<String>{u"_x", u"a", u"a_", u"ab", u"b"}));
}

TEST(Attributes, ManyAttributesStaySorted) {
  THtAttributes a;
  const int n = 3000;
  // Odd numbers go in from 2999 down and even ones then from 0 up, 1500 each, so insertions hit
  // the front, middle and end. The order is that of text: n10 comes before n2.
  for (int i = n - 1; i >= 0; i -= 2) a.SetAttribute(u"n" + rtl::ToString(std::to_string(i)), u"v");
  for (int i = 0; i < n; i += 2) a.Add(u"n" + rtl::ToString(std::to_string(i)), rtl::ToString(std::to_string(i)));
  ASSERT_EQ(a.Count, n);
  std::vector<String> names = Names(a);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(a.GetAttribute(u"n1234"), u"1234");
  EXPECT_EQ(a.GetAttribute(u"n2999"), u"v");
  EXPECT_GE(int32_t(a.List.size()), a.Count);
}

TEST(Attributes, AsString) {
  THtAttributes a;
  a.Add(u"b", u"x&y");
  a.Add(u"a", u"1");
  EXPECT_EQ(a.AsString(), u"a=\"1\" b=\"x&amp;y\"");
  EXPECT_EQ(THtAttributes().AsString(), u"");
}

TEST(Attributes, FastAsString) {
  for (bool cs : {false, true}) {
    THtAttributes a(cs);
    a.Add(u"selected", u"selected");
    a.Add(u"value", u"a<b\u00A0");
    TFastString fs(128);
    a.FastAsString(fs);
    TFastRawString raw(128);
    a.FastAsUTF8String(raw);
    if (!cs) {
      // A value equal to its name shortens to the bare name only in the UTF-16 output of the list
      // without case; the UTF-8 writer spells it out.
      EXPECT_EQ(fs.AsString(), u" selected value=\"a&lt;b&nbsp;\"");
      EXPECT_EQ(raw.AsString(), " selected=\"selected\" value=\"a&lt;b&nbsp;\"");
    } else {
      EXPECT_EQ(fs.AsString(), u" selected=\"selected\" value=\"a&lt;b&#160;\"");
      EXPECT_EQ(raw.AsString(), " selected=\"selected\" value=\"a&lt;b&#160;\"");
    }
  }
  THtAttributes u;
  // The second character is a surrogate pair in UTF-16 and must come out as one four-byte
  // sequence, not as two three-byte ones.
  u.Add(u"title", u"\u00E9\U0001F600");
  TFastRawString raw(16);
  u.FastAsUTF8String(raw);
  EXPECT_EQ(raw.AsString(), " title=\"\xC3\xA9\xF0\x9F\x98\x80\"");
}

TEST(Attributes, Escapers) {
  struct Case { const char16_t* in; const char16_t* html; const char16_t* xml; };
  const Case cases[] = {
      {u"plain", u"plain", u"plain"},
      {u"", u"", u""},
      {u"\"&<>", u"&quot;&amp;&lt;&gt;", u"&quot;&amp;&lt;&gt;"},
      {u"a\tb\nc\r", u"a&#9;b\nc\r", u"a&#9;b\nc\r"},
      {u"\u00A0", u"&nbsp;", u"&#160;"},
      {u"\u0001'", u"&#1;'", u"&#1;'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeAttributeValue(c.in), c.html);
    EXPECT_EQ(EscapeXMLAttributeValue(c.in), c.xml);
    String in = c.in;
    EXPECT_EQ(EscapeAttributeValue(in, AttributeEscapeLength(in)), c.html);
  }
  // Built with an explicit length because a zero would end the C strings of the table above.
  String zero(1, u'\0');
  EXPECT_EQ(EscapeAttributeValue(zero), u"&#0;");
  // A wrong length hint costs at most a reallocation, never a wrong result.
  EXPECT_EQ(EscapeAttributeValue(u"<", 0), u"&lt;");
}

TEST(Attributes, EscapeTables) {
  // Entries count the characters escaping adds: a tab becomes &#9;, four for one, hence 3. Text
  // leaves tabs and quotes alone, hence 0.
  EXPECT_EQ(AttributeEscapeExtra[9], 3);
  EXPECT_EQ(TextEscapeExtra[9], 0);
  EXPECT_EQ(TextEscapeExtra[8], 3);
  EXPECT_EQ(TextEscapeExtra[u'"'], 0);
  EXPECT_EQ(AttributeEscapeExtra[u'"'], 5);
  EXPECT_EQ(TextEscapeExtra[0xA0], 5);
  EXPECT_EQ(TextEscapeExtra[u'&'], 4);
}

TEST(HtmlEntities, Table) {
  auto table = HtmlEntityTable();
  ASSERT_EQ(table.size(), 2125u);
  for (size_t i = 1; i < table.size(); ++i) {
    String a = rtl::AsciiLowerCase(table[i - 1].Name), b = rtl::AsciiLowerCase(table[i].Name);
    // Names differing only in case are ordered by code unit, and the strict comparison also rules
    // out duplicates.
    ASSERT_TRUE(a < b || (a == b && table[i - 1].Name < table[i].Name)) << i;
  }
}

TEST(HtmlEntities, FindByName) {
  const THtEntityDictionary& d = EntityDictionary();
  auto find = [&](const String& n) { return d.FindEntity(n.data(), int32_t(n.size())); };
  EXPECT_EQ(find(u"amp"), 0x26u);
  // Case matters in this lookup: AMP is found as a name of its own, Amp is not.
  EXPECT_EQ(find(u"AMP"), 0x26u);
  EXPECT_EQ(find(u"hellip"), 0x2026u);
  EXPECT_EQ(find(u"Amp"), 0u);
  EXPECT_EQ(find(u"hellip;"), 0u);
  EXPECT_EQ(find(u""), 0u);
  EXPECT_EQ(find(u"NotEqualTilde"), 0x2242u);  // two characters: the first
  EXPECT_EQ(find(u"fjlig"), uint32_t(u'f'));
  EXPECT_EQ(find(u"copy"), 0xA9u);
}

TEST(HtmlEntities, FindByCharacter) {
  const THtEntityReverseDictionary& r = EntityReverseDictionary();
  EXPECT_EQ(r.Count(), 995);
  // The reverse dictionary is no full inverse: amp leads to '&' above, yet '&' leads to no entry
  // here.
  for (Char c : {Char(0xE9), Char(0x3B1), Char(0x2014), Char(u'&')}) EXPECT_EQ(r.FindEntity(c), nullptr) << int(c);
  struct Case { Char c; const char16_t* name; };
  const Case cases[] = {{0x2665, u"hearts"}, {0x2192, u"rarr"},     {0x2122, u"TRADE"},
                        {0x2211, u"Sum"},    {0x2124, u"integers"}, {0x20AC, u"euro"}};
  for (const Case& c : cases) {
    PHtmlEntity e = r.FindEntity(c.c);
    ASSERT_NE(e, nullptr) << int(c.c);
    EXPECT_EQ(e->Name, c.name);
  }
}

// The writer's compiled table names every 16-bit character as the dictionary does.
TEST(HtmlEntities, WrittenNamesAreTheDictionaryEntries) {
  const THtEntityReverseDictionary& r = EntityReverseDictionary();
  int named = 0;
  // The counter is wider than 16 bits because a 16-bit one would wrap at 0xFFFF and never end the
  // loop.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    PHtmlEntity e = r.FindEntity(Char(c));
    const StringView w = WrittenEntityName(Char(c));
    ASSERT_EQ(String(w), e ? e->Name : String()) << c;
    named += !w.empty();
  }
  // Without this floor the loop would also pass if both sides named nothing.
  EXPECT_GT(named, 800);  // most of the 995 code points are 16-bit ones
  EXPECT_EQ(WrittenEntityName(0x2122), u"TRADE");
}

}  // namespace
}  // namespace qv
