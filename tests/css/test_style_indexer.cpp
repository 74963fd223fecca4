#include <gtest/gtest.h>

#include <string>

#include "css/css_parser.h"
#include "css/css_style_indexer.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

TCSSStyleSet Make(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Pairs) {
  TCSSStyleSet s;
  for (const auto& [n, v] : Pairs) s.SetValue(n, v);
  return s;
}

TEST(StyleIndexer, TextStylesShareClasses) {
  TStyleIndexer ix;
  TCSSStyleSet a = Make({{u"font-family", u"Arial"}, {u"font-size", u"12pt"}});
  EXPECT_EQ(U8(ix.IndexTextStyle(a)), "f0");
  EXPECT_EQ(U8(ix.GetCSS()), ".f0{font-family: Arial;font-size:12pt;}\r\n");
  // The five properties leave the set (their pairs stay, empty); the rest is kept.
  TCSSStyleSet b = Make({{u"font-family", u"Arial"}, {u"font-size", u"12pt"},
                         {u"margin", u"0"}, {u"text-indent", u"1em"}});
  EXPECT_EQ(U8(ix.IndexTextStyle(b)), "f0");
  EXPECT_EQ(U8(b.AsString()), "margin:0;text-indent:1em;");
  EXPECT_EQ(b.Count(), 4);
  // Only line-height differs: a class of its own.
  TCSSStyleSet c = Make({{u"font-family", u"Arial"}, {u"font-size", u"12pt"},
                         {u"line-height", u"1.2"}});
  EXPECT_EQ(U8(ix.IndexTextStyle(c)), "f1");
  // None of the five: no class, the set unchanged.
  TCSSStyleSet d = Make({{u"margin", u"0"}});
  EXPECT_EQ(U8(ix.IndexTextStyle(d)), "");
  EXPECT_EQ(U8(d.AsString()), "margin:0;");
  EXPECT_EQ(d.Count(), 1);
  EXPECT_EQ(ix.Counter, 2);
  EXPECT_EQ(ix.Styles->Count(), 2);

  TCSSStyleSet all = Make({{u"font-family", u"F"}, {u"font-size", u"1px"}, {u"color", u"red"},
                           {u"background-color", u"blue"}, {u"line-height", u"2"}});
  String cls = ix.IndexTextStyle(all);
  String css = ix.GetCSS();
  EXPECT_NE(css.find(u"." + cls +
                     u"{font-family: F;font-size:1px;color:red;background-color:blue;"
                     u"line-height:2;}\r\n"),
            String::npos)
      << U8(css);
  EXPECT_EQ(ix.GetCSS(), css);  // GetCSS does not reset
}

TEST(StyleIndexer, SVGTextStyles) {
  TStyleIndexer ix;
  TCSSStyleSet s = Make({{u"font-family", u"Arial"}, {u"fill", u"#000"},
                         {u"font-weight", u"bold"}, {u"color", u"red"}});
  EXPECT_EQ(U8(ix.IndexSVGTextStyle(s)), "f0");
  EXPECT_EQ(U8(ix.GetCSS()), ".f0{font-family: Arial;fill:#000;font-weight:bold;}\r\n");
  EXPECT_EQ(U8(s.AsString()), "color:red;");
}

TEST(StyleIndexer, AddStyleAndAliases) {
  TStyleIndexer ix;
  EXPECT_EQ(U8(ix.AddStyle(u"color:red;", u"")), "f0");
  EXPECT_EQ(U8(ix.AddStyle(u"color:red;", u"")), "f0");       // the same text, the same class
  EXPECT_EQ(U8(ix.AddStyle(u"color:red;", u"warn")), "f0");   // warn becomes an alias
  EXPECT_EQ(U8(ix.ResolveClassName(u"warn")), "f0");
  EXPECT_EQ(U8(ix.AddStyle(u"color:red;", u"f0")), "f0");     // its own name: no alias
  EXPECT_EQ(U8(ix.ResolveClassName(u"f0")), "f0");
  EXPECT_EQ(U8(ix.ResolveClassName(u"other")), "other");
  EXPECT_EQ(U8(ix.ResolveClassName(u"")), "");

  // A new text under a caller's name keeps that name and still counts.
  EXPECT_EQ(U8(ix.AddStyle(u"color:blue;", u"note")), "note");
  EXPECT_EQ(ix.Counter, 2);
  EXPECT_EQ(U8(ix.AddStyle(u"color:green;", u"")), "f2");
  // An alias given again is replaced.
  EXPECT_EQ(U8(ix.AddStyle(u"color:blue;", u"warn")), "note");
  EXPECT_EQ(U8(ix.ResolveClassName(u"warn")), "note");
  EXPECT_EQ(ix.Aliases->Count(), 1);
}

TEST(StyleIndexer, CSSCannotEndTheStyleElementOrTheRule) {
  TStyleIndexer ix;
  TCSSStyleSet s = Make({{u"font-family", u"x</style><script>alert(1)</script>"},
                         {u"color", u"red}body{display:none"},
                         {u"line-height", u"1\\"}});
  String cls = ix.IndexTextStyle(s);
  String css = ix.GetCSS();
  EXPECT_EQ(css.find(u'<'), String::npos) << U8(css);
  EXPECT_EQ(css.find(u"}body{"), String::npos) << U8(css);
  EXPECT_EQ(css.find(u'}'), css.size() - 3) << U8(css);  // only the rule's own brace
  EXPECT_EQ(css.find(u'{'), cls.size() + 1) << U8(css);

  // The escapes read back as the original characters.
  TCSSParser p(css);
  ASSERT_TRUE(p.NextSection());
  ASSERT_GE(p.Section->Values.size(), 2u);
  String family;
  for (const TCSSToken& t : p.Section->Values[0].Tokens) family += t.Name;
  EXPECT_NE(family.find(u"</style>"), String::npos) << U8(family);
  EXPECT_FALSE(p.NextSection());
}

}  // namespace
