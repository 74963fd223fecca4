/*
 * Checks how a TOOShape turns the named guides and formulas of a geometry into numbers. Shape()
 * builds a shape over geometry text, gives it a size and optional adjust values and runs
 * InitGuides; the tests then read a name with Operand or a formula with Evaluate. Guides in text
 * without a prefix are stored by InitGuides, in list order. With the prefix a: they are looked up
 * and worked out when asked for, so order does not matter there, but loops, depth and repeated use
 * do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "office/drawing/oo_shape.h"
#include "office/office_exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// A shape of 200 x 100 pixels over the given geometry text.
std::unique_ptr<TOOShape> Shape(const String& XML, const String& Prefix = String(), THtXMLNode* Adjust = nullptr) {
  auto s = std::make_unique<TOOShape>(XML, Prefix);
  s->Bounds = {0, 0, 200, 100};
  s->Width = 200 * 9525.0f;
  s->Height = 100 * 9525.0f;
  // The adjust values are a borrowed pointer, so the caller's tree must outlive the shape. They
  // and the size must be set before InitGuides, which already evaluates formulas that use them.
  s->AdjustValues = Adjust;
  s->InitGuides();
  return s;
}

double Rad(double Degrees) { return Degrees * std::numbers::pi / 180; }

TEST(DrawingGuides, BuiltInGuides) {
  auto s = Shape(u"<rect/>");
  const double w = 200 * 9525.0, h = 100 * 9525.0;
  // ss is the shorter side and ls the longer one, here h and w. Angles are 60000ths of a degree:
  // cd4 is 90 degrees, 3cd4 is 270 and 7cd8 is 315. hd12 is not built in and reads 0, as other
  // unknown names do.
  const struct {
    const char16_t* Name;
    double Value;
  } cases[] = {{u"w", w},           {u"h", h},          {u"l", 0},          {u"r", w},
               {u"b", h},           {u"hc", w / 2},     {u"vc", h / 2},     {u"ss", h},
               {u"ls", w},          {u"ssd32", h / 32}, {u"wd32", w / 32},  {u"hd3", h / 3},
               {u"hd10", h / 10},   {u"wd12", w / 12},  {u"wd10", w / 10},  {u"cd4", 5400000},
               {u"3cd4", 16200000}, {u"7cd8", 18900000}, {u"hd12", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(s->Operand(c.Name), c.Value) << rtl::UTF16ToUTF8(c.Name);
}

TEST(DrawingGuides, DocumentAdjustValueWinsOverThePresetDefault) {
  auto doc = std::make_unique<THtXMLNode>(String(u"<a:avLst><a:gd name=\"adj\" fmla=\"val 30000\"/></a:avLst>"));
  auto s = Shape(u"<p><avLst><gd name=\"adj\" fmla=\"val 50000\"/><gd name=\"vf\" fmla=\"val 7\"/></avLst>"
                 u"<gdLst><gd name=\"a\" fmla=\"*/ w adj 100000\"/><gd name=\"a\" fmla=\"+- a 1 0\"/></gdLst></p>",
                 String(), doc.get());
  // The document gives 30000 for adj, which beats the default of 50000. It says nothing about vf,
  // so that default stays.
  EXPECT_DOUBLE_EQ(s->Operand(u"adj"), 30000);
  EXPECT_DOUBLE_EQ(s->Operand(u"vf"), 7);
  // A later guide of another name replaces an earlier one of the same name.
  EXPECT_DOUBLE_EQ(s->Operand(u"a"), 200 * 9525.0 * 0.3 + 1);
  // A caller's adjust value stored first wins too.
  auto t = std::make_unique<TOOShape>(String(u"<p><avLst><gd name=\"adj1\" fmla=\"val 50000\"/></avLst></p>"), String());
  // The value has to be stored before InitGuides, which then leaves it alone instead of taking the
  // default of 50000.
  t->SetValue(u"adj1", String(), 12);
  t->InitGuides();
  EXPECT_DOUBLE_EQ(t->Operand(u"adj1"), 12);
}

TEST(DrawingGuides, Operators) {
  auto s = Shape(u"<rect/>");
  // Division by zero and the root of a negative number give 0, as do missing or surplus operands
  // and numbers that are not whole or too large. The cosine takes its angle in whole degrees with
  // halves going to even, so 90.5 becomes 90 and 91.5 becomes 92, while the sine uses 90.5 as it
  // is. mod is the length of a vector: 9 + 16 + 144 = 169, root 13.
  const struct {
    const char16_t* Formula;
    double Value;
  } cases[] = {
      {u"*/ 6 4 3", 8},          {u"*/ 6 4 0", 0},         {u"+/ 6 4 0", 0},
      {u"+/ 6 4 5", 2},          {u"+- 6 4 3", 7},         {u"abs -5", 5},
      {u"max 3 -4", 3},          {u"min 3 -4", -4},        {u"mod 3 4 12", 13},
      {u"pin 0 5 10", 5},        {u"pin 0 -5 10", 0},      {u"pin 0 15 10", 10},
      {u"sqrt 16", 4},           {u"sqrt -16", 0},         {u"val -7", -7},
      {u"at2 0 10", 5400000},    {u"at2 -10 0", 10800000}, {u"sin 10 5400000", 10},
      {u"cos 10 5430000", 10 * std::cos(Rad(90))},         {u"sin 10 5430000", 10 * std::sin(Rad(90.5))},
      {u"cos 10 5490000", 10 * std::cos(Rad(92))},         {u"tan 10 2700000", 10 * std::tan(Rad(45))},
      {u"cat2 10 3 4", 6},       {u"sat2 10 3 4", 8},      {u"val", 0},
      {u"  */   6  4   3 ", 8},  {u"", 0},                 {u"   ", 0},
      {u"val 1.5", 0},           {u"val 12x", 0},          {u"*/ 6", 0},
      {u"+- 1 2 3 99 99", 0},    {u"val 99999999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(s->Evaluate(c.Formula), c.Value) << rtl::UTF16ToUTF8(c.Formula);
}

TEST(DrawingGuides, ConditionalRoundsHalvesToEven) {
  auto s = Shape(u"<p><avLst><gd name=\"half\" fmla=\"*/ 1 1 2\"/><gd name=\"six\" fmla=\"*/ 6 1 10\"/>"
                 u"<gd name=\"oneHalf\" fmla=\"*/ 3 1 2\"/></avLst></p>");
  // The condition is rounded before it is compared with zero: 0.5 becomes 0 and picks the last
  // operand, 0.6 becomes 1 and picks the first choice, and 1.5 becomes 2.
  EXPECT_DOUBLE_EQ(s->Evaluate(u"?: half 1 2"), 2);
  EXPECT_DOUBLE_EQ(s->Evaluate(u"?: six 1 2"), 1);
  EXPECT_DOUBLE_EQ(s->Evaluate(u"?: oneHalf 1 2"), 1);
  EXPECT_DOUBLE_EQ(s->Evaluate(u"?: 0 1 2"), 2);
}

TEST(DrawingGuides, UnknownOperatorRaises) {
  auto s = Shape(u"<rect/>");
  try {
    s->Evaluate(u"foo 1 2");
    FAIL() << "no exception";
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(e.Message(), u"Unknown formula foo");
  }
  // Bad operands quietly give 0, but an unknown operator raises. In a guide list without a prefix
  // this already happens while the shape is being set up.
  EXPECT_THROW(Shape(u"<p><gdLst><gd name=\"x\" fmla=\"bogus\"/></gdLst></p>"), EHtOfficeException);
}

TEST(DrawingGuides, CustomGeometryResolvesGuidesOnDemand) {
  auto s = Shape(u"<a:custGeom><a:avLst><a:gd name=\"adj\" fmla=\"val 40\"/></a:avLst>"
                 u"<a:gdLst><a:gd name=\"g1\" fmla=\"+- g2 adj 0\"/><a:gd name=\"g2\" fmla=\"*/ w 1 9525\"/>"
                 u"<a:gd name=\"self\" fmla=\"+- self 1 0\"/><a:gd name=\"m1\" fmla=\"+- m2 1 0\"/>"
                 u"<a:gd name=\"m2\" fmla=\"+- m1 1 0\"/></a:gdLst></a:custGeom>",
                 u"a:");
  EXPECT_EQ(s->Guide(u"g1"), nullptr);  // not stored: the lists carry the prefix
  EXPECT_DOUBLE_EQ(s->Operand(u"adj"), 40);
  // g1 uses g2, which stands after it in the list: 1905000 / 9525 = 200, plus 40.
  EXPECT_DOUBLE_EQ(s->Operand(u"g1"), 240);
  EXPECT_DOUBLE_EQ(s->Operand(u"nowhere"), 0);
  // Self-reference answers 0 for the guide under evaluation.
  EXPECT_DOUBLE_EQ(s->Operand(u"self"), 1);
  // m1 asks for m2, which asks for m1 again. That inner use reads 0, so m2 is 1 and m1 is 2.
  EXPECT_DOUBLE_EQ(s->Operand(u"m1"), 2);
  // Without a guide list nothing is found, not even in the adjust list.
  auto t = Shape(u"<a:custGeom><a:avLst><a:gd name=\"adj\" fmla=\"val 40\"/></a:avLst></a:custGeom>", u"a:");
  EXPECT_DOUBLE_EQ(t->Operand(u"adj"), 0);
}

TEST(DrawingGuides, DeepChainsAreCut) {
  // g0 = g1 + 1, g1 = g2 + 1, ... g199 = 5: far deeper than the on-demand bound.
  String xml = u"<a:custGeom><a:gdLst>";
  for (int i = 0; i < 200; ++i) {
    const String n = rtl::UTF8ToUTF16(std::to_string(i)), m = rtl::UTF8ToUTF16(std::to_string(i + 1));
    xml += i == 199 ? u"<a:gd name=\"g199\" fmla=\"val 5\"/>" : u"<a:gd name=\"g" + n + u"\" fmla=\"+- g" + m + u" 1 0\"/>";
  }
  xml += u"</a:gdLst></a:custGeom>";
  auto s = Shape(xml, u"a:");
  EXPECT_DOUBLE_EQ(s->Operand(u"g150"), 54);  // within the bound: 49 steps to g199
  // Each level adds 1, and the guide beyond the bound counts as 0, so the sum equals the number of
  // levels and the 5 at the end is never reached.
  EXPECT_DOUBLE_EQ(s->Operand(u"g0"), TOOShape::MaxGuideDepth);  // cut after 64 levels
}

TEST(DrawingGuides, GuidesUsedTwiceCostLinearTime) {
  // g_i = g_(i-1) + g_(i-1): evaluated afresh at each use this would take 2^60 steps.
  String xml = u"<a:custGeom><a:gdLst><a:gd name=\"g0\" fmla=\"val 1\"/>";
  for (int i = 1; i <= 60; ++i) {
    const String n = rtl::UTF8ToUTF16(std::to_string(i)), m = rtl::UTF8ToUTF16(std::to_string(i - 1));
    xml += u"<a:gd name=\"g" + n + u"\" fmla=\"+- g" + m + u" g" + m + u" 0\"/>";
  }
  xml += u"</a:gdLst></a:custGeom>";
  auto s = Shape(xml, u"a:");
  // This finishes in reasonable time only if a guide's result is kept after its first use. A
  // double holds 2^60 exactly.
  EXPECT_DOUBLE_EQ(s->Operand(u"g60"), std::ldexp(1.0, 60));
  EXPECT_DOUBLE_EQ(s->Operand(u"g3"), 8);
}

}  // namespace
}  // namespace qv
