// Box sides in pixels and size flags of styled nodes, and the positioning and margin tests.
#include <gtest/gtest.h>

#include "css/css_box_sides.h"
#include "css/css_style_getters.h"
#include "styled_tree_fixture.h"

namespace qv {
namespace {

using test::TStyledTree;

const String kBlocks = u"div,p{display:block} ";

// The layout engine's order: box sides while the style is computed, size flags at layout.
void Layout(TStyledTree& t, float RootWidth = 800) {
  t.Root.InnerWidth = RootWidth;
  t.ForEach([](TStyledHTMLNode* n) {
    n->CalcBoxSides();
    n->CalcSizeFlags(true);
  });
}

TEST(BoxSides, PixelsFromStyle) {
  TStyledTree t(u"<div id=x>a</div>",
                kBlocks + u"#x{margin:10px 4px;padding:5px 6px 7px 8px;border:2px solid;border-left-width:0.00005px}");
  Layout(t);
  TStyledHTMLNode* x = t.Get(u"x");
  EXPECT_EQ(x->MarginLeft, 4);
  EXPECT_EQ(x->MarginRight, 4);
  EXPECT_EQ(x->MarginTop, 0);  // vertical margins are the layout engine's
  EXPECT_EQ(x->PaddingTop, 5);
  EXPECT_EQ(x->FPaddingRight, 6);
  EXPECT_EQ(x->PaddingBottom, 7);
  EXPECT_EQ(x->FPaddingLeft, 8);
  EXPECT_EQ(x->BorderTop, 2);
  EXPECT_EQ(x->BorderLeft, 0);
}

TEST(BoxSides, RelativeSidesWaitForTheContainer) {
  TStyledTree t(u"<div id=c><div id=x>a</div></div>",
                kBlocks + u"#x{margin-left:10%;padding-left:10%;padding-top:1em} #c{width:300px}");
  TStyledHTMLNode* x = t.Get(u"x");
  TStyledHTMLNode* c = t.Get(u"c");
  EXPECT_TRUE(x->FStyle->RelativeProps.Contains(cgMargin));
  EXPECT_TRUE(x->FStyle->RelativeProps.Contains(cgPadding));
  c->InnerWidth = 300;
  x->CalcBoxSides();
  EXPECT_EQ(x->MarginLeft, 0);
  EXPECT_EQ(x->FPaddingLeft, 0);
  x->CalcRelativeBoxSides();
  EXPECT_FLOAT_EQ(x->FPaddingLeft, 30);
  EXPECT_FLOAT_EQ(x->PaddingTop, 16);
  EXPECT_EQ(x->MarginLeft, 0);  // margins are not recomputed here
  EXPECT_FLOAT_EQ(x->FStyle->MarginLeftPx(), 30);
}

TEST(BoxSides, VerticalWritingExchangesSides) {
  TStyledTree t(u"<div id=x>a</div>", kBlocks + u"#x{margin-left:10px;padding-bottom:3px;border-right:2px solid}");
  TStyledHTMLNode* x = t.Get(u"x");
  x->Flags.Include(efVertical);
  x->CalcBoxSides();
  EXPECT_EQ(x->MarginTop, 10);
  EXPECT_EQ(x->MarginLeft, 0);
  EXPECT_EQ(x->FPaddingRight, 3);
  EXPECT_EQ(x->BorderBottom, 2);
}

TEST(BoxSides, TableCellBorderFromTable) {
  // The table element gives its cells a border width of their own: such a side draws solid.
  TStyledTree t(u"<table border=1><tr><td id=x>a</td><td id=y style=\"border-top:dashed\">b</td></tr></table>",
                u"td{display:table-cell}");
  for (const char16_t* id : {u"x", u"y"}) t.Get(id)->BorderTop = 1;
  TBaseElementStyle& x = t.Style(u"x");
  EXPECT_EQ(x.BorderTopStyle(), lsSolid);
  EXPECT_EQ(x.BorderLeftStyle(), lsNone);
  EXPECT_EQ(x.BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle), 0xFF808080u);
  EXPECT_EQ(t.Style(u"y").BorderTopStyle(), lsDashed);
  t.Get(u"x")->FStyle->FDisplay = dsBlock;
  EXPECT_EQ(x.BorderTopStyle(), lsNone);
}

struct TFlagCase {
  const char16_t* Css;  // rules of #c (the container) and #x
  TCSSSizeFlags Has;
  TCSSSizeFlags HasNot;
};

class SizeFlags : public testing::TestWithParam<TFlagCase> {};

TEST_P(SizeFlags, Classify) {
  const TFlagCase& c = GetParam();
  TStyledTree t(u"<div id=c><div id=x>a</div></div>", kBlocks + c.Css);
  Layout(t);
  TCSSSizeFlags f = t.Get(u"x")->SizeFlags;
  for (int32_t i = 0; i <= sfGrowToContainer; ++i) {
    auto flag = TCSSSizeFlag(i);
    const std::string name = rtl::UTF16ToUTF8(CSSSizeFlagNames.Name(i));
    if (c.Has.Contains(flag)) {
      EXPECT_TRUE(f.Contains(flag)) << name;
    }
    if (c.HasNot.Contains(flag)) {
      EXPECT_FALSE(f.Contains(flag)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizeFlags,
    testing::Values(
        // A fixed width; a percentage only once the container is definite.
        TFlagCase{u"#x{display:inline-block;width:200px}", {sfFixedWidth, sfDefiniteWidth}, {}},
        TFlagCase{u"#x{display:inline-block;width:50%}", {sfDefiniteWidth}, {sfFixedWidth}},
        TFlagCase{u"#c{display:inline-block} #x{display:inline-block;width:50%}", {},
                  {sfFixedWidth, sfDefiniteWidth}},
        TFlagCase{u"#x{display:inline-block;width:calc(100% - 10px)}", {sfDefiniteWidth}, {sfFixedWidth}},
        // Cells never count as fixed.
        TFlagCase{u"#x{display:table-cell;width:200px}", {sfDefiniteWidth}, {sfFixedWidth}},
        // Auto width held by equal minimum and maximum.
        TFlagCase{u"#x{display:inline-block;min-width:300px;max-width:300px}",
                  {sfFixedWidth, sfDefiniteWidth, sfFixedMinWidth, sfFixedMaxWidth}, {}},
        TFlagCase{u"#x{display:inline-block;min-width:300px;max-width:301px}", {sfFixedMinWidth},
                  {sfFixedWidth, sfDefiniteWidth}},
        TFlagCase{u"#x{display:inline-block;max-width:50%}", {sfDefiniteMaxWidth}, {sfFixedMaxWidth}},
        // Blocks stretch to their container; floats and positioned boxes do not.
        TFlagCase{u"#x{width:auto}", {sfFixedWidth, sfDefiniteWidth}, {}},
        TFlagCase{u"#x{float:left}", {}, {sfFixedWidth, sfDefiniteWidth}},
        TFlagCase{u"#x{position:absolute}", {}, {sfDefiniteWidth}},
        TFlagCase{u"#x{position:absolute;left:0;right:10px}", {sfDefiniteWidth}, {sfFixedWidth}},
        TFlagCase{u"#c{display:flex}", {}, {sfDefiniteWidth}},
        TFlagCase{u"#c{display:inline-block} #x{position:running}", {sfFixedWidth, sfDefiniteWidth}, {}},
        // Outer deltas: percentages of margins and paddings depend on the container.
        TFlagCase{u"#x{margin-left:10px;padding-right:2em}", {sfFixedOuterDelta, sfDefiniteOuterDelta}, {}},
        TFlagCase{u"#x{margin-left:10%}", {sfDefiniteOuterDelta}, {sfFixedOuterDelta}},
        TFlagCase{u"#x{margin-left:auto;padding-left:1em}", {sfDefiniteOuterDelta}, {sfFixedOuterDelta}},
        // Heights.
        TFlagCase{u"#x{height:100px}", {sfFixedHeight, sfDefiniteHeight}, {}},
        TFlagCase{u"#c{height:200px} #x{height:50%}", {sfDefiniteHeight}, {sfFixedHeight}},
        TFlagCase{u"#x{height:50%}", {}, {sfFixedHeight, sfDefiniteHeight}},
        TFlagCase{u"#x{height:auto;min-height:20px}", {sfFixedMinHeight, sfDefiniteMinHeight},
                  {sfDefiniteHeight}},
        TFlagCase{u"#x{margin-top:5%}", {}, {sfFixedOuterVDelta, sfDefiniteOuterVDelta}},
        // Inline boxes take their size from their content.
        TFlagCase{u"#x{display:inline}", {sfFixedWidth, sfDefiniteWidth, sfFixedHeight, sfFixedOuterDelta}, {}},
        TFlagCase{u"#x{display:inline;padding-left:10%}", {sfDefiniteOuterDelta}, {sfFixedOuterDelta}}));

TEST(SizeFlagsSpecial, BoxSizingLeavesTheClassificationAlone) {
  // Whether the width counts the paddings and borders changes the box, not what is known.
  TStyledTree t(u"<div id=c><div id=x>a</div><div id=y>b</div></div>",
                kBlocks + u"#c{display:inline-block} #x,#y{display:inline-block;width:200px;padding-left:10%;"
                          u"border:2px solid} #x{box-sizing:border-box}");
  Layout(t);
  EXPECT_EQ(BoxSizing(t.Style(u"x")), bsBorderbox);
  EXPECT_EQ(BoxSizing(t.Style(u"y")), bsContentbox);
  EXPECT_TRUE(t.Get(u"x")->SizeFlags == t.Get(u"y")->SizeFlags);
  EXPECT_TRUE(t.Get(u"x")->SizeFlags.Contains(sfFixedWidth));
  EXPECT_FALSE(t.Get(u"x")->SizeFlags.Contains(sfDefiniteOuterDelta));  // 10% of an unknown width
  EXPECT_EQ(t.Get(u"x")->BorderLeft, 2);
  EXPECT_EQ(t.Get(u"x")->FPaddingLeft, 0);  // waits for the container
}

TEST(SizeFlagsSpecial, DisplayNoneRowsAndReplaced) {
  TStyledTree t(u"<div id=c><div id=x>a</div><div id=r>b</div></div>",
                kBlocks + u"#c{height:100px} #x{display:none} #r{display:table-row}");
  TStyledHTMLNode* x = t.Get(u"x");
  x->SizeFlags = TCSSSizeFlags{sfGrowToContainer};
  Layout(t);
  EXPECT_TRUE(x->SizeFlags == TCSSSizeFlags{sfGrowToContainer});
  EXPECT_TRUE(t.Get(u"r")->SizeFlags == t.Get(u"c")->SizeFlags);

  struct TImage : TStyledHTMLNode {
    bool IsReplacedElement() override { return true; }
  };
  auto* img = new TImage();
  img->SetTag(u"img");
  t.Get(u"c")->AddNode(img);
  t.Sheet.Parse(u"img{width:50%}");
  t.Compute();
  Layout(t);
  // An inline replaced element is classified as an inline block: its percentage width is
  // definite only, where a plain inline box would be fixed.
  EXPECT_TRUE(img->SizeFlags.Contains(sfDefiniteWidth));
  EXPECT_FALSE(img->SizeFlags.Contains(sfFixedWidth));
}

TEST(Positioning, FixedAbsoluteAndPositionedParent) {
  TStyledTree t(u"<div id=f><div id=a><div id=s><p id=x>a</p></div></div></div><p id=y>b</p>",
                kBlocks + u"#f{position:fixed} #a{position:relative} #s{position:sticky}");
  EXPECT_TRUE(t.Get(u"x")->IsFixedPositioned());
  EXPECT_TRUE(t.Get(u"x")->IsAbsolutePositioned());
  EXPECT_FALSE(t.Get(u"y")->IsFixedPositioned());
  EXPECT_EQ(t.Get(u"x")->PositionedParent(), t.Get(u"a"));  // sticky does not count
  EXPECT_EQ(t.Get(u"y")->PositionedParent(), &t.Root);
}

TEST(Margins, CollapseAndNonAuto) {
  TStyledTree t(u"<div id=x>a</div><div id=b>b</div><div id=f>c</div>",
                kBlocks + u"#x{border-top:1px solid;margin-left:auto} #b{margin-bottom:auto} #f{float:left}");
  Layout(t);
  TStyledHTMLNode* x = t.Get(u"x");
  EXPECT_FALSE(x->CanCollapseMargin(0));
  EXPECT_TRUE(x->CanCollapseMargin(2));
  EXPECT_FALSE(x->CanCollapseMargin(1));
  EXPECT_FALSE(t.Get(u"b")->CanCollapseMargin(2));
  EXPECT_FALSE(t.Get(u"f")->CanCollapseMargin(2));
  EXPECT_FALSE(x->HasNonAutoMargin(3));
  EXPECT_TRUE(x->HasNonAutoMargin(1));
  EXPECT_FALSE(x->HasNonAutoMargin(7));
  EXPECT_FALSE(t.Get(u"f")->HasNonAutoMargin(1));
}

}  // namespace
}  // namespace qv
