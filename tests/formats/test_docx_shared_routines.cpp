// The routines the word-processing converters share: lengths, the tag-order error, the encoding
// switch, border colours, and the writers of font families and style class names from file data.
#include <gtest/gtest.h>

#include "formats/word/docx_shared_routines.h"
#include "markup/xml_node.h"
#include "rtl/exceptions.h"

using namespace qv;

// A trailing f counts 65536ths: 32768 / 65536 = 0.5. ParseVMLNumber throws on text that is no
// number, with or without the f, while both length functions return 0 for it. Points become pixels
// by 96 / 72, so 9pt is 12.
TEST(DOCXSharedRoutines, Lengths) {
  EXPECT_FLOAT_EQ(ParseVMLNumber(u"32768f"), 0.5f);
  EXPECT_FLOAT_EQ(ParseVMLNumber(u"-65536f"), -1.0f);
  EXPECT_FLOAT_EQ(ParseVMLNumber(u"0.25"), 0.25f);
  EXPECT_THROW(ParseVMLNumber(u"abcf"), rtl::EConvertError);
  EXPECT_THROW(ParseVMLNumber(u"x"), rtl::EConvertError);
  EXPECT_FLOAT_EQ(LengthToPixels(u"9pt"), 12.0f);
  EXPECT_FLOAT_EQ(LengthToPixels(u"12"), 12.0f);
  EXPECT_FLOAT_EQ(LengthToPixels(u"wide"), 0.0f);
  // Here a number without a unit is in twips, 1440 / 15 = 96, whereas LengthToPixels takes a bare
  // 12 as pixels.
  EXPECT_EQ(LengthToPixelsRound(u"1440"), 96);
  EXPECT_EQ(LengthToPixelsRound(u"10.5pt"), 14);
  EXPECT_EQ(LengthToPixelsRound(u"wide"), 0);
}

// A colour of 0 means unset and becomes opaque black. An index beyond the four sides gives black
// as well and must not read past the array.
TEST(DOCXSharedRoutines, BorderSideColor) {
  const uint32_t colors[4] = {0xFF112233u, 0, 0xFF445566u, 0};
  EXPECT_EQ(BorderSideColor(colors, 0), 0xFF112233u);
  EXPECT_EQ(BorderSideColor(colors, 1), 0xFF000000u);
  EXPECT_EQ(BorderSideColor(colors, 2), 0xFF445566u);
  EXPECT_EQ(BorderSideColor(colors, 7), 0xFF000000u);
}

TEST(DOCXSharedRoutines, TagOrderErrorNamesBothTagsAndPositionZero) {
  THtmlParser parser(String(u"<w:r></w:p>"), true);
  parser.SetCaseSensitive(true);
  ASSERT_TRUE(parser.NextItem());
  // The second item is the end tag /w:p. The parser has to stand on it, because the message takes
  // the found name from there.
  ASSERT_TRUE(parser.NextItem());
  THtXMLNode open(u"w:r", u"", nullptr);
  try {
    RaiseTagOrderError(open, parser);
    FAIL() << "no exception";
  } catch (const EHtXML& e) {
    // The end tag starts at offset 5, after <w:r>, yet the message text always expected here says
    // position 0.
    EXPECT_STREQ(e.what(), "Tag order error: /w:r expected, /w:p found at position 0");
  }
}

TEST(DOCXSharedRoutines, OnlyAUTF8DeclarationSwitchesTheParser) {
  struct {
    const char16_t* Declaration;
    bool Switches;
  } cases[] = {{u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true},
               {u"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", true},
               {u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", false}};
  for (const auto& c : cases) {
    THtmlParser parser(String(c.Declaration), true);
    ASSERT_TRUE(parser.NextItem());
    // The parser must stand on the declaration when ApplyUTF8Declaration is called.
    ASSERT_EQ(parser.TagType, htDirective);
    ApplyUTF8Declaration(parser);
    EXPECT_EQ(parser.Encoding == heUTF8, c.Switches) << rtl::UTF16ToUTF8(c.Declaration);
  }
}

TEST(DOCXSharedRoutines, FontFamilyIsAClosedCSSString) {
  EXPECT_EQ(CSSFontFamily(u"Wingdings"), u"'Wingdings'");
  EXPECT_EQ(CSSFontFamily(u"Times New Roman"), u"'Times New Roman'");
  // Nothing of the name can end the string, the declaration, the attribute or the element.
  const String hostile = CSSFontFamily(u"a'\"\\<>&\n;}b");
  // An escape is a backslash, the character's hex code and a space. The space ends the code, so a
  // following letter or digit is not read as part of it. The ; and } stay, as they have no meaning
  // inside a quoted string.
  EXPECT_EQ(hostile, u"'a\\27 \\22 \\5c \\3c \\3e \\26 \\a ;}b'");
  for (Char c : hostile.substr(1, hostile.size() - 2)) {
    EXPECT_NE(c, u'\'');
    EXPECT_NE(c, u'"');
    EXPECT_NE(c, u'<');
    EXPECT_GE(c, 0x20);
  }
}

// A space becomes an underscore, and other characters outside letters, digits, - and _ become an
// underscore with their hex code: { is 7B, so x{y} gives s_x_7By_7D.
TEST(DOCXSharedRoutines, StyleClassNameKeepsOnlyNameCharacters) {
  struct {
    const char16_t *Id, *Class;
  } cases[] = {{u"Heading1", u"s_Heading1"},
               {u"my-style_2", u"s_my-style_2"},
               {u"Body Text", u"s_Body_Text"},
               {u"a\"b", u"s_a_22b"},
               {u"x{y}", u"s_x_7By_7D"},
               {u"\u00e4", u"s__E4"},
               {u"", u"s_"}};
  for (const auto& c : cases) EXPECT_EQ(StyleClassName(c.Id), c.Class) << rtl::UTF16ToUTF8(c.Id);
}
