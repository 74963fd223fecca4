#include "layout/paint_reach.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/footnote_marks.h"
#include "layout/text_element.h"

namespace qv {

namespace {

// An opacity at most this counts as none: the box is drawn, nothing inside it is.
constexpr float ZeroOpacity = 0.0001f;

float UnitOpacity(TBaseElementStyle& S) {
  const float v = Opacity(S);
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

bool OfTextClass(TElement* E) {
  for (THtNodeClass k = E->ClassType(); k; k = k->Parent)
    if (k == &TTextElement::ClassRef) return true;
  return false;
}

// A transform that flattens the box (a zero scale) paints nothing of it beyond its mark.
bool TransformShows(TElement* E) {
  TAffine a;
  bool flat = false;
  if (!E->TransformMapAt(E->GetRealLeft(), E->GetRealTop(), a, &flat)) return true;
  return !flat;
}

class TPaintReach {
 public:
  explicit TPaintReach(THtDocument& ADoc) : Doc(ADoc) {}
  void Layer(TElement* Root);

 private:
  THtDocument& Doc;
  // Marks E as the painter's first look at it does. Op: E's opacity with its ancestors'
  // (ParentOp for a box of the flow; a layer root multiplies its ancestors' own). False when
  // nothing inside E is painted.
  bool Reach(TElement* E, bool LayerRoot, float ParentOp, float& Op);
  void CollectPositioned(TElement* Root, std::vector<TElement*>& Out);
};

bool TPaintReach::Reach(TElement* E, bool LayerRoot, float ParentOp, float& Op) {
  TBaseElementStyle* S = E->FStyle.get();
  if (!S || E->Hidden()) return false;
  E->Flags.Include(efDrawn);
  if (E->Flags.Contains(efText)) return false;
  float base = ParentOp;
  if (LayerRoot) {
    base = 1;
    int32_t guard = 0;
    for (TElement* P = E->GetParent(); P && P != &Doc && guard < MaxElementDepth; P = P->GetParent(), ++guard)
      if (P->FStyle) base *= UnitOpacity(*P->FStyle);
  }
  Op = UnitOpacity(*S) * base;
  if (Op <= ZeroOpacity || S->Visibility == cvHidden) return false;
  // Running elements and footnotes are page furniture: the screen shows neither.
  return S->FPosition != epRunning && Float(*S) != fFootNote;
}

void TPaintReach::CollectPositioned(TElement* Root, std::vector<TElement*>& Out) {
  std::vector<TElement*> stack;
  auto push = [&](TElement* E) {
    if (TElement* a = AsElement(E->After)) stack.push_back(a);
    for (int32_t i = E->ChildCount(); i-- > 0;)
      if (TElement* c = E->GetChild(i)) stack.push_back(c);
    if (TElement* b = AsElement(E->Before)) stack.push_back(b);
  };
  push(Root);
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Hidden() || e->Depth >= MaxElementDepth) continue;
    if (PaintedAsLayer(e)) {
      Out.push_back(e);
      continue;
    }
    push(e);
  }
}

void TPaintReach::Layer(TElement* Root) {
  float rootOp = 1;
  if (Root != &Doc) {
    if (!Reach(Root, true, 1, rootOp)) {
      // A footnote is page furniture, its reference mark part of the text.
      if (TElement* m = FootnoteMark(Root)) Layer(m);
      return;
    }
    if (HasTransform(*Root->FStyle) && !TransformShows(Root)) return;
    if (Root->MarkContentDrawn(rootOp)) return;
  }
  std::vector<TElement*> layers;
  CollectPositioned(Root, layers);
  for (TElement* l : layers) Layer(l);

  // The normal flow, each box with its ancestors' opacity.
  struct TItem {
    TElement* E;
    float ParentOp;
  };
  std::vector<TItem> stack;
  auto push = [&](TElement* E, float Op) {
    if (TElement* a = AsElement(E->After); a && !FootnoteMark(E)) stack.push_back({a, Op});
    for (int32_t i = E->ChildCount(); i-- > 0;)
      if (TElement* c = E->GetChild(i)) stack.push_back({c, Op});
    if (TElement* b = AsElement(E->Before)) stack.push_back({b, Op});
  };
  push(Root, rootOp);
  while (!stack.empty()) {
    const TItem it = stack.back();
    stack.pop_back();
    TElement* e = it.E;
    if (e->Depth >= MaxElementDepth || PaintedAsLayer(e)) continue;
    float op = 1;
    if (!Reach(e, false, it.ParentOp, op) || OfTextClass(e)) continue;
    if (HasTransform(*e->FStyle) && !TransformShows(e)) continue;
    // An empty clipping box: nothing of its content shows on screen.
    if (e->DisplayOf() != dsInline && e->BorderRect().Height() == 0 &&
        (OverflowX(*e->FStyle) != eoVisible || OverflowY(*e->FStyle) != eoVisible))
      continue;
    if (e->MarkContentDrawn(op)) continue;
    push(e, op);
  }
}

}  // namespace

bool PaintedAsLayer(TElement* E) {
  TBaseElementStyle* S = E->FStyle.get();
  return S && !E->IsText() && S->FPosition != epStatic && S->FPosition != epSticky && E->Depth > 0;
}

void MarkPaintReach(THtDocument& Doc) { TPaintReach(Doc).Layer(&Doc); }

}  // namespace qv
