#include "css/css_style_property_list.h"

#include <iterator>

#include "css/css_transforms.h"

namespace qv {

namespace {

const char16_t* const kGeneralProperty[] = {u"cgBorder", u"cgMargin", u"cgPadding",
                                            u"cgBackground"};
static_assert(std::size(kGeneralProperty) == size_t(cgBackground) + 1);

bool IsMargin(TCSSProperty P) {
  return P == cspMarginLeft || P == cspMarginTop || P == cspMarginRight || P == cspMarginBottom;
}

bool IsPadding(TCSSProperty P) {
  return P == cspPaddingLeft || P == cspPaddingTop || P == cspPaddingRight ||
         P == cspPaddingBottom;
}

bool IsRelativeUnit(const TMeasure& M) { return M.FMUnit == muPercent || M.FMUnit == muEM; }

bool StartsWithFunction(const TCSSValue& V) {
  return !V.Tokens.empty() && V.Tokens[0].CType == ctFunction;
}

struct TBorderSide {
  TCSSProperty Side, Width, Style;
};
const TBorderSide kSides[4] = {
    {cspBorderTop, cspBorderTopWidth, cspBorderTopStyle},
    {cspBorderRight, cspBorderRightWidth, cspBorderRightStyle},
    {cspBorderBottom, cspBorderBottomWidth, cspBorderBottomStyle},
    {cspBorderLeft, cspBorderLeftWidth, cspBorderLeftStyle},
};

}  // namespace

const rtl::TEnumNames CSSGeneralPropertyNames(kGeneralProperty);

TStylePropertyList::TStylePropertyList() = default;
TStylePropertyList::~TStylePropertyList() = default;

void TStylePropertyList::ResolveVar(TCSSTokenSequence&) {}
void TStylePropertyList::CallValueProc(TCSSValue&, TCSSTokenSequence&) {}
bool TStylePropertyList::ParentHasBackground() const { return false; }
bool TStylePropertyList::IsTableCell() const { return false; }
uint32_t TStylePropertyList::DefaultBorderColor() const { return 0xFF808080; }
float TStylePropertyList::NodeBorderWidth(int32_t) const { return 0; }
void TStylePropertyList::TransformReferenceSize(float& Width, float& Height) const {
  Width = 0;
  Height = 0;
}

void TStylePropertyList::AssignProps(const TIDList& Weights, bool AppendProps) {
  const int32_t n = Weights.Count();
  auto valueAt = [&Weights](int32_t i) {
    auto* v = static_cast<PCSSValue>(Weights.Objects(i));
    return v && v->PropRec ? v : nullptr;
  };
  if (!AppendProps) {
    FProps.assign(size_t(n), nullptr);
    PropertySet.Clear();
    if (n == 0) {
      UpdateGeneralProps();
      return;
    }
  } else {
    FProps.insert(FProps.begin(), size_t(n), nullptr);
  }

  // The heaviest value first; in replace mode one per property.
  size_t k = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    PCSSValue v = valueAt(i);
    if (!v) continue;
    if (!AppendProps) {
      TCSSProperty id = v->PropRec->Id;
      if (PropertySet.Contains(id)) continue;
      PropertySet.Include(id);
    }
    FProps[k++] = v;
  }
  // Slots left unused (replace mode, or entries without a value) are removed.
  FProps.erase(FProps.begin() + std::ptrdiff_t(k), FProps.begin() + std::ptrdiff_t(n));

  // From the weakest to the strongest, so that the heaviest value has the last word on its
  // property's bit and its apply procedure runs last.
  for (int32_t i = 0; i < n; ++i) {
    PCSSValue v = valueAt(i);
    if (!v) continue;
    const TCSSPropRec& rec = *v->PropRec;
    bool unusable = rec.PropType == cptLength && !IsMargin(rec.Id) && rec.Id != cspMargin &&
                    v->Measure.GetAuto() && !StartsWithFunction(*v);
    if (unusable)
      PropertySet.Exclude(rec.Id);
    else
      PropertySet.Include(rec.Id);
    if (v->ValueProc != vpNone) {
      TCSSTokenSequence ts;
      ts.Init(&v->Tokens);
      CallValueProc(*v, ts);
    }
  }
  UpdateGeneralProps();
}

void TStylePropertyList::UpdateGeneralProps() {
  GeneralProps.Clear();
  RelativeProps.Clear();
  for (PCSSValue v : FProps) {
    if (!v || !v->PropRec) continue;
    const TCSSProperty id = v->PropRec->Id;
    const TMeasure& m = v->Measure;
    if (IsMargin(id)) {
      if (m.FValue != 0 || m.Calc || StartsWithFunction(*v)) {
        GeneralProps.Include(cgMargin);
        if (IsRelativeUnit(m)) RelativeProps.Include(cgMargin);
      }
    } else if (IsPadding(id)) {
      if ((!m.GetAuto() && (m.FValue != 0 || m.Calc)) || StartsWithFunction(*v)) {
        GeneralProps.Include(cgPadding);
        if (IsRelativeUnit(m)) RelativeProps.Include(cgPadding);
      }
    } else {
      switch (id) {
        case cspBorderStyle:
        case cspBorderTopStyle:
        case cspBorderRightStyle:
        case cspBorderBottomStyle:
        case cspBorderLeftStyle:
          if (!v->Tokens.empty() && v->Tokens[0].Color() != uint32_t(lsNone))
            GeneralProps.Include(cgBorder);
          break;
        case cspBorderRadius:
          GeneralProps.Include(cgBorder);
          break;
        case cspBackgroundColor: {
          StringView text = v->Tokens.empty() ? StringView() : v->Tokens[0].Name.view();
          if (rtl::SameText(text, u"none") || rtl::SameText(text, u"transparent"))
            GeneralProps.Exclude(cgBackground);
          else if (!v->Inherit || ParentHasBackground())
            GeneralProps.Include(cgBackground);
          break;
        }
        case cspBackgroundImage:
          GeneralProps.Include(cgBackground);
          break;
        default:
          break;
      }
    }
  }

  bool sides = PropertySet.Contains(cspBorder);
  for (const TBorderSide& s : kSides) sides = sides || PropertySet.Contains(s.Side);
  if (!sides) return;
  for (int32_t i = 0; i < 4; ++i) {
    const TBorderSide& s = kSides[i];
    TLineStyle ls = BorderSideStyle(s.Side, s.Style, i);
    if (ls == lsNone || ls == lsHidden) continue;
    TMeasure w;
    BorderSideWidth(s.Side, s.Width, w);
    if (!w.GetAuto() && (w.FValue != 0 || w.Calc)) {
      GeneralProps.Include(cgBorder);
      break;
    }
  }
}

}  // namespace qv
