// The lookup layer under the getters of the computed style: finding a property's compiled value
// on the element or its ancestors, numbers with running transitions, the last values that
// transitions start from, the test that tells after a restyle whether layout or only painting
// must be redone, lengths read into measures, and the box lengths that the box-side
// computation of the styled node reads.
#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_transforms.h"
#include "css/styled_node.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Equal within max(1e-4, 1e-4 times the smaller magnitude).
bool SameSingle(float a, float b) {
  // The fixed floor decides near zero, the relative part for magnitudes above 1: 0.5 and 0.50005
  // are equal under the floor, and 1000 and 1000.05 are equal because the tolerance there is 0.1.
  // A NaN on either side fails the comparison, so StyleChanged counts it as a change.
  float tol = std::max(1e-4f, 1e-4f * std::min(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= tol;
}

// Brings each kind of value that SetLastPropValue may be handed to one number: true is 1, false is
// 0, a string that is no number is 0, and so is a kind not tested here.
double VariantToDouble(const rtl::Variant& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<int64_t>(&v)) return double(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* c = std::get_if<rtl::Currency>(&v)) return c->ToDouble();
  if (auto* s = std::get_if<String>(&v)) return rtl::StrToFloatDef(*s, 0);
  return 0;
}

bool IsVarFunction(const TCSSToken& t) { return t.CType == ctFunction && t.Name == u"var"; }

}  // namespace

// ---- Lookup -------------------------------------------------------------------------------

bool TBaseElementStyle::HasProp(TCSSProperty Prop) const {
  // The range test comes first, so an id at or beyond CSSPropertyCount is answered with false and
  // never reaches the set. Lookups that start with HasProp therefore do not see such a property,
  // even if FProps holds a value for it.
  return int32_t(Prop) < CSSPropertyCount && PropertySet.Contains(Prop);
}

// The first match in FProps wins. StyleChanged relies on the same rule when it skips later values
// of an id it has handled.
PCSSValue TBaseElementStyle::FindOwnProp(TCSSProperty Prop) const {
  for (PCSSValue v : FProps)
    if (v && v->PropRec && v->PropRec->Id == Prop) return v;
  return nullptr;
}

// The walk ends at the nearest style whose PropertySet names the property, even if FindOwnProp
// then finds no value there. PropertySet and FProps must therefore change together, as DeleteProps
// does.
PCSSValue TBaseElementStyle::FindProp(TCSSProperty PropID, bool AInherited) const {
  for (const TBaseElementStyle* st = this; st; st = st->ParentStyle()) {
    if (st->HasProp(PropID)) return st->FindOwnProp(PropID);
    if (!AInherited) break;
  }
  return nullptr;
}

// Res is written only when the result is true, so a caller can preset its default. Unlike
// FindProp, this walk passes over a style whose value has no tokens and goes on to the parent when
// AInherit is set.
bool TBaseElementStyle::GetNumberProp(TCSSProperty PropID, float& Res, bool AInherit,
                                      bool ATransitions) {
  // Without inheritance a property the element does not have is refused before transitions are
  // looked at. With AInherit, a running transition counts at each level, whether or not that level
  // has the property itself.
  if (!AInherit && !HasProp(PropID)) return false;
  for (TBaseElementStyle* st = this; st; st = st->ParentStyle()) {
    if (ATransitions && st->Transitions) {
      TCSSTransition* tr = st->FindTransition(PropID);
      if (tr && tr->Running) {
        Res = tr->CurrentValue;
        return true;
      }
    }
    if (st->HasProp(PropID)) {
      PCSSValue v = st->FindOwnProp(PropID);
      if (v && !v->Tokens.empty()) {
        Res = v->Tokens[0].AsFloat();
        return true;
      }
    }
    if (!AInherit) return false;
  }
  return false;
}

// Works like GetNumberProp, but on the recorded values from which a transition starts; current
// values and running transitions play no part. Res keeps its old content when nothing is recorded.
bool TBaseElementStyle::GetLastNumberProp(TCSSProperty PropID, float& Res, bool AInherit) const {
  for (const TBaseElementStyle* st = this; st; st = st->ParentStyle()) {
    for (const TCSSPropValueRec& r : st->FLastProps)
      if (r.PropRec && r.PropRec->Id == PropID) {
        Res = r.AsFloat();
        return true;
      }
    if (!AInherit) break;
  }
  return false;
}

uint32_t TBaseElementStyle::GetLastColorProp(TCSSProperty PropID, bool AInherit) const {
  for (const TBaseElementStyle* st = this; st; st = st->ParentStyle()) {
    for (const TCSSPropValueRec& r : st->FLastProps)
      if (r.PropRec && r.PropRec->Id == PropID) return r.Value;
    // Without inheritance a missing record is 0 straight away; the default colour below is reached
    // only after an inheriting walk has passed the topmost style.
    if (!AInherit) return 0;
  }
  if (PropID == cspColor && FElement) return FElement->DefaultColor();
  return 0;
}

// Updates the recorded value of a property, or starts a record from the element's own value. A
// name the registry does not know, or a property with neither a record nor an own value, is
// ignored.
void TBaseElementStyle::SetLastPropValue(const String& PropName, const rtl::Variant& AValue) {
  TCSSPropRec* rec = CSSPropertyRegistry().Find(PropName);
  if (!rec) return;
  TCSSPropValueRec* target = nullptr;
  for (TCSSPropValueRec& r : FLastProps)
    if (r.PropRec == rec) {
      target = &r;
      break;
    }
  if (!target) {
    PCSSValue v = FindOwnProp(rec->Id);
    if (!v) return;
    // The new record keeps what StyleChanged later compares for a var() length: the value's
    // address, its token count and the name in token 2. With two tokens or fewer the name stays
    // empty.
    TCSSPropValueRec r;
    r.CSSValue = v;
    r.PropRec = rec;
    r.VarTokenCount = int32_t(v->Tokens.size());
    r.VarName = v->Tokens.size() > 2 ? v->Tokens[2].Name : String();
    FLastProps.push_back(r);
    // The address is taken only after push_back, which may move the whole array.
    target = &FLastProps.back();
  }
  double d = VariantToDouble(AValue);
  // The storage form has to match the comparison in StyleChanged: lengths are compared through
  // RawValue, numbers through AsFloat, and colours and enumerations through the integer Value.
  switch (rec->PropType) {
    case cptLength:
      target->SetAsFloat(SaturatedSingle(d));
      target->RawValue = SaturatedSingle(d);
      break;
    case cptNumber:
      target->SetAsFloat(SaturatedSingle(d));
      break;
    default:
      target->Value = uint32_t(rtl::Round(d));
      break;
  }
}

// ---- Change detection ---------------------------------------------------------------------

bool TBaseElementStyle::StyleChanged(bool& NeedRecalc, bool& NeedRepaint) {
  // NeedRecalc and NeedRepaint are only ever set to true here, so the caller must clear them
  // first. The function returns at the first change that affects layout, because by then both
  // flags are set and further comparisons could add nothing.
  if (FProps.empty()) {
    if (FLastProps.empty()) return false;
    // Every value the element had is gone: that is a change, for painting at least.
    NeedRepaint = true;
    for (const TCSSPropValueRec& r : FLastProps)
      if (r.PropRec && r.PropRec->AffectsLayout) {
        NeedRecalc = true;
        break;
      }
    return true;
  }
  TCSSproperties handled;
  bool result = false;
  for (PCSSValue v : FProps) {
    if (!v || !v->PropRec) continue;
    TCSSProperty id = v->PropRec->Id;
    if (id == cspUnknown || handled.Contains(id)) continue;
    handled.Include(id);
    const TCSSPropValueRec* last = nullptr;
    // Searched from the back, so that the latest record of a property counts if there are several.
    for (auto it = FLastProps.rbegin(); it != FLastProps.rend(); ++it)
      if (it->PropRec == v->PropRec) {
        last = &*it;
        break;
      }
    bool changed = false;
    // A property without a record is new to the element and counts as changed.
    if (!last) {
      changed = true;
    } else {
      switch (v->PropRec->PropType) {
        case cptLength:
          // The length behind a var() is not known at this point, so its form is compared instead:
          // token count and variable name. Replacing one variable name by another is a change,
          // even if both stand for the same length.
          if (!v->Tokens.empty() && IsVarFunction(v->Tokens[0]) && v->Tokens.size() > 2) {
            changed = !last->CSSValue || last->VarTokenCount != int32_t(v->Tokens.size()) ||
                      last->VarName != v->Tokens[2].Name;
          } else if (!v->Measure.Calc) {
            changed = !SameSingle(v->Measure.FValue, last->RawValue);
          }
          break;
        case cptNumber:
          changed = !v->Tokens.empty() && !SameSingle(v->Tokens[0].AsFloat(), last->AsFloat());
          break;
        case cptColor:
        case cptEnum:
          changed = !v->Tokens.empty() && v->Tokens[0].Color() != last->Value;
          break;
        case cptString:
          break;
        case cptComplex:
          // The address catches a replaced value, the hash one whose content was altered in place.
          // A new object with equal content therefore still counts as a change.
          changed = last->CSSValue != v || last->Value != CSSValueHash(*v);
          break;
      }
    }
    if (changed) {
      NeedRepaint = true;
      result = true;
      if (v->PropRec->AffectsLayout) {
        NeedRecalc = true;
        return true;
      }
    }
  }
  // What is left are records of properties the element no longer has. Losing a value is a change
  // too; ids compared above are skipped through the handled set.
  for (const TCSSPropValueRec& r : FLastProps) {
    if (!r.PropRec || r.PropRec->Id == cspUnknown || handled.Contains(r.PropRec->Id)) continue;
    handled.Include(r.PropRec->Id);
    NeedRepaint = true;
    result = true;
    if (r.PropRec->AffectsLayout) {
      NeedRecalc = true;
      return true;
    }
  }
  return result;
}

// Returns the address of the reference size rather than the size, so the holder reads whatever the
// field contains at the time of use. Null means there is no base.
const float* TBaseElementStyle::GetPropParent(const TCSSPropRec& Prop) const {
  // Tested before FElement, since the font size belongs to the style and is available without an
  // element.
  if (Prop.ParentType == cpptFontSize) return &IntFontSize;
  if (!FElement) return nullptr;
  switch (Prop.ParentType) {
    case cpptWidth: return &FElement->InnerWidth;
    case cpptHeight: return &FElement->InnerHeight;
    case cpptContainerWidth: return FElement->Container ? &FElement->Container->InnerWidth : nullptr;
    case cpptContainerHeight: return FElement->Container ? &FElement->Container->InnerHeight : nullptr;
    default: return nullptr;
  }
}

void TBaseElementStyle::DeleteProps(const TCSSproperties& Props) {
  // Runs backwards, so that an erase moves only entries already visited. The set is reduced
  // afterwards, which keeps HasProp in step with FProps.
  for (size_t i = FProps.size(); i-- > 0;) {
    PCSSValue v = FProps[i];
    if (v && v->PropRec && int32_t(v->PropRec->Id) < CSSPropertyCount && Props.Contains(v->PropRec->Id))
      FProps.erase(FProps.begin() + std::ptrdiff_t(i));
  }
  PropertySet -= Props;
}

// ---- Lengths ------------------------------------------------------------------------------

bool TBaseElementStyle::GetMeasureProp(TCSSProperty Prop, TMeasure& M, const float* PercentBase,
                                       bool Inherit, bool UseTransitions) {
  // M is reset to an initial 0px before the first test, so a false result also overwrites what the
  // caller had in it. BoxLength asks HasProp beforehand for this reason, to keep its default.
  M.FValue = 0;
  M.FMUnit = muPX;
  M.Flags = TMeasureFlags{mfInitial};
  M.Style = this;
  M.Calc = nullptr;
  if (!Inherit && !HasProp(Prop)) return false;
  M.Parent = PercentBase;
  if (UseTransitions && Transitions) {
    TCSSTransition* tr = FindTransition(Prop);
    if (tr && tr->Running) {
      // The running value is taken back to the scale before zoom: with Zoom 2 and a current value
      // of 30, M holds 15. A Zoom of 0 leaves the value as it is and avoids the division.
      M.FValue = Zoom != 0 ? tr->CurrentValue / Zoom : tr->CurrentValue;
      M.FMUnit = muPX;
      M.Flags = TMeasureFlags{mfNotAuto};
      return true;
    }
  }
  PCSSValue v = Inherit ? FindProp(Prop, true) : FindOwnProp(Prop);
  if (!v) return false;
  if (!v->Measure.Calc && !v->Tokens.empty() && IsVarFunction(v->Tokens[0])) {
    // A custom property's value is known only now: read it as the length it stands for. A
    // calc() among its tokens is evaluated at once, since the tokens live only here.
    TCSSTokenSequence ts;
    ts.InitStore(v->Tokens);
    ResolveVar(ts);
    // A variable that resolves to nothing still gives true: the property is present, and M remains
    // the initial 0px.
    if (ts.Count == 0 || !ts.T) return true;
    TMeasure r;
    r.Init(this);
    r.FMUnit = muPX;
    r.Parent = PercentBase;
    r.Decode(ts);
    if (r.Calc) {
      const float px = r.Px();
      r.Calc = nullptr;
      r.FMUnit = muPX;
      r.Flags = TMeasureFlags{mfNotAuto};
      r.FValue = px;
    }
    M.FValue = r.FValue;
    M.FMUnit = r.FMUnit;
    M.Flags = r.Flags;
    return true;
  }
  M.FValue = v->Measure.FValue;
  M.FMUnit = v->Measure.FMUnit;
  M.Flags = v->Measure.Flags;
  M.Calc = v->Measure.Calc;
  return true;
}

// Gives one margin or padding side directly in pixels. A running transition comes before the
// declared value, and a missing value or an unresolved variable is 0. Percentages use the
// container's width for all four sides.
float TBaseElementStyle::GetBoxSidePx(TCSSProperty Prop) {
  if (Transitions) {
    TCSSTransition* tr = FindTransition(Prop);
    if (tr && tr->Running) return tr->CurrentValue;
  }
  PCSSValue v = FindOwnProp(Prop);
  if (!v) return 0;
  const float* base = ContainerWidthBase();
  TMeasure m;
  m.Init(this);
  m.Assign(v->Measure);
  m.Style = this;
  m.Parent = base;
  if (v->Measure.Calc) return m.Px();
  if (!v->Tokens.empty() && IsVarFunction(v->Tokens[0])) {
    TCSSTokenSequence ts;
    ts.InitStore(v->Tokens);
    ResolveVar(ts);
    if (ts.Count == 0 || !ts.T) return 0;
    TMeasure r;
    r.Init(this);
    r.FMUnit = muPX;
    r.Decode(ts);
    r.Parent = base;
    return r.Px();
  }
  switch (m.FMUnit) {
    case muPX:
    case muNone:
      return m.FValue;
    case muIN: case muMM: case muPt: case muCM: case muEM: case muEX: case muPC:
      return m.Px();
    default:
      // A value this close to zero is zero in any unit, so the conversion is left out and no base
      // is needed.
      return std::fabs(m.FValue) <= 0.0001f ? 0 : m.Px();
  }
}

// ---- Box lengths --------------------------------------------------------------------------

TMeasure TBaseElementStyle::InitialMeasure() {
  TMeasure m;
  m.Init(this);
  m.FMUnit = muPX;
  m.Flags = TMeasureFlags{mfInitial};
  return m;
}

const float* TBaseElementStyle::ContainerWidthBase() const {
  return FElement && FElement->Container ? &FElement->Container->InnerWidth : nullptr;
}

const float* TBaseElementStyle::ContainerHeightBase() const {
  return FElement && FElement->Container ? &FElement->Container->InnerHeight : nullptr;
}

// Default survives only if the element has no own value; otherwise GetMeasureProp replaces value,
// unit and flags together. Style and Parent are set in both cases, so the result can be converted
// either way. Nothing is inherited here.
TMeasure TBaseElementStyle::BoxLength(TCSSProperty Prop, const TMeasure& Default, const float* Base) {
  TMeasure m = Default;
  m.Style = this;
  m.Parent = Base;
  if (HasProp(Prop)) GetMeasureProp(Prop, m, Base, false, true);
  return m;
}

namespace {
// ZeroFlag adds mfZero, which the callers ask for on left and right sides only. Style and Parent
// are left to the caller.
TMeasure ZeroMargin(bool ZeroFlag) {
  TMeasure m;
  m.FMUnit = muPX;
  m.Flags = ZeroFlag ? TMeasureFlags{mfNotAuto, mfInitial, mfZero} : TMeasureFlags{mfNotAuto, mfInitial};
  return m;
}
}  // namespace

TMeasure TBaseElementStyle::MarginLeft() { return BoxLength(cspMarginLeft, ZeroMargin(true), ContainerWidthBase()); }
TMeasure TBaseElementStyle::MarginRight() { return BoxLength(cspMarginRight, ZeroMargin(true), ContainerWidthBase()); }
// Vertical margins take percentages from the container's width as well, as CSS defines it: 10% in
// a container 400 wide and 200 high is 40.
TMeasure TBaseElementStyle::MarginTop() { return BoxLength(cspMarginTop, ZeroMargin(false), ContainerWidthBase()); }
TMeasure TBaseElementStyle::MarginBottom() { return BoxLength(cspMarginBottom, ZeroMargin(false), ContainerWidthBase()); }

// Side counts top, right, bottom, left from 0 to 3 and selects the column in kPick, so it must fit
// Prop.
TMeasure TBaseElementStyle::PaddingSide(TCSSProperty Prop, int32_t Side) {
  TMeasure m = ZeroMargin(Side == 1 || Side == 3);
  m.Style = this;
  m.Parent = ContainerWidthBase();
  if (!HasProp(Prop) && !HasProp(cspPadding)) return m;
  if (Transitions) {
    TCSSTransition* tr = FindTransition(Prop);
    if (tr && tr->Running) {
      m.FValue = tr->CurrentValue;
      m.FMUnit = muPX;
      m.Flags = TMeasureFlags{mfNotAuto};
      return m;
    }
  }
  // The longhand and the padding shorthand compete by position: whichever stands first in FProps
  // decides.
  for (PCSSValue v : FProps) {
    if (!v || !v->PropRec) continue;
    if (v->PropRec->Id == Prop) {
      m.FValue = v->Measure.FValue;
      m.FMUnit = v->Measure.FMUnit;
      m.Flags = v->Measure.Flags;
      m.Calc = v->Measure.Calc;
      return m;
    }
    if (v->PropRec->Id == cspPadding) {
      // One to four values: all; top-bottom and left-right; top, left-right, bottom; each side.
      static const int32_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
      size_t n = std::min<size_t>(v->Tokens.size(), 4);
      if (n == 0) return m;
      TCSSTokenSequence ts;
      ts.Init(&v->Tokens);
      // The row is the number of values, the column the side. With three values the left side (3)
      // reads kPick[2][3] = 1, the second value; with two values the bottom side (2) reads
      // kPick[1][2] = 0, the first.
      int32_t idx = kPick[n - 1][Side];
      if (idx > 0) ts.Next(idx);
      m.Decode(ts);
      return m;
    }
  }
  return m;
}

TMeasure TBaseElementStyle::PaddingTop() { return PaddingSide(cspPaddingTop, 0); }
TMeasure TBaseElementStyle::PaddingRight() { return PaddingSide(cspPaddingRight, 1); }
TMeasure TBaseElementStyle::PaddingBottom() { return PaddingSide(cspPaddingBottom, 2); }
TMeasure TBaseElementStyle::PaddingLeft() { return PaddingSide(cspPaddingLeft, 3); }

TMeasure TBaseElementStyle::Width() {
  const float* base = ContainerWidthBase();
  // The root element has no parent to measure against, so its percentages refer to the viewport.
  if (FElement && !FElement->FParent) base = FElement->ViewportWidthBase();
  return BoxLength(cspWidth, InitialMeasure(), base);
}

TMeasure TBaseElementStyle::Height() {
  const float* base = ContainerHeightBase();
  if (FElement) {
    if (!FElement->FParent || FPosition == epFixed) {
      base = FElement->ViewportHeightBase();
    } else if (FDisplay == dsTableCell) {
      // A cell's percentages refer to its table: above the row, or above the row group.
      base = nullptr;
      TStyledHTMLNode* row = FElement->Container;
      TStyledHTMLNode* t = row ? row->Container : nullptr;
      // In a cell, row, row group, table chain, t is first the row group and moves up once; in a
      // cell, row, table chain it is the table already. Without a table in reach the base stays
      // null.
      if (t && !(t->FStyle && t->FStyle->FDisplay == dsTable)) t = t->Container;
      if (t) base = &t->InnerHeight;
    }
  }
  return BoxLength(cspHeight, InitialMeasure(), base);
}

TMeasure TBaseElementStyle::MinWidth() {
  const float* base = ContainerWidthBase();
  // A running element is measured against the root instead of its container; if the root is not a
  // TStyledHTMLNode, the container's width remains the base.
  if (FElement && FPosition == epRunning)
    if (auto* root = dynamic_cast<TStyledHTMLNode*>(FElement->Root())) base = &root->InnerWidth;
  return BoxLength(cspMinWidth, InitialMeasure(), base);
}

TMeasure TBaseElementStyle::MaxWidth() {
  const float* base = ContainerWidthBase();
  if (FElement && FPosition == epRunning)
    if (auto* root = dynamic_cast<TStyledHTMLNode*>(FElement->Root())) base = &root->InnerWidth;
  return BoxLength(cspMaxWidth, InitialMeasure(), base);
}

TMeasure TBaseElementStyle::MinHeight() { return BoxLength(cspMinHeight, InitialMeasure(), ContainerHeightBase()); }

// Unlike MinHeight, which takes the direct container, this climbs to the first container with a
// fixed or definite height, or to the topmost one. If the direct container has neither flag and
// the next one is fixed at 600, then 50% is 300.
TMeasure TBaseElementStyle::MaxHeight() {
  const float* base = nullptr;
  if (FElement && FElement->Container) {
    TStyledHTMLNode* c = FElement->Container;
    // The containers end at the topmost one, which is its own container (or has none).
    for (int32_t guard = 0; guard < 1 << 20; ++guard) {
      if (c->SizeFlags.Contains(sfFixedHeight) || c->SizeFlags.Contains(sfDefiniteHeight)) break;
      if (!c->Container || c->Container == c) break;
      c = c->Container;
    }
    base = &c->InnerHeight;
  }
  return BoxLength(cspMaxHeight, InitialMeasure(), base);
}

TMeasure TBaseElementStyle::Left() { return BoxLength(cspLeft, InitialMeasure(), ContainerWidthBase()); }
TMeasure TBaseElementStyle::Right() { return BoxLength(cspRight, InitialMeasure(), ContainerWidthBase()); }
TMeasure TBaseElementStyle::Top() { return BoxLength(cspTop, InitialMeasure(), ContainerHeightBase()); }
TMeasure TBaseElementStyle::Bottom() { return BoxLength(cspBottom, InitialMeasure(), ContainerHeightBase()); }

float TBaseElementStyle::MarginLeftPx() {
  // The cgMargin group flag must be set along with the side's own value; otherwise the margin is
  // 0. The other margin and padding getters below follow the same pattern with their own group.
  return GeneralProps.Contains(cgMargin) && HasProp(cspMarginLeft) ? GetBoxSidePx(cspMarginLeft) : 0;
}
float TBaseElementStyle::MarginTopPx() {
  return GeneralProps.Contains(cgMargin) && HasProp(cspMarginTop) ? GetBoxSidePx(cspMarginTop) : 0;
}
float TBaseElementStyle::MarginRightPx() {
  return GeneralProps.Contains(cgMargin) && HasProp(cspMarginRight) ? GetBoxSidePx(cspMarginRight) : 0;
}
float TBaseElementStyle::MarginBottomPx() {
  return GeneralProps.Contains(cgMargin) && HasProp(cspMarginBottom) ? GetBoxSidePx(cspMarginBottom) : 0;
}
float TBaseElementStyle::PaddingLeftPx() {
  return GeneralProps.Contains(cgPadding) && HasProp(cspPaddingLeft) ? GetBoxSidePx(cspPaddingLeft) : 0;
}
float TBaseElementStyle::PaddingTopPx() {
  return GeneralProps.Contains(cgPadding) && HasProp(cspPaddingTop) ? GetBoxSidePx(cspPaddingTop) : 0;
}
float TBaseElementStyle::PaddingRightPx() {
  return GeneralProps.Contains(cgPadding) && HasProp(cspPaddingRight) ? GetBoxSidePx(cspPaddingRight) : 0;
}
float TBaseElementStyle::PaddingBottomPx() {
  return GeneralProps.Contains(cgPadding) && HasProp(cspPaddingBottom) ? GetBoxSidePx(cspPaddingBottom) : 0;
}

TLineStyle TBaseElementStyle::BorderTopStyle() const { return BorderSideStyle(cspBorderTop, cspBorderTopStyle, 0); }
TLineStyle TBaseElementStyle::BorderRightStyle() const { return BorderSideStyle(cspBorderRight, cspBorderRightStyle, 1); }
TLineStyle TBaseElementStyle::BorderBottomStyle() const { return BorderSideStyle(cspBorderBottom, cspBorderBottomStyle, 2); }
TLineStyle TBaseElementStyle::BorderLeftStyle() const { return BorderSideStyle(cspBorderLeft, cspBorderLeftStyle, 3); }

float TBaseElementStyle::BorderSideWidthPx(TCSSProperty SideProp, TCSSProperty StyleProp,
                                           TCSSProperty WidthProp, int32_t Side) {
  if (!GeneralProps.Contains(cgBorder)) return 0;
  // A border needs a style to be visible, so a width alone gives 0. Only when one of these four
  // properties may supply a style is it worked out.
  if (!HasProp(cspBorder) && !HasProp(cspBorderStyle) && !HasProp(StyleProp) && !HasProp(SideProp))
    return 0;
  TLineStyle ls = BorderSideStyle(SideProp, StyleProp, Side);
  if (ls == lsNone || ls == lsHidden) return 0;
  TMeasure m;
  m.Init(this);
  BorderSideWidth(SideProp, WidthProp, m);
  // A visible border for which no width was given is 3 wide.
  if (m.GetAuto()) return 3;
  // Border widths have no percentage base.
  m.Parent = nullptr;
  return m.Px();
}

float TBaseElementStyle::BorderTopWidthPx() {
  return BorderSideWidthPx(cspBorderTop, cspBorderTopStyle, cspBorderTopWidth, 0);
}
float TBaseElementStyle::BorderRightWidthPx() {
  return BorderSideWidthPx(cspBorderRight, cspBorderRightStyle, cspBorderRightWidth, 1);
}
float TBaseElementStyle::BorderBottomWidthPx() {
  return BorderSideWidthPx(cspBorderBottom, cspBorderBottomStyle, cspBorderBottomWidth, 2);
}
float TBaseElementStyle::BorderLeftWidthPx() {
  return BorderSideWidthPx(cspBorderLeft, cspBorderLeftStyle, cspBorderLeftWidth, 3);
}

}  // namespace qv
