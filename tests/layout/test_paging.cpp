// Paging: page sizes from size texts, the page selectors of running elements, the cutting of a
// laid-out document into pages at line boundaries and forced breaks, and the pages painted on
// a paged recording canvas. Layout measures with fixed metrics (runs 12.5 px tall here).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../canvas/recording_canvas.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/paging.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

void Load(THtDocument& Doc, const std::string& Body, const std::string& Css = "") {
  Doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
                             "p{margin:0}" + Css + "</style></head><body>" + Body + "</body></html>"));
  Doc.CalcSize(400, 300);
}

TEST(Paging, PageSizes) {
  struct {
    const char* Text;
    bool Found;
    float W, H;
    TCSSOrientation O;
    bool Fit;
  } cases[] = {
      {"A4", true, 210, 297, coPortrait, false},
      {"A4 landscape", true, 297, 210, coLandscape, false},
      {"A4 landscape fit", true, 297, 210, coLandscape, true},
      {"A4 fit", true, 210, 297, coPortrait, false},  // "fit" read as the orientation token
      {"200mm 100mm portrait fit", true, 200, 100, coPortrait, true},
      {"letter", true, 216, 279, coPortrait, false},
      {"a4", false, 0, 0, coPortrait, false},  // names are case sensitive
      {"8.5in 11in", true, 215.9f, 279.4f, coPortrait, false},
      {"96px", true, 25.4f, 25.4f, coPortrait, false},
      {"100000mm 1e30mm", true, MaxPageSideMM, MaxPageSideMM, coPortrait, false},
      {"-5mm", false, 0, 0, coPortrait, false},
      {"landscape", false, 0, 0, coLandscape, false},
  };
  for (auto& c : cases) {
    TPageSize s;
    EXPECT_EQ(ParsePageSize(rtl::UTF8ToUTF16(c.Text), s), c.Found) << c.Text;
    EXPECT_NEAR(s.WidthMM, c.W, 0.01) << c.Text;
    EXPECT_NEAR(s.HeightMM, c.H, 0.01) << c.Text;
    EXPECT_EQ(s.Orientation, c.O) << c.Text;
    EXPECT_EQ(s.Fit, c.Fit) << c.Text;
  }
}

TEST(Paging, PageSelectors) {
  // Numbered selectors compare with the page being laid out (ForcedPage = page index).
  for (int32_t page = 0; page < 5; ++page) {
    EXPECT_TRUE(ShownOnPage(0, page, 0, page, false));
    EXPECT_EQ(ShownOnPage(CSSPageFirst, page, 0, page, false), page == 0);
    EXPECT_EQ(ShownOnPage(2, page, 0, page, false), page == 1) << page;
    EXPECT_EQ(ShownOnPage(-2, page, 0, page, false), page >= 1) << page;  // "page:2+"
    EXPECT_EQ(ShownOnPage(CSSPageOdd, page, 0, page, false), page % 2 == 0);
    EXPECT_EQ(ShownOnPage(CSSPageEven, page, 0, page, false), page % 2 == 1);
  }
  EXPECT_TRUE(ShownOnPage(CSSPageLast, 3, 0, 3, true));
  EXPECT_FALSE(ShownOnPage(CSSPageLast, 3, 0, 3, false));
  EXPECT_TRUE(ShownOnPage(CSSPageBeforeLast, 3, 0, 3, false));
  // A section starting on page 2: odd and even count from it.
  EXPECT_TRUE(ShownOnPage(CSSPageOdd, 2, 2, 2, false));
  EXPECT_FALSE(ShownOnPage(CSSPageOdd, 3, 2, 3, false));
  EXPECT_TRUE(ShownOnPage(CSSPageFirst, 2, 2, 2, false));
}

TEST(Paging, PagesEndAtLineBoundaries) {
  THtDocument doc;
  std::string body;
  for (int i = 0; i < 20; ++i) body += "<p>line</p>";
  Load(doc, body);
  // 20 lines of 12.5 px = 250 px; pages of 30 px hold two lines (25 px) each.
  auto pages = PaginateDocument(doc, 30);
  ASSERT_EQ(pages.size(), 10u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_FLOAT_EQ(pages[i].Top, 25.0f * float(i));
    if (i + 1 < pages.size()) {
      EXPECT_FLOAT_EQ(pages[i].Bottom, pages[i + 1].Top);
    }
  }
}

TEST(Paging, ForcedBreaksAndTallLines) {
  THtDocument doc;
  Load(doc, "<p>a</p><p class=b>b</p><p>c</p>", ".b{page-break-before:always}");
  auto pages = PaginateDocument(doc, 1000);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_FLOAT_EQ(pages[0].Bottom, 12.5f);
  EXPECT_FLOAT_EQ(pages[1].Top, 12.5f);
  // A page lower than a line: the line is cut, and paging still ends.
  THtDocument tall;
  Load(tall, "<p>a</p><p>b</p>");
  auto cut = PaginateDocument(tall, 5);
  // 0-5, 5-10, 10-12.5 (the second line starts a page), 12.5-17.5, 17.5-22.5, 22.5-25.
  ASSERT_EQ(cut.size(), 6u);
  EXPECT_FLOAT_EQ(cut[0].Bottom, 5);
  EXPECT_FLOAT_EQ(cut[2].Bottom, 12.5f);
  EXPECT_FLOAT_EQ(cut[5].Bottom, 25);
}

TEST(Paging, AtMostTenThousandPages) {
  THtDocument doc;
  Load(doc, "<div style='height:1000000px'></div>");
  auto pages = PaginateDocument(doc, 1);
  EXPECT_EQ(int32_t(pages.size()), MaxPages);
  auto nan = PaginateDocument(doc, std::nanf(""));
  EXPECT_EQ(int32_t(nan.size()), MaxPages);
}

TEST(Paging, PagesPaintTheirSliceInsideTheMargins) {
  THtDocument doc;
  Load(doc, "<p>one</p><p>two</p><p>six</p>");
  auto pages = PaginateDocument(doc, 26);
  ASSERT_EQ(pages.size(), 2u);
  TRecCanvas C;
  C.BeginPaging(100, 100, 96, coPortrait);
  RecLog().clear();
  PaintPages(doc, C, pages, 200, 100, TPageMargins{10, 10, 10, 20});
  auto L = RecLog();
  RecLog().clear();
  EXPECT_EQ(C.PageCount(), 2);
  std::vector<std::string> text, clips;
  for (auto& l : L) {
    if (l.rfind("DrawString", 0) == 0) text.push_back(l);
    if (l.rfind("Clip", 0) == 0) clips.push_back(l);
  }
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0], "DrawString one 20,10,35,22.5 FF000000");
  EXPECT_EQ(text[1], "DrawString two 20,22.5,35,35 FF000000");
  // The third line starts the second page at its top margin.
  EXPECT_EQ(text[2], "DrawString six 20,10,35,22.5 FF000000");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0], "Clip 20,10,190,35");
}

TEST(Paging, PagesSkipOtherSubtreesButKeepFarContent) {
  // An absolutely placed box far below its parent, a shadow reaching onto the next page.
  THtDocument doc;
  Load(doc,
       "<div><p>top</p><div style='position:absolute;top:250px;width:5px;height:5px;background:#ff0000'></div></div>"
       "<div style='height:90px'></div><div style='height:10px;box-shadow:0 30px 0 #00ff00'></div>"
       "<p>end</p>");
  auto pages = PaginateDocument(doc, 100);
  ASSERT_EQ(pages.size(), 3u);
  TRecCanvas C;
  C.BeginPaging(100, 100, 96, coPortrait);
  RecLog().clear();
  PaintPages(doc, C, pages, 200, 130, TPageMargins{15, 15, 15, 15});
  std::vector<std::string> L = RecLog();
  RecLog().clear();
  size_t red = 0, text = 0;
  for (auto& l : L) {
    red += l.find("FFFF0000") != std::string::npos;
    text += l.rfind("DrawString", 0) == 0;
  }
  EXPECT_EQ(red, 1u);
  EXPECT_EQ(text, 2u);
  // Each page draws its own text only: "top" once, "end" once.
  size_t shadows = 0;
  for (auto& l : L) shadows += l.rfind("DrawBitmap", 0) == 0 || l.find("FE00FF00") != std::string::npos;
  EXPECT_GE(shadows, 1u);
}

TEST(Paging, ColumnsWithTheirOwnLineGridsStillFillPages) {
  // Two floated columns whose lines overlap in a chain: 10 px and 7 px lines.
  std::string a, b;
  for (int i = 0; i < 60; ++i) a += "x<br>", b += "y<br>";
  THtDocument doc;
  Load(doc, "<div style='float:left;width:50px;line-height:10px'>" + a +
                "</div><div style='float:left;width:50px;line-height:7px;padding-top:3px'>" + b + "</div>");
  auto pages = PaginateDocument(doc, 50);
  ASSERT_GE(pages.size(), 2u);
  for (size_t i = 0; i + 1 < pages.size(); ++i) EXPECT_GE(pages[i].Bottom - pages[i].Top, 25.0f) << i;
  EXPECT_LE(pages.size(), 25u);
}

}  // namespace

namespace {

TEST(Paging, PageMarginsFromTheDocumentsPageRule) {
  struct {
    const char* Css;
    float Top, Right, Bottom, Left;
  } cases[] = {
      {"", 15, 15, 15, 15},
      {"@page { margin: 20px 10px }", 20, 10, 20, 10},
      {"@page { margin-left: 1in } p { margin: 0 }", 15, 15, 15, 96},
      {"@page { margin: 2.4px 1.6px 0 -5px }", 2, 2, 0, 0},  // whole pixels, never negative
      {"div { margin: 50px }", 15, 15, 15, 15},               // other rules do not reach the page
  };
  for (const auto& c : cases) {
    THtDocument doc;
    doc.Parse(rtl::UTF8ToUTF16(std::string("<html><head><style>") + c.Css +
                               "</style></head><body><div>x</div></body></html>"));
    int32_t children = doc.ChildCount();
    TPageMargins m = CalcPageMargins(doc);
    EXPECT_EQ(doc.ChildCount(), children) << c.Css;  // the page element is gone again
    EXPECT_FLOAT_EQ(m.Top, c.Top) << c.Css;
    EXPECT_FLOAT_EQ(m.Right, c.Right) << c.Css;
    EXPECT_FLOAT_EQ(m.Bottom, c.Bottom) << c.Css;
    EXPECT_FLOAT_EQ(m.Left, c.Left) << c.Css;
    // The document still lays out as before.
    doc.CalcSize(400, 300);
    EXPECT_GT(doc.DocumentHeight, 0) << c.Css;
  }
}

}  // namespace
