// A table laid out whole that the page by page layout shows in slices: a row taller than a page
// (a cell of many lines, as layout tables hold) is cut between its lines, never through one,
// and every line is printed once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../canvas/recording_canvas.h"
#include "layout/document_pager.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

TEST(TablePageSlices, ATallRowIsCutBetweenTheLinesOfItsCells) {
  std::string lines;
  for (int i = 0; i < 70; ++i) lines += "<div>s" + std::to_string(i) + "</div>";
  auto doc = TableDoc("<table><tr><td>head</td></tr><tr><td><table><tr><td>" + lines +
                      "</td></tr></table></td></tr><tr><td>foot</td></tr></table>");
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
  ASSERT_GE(pages.size(), 2u);
  // Each line once, wholly inside the page's content area (15 px margins of a 378 px page).
  for (int i = 0; i < 70; ++i) {
    int n = 0;
    for (auto& pg : pages)
      for (auto& l : pg) {
        if (l.rfind("DrawString s" + std::to_string(i) + " ", 0) != 0) continue;
        ++n;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::sscanf(l.c_str() + l.find(' ', 11) + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2);
        EXPECT_GE(y1, 15.0f) << l;
        EXPECT_LE(y2, 363.5f) << l;
      }
    EXPECT_EQ(n, 1) << i;
  }
  // The head on the first page only, the foot on the last.
  auto has = [](const std::vector<std::string>& L, const std::string& T) {
    for (auto& l : L)
      if (l.rfind("DrawString " + T + " ", 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(pages.front(), "head"));
  EXPECT_TRUE(has(pages.back(), "foot"));
  for (size_t k = 1; k < pages.size(); ++k) EXPECT_FALSE(has(pages[k], "head")) << k;
}

TEST(TablePageSlices, ACellAsTallAsThePageKeepsItsContentAtTheTop) {
  // A middle-aligned cell is centred, unless it reaches the page bottom (348 px here).
  for (int h : {100, 600}) {
    auto doc = TableDoc("<table cellspacing=0 cellpadding=0><tr><td style=\"vertical-align:middle;height:" +
                        std::to_string(h) + "px\">x</td></tr></table>");
    TDocumentPager p(*doc);
    TRecCanvas C;
    RecLog().clear();
    p.GeneratePagesForPrint(C, 100, 100, false);
    std::string x;
    for (const std::string& l : RecLog())
      if (x.empty() && l.rfind("DrawString x ", 0) == 0) x = l;
    RecLog().clear();
    ASSERT_NE(x, "") << h;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::sscanf(x.c_str() + x.find(' ', 11) + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2);
    // Centred: half the free height above the line; at the top: below the page margin by the
    // line's half-leading only.
    if (h < 348)
      EXPECT_NEAR(y1, 15 + (float(h) - (y2 - y1)) / 2, 1) << x;
    else
      EXPECT_NEAR(y1, 15, 5) << x;
  }
}
