/*
 * Checks what the parser makes of the declarations in a rule: the property record, the value
 * stored in the first token, the apply procedure and the lengths, and which declarations are
 * dropped. ParseRule wraps a declaration text in a rule and hands over the finished section, which
 * the tests then read directly. Later tests cover ownership: second lengths must survive copying,
 * recompiling and deletion, and calc tokens belong to the section. The last ones cover the
 * section's own lookup, delete and add calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/css_parser.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// The rule read from "p { Decl }".
std::unique_ptr<TCSSSection> ParseRule(const String& Decl) {
  TCSSParser p(u"p { " + Decl + u" }");
  // Null stands for a text without a section, so the tests assert the pointer before reading
  // through it.
  if (!p.NextSection()) return nullptr;
  // The caller owns the section and reads it after the parser, a local here, is gone.
  return std::unique_ptr<TCSSSection>(p.TakeSection());
}

// The meaning of Field depends on the property: an ARGB colour, the ordinal of a keyword, or a set
// of text style bits.
struct TFieldCase {
  const char16_t* Decl;
  TCSSProperty Id;
  uint32_t Field;  // the first token's 32-bit value field
  TCSSValueProc Proc;
};

TEST(CSSValues, CompiledFirstTokenField) {
  // The short form #abc doubles each digit and gets full alpha, giving FFAABBCC. The quoted
  // text-decoration value holds two words in one token and sets both bits. An rgb() colour is
  // stored like a hash colour but comes with vpApplyGeneric instead of vpNone.
  const TFieldCase cases[] = {
      // Colours as ARGB.
      {u"COLOR: Red", cspColor, 0xFFFF0000, vpNone},
      {u"color: #abc", cspColor, 0xFFAABBCC, vpNone},
      {u"border-color: #00ff00", cspBorderColor, 0xFF00FF00, vpNone},
      {u"background-color: rgb(0, 0, 255)", cspBackgroundColor, 0xFF0000FF, vpApplyGeneric},
      // Keyword ordinals.
      {u"display: none", cspDisplay, dsNone, vpApplyDisplay},
      {u"display: inline-block", cspDisplay, dsInlineBlock, vpApplyDisplay},
      {u"DISPLAY: TABLE-CELL", cspDisplay, dsTableCell, vpApplyDisplay},
      {u"position: absolute", cspPosition, epAbsolute, vpApplyGeneric},
      {u"font-style: italic", cspFontStyle, cfsItalic, vpApplyGeneric},
      {u"float: right", cspFloat, fRight, vpNone},
      {u"white-space: pre-wrap", cspWhiteSpace, wsPreWrap, vpApplyWhiteSpace},
      {u"font-weight: 700", cspFontWeight, fw700, vpApplyFontWeight},
      {u"font-weight: bold", cspFontWeight, fwBold, vpApplyFontWeight},
      {u"text-decoration-line: underline", cspTextDecorationLine, tlUnderline, vpApplyGeneric},
      // 888 for inherit, whatever the property.
      {u"color: inherit", cspColor, CSSInheritValue, vpNone},
      {u"display: inherit", cspDisplay, CSSInheritValue, vpApplyDisplay},
      {u"width: inherit", cspWidth, CSSInheritValue, vpNone},
      // 999 outside the enumeration: kept only for font-weight.
      {u"font-weight: 550", cspFontWeight, CSSBadKeywordValue, vpApplyFontWeight},
      // Text style bits of text-decoration.
      {u"text-decoration: underline", cspTextDecoration, CSSTextStyleUnderline, vpApplyGeneric},
      {u"text-decoration: line-through", cspTextDecoration, CSSTextStyleStrikeOut, vpApplyGeneric},
      {u"text-decoration: 'underline line-through'", cspTextDecoration,
       CSSTextStyleUnderline | CSSTextStyleStrikeOut, vpApplyGeneric},
      {u"text-decoration: none", cspTextDecoration, 0, vpApplyGeneric},
      {u"background: red", cspBackground, 0, vpApplyBackground},
  };
  for (const TFieldCase& c : cases) {
    auto r = ParseRule(c.Decl);
    ASSERT_TRUE(r) << U8(c.Decl);
    ASSERT_EQ(r->Values.size(), 1u) << U8(c.Decl);
    const TCSSValue& v = r->Values[0];
    ASSERT_NE(v.PropRec, nullptr) << U8(c.Decl);
    EXPECT_EQ(v.PropRec->Id, c.Id) << U8(c.Decl);
    // The access through at(0) throws on a value without tokens, which fails the test instead of
    // reading past the end.
    EXPECT_EQ(v.Tokens.at(0).Color(), c.Field) << U8(c.Decl);
    EXPECT_EQ(v.ValueProc, c.Proc) << U8(c.Decl);
  }
}

TEST(CSSValues, NamesAndFlags) {
  auto r = ParseRule(u"COLOR: Red; color: inherit; -webkit-box-shadow: none; foo: bar");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Values.size(), 4u);  // COLOR and color are different name texts
  // Name is the lower-case form, while NameToken keeps the spelling of the source.
  EXPECT_EQ(r->Values[0].Name, u"color");
  EXPECT_EQ(r->Values[0].NameToken.Name, u"COLOR");
  EXPECT_FALSE(r->Values[0].Inherit);
  EXPECT_TRUE(r->Values[1].Inherit);
  EXPECT_TRUE(r->Values[2].Vendor);
  // An undeclared property name gets a record with the id cspUnknown rather than a null PropRec.
  EXPECT_EQ(r->Values[3].PropRec->Id, cspUnknown);
  EXPECT_EQ(r->Values[3].PropRec->Name, u"unknown");
  EXPECT_EQ(r->Values[3].ValueProc, vpNone);
  // Vendor-prefixed and unknown properties stay declared but are not compiled for the cascade.
  for (const TCSSValue& v : r->CompiledValues) {
    EXPECT_FALSE(v.Vendor);
    EXPECT_NE(v.PropRec->Id, cspUnknown);
  }
}

TEST(CSSValues, DroppedDeclarations) {
  // Each value is either no accepted keyword of its property or no valid colour. The width
  // declaration added behind it must survive, which shows that parsing goes on after the dropped
  // one.
  const char16_t* dropped[] = {
      u"float: middle", u"display: grid", u"color: #zzz", u"color: 12", u"position: 5",
  };
  for (const char16_t* d : dropped) {
    auto r = ParseRule(String(d) + u"; width: 1px");
    ASSERT_TRUE(r) << U8(d);
    ASSERT_EQ(r->Values.size(), 1u) << U8(d);
    EXPECT_EQ(r->Values[0].Name, u"width") << U8(d);
  }
}

struct TMeasureCase {
  const char16_t* Decl;
  float Value;
  TMeasureUnit Unit;
};

TEST(CSSValues, Lengths) {
  // Lengths keep the unit they were written in: 12pt stays 12 with muPt, and 150% stays 150, not
  // 1.5. A bare line-height number gets muNone, while the keyword medium becomes 18 px. For
  // border-radius, Measure holds the part before the slash.
  const TMeasureCase cases[] = {
      {u"line-height: 1.5", 1.5f, muNone},   {u"line-height: 150%", 150, muPercent},
      {u"line-height: 20px", 20, muPX},      {u"font-size: medium", 18, muPX},
      {u"font-size: 2em", 2, muEM},          {u"width: 12pt", 12, muPt},
      {u"border-radius: 5px / 10px", 5, muPX},
  };
  for (const TMeasureCase& c : cases) {
    auto r = ParseRule(c.Decl);
    ASSERT_TRUE(r && r->Values.size() == 1) << U8(c.Decl);
    const TMeasure& m = r->Values[0].Measure;
    EXPECT_FLOAT_EQ(m.FValue, c.Value) << U8(c.Decl);
    EXPECT_EQ(m.FMUnit, c.Unit) << U8(c.Decl);
    EXPECT_FALSE(m.GetAuto()) << U8(c.Decl);
  }
  auto r = ParseRule(u"border-radius: 5px / 10px; width: 3px");
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->Values[0].Measure2->FValue, 10);
  // Measure2 can be read with or without a second length; the mfInitial flag, not a null, says
  // that there is none.
  EXPECT_FALSE(r->Values[0].Measure2->Flags.Contains(mfInitial));
  EXPECT_TRUE(r->Values[1].Measure2->Flags.Contains(mfInitial));
}

TEST(CSSValues, CopiesKeepTheirOwnSecondLength) {
  auto r = ParseRule(u"border-radius: 5px / 10px; width: 3px; color: red");
  ASSERT_TRUE(r && r->Values.size() == 3);
  // A declaration that was never a length reads the default measure.
  EXPECT_EQ(r->Values[2].Measure2->FMUnit, muPX);
  EXPECT_TRUE(r->Values[2].Measure2->Flags.Empty());
  TCSSValue copy = r->Values[0];
  TCSSValue absent = r->Values[1];
  ASSERT_EQ(copy.Tokens.size(), 3u);
  // The three tokens are 5px, the slash and 10px, so index 2 is the second length. CompileValue
  // derives Measure2 from the tokens, which is why the edit is followed by a compile.
  copy.Tokens[2].SetAsFloat(20);
  ASSERT_TRUE(CompileValue(copy, r.get()));
  EXPECT_FLOAT_EQ(copy.Measure2->FValue, 20);
  // A second length shared between the copies would read 20 here.
  EXPECT_FLOAT_EQ(r->Values[0].Measure2->FValue, 10);
  // Recompiled without "/", the copy's second length becomes absent; the original keeps its own.
  copy.Tokens.resize(1);
  ASSERT_TRUE(CompileValue(copy, r.get()));
  EXPECT_TRUE(copy.Measure2->Flags.Contains(mfInitial));
  EXPECT_FLOAT_EQ(r->Values[0].Measure2->FValue, 10);
  // This overwrites a value that had no second length, then destroys the source. The 10 px must be
  // the target's own, or the reads below would touch freed data.
  absent = r->Values[0];
  r->Values.clear();
  EXPECT_FLOAT_EQ(absent.Measure2->FValue, 10);
  EXPECT_EQ(absent.Measure2->FMUnit, muPX);
}

TEST(CSSValues, CalcTokensLiveInTheRule) {
  auto r = ParseRule(u"width: calc(100% - 10px)");
  ASSERT_TRUE(r && r->Values.size() == 1);
  const TCSSValue& v = r->Values[0];
  ASSERT_NE(v.Measure.Calc, nullptr);
  ASSERT_TRUE(r->FCalcValues);
  ASSERT_EQ(r->FCalcValues->Count(), 1);
  auto* kept = static_cast<TCSSCalcValueObject*>(r->FCalcValues->Get(0));
  // The measure points at tokens kept in the rule's list, not at those of the declaration, so the
  // pointer does not depend on where the declaration is stored. It is good only as long as the
  // rule lives.
  EXPECT_EQ(v.Measure.Calc, &kept->Tokens);
  EXPECT_EQ(kept->Tokens.size(), v.Tokens.size());
  EXPECT_NE(v.Measure.Calc, &v.Tokens);
}

TEST(CSSValues, SectionLookupAndDelete) {
  auto r = ParseRule(u"color: red; Margin: 0; width: 1px");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Values.size(), 3u);
  // Lookup ignores case and returns the tokens of the declaration; an absent name gives an empty
  // result.
  EXPECT_EQ(r->ValuebyName(u"MARGIN").at(0).Name, u"0");
  EXPECT_TRUE(r->ValuebyName(u"height").empty());
  // ItembyName returns the address of the entry inside Values, not a copy, so it must not be held
  // across a DeleteValue.
  EXPECT_EQ(r->ItembyName(u"width"), &r->Values[2]);
  EXPECT_EQ(r->ItembyName(u"height"), nullptr);
  EXPECT_EQ(r->CompiledValuebyName(u"color").at(0).Name, u"red");

  // The index refers to Values. Later entries move down by one, and the compiled counterpart goes
  // as well.
  r->DeleteValue(0);
  ASSERT_EQ(r->Values.size(), 2u);
  EXPECT_EQ(r->Values[0].Name, u"margin");
  EXPECT_EQ(r->Values[1].Name, u"width");
  EXPECT_TRUE(r->CompiledValuebyName(u"color").empty());
  // Two entries are left, so 2 is the first index past the end. A bad index throws and removes
  // nothing.
  EXPECT_THROW(r->DeleteValue(2), rtl::EListError);
  EXPECT_THROW(r->DeleteValue(-1), rtl::EListError);
}

TEST(CSSValues, AddValueDoesNotCompile) {
  TCSSSection s(true);
  TCSSValue v;
  v.NameToken.Name = u"COLOR";
  // AddValue stores the value and sets its Section; the lower-case Name stays empty until
  // CompileValue fills it in.
  s.AddValue(v);
  ASSERT_EQ(s.Values.size(), 1u);
  EXPECT_EQ(s.Values[0].Section, &s);
  EXPECT_TRUE(s.Values[0].Name.empty());
  // A value without tokens compiles to nothing but still gets a registry entry.
  EXPECT_TRUE(CompileValue(s.Values[0], &s));
  EXPECT_EQ(s.Values[0].Name, u"color");
  ASSERT_NE(s.Values[0].PropRec, nullptr);
  EXPECT_EQ(s.Values[0].ValueProc, vpNone);
}

}  // namespace
