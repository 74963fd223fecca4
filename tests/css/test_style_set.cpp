/*
 * Checks a small set of CSS name and value pairs kept sorted by name. SetValue, AddDeclaration and
 * SetAsString fill it, AsString and AsStyleAttribute write it out, and GetPx reads a value as
 * pixels. A pair can stay in the set with an empty value: it still counts but is not written,
 * which is why many tests check both Count and the text.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "css/css_style_set.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// Goes through SetValue, so the pairs may be given in any order, and a new name with an empty
// value adds nothing.
TCSSStyleSet Make(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Pairs) {
  TCSSStyleSet s;
  for (const auto& [n, v] : Pairs) s.SetValue(n, v);
  return s;
}

TEST(CSSStyleSet, SortedSetAndGet) {
  TCSSStyleSet s = Make({{u"z", u"1"}, {u"a", u"2"}, {u"m", u"3"}, {u"B", u"4"}});
  EXPECT_EQ(U8(s.AsString()), "B:4;a:2;m:3;z:1;");  // ordinal order: capitals first
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(U8(s.GetValue(u"m")), "3");
  EXPECT_EQ(U8(s.GetValue(u"b")), "");  // another name than "B"
  int32_t i = -1;
  EXPECT_FALSE(s.Find(u"c", i));
  // On a miss Find gives the place where the name would be inserted: after B and a in B, a, m, z.
  EXPECT_EQ(i, 2);  // before "m"

  s.SetValue(u"q", u"");  // absent and empty: nothing
  EXPECT_EQ(s.Count(), 4);
  s.SetValue(u"m", u"");  // present: the pair stays with an empty value
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(U8(s.AsString()), "B:4;a:2;z:1;");
  s.SetValue(u"a", u" \t\u00A0");  // blank values are not written either
  EXPECT_EQ(U8(s.AsString()), "B:4;z:1;");

  EXPECT_TRUE(s.HasValue(u"z", u"1"));
  s.SetValue(u"color", u"Red");
  EXPECT_FALSE(s.HasValue(u"color", u"red"));
  // An absent name has no value, not even the empty one, although GetValue returns an empty string
  // for it.
  EXPECT_FALSE(s.HasValue(u"nothing", u""));
}

TEST(CSSStyleSet, StyleAttribute) {
  EXPECT_EQ(U8(TCSSStyleSet().AsStyleAttribute()), "");
  // With only blank values the whole attribute is left out, not written empty.
  EXPECT_EQ(U8(Make({{u"a", u" "}, {u"b", u"\r\n"}}).AsStyleAttribute()), "");
  EXPECT_EQ(U8(Make({{u"color", u"red"}}).AsStyleAttribute()), " style=\"color:red;\"");
  // Document text cannot end the attribute or open markup.
  TCSSStyleSet s = Make({{u"font-family", u"\"A&B\"\"><script>"}});
  // Of the two semicolons at the end, the first closes the &gt; entity and the second ends the
  // declaration.
  EXPECT_EQ(U8(s.AsStyleAttribute()),
            " style=\"font-family:&quot;A&amp;B&quot;&quot;&gt;&lt;script&gt;;\"");
}

// The text is split at its first colon, so "font:12px a:b" keeps the later colon in the value. One
// closing semicolon is dropped, and text without a colon becomes the value of an empty name.
TEST(CSSStyleSet, AddDeclaration) {
  struct TCase {
    const char16_t* Text;
    const char16_t* Name;
    const char16_t* Value;
  };
  const TCase cases[] = {
      {u"color:red;", u"color", u"red"},
      {u"color:red;;", u"color", u"red;"},
      {u"color: red", u"color", u" red"},  // nothing trimmed
      {u"font:12px a:b", u"font", u"12px a:b"},
      {u"no colon;", u"", u"no colon"},
  };
  for (const TCase& c : cases) {
    TCSSStyleSet s;
    s.AddDeclaration(c.Text);
    ASSERT_EQ(s.Count(), 1) << U8(c.Text);
    EXPECT_EQ(U8(s.Items[0].Name), U8(c.Name)) << U8(c.Text);
    EXPECT_EQ(U8(s.Items[0].Value), U8(c.Value)) << U8(c.Text);
  }
}

TEST(CSSStyleSet, CombiningSets) {
  TCSSStyleSet base = Make({{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
  TCSSStyleSet other = Make({{u"b", u"x"}, {u"d", u"4"}});
  other.SetValue(u"c", u"");  // absent: not added
  // SetValue cannot create an empty pair for a new name, so it is inserted directly, between b and
  // d to keep the names sorted.
  other.Items.insert(other.Items.begin() + 1, TCSSStyleSetRec{u"c", u""});

  TCSSStyleSet set = base;
  set.AddSet(other);  // other wins, its empty value empties
  EXPECT_EQ(U8(set.AsString()), "a:1;b:x;d:4;");
  // The pair c remains, now empty, and d is new.
  EXPECT_EQ(set.Count(), 4);

  TCSSStyleSet missing = base;
  missing.AddMissing(other);  // only absent names, empty values included
  EXPECT_EQ(U8(missing.AsString()), "a:1;b:2;c:3;d:4;");
  missing.AddMissing(Make({{u"e", u"5"}}));
  EXPECT_EQ(missing.Count(), 5);

  TCSSStyleSet equal = Make({{u"a", u"1"}, {u"b", u"2"}, {u"e", u"9"}});
  equal.SetValue(u"b", u"");
  TCSSStyleSet blank;
  // A name absent from the other set reads as empty there, so the emptied b counts as equal and
  // its pair goes.
  equal.RemoveEqualValues(blank);  // an empty other removes exactly the empty values
  EXPECT_EQ(U8(equal.AsString()), "a:1;e:9;");
  EXPECT_EQ(equal.Count(), 2);
  // a is 1 in both sets and is removed; e is not in base, so its 9 stays.
  equal.RemoveEqualValues(base);
  EXPECT_EQ(U8(equal.AsString()), "e:9;");

  TCSSStyleSet copy;
  copy.Assign(base);
  // Clearing the source shows that Assign made a copy.
  base.Clear();
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(base.Count(), 0);
}

TEST(CSSStyleSet, SetAsStringRoundTrip) {
  TCSSStyleSet s;
  s.SetValue(u"old", u"gone");
  // Replaces the former content; of two declarations of color the later wins, and the space before
  // !important is lost.
  s.SetAsString(u"color: red; MARGIN: 0 auto; color: blue; width:10px !important");
  EXPECT_EQ(U8(s.GetValue(u"old")), "");
  EXPECT_EQ(U8(s.GetValue(u"color")), "blue");
  EXPECT_EQ(U8(s.GetValue(u"MARGIN")), "0 auto");  // the name as written
  EXPECT_EQ(U8(s.GetValue(u"width")), "10px!important");
  TCSSStyleSet again;
  again.SetAsString(s.AsString());
  EXPECT_EQ(U8(again.AsString()), U8(s.AsString()));

  // Only the inline text's own declarations: a "}" in it does not open another rule.
  s.SetAsString(u"color:red} p{color:blue");
  EXPECT_EQ(U8(s.AsString()), "color:red;");
  s.SetAsString(u"");
  EXPECT_EQ(s.Count(), 0);
}

// Absolute units count 96 pixels to the inch, so 12pt is 12 * 96 / 72 = 16. Percentages, em, ex,
// vw and vh give 0, while an unknown unit such as cx leaves the number as it is. A number must
// start at the first character with no plus sign, and an "e" followed by digits is an exponent:
// 1.5e1 is 15, but 2em is 0.
TEST(CSSStyleSet, GetPx) {
  struct TCase {
    const char16_t* Value;
    float Px;
  };
  const TCase cases[] = {
      {u"12pt", 16},      {u"1in", 96},       {u"2.54cm", 96},   {u"25.4mm", 96},
      {u"1pc", 16},       {u"10", 10},        {u"10px", 10},     {u"-3.5px", -3.5f},
      {u"50%", 0},        {u"2em", 0},        {u"2ex", 0},       {u"5vw", 0},
      {u"5vh", 0},        {u"1.5e1", 15},     {u"2e-1px", 0.2f}, {u"1rem", 13},
      {u"2s", 2},         {u"auto", 0},       {u"inherit", 0},   {u"+5px", 0},
      {u" 5px", 0},       {u"bold", 0},       {u"1-2px", 0},     {u"7q", 7},
      {u"3cx", 3},        {u"", 0},
      // Out of range: saturated at the float range.
      {u"1e99999", FLT_MAX}, {u"-1e99999", -FLT_MAX}, {u"1e-99999", 0},
      {u"99999999999999999999999999999999999999999999999px", FLT_MAX},
  };
  for (const TCase& c : cases) {
    TCSSStyleSet s;
    s.SetValue(u"v", c.Value);
    // Compares with a small tolerance, since results such as 0.2 have no exact float.
    EXPECT_FLOAT_EQ(s.GetPx(u"v"), c.Px) << U8(c.Value);
  }
  EXPECT_FLOAT_EQ(TCSSStyleSet().GetPx(u"absent"), 0);
}

}  // namespace
