// Tables cut into pages: header rows repeated on every page that continues the body, short
// rows kept together, a table that avoids breaks moved whole, a row taller than a page cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "../canvas/recording_canvas.h"
#include "layout/document_pager.h"
#include "layout/paging.h"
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

TEST(TablePaging, HeaderRowsRepeatOnEveryPage) {
  auto doc = TableDoc("<table><thead><tr><th>HEAD</th><th>x</th></tr></thead><tbody>" + Rows(30, 20) +
                      "</tbody></table>");
  auto pages = PaginateDocument(*doc, 200);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_TRUE(pages[0].Repeat.empty());
  TTableElement* t = Tables(*doc).at(0);
  const TBox head = BoxOf(t->Header[0]);
  for (size_t i = 1; i < pages.size(); ++i) {
    ASSERT_EQ(pages[i].Repeat.size(), 1u) << i;
    EXPECT_FLOAT_EQ(pages[i].Repeat[0].Bottom, head.Y + head.H);
    // The page's rows take the room the header leaves.
    EXPECT_LE(pages[i].Bottom - pages[i].Top, 200 - pages[i].RepeatHeight() + 0.01f);
  }
  // Painted: the header text at the top of every page, before the page's own rows.
  TRecCanvas C;
  C.BeginPaging(300, 200, 96, coPortrait);
  RecLog().clear();
  PaintPages(*doc, C, pages, 300, 240, TPageMargins{20, 10, 20, 10});
  std::vector<std::string> L = RecLog();
  RecLog().clear();
  int heads = 0;
  bool headFirst = true;
  bool seenRowOnPage = false;
  for (const std::string& l : L) {
    if (l.rfind("BeginScene", 0) == 0) seenRowOnPage = false;
    if (l.rfind("DrawString HEAD", 0) == 0) {
      ++heads;
      if (seenRowOnPage) headFirst = false;
      // At the top margin (20) plus the spacing and padding.
      const std::string rect = l.substr(std::string("DrawString HEAD ").size());
      const float y = std::stof(rect.substr(rect.find(',') + 1));
      EXPECT_GE(y, 20) << l;
      EXPECT_LT(y, 30) << l;
    }
    if (l.rfind("DrawString r", 0) == 0) seenRowOnPage = true;
  }
  EXPECT_EQ(heads, int(pages.size()));
  EXPECT_TRUE(headFirst);
}

TEST(TablePaging, ShortRowsStayTogether) {
  // Rows of 43 px (a 20 px line beside a 41 px block) on pages of 500 px: no cut inside a row.
  auto doc = TableDoc("<table>" + Rows(60, 41) + "</table>");
  auto pages = PaginateDocument(*doc, 500);
  ASSERT_GE(pages.size(), 4u);
  TTableElement* t = Tables(*doc).at(0);
  for (size_t p = 0; p + 1 < pages.size(); ++p) {
    const float cut = pages[p].Bottom;
    for (int32_t i = 0; i < t->RowCount(); ++i) {
      TBox b = BoxOf(t->Row(i));
      EXPECT_FALSE(b.Y < cut - 0.01f && b.Y + b.H > cut + 0.01f) << "row " << i << " cut at " << cut;
    }
  }
}

TEST(TablePaging, AvoidingTableMovesWhole) {
  auto doc = TableDoc("<div style='height:150px'></div><table style='page-break-inside:avoid'>" + Rows(5, 18) +
                      "</table>");
  auto pages = PaginateDocument(*doc, 200);
  ASSERT_GE(pages.size(), 2u);
  TTableElement* t = Tables(*doc).at(0);
  EXPECT_FLOAT_EQ(pages[1].Top, BoxOf(t).Y);
}

TEST(TablePaging, ABodySectionThatAvoidsBreaksMovesAsARun) {
  for (bool avoid : {false, true}) {
    auto doc = TableDoc(std::string("<table><tbody>") + Rows(6, 20) + "</tbody><tbody" +
                        (avoid ? " style='page-break-inside:avoid'" : "") + ">" + Rows(4, 20) + "</tbody></table>");
    auto pages = PaginateDocument(*doc, 200);
    ASSERT_GE(pages.size(), 2u);
    TTableElement* t = Tables(*doc).at(0);
    ASSERT_EQ(t->TBodies.size(), 2u);
    const TBox second = BoxOf(t->TBodies[1]);
    ASSERT_LT(second.Y, 200);
    ASSERT_GT(second.Y + second.H, 200);
    if (avoid)
      EXPECT_FLOAT_EQ(pages[1].Top, second.Y);
    else
      EXPECT_GT(pages[1].Top, second.Y + 1);
  }
}

TEST(TablePaging, RowTallerThanAPageIsCut) {
  auto doc = TableDoc("<table><tr><td><i style='height:450px;width:10px'></i></td></tr></table><p>after</p>");
  auto pages = PaginateDocument(*doc, 200);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_FLOAT_EQ(pages[0].Bottom, 200);
  for (const TPageSlice& p : pages) EXPECT_GT(p.Bottom, p.Top);
}

}  // namespace

namespace {

TEST(TablePaging, TallHeadersAndNestedTablesStillEnd) {
  // A header taller than half a page is not repeated; nested tables with headers of their own
  // never leave a page less than half its room.
  auto doc = TableDoc("<table><thead><tr><th><i style='height:150px;width:5px'></i></th></tr></thead><tbody>" +
                      Rows(40, 20) + "<tr><td><table><thead><tr><th>inner</th></tr></thead><tbody>" + Rows(40, 20) +
                      "</tbody></table></td></tr></tbody></table>");
  auto pages = PaginateDocument(*doc, 200);
  ASSERT_LT(int32_t(pages.size()), MaxPages);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_GT(pages[i].Bottom, pages[i].Top);
    EXPECT_LE(pages[i].RepeatHeight(), 100.0f);
    for (const rtl::TRectF& b : pages[i].Repeat) EXPECT_LT(b.Height(), 150.0f);
  }
}

}  // namespace

// The document pager (the PDF and print path) pages tables the same way: the header rows at the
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
// out on each page, its first row below the cell spacing (2) under the top margin (15); the
// panel's pages cut one layout at a row's top.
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

  // The document panel's pages (PaginateDocument, PaintPages) draw it again too.
  auto slices = PaginateDocument(*doc, 348);
  ASSERT_GE(slices.size(), 2u);
  EXPECT_TRUE(slices[0].Carried.empty());
  ASSERT_EQ(slices[1].Carried.size(), 1u);
  EXPECT_FLOAT_EQ(slices[1].Carried[0].second.Top, slices[1].Top);
  TRecCanvas C2;
  C2.BeginPaging(100, 100, 96, coPortrait);
  RecLog().clear();
  PaintPages(*doc, C2, slices, 378, 378, TPageMargins{});
  pages.clear();
  for (const std::string& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(l);
  }
  RecLog().clear();
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(topEdges(pages[1], 15), 1);
  EXPECT_EQ(topEdges(pages[0], 15), 0);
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
