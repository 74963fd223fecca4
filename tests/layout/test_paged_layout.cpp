// Pages laid out one after the other: a section of another size lays the rest of the document
// out at its width, running headers are styled and laid out for every page (page numbers),
// footnotes are classed and numbered, a host may stop the paging, the page bottom, and the
// floating-point masks around a page, boxes that avoid breaks, cells as tall as a page, first
// lines under nested first-child margins standing where they stand on the screen.
// Recording canvas; runs are 12.5 px tall here.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "layout/element_paint.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

void Parse(THtDocument& Doc, const std::string& Body, const std::string& Css = "") {
  Doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
                             "p{margin:0}" + Css + "</style></head><body>" + Body + "</body></html>"));
}

// The DrawString lines of every page, split at BeginScene.
std::vector<std::vector<std::string>> PageStrings(const std::vector<std::string>& L) {
  std::vector<std::vector<std::string>> r;
  for (auto& l : L) {
    if (l.rfind("BeginScene", 0) == 0) r.emplace_back();
    if (!r.empty() && l.rfind("DrawString", 0) == 0) r.back().push_back(l);
  }
  return r;
}

// The line drawing Text ("" when none).
std::string Find(const std::vector<std::string>& L, const std::string& Text) {
  for (auto& l : L)
    if (l.rfind("DrawString " + Text + " ", 0) == 0) return l;
  return "";
}

// The right edge of the line drawing Text (its rectangle is "x1,y1,x2,y2").
float Right(const std::vector<std::string>& L, const std::string& Text) {
  std::string l = Find(L, Text);
  if (l.empty()) return -1;
  std::string rect = l.substr(l.find(' ', 11) + 1);
  size_t a = rect.find(','), b = rect.find(',', a + 1), c = rect.find(',', b + 1);
  return std::stof(rect.substr(b + 1, c - b - 1));
}

std::vector<std::vector<std::string>> Paginate(THtDocument& Doc, TDocumentPager& P, float W = 100, float H = 100) {
  TRecCanvas C;
  RecLog().clear();
  P.GeneratePagesForPrint(C, W, H, false);
  auto r = PageStrings(RecLog());
  RecLog().clear();
  EXPECT_EQ(int(r.size()), C.PageCount());
  return r;
}

}  // namespace

TEST(PagedLayout, ASectionOfAnotherSizeLaysTheRestOutAtItsWidth) {
  // Text that wraps: 60 words of 5 characters. The first section is A5 (148 mm, 559 px, 529
  // px between the margins), the second A4 landscape (297 mm, 1123 px, 1093 px).
  std::string words;
  for (int i = 0; i < 60; ++i) words += "wordx ";
  THtDocument doc;
  Parse(doc,
        "<doc-section size=\"A5\"><p>" + words +
        "</p><p style=\"page-break-after:always;height:12px\">end1</p></doc-section>"
        "<doc-section size=\"A4 landscape\"><p style=\"margin-top:10px\">" + words +
        "</p><p>end2</p></doc-section>");
  TDocumentPager p(doc);
  // The break follows the line of "end1" though its line box reaches half a pixel below its
  // box; the second section starts the page after the break although its text starts 10 px
  // lower, so it governs that page's size.
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 0, 0, false);
  auto pages = PageStrings(RecLog());
  RecLog().clear();
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(C.PageCount(), 2);
  EXPECT_NEAR(C.GetPage(0)->WidthMM, 148, 0.01);
  EXPECT_NEAR(C.GetPage(1)->WidthMM, 297, 0.01);
  EXPECT_NEAR(C.GetPage(1)->HeightMM, 210, 0.01);
  // Every word of each section on its page, none twice.
  auto count = [](const std::vector<std::string>& L, const std::string& T) {
    int n = 0;
    for (auto& l : L)
      for (size_t at = l.find(T); at != std::string::npos; at = l.find(T, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(pages[0], "wordx"), 60);
  EXPECT_EQ(count(pages[1], "wordx"), 60);
  EXPECT_NE(Find(pages[0], "end1"), "");
  EXPECT_NE(Find(pages[1], "end2"), "");
  EXPECT_EQ(Find(pages[1], "end1"), "");
  // The lines of the second page reach past the first page's width.
  float widest0 = 0, widest1 = 0;
  for (auto& l : pages[0]) widest0 = std::max(widest0, Right({l}, l.substr(11, l.find(' ', 11) - 11)));
  for (auto& l : pages[1]) widest1 = std::max(widest1, Right({l}, l.substr(11, l.find(' ', 11) - 11)));
  EXPECT_LE(widest0, 559 - 15 + 0.5f);
  EXPECT_GT(widest1, 559);
  EXPECT_LE(widest1, 1123 - 15 + 0.5f);
  // The second page starts with the second section's first line at the top margin.
  ASSERT_FALSE(pages[1].empty());
  EXPECT_EQ(pages[1][0].rfind("DrawString wordx", 0), 0u) << pages[1][0];
  EXPECT_NE(pages[1][0].find(" 15,15,"), std::string::npos) << pages[1][0];
}

TEST(PagedLayout, RunningHeaderShowsThePageNumberOfEveryPage) {
  THtDocument doc;
  std::string body = "<div style=\"position:running(heading)\">Seite <span class=\"n\"></span></div>";
  for (int i = 0; i < 60; ++i) body += "<p>line</p>";
  Parse(doc, body, ".n:before{content:counter(page)}");
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_NE(Find(pages[i], "Seite"), "") << i;
    EXPECT_NE(Find(pages[i], std::to_string(i + 1)), "") << i;
    for (size_t k = 0; k < pages.size(); ++k) {
      if (k != i) {
        EXPECT_EQ(Find(pages[i], std::to_string(k + 1)), "") << i << " " << k;
      }
    }
  }
}

TEST(PagedLayout, NumberedPageSelectorsOfRunningFooters) {
  THtDocument doc;
  std::string body =
      "<div style=\"position:running(footer);page:first\">first</div>"
      "<div style=\"position:running(footer);page:2+\">later</div>";
  for (int i = 0; i < 90; ++i) body += "<p>line</p>";
  Parse(doc, body);
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_NE(Find(pages[0], "first"), "");
  EXPECT_EQ(Find(pages[0], "later"), "");
  for (size_t i = 1; i < pages.size(); ++i) {
    EXPECT_EQ(Find(pages[i], "first"), "") << i;
    EXPECT_NE(Find(pages[i], "later"), "") << i;
  }
}

TEST(PagedLayout, FootnotesAreClassedAndNumberedAtTheirStart) {
  THtDocument doc;
  Parse(doc, "<p>text<span style=\"float:footnote\">alpha</span> more<span style=\"float:footnote\">beta</span></p>");
  TDocumentPager p(doc);
  std::vector<TElement*> notes;
  for (THtNode* n = doc.NextNode(); n; n = n->NextNode())
    if (TElement* e = AsElement(n); e && !e->IsText() && e->FTag == u"span") notes.push_back(e);
  ASSERT_EQ(notes.size(), 2u);
  auto pages = Paginate(doc, p, 0, 0);
  ASSERT_EQ(pages.size(), 1u);
  for (TElement* e : notes) EXPECT_TRUE(e->HasClass(u"footnote"));
  // Each note starts with its number, drawn before its text on the same line.
  std::string a = Find(pages[0], "alpha"), b = Find(pages[0], "beta");
  std::string n1 = Find(pages[0], "1");
  std::string n2 = Find(pages[0], "2");
  ASSERT_NE(a, "");
  ASSERT_NE(n1, "") << ::testing::PrintToString(pages[0]);
  ASSERT_NE(n2, "");
  auto y = [](const std::string& l) {
    std::string rect = l.substr(l.find(' ', 11) + 1);
    return std::stof(rect.substr(rect.find(',') + 1));
  };
  EXPECT_EQ(y(n1), y(a));
  EXPECT_EQ(y(n2), y(b));
  EXPECT_LT(y(a), y(b));
  // The reference marks stay in the text, raised, right after the words they follow: "text"
  // ends at 35, " more" at 70 (2 px of padding before each mark).
  std::vector<std::string> marks;
  for (auto& l : pages[0])
    if ((l.rfind("DrawString 1 ", 0) == 0 || l.rfind("DrawString 2 ", 0) == 0) && y(l) < 100) marks.push_back(l);
  ASSERT_EQ(marks.size(), 2u) << ::testing::PrintToString(pages[0]);
  EXPECT_EQ(marks[0].rfind("DrawString 1 37,", 0), 0u) << marks[0];
  EXPECT_LT(y(marks[0]), y(Find(pages[0], "text")));
  EXPECT_EQ(marks[1].rfind("DrawString 2 ", 0), 0u) << marks[1];
}

TEST(PagedLayout, OnScreenAFootnoteLeavesItsMarkInTheText) {
  THtDocument doc;
  Parse(doc, "<p>text<span style=\"float:footnote\">alpha</span> more</p>");
  doc.CalcStyle(&doc.Styles);
  doc.CalcSize(400, 300);
  TRecCanvas C;
  RecLog().clear();
  PaintDocument(doc, C, TPaintOptions());
  std::vector<std::string> s;
  for (auto& l : RecLog())
    if (l.rfind("DrawString", 0) == 0) s.push_back(l);
  RecLog().clear();
  // The note itself is page furniture; its class came with the first style pass, so a second
  // one gives the mark.
  EXPECT_EQ(Find(s, "alpha"), "");
  EXPECT_NE(Find(s, "text"), "");
  EXPECT_NE(Find(s, "1"), "") << ::testing::PrintToString(s);
}

TEST(PagedLayout, AHostStopsThePagingBeforeAPageBegins) {
  THtDocument doc;
  std::string body;
  for (int i = 0; i < 90; ++i) body += "<p>line</p>";
  Parse(doc, body);
  TDocumentPager p(doc);
  std::vector<int32_t> asked;
  p.OnNewPage = [&](THtDocument* Sender, int32_t Page) {
    EXPECT_EQ(Sender, &doc);
    asked.push_back(Page);
    return Page < 2;
  };
  auto pages = Paginate(doc, p);
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2}));
}

TEST(PagedLayout, PageBottomIsTheEndOfTheCurrentPagesContent) {
  THtDocument doc;
  std::string body;
  for (int i = 0; i < 60; ++i) body += "<p>line</p>";
  Parse(doc, body);
  TDocumentPager p(doc);
  TRecCanvas C;
  p.BeginPaging(C, 100, 100, false);
  // 100 mm: 378 px, 348 between the margins.
  ASSERT_TRUE(p.NextPage(C));
  EXPECT_FLOAT_EQ(p.PageBottom(), 348);
  // Every page is laid out in its own coordinates: the next one ends there too, and the
  // document answers the same while the page is laid out.
  float during = 0;
  p.OnNewPage = [&](THtDocument* D, int32_t) {
    during = D->PageBottom();
    return true;
  };
  ASSERT_TRUE(p.NextPage(C));
  EXPECT_FLOAT_EQ(p.PageBottom(), 348);
  EXPECT_FLOAT_EQ(during, doc.InnerRect().Bottom - doc.GetScrollTop());
  p.EndPaging(C);
}

TEST(PagedLayout, FloatingPointTrapsAreMaskedWhileAPageIsMade) {
  THtDocument doc;
  Parse(doc, "<p>line</p>");
  TDocumentPager p(doc);
  int masked = -1;
  p.OnNewPage = [&](THtDocument*, int32_t) {
    masked = fegetexcept();
    return true;
  };
  TRecCanvas C;
  p.BeginPaging(C, 0, 0, false);
  feenableexcept(FE_DIVBYZERO);
  const bool more = p.NextPage(C);
  const int after = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_FALSE(more);
  EXPECT_EQ(masked, 0);
  EXPECT_EQ(after, FE_DIVBYZERO);
  p.EndPaging(C);
}

TEST(PagedLayout, BoxesThatAvoidBreaksAndShortFloatsMoveToTheNextPage) {
  // 100 mm pages take 27 lines (348 px between the margins). 20 lines, then a box of 12 lines.
  struct {
    const char* Box;
    int FirstPageLines;  // lines drawn on the first page
  } cases[] = {
      // Cut between its lines as any text.
      {"<div>", 27},
      // Moved whole: the first page ends after the 20 lines.
      {"<div style=\"page-break-inside:avoid\">", 20},
      // A float less than half a page tall moves too (the lines beside it go with it).
      {"<div style=\"float:left;width:50px\">", 20},
  };
  for (auto& c : cases) {
    std::string body;
    for (int i = 0; i < 20; ++i) body += "<p>a" + std::to_string(i) + "</p>";
    body += c.Box;
    for (int i = 0; i < 12; ++i) body += "<p>b" + std::to_string(i) + "</p>";
    body += "</div>";
    for (int i = 0; i < 10; ++i) body += "<p>c" + std::to_string(i) + "</p>";
    THtDocument doc;
    Parse(doc, body);
    TDocumentPager p(doc);
    auto pages = Paginate(doc, p);
    ASSERT_GE(pages.size(), 2u) << c.Box;
    EXPECT_EQ(int(pages[0].size()), c.FirstPageLines) << c.Box;
    if (c.FirstPageLines == 20) {
      EXPECT_EQ(Find(pages[0], "b0"), "") << c.Box;
      EXPECT_EQ(pages[1][0].rfind("DrawString b0 15,15,", 0), 0u) << c.Box << pages[1][0];
    }
  }
}

TEST(PagedLayout, EmptyRoomBelowTheLastContentMakesNoPage) {
  struct {
    const char* Tail;
    int Pages;
  } cases[] = {
      {"<div style=\"height:1000px\"></div>", 1},
      {"<div style=\"height:1000px;margin-bottom:2000px\"></div><div></div>", 1},
      // A box with a background shows: its pages are made.
      {"<div style=\"height:1000px;background:#f00\"></div>", 3},
      {"<div style=\"height:1000px\"></div><p>last</p>", 3},
  };
  for (auto& c : cases) {
    THtDocument doc;
    Parse(doc, std::string("<p>x</p>") + c.Tail);
    TDocumentPager p(doc);
    auto pages = Paginate(doc, p);
    EXPECT_EQ(int(pages.size()), c.Pages) << c.Tail;
  }
}

TEST(PagedLayout, ColumnsFillAPageBeforeTheNext) {
  // Two columns of 164 px, 60 lines; a 100 mm page holds 27 lines a column: the first page shows 54 lines
  // in reading order (0-26 left, 27-53 right), the second the last 6, balanced 3 and 3.
  std::string body = "<div style=\"column-count:2;column-gap:20px\">";
  for (int i = 0; i < 60; ++i) body += "<p>l" + std::to_string(i) + "</p>";
  body += "</div>";
  THtDocument doc;
  Parse(doc, body);
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 2u);
  auto x = [](const std::string& l) { return std::stof(l.substr(l.find(' ', 11) + 1)); };
  auto yOf = [](const std::string& l) {
    std::string rect = l.substr(l.find(' ', 11) + 1);
    return std::stof(rect.substr(rect.find(',') + 1));
  };
  ASSERT_EQ(pages[0].size(), 54u);
  for (int i = 0; i < 54; ++i) {
    std::string l = Find(pages[0], "l" + std::to_string(i));
    ASSERT_NE(l, "") << i;
    EXPECT_EQ(x(l), i < 27 ? 15 : 15 + (348 - 20) / 2 + 20) << l;
    EXPECT_FLOAT_EQ(yOf(l), 15 + 12.5f * float(i % 27)) << l;
  }
  ASSERT_EQ(pages[1].size(), 6u);
  for (int i = 54; i < 60; ++i) {
    std::string l = Find(pages[1], "l" + std::to_string(i));
    ASSERT_NE(l, "") << i;
    EXPECT_EQ(x(l), i < 57 ? 15 : 15 + (348 - 20) / 2 + 20) << l;
  }
}

TEST(PagedLayout, ABlockWithBreakAfterColumnEndsItsColumn) {
  THtDocument doc;
  Parse(doc,
        "<div style=\"column-count:2;column-gap:20px\"><p style=\"break-after:column\">a</p><p>b</p><p>c</p></div>");
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 1u);
  // "a" alone in the first column; "b" and "c" at the top of the second.
  EXPECT_EQ(Find(pages[0], "a").rfind("DrawString a 15,15,", 0), 0u) << Find(pages[0], "a");
  EXPECT_EQ(Find(pages[0], "b").rfind("DrawString b 199,15,", 0), 0u) << Find(pages[0], "b");
  EXPECT_EQ(Find(pages[0], "c").rfind("DrawString c 199,27.5,", 0), 0u) << Find(pages[0], "c");
}

TEST(PagedLayout, ColumnsStartingLowOnAPageFillWhatIsLeftOfIt) {
  // 20 lines leave 98 px of the first page: 7 lines a column there, the other 16 lines balanced
  // on the next page (8 and 8).
  std::string body;
  for (int i = 0; i < 20; ++i) body += "<p>a" + std::to_string(i) + "</p>";
  body += "<div style=\"column-count:2;column-gap:20px\">";
  for (int i = 0; i < 30; ++i) body += "<p>l" + std::to_string(i) + "</p>";
  body += "</div>";
  THtDocument doc;
  Parse(doc, body);
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 20u + 14u);
  EXPECT_EQ(Find(pages[0], "l6").rfind("DrawString l6 15,", 0), 0u) << Find(pages[0], "l6");
  EXPECT_EQ(Find(pages[0], "l7").rfind("DrawString l7 199,265,", 0), 0u) << Find(pages[0], "l7");
  EXPECT_EQ(Find(pages[0], "l14"), "");
  EXPECT_EQ(Find(pages[1], "l14").rfind("DrawString l14 15,15,", 0), 0u) << Find(pages[1], "l14");
  EXPECT_EQ(Find(pages[1], "l22").rfind("DrawString l22 199,15,", 0), 0u) << Find(pages[1], "l22");
}

TEST(PagedLayout, ABreakingElementWithAnOrientationTurnsThePagesAfterIt) {
  THtDocument doc;
  Parse(doc,
        "<p>a</p><p style=\"page-break-after:always\" orientation=\"landscape\">b</p><p>c</p>"
        "<p style=\"page-break-after:always\" orientation=\"portrait\">d</p><p>e</p>"
        "<p style=\"page-break-after:always\" orientation=\"sideways\">f</p><p>g</p>");
  TDocumentPager p(doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 0, 0, false);
  auto pages = PageStrings(RecLog());
  RecLog().clear();
  ASSERT_EQ(C.PageCount(), 4);
  const float widths[] = {210, 297, 210, 210};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(C.GetPage(i)->WidthMM, widths[i], 0.01) << i;
    EXPECT_NEAR(C.GetPage(i)->HeightMM, 507 - widths[i], 0.01) << i;
  }
  EXPECT_NE(Find(pages[1], "c"), "");
  EXPECT_NE(Find(pages[2], "e"), "");
  EXPECT_NE(Find(pages[3], "g"), "");
}

TEST(PagedLayout, LongChildListsPaintTheSameRowsWhenSearched) {
  // 300 paragraphs (one list of children), a float and an absolutely placed box among them: a
  // window of rows paints the same with the measured extents (searched child ranges) as without.
  std::string body;
  for (int i = 0; i < 300; ++i) {
    body += "<p>p" + std::to_string(i) + "</p>";
    if (i == 40) body += "<div style=\"float:right;width:40px;height:300px;background:#0f0\">f</div>";
    if (i == 45) body += "<div style=\"position:absolute;top:560px;left:5px\">abs</div>";
  }
  THtDocument doc;
  Parse(doc, body);
  doc.CalcSize(400, 300);
  TPaintExtents extents(doc);
  for (float top : {0.0f, 490.0f, 555.0f, 3000.0f}) {
    std::vector<std::string> logs[2];
    for (int k = 0; k < 2; ++k) {
      TRecCanvas C;
      RecLog().clear();
      TPaintOptions o;
      o.View = rtl::TRectF(0, top, 400, top + 120);
      o.Extents = k ? &extents : nullptr;
      PaintDocument(doc, C, o);
      logs[k] = RecLog();
      RecLog().clear();
    }
    EXPECT_EQ(logs[0], logs[1]) << top;
    size_t strings = 0;
    for (auto& l : logs[1]) strings += l.rfind("DrawString", 0) == 0;
    EXPECT_GE(strings, top < 3000 ? 9u : 1u) << top;
  }
  // The child range of the body for those rows is narrow.
  TElement* body_ = doc.BodyElement;
  ASSERT_NE(body_, nullptr);
  int32_t lo = 0, hi = body_->ChildCount();
  extents.ChildRange(body_, 500, 600, lo, hi);
  EXPECT_GE(lo, 30);
  EXPECT_LE(hi, 60);
  EXPECT_LT(lo, hi);
}

TEST(PagedLayout, PaintExtentsReachAsFarAsOutlinesAndShadowsPaint) {
  THtDocument doc;
  Parse(doc,
        "<div style=\"height:3000px\"></div><p style=\"outline:none\">a</p><p style=\"outline:3px solid red\">b</p>"
        "<p style=\"box-shadow:0 0 5px red\">c</p>");
  doc.CalcSize(400, 300);
  TPaintExtents extents(doc);
  std::vector<TElement*> ps;
  for (THtNode* n = doc.NextNode(); n; n = n->NextNode())
    if (TElement* e = AsElement(n); e && !e->IsText() && e->FTag == u"p") ps.push_back(e);
  ASSERT_EQ(ps.size(), 3u);
  // 1500 px above them: only the shadow's bound reaches that far.
  EXPECT_TRUE(extents.Misses(ps[0], 1500, 1600));
  EXPECT_TRUE(extents.Misses(ps[1], 1500, 1600));
  EXPECT_FALSE(extents.Misses(ps[2], 1500, 1600));
  // The outline's 3 px above its box.
  EXPECT_FALSE(extents.Misses(ps[1], 3012.5f - 2, 3012.5f - 1));
  EXPECT_TRUE(extents.Misses(ps[0], 3000 - 2, 3000 - 1));
}

TEST(PagedLayout, HiddenBoxesReachNowhereInThePaintExtents) {
  // A hidden box and its content are never placed (the content has no container either): they
  // must not stretch their ancestors' extents to the top.
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += i == 38 ? "<p id=\"h\">p38<span style=\"display:none\"><b>x</b> y</span></p>"
                    : "<p>p" + std::to_string(i) + "</p>";
  THtDocument doc;
  Parse(doc, body);
  doc.CalcSize(400, 300);
  TPaintExtents extents(doc);
  TElement* h = nullptr;
  for (THtNode* n = doc.NextNode(); n && !h; n = n->NextNode())
    if (TElement* e = AsElement(n); e && !e->IsText() && e->GetAttribute(u"id") == u"h") h = e;
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(extents.Misses(h, 0, 100));
  EXPECT_FALSE(extents.Misses(h, 38 * 12.5f, 38 * 12.5f + 1));
  // The body's rows 100..120 are met by its children 8 and 9 only.
  int32_t lo = 0, hi = doc.BodyElement->ChildCount();
  extents.ChildRange(doc.BodyElement, 100, 120, lo, hi);
  EXPECT_EQ(lo, 8);
  EXPECT_EQ(hi, 10);
}

namespace {

// Every line of the recording split at BeginScene (all calls, not only the strings).
std::vector<std::vector<std::string>> PageCalls(const std::vector<std::string>& L) {
  std::vector<std::vector<std::string>> r;
  for (auto& l : L) {
    if (l.rfind("BeginScene", 0) == 0) r.emplace_back();
    if (!r.empty()) r.back().push_back(l);
  }
  return r;
}

// The top and bottom of a DrawString line's rectangle.
std::pair<float, float> Rows(const std::string& L) {
  std::string rect = L.substr(L.find(' ', 11) + 1);
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::sscanf(rect.c_str(), "%f,%f,%f,%f", &x1, &y1, &x2, &y2);
  return {y1, y2};
}

int Count(const std::vector<std::string>& L, const std::string& Text) {
  int n = 0;
  for (auto& l : L) n += l.rfind("DrawString " + Text + " ", 0) == 0;
  return n;
}

}  // namespace

TEST(PagedLayout, AFloatBesideWherePagesResumeIsShownOnceOnItsPage) {
  // The second section (another width) starts with a float beside its text; a float in the
  // text of the first section sits beside the lines where its page ends.
  std::string a, b;
  for (int i = 0; i < 24; ++i) a += "<p>a" + std::to_string(i) + "</p>";
  for (int i = 0; i < 10; ++i) b += "<p>b" + std::to_string(i) + "</p>";
  THtDocument doc;
  Parse(doc,
        "<doc-section size=\"A5\">" + a.substr(0, 20 * 9) +
            "<div style=\"float:right;width:40px;height:80px\">F1</div>" + a.substr(20 * 9) +
            "<p style=\"page-break-after:always\">end</p></doc-section><doc-section size=\"A4 landscape\">"
            "<div style=\"float:left;width:40px\">F2</div>" + b + "</doc-section>");
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p, 0, 0);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Count(pages[0], "F1"), 1);
  EXPECT_EQ(Count(pages[1], "F1"), 0);
  EXPECT_EQ(Count(pages[0], "F2"), 0);
  EXPECT_EQ(Count(pages[1], "F2"), 1);
  // F2 at the top of the second page, the text of its section beside it.
  EXPECT_EQ(Find(pages[1], "F2").rfind("DrawString F2 15,15,", 0), 0u) << Find(pages[1], "F2");
  EXPECT_EQ(Find(pages[1], "b0").rfind("DrawString b0 55,15,", 0), 0u) << Find(pages[1], "b0");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Count(pages[1], "b" + std::to_string(i)), 1) << i;
}

TEST(PagedLayout, ASectionOfAnotherWidthGoesOnWithTheNextContent) {
  // No forced break: the second section starts inside the first page and governs the second,
  // which goes on with exactly the line after the first page's last, at its own width.
  std::string body = "<doc-section size=\"A5\">";
  for (int i = 0; i < 20; ++i) body += "<p>a" + std::to_string(i) + "</p>";
  body += "</doc-section><doc-section size=\"A4 landscape\">";
  for (int i = 20; i < 100; ++i) body += "<p>a" + std::to_string(i) + "</p>";
  std::string longLine = "long";
  for (int i = 0; i < 29; ++i) longLine += " long";
  body += "<p>" + longLine + "</p></doc-section>";
  THtDocument doc;
  Parse(doc, body);
  TDocumentPager p(doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 0, 0, false);
  auto pages = PageStrings(RecLog());
  RecLog().clear();
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NEAR(C.GetPage(0)->WidthMM, 148, 0.01);
  EXPECT_NEAR(C.GetPage(1)->WidthMM, 297, 0.01);
  // The lines in reading order over the pages: a0 .. a99, each once.
  std::vector<std::string> order;
  for (auto& pg : pages)
    for (auto& l : pg)
      if (l.rfind("DrawString a", 0) == 0) order.push_back(l.substr(11, l.find(' ', 11) - 11));
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[size_t(i)], "a" + std::to_string(i));
  // The second page starts with the first line the first did not print, at the top margin.
  ASSERT_FALSE(pages[1].empty());
  const size_t first1 = pages[0].size();
  EXPECT_EQ(pages[1][0].rfind("DrawString a" + std::to_string(first1) + " 15,15,", 0), 0u) << pages[1][0];
  // The long line is one line at the landscape width.
  EXPECT_EQ(Count(pages.back(), longLine), 1);
  EXPECT_GT(Right(pages.back(), longLine), 559);
}

TEST(PagedLayout, FootnotesAreLaidOutOnThePageOfTheirReference) {
  // 60 lines over three pages; a note referenced on the first page and two on the second.
  std::string body;
  for (int i = 0; i < 60; ++i) {
    body += "<p>l" + std::to_string(i);
    if (i == 3) body += "<span style=\"float:footnote\">one</span>";
    if (i == 30 || i == 32) body += "<span style=\"float:footnote\">n" + std::to_string(i) + "</span>";
    body += "</p>";
  }
  THtDocument doc;
  Parse(doc, body);
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(Count(pages[0], "one"), 1);
  EXPECT_EQ(Count(pages[1], "one") + Count(pages[2], "one"), 0);
  EXPECT_EQ(Count(pages[1], "n30"), 1);
  EXPECT_EQ(Count(pages[1], "n32"), 1);
  EXPECT_EQ(Count(pages[0], "n30") + Count(pages[2], "n30") + Count(pages[0], "n32") + Count(pages[2], "n32"), 0);
  // Each page's notes sit below its last line, above the page's bottom edge (378 px).
  auto lastLine = [&](const std::vector<std::string>& pg) {
    float b = 0;
    for (auto& l : pg)
      if (l.rfind("DrawString l", 0) == 0) b = std::max(b, Rows(l).second);
    return b;
  };
  for (int k : {0, 1}) {
    const std::string note = Find(pages[size_t(k)], k == 0 ? "one" : "n30");
    ASSERT_NE(note, "");
    EXPECT_GE(Rows(note).first, lastLine(pages[size_t(k)])) << note;
    EXPECT_LE(Rows(note).second, 378.0f) << note;
  }
  // The lines go on from page to page, each once; the room the notes take moves lines on.
  int lines = 0;
  for (auto& pg : pages)
    for (int i = 0; i < 60; ++i) lines += Count(pg, "l" + std::to_string(i));
  EXPECT_EQ(lines, 60);
  EXPECT_LT(pages[1].size() - 2, pages[2].size() + 27u);
}

TEST(PagedLayout, ABlockContinuedFromAnEarlierPageIsClippedFromThePageTop) {
  // A clipping box with a border and padding over two pages; the body has a border, so the
  // box's top margin does not collapse into it.
  std::string body = "<div id=\"box\" style=\"margin-top:20px;overflow:hidden;border:5px solid #00f;padding:10px\">";
  for (int i = 0; i < 40; ++i) body += "<p>l" + std::to_string(i) + "</p>";
  body += "</div>";
  THtDocument doc;
  Parse(doc, body, "body{border-top:1px solid #000}");
  TDocumentPager p(doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  auto calls = PageCalls(RecLog());
  RecLog().clear();
  ASSERT_EQ(calls.size(), 2u);
  // The box's clip: its padding box on the first page, from the page top on the second.
  auto clips = [](const std::vector<std::string>& L) {
    std::vector<float> tops;
    for (auto& l : L) {
      float x1 = 0, y1 = 0;
      if (std::sscanf(l.c_str(), "Clip %f,%f", &x1, &y1) == 2 && x1 > 15) tops.push_back(y1);
    }
    return tops;
  };
  auto c0 = clips(calls[0]), c1 = clips(calls[1]);
  ASSERT_EQ(c0.size(), 1u);
  ASSERT_EQ(c1.size(), 1u);
  EXPECT_FLOAT_EQ(c0[0], 15 + 1 + 20 + 5);
  EXPECT_FLOAT_EQ(c1[0], 15);
  // Every line once; the first line of the second page below the box's margin, border and
  // padding, which are not collapsed again.
  auto pages = PageStrings(calls.size() ? [&] {
    std::vector<std::string> all;
    for (auto& pg : calls) all.insert(all.end(), pg.begin(), pg.end());
    return all;
  }() : std::vector<std::string>());
  ASSERT_EQ(pages.size(), 2u);
  int n = 0;
  for (auto& pg : pages)
    for (int i = 0; i < 40; ++i) n += Count(pg, "l" + std::to_string(i));
  EXPECT_EQ(n, 40);
  ASSERT_FALSE(pages[1].empty());
  EXPECT_FLOAT_EQ(Rows(pages[1][0]).first, 15 + 1 + 20 + 5 + 10) << pages[1][0];
}

TEST(PagedLayout, ALineIsNeverOnTwoPages) {
  // Lines of 13.7 px in boxes with odd paddings: every line on one page, inside its content
  // area (348 px below the 15 px margin), each once.
  std::string body;
  for (int b = 0; b < 6; ++b) {
    body += "<div style=\"padding:3.3px 0\">";
    for (int i = 0; i < 9; ++i) body += "<p>w" + std::to_string(b * 9 + i) + "</p>";
    body += "</div>";
  }
  THtDocument doc;
  Parse(doc, body, "p{line-height:13.7px}");
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_GE(pages.size(), 3u);
  int total = 0;
  for (size_t k = 0; k < pages.size(); ++k)
    for (auto& l : pages[k]) {
      ++total;
      EXPECT_GE(Rows(l).first, 15.0f) << k << " " << l;
      EXPECT_LE(Rows(l).second, 363.5f) << k << " " << l;
    }
  EXPECT_EQ(total, 54);
  for (int i = 0; i < 54; ++i) {
    int n = 0;
    for (auto& pg : pages) n += Count(pg, "w" + std::to_string(i));
    EXPECT_EQ(n, 1) << i;
  }
}

TEST(PagedLayout, ARunningNameOfThePageRuleWithLandscapeTurnsASectionsSize) {
  struct {
    const char* Rule;
    float Width;
  } cases[] = {
      {"@page{position:running(landscape-pages)}", 210},
      {"@page{position:running(pages)}", 148},
      {"", 148},
  };
  for (auto& c : cases) {
    THtDocument doc;
    Parse(doc, "<doc-section size=\"A5\"><p>a</p></doc-section>", c.Rule);
    TDocumentPager p(doc);
    TRecCanvas C;
    p.GeneratePagesForPrint(C, 0, 0, false);
    ASSERT_EQ(C.PageCount(), 1) << c.Rule;
    EXPECT_NEAR(C.GetPage(0)->WidthMM, c.Width, 0.01) << c.Rule;
    EXPECT_NEAR(C.GetPage(0)->HeightMM, 358 - c.Width, 0.01) << c.Rule;
  }
}

TEST(PagedLayout, OneTextOverSeveralPagesPrintsEachWordOnceInOrder) {
  // One text element whose runs spread over four pages, with collapsed blanks among them.
  std::string text;
  for (int i = 0; i < 900; ++i) text += "w" + std::to_string(i) + (i % 7 ? " " : "   ");
  THtDocument doc;
  Parse(doc, "<p>" + text + "</p>");
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_GE(pages.size(), 3u);
  std::vector<std::string> words;
  for (auto& pg : pages)
    for (auto& l : pg) {
      // "DrawString <text> x1,y1,x2,y2 colour": the text may hold spaces.
      const size_t end = l.rfind(' ', l.rfind(' ') - 1);
      std::string t = l.substr(11, end - 11);
      for (size_t a = 0; a < t.size();) {
        size_t b = t.find(' ', a);
        if (b == std::string::npos) b = t.size();
        if (b > a) words.push_back(t.substr(a, b - a));
        a = b + 1;
      }
    }
  ASSERT_EQ(words.size(), 900u);
  for (int i = 0; i < 900; ++i) EXPECT_EQ(words[size_t(i)], "w" + std::to_string(i));
}

TEST(PagedLayout, AListItemContinuedOnTheNextPageShowsItsMarkerOnce) {
  std::string item;
  for (int i = 0; i < 40; ++i) item += "<div>l" + std::to_string(i) + "</div>";
  THtDocument doc;
  Parse(doc, "<ol style=\"margin:0;padding-left:30px\"><li>" + item + "</li><li>second</li></ol>");
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 2u);
  int first = 0, second = 0;
  for (auto& pg : pages) first += Count(pg, "1."), second += Count(pg, "2.");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(Count(pages[0], "1."), 1);
  EXPECT_EQ(Count(pages[1], "2."), 1);
}

TEST(PagedLayout, AShortInlineBoxAvoidingBreaksMovesToTheNextPageWithoutItsLine) {
  // 25 lines, then a line whose inline box would cross the page bottom (27 lines a page).
  struct {
    const char* Style;
    int BeforePage;  // the page of the text before the box on its line
  } cases[] = {
      // The line ends before the box; the box and the rest of the line start the next page.
      {"page-break-inside:avoid;height:60px", 0},
      // Without avoid, or taller than half a page, the whole line moves.
      {"height:60px", 1},
      {"page-break-inside:avoid;height:200px", 1},
  };
  for (auto& c : cases) {
    std::string body;
    for (int i = 0; i < 25; ++i) body += "<p>a" + std::to_string(i) + "</p>";
    body += std::string("<p>before <span style=\"display:inline-block;width:30px;") + c.Style +
            "\">IB</span> after</p><p>end</p>";
    THtDocument doc;
    Parse(doc, body);
    TDocumentPager p(doc);
    auto pages = Paginate(doc, p);
    ASSERT_EQ(pages.size(), 2u) << c.Style;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(Count(pages[size_t(k)], "before"), k == c.BeforePage) << c.Style << k;
      EXPECT_EQ(Count(pages[size_t(k)], "IB"), k == 1) << c.Style << k;
      EXPECT_EQ(Count(pages[size_t(k)], " after"), k == 1) << c.Style << k;
    }
    EXPECT_EQ(Count(pages[0], "a24"), 1) << c.Style;
    // The box starts the second page.
    EXPECT_EQ(Find(pages[1], "IB").rfind("DrawString IB ", 0), 0u);
    EXPECT_NEAR(Rows(Find(pages[1], "IB")).first, 15, 0.5) << c.Style << Find(pages[1], "IB");
  }
}

TEST(PagedLayout, ABoxLaidOutAsACellAsTallAsThePageKeepsItsContentAtTheTop) {
  // A box with display table-cell places its content by its vertical-align, unless it
  // reaches the page bottom (348 px here).
  struct {
    const char* Cell;
    float Height;
  } cases[] = {
      {"<div style=\"display:table-cell;vertical-align:middle;height:%dpx\">x</div>", 100},
      {"<div style=\"display:table-cell;vertical-align:middle;height:%dpx\">x</div>", 600},
      {"<div style=\"display:table-cell;vertical-align:bottom;height:%dpx\">x</div>", 100},
  };
  for (auto& c : cases) {
    char html[300];
    std::snprintf(html, sizeof html, c.Cell, int(c.Height));
    THtDocument doc;
    Parse(doc, html);
    TDocumentPager p(doc);
    auto pages = Paginate(doc, p);
    ASSERT_GE(pages.size(), 1u) << html;
    const std::string x = Find(pages[0], "x");
    ASSERT_NE(x, "") << html;
    float top = 15;
    if (c.Height < 348) top += std::strstr(html, "bottom") ? c.Height - 12.5f : (c.Height - 12.5f) / 2;
    EXPECT_NEAR(Rows(x).first, top, 1) << html << " " << x;
  }
}

TEST(PagedLayout, LinesBreakAsInTheDocumentsFirstLayout) {
  // Characters and blanks are 5 px wide: "aaa bbb" takes 35 px, its two words 30. In boxes 32
  // px wide (a block and a table cell) every word has a line of its own on the page too: the
  // blanks that ended lines in the first layout take their width again when the page lays the
  // lines out once more.
  THtDocument doc;
  Parse(doc,
        "<p style=\"width:32px\">aaa bbb ccc ddd</p>"
        "<table style=\"border-spacing:0\"><tr><td style=\"padding:0;width:32px\">eee fff ggg</td></tr></table>");
  TDocumentPager p(doc);
  auto pages = Paginate(doc, p);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> words;
  // "DrawString <text> x1,y1,x2,y2 colour": one run of text a line here.
  for (auto& l : pages[0]) words.push_back(l.substr(11, l.rfind(' ', l.rfind(' ') - 1) - 11));
  EXPECT_EQ(words, (std::vector<std::string>{"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg"}));
}

TEST(PagedLayout, LongDocumentsPaintEachPageFromItsOwnChildren) {
  // 80 forced breaks around a positioned box, a float and a table: every page shows its own
  // paragraph and what belongs to it, whatever the painter leaves out of the body's children.
  std::string body;
  for (int i = 0; i < 80; ++i) {
    std::string extra;
    if (i == 20) extra = "<span style=\"position:absolute;left:40px;top:2px\">abs</span>";
    if (i == 40) extra = "<span style=\"float:right\">flt</span>";
    if (i == 60) extra = "<table><tr><td>cell</td></tr></table>";
    body += "<p style=\"page-break-after:always\">p" + std::to_string(i) + extra + "</p>";
  }
  THtDocument doc;
  Parse(doc, body);
  TDocumentPager pager(doc);
  auto pages = Paginate(doc, pager, 200, 100);
  ASSERT_EQ(pages.size(), 80u);
  for (int i = 0; i < 80; ++i) {
    EXPECT_NE(Find(pages[size_t(i)], "p" + std::to_string(i)), "") << i;
    const size_t expected = i == 20 || i == 40 || i == 60 ? 2 : 1;
    EXPECT_EQ(pages[size_t(i)].size(), expected) << i;
  }
  EXPECT_NE(Find(pages[20], "abs"), "");
  EXPECT_NE(Find(pages[40], "flt"), "");
  EXPECT_NE(Find(pages[60], "cell"), "");
}

TEST(PagedLayout, PageChildRangesNarrowIndexedContainersOnly) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += "<p>p" + std::to_string(i) + "</p>";
  body += "<div><p>a</p><p>b</p></div>";
  THtDocument doc;
  Parse(doc, body);
  doc.CalcSize(400, 300);
  TElement* b = doc.BodyElement;
  ASSERT_NE(b, nullptr);
  TPageChildRanges ranges(doc);
  auto range = [&](TElement* E) {
    int32_t lo = 0, hi = E->ChildCount();
    ranges.ChildRange(E, lo, hi);
    return std::make_pair(lo, hi);
  };
  // The runs of paragraphs 10 and 12 (a text and a box) take children 10 to 12.
  ranges.SetPage({b->GetChild(10)->GetChild(0), b->GetChild(12)});
  EXPECT_EQ(range(b), std::make_pair(10, 13));
  // A small container is left whole.
  TElement* div = b->GetChild(40);
  ranges.SetPage({div->GetChild(1)->GetChild(0)});
  EXPECT_EQ(range(div), std::make_pair(0, 2));
  EXPECT_EQ(range(b), std::make_pair(40, 41));
  // A page that printed none of them: none.
  ranges.SetPage({});
  auto none = range(b);
  EXPECT_EQ(none.first, none.second);
  // Children added since the indexing: the container is left whole.
  b->AddChild(&TElement::ClassRef);
  EXPECT_EQ(range(b), std::make_pair(0, b->ChildCount()));
}

TEST(PagedLayout, PageChildRangesIndexAContainerWhenAPageFirstReachesIt) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "<p>p" + std::to_string(i) + "</p>";
  THtDocument doc;
  Parse(doc, many + "<div>" + many + "</div><div>" + many + "</div>");
  doc.CalcSize(400, 300);
  TElement* b = doc.BodyElement;
  ASSERT_NE(b, nullptr);
  TElement* first = b->GetChild(40);
  TElement* second = b->GetChild(41);
  TPageChildRanges ranges(doc);
  auto range = [&](TElement* E) {
    int32_t lo = 0, hi = E->ChildCount();
    ranges.ChildRange(E, lo, hi);
    return std::make_pair(lo, hi);
  };
  // The runs of paragraph 5 and of the first box's paragraph 7: the body's children 5 to 40.
  ranges.SetPage({b->GetChild(5)->GetChild(0), first->GetChild(7)->GetChild(0)});
  EXPECT_EQ(range(b), std::make_pair(5, 41));
  EXPECT_EQ(range(first), std::make_pair(7, 8));
  // A large container the page reaches only while painting holds nothing the page printed.
  auto none = range(second);
  EXPECT_EQ(none.first, none.second);
  // Later pages narrow it as the others.
  ranges.SetPage({second->GetChild(30)->GetChild(0)});
  EXPECT_EQ(range(second), std::make_pair(30, 31));
  EXPECT_EQ(range(b), std::make_pair(41, 42));
  none = range(first);
  EXPECT_EQ(none.first, none.second);
}

namespace {

// The top of the line drawing Text (its rectangle is "x1,y1,x2,y2"); NaN when none.
float Top(const std::vector<std::string>& L, const std::string& Text) {
  std::string l = Find(L, Text);
  if (l.empty()) return std::nanf("");
  std::string rect = l.substr(l.find(' ', 11) + 1);
  size_t a = rect.find(','), b = rect.find(',', a + 1);
  return std::stof(rect.substr(a + 1, b - a - 1));
}

// Body: Levels nested divs (outermost first, each with its style) around Inner.
std::string Nest(const std::vector<std::string>& Levels, const std::string& Inner) {
  std::string r;
  for (auto& s : Levels) r += "<div style=\"" + s + "\">";
  r += Inner;
  for (size_t i = 0; i < Levels.size(); ++i) r += "</div>";
  return r;
}

// Where the first line of Body stands on the screen and on the first page (less the page's
// top margin, found from a document whose first line is at its very top).
std::pair<float, float> ScreenAndPaperTop(const std::string& Body) {
  auto paper = [](const std::string& B) {
    THtDocument doc;
    Parse(doc, B);
    TDocumentPager p(doc);
    auto pages = Paginate(doc, p);
    return pages.empty() ? std::nanf("") : Top(pages[0], "X");
  };
  THtDocument doc;
  Parse(doc, Body);
  // 100 mm pages: 348 px between the side margins.
  doc.CalcSize(348, 1000);
  TRecCanvas C;
  RecLog().clear();
  PaintDocument(doc, C, TPaintOptions());
  const float screen = Top(RecLog(), "X");
  RecLog().clear();
  return {screen, paper(Body) - paper("<p>X</p>")};
}

}  // namespace

TEST(PagedLayout, NestedFirstChildMarginsStandWhereTheyStandOnScreen) {
  struct TCase {
    std::vector<std::string> Levels;
    std::string Inner;
  };
  std::vector<TCase> cases;
  for (size_t n = 1; n <= 5; ++n) {
    cases.push_back({std::vector<std::string>(n, ""), "<h1>X</h1>"});
    cases.push_back({std::vector<std::string>(n, ""), "<p style=\"margin:16px 0\">X</p>"});
    // Margins of their own on every level: the largest of them is the one margin above all.
    cases.push_back({std::vector<std::string>(n, "margin-top:7px"), "<div style=\"margin-top:12px\">X</div>"});
    cases.push_back({std::vector<std::string>(n, "margin-top:15px"), "<p style=\"margin-top:4px\">X</p>"});
  }
  // A border or padding stops the collapsing at its level: the margins below it stay inside.
  cases.push_back({{"", "border-top:1px solid", "", ""}, "<h1>X</h1>"});
  cases.push_back({{"", "", "padding-top:3px", "", ""}, "<p style=\"margin:16px 0\">X</p>"});
  cases.push_back({{"padding-top:2px", "margin-top:5px", "margin-top:9px"}, "<h1>X</h1>"});
  cases.push_back({{"margin-top:6px", "border-top:2px solid", "", "margin-top:4px", ""}, "<h1>X</h1>"});
  cases.push_back({{"", "", "", "", "border-top:1px solid"}, "<p style=\"margin:16px 0\">X</p>"});
  for (const auto& c : cases) {
    const std::string body = Nest(c.Levels, c.Inner);
    auto [screen, paper] = ScreenAndPaperTop(body);
    ASSERT_FALSE(std::isnan(screen)) << body;
    EXPECT_GT(screen, 0) << body;
    EXPECT_FLOAT_EQ(paper, screen) << body;
  }
}
