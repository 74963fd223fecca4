// Tables paged by the document pager: header rows repeated on every page that continues the
// body, short rows kept together, a table that avoids breaks moved whole, a row taller than a
// page cut, cells spanning onto a page, tall headers and nested tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "../canvas/recording_canvas.h"
#include "layout/document_pager.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

std::string Rows(int N, int H) {
  std::string r;
  for (int i = 0; i < N; ++i)
    r += "<tr><td>r" + std::to_string(i) + "</td><td><i style='height:" + std::to_string(H) + "px;width:10px'></i></td></tr>";
  return r;
}

// Every call of the pages the document pager makes of Html on 100 x H mm pages (348 px of
// content at 100 mm), one list a page.
std::vector<std::vector<std::string>> PagerPages(const std::string& Html, float H = 100) {
  auto doc = TableDoc(Html);
  TDocumentPager p(*doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, H, false);
  std::vector<std::vector<std::string>> pages;
  for (const std::string& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(l);
  }
  RecLog().clear();
  EXPECT_EQ(int(pages.size()), C.PageCount());
  return pages;
}

int CountOver(const std::vector<std::vector<std::string>>& Pages, const std::string& Prefix) {
  int n = 0;
  for (const auto& pg : Pages)
    for (const std::string& l : pg) n += l.rfind(Prefix, 0) == 0;
  return n;
}

TEST(TablePaging, ShortRowsStayTogether) {
  // Rows of 43 px (a 20 px line beside a 41 px block with a background), under a tenth of the
  // 537 px of a 150 mm page: a row cut by a page would paint its block on both pages.
  std::string rows;
  for (int i = 0; i < 60; ++i)
    rows += "<tr><td>r" + std::to_string(i) + "</td><td><i style='height:41px;width:10px;background:#ff0000'></i></td></tr>";
  auto pages = PagerPages("<table>" + rows + "</table>", 150);
  ASSERT_GE(pages.size(), 4u);
  EXPECT_EQ(CountOver(pages, "FillPath FFFF0000"), 60);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(CountOver(pages, "DrawString r" + std::to_string(i) + " "), 1) << i;
}

TEST(TablePaging, TallHeadersAndNestedTablesStillEnd) {
  // A header taller than half a page, nested tables with headers of their own: the paging
  // ends, every row once.
  auto pages = PagerPages("<table><thead><tr><th><i style='height:200px;width:5px'></i></th></tr></thead><tbody>" +
                          Rows(40, 20) + "<tr><td><table><thead><tr><th>inner</th></tr></thead><tbody>" +
                          Rows(40, 20) + "</tbody></table></td></tr></tbody></table>");
  ASSERT_GE(pages.size(), 2u);
  ASSERT_LT(pages.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(CountOver(pages, "DrawString r" + std::to_string(i) + " "), 2) << i;
}

}  // namespace

// The document pager (the PDF and print path) pages tables: the header rows at the
// top of every page that continues the body, a table that avoids breaks moved whole, a row
// taller than a page cut.
TEST(TablePaging, ThePagerRepeatsHeadersMovesTablesAndCutsTallRows) {
  auto run = [](const std::string& Html) {
    auto doc = TableDoc(Html);
    TDocumentPager p(*doc);
    TRecCanvas C;
    RecLog().clear();
    p.GeneratePagesForPrint(C, 100, 100, false);
    std::vector<std::vector<std::string>> pages;
    for (const std::string& l : RecLog()) {
      if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
      if (!pages.empty() && l.rfind("DrawString", 0) == 0) pages.back().push_back(l);
    }
    RecLog().clear();
    EXPECT_EQ(int(pages.size()), C.PageCount());
    return pages;
  };
  auto has = [](const std::vector<std::string>& L, const std::string& T) {
    for (const std::string& l : L)
      if (l.rfind("DrawString " + T + " ", 0) == 0) return true;
    return false;
  };
  // 40 rows of 20 px under a header: three pages, each starting with the header.
  auto pages = run("<table><thead><tr><th>HEAD</th><th>x</th></tr></thead><tbody>" + Rows(40, 20) +
                   "</tbody></table>");
  ASSERT_GE(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_FALSE(pages[i].empty()) << i;
    EXPECT_EQ(pages[i][0].rfind("DrawString HEAD", 0), 0u) << i << " " << pages[i][0];
  }
  // Every row once.
  for (int r = 0; r < 40; ++r) {
    int n = 0;
    for (auto& pg : pages) n += has(pg, "r" + std::to_string(r));
    EXPECT_EQ(n, 1) << r;
  }
  // A table that avoids breaks and does not fit below the first text moves to the next page.
  std::string text;
  for (int i = 0; i < 12; ++i) text += "<p>t" + std::to_string(i) + "</p>";
  pages = run(text + "<table style='page-break-inside:avoid'>" + Rows(10, 20) + "</table>");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_FALSE(has(pages[0], "r0"));
  EXPECT_TRUE(has(pages[1], "r0"));
  EXPECT_TRUE(has(pages[1], "r9"));
  // A row taller than a page is cut: its cell shows on two pages.
  pages = run("<table><tr><td>tall</td><td><i style='height:500px;width:10px'></i></td></tr><tr><td>after</td>"
              "<td>x</td></tr></table>");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(has(pages[0], "tall"));
  EXPECT_TRUE(has(pages[1], "after"));
}

// A cell spanning ten rows from two rows before the page end: the next page draws its border
// again from its first row, so the cell is closed on that page too. The pager lays the table
// out on each page, its first row below the cell spacing (2) under the top margin (15).
TEST(TablePaging, ACellSpanningOntoTheNextPageIsDrawnAgainFromItsTop) {
  std::string rows;
  for (int i = 0; i < 30; ++i) {
    rows += "<tr><td>r" + std::to_string(i) + "</td>";
    if (i == 12) rows += "<td rowspan=10 style='border:2px solid #f00'>span</td>";
    rows += "<td><i style='height:20px;width:10px'></i></td></tr>";
  }
  auto doc = TableDoc("<table>" + rows + "</table>");
  TDocumentPager p(*doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  std::vector<std::vector<std::string>> pages;
  for (const std::string& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(l);
  }
  RecLog().clear();
  ASSERT_GE(pages.size(), 2u);
  // The spanning cell starts on the first page and ends on the second.
  auto has = [](const std::vector<std::string>& L, const std::string& Prefix) {
    for (const std::string& l : L)
      if (l.rfind(Prefix, 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(has(pages[0], "DrawString r12 "));
  ASSERT_TRUE(has(pages[1], "DrawString r21 "));
  // Its top border edge at y Y on the second page: a red band from the left to the right edge
  // ("FillPath FFFF0000 Mx1,Y Lx2,Y ...").
  auto topEdges = [](const std::vector<std::string>& L, float Y) {
    int n = 0;
    const std::string head = "FillPath FFFF0000 M";
    for (const std::string& l : L) {
      if (l.rfind(head, 0) != 0) continue;
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (std::sscanf(l.c_str() + head.size(), "%f,%f L%f,%f", &x1, &y1, &x2, &y2) == 4 && y1 == Y && y2 == Y &&
          x2 > x1)
        ++n;
    }
    return n;
  };
  EXPECT_EQ(topEdges(pages[1], 17), 1);
  // On the first page the cell's own top edge, not one at the first row's top.
  EXPECT_EQ(topEdges(pages[0], 17), 0);
}

// Positioned boxes inside a table the pager pages are painted with their rows, once, on the
// page of their row.
TEST(TablePaging, PositionedCellsArePaintedOnceWithTheirRows) {
  std::string rows;
  for (int i = 0; i < 40; ++i)
    rows += "<tr><td" + std::string(i % 7 == 3 ? " style='position:relative;top:2px'" : "") + ">r" +
            std::to_string(i) + "</td><td><i style='height:20px;width:10px'></i></td></tr>";
  auto doc = TableDoc("<table>" + rows + "</table>");
  TDocumentPager p(*doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  std::vector<std::vector<std::string>> pages;
  for (const std::string& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
    if (!pages.empty() && l.rfind("DrawString r", 0) == 0) pages.back().push_back(l.substr(11, l.find(' ', 11) - 11));
  }
  RecLog().clear();
  ASSERT_GE(pages.size(), 2u);
  // Every row once, in order over the pages.
  std::vector<std::string> all;
  for (auto& pg : pages) all.insert(all.end(), pg.begin(), pg.end());
  ASSERT_EQ(all.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(all[size_t(i)], "r" + std::to_string(i));
}

// A cell taller than the page does not push its content down to the middle of the row: on
// pages it starts at the cell's top, on the table's first page.
TEST(TablePaging, ACellTallerThanThePageKeepsItsContentAtTheTop) {
  for (const char* align : {"middle", "bottom"}) {
    auto doc = TableDoc(std::string("<table><tr><td style='vertical-align:") + align +
                        "'>mid</td><td><i style='height:900px;width:10px'></i></td></tr></table>");
    TDocumentPager p(*doc);
    TRecCanvas C;
    RecLog().clear();
    p.GeneratePagesForPrint(C, 100, 100, false);
    int page = -1, found = -1;
    for (const std::string& l : RecLog()) {
      if (l.rfind("BeginScene", 0) == 0) ++page;
      if (l.rfind("DrawString mid ", 0) == 0) found = page;
    }
    RecLog().clear();
    EXPECT_GE(page, 2) << align;
    EXPECT_EQ(found, 0) << align;
  }
}

// A row going on over pages with a table inside one of its cells: the inner table's rows each
// once, its header on every page, and the cell beside it, whose content ended on the first
// page, not printed again (its box is).
TEST(TablePaging, ACellBesideATableGoingOnIsPrintedOnce) {
  std::string rows;
  for (int i = 0; i < 60; ++i) rows += "<tr><td>r" + std::to_string(i) + "</td></tr>";
  auto doc = TableDoc("<table><tr><td><table><thead><tr><th>IN</th></tr></thead>" + rows +
                      "</table></td><td style='border:1px solid #00f'>side</td></tr></table><p>tail</p>");
  TDocumentPager p(*doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  std::map<std::string, int> count;
  int pages = 0, blueEdges = 0;
  for (const std::string& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) ++pages;
    if (l.rfind("DrawString ", 0) == 0) ++count[l.substr(11, l.find(' ', 11) - 11)];
    if (l.rfind("FillPath FF0000FF", 0) == 0) ++blueEdges;
  }
  RecLog().clear();
  ASSERT_GE(pages, 2);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(count["r" + std::to_string(i)], 1) << i;
  EXPECT_EQ(count["IN"], pages);
  EXPECT_EQ(count["side"], 1);
  EXPECT_EQ(count["tail"], 1);
  // The cell's border on every page it stands on (one ring each: its four sides are alike).
  EXPECT_EQ(blueEdges, pages);
}

// A table inside a float is laid out with it, not a page at a time: the float is shown in
// slices and the paging ends, every row once (each page began the float again with its table
// at the next row, below the float's own lines: a float with more lines than a page made pages
// without end).
TEST(TablePaging, ATableInsideAFloatGoesWithTheFloat) {
  for (const char* box : {"<div style='float:left'>", "<div style='float:right'><br><br><br><br><br><br><br><br><br><br><br><br><br><br><br><br><br>"}) {
    auto pages = PagerPages(std::string(box) + "<br><br><table>" + Rows(40, 20) + "</table></div><p>after</p>");
    ASSERT_GE(pages.size(), 2u) << box;
    ASSERT_LE(pages.size(), 5u) << box;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(CountOver(pages, "DrawString r" + std::to_string(i) + " "), 1) << box << i;
    EXPECT_EQ(CountOver(pages, "DrawString after "), 1) << box;
  }
}

// A table in an inline block taller than a page, or an inline table taller than a page: it is
// laid out whole with its box, which the pages show in slices; every row once, the text of the
// line once, and the paging ends (a table paging itself inside the box made the box start again
// on every page, without end).
TEST(TablePaging, ATableInsideAnInlineBoxGoesWithTheBox) {
  for (const char* box : {"<span style='display:inline-block'>a<br>b<br><table>", "<table style='display:inline-table'>"}) {
    auto pages = PagerPages(std::string("<p>before") + box + Rows(40, 20) + "</table>" +
                            (box[1] == 's' ? "</span>" : "") + "behind</p><p>after</p>");
    ASSERT_GE(pages.size(), 2u) << box;
    ASSERT_LE(pages.size(), 5u) << box;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(CountOver(pages, "DrawString r" + std::to_string(i) + " "), 1) << box << i;
    for (const char* t : {"before", "behind", "after"})
      EXPECT_EQ(CountOver(pages, std::string("DrawString ") + t + " "), 1) << box << t;
  }
}

// Floats taller than a page in two cells of one row (lines of 10 and 7 px) are cut at heights
// of their own: each prints the lines of its own slice (the lines of the lower-cut float between
// the two cuts were printed on no page), every line once.
TEST(TablePaging, FloatsInCellsOfOneRowAreCutAtTheirOwnHeights) {
  std::string a, b;
  for (int i = 0; i < 60; ++i) a += "a" + std::to_string(i) + "<br>";
  for (int i = 0; i < 90; ++i) b += "b" + std::to_string(i) + "<br>";
  auto pages = PagerPages("<table><tr><td><div style='float:left;width:40px;line-height:10px'>" + a +
                          "</div></td><td><div style='float:left;width:40px;line-height:7px'>" + b +
                          "</div></td></tr></table><p>after</p>");
  ASSERT_GE(pages.size(), 2u);
  ASSERT_LE(pages.size(), 3u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(CountOver(pages, "DrawString a" + std::to_string(i) + " "), 1) << "a" << i;
  for (int i = 0; i < 90; ++i) EXPECT_EQ(CountOver(pages, "DrawString b" + std::to_string(i) + " "), 1) << "b" << i;
  EXPECT_EQ(CountOver(pages, "DrawString after "), 1);
}
