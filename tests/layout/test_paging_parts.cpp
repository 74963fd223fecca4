// Pages made from a part of a long document: the pager styles and measures only the first part,
// the rest waits outside the tree and comes back as the pages come near the part's end. Every
// page is the page of the same document laid out whole before its first page; where the part's
// own boxes depend on what waits (or footnotes, sections, columns or a box that avoids breaks
// stand in the way), the whole document is styled and measured at once. Layout measures with
// fixed metrics (runs 12.5 px tall here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

void Parse(THtDocument& Doc, const std::string& Body, const std::string& Css) {
  Doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
                             "p{margin:0}" + Css + "</style></head><body>" + Body + "</body></html>"));
}

struct TPaged {
  std::vector<std::vector<std::string>> Pages;  // every call of a page
  bool InParts = false;                         // the rest waited after BeginPaging
  bool Restored = false;                        // the whole tree was back after EndPaging
};

TPaged PageOut(THtDocument& Doc, bool WholeFirst) {
  TDocumentPager p(Doc);
  p.LayOutWholeAfterPaging = false;
  p.LayOutWholeFirst = WholeFirst;
  TRecCanvas C;
  RecLog().clear();
  TPaged r;
  p.BeginPaging(C, 100, 100, false);
  r.InParts = p.PagingInParts();
  while (p.NextPage(C)) {
  }
  p.EndPaging(C);
  r.Restored = !Doc.LayoutIncomplete();
  for (auto& l : RecLog()) {
    if (l.rfind("BeginScene", 0) == 0) r.Pages.emplace_back();
    if (!r.Pages.empty()) r.Pages.back().push_back(l);
  }
  RecLog().clear();
  EXPECT_EQ(int(r.Pages.size()), C.PageCount());
  return r;
}

std::string Lines(int From, int To) {
  std::string r;
  for (int i = From; i < To; ++i) r += "<p>Zeile " + std::to_string(i) + "</p>";
  return r;
}

}  // namespace

TEST(PagingParts, EveryPageIsThePageOfTheWholeLayout) {
  const std::string hidden = [] {
    std::string r = "<div style='display:none'>";
    for (int i = 0; i < 5000; ++i) r += "<span>v</span>";
    return r + "</div>";
  }();
  struct {
    const char* Name;
    std::string Body;
    std::string Css;
    bool InParts;  // the rest can wait
  } cases[] = {
      {"lines", Lines(0, 6000), "", true},
      // Nothing after the part reaches a page before the one that comes to its end, however it
      // is placed or moved.
      {"a box placed at the top by a rule after the first page",
       Lines(0, 2600) + "<div id=late>spaet</div>" + Lines(2600, 3000),
       "#late{position:absolute;top:0;left:0;height:30px;background:#f00}", true},
      {"a box pulled up by a negative margin after the first part",
       Lines(0, 2100) + "<div id=late>hoch</div>" + Lines(2100, 3000), "#late{margin-top:-400px;background:#0f0}",
       true},
      {"shifted and turned boxes after the first part",
       Lines(0, 2300) + "<div id=r>r</div><div id=t>t</div>" + Lines(2300, 3000),
       "#r{position:relative;top:-200px}#t{transform:translateY(-300px)}", true},
      {"styled by later siblings", Lines(0, 3000), "p:last-child{color:#f00}p:nth-last-child(2500){height:40px}",
       true},
      {"a box generated after the children of the block holding the cut",
       "<div class=wrap>" + Lines(0, 3000) + "</div>", ".wrap::after{content:'ende';display:block;height:20px}",
       true},
      {"list numbers counted on", "<ol>" + [] {
         std::string r;
         for (int i = 0; i < 3000; ++i) r += "<li>punkt</li>";
         return r;
       }() + "</ol>",
       "", true},
      {"a large hidden block before the text", hidden + Lines(0, 3000), "", true},
      // The part would read what waits: everything is measured at once.
      {"a box of the part placed from the bottom of the body",
       "<div style='position:absolute;bottom:0;height:20px;background:#00f'></div>" + Lines(0, 3000),
       "body{position:relative}", false},
      {"a footnote", Lines(0, 2500) + "<p>n<span class=fn>note</span></p>" + Lines(2500, 3000),
       ".fn{float:footnote;display:block}", false},
      {"sections", "<doc-section size='A6'>" + Lines(0, 3000) + "</doc-section>", "", false},
      {"columns on the body", Lines(0, 3000), "body{column-count:2}", false},
      {"a body that avoids breaks inside", Lines(0, 3000), "body{page-break-inside:avoid}", false},
  };
  for (auto& c : cases) {
    THtDocument whole, parts;
    Parse(whole, c.Body, c.Css);
    Parse(parts, c.Body, c.Css);
    const TPaged a = PageOut(whole, true);
    const TPaged b = PageOut(parts, false);
    EXPECT_FALSE(a.InParts) << c.Name;
    EXPECT_EQ(b.InParts, c.InParts) << c.Name;
    EXPECT_TRUE(b.Restored) << c.Name;
    ASSERT_GE(a.Pages.size(), 2u) << c.Name;
    EXPECT_EQ(a.Pages.size(), b.Pages.size()) << c.Name;
    EXPECT_TRUE(a.Pages == b.Pages) << c.Name;
  }
}

TEST(PagingParts, PagingEndedEarlyLeavesTheWholeTree) {
  THtDocument doc;
  Parse(doc, Lines(0, 4000), "");
  const int32_t children = [&] {
    THtDocument d;
    Parse(d, Lines(0, 4000), "");
    int32_t n = 0;
    for (THtNode* x = d.NextNode(); x; x = x->NextNode()) ++n;
    return n;
  }();
  TDocumentPager p(doc);
  p.LayOutWholeAfterPaging = false;
  TRecCanvas C;
  p.BeginPaging(C, 100, 100, false);
  ASSERT_TRUE(p.PagingInParts());
  EXPECT_TRUE(p.NextPage(C));
  p.EndPaging(C);
  RecLog().clear();
  EXPECT_FALSE(doc.LayoutIncomplete());
  int32_t n = 0;
  for (THtNode* x = doc.NextNode(); x; x = x->NextNode()) ++n;
  EXPECT_EQ(n, children);
  // Paged again, the document is whole and styled: the last line is there.
  THtDocument again;
  Parse(again, Lines(0, 4000), "");
  const TPaged a = PageOut(again, true);
  const TPaged b = PageOut(doc, false);
  EXPECT_TRUE(a.Pages == b.Pages);
}
