// Numbering definitions: marker rules, formats, level overrides, counters shared by numberings
// of one abstract definition, marker texts, and the bounds on levels and start values.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_numbering.h"

using namespace qv;
using docxfix::Level;

namespace {

std::string Abstract(int Id, const std::string& Levels) {
  return "<w:abstractNum w:abstractNumId=\"" + std::to_string(Id) + "\">" + Levels + "</w:abstractNum>";
}

std::string Num(int Id, int AbstractId, const std::string& Inner = std::string()) {
  return "<w:num w:numId=\"" + std::to_string(Id) + "\"><w:abstractNumId w:val=\"" + std::to_string(AbstractId) + "\"/>" + Inner +
         "</w:num>";
}

std::string Start(const std::string& V) { return "<w:start w:val=\"" + V + "\"/>"; }

}  // namespace

TEST(DOCXNumbering, MarkerRulesOfNumberedLevels) {
  auto d = docxfix::LoadNumbered(docxfix::Item("5", 0, "a"),
                                 Abstract(0, Level(0, "decimal", "%1.") + Level(1, "lowerRoman", "(%2)") + Level(2, "bullet", "o") +
                                                 Level(3, "upperLetter", "") + Level(4, "decimal", "Step") + Level(5, "none", "%6")) +
                                     Num(5, 0));
  d->AsHTML();
  const String css = d->GetCSS();
  for (const char16_t* rule : {u".lfm5_0 li::marker {content:counter(list-item, decimal) \".  \"}",
                               u".lfm5_1 li::marker {content:\"(\" counter(list-item, lower-roman) \")  \"}",
                               u".lfm5_3 li::marker {content:\" \"}",
                               // A level text without its own placeholder shows as it stands.
                               u".lfm5_4 li::marker {content:\"Step  \"}"})
    EXPECT_NE(css.find(rule), String::npos) << rtl::UTF16ToUTF8(rule) << "\n" << rtl::UTF16ToUTF8(css);
  // Bullet and unnumbered levels have no rule.
  EXPECT_EQ(css.find(u".lfm5_2"), String::npos);
  EXPECT_EQ(css.find(u".lfm5_5"), String::npos);
  TDOCXNumbering* n = d->GetNumbering(5);
  EXPECT_EQ(n->Format[0], lstDecimal);
  EXPECT_EQ(n->Format[1], lstLowerRoman);
  EXPECT_EQ(n->Format[2], lstCircle);
  EXPECT_EQ(n->Format[5], lstNone);
  EXPECT_EQ(n->Start[0], 1);
  EXPECT_EQ(n->Counter(0), 1);  // the paragraph's item
  EXPECT_EQ(d->GetNumbering(5), n);
}

TEST(DOCXNumbering, EnclosingPlaceholdersShowTheEnclosingNumber) {
  auto d = docxfix::LoadNumbered(docxfix::Item("5", 0, "a") + docxfix::Item("5", 1, "b") + docxfix::Item("5", 0, "c") +
                                     docxfix::Item("5", 1, "d") + docxfix::Item("5", 1, "e"),
                                 Abstract(0, Level(0, "upperRoman", "%1.") + Level(1, "decimal", "%1.%2.")) + Num(5, 0));
  const String html = d->AsHTML();
  const String css = d->GetCSS();
  EXPECT_NE(css.find(u".lfm5_1_1 li::marker {content:\"I.\" counter(list-item, decimal) \".  \"}"), String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_NE(css.find(u".lfm5_1_2 li::marker {content:\"II.\" counter(list-item, decimal) \".  \"}"), String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_EQ(css.find(u".lfm5_1 li::marker"), String::npos) << rtl::UTF16ToUTF8(css);
  EXPECT_NE(html.find(u"<ol start=\"1\" class=\"lfm5_1_2\""), String::npos) << rtl::UTF16ToUTF8(html);
}

TEST(DOCXNumbering, NumberingsOfOneDefinitionShareTheirCounters) {
  auto d = docxfix::LoadNumbered(docxfix::Plain("x"),
                                 Abstract(7, Level(0, "decimal", "%1.") + Level(1, "decimal", "%2)") + Level(2, "bullet", "")) +
                                     Num(1, 7) + Num(2, 7) + Num(3, 7) + Abstract(8, Level(0, "decimal", "%1.")) + Num(4, 8));
  d->AsHTML();
  TDOCXNumbering* a = d->GetNumbering(1);
  a->Advance(0);
  a->Advance(0);
  a->Advance(1);
  // The second starts from the first's counts.
  TDOCXNumbering* b = d->GetNumbering(2);
  EXPECT_EQ(b->AbstractNumId, 7);
  EXPECT_EQ(b->Counter(0), 2);
  EXPECT_EQ(b->Counter(1), 1);
  // A count on a numbered level reaches both, and resets the deeper levels of both.
  b->Advance(0);
  EXPECT_EQ(a->Counter(0), 3);
  EXPECT_EQ(a->Counter(1), 0);
  EXPECT_EQ(b->Counter(1), 0);
  // A bullet level counts for itself only.
  b->Advance(2);
  EXPECT_EQ(b->Counter(2), 1);
  EXPECT_EQ(a->Counter(2), 0);
  // One made later copies the first one's counts; another definition is not touched.
  TDOCXNumbering* c = d->GetNumbering(3);
  EXPECT_EQ(c->Counter(0), 3);
  TDOCXNumbering* other = d->GetNumbering(4);
  other->Advance(0);
  EXPECT_EQ(other->Counter(0), 1);
  EXPECT_EQ(a->Counter(0), 3);
  // An id the part does not define is a numbering without levels, made once.
  TDOCXNumbering* missing = d->GetNumbering(99);
  EXPECT_EQ(missing->Num, nullptr);
  EXPECT_EQ(missing->Format[0], lstCircle);
  EXPECT_EQ(d->GetNumbering(99), missing);
}

TEST(DOCXNumbering, MarkerTexts) {
  auto d = docxfix::LoadNumbered(docxfix::Plain("x"),
                                 Abstract(0, Level(0, "lowerLetter", "%1)", Start("27")) + Level(1, "decimal", "%1.%2.") +
                                                 Level(2, "bullet", "") + Level(3, "bullet", "-") + Level(4, "upperLetter", "&lt;%5&gt;&amp;") +
                                                 Level(5, "decimal", "%12")) +
                                     Num(1, 0));
  d->AsHTML();
  TDOCXNumbering* n = d->GetNumbering(1);
  n->Advance(0);
  n->Advance(1);
  n->Advance(1);
  EXPECT_EQ(n->MarkerText(0), u"{) ");  // the character after "z"
  EXPECT_EQ(n->MarkerText(1), u"{.2. ");
  EXPECT_EQ(n->MarkerText(2), u"&#9679; ");
  EXPECT_EQ(n->MarkerText(3), u"- ");
  // Text from the file is HTML text; a level not yet counted shows 1.
  EXPECT_EQ(n->MarkerText(4), u"&lt;A&gt;&amp; ");
  // Below the tenth level a placeholder has one digit: the first level's number, then "2".
  EXPECT_EQ(n->MarkerText(5), u"{2 ");
  EXPECT_EQ(n->MarkerText(25), u"");
}

TEST(DOCXNumbering, LevelTextsCannotLeaveTheirRule) {
  // The rules of a numbering are written when its first paragraph is.
  auto d = docxfix::LoadNumbered(docxfix::Item("1", 0, "x"),
                                 Abstract(0, Level(0, "decimal", "%1&quot;}&lt;/style&gt;\\&#10;")) + Num(1, 0));
  d->AsHTML();
  const String css = d->GetCSS();
  EXPECT_NE(css.find(u".lfm1_0 li::marker {content:counter(list-item, decimal) \"\\\"\\7D \\3C /style>\\\\\\A   \"}"), String::npos)
      << rtl::UTF16ToUTF8(css);
  EXPECT_EQ(CSSStringText(u"a\"b\\c<{}\td"), u"a\\\"b\\\\c\\3C \\7B \\7D \\9 d");
}

TEST(DOCXNumbering, LevelOverridesLevelBoundsAndStartValues) {
  auto d = docxfix::LoadNumbered(
      docxfix::Plain("x"),
      Abstract(0, Level(0, "decimal", "%1.", Start("-2147483648")) + Level(1, "decimal", "%2.", Start("2147483647")) +
                      Level(2, "decimal", "%3.", Start("2147483648")) + Level(3, "decimal", "%4.", Start("x")) +
                      Level(25, "decimal", "%26.") + Level(-1, "decimal", "%0.")) +
          Num(1, 0, "<w:lvlOverride w:ilvl=\"1\"><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%2:\"/></w:lvl></w:lvlOverride>"
                    "<w:lvlOverride w:ilvl=\"3\"><w:startOverride w:val=\"9\"/></w:lvlOverride>"));
  d->AsHTML();
  TDOCXNumbering* n = d->GetNumbering(1);
  EXPECT_EQ(n->Start[0], -2147483648LL);
  EXPECT_EQ(n->Counter(0), -2147483649LL);
  // The override's level replaces the definition's, start included; a start override is not read.
  EXPECT_EQ(n->Format[1], lstUpperRoman);
  EXPECT_EQ(n->LevelText[1], u"%2:");
  EXPECT_EQ(n->Start[1], 1);
  EXPECT_EQ(n->Start[2], 1);  // beyond 32 bits: not a number
  EXPECT_EQ(n->Start[3], 1);
  n->Advance(0);
  EXPECT_EQ(n->Counter(0), -2147483648LL);
  const String css = d->GetCSS();
  EXPECT_NE(css.find(u".lfm1_1 li::marker {content:counter(list-item, upper-roman) \":  \"}"), String::npos) << rtl::UTF16ToUTF8(css);
  // Levels outside 0 to 20 are ignored.
  EXPECT_EQ(css.find(u".lfm1_25"), String::npos);
  EXPECT_EQ(css.find(u"%0."), String::npos);
}

TEST(DOCXNumbering, CountersBeyondThirtyTwoBits) {
  auto d = docxfix::LoadNumbered(docxfix::Item("1", 0, "a") + docxfix::Item("1", 0, "b") + docxfix::Item("1", 0, "c"),
                                 Abstract(0, Level(0, "decimal", "%1.", Start("2147483647"))) + Num(1, 0));
  const String html = d->AsHTML();
  EXPECT_NE(html.find(u"<ol start=\"2147483647\""), String::npos) << rtl::UTF16ToUTF8(html);
  EXPECT_EQ(d->GetNumbering(1)->Counter(0), 2147483649LL);
  EXPECT_EQ(d->GetNumbering(1)->MarkerText(0), u"2147483649. ");
}

TEST(DOCXNumbering, PopFromAnEmptyStackRaises) {
  TDOCXDocument d;
  EXPECT_THROW(d.PopList(), rtl::Exception);
  TDOCXNumbering* n = d.GetNumbering(1);
  d.PushList(n, 3);
  const TDOCXListEntry e = d.PopList();
  EXPECT_EQ(e.Item, n);
  EXPECT_EQ(e.Level, 3);
  try {
    d.PopList();
    FAIL();
  } catch (const rtl::Exception& E) {
    EXPECT_STREQ(E.what(), "Pop from empty DOCX list stack");
  }
}
