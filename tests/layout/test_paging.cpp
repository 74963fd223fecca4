// Paging: page sizes from size texts, the page selectors of running elements, the page margins
// of the "@page" rule, and documents paged by the document pager onto the paged recording
// canvas: forced breaks, pages lower than a line, the page limit, positioned boxes, floated
// columns, the painting order of layers on a page. Layout measures with fixed metrics (runs
// 12.5 px tall here).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "../canvas/recording_canvas.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "layout/paging.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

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

// ---- Paged output through the document pager ----

namespace {

void Parse(THtDocument& Doc, const std::string& Body, const std::string& Css = "") {
  Doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
                             "p{margin:0}" + Css + "</style></head><body>" + Body + "</body></html>"));
}

// Every call the pager made, split at BeginScene: one list a page. W x H mm pages (margins 15 px).
// WholeFirst: the document is laid out whole before the first page; LaidOutWhole (when given)
// tells whether the pager did.
std::vector<std::vector<std::string>> PagerCalls(THtDocument& Doc, float W = 100, float H = 100,
                                                 bool WholeAfter = true, bool WholeFirst = false,
                                                 bool* LaidOutWhole = nullptr) {
  TDocumentPager p(Doc);
  p.LayOutWholeAfterPaging = WholeAfter;
  p.LayOutWholeFirst = WholeFirst;
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, W, H, false);
  if (LaidOutWhole) *LaidOutWhole = p.LaidOutWholeFirst();
  std::vector<std::vector<std::string>> r;
  for (auto& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) r.emplace_back();
    if (!r.empty()) r.back().push_back(l);
  }
  RecLog().clear();
  EXPECT_EQ(int(r.size()), C.PageCount());
  return r;
}

// The index of the first call of L starting with Prefix, -1 when none.
int IndexOf(const std::vector<std::string>& L, const std::string& Prefix) {
  for (size_t i = 0; i < L.size(); ++i)
    if (L[i].rfind(Prefix, 0) == 0) return int(i);
  return -1;
}

int CountOf(const std::vector<std::string>& L, const std::string& Prefix) {
  int n = 0;
  for (auto& l : L) n += l.rfind(Prefix, 0) == 0;
  return n;
}

int CountOver(const std::vector<std::vector<std::string>>& Pages, const std::string& Prefix) {
  int n = 0;
  for (auto& pg : Pages) n += CountOf(pg, Prefix);
  return n;
}

TEST(Paging, AForcedBreakBeforeABoxStartsItsPage) {
  THtDocument doc;
  Parse(doc, "<p>a</p><p class=b>b</p><p>c</p>", ".b{page-break-before:always}");
  auto pages = PagerCalls(doc);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(CountOf(pages[0], "DrawString "), 1);
  EXPECT_EQ(CountOf(pages[0], "DrawString a "), 1);
  EXPECT_EQ(CountOf(pages[1], "DrawString "), 2);
  EXPECT_EQ(CountOf(pages[1], "DrawString b 15,15,"), 1);
  EXPECT_EQ(CountOf(pages[1], "DrawString c 15,27.5,"), 1);
}

TEST(Paging, PagingADocumentAgainTakesItsForcedBreaksAgain) {
  // The breaks a pass took are taken by the next pass too (a preview pages a document again at
  // every change of its page setup).
  const char* styles[] = {".b{page-break-before:always}", ".b{page-break-after:always}"};
  for (const char* css : styles) {
    THtDocument doc;
    Parse(doc, "<p>a</p><p class=b>b</p><p>c</p><p class=b>d</p><p>e</p>", css);
    auto first = PagerCalls(doc);
    ASSERT_EQ(first.size(), 3u) << css;
    for (int pass = 2; pass <= 3; ++pass) {
      auto again = PagerCalls(doc);
      ASSERT_EQ(again.size(), first.size()) << css << " pass " << pass;
      for (size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(CountOf(again[k], "DrawString "), CountOf(first[k], "DrawString ")) << css << " page " << k;
    }
  }
}

TEST(Paging, PagesAreTheSameWithoutTheWholeLayoutAfterThem) {
  const std::string body =
      "<p>a</p><div style='float:left;width:30px;height:200px;background:#00f'>f</div>" +
      std::string(60, 'x') + "<p class=b>b</p><ol><li>eins<li>zwei</ol><table><tr><td>t1<td>t2</table>";
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "<p>Zeile " + std::to_string(i) + "</p>";
  THtDocument whole, pagesOnly;
  Parse(whole, body + lines, ".b{page-break-before:always}");
  Parse(pagesOnly, body + lines, ".b{page-break-before:always}");
  const auto a = PagerCalls(whole, 100, 100, true), b = PagerCalls(pagesOnly, 100, 100, false);
  ASSERT_GE(a.size(), 3u);
  EXPECT_EQ(a, b);
  // Left laid out whole by default: the document is as tall as everything it holds; without,
  // as its last page.
  EXPECT_GT(whole.ContentHeight, 40 * 12.5f);
  EXPECT_LT(pagesOnly.ContentHeight, whole.ContentHeight) << "laid out whole after all";
}

TEST(Paging, PagesLaidOutOneByOneAreThePagesOfTheWholeLayout) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "<p>Zeile " + std::to_string(i) + "</p>";
  const std::string mixed =
      "<p>a</p><div style='float:left;width:30px;height:200px;background:#00f'>f</div>" + std::string(60, 'x') +
      "<p class=b>b</p><ol><li>eins<li>zwei</ol><table border=1><tr><td>t1<td>t2<tr><td>t3<td>t4</table>" + lines;
  struct {
    const char* Name;
    std::string Body;
    std::string Css;
    bool Whole;  // the decision of the last page needs the whole layout
  } cases[] = {
      {"lines, a float, a forced break, a list and a table", mixed, ".b{page-break-before:always}", false},
      {"running header, footer and footnotes",
       "<div style='position:running(heading);height:20px'>kopf</div>"
       "<div style='position:running(footer);height:15px'>fuss</div>" +
           lines + "<p>n<span style='float:footnote;display:block;height:30px'>note</span></p>" + lines,
       "", false},
      {"sections with their own sizes and margins",
       "<doc-section size='A5' margins='20px 20px 20px 20px'>" + lines + "</doc-section><doc-section size='A6'>" +
           lines + "</doc-section>",
       "", false},
      {"a tall table cut between its rows", "<table border=1>" + [] {
         std::string r;
         for (int i = 0; i < 40; ++i) r += "<tr><td>z" + std::to_string(i) + "<td>w</tr>";
         return r;
       }() + "</table>",
       "", false},
      {"a closing box with a border", lines + "<div style='border-top:2px solid red'></div>", "", false},
      {"a closing box with a padding and a background", lines + "<div style='padding:4px;background:#ccc'></div>",
       "", false},
      // Only the layout tells whether these boxes show anything (an empty box has no height): the
      // pager lays the document out whole first.
      {"a closing empty box with a background", lines + "<div style='background:#ccc'></div>", "", true},
      {"closing empty boxes after forced breaks",
       lines + "<div style='page-break-before:always;background:#ccc'></div>"
               "<div style='page-break-before:always;background:#ccc'></div>",
       "", true},
      {"a closing box holding a line break", lines + "<div style='background:#ccc'><br></div>", "", true},
  };
  for (auto& c : cases) {
    THtDocument whole, pages;
    Parse(whole, c.Body, c.Css);
    Parse(pages, c.Body, c.Css);
    bool wasWhole = false, byPage = true;
    const auto a = PagerCalls(whole, 100, 100, false, true, &wasWhole);
    const auto b = PagerCalls(pages, 100, 100, false, false, &byPage);
    EXPECT_TRUE(wasWhole) << c.Name;
    EXPECT_EQ(byPage, c.Whole) << c.Name;
    ASSERT_GE(a.size(), 2u) << c.Name;
    EXPECT_EQ(a, b) << c.Name;
  }
}

TEST(Paging, PagesLowerThanALineShowOneLineEachAndEnd) {
  // 10 mm pages: 38 px, 8 px between the margins, less than a line (12.5 px).
  THtDocument doc;
  Parse(doc, "<p>a</p><p>b</p><p>c</p>");
  auto pages = PagerCalls(doc, 100, 10);
  ASSERT_EQ(pages.size(), 3u);
  const char* texts[] = {"a", "b", "c"};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(CountOf(pages[k], "DrawString "), 1) << k;
    EXPECT_EQ(CountOf(pages[k], std::string("DrawString ") + texts[k] + " 15,15,"), 1) << k;
  }
}

TEST(Paging, AtMostTenThousandPages) {
  // A box with a background a million px tall on pages with 4 px of content.
  THtDocument doc;
  Parse(doc, "<div style='height:1000000px;background:#ff0000'></div>");
  TDocumentPager p(doc);
  TRecCanvas C;
  p.GeneratePagesForPrint(C, 100, 9, false);
  RecLog().clear();
  EXPECT_EQ(C.PageCount(), MaxPages);
}

TEST(Paging, LayersOfAPageKeepTheirStackingOrder) {
  // On the second page: a box with a negative z-index written after the text it lies under,
  // one with a positive z-index written before the text. The page paints in stacking order,
  // not in the order of the document: the first under the text, the second over it.
  std::string body;
  for (int i = 0; i < 30; ++i) body += "<p>l" + std::to_string(i) + "</p>";
  body += "<div style='position:relative'>"
          "<div style='position:absolute;z-index:1;top:0;left:0;width:3px;height:3px;background:#00ff00'></div>"
          "<p>under</p>"
          "<div style='position:absolute;z-index:-1;top:0;left:0;width:60px;height:12.5px;background:#0000ff'></div>"
          "</div>";
  THtDocument doc;
  Parse(doc, body);
  auto pages = PagerCalls(doc);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(CountOf(pages[0], "DrawString under "), 0);
  const auto& L = pages[1];
  const int below = IndexOf(L, "FillPath FF0000FF"), text = IndexOf(L, "DrawString under 15,"),
            above = IndexOf(L, "FillPath FF00FF00");
  ASSERT_GE(below, 0);
  ASSERT_GE(text, 0);
  ASSERT_GE(above, 0);
  EXPECT_LT(below, text);
  EXPECT_GT(above, text);
  // Both on the page of the text they belong to, once.
  EXPECT_EQ(CountOver(pages, "FillPath FF0000FF"), 1);
  EXPECT_EQ(CountOver(pages, "FillPath FF00FF00"), 1);
}

TEST(Paging, FloatsTallerThanAPageAreShownInSlices) {
  // Two floated columns whose lines do not line up (10 px and 7 px lines, 60 each, 600 and 423
  // px on pages of 348), then text beside them: every line once, on the page whose content area
  // holds its middle.
  std::string a, b;
  for (int i = 0; i < 60; ++i) a += "x" + std::to_string(i) + "<br>", b += "y" + std::to_string(i) + "<br>";
  THtDocument doc;
  Parse(doc, "<div style='float:left;width:50px;line-height:10px'>" + a +
                 "</div><div style='float:left;width:50px;line-height:7px;padding-top:3px'>" + b +
                 "</div><p>beside</p>");
  auto pages = PagerCalls(doc);
  ASSERT_GE(pages.size(), 2u);
  ASSERT_LE(pages.size(), 4u);
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(CountOver(pages, "DrawString x" + std::to_string(i) + " "), 1) << i;
    EXPECT_EQ(CountOver(pages, "DrawString y" + std::to_string(i) + " "), 1) << i;
  }
  EXPECT_EQ(CountOver(pages, "DrawString beside "), 1);
  // The first page shows the first column down to its last whole line above the page bottom.
  EXPECT_EQ(CountOf(pages[0], "DrawString x33 "), 1);
  EXPECT_EQ(CountOf(pages[0], "DrawString x34 "), 0);
  for (auto& pg : pages)
    for (auto& l : pg)
      if (l.rfind("DrawString ", 0) == 0) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(std::sscanf(l.c_str() + l.find(' ', 11) + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2), 4) << l;
        EXPECT_GE((y1 + y2) / 2, 15) << l;
        EXPECT_LE((y1 + y2) / 2, 363) << l;
      }
}

TEST(Paging, AnAbsolutelyPlacedBoxBelowItsPageIsPaintedOnThePageItFallsOn) {
  // Placed 500 px down from the document's top, 152 px below the end of the first page (348 px
  // of content): on the second page, 152 px below its top margin, once; its parent and the text
  // around it as before.
  THtDocument doc;
  std::string body = "<div><p>top</p><div style='position:absolute;top:500px;left:7px;width:5px;height:5px;"
                     "background:#ff0000'></div></div>";
  for (int i = 0; i < 50; ++i) body += "<p>l" + std::to_string(i) + "</p>";
  Parse(doc, body);
  auto pages = PagerCalls(doc);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(CountOver(pages, "FillPath FFFF0000"), 1);
  EXPECT_EQ(CountOf(pages[1], "FillPath FFFF0000 M22,167 "), 1);
  EXPECT_EQ(CountOver(pages, "DrawString top "), 1);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(CountOver(pages, "DrawString l" + std::to_string(i) + " "), 1) << i;
}

TEST(Paging, AFootnoteInABoxShownInSlicesIsDrawnOnThePageOfItsReference) {
  // A box laid out whole over three pages, its first line referring to a note.
  std::string body = "<div style='display:table'><p>x<span style='float:footnote'>note</span></p>";
  for (int i = 0; i < 60; ++i) body += "<p>l" + std::to_string(i) + "</p>";
  body += "</div>";
  THtDocument doc;
  Parse(doc, body);
  auto pages = PagerCalls(doc);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(CountOver(pages, "DrawString note "), 1);
  EXPECT_EQ(CountOf(pages[0], "DrawString note "), 1);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(CountOver(pages, "DrawString l" + std::to_string(i) + " "), 1) << i;
}

}  // namespace

TEST(Paging, AnInlineBlockTallerThanAPageIsShownInSlices) {
  // Lines of 10 px in an inline block (600 and 1000 px on pages of 348), text before and after
  // it on its line, then a paragraph; the second time below a paragraph, so the block's line
  // starts the next page: every line once, inside the page's content area; the text of the
  // block's line once, on the page that shows the block's last line (its baseline).
  struct {
    int Lines;
    const char* Above;
    size_t MaxPages;
  } cases[] = {{60, "", 3}, {100, "<p>top</p>", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    std::string a;
    for (int i = 0; i < c.Lines; ++i) a += "x" + std::to_string(i) + "<br>";
    THtDocument doc;
    Parse(doc, std::string(c.Above) + "<p>before<span style='display:inline-block;width:50px;line-height:10px'>" +
                   a + "</span>behind</p><p>after</p>");
    auto pages = PagerCalls(doc);
    ASSERT_GE(pages.size(), 2u);
    ASSERT_LE(pages.size(), c.MaxPages);
    for (int i = 0; i < c.Lines; ++i)
      EXPECT_EQ(CountOver(pages, "DrawString x" + std::to_string(i) + " "), 1) << i;
    EXPECT_EQ(CountOf(pages[*c.Above ? 1 : 0], "DrawString x0 "), 1);
    EXPECT_EQ(CountOf(pages.back(), "DrawString x" + std::to_string(c.Lines - 1) + " "), 1);
    for (const char* t : {"before", "behind", "after"})
      EXPECT_EQ(CountOver(pages, std::string("DrawString ") + t + " "), 1) << t;
    EXPECT_EQ(CountOf(pages.back(), "DrawString before "), 1);
    EXPECT_EQ(CountOf(pages.back(), "DrawString behind "), 1);
    for (auto& pg : pages)
      for (auto& l : pg)
        if (l.rfind("DrawString ", 0) == 0) {
          float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
          ASSERT_EQ(std::sscanf(l.c_str() + l.find(' ', 11) + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2), 4) << l;
          EXPECT_GE((y1 + y2) / 2, 15) << l;
          EXPECT_LE((y1 + y2) / 2, 363) << l;
        }
  }
}

namespace {

// The recording canvas that also records its saved states, so a test can follow the clip.
class TClipRecCanvas : public TRecCanvas {
 public:
  void SaveState() override {
    TRecCanvas::SaveState();
    Log("Save");
  }
  void RestoreState() override {
    TRecCanvas::RestoreState();
    Log("Restore");
  }
};

// How many times Text is drawn where the clip in effect shows the middle of its line (rectangle
// clips only; the matrix is the identity on these pages).
int VisibleOver(const std::vector<std::vector<std::string>>& Pages, const std::string& Text) {
  int n = 0;
  for (const auto& pg : Pages) {
    std::vector<std::pair<float, float>> clips{{-1e9f, 1e9f}};
    for (const auto& l : pg) {
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (l == "Save") {
        clips.push_back(clips.back());
      } else if (l == "Restore") {
        if (clips.size() > 1) clips.pop_back();
      } else if (l.rfind("Clip ", 0) == 0 && std::sscanf(l.c_str() + 5, "%f,%f,%f,%f", &x1, &y1, &x2, &y2) == 4) {
        clips.back() = {std::max(clips.back().first, y1), std::min(clips.back().second, y2)};
      } else if (l.rfind("DrawString " + Text + " ", 0) == 0 &&
                 std::sscanf(l.c_str() + 12 + Text.size(), "%f,%f,%f,%f", &x1, &y1, &x2, &y2) == 4) {
        const float mid = (y1 + y2) / 2;
        n += mid > clips.back().first && mid < clips.back().second;
      }
    }
  }
  return n;
}

}  // namespace

TEST(Paging, ContentBesideABoxShownInSlicesIsNotClippedWithIt) {
  // A box laid out whole (40 lines of 12.5 px) is cut at 337.5 px on pages of 348 px; beside it
  // a float whose last line reaches 345.5 px. Every line of both shows once where the clip lets
  // its middle through.
  std::string f, t;
  for (int i = 0; i < 27; ++i) f += "f" + std::to_string(i) + "<br>";
  for (int i = 0; i < 40; ++i) t += "<p>t" + std::to_string(i) + "</p>";
  THtDocument doc;
  Parse(doc, "<div style='float:right;width:40px;padding-top:8px'>" + f + "</div><div style='display:table'>" + t +
                 "</div><p>after</p>");
  TDocumentPager p(doc);
  TClipRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  std::vector<std::vector<std::string>> pages;
  for (auto& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(l);
  }
  RecLog().clear();
  ASSERT_EQ(pages.size(), 2u);
  for (int i = 0; i < 27; ++i) {
    EXPECT_EQ(CountOver(pages, "DrawString f" + std::to_string(i) + " "), 1) << i;
    EXPECT_EQ(VisibleOver(pages, "f" + std::to_string(i)), 1) << i;
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(VisibleOver(pages, "t" + std::to_string(i)), 1) << i;
  EXPECT_EQ(VisibleOver(pages, "after"), 1);
}

namespace {

// The calls of the pages the pager made on a canvas that also logs its saved states (W x H mm).
std::vector<std::vector<std::string>> ClipPagerCalls(THtDocument& Doc, float W = 100, float H = 100) {
  TDocumentPager p(Doc);
  TClipRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, W, H, false);
  std::vector<std::vector<std::string>> pages;
  for (auto& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(l);
  }
  RecLog().clear();
  EXPECT_EQ(int(pages.size()), C.PageCount());
  return pages;
}

// Lines Prefix0 .. Prefix(N-1), one a line.
std::string NumberedLines(const std::string& Prefix, int N) {
  std::string r;
  for (int i = 0; i < N; ++i) r += Prefix + std::to_string(i) + "<br>";
  return r;
}

// Each of Prefix0 .. Prefix(N-1) is drawn once, and shows once where the clips let it through.
void ExpectEachLineOnce(const std::vector<std::vector<std::string>>& Pages, const std::string& Prefix, int N) {
  for (int i = 0; i < N; ++i) {
    const std::string t = Prefix + std::to_string(i);
    EXPECT_EQ(CountOver(Pages, "DrawString " + t + " "), 1) << t;
    EXPECT_EQ(VisibleOver(Pages, t), 1) << t;
  }
}

}  // namespace

TEST(Paging, ContentBetweenACutAndThePageBottomBesideTheCutBoxIsPrinted) {
  // A box laid out whole (40 lines of 12.5 px) cut at 337.5 px on pages of 348 px; beside it a
  // float of 5 px lines of small text whose last line (340-345 px) lies wholly between the cut
  // and the page bottom. Inside the box, below the cut, a positioned box moved up to 340 px
  // goes with the rest of the box: it is painted once.
  THtDocument doc;
  std::string t;
  for (int i = 0; i < 40; ++i) {
    t += "<p>t" + std::to_string(i) + "</p>";
    if (i == 27) t += "<div style='position:relative;top:-10px;height:5px;width:5px;background:#00ff00'></div>";
  }
  Parse(doc, "<div style='float:right;width:40px;font-size:4px;line-height:5px'>" + NumberedLines("f", 69) +
                 "</div><div style='display:table'>" + t + "</div><p>after</p>");
  auto pages = ClipPagerCalls(doc);
  ASSERT_EQ(pages.size(), 2u);
  ExpectEachLineOnce(pages, "f", 69);
  ExpectEachLineOnce(pages, "t", 40);
  EXPECT_EQ(VisibleOver(pages, "after"), 1);
  EXPECT_EQ(CountOver(pages, "FillPath FF00FF00"), 1);
}

TEST(Paging, TwoBoxesCutAtDifferentHeightsOnOnePageEachPrintTheirSlice) {
  // A float of 98 lines of 7 px (686 px) is cut at 343 px on the first page of 348 px; on the
  // second its rest (343 px) stands beside a box laid out whole cut at 337.5 px, so the float's
  // last line (336-343 px) lies between the two cuts.
  THtDocument doc;
  std::string t;
  for (int i = 0; i < 40; ++i) t += "<p>t" + std::to_string(i) + "</p>";
  Parse(doc, "<div style='float:left;width:40px;line-height:7px'>" + NumberedLines("f", 98) +
                 "</div><div style='display:table'>" + t + "</div><p>after</p>");
  auto pages = ClipPagerCalls(doc);
  ASSERT_GE(pages.size(), 3u);
  ASSERT_LE(pages.size(), 4u);
  ExpectEachLineOnce(pages, "f", 98);
  ExpectEachLineOnce(pages, "t", 40);
  EXPECT_EQ(VisibleOver(pages, "after"), 1);
}
TEST(Paging, InlineBlocksTallerThanAPageSideBySideAreBothShownInSlices) {
  // Two inline blocks on one line, 600 px of 10 px lines and 585 px of 13 px lines, on pages of
  // 348 px, with text before (one word at the line's top), between and after them; a third one
  // of 330 px, shorter than the page, stands on their baseline across the page bottom too.
  THtDocument doc;
  Parse(doc, "<p><span style='vertical-align:top'>top</span>before<span style='display:inline-block;width:50px;"
             "line-height:10px'>" + NumberedLines("a", 60) +
                 "</span>mid<span style='display:inline-block;width:50px;line-height:13px'>" +
                 NumberedLines("b", 45) + "</span><span style='display:inline-block;width:50px;line-height:10px'>" +
                 NumberedLines("c", 33) + "</span>behind</p><p>after</p>");
  auto pages = ClipPagerCalls(doc);
  ASSERT_GE(pages.size(), 2u);
  ASSERT_LE(pages.size(), 3u);
  ExpectEachLineOnce(pages, "a", 60);
  ExpectEachLineOnce(pages, "b", 45);
  ExpectEachLineOnce(pages, "c", 33);
  for (const char* w : {"top", "before", "mid", "behind", "after"}) {
    EXPECT_EQ(CountOver(pages, std::string("DrawString ") + w + " "), 1) << w;
    EXPECT_EQ(VisibleOver(pages, w), 1) << w;
  }
}

TEST(Paging, AFootnoteTallerThanHalfThePageGoesOnOverTheNextPagesInHalfOfEach) {
  // 40 lines of note (500 px) on pages of 348 px, referred to from a paragraph and from a box
  // laid out whole, then 10 lines of text: the note takes at most half of each page (the clip
  // starts 174 px above the bottom margin, 378 - 15) and goes on where the page before left
  // it; every line of it shows once, the text too, and paging ends.
  for (const char* box : {"<div>", "<div style='display:table'>"}) {
    SCOPED_TRACE(box);
    THtDocument doc;
    std::string body = std::string(box) + "<p>x<span style='float:footnote'>" + NumberedLines("n", 40) + "</span></p></div>";
    for (int i = 0; i < 10; ++i) body += "<p>l" + std::to_string(i) + "</p>";
    Parse(doc, body);
    auto pages = ClipPagerCalls(doc);
    ASSERT_GE(pages.size(), 3u);
    ASSERT_LE(pages.size(), 4u);
    ExpectEachLineOnce(pages, "n", 40);
    ExpectEachLineOnce(pages, "l", 10);
    EXPECT_EQ(VisibleOver(pages, "x"), 1);
    EXPECT_EQ(CountOf(pages[0], "Clip 0,189,378,"), 1);
    // The lines of the note on a page lie in the lower half of its content area (189-363 px).
    for (const auto& pg : pages)
      for (const auto& l : pg)
        if (l.rfind("DrawString n", 0) == 0 && l.size() > 12 && std::isdigit(static_cast<unsigned char>(l[12]))) {
          float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
          ASSERT_EQ(std::sscanf(l.c_str() + l.find(' ', 11) + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2), 4) << l;
          EXPECT_GE((y1 + y2) / 2, 189) << l;
          EXPECT_LE((y1 + y2) / 2, 363) << l;
        }
  }
}
