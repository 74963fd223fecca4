// The document's side of animations: the owning list of running animations, the step the
// animation clock has the GUI thread run, and their removal with their elements.
#include <algorithm>
#include <vector>

#include "css/css_transforms.h"
#include "layout/animation_thread.h"
#include "layout/animations.h"
#include "layout/document.h"
#include "layout/image_cache.h"

namespace qv {

size_t THtDocument::AnimationCount() {
  std::lock_guard<std::recursive_mutex> l(AnimationLock);
  return Animations ? Animations->size() : 0;
}

void THtDocument::SubscribetoAnimation() {
  if (SubscribedtoAnimation) return;
  {
    std::lock_guard<std::recursive_mutex> l(AnimationLock);
    if (!Animations) Animations = std::make_unique<std::vector<std::unique_ptr<TAbstractAnimation>>>();
  }
  FAnimationClock = AnimationThread ? AnimationThread : GetAnimationThread();
  FAnimationClock->RegisterDoc(this);
  SubscribedtoAnimation = true;
}

void THtDocument::AddAnimation(TAbstractAnimation* A) {
  std::unique_ptr<TAbstractAnimation> owned(A);
  if (!A) return;
  {
    std::lock_guard<std::recursive_mutex> l(AnimationLock);
    if (!Animations) Animations = std::make_unique<std::vector<std::unique_ptr<TAbstractAnimation>>>();
    Animations->push_back(std::move(owned));
  }
  SubscribetoAnimation();
}

void THtDocument::RemoveAnimation(TAbstractAnimation* A) {
  std::lock_guard<std::recursive_mutex> l(AnimationLock);
  if (!Animations) return;
  auto& list = *Animations;
  auto it = std::find_if(list.begin(), list.end(), [A](const auto& p) { return p.get() == A; });
  if (it != list.end()) list.erase(it);
}

void THtDocument::DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept) {
  std::lock_guard<std::recursive_mutex> l(AnimationLock);
  if (!Animations) return;
  auto& list = *Animations;
  for (size_t i = list.size(); i-- > 0;) {
    TAbstractAnimation* a = list[i].get();
    if (a->Element != E || a == AExcept) continue;
    if (a->Transition) a->Transition->Running = false;
    list.erase(list.begin() + std::ptrdiff_t(i));
  }
}

void THtDocument::DeleteAllAnimations() {
  std::lock_guard<std::recursive_mutex> l(AnimationLock);
  if (!Animations) return;
  for (auto& a : *Animations)
    if (a->Transition) a->Transition->Running = false;
  Animations->clear();
}

void THtDocument::ElementAnimationsDestroyed(TElement* E) {
  std::lock_guard<std::recursive_mutex> l(AnimationLock);
  if (!Animations) return;
  // Animations of a freed element go without touching its (freed) transition records.
  auto& list = *Animations;
  list.erase(std::remove_if(list.begin(), list.end(), [E](const auto& a) { return a->Element == E; }), list.end());
  if (FEnding)
    for (auto& a : *FEnding)
      if (a && a->Element == E) {
        a->Element = nullptr;
        a->Transition = nullptr;
      }
}

void THtDocument::SubscribeAnimatedImages() {
  if (!SharedImages || !EnableAnimations || Paged) return;
  for (THtImage* img : SharedImages->Images())
    if (img && img->Animated) {
      Flags.Include(efHasAnimatedImages);
      SubscribetoAnimation();
      return;
    }
}

namespace {

// A pseudo element and the text it generates lie outside the node chain: they are detached
// from the document one by one.
void DetachGeneratedContent(TElement* Pseudo) {
  std::vector<THtNode*> stack{Pseudo};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (auto* e = AsElement(n)) e->Document = nullptr;
    if (n->FNodes)
      for (THtNode* c : *n->FNodes) stack.push_back(c);
  }
}

}  // namespace

void THtDocument::StopAnimations() {
  if (FAnimationClock) FAnimationClock->UnregisterDoc(this);
  FAnimationClock = nullptr;
  SubscribedtoAnimation = false;
  {
    std::lock_guard<std::recursive_mutex> l(AnimationLock);
    Animations.reset();
  }
  // The elements are freed after the document's own members: they must not call back.
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (auto* e = AsElement(n)) {
      e->Document = nullptr;
      for (TStyledHTMLNode* p : {e->Before, e->After})
        if (auto* pe = AsElement(p)) DetachGeneratedContent(pe);
    }
}


void THtDocument::Animate(int32_t Step) {
  std::lock_guard<std::recursive_mutex> l(AnimationLock);
  if (!Animations || Paged) return;
  Step = std::max(1, Step);
  bool changed = false, relayout = false;
  // The frames of animated pictures move by the step; a frame change repaints.
  if (Flags.Contains(efHasAnimatedImages) && SharedImages)
    for (THtImage* img : SharedImages->Images())
      if (img && img->Animated && img->Animate(Step)) changed = true;
  std::vector<std::unique_ptr<TAbstractAnimation>> ended;
  auto& list = *Animations;
  size_t keep = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    TAbstractAnimation* a = list[i].get();
    if (a->NextStep(Step)) {
      if (a->NeedRecalc) relayout = true;
      if (a->ChangeStyle && a->Element) {
        a->Element->Flags.Exclude(efStyleCalculated);
        Changed = true;
      }
      changed = true;
    } else if (!a->Active()) {
      if (a->NeedRecalc) relayout = true;
      if (a->Transition) a->Transition->Running = false;
      ended.push_back(std::move(list[i]));
      changed = true;
      continue;
    }
    if (keep != i) list[keep] = std::move(list[i]);
    ++keep;
  }
  list.resize(keep);
  // The ends are announced once the list is consistent again, so that a handler may add or
  // delete animations; an element freed by a handler is forgotten by the ends still to come.
  if (!ended.empty()) {
    FEnding = &ended;
    for (auto& a : ended) AnimationEnded(a.get());
    FEnding = nullptr;
  }
  if (changed) {
    NeedRepaint = true;
    if (relayout) NeedRecalc = true;
  }
}

}  // namespace qv
