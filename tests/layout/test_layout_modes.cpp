// Layout modes beyond plain horizontal lines, in the qvtool layout format and measured with
// fixed metrics (every character half an em wide, runs 1.25 em tall): aligned tab stops,
// vertical writing modes and boxes that start their own formatting context beside floats.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "layout/document.h"
#include "layout/layout_dump.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

std::string Layout(const std::string& HTML, int32_t W = 400, int32_t H = 300) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(HTML));
  doc.CalcSize(W, H);
  return rtl::UTF16ToUTF8(LayoutBoxTree(doc));
}

// The line of the dump that starts (after its indent) with Prefix.
std::string Line(const std::string& Dump, const std::string& Prefix) {
  size_t pos = 0;
  while (pos < Dump.size()) {
    size_t end = Dump.find('\n', pos);
    std::string l = Dump.substr(pos, end - pos);
    size_t s = l.find_first_not_of(' ');
    if (s != std::string::npos && l.compare(s, Prefix.size(), Prefix) == 0) return l.substr(s);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return "(no line " + Prefix + ")\n" + Dump;
}

// 10 px text, lines 12.5 px tall, each character 5 px wide, no body margin.
std::string Page(const std::string& Css, const std::string& Body) {
  return "<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}" + Css +
         "</style></head><body>" + Body + "</body></html>";
}

// ---- Tab stops --------------------------------------------------------------------------

TEST(TabStops, RightCentreAndDecimalStops) {
  struct TCase {
    const char* Stops;
    const char* Text;  // the text after the tab, in b#x
    const char* Box;   // b#x's box
  } cases[] = {
      {"100px", "bbbbb", "b#x 100.00 0.00 25.00 10.00"},           // a left stop
      {"right 200px", "bbbbb", "b#x 175.00 0.00 25.00 10.00"},     // the text ends at the stop
      {"center 100px", "cccc", "b#x 90.00 0.00 20.00 10.00"},      // centred on it
      {"decimal 100px", "12.5", "b#x 85.00 0.00 20.00 10.00"},     // "12." ends at 100
      {"decimal 100px", "1234,5", "b#x 75.00 0.00 30.00 10.00"},   // a decimal comma
      {"decimal 100px", "1,234.5", "b#x 70.00 0.00 35.00 10.00"},  // the later separator counts
      {"decimal 100px", "42", "b#x 90.00 0.00 10.00 10.00"},       // a whole number ends there
      {"right 20px", "bbbbbbbbbb", "b#x 5.00 0.00 50.00 10.00"},   // never left of the tab
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("pre{margin:0;tab-stops:") + c.Stops + "}",
                                std::string("<pre>a\t<b id=x>") + c.Text + "</b></pre>"));
    EXPECT_EQ(Line(d, "b#x"), c.Box) << c.Stops << " " << c.Text;
  }
}

TEST(TabStops, AKeywordAlignsOnlyTheStopAfterIt) {
  // The first tab goes to a right stop at 50, the second to the left stop at 100 behind it;
  // the right stop aligns the text up to the next tab only.
  std::string d = Layout(Page("pre{margin:0;tab-stops:right 50px 100px}", "<pre>a\t<b id=x>bb</b>\t<i id=y>c</i></pre>"));
  EXPECT_EQ(Line(d, "b#x"), "b#x 40.00 0.00 10.00 10.00");
  EXPECT_EQ(Line(d, "i#y"), "i#y 100.00 0.00 5.00 10.00");
}

TEST(TabStops, ShrinkToFitBoxesMakeRoomForTheStops) {
  // Floats around preformatted lines with tabs are as wide as the lines once the tabs reach
  // their stops: a left stop at 100 and a right stop at 200 (the text ends there).
  std::string d = Layout(Page("pre{margin:0}div{float:left}",
                              "<div id=a><pre style='tab-stops:100px'>a\tb</pre></div>"
                              "<div id=b><pre style='tab-stops:right 200px'>a\tbb</pre></div>"));
  EXPECT_EQ(Line(d, "div#a"), "div#a 0.00 0.00 105.00 12.50") << d;
  EXPECT_EQ(Line(d, "div#b"), "div#b 105.00 0.00 200.00 12.50") << d;
}

// ---- Vertical writing ------------------------------------------------------------------

TEST(VerticalWriting, LinesStandSideBySide) {
  // Lines 50 px long (the box's height), 12.5 px thick: "aaaa bbbb" and "cccc".
  struct TCase {
    const char* Mode;
    const char* First;
    const char* Second;
  } cases[] = {
      {"vertical-rl", "#text 12.50 0.00 12.50 45.00 \"aaaa bbbb\"", "#text 0.00 0.00 12.50 20.00 \"cccc\""},
      {"vertical-lr", "#text 0.00 0.00 12.50 45.00 \"aaaa bbbb\"", "#text 12.50 0.00 12.50 20.00 \"cccc\""},
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("#v{height:50px;writing-mode:") + c.Mode + "}",
                                "<div id=v>aaaa bbbb cccc</div><p id=after style='margin:0'>x</p>"));
    EXPECT_EQ(Line(d, "div#v"), "div#v 0.00 0.00 25.00 50.00") << c.Mode << "\n" << d;
    EXPECT_EQ(Line(d, "#text"), c.First) << c.Mode << "\n" << d;
    EXPECT_NE(d.find(c.Second), std::string::npos) << c.Mode << "\n" << d;
    // The box takes its place in the horizontal flow around it.
    EXPECT_EQ(Line(d, "p#after"), "p#after 0.00 50.00 400.00 12.50") << d;
  }
}

TEST(VerticalWriting, BoxSizes) {
  // Without a height the lines may be as long as the viewport is tall (300 px) and the box is
  // as tall as its longest line; a given width keeps the lines at its right edge.
  std::string d = Layout(Page("div{writing-mode:vertical-rl}#w{width:100px;height:40px}",
                              "<div id=v>aaaa bbbb cccc</div><div id=w>aaaa bbbb</div>"));
  EXPECT_EQ(Line(d, "div#v"), "div#v 0.00 0.00 12.50 70.00") << d;
  EXPECT_EQ(Line(d, "div#w"), "div#w 0.00 70.00 100.00 40.00") << d;
  EXPECT_EQ(Line(d, "#text 87.50"), "#text 87.50 70.00 12.50 20.00 \"aaaa\"") << d;
  EXPECT_EQ(Line(d, "#text 75.00"), "#text 75.00 70.00 12.50 20.00 \"bbbb\"") << d;
}

TEST(VerticalWriting, ShrinkToFitBoxesTakeTheExtentOfTheLines) {
  // A float and an inline block around vertical boxes are as wide as their lines stand (the
  // extent rounded to a whole pixel: 12.5 gives 13).
  std::string d = Layout(Page(".v{writing-mode:vertical-rl;height:50px}",
                              "<div id=f style='float:left'><div class=v>aaaa bbbb cccc</div></div>"
                              "<span id=s style='display:inline-block'><div class=v>dd</div></span>"));
  EXPECT_EQ(Line(d, "div#f"), "div#f 0.00 0.00 25.00 50.00") << d;
  EXPECT_EQ(Line(d, "span#s"), "span#s 25.00 0.00 13.00 50.00") << d;
}

TEST(VerticalWriting, BlocksAndInlineBoxesTurnWithTheirLines) {
  // Blocks stand side by side from the right, each filling the length of the lines; an
  // inline box covers its runs down the line, as thick as its font, on the side of the line
  // above the baseline (the right).
  std::string d = Layout(Page("#v{writing-mode:vertical-rl;height:50px}p{margin:0}",
                              "<div id=v><p id=a>aa</p><p id=b>bbbb <i id=i>cccc</i> dd</p></div>"));
  EXPECT_EQ(Line(d, "div#v"), "div#v 0.00 0.00 37.50 50.00") << d;
  EXPECT_EQ(Line(d, "p#a"), "p#a 25.00 0.00 12.50 50.00") << d;
  EXPECT_EQ(Line(d, "p#b"), "p#b 0.00 0.00 25.00 50.00") << d;
  EXPECT_EQ(Line(d, "i#i"), "i#i 15.00 25.00 10.00 20.00") << d;
}

TEST(VerticalWriting, WithoutAGivenLengthTheLongestLineDecides) {
  // No height anywhere: the box is as long as its longest line, its blocks stretch to that
  // length, and centred lines are centred within it.
  std::string d = Layout(Page("div{writing-mode:vertical-rl}p{margin:0}",
                              "<div id=v><p id=a>aa</p><p id=b>bbbb bbbb</p></div>"
                              "<div id=c style='text-align:center'><b>aaaaaaaa</b> <i id=i>bb</i></div>"
                              "<div id=e style='text-align:center'>aa<p id=q>bbbb bbbb</p></div>"),
                         400, 50);
  EXPECT_EQ(Line(d, "div#v"), "div#v 0.00 0.00 25.00 45.00") << d;
  EXPECT_EQ(Line(d, "p#a"), "p#a 12.50 0.00 12.50 45.00") << d;
  EXPECT_EQ(Line(d, "div#c"), "div#c 0.00 45.00 25.00 40.00") << d;
  EXPECT_EQ(Line(d, "i#i"), "i#i 2.50 60.00 10.00 10.00") << d;
  // Only the inline line moves: the block keeps its place at the start.
  EXPECT_EQ(Line(d, "div#e"), "div#e 0.00 85.00 25.00 45.00") << d;
  EXPECT_EQ(Line(d, "p#q"), "p#q 0.00 85.00 12.50 45.00") << d;
  EXPECT_NE(d.find("#text 12.50 102.00 12.50 10.00 \"aa\""), std::string::npos) << d;
}

TEST(VerticalWriting, AtomicInlineBoxesStandAlongTheLine) {
  // A 10 x 20 inline block takes 20 px of the line's length and 10 across it, in the middle
  // of the text (centred across the 12.5 px line).
  std::string d = Layout(Page("#v{writing-mode:vertical-rl;height:60px}#b{display:inline-block;width:10px;height:20px}",
                              "<div id=v>aa <span id=b></span> bb</div>"));
  EXPECT_EQ(Line(d, "span#b"), "span#b 1.25 15.00 10.00 20.00") << d;
  EXPECT_EQ(Line(d, "div#v"), "div#v 0.00 0.00 12.50 60.00") << d;
}

TEST(VerticalWriting, RunsAreHitInTheirColumns) {
  // "aaaa " stands at x 12.5 .. 25, y 0 .. 25; "bbbb" at x 0 .. 12.5, y 0 .. 20.
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("#v{writing-mode:vertical-rl;height:40px}", "<div id=v>aaaa bbbb</div>")));
  doc.CalcSize(400, 300);
  struct TCase {
    float X, Y;
    const char* Text;
  } cases[] = {{20, 15, "aaaa"}, {5, 15, "bbbb"}, {5, 22, ""}, {40, 5, ""}};
  for (const TCase& c : cases) {
    THtLineBlock* r = nullptr;
    doc.GetLineBlockAt(c.X, c.Y, u"", u"", r);
    std::string got;
    if (r && r->E && r->E->IsText()) {
      auto* t = static_cast<TTextElement*>(r->E);
      got = rtl::UTF16ToUTF8(t->RunText(*r));
    }
    EXPECT_EQ(got, c.Text) << c.X << "," << c.Y;
  }
}

TEST(VerticalWriting, TheTopMarginActsOnTheLeft) {
  // A vertical box is transposed: margin-top moves it right, margin-right keeps what follows
  // away below it.
  std::string d = Layout(Page("#v{writing-mode:vertical-lr;height:20px;margin:0;margin-top:7px;margin-right:3px}"
                              "p{margin:0}",
                              "<p>x</p><div id=v>ab</div><p id=after>y</p>"));
  EXPECT_EQ(Line(d, "div#v"), "div#v 7.00 12.50 12.50 20.00") << d;
  EXPECT_EQ(Line(d, "p#after"), "p#after 0.00 35.50 400.00 12.50") << d;
}

TEST(VerticalWriting, FloatsStandAmongTheTurnedLines) {
  // A 20 x 30 float at the start of the lines (the top) and a 15 x 20 one at their end (the
  // bottom of the 100 px box); the two lines beside them have 50 px ("aaaa bbbb", "cccc dddd"),
  // the third the whole length. vertical-rl starts at the right, vertical-lr at the left.
  struct TCase {
    const char* Mode;
    const char* F;
    const char* G;
    const char* First;
  } cases[] = {
      {"vertical-rl", "div#f 17.50 0.00 20.00 30.00", "div#g 22.50 80.00 15.00 20.00",
       "#text 25.00 30.00 12.50 45.00 \"aaaa bbbb\""},
      {"vertical-lr", "div#f 0.00 0.00 20.00 30.00", "div#g 0.00 80.00 15.00 20.00",
       "#text 0.00 30.00 12.50 45.00 \"aaaa bbbb\""},
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("#v{height:100px;writing-mode:") + c.Mode +
                                    "}#f{float:left;width:20px;height:30px}#g{float:right;width:15px;height:20px}",
                                "<div id=v><div id=f></div><div id=g></div>aaaa bbbb cccc dddd eeee ffff gggg</div>"
                                "<p id=after style='margin:0'>x</p>"));
    EXPECT_EQ(Line(d, "div#v"), "div#v 0.00 0.00 37.50 100.00") << c.Mode << "\n" << d;
    EXPECT_EQ(Line(d, "div#f"), c.F) << c.Mode << "\n" << d;
    EXPECT_EQ(Line(d, "div#g"), c.G) << c.Mode << "\n" << d;
    EXPECT_EQ(Line(d, "#text"), c.First) << c.Mode << "\n" << d;
    EXPECT_NE(d.find("12.50 30.00 12.50 45.00 \"cccc dddd\""), std::string::npos) << c.Mode << "\n" << d;
    // The floats stay inside the vertical box: the paragraph after it is not narrowed.
    EXPECT_EQ(Line(d, "p#after"), "p#after 0.00 100.00 400.00 12.50") << d;
  }
  // A vertical box in horizontal surroundings starts a formatting context of its own: it stands
  // beside a float there instead of under it.
  std::string d = Layout(Page("#f{float:left;width:100px;height:50px}#w{writing-mode:vertical-lr;height:40px}",
                              "<div id=f></div><div id=w>ab</div>"));
  EXPECT_EQ(Line(d, "div#w"), "div#w 100.00 0.00 12.50 40.00") << d;
}

TEST(VerticalWriting, NestedBoxesOfOneModeShareTheirFloats) {
  // A 20 x 30 float at the start of the lines of a 100 px box (padding 4) narrows the first two
  // columns of a paragraph two boxes down (inside a box with padding 3: 27 px of the float reach
  // into its 94 px lines, "cccc" no longer fits). A box 12.5 px wide holds a right float 25 px
  // across; it reaches past the box and narrows the next paragraph's first column to 80 px
  // ("xxxx" moves on). vertical-rl puts the first column at the right: the box's float reaches
  // out to its left.
  struct TCase {
    const char* Mode;
    std::vector<std::string> Boxes;
  } cases[] = {
      {"vertical-rl",
       {"div#v 0.00 0.00 89.00 108.00", "div#f1 65.00 4.00 20.00 30.00", "div#c 41.50 4.00 43.50 100.00",
        "#text 69.50 34.00 12.50 45.00 \"aaaa bbbb\"", "#text 57.00 34.00 12.50 45.00 \"cccc dddd\"",
        "#text 44.50 7.00 12.50 45.00 \"eeee ffff\"", "div#d 29.00 4.00 12.50 100.00",
        "div#f2 16.50 84.00 25.00 20.00", "p#p2 29.00 4.00 12.50 100.00",
        "#text 16.50 4.00 12.50 70.00 \"uuuu vvvv wwww\"", "#text 4.00 4.00 12.50 45.00 \"xxxx yyyy\""}},
      {"vertical-lr",
       {"div#v 0.00 0.00 89.00 108.00", "div#f1 4.00 4.00 20.00 30.00", "div#c 4.00 4.00 43.50 100.00",
        "#text 7.00 34.00 12.50 45.00 \"aaaa bbbb\"", "#text 19.50 34.00 12.50 45.00 \"cccc dddd\"",
        "#text 32.00 7.00 12.50 45.00 \"eeee ffff\"", "div#d 47.50 4.00 12.50 100.00",
        "div#f2 47.50 84.00 25.00 20.00", "p#p2 47.50 4.00 12.50 100.00",
        "#text 60.00 4.00 12.50 70.00 \"uuuu vvvv wwww\"", "#text 72.50 4.00 12.50 45.00 \"xxxx yyyy\""}},
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("p{margin:0}#v{height:100px;padding:4px;writing-mode:") + c.Mode +
                                    "}.l{float:left;width:20px;height:30px}#c{padding:3px}#d{width:12.5px}"
                                    ".r{float:right;width:25px;height:20px}",
                                "<div id=v><div class=l id=f1></div><div id=c><p id=p1>aaaa bbbb cccc dddd eeee "
                                "ffff</p></div><div id=d><div class=r id=f2></div><p id=p2>ab</p></div>"
                                "<p id=e>uuuu vvvv wwww xxxx yyyy</p></div>"));
    for (const std::string& b : c.Boxes)
      EXPECT_NE(d.find(" " + b + "\n"), std::string::npos) << c.Mode << ": " << b << "\n" << d;
  }
}

TEST(VerticalWriting, ColumnsFollowEachOtherDownThePage) {
  // Two columns of (200 - 20) / 2 = 90 px: three words a line, five lines, balanced three and
  // two; the second column starts 110 px down and the box is as wide as the first.
  std::string d = Layout(Page("#v{writing-mode:vertical-rl;height:200px;column-count:2;column-gap:20px}",
                              "<div id=v>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm "
                              "nnnn oooo</div>"));
  EXPECT_EQ(Line(d, "div#v"), "div#v 0.00 0.00 37.50 200.00") << d;
  EXPECT_NE(d.find("#text 25.00 0.00 12.50 70.00 \"aaaa bbbb cccc\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 0.00 12.50 70.00 \"gggg hhhh iiii\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 25.00 110.00 12.50 70.00 \"jjjj kkkk llll\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 12.50 110.00 12.50 70.00 \"mmmm nnnn oooo\""), std::string::npos) << d;
}

TEST(VerticalWriting, FlexContainersLayTheirItemsOutDownThePage) {
  // A row runs down the page: 30, the growing item 130, 40 in 200 px; the container is as wide
  // as its widest item and stretches the others to it, an item of a given width stands at the
  // start of the line (the right in vertical-rl). A column runs across the page, from the right
  // in vertical-rl, and the container is as wide as its items together.
  std::string d = Layout(Page(".v{writing-mode:vertical-rl;height:200px;display:flex}"
                              "#a{height:30px;width:20px}#b{flex-grow:1;width:30px}#c{height:40px}"
                              "#k{flex-direction:column}#k div{width:20px}#l{writing-mode:vertical-lr}",
                              "<div class=v id=r><div id=a>a</div><div id=b>b</div><div id=c>c</div></div>"
                              "<div class=v id=k><div id=k1>a</div><div id=k2 style='height:50px'>b</div></div>"
                              "<div class=v id=l style='flex-direction:column'><div id=l1 style='width:15px'>a</div>"
                              "<div id=l2 style='width:25px'>b</div></div>"));
  EXPECT_EQ(Line(d, "div#r"), "div#r 0.00 0.00 30.00 200.00") << d;
  EXPECT_EQ(Line(d, "div#a"), "div#a 10.00 0.00 20.00 30.00") << d;
  EXPECT_EQ(Line(d, "div#b"), "div#b 0.00 30.00 30.00 130.00") << d;
  EXPECT_EQ(Line(d, "div#c"), "div#c 0.00 160.00 30.00 40.00") << d;
  EXPECT_EQ(Line(d, "div#k"), "div#k 0.00 200.00 40.00 200.00") << d;
  EXPECT_EQ(Line(d, "div#k1"), "div#k1 20.00 200.00 20.00 200.00") << d;
  EXPECT_EQ(Line(d, "div#k2"), "div#k2 0.00 200.00 20.00 50.00") << d;
  EXPECT_EQ(Line(d, "div#l1"), "div#l1 0.00 400.00 15.00 200.00") << d;
  EXPECT_EQ(Line(d, "div#l2"), "div#l2 15.00 400.00 25.00 200.00") << d;
  // Without a given length anywhere the container is as long as its items (30 + 5 + 40).
  d = Layout(Page(".v{writing-mode:vertical-rl;display:flex}#a{height:30px}#c{height:40px}",
                  "<div class=v id=r><div id=a>a</div><div id=b style='flex-grow:1'>b</div><div id=c>c</div></div>"));
  EXPECT_EQ(Line(d, "div#r"), "div#r 0.00 0.00 12.50 75.00") << d;
  EXPECT_EQ(Line(d, "div#c"), "div#c 0.00 35.00 12.50 40.00") << d;
  // Vertical items of a horizontal row: as wide as their lines stand (13), the growing one keeps
  // the rest of the row when it is stretched to the line's height.
  d = Layout(Page("#x{display:flex;height:100px}#x div{writing-mode:vertical-rl}",
                  "<div id=x><div id=a>aaaa bbbb</div><div id=b style='flex-grow:1'>b</div></div>"));
  EXPECT_EQ(Line(d, "div#a"), "div#a 0.00 0.00 13.00 100.00") << d;
  EXPECT_EQ(Line(d, "div#b"), "div#b 13.00 0.00 387.00 100.00") << d;
}

TEST(VerticalWriting, BoxesOfTheirOwnFormattingContextKeepOutOfTurnedFloats) {
  // Floats 30 and 20 px long at both ends of 100 px lines, 40 and 10 px across: an overflow box
  // beside them gets the 50 px between them for its lines ("cccc" goes to a second line); one
  // 80 px long does not fit beside the first float (70 px) and goes past it, 40 px across.
  struct TCase {
    const char* Mode;
    std::vector<std::string> Boxes;
  } cases[] = {
      {"vertical-rl",
       {"div#v 0.00 0.00 52.50 100.00", "div#f1 12.50 0.00 40.00 30.00", "div#f2 42.50 80.00 10.00 20.00",
        "div#o 27.50 30.00 25.00 50.00", "#text 27.50 30.00 12.50 20.00 \"cccc\"", "div#w 0.00 0.00 12.50 80.00"}},
      {"vertical-lr",
       {"div#v 0.00 0.00 52.50 100.00", "div#f1 0.00 0.00 40.00 30.00", "div#f2 0.00 80.00 10.00 20.00",
        "div#o 0.00 30.00 25.00 50.00", "#text 12.50 30.00 12.50 20.00 \"cccc\"", "div#w 40.00 0.00 12.50 80.00"}},
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("#v{height:100px;writing-mode:") + c.Mode +
                                    "}.l{float:left;width:40px;height:30px}.r{float:right;width:10px;height:20px}"
                                    "#o{overflow:hidden}#w{overflow:hidden;height:80px}",
                                "<div id=v><div class=l id=f1></div><div class=r id=f2></div>"
                                "<div id=o>aaaa bbbb cccc</div><div id=w>dd</div></div>"));
    for (const std::string& b : c.Boxes)
      EXPECT_NE(d.find(" " + b + "\n"), std::string::npos) << c.Mode << ": " << b << "\n" << d;
  }
}

TEST(VerticalWriting, PositionedBoxesInVerticalBoxesKeepTheirSize) {
  // An absolute box 30 x 40 at left 20, top 10 of a vertical box keeps its width and height;
  // one without offsets stands at its static place after "dd ", against the side of its line
  // that comes first (the right in vertical-rl, the left in vertical-lr), as a browser puts it.
  struct TCase {
    const char* Mode;
    const char* Static;
  } cases[] = {
      {"vertical-rl", "span#c 2.50 15.00 10.00 10.00"},
      {"vertical-lr", "span#c 12.50 15.00 10.00 10.00"},
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("p{margin:0}#v{height:100px;position:relative;writing-mode:") + c.Mode +
                                    "}#a{position:absolute;top:10px;left:20px;width:30px;height:40px}"
                                    "#c{position:absolute;width:10px;height:10px}",
                                "<div id=v><p id=p1>aaaa</p><div id=a></div><p id=p3>dd <span id=c></span>ee</p></div>"));
    EXPECT_EQ(Line(d, "div#a"), "div#a 20.00 10.00 30.00 40.00") << c.Mode << "\n" << d;
    EXPECT_EQ(Line(d, "span#c"), c.Static) << c.Mode << "\n" << d;
  }
}

TEST(VerticalWriting, BaselineItemsStandAtTheStartOfTheirFlexLine) {
  // Flex lines leave items aligned on their baselines where the line starts them, across the
  // line as flex-start does: at the top of a horizontal line, at the right of a vertical-rl one,
  // at the left of a vertical-lr one (a thin item beside a thick one in a 200 px square).
  struct TCase {
    const char* Mode;
    const char* Thin;
  } cases[] = {
      {"horizontal-tb", "div#t 30.00 0.00 10.00 12.50"},
      {"vertical-rl", "div#t 187.50 20.00 12.50 10.00"},
      {"vertical-lr", "div#t 0.00 20.00 12.50 10.00"},
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("#f{display:flex;align-items:baseline;width:200px;height:200px;"
                                            "writing-mode:") + c.Mode + "}#w{width:30px;height:20px}",
                                "<div id=f><div id=w>ab</div><div id=t>cd</div></div>"));
    EXPECT_EQ(Line(d, "div#t"), c.Thin) << c.Mode << "\n" << d;
  }
}

TEST(VerticalWriting, AVerticalRlPageStandsAtTheRightOfTheView) {
  // Two paragraphs a line each: the page is 25 px wide and stands against the right edge of the
  // 400 x 300 view, its blocks as long as the view is tall (less the body's margins). The body's
  // writing mode under a horizontal root counts as the page's. vertical-lr starts at the left;
  // content wider than the view stays at the left, where scrolling reaches all of it.
  struct TCase {
    const char* Css;
    const char* Html;
    const char* Body;
    const char* A;
  } cases[] = {
      {"html{writing-mode:vertical-rl}", "html 375.00 0.00 25.00 300.00", "body 375.00 0.00 25.00 300.00",
       "p#a 387.50 0.00 12.50 300.00"},
      {"body{writing-mode:vertical-rl}", "html 375.00 0.00 25.00 300.00", "body 375.00 0.00 25.00 300.00",
       "p#a 387.50 0.00 12.50 300.00"},
      {"html{writing-mode:vertical-rl}body{margin:8px}", "html 359.00 0.00 41.00 300.00",
       "body 367.00 8.00 25.00 284.00", "p#a 379.50 8.00 12.50 284.00"},
      {"html{writing-mode:vertical-lr}", "html 0.00 0.00 25.00 300.00", "body 0.00 0.00 25.00 300.00",
       "p#a 0.00 0.00 12.50 300.00"},
      {"html{writing-mode:vertical-rl}p{width:300px}", "html 0.00 0.00 600.00 300.00",
       "body 0.00 0.00 600.00 300.00", "p#a 300.00 0.00 300.00 300.00"},
  };
  for (const TCase& c : cases) {
    std::string d = Layout(Page(std::string("p{margin:0}") + c.Css, "<p id=a>aaaa bbbb</p><p id=b>cccc</p>"));
    EXPECT_EQ(Line(d, "html"), c.Html) << c.Css << "\n" << d;
    EXPECT_EQ(Line(d, "body"), c.Body) << c.Css << "\n" << d;
    EXPECT_EQ(Line(d, "p#a"), c.A) << c.Css << "\n" << d;
  }
}

// ---- Formatting contexts beside floats ---------------------------------------------------

TEST(FloatsBeside, OwnFormattingContextsNarrowOrMoveBelow) {
  // Floats: 100 x 60 on the left, 50 x 30 on the right of a 400 px container. A box of its own
  // formatting context takes the room between them; one too wide for it moves down to where
  // the room suffices (the right float ends at 30), or below every float; a plain block
  // overlaps the floats.
  std::string d = Layout(Page("#c>.l{float:left;width:100px;height:60px}#c>.r{float:right;width:50px;height:30px}"
                              "#c{width:400px}#c>div{height:10px}",
                              "<div id=c><div class=l></div><div class=r></div>"
                              "<div id=a style='overflow:hidden'></div>"
                              "<div id=b style='overflow:hidden;width:290px'></div>"
                              "<div id=t style='display:table;width:100%'></div>"
                              "<div id=p></div></div>"));
  EXPECT_EQ(Line(d, "div#a"), "div#a 100.00 0.00 250.00 10.00") << d;
  EXPECT_EQ(Line(d, "div#b"), "div#b 100.00 30.00 290.00 10.00") << d;
  EXPECT_EQ(Line(d, "div#t"), "div#t 0.00 60.00 400.00 10.00") << d;
  EXPECT_EQ(Line(d, "div#p"), "div#p 0.00 70.00 400.00 10.00") << d;
}

// ---- Hostile values ------------------------------------------------------------------------

TEST(LayoutModes, HostileSizesStayFiniteAndBounded) {
  // Huge and non-finite lengths in vertical boxes and tab stops, deep vertical nesting and many
  // floats beside a box too wide for the room: the layout ends and every box is finite.
  std::string floats;
  for (int i = 0; i < 3000; ++i) floats += "<i style='float:left;width:1px;height:" + std::to_string(1 + i % 7) + "px'></i>";
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += "<div style='writing-mode:vertical-rl'>";
  nested += "deep";
  for (int i = 0; i < 300; ++i) nested += "</div>";
  std::string d = Layout(Page("pre{tab-stops:right 1e30px decimal -1e30px center 1e39px}",
                              "<div style='writing-mode:vertical-rl;height:1e30px;width:1e39px'>a b c</div>"
                              "<div style='writing-mode:vertical-lr;height:-5px'>a b</div>"
                              "<pre>a\tb\t1.5\tc</pre>" + nested +
                              "<div style='width:400px'>" + floats +
                              "<div style='overflow:hidden;width:399.5px;height:3px'></div></div>"));
  EXPECT_EQ(d.find("nan"), std::string::npos);
  EXPECT_EQ(d.find("inf"), std::string::npos);
  EXPECT_NE(d.find("\"deep\""), std::string::npos);
}

TEST(LayoutModes, NestedVerticalBoxesBesideHugeFloatsEnd) {
  // Forty nested vertical boxes, every other one of its own formatting context with a huge
  // padding, each holding a float far longer than its lines: the boxes that do not fit beside
  // the floats are laid out again below them, and that work must not double at every level.
  std::string body;
  const int depth = 40;
  for (int i = 0; i < depth; ++i)
    body += std::string("<div") + (i % 2 ? " class=o" : "") + "><div class=f></div><div class=g></div>x ";
  body += "y";
  for (int i = 0; i < depth; ++i) body += "</div>";
  std::string d = Layout(Page(".f{float:left;width:1e30px;height:1e30px}.g{float:right;width:-5px;height:NaNpx}"
                              ".o{overflow:hidden;padding:1e20px}#v{writing-mode:vertical-rl;height:1e38px}",
                              "<div id=v>" + body + "</div>"));
  EXPECT_EQ(d.find("nan"), std::string::npos);
  EXPECT_EQ(d.find("inf"), std::string::npos);
  EXPECT_NE(d.find("\"y\""), std::string::npos);
}

TEST(LayoutModes, DeeplyNestedVerticalBoxesKeepTheirLinesAndFloats) {
  // Two hundred nested vertical-rl boxes under one of a given length, each with a float and a
  // word: every box's lines are 2 px shorter than its container's (its top padding lies along
  // them), and every box is as wide as the columns inside it, measured once for the outermost
  // box. Each level's box, float and word stand where their own lines put them.
  const int depth = 200;
  std::string body = "<div id=v>";
  for (int i = 0; i < depth; ++i) body += "<div class=n><i></i>x ";
  for (int i = 0; i < 40; ++i) body += "aaaa ";
  for (int i = 0; i < depth; ++i) body += "</div>";
  body += "</div>";
  const std::string d = Layout(Page("#v{writing-mode:vertical-rl;height:1000px}.n{padding-left:2px}"
                                    "i{float:left;width:10px;height:10px}",
                                    body));
  std::vector<std::string> boxes, floats, words;
  size_t pos = 0;
  while (pos < d.size()) {
    size_t end = d.find('\n', pos);
    if (end == std::string::npos) end = d.size();
    const std::string l = d.substr(pos, end - pos);
    const size_t s = l.find_first_not_of(' ');
    if (s != std::string::npos) {
      const std::string t = l.substr(s);
      if (t.rfind("div ", 0) == 0) boxes.push_back(t);
      if (t.rfind("i ", 0) == 0) floats.push_back(t);
      if (t.rfind("#text ", 0) == 0) words.push_back(t);
    }
    pos = end + 1;
  }
  ASSERT_EQ(boxes.size(), size_t(depth));
  ASSERT_EQ(floats.size(), size_t(depth));
  // One "x" per level, the innermost one starting the last box's two lines of words.
  ASSERT_EQ(words.size(), size_t(depth + 1));
  auto fixed = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::string(buf);
  };
  for (int k = 0; k < depth; ++k) {
    // Level k: one column for each box from it inward, one more for the second line of words.
    const double w = 12.5 * (depth + 1 - k), top = 2.0 * k;
    ASSERT_EQ(boxes[size_t(k)], "div 0.00 " + fixed(top) + " " + fixed(w) + " " + fixed(1000 - top)) << k;
    ASSERT_EQ(floats[size_t(k)], "i " + fixed(w - 10) + " " + fixed(top + 2) + " 10.00 10.00") << k;
    if (k + 1 < depth) {
      ASSERT_EQ(words[size_t(k)], "#text " + fixed(w - 12.5) + " " + fixed(top + 12) + " 12.50 5.00 \"x\"") << k;
    }
  }
  // The innermost box's lines are 600 px long: its words take two of them, inside the box.
  EXPECT_EQ(words[size_t(depth - 1)].rfind("#text 12.50 410.00 12.50 ", 0), 0u) << words[size_t(depth - 1)];
  EXPECT_EQ(words[size_t(depth)].rfind("#text 0.00 400.00 12.50 ", 0), 0u) << words[size_t(depth)];
}

}  // namespace
