// The document's defaults for elements: text colour (and painting in it only), root font size,
// font family and alignment, the background under the tree, the device width of media queries
// and the choice of the quirks flag. Layout measures with fixed metrics (every character half
// an em wide).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

// Lays out and paints the document and returns what the canvas recorded. The log is shared by all
// recording canvases, so it is emptied after layout, to hold the paint pass alone, and again at
// the end, so that the next call starts with nothing in it.
std::vector<std::string> Paint(THtDocument& Doc, int32_t W = 400, int32_t H = 300) {
  Doc.CalcSize(W, H);
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(Doc, C, TPaintOptions());
  std::vector<std::string> r = RecLog();
  RecLog().clear();
  return r;
}

// Searching backwards from position 0 can match only at the very start, which makes this a "starts
// with" test.
std::vector<std::string> Lines(const std::vector<std::string>& L, const std::string& Prefix) {
  std::vector<std::string> r;
  for (const auto& l : L)
    if (l.rfind(Prefix, 0) == 0) r.push_back(l);
  return r;
}

std::string Dump(const std::vector<std::string>& L) {
  std::string s;
  for (const auto& l : L) s += l + "\n";
  return s;
}

TElement* ById(THtDocument& D, const char16_t* Id) { return D.GetElementbyId(Id); }

// The rectangle of a "DrawString <text> L,T,R,B colour" record.
rtl::TRectF StringRect(const std::string& Line, const std::string& Text) {
  // A record that is not for this text leaves all four values at -1, a rectangle no expected
  // position in these tests matches.
  float l = -1, t = -1, r = -1, b = -1;
  const std::string head = "DrawString " + Text + " ";
  if (Line.rfind(head, 0) == 0) std::sscanf(Line.c_str() + head.size(), "%f,%f,%f,%f", &l, &t, &r, &b);
  return rtl::TRectF(l, t, r, b);
}

// The span sets its own green, so it shows whether a colour from the markup wins. It does in the
// first two cases; with DefaultColorOnly set, both texts are drawn in FF123456.
TEST(DocumentDefaults, TextColourOfTheDocumentAndColourOnly) {
  const String html = u"<!doctype html><body style='margin:0'>Plain <span style='color:#00ff00'>green</span></body>";
  struct {
    uint32_t Default;
    bool Only;
    const char* Plain;
    const char* Green;
  } cases[] = {
      {0xFF000000u, false, "FF000000", "FF00FF00"},
      {0xFF123456u, false, "FF123456", "FF00FF00"},
      {0xFF123456u, true, "FF123456", "FF123456"},
  };
  for (const auto& c : cases) {
    THtDocument doc;
    doc.DefaultTextColor = c.Default;
    doc.DefaultColorOnly = c.Only;
    doc.Parse(html);
    auto L = Lines(Paint(doc), "DrawString");
    std::string plain, green;
    for (const auto& l : L) {
      if (l.find("Plain") != std::string::npos) plain = l;
      if (l.find("green") != std::string::npos) green = l;
    }
    // A text that was never drawn stops the test here and prints the log, rather than failing
    // below with an empty record.
    ASSERT_FALSE(plain.empty()) << Dump(L);
    ASSERT_FALSE(green.empty()) << Dump(L);
    EXPECT_NE(plain.find(c.Plain), std::string::npos) << plain;
    EXPECT_NE(green.find(c.Green), std::string::npos) << green;
  }
}

TEST(DocumentDefaults, RootFontSizeIsTheEmBase) {
  // The size 0 stands for "not set": it must lay out like 16, so the box with width 2em and height
  // 1rem is 32 by 16. With 20 it is 40 by 20.
  for (float size : {16.0f, 20.0f, 0.0f}) {
    THtDocument doc;
    doc.DefaultFontSize = size;
    doc.Parse(u"<!doctype html><body style='margin:0'><div id=a style='width:2em;height:1rem'></div>"
              u"<p id=t style='margin:0'>abcd</p></body>");
    doc.CalcSize(400, 300);
    const float em = size > 0 ? size : 16;
    TElement* a = ById(doc, u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->OuterRect.Width(), 2 * em) << size;
    EXPECT_FLOAT_EQ(a->OuterRect.Height(), em) << size;
    // Four characters half an em wide each.
    auto L = Lines(Paint(doc), "DrawString abcd");
    ASSERT_EQ(L.size(), 1u) << size;
    const rtl::TRectF r = StringRect(L[0], "abcd");
    EXPECT_FLOAT_EQ(r.Left, 0) << L[0];
    EXPECT_FLOAT_EQ(r.Width(), 2 * em) << L[0];
  }
}

TEST(DocumentDefaults, FontFamilyAndAlignmentWithoutRules) {
  THtDocument doc;
  doc.DefaultFontName = u"Liberation Serif";
  doc.DefaultTextAlign = thRight;
  doc.Parse(u"<!doctype html><body style='margin:0'><p id=p style='margin:0'>abcd</p>"
            u"<p id=q style='margin:0;font-family:monospace;text-align:left'>abcd</p></body>");
  doc.CalcSize(400, 300);
  TElement* p = ById(doc, u"p");
  TElement* q = ById(doc, u"q");
  // The styles are dereferenced below, so a null one has to end the test here.
  ASSERT_TRUE(p && q && p->FStyle && q->FStyle);
  EXPECT_EQ(p->DefaultFontFamily(), u"Liberation Serif");
  EXPECT_EQ(TextAlign(*p->FStyle), thRight);
  EXPECT_EQ(TextAlign(*q->FStyle), thLeft);
  // The right-aligned line ends at the body's right edge: "abcd" is 32 px wide at 16 px.
  auto L = Lines(Paint(doc), "DrawString abcd");
  // Both paragraphs draw the same text, so they are told apart by order: the first record belongs
  // to p, the second to q.
  ASSERT_EQ(L.size(), 2u) << Dump(L);
  EXPECT_FLOAT_EQ(StringRect(L[0], "abcd").Left, 368) << Dump(L);
  EXPECT_FLOAT_EQ(StringRect(L[0], "abcd").Right, 400) << Dump(L);
  EXPECT_FLOAT_EQ(StringRect(L[1], "abcd").Left, 0) << Dump(L);
}

// Only the first case may paint the default colour. A transparent document, a colour with alpha 0
// and a root element with its own background each suppress it.
TEST(DocumentDefaults, BackgroundUnderTheTree) {
  struct {
    const char* Name;
    uint32_t Color;
    bool Transparent;
    const char16_t* HtmlStyle;
    bool Filled;
  } cases[] = {
      {"opaque default", 0xFF112233u, false, u"", true},
      {"transparent document", 0xFF112233u, true, u"", false},
      {"fully transparent colour", 0x00FFFFFFu, false, u"", false},
      {"own background", 0xFF112233u, false, u"background:#ff0000", false},
  };
  for (const auto& c : cases) {
    THtDocument doc;
    doc.DefaultBackgroundColor = c.Color;
    doc.Transparent = c.Transparent;
    doc.Parse(String(u"<!doctype html><html style='") + c.HtmlStyle + u"'><body>x</body></html>");
    auto L = Paint(doc, 200, 100);
    // -1 means "not found yet", and testing for it in the loop keeps the first match of each kind.
    int fill = -1, text = -1;
    for (size_t i = 0; i < L.size(); ++i) {
      if (fill < 0 && L[i].find("FillPath FF112233") != std::string::npos) fill = int(i);
      if (text < 0 && L[i].rfind("DrawString", 0) == 0) text = int(i);
    }
    EXPECT_EQ(fill >= 0, c.Filled) << c.Name << "\n" << Dump(L);
    if (c.Filled) {
      // The fill has to come before the text, or it would cover it.
      EXPECT_LT(fill, text) << c.Name;
      // The path goes round the whole 200 by 100 view, although the body holds a single letter.
      EXPECT_NE(L[size_t(fill)].find("M0,0 L200,0 L200,100 L0,100"), std::string::npos) << L[size_t(fill)];
    }
  }
}

TEST(DocumentDefaults, DeviceWidthOfMediaQueries) {
  const String html =
      u"<!doctype html><style>#a{width:10px;height:5px}"
      u"@media (min-device-width: 1000px) { #a { width: 77px } }</style><div id=a></div>";
  struct {
    int32_t Device;
    float Width;
  } cases[] = {{0, 10}, {999, 10}, {1000, 77}, {1920, 77}};
  // The bound is inclusive: 999 keeps the 10 px width and 1000 switches to 77 px. A device width
  // of 0 does not match the query either.
  for (const auto& c : cases) {
    THtDocument doc;
    doc.DeviceWidth = c.Device;
    // The client width stays far below 1000, so the 77 px in the last two cases can only come from
    // the device width.
    doc.ClientWidth = 400;
    doc.Parse(html);
    doc.CalcSize(400, 300);
    TElement* a = ById(doc, u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->OuterRect.Width(), c.Width) << "device width " << c.Device;
  }
}

TEST(DocumentDefaults, QuirksSelection) {
  using Q = THtDocument::THtQuirksMode;
  // For qmAuto and qmQuirks the result depends on the doctype: without one the document is in
  // quirks mode, with one it is not. qmDocType gives standards mode both times.
  struct {
    Q Selector;
    bool Doctype;
    bool Quirks;
  } cases[] = {
      {THtDocument::qmAuto, false, true},    {THtDocument::qmAuto, true, false},
      {THtDocument::qmQuirks, false, true},  {THtDocument::qmQuirks, true, false},
      {THtDocument::qmDocType, false, false}, {THtDocument::qmDocType, true, false},
  };
  for (const auto& c : cases) {
    THtDocument doc;
    // The selector has to be in place before parsing, because parsing sets the flag from it and
    // the doctype.
    doc.SetQuirksMode(c.Selector);
    EXPECT_EQ(doc.QuirksModeSelector, c.Selector);
    doc.Parse(String(c.Doctype ? u"<!doctype html>" : u"") + u"<p>x</p>");
    EXPECT_EQ(doc.QuirksMode(), c.Quirks) << int(c.Selector) << " doctype " << c.Doctype;
  }
  // Set after parsing: qmQuirks and qmDocType set and clear the flag, qmAuto leaves it.
  THtDocument doc;
  doc.Parse(u"<!doctype html><p>x</p>");
  // The order of these calls matters. qmAuto follows qmQuirks, so the flag is true when it
  // arrives, and a call that recomputed it from the doctype would be seen to clear it.
  doc.SetQuirksMode(THtDocument::qmQuirks);
  EXPECT_TRUE(doc.QuirksMode());
  doc.SetQuirksMode(THtDocument::qmAuto);
  EXPECT_TRUE(doc.QuirksMode());
  doc.SetQuirksMode(THtDocument::qmDocType);
  EXPECT_FALSE(doc.QuirksMode());
}

}  // namespace

// With AdaptiveZoom the layout width is the view width divided by the scale: 800 / 2 = 400 px
// gives 10 lines, and 800 / 0.5 = 1600 px gives 2.5, so 3 lines. Without it the scale has no
// effect on layout, and scale 2 still gives 800 px and 5 lines.
TEST(DocumentDefaults, AdaptiveZoomLaysOutForTheZoomedView) {
  // 8 px characters: 100 words of "abcd " need 4000 px; at 800 px they take 5 lines of 20 px.
  std::u16string words;
  for (int i = 0; i < 100; ++i) words += u"abcd ";
  const String html = u"<!doctype html><body style='margin:0'><div id=a style='height:10px'></div><p id=p "
                      u"style='margin:0;line-height:20px'>" + words + u"</p></body>";
  struct {
    bool Adaptive;
    float Scale, Width, Lines;
  } cases[] = {{false, 2, 800, 5}, {true, 1, 800, 5}, {true, 2, 400, 10}, {true, 0.5f, 1600, 3}};
  for (const auto& c : cases) {
    THtDocument doc;
    doc.AdaptiveZoom = c.Adaptive;
    doc.SceneScale = c.Scale;
    doc.Parse(html);
    doc.CalcSize(800, 600);
    TElement* a = ById(doc, u"a");
    TElement* p = ById(doc, u"p");
    ASSERT_TRUE(a && p);
    SCOPED_TRACE(testing::Message() << "adaptive " << c.Adaptive << " scale " << c.Scale);
    EXPECT_FLOAT_EQ(a->OuterRect.Width(), c.Width);
    EXPECT_FLOAT_EQ(p->OuterRect.Height(), 20 * c.Lines);
    // The root box covers the view as the zoom shows it; the document's height is in view pixels.
    const float s = c.Adaptive ? c.Scale : 1;
    EXPECT_FLOAT_EQ(doc.OuterRect.Width(), c.Width);
    EXPECT_GE(doc.OuterRect.Height(), 600 / s);
    // The larger of view and content height, taken in layout pixels and scaled back. At scale 2
    // that is max(300, 10 + 200) * 2 = 600, and at 0.5 it is max(1200, 10 + 60) * 0.5 = 600.
    EXPECT_EQ(doc.DocumentHeight, int32_t(std::max(600 / s, 10 + 20 * c.Lines) * s));
  }
  // Scales a host should never set keep the root box within the length bound.
  for (float scale : {1e-30f, 0.0f, -2.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    THtDocument doc;
    doc.AdaptiveZoom = true;
    // Dividing the view by these values gives huge, infinite, negative or undefined lengths, so
    // the document has to limit them itself.
    doc.SceneScale = scale;
    doc.Parse(html);
    doc.CalcSize(800, 600);
    EXPECT_TRUE(std::isfinite(doc.OuterRect.Width()) && std::isfinite(doc.OuterRect.Height())) << scale;
    // The finite check alone is not enough: 800 / 1e-30 is about 8e32, which a float still holds.
    // The bound is 2 to the power of 30, and the height may reach twice that.
    EXPECT_LE(doc.OuterRect.Width(), 1073741824.0f) << scale;
    EXPECT_LE(doc.OuterRect.Height(), 2 * 1073741824.0f) << scale;
    // A height too large for the integer could turn up as a negative number.
    EXPECT_GE(doc.DocumentHeight, 0) << scale;
  }
}
