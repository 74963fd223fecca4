// The first screen before the rest (LayOutFirstScreen, CompleteLayout): the view's pixels are
// those of a whole layout, the rest waits outside the tree until it is completed, and the
// completed layout is that of one whole layout; where something after the first screen could
// reach into it, the whole document is laid out at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_dump.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

constexpr int32_t kW = 800, kH = 600;

// A long page: headings, paragraphs, lists with generated content, a float, a table, relative
// headings, in sections inside a relative wrapper; Tail goes at its end.
String LongPage(const std::string& Style, const std::string& Tail, int Sections = 300) {
  std::string s = "<!doctype html><html><head><style>h2{position:relative} li span::after{content:' new';"
                  "background:#c00;color:#fff} .f{float:right;width:80px;height:40px;background:#0a0}"
                  "#wrap{position:relative} td{border:1px solid}" +
                  Style + "</style></head><body><div id=wrap>";
  for (int i = 0; i < Sections; ++i) {
    s += "<section><h2>Part " + std::to_string(i) + "<span>#</span></h2><div class=f></div>";
    for (int p = 0; p < 6; ++p)
      s += "<p>Paragraph " + std::to_string(p) + " of part " + std::to_string(i) +
           " with some words that wrap over the width of the view more than once, and then some more words.</p>";
    s += "<ul><li><span>one</span></li><li>two</li></ul><table><tr><td>a</td><td>b c</td></tr></table></section>";
  }
  return rtl::UTF8ToUTF16(s + "</div>" + Tail + "</body></html>");
}

std::vector<uint8_t> Pixels(THtDocument& Doc) {
  THtBitmapFMX bmp(kW, kH, false);
  THtCanvasScene scene;
  scene.Init(rtl::TRect(0, 0, kW, kH), nullptr);
  scene.Bitmap = &bmp;
  THtCanvasFMX c;
  c.BeginScene(scene);
  c.Clear(0xFFFFFFFFu);
  TPaintOptions opt;
  opt.View = rtl::TRectF(0, 0, float(kW), float(kH));
  PaintDocument(Doc, c, opt);
  c.EndScene();
  fmx::TBitmapData d;
  std::vector<uint8_t> out;
  if (!bmp.Bitmap->Map(fmx::TMapAccess::Read, d)) return out;
  for (int32_t y = 0; y < kH; ++y) out.insert(out.end(), d.GetScanline(y), d.GetScanline(y) + 4 * kW);
  bmp.Bitmap->Unmap(d);
  return out;
}

int32_t ShownElements(THtDocument& Doc) {
  int32_t n = 0;
  for (THtNode* x = Doc.NextNode(); x; x = x->NextNode()) n += AsElement(x) != nullptr;
  return n;
}

struct TWhole {
  std::vector<uint8_t> Pixels;
  std::string Boxes;
  int32_t Height = 0, Elements = 0;
};

TWhole WholeLayout(const String& Html) {
  THtDocument doc;
  doc.Parse(Html);
  doc.CalcSize(kW, kH);
  return {Pixels(doc), rtl::UTF16ToUTF8(LayoutBoxTree(doc)), doc.DocumentHeight, ShownElements(doc)};
}

struct TFirstScreenCase {
  const char* Name;
  std::string Style, Tail;
  bool Waits;  // the rest waits
};

const TFirstScreenCase kCases[] = {
    {"PlainLongPage", "", "", true},
    {"SmallRelativeShiftAfter", "", "<p style='position:relative;top:-20px'>up a little</p>", true},
    {"TallRelativeShiftAfter", "", "<p style='position:relative;top:-60000px'>far up</p>", false},
    {"PlacedBoxAfter", "", "<div style='position:absolute;top:0;left:0;width:50px;height:50px;background:red'></div>",
     false},
    {"FixedBoxAfter", "", "<div style='position:fixed;top:0;right:0'>fixed</div>", false},
    {"NegativeMarginAfter", "", "<p style='margin-top:-40000px'>pulled up</p>", false},
    {"TransformAfter", "", "<p style='transform:translateY(-40000px)'>moved</p>", false},
    {"BoxAtTheBottomOfTheWrapper", "#wrap::before{content:'x';position:absolute;bottom:0}", "", false},
    {"OneTallTable", "", "", false},  // the body is one table: nothing can be left out
    // Rules of the sheet rather than style attributes: the rest's own styles decide.
    {"TallShiftByARuleAfter", ".late{position:relative;top:-60000px}", "<p class=late>far up</p>", false},
    {"PlacedByARuleAfter", "p.late{position:absolute;top:0;height:50px;background:red}", "<p class=late>x</p>", false},
    {"PulledUpByALastChildRule", "body>p:last-child{margin-top:-40000px}", "<p>pulled up</p>", false},
    {"MovedByASiblingRule", "#wrap+p{transform:translateY(-40000px)}", "<p>moved</p>", false},
    {"PulledUpThroughAVariable", ":root{--m:-40000px} .late{margin-top:var(--m)}", "<p class=late>x</p>", false},
    {"StyledByLaterSiblings", "p:last-of-type{padding-bottom:30px} section:last-child h2{color:red}", "", true},
    {"GeneratedBoxPulledUp", ".late::after{content:'x';display:block;margin-top:-40000px}", "<p class=late>x</p>",
     false},
    {"PlacedInsideRelativeHeadings", "h2 span{position:absolute;top:0;right:0}", "", true},
};

class FirstScreen : public testing::TestWithParam<TFirstScreenCase> {};

TEST_P(FirstScreen, TheViewIsThatOfTheWholeLayoutAndTheCompletedLayoutToo) {
  const TFirstScreenCase& c = GetParam();
  String html = LongPage(c.Style, c.Tail);
  if (std::string(c.Name) == "OneTallTable") {
    std::string t = "<!doctype html><table>";
    for (int i = 0; i < 3000; ++i) t += "<tr><td>row " + std::to_string(i) + "</td></tr>";
    html = rtl::UTF8ToUTF16(t + "</table>");
  }
  const TWhole whole = WholeLayout(html);
  THtDocument doc;
  doc.Parse(html);
  EXPECT_EQ(doc.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), float(kH)), c.Waits);
  EXPECT_EQ(doc.LayoutIncomplete(), c.Waits);
  if (c.Waits) {
    // Only a part of the document is in the tree and laid out.
    EXPECT_LT(ShownElements(doc), whole.Elements / 2);
    EXPECT_LT(doc.DocumentHeight, whole.Height);
    EXPECT_GT(doc.DocumentHeight, kH);
  }
  EXPECT_TRUE(Pixels(doc) == whole.Pixels) << c.Name;
  doc.CompleteLayout();
  EXPECT_FALSE(doc.LayoutIncomplete());
  EXPECT_EQ(ShownElements(doc), whole.Elements);
  EXPECT_EQ(doc.DocumentHeight, whole.Height);
  EXPECT_EQ(rtl::UTF16ToUTF8(LayoutBoxTree(doc)), whole.Boxes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstScreen, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TFirstScreenCase>& I) { return std::string(I.param.Name); });

// The last paragraph of the page.
TElement* LastParagraph(THtDocument& Doc) {
  TElement* last = nullptr;
  for (THtNode* x = Doc.NextNode(); x; x = x->NextNode())
    if (TElement* e = AsElement(x); e && e->FTag == u"p") last = e;
  return last;
}

// What comes after the first part waits unstyled where no rule could move it into the part; the
// completed layout styles it in the same pass.
TEST(FirstScreenPart, TheRestWaitsUnstyled) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "<p class=late>late</p>"},
      {"h2 span{position:absolute;top:0}", "<p class=late>late</p>"},
      {".late{position:relative;top:-20px}", "<p class=late>late</p>"},
      {"p:hover{transform:scale(2)}", "<p class=late>late</p>"},
      {"li span::after{margin-left:4px;margin-top:2px;position:static}", "<p>late</p>"},
      {"", "<p style='border-top:1px solid;padding-bottom:2px'>late</p>"},
  };
  for (const auto& [style, tail] : cases) {
    const String html = LongPage(style, tail);
    const TWhole whole = WholeLayout(html);
    THtDocument doc;
    doc.Parse(html);
    TElement* last = LastParagraph(doc);
    ASSERT_TRUE(last);
    ASSERT_TRUE(doc.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), float(kH))) << style << tail;
    EXPECT_FALSE(last->Flags.Contains(efStyleCalculated)) << style << tail;
    EXPECT_TRUE(Pixels(doc) == whole.Pixels) << style << tail;
    doc.CompleteLayout();
    EXPECT_TRUE(last->Flags.Contains(efStyleCalculated)) << style << tail;
    EXPECT_EQ(rtl::UTF16ToUTF8(LayoutBoxTree(doc)), whole.Boxes) << style << tail;
  }
  // A style attribute that may move its element: the pass styles up to it, and its style decides.
  const String html = LongPage("", "<p style='position:relative;top:-20px'>late</p>");
  THtDocument doc;
  doc.Parse(html);
  TElement* last = LastParagraph(doc);
  ASSERT_TRUE(doc.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), float(kH)));
  EXPECT_TRUE(last->Flags.Contains(efStyleCalculated));
}

// A screen further down (a view scrolled before the first layout) keeps more of the document.
TEST(FirstScreenPart, ReachesTheBottomAsked) {
  const String html = LongPage("", "", 600);
  THtDocument near, far;
  near.Parse(html);
  far.Parse(html);
  ASSERT_TRUE(near.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), float(kH)));
  const float bottom = float(near.DocumentHeight + 1000);
  ASSERT_TRUE(far.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), bottom));
  EXPECT_GT(float(far.DocumentHeight), bottom);
  EXPECT_GT(ShownElements(far), ShownElements(near));
}

// A style pass, a layout of the whole and the destructor bring the rest back.
TEST(FirstScreenPart, TheRestComesBackForEveryWholePass) {
  const String html = LongPage("", "");
  const TWhole whole = WholeLayout(html);
  {
    THtDocument doc;
    doc.Parse(html);
    ASSERT_TRUE(doc.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), float(kH)));
    doc.RecalcStyles();
    EXPECT_FALSE(doc.LayoutIncomplete());
    EXPECT_TRUE(doc.NeedsLayout());
    EXPECT_EQ(ShownElements(doc), whole.Elements);
    doc.Recalc();
    EXPECT_EQ(rtl::UTF16ToUTF8(LayoutBoxTree(doc)), whole.Boxes);
  }
  {
    THtDocument doc;
    doc.Parse(html);
    ASSERT_TRUE(doc.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), float(kH)));
    doc.CalcSize(kW, kH);
    EXPECT_FALSE(doc.LayoutIncomplete());
    EXPECT_EQ(doc.DocumentHeight, whole.Height);
  }
  {
    // Freed with its waiting children (the leak checker watches).
    THtDocument doc;
    doc.Parse(html);
    ASSERT_TRUE(doc.LayOutFirstScreen(rtl::TRect(0, 0, kW, kH), float(kH)));
  }
}

}  // namespace
