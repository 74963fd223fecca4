#include "css/css_style_property_list.h"

#include <iterator>
#include <utility>

#include "css/css_rules.h"
#include "css/css_shorthands.h"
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

bool IsVarToken(const TCSSToken& T) { return T.CType == ctFunction && T.Name == u"var"; }

// The side (0 to 3) a longhand of a four-side shorthand stands for; -1 for other properties.
int32_t FourSideIndex(const TCSSPropRec* Rec) {
  static const std::vector<std::pair<const TCSSPropRec*, int32_t>> kSidesOf = [] {
    std::vector<std::pair<const TCSSPropRec*, int32_t>> t;
    for (const char16_t* name : {u"margin", u"padding", u"border-width", u"border-color", u"border-style",
                                 u"border-radius"})
      if (const TCSSPropRec* s = CSSPropertyRegistry().Find(name); s && s->SubProps.size() == 4)
        for (int32_t i = 0; i < 4; ++i) t.emplace_back(s->SubProps[size_t(i)], i);
    return t;
  }();
  for (const auto& [rec, side] : kSidesOf)
    if (rec == Rec) return side;
  return -1;
}

// A value as declared (in a rule or a style attribute), not made by shorthand expansion, whose
// longhands carry only their name in a name token of no kind.
bool IsDeclared(PCSSValue V) { return V->Section || V->NameToken.CType != ctUnknown; }

// The side a value made by shorthand expansion reads from var() references (4: the whole value
// of a four-side shorthand, as the border shorthand makes its colour, or of a keyword property,
// whose keyword the getters read from the compiled token; 5: a shorthand kept whole, to be
// split once they are replaced); -1 when it has none.
int32_t ReferencedSide(PCSSValue V) {
  if (!V || !V->PropRec || V->Tokens.empty()) return -1;
  if (CSSExpandsAfterReferences(*V)) return 5;
  if (V->PropRec->PropType == cptEnum && IsVarToken(V->Tokens[0])) {
    // A side of a four-side keyword shorthand takes its own part.
    const int32_t side = IsDeclared(V) ? -1 : FourSideIndex(V->PropRec);
    return side >= 0 ? side : 4;
  }
  bool any = false;
  for (const TCSSToken& t : V->Tokens) any = any || IsVarToken(t);
  if (!any) return -1;
  // A border side ("border-top: 1px solid red") and a family list are read as a whole by
  // readers of their own, as written or expanded.
  if (V->PropRec->Id == cspFontFamily) return 4;
  for (const TBorderSide& b : kSides)
    if (V->PropRec->Id == b.Side) return 4;
  if (IsDeclared(V)) {
    // A length, number or colour as declared, which the getters read from its compiled value:
    // compiled again from what the references stand for.
    const TCSSPropertyType type = V->PropRec->PropType;
    const bool plain = type == cptLength || type == cptNumber || type == cptColor;
    return plain && V->PropRec->SubProps.empty() ? 4 : -1;
  }
  if (V->PropRec->Id == cspBorderColor) return 4;
  return FourSideIndex(V->PropRec);
}

bool SameTokens(const TCSSTokens& A, const TCSSTokens& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i].CType != B[i].CType || !(A[i].Name == B[i].Name)) return false;
  return true;
}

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

int32_t TStylePropertyList::ReplacedReferences(const TCSSTokens& T, TCSSTokens& All) {
  for (int32_t i = 0, n = int32_t(T.size()); i < n;) {
    if (!IsVarToken(T[size_t(i)])) {
      All.push_back(T[size_t(i++)]);
      continue;
    }
    const int32_t end = CSSFunctionEnd(T, i);
    TCSSTokenSequence ts;
    ts.InitStore(TCSSTokens(T.begin() + i, T.begin() + end + 1));
    ResolveVar(ts);
    if (!ts.T) return -1;               // an invalid reference
    if (IsVarToken(*ts.T)) return 0;    // nothing here replaces references
    for (; ts.T; ts.Next(1))
      if (ts.T->CType != ctSpace) All.push_back(*ts.T);
    i = end + 1;
  }
  return 1;
}

TCSSSection* TStylePropertyList::KeepSide(std::unique_ptr<TCSSSection> Rule, PCSSValue Source) {
  if (!FSides) FSides = std::make_unique<TReferencedSides>();
  FSides->Values.push_back(std::move(Rule));
  FSides->Sources.push_back(Source);
  return FSides->Values.back().get();
}

PCSSValue TStylePropertyList::SideOfReferences(PCSSValue V, int32_t Side,
                                               std::vector<std::unique_ptr<TCSSSection>>& Old,
                                               std::vector<PCSSValue>& OldSources) {
  TCSSTokens all;
  // A declared value with an invalid reference stays as written: its readers find it invalid.
  if (const int32_t r = ReplacedReferences(V->Tokens, all); r <= 0) return r < 0 && !IsDeclared(V) ? nullptr : V;
  int32_t first = 0, last = int32_t(all.size()) - 1;
  if (all.empty() || (Side < 4 && !CSSSideRun(all, Side, first, last))) return nullptr;
  TCSSTokens run(all.begin() + first, all.begin() + last + 1);
  // The same side as in the last cascade keeps its value, so that change detection sees none.
  for (size_t k = 0; k < Old.size(); ++k)
    if (Old[k] && OldSources[k] == V && SameTokens(Old[k]->CompiledValues[0].Tokens, run)) {
      return &KeepSide(std::move(Old[k]), V)->CompiledValues[0];
    }
  auto rule = std::make_unique<TCSSSection>(false);
  TCSSValue v;
  v.NameToken = V->NameToken;
  v.PropRec = V->PropRec;
  v.Tokens = std::move(run);
  v.Important = V->Important;
  if (!CompileValue(v, rule.get())) return nullptr;
  v.Section = nullptr;
  rule->CompiledValues.push_back(std::move(v));
  return &KeepSide(std::move(rule), V)->CompiledValues[0];
}

const TCSSValues* TStylePropertyList::ShorthandOfReferences(PCSSValue V,
                                                            std::vector<std::unique_ptr<TCSSSection>>& Old,
                                                            std::vector<PCSSValue>& OldSources) {
  TCSSTokens all;
  const int32_t r = ReplacedReferences(V->Tokens, all);
  if (r < 0) return nullptr;
  if (r == 0) all = V->Tokens;  // split as written, references kept where the rule puts them
  // The same replacement as in the last cascade keeps its longhands (no change seen).
  for (size_t k = 0; k < Old.size(); ++k)
    if (Old[k] && OldSources[k] == V && !Old[k]->Values.empty() && SameTokens(Old[k]->Values[0].Tokens, all)) {
      return &KeepSide(std::move(Old[k]), V)->CompiledValues;
    }
  auto rule = std::make_unique<TCSSSection>(false);
  TCSSValue v;
  v.NameToken = V->NameToken;
  v.PropRec = V->PropRec;
  v.Name = V->Name;
  v.Tokens = std::move(all);
  v.Important = V->Important;
  rule->Values.push_back(std::move(v));
  ExpandShorthandsWithReferences(*rule);
  for (TCSSValue& c : rule->CompiledValues) c.Section = nullptr;
  return &KeepSide(std::move(rule), V)->CompiledValues;
}

void TStylePropertyList::AssignProps(const TIDList& AWeights, bool AppendProps) {
  // Sides of four-side values written with var() take their own part of what the references
  // stand for: such values are replaced before the cascade's choice.
  std::vector<std::unique_ptr<TCSSSection>> oldSides;
  std::vector<PCSSValue> oldSources;
  if (!AppendProps && FSides) {
    oldSides.swap(FSides->Values);
    oldSources.swap(FSides->Sources);
  }
  bool referenced = false;
  for (int32_t i = 0; i < AWeights.Count() && !referenced; ++i)
    referenced = ReferencedSide(static_cast<PCSSValue>(AWeights.Objects(i))) >= 0;
  TIDList sides;
  if (referenced) {
    // Appended in the cascade's order: weights are unsigned, and the list would sort them as
    // signed ids (an important or a style attribute's weight before the others).
    sides.SetSorted(false);
    sides.SetCapacity(AWeights.Count());
    for (int32_t i = 0; i < AWeights.Count(); ++i) {
      auto* v = static_cast<PCSSValue>(AWeights.Objects(i));
      const int32_t side = ReferencedSide(v);
      if (side == 5) {
        if (const TCSSValues* parts = ShorthandOfReferences(v, oldSides, oldSources))
          for (const TCSSValue& p : *parts) sides.AddObject(AWeights.Get(i), const_cast<PCSSValue>(&p));
        continue;
      }
      if (side >= 0) v = SideOfReferences(v, side, oldSides, oldSources);
      if (v) sides.AddObject(AWeights.Get(i), v);  // after equal weights: the order stays
    }
  }
  const TIDList& Weights = referenced ? sides : AWeights;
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
