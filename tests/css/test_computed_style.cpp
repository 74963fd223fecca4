// The computed style record: life cycle, inheritance, colours and font families, the applied
// eager values, counters, the snapshot of last values and change detection.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "css/css_background_values.h"
#include "css/css_computed_style.h"
#include "css/css_keyframes.h"
#include "css/css_parser.h"
#include "css/css_rules.h"
#include "css/css_style_getters.h"
#include "css/css_transforms.h"
#include "styled_tree_fixture.h"

namespace qv {
namespace {

using test::TStyledTree;

std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

// A fresh style has zoom 1, no properties and the family Arial. The test then dirties fields and
// checks which of them Reset and Inherit touch.
TEST(StyleRecord, CreateResetInherit) {
  TStyledHTMLNode n(u"div");
  n.CreateStyle();
  TBaseElementStyle& s = *n.FStyle;
  EXPECT_EQ(s.Zoom, 1);
  EXPECT_TRUE(s.PropertySet.Empty());
  EXPECT_EQ(U8(s.FontFamily()), "Arial");

  s.Zoom = 3;
  s.CalculatedOpacity = 0.5f;
  s.CurrentPC.Include(pcHover);
  s.FLastProps.resize(2);
  // Reset(false) clears the computed fields but keeps the pseudo-class state and the snapshot of
  // last values, which change detection needs after a recomputation. Reset(true) drops the
  // snapshot as well.
  s.Reset(false);
  EXPECT_EQ(s.Zoom, 1);
  EXPECT_EQ(s.CalculatedOpacity, 0);
  EXPECT_TRUE(s.CurrentPC.Contains(pcHover));
  EXPECT_EQ(s.FLastProps.size(), 2u);
  s.Reset(true);
  EXPECT_TRUE(s.FLastProps.empty());

  TBaseElementStyle parent;
  parent.Zoom = 1;
  // Zoom is set to 2 beforehand so that an unwanted copy of the parent's 1 would show. With 1.5 in
  // the parent the copy does take place.
  s.Zoom = 2;
  s.Inherit(parent);
  EXPECT_EQ(s.Zoom, 2);  // a parent zoom of exactly 1 is not copied
  parent.Zoom = 1.5f;
  parent.WhiteSpace = wsPre;
  parent.CalculatedDirection = cdRTL;
  parent.CalculatedTextStyle.Include(hfsBold);
  s.Inherit(parent);
  EXPECT_EQ(s.Zoom, 1.5f);
  EXPECT_EQ(s.WhiteSpace, wsPre);
  EXPECT_TRUE(s.CalculatedTextStyle.Contains(hfsBold));

  // A quirks-mode table starts from its own white-space and text style.
  TStyledHTMLNode table(u"table");
  table.CreateStyle();
  table.FStyle->Inherit(parent);
  EXPECT_EQ(table.FStyle->WhiteSpace, wsNormal);
  EXPECT_TRUE(table.FStyle->CalculatedTextStyle.Empty());
  EXPECT_EQ(table.FStyle->CalculatedDirection, cdRTL);
}

// An unquoted name of several words is kept whole up to the first comma, and quotes are removed
// from a quoted one. An element without a declaration takes the family of its parent, and Arial if
// there is none up the tree.
TEST(StyleRecord, FontFamily) {
  struct {
    const char16_t* Css;
    const char* Expected;
  } cases[] = {
      {u"#x{font-family:Times New Roman, serif}", "Times New Roman"},
      {u"#x{font-family:'Open Sans', Arial}", "Open Sans"},
      // The font shorthand keeps the family list whole: the first family is the one used.
      {u"#x{font:bold 12px/1.5 Georgia, serif}", "Georgia"},
      {u"#x{font:italic 10pt Times New Roman, serif}", "Times New Roman"},
      {u"#x{font:12px 'Open Sans', Arial}", "Open Sans"},
      {u"div{font-family:Verdana} #x{font-family:inherit}", "Arial"},
      {u"div{font-family:Verdana}", "Verdana"},
      {u"p{color:red}", "Arial"},
  };
  for (auto& c : cases) {
    TStyledTree t(u"<div><p id=x>a</p></div>", c.Css);
    EXPECT_EQ(U8(t.Style(u"x").FontFamily()), c.Expected) << U8(c.Css);
  }
}

TEST(StyleRecord, ColoursInheritAndDefaults) {
  TStyledTree t(u"<div id=d><p id=p>a</p><p id=q>b</p></div>",
                u"#d{color:red;width:50px;background-color:blue} #q{color:inherit;width:inherit}");
  uint32_t c = 0;
  // color inherits, width and background-color do not.
  EXPECT_FALSE(t.Style(u"p").GetColorProp(cspColor, c, false, false));
  // The third argument lets the search climb to the ancestors. With false only the element itself
  // is asked, so the same call above finds nothing.
  EXPECT_TRUE(t.Style(u"p").GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFFFF0000u);
  EXPECT_EQ(t.Style(u"p").FindProp(cspWidth, false), nullptr);
  // FindProp climbs whenever it is told to, even for a property that does not inherit by itself.
  // The caller has to decide whether that is wanted.
  EXPECT_NE(t.Style(u"p").FindProp(cspWidth, true), nullptr);
  EXPECT_FALSE(t.Style(u"p").GetColorProp(cspBackgroundColor, c, false, false));
  // "inherit" reaches the parent even without AInherit.
  c = 0;
  // c is cleared first, so the red checked next must come from this call and not from the earlier
  // one.
  EXPECT_TRUE(t.Style(u"q").GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFFFF0000u);
  // Nothing up the tree: the element's default colour, but no background colour.
  TStyledTree e(u"<p id=x>a</p>");
  // The text colour falls back to opaque black and reports success, while the background reports
  // failure, so a caller can tell that there is nothing to paint.
  EXPECT_TRUE(e.Style(u"x").GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFF000000u);
  EXPECT_FALSE(e.Style(u"x").GetColorProp(cspBackgroundColor, c, true, false));
}

// One declaration and the test of its effect. Check takes the style by non-const reference because
// the readers it calls are not limited to const access.
struct TApplyCase {
  const char16_t* Css;  // declarations of #x; its parent #p is bold italic underlined
  std::function<bool(TBaseElementStyle&)> Check;
  const char* What;
};

// The parent is given values unlike the initial ones, so inheritance is visible:
// "word-wrap:normal" leaves the inherited break-all, and "position:inherit" gives absolute.
TEST(ApplyValues, EagerFields) {
  // Numbers are forced into range, not refused: z-index stops at 100000000 upwards and at the
  // smallest int32 downwards. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  const TApplyCase cases[] = {
      {u"position:sticky", [](auto& s) { return s.FPosition == epStatic; }, "sticky is static"},
      {u"position:inherit", [](auto& s) { return s.FPosition == epAbsolute; }, "position inherit"},
      {u"z-index:200000000", [](auto& s) { return s.ZIndex == 100000000; }, "z-index limit"},
      {u"z-index:2.5", [](auto& s) { return s.ZIndex == 2; }, "z-index halves to even"},
      {u"z-index:3.5", [](auto& s) { return s.ZIndex == 4; }, "z-index 3.5"},
      {u"z-index:-1e30", [](auto& s) { return s.ZIndex == std::numeric_limits<int32_t>::min(); },
       "z-index saturates"},
      {u"zoom:150%", [](auto& s) { return s.Zoom == 1.5f; }, "zoom percent"},
      {u"zoom:2", [](auto& s) { return s.Zoom == 2; }, "zoom number"},
      {u"font-style:oblique", [](auto& s) { return !s.CalculatedTextStyle.Contains(hfsItalic); },
       "oblique removes italic"},
      {u"text-decoration:none",
       [](auto& s) {
         // Only the decoration is removed. The inherited bold sits in the same set of text styles
         // and has to survive.
         return !s.CalculatedTextStyle.Contains(hfsUnderline) && s.CalculatedTextStyle.Contains(hfsBold);
       },
       "text-decoration none"},
      {u"text-decoration-line:overline",
       [](auto& s) { return s.CalculatedTextStyle.Contains(hfsUnderline); }, "overline keeps"},
      {u"text-decoration:line-through",
       [](auto& s) {
         // The line is added to the set, so the underline of the parent is still there beside it.
         return s.CalculatedTextStyle.Contains(hfsStrikeOut) && s.CalculatedTextStyle.Contains(hfsUnderline);
       },
       "line-through adds to the inherited underline"},
      {u"font-weight:normal",
       [](auto& s) { return !s.CalculatedTextStyle.Contains(hfsBold); }, "weight normal"},
      {u"font-weight:200", [](auto& s) { return s.CalculatedTextStyle.Contains(hfsUltraLight); },
       "weight 200"},
      {u"word-wrap:break-word", [](auto& s) { return s.CalculatedWordBreak == wbBreakWord; }, "word-wrap"},
      {u"word-wrap:normal", [](auto& s) { return s.CalculatedWordBreak == wbBreakAll; }, "word-wrap normal"},
      {u"hyphens:auto", [](auto& s) { return s.CalculatedWordBreak == wbHyphens; }, "hyphens"},
      {u"clear:both", [](auto& s) { return s.Clear == 3; }, "clear both"},
      {u"clear:none", [](auto& s) { return s.Clear == 0; }, "clear none"},
      {u"display:inherit", [](auto& s) { return s.FDisplay == dsBlock; }, "display inherit"},
      {u"white-space:pre-line", [](auto& s) { return s.WhiteSpace == wsPreLine; }, "white-space"},
      {u"visibility:hidden", [](auto& s) { return s.Visibility == cvHidden; }, "visibility"},
      {u"background-size:cover", [](auto& s) { return s.Background().Size == bsCover; }, "cover"},
      {u"background-size:50% auto",
       [](auto& s) {
         // Explicit sizes leave Size at bsAuto. The 50 is found in SizeWidth, and the auto height
         // is a state of SizeHeight, not a number.
         auto& b = s.Background();
         return b.Size == bsAuto && b.SizeWidth.FValue == 50 && b.SizeHeight.GetAuto();
       },
       "background-size"},
      {u"animation:spin 2s linear infinite",
       [](auto& s) {
         // The pointer is tested first because a shorthand without a duration creates no
         // animation. Times are in milliseconds, so 2s is 2000, and infinite is stored as -1. The
         // shorthand holds durations to 100000, whereas animation-duration goes up to the int32
         // maximum.
         auto* a = s.Animation.get();
         return a && U8(a->Name) == "spin" && a->Duration == 2000 && a->Timing == tmLinear &&
                a->Iterations == -1 && a->Delay == 0 && a->Active;
       },
       "animation shorthand"},
      {u"animation:spin 200s",
       [](auto& s) { return s.Animation && s.Animation->Duration == 100000; }, "animation limit"},
      {u"animation:spin linear", [](auto& s) { return !s.Animation; }, "no duration, no animation"},
      {u"animation-duration:0.5s",
       [](auto& s) { return s.Animation && s.Animation->Duration == 500 && s.Animation->Iterations == 1; },
       "animation-duration"},
      {u"animation-duration:3e9s",
       [](auto& s) { return s.Animation && s.Animation->Duration == std::numeric_limits<int32_t>::max(); },
       "animation-duration saturates"},
  };
  for (const auto& c : cases) {
    TStyledTree t(u"<div id=p><span id=x>a</span></div>",
                  u"#p{position:absolute;display:block;font-weight:bold;font-style:italic;"
                  u"text-decoration:underline;word-break:break-all} #x{" +
                      String(c.Css) + u"}");
    EXPECT_TRUE(c.Check(t.Style(u"x"))) << c.What;
  }
}

// Shorthands as a document writes them reach the style's readers through their longhands.
TEST(ApplyValues, ShorthandsReachTheReaders) {
  // The list cases also ask HasProp, because the type alone would not show whether the declaration
  // was kept or the reader fell back to the same value.
  const TApplyCase cases[] = {
      {u"list-style-type:disc", [](auto& s) { return ListStyleType(s) == lstDisk && s.HasProp(cspListStyleType); },
       "disc"},
      {u"list-style-type:disk", [](auto& s) { return ListStyleType(s) == lstDisk && s.HasProp(cspListStyleType); },
       "disk"},
      {u"list-style:square; list-style-type:disc", [](auto& s) { return ListStyleType(s) == lstDisk; },
       "disc overrides square"},
      {u"list-style:inside disc", [](auto& s) { return ListStyleType(s) == lstDisk && s.HasProp(cspListStyleType); },
       "list-style disc"},
      {u"outline:thick dotted red",
       [](auto& s) {
         // thick as the length decoder reads outline-width: thick
         return OutlineStyle(s) == lsDotted && OutlineColor(s) == 0xFFFF0000u && OutlineWidthPx(s) == 3;
       },
       "outline in any order"},
      {u"background-position:bottom 10px",
       [](auto& s) {
         // "bottom" can only be vertical, so it becomes 100% of Y, and the 10px left over goes to
         // X although it was written second.
         const TElementBackground& b = s.Background();
         return b.PositionY.FMUnit == muPercent && b.PositionY.FValue == 100 &&
                b.PositionX.FMUnit == muPX && b.PositionX.FValue == 10;
       },
       "vertical keyword first"},
      {u"border-radius:4px 8px / 6px",
       [](auto& s) {
         // The values before the slash are horizontal radii, 4 for the top left corner and 8 for
         // the top right. The single 6 after it serves as the vertical radius of both.
         TMeasure rx, ry, rx2, ry2;
         BorderTopLeftRadius(s, rx, ry);
         BorderTopRightRadius(s, rx2, ry2);
         return rx.Px() == 4 && ry.Px() == 6 && rx2.Px() == 8 && ry2.Px() == 6;
       },
       "elliptic corners"},
  };
  for (const auto& c : cases) {
    TStyledTree t(u"<ul id=p><li id=x>a</li></ul>", u"#x{" + String(c.Css) + u"}");
    EXPECT_TRUE(c.Check(t.Style(u"x"))) << c.What;
  }
}

// Values as the cascade hands them over, read and compiled from one declaration.
void ApplyDeclaration(TBaseElementStyle& S, const String& Decl) {
  TCSSParser P(u"*{" + Decl + u"}");
  ASSERT_TRUE(P.NextSection());
  // The text must give exactly one value, so a shorthand that the parser splits into several
  // longhands cannot be passed here.
  ASSERT_EQ(P.Section->Values.size(), 1u);
  TCSSValue v = P.Section->Values[0];
  ASSERT_TRUE(CompileValue(v, P.Section.get()));
  TCSSTokenSequence ts;
  // The sequence is set up after compiling, so that it starts on the compiled tokens. It is given
  // the address of v.Tokens, so v has to live until ApplyValue returns.
  ts.Init(&v.Tokens);
  S.ApplyValue(v, ts);
}

TEST(ApplyValues, BackgroundPositionKeywordOrder) {
  TStyledHTMLNode n(u"div");
  n.CreateStyle();
  TElementBackground& b = n.FStyle->Background();
  ApplyDeclaration(*n.FStyle, u"background-position:bottom 10px");
  EXPECT_EQ(b.PositionY.FValue, 100);
  EXPECT_EQ(b.PositionY.FMUnit, muPercent);
  EXPECT_EQ(b.PositionX.FValue, 10);
  // The second declaration replaces both axes along with their units: Y was 100 percent and
  // becomes 20 pixels.
  ApplyDeclaration(*n.FStyle, u"background-position:10px 20px");
  EXPECT_EQ(b.PositionX.FValue, 10);
  EXPECT_EQ(b.PositionY.FValue, 20);
  EXPECT_EQ(b.PositionY.FMUnit, muPX);
  // A one-character property name is no property to apply.
  TCSSValue v;
  // The record and the token are valid for z-index and would give 5. ZIndex stays 0 because of the
  // short name alone.
  v.Name = u"x";
  v.PropRec = CSSPropertyRegistry().Find(u"z-index");
  TCSSTokens toks(1);
  toks[0].CType = ctNumber;
  toks[0].SetAsFloat(5);
  TCSSTokenSequence ts;
  ts.Init(&toks);
  n.FStyle->ApplyValue(v, ts);
  EXPECT_EQ(n.FStyle->ZIndex, 0);
}

// Values are applied from light to heavy, each changing the result of the one before. For x the p
// rule underlines, the first .c rule removes the line and the later .c rule of equal weight brings
// it back. The id rule of y concerns another property and leaves that outcome alone.
TEST(ApplyValues, HeavierValueIsAppliedLast) {
  TStyledTree t(u"<p id=x class=c>a</p><p id=y class=c>b</p>",
                u"p{text-decoration:underline} .c{text-decoration:none} #y{font-style:italic}"
                u" .c{text-decoration-line:underline}");
  EXPECT_TRUE(t.Style(u"x").CalculatedTextStyle.Contains(hfsUnderline));
  EXPECT_TRUE(t.Style(u"y").CalculatedTextStyle.Contains(hfsItalic));
  EXPECT_TRUE(t.Style(u"y").CalculatedTextStyle.Contains(hfsUnderline));
}

// The attribute holds a quote, a bracket and a semicolon, and the whole text has to come back as
// the image name. None of these characters may end the URL and turn the rest into a declaration.
TEST(ApplyValues, BackgroundImageTakesSheetURL) {
  TStyledTree t(u"<div id=x background='x.png\");color:red;(\"'>a</div>");
  EXPECT_EQ(U8(t.Style(u"x").Background().Image), "x.png\");color:red;(\"");
}

TEST(ApplyValues, TransitionDuration) {
  TStyledTree t(u"<p id=x>a</p>", u"#x{transition:opacity 1s, color 2s; transition-duration:0.3s}");
  auto& s = t.Style(u"x");
  ASSERT_TRUE(s.Transitions);
  ASSERT_EQ(s.Transitions->Count(), 2);
  // A single duration applies to every transition in the list, so 1s and 2s both become 300
  // milliseconds.
  for (int32_t i = 0; i < 2; ++i)
    EXPECT_EQ(static_cast<TCSSTransition*>(s.Transitions->Objects(i))->Duration, 300);
}

// The item counter starts at 5 and is raised by b, c and e, which gives 8. Both b and c also have
// a later counter-increment declaration, so each declaration takes effect and not just the last.
TEST(Counters, ResetAndIncrement) {
  TStyledTree t(u"<div id=d><p id=a>1</p><p id=b>2</p><p id=c>3</p></div><p id=e>x</p>",
                u"#d{counter-reset:item 5 other 2} #b,#c{counter-increment:item} #e{counter-increment:item}"
                u" #a{counter-reset:big 3000000000} #c{counter-increment:big} #b{counter-increment:none-such}");
  // Returns -1 for a counter that the element does not have, which none of the expected values can
  // be mistaken for.
  auto counter = [&](const char16_t* id, const char16_t* name) -> int64_t {
    for (auto& c : t.Get(id)->Counters)
      if (c.Name == name) return c.Value;
    return -1;
  };
  // b and c increment the counter of their parent, e the one of its preceding sibling.
  EXPECT_EQ(counter(u"d", u"item"), 8);
  EXPECT_EQ(counter(u"d", u"other"), -1);  // only the first name is reset
  EXPECT_TRUE(t.Get(u"d")->Flags.Contains(efHasCounters));
  // 3000000000 does not fit an int32 and is held at 2147483647.
  EXPECT_EQ(counter(u"a", u"big"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(t.Get(u"e")->Counters.size(), 0u);
  // Incrementing a name that was not reset anywhere creates no counter on the element.
  EXPECT_EQ(t.Get(u"b")->Counters.size(), 0u);
}

// The snapshot stores plain numbers and colours, so percentages have to be resolved when it is
// taken. Without a container the 10% margin is stored as 0, and the property still gets its entry.
TEST(Snapshot, SaveLastPropsWithoutContainer) {
  TStyledTree t(u"<p id=x>a</p>", u"#x{margin-left:10%;width:25%;color:red;opacity:0.5}");
  TBaseElementStyle& s = t.Style(u"x");
  TStyledHTMLNode* x = t.Get(u"x");
  x->InnerWidth = 200;
  x->Container = nullptr;  // a detached element has no container to take percentages of
  s.SaveLastProps();
  ASSERT_EQ(s.FLastProps.size(), s.FProps.size());
  // Starts at -1 so that the 0 expected for the margin must have been written by the call.
  float v = -1;
  ASSERT_TRUE(s.GetLastNumberProp(cspMarginLeft, v, false));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(s.GetLastNumberProp(cspOpacity, v, false));
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_EQ(s.GetLastColorProp(cspColor, false), 0xFFFF0000u);
  s.SetLastPropValue(u"opacity", rtl::Variant(0.25));
  ASSERT_TRUE(s.GetLastNumberProp(cspOpacity, v, false));
  EXPECT_FLOAT_EQ(v, 0.25f);
  // A name that is not a known property has to be ignored without harm.
  s.SetLastPropValue(u"no-such-property", rtl::Variant(1.0));

  TStyledTree e(u"<div><p id=x>a</p></div>");
  // No snapshot was taken here. With inheritance the search ends at the default black, and without
  // it the answer is 0, which is no colour at all.
  EXPECT_EQ(e.Style(u"x").GetLastColorProp(cspColor, true), 0xFF000000u);
  EXPECT_EQ(e.Style(u"x").GetLastColorProp(cspColor, false), 0u);
}

// Two declaration lists for the same element and what going from the first to the second must
// report. Result is the return value, while Recalc and Repaint are the two output flags.
struct TChangeCase {
  const char16_t* Before;
  const char16_t* After;
  bool Result, Recalc, Repaint;
};

// Lengths have a tolerance: 10px to 10.0005px is no change, 10.01px is one. Colour and opacity ask
// for a repaint only, while size and display ask for a new layout and a repaint with it. A
// property that disappears counts like one that changes.
TEST(ChangeDetection, RelayoutOrRepaint) {
  const TChangeCase cases[] = {
      {u"", u"", false, false, false},
      {u"width:10px", u"width:10px", false, false, false},
      {u"width:10px", u"width:10.0005px", false, false, false},
      {u"width:10px", u"width:10.01px", true, true, true},
      {u"color:red", u"color:blue", true, false, true},
      {u"color:red;width:5px", u"width:5px", true, false, true},
      {u"color:red;width:5px", u"color:red", true, true, true},
      {u"opacity:0.5", u"opacity:0.5", false, false, false},
      {u"opacity:0.5", u"opacity:0.7", true, false, true},
      {u"display:block", u"display:inline", true, true, true},
      {u"width:var(--a)", u"width:var(--b)", true, true, true},
      {u"width:var(--a)", u"width:var(--a)", false, false, false},
      {u"box-shadow:1px 1px red", u"box-shadow:1px 1px red", true, false, true},  // another value
      {u"color:red", u"", true, false, true},
      {u"width:5px", u"", true, true, true},
  };
  for (const auto& c : cases) {
    TStyledTree t(u"<div><p id=x>a</p></div>", String(u"#x{") + c.Before + u"}");
    TStyledHTMLNode* x = t.Get(u"x");
    // Has to come before the sheet is replaced, because Compute rebuilds the current properties
    // and the old values would be lost for the comparison.
    x->FStyle->SaveLastProps();
    t.Sheet.Clear();
    t.Sheet.Parse(String(u"#x{") + c.After + u"}");
    t.Compute();
    // StyleChanged reports through these two, and they start false so that the cases without a
    // change can check that they stay so.
    bool recalc = false, repaint = false;
    EXPECT_EQ(x->FStyle->StyleChanged(recalc, repaint), c.Result) << U8(c.Before) << " -> " << U8(c.After);
    EXPECT_EQ(recalc, c.Recalc) << U8(c.Before) << " -> " << U8(c.After);
    EXPECT_EQ(repaint, c.Repaint) << U8(c.Before) << " -> " << U8(c.After);
  }
}

TEST(Lookup, TransitionsAndDeleteProps) {
  TStyledTree t(u"<p id=x>a</p>", u"#x{opacity:0.5;transition:opacity 1s;width:10px;width:20px !important}");
  TBaseElementStyle& s = t.Style(u"x");
  float v = 0;
  ASSERT_TRUE(s.GetNumberProp(cspOpacity, v, false, true));
  EXPECT_FLOAT_EQ(v, 0.5f);
  TCSSTransition* tr = s.FindTransition(cspOpacity);
  ASSERT_NE(tr, nullptr);
  tr->Running = true;
  tr->CurrentValue = 0.75f;
  // With the last argument true a running transition supplies its momentary 0.75. Before Running
  // was set, the same call gave the declared 0.5, and with false it still does.
  ASSERT_TRUE(s.GetNumberProp(cspOpacity, v, false, true));
  EXPECT_FLOAT_EQ(v, 0.75f);
  ASSERT_TRUE(s.GetNumberProp(cspOpacity, v, false, false));
  EXPECT_FLOAT_EQ(v, 0.5f);

  TMeasure m;
  EXPECT_FALSE(s.GetMeasureProp(cspHeight, m, nullptr, false, false));
  // A property that is missing returns false and leaves the measure marked as initial, so a caller
  // can tell it from a length of 0.
  EXPECT_TRUE(m.Flags == TMeasureFlags{mfInitial});
  ASSERT_TRUE(s.GetMeasureProp(cspWidth, m, nullptr, false, false));
  EXPECT_EQ(m.FValue, 20);

  // A second entry of a property (added in append mode) goes together with the first.
  s.FProps.push_back(s.FindOwnProp(cspWidth));
  s.DeleteProps(TCSSproperties{cspWidth});
  EXPECT_EQ(s.FindOwnProp(cspWidth), nullptr);
  // Checked apart from FindOwnProp, because the list of properties and the record of which are
  // present must agree after a deletion.
  EXPECT_FALSE(s.HasProp(cspWidth));
  EXPECT_TRUE(s.HasProp(cspOpacity));
}

TEST(Lookup, LengthsOfTheStyle) {
  TStyledTree t(u"<html><body><div id=c><p id=x>a</p></div></body></html>",
                u"html{font-size:20px} div,p{display:block} #x{width:2rem;margin-left:10%;padding-top:1.5em}");
  TBaseElementStyle& x = t.Style(u"x");
  // 2rem is twice the 20px of the html element, hence 40, whatever the elements in between say.
  TMeasure w = x.Width();
  EXPECT_FLOAT_EQ(w.Px(), 40);  // rem: the html element's font size
  // No layout runs in this test, so the container gets its width by hand: 10% of 300 is 30.
  t.Get(u"c")->InnerWidth = 300;
  EXPECT_FLOAT_EQ(x.GetBoxSidePx(cspMarginLeft), 30);  // percent of the container's width
  EXPECT_FLOAT_EQ(x.GetBoxSidePx(cspPaddingTop), 24);
  t.Get(u"x")->Container = nullptr;
  EXPECT_EQ(x.GetBoxSidePx(cspMarginLeft), 0);  // no container, no percent base
}

TEST(StyleRecord, PseudoClassesPresenceAndScale) {
  TStyledTree t(u"<div id=p><p id=x>a</p><p id=n>b</p><p id=i>c</p></div>",
                u"#n{background-color:none} #i{background-image:url(a.png)} #x{border-top:1px solid}");
  TStyledHTMLNode* x = t.Get(u"x");
  // Returns true when the state really changes and then clears efStyleCalculated on the element
  // and its parent, so that the next Compute restyles them. The repeated call below finds the
  // state already set and returns false.
  EXPECT_TRUE(x->FStyle->ApplyPseudoClass(pcHover, true));
  EXPECT_FALSE(x->Flags.Contains(efStyleCalculated));
  EXPECT_FALSE(t.Get(u"p")->Flags.Contains(efStyleCalculated));
  EXPECT_FALSE(x->FStyle->ApplyPseudoClass(pcHover, true));
  // Matching sees the element's dynamic state.
  t.Sheet.Parse(u"#x:hover{color:red}");
  // Parse added a rule to the sheet, and the element still has its hover state, so recomputing is
  // enough to turn it red.
  t.Compute();
  EXPECT_EQ(rtl::UTF16ToUTF8(t.Value(u"x", cspColor)), "red");
  EXPECT_TRUE(x->FStyle->ApplyPseudoClass(pcHover, false));
  t.Compute();
  EXPECT_EQ(rtl::UTF16ToUTF8(t.Value(u"x", cspColor)), "");
  // "background-color:none" is a declaration but gives nothing to paint, so presence cannot be
  // judged by the property being there.
  EXPECT_FALSE(t.Style(u"n").BackgroundPresent());
  EXPECT_TRUE(t.Style(u"i").BackgroundPresent());
  EXPECT_TRUE(t.Style(u"x").BorderPresent());
  EXPECT_FALSE(t.Style(u"n").BorderPresent());

  // With true the two count as the same although their background declarations differ.
  EXPECT_TRUE(t.Style(u"n").SameAs(t.Style(u"i"), true));
  TStyledTree a(u"<p id=x>a</p><p id=y>b</p>");
  // Only x has a snapshot now, and the comparison must not take that for a difference in style.
  a.Style(u"x").SaveLastProps();
  EXPECT_TRUE(a.Style(u"x").SameAs(a.Style(u"y"), false));
  // Asking y for its background record must not make the two styles differ either, and x has a
  // record too once they have been compared.
  a.Style(u"y").Background();
  EXPECT_TRUE(a.Style(u"x").SameAs(a.Style(u"y"), false));
  EXPECT_NE(a.Style(u"x").FBackground, nullptr);

  struct TScaled : TStyledHTMLNode {
    float ScaleFactor() override { return 1.5f; }
  } scaled;
  scaled.CreateStyle();
  // The edges become 1.5 and 4.5 and come out as 2 and 5. Rounding halves to even, as z-index
  // does, would give 4 for the right edge.
  rtl::TRect r = scaled.FStyle->ScaleRect(rtl::TRect(1, 1, 3, 3));
  EXPECT_EQ(r.Left, 2);
  EXPECT_EQ(r.Right, 5);
}

}  // namespace
}  // namespace qv
