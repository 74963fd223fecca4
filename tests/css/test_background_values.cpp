/*
 * Checks how declared CSS text becomes background, gradient, shadow and border values. The
 * background tests parse a small rule with TCSSParser, hand the tokens of its single value to
 * TElementBackground::Parse and compare the fields. The border tests load the declared values into
 * TBorderStyle, a property list with settable node facts, and ask it for the style, colour and
 * width of a side. Parsed values are reached by pointer in both paths, so the section that owns
 * them has to stay alive while they are used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "css/css_background_values.h"
#include "css/css_parser.h"
#include "css/css_style_property_list.h"
#include "css/css_transforms.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// The rule read from "p{Decls}": its declared values, compiled, in source order.
std::unique_ptr<TCSSSection> ParseRule(const String& Decls) {
  // The parser reads whole rules, so the declarations are wrapped in a dummy one. The section is
  // taken over from the parser because it must outlive p, which ends with this function.
  TCSSParser p(u"p{" + Decls + u"}");
  if (!p.NextSection()) return nullptr;
  return std::unique_ptr<TCSSSection>(p.TakeSection());
}

// Reads the value of "background: Value" into B; Rule keeps the value's tokens alive.
void ParseInto(TElementBackground& B, std::unique_ptr<TCSSSection>& Rule, const String& Value) {
  Rule = ParseRule(u"background:" + Value);
  ASSERT_TRUE(Rule);
  // The shorthand must stay one declared value with all its tokens and not be expanded into
  // longhands. A failed ASSERT leaves only this helper; the calling test runs on with B not
  // parsed.
  ASSERT_EQ(Rule->Values.size(), 1u) << U8(Value);
  TCSSTokenSequence ts;
  // The sequence refers to the tokens inside Rule instead of copying them.
  ts.Init(&Rule->Values[0].Tokens);
  B.Parse(ts);
}

// Value and auto flag are checked apart because they are independent: the first gradient stop can
// be 0 percent and still be flagged auto. Where names the failing table row in the output.
void ExpectMeasure(const TMeasure& M, float Value, TMeasureUnit Unit, bool Auto,
                   const std::string& Where) {
  EXPECT_FLOAT_EQ(M.FValue, Value) << Where;
  EXPECT_EQ(M.FMUnit, Unit) << Where;
  EXPECT_EQ(M.GetAuto(), Auto) << Where;
}

TEST(ElementBackground, KeywordsImageAndPositions) {
  struct TCase {
    const char16_t* Value;
    const char16_t* Image;
    TBackgroundRepeat Repeat;
    TBackgroundOrigin Origin;
    TBackgroundAttachment Attachment;
    TBackgroundSize Size;
  };
  // Percent escapes are decoded in an ordinary URL, so a%20b.png becomes "a b.png", but a data URL
  // is kept as written. Keywords may come in any order around the image, and fields that are not
  // mentioned keep their defaults.
  const TCase cases[] = {
      {u"url(a%20b.png) no-repeat right top", u"a b.png", brNoRepeat, boPaddingBox, baScroll,
       bsAuto},
      {u"url(data:image/png;base64,AA%20) repeat-x", u"data:image/png;base64,AA%20", brRepeatX,
       boPaddingBox, baScroll, bsAuto},
      {u"cover fixed content-box url('x.png')", u"x.png", brRepeat, boContentBox, baFixed,
       bsCover},
      // Functions the background does not keep are skipped whole: what follows still counts.
      {u"image-set(url(i.png) 1x) no-repeat", u"", brNoRepeat, boPaddingBox, baScroll, bsAuto},
      {u"blur(5px) repeat-y", u"", brRepeatY, boPaddingBox, baScroll, bsAuto},
      // Several layers: read in order, the last image and keyword win.
      {u"url(a.png) no-repeat, url(b.png) repeat-x", u"b.png", brRepeatX, boPaddingBox,
       baScroll, bsAuto},
      {u"red rgb(1, 2, 3) #fff url(c.png)", u"c.png", brRepeat, boPaddingBox, baScroll, bsAuto},
  };
  for (const TCase& c : cases) {
    // Declared before the background so that it is destroyed after it, since the value's tokens
    // live here.
    std::unique_ptr<TCSSSection> rule;
    TElementBackground b;
    ParseInto(b, rule, c.Value);
    std::string w = U8(c.Value);
    EXPECT_EQ(U8(b.Image), U8(c.Image)) << w;
    EXPECT_EQ(b.Repeat, c.Repeat) << w;
    EXPECT_EQ(b.Origin, c.Origin) << w;
    EXPECT_EQ(b.Attachment, c.Attachment) << w;
    EXPECT_EQ(b.Size, c.Size) << w;
  }
}

TEST(ElementBackground, Positions) {
  struct TCase {
    const char16_t* Value;
    float X;
    TMeasureUnit XUnit;
    bool XAuto;
    float Y;
    TMeasureUnit YUnit;
    bool YAuto;
  };
  // A side keyword becomes a percentage on its own axis: right is 100 for x, top is 0 for y. A
  // lone "center" sets x only and a lone "middle" sets y only, leaving the other axis auto with no
  // unit. 2.5 px rounds to 2, the even neighbour. The limit expected for 1e30 is itself rounded
  // when stored as a float, to 2147483648.
  const TCase cases[] = {
      {u"url(a.png) no-repeat right top", 100, muPercent, false, 0, muPercent, false},
      {u"10px 20px", 10, muPX, false, 20, muPX, false},
      {u"center", 50, muPercent, false, 0, muNone, true},
      {u"middle", 0, muNone, true, 50, muPercent, false},
      {u"top center", 50, muPercent, false, 0, muPercent, false},
      // Percentages in the shorthand leave the positions alone.
      {u"50% 50%", 0, muNone, true, 0, muNone, true},
      // Bare numbers are whole pixels, halves to even.
      {u"2.5 7", 2, muPX, false, 7, muPX, false},
      // A number far beyond the integer range saturates instead of overflowing.
      {u"1e30 0", 2147483647.0f, muPX, false, 0, muPX, false},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TCSSSection> rule;
    TElementBackground b;
    ParseInto(b, rule, c.Value);
    std::string w = U8(c.Value);
    ExpectMeasure(b.PositionX, c.X, c.XUnit, c.XAuto, w + " x");
    ExpectMeasure(b.PositionY, c.Y, c.YUnit, c.YAuto, w + " y");
  }
}

TEST(ElementBackground, NoneAndPrefixedValues) {
  std::unique_ptr<TCSSSection> rule;
  TElementBackground b;
  // Preset so that the test can tell an image cleared by "none" from one that was never set.
  b.Image = u"old.png";
  // "none" also discards new.png, which was read just before it.
  ParseInto(b, rule, u"url(new.png) none no-repeat");
  EXPECT_EQ(U8(b.Image), "");
  EXPECT_EQ(b.Repeat, brRepeat);  // parsing ended at none

  TElementBackground p;
  p.Image = u"keep.png";
  // Two stops are put in beforehand to show that the prefixed gradient leaves the existing ones
  // alone. The value is given up at that function, so the no-repeat after it has no effect either.
  p.Gradient.Stops.resize(2);
  ParseInto(p, rule, u"-webkit-gradient(linear, 0 0, 0 100%, from(red), to(blue)) no-repeat");
  EXPECT_EQ(U8(p.Image), "keep.png");
  EXPECT_EQ(p.Gradient.Stops.size(), 2u);
  EXPECT_EQ(p.Repeat, brRepeat);
}

// Auto marks a first stop that was given no position. Later stops without one are filled in and
// lose the flag: in a list of three the middle stop gets 50 and the last gets 100, both with Auto
// false.
struct TStopCase {
  float Position;
  TMeasureUnit Unit;
  bool Auto;
  uint32_t Color;
};

// Kind is 0 for linear and 1 for radial. Direction and Angle are compared for linear rows only, so
// their values in radial rows are mere fillers.
struct TGradientCase {
  const char16_t* Value;
  uint8_t Kind;
  TGradientDirection Direction;
  float Angle;
  std::vector<TStopCase> Stops;
};

TEST(ElementBackground, Gradients) {
  // Colours are 0xAARRGGBB, and a colour written without alpha comes out opaque.
  const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, white = 0xFFFFFFFF;
  // With no direction the gradient runs to the bottom at 180 degrees. An explicit angle changes
  // Angle but leaves Direction at gsBottom, so 45deg and "to right top" share 45 degrees and
  // differ in Direction. Corner keywords work in either order and give fixed angles, with negative
  // ones on the left side: top left is -45 and bottom left is -135.
  const TGradientCase cases[] = {
      {u"linear-gradient(red, blue)", 0, gsBottom, 180,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(to right, red, blue)", 0, gsRight, 90,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(45deg, red, blue)", 0, gsBottom, 45,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(red 20%, blue)", 0, gsBottom, 180,
       {{20, muPercent, false, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(red, #fff 30px, blue)", 0, gsBottom, 180,
       {{0, muPercent, true, red}, {30, muPX, false, white}, {100, muPercent, false, blue}}},
      {u"linear-gradient(rgb(255, 0, 0), blue, white)", 0, gsBottom, 180,
       {{0, muPercent, true, red}, {50, muPercent, false, blue}, {100, muPercent, false, white}}},
      // A single stop stays at 0, flagged auto, in percent.
      {u"linear-gradient(red)", 0, gsBottom, 180, {{0, muPercent, true, red}}},
      // "to <side>" points towards that side, as in CSS: "to top" is 0 degrees.
      {u"linear-gradient(to top, red, blue)", 0, gsTop, 0,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(to left, red, blue)", 0, gsLeft, -90,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(to bottom, red, blue)", 0, gsBottom, 180,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(to top left, red, blue)", 0, gsTopLeft, -45,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(to right top, red, blue)", 0, gsTopRight, 45,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(to bottom right, red, blue)", 0, gsBottomRight, 135,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"linear-gradient(to left bottom, red, blue)", 0, gsBottomLeft, -135,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      // Radial: without a shape the first argument is already a stop.
      {u"radial-gradient(circle at 10% 20%, red, blue)", 1, gsBottom, 0,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"radial-gradient(red, blue)", 1, gsBottom, 0,
       {{0, muPercent, true, red}, {100, muPercent, false, blue}}},
      {u"radial-gradient(ellipse farthest-corner, red 10%, blue 90%)", 1, gsBottom, 0,
       {{10, muPercent, false, red}, {90, muPercent, false, blue}}},
  };
  for (const TGradientCase& c : cases) {
    std::unique_ptr<TCSSSection> rule;
    TElementBackground b;
    ParseInto(b, rule, c.Value);
    std::string w = U8(c.Value);
    const TGradient& g = b.Gradient;
    EXPECT_EQ(g.Kind, c.Kind) << w;
    if (c.Kind == 0) {
      EXPECT_EQ(g.Direction, c.Direction) << w;
      EXPECT_FLOAT_EQ(g.Angle, c.Angle) << w;
    }
    // This has to be an ASSERT: with a wrong count the loop below would index past the end of one
    // of the lists.
    ASSERT_EQ(g.Stops.size(), c.Stops.size()) << w;
    for (size_t i = 0; i < c.Stops.size(); ++i) {
      std::string wi = w + " stop " + std::to_string(i);
      ExpectMeasure(g.Stops[i].Position, c.Stops[i].Position, c.Stops[i].Unit, c.Stops[i].Auto,
                    wi);
      EXPECT_EQ(g.Stops[i].Color, c.Stops[i].Color) << wi;
    }
  }
}

TEST(ElementBackground, RadialCentre) {
  struct TCase {
    const char16_t* Value;
    float X, Y;
  };
  // The centre starts at 50 percent on both axes, and a keyword moves only the axis it names. "at
  // left" therefore gives 0 and 50, while "at right bottom" gives 100 and 100.
  const TCase cases[] = {
      {u"radial-gradient(circle at 10% 20%, red, blue)", 10, 20},
      {u"radial-gradient(circle, red, blue)", 50, 50},
      {u"radial-gradient(red, blue)", 50, 50},
      {u"radial-gradient(at left, red, blue)", 0, 50},
      {u"radial-gradient(at right bottom, red, blue)", 100, 100},
      // A single vertical keyword moves the centre vertically.
      {u"radial-gradient(at top, red, blue)", 50, 0},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TCSSSection> rule;
    TElementBackground b;
    ParseInto(b, rule, c.Value);
    std::string w = U8(c.Value);
    ExpectMeasure(b.Gradient.CenterX, c.X, muPercent, false, w + " x");
    ExpectMeasure(b.Gradient.CenterY, c.Y, muPercent, false, w + " y");
  }
}

TEST(ElementBackground, UnreadableStops) {
  // Linear: a stop without a colour ends the whole value.
  std::unique_ptr<TCSSSection> rule;
  TElementBackground l;
  // hsl with only two components yields no colour. The red stop read before it is kept, but the
  // no-repeat after the gradient is never reached.
  ParseInto(l, rule, u"linear-gradient(red, hsl(0, 50%)) no-repeat");
  EXPECT_EQ(l.Repeat, brRepeat);
  ASSERT_EQ(l.Gradient.Stops.size(), 1u);

  // Radial: it ends the stop list only; the value goes on after the gradient.
  TElementBackground r;
  // The readable blue after the bad stop is dropped as well, which leaves red alone. The parser
  // still finds the end of the gradient, so no-repeat counts here.
  ParseInto(r, rule, u"radial-gradient(circle, red, hsl(0, 50%), blue) no-repeat");
  EXPECT_EQ(r.Repeat, brNoRepeat);
  ASSERT_EQ(r.Gradient.Stops.size(), 1u);
  EXPECT_EQ(r.Gradient.Stops[0].Color, 0xFFFF0000u);

  // A new gradient replaces the stops of the one before.
  TElementBackground t;
  // Both values go into the same background on purpose. If the stops were appended, the count
  // would be 3 instead of 1.
  ParseInto(t, rule, u"linear-gradient(red, blue)");
  ParseInto(t, rule, u"linear-gradient(white)");
  EXPECT_EQ(t.Gradient.Stops.size(), 1u);
}

TEST(ElementBackground, AssignCopiesEverything) {
  std::unique_ptr<TCSSSection> rule;
  TElementBackground a;
  // Sets the image, repeat, attachment, origin, size keyword, position and gradient to values that
  // differ from their defaults, so that a field Assign forgot would show up.
  ParseInto(a, rule, u"url(a.png) no-repeat fixed border-box contain 5px 6px "
                     u"linear-gradient(to right, red, blue)");
  // The source URL and the explicit width are not part of this shorthand, so they are filled in by
  // hand.
  a.SourceURL = u"http://x/style.css";
  a.SizeWidth.SetPx(3.0f);
  TElementBackground b;
  b.Assign(a);
  a.Gradient.Stops.clear();  // the copy's stops are its own
  EXPECT_EQ(U8(b.Image), "a.png");
  EXPECT_EQ(b.Repeat, brNoRepeat);
  EXPECT_EQ(b.Attachment, baFixed);
  EXPECT_EQ(b.Origin, boBorderBox);
  EXPECT_EQ(b.Size, bsContain);
  EXPECT_FLOAT_EQ(b.SizeWidth.FValue, 3);
  EXPECT_FLOAT_EQ(b.PositionX.FValue, 5);
  EXPECT_FLOAT_EQ(b.PositionY.FValue, 6);
  EXPECT_EQ(U8(b.SourceURL), "http://x/style.css");
  EXPECT_FLOAT_EQ(b.Gradient.Angle, 90);
  EXPECT_EQ(b.Gradient.Stops.size(), 2u);
}

TEST(ElementShadow, IsEmpty) {
  TElementShadow s;
  EXPECT_TRUE(s.IsEmpty());  // the measures are auto, opacity 0
  // Setting a pixel length takes the measure out of auto, which leaves the zero opacity as the
  // only reason for the shadow to be empty.
  for (TMeasure* m : {&s.OffsetX, &s.OffsetY, &s.Blur}) m->SetPx(2.0f);
  EXPECT_TRUE(s.IsEmpty());  // opacity still 0
  s.Opacity = 1;
  EXPECT_FALSE(s.IsEmpty());
  // A single auto measure is enough to make the shadow empty again, even at full opacity.
  s.Blur.SetAuto(true);
  EXPECT_TRUE(s.IsEmpty());
}

// ---- Border sides ----------------------------------------------------------------------

// A computed style whose node facts the test sets.
class TBorderStyle : public TStylePropertyList {
 public:
  // Plain fields stand in for the facts that the overrides below report, so a test can change them
  // between two queries on the same style.
  bool Cell = false;
  float NodeWidths[4] = {0, 0, 0, 0};
  float Zoom = 1;
  bool IsTableCell() const override { return Cell; }
  // The mask keeps any index within the four entries.
  float NodeBorderWidth(int32_t Index) const override { return NodeWidths[Index & 3]; }
  float MeasureZoom() const override { return Zoom; }

  // Takes the declared values of Decls as the style's property list, in source order.
  void Use(const String& Decls) {
    // The section is held in a member because FProps stores pointers to its values. Replacing it
    // frees the values of the previous rule, so the list has to be emptied before it is used
    // again.
    Rule = ParseRule(Decls);
    ASSERT_TRUE(Rule);
    FProps.clear();
    PropertySet.Clear();
    for (TCSSValue& v : Rule->Values) {
      // These are addresses of vector elements, so Rule->Values must not grow or shrink after this
      // loop.
      FProps.push_back(&v);
      // Keeps the set of present properties in step with the list.
      PropertySet.Include(v.PropRec->Id);
    }
  }
  std::unique_ptr<TCSSSection> Rule;
};

// Groups what the border queries need for one side: its shorthand and the three longhands.
struct TSide {
  TCSSProperty Side, Color, Style, Width;
};
// The order is top, right, bottom, left. It must match the index passed to BorderSideStyle and the
// entries of NodeWidths and TCase::Sides.
const TSide kSides[4] = {
    {cspBorderTop, cspBorderTopColor, cspBorderTopStyle, cspBorderTopWidth},
    {cspBorderRight, cspBorderRightColor, cspBorderRightStyle, cspBorderRightWidth},
    {cspBorderBottom, cspBorderBottomColor, cspBorderBottomStyle, cspBorderBottomWidth},
    {cspBorderLeft, cspBorderLeftColor, cspBorderLeftStyle, cspBorderLeftWidth},
};

TEST(BorderSides, Styles) {
  struct TCase {
    const char16_t* Decls;
    TLineStyle Sides[4];  // top, right, bottom, left
  };
  // border-style takes one to four values: two mean vertical then horizontal sides, and four
  // follow the side order. An unknown word such as "wavy" counts as no style. In the groove row
  // the earlier declaration wins, because Use keeps source order and the lookup takes the first
  // match, whereas in a CSS rule the later one would win.
  const TCase cases[] = {
      {u"border-top: 2px dashed", {lsDashed, lsNone, lsNone, lsNone}},
      {u"border-style: dotted", {lsDotted, lsDotted, lsDotted, lsDotted}},
      {u"border-style: solid dotted", {lsSolid, lsDotted, lsSolid, lsDotted}},
      // Three values: top, left and right, bottom.
      {u"border-style: solid dotted dashed", {lsSolid, lsDotted, lsDashed, lsDotted}},
      {u"border-style: solid dotted dashed double", {lsSolid, lsDotted, lsDashed, lsDouble}},
      {u"border-style: wavy", {lsNone, lsNone, lsNone, lsNone}},
      {u"border: 1px solid red", {lsSolid, lsSolid, lsSolid, lsSolid}},
      // The first entry of the list decides.
      {u"border-left-style: groove; border: 1px inset", {lsInset, lsInset, lsInset, lsGroove}},
      {u"color: red", {lsNone, lsNone, lsNone, lsNone}},
  };
  for (const TCase& c : cases) {
    TBorderStyle s;
    s.Use(c.Decls);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(s.BorderSideStyle(kSides[i].Side, kSides[i].Style, i), c.Sides[i])
          << U8(c.Decls) << " side " << i;
  }
}

TEST(BorderSides, TableCellWithoutStyleUsesNodeWidth) {
  TBorderStyle s;
  s.Use(u"color: red");
  // Only the top gets a width, so the right side can show that a cell with width 0 still has no
  // border.
  s.NodeWidths[0] = 1;
  EXPECT_EQ(s.BorderSideStyle(cspBorderTop, cspBorderTopStyle, 0), lsNone);  // not a cell
  s.Cell = true;
  // Being a cell with a node width of 1 turns the missing style into a solid line.
  EXPECT_EQ(s.BorderSideStyle(cspBorderTop, cspBorderTopStyle, 0), lsSolid);
  EXPECT_EQ(s.BorderSideStyle(cspBorderRight, cspBorderRightStyle, 1), lsNone);
  // A cell also answers the default colour without any border property.
  EXPECT_EQ(s.BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle), 0xFF808080u);
}

TEST(BorderSides, ColorsAndWidths) {
  struct TCase {
    const char16_t* Decls;
    uint32_t Color;  // of the top side
    float Width;
    TMeasureUnit Unit;
    bool Auto;
  };
  // thin, medium and thick are 1, 3 and 5 px. A border without a colour answers opaque grey, even
  // when its style is none, while a style with no border property at all answers 0. Colour and
  // width are looked up separately: in the row with border-top-color the colour comes from the
  // longhand and the width from the shorthand behind it. Units such as em are kept, not converted.
  const TCase cases[] = {
      {u"border-top: 2px dashed", 0xFF808080, 2, muPX, false},
      {u"border-top: thick solid red", 0xFFFF0000, 5, muPX, false},
      {u"border-top: medium solid #00ff00", 0xFF00FF00, 3, muPX, false},
      {u"border-top: thin solid rgb(0, 0, 255)", 0xFF0000FF, 1, muPX, false},
      {u"border-top: none", 0xFF808080, 0, muPX, true},
      {u"border-top: solid 1.5em", 0xFF808080, 1.5f, muEM, false},
      {u"border-top-color: blue; border-top: 4px solid red", 0xFF0000FF, 4, muPX, false},
      {u"border-top-width: 7px; border-top-style: solid", 0xFF808080, 7, muPX, false},
      {u"border: 1px solid red", 0xFFFF0000, 1, muPX, false},
      {u"color: red", 0, 0, muPX, true},
  };
  for (const TCase& c : cases) {
    TBorderStyle s;
    s.Use(c.Decls);
    std::string w = U8(c.Decls);
    EXPECT_EQ(s.BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle), c.Color)
        << w;
    TMeasure m;
    s.BorderSideWidth(cspBorderTop, cspBorderTopWidth, m);
    ExpectMeasure(m, c.Width, c.Unit, c.Auto, w);
    // The measure must be given the style as its context, even where it stays auto. The cast makes
    // both sides of the comparison the same pointer type.
    EXPECT_EQ(m.Style, static_cast<TMeasureContext*>(&s)) << w;
  }
}

TEST(BorderSides, RunningTransitionsWin) {
  TBorderStyle s;
  s.Use(u"border-top: 2px solid red");
  // Zoom differs from 1 so that the division of an animated width becomes visible.
  s.Zoom = 2;
  auto* width = new TCSSTransition;
  width->Prop = CSSPropertyRegistry().Find(u"border-top-width");
  width->CurrentValue = 10;
  // The transition is allocated here and handed to the style under its property name; the test
  // keeps the pointer only to switch Running on later.
  s.SetTransition(u"border-top-width", width);
  auto* colour = new TCSSTransition;
  // Registered for border-color, not for the top side, yet it must decide the colour of the top
  // side once it runs.
  colour->Prop = CSSPropertyRegistry().Find(u"border-color");
  colour->CurrentColor = 0xFF123456;
  s.SetTransition(u"border-color", colour);

  TMeasure m;
  s.BorderSideWidth(cspBorderTop, cspBorderTopWidth, m);
  // A transition that is registered but not running changes nothing, and the declared 2 px are not
  // divided by the zoom.
  EXPECT_FLOAT_EQ(m.FValue, 2);  // not running yet
  EXPECT_EQ(s.BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle), 0xFFFF0000u);

  width->Running = true;
  colour->Running = true;
  s.BorderSideWidth(cspBorderTop, cspBorderTopWidth, m);
  // The current value of 10 divided by the zoom of 2 gives 5 and takes the place of the declared 2
  // px.
  ExpectMeasure(m, 5, muPX, false, "divided by zoom");
  EXPECT_EQ(s.BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle), 0xFF123456u);
}

}  // namespace
