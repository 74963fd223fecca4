// The SVG canvas: page documents, groups of states, transforms and clips, text classes,
// anchors, links, pictures, and the escaping of document values.
#include <gtest/gtest.h>

#include <unistd.h>

#include "canvas/font_collection.h"
#include <cstdio>
#include <cstdlib>

#include "canvas/svg_canvas.h"
#include "meta_test_support.h"

namespace qv::test {
namespace {

std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

// The search moves on by one character after a hit, so overlapping occurrences would count
// separately.
size_t CountOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

class SVGCanvas : public ::testing::Test {
 protected:
  // RefCanvasClass is global, so the old value is kept for TearDown. It must be replaced before
  // the font collection is created from it. The ascent is fixed at 12 so that tests can expect
  // exact baselines, and BeginPaging supplies page 0, which is why a first scene needs no NewPage.
  void SetUp() override {
    OldRef = RefCanvasClass;
    RefCanvasClass = TRecImgCanvas::ClassRef();
    Fonts.reset(RefCanvasClass->CreateFontCollection());
    Font = Fonts->GetFont(u"Arial", {}, {}, 16);
    Font->Ascent = 12;
    TS.Color = 0xFF000000;
    C.BeginPaging(210, 297, 96, coPortrait);
  }
  // Runs before the members are destroyed, so Fonts is released with the old class already back in
  // place.
  void TearDown() override { RefCanvasClass = OldRef; }
  // The page's markup between the root start and end tags.
  std::string Body(int32_t Page = 0) {
    std::string s = U8(C.SVGPage(Page)->SVG);
    // The first '>' ends the root start tag, and 6 is the length of the closing svg tag. An empty
    // scene therefore gives an empty string.
    size_t a = s.find('>') + 1;
    return s.substr(a, s.size() - a - 6);
  }
  THtCanvasScene Scene(float Scale = 1) {
    THtCanvasScene S = RecScene(794, 1123);
    S.Scale = Scale;
    return S;
  }

  const THtCanvasClass* OldRef = nullptr;
  std::unique_ptr<THtFontCollection> Fonts;
  THtFont* Font = nullptr;
  THtTextStyle TS;
  THtSVGCanvas C;
};

// At scale 1 the page has no outer group. At scale 2 one transform group encloses everything,
// while the rectangle inside keeps its unscaled coordinates.
TEST_F(SVGCanvas, EmptyAndZoomedScenes) {
  C.BeginScene(Scene());
  C.EndScene();
  EXPECT_EQ(U8(C.SVGPage(0)->SVG),
            "<svg version=\"1.0\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "width=\"794\" height=\"1123\"></svg>");
  C.NewPage(coPortrait);
  C.BeginScene(Scene(2));
  THtBrush B(0xFFFF0000);
  C.FillRectangle(&B, 1, 2, 3, 4);
  C.EndScene();
  std::string b = Body(1);
  // rfind with position 0 tests only the start of the string, so the group must be the very first
  // element.
  EXPECT_EQ(b.rfind("<g transform=", 0), 0u) << b;
  EXPECT_NE(b.find("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"#ff0000\"/>"), std::string::npos) << b;
  EXPECT_EQ(b.substr(b.size() - 4), "</g>");
}

// Three groups are opened: the outer clip, then the inner clip and the translation after
// SaveState. RestoreState closes the last two and EndScene the first. Nothing is drawn in between,
// so the three end tags stand side by side.
TEST_F(SVGCanvas, GroupsAndClipIds) {
  C.BeginScene(Scene());
  C.IntersectClip(TRectF(0, 0, 10.5f, 20));
  C.SaveState();
  C.IntersectClip(TRectF(1, 1, 2, 2));
  C.TranslateTransform(5, 0);
  C.RestoreState();
  C.EndScene();
  std::string b = Body();
  EXPECT_NE(b.find("<defs><clipPath id=\"0\"><rect x=\"0\" y=\"0\" width=\"10.5\" height=\"20\"/></clipPath></defs>"
                   "<g clip-path=\"url(#0)\">"),
            std::string::npos)
      << b;
  EXPECT_NE(b.find("clipPath id=\"1\""), std::string::npos);
  // The restore closes the clip and the transform group of its level; the scene closes the first.
  EXPECT_NE(b.find("</g></g></g>"), std::string::npos) << b;
  EXPECT_EQ(CountOf(b, "<g "), CountOf(b, "</g>"));
  // A second scene continues the ids.
  C.NewPage(coPortrait);
  // The numbering runs on over pages, so clips on different pages of one canvas do not share an
  // id.
  C.BeginScene(Scene());
  C.IntersectClip(TRectF(0, 0, 1, 1));
  C.EndScene();
  EXPECT_NE(Body(1).find("clipPath id=\"2\""), std::string::npos);
}

// SVG elements must nest, but the calls here do not. The link opens inside the translation group
// and is ended while a clip group is still open within it, where writing its end tag at once would
// cross that group. Surplus restores and link ends must write nothing, and EndScene must close
// what is left.
TEST_F(SVGCanvas, UnbalancedStatesAndLinksStillGiveWellFormedPages) {
  C.BeginScene(Scene());
  C.SaveState();
  C.TranslateTransform(1, 1);
  C.BeginLink(u"https://example.org/", u"t");
  C.SaveState();
  C.IntersectClip(TRectF(0, 0, 5, 5));
  C.EndLink();       // inside a deeper group: closed with it
  C.RestoreState();  // closes the clip group
  C.RestoreState();
  C.RestoreState();  // one restore too many
  C.EndLink();
  C.SaveState();
  C.IntersectClip(TRectF(0, 0, 5, 5));  // never restored
  C.EndScene();
  std::string b = Body();
  EXPECT_EQ(CountOf(b, "<g "), CountOf(b, "</g>")) << b;
  EXPECT_EQ(CountOf(b, "<a "), CountOf(b, "</a>")) << b;
  // The last clip was never restored, so the page's final tag is the one EndScene adds for it.
  EXPECT_EQ(b.substr(b.size() - 4), "</g>");
}

// The last two arguments of DrawString are a start counted from 1 and a length, with -1 for the
// rest: "xyz" from 2 gives "yz", and "abc" from 1 with length 2 gives "ab". The baseline is the
// top plus the ascent, 20 + 12 = 32. Weight goes into the font's class, decoration into the
// element's own style.
TEST_F(SVGCanvas, TextClassesStylesAndContent) {
  C.BeginScene(Scene());
  C.DrawString(u"A\u00A0&B", TRectF(10, 20, 100, 40), Font, TS, 1, -1);
  THtFont* Bold = Fonts->GetFont(u"Arial", THtFontStyles{hfsBold, hfsUnderline, hfsStrikeOut}, {}, 16);
  C.DrawString(u"xyz", TRectF(0, 0, 10, 10), Bold, TS, 2, -1);
  C.DrawString(u"abc", TRectF(0, 0, 10, 10), Font, TS, 1, 2);
  C.EndScene();
  std::string b = Body();
  EXPECT_NE(b.find("<text x=\"10\" y=\"32\" class=\"f0\">A &amp;B</text>\r\n"), std::string::npos) << b;
  EXPECT_NE(b.find("class=\"f1\" style=\"text-decoration:underline line-through;\">yz</text>"), std::string::npos)
      << b;
  EXPECT_NE(b.find("class=\"f0\">ab</text>"), std::string::npos) << b;
  std::string css = U8(C.Style());
  EXPECT_NE(css.find("font-weight:bold"), std::string::npos) << css;
  // Each class rule contributes one dot, so two means that the third text reused f0. A decimal
  // fraction in the style sheet would also be counted.
  EXPECT_EQ(CountOf(css, "."), 2u) << css;
}

// Both runs use the same rectangle. The vertical-rl text starts at its top, y = 20, and the
// sideways-lr text at its bottom, y = 60, because it reads upwards.
TEST_F(SVGCanvas, VerticalTextStartsOnTheCentreLineOfItsGlyphs) {
  // The centre line lies half the font's ascent and descent left of the glyph tops, which stand
  // the font's height right of the run's left edge (for sideways-lr right of the left edge).
  C.BeginScene(Scene());
  THtTextStyle V = TS;
  V.WritingMode = wmVerticalRL;
  C.DrawString(u"ab", TRectF(10, 20, 30, 60), Font, V, 1, -1);
  V.WritingMode = wmSidewaysLR;
  C.DrawString(u"cd", TRectF(10, 20, 30, 60), Font, V, 1, -1);
  C.EndScene();
  std::string b = Body();
  const float half = (Font->Ascent + Font->Descent) / 2;
  // The x and y of the text element whose content is Text.
  auto place = [&](const std::string& Text, float& X, float& Y) {
    size_t end = b.find("\">" + Text + "<");
    size_t at = b.rfind("<text x=\"", end);
    ASSERT_NE(end, std::string::npos) << b;
    ASSERT_NE(at, std::string::npos) << b;
    // 9 is the length of the searched start up to the opening quote. stof stops at the closing
    // quote by itself.
    X = std::stof(b.substr(at + 9));
    Y = std::stof(b.substr(b.find("y=\"", at) + 3));
  };
  float x = 0, y = 0;
  place("ab", x, y);
  EXPECT_NEAR(x, 10 + Font->Height() - half, 0.001f);
  EXPECT_FLOAT_EQ(y, 20);
  place("cd", x, y);
  EXPECT_NEAR(x, 10 + half, 0.001f);
  EXPECT_FLOAT_EQ(y, 60);
  EXPECT_NE(b.find("writing-mode:vertical-rl;\">ab<"), std::string::npos) << b;
  EXPECT_NE(b.find("writing-mode:sideways-lr;\">cd<"), std::string::npos) << b;
}

// With true, DrawLink sets an anchor that waits for the next text. A text can carry one id, so
// when "second" style values follow "first", the earlier anchor becomes an empty element of its
// own and the later one lands on "x". The text "y" gets none.
TEST_F(SVGCanvas, AnchorsBecomeIdsOfTheNextText) {
  C.BeginScene(Scene());
  C.DrawLink(TRectF(), u"first", true);
  C.DrawLink(TRectF(), u"se\"c<ond", true);
  C.DrawLink(TRectF(), u"ignored", false);
  C.DrawString(u"x", TRectF(0, 0, 10, 10), Font, TS, 1, -1);
  C.DrawString(u"y", TRectF(0, 0, 10, 10), Font, TS, 1, -1);
  C.EndScene();
  std::string b = Body();
  EXPECT_NE(b.find("<a id=\"first\"></a>"), std::string::npos) << b;
  EXPECT_NE(b.find("<text x=\"0\" y=\"12\" id=\"se&quot;c&lt;ond\" class=\"f0\">x</text>"), std::string::npos) << b;
  EXPECT_EQ(CountOf(b, "id="), 2u);
}

// Scheme names ignore case, and browsers skip leading blanks and embedded tabs in a URL, so the
// middle three all count as script URLs. The last has no colon after the word and is an ordinary
// file name.
TEST_F(SVGCanvas, LinksAreEscapedAndScriptURLsLeftOut) {
  C.BeginScene(Scene());
  const String Hrefs[] = {u"https://a.example/?q=\"x\"&y", u"JavaScript:alert(1)", u" java\tscript:x",
                          u"VBSCRIPT:msgbox", u"javascript-help.html"};
  for (const String& H : Hrefs) {
    C.BeginLink(H, u"T\"itle<");
    C.EndLink();
  }
  C.EndScene();
  std::string b = Body();
  EXPECT_NE(b.find("<a href=\"https://a.example/?q=&quot;x&quot;&amp;y\" title=\"T&quot;itle&lt;\"></a>"),
            std::string::npos)
      << b;
  EXPECT_EQ(CountOf(b, "href="), 2u) << b;
  EXPECT_NE(b.find("href=\"javascript-help.html\""), std::string::npos);
  // A link whose URL is left out still writes its element, so the calls stay paired: five
  // elements, two of them with an href.
  EXPECT_EQ(CountOf(b, "</a>"), 5u);
}

TEST_F(SVGCanvas, PicturesAreDataURIsOfTheirRealType) {
  TBytes Png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Only the leading eight bytes identify the format; the rest is filler. 120 bytes make 160
  // Base64 characters, enough for two full lines of 76 and the breaks after them.
  Png.resize(120, 7);
  TBytesImage I;
  I.LoadFromBytes(Png, false);
  ASSERT_EQ(I.Format, hifPNG);
  C.BeginScene(Scene());
  // Left and right are equal, so the width is 0 and no width attribute is written. The height is
  // 16 - 6 = 10.
  C.DrawImage(&I, TRectF(5, 6, 5, 16), 1);
  // An image without data must not leave an element behind, hence the count of one below.
  THtImage NoData;
  C.DrawImage(&NoData, TRectF(0, 0, 1, 1), 1);
  C.EndScene();
  std::string b = Body();
  EXPECT_EQ(CountOf(b, "<image "), 1u);
  EXPECT_NE(b.find("<image x=\"5\" y=\"6\" height=\"10\" xlink:href=\"data:image/png;base64,iVBORw0KGgo"),
            std::string::npos)
      << b;
  // Base64 with CR LF after every 76 characters.
  size_t p = b.find("base64,") + 7;
  EXPECT_EQ(b.substr(p + 76, 2), "\r\n");
  // The type comes from the leading bytes alone here, as no image is passed.
  EXPECT_EQ(ImageMediaType(nullptr, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}), u"image/jpeg");
  EXPECT_EQ(ImageMediaType(nullptr, {'G', 'I', 'F', '8', '9', 'a'}), u"image/gif");
}

TEST_F(SVGCanvas, ShapesAndCustomAttributes) {
  C.BeginScene(Scene());
  THtPen P(0xFF0000FF, 2);
  // The alpha byte comes first in the brush colour but last in the SVG colour, so 0x80FF0000 is
  // written as #ff000080.
  THtBrush B(0x80FF0000);
  C.DrawLine(&P, 0, 1, 2, 3);
  // The box from 0,0 with size 10 x 20 becomes a centre of 5,10 and radii of 5 and 10.
  C.FillEllipse(&B, 0, 0, 10, 20);
  C.DrawRectangle(&P, 1, 1, 2, 2);
  C.FillRoundRect(&B, TRectF(0, 0, 4, 4), 1, 1);
  // Each entry is split into name and value at the equals sign, and the value is escaped. The next
  // entry has a blank and a quote in its name, which escaping cannot mend, so it is dropped whole.
  C.CustomAttributes().Add(u"data-k=v\"<");
  C.CustomAttributes().Add(u"on load\"=x");
  C.DrawString(u"t", TRectF(0, 0, 10, 10), Font, TS, 1, -1);
  C.DrawString(u"u", TRectF(0, 0, 10, 10), Font, TS, 1, -1);
  C.EndScene();
  std::string b = Body();
  EXPECT_NE(b.find("<line x1=\"0\" y1=\"1\" x2=\"2\" y2=\"3\" stroke=\"#0000ff\" stroke-width=\"2\"/>"),
            std::string::npos)
      << b;
  EXPECT_NE(b.find("<ellipse cx=\"5\" cy=\"10\" rx=\"5\" ry=\"10\" fill=\"#ff000080\"/>"), std::string::npos) << b;
  EXPECT_NE(b.find("<rect fill=\"none\" x=\"1\" y=\"1\" width=\"2\" height=\"2\" stroke="), std::string::npos) << b;
  EXPECT_NE(b.find(" data-k=\"v&quot;&lt;\""), std::string::npos) << b;
  EXPECT_EQ(b.find("on load"), std::string::npos) << b;
  EXPECT_EQ(CountOf(b, "data-k"), 1u);  // cleared after the first text
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// A recorded multi-page drawing with hostile document values, played onto the SVG canvas: every
// page is a well-formed XML document (xmllint, when installed).
TEST_F(SVGCanvas, RecordedPagesAreWellFormedXML) {
  THtMetaCanvas M;
  M.BeginPaging(210, 297, 96, coPortrait);
  THtBrush Red(0xFFFF0000);
  THtPen Dash(0xFF000000, 1);
  Dash.SetStyle(hpsDash);
  THtCustomPath P;
  P.MoveTo(0, 0);
  P.LineTo(50, 20);
  P.AddEllipse(10, 10, 30, 30);
  for (int32_t page = 0; page < 3; ++page) {
    if (page) M.NewPage(coPortrait);
    // The middle page is recorded at another scale than the one it is played at, so its playback
    // is covered as well.
    THtCanvasScene S = Scene(page == 1 ? 1.25f : 1);
    M.BeginScene(S);
    M.SaveState();
    M.IntersectClip(TRectF(0, 0, 700, 1000));
    M.TranslateTransform(10, 10);
    M.FillPath(&Red, &P);
    M.DrawPath(&Dash, &P);
    M.DrawLink(TRectF(), u"a\"n<c>h&r", true);
    M.DrawString(u"Gr\u00FC\u00DFe & <Tags> \u20AC \u0001 $$|$#", TRectF(10, 10, 300, 30), Font, TS, 1, -1);
    M.FillRoundRect(&Red, TRectF(0, 0, 40, 40), 5, 5);
    if (page == 2) M.SaveState();  // left open on purpose
    // On the last page this closes only the inner state. The outer one, with its clip and
    // translation, is still open when the recording ends.
    M.RestoreState();
    M.EndScene();
  }
  M.EndPaging();

  // SetUp has already begun paging on this canvas, so the loop adds a page only from the second
  // one on.
  THtSVGCanvas& Out = C;
  for (int32_t page = 0; page < M.PageCount(); ++page) {
    if (page) Out.NewPage(coPortrait);
    Out.BeginScene(Scene());
    // Never ended, so the whole playback lies inside the link and EndScene has to close it. The
    // title tries to end its attribute and tag early.
    Out.BeginLink(u"javascript:evil()", u"\"><script>");
    M.MetaPage(page)->Meta->Play(Out, 1);
    Out.EndScene();
  }
  ASSERT_EQ(Out.PageCount(), 3);
  std::string all;
  for (int32_t page = 0; page < 3; ++page) all += U8(Out.SVGPage(page)->SVG);
  EXPECT_EQ(all.find("javascript"), std::string::npos);
  EXPECT_EQ(all.find("<script"), std::string::npos);
  EXPECT_NE(all.find("\u20AC  3</text>"), std::string::npos) << all;  // the control character is left out

  // Placed after the text checks, so those have run even where the tool is absent, since
  // GTEST_SKIP leaves the test here.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint not installed (Debian libxml2-utils)";
  }
  for (int32_t page = 0; page < 3; ++page) {
    // The process id keeps test processes running at the same time from writing the same file.
    std::string Name = ::testing::TempDir() + "qv_svg_page" + std::to_string(getpid()) + "_" + std::to_string(page) + ".svg";
    FILE* f = std::fopen(Name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + U8(Out.SVGPage(page)->SVG);
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
    // xmllint returns a non-zero status for a document that is not well-formed. EXPECT does not
    // leave the test, so the file is removed after a failure too.
    EXPECT_EQ(std::system(("xmllint --noout '" + Name + "'").c_str()), 0) << s;
    std::remove(Name.c_str());
  }
}

}  // namespace
}  // namespace qv::test
