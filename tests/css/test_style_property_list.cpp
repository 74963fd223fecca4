#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "css/css_style_property_list.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// A computed style that records the apply procedures it is asked to run.
class TRecordingStyle : public TStylePropertyList {
 public:
  std::vector<String> Applied;  // "name:first token"
  bool ParentBackground = false;
  void CallValueProc(TCSSValue& V, TCSSTokenSequence& TS) override {
    Applied.push_back(V.Name + u":" + (TS.Eof ? String() : TS.T->Name));
  }
  bool ParentHasBackground() const override { return ParentBackground; }
};

// The declared values of one rule, passed to the style as a weight list in source order
// (the later, the heavier).
struct TPropertyListFixture : ::testing::Test {
  TRecordingStyle Style;
  std::unique_ptr<TCSSSection> Rule;
  TIDList Weights;

  void Assign(const String& Decls, bool Append = false) {
    TCSSParser p(u"p{" + Decls + u"}");
    ASSERT_TRUE(p.NextSection());
    Rule.reset(p.TakeSection());
    Weights.Clear();
    for (size_t i = 0; i < Rule->Values.size(); ++i)
      Weights.AddObject(int32_t(i), &Rule->Values[i]);
    Style.AssignProps(Weights, Append);
  }
  // Several declarations of one property in one rule: the parser keeps only the last, so
  // each comes from a rule of its own.
  std::vector<std::unique_ptr<TCSSSection>> Extra;
  PCSSValue Declare(const String& Decl) {
    TCSSParser p(u"p{" + Decl + u"}");
    EXPECT_TRUE(p.NextSection());
    Extra.emplace_back(p.TakeSection());
    return &Extra.back()->Values[0];
  }
};

TEST_F(TPropertyListFixture, HeaviestWinsAndEveryProcedureRuns) {
  PCSSValue weak = Declare(u"width: 10px");
  PCSSValue strong = Declare(u"width: 20px");
  PCSSValue color = Declare(u"color: red");
  weak->ValueProc = strong->ValueProc = vpApplyGeneric;
  Weights.AddObject(1, weak);
  Weights.AddObject(2, color);
  Weights.AddObject(3, strong);
  Style.AssignProps(Weights, false);
  ASSERT_EQ(Style.FProps.size(), 2u);
  EXPECT_EQ(Style.FProps[0], strong);  // heaviest first
  EXPECT_EQ(Style.FProps[1], color);
  EXPECT_TRUE(Style.PropertySet.Contains(cspWidth));
  EXPECT_TRUE(Style.PropertySet.Contains(cspColor));
  ASSERT_EQ(Style.Applied.size(), 2u);
  EXPECT_EQ(U8(Style.Applied[0]), "width:10px");  // the weaker first
  EXPECT_EQ(U8(Style.Applied[1]), "width:20px");
}

TEST_F(TPropertyListFixture, AutoLengthsAreNotSet) {
  struct TCase {
    const char16_t* Decl;
    TCSSProperty Prop;
    bool InSet;
  };
  const TCase cases[] = {
      {u"width: auto", cspWidth, false},
      {u"width: calc(100% - 10px)", cspWidth, true},
      {u"width: 5px", cspWidth, true},
      {u"height: auto", cspHeight, false},
      {u"margin: auto", cspMargin, true},
      {u"margin-left: auto", cspMarginLeft, true},
      {u"color: red", cspColor, true},
  };
  for (const TCase& c : cases) {
    Assign(c.Decl);
    EXPECT_EQ(Style.PropertySet.Contains(c.Prop), c.InSet) << U8(c.Decl);
    EXPECT_EQ(Style.FProps.size(), 1u) << U8(c.Decl);  // the value stays in the list
  }
  // A heavier auto has the last word on the bit, also over a usable weaker value.
  PCSSValue w = Declare(u"width: 5px");
  PCSSValue a = Declare(u"width: auto");
  Weights.Clear();
  Weights.AddObject(1, w);
  Weights.AddObject(2, a);
  Style.AssignProps(Weights, false);
  EXPECT_FALSE(Style.PropertySet.Contains(cspWidth));
}

TEST_F(TPropertyListFixture, GeneralProps) {
  using G = TCSSGeneralProperties;
  struct TCase {
    const char16_t* Decls;
    G General;
    G Relative;
  };
  const TCase cases[] = {
      {u"margin-left: 10%", G{cgMargin}, G{cgMargin}},
      {u"margin-left: 0", G{}, G{}},
      {u"margin-top: 4px", G{cgMargin}, G{}},
      {u"padding-top: 1em", G{cgPadding}, G{cgPadding}},
      {u"padding-top: 0", G{}, G{}},
      {u"padding-right: auto", G{}, G{}},
      {u"padding-right: calc(2px + 1%)", G{cgPadding}, G{}},
      // Heaviest first in FProps: the image (declared later) is examined before the colour.
      {u"background-color: transparent; background-image: url(a.png)", G{}, G{}},
      {u"background-image: url(a.png); background-color: transparent", G{cgBackground}, G{}},
      {u"background-color: red", G{cgBackground}, G{}},
      {u"background-color: inherit", G{}, G{}},
      {u"border: 1px none", G{}, G{}},
      {u"border-top: 2px solid", G{cgBorder}, G{}},
      {u"border-top: solid", G{}, G{}},  // a style without a width
      {u"border-top: 2px hidden", G{}, G{}},
      {u"border-radius: 4px", G{cgBorder}, G{}},
      {u"border-left-style: dotted", G{cgBorder}, G{}},
      {u"border-left-style: none", G{}, G{}},
  };
  for (const TCase& c : cases) {
    Assign(c.Decls);
    EXPECT_EQ(Style.GeneralProps, c.General) << U8(c.Decls);
    EXPECT_EQ(Style.RelativeProps, c.Relative) << U8(c.Decls);
  }
  Style.ParentBackground = true;
  Assign(u"background-color: inherit");
  EXPECT_EQ(Style.GeneralProps, G{cgBackground});
}

TEST_F(TPropertyListFixture, EmptyListEmptiesEverything) {
  Assign(u"margin-left: 10%; color: red");
  ASSERT_FALSE(Style.FProps.empty());
  Weights.Clear();
  Style.AssignProps(Weights, false);
  EXPECT_TRUE(Style.FProps.empty());
  EXPECT_TRUE(Style.PropertySet.Empty());
  EXPECT_TRUE(Style.GeneralProps.Empty());
  EXPECT_TRUE(Style.RelativeProps.Empty());
}

TEST_F(TPropertyListFixture, AppendPutsNewValuesInFront) {
  Assign(u"color: red; width: 5px");
  ASSERT_EQ(Style.FProps.size(), 2u);
  PCSSValue old0 = Style.FProps[0];
  PCSSValue c1 = Declare(u"color: blue");
  PCSSValue c2 = Declare(u"color: green");
  Weights.Clear();
  Weights.AddObject(1, c1);
  Weights.AddObject(2, c2);
  Style.AssignProps(Weights, true);
  ASSERT_EQ(Style.FProps.size(), 4u);  // both stored, no per-property filter
  EXPECT_EQ(Style.FProps[0], c2);
  EXPECT_EQ(Style.FProps[1], c1);
  EXPECT_EQ(Style.FProps[2], old0);
  EXPECT_TRUE(Style.PropertySet.Contains(cspWidth));  // kept
}

}  // namespace
