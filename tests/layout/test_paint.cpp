// Painting of laid-out documents onto the recording canvas: the order of shadows, backgrounds,
// borders and outlines, layers, opacity, overflow clips, merged text, border shapes and the
// limits that keep hostile widths and radii inside the box. Layout measures with fixed
// metrics (every character half an em wide, runs 1.25 em tall).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/list_marker.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

std::vector<std::string> Paint(const std::string& Body, const std::string& Css = "", int32_t W = 400) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}" +
                             Css + "</style></head><body>" + Body + "</body></html>"));
  doc.CalcSize(W, 300);
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  std::vector<std::string> r = RecLog();
  RecLog().clear();
  return r;
}

// The lines that contain S.
size_t Count(const std::vector<std::string>& L, const std::string& S) {
  size_t n = 0;
  for (const auto& l : L) n += l.find(S) != std::string::npos;
  return n;
}

// The index of the first line that contains S, or -1.
int Find(const std::vector<std::string>& L, const std::string& S) {
  for (size_t i = 0; i < L.size(); ++i)
    if (L[i].find(S) != std::string::npos) return int(i);
  return -1;
}

std::string Dump(const std::vector<std::string>& L) {
  std::string s;
  for (const auto& l : L) s += l + "\n";
  return s;
}

TEST(Paint, BackgroundThenBorderInBoxGeometry) {
  auto L = Paint("<div></div>", "div{margin:10px;width:50px;height:20px;background:#ff0000;border:2px solid #0000ff}");
  ASSERT_EQ(Count(L, "FFFF0000"), 1u) << Dump(L);
  int bg = Find(L, "FFFF0000"), border = Find(L, "FF0000FF");
  ASSERT_GE(border, 0) << Dump(L);
  EXPECT_LT(bg, border);
  // The border box: 10,10 .. 64,34.
  EXPECT_NE(L[size_t(bg)].find("M10,10 L64,10 L64,34 L10,34"), std::string::npos) << L[size_t(bg)];
  // Four alike sides: one ring, the border box less the padding box.
  EXPECT_EQ(Count(L, "FillPath FF0000FF"), 1u) << Dump(L);
  EXPECT_NE(Find(L, "M10,10 L64,10 L64,34 L10,34 Z M12,12 L62,12 L62,32 L12,32 Z"), -1) << Dump(L);
  // Sides that differ: one each, the top one a trapezoid meeting the corner diagonals.
  L = Paint("<div></div>", "div{margin:10px;width:50px;height:20px;border:2px solid #0000ff;border-top-color:#00ff00}");
  EXPECT_EQ(Count(L, "FillPath FF0000FF"), 3u) << Dump(L);
  EXPECT_NE(Find(L, "FillPath FF00FF00 M10,10 L64,10 L62,12 L12,12"), -1) << Dump(L);
}

TEST(Paint, OuterShadowUnderBackgroundInsetOver) {
  auto outer = Paint("<div></div>", "div{width:50px;height:20px;background:#ff0000;box-shadow:3px 3px 0 #00ff00}");
  auto inset = Paint("<div></div>", "div{width:50px;height:20px;background:#ff0000;box-shadow:inset 3px 3px 0 #00ff00}");
  // The outer shadow is rendered off-screen and drawn as a bitmap, offset by 3 px.
  int s = Find(outer, "DrawBitmap 3,3,"), b = Find(outer, "FFFF0000");
  ASSERT_GE(s, 0) << Dump(outer);
  EXPECT_LT(s, b) << Dump(outer);
  s = Find(inset, "00FF00"), b = Find(inset, "FFFF0000");
  ASSERT_GE(s, 0) << Dump(inset);
  EXPECT_GT(s, b) << Dump(inset);
}

TEST(Paint, OpacityZeroPaintsNothingOfTheSubtree) {
  auto L = Paint("<div><p>text</p><span style='background:#00ff00'>x</span></div>",
                 "div{opacity:0;background:#ff0000}");
  EXPECT_EQ(Count(L, "FFFF0000"), 0u) << Dump(L);
  EXPECT_EQ(Count(L, "FF00FF00"), 0u) << Dump(L);
  EXPECT_EQ(Count(L, "DrawString"), 0u) << Dump(L);
  // Half opacity halves the alpha of what is painted, children included.
  auto H = Paint("<div><b>t</b></div>", "div{opacity:0.5;background:#ff0000}");
  EXPECT_EQ(Count(H, "FillPath 80FF0000"), 1u) << Dump(H);
  EXPECT_NE(Find(H, "DrawString t"), -1) << Dump(H);
  EXPECT_NE(Find(H, " 80000000"), -1) << Dump(H);
}

TEST(Paint, HiddenVisibilityPaintsNothing) {
  auto L = Paint("<div>a</div><p>b</p>", "div{visibility:hidden;background:#ff0000}");
  EXPECT_EQ(Count(L, "FFFF0000"), 0u) << Dump(L);
  EXPECT_EQ(Count(L, "DrawString a"), 0u) << Dump(L);
  EXPECT_EQ(Count(L, "DrawString b"), 1u) << Dump(L);
}

TEST(Paint, TextOfALineInOneCallTrailingSpaceLeftOut) {
  // 40 px: "aaa bbb " fits one line (8 chars x 5 px), "ccc" goes to the next.
  auto L = Paint("<div>aaa bbb ccc</div>", "div{width:40px}");
  auto S = std::vector<std::string>();
  for (auto& l : L)
    if (l.rfind("DrawString", 0) == 0) S.push_back(l);
  ASSERT_EQ(S.size(), 2u) << Dump(L);
  EXPECT_EQ(S[0], "DrawString aaa bbb 0,0,35,12.5 FF000000");
  EXPECT_EQ(S[1], "DrawString ccc 0,12.5,15,25 FF000000");
  // Text of another element breaks the merging.
  auto M = Paint("<div>aa<b>bb</b>cc</div>");
  EXPECT_EQ(Count(M, "DrawString"), 3u) << Dump(M);
}

TEST(Paint, DecorationsOfEnclosingBoxesReachTheirText) {
  // The lines come from the box around the text: u and s, and a block's text-decoration.
  struct TCase {
    const char* Body;
    std::vector<std::string> Lines;  // the fills drawn besides the text, in order (baseline at 8)
  } cases[] = {
      {"<u>ab</u>", {"M0,9 L10,9 L10,10 L0,10 Z"}},
      {"<s>ab</s>", {"M0,5.2 L10,5.2 L10,6.2 L0,6.2 Z"}},
      {"<div style='text-decoration:underline line-through'>ab</div>",
       {"M0,9 L10,9 L10,10 L0,10 Z", "M0,5.2 L10,5.2 L10,6.2 L0,6.2 Z"}},
      {"<p style='margin:0'>ab</p>", {}},
  };
  for (const TCase& c : cases) {
    auto L = Paint(c.Body);
    std::vector<std::string> fills;
    for (auto& l : L)
      if (l.rfind("FillPath FF000000", 0) == 0) fills.push_back(l);
    ASSERT_EQ(fills.size(), c.Lines.size()) << c.Body << "\n" << Dump(L);
    for (size_t k = 0; k < fills.size(); ++k) EXPECT_NE(fills[k].find(c.Lines[k]), std::string::npos) << fills[k];
  }
}

TEST(Paint, OverflowClipsPerAxis) {
  auto L = Paint("<div>x</div>", "div{width:50px;height:20px;overflow-x:hidden;padding:5px}");
  EXPECT_NE(Find(L, "Clip 0,-1e+06,60,1e+06"), -1) << Dump(L);
  int clip = Find(L, "Clip "), text = Find(L, "DrawString x");
  EXPECT_LT(clip, text);
  auto B = Paint("<div>x</div>", "div{width:50px;height:20px;overflow:hidden}");
  EXPECT_NE(Find(B, "Clip 0,0,50,20"), -1) << Dump(B);
  // Rounded clipping: both overflows hidden and a top-left radius.
  auto R = Paint("<div>x</div>", "div{width:50px;height:20px;overflow:hidden;border-radius:4px}");
  EXPECT_NE(Find(R, "ClipPath "), -1) << Dump(R);
  auto S = Paint("<div>x</div>", "div{width:50px;height:20px;overflow:scroll;border-radius:4px}");
  EXPECT_EQ(Find(S, "ClipPath "), -1) << Dump(S);
}

TEST(Paint, LayersInZIndexOrderAfterTheFlow) {
  auto L = Paint(
      "<div id=a style='position:absolute;z-index:3;background:#000003'></div>"
      "<div id=b style='position:absolute;z-index:-1;background:#0000ff'></div>"
      "<div id=c style='background:#00ff00'></div>"
      "<div id=d style='position:relative;z-index:1;background:#000001'></div>"
      "<div id=e style='position:absolute;z-index:1;background:#000002'></div>",
      "div{width:10px;height:10px}");
  int b = Find(L, "FF0000FF"), c = Find(L, "FF00FF00"), d = Find(L, "FF000001"), e = Find(L, "FF000002"),
      a = Find(L, "FF000003");
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0 && d >= 0 && e >= 0) << Dump(L);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  EXPECT_LT(d, e);  // same layer: document order
  EXPECT_LT(e, a);
}

// Painted with the paint extents of the layout (as the document panel paints): layers deep inside
// plain boxes, or generated ones, are still found and painted in z order; plain subtrees once.
TEST(Paint, LayersFoundThroughPaintExtents) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(
      "<!doctype html><html><head><style>body{margin:0;font-size:10px}div{width:10px;height:10px}"
      "i::before{content:'';display:block;position:absolute;z-index:2;width:4px;height:4px;background:#000002}"
      "</style></head><body>"
      "<div><div style='background:#000004'><p>x</p></div></div>"
      "<div><section><div style='position:absolute;z-index:-1;background:#0000ff'></div></section></div>"
      "<div style='background:#00ff00'><i></i></div>"
      "<div><div><div style='position:relative;z-index:1;background:#000001'></div></div></div>"
      "</body></html>"));
  doc.CalcSize(400, 300);
  TPaintExtents extents(doc);
  TPaintOptions o;
  o.View = rtl::TRectF(0, 0, 400, 300);
  o.Extents = &extents;
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(doc, C, o);
  std::vector<std::string> L = RecLog();
  RecLog().clear();
  for (const char* c : {"FF000004", "FF0000FF", "FF00FF00", "FF000001", "FF000002"})
    EXPECT_EQ(Count(L, c), 1u) << c << "\n" << Dump(L);
  int under = Find(L, "FF0000FF"), flow = Find(L, "FF00FF00"), one = Find(L, "FF000001"), two = Find(L, "FF000002");
  EXPECT_LT(under, flow) << Dump(L);
  EXPECT_LT(flow, one) << Dump(L);
  EXPECT_LT(one, two) << Dump(L);
}

TEST(Paint, ManyLayersPaintEachElementOnce) {
  std::string body;
  for (int i = 0; i < 2000; ++i)
    body += "<div style='position:absolute;z-index:" + std::to_string((i * 7919) % 2000 - 1000) +
            ";background:#ff0000;width:1px;height:1px'></div>";
  auto L = Paint(body);
  EXPECT_EQ(Count(L, "FFFF0000"), 2000u);
}

TEST(Paint, RoundedBorderIsOneRing) {
  auto L = Paint("<div></div>", "div{width:20px;height:10px;border:2px solid #0000ff;border-radius:100px}");
  // Radii limited to the box: 24 x 14, every radius scaled by the same factor (14 / 200).
  ASSERT_EQ(Count(L, "FillPath FF0000FF"), 1u) << Dump(L);
  EXPECT_NE(Find(L, "S M7,0 L17,0 A10,0;14,14;270,90"), -1) << Dump(L);
  // The inner figure: radii less the border width.
  EXPECT_NE(Find(L, "S M7,2 L17,2 A12,2;10,10;270,90"), -1) << Dump(L);
}

TEST(Paint, HostileBordersStayInTheBox) {
  TBorderWidths w = LimitBorderWidths({1e9f, 5, 1e9f, NAN}, rtl::TRectF(0, 0, 10, 20));
  EXPECT_FLOAT_EQ(w.Top + w.Bottom, 20);
  EXPECT_FLOAT_EQ(w.Left, 0);
  EXPECT_FLOAT_EQ(w.Right, 5);
  TCornerRadii r = LimitRadii({30, 30, 10, 10, 0, 5, -4, INFINITY}, rtl::TRectF(0, 0, 20, 20));
  EXPECT_FLOAT_EQ(r.TLX + r.TRX, 20);
  EXPECT_FLOAT_EQ(r.BRX, 0);
  EXPECT_FLOAT_EQ(r.BRY, 0);  // one radius 0: a square corner
  EXPECT_FLOAT_EQ(r.BLX, 0);
  auto L = Paint("<div></div>", "div{width:10px;height:10px;border:100000px solid #0000ff;border-radius:1e30px}");
  for (const auto& l : L)
    EXPECT_EQ(l.find("inf"), std::string::npos) << l;
}

TEST(Paint, OnlySafeHrefsBecomeLinks) {
  struct {
    const char16_t* Href;
    bool Link;
  } cases[] = {{u"http://x.org/a", true}, {u"HTTPS://x.org", true}, {u"mailto:a@b", true}, {u"#top", true},
               {u"#", false},           {u"javascript:alert(1)", false}, {u"file:///etc/passwd", false},
               {u"data:text/html,x", false}, {u"http:", false}, {u"", false}, {u"http://a\nb", false}};
  for (auto& c : cases) EXPECT_EQ(IsLinkHref(c.Href), c.Link) << rtl::UTF16ToUTF8(c.Href);
}

TEST(Paint, InlineBackgroundPerLine) {
  auto L = Paint("<div><span>aaaa bbbb</span></div>", "div{width:25px} span{background:#ff0000}");
  EXPECT_EQ(Count(L, "FillPath FFFF0000"), 2u) << Dump(L);
  int bg = Find(L, "FFFF0000"), t = Find(L, "DrawString aaaa");
  EXPECT_LT(bg, t);
}

TEST(Paint, BodyBackgroundCoversTheCanvas) {
  auto L = Paint("<p>x</p>", "body{background:#00ff00}", 300);
  ASSERT_GE(Find(L, "FillPath FF00FF00"), 0) << Dump(L);
  EXPECT_EQ(Find(L, "FillPath FF00FF00"), 0);
  EXPECT_NE(L[0].find("L300,0"), std::string::npos) << L[0];
}

TEST(Paint, RootBackgroundCoversTheCanvasAndTheBodyPaintsItsOwnBox) {
  auto L = Paint("<p>x</p>", "html{background:#ff0000} body{background:#0000ff}", 300);
  ASSERT_GE(Find(L, "FillPath FFFF0000"), 0) << Dump(L);
  EXPECT_EQ(Find(L, "FillPath FFFF0000"), 0);
  EXPECT_NE(L[0].find("L300,300"), std::string::npos) << L[0];
  // The body's background is not the canvas's now: it fills its own box (the line of its
  // paragraph), after the canvas.
  int Body = Find(L, "FillPath FF0000FF");
  ASSERT_GT(Body, 0) << Dump(L);
  EXPECT_EQ(L[size_t(Body)].find("L300,300"), std::string::npos) << L[size_t(Body)];
  EXPECT_NE(L[size_t(Body)].find("L300,"), std::string::npos) << L[size_t(Body)];
}

TEST(Paint, BoxesRightUnderAnUntaggedRootPaintTheirBackgrounds) {
  // Markup without html and body tags: the first box's background is its own.
  THtDocument doc;
  doc.Parse(u"<p style='background:#00ff00;height:20px;margin:0'>x</p><p>y</p>");
  doc.CalcSize(200, 300);
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  std::vector<std::string> L = RecLog();
  RecLog().clear();
  int P = Find(L, "FillPath FF00FF00");
  ASSERT_GE(P, 0) << Dump(L);
  EXPECT_NE(L[size_t(P)].find("L200,20"), std::string::npos) << L[size_t(P)];
}

TEST(Paint, ListMarkersCountFromStart) {
  auto L = Paint("<ol start=5><li>a</li><li>b</li><li>c</li></ol>", "ol{margin:0;padding-left:40px}");
  EXPECT_NE(Find(L, "DrawString 5."), -1) << Dump(L);
  int m = Find(L, "DrawString 7."), t = Find(L, "DrawString c");
  ASSERT_GE(m, 0) << Dump(L);
  EXPECT_LT(m, t);
  // Right-aligned at 5 px left of the content (outside: half the 10 px indent and half the font).
  EXPECT_EQ(L[size_t(m)], "DrawString 7. 25,27,35,39.5 FF000000");
  auto X = Paint("<ol start=x><li>a</li><li>b</li><li>c</li></ol>");
  EXPECT_NE(Find(X, "DrawString 3."), -1) << Dump(X);
  auto R = Paint("<ol start=5 dir=rtl><li>a</li><li>b</li><li>c</li></ol>", "ol{direction:rtl}");
  EXPECT_NE(Find(R, "DrawString .7"), -1) << Dump(R);
  auto N = Paint("<ul style='list-style-type:none'><li>a</li></ul>");
  EXPECT_EQ(N.size(), 1u) << Dump(N);  // the text alone
}

// The x of the first drawn string starting with Prefix ("DrawString T L,T,R,B ..."), and its right.
std::pair<float, float> StringX(const std::vector<std::string>& L, const std::string& Prefix) {
  int i = Find(L, Prefix);
  if (i < 0) return {-1e9f, -1e9f};
  float l = 0, t = 0, r = 0;
  std::sscanf(L[size_t(i)].c_str() + Prefix.size(), " %f,%f,%f", &l, &t, &r);
  return {l, r};
}

TEST(Paint, AMarkerInsideItsItemStandsBeforeTheTextOfTheFirstLine) {
  // Counters end where the first line starts; its text makes room after them, also under a
  // hanging indent.
  struct {
    const char* Css;
    float TextLeft;
  } cases[] = {{"", 60}, {"li{text-indent:-30px}", 30}, {"li{text-indent:15px}", 75}};
  for (auto& c : cases) {
    auto L = Paint("<ol style='list-style-position:inside'><li>abc</li><li>d</li></ol>",
                   std::string("ol{margin:0;padding-left:40px}") + c.Css);
    auto marker = StringX(L, "DrawString 1."), text = StringX(L, "DrawString abc");
    ASSERT_GT(marker.first, -1e8f) << Dump(L);
    ASSERT_GT(text.first, -1e8f) << Dump(L);
    EXPECT_FLOAT_EQ(text.first, c.TextLeft) << c.Css << Dump(L);
    EXPECT_LE(marker.second, text.first) << c.Css << Dump(L);
  }
  // An item with the marker outside keeps its text at the content's left.
  auto O = Paint("<ol><li>abc</li></ol>", "ol{margin:0;padding-left:40px}");
  EXPECT_FLOAT_EQ(StringX(O, "DrawString abc").first, 40) << Dump(O);
}

TEST(Paint, BulletsAndCounterTexts) {
  auto L = Paint("<ul><li>a</li></ul><ul style='list-style-type:square'><li>b</li></ul>");
  size_t ellipses = 0;
  for (auto& l : L) ellipses += l.rfind("FillPath FF000000 A", 0) == 0 && l.find(";5,5;0,359.9") != std::string::npos;
  EXPECT_EQ(ellipses, 1u) << Dump(L);
  // The square bullet: 5 x 5 px, left of the content.
  EXPECT_NE(Find(L, "FillPath FF000000 M30,37.3333 L35,37.3333 L35,42.3333 L30,42.3333 Z"), -1) << Dump(L);
  struct {
    TListStyleType K;
    int64_t N;
    const char* T;
  } cases[] = {{lstDecimal, 7, "7"},       {lstLowerAlpha, 1, "a"},   {lstLowerAlpha, 27, "aa"},
               {lstUpperLatin, 52, "AZ"},  {lstLowerRoman, 1994, "mcmxciv"}, {lstUpperRoman, 4, "IV"},
               {lstUpperRoman, 4000, "4000"}, {lstLowerAlpha, 0, "0"},  {lstDecimal, -3, "-3"}};
  for (auto& c : cases) EXPECT_EQ(rtl::UTF16ToUTF8(ListCounterText(c.K, c.N)), c.T) << c.N;
}

TEST(Paint, BlurFilterBlursTheBorderBox) {
  auto L = Paint("<div></div>", "div{margin:3px;width:20px;height:10px;filter:blur(4px);background:#ff0000}");
  EXPECT_NE(Find(L, "Blur 3,3,23,13 r4"), -1) << Dump(L);
  EXPECT_LT(Find(L, "Blur "), Find(L, "FFFF0000"));
  auto G = Paint("<div></div>", "div{width:20px;height:10px;filter:grayscale(1)}");
  EXPECT_EQ(Find(G, "Blur "), -1) << Dump(G);
}

class TLinkCanvas : public TRecCanvas {
 public:
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override {
    Log(std::string(IsAnchor ? "Anchor " : "Link ") + rtl::UTF16ToUTF8(Href) + " " + RectText(R));
  }
};

TEST(Paint, PagedOutputNamesAnchorsOnceAndLinksSafely) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}</style></head>"
            u"<body><p id=top>x <a href='https://x.org/'>ok</a> <a href='javascript:alert(1)'>no</a></p></body></html>");
  doc.CalcSize(400, 300);
  TLinkCanvas C;
  TPaintOptions o;
  o.Paged = true;
  RecLog().clear();
  PaintDocument(doc, C, o);
  PaintDocument(doc, C, o);  // a second page: the anchor is not named again
  auto L = RecLog();
  RecLog().clear();
  EXPECT_EQ(Count(L, "Anchor top"), 1u) << Dump(L);
  EXPECT_EQ(Count(L, "Link https://x.org/"), 2u) << Dump(L);
  EXPECT_EQ(Count(L, "javascript"), 0u) << Dump(L);
}

TEST(Paint, BorderStyles) {
  // Double: two bands of a third of the width; dashed: a line along the middle of the side.
  auto D = Paint("<div></div>", "div{width:20px;height:10px;border:6px double #0000ff}");
  EXPECT_EQ(Count(D, "FillPath FF0000FF"), 8u) << Dump(D);
  EXPECT_NE(Find(D, "M0,0 L32,0 L30,2 L2,2 Z"), -1) << Dump(D);
  EXPECT_NE(Find(D, "M4,4 L28,4 L26,6 L6,6 Z"), -1) << Dump(D);
  auto S = Paint("<div></div>", "div{width:20px;height:10px;border-top:4px dashed #0000ff}");
  EXPECT_NE(Find(S, "DrawPath FF0000FF w4 M0,2 L20,2"), -1) << Dump(S);
}

class TShadowCanvas : public TRecCanvas {
 public:
  void DrawTextShadow(const String& s, const TRectF& R, const THtTextStyle& TS, THtFont* Font, float HOffset,
                      float VOffset, float Blur, uint32_t ShadowColor) override {
    Log("TextShadow " + rtl::UTF16ToUTF8(s) + " " + Num(HOffset) + "," + Num(VOffset) + " b" + Num(Blur) + " " +
        Hex(ShadowColor));
    // The canvas's own: the shadow, then the text over it.
    TRecCanvas::DrawTextShadow(s, R, TS, Font, HOffset, VOffset, Blur, ShadowColor);
  }
};

TEST(Paint, TextShadowUnderTheText) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><head><style>body{margin:0;font-size:10px}"
            u"p{text-shadow:2px 3px 1e9px #ff0000}</style></head><body><p>ab</p></body></html>");
  doc.CalcSize(400, 300);
  TShadowCanvas C;
  RecLog().clear();
  PaintDocument(doc, C, TPaintOptions());
  auto L = RecLog();
  RecLog().clear();
  int sh = Find(L, "TextShadow ab 2,3 b1000 FFFF0000"), t = Find(L, "DrawString ab");
  ASSERT_GE(sh, 0) << Dump(L);
  EXPECT_LT(sh, t);
  // The text once, over its shadow (moved by the offsets).
  ASSERT_EQ(Count(L, "DrawString ab"), 2u) << Dump(L);
  EXPECT_EQ(L[size_t(t)], "DrawString ab 2,12.75,12,25.25 FFFF0000") << Dump(L);
  EXPECT_EQ(L[size_t(t) + 1], "DrawString ab 0,9.75,10,22.25 FF000000") << Dump(L);
}

// A shadow is inherited through any depth; texts beside it, painted before and after, get none.
TEST(Paint, TextShadowInheritedOnlyBelowItsElement) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><head><style>body{margin:0;font-size:10px}"
            u"div{text-shadow:1px 1px 0 #00ff00}</style></head><body><p>a</p>"
            u"<div><span><b>b</b></span>c</div><p><i>d</i></p></body></html>");
  doc.CalcSize(400, 300);
  TShadowCanvas C;
  RecLog().clear();
  PaintDocument(doc, C, TPaintOptions());
  auto L = RecLog();
  RecLog().clear();
  for (const char* t : {"b", "c"}) EXPECT_GE(Find(L, std::string("TextShadow ") + t + " "), 0) << t << Dump(L);
  for (const char* t : {"a", "d"}) EXPECT_EQ(Find(L, std::string("TextShadow ") + t + " "), -1) << t << Dump(L);
  // Each text once in its colour; the shadowed ones once more in the shadow's.
  EXPECT_EQ(Count(L, "FF000000"), 4u) << Dump(L);
  EXPECT_EQ(Count(L, "DrawString"), 6u) << Dump(L);
}

TEST(Paint, EmptyClippingBoxPaintsNothingOnScreen) {
  auto L = Paint("<div><p>x</p></div>", "div{height:0;overflow:hidden;background:#ff0000;border-left:2px solid #0000ff}");
  EXPECT_EQ(Count(L, "FF0000"), 0u) << Dump(L);
  EXPECT_EQ(Count(L, "DrawString"), 0u) << Dump(L);
  // Visible overflow: the content shows.
  auto V = Paint("<div><p>x</p></div>", "div{height:0}");
  EXPECT_EQ(Count(V, "DrawString x"), 1u) << Dump(V);
}

}  // namespace

namespace {

// The gradient brushes the painter fills with.
struct TGradientFill {
  THtBrushKind Kind;
  rtl::TRectF Line, Fill;
  float Radius;
  std::vector<float> Positions;
  std::vector<uint32_t> Colors;
};

class TGradientCanvas : public TRecCanvas {
 public:
  std::vector<TGradientFill> Fills;
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    if (Brush->Kind == hbGradient || Brush->Kind == hbRadial)
      Fills.push_back({Brush->Kind, Brush->GradientRect, Brush->FillRect, Brush->Radius,
                       std::vector<float>(Brush->GradientPositions.begin(), Brush->GradientPositions.end()),
                       std::vector<uint32_t>(Brush->GradientColors.begin(), Brush->GradientColors.end())});
    TRecCanvas::FillPath(Brush, Path);
  }
};

std::vector<TGradientFill> Gradients(const std::string& Css, int32_t W = 200, int32_t H = 100) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16("<!doctype html><html><body style='margin:0'><div style='width:" + std::to_string(W) +
                             "px;height:" + std::to_string(H) + "px;" + Css + "'></div></body></html>"));
  doc.CalcSize(400, 300);
  TGradientCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  RecLog().clear();
  return C.Fills;
}

TEST(Paint, LinearGradientsRunAlongTheCssLine) {
  const float d = 75;  // 45 degrees over 200 x 100: half the line's length along each axis
  struct {
    const char* Css;
    float L, T, R, B;  // start and end of the gradient line
    std::vector<float> Positions;
  } cases[] = {
      {"background:linear-gradient(#ff0000,#0000ff)", 100, 0, 100, 100, {0, 1}},
      {"background:linear-gradient(to right,#ff0000 0%,#0000ff 100%)", 0, 50, 200, 50, {0, 1}},
      {"background:linear-gradient(45deg,#ff0000,#0000ff)", 100 - d, 50 + d, 100 + d, 50 - d, {0, 1}},
      {"background:linear-gradient(to bottom,#ff0000 0px,#00ff00 20px,#0000ff 50px)", 100, 0, 100, 100, {0, 0.2f, 0.5f}},
      // A stop before an earlier one takes the earlier position.
      {"background:linear-gradient(#ff0000 60%,#0000ff 20%)", 100, 0, 100, 100, {0, 0.6f, 0.6f, 1}},
      // A transparent colour does not keep the gradient from painting.
      {"background:rgba(0,0,0,0) linear-gradient(#ff0000,#0000ff)", 100, 0, 100, 100, {0, 1}},
  };
  for (const auto& c : cases) {
    auto g = Gradients(c.Css);
    ASSERT_EQ(g.size(), 1u) << c.Css;
    EXPECT_EQ(g[0].Kind, hbGradient);
    EXPECT_NEAR(g[0].Line.Left, c.L, 0.01) << c.Css;
    EXPECT_NEAR(g[0].Line.Top, c.T, 0.01) << c.Css;
    EXPECT_NEAR(g[0].Line.Right, c.R, 0.01) << c.Css;
    EXPECT_NEAR(g[0].Line.Bottom, c.B, 0.01) << c.Css;
    // The brush opens and closes a list that starts after 0 or ends before 1 with stops of the
    // first and last colours.
    ASSERT_GE(g[0].Positions.size(), c.Positions.size()) << c.Css;
    for (size_t i = 0; i < c.Positions.size(); ++i) EXPECT_NEAR(g[0].Positions[i], c.Positions[i], 0.001) << c.Css;
    EXPECT_EQ(g[0].Colors.front(), 0xFFFF0000u) << c.Css;
  }
}

TEST(Paint, RadialGradientReachesTheFarthestCorner) {
  auto g = Gradients("background:radial-gradient(circle at 25% 25%,#ffffff,#000000)", 100, 60);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].Kind, hbRadial);
  EXPECT_NEAR(g[0].Radius, std::sqrt(75.0f * 75.0f + 45.0f * 45.0f), 0.01);
  EXPECT_NEAR(g[0].Fill.Width(), 100, 0.01);
}

TEST(Paint, GradientsSkipEmptyBoxesRowsAndSizes) {
  EXPECT_TRUE(Gradients("background:linear-gradient(#ff0000,#0000ff)", 200, 0).empty());
  EXPECT_TRUE(Gradients("background:linear-gradient(#ff0000,#0000ff);background-size:0px 0px").empty());
  // The size limits the painted rectangle.
  auto g = Gradients("background:linear-gradient(#ff0000,#0000ff);background-size:100% 40px");
  ASSERT_EQ(g.size(), 1u);
  EXPECT_NEAR(g[0].Fill.Height(), 40, 0.01);
  EXPECT_NEAR(g[0].Line.Bottom, 40, 0.01);
}

}  // namespace
