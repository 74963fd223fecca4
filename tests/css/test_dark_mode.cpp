/*
 * Checks the conversion of light style sheets to dark at three levels: whole declarations through
 * a parsed sheet, single tokens, and the colour arithmetic below them. Converted runs one
 * declaration through parsing and conversion and returns its value as text, which the table
 * compares.
 */
#include <gtest/gtest.h>

#include <string>

#include "css/css_dark_mode.h"
#include "css/css_style_sheet.h"
#include "css/css_text_output.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// The value of the one declaration of a one-rule text after the conversion.
std::string Converted(const String& declaration, bool compiled = false) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"p { " + declaration + u" }");
  sheet.ConvertLighttoDark();
  // Marker texts are returned because the fatal gtest assertions work only in functions returning
  // void; the marker then shows up in the failed comparison.
  if (sheet.SectionCount() != 1) return "<no rule>";
  const TCSSSection* rule = sheet.Sections(0);
  const TCSSValues& values = compiled ? rule->CompiledValues : rule->Values;
  if (values.empty()) return "<no value>";
  return U8(rtl::Trim(CSSTokensText(values[0].Tokens)));
}

}  // namespace

TEST(DarkMode, ColoursOfDeclarations) {
  // For text and borders, black becomes F2F2F2 (lightness 0.95) and white 999999 (0.6).
  // Backgrounds fit a lightness of 1 - l: 336699 goes from 0.4 to 0.6 as 6699CC, and red at 0.5
  // stays; white becomes transparent. Only the first colour of border-color changes, and
  // outline-color is left alone.
  struct Case {
    const char16_t* declaration;
    const char* value;
  } cases[] = {
      {u"color: #000000", "#F2F2F2"},
      {u"color: #FFFFFF", "#999999"},
      {u"color: #FF0000", "#E05252"},
      {u"color: black", "#F2F2F2"},
      {u"color: inherit", "inherit"},
      {u"border-color: #000 #fff", "#F2F2F2 #fff"},
      {u"border-left-color: #FFFFFF", "#999999"},
      {u"background-color: #FFFFFF", "transparent"},
      {u"background-color: white", "transparent"},
      {u"background-color: #000000", "#FFFFFF"},
      {u"background-color: #FF0000", "#FF0000"},
      {u"background: none", "none"},
      {u"background: #336699", "#6699CC"},
      {u"background: url(a.png) #336699 no-repeat", "url('a.png') #6699CC no-repeat"},
      {u"background: url(a.png) no-repeat", "url('a.png') no-repeat"},
      {u"margin: 0", "0"},
      {u"outline-color: #000000", "#000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Converted(c.declaration), c.value) << U8(c.declaration);
  // The compiled declarations follow, so the converted sheet styles dark too.
  EXPECT_EQ(Converted(u"color: #000000", true), "#F2F2F2");
  EXPECT_EQ(Converted(u"background-color: white", true), "transparent");
}

TEST(DarkMode, TokenConversionKeepsAlpha) {
  TCSSToken t;
  t.CType = ctHash;
  t.Name = u"FF000080";
  // The text has alpha last, the value has it first. Conversion keeps the 80 in the value, while
  // the new name has six digits without it.
  t.SetColor(0x80FF0000u);
  ConvertForegroundColor(t);
  EXPECT_EQ(t.Color(), 0x80E05252u);
  EXPECT_EQ(U8(t.Name), "E05252");
  EXPECT_EQ(t.CType, ctHash);

  TCSSToken bg;
  bg.CType = ctHash;
  bg.Name = u"000000";
  bg.SetColor(0x40000000u);
  ConvertBackgroundColor(bg);
  EXPECT_EQ(bg.Color(), 0x40FFFFFFu);

  TCSSToken bad;
  bad.CType = ctHash;
  bad.Name = u"zzz";
  // The token type alone does not decide: a hash that is no valid colour is refused.
  EXPECT_FALSE(IsColorToken(bad));
  TCSSToken word;
  word.CType = ctIdent;
  word.Name = u"inherit";
  EXPECT_FALSE(IsColorToken(word));
}

TEST(DarkMode, HueSaturationLightness) {
  struct Case {
    // All three parts run from 0 to 1, hue included. For 336699 the channels are 0.2, 0.4 and 0.6,
    // so l = 0.4, s = 0.4 / 0.8 = 0.5 and h = (4 - 0.5) / 6 = 7/12. Greys have hue and saturation
    // 0.
    uint32_t rgb;
    float h, s, l;
  } cases[] = {
      {0x000000, 0, 0, 0},        {0xFFFFFF, 0, 0, 1},         {0xFF0000, 0, 1, 0.5f},
      {0x00FF00, 1.0f / 3, 1, 0.5f}, {0x0000FF, 2.0f / 3, 1, 0.5f}, {0x336699, 7.0f / 12, 0.5f, 0.4f},
  };
  for (const Case& c : cases) {
    float h, s, l;
    RGBToHueSatLight(c.rgb, h, s, l);
    EXPECT_NEAR(h, c.h, 1e-5) << std::hex << c.rgb;
    EXPECT_NEAR(s, c.s, 1e-5) << std::hex << c.rgb;
    EXPECT_NEAR(l, c.l, 1e-5) << std::hex << c.rgb;
    EXPECT_EQ(HueSatLightToRGB(h, s, l), c.rgb) << std::hex << c.rgb;
  }
  EXPECT_EQ(Clamp01(-0.5f), 0.0f);
  EXPECT_EQ(Clamp01(1.5f), 1.0f);
}

TEST(DarkMode, TextWithoutColoursKeepsItsContent) {
  const String css = u"p { margin: 0 } @media print { h1 { font-size: 2em } }";
  TCSSStyleSheet sheet;
  sheet.Parse(css);
  // Compared with the sheet's own output, not with the source text, so that only the conversion
  // can make a difference.
  EXPECT_EQ(U8(TCSSStyleSheet::LighttoDark(css)), U8(sheet.AsString()));
  std::string dark = U8(TCSSStyleSheet::LighttoDark(u"body { color: #000; background-color: #fff }"));
  EXPECT_NE(dark.find("#F2F2F2"), std::string::npos) << dark;
  EXPECT_NE(dark.find("transparent"), std::string::npos) << dark;
}
