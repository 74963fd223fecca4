// Flex containers: items gathered into flex lines, sized with flex-basis, flex-grow and
// flex-shrink, spread by justify-content and aligned by align-items and align-self. Boxes are
// printed in the qvtool layout format, measured with fixed metrics.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "layout/document.h"
#include "layout/flow.h"
#include "layout/layout_dump.h"
#include "layout/layout_font.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

std::string Page(const std::string& Css, const std::string& Body) {
  return "<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}"
         "div{box-sizing:content-box}" +
         Css + "</style></head><body>" + Body + "</body></html>";
}

std::string Layout(const std::string& HTML, int32_t W = 800, int32_t H = 600) {
  THtDocument doc;
  EXPECT_EQ(doc.CanvasClass, FixedMetricsCanvasClass());
  doc.Parse(rtl::UTF8ToUTF16(HTML));
  doc.CalcSize(W, H);
  return rtl::UTF16ToUTF8(LayoutBoxTree(doc));
}

// The line of the dump for the element with the id, without its indent.
std::string Box(const std::string& Dump, const std::string& Id) {
  const std::string key = "#" + Id + " ";
  size_t p = Dump.find(key);
  if (p == std::string::npos) return "(no box #" + Id + ")\n" + Dump;
  size_t s = Dump.rfind('\n', p);
  s = s == std::string::npos ? 0 : s + 1;
  while (Dump[s] == ' ') ++s;
  return Dump.substr(s, Dump.find('\n', p) - s);
}

// The element with the id in a laid-out document.
TElement* ById(THtDocument& Doc, const String& Id) {
  for (THtNode* n = Doc.BodyElement; n; n = n->NextNode()) {
    auto* e = AsElement(n);
    if (e && e->GetAttribute(u"id") == Id) return e;
  }
  return nullptr;
}

}  // namespace

// A page of flex containers without text, checked against the boxes headless Chromium gives
// (tools/browser_layout.py): space-between, a single item, wrapping, shrinking, row-reverse,
// align-self, an absolute child, grow 1 and 2, stretching, a centred column, a growing column
// item, auto margins, flex-end, centring inside paddings and nested columns.
TEST(FlexLayout, BoxesAgreeWithABrowser) {
  auto read = [](const std::string& name) {
    std::ifstream f(std::string(QV_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  std::string page = read("flex.html"), expected = read("flex.expected");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(Layout(page), expected);
}

TEST(FlexLayout, JustifyAndWrapEdges) {
  const std::string css = ".r{display:flex;width:400px}.r>div{width:100px;height:20px}";
  struct {
    const char* Css;
    const char* Body;
    const char* Id;
    const char* Box;
  } cases[] = {
      // space-around: equal room before, between and after the items.
      {"#c{justify-content:space-around}", "<div class=r id=c><div id=a></div><div></div><div id=z></div></div>",
       "a", "div#a 25.00 0.00 100.00 20.00"},
      {"#c{justify-content:space-around}", "<div class=r id=c><div id=a></div><div></div><div id=z></div></div>",
       "z", "div#z 275.00 0.00 100.00 20.00"},
      // space-between: 50 px gaps, the last item ends at the container's end.
      {"#c{justify-content:space-between}", "<div class=r id=c><div></div><div id=m></div><div id=z></div></div>",
       "z", "div#z 300.00 0.00 100.00 20.00"},
      {"#c{justify-content:space-between}", "<div class=r id=c><div id=a></div></div>", "a",
       "div#a 0.00 0.00 100.00 20.00"},
      // A line 0.05 px too long still holds the item.
      {"#c{flex-wrap:wrap}#c>div{width:200.05px}#c>#b{width:200px;flex-shrink:0}#c>#a{flex-shrink:0}",
       "<div class=r id=c><div id=a></div><div id=b></div><div style='width:1px'></div></div>", "b",
       "div#b 200.05 0.00 200.00 20.00"},
      // Reversed rows pack at the end: the last item leftmost.
      {"#c{flex-direction:row-reverse}", "<div class=r id=c><div id=a></div><div></div><div id=z></div></div>",
       "z", "div#z 100.00 0.00 100.00 20.00"},
      // flex-wrap reverse stacks the lines upwards.
      {"#c{flex-wrap:reverse}#c>div{width:250px}", "<div class=r id=c><div id=a></div><div id=b></div></div>",
       "a", "div#a 0.00 20.00 250.00 20.00"},
      // Without room to wrap, items of 150 px shrink to share 400 px.
      {"#c>div{width:150px}", "<div class=r id=c><div></div><div></div><div id=z></div></div>", "z",
       "div#z 266.67 0.00 133.33 20.00"},
      // An item that may not shrink keeps its size; the others give the room.
      {"#c>div{width:150px}#c>#k{flex-shrink:0}", "<div class=r id=c><div id=k></div><div></div><div id=z></div></div>",
       "z", "div#z 275.00 0.00 125.00 20.00"},
      // Grow factors 1 and 2 share 300 px of free room as 100 and 200.
      {"#c>div{width:50px}#a{flex-grow:1}#b{flex-grow:2}",
       "<div class=r id=c><div id=a></div><div id=b></div><div style='width:0'></div></div>", "b",
       "div#b 150.00 0.00 250.00 20.00"},
      // A maximum stops growth; the other item takes the rest.
      {"#c>div{width:50px;flex-grow:1}#a{max-width:70px}", "<div class=r id=c><div id=a></div><div id=b></div></div>",
       "b", "div#b 70.00 0.00 330.00 20.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Css);
    EXPECT_EQ(Box(Layout(Page(css + c.Css, c.Body)), c.Id), c.Box);
  }
}

TEST(FlexLayout, CrossAlignment) {
  // The tallest item makes the line 80 px tall: flex-end ends there, centre sits in the middle,
  // stretch fills the line, an item with its own height stays at the top.
  std::string d = Layout(Page(".r{display:flex;width:400px}.r>div{width:50px}",
                              "<div class=r><div style='height:80px'></div><div id=e style='height:10px;align-self:flex-end'>"
                              "</div><div id=m style='height:10px;align-self:center'></div><div id=s></div>"
                              "<div id=f style='height:10px'></div></div>"));
  EXPECT_EQ(Box(d, "e"), "div#e 50.00 70.00 50.00 10.00");
  EXPECT_EQ(Box(d, "m"), "div#m 100.00 35.00 50.00 10.00");
  EXPECT_EQ(Box(d, "s"), "div#s 150.00 0.00 50.00 80.00");
  EXPECT_EQ(Box(d, "f"), "div#f 200.00 0.00 50.00 10.00");
}

TEST(FlexLayout, LinesOfTheFlow) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page(
      ".r{display:flex;width:400px;flex-wrap:wrap}.r>div{width:150px;height:20px}#x{position:relative}"
      "#p{position:absolute;left:0;top:0;width:5px;height:5px}",
      "<div class=r id=w><div></div><div></div><div></div><div></div><div></div></div>"
      "<div class=r id=t>  \n <span id=p></span> </div><div class=r id=x><div id=i></div><div id=p2 "
      "style='position:absolute;width:7px;height:7px'></div></div>")));
  doc.CalcSize(800, 600);
  TElement* w = ById(doc, u"w");
  ASSERT_TRUE(w && w->SelfFlow);
  // Five items of 150 px in 400 px: two per line.
  ASSERT_EQ(w->SelfFlow->Lines.size(), 3u);
  EXPECT_FLOAT_EQ(w->SelfFlow->Lines[1].Y, 20);
  EXPECT_FLOAT_EQ(w->InnerHeight, 60);
  // White space and absolute boxes form no line.
  TElement* t = ById(doc, u"t");
  ASSERT_TRUE(t && t->SelfFlow);
  EXPECT_EQ(t->SelfFlow->Lines.size(), 0u);
  EXPECT_FLOAT_EQ(t->InnerHeight, 0);
  // An absolute child is laid out but takes no place: the item beside it starts at 0.
  TElement* i = ById(doc, u"i");
  TElement* p2 = ById(doc, u"p2");
  ASSERT_TRUE(i && p2);
  EXPECT_FLOAT_EQ(i->OuterRect.Left, 0);
  EXPECT_FLOAT_EQ(p2->CalcWidth(), 7);
  EXPECT_EQ(ById(doc, u"x")->SelfFlow->Lines.size(), 1u);
}

// Factors, bases and sizes from a document may be anything: the layout stays finite.
TEST(FlexLayout, HostileValues) {
  std::string d = Layout(Page(".r{display:flex;width:400px}.r>div{height:10px}",
                              "<div class=r><div id=a style='flex-grow:-5;flex-shrink:-3;width:100px'></div>"
                              "<div id=b style='flex-grow:1e38;flex-basis:1e30px'></div>"
                              "<div id=c style='flex-basis:-50px;flex-grow:1e9'></div>"
                              "<div id=e style='width:-20px;flex-shrink:1e38'></div></div>"));
  for (const char* id : {"a", "b", "c", "e"}) {
    std::string b = Box(d, id);
    SCOPED_TRACE(b);
    EXPECT_EQ(b.find("nan"), std::string::npos);
    EXPECT_EQ(b.find("inf"), std::string::npos);
    EXPECT_EQ(b.find("-"), std::string::npos);
  }
  // A negative grow factor counts as none: the item keeps its width.
  EXPECT_EQ(Box(d, "a").substr(0, 28), "div#a 0.00 0.00 100.00 10.00");
}

// Many items in wrapping rows: each line holds what fits, whatever the count.
TEST(FlexLayout, ManyItems) {
  std::string body = "<div id=c style='display:flex;flex-wrap:wrap;width:1000px'>";
  for (int i = 0; i < 5000; ++i) body += "<div style='width:100px;height:2px'></div>";
  body += "</div>";
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("", body)));
  doc.CalcSize(1200, 600);
  TElement* c = ById(doc, u"c");
  ASSERT_TRUE(c && c->SelfFlow);
  EXPECT_EQ(c->SelfFlow->Lines.size(), 500u);
  EXPECT_FLOAT_EQ(c->InnerHeight, 1000);
}

// Text straight inside a flex box stands on one line as an item of its own; white space
// between items takes no place.
TEST(FlexLayout, TextBetweenItems) {
  std::string d = Layout(Page(".c{display:flex;width:300px}#s{width:20px;height:10px}",
                              "<div class=c style='justify-content:center'>abc</div>"
                              "<div class=c style='justify-content:space-between'>ab <span id=s></span>\n cd</div>"));
  EXPECT_NE(d.find("#text 142.50 0.00 15.00 12.50 \"abc\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 12.50 10.00 12.50 \"ab\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 290.00 12.50 10.00 12.50 \"cd\""), std::string::npos) << d;
  EXPECT_EQ(Box(d, "s"), "span#s 140.00 12.50 20.00 10.00");
}

// Flex boxes nested deeply, in rows and in columns: each level takes its content's size, the
// text sits in the innermost box, and the layout ends however deep the nesting goes.
TEST(FlexLayout, DeepNesting) {
  for (const char* dir : {"row", "column"}) {
    SCOPED_TRACE(dir);
    const int depth = 40;
    std::string body;
    for (int i = 0; i < depth; ++i)
      body += "<div id=d" + std::to_string(i) + " style='display:flex;flex-direction:" + dir + ";padding-left:1px'>";
    body += "<span id=s>ab</span>";
    for (int i = 0; i < depth; ++i) body += "</div>";
    std::string d = Layout(Page("", body));
    EXPECT_EQ(Box(d, "d0"), "div#d0 0.00 0.00 800.00 12.50");
    if (std::string(dir) == "row") {
      EXPECT_EQ(Box(d, "d1"), "div#d1 1.00 0.00 49.00 12.50");
      EXPECT_EQ(Box(d, "d39"), "div#d39 39.00 0.00 11.00 12.50");
    } else {
      EXPECT_EQ(Box(d, "d1"), "div#d1 1.00 0.00 799.00 12.50");
      EXPECT_EQ(Box(d, "d39"), "div#d39 39.00 0.00 761.00 12.50");
    }
    EXPECT_EQ(Box(d, "s"), std::string(dir) == "row" ? "span#s 40.00 0.00 10.00 12.50" : "span#s 40.00 0.00 760.00 12.50");
  }
}

// Under border-box sizing an item's min and max sizes along the main axis hold its paddings and
// borders, in rows and in columns.
TEST(FlexLayout, BorderBoxLimitsOfItems) {
  const std::string css =
      ".r{display:flex}.c{display:flex;flex-direction:column}"
      ".r>div,.c>div{box-sizing:border-box;padding:10px;border:5px solid}";
  std::string d = Layout(Page(css,
                              "<div class=r><div id=a style='flex:1;max-width:60px'></div>"
                              "<div id=b style='width:10px;min-width:50px'></div></div>"
                              "<div class=c><div id=c style='min-height:50px'></div>"
                              "<div id=e style='height:100px;max-height:40px'></div></div>"));
  EXPECT_EQ(Box(d, "a"), "div#a 0.00 0.00 60.00 30.00");
  EXPECT_EQ(Box(d, "b"), "div#b 60.00 0.00 50.00 30.00");
  EXPECT_EQ(Box(d, "c"), "div#c 0.00 30.00 800.00 50.00");
  EXPECT_EQ(Box(d, "e"), "div#e 0.00 80.00 800.00 40.00");
}
