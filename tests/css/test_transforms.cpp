/*
 * Parses transform and transition values and checks the lists they produce, along with colour
 * lookup and the value hash. ParseRule wraps a declaration in a rule and hands over the section; a
 * token sequence is then pointed at the tokens of one of its values and given to the parser under
 * test. The section has to outlive that sequence, so the fixtures hold it as a member. Small style
 * subclasses supply what a full element would: a fixed border box for percentages, and a
 * replacement for var().
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "css/css_style_property_list.h"
#include "css/css_tokenizer.h"
#include "css/css_transforms.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// Returns the parsed rule, owned by the caller, or null when the parser finds no section. The
// values and their tokens live in it, so it must be kept while a token sequence reads them.
std::unique_ptr<TCSSSection> ParseRule(const String& Decls) {
  TCSSParser p(u"p{" + Decls + u"}");
  if (!p.NextSection()) return nullptr;
  return std::unique_ptr<TCSSSection>(p.TakeSection());
}

// A style whose element has a border box of 200 x 100.
class TBoxStyle : public TStylePropertyList {
 public:
  // Unequal sides, so a percentage taken of the wrong one shows: 50% is 100 across and 50 down.
  void TransformReferenceSize(float& W, float& H) const override {
    W = 200;
    H = 100;
  }
};

// Expected number and unit of one argument. Plain numbers, as in scale and matrix, are listed with
// muPX.
struct TArg {
  float Value;
  TMeasureUnit Unit;
};

struct TItemCase {
  TTransformType Kind;
  std::vector<TArg> Args;
};

TEST(Transform, Parse) {
  struct TCase {
    const char16_t* Value;
    std::vector<TItemCase> Items;
  };
  // Missing second arguments are filled in: translate(10px) gets 0 and scale(2) repeats the 2.
  // Function names match without regard to case. An unknown function ends the list but keeps the
  // items before it, so an unknown first one leaves nothing, while none gives one item without
  // arguments.
  const TCase cases[] = {
      {u"translate(10px)", {{ttTranslate, {{10, muPX}, {0, muPX}}}}},
      {u"scale(2)", {{ttScale, {{2, muPX}, {2, muPX}}}}},
      {u"rotate(45deg)", {{ttRotate, {{45, muDeg}}}}},
      // skewX names no transform function: the list ends there.
      {u"rotate(45deg) skewX(10deg) scale(2)", {{ttRotate, {{45, muDeg}}}}},
      {u"translate(10px, 20%) scale(2, 3)",
       {{ttTranslate, {{10, muPX}, {20, muPercent}}}, {ttScale, {{2, muPX}, {3, muPX}}}}},
      {u"translate3d(1px, 2px, 3px) translateY(4em)",
       {{ttTranslate3d, {{1, muPX}, {2, muPX}, {3, muPX}}}, {ttTranslateY, {{4, muEM}}}}},
      {u"matrix(1, 0, 0, 1, 10, 20)",
       {{ttMatrix, {{1, muPX}, {0, muPX}, {0, muPX}, {1, muPX}, {10, muPX}, {20, muPX}}}}},
      {u"TranslateX(5px) ROTATEX(30deg)",
       {{ttTranslateX, {{5, muPX}}}, {ttRotateX, {{30, muDeg}}}}},
      // A nested function keeps its ")" from ending the arguments; its value is not kept.
      {u"translate(calc(50% - 10px), 5px) rotate(10deg)",
       {{ttTranslate, {{0, muNone}, {5, muPX}}}, {ttRotate, {{10, muDeg}}}}},
      {u"none", {{ttNone, {}}}},
      {u"perspective(100px) rotate(1deg)", {}},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TCSSSection> rule = ParseRule(u"transform:" + String(c.Value));
    ASSERT_TRUE(rule);
    ASSERT_EQ(rule->Values.size(), 1u) << U8(c.Value);
    TTransform t;
    TCSSTokenSequence ts;
    // The sequence is given a pointer to the tokens inside rule, which therefore stays in scope
    // until the checks are done.
    ts.Init(&rule->Values[0].Tokens);
    t.Parse(ts);
    std::string w = U8(c.Value);
    // Stops the test on a wrong size, because the loops below index both lists with the same
    // counter.
    ASSERT_EQ(t.Items.size(), c.Items.size()) << w;
    for (size_t i = 0; i < c.Items.size(); ++i) {
      const TTransformItem& it = t.Items[i];
      EXPECT_EQ(it.Kind, c.Items[i].Kind) << w << " item " << i;
      ASSERT_EQ(it.Args.size(), c.Items[i].Args.size()) << w << " item " << i;
      for (size_t j = 0; j < it.Args.size(); ++j) {
        EXPECT_FLOAT_EQ(it.Args[j].FValue, c.Items[i].Args[j].Value) << w << " " << i << "/" << j;
        EXPECT_EQ(it.Args[j].FMUnit, c.Items[i].Args[j].Unit) << w << " " << i << "/" << j;
        EXPECT_FALSE(it.Args[j].GetAuto()) << w << " " << i << "/" << j;
        EXPECT_EQ(it.Args[j].Calc, nullptr) << w;
      }
    }
  }
}

// A transform read from a value through a style with a 200 x 100 border box.
struct TTransformFixture : ::testing::Test {
  TBoxStyle Style;
  std::unique_ptr<TCSSSection> Rule;
  TTransform T;
  // A failed ASSERT here leaves this helper but not the test that called it.
  void Read(const String& Value) {
    Rule = ParseRule(u"transform:" + Value);
    ASSERT_TRUE(Rule);
    // Set before Clear, which binds the origins to this style; ClearResetsOrigins checks that
    // link.
    T.Style = &Style;
    T.Clear();
    TCSSTokenSequence ts;
    ts.Init(&Rule->Values[0].Tokens);
    T.Parse(ts);
  }
};

TEST_F(TTransformFixture, Accessors) {
  Read(u"translate(50%, 10%) scale(2, 3) rotate(45deg)");
  // With false the accessors just look, and give null for a function that is not listed: rotate
  // does not stand in for rotateX, and the list keeps its 3 items.
  TMeasure* x = T.TranslateX(false);
  TMeasure* y = T.TranslateY(false);
  ASSERT_TRUE(x && y);
  // Px resolves the percentage against the style's box: 50% of 200.
  EXPECT_FLOAT_EQ(x->Px(), 100);  // 50% of the border-box width
  EXPECT_FLOAT_EQ(y->Px(), 10);   // 10% of its height
  ASSERT_TRUE(T.ScaleX(false) && T.ScaleY(false) && T.Rotate(false));
  EXPECT_FLOAT_EQ(T.ScaleX(false)->FValue, 2);
  EXPECT_FLOAT_EQ(T.ScaleY(false)->FValue, 3);
  EXPECT_FLOAT_EQ(T.Rotate(false)->FValue, 45);
  EXPECT_EQ(T.RotateX(false), nullptr);
  EXPECT_EQ(T.Items.size(), 3u);
}

TEST_F(TTransformFixture, AddAppendsNeutralFunctions) {
  Read(u"rotate(45deg)");
  // With true a missing function is appended with a value that changes nothing, and a pointer to
  // its argument is returned.
  TMeasure* x = T.TranslateX(true);
  ASSERT_TRUE(x);
  ASSERT_EQ(T.Items.size(), 2u);
  EXPECT_EQ(T.Items[1].Kind, ttTranslateX);
  EXPECT_FLOAT_EQ(x->FValue, 0);
  EXPECT_EQ(x->FMUnit, muPX);
  EXPECT_FALSE(x->GetAuto());
  // Writes through the returned pointer into the list itself, so the next lookup reads 7.
  x->SetValue(7);
  EXPECT_FLOAT_EQ(T.TranslateX(true)->FValue, 7);  // found the second time
  EXPECT_EQ(T.Items.size(), 2u);

  struct TCase {
    // Pointer to the accessor under test, so one loop covers those with the same signature.
    TMeasure* (TTransform::*Get)(bool);
    TTransformType Kind;
    float Neutral;
  };
  // The neutral value is 0 for a shift or an angle, but 1 for a scale, where 0 would collapse the
  // element.
  const TCase cases[] = {
      {&TTransform::TranslateY, ttTranslateY, 0}, {&TTransform::ScaleX, ttScaleX, 1},
      {&TTransform::ScaleY, ttScaleY, 1},         {&TTransform::RotateX, ttRotateX, 0},
  };
  for (const TCase& c : cases) {
    // Looks before adding. The axes are separate functions: the translateX added above does not
    // answer for translateY, nor scaleX for scaleY.
    EXPECT_EQ((T.*c.Get)(false), nullptr);
    TMeasure* m = (T.*c.Get)(true);
    ASSERT_TRUE(m);
    EXPECT_EQ(T.Items.back().Kind, c.Kind);
    EXPECT_FLOAT_EQ(m->FValue, c.Neutral);
  }
  // rotate() exists: nothing appended.
  size_t n = T.Items.size();
  EXPECT_FLOAT_EQ(T.Rotate(true)->FValue, 45);
  EXPECT_EQ(T.Items.size(), n);
}

TEST_F(TTransformFixture, ClearResetsOrigins) {
  Read(u"scale(2)");
  // Gives the origin a value that is not automatic, so the checks below can see the reset.
  T.OriginX.SetPx(5.0f);
  T.Clear();
  EXPECT_TRUE(T.Items.empty());
  EXPECT_TRUE(T.OriginX.GetAuto());
  EXPECT_EQ(T.OriginX.FMUnit, muPX);
  // The origins stay tied to the style after Clear. The cast brings the address to the base type
  // held by the measure.
  EXPECT_EQ(T.OriginY.Style, static_cast<TMeasureContext*>(&Style));
}

TEST(Transform, WithoutStyleTheReferenceIsZero) {
  std::unique_ptr<TCSSSection> rule = ParseRule(u"transform: translate(50%)");
  TTransform t;
  TCSSTokenSequence ts;
  ts.Init(&rule->Values[0].Tokens);
  t.Parse(ts);
  // Without a style there is no box, so the reference is 0 and 50% of it is 0, with no access
  // through a null style.
  EXPECT_FLOAT_EQ(t.TranslateX(false)->Px(), 0);
  EXPECT_FLOAT_EQ(t.RefWidth, 0);
}

// ---- Transitions ------------------------------------------------------------------------

class TTransitionStyle : public TStylePropertyList {
 public:
  // Kept as a member, so the parsed tokens last as long as the style that read them.
  std::unique_ptr<TCSSSection> Rule;
  void Parse(const String& Value) {
    Rule = ParseRule(u"transition:" + Value);
    ASSERT_TRUE(Rule);
    ASSERT_EQ(Rule->Values.size(), 1u);
    TCSSTokenSequence ts;
    ts.Init(&Rule->Values[0].Tokens);
    ParseTransitions(ts);
  }
  // Looks up one transition by property name. Null covers both a list that was never created and a
  // name that is not in it.
  TCSSTransition* Entry(const String& Name) const {
    int32_t i = 0;
    if (!Transitions || !Transitions->Find(Name, i)) return nullptr;
    return static_cast<TCSSTransition*>(Transitions->Objects(i));
  }
  int32_t Count() const { return Transitions ? Transitions->Count() : 0; }
};

TEST(Transitions, Parse) {
  struct TEntry {
    const char16_t* Name;
    // In milliseconds, so 0.5s is 500. Long times are capped: 500s gives 100000.
    int32_t Duration;
    TCSSTiming Timing;
    // In milliseconds, or -1 when the value gives no delay.
    int32_t Delay;
    TCSSProperty Prop;  // cspUnknown: no registry entry
  };
  struct TCase {
    const char16_t* Value;
    std::vector<TEntry> Entries;
  };
  // The last entry for a property wins, so color keeps 2s only if listed under that rule: the
  // table shows which duration stands. A time without a name applies to all, names are
  // lower-cased, and background becomes two entries with the same timing.
  const TCase cases[] = {
      {u"opacity 0.5s", {{u"opacity", 500, tmEase, -1, cspOpacity}}},
      {u"width 2s ease-in 1s", {{u"width", 2000, tmEaseIn, 1000, cspWidth}}},
      {u"width 500s", {{u"width", 100000, tmEase, -1, cspWidth}}},
      {u"color 1s, color 2s", {{u"color", 1000, tmEase, -1, cspColor}}},
      {u"all 300ms linear", {{u"all", 300, tmLinear, -1, cspUnknown}}},
      {u"1s", {{u"all", 1000, tmEase, -1, cspUnknown}}},
      {u"Height 0.25s ease-out, top 1s ease-in-out 0.5s",
       {{u"height", 250, tmEaseOut, -1, cspHeight}, {u"top", 1000, tmEaseInOut, 500, cspTop}}},
      {u"background 1s",
       {{u"background-color", 1000, tmEase, -1, cspBackgroundColor},
        {u"background-image", 1000, tmEase, -1, cspUnknown}}},
      // A timing function the keywords do not cover does not end the list.
      {u"opacity .3s cubic-bezier(0.4, 0, 0.2, 1), width 1s",
       {{u"opacity", 300, tmEase, -1, cspOpacity}, {u"width", 1000, tmEase, -1, cspWidth}}},
      // A negative duration is none; a huge delay saturates.
      {u"width -2s linear 99999999999s", {{u"width", 0, tmLinear, INT32_MAX, cspWidth}}},
      {u"none", {}},
  };
  for (const TCase& c : cases) {
    TTransitionStyle s;
    s.Parse(c.Value);
    std::string w = U8(c.Value);
    // Checked apart from the entries, which are looked up by name: an extra one would otherwise go
    // unnoticed.
    EXPECT_EQ(s.Count(), int32_t(c.Entries.size())) << w;
    for (const TEntry& e : c.Entries) {
      TCSSTransition* t = s.Entry(e.Name);
      ASSERT_TRUE(t) << w << " " << U8(e.Name);
      EXPECT_EQ(t->Duration, e.Duration) << w;
      EXPECT_EQ(t->Timing, e.Timing) << w;
      EXPECT_EQ(t->Delay, e.Delay) << w;
      if (e.Prop == cspUnknown) {
        EXPECT_EQ(t->Prop, nullptr) << w;
      } else {
        ASSERT_TRUE(t->Prop) << w;
        EXPECT_EQ(t->Prop->Id, e.Prop) << w;
      }
    }
    // The shorthand is stored under its parts and never under its own name.
    EXPECT_EQ(s.Entry(u"background"), nullptr) << w;
  }
}

TEST(Transitions, SetAndRead) {
  TTransitionStyle s;
  s.Parse(u"opacity 1s, color 2s");
  TCSSTransition* first = s.Entry(u"color");
  auto* replacement = new TCSSTransition;
  // Copies the entry with its property link, which is why Prop still leads to cspColor after the
  // exchange.
  replacement->Assign(*first);
  replacement->Duration = 5;
  // The list takes over the replacement, so the test does not delete it, and first must not be
  // used from here on.
  s.SetTransition(u"color", replacement);  // frees the one listed before
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Entry(u"color")->Duration, 5);
  EXPECT_EQ(s.Entry(u"color")->Prop->Id, cspColor);

  float v = 0;
  uint32_t c = 0;
  // A listed transition gives no value until it is running; the same calls succeed once Running is
  // set below.
  EXPECT_FALSE(s.GetTransitionValue(cspOpacity, v));
  EXPECT_FALSE(s.TransitionColor(cspColor, c));
  s.Entry(u"opacity")->Running = true;
  s.Entry(u"opacity")->CurrentValue = 0.25f;
  replacement->Running = true;
  replacement->CurrentColor = 0xFF00FF00;
  EXPECT_TRUE(s.GetTransitionValue(cspOpacity, v));
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_TRUE(s.TransitionColor(cspColor, c));
  EXPECT_EQ(c, 0xFF00FF00u);
  // width has no transition here, so there is nothing to read.
  EXPECT_FALSE(s.GetTransitionValue(cspWidth, v));
}

// A style that resolves var(--c) to blue.
class TVarStyle : public TStylePropertyList {
 public:
  void ResolveVar(TCSSTokenSequence& TS) override {
    // Other values pass through unchanged, and so does a sequence that is already at its end,
    // where there is no token to look at.
    if (TS.Eof || TS.T->Name != u"var") return;
    TCSSParser p(u"p{color:blue}");
    p.NextSection();
    // The parser and its section end with this call, so the tokens are handed over with InitStore
    // and not with Init, which is given a pointer to tokens kept elsewhere.
    TS.InitStore(p.Section->Values[0].Tokens);
  }
};

TEST(Transitions, ValueColor) {
  std::unique_ptr<TCSSSection> rule =
      ParseRule(u"color: red; background-color: var(--c); border-color: #0f0");
  ASSERT_TRUE(rule);
  ASSERT_EQ(rule->Values.size(), 3u);
  TVarStyle s;
  // Covers a colour name, a variable resolved through the style, and a short hex form, where #0f0
  // becomes 0xFF00FF00. A value without tokens gives 0.
  EXPECT_EQ(s.ValueColor(rule->Values[0]), 0xFFFF0000u);
  EXPECT_EQ(s.ValueColor(rule->Values[1]), 0xFF0000FFu);
  EXPECT_EQ(s.ValueColor(rule->Values[2]), 0xFF00FF00u);
  EXPECT_EQ(U8(rule->Values[1].Tokens[0].Name), "var");  // the value itself is unchanged
  TCSSValue empty;
  EXPECT_EQ(s.ValueColor(empty), 0u);
}

// ---- The value hash -----------------------------------------------------------------------

uint32_t HashOf(const String& Value) {
  std::unique_ptr<TCSSSection> rule = ParseRule(u"box-shadow:" + Value);
  // EXPECT and not ASSERT, because ASSERT needs a function without a result. A failed parse is
  // recorded and the hash is then 0, like that of an empty value.
  EXPECT_TRUE(rule && rule->Values.size() == 1);
  return rule && !rule->Values.empty() ? CSSValueHash(rule->Values[0]) : 0;
}

TEST(CSSValueHash, OrderSensitive) {
  EXPECT_EQ(CSSValueHash(TCSSValue()), 0u);
  // The amount of white space between tokens does not enter the hash.
  EXPECT_EQ(HashOf(u"1px 2px red"), HashOf(u"1px  2px  red"));  // same token texts
  struct TPair {
    const char16_t* A;
    const char16_t* B;
  };
  const TPair differ[] = {
      {u"1px 1px", u"2px 2px"},   // equal tokens do not cancel
      {u"1px 2px", u"2px 1px"},   // order counts
      {u"1px 1px", u"3px"},
      {u"1px 1px red", u"red"},
      {u"0 0 4px red", u"0 0 4px blue"},
  };
  for (const TPair& p : differ)
    EXPECT_NE(HashOf(p.A), HashOf(p.B)) << U8(p.A) << " / " << U8(p.B);
  // Under a plain exclusive-or two equal tokens would cancel to 0, the hash of an empty value.
  EXPECT_NE(HashOf(u"1px 1px"), 0u);
}

}  // namespace
