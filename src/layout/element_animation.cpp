// CSS animations of an element's style: the keyframe steps are looked up when the animation
// first runs, the element gets the animated value that steps it, and every style pass applies
// the declarations of the step the animation has reached.
#include "css/css_cascade.h"
#include "css/css_keyframes.h"
#include "css/css_style_sheet.h"
#include "layout/animations.h"
#include "layout/document.h"
#include "layout/element.h"

namespace qv {

void TElement::StartAnimation() {
  if (!Document) return;
  auto* a = new TAnimatedElement();
  a->Element = this;
  a->ChangeStyle = true;
  a->NeedRecalc = true;
  a->Animation = FStyle ? FStyle->Animation.get() : nullptr;
  Document->AddAnimation(a);
}

void TElement::ApplyCSSAnimation(TCSSStyleSheet* Styles) {
  TBaseElementStyle& s = *FStyle;
  if (!s.Animation) return;
  if (!s.Animation->Active) {
    // The declarations no longer ask for it.
    if (Document) Document->DeleteElementAnimations(this, nullptr);
    s.Animation.reset();
    return;
  }
  TCSSAnimation& a = *s.Animation;
  if (a.Iterations == 0 || !Document || !Document->EnableAnimations || Document->Paged || !Styles) return;
  if (a.Steps.empty()) {
    Styles->GetAnimationSteps(a.Name, a.Steps);
    if (a.Steps.empty()) return;
    a.Duration = ClampAnimationTime(a.Duration);
    a.Delay = ClampAnimationTime(a.Delay);
    StartAnimation();
  }
  if (a.Duration > 0) {
    TCSSWeightList wl;
    Styles->GetAnimationSelectors(a.Name, a.CalcStepTime(), wl);
    if (wl.Count() > 0) s.AssignProps(wl, true);
  }
}

}  // namespace qv
