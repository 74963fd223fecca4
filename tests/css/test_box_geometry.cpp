#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_computed_style.h"
#include "css/css_float_manager.h"
#include "css/css_rules.h"
#include "css/css_style_sheet.h"
#include "css/styled_node.h"

using namespace qv;

namespace {

// A tree of styled nodes whose styles come from declaration texts. The sheets hold the compiled
// values the styles borrow, so they are declared first and freed last.
class BoxTree : public ::testing::Test {
 protected:
  std::vector<std::unique_ptr<TCSSStyleSheet>> sheets_;
  TStyledHTMLNode root_{u"html"};

  void Style(TStyledHTMLNode* n, const String& css) {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    sheet->Parse(u"x { " + css + u" }");
    if (!n->FStyle) n->CreateStyle();
    TCSSWeightList wl;
    if (sheet->SectionCount() > 0) {
      TCSSSection* sec = sheet->Sections(0);
      for (size_t i = 0; i < sec->CompiledValues.size(); ++i)
        wl.AddValue(1, int32_t(i), &sec->CompiledValues[i]);
    }
    n->FStyle->AssignProps(wl, false);
    sheets_.push_back(std::move(sheet));
  }
  TStyledHTMLNode* Add(TStyledHTMLNode* Parent, const String& Tag, const String& css) {
    auto* n = new TStyledHTMLNode(Tag);
    Parent->AddNode(n);
    Style(n, css);
    n->Container = Parent;
    return n;
  }
  void SetUp() override {
    Style(&root_, u"display: block");
    root_.InnerWidth = 1000;
    root_.InnerHeight = 800;
  }
  // Margins 5, borders 1 and paddings 2 on every side of a 100 x 50 box at the origin.
  static void SetSides(TStyledHTMLNode* n) {
    n->OuterRect = {0, 0, 100, 50};
    n->MarginLeft = n->MarginTop = n->MarginRight = n->MarginBottom = 5;
    n->BorderLeft = n->BorderTop = n->BorderRight = n->BorderBottom = 1;
    n->FPaddingLeft = n->PaddingTop = n->FPaddingRight = n->PaddingBottom = 2;
  }
};

void ExpectRect(const rtl::TRectF& r, float l, float t, float rt, float b) {
  EXPECT_EQ(r.Left, l);
  EXPECT_EQ(r.Top, t);
  EXPECT_EQ(r.Right, rt);
  EXPECT_EQ(r.Bottom, b);
}

const String BoxCss = u"display: block; margin: 5px; border: 1px solid; padding: 2px";

TEST_F(BoxTree, Rectangles) {
  TStyledHTMLNode* n = Add(&root_, u"div", BoxCss);
  SetSides(n);
  ExpectRect(n->BorderRect(), 5, 5, 95, 45);
  ExpectRect(n->PaddingRect(), 6, 6, 94, 44);
  ExpectRect(n->InnerRect(), 8, 8, 92, 42);
  n->CalcRects();
  EXPECT_EQ(n->InnerWidth, 84);
  EXPECT_EQ(n->InnerHeight, 34);
  EXPECT_EQ(n->InnerDeltaX(), 4);
  EXPECT_EQ(n->InnerDeltaY(), 4);
  EXPECT_EQ(n->OuterDeltaX(), 12);
  EXPECT_EQ(n->OuterDeltaY(), 12);
  EXPECT_EQ(n->LeftDelta(), 8);
  EXPECT_EQ(n->RightDelta(), 8);
  EXPECT_EQ(n->BottomDelta(), 8);
  EXPECT_EQ(n->CalcWidth(), 100);
  EXPECT_EQ(n->CalcHeight(), 50);
  n->OffsetRects(10, -5);
  ExpectRect(n->OuterRect, 10, -5, 110, 45);
  ExpectRect(n->PaddingRect(), 16, 1, 104, 39);

  // A table cell's margins do not narrow its content.
  TStyledHTMLNode* cell = Add(&root_, u"td", u"display: table-cell; margin: 5px; border: 1px solid; padding: 2px");
  SetSides(cell);
  cell->CalcRects();
  EXPECT_EQ(cell->InnerWidth, 94);
}

TEST_F(BoxTree, SideSumsFollowTheDeclaredGroups) {
  // Only declared groups count: without padding and border declarations the fields are left out.
  TStyledHTMLNode* n = Add(&root_, u"div", u"display: block; margin: 5px");
  SetSides(n);
  EXPECT_EQ(n->InnerDeltaX(), 0);
  EXPECT_EQ(n->OuterDeltaX(), 10);
  // An inline box: vertical sums are 0 even with margins, the horizontal ones still count.
  TStyledHTMLNode* span = Add(&root_, u"span", u"margin: 5px; border: 1px solid");
  SetSides(span);
  EXPECT_EQ(span->OuterDeltaY(), 0);
  EXPECT_EQ(span->OuterDeltaX(), 12);
  // Text has no box.
  TStyledHTMLNode* text = Add(&root_, u"", BoxCss);
  SetSides(text);
  text->Flags.Include(efText);
  EXPECT_EQ(text->InnerDeltaX(), 0);
  EXPECT_EQ(text->OuterDeltaX(), 0);
  EXPECT_EQ(text->OuterDeltaY(), 0);
}

TEST_F(BoxTree, RightToLeftSwapsThePaddings) {
  TStyledHTMLNode* n = Add(&root_, u"div", u"display: block; direction: rtl; padding: 2px");
  SetSides(n);
  n->FPaddingLeft = 3;
  n->FPaddingRight = 7;
  ASSERT_EQ(n->FStyle->CalculatedDirection, cdRTL);
  EXPECT_EQ(n->GetPaddingLeft(), 7);
  EXPECT_EQ(n->InnerRect().Left, 13);  // 5 + 1 + 7
  int32_t x = 10;
  n->RTLInc(x, 4);
  EXPECT_EQ(x, 6);
  TStyledHTMLNode* ltr = Add(&root_, u"div", u"display: block");
  x = 10;
  ltr->RTLInc(x, 4);
  EXPECT_EQ(x, 14);
  x = std::numeric_limits<int32_t>::max() - 1;
  ltr->RTLInc(x, 100);  // stays at the end of the range instead of wrapping
  EXPECT_EQ(x, std::numeric_limits<int32_t>::max());
}

TEST_F(BoxTree, MinAndMaxSizes) {
  struct Case {
    const char16_t* Css;
    bool DefiniteContainer;
    float MinW, MaxW, MinH, MaxH;
  };
  const float none = 1073741824.0f;
  const Case cases[] = {
      {u"display: block", true, 0, none, 0, none},
      {u"display: block; min-width: 20.4px; max-width: 300px; min-height: 10px; max-height: 40px",
       false, 20, 300, 10, 40},
      {u"display: block; max-width: 50%", false, 0, none, 0, none},
      {u"display: block; max-width: 50%", true, 0, 500, 0, none},
      {u"display: block; max-width: auto; max-height: auto", true, 0, none, 0, none},
  };
  for (const Case& c : cases) {
    TStyledHTMLNode* n = Add(&root_, u"div", c.Css);
    if (c.DefiniteContainer) root_.SizeFlags.Include(sfDefiniteWidth);
    else root_.SizeFlags.Exclude(sfDefiniteWidth);
    const std::string css = rtl::UTF16ToUTF8(c.Css);
    EXPECT_EQ(n->MinWidth(), c.MinW) << css;
    EXPECT_EQ(n->MaxWidth(), c.MaxW) << css;
    EXPECT_EQ(n->MinHeight(), c.MinH) << css;
    EXPECT_EQ(n->MaxHeight(), c.MaxH) << css;
  }
  // A relative max-height holds only inside a container of definite height.
  TStyledHTMLNode* tall = Add(&root_, u"div", u"display: block; max-height: 50%");
  root_.SizeFlags.Exclude(sfDefiniteHeight);
  EXPECT_EQ(tall->MaxHeight(), none);
  root_.SizeFlags.Include(sfDefiniteHeight);
  EXPECT_EQ(tall->MaxHeight(), 400);
  root_.SizeFlags.Exclude(sfDefiniteHeight);
  // A table of fixed width is never narrower than its width.
  TStyledHTMLNode* table = Add(&root_, u"table", u"display: table; width: 200px; min-width: 50px");
  table->SizeFlags.Include(sfFixedWidth);
  EXPECT_EQ(table->MinWidth(), 200);
}

TEST_F(BoxTree, RelativeHeight) {
  TStyledHTMLNode* fixed = Add(&root_, u"div", u"display: block; height: 300px");
  TStyledHTMLNode* autoH = Add(&root_, u"div", u"display: block");
  EXPECT_FALSE(fixed->RelativeHeight());
  EXPECT_TRUE(autoH->RelativeHeight());
  EXPECT_FALSE(Add(fixed, u"div", u"display: block; height: 100px")->RelativeHeight());
  EXPECT_FALSE(Add(fixed, u"div", u"display: block; height: 50%")->RelativeHeight());
  EXPECT_TRUE(Add(autoH, u"div", u"display: block; height: 50%")->RelativeHeight());
  // Percentages all the way up end at the root, which depends on nothing.
  TStyledHTMLNode* n = Add(&root_, u"div", u"display: block; height: 50%");
  for (int i = 0; i < 3; ++i) n = Add(n, u"div", u"display: block; height: 50%");
  EXPECT_FALSE(n->RelativeHeight());
  EXPECT_FALSE(root_.RelativeHeight());
}

TEST_F(BoxTree, Classification) {
  struct Case {
    const char16_t* Css;
    bool Block, BlockOrInline, InFlow, BlockContainer, AbsoluteContainer;
  };
  const Case cases[] = {
      {u"display: block", true, true, true, false, false},
      {u"display: inline", false, false, true, false, false},
      {u"display: inline-block", false, true, true, true, false},
      {u"display: table-cell", false, true, true, true, false},
      {u"display: list-item", true, true, true, false, false},
      {u"display: flex", true, true, true, true, false},
      {u"display: block; position: relative", true, true, true, false, true},
      {u"display: block; position: absolute", true, true, false, true, true},
      {u"display: block; float: right", true, true, false, true, true},
      {u"display: block; float: none", true, true, true, false, false},
      {u"display: block; overflow-y: auto", true, true, true, true, false},
      {u"display: block; transform: rotate(10deg)", true, true, true, false, true},
  };
  for (const Case& c : cases) {
    TStyledHTMLNode* n = Add(&root_, u"div", c.Css);
    const std::string css = rtl::UTF16ToUTF8(c.Css);
    EXPECT_EQ(n->IsBlock(), c.Block) << css;
    EXPECT_EQ(n->IsBlockOrInlineBlock(), c.BlockOrInline) << css;
    EXPECT_EQ(n->InFlow(), c.InFlow) << css;
    EXPECT_EQ(n->OutofFlow(), !c.InFlow) << css;
    EXPECT_EQ(n->IsBlockContainer(), c.BlockContainer) << css;
    EXPECT_EQ(n->IsAbsoluteContainer(), c.AbsoluteContainer) << css;
  }
  EXPECT_TRUE(root_.IsBlockContainer());
  EXPECT_TRUE(root_.IsAbsoluteContainer());
  EXPECT_TRUE(Add(&root_, u"body", u"display: block")->IsBlockContainer());
  TStyledHTMLNode bare(u"div");
  EXPECT_TRUE(bare.InFlow());
  EXPECT_FALSE(bare.OutofFlow());
}

TEST_F(BoxTree, ContainingBlocks) {
  TStyledHTMLNode* body = Add(&root_, u"body", u"display: block");
  TStyledHTMLNode* div = Add(body, u"div", u"display: block");
  TStyledHTMLNode* span = Add(div, u"span", u"");
  TStyledHTMLNode* em = Add(span, u"em", u"");
  em->Container = div;
  EXPECT_EQ(em->BlockContainer(), body);
  EXPECT_EQ(em->NearestBlockParent(), div);
  EXPECT_EQ(body->BlockContainer(), &root_);
  EXPECT_EQ(root_.NearestBlockParent(), nullptr);
  root_.Container = &root_;  // the root is its own container
  EXPECT_EQ(root_.BlockContainer(), &root_);
}

TEST_F(BoxTree, BackgroundShowsThroughInlineBoxes) {
  TStyledHTMLNode* p = Add(&root_, u"p", u"display: block; background-color: yellow");
  TStyledHTMLNode* span = Add(p, u"span", u"");
  TStyledHTMLNode* body = Add(&root_, u"body", u"display: block; background-color: yellow");
  TStyledHTMLNode* div = Add(body, u"div", u"display: block");
  EXPECT_EQ(span->BackgroundColor(), 0xFFFFFF00u);
  EXPECT_EQ(Add(span, u"b", u"")->BackgroundColor(), 0xFFFFFF00u);
  EXPECT_EQ(div->BackgroundColor(), 0u);
  TStyledHTMLNode* top = Add(&root_, u"span", u"");
  Style(&root_, u"display: inline");
  EXPECT_EQ(top->BackgroundColor(), 0u);  // past the root
}

TEST_F(BoxTree, ColumnCount) {
  struct Case {
    const char16_t* Css;
    float InnerWidth;
    int32_t Columns;
  };
  const Case cases[] = {
      {u"display: block", 600, 1},
      {u"display: block; column-count: 3", 600, 3},
      {u"display: block; column-count: 1; column-width: 100px; column-gap: 0", 600, 6},
      {u"display: block; column-width: 200px; column-gap: 20px", 600, 2},
      {u"display: block; column-width: 800px", 640, 1},
      // A column width and gap of 0 cannot divide the width.
      {u"display: block; column-width: 0; column-gap: 0", 600, 1},
      {u"display: block; column-width: 0px; column-gap: 0px", 0, 1},
      {u"display: block; column-width: -50px; column-gap: 10px", 600, 1},
      {u"display: block; column-width: 0.0001px; column-gap: 0", 3e38f, 2147483647},
  };
  for (const Case& c : cases) {
    TStyledHTMLNode* n = Add(&root_, u"div", c.Css);
    n->InnerWidth = c.InnerWidth;
    EXPECT_EQ(n->ColumnCount(), c.Columns) << rtl::UTF16ToUTF8(c.Css);
  }
}

TEST_F(BoxTree, FlagsClimbTheTree) {
  TStyledHTMLNode* a = Add(&root_, u"div", u"display: block");
  TStyledHTMLNode* b = Add(a, u"div", u"display: block");
  TStyledHTMLNode* c = Add(b, u"div", u"display: block");
  c->SetFlag(efVisible, true, true, false, nullptr);
  for (TStyledHTMLNode* n : {c, b, a, &root_}) EXPECT_TRUE(n->Flags.Contains(efVisible));
  root_.SetFlag(efVisible, false, false, true, nullptr);
  for (TStyledHTMLNode* n : {c, b, a, &root_}) EXPECT_FALSE(n->Flags.Contains(efVisible));

  // Growing to the container stops at the first container of fixed width, that one included.
  a->SizeFlags.Include(sfFixedWidth);
  c->GrowtoContainer();
  for (TStyledHTMLNode* n : {c, b, a}) EXPECT_TRUE(n->SizeFlags.Contains(sfGrowToContainer));
  EXPECT_FALSE(root_.SizeFlags.Contains(sfGrowToContainer));
}

// A text node as the layout engine makes them: a styled node that answers IsText.
class TTestTextNode : public TStyledHTMLNode {
 public:
  TTestTextNode(const String& Text, bool Visible) : TStyledHTMLNode(u"") {
    SetContent(Text);
    if (Visible) Flags.Include(efVisible);
  }
  bool IsText() override { return true; }
};

TEST_F(BoxTree, NonEmptyChildren) {
  TStyledHTMLNode* p = Add(&root_, u"p", u"display: block");
  p->AddNode(new TTestTextNode(u"  \n ", true));
  p->AddNode(new TTestTextNode(u"hidden", false));
  EXPECT_EQ(p->FirstNonEmptyChild(), nullptr);
  EXPECT_EQ(p->LastNonEmptyChild(), nullptr);
  auto* word = new TTestTextNode(u"word", true);
  p->AddNode(word);
  TStyledHTMLNode* b = Add(p, u"b", u"");
  p->AddNode(new TTestTextNode(u" ", true));
  EXPECT_EQ(p->FirstNonEmptyChild(), word);
  EXPECT_EQ(p->LastNonEmptyChild(), b);
}

TEST_F(BoxTree, FloatEdges) {
  TStyledHTMLNode* n = Add(&root_, u"div", u"display: block");
  EXPECT_EQ(n->GetLeft(0, 10), 0);  // no float manager yet
  EXPECT_EQ(n->GetRightClearTop(nullptr), 0);
  EXPECT_EQ(n->FFloatMap, nullptr);
  n->FloatMap()->LeftSide->AddBand(0, 50, 40, nullptr);
  n->FloatMap()->RightSide->AddBand(10, 30, 25, nullptr);
  n->FloatMap()->RightSide->AddBand(30, 70, 15, nullptr);
  EXPECT_EQ(n->GetLeft(0, 10), 40);
  EXPECT_EQ(n->GetLeft(49.5f, 60), 0);  // less than a pixel of the band
  EXPECT_EQ(n->GetRight(0, 40), 25);
  EXPECT_EQ(n->GetLeftClearTop(nullptr), 50);
  EXPECT_EQ(n->GetRightClearTop(nullptr), 70);
}

}  // namespace
