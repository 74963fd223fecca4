// CSS transitions: when a style pass changes a value that a transition names, the element gets
// an animated value that moves from the value shown before to the new one; the style reads the
// moving value from the transition entry while it runs.
#include <algorithm>
#include <cmath>
#include <vector>

#include "css/css_computed_style.h"
#include "css/css_length.h"
#include "css/css_property_registry.h"
#include "css/css_style_getters.h"
#include "css/css_transforms.h"
#include "foundation/fast_string_list.h"
#include "layout/animations.h"
#include "layout/document.h"
#include "layout/element.h"

namespace qv {

namespace {

// The running animation that drives Entry, or null.
TAbstractAnimation* RunningAnimation(THtDocument& Doc, TCSSTransition* Entry) {
  std::lock_guard<std::recursive_mutex> l(Doc.AnimationLock);
  if (!Doc.Animations) return nullptr;
  for (auto& a : *Doc.Animations)
    if (a->Transition == Entry) return a.get();
  return nullptr;
}

}  // namespace

bool TElement::SaveTransitionValues() {
  TBaseElementStyle* s = FStyle.get();
  // Only a style computed before has values to move from.
  if (!s || !s->Transitions || s->FProps.empty() || !Document || Document->Paged ||
      !Document->EnableAnimations)
    return false;
  s->SaveLastProps();
  return !s->FLastProps.empty();
}

TCSSTransition* TElement::TransitionEntry(TCSSTransition& T, TCSSPropRec& P) {
  if (T.Prop == &P) return &T;
  TBaseElementStyle& s = *FStyle;
  int32_t index = 0;
  if (s.Transitions && s.Transitions->Find(P.Name, index))
    if (auto* e = static_cast<TCSSTransition*>(s.Transitions->Objects(index))) return e;
  auto* e = new TCSSTransition();
  e->Assign(T);
  e->Prop = &P;
  s.SetTransition(P.Name, e);
  return e;
}

void TElement::StartTransition(TCSSTransition& T, TCSSPropRec& P) {
  if (P.Id == cspUnknown || P.Id == cspTransitionDelay) return;
  TBaseElementStyle& s = *FStyle;
  const int32_t delay = ClampAnimationTime(TransitionDelay(s) > 0 ? TransitionDelay(s) : std::max(0, T.Delay));
  if (P.PropType == cptColor) {
    uint32_t now = 0;
    s.GetColorProp(P.Id, now, false, false);
    uint32_t before = s.GetLastColorProp(P.Id, false);
    if (now == before) return;
    // No colour fades as transparent white.
    if (before == 0) before = 0x00FFFFFF;
    if (now == 0) now = 0x00FFFFFF;
    TCSSTransition* e = TransitionEntry(T, P);
    if (e->Running)
      if (auto* run = dynamic_cast<TAnimatedColor*>(RunningAnimation(*Document, e))) {
        if (run->EndValue == now) return;
        before = run->LastValue;
        Document->RemoveAnimation(run);
      }
    auto* a = new TAnimatedColor();
    a->Transition = e;
    a->Element = this;
    a->Timing = T.Timing;
    a->Start(before, now, e->Duration, delay, &e->CurrentColor);
    e->Running = true;
    Document->AddAnimation(a);
    return;
  }
  float now = 0, before = 0;
  if (P.PropType == cptNumber) {
    if (!s.GetNumberProp(P.Id, now, false, false)) now = 0;
    if (!s.GetLastNumberProp(P.Id, before, false)) before = 0;
  } else if (P.PropType == cptLength) {
    TMeasure m;
    if (s.GetMeasureProp(P.Id, m, nullptr, false, false) && !m.GetAuto()) now = m.Px();
    for (const TCSSPropValueRec& r : s.FLastProps)
      if (r.PropRec == &P) before = r.AsFloat();
  } else {
    return;
  }
  if (!std::isfinite(now) || !std::isfinite(before) || now == before) return;
  TCSSTransition* e = TransitionEntry(T, P);
  if (e->Running)
    if (TAbstractAnimation* run = RunningAnimation(*Document, e)) {
      // A second change starts from the value shown now.
      before = e->CurrentValue;
      Document->RemoveAnimation(run);
    }
  auto* a = new TAnimatedFloat();
  a->Transition = e;
  a->Element = this;
  a->Timing = T.Timing;
  a->NeedRecalc = P.AffectsLayout;
  a->Start(before, now, e->Duration, delay, &e->CurrentValue);
  if (!a->Active()) {
    delete a;
    return;
  }
  e->Running = true;
  Document->AddAnimation(a);
}

void TElement::ApplyTransitions() {
  TBaseElementStyle& s = *FStyle;
  if (s.FLastProps.empty() || !s.Transitions || !Document || Document->Paged || !Document->EnableAnimations) return;
  // The entries first: starting a transition may add entries to the list.
  TCSSTransition* all = nullptr;
  std::vector<std::pair<TCSSTransition*, TCSSPropRec*>> starts;
  for (int32_t i = 0; i < s.Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(s.Transitions->Objects(i));
    if (!t) continue;
    if (s.Transitions->Strings(i) == u"all") all = t;
    if (!t->Prop) continue;
    if (!t->Prop->SubProps.empty())
      for (TCSSPropRec* sub : t->Prop->SubProps) starts.push_back({t, sub});
    else
      starts.push_back({t, t->Prop});
  }
  if (all) {
    starts.clear();
    for (PCSSValue v : s.FProps)
      if (v && v->PropRec && v->PropRec->Id != cspUnknown) starts.push_back({all, v->PropRec});
    // A property the style no longer sets moves from its last value to its default.
    for (const TCSSPropValueRec& r : s.FLastProps)
      if (r.PropRec && r.PropRec->Id != cspUnknown && !s.PropertySet.Contains(r.PropRec->Id))
        starts.push_back({all, r.PropRec});
  }
  for (auto& [t, p] : starts) StartTransition(*t, *p);
}

}  // namespace qv
