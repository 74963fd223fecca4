/*
 * Works out the colour tables of charts from small pieces of markup and compares them with colours
 * computed here. The palette tests parse a chart, run CalcColors on it directly without drawing,
 * and read the two tables it leaves in the processor. Expected values come from Turned, which
 * moves a start colour in HSB space, so the rounding of that conversion is part of what is
 * expected. The last two tests need no chart: they cover the rgba text and the unique ids.
 */
#include "office/charts/chart_colors.h"

#include <gtest/gtest.h>

#include <set>

#include "chart_test_support.h"
#include "foundation/geometry_colour.h"
#include "markup/colour_values.h"
#include "rtl/numbers.h"

namespace qv {
namespace {

using qvtest::ParsedChart;
using qvtest::U8;

// HueStep is only the fallback: a hue_step in the markup wins over it, as the palettes with 40, 20
// and 0 below show. The processor is returned because it holds both tables.
std::unique_ptr<THtChartProcessor> Colours(const String& Palettes, int32_t HueStep) {
  auto p = ParsedChart(u"<chart>" + Palettes + u"</chart>");
  CalcColors(*p, HueStep);
  return p;
}

// The top byte of Colour is put back by the OR, so the turned colour keeps the alpha of its start
// colour.
uint32_t Turned(uint32_t Colour, double Degrees, double MoreSaturation = 0) {
  THSBColor v = ColorToHSB(Colour);
  return HSBToColor(v.Hue + Degrees, v.Saturation + MoreSaturation, v.Brightness) | (Colour & 0xFF000000u);
}

TEST(ChartColors, DefaultTable) {
  auto p = Colours(u"", 30);
  ASSERT_EQ(p->ccolors.size(), 50u);
  ASSERT_EQ(p->ccolors2.size(), 50u);
  EXPECT_EQ(p->ccolors[0], 0xFFE07070u);
  // The start colour has hue 0, so step 12 lands on exactly 360 and is still not wrapped; step 13
  // would be 390 and becomes 80.
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(p->ccolors[size_t(i)], Turned(0xFFE07070u, 30.0 * i)) << i;
  // Past 360 the hue goes back 310 degrees and the saturation rises by 15.
  EXPECT_EQ(p->ccolors[13], Turned(0xFFE07070u, 80, 15));
  EXPECT_EQ(p->ccolors[14], Turned(0xFFE07070u, 110, 15));
  EXPECT_EQ(p->ccolors[49], 0u);
  // Lookups wrap at the table size less one: 49 gives entry 0, 50 gives entry 1 and -1 gives entry
  // 48. The unfilled last entry is therefore not handed out.
  EXPECT_EQ(GetColor(*p, 49), p->ccolors[0]);
  EXPECT_EQ(GetColor(*p, 50), p->ccolors[1]);
  EXPECT_EQ(GetColor(*p, -1), p->ccolors[48]);
  EXPECT_EQ(p->ccolors, p->ccolors2);
  for (int i = 1; i < 49; ++i) EXPECT_EQ(p->ccolors[size_t(i)] >> 24, 0xFFu) << i;
  // One series steps by 10.
  auto one = Colours(u"", 10);
  EXPECT_EQ(one->ccolors[3], Turned(0xFFE07070u, 30));
}

TEST(ChartColors, GivenColoursRepeatTurned) {
  auto p = Colours(u"<colors hue_step=\"40\"><color>#102030</color><c>red</c><color>rgb(0,0,255)</color></colors>", 30);
  const uint32_t given[3] = {ParseColor(u"#102030"), ParseColor(u"red"), ParseColor(u"rgb(0,0,255)")};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(p->ccolors[size_t(k)], given[k]) << k;
  // Each round through the three given colours adds one step: entry 3 is the first colour turned
  // by 40, entry 6 the same colour turned by 80.
  EXPECT_EQ(p->ccolors[3], Turned(given[0], 40));
  EXPECT_EQ(p->ccolors[4], Turned(given[1], 40));
  EXPECT_EQ(p->ccolors[6], Turned(given[0], 80));
  EXPECT_EQ(p->ccolors2[6], p->ccolors[6]);
  // A step of 0 repeats the start colour; a negative one never wraps.
  auto zero = Colours(u"<colors start=\"#336699\" hue_step=\"0\"/>", 30);
  EXPECT_EQ(zero->ccolors[0], 0xFF336699u);
  // Compared with a turn of 0 and not with the literal, because the trip through HSB and back may
  // round; entry 0 is stored as given.
  for (int i = 1; i < 49; ++i) EXPECT_EQ(zero->ccolors[size_t(i)], Turned(0xFF336699u, 0)) << i;
  auto neg = Colours(u"<colors hue_step=\"-30\"/>", 30);
  EXPECT_EQ(neg->ccolors[13], Turned(0xFFE07070u, -390));
  // The given saturation step.
  auto sat = Colours(u"<colors saturation_step=\"5\"/>", 30);
  EXPECT_EQ(sat->ccolors[13], Turned(0xFFE07070u, 80, 5));
}

TEST(ChartColors, ManyGivenColoursGrowTheTables) {
  String children;
  // Sixty different blues. Below 16 the hex text has one digit and needs the extra zero to make
  // six: 5 gives #000005, 59 gives #00003B.
  for (int i = 0; i < 60; ++i) children += u"<color>#0000" + String(i < 16 ? u"0" : u"") + rtl::IntToHex(uint64_t(i), 1) + u"</color>";
  auto p = Colours(u"<colors>" + children + u"</colors>", 30);
  ASSERT_EQ(p->ccolors.size(), 60u);
  ASSERT_EQ(p->ccolors2.size(), 60u);
  EXPECT_EQ(p->ccolors[59], 0xFF00003Bu);
  std::set<uint32_t> seen;
  // 200 lookups go round the 60 entries more than three times, wrapping at 59, so the last given
  // colour does not turn up.
  for (int i = 0; i < 200; ++i) seen.insert(GetColor(*p, i));
  EXPECT_EQ(seen.size(), 59u);
  EXPECT_EQ(seen.count(p->ccolors[59]), 0u);
}

TEST(ChartColors, SecondTable) {
  // Without its own step the second table takes the first table's.
  auto p = Colours(u"<colors hue_step=\"20\"/><colors2 start=\"#204060\"/>", 30);
  EXPECT_EQ(p->ccolors[1], Turned(0xFFE07070u, 20));
  EXPECT_EQ(p->ccolors2[0], 0xFF204060u);
  EXPECT_EQ(p->ccolors2[1], Turned(0xFF204060u, 20));
  EXPECT_EQ(p->ccolors2[2], Turned(0xFF204060u, 40));
  EXPECT_NE(p->ccolors2[49], 0u);  // the second table is filled to its end
  // Its own step and colours; the colours take the first places.
  p = Colours(u"<colors2 hue_step=\"45\"><color>#010203</color></colors2>", 30);
  EXPECT_EQ(p->ccolors2[0], 0xFF010203u);
  // Here the given colour is not turned: entry 1 is the default start colour one step on, as if
  // entry 0 had held it.
  EXPECT_EQ(p->ccolors2[1], Turned(0xFFE07070u, 45));
  EXPECT_EQ(GetColor2(*p, 49), p->ccolors2[0]);
  // A step that is given but no integer ends the drawing.
  EXPECT_THROW(Colours(u"<colors hue_step=\"ten\"/>", 30), rtl::EConvertError);
  EXPECT_THROW(Colours(u"<colors2 saturation_step=\"1.5\"/>", 30), rtl::EConvertError);
}

TEST(ChartColors, ColorToRGBAIgnoresTheColoursAlpha) {
  EXPECT_EQ(U8(ColorToRGBA(0x80102030, 0.16f)), "rgba(16,32,48,0.16)");
  EXPECT_EQ(U8(ColorToRGBA(0xFF3366CC, 0.64f)), "rgba(51,102,204,0.64)");
  EXPECT_EQ(U8(ColorToRGBA(0x003366CC, 1.0f)), "rgba(51,102,204,1)");
  EXPECT_EQ(U8(ColorToRGBA(0xFFFFFFFF, 0.5f)), "rgba(255,255,255,0.5)");
  // The opacity is written with at most two decimals and no trailing zeros.
  EXPECT_EQ(U8(ColorToRGBA(0xFF000000, 0.123f)), "rgba(0,0,0,0.12)");
}

TEST(ChartColors, NewUniqueId) {
  String a = NewUniqueId(), b = NewUniqueId();
  // 32 upper-case hex digits between braces, without dashes.
  ASSERT_EQ(a.size(), 34u);
  EXPECT_EQ(a.front(), u'{');
  EXPECT_EQ(a.back(), u'}');
  for (size_t i = 1; i < 33; ++i) EXPECT_TRUE((a[i] >= u'0' && a[i] <= u'9') || (a[i] >= u'A' && a[i] <= u'F')) << U8(a);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace qv
