// The chart fixtures (written by tools/make_chart_fixtures.py): each workbook's chart part drawn
// through TOODocument::ChartAsHTML holds one shape per value, the categories, the series names of
// its legend, the legend position and the axis titles.
#include <gtest/gtest.h>

#include "chart_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "canvas/canvas.h"
#include "fonts/reference_fonts.h"
#include "office/charts/report_unit.h"
#include "office/oo_document.h"
#include "rtl/zip_file.h"

namespace qv {
namespace {

using qvtest::CountOf;
using qvtest::U8;

struct TFixture {
  const char* File;
  const char* Types;     // the S elements' types in order, joined by blanks
  size_t Rows;           // R rows of the markup
  const char* Position;  // legend position written, "" for none
  bool Titled;           // axis titles "Regions" (category) and "Tons" (value)
  const char* Shape;     // the class of one drawn value ("" when values are drawn as one path)
  size_t Shapes;
  bool Legend;  // series names shown in a legend
};

// The start tag of the text element that draws Title, "" when none does.
std::string TitleElement(const std::string& Html, const std::string& Title) {
  const size_t end = Html.find(">" + Title + "</text>");
  const size_t start = end == std::string::npos ? end : Html.rfind("<text", end);
  return start == std::string::npos ? std::string() : Html.substr(start, end - start);
}

class ChartFixtures : public ::testing::TestWithParam<TFixture> {
 protected:
  void SetUp() override {
    InitializeReportUnit();
    if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
  }
  void TearDown() override { FinalizeReportUnit(); }
};

TEST_P(ChartFixtures, DrawEveryValueWithItsTexts) {
  const TFixture& f = GetParam();
  std::ifstream in(std::filesystem::path(QV_TEST_DIR) / "chart_fixtures" / f.File, std::ios::binary);
  ASSERT_TRUE(in) << f.File;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TOODocument doc;
  doc.LoadFromBytes(TBytes(bytes.begin(), bytes.end()));
  doc.FThemePart = doc.LoadXML(u"xl/theme/theme1.xml");
  std::unique_ptr<THtXMLNode> part = doc.LoadXML(u"xl/charts/chart1.xml");
  const std::string markup = U8(doc.ChartMarkup(part.get(), 640, 480));
  std::string types;
  for (size_t at = markup.find("<S type=\""); at != std::string::npos; at = markup.find("<S type=\"", at + 1))
    types += (types.empty() ? "" : " ") + markup.substr(at + 9, markup.find('"', at + 9) - at - 9);
  EXPECT_EQ(types, f.Types);
  EXPECT_EQ(CountOf(markup, "<R "), f.Rows);
  if (*f.Position) {
    EXPECT_NE(markup.find(std::string("position=\"") + f.Position + "\""), std::string::npos) << markup;
  }
  if (f.Titled) {
    EXPECT_NE(markup.find("x-name=\"Regions\" y-name=\"Tons\""), std::string::npos) << markup;
  }
  // The theme's accent colours, not the colour of an unresolved slot.
  EXPECT_EQ(markup.find("<COLOR>#000000</COLOR>"), std::string::npos) << markup;

  const std::string html = U8(doc.ChartAsHTML(part.get(), 640, 480));
  EXPECT_EQ(CountOf(html, "<svg"), 1u);
  if (*f.Shape) {
    EXPECT_EQ(CountOf(html, std::string("class=\"") + f.Shape + "\""), f.Shapes) << html;
  }
  if (f.Rows > 0 && std::string(f.Types) != "bubble") {
    for (const char* category : {">North<", ">South &amp; East<", ">West<", ">{{x}}<"})
      EXPECT_NE(html.find(category), std::string::npos) << category;
  }
  if (f.Legend) {
    EXPECT_NE(html.find(">Apples<"), std::string::npos) << html;
    EXPECT_NE(html.find(">Pears<"), std::string::npos) << html;
  }
  if (f.Titled) {
    // Each title stands at its own axis: below a column chart's categories with the value title
    // turned beside the values, the other way round for horizontal bars.
    const bool categoriesAcross = std::string(f.Types).rfind("bar", 0) != 0;
    const std::string regions = TitleElement(html, "Regions"), tons = TitleElement(html, "Tons");
    ASSERT_FALSE(regions.empty()) << html;
    ASSERT_FALSE(tons.empty()) << html;
    EXPECT_EQ(regions.find("rotate(") == std::string::npos, categoriesAcross) << regions;
    EXPECT_EQ(tons.find("rotate(") != std::string::npos, categoriesAcross) << tons;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Workbooks, ChartFixtures,
    ::testing::Values(TFixture{"column.xlsx", "vbar", 8, "right", true, "bar-face", 8, false},
                      TFixture{"horizontal-bar.xlsx", "bar", 8, "bottom", true, "bar-face", 8, false},
                      TFixture{"stacked-bar.xlsx", "vbar", 8, "top", true, "bar-face", 8, true},
                      TFixture{"bar-3d.xlsx", "vbar", 8, "left", true, "bar-end", 8, false},
                      TFixture{"pie.xlsx", "pie", 4, "right", false, "sector-top", 4, false},
                      TFixture{"pie-3d.xlsx", "pie", 4, "right", false, "sector-top", 4, false},
                      TFixture{"line.xlsx", "line", 8, "right", true, "", 0, false},
                      TFixture{"area.xlsx", "area", 8, "right", true, "", 0, false},
                      TFixture{"bubble.xlsx", "bubble", 4, "right", false, "", 0, false},
                      TFixture{"bar-and-line.xlsx", "vbar line", 8, "right", true, "", 0, false}),
    [](const ::testing::TestParamInfo<TFixture>& i) {
      std::string n = i.param.File;
      n = n.substr(0, n.find('.'));
      for (char& c : n)
        if (c == '-') c = '_';
      return n;
    });

}  // namespace
}  // namespace qv
