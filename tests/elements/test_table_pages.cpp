// Tables in a document laid out one page at a time: each page takes the header rows again and
// the body rows from the first one not printed yet, a row running past the page's bottom is
// cut there and continues on the next page, a table that avoids breaks moves on whole, a cell
// spanning onto a page is painted again there, and every row is printed exactly once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/element_paint.h"
#include "layout/element_registry.h"
#include "layout/paged_flow.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

// A cell whose content stops at the page's bottom and goes on on the next page, as the
// flows of a document laid out page by page do: it takes the room left on the page, clears
// efCompletelyDrawn up its ancestors while content remains, and remembers where it laid out.
class TStoppingCell : public TTableCell {
  QV_NODE_CLASS(TStoppingCell)
  float Shown = 0;
  float LaidOutAt = -1;
  bool CalcLayout() override {
    const bool r = TTableCell::CalcLayout();
    THtDocument* D = Document;
    if (!D || !D->LayingOutPages() || GetAttribute(u"stop").empty()) return r;
    LaidOutAt = GetRealTop() + OuterRect.Top;
    const float rest = CalcHeight() - Shown;
    const float room = D->PageBottom() - LaidOutAt - 4;
    if (rest > room) {
      OuterRect.Bottom = OuterRect.Top + room;
      InnerHeight = room - InnerDeltaY() - BorderTop - BorderBottom;
      Shown += room;
      SetFlag(efCompletelyDrawn, false, true);
    } else {
      OuterRect.Bottom = OuterRect.Top + rest;
      InnerHeight = rest - InnerDeltaY() - BorderTop - BorderBottom;
    }
    return true;
  }
};
QV_DEFINE_NODE_CLASS(TStoppingCell, TTableCell)

namespace {

constexpr float PageH = 200;

// One page as the pager makes it: every element completely drawn, no content yet, the page's
// bottom at Height; the first page lays the document out, the next ones go on from where the
// earlier pages stopped; what the page laid out is committed as printed on it and painted.
// Returns what was painted.
std::vector<std::string> NextPage(THtDocument& Doc, int Page, float Height, bool ContentBefore = false) {
  Doc.Paged = true;
  Doc.PageLimit = Height;
  Doc.Page = Page;
  Doc.PageHasContent = ContentBefore;
  Doc.SetFlag(efCompletelyDrawn, true, false, true);
  // The paging pass's state lives from the first page on, as the pager keeps it (boxes shown
  // in slices go on from what the earlier pages showed).
  static std::unique_ptr<TPagedLayout> pass;
  if (Page == 0 || !pass || &pass->Doc != &Doc) pass = std::make_unique<TPagedLayout>(Doc);
  TPagedLayout& L = *pass;
  L.BeginPage(Height);
  {
    TPagedLayoutScope scope(L);
    if (Page == 0)
      Doc.CalcSize(400, Height);
    else
      Doc.LayoutContent(true, true);
  }
  TPrintedPage printed;
  WalkPrintedPage(Doc, &L, Page, true, printed);
  RecLog().clear();
  TRecCanvas C;
  TPaintOptions o;
  o.Paged = true;
  o.PrintedPage = Page;
  {
    TPagedLayoutScope scope(L);
    PaintDocument(Doc, C, o);
  }
  L.CommitSlices();
  std::vector<std::string> log = RecLog();
  RecLog().clear();
  Doc.PageLimit = 0;
  return log;
}

// Lays Doc out and paints it page after page until it is completely drawn; each page's log.
// ContentBefore: the first page holds content before the table.
std::vector<std::vector<std::string>> PageByPage(THtDocument& Doc, float Height = PageH, bool ContentBefore = false,
                                                 int MaxPages = 30) {
  std::vector<std::vector<std::string>> pages;
  for (int p = 0; p < MaxPages; ++p) {
    pages.push_back(NextPage(Doc, p, Height, p == 0 && ContentBefore));
    if (Doc.Flags.Contains(efCompletelyDrawn)) break;
  }
  return pages;
}

// How often each text was drawn over all pages.
std::map<std::string, int> Printed(const std::vector<std::vector<std::string>>& Pages) {
  std::map<std::string, int> r;
  for (const auto& log : Pages)
    for (const std::string& l : log)
      if (l.rfind("DrawString ", 0) == 0) ++r[l.substr(11, l.find(' ', 11) - 11)];
  return r;
}

// The texts drawn on a page, in order.
std::vector<std::string> Texts(const std::vector<std::string>& Log) {
  std::vector<std::string> r;
  for (const std::string& l : Log)
    if (l.rfind("DrawString ", 0) == 0) r.push_back(l.substr(11, l.find(' ', 11) - 11));
  return r;
}

// The top of the first rectangle of a log line (after the prefix).
float TopOf(const std::string& Line, const std::string& Prefix) {
  const std::string rest = Line.substr(Prefix.size());
  return std::stof(rest.substr(rest.find(',') + 1));
}

std::string Rows(int From, int N, const std::string& Style = "") {
  std::string r;
  for (int i = From; i < From + N; ++i)
    r += "<tr" + Style + "><td>r" + std::to_string(i) + "</td><td><i style='width:10px'></i></td></tr>";
  return r;
}

TEST(TablePages, HeaderRowsRepeatAndEveryRowIsPrintedOnce) {
  auto doc = TableDoc("<table><thead><tr><th>HEAD</th><th>x</th></tr></thead><tbody>" + Rows(0, 20) +
                      "</tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  // Page by page: the header window is the one header row, the body window starts after the
  // rows the page before painted, and painting hands the last one over.
  std::vector<std::vector<std::string>> pages;
  for (int p = 0; p < 30 && (pages.empty() || !doc->Flags.Contains(efCompletelyDrawn)); ++p) {
    const int32_t expectFirst = t->PrevPageLastRow + 1;
    pages.push_back(NextPage(*doc, p, PageH));
    EXPECT_EQ(t->PageFirstRow, expectFirst) << p;
    EXPECT_GE(t->PageLastRow, t->PageFirstRow) << p;
    EXPECT_EQ(t->PageFirstHeaderRow, 0) << p;
    EXPECT_EQ(t->PageLastHeaderRow, 0) << p;
    EXPECT_TRUE(t->HeaderFit) << p;
    EXPECT_EQ(t->PrevPageLastRow, t->LastRowComplete ? t->PageLastRow : t->PageLastRow - 1) << p;
    EXPECT_EQ(t->PrevPageLastHeaderRow, -1) << p;
    // Painting the same page again shows the same rows and hands over the same row.
    const int32_t handed = t->PrevPageLastRow;
    RecLog().clear();
    TRecCanvas C;
    TPaintOptions o;
    o.Paged = true;
    PaintDocument(*doc, C, o);
    EXPECT_EQ(Texts(RecLog()), Texts(pages.back())) << p;
    RecLog().clear();
    EXPECT_EQ(t->PrevPageLastRow, handed) << p;
  }
  ASSERT_GE(pages.size(), 3u);
  ASSERT_TRUE(doc->Flags.Contains(efCompletelyDrawn));  // the table ended
  std::map<std::string, int> printed;
  for (size_t p = 0; p < pages.size(); ++p) {
    std::vector<std::string> texts = Texts(pages[p]);
    // The header first on every page, then at least one row.
    ASSERT_GE(texts.size(), 4u) << p;
    EXPECT_EQ(texts[0], "HEAD") << p;
    EXPECT_EQ(texts[1], "x") << p;
    for (size_t k = 2; k < texts.size(); ++k) ++printed[texts[k]];
    // The header at the page's top (spacing and padding below 0).
    for (const std::string& l : pages[p]) {
      if (l.rfind("DrawString HEAD ", 0) == 0) {
        EXPECT_LT(TopOf(l, "DrawString HEAD "), 10) << p;
      }
    }
  }
  ASSERT_EQ(printed.size(), 20u);
  for (const auto& [text, n] : printed) EXPECT_EQ(n, 1) << text;
  // Nothing lies below the page's bottom.
  for (const auto& log : pages)
    for (const std::string& l : log) {
      if (l.rfind("DrawString r", 0) == 0) {
        EXPECT_LT(TopOf(l, l.substr(0, l.find(' ', 11) + 1)) + 20, PageH) << l;
      }
    }
  // After the layout the windows speak of body rows; a fresh layout starts from the first.
  EXPECT_EQ(t->PageLastRow, 19);
  doc->Paged = false;
  doc->CalcSize(401, 600);
  EXPECT_FALSE(t->PagedLayout);
  EXPECT_EQ(t->PageFirstRow, 0);
}

TEST(TablePages, RowTallerThanAPageContinuesOnTheNextPages) {
  auto doc = TableDoc("<table cellspacing=0><tr><td>r0</td></tr>"
                      "<tr><td>r1<i style='height:450px;background:#abcdef'></i></td></tr>"
                      "<tr><td>r2</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  auto pages = PageByPage(*doc);
  // 22 + 472 + 22 px on pages of 200: 178 px of the tall row on the first page, 200 on the
  // second, its last 94 px and the last row on the third.
  ASSERT_EQ(pages.size(), 3u);
  std::map<std::string, int> printed;
  for (const auto& log : pages)
    for (const std::string& s : Texts(log)) ++printed[s];
  EXPECT_EQ(printed, (std::map<std::string, int>{{"r0", 1}, {"r1", 1}, {"r2", 1}}));
  EXPECT_EQ(Texts(pages[2]), std::vector<std::string>{"r2"});
  // The tall block on every page, clipped to its row's band (and its own): each page shows it
  // from where the earlier pages ended, the whole block once.
  float shown = 0;
  for (size_t p = 0; p < 3; ++p) {
    float clipTop = -1e9f, clipBottom = 1e9f, fillTop = -1e9f, fillBottom = 0;
    for (const std::string& l : pages[p]) {
      if (l.rfind("Clip ", 0) == 0) {
        const std::string r = l.substr(5);
        clipTop = std::max(clipTop, std::stof(r.substr(r.find(',') + 1)));
        clipBottom = std::min(clipBottom, std::stof(r.substr(r.rfind(',') + 1)));
      }
      if (l.rfind("FillPath FFABCDEF M", 0) == 0 && fillTop < -1e8f) {
        fillTop = TopOf(l, "FillPath FFABCDEF M");
        std::sscanf(l.c_str() + l.rfind(" L") + 2, "%*f,%f", &fillBottom);
      }
    }
    ASSERT_GT(fillTop, -1e8f) << p;
    EXPECT_NEAR(fillBottom - fillTop, 450, 0.01f) << p;
    const float from = std::max(clipTop, fillTop), to = std::min(clipBottom, fillBottom);
    ASSERT_GT(to, from) << p;
    EXPECT_LE(to, PageH) << p;
    EXPECT_NEAR(from - fillTop, shown, 0.01f) << p;
    shown += to - from;
  }
  EXPECT_NEAR(shown, 450, 0.01f);
  EXPECT_TRUE(t->LastRowComplete);
}

TEST(TablePages, TableAvoidingBreaksMovesToTheNextPageWhole) {
  auto doc = TableDoc("<p>before</p><table style='page-break-inside:avoid'>" + Rows(0, 8) + "</table>");
  TTableElement* t = Tables(*doc).at(0);
  // Below other content the table does not fit: it waits for the next page.
  auto pages = PageByPage(*doc, PageH, true, 1);
  EXPECT_TRUE(t->MovedWhole);
  EXPECT_EQ(t->PageLastRow, -1);
  EXPECT_FALSE(t->Flags.Contains(efCompletelyDrawn));
  EXPECT_FALSE(doc->BodyElement->Flags.Contains(efCompletelyDrawn));
  EXPECT_FALSE(t->Row(3)->Flags.Contains(efCompletelyDrawn));
  EXPECT_EQ(Texts(pages[0]), std::vector<std::string>{"before"});
  doc->Paged = true;
  doc->PageLimit = PageH;
  doc->PageHasContent = true;
  EXPECT_FALSE(t->CalcLayout());
  // At the top of an empty page it is cut as any table: every row once.
  doc->PageHasContent = false;
  EXPECT_TRUE(t->CalcLayout());
  EXPECT_FALSE(t->MovedWhole);
  auto again = TableDoc("<p>before</p><table style='page-break-inside:avoid'>" + Rows(0, 8) + "</table>");
  auto all = PageByPage(*again, PageH, true);
  ASSERT_GE(all.size(), 3u);
  std::map<std::string, int> printed = Printed(all);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(printed["r" + std::to_string(i)], 1) << i;
  // The second page begins with the first row (the text before it was printed on the first).
  EXPECT_EQ(Texts(all[1]).at(0), "r0");
}

TEST(TablePages, HeaderRowsDoNotStandAloneAtThePageEnd) {
  // Below 260 px of other content the header fits, the first (short) row does not: the table
  // waits for the next page, where the header stands above its rows.
  auto doc = TableDoc("<div style='height:260px'></div><table><thead><tr><th>HEAD</th></tr></thead><tbody>" +
                      Rows(0, 3) + "</tbody></table>");
  TTableElement* t = Tables(*doc).at(0);
  std::vector<std::string> first = NextPage(*doc, 0, 300, true);
  EXPECT_TRUE(Texts(first).empty());
  EXPECT_TRUE(t->MovedWhole);
  doc->Paged = true;
  doc->PageLimit = 300;
  doc->PageHasContent = true;
  EXPECT_FALSE(t->CalcLayout());
  std::vector<std::string> second = NextPage(*doc, 1, 300);
  EXPECT_EQ(Texts(second), (std::vector<std::string>{"HEAD", "r0", "r1", "r2"}));
}

TEST(TablePages, SectionAvoidingBreaksMovesAsARunOfRows) {
  // Rows of 22 px and 2 px spacing: eight fit on a page of 200.
  auto doc = TableDoc("<table><tbody>" + Rows(0, 5) + "</tbody><tbody style='page-break-inside:avoid'>" +
                      Rows(5, 4) + "</tbody><tbody>" + Rows(9, 6) + "</tbody></table>");
  auto pages = PageByPage(*doc);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(Texts(pages[0]).back(), "r4");
  EXPECT_EQ(Texts(pages[1]).front(), "r5");
  std::map<std::string, int> printed = Printed(pages);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(printed["r" + std::to_string(i)], 1) << i;
}

TEST(TablePages, CellSpanningOntoAPageIsPaintedThereAgain) {
  // Rows of 22 px keep together on pages of 300 (below a tenth of the page): rows 0 to 11 on
  // the first page; the cell spanning rows 10 to 13 goes on at the top of the second.
  std::string rows = Rows(0, 10) +
                     "<tr><td>r10</td><td><i style='width:10px'></i></td>"
                     "<td rowspan=4 style='background:#ff0000;border:2px solid #00ff00'>SPAN</td></tr>" +
                     Rows(11, 6);
  auto doc = TableDoc("<table>" + rows + "</table>");
  auto pages = PageByPage(*doc, 300);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Texts(pages[1]).front(), "r12");
  EXPECT_EQ(Printed(pages)["SPAN"], 1);
  auto fills = [&](size_t p, const std::string& Colour) {
    std::vector<float> tops;
    for (const std::string& l : pages[p])
      if (l.rfind("FillPath " + Colour + " M", 0) == 0) tops.push_back(TopOf(l, "FillPath " + Colour + " M"));
    return tops;
  };
  ASSERT_EQ(fills(0, "FFFF0000").size(), 1u);
  // On the second page: the background from the page's first row (spacing 2 below the top)
  // and the border again.
  std::vector<float> bg = fills(1, "FFFF0000");
  ASSERT_EQ(bg.size(), 1u);
  EXPECT_FLOAT_EQ(bg[0], 2);
  EXPECT_FALSE(fills(1, "FF00FF00").empty());
}

TEST(TablePages, DesignerGridFramesCellsWithoutBordersOfAHoveredTable) {
  auto doc = TableDoc("<table><tr><td>a</td><td style='border:1px solid #000'>b</td><td>c</td></tr></table>");
  TTableElement* t = Tables(*doc).at(0);
  auto frames = [&] {
    RecLog().clear();
    TRecCanvas C;
    PaintDocument(*doc, C, TPaintOptions());
    int n = 0;
    for (const std::string& l : RecLog()) n += l.find("A0E0E0FF") != std::string::npos ? 1 : 0;
    RecLog().clear();
    return n;
  };
  doc->DesignerGrid = true;
  EXPECT_EQ(frames(), 0);  // not hovered
  t->FStyle->CurrentPC.Include(pcHover);
  EXPECT_EQ(frames(), 2);
  doc->DesignerGrid = false;
  EXPECT_EQ(frames(), 0);
}

TEST(TablePages, HostileTablesEndWithEveryRowOnce) {
  // Header rows taller than a page are shown once, cut; the body follows without them.
  auto tall = TableDoc("<table><thead><tr><th>HEAD<i style='height:500px'></i></th></tr></thead><tbody>" +
                       Rows(0, 5) + "</tbody></table>");
  auto pages = PageByPage(*tall);
  ASSERT_TRUE(tall->Flags.Contains(efCompletelyDrawn));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Texts(pages[0]), std::vector<std::string>{"HEAD"});
  std::map<std::string, int> printed = Printed(pages);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(printed["r" + std::to_string(i)], 1) << i;
  // A row spanning the whole long table: every page takes rows, paints the spanning cell's
  // background again, and the table ends.
  auto span = TableDoc("<table><tr><td>r0</td><td><i style='width:10px'></i></td>"
                       "<td rowspan=1000000000 style='background:#ff0000'>SPAN</td></tr>" +
                       Rows(1, 299) + "</table>");
  auto many = PageByPage(*span, PageH, false, 100);
  ASSERT_TRUE(span->Flags.Contains(efCompletelyDrawn));
  printed = Printed(many);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(printed["r" + std::to_string(i)], 1) << i;
  EXPECT_EQ(printed["SPAN"], 1);
  for (size_t p = 0; p < many.size(); ++p) {
    EXPECT_FALSE(Texts(many[p]).empty()) << p;
    int fills = 0;
    for (const std::string& l : many[p]) fills += l.rfind("FillPath FFFF0000", 0) == 0 ? 1 : 0;
    EXPECT_EQ(fills, 1) << p;
  }
}

TEST(TablePages, RowWhoseCellsStopAtThePageEndGoesOnWithThem) {
  // Cells made while "td" names the stopping cell; only the one marked "stop" stops.
  RegisterElementKinds();
  RegisterElementClass(u"td", &TStoppingCell::ClassRef);
  auto doc = TableDoc("<p>x</p><table style='margin-top:15px'><tbody>" + Rows(0, 2) +
                      "</tbody><tbody><tr><td stop=1><i style='height:200px'></i></td></tr>" + Rows(2, 1) +
                      "</tbody></table>");
  RegisterTableElements();
  TTableElement* t = Tables(*doc).at(0);
  auto* cell = dynamic_cast<TStoppingCell*>(t->Row(2)->GetChild(0));
  ASSERT_TRUE(cell);
  auto pages = PageByPage(*doc, PageH, false, 1);
  // Laid out where it stands on the page, and cut by its own flow: nothing for the table to
  // move on the next page.
  EXPECT_FLOAT_EQ(cell->LaidOutAt, BoxOf(cell).Y);
  EXPECT_FALSE(t->LastRowComplete);
  EXPECT_TRUE(t->PageCuts.empty());
  EXPECT_NEAR(BoxOf(cell).Y + BoxOf(cell).H, PageH - 4, 0.01f);
  // The next page: the row first, its cell at the top with the rest of its content, unmoved.
  NextPage(*doc, 1, PageH);
  EXPECT_EQ(t->PageFirstRow, 2);
  EXPECT_FLOAT_EQ(cell->LaidOutAt, BoxOf(cell).Y);
  EXPECT_FLOAT_EQ(BoxOf(t->Row(2)).Y, BoxOf(t).Y + 2);
  EXPECT_TRUE(t->PageCuts.empty());
  EXPECT_TRUE(t->LastRowComplete);
  EXPECT_TRUE(doc->Flags.Contains(efCompletelyDrawn));
}

TEST(TablePages, TableInACellGoesOnWithItsOuterRow) {
  // The inner table continuing clears the flag up through the outer row: the outer table
  // keeps that row on the next pages, where the inner one goes on with its header again.
  auto doc = TableDoc("<table><tr><td><table><thead><tr><th>IN</th></tr></thead>" + Rows(0, 30) +
                      "</table></td></tr>" + Rows(100, 3) + "</table>");
  auto pages = PageByPage(*doc);
  ASSERT_TRUE(doc->Flags.Contains(efCompletelyDrawn));
  ASSERT_GE(pages.size(), 4u);
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(Texts(pages[p]).at(0), "IN") << p;
  std::map<std::string, int> printed = Printed(pages);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(printed["r" + std::to_string(i)], 1) << i;
  for (int i = 100; i < 103; ++i) EXPECT_EQ(printed["r" + std::to_string(i)], 1) << i;
  EXPECT_EQ(Texts(pages.back()).back(), "r102");
}

}  // namespace
