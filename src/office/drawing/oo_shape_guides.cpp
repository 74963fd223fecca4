/*
 * Holds a shape's guide table and computes guide formulas. InitGuides fills the table from the
 * size and the lists, using StoreGuideList, which calls Evaluate for each formula. Evaluate
 * resolves its tokens through Operand, and a name the table lacks goes on to GuideValue, which may
 * call Evaluate again. FPending guards that recursion against guides that refer to themselves, and
 * FDemand keeps its results until SetValue next changes the table.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "office/drawing/oo_shape.h"
#include "office/office_exceptions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr double EMUPerPixel = 9525;

// Round to the nearest integer, halves to even.
double RoundEven(double v) {
  // std::round takes halves away from zero, so exact halves go through v / 2 instead: 2.5 gives 2
  // * round(1.25) = 2 and 3.5 gives 2 * round(1.75) = 4.
  const double r = std::round(v);
  if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
  return r;
}

double Radians(double Degrees) { return Degrees * std::numbers::pi / 180.0; }

// An integer literal: an optional minus and decimal digits only.
bool ReadInteger(const String& Token, double& Value) {
  size_t i = Token[0] == u'-' ? 1 : 0;
  // A lone minus has no digits and is left to be looked up as a name.
  if (i >= Token.size()) return false;
  int64_t v = 0;
  for (; i < Token.size(); ++i) {
    const char16_t c = Token[i];
    if (c < u'0' || c > u'9') return false;
    // Tested before the multiplication: below this limit v * 10 + 9 still fits int64_t, so the sum
    // cannot overflow.
    if (v > (INT64_MAX - 9) / 10) return false;  // beyond any integer: a name, not a number
    v = v * 10 + (c - u'0');
  }
  Value = Token[0] == u'-' ? -double(v) : double(v);
  return true;
}

}  // namespace

TOOShape::TOOShape(const String& XML, const String& APrefix)
    : Root(std::make_unique<THtXMLNode>(XML)), Prefix(APrefix) {
  Guides.reserve(16);
}

void TOOShape::SetValue(const String& Name, const String& Formula, double Value) {
  // Cached values may have been computed from the guide that is about to change, so none of them
  // is kept.
  FDemand.clear();
  auto it = Guides.find(Name);
  if (it != Guides.end()) {
    // Keeping the first value lets the document's adjust values, stored earlier, win over the
    // definition's defaults. It also means that calling InitGuides again on the same object does
    // not replace them.
    if (Name.starts_with(u"adj")) return;
    it->second.Formula = Formula;
    it->second.Value = Value;
    return;
  }
  Guides.emplace(Name, TOOFormulaValue{Name, Formula, Value});
}

const TOOFormulaValue* TOOShape::Guide(const String& Name) const {
  auto it = Guides.find(Name);
  return it == Guides.end() ? nullptr : &it->second;
}

// Guides are evaluated in list order, each seeing those stored before it. One that names a later
// guide gets it through GuideValue. A repeated name ends with its last value unless it begins with
// "adj".
void TOOShape::StoreGuideList(const THtXMLNode* List) {
  if (!List) return;
  for (int32_t i = 0; i < List->GetCount(); ++i) {
    const THtXMLNode* gd = List->GetNode(i);
    if (!gd || gd->Tag().empty()) continue;
    SetValue(gd->GetAttribute(u"name"), gd->GetAttribute(u"fmla"), Evaluate(gd->GetAttribute(u"fmla")));
  }
}

void TOOShape::InitGuides() {
  const double w = Width, h = Height;
  // Bounds is in pixels and is converted here, whereas Width and Height must already be in EMU, as
  // AsSVG arranges.
  const double l = double(Bounds.Left) * EMUPerPixel, t = double(Bounds.Top) * EMUPerPixel;
  const double r = double(Bounds.Right) * EMUPerPixel, b = double(Bounds.Bottom) * EMUPerPixel;
  const double ss = std::min(w, h), ls = std::max(w, h);
  const struct {
    const char16_t* Name;
    double Value;
  } BuiltIn[] = {
      {u"3cd4", 16200000}, {u"3cd8", 8100000}, {u"5cd8", 13500000}, {u"7cd8", 18900000},
      {u"b", b},           {u"cd2", 10800000}, {u"cd4", 5400000},   {u"cd8", 2700000},
      {u"hc", (l + r) / 2}, {u"h", h},         {u"hd2", h / 2},     {u"hd3", h / 3},
      {u"hd4", h / 4},     {u"hd5", h / 5},    {u"hd6", h / 6},     {u"hd8", h / 8},
      // hd10 and wd12 are used by standard presets (flow-chart shapes, the right triangle).
      {u"hd10", h / 10},   {u"l", l},          {u"ls", ls},         {u"r", r},
      {u"ss", ss},         {u"ssd2", ss / 2},  {u"ssd4", ss / 4},   {u"ssd6", ss / 6},
      {u"ssd8", ss / 8},   {u"ssd16", ss / 16}, {u"ssd32", ss / 32}, {u"t", t},
      {u"vc", (t + b) / 2}, {u"w", w},         {u"wd2", w / 2},     {u"wd3", w / 3},
      {u"wd4", w / 4},     {u"wd5", w / 5},    {u"wd6", w / 6},     {u"wd8", w / 8},
      {u"wd10", w / 10},   {u"wd12", w / 12},  {u"wd32", w / 32},
  };
  // The built-in guides come first because the formulas in the lists use them. Angles are in
  // 60000ths of a degree: cd4 is 5400000 / 60000 = 90 degrees.
  for (const auto& g : BuiltIn) SetValue(g.Name, String(), g.Value);
  StoreGuideList(AdjustValues);
  if (Root) {
    StoreGuideList(Root->NodebyName(u"avLst"));
    StoreGuideList(Root->NodebyName(u"gdLst"));
  }
}

THtXMLNode* TOOShape::FindGuide(const THtXMLNode* List, const String& Name) {
  if (!List) return nullptr;
  for (int32_t i = 0; i < List->GetCount(); ++i) {
    THtXMLNode* gd = List->GetNode(i);
    if (gd && !gd->Tag().empty() && gd->GetAttribute(u"name") == Name) return gd;
  }
  return nullptr;
}

double TOOShape::GuideValue(const String& Name) {
  if (auto it = Guides.find(Name); it != Guides.end()) return it->second.Value;
  if (!Root) return 0;
  const THtXMLNode* gdLst = Root->NodebyName(Prefix + u"gdLst");
  if (!gdLst) return 0;
  // The guide list is searched before the adjust list, so a name present in both takes its formula
  // from gdLst.
  const THtXMLNode* gd = FindGuide(gdLst, Name);
  if (!gd) gd = FindGuide(Root->NodebyName(Prefix + u"avLst"), Name);
  if (!gd) return 0;
  if (auto c = FDemand.find(Name); c != FDemand.end()) return c->second;
  // A guide already under evaluation refers to itself; a chain deeper than the bound is cut.
  if (FPending.size() >= size_t(MaxGuideDepth) || std::find(FPending.begin(), FPending.end(), Name) != FPending.end())
    return 0;
  FPending.push_back(Name);
  double v = 0;
  try {
    v = Evaluate(gd->GetAttribute(u"fmla"));
  } catch (...) {
    FPending.pop_back();
    throw;
  }
  FPending.pop_back();
  // The result goes to FDemand and not to Guides, so a value computed halfway through InitGuides
  // is dropped when the next guide is stored.
  FDemand[Name] = v;
  return v;
}

double TOOShape::Operand(const String& Token) {
  if (Token.empty()) return 0;
  // The table is asked before the literal because guide names may begin with a digit, as 3cd4
  // does.
  if (auto it = Guides.find(Token); it != Guides.end()) return it->second.Value;
  double v = 0;
  if ((Token[0] == u'-' || (Token[0] >= u'0' && Token[0] <= u'9')) && ReadInteger(Token, v)) return v;
  return GuideValue(Token);
}

double TOOShape::Evaluate(const String& Formula) {
  size_t a = 0, e = Formula.size();
  while (a < e && Formula[a] == u' ') ++a;
  while (e > a && Formula[e - 1] == u' ') --e;
  if (a == e) return 0;
  // Blank-separated tokens; runs of blanks count as one.
  String Op;
  double Args[3] = {0, 0, 0};
  int32_t n = -1;
  size_t i = a;
  while (i < e) {
    size_t j = i;
    while (j < e && Formula[j] != u' ') ++j;
    const String Token = Formula.substr(i, j - i);
    if (n < 0)
      Op = Token;
    else if (n < 3)
      Args[n] = Operand(Token);
    else
      break;  // no operator reads more than three operands
    ++n;
    i = j;
    while (i < e && Formula[i] == u' ') ++i;
  }
  const double x = Args[0], y = Args[1], z = Args[2];
  // A zero divisor yields 0, so a shape without width or height does not spread infinities through
  // its guides.
  if (Op == u"*/") return z == 0 ? 0 : x * y / z;
  if (Op == u"+-") return x + y - z;
  if (Op == u"+/") return z == 0 ? 0 : (x + y) / z;
  // The condition is rounded first: 0.6 becomes 1 and picks y, 0.5 becomes 0 and picks z.
  if (Op == u"?:") return RoundEven(x) >= 1 ? y : z;
  if (Op == u"abs") return std::fabs(x);
  // The angle is returned in 60000ths of a degree like the built-in ones: equal positive x and y
  // give 45 degrees, 2700000.
  if (Op == u"at2") return std::atan2(y, x) * 180.0 / std::numbers::pi * 60000.0;
  if (Op == u"cat2") return x * std::cos(std::atan2(z, y));
  if (Op == u"cos") return x * std::cos(Radians(RoundEven(y / 60000.0)));
  if (Op == u"max") return x > y ? x : y;
  if (Op == u"min") return y > x ? x : y;
  // This is the length of a three-part vector, not a remainder: 3, 4 and 0 give 5.
  if (Op == u"mod") return std::sqrt(x * x + y * y + z * z);
  // Limits y to the range x to z: "pin 0 70000 50000" gives 50000. The lower bound is tested first
  // and wins if the bounds cross.
  if (Op == u"pin") return x > y ? x : (y > z ? z : y);
  if (Op == u"sat2") return x * std::sin(std::atan2(z, y));
  if (Op == u"sin") return x * std::sin(Radians(y / 60000.0));
  if (Op == u"sqrt") return x > 0 ? std::sqrt(x) : 0;
  if (Op == u"tan") return x * std::tan(Radians(y / 60000.0));
  if (Op == u"val") return x;
  throw EHtOfficeException(u"Unknown formula " + Op);
}

}  // namespace qv
