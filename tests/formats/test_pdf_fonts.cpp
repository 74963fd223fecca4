// PDF fonts: the standard widths of fonts without a Widths array, and a font's name, family and
// style from its BaseFont and FontDescriptor.
#include <gtest/gtest.h>

#include <vector>

#include "formats/pdf/pdf_fonts.h"

namespace qv {
namespace {

int32_t WidthAt(const String& BaseFont, int32_t Code) {
  std::vector<int32_t> W;
  int32_t First = 0, Last = 0;
  EXPECT_TRUE(SetStandardWidths(BaseFont, W, First, Last));
  EXPECT_EQ(First, 30);
  EXPECT_EQ(Last, 255);
  EXPECT_EQ(W.size(), 226u);
  return Code - First < int32_t(W.size()) ? W[Code - First] : -1;
}

TEST(PdfFontsTest, StandardWidthRows) {
  struct Row {
    const char16_t* Name;
    int32_t Space, A, EmDash, Ascent, Descent;
  } Rows[] = {
      {u"Helvetica", 278, 667, 1000, 905, -212},
      {u"Helvetica-Bold", 278, 722, 1000, 905, -212},
      {u"Helvetica-Oblique", 278, 667, 1000, 905, -212},
      {u"Helvetica-BoldOblique", 278, 722, 1000, 905, -212},
      {u"Times-Roman", 250, 722, 1000, 891, -216},
      {u"Times-Bold", 250, 722, 1000, 891, -216},
      {u"Times-Italic", 250, 611, 889, 891, -216},
      {u"Times-BoldItalic", 250, 667, 1000, 891, -216},
      {u"Arial", 278, 667, 1000, 905, -212},
      {u"Times", 250, 722, 1000, 891, -216},
      {u"Times-Oblique", 250, 611, 889, 891, -216},
      {u"Times-BoldOblique", 250, 667, 1000, 891, -216},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(std::string(R.Name, R.Name + String(R.Name).size()));
    EXPECT_EQ(WidthAt(R.Name, 32), R.Space);
    EXPECT_EQ(WidthAt(R.Name, 65), R.A);
    EXPECT_EQ(WidthAt(R.Name, 151), R.EmDash);
    EXPECT_EQ(WidthAt(R.Name, 30), R.Ascent);
    EXPECT_EQ(WidthAt(R.Name, 31), R.Descent);
    EXPECT_EQ(WidthAt(R.Name, 160), 0);
  }
}

TEST(PdfFontsTest, CourierIsFixedAndOtherNamesHaveNoTable) {
  std::vector<int32_t> W;
  int32_t First = 0, Last = 0;
  ASSERT_TRUE(SetStandardWidths(u"Courier", W, First, Last));
  for (int32_t V : W) EXPECT_EQ(V, 600);
  for (const char16_t* Name : {u"Symbol", u"helvetica", u"Helvetica-Narrow", u"Courier-Bold", u""}) {
    std::vector<int32_t> Kept{7};
    int32_t F = 3, L = 4;
    EXPECT_FALSE(SetStandardWidths(Name, Kept, F, L));
    EXPECT_EQ(Kept, std::vector<int32_t>{7});
    EXPECT_EQ(F, 3);
    EXPECT_EQ(L, 4);
  }
}

TEST(PdfFontsTest, NamesFamiliesAndStyles) {
  struct Case {
    const char16_t* Name;
    bool Program;
    int32_t Object;
    const char16_t* FontName;
    const char16_t* Family;
    bool Bold, Italic;
  } Cases[] = {
      {u"Arial,BoldItalic", false, 1, u"Arial", u"Arial", true, true},
      {u"Arial,Bold", false, 1, u"Arial", u"Arial", true, false},
      {u"Arial, Italic", false, 1, u"Arial", u"Arial", false, true},
      {u"Helvetica-Bold", false, 1, u"Helvetica", u"Arial", true, false},
      {u"Arial-BoldMT", false, 1, u"Arial", u"Arial", true, false},
      {u"ArialMT", false, 1, u"ArialMT", u"Arial", false, false},
      {u"Times-Roman", false, 1, u"Times Roman", u"Times New Roman", false, false},
      {u"Courier-Oblique", false, 1, u"Courier Oblique", u"Courier New", false, false},
      {u"Verdana-Italic", false, 1, u"Verdana Italic", u"Verdana", false, false},
      {u"", false, 1, u"Arial", u"Arial", false, false},
      {u"Garamond", false, 1, u"Garamond", u"Garamond", false, false},
      {u"ABCDEF+Calibri-Bold", true, 7, u"ABCDEF+Calibri7", u"ABCDEF+Calibri7", false, false},
      {u"ABCDEF+Calibri,BoldItalic", true, 12, u"ABCDEF+Calibri,BoldItalic12", u"ABCDEF+Calibri,BoldItalic12",
       false, true},
      {u"-Bold", true, 5, u"5", u"5", false, false},
  };
  for (const Case& C : Cases) {
    String Name = C.Name, Family;
    SCOPED_TRACE(std::string(Name.begin(), Name.end()));
    THtFontStyles Style;
    ResolvePDFFontName(Name, Family, Style, C.Program, C.Object);
    EXPECT_EQ(Name, String(C.FontName));
    EXPECT_EQ(Family, String(C.Family));
    EXPECT_EQ(Style.Contains(hfsBold), C.Bold);
    EXPECT_EQ(Style.Contains(hfsItalic), C.Italic);
  }
}

// Italic faces are written with negative angles; the Italic flag alone also counts.
TEST(PdfFontsTest, DescriptorStyle) {
  struct Case {
    double Angle;
    int32_t Flags, Weight;
    bool Bold, Italic;
  } Cases[] = {
      {-12, 0, 0, false, true}, {12, 0, 0, false, true},  {0, 0, 0, false, false},
      {0, 64, 0, false, true},  {0, 32, 0, false, false}, {0, 0, 700, true, false},
      {0, 0, 400, false, false}, {-0.4, 0, 401, true, true},
  };
  for (const Case& C : Cases) {
    THtFontStyles Style;
    ApplyDescriptorStyle(C.Angle, C.Flags, C.Weight, Style);
    EXPECT_EQ(Style.Contains(hfsBold), C.Bold) << C.Angle << " " << C.Flags << " " << C.Weight;
    EXPECT_EQ(Style.Contains(hfsItalic), C.Italic) << C.Angle << " " << C.Flags << " " << C.Weight;
  }
}

TEST(PdfFontsTest, SanitizeReplacesOnlyControlCharacters) {
  EXPECT_EQ(SanitizeFontName(u"\x01" u"A B\x1F\"<"), String(u"_A B_\"<"));
}

TEST(PdfFontsTest, FamilyNamesAreWrittenAsClosedCssStrings) {
  EXPECT_EQ(CSSFontFamilyString(u"ABCDEF+Calibri7"), String(u"\"ABCDEF+Calibri7\""));
  EXPECT_EQ(CSSFontFamilyString(u"a\"b\\c<d"), String(u"\"a\\22 b\\5C c\\3C d\""));
  // A hostile name cannot close the string or the style block.
  String Out = CSSFontFamilyString(u"x\";}</style><script>\n");
  ASSERT_GE(Out.size(), 2u);
  EXPECT_EQ(Out.front(), u'"');
  EXPECT_EQ(Out.back(), u'"');
  String Inner = Out.substr(1, Out.size() - 2);
  EXPECT_EQ(Inner.find(u'"'), String::npos);
  EXPECT_EQ(Inner.find(u'<'), String::npos);
  EXPECT_EQ(Inner.find(u'\n'), String::npos);
}

}  // namespace
}  // namespace qv
