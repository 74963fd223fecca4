/*
 * Checks the conversion between colour texts and 32-bit values that hold alpha in the top byte,
 * then red, green and blue. Parsing is tried with special words, names, hexadecimal forms, rgba()
 * and system colours, where the result 1 stands for a text that is no colour. System colours are
 * resolved through a replaceable theme function, which is shared state that a test must put back.
 * The writers are checked by round trip, and oversized texts must still give a defined answer.
 */
#include "markup/colour_values.h"

#include <gtest/gtest.h>

#include "markup/string_scanner.h"

namespace qv {
namespace {

TEST(ColourValues, ParseColor) {
  struct Case { const char16_t* text; uint32_t colour; };
  // Short hexadecimal forms double each digit and the last pair is alpha, so "#f008" reads as ff,
  // 00, 00, 88 and gives 0x88FF0000. In rgba() an alpha of 0.5 becomes 0x80 and 0.25 becomes 0x40;
  // with three plain numbers and no alpha it is 0. The component 256 shifted by 16 is 0x01000000,
  // a bit the opaque alpha has already set, so the expected value is 0xFF000000.
  const Case cases[] = {
      {u"", 0xFF000000},
      {u"transparent", 0x00FFFFFF},
      {u"none", 0x1FFFFFFF},
      {u"Transparent", 1},  // special words are exact; it is no name either
      {u"red", 0xFFFF0000},
      {u"RED", 0xFFFF0000},
      {u"indianred", 0xFFCD5C5C},
      {u"grey", 0xFF808080},
      {u"darkgrey", 1},
      {u"rebeccapurple", 1},
      {u"#F00", 0xFFFF0000},
      {u"#f008", 0x88FF0000},
      {u"#ff000080", 0x80FF0000},
      {u"#Ff8000", 0xFFFF8000},
      {u"#ff80001", 0xFFFF8000},    // a seventh digit is ignored
      {u"#ff00008012", 0x80FF0000},  // digits past the eighth are ignored
      {u"#12345", 1},
      {u"#ggg", 1},
      {u"#", 1},
      {u"#12", 1},
      {u"ff8000", 0xFFFF8000},  // bare hexadecimal
      {u"abc", 0xFFAABBCC},
      {u"rgb(1,2,3)", 1},
      {u"rgba(255,0,0,0.5)", 0x80FF0000},
      {u"rgba(255,0,0)", 0x00FF0000},
      {u"rgba(1, 2, 3, 1)", 0xFF010203},
      {u"rgba(red,1)", 0xFFFF0000},
      {u"rgba( blue , 0.25)", 0x400000FF},
      {u"rgba(256,0,0,1)", 0xFF000000 | (256u << 16)},  // components are not clamped
      {u"rgba(", 0x00000000},
      {u"ButtonFace", 0xFFDDDDDD},
      {u"window", 0xFFFFFFFF},
      {u"WindowText", 0xFF000000},
      {u"highlight", 0xFFAAAAFF},
      {u"infobk", 0xFFFFFFAA},
      {u"nonsense", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text), c.colour) << rtl::UTF16ToUTF8(c.text);
}

TEST(ColourValues, ParseColorEx) {
  struct Case { const char16_t* text; uint32_t colour; int32_t system; };
  // This variant accepts less than ParseColor: "#f008" and rgba() give 1, yet the bare "f008" is
  // still read with its alpha. The third column is 1 just for names of system colours.
  const Case cases[] = {
      {u"ButtonFace", 0xFFDDDDDD, 1}, {u"red", 0xFFFF0000, 0},         {u"#f008", 1, 0},
      {u"#f00", 0xFFFF0000, 0},       {u"#ff000080", 0x80FF0000, 0},   {u"f008", 0x88FF0000, 0},
      {u"rgba(1,2,3,1)", 1, 0},       {u"", 0xFF000000, 0},            {u"menutext", 0xFF000000, 1},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that leaves the output unset fails the
    // comparison.
    int32_t sys = 7;
    EXPECT_EQ(ParseColorEx(c.text, sys), c.colour) << rtl::UTF16ToUTF8(c.text);
    EXPECT_EQ(sys, c.system) << rtl::UTF16ToUTF8(c.text);
  }
}

TEST(ColourValues, Lookups) {
  EXPECT_EQ(ColorFromName(u"AliceBlue"), 0xFFF0F8FFu);
  // The two tables are separate: a system name is not found among the named colours, nor a named
  // one among the system colours. Both lookups answer 0 for a missing name, unlike ParseColor,
  // which answers 1.
  EXPECT_EQ(ColorFromName(u"window"), 0u);
  EXPECT_EQ(ColorFromName(u""), 0u);
  EXPECT_EQ(SystemColorFromName(u"red"), 0u);
  EXPECT_EQ(SystemColorFromName(u"C3DFACE"), 0xFFDDDDDDu);
  EXPECT_EQ(NamedColors().size(), 142u);
  ASSERT_EQ(SystemColors().size(), 42u);
  // Strictly rising names also rule out duplicates.
  for (size_t i = 1; i < SystemColors().size(); ++i) EXPECT_LT(SystemColors()[i - 1].Name, SystemColors()[i].Name);
  for (const TColorPair& c : NamedColors()) EXPECT_EQ(ColorFromName(c.Name), c.Value | 0xFF000000u);
}

// Index 5 is what ParseColor passes for "window", as the next test shows; ButtonFace arrives with
// another index and gets the second colour.
uint32_t DarkTheme(int32_t SysColor) { return SysColor == 5 ? 0xFF202020 : 0xFF0000FE; }

TEST(ColourValues, ThemeHook) {
  SetThemeColorProc(&DarkTheme);
  EXPECT_EQ(ParseColor(u"window"), 0xFF202020u);
  EXPECT_EQ(ParseColor(u"ButtonFace"), 0xFF0000FEu);
  // The hook outlives the test, so without this reset later lookups of system colours would still
  // get the dark values.
  SetThemeColorProc(nullptr);  // back to the default
  EXPECT_EQ(ParseColor(u"window"), 0xFFFFFFFFu);
  EXPECT_EQ(GetThemeColorProc(), &DefaultThemeColor);
}

TEST(ColourValues, Writers) {
  EXPECT_EQ(ColorToHTML(0xFFFF0000), u"#ff0000");
  // Alpha moves from the front of the value to the end of the text, and it is left out when it is
  // FF. ColorToHex drops it in both cases.
  EXPECT_EQ(ColorToHTML(0x80FF0000), u"#ff000080");
  EXPECT_EQ(ColorToHTML(0x00000000), u"#00000000");
  EXPECT_EQ(ColorToHex(0x12345678), u"345678");
  EXPECT_EQ(ColorToHex(0xFFABCDEF), u"abcdef");
  // One opaque and one translucent value cover both output lengths, six digits and eight.
  for (uint32_t c : {0xFF123456u, 0x7F00FF10u}) EXPECT_EQ(ParseColor(ColorToHTML(c)), c);
}

TEST(ColourValues, HostileTexts) {
  String nested;
  for (int i = 0; i < 200000; ++i) nested += u"rgba(";
  EXPECT_EQ(ParseColor(nested), 1u);  // nesting is bounded: no stack exhaustion, not a colour
  String longHex = u"#" + String(1 << 20, u'f');
  // Just the first eight of the 1048576 digits count, all f, hence opaque white.
  EXPECT_EQ(ParseColor(longHex), 0xFFFFFFFFu);
  String longName(1 << 20, u'x');
  EXPECT_EQ(ParseColor(longName), 1u);
}

}  // namespace
}  // namespace qv
