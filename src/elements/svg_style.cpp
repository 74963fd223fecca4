/*
 * Turns SVG properties into typed fields of an element's style, works out the colours and the pen
 * that shapes draw with, and parses number lists and transforms. RegisterSVGProperties must have
 * run before the property registry is built, since ApplyValue picks its field by the ids
 * registered there. Paints, dashes and line styles are kept as fields, while stroke width and the
 * fill and stroke opacities are read from the property values on demand. RefreshStrokeCache
 * freezes the stroke numbers for painting until Reset drops them. Both transform parsers share
 * ReadTransformFns: ParseTransformList rejects the whole list at a bad function, ParseSVGTransform
 * passes over an unknown one.
 */
#include "elements/svg_style.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "canvas/canvas.h"
#include "css/css_property_registry.h"
#include "css/css_style_getters.h"
#include "css/css_text_output.h"
#include "css/css_token_sequence.h"
#include "css/styled_node.h"
#include "foundation/geometry_colour.h"
#include "markup/colour_values.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {
// The position in this table is cast straight to TSVGDominantBaseline, so the order must match the
// enum.
const char16_t* const kDominantBaseline[] = {u"dbAuto", u"dbAlphabetic", u"dbCentral", u"dbMiddle"};


// The tolerance is a ten-thousandth of the smaller magnitude, but at least 0.0001, so that values
// near zero can still match. 1000 and 1000.05 are the same (tolerance 0.1); 0.5 and 0.501 are not.
bool SameNumber(float a, float b) {
  float tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 0.0001f, 0.0001f);
  return std::fabs(a - b) <= tol;
}

// The colour of a paint value: names, "none", "transparent", hexadecimal, rgb(), rgba(), hsl()
// and hsla(); "currentColor" is the element's text colour. False for text that is no colour.
bool ReadColor(TSVGElementStyle& S, const TCSSValue& V, uint32_t& Res) {
  // Each failing path leaves Res untouched, so the caller keeps the colour an earlier declaration
  // set.
  if (V.Tokens.size() == 0) return false;
  const TCSSToken& T = V.Tokens[0];
  String text;
  if (T.CType == ctFunction) {
    // rgb(), rgba(), hsl() and hsla() as the style sheets read them.
    TCSSTokenSequence seq;
    seq.InitStore(V.Tokens);
    uint32_t c = clInvalidColor;
    if (!seq.ReadColor(c) || c == clInvalidColor) return false;
    Res = c;
    return true;
  } else if (T.CType == ctHash) {
    text = u"#" + T.Name.str();
  } else if (T.CType == ctIdent && rtl::SameText(T.Name.view(), u"currentcolor")) {
    // The text colour is resolved now and stored as a plain number; a later change of it does not
    // reach the stored paint.
    Res = TextColor(S);
    return true;
  } else {
    text = CSSTokensText(V.Tokens);
  }
  uint32_t c = ParseColor(text);
  if (c == 1) return false;  // no colour
  Res = c;
  return true;
}

// Any other token counts as 0. A dash array of "none" thus becomes the single entry 0, which
// SVGStrokePen strokes solid because its sum is 0.
float TokenNumber(const TCSSToken& T) {
  if (T.CType == ctNumber || T.CType == ctDimension || T.CType == ctPercentage) return rtl::FiniteOr(T.AsFloat(), 0.0f);
  return 0;
}
}  // namespace

const rtl::TEnumNames SVGDominantBaselineNames{kDominantBaseline};

// SVGStyle recognises a style by the address of this object; the function in it creates an
// instance.
const TElementStyleClassRef TSVGElementStyle::ClassRef{
    u"TSVGElementStyle", &TElementStyle::ClassRef,
    []() -> TBaseElementStyle* { return new TSVGElementStyle(); }};

TSVGElementStyle::TSVGElementStyle() {
  StopOpacity = 1;
  Fill = Stroke = 0;
  for (TMeasure* m : {&X, &Y, &StrokeDashOffset}) m->Init(this);
}

// Allocated on first use, so that a style without these lengths pays only for a pointer. Calling
// this just to read allocates too.
TSVGRareLengths& TSVGElementStyle::Rare() {
  if (!FRare) {
    FRare = std::make_unique<TSVGRareLengths>();
    for (TMeasure* m : {&FRare->StopOffset, &FRare->DX, &FRare->DY}) m->Init(this);
  }
  return *FRare;
}

// One measure shared by all callers and tied to no style, hence const.
const TMeasure& TSVGElementStyle::UnsetLength() {
  static const TMeasure unset;
  return unset;
}

// The base class sees each value first. Values without tokens or property record, and those marked
// as inherited, change none of the fields below.
void TSVGElementStyle::ApplyValue(TCSSValue& Value, TCSSTokenSequence& TS) {
  TElementStyle::ApplyValue(Value, TS);
  if (Value.Tokens.size() == 0 || !Value.PropRec || Value.Inherit) return;
  const TCSSToken& T = Value.Tokens[0];
  const StringView name = T.Name.view();
  switch (Value.PropRec->Id) {
    case cspClipPath: {
      // The clip of an SVG content element: the text after the first "#" (the element kinds
      // read it after the cascade); the svg element itself takes none.
      String t = CSSTokensText(Value.Tokens);
      // A text of url(#c1) gives "c1" once the loop below has cut the closing bracket; a text
      // without "#", such as none, clears the id.
      size_t h = t.find(u'#');
      ClipId = h == String::npos ? String() : t.substr(h + 1);
      while (!ClipId.empty() && (ClipId.back() == u')' || ClipId.back() == u' ')) ClipId.pop_back();
      break;
    }
    case cspDominantBaseline: {
      // The table entries carry the prefix "db", so the keyword "middle" is looked up as dbMiddle.
      // An unknown word gives a negative index and keeps the earlier value.
      int32_t i = SVGDominantBaselineNames.FindKeyword(u"db", name);
      if (i >= 0) DominantBaseline = TSVGDominantBaseline(i);
      break;
    }
    case cspFill:
      if (T.CType == ctURI) {
        FillUrl = T.Name.str();
      } else {
        uint32_t c;
        if (ReadColor(*this, Value, c)) Fill = c;
      }
      break;
    case cspFillRule: FillRule = name == u"evenodd" ? frEvenOdd : frNonZero; break;
    case cspStroke: {
      uint32_t c;
      if (ReadColor(*this, Value, c)) Stroke = c;
      break;
    }
    case cspStopColor: {
      uint32_t c;
      if (ReadColor(*this, Value, c)) StopColor = c;
      break;
    }
    case cspStopOpacity: StopOpacity = TokenNumber(T); break;
    case cspStrokeDasharray:
      // A new declaration replaces the whole pattern, so the old entries go first.
      StrokeDashArray.clear();
      for (size_t i = 0; i < Value.Tokens.size(); ++i) {
        const TCSSToken& t = Value.Tokens[i];
        if (t.CType == ctComma || t.CType == ctSpace) continue;
        StrokeDashArray.push_back(TokenNumber(t));
        if (StrokeDashArray.size() >= 1024) break;  // a pattern longer than this is no pattern
      }
      break;
    case cspStrokeDashoffset: StrokeDashOffset.Parse(CSSTokensText(Value.Tokens)); break;
    case cspStrokeLinejoin:
      // An unknown word falls back to the miter join, and below to the flat cap, rather than
      // keeping the earlier value.
      StrokeLineJoin = name == u"bevel" ? ljBevel : (name == u"round" ? ljRound : ljMiter);
      break;
    case cspStrokeLinecap:
      StrokeLineCap = name == u"square" ? lcSquare : (name == u"round" ? lcRound : lcFlat);
      break;
    case cspShapeRendering: ShapeRendering = name == u"crispEdges" ? srCrispEdges : srDefault; break;
    case cspTextAnchor:
      // Unlike the joins and caps, an unknown word here leaves the anchor as it was.
      if (name == u"end") TextAnchor = taEnd;
      else if (name == u"middle") TextAnchor = taMiddle;
      else if (name == u"start") TextAnchor = taStart;
      break;
    default: break;
  }
}

bool TSVGElementStyle::SameAs(TBaseElementStyle& Other, bool Force) {
  if (!TElementStyle::SameAs(Other, Force)) return false;
  // With Force the verdict of the base class is final and the SVG values are not compared.
  if (Force) return true;
  auto* o = dynamic_cast<TSVGElementStyle*>(&Other);
  if (!o) return false;
  // Colours must match exactly, the computed numbers within SameNumber's tolerance. The numbers
  // come from the properties, not from the stroke cache, so the result does not depend on whether
  // RefreshStrokeCache has run.
  return Fill == o->Fill && Stroke == o->Stroke && SameNumber(FillOpacity(), o->FillOpacity()) &&
         SameNumber(StrokeWidthPx(), o->StrokeWidthPx()) && SameNumber(StrokeOpacity(), o->StrokeOpacity());
}

// Copies the inherited SVG fields directly, which is why fill or stroke need no inherited mark in
// the registration table. The fill and stroke opacities are missing here because they have that
// mark and are read as properties. A parent with another kind of style passes nothing on.
void TSVGElementStyle::Inherit(const TBaseElementStyle& s) {
  TElementStyle::Inherit(s);
  if (auto* p = dynamic_cast<const TSVGElementStyle*>(&s)) {
    Fill = p->Fill;
    FillRule = p->FillRule;
    Stroke = p->Stroke;
    TextAnchor = p->TextAnchor;
    DominantBaseline = p->DominantBaseline;
    StrokeDashOffset.Assign(p->StrokeDashOffset);
    StrokeDashArray = p->StrokeDashArray;
    ShapeRendering = p->ShapeRendering;
    StrokeLineJoin = p->StrokeLineJoin;
    StrokeLineCap = p->StrokeLineCap;
  }
}

void TSVGElementStyle::Reset(bool ClearLastProps) {
  TElementStyle::Reset(ClearLastProps);
  StopOpacity = 1;
  Stroke = 0;
  Fill = 0;
  StrokeDashArray.clear();
  ClipId.clear();
  // Without this the stroke helpers would go on using the width and opacity of the previous
  // styling.
  FStrokeCached = false;
}

// An absent property means 1, a value that is not finite 0. The range is not limited here:
// StrokeFactor clamps the product.
float TSVGElementStyle::StrokeOpacity() const {
  float v = 1;
  if (!const_cast<TSVGElementStyle*>(this)->GetNumberProp(cspStrokeOpacity, v, true, false)) return 1;
  return rtl::FiniteOr(v, 0.0f);
}

// Capped at 1 before SVGFillColor multiplies it, so 2 under a factor of 0.5 gives 0.5, not 1.
// Negative values pass and are clamped there.
float TSVGElementStyle::FillOpacity() const {
  float v = 1;
  if (!const_cast<TSVGElementStyle*>(this)->GetNumberProp(cspFillOpacity, v, true, false)) return 1;
  v = rtl::FiniteOr(v, 0.0f);
  return v > 1 ? 1 : v;
}

float TSVGElementStyle::StrokeWidthPx() {
  TMeasure M;
  M.Init(this);
  // The element's inner width is the base for the measure; a style without an element has none.
  const float* base = FElement ? &FElement->InnerWidth : nullptr;
  if (!GetMeasureProp(cspStrokeWidth, M, base, true, false)) return 1;  // the initial width
  float w = rtl::FiniteOr(M.Px(), 0.0f);
  // A negative or non-finite width ends as 0, for which SVGStrokePen returns no pen.
  return std::clamp(w, 0.0f, 1.0e6f);
}

// Call this once the properties are settled: a later change stays unseen by the stroke helpers
// until the next call or a Reset.
void TSVGElementStyle::RefreshStrokeCache() {
  FStrokeWidth = StrokeWidthPx();
  FStrokeOpacity = StrokeOpacity();
  FStrokeCached = true;
}

// The class must match exactly, not merely derive from TSVGElementStyle; this is what makes the
// static_cast valid. Null for a null node, a node without a style or another style class.
TSVGElementStyle* SVGStyle(TStyledHTMLNode* E) {
  if (!E || !E->FStyle) return nullptr;
  if (E->FStyle->ClassType() != &TSVGElementStyle::ClassRef) return nullptr;
  return static_cast<TSVGElementStyle*>(E->FStyle.get());
}

namespace {

void RegisterSVGPropertiesIn(TCSSPropertyRegistry& R) {
  struct TRec {
    const char16_t* Name;
    TCSSProperty Id;
    TCSSPropertyType Type;
    bool Inherited;
    // Stored as the property's DefaultNumber: 1 for the opacities, 0 for the rest.
    float Default;
  };
  static const TRec recs[] = {
      {u"clip-path", cspClipPath, cptComplex, false, 0},
      {u"dominant-baseline", cspDominantBaseline, cptEnum, false, 0},
      {u"fill", cspFill, cptComplex, false, 0},
      {u"fill-opacity", cspFillOpacity, cptNumber, true, 1},
      {u"fill-rule", cspFillRule, cptEnum, false, 0},
      {u"stroke", cspStroke, cptComplex, false, 0},
      {u"stroke-width", cspStrokeWidth, cptLength, false, 0},
      {u"stroke-opacity", cspStrokeOpacity, cptNumber, true, 1},
      {u"stop-color", cspStopColor, cptColor, false, 0},
      {u"stop-opacity", cspStopOpacity, cptNumber, false, 1},
      {u"stroke-dasharray", cspStrokeDasharray, cptComplex, false, 0},
      {u"stroke-dashoffset", cspStrokeDashoffset, cptLength, false, 0},
      {u"stroke-linejoin", cspStrokeLinejoin, cptEnum, false, 0},
      {u"stroke-linecap", cspStrokeLinecap, cptEnum, false, 0},
      {u"shape-rendering", cspShapeRendering, cptEnum, false, 0},
      {u"text-anchor", cspTextAnchor, cptEnum, false, 0},
  };
  for (const TRec& r : recs) R.Register(r.Name, r.Id, r.Type, cpptWidth, r.Inherited, false).DefaultNumber = r.Default;
}

}  // namespace

void RegisterSVGProperties() {
  // Added to the registry when it is built: a command that styles no document never builds it.
  static std::once_flag once;
  // The flag keeps repeated or concurrent calls from adding the registration twice.
  std::call_once(once, [] { AddCSSPropertyRegistration(&RegisterSVGPropertiesIn); });
}

// ---- Paint ----------------------------------------------------------------------------------

uint32_t SVGFillColor(TSVGElementStyle& S, uint32_t Fill, float F) {
  // The result 0 has an alpha byte of 0, which callers test with a shift by 24 to see that nothing
  // is to be drawn.
  if (!IsPaint(Fill)) return 0;
  float op = std::clamp(rtl::FiniteOr(S.CalculatedOpacity, 0.0f), 0.0f, 1.0f);
  // The three factors multiply: fill-opacity 0.5, F 0.5 and a calculated opacity of 0.8 give 0.2.
  float f = std::clamp(S.FillOpacity() * rtl::FiniteOr(F, 0.0f) * op, 0.0f, 1.0f);
  return ApplyOpacity(Fill, f);
}

namespace {
// Uses the cached opacity when there is one, else reads the property again, so it also works
// before RefreshStrokeCache.
float StrokeFactor(TSVGElementStyle& S, float F) {
  float so = S.FStrokeCached ? S.FStrokeOpacity : S.StrokeOpacity();
  return std::clamp(so * rtl::FiniteOr(F, 0.0f), 0.0f, 1.0f);
}
float StrokeWidthOf(TSVGElementStyle& S) { return S.FStrokeCached ? S.FStrokeWidth : S.StrokeWidthPx(); }
}  // namespace

uint32_t SVGStrokeColor(TSVGElementStyle& S, uint32_t Stroke, float F) {
  if (!IsPaint(Stroke)) return 0;
  return ApplyOpacity(Stroke, StrokeFactor(S, F));
}

// Null means no stroke: no paint, an alpha of 0 or a width of 0. Otherwise every pen property
// below is set on each call, the empty dash list included, so that nothing depends on what the pen
// held before.
THtPen* SVGStrokePen(THtCanvas& C, TSVGElementStyle& S, uint32_t Stroke, float F) {
  uint32_t col = SVGStrokeColor(S, Stroke, F);
  if ((col >> 24) == 0) return nullptr;
  float w = StrokeWidthOf(S);
  // Written as a negated comparison so that NaN is refused too.
  if (!(w > 0)) return nullptr;
  THtPen* P = C.GetPen(col, 1);
  P->SetStyle(hpsSolid);
  P->SetLineJoin(S.StrokeLineJoin);
  P->SetLineCap(S.StrokeLineCap);
  P->SetWidth(w);
  P->SetDashOffset(std::clamp(rtl::FiniteOr(S.StrokeDashOffset.Px(), 0.0f), -1.0e6f, 1.0e6f));
  // A pattern with a negative length, or with no length at all, strokes solid.
  bool usable = !S.StrokeDashArray.empty();
  float sum = 0;
  for (float d : S.StrokeDashArray) {
    if (!(d >= 0) || !std::isfinite(d)) usable = false;
    sum += d;
  }
  if (!(sum > 0)) usable = false;
  if (usable) {
    // The pattern 5 3 2 becomes 5 3 2 5 3 2. The repeat is copied from the style's array, not from
    // d, whose iterators may not survive its growth.
    TSingleArray d(S.StrokeDashArray.begin(), S.StrokeDashArray.end());
    // An odd count repeats to an even one.
    if (d.size() % 2) d.insert(d.end(), S.StrokeDashArray.begin(), S.StrokeDashArray.end());
    P->SetDashes(d);
  } else {
    P->SetDashes(TSingleArray());
  }
  return P;
}

// Applies the same tests as SVGStrokePen but needs no canvas; the two must stay in step.
bool SVGHasVisibleStroke(TSVGElementStyle& S, uint32_t Stroke, float F) {
  return (SVGStrokeColor(S, Stroke, F) >> 24) != 0 && StrokeWidthOf(S) > 0;
}

bool SVGHasVisibleFill(TSVGElementStyle& S, uint32_t Fill, float F) {
  // A url() fill counts as visible without being resolved, whatever its brush would show.
  if (!S.FillUrl.empty()) return true;
  return (SVGFillColor(S, Fill, F) >> 24) != 0;
}

// ---- Numbers and transforms -----------------------------------------------------------------

namespace {
bool IsSep(Char c) { return c == u' ' || c == u',' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One number at S[i] (after separators); False when none stands there.
bool ReadNum(StringView S, size_t& i, float& V) {
  while (i < S.size() && IsSep(S[i])) ++i;
  // On failure the index returns to here, after the separators, not to where it stood on entry.
  size_t st = i;
  std::string buf;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) buf += char(S[i++]);
  // At least one digit is required, so a lone sign or point is no number. A sign or second point
  // ends a number: "10-5" reads as 10 and -5, "1.5.5" as 1.5 and .5.
  bool digits = false;
  while (i < S.size() && S[i] >= u'0' && S[i] <= u'9') buf += char(S[i++]), digits = true;
  if (i < S.size() && S[i] == u'.') {
    buf += '.';
    ++i;
    while (i < S.size() && S[i] >= u'0' && S[i] <= u'9') buf += char(S[i++]), digits = true;
  }
  if (!digits) {
    i = st;
    return false;
  }
  if (i < S.size() && (S[i] == u'e' || S[i] == u'E')) {
    // The exponent is read ahead with its own index and accepted only if a digit follows. In "2em"
    // the number is 2 and "em" stays for the caller to skip as a unit.
    size_t j = i + 1;
    std::string e = "e";
    if (j < S.size() && (S[j] == u'+' || S[j] == u'-')) e += char(S[j++]);
    bool ed = false;
    while (j < S.size() && S[j] >= u'0' && S[j] <= u'9' && e.size() < 8) e += char(S[j++]), ed = true;
    if (ed) {
      buf += e;
      i = j;
      while (i < S.size() && S[i] >= u'0' && S[i] <= u'9') ++i;
    }
  }
  if (buf.size() > 64) buf.resize(64);
  double d = std::strtod(buf.c_str(), nullptr);
  // The limit is tested before the cast, because converting a double beyond float's range is
  // undefined. Such numbers become 0.
  V = std::isfinite(d) && std::fabs(d) < 3.0e38 ? float(d) : 0.0f;
  return true;
}
}  // namespace

// Stops quietly at the first text that is no number: "1 2 x 3" gives 1 and 2.
std::vector<float> ReadNumberList(StringView S, size_t MaxCount) {
  std::vector<float> r;
  size_t i = 0;
  float v;
  while (r.size() < MaxCount && ReadNum(S, i, v)) r.push_back(v);
  return r;
}

namespace {
struct TTransformFn {
  String Name;
  std::vector<float> Args;
};

// The functions of a transform list; False on text that is no list.
bool ReadTransformFns(StringView S, std::vector<TTransformFn>& Out) {
  size_t i = 0;
  while (true) {
    while (i < S.size() && IsSep(S[i])) ++i;
    // Empty text is a valid list of no functions.
    if (i >= S.size()) return true;
    TTransformFn fn;
    while (i < S.size() && ((S[i] >= u'a' && S[i] <= u'z') || (S[i] >= u'A' && S[i] <= u'Z'))) fn.Name += S[i++];
    while (i < S.size() && IsSep(S[i])) ++i;
    if (fn.Name.empty() || i >= S.size() || S[i] != u'(') return false;
    ++i;
    float v;
    // Six is the most any function takes. A seventh number stays unread, fails the test for the
    // closing bracket and so rejects the list.
    while (fn.Args.size() < 6 && ReadNum(S, i, v)) {
      fn.Args.push_back(v);
      // Units of CSS transforms written into the attribute: degrees and pixels.
      while (i < S.size() && ((S[i] >= u'a' && S[i] <= u'z') || S[i] == u'%')) ++i;
    }
    while (i < S.size() && IsSep(S[i])) ++i;
    if (i >= S.size() || S[i] != u')') return false;
    ++i;
    // Limits the work one attribute can cause; a list with more than 256 functions is rejected
    // whole.
    if (Out.size() >= 256) return false;
    Out.push_back(std::move(fn));
  }
}

// False for an unknown name or missing required arguments. Names compare in lower case, so
// translateX and translatex are the same.
bool FnMatrix(const TTransformFn& f, THtMatrixData& M) {
  const auto& a = f.Args;
  auto arg = [&](size_t k, float d) { return k < a.size() ? a[k] : d; };
  String n = rtl::AsciiLowerCase(f.Name);
  M.Reset();
  if (n == u"translate") {
    if (a.empty()) return false;
    M.Init(1, 0, 0, 1, a[0], arg(1, 0));
  } else if (n == u"translatex") {
    M.Init(1, 0, 0, 1, arg(0, 0), 0);
  } else if (n == u"translatey") {
    M.Init(1, 0, 0, 1, 0, arg(0, 0));
  } else if (n == u"scale") {
    if (a.empty()) return false;
    // A single argument scales both axes: scale(2) is scale(2, 2).
    M.Init(a[0], 0, 0, arg(1, a[0]), 0, 0);
  } else if (n == u"scalex") {
    M.Init(arg(0, 1), 0, 0, 1, 0, 0);
  } else if (n == u"scaley") {
    M.Init(1, 0, 0, arg(0, 1), 0, 0);
  } else if (n == u"rotate") {
    if (a.empty()) return false;
    THtMatrixData r;
    r.CreateRotation(a[0]);
    // With fewer than three arguments there is no complete centre, and the rotation is about the
    // origin.
    if (a.size() >= 3) {
      // About (cx, cy): move there, rotate, move back.
      THtMatrixData t;
      t.Init(1, 0, 0, 1, -a[1], -a[2]);
      THtMatrixData res;
      res.Init(1, 0, 0, 1, a[1], a[2]);
      res.Multiply(r);
      res.Multiply(t);
      M = res;
    } else {
      M = r;
    }
  } else if (n == u"skewx") {
    // The tangent shifts x by y: skewX(45) takes the point (0, 10) to about (10, 10).
    M.Init(1, 0, std::tan(arg(0, 0) * float(M_PI) / 180), 1, 0, 0);
  } else if (n == u"skewy") {
    M.Init(1, std::tan(arg(0, 0) * float(M_PI) / 180), 0, 1, 0, 0);
  } else if (n == u"matrix") {
    if (a.size() < 6) return false;
    M.Init(a[0], a[1], a[2], a[3], a[4], a[5]);
  } else {
    return false;
  }
  return true;
}
}  // namespace

// All or nothing: on failure M is left reset, never holding part of the list. Empty text succeeds
// with the identity.
bool ParseTransformList(const String& Text, THtMatrixData& M) {
  M.Reset();
  std::vector<TTransformFn> fns;
  if (!ReadTransformFns(Text, fns)) return false;
  // In "translate(10,0) scale(2)" the point (1, 0) is first scaled to 2, then moved to 12.
  THtMatrixData acc = THtMatrixData::Identity();
  for (const TTransformFn& f : fns) {
    THtMatrixData m;
    if (!FnMatrix(f, m)) {
      M.Reset();
      return false;
    }
    // Row vectors: the later function in the text applies first.
    acc.Multiply(m);
  }
  M = acc;
  M.UpdateFlags();
  return true;
}

// Text that cannot be read as a list gives the identity, with no sign of failure to the caller.
THtMatrixData ParseSVGTransform(const String& Text) {
  THtMatrixData M = THtMatrixData::Identity();
  std::vector<TTransformFn> fns;
  if (!ReadTransformFns(Text, fns)) return M;
  // The last function in the text applies first, so the walk starts there.
  for (size_t k = fns.size(); k-- > 0;) {
    const TTransformFn& f = fns[k];
    String n = rtl::AsciiLowerCase(f.Name);
    const auto& a = f.Args;
    auto arg = [&](size_t i, float d) { return i < a.size() ? a[i] : d; };
    if (n == u"translate") M.Translate(arg(0, 0), arg(1, 0));
    else if (n == u"translatex") M.Translate(arg(0, 0), 0);
    else if (n == u"translatey") M.Translate(0, arg(0, 0));
    else if (n == u"rotate") {
      if (std::fabs(arg(0, 0)) > 0.0001f) M.Rotate(arg(0, 0));
    } else if (n == u"scale") {
      // A missing second factor repeats the first. Factors within 0.0001 of 1 on both axes leave M
      // alone.
      float sx = arg(0, 1), sy = arg(1, sx);
      if (std::fabs(sx - 1) > 0.0001f || std::fabs(sy - 1) > 0.0001f) M.Scale(sx, sy);
    } else if (n == u"scalex") {
      if (std::fabs(arg(0, 1) - 1) > 0.0001f) M.Scale(arg(0, 1), 1);
    } else if (n == u"scaley") {
      if (std::fabs(arg(0, 1) - 1) > 0.0001f) M.Scale(1, arg(0, 1));
    } else if (n == u"matrix" && a.size() >= 6) {
      M.Init(a[0], a[1], a[2], a[3], a[4], a[5]);
    }
  }
  return M;
}

// Tells whether the matrix is finite, of bounded size and can be inverted without blowing up.
bool SoundMatrix(const THtMatrixData& M) {
  for (float v : M.Data)
    if (!std::isfinite(v) || std::fabs(v) > 1.0e15f) return false;
  const double det = double(M.a11()) * M.a22() - double(M.a12()) * M.a21();
  const double size = std::max({std::fabs(M.a11()), std::fabs(M.a12()), std::fabs(M.a21()), std::fabs(M.a22())});
  // The determinant is judged relative to the squared size of the entries, so a small even scale
  // passes: 0.001 on both axes gives 1e-6 against a limit of 1e-12. Scales of 1 and 1e-7 give 1e-7
  // against 1e-6 and fail as nearly flat.
  return size > 0 && std::fabs(det) > 1e-6 * size * size;
}

// ---- Declarations -----------------------------------------------------------------------------

void SetSVGDeclaration(TStyledHTMLNode& E, const String& Name, const String& Value) {
  E.AddPresentationalCSS(Name, Value);
}

void SetSVGFontFamily(TStyledHTMLNode& E, const String& Value) { E.AddPresentationalFontFamily(Value); }

}  // namespace qv
