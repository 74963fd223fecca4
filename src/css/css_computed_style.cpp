// The computed style record: life cycle (create, reset, inherit), the snapshot of last values,
// the first font family, colour lookup, the background comparison of SameAs, dynamic
// pseudo-classes, rectangle scaling and the border and background presence tests.
#include "css/css_computed_style.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "css/css_background_values.h"
#include "css/css_keyframes.h"
#include "css/css_style_getters.h"
#include "css/css_transforms.h"
#include "css/styled_node.h"
#include "rtl/numbers.h"

namespace qv {

static const char16_t* const kHtFontStyleNames[] = {
    u"hfsBold", u"hfsItalic", u"hfsUnderline", u"hfsStrikeOut", u"hfsLight", u"hfsUltraLight",
    u"hfsBlack",
};
const rtl::TEnumNames HtFontStyleNames{kHtFontStyleNames};

// The factory returns a bare new object, so whoever calls it takes over ownership.
const TElementStyleClassRef TBaseElementStyle::ClassRef{
    u"TBaseElementStyle", nullptr, []() -> TBaseElementStyle* { return new TBaseElementStyle(); }};

// Value holds the raw 32 bits of the float, not a converted number: 1.0 is kept as 0x3F800000.
// Read such a record back with AsFloat, since taking Value as an integer gives the bit pattern.
float TCSSPropValueRec::AsFloat() const { return std::bit_cast<float>(Value); }
void TCSSPropValueRec::SetAsFloat(float v) { Value = std::bit_cast<uint32_t>(v); }

TBaseElementStyle::TBaseElementStyle() = default;

TBaseElementStyle::~TBaseElementStyle() = default;

// Null has three causes: no element, no styled parent, or a parent whose style is not there yet.
// Callers have to test the result; GetColorProp uses it to end its upward walk.
TBaseElementStyle* TBaseElementStyle::ParentStyle() const {
  if (!FElement) return nullptr;
  TStyledHTMLNode* p = FElement->StyledParent();
  return p ? p->FStyle.get() : nullptr;
}

// Creates the record on first use, so merely calling this makes FBackground non-null.
TElementBackground& TBaseElementStyle::Background() {
  if (!FBackground) {
    FBackground = std::make_unique<TElementBackground>(this);
    TElementBackground& b = *FBackground;
    // The measures hold plain pointers to this style and to fields of its element, so both must
    // stay in place as long as the measures are used. Horizontal measures refer to the inner
    // width, vertical ones to the inner height. The wiring happens only here, at creation; an
    // element attached later is not picked up.
    for (TMeasure* m : {&b.SizeWidth, &b.SizeHeight, &b.PositionX, &b.PositionY}) m->Style = this;
    if (FElement) {
      b.SizeWidth.Parent = b.PositionX.Parent = &FElement->InnerWidth;
      b.SizeHeight.Parent = b.PositionY.Parent = &FElement->InnerHeight;
    }
  }
  return *FBackground;
}

// ---- Life cycle ---------------------------------------------------------------------------

void TBaseElementStyle::Reset(bool ClearLastProps) {
  // The record itself survives a reset, which keeps the measure pointers set up by Background()
  // intact; only the image and the gradient stops are dropped.
  if (FBackground) {
    FBackground->Image.clear();
    FBackground->Gradient.Stops.clear();
  }
  FDisplay = dsInline;
  FPosition = epStatic;
  ZIndex = 0;
  Clear = 0;
  CalculatedTextStyle.Clear();
  WhiteSpace = wsNormal;
  CalculatedWordBreak = wbNormal;
  CalculatedDirection = cdLTR;
  CalculatedOpacity = 0;
  Visibility = cvVisible;
  Zoom = 1;
  if (Animation) Animation->Active = false;
  PropertySet.Clear();
  FProps.clear();
  // The snapshot outlives a reset unless the caller asks otherwise, so the values from before a
  // restyle stay available after FProps has been emptied.
  if (ClearLastProps) FLastProps.clear();
}

void TBaseElementStyle::Inherit(const TBaseElementStyle& s) {
  if (s.Zoom != 1 || std::isnan(s.Zoom)) Zoom = s.Zoom;
  // A table in quirks mode does not take white-space, word break or text style from its parent,
  // but it still gets the direction below.
  bool quirksTable = FElement && FElement->FTag == u"table" && FElement->QuirksMode();
  if (!quirksTable) {
    WhiteSpace = s.WhiteSpace;
    CalculatedWordBreak = s.CalculatedWordBreak;
    CalculatedTextStyle = s.CalculatedTextStyle;
  }
  CalculatedDirection = s.CalculatedDirection;
}

// ---- Font family --------------------------------------------------------------------------

String TBaseElementStyle::FontFamily() {
  PCSSValue v = nullptr;
  // The nearest declaration wins: the walk starts at the element itself and passes over nodes that
  // are unstyled or have no font-family of their own.
  for (THtNode* n = FElement; n && !v; n = n->FParent) {
    auto* sn = dynamic_cast<TStyledHTMLNode*>(n);
    if (sn && sn->FStyle && sn->FStyle->HasProp(cspFontFamily))
      v = sn->FStyle->FindOwnProp(cspFontFamily);
  }
  String def = FElement ? FElement->DefaultFontFamily() : String(u"Arial");
  if (!v || v->Tokens.empty()) return def;
  if (v->Tokens[0].Name == u"inherit") return def;
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  // Only the first family of the list is returned. Its tokens up to the first comma are joined
  // with single blanks, so Times, New, Roman, comma, serif gives "Times New Roman". Trailing
  // blanks and control characters are then cut.
  String r = ts.T->Name.str();
  while (ts.Next(1) && ts.T->CType != ctComma) r += u" " + ts.T->Name;
  while (!r.empty() && r.back() < 33) r.pop_back();
  return r;
}

// ---- Colours ------------------------------------------------------------------------------

bool TBaseElementStyle::GetColorProp(TCSSProperty PropID, uint32_t& Res, bool AInherit,
                                     bool ATransitions) {
  // A property that does not inherit and is not set here ends at once, before any transition is
  // consulted.
  if (!AInherit && !HasProp(PropID)) return false;
  TBaseElementStyle* st = this;
  while (st) {
    // At each level a running transition takes precedence over the declared value.
    if (ATransitions && st->Transitions && st->TransitionColor(PropID, Res)) return true;
    if (st->HasProp(PropID)) {
      PCSSValue v = st->FindOwnProp(PropID);
      if (v && !v->Tokens.empty()) {
        if (v->Inherit) {
          // An explicit "inherit" turns inheritance on for the rest of the walk, even for a
          // property that normally has none. With background-color: inherit, a parent that
          // declares nothing therefore passes the search on to its own parent.
          AInherit = true;
          st = st->ParentStyle();
          continue;
        }
        const TCSSToken& t = v->Tokens[0];
        // A var() token carries no colour of its own, so the whole value has to be resolved.
        if (t.CType == ctFunction && t.Name == u"var") Res = ValueColor(*v);
        else Res = t.Color();
        return true;
      }
    }
    if (!AInherit) return false;
    st = st->ParentStyle();
  }
  // Only the text colour has a fallback once the chain of parents is exhausted; for other
  // properties the caller gets false and must supply its own default.
  if (PropID == cspColor) {
    Res = FElement ? FElement->DefaultColor() : 0xFF000000u;
    return true;
  }
  return false;
}

// ---- Comparison ---------------------------------------------------------------------------

bool TBaseElementStyle::SameAs(TBaseElementStyle& Other, bool Force) {
  if (Force) return true;
  if (FProps.size() != FLastProps.size()) return false;
  // This test comes before the Background() calls because they would create a record on both sides
  // just to compare nothing.
  if (!FBackground && !Other.FBackground) return true;
  TElementBackground& a = Background();
  TElementBackground& b = Other.Background();
  const auto& sa = a.Gradient.Stops;
  const auto& sb = b.Gradient.Stops;
  bool sameGradient = (sa.empty() && sb.empty()) || (!sa.empty() && !sb.empty() && &sa == &sb);
  return sameGradient && a.Image == b.Image;
}

// ---- Pseudo-classes, rectangles, presence -------------------------------------------------

bool TBaseElementStyle::ApplyPseudoClass(TCSSPseudoClass PClass, bool Add) {
  bool present = PClass < 32 && CurrentPC.Contains(PClass);
  // Nothing changes when the state is already as requested, and returning here avoids needless
  // StyleChanged notifications.
  if (Add == present) return false;
  if (PClass < 32) {
    if (Add) CurrentPC.Include(PClass);
    else CurrentPC.Exclude(PClass);
  }
  if (FElement) {
    if (TStyledHTMLNode* p = FElement->StyledParent()) p->StyleChanged(false);
    FElement->StyleChanged(false);
  }
  return true;
}

rtl::TRect TBaseElementStyle::ScaleRect(const rtl::TRect& R) const {
  double s = FElement ? FElement->ScaleFactor() : 1.0;
  auto sc = [s](int32_t v) {
    // Edges are scaled one by one, so rectangles that share an edge still share it afterwards.
    // Clamping in 64 bits keeps the narrowing cast in range: 2000000000 at scale 2 becomes
    // 2147483647 instead of overflowing.
    return int32_t(std::clamp<int64_t>(rtl::RoundHalfAway(double(v) * s), INT32_MIN, INT32_MAX));
  };
  return {sc(R.Left), sc(R.Top), sc(R.Right), sc(R.Bottom)};
}

bool TBaseElementStyle::BorderPresent() {
  if (!GeneralProps.Contains(cgBorder)) return false;
  // A top left radius counts as a border by itself, even when all four line styles are lsNone.
  if (HasProp(cspBorderTopLeftradius)) return true;
  return BorderTopStyle() != lsNone || BorderRightStyle() != lsNone ||
         BorderBottomStyle() != lsNone || BorderLeftStyle() != lsNone;
}

bool TBaseElementStyle::BackgroundPresent() {
  if (!GeneralProps.Contains(cgBackground)) return false;
  uint32_t c = 0;
  if (!GetColorProp(cspBackgroundColor, c, false, true)) c = 0;
  return c != 0x1FFFFFFFu;
}

// ---- Snapshot -----------------------------------------------------------------------------

void TBaseElementStyle::SaveLastProps() {
  // Entry i of the snapshot describes entry i of FProps, so the two lists must be read with the
  // same index.
  FLastProps.resize(FProps.size());
  for (size_t i = 0; i < FProps.size(); ++i) {
    PCSSValue v = FProps[i];
    TCSSPropValueRec& r = FLastProps[i];
    r.CSSValue = v;
    r.PropRec = v ? v->PropRec : nullptr;
    r.VarTokenCount = v ? int32_t(v->Tokens.size()) : 0;
    // In a value such as var(--x) the name is looked for in the third token, so shorter values
    // leave it empty.
    r.VarName = v && v->Tokens.size() > 2 ? v->Tokens[2].Name : String();
    if (!v || !v->PropRec || v->PropRec->Id == cspUnknown) continue;
    switch (v->PropRec->PropType) {
      case cptLength: {
        TMeasure m;
        m.Init(this);
        m.FMUnit = muPX;
        // Without an element or container there is no percent base: percentages give 0.
        m.Parent = GetPropParent(*v->PropRec);
        if (!v->Tokens.empty()) {
          TCSSTokenSequence ts;
          ts.Init(&v->Tokens);
          m.Decode(ts);
        }
        float px = m.Px();
        // Value receives the bits of the pixel length, RawValue the measure's own number.
        r.SetAsFloat(px);
        r.RawValue = m.FValue;
        break;
      }
      case cptNumber:
        if (!v->Tokens.empty()) r.Value = v->Tokens[0].FValueBits;
        break;
      case cptColor:
      case cptEnum:
        if (!v->Tokens.empty()) r.Value = v->Tokens[0].Color();
        break;
      case cptComplex:
        r.Value = CSSValueHash(*v);
        break;
      case cptString:
        break;
    }
  }
}

// ---- Hooks of the property list -----------------------------------------------------------

bool TBaseElementStyle::ParentHasBackground() const {
  TBaseElementStyle* p = ParentStyle();
  return p && p->GeneralProps.Contains(cgBackground);
}

bool TBaseElementStyle::IsTableCell() const { return FDisplay == dsTableCell; }

uint32_t TBaseElementStyle::DefaultBorderColor() const {
  return FElement ? FElement->DefaultBorderColor() : 0xFF808080u;
}

float TBaseElementStyle::NodeBorderWidth(int32_t Index) const {
  if (!FElement) return 0;
  // The index follows the CSS shorthand order: top, right, bottom, left.
  switch (Index) {
    case 0: return FElement->BorderTop;
    case 1: return FElement->BorderRight;
    case 2: return FElement->BorderBottom;
    case 3: return FElement->BorderLeft;
    default: return 0;
  }
}

void TBaseElementStyle::TransformReferenceSize(float& W, float& H) const {
  if (!FElement) {
    W = H = 0;
    return;
  }
  rtl::TRectF r = FElement->BorderRect();
  W = r.Width();
  H = r.Height();
}

// ---- Measures -----------------------------------------------------------------------------

bool TBaseElementStyle::MeasureRootFontSize(TMeasure& M) const {
  // On false M is left untouched, so the caller must check the result before using it.
  if (!FElement || !FElement->FParent) return false;
  TStyledHTMLNode* root = FElement->HtmlRoot();
  if (root && root->FStyle) {
    M = FontSize(*root->FStyle);
    return true;
  }
  // A root without a style: this style's own em base stands in for it.
  M.Init(const_cast<TBaseElementStyle*>(this));
  M.FMUnit = muPX;
  M.FValue = IntFontSize;
  M.Flags = TMeasureFlags{mfNotAuto};
  return true;
}

const rtl::TRectF* TBaseElementStyle::MeasureViewRect() const {
  return FElement ? FElement->OuterRectPtr() : nullptr;
}

float TBaseElementStyle::MeasurePixelScale() const {
  return FElement ? FElement->PixelScale() : 1.0f;
}

}  // namespace qv
