// qvtool chart: the svg of a chart markup file, and its measurements with --info, written out
// from the chart rules (two series: legend of two items at the bottom, values -3 and 10).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>
#include <string>

namespace {

std::string RunQvtool(const std::string& Args, int& Status) {
  std::string cmd = std::string(QVTOOL_PATH) + " " + Args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  Status = pclose(p);
  return out;
}

const std::string kFixture = std::string(QV_FIXTURE_DIR) + "/chart_stacked_combo.xml";

TEST(QvtoolChart, PictureAndMeasurements) {
  int status = -1;
  std::string svg = RunQvtool("chart '" + kFixture + "'", status);
  EXPECT_EQ(status, 0);
  // The program registers its chart types at start-up: the stacked bars and the trend line draw.
  EXPECT_EQ(svg.rfind("<svg width=\"480\" height=\"288\" class=\"line\" viewbox=\"0 0 480 288\">", 0), 0u) << svg;
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  size_t bars = 0;
  for (size_t at = svg.find("class=\"bar-face\""); at != std::string::npos; at = svg.find("class=\"bar-face\"", at + 1))
    ++bars;
  EXPECT_EQ(bars, 2u) << svg;
  for (const char* part : {"title=\"North: 10\"", "title=\"South: -3\"", ">trend</text>"})
    EXPECT_NE(svg.find(part), std::string::npos) << part << " in " << svg;
  std::string info = RunQvtool("chart '" + kFixture + "' --info", status);
  EXPECT_EQ(status, 0);
  for (const char* line : {"size\t480\t288\n", "series\t2\n", "rows\t2\n", "y-range\t-3\t10\n", "y-scale\t-4\t10\t2\n",
                           "3d\tfalse\n", "chart-rect\t0\t0\t480\t258\n"})
    EXPECT_NE(info.find(line), std::string::npos) << line << " in " << info;
  // Two items at the bottom: one line, centred, 10 pixels above the chart's bottom.
  size_t at = info.find("legend\t");
  ASSERT_NE(at, std::string::npos) << info;
  std::vector<std::string> f;
  std::istringstream line(info.substr(at, info.find('\n', at) - at));
  for (std::string item; std::getline(line, item, '\t');) f.push_back(item);
  ASSERT_EQ(f.size(), 9u) << info;
  EXPECT_EQ(f[1], "bottom");
  EXPECT_EQ(f[2], "2");
  EXPECT_EQ(f[4], "1");
  EXPECT_EQ(f[6], "258");
  EXPECT_EQ(f[8], "278");
  EXPECT_EQ(std::stod(f[5]) + std::stod(f[7]), 480);
}

TEST(QvtoolChart, BadInputGivesOneLine) {
  int status = 0;
  std::string out = RunQvtool("chart /nonexistent/chart.xml", status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  out = RunQvtool("chart", status);
  EXPECT_NE(status, 0);
}

}  // namespace
