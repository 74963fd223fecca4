// Chart markup of every drawing type, single and several series, stacked, side by side, 3-D
// and right to left: the picture parses as XML with an svg root, every series is drawn, no
// coordinate is a number that is not finite, and qvtool render paints it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "chart_test_support.h"
#include "shell_command.h"
#include "markup/xml_node.h"
#include "office/charts/bar_chart.h"
#include "office/charts/line_chart.h"
#include "office/charts/pie_chart.h"

namespace qv {
namespace {

using qvtest::U8;

// Walks the tree depth first and returns false at the first bad coordinate. Shapes is added to and
// not reset, so the caller starts it at 0, and after a false result it holds only the shapes met
// so far. Nodes deeper than 64 levels count as good and are not looked at, which bounds the
// recursion.
bool FiniteGeometry(THtXMLNode* Node, int Depth, int& Shapes) {
  if (Depth > 64) return true;
  const String tag = Node->Tag();
  if (tag == u"path" || tag == u"circle" || tag == u"rect" || tag == u"line") ++Shapes;
  // The root's size is the markup's own text; below it every coordinate is the writer's.
  if (Depth > 0)
    for (const char16_t* a : {u"x", u"y", u"cx", u"cy", u"r", u"width", u"height", u"d", u"x1", u"y1", u"x2", u"y2"}) {
      // A text search instead of a number parse, because d holds a whole list of coordinates; one
      // bad number anywhere in it is found.
      const String v = Node->GetAttribute(a);
      if (v.find(u"nan") != String::npos || v.find(u"inf") != String::npos) return false;
    }
  for (int32_t i = 0; i < Node->GetCount(); ++i)
    if (THtXMLNode* c = Node->GetNode(i); c && !FiniteGeometry(c, Depth + 1, Shapes)) return false;
  return true;
}

TEST(ChartDrawings, EveryTypeAndVariantDrawsAWellFormedPicture) {
  // The registry of chart types is shared by all tests in the process, so it is emptied before the
  // types are registered and again at the end. RefCanvasClass is set only when no earlier test has
  // done so, and stays set.
  ClearChartTypes();
  if (!RefCanvasClass) RefCanvasClass = RefCanvasClassOTF();
  for (const char16_t* n : {u"bar", u"vbar"}) RegisterChartType(n, &BarChartClass());
  for (const char16_t* n : {u"line", u"area", u"scatter", u"linescatter", u"bubble"})
    RegisterChartType(n, &LineChartClass());
  for (const char16_t* n : {u"pie", u"donut"}) RegisterChartType(n, &PieChartClass());
  // The rows gather awkward input: a name with an ampersand, a category that occurs twice, a
  // negative value, a zero error and a zero size. The zero z also reaches a logarithmic axis in
  // the bubble entry below.
  const String rows = u"<rowdata><r x=\"Jan &amp; Feb\" y=\"12\" e=\"2\" s=\"north\" z=\"4\" q1=\"5\" q3=\"15\"/>"
                      u"<r x=\"Mar\" y=\"-7\" e=\"1\" s=\"south\" z=\"1\" q1=\"-9\" q3=\"-2\"/>"
                      u"<r x=\"Apr\" y=\"30\" e=\"0\" s=\"north\" z=\"9\" q1=\"20\" q3=\"40\"/>"
                      u"<r x=\"Apr\" y=\"4\" e=\"3\" s=\"south\" z=\"0\" q1=\"1\" q3=\"6\"/></rowdata>";
  // Each string is the content of one series element; two s elements in one string make a chart
  // with two series.
  const char16_t* series[] = {
      u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" marks=\"true\" error=\"e\"/>",
      u"<s type=\"bar\" x=\"x\" y=\"y\" name=\"a\" marks=\"true\" percent3d=\"0\"/>",
      u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\"/><s type=\"vbar\" x=\"x\" y=\"z\" name=\"b\" error=\"e\"/>",
      u"<s type=\"vbar\" x=\"x\" y=\"y\" stack=\"s\" name=\"a\" marks=\"true\" error=\"e\"/>",
      u"<s type=\"bar\" x=\"x\" y=\"y\" stack=\"s\" sidebyside=\"true\" name=\"a\" marks=\"true\"/>",
      u"<s type=\"vbar\" x=\"x\" y=\"y\" stack=\"*\" name=\"a\"/><s type=\"vbar\" x=\"x\" y=\"z\" stack=\"*\" name=\"b\"/>",
      u"<s type=\"vbar\" x=\"x\" y=\"y\" name=\"a\" boxplot=\"true\" q1=\"q1\" q2=\"y\" q3=\"q3\" qmin=\"q1\" qmax=\"q3\"/>",
      u"<s type=\"bar\" x=\"x\" y=\"y\" name=\"a\" boxplot=\"true\" q1=\"q1\" q2=\"y\" q3=\"q3\" qmin=\"q1\" qmax=\"q3\"/>",
      u"<s type=\"line\" x=\"x\" y=\"y\" name=\"a\"/><s type=\"area\" x=\"x\" y=\"z\" name=\"b\"/>",
      u"<s type=\"linescatter\" x=\"x\" y=\"y\" name=\"a\" y-reverse=\"true\"/>",
      u"<s type=\"scatter\" x=\"z\" y=\"y\" name=\"a\" x-type=\"number\" x-log=\"true\"/>",
      u"<s type=\"bubble\" x=\"x\" y=\"z\" z=\"z\" name=\"a\" y-log=\"true\"/>",
      u"<s type=\"line\" x=\"x\" y=\"y\" stack=\"s\" name=\"a\"/>",
      u"<s type=\"area\" x=\"x\" y=\"y\" stack=\"s\" name=\"a\"/>",
      u"<s type=\"pie\" x=\"x\" y=\"z\" name=\"a\"/>",
      u"<s type=\"donut\" x=\"x\" y=\"z\" name=\"a\" donut=\"40\" direction=\"ccw\" startangle=\"90\"/>",
      u"<s type=\"pie\" x=\"x\" y=\"z\" name=\"a\" percent3d=\"0\"/>",
  };
  std::vector<std::string> pictures;
  for (const char16_t* s : series) {
    // Each attribute text starts with a space because it is joined straight onto the height
    // attribute. With 17 series texts and 3 variants there are 51 pictures.
    for (const char16_t* attrs : {u"", u" direction=\"rtl\"", u" active=\"true\""}) {
      auto p = qvtest::ParsedChart(u"<chart width=\"640\" height=\"400\"" + String(attrs) +
                                   u"><legend x-name=\"Month\" y-name=\"Sales\" y-color=\"navy\"/><series>" + s +
                                   u"</series>" + rows + u"</chart>");
      const String svg = p->GenerateHTML();
      std::unique_ptr<THtXMLNode> parsed;
      // Fatal on failure, since the checks that follow use the parsed tree.
      ASSERT_NO_THROW(parsed = std::make_unique<THtXMLNode>(svg)) << U8(s);
      EXPECT_EQ(U8(parsed->Tag()), "svg") << U8(s);
      int shapes = 0;
      EXPECT_TRUE(FiniteGeometry(parsed.get(), 0, shapes)) << U8(s) << U8(attrs) << "\n" << U8(svg);
      EXPECT_GT(shapes, 4) << U8(s) << U8(attrs);
      // The parsed name holds a bare ampersand, so finding it unchanged in the output would mean
      // it was written without escaping.
      EXPECT_EQ(U8(svg).find("Jan & Feb"), std::string::npos) << U8(s);
      pictures.push_back(U8(svg));
    }
  }
  // Every picture painted by the program's own SVG renderer.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qv_chart_drawings_" + std::to_string(getpid()));
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  std::filesystem::create_directories(dir);
  // A failure below reports only the number i: i / 3 is the index of the series text and i % 3
  // that of the attribute text. Picture 32, for example, is series[10], the logarithmic scatter,
  // with active set.
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::string svgFile = (dir / ("chart" + std::to_string(i) + ".svg")).string();
    const std::string pngFile = (dir / ("chart" + std::to_string(i) + ".png")).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the renderer opens it.
    std::ofstream(svgFile, std::ios::binary) << pictures[i];
    EXPECT_TRUE(qvtest::CommandSucceeds(qvtest::ShellQuote(QVTOOL_PATH) + " render " + qvtest::ShellQuote(svgFile) +
                                        " --png " + qvtest::ShellQuote(pngFile)))
        << i;
    // file_size throws for a file that does not exist; the exists test turns a missing picture
    // into size 0 and so into an ordinary failure for this i.
    EXPECT_GT(std::filesystem::exists(pngFile) ? std::filesystem::file_size(pngFile) : 0, 500u) << i;
  }
  std::filesystem::remove_all(dir);
  ClearChartTypes();
}

}  // namespace
}  // namespace qv
