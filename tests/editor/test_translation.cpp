// The lookup of interface texts in a translation table of the process's code page.
#include <gtest/gtest.h>

#include "editor/translation.h"
#include "rtl/codepage.h"

using namespace qv;

namespace {

class TranslationTest : public testing::Test {
 protected:
  void TearDown() override { FreeTranslationTables(); }
  void LoadGerman() {
    RegisterTranslationTable(rtl::DefaultSystemCodePage,
                             new THtXMLNode(u"<t><i name=\"footnote text:\" value=\"Fu\u00DFnotentext:\"/>"
                                            u"<i name=\"edit footnote\"/><i value=\"nameless\"/></t>"));
  }
};

}  // namespace

TEST_F(TranslationTest, WithoutATableTextsComeBackUnchanged) {
  EXPECT_EQ(TranslateText(u"Edit footnote"), u"Edit footnote");
  EXPECT_EQ(GetTranslationTable(rtl::DefaultSystemCodePage), nullptr);
}

TEST_F(TranslationTest, TheKeyIsLowerCasedAndAMissingValueKeepsTheText) {
  LoadGerman();
  ASSERT_NE(GetTranslationTable(rtl::DefaultSystemCodePage), nullptr);
  EXPECT_EQ(TranslateText(u"Footnote text:"), u"Fu\u00DFnotentext:");
  EXPECT_EQ(TranslateText(u"FOOTNOTE TEXT:"), u"Fu\u00DFnotentext:");
  // A matching entry without "value" never blanks a caption.
  EXPECT_EQ(TranslateText(u"Edit footnote"), u"Edit footnote");
  EXPECT_EQ(TranslateText(u"Unknown"), u"Unknown");
  // An empty text does not match an entry without a name.
  EXPECT_EQ(TranslateText(u""), u"");
  // Another code page has no table.
  EXPECT_EQ(GetTranslationTable(65001), nullptr);
}

TEST_F(TranslationTest, FreeingTwiceIsHarmless) {
  LoadGerman();
  FreeTranslationTables();
  EXPECT_EQ(TranslationTable, nullptr);
  FreeTranslationTables();
  EXPECT_EQ(TranslateText(u"Footnote text:"), u"Footnote text:");
}
