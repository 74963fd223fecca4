// Tables printed by the pager page by page, with the flows of their cells going on from page
// to page: a cell's lines stop at the page's bottom and the next page continues each cell with
// its first line not printed yet, so no line stands on two pages and each is printed once, in
// order; tables inside cells go on with them and end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document_pager.h"
#include "layout/element_paint.h"
#include "table_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

struct TDrawn {
  std::string Text;
  float Top, Bottom;
};

// The texts each page drew, with their vertical extents; pages of 100 x 100 mm (378 px, the
// content between 15 and 363 px).
std::vector<std::vector<TDrawn>> PrintPages(THtDocument& Doc) {
  TDocumentPager p(Doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, 100, 100, false);
  std::vector<std::vector<TDrawn>> pages;
  for (const std::string& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) pages.emplace_back();
    if (pages.empty() || l.rfind("DrawString ", 0) != 0) continue;
    const size_t sp = l.find(' ', 11);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::sscanf(l.c_str() + sp + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2);
    pages.back().push_back({l.substr(11, sp - 11), y1, y2});
  }
  RecLog().clear();
  return pages;
}

constexpr float ContentTop = 15, ContentBottom = 363.5f;

// Every text of Expected drawn exactly once over all pages, wholly inside a page's content
// area, and the texts of each list in Orders drawn in that order (page by page, top down).
void ExpectEachOnceInOrder(const std::vector<std::vector<TDrawn>>& Pages, const std::vector<std::string>& Expected,
                           const std::vector<std::vector<std::string>>& Orders) {
  std::map<std::string, int> count;
  std::map<std::string, std::pair<size_t, float>> where;
  for (size_t p = 0; p < Pages.size(); ++p)
    for (const TDrawn& d : Pages[p]) {
      ++count[d.Text];
      where[d.Text] = {p, d.Top};
      EXPECT_GE(d.Top, ContentTop - 0.01f) << d.Text << " page " << p;
      EXPECT_LE(d.Bottom, ContentBottom) << d.Text << " page " << p;
    }
  for (const std::string& e : Expected) EXPECT_EQ(count[e], 1) << e;
  for (const auto& order : Orders)
    for (size_t k = 1; k < order.size(); ++k) {
      const auto a = where[order[k - 1]], b = where[order[k]];
      EXPECT_TRUE(a.first < b.first || (a.first == b.first && a.second <= b.second + 0.5f))
          << order[k - 1] << " (page " << a.first << ", " << a.second << ") before " << order[k] << " (page "
          << b.first << ", " << b.second << ")";
    }
}

TEST(TablePageFlows, SideBySideCellsOfATallRowBreakBetweenTheirOwnLines) {
  // One row of two cells taller than three pages: the left cell's lines are 20 px, the right
  // cell's 13 px, so their page ends fall at different places; a line is never cut.
  std::string left, right;
  std::vector<std::string> all, lefts, rights;
  for (int i = 0; i < 50; ++i) {
    left += "<div>a" + std::to_string(i) + "</div>";
    lefts.push_back("a" + std::to_string(i));
  }
  for (int i = 0; i < 70; ++i) {
    right += "<div>b" + std::to_string(i) + "</div>";
    rights.push_back("b" + std::to_string(i));
  }
  all = lefts;
  all.insert(all.end(), rights.begin(), rights.end());
  all.push_back("after");
  auto doc = TableDoc("<p>before</p><table><tr><td style='font-size:19px'>" + left + "</td><td style='line-height:13px'>" + right +
                      "</td></tr><tr><td>after</td><td></td></tr></table>");
  const auto pages = PrintPages(*doc);
  ASSERT_GE(pages.size(), 3u);
  ExpectEachOnceInOrder(pages, all, {lefts, rights, {"before", "a0"}, {"a49", "after"}, {"b69", "after"}});
  // Each page's lines of a cell follow one another without a gap a missing line would leave,
  // and fill the page: a cell's last line on a page it goes on from ends less than a line
  // (and the cell's padding) above the page's bottom.
  for (size_t p = 0; p < pages.size(); ++p) {
    std::vector<float> tops;
    float lastA = 0, lastB = 0;
    for (const TDrawn& d : pages[p]) {
      if (d.Text[0] == 'b' && d.Text != "before") {
        tops.push_back(d.Top);
        lastB = d.Bottom;
      }
      if (d.Text[0] == 'a' && d.Text != "after") lastA = d.Bottom;
    }
    for (size_t k = 1; k < tops.size(); ++k) EXPECT_NEAR(tops[k] - tops[k - 1], 13, 0.01f) << p;
    if (p + 1 < pages.size() && !pages[p + 1].empty() && pages[p + 1][0].Text[0] == 'a') {
      EXPECT_GT(lastA, ContentBottom - 20 - 4) << p;
    }
    if (p + 1 < pages.size() && !pages[p + 1].empty())
      for (const TDrawn& d : pages[p + 1])
        if (d.Text[0] == 'b' && d.Text != "before") {
          EXPECT_GT(lastB, ContentBottom - 13 - 4) << p;
          break;
        }
  }
}

TEST(TablePageFlows, TablesStackedInACellOfATableGoingOnEnd) {
  // As navigation boxes are built: a table's cell holds a column of tables whose rows hold a
  // list of links set inline (and, in the second case, tables of such lists again), the whole
  // several pages tall. Each table goes on where it stopped and ends; every word is printed
  // once, in order, and the paging ends with no page left empty.
  for (const int sub : {0, 2}) {
    SCOPED_TRACE(sub);
    std::vector<std::string> all, order;
    auto word = [&](const std::string& W) {
      all.push_back(W);
      order.push_back(W);
      return W;
    };
    std::string boxes;
    for (int b = 0; b < 3; ++b) {
      const std::string title = word("title" + std::to_string(b));
      std::string rows;
      for (int r = 0; r < 3; ++r) {
        const std::string id = std::to_string(b) + "_" + std::to_string(r);
        const std::string head = "h" + id;
        all.push_back(head);
        std::string items;
        for (int k = 0; k < 40; ++k) items += "<li>" + word("i" + id + "_" + std::to_string(k)) + "</li>";
        std::string cell = "<div><ul style='display:inline'>" + items + "</ul></div>";
        if (sub > 0) {
          cell += "<table>";
          for (int q = 0; q < sub; ++q) {
            const std::string sid = id + "_" + std::to_string(q);
            all.push_back("s" + sid);
            std::string list;
            for (int k = 0; k < 40; ++k) list += "<li style='display:inline'>" + word("t" + sid + "_" + std::to_string(k)) + " </li>";
            cell += "<tr><th>s" + sid + "</th><td><ul>" + list + "</ul></td></tr>";
          }
          cell += "</table>";
        }
        rows += "<tr><th>" + head + "</th><td>" + cell + "</td></tr>";
      }
      boxes += "<div><table><tr><th colspan=2>" + title + "</th></tr>" + rows + "</table></div>";
    }
    auto doc = TableDoc("<p>before</p><table><tr><th colspan=2>top</th></tr><tr><td colspan=2><div>" + boxes +
                        "</div></td></tr></table><p>end</p>");
    all.insert(all.end(), {"before", "top", "end"});
    const auto pages = PrintPages(*doc);
    ASSERT_GE(pages.size(), 3u);
    ASSERT_LE(pages.size(), 60u);
    for (size_t p = 0; p < pages.size(); ++p) EXPECT_FALSE(pages[p].empty()) << p;
    ExpectEachOnceInOrder(pages, all, {order, {"before", "top", "title0"}, {order.back(), "end"}});
  }
}

}  // namespace

TEST(TablePageFlows, ACaptionIsPrintedOnceAboveTheFirstRow) {
  // The first row goes on over pages, or the table floats beside the text: the caption stands
  // on the table's first page only, and every row is printed once.
  for (const std::string style : {"", "float:right"}) {
    SCOPED_TRACE(style);
    std::string first, rows;
    std::vector<std::string> all{"cap", "before"}, order{"cap"};
    for (int i = 0; i < 25; ++i) {
      first += "<div>a" + std::to_string(i) + "</div>";
      all.push_back("a" + std::to_string(i));
      order.push_back("a" + std::to_string(i));
    }
    for (int i = 0; i < 20; ++i) {
      rows += "<tr><td>r" + std::to_string(i) + "</td></tr>";
      all.push_back("r" + std::to_string(i));
      order.push_back("r" + std::to_string(i));
    }
    auto doc = TableDoc("<p>before</p><table style='" + style + "'><caption>cap</caption><tr><td>" + first +
                        "</td></tr>" + rows + "</table><p>after</p>");
    const auto pages = PrintPages(*doc);
    ASSERT_GE(pages.size(), 2u);
    ExpectEachOnceInOrder(pages, all, {order});
  }
}

namespace {

// The words of the texts drawn in a log, in order: of the texts whose rectangle reaches
// between Left and Right.
std::vector<std::string> DrawnWords(const std::vector<std::string>& Log, float Left, float Right) {
  std::vector<std::string> r;
  for (const std::string& l : Log) {
    if (l.rfind("DrawString ", 0) != 0) continue;
    // The text, then the rectangle and the colour.
    std::string t = l.substr(11);
    size_t cut = t.rfind(' ');
    if (cut != std::string::npos && cut > 0) cut = t.rfind(' ', cut - 1);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (cut == std::string::npos || std::sscanf(t.c_str() + cut + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2) != 4 ||
        !(x2 > Left && x1 < Right))
      continue;
    std::string w;
    for (char c : t.substr(0, cut == std::string::npos ? 0 : cut)) {
      if (c == ' ') {
        if (!w.empty()) r.push_back(w);
        w.clear();
      } else {
        w += c;
      }
    }
    if (!w.empty()) r.push_back(w);
  }
  return r;
}

// Pages Doc (W x H mm, 0: A4) and checks that the words printed over all pages are those of the
// document painted whole, each once: only header rows repeated at the top of a table's pages
// add to them. Returns the number of pages.
int64_t ExpectPagesPrintTheWholeDocument(THtDocument& Doc, float W = 0, float H = 0) {
  TDocumentPager p(Doc);
  TRecCanvas C;
  RecLog().clear();
  p.GeneratePagesForPrint(C, W, H, false);
  // A page clips at its margins: text of boxes wider than the page that stands wholly right
  // of its content area is printed on neither side.
  const float right = p.PageWidthPixels - p.PageMargins.Right;
  const std::vector<std::string> paged = DrawnWords(RecLog(), p.PageMargins.Left, right);
  int64_t pages = 0;
  for (const std::string& l : RecLog()) pages += l.rfind("BeginScene", 0) == 0 ? 1 : 0;
  // The same document laid out whole at the pages' width (the pager leaves it so), painted
  // at once.
  RecLog().clear();
  TRecCanvas Whole;
  PaintDocument(Doc, Whole, TPaintOptions());
  const std::vector<std::string> whole = DrawnWords(RecLog(), 0, (right - p.PageMargins.Left) / p.Zoom);
  RecLog().clear();
  // Characters rather than words: a word split at a line's end on one side is two runs there.
  std::map<char32_t, int> diff;
  int64_t total = 0;
  for (const std::string& w : whole)
    for (char32_t c : rtl::UTF8ToUTF16(w)) ++diff[c], ++total;
  for (const std::string& w : paged)
    for (char32_t c : rtl::UTF8ToUTF16(w)) --diff[c];
  // What the pages may show more of: the header rows every page of a table repeats.
  std::map<char32_t, int64_t> repeated;
  for (TTableElement* t : Tables(Doc))
    for (TTableRow* r : t->Header)
      for (char32_t c : r->InnerText())
        if (c > u' ') repeated[c] += pages;
  int64_t missing = 0, extra = 0;
  for (const auto& [c, n] : diff) {
    if (n > 0) missing += n;
    if (n < 0 && -n > repeated[c]) extra -= n;
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(missing, 0) << "of " << total << " characters";
  EXPECT_EQ(extra, 0) << "of " << total << " characters";
  return pages;
}

}  // namespace

// The words printed over all pages are those of the document painted whole, each once; only
// header rows repeated at the top of a table's pages add to them.
TEST(TablePageFlows, CorpusPagesWithTablesPrintEveryWordOnce) {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : "") / "html";
  if (!env || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int checked = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".html") continue;
    SCOPED_TRACE(f.path().filename().string());
    RegisterElementKinds();
    THtDocument doc;
    doc.LoadfromFile(rtl::UTF8ToUTF16(f.path().string()));
    if (Tables(doc).empty()) continue;
    ExpectPagesPrintTheWholeDocument(doc);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(TablePageFlows, HostileTablesThroughThePagerEnd) {
  // Spans wider than the grid, tables nested 200 deep (deeper than elements are laid out), a
  // box taller than five pages beside a cell of lines: the paging ends and prints what the
  // document painted whole shows, each once.
  std::string wide = "<table><tr><td colspan=5000>wide</td><td>after</td></tr>";
  for (int i = 0; i < 60; ++i) wide += "<tr><td>r" + std::to_string(i) + "</td><td colspan=5000>c</td></tr>";
  std::string nested = "x";
  for (int i = 0; i < 200; ++i)
    nested = "<table><tr><td>n" + std::to_string(i) + "</td><td>" + nested + "</td></tr><tr><td>m" +
             std::to_string(i) + "</td></tr></table>";
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "<div>l" + std::to_string(i) + "</div>";
  const std::string tall = "<table><tr><td>a</td></tr><tr><td><div style='height:2000px'>tall</div></td><td>" +
                           lines + "</td></tr><tr><td>z</td></tr></table>";
  for (const std::string& body : {wide, nested, tall}) {
    SCOPED_TRACE(body.substr(0, 40));
    auto doc = TableDoc(body);
    const int64_t pages = ExpectPagesPrintTheWholeDocument(*doc, 100, 100);
    EXPECT_GE(pages, 2);
    EXPECT_LT(pages, 40);
  }
}

TEST(TablePageFlows, ARowEndingAtThePageBottomPrintsItsCellsOnce) {
  // The last line of a row's list ends just above the page's bottom, the list's bottom margin
  // below it: the table cuts the row there and goes on with it on the next page, laid out again
  // from the same lines. Its centred header cell and every line are printed once, at every
  // place of the row on the page.
  for (int filler = 200; filler < 280; filler += 3) {
    SCOPED_TRACE(filler);
    std::string list;
    std::vector<std::string> all{"S", "after"}, order;
    for (int k = 0; k < 6; ++k) {
      list += "<li>t" + std::to_string(k) + "</li>";
      all.push_back("t" + std::to_string(k));
      order.push_back("t" + std::to_string(k));
    }
    order.push_back("after");
    auto doc = TableDoc("<div style='height:" + std::to_string(filler) +
                        "px'></div><table><tr><th>S</th><td><ul style='margin:0 0 30px 0'>" + list +
                        "</ul></td></tr><tr><td>after</td></tr></table>");
    ExpectEachOnceInOrder(PrintPages(*doc), all, {order});
  }
}

TEST(TablePageFlows, ATableInARowTheTableCutsIsPrintedOnce) {
  // The row of the test above holds a table with a header row before its list: when the row is
  // laid out again on the next page, the inner table stands as it stood on the page before (not
  // as a table that ended: no lone header row, no waiting for another page) and paints within
  // the row's band, so each of its rows is printed once.
  for (int filler = 150; filler < 280; filler += 3) {
    SCOPED_TRACE(filler);
    std::string list;
    std::vector<std::string> all{"S", "NH", "n1", "after"}, order{"NH", "n1"};
    for (int k = 0; k < 6; ++k) {
      list += "<li>t" + std::to_string(k) + "</li>";
      all.push_back("t" + std::to_string(k));
      order.push_back("t" + std::to_string(k));
    }
    order.push_back("after");
    auto doc = TableDoc("<div style='height:" + std::to_string(filler) +
                        "px'></div><table><tr><th>S</th><td><table><thead><tr><th>NH</th></tr></thead><tr><td>n1"
                        "</td></tr></table><ul style='margin:0 0 30px 0'>" +
                        list + "</ul></td></tr><tr><td>after</td></tr></table>");
    const auto pages = PrintPages(*doc);
    EXPECT_LE(pages.size(), 3u);
    ExpectEachOnceInOrder(pages, all, {order});
  }
}

TEST(TablePageFlows, ABoxWithoutLinesCutInACellShowsItsRestOnTheNextPages) {
  // A box of a fixed height and no lines, taller than the room left on the page, in a cell with
  // more content after it: each page shows the next part of the box below the repeated header
  // row, the whole box once over the pages, and the cell's content after it follows it; the
  // header row and the cell beside it are not clipped with it.
  struct TCase {
    int Height;
    bool Head, Side, After;
  };
  for (const TCase& k : {TCase{900, true, true, true}, TCase{500, false, false, true}, TCase{700, true, true, false},
                         TCase{400, false, true, false}}) {
    SCOPED_TRACE(k.Height);
    std::string side;
    std::vector<std::string> all{"a0", "a1", "end"}, order{"a0", "a1"}, sides;
    if (k.After) {
      all.push_back("after");
      order.push_back("after");
    }
    order.push_back("end");
    for (int i = 0; k.Side && i < 31; ++i) {
      side += "<div>s" + std::to_string(i) + "</div>";
      sides.push_back("s" + std::to_string(i));
    }
    all.insert(all.end(), sides.begin(), sides.end());
    auto doc = TableDoc(std::string("<table>") + (k.Head ? "<thead><tr><th>HEAD</th><th>H2</th></tr></thead>" : "") +
                        "<tr><td>a0<div>a1</div><div style='height:" + std::to_string(k.Height) +
                        "px;background:#00ff00'></div>" + (k.After ? "<div>after</div>" : "") + "</td><td>" + side +
                        "</td></tr></table><p>end</p>");
    TDocumentPager p(*doc);
    TRecCanvas C;
    RecLog().clear();
    p.GeneratePagesForPrint(C, 100, 100, false);
    const std::vector<std::string> log = RecLog();
    RecLog().clear();
    std::vector<std::vector<TDrawn>> pages;
    // Per page: the part of the box shown, in the box's own coordinates (from its top).
    std::vector<std::pair<float, float>> shown;
    float clipTop = ContentTop, clipBottom = ContentBottom;
    std::vector<float> heads;  // per page, the header row's bottom
    for (const std::string& l : log) {
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (l.rfind("BeginScene", 0) == 0) {
        pages.emplace_back();
        clipTop = ContentTop, clipBottom = ContentBottom;
      } else if (l.rfind("Clip ", 0) == 0 && std::sscanf(l.c_str() + 5, "%f,%f,%f,%f", &x1, &y1, &x2, &y2) == 4) {
        clipTop = y1, clipBottom = y2;
      } else if (l.rfind("DrawString ", 0) == 0 && !pages.empty()) {
        const size_t sp = l.find(' ', 11);
        std::sscanf(l.c_str() + sp + 1, "%f,%f,%f,%f", &x1, &y1, &x2, &y2);
        const std::string t = l.substr(11, sp - 11);
        if (t == "HEAD") {
          heads.push_back(y2);
        } else {
          pages.back().push_back({t, y1, y2});
        }
      } else if (l.rfind("FillPath FF00FF00 M", 0) == 0 &&
                 std::sscanf(l.c_str() + 19, "%f,%f L%f,%*f L%*f,%f", &x1, &y1, &x2, &y2) == 4) {
        // What shows of the box: inside the last clip and the page's content area.
        const float top = std::max({y1, clipTop, ContentTop}), bottom = std::min({y2, clipBottom, ContentBottom});
        EXPECT_NEAR(y2 - y1, float(k.Height), 0.01f);
        // The header row stands above it on each of its pages.
        if (k.Head) {
          EXPECT_EQ(heads.size(), pages.size());
          if (!heads.empty()) {
            EXPECT_GE(top, heads.back()) << "over the header row";
          }
        }
        if (bottom > top) shown.emplace_back(top - y1, bottom - y1);
      }
    }
    ExpectEachOnceInOrder(pages, all, {order, sides});
    // The parts follow one another down the box, each once, and make the whole box.
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.front().first, 0, 0.01f);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_NEAR(shown[i].first, shown[i - 1].second, 0.5f) << i;
    EXPECT_NEAR(shown.back().second, float(k.Height), 0.5f);
  }
}

TEST(TablePageFlows, AlignedCellsOfARowTheTableCutsStandAtOnePlaceOfTheRow) {
  // A row whose cells printed all they hold but whose padding runs past the page's bottom is
  // cut by the table and goes on on the next page: its middle- and bottom-aligned cells are
  // placed for the row's whole height on both pages, so their text is printed once, inside the
  // content area, wherever the cut falls.
  for (const std::string align : {"middle", "bottom"})
    for (int filler = 180; filler < 330; filler += 9) {
      SCOPED_TRACE(align + " " + std::to_string(filler));
      auto doc = TableDoc("<div style='height:" + std::to_string(filler) +
                          "px'></div><table><tr><td style='vertical-align:" + align +
                          "'>M</td><td style='padding-bottom:200px'>x<div>y</div></td></tr><tr><td>after</td></tr></table>");
      const auto pages = PrintPages(*doc);
      ExpectEachOnceInOrder(pages, {"M", "x", "y", "after"}, {{"x", "y", "after"}, {"M", "after"}});
    }
}
