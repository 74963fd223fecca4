/*
 * Checks how theme XML becomes colour strings, font names and fill values. The fixture gives each
 * test its own document holding one small theme, and the expected results follow from the entries
 * and their positions in it. Tests swap the settings part or drop the theme to reach the
 * fallbacks. The last groups call the colour and fill routines directly, without a document, and
 * fix their scales and rounding.
 */
#include "office/theme_colors.h"

#include <gtest/gtest.h>

#include "office/oo_document.h"

namespace qv {
namespace {

// Positions in the style lists matter: fill style 1 is solid, 2 and 3 are gradients; background
// entries 1 and 2 are solid, 3 is a gradient; line style 1 has no fill and 2 shades the
// placeholder. The second accent decodes to text with a quote in it, accent6 is absent, and the
// minor font has no latin entry. Changing any of these changes expected values in the tests below.
const char16_t* const kTheme =
    u"<a:theme><a:themeElements>"
    u"<a:clrScheme name=\"t\">"
    u"<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    u"<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    u"<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2>"
    u"<a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    u"<a:accent1><a:srgbClr val=\"FF0000\"/></a:accent1>"
    u"<a:accent2><a:srgbClr val=\"FF0000&quot; onload=&quot;x\"/></a:accent2>"
    u"</a:clrScheme>"
    u"<a:fontScheme><a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/></a:majorFont>"
    u"<a:minorFont><a:ea typeface=\"MS Mincho\"/><a:cs typeface=\"Arial\"/></a:minorFont></a:fontScheme>"
    u"<a:fmtScheme>"
    u"<a:fillStyleLst><a:solidFill/><a:gradFill/><a:gradFill/></a:fillStyleLst>"
    u"<a:lnStyleLst><a:ln/><a:ln><a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"95000\"/></a:schemeClr>"
    u"</a:solidFill></a:ln></a:lnStyleLst>"
    u"<a:bgFillStyleLst><a:solidFill/><a:solidFill/><a:gradFill/></a:bgFillStyleLst>"
    u"</a:fmtScheme></a:themeElements></a:theme>";

// GoogleTest builds a new fixture for each test, so parts that one test replaces or resets are
// back for the next.
class ThemeColors : public ::testing::Test {
 protected:
  void SetUp() override { Doc.FThemePart = THtXMLNode::CreateWithTag(kTheme, nullptr); }
  // Placeholder is the colour that "phClr" stands for, and Skip makes the lookup ignore style
  // references. The parsed node is freed on return, which is fine as the result is a string of its
  // own.
  String Color(const String& XML, const String& Placeholder = String(), bool Skip = false) {
    auto n = THtXMLNode::CreateWithTag(XML, nullptr);
    return Doc.ColorfromNode(n.get(), Placeholder, Skip, false);
  }
  TOODocument Doc;
};

// The first colour child wins and unknown children are passed over. Hex digits keep their letter
// case. For a system colour lastClr goes before val, and a malformed lastClr gives an empty result
// instead of falling back to val. A malformed colour reached through a scheme name ends as black,
// not as empty text.
TEST_F(ThemeColors, ExplicitAndSystemColours) {
  struct {
    const char16_t *XML, *Color;
  } cases[] = {
      {u"<a:solidFill><a:srgbClr val=\"A1b2C3\"/></a:solidFill>", u"#A1b2C3"},
      {u"<a:solidFill><a:prstClr val=\"red\"/></a:solidFill>", u"red"},
      {u"<a:solidFill><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:solidFill>", u"#000000"},
      {u"<a:solidFill><a:sysClr val=\"windowText\"/></a:solidFill>", u"windowText"},
      {u"<a:solidFill><a:ext/><a:srgbClr val=\"00FF00\"/><a:srgbClr val=\"0000FF\"/></a:solidFill>", u"#00FF00"},
      {u"<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>", u"#FF0000"},
      {u"<a:solidFill/>", u""},
      // Text that is no colour token never leaves.
      {u"<a:solidFill><a:srgbClr val=\"1&quot;&gt;&lt;x\"/></a:solidFill>", u""},
      {u"<a:solidFill><a:srgbClr val=\"FF00001\"/></a:solidFill>", u""},
      {u"<a:solidFill><a:prstClr val=\"red;}{{x\"/></a:solidFill>", u""},
      {u"<a:solidFill><a:sysClr val=\"window\" lastClr=\"12345G\"/></a:solidFill>", u""},
      {u"<a:solidFill><a:sysClr val=\"window&lt;\"/></a:solidFill>", u""},
      {u"<a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill>", u"#000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Color(c.XML), String(c.Color)) << rtl::UTF16ToUTF8(c.XML);
}

// Modifier values are thousandths of a percent, so 75000 is 75 %. A recalculated colour is written
// in lower case, while the unsupported hueOff leaves "FF0000" as it was. Shading red by half takes
// lightness 120 to 60, which gives 128 or hex 80, and also sets the alpha to 80. An alpha of 250 %
// is capped at opaque and then adds no digits.
TEST_F(ThemeColors, Modifiers) {
  struct {
    const char16_t *XML, *Color;
  } cases[] = {
      // Brightness 100 to 75 (191), hue and saturation kept.
      {u"<a:solidFill><a:srgbClr val=\"00FF00\"><a:lumMod val=\"75000\"/></a:srgbClr></a:solidFill>", u"#00bf00"},
      // 128 is brightness 50.2: 40 % of the way to 100 gives 70.1 (179); the lumMod is not used.
      {u"<a:solidFill><a:srgbClr val=\"008000\"><a:lumMod val=\"60000\"/><a:lumOff val=\"40000\"/></a:srgbClr>"
       u"</a:solidFill>",
       u"#00b300"},
      {u"<a:solidFill><a:srgbClr val=\"008000\"><a:lumOff val=\"40000\"/></a:srgbClr></a:solidFill>", u"#008000"},
      // Brightness stays within 0..100.
      {u"<a:solidFill><a:srgbClr val=\"00FF00\"><a:lumMod val=\"150000\"/></a:srgbClr></a:solidFill>", u"#00ff00"},
      // 127.5 rounds to the even 128.
      {u"<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>", u"#ff000080"},
      {u"<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"250000\"/></a:srgbClr></a:solidFill>", u"#ff0000"},
      {u"<a:solidFill><a:srgbClr val=\"FF0000\"><a:shade val=\"50000\"/></a:srgbClr></a:solidFill>", u"#80000080"},
      {u"<a:solidFill><a:srgbClr val=\"FFFFFF\"><a:tint val=\"40000\"/></a:srgbClr></a:solidFill>", u"#ffffff"},
      {u"<a:solidFill><a:srgbClr val=\"FF0000\"><a:satMod val=\"200000\"/></a:srgbClr></a:solidFill>", u"#ff0000"},
      {u"<a:solidFill><a:srgbClr val=\"FF0000\"><a:hueOff val=\"10000\"/></a:srgbClr></a:solidFill>", u"#FF0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Color(c.XML), String(c.Color)) << rtl::UTF16ToUTF8(c.XML);
}

// Index 0 and 1000 mean no style and give no colour. Indexes from 1 count in the fill list, those
// from 1001 in the background list, so 1003 is its third entry. An index past the end of the list,
// such as 9, is treated like a solid style: the reference's own colour with the placeholder.
TEST_F(ThemeColors, StyleReferences) {
  struct {
    const char16_t *XML, *Color;
  } cases[] = {
      {u"<a:fillRef idx=\"0\"><a:srgbClr val=\"123456\"/></a:fillRef>", u""},
      {u"<a:fillRef idx=\"1000\"><a:srgbClr val=\"123456\"/></a:fillRef>", u""},
      // A solid fill style: the reference's own colour, with the placeholder.
      {u"<a:fillRef idx=\"1\"><a:schemeClr val=\"phClr\"/></a:fillRef>", u"#abcdef"},
      {u"<a:fillRef idx=\"1001\"><a:schemeClr val=\"phClr\"/></a:fillRef>", u"#abcdef"},
      // A gradient style (entry 3 of the background list): again, without the placeholder.
      {u"<a:fillRef idx=\"1003\"><a:schemeClr val=\"phClr\"/></a:fillRef>", u""},
      {u"<a:fillRef idx=\"1003\"><a:srgbClr val=\"123456\"/></a:fillRef>", u"#123456"},
      {u"<a:fillRef idx=\"2\"><a:schemeClr val=\"phClr\"/></a:fillRef>", u""},
      {u"<a:fillRef idx=\"9\"><a:schemeClr val=\"phClr\"/></a:fillRef>", u"#abcdef"},
      {u"<a:lnRef idx=\"0\"><a:srgbClr val=\"123456\"/></a:lnRef>", u""},
      // Line style 2 is a solid fill of "phClr" shaded to 95 %: the accent's red at lightness
      // 114 of 240 is 242, and the alpha 255 * 0.95 is 242 too.
      {u"<a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef>", u"#f20000f2"},
      // Line style 1 has no fill: the reference's own colour.
      {u"<a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef>", u"#FF0000"},
  };
  // The same placeholder goes into each case, so an empty result for "phClr" shows that it was
  // withheld on the way.
  for (const auto& c : cases) EXPECT_EQ(Color(c.XML, u"#abcdef"), String(c.Color)) << rtl::UTF16ToUTF8(c.XML);
  // Skipping references takes the node's own colour.
  EXPECT_EQ(Color(u"<a:fillRef idx=\"0\"><a:srgbClr val=\"123456\"/></a:fillRef>", u"", true), u"#123456");
}

// The names bg1, tx1, bg2 and tx2 stand for the theme's lt1, dk1, lt2 and dk2. A slot the theme
// lacks, here accent6, gives black.
TEST_F(ThemeColors, SchemeSlotsMappingsAndFallbacks) {
  struct {
    const char16_t *Name, *Color;
  } cases[] = {{u"accent1", u"#FF0000"}, {u"bg1", u"#FFFFFF"}, {u"tx2", u"#1F497D"}, {u"tx1", u"#000000"},
               {u"bg2", u"#EEECE1"},     {u"dk1", u"#000000"}, {u"accent6", u"#000000"}};
  for (const auto& c : cases) EXPECT_EQ(Doc.SchemeColor(c.Name), String(c.Color)) << rtl::UTF16ToUTF8(c.Name);
  // A mapping in the settings goes before the built-in one: bg1 now leads to lt2 instead of lt1.
  // The empty entry for accent1 is ignored. The change shows at once although bg1 was already
  // looked up above, so a result must not be kept across a change of parts.
  Doc.FSettingsPart = THtXMLNode::CreateWithTag(
      u"<w:settings><w:clrSchemeMapping w:bg1=\"light2\" w:t1=\"dark2\" w:accent1=\"\"/></w:settings>", nullptr);
  EXPECT_EQ(Doc.SchemeColor(u"bg1"), u"#EEECE1");
  EXPECT_EQ(Doc.SchemeColor(u"t1"), u"#1F497D");
  EXPECT_EQ(Doc.SchemeColor(u"accent1"), u"#FF0000");
  // Without a theme scheme names fall back to black, but a style reference still yields its own
  // explicit colour, even for an index that was a gradient.
  Doc.FThemePart.reset();
  EXPECT_EQ(Doc.SchemeColor(u"accent1"), u"#000000");
  EXPECT_EQ(Color(u"<a:fillRef idx=\"3\"><a:srgbClr val=\"123456\"/></a:fillRef>"), u"#123456");
}

// A theme font takes the latin typeface if there is one. The minor font has none, so its East
// Asian entry is used and not the cs one. Names that are no theme reference pass unchanged, and
// without a theme so does the reference itself.
TEST_F(ThemeColors, ThemeFonts) {
  EXPECT_EQ(Doc.ThemeFont(u"+mn-lt"), u"MS Mincho");
  EXPECT_EQ(Doc.ThemeFont(u"minorHAnsi"), u"MS Mincho");
  EXPECT_EQ(Doc.ThemeFont(u"+mj-lt"), u"Cambria");
  EXPECT_EQ(Doc.ThemeFont(u"majorHAnsi"), u"Cambria");
  EXPECT_EQ(Doc.ThemeFont(u"Arial"), u"Arial");
  Doc.FThemePart.reset();
  EXPECT_EQ(Doc.ThemeFont(u"+mn-lt"), u"+mn-lt");
}

TEST(ColorTransforms, TintShadeSaturation) {
  struct {
    String (*Routine)(const String&, double);
    const char16_t* Color;
    double Factor;
    const char16_t* Result;
  } cases[] = {
      {TintColor, u"#ffffff", 0.3, u"#ffffff"},
      // A grey of lightness 218 tinted by 0.8 reaches 247.6 and is capped at white.
      {XLSXTintColor, u"#e8e8e8", 0.8, u"#ffffff"},
      // Lightness 218 halved is 109: grey 116.
      {XLSXTintColor, u"#e8e8e8", -0.5, u"#747474"},
      {TintColor, u"#e8e8e8", -0.5, u"#747474"},
      {ShadeColor, u"#ff0000", 1.0, u"#ff0000"},
      {ShadeColor, u"#ff000080", 1.0, u"#ff000080"},
      {ShadeColor, u"#ff0000", 0.5, u"#80000080"},
      {SaturateColor, u"#ff0000", 2.0, u"#ff0000"},
      // No saturation left: grey at the lightness 120 of 240.
      {SaturateColor, u"#ff0000", 0.0, u"#808080"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Routine(c.Color, c.Factor), String(c.Result)) << rtl::UTF16ToUTF8(c.Color);
}

// The two directions use different scales. RGBtoHSL gives whole numbers with saturation and
// lightness up to 240, so pure red has lightness 120; HSLtoRGB takes those two as fractions of 1.
// Its output can't be passed back without dividing first.
TEST(ColorTransforms, HSLScales) {
  double h, s, l;
  RGBtoHSL(0xFF0000, h, s, l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 240);
  EXPECT_EQ(l, 120);
  RGBtoHSL(0x0000FF, h, s, l);
  EXPECT_EQ(h, 159);  // 239 * 2/3 = 159.33
  EXPECT_EQ(HSLtoRGB(0, 1, 0.5), 0xFF0000u);
  EXPECT_EQ(HSLtoRGB(0, 0, 0.5), 0x808080u);
}

// The factor weighs the first value and the rest of 1 the second: half of 200 and half of 100 is
// 150. The result is rounded, 63.75 to 64, and is not clamped when the factor exceeds 1.
TEST(ColorTransforms, BlendComponentWrapsToAByte) {
  float half = 0.5f, quarter = 0.25f, two = 2.0f;
  EXPECT_EQ(BlendComponent(half, 200, 100), 150);
  EXPECT_EQ(BlendComponent(quarter, 255, 0), 64);
  EXPECT_EQ(BlendComponent(two, 200, 0), 144);  // 400 modulo 256
}

// The angle is in 60000ths of a degree and is turned by 90, because CSS counts from upwards and
// the XML from left to right. So 5400000 is 90 and gives 180, while 16200000 is 270 and wraps from
// 360 to 0. A missing angle counts as 0.
TEST(FillRoutines, GradientAngleSourceRectAndMillimetres) {
  struct {
    const char16_t* XML;
    int32_t Angle;
  } angles[] = {{u"<a:gradFill><a:lin ang=\"5400000\"/></a:gradFill>", 180},
                {u"<a:gradFill><a:lin ang=\"16200000\"/></a:gradFill>", 0},
                {u"<a:gradFill><a:lin ang=\"0\"/></a:gradFill>", 90},
                {u"<a:gradFill><a:lin/></a:gradFill>", 90},
                {u"<a:gradFill/>", 90}};
  // The parsed node is a temporary that lives until the end of the full expression, so the raw
  // pointer is valid during the call but must not be stored.
  for (const auto& a : angles) EXPECT_EQ(GradientAngle(THtXMLNode::CreateWithTag(a.XML, nullptr).get()), a.Angle);

  // The rectangle starts with nonzero sides, so the zeros below prove that an unreadable top and a
  // missing bottom are overwritten. Values are thousandths of a percent: 10000 becomes 10.
  rtl::TRectF r(1, 2, 3, 4);
  EXPECT_TRUE(SourceRect(THtXMLNode::CreateWithTag(u"<a:blipFill><a:srcRect l=\"10000\" r=\"5000\" t=\"x\"/></a:blipFill>",
                                                   nullptr)
                             .get(),
                         r));
  EXPECT_EQ(r.Left, 10);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Right, 5);
  EXPECT_EQ(r.Bottom, 0);
  // With no side given the routine reports false and leaves the caller's rectangle as it was.
  rtl::TRectF kept(1, 2, 3, 4);
  EXPECT_FALSE(SourceRect(THtXMLNode::CreateWithTag(u"<a:blipFill><a:srcRect/></a:blipFill>", nullptr).get(), kept));
  EXPECT_EQ(kept.Left, 1);
  EXPECT_EQ(kept.Bottom, 4);

  // At 96 pixels per inch of 25.4 mm, 210 mm is 793.7 and 297 mm is 1122.5 pixels; both are
  // rounded to the nearest, not cut off.
  EXPECT_EQ(MMtoPixels(210), 794);
  EXPECT_EQ(MMtoPixels(297), 1123);
}

}  // namespace
}  // namespace qv
