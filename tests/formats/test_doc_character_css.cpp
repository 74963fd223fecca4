// Character properties of binary Word runs as CSS: toggles, decorations, sizes, fonts, colours,
// shading, run borders and the character styles a run names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/doc_document.h"
#include "rtl/strings.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

struct TCharDoc : TWordDocument {
  TCharDoc() {
    Fonts.push_back({u"Times New Roman", String()});
    Fonts.push_back({u"Symbol", String()});
    Fonts.push_back({u"Odd'Name", String()});
  }
  void AddStyle(std::vector<TWordProperty> P) {
    TWordStyleItem s;
    s.Sprms.Properties = std::move(P);
    StyleSheet.Styles.push_back(std::move(s));
  }
  std::string Css(std::vector<TWordProperty> P) {
    TWordPropertyList l;
    l.Properties = std::move(P);
    TCSSStyleSet css;
    CharacterCSS(l, css);
    return U8(css.AsString());
  }
  std::string Value(std::vector<TWordProperty> P, const char16_t* Name) {
    TWordPropertyList l;
    l.Properties = std::move(P);
    TCSSStyleSet css;
    CharacterCSS(l, css);
    return U8(css.GetValue(Name));
  }
};

TEST(DocCharacterCss, Toggles) {
  TCharDoc d;
  EXPECT_EQ(d.Css({{0x0835, {1}}, {0x0836, {0x81}}, {0x085A, {1}}, {0x083C, {0}}}),
            "direction:rtl;font-style:italic;font-weight:bold;");
  EXPECT_EQ(d.Css({{0x083A, {1}}}), "font-size:smaller;text-transform:uppercase;");
  EXPECT_EQ(d.Css({{0x0839, {1}}, {0x0858, {1}}}), "text-shadow:1px 1px;");
  EXPECT_EQ(d.Css({{0x2A48, {1}}}), "vertical-align:super;");
  EXPECT_EQ(d.Css({{0x2A48, {2}}, {0x2A48, {3}}}), "vertical-align:sub;");
  // Paragraph properties in the list are not character CSS.
  EXPECT_EQ(d.Css({{0x2403, {1}}}), "");
  EXPECT_EQ(d.Value({{0x0800, {1}}, {0x0800, {1}}}, u"class"), " _deleted");
}

TEST(DocCharacterCss, Decorations) {
  TCharDoc d;
  EXPECT_EQ(d.Value({{0x2A3E, {1}}, {0x0837, {1}}}, u"text-decoration"), "underline line-through");
  EXPECT_EQ(d.Value({{0x0837, {1}}, {0x2A3E, {1}}}, u"text-decoration"), "line-through underline");
  EXPECT_EQ(d.Value({{0x2A3E, {1}}}, u"text-decoration"), " underline");
  EXPECT_EQ(d.Value({{0x2A3E, {1}}, {0x0837, {0}}}, u"text-decoration"), "");
  EXPECT_EQ(d.Value({{0x2A3E, {1}}, {0x2A3E, {0}}}, u"text-decoration"), "");
  EXPECT_EQ(d.Value({{0x2A53, {1}}, {0x2A53, {0}}}, u"text-decoration"), " line-through");
}

TEST(DocCharacterCss, SizesAndColours) {
  TCharDoc d;
  EXPECT_EQ(d.Css({{0x4A43, {21, 0}}}), "font-size:10pt;");
  EXPECT_EQ(d.Css({{0x6870, {0x12, 0x34, 0x56, 0}}, {0x2A42, {0}}}), "");
  EXPECT_EQ(d.Css({{0x2A42, {6}}, {0x6870, {0x12, 0x34, 0x56, 0xFF}}}), "");
  EXPECT_EQ(d.Css({{0x2A42, {6}}}), "color:#ff0000;");
  EXPECT_EQ(d.Css({{0x2A42, {17}}}), "");
  EXPECT_EQ(d.Css({{0x2A0C, {7}}, {0x2A0C, {0}}}), "background-color:#ffff00;");
  EXPECT_EQ(d.Css({{0x6877, {1, 2, 3, 0}}}), "text-decoration-color:#010203;");
  EXPECT_EQ(d.Css({{0xCA71, {0, 0, 0, 0xFF, 0x12, 0x34, 0x56, 0, 1, 0}}}), "background-color:#123456;");
  EXPECT_EQ(d.Css({{0xCA71, {0xAA, 0xBB, 0xCC, 0, 0x12, 0x34, 0x56, 0, 0, 0}}}), "background-color:#123456;");
}

TEST(DocCharacterCss, Fonts) {
  TCharDoc d;
  EXPECT_EQ(d.Css({{0x4A4F, {0, 0}}}), "font-family:'Times New Roman';");
  // Equal to the count: ignored; the last font: accepted, its quote escaped.
  EXPECT_EQ(d.Css({{0x4A4F, {3, 0}}}), "");
  EXPECT_EQ(d.Css({{0x4A4F, {2, 0}}}), "font-family:'Odd\\27 Name';");
  // A symbol property wins over the font index, in either order.
  EXPECT_EQ(d.Css({{0x4A4F, {0, 0}}, {0x6A09, {1, 0, 0x41, 0xF0}}}), "font-family:'Symbol';");
  EXPECT_EQ(d.Css({{0x6A09, {1, 0, 0x41, 0xF0}}, {0x4A4F, {0, 0}}}), "font-family:'Symbol';");
}

TEST(DocCharacterCss, RunBorders) {
  TCharDoc d;
  EXPECT_EQ(d.Value({{0x6865, {16, 1, 1, 0}}}, u"border"), "solid #000000 2pt");
  EXPECT_EQ(d.Value({{0x6865, {12, 1, 1, 0}}}, u"border"), "solid #000000 1.5pt");
  EXPECT_EQ(d.Value({{0x6865, {0, 1, 1, 0}}}, u"border"), "solid #000000 .2pt");
  EXPECT_EQ(d.Value({{0x6865, {1, 1, 1, 0}}}, u"border"), "solid #000000 .2pt");
  EXPECT_EQ(d.Value({{0x6865, {255, 1, 40, 0}}}, u"border"), "solid  31.9pt");
  EXPECT_EQ(d.Css({{0x6865, {8, 1, 2, 12}}}), "border:solid #0000ff 1pt;box-shadow:2px 2px 2px #0000ff;padding:96px;");
  EXPECT_EQ(d.Css({{0xCA72, {0x12, 0x34, 0x56, 0, 24, 1, 0, 0}}}), "border:solid #123456 3pt;");
}

TEST(DocCharacterCss, CharacterStyles) {
  TCharDoc d;
  d.AddStyle({{0x0835, {0}}, {0x0836, {1}}});  // 0: bold off, italic on
  // Bold stays; the style's italic adds.
  EXPECT_EQ(d.Css({{0x0835, {1}}, {0x4A30, {0, 0}}}), "font-style:italic;font-weight:bold;");
  // The style applies at its place in the order: a later colour wins.
  d.AddStyle({{0x2A42, {6}}});  // 1
  EXPECT_EQ(d.Css({{0x4A30, {1, 0}}, {0x2A42, {2}}}), "color:#0000ff;");
  EXPECT_EQ(d.Css({{0x2A42, {2}}, {0x4A30, {1, 0}}}), "color:#ff0000;");
  // Outside the style sheet: nothing.
  EXPECT_EQ(d.Css({{0x4A30, {9, 0}}}), "");
}

TEST(DocCharacterCss, StyleCycleEnds) {
  TCharDoc d;
  d.AddStyle({{0x4A30, {1, 0}}, {0x0835, {1}}});  // 0 names 1
  d.AddStyle({{0x4A30, {0, 0}}, {0x0836, {1}}});  // 1 names 0
  d.AddStyle({{0x4A30, {2, 0}}, {0x083B, {1}}});  // 2 names itself
  EXPECT_EQ(d.Css({{0x4A30, {0, 0}}}), "font-style:italic;font-weight:bold;");
  EXPECT_EQ(d.Css({{0x4A30, {2, 0}}}), "text-transform:uppercase;");
  // A chain deeper than six styles stops at the sixth: each applied style adds one underline.
  TCharDoc c;
  for (uint8_t i = 0; i < 8; ++i) c.AddStyle({{0x4A30, {uint8_t(i + 1), 0}}, {0x2A3E, {1}}});
  std::string six;
  for (int i = 0; i < 6; ++i) six += " underline";
  EXPECT_EQ(c.Value({{0x4A30, {0, 0}}}, u"text-decoration"), six);
  EXPECT_EQ(c.Value({{0x4A30, {2, 0}}}, u"text-decoration"), six);
}

}  // namespace
}  // namespace qv
