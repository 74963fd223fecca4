#include "layout/element_paint.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_style_getters.h"
#include "foundation/geometry_colour.h"
#include "layout/document.h"
#include "layout/document_defaults.h"
#include "layout/element_background.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/footnote_marks.h"
#include "layout/hit_test.h"
#include "layout/list_marker.h"
#include "layout/paint_reach.h"
#include "layout/paged_flow.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"
#include "layout/text_overlays.h"
#include "layout/turned_text.h"
#include "layout/touch_markers.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

constexpr float ZeroOpacity = 0.0001f;

rtl::TRectF Moved(const rtl::TRectF& R, float dx, float dy) {
  return rtl::TRectF(R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy);
}

// The bottom of the slice of E the page shows (document coordinates; Y: the document origin of
// E's container), when the page shows E in slices and cuts it.
bool SliceBottom(const TPaintOptions& O, const TElement* E, float Y, float& Bottom) {
  if (!O.SliceHeights || O.PrintedPage < 0 || O.SliceHeights->empty()) return false;
  auto it = O.SliceHeights->find(E);
  if (it == O.SliceHeights->end() || !std::isfinite(it->second)) return false;
  Bottom = Y + E->OuterRect.Top + it->second;
  return std::isfinite(Bottom);
}

bool Meets(const rtl::TRectF& A, const rtl::TRectF& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Text reads its parent's style but is never positioned itself.
bool Positioned(TElement* E) { return PaintedAsLayer(E); }

class TPainter {
 public:
  TPainter(THtDocument& ADoc, THtCanvas& AC, const TPaintOptions& AO) : Doc(ADoc), C(AC), O(AO) {}

  void Run();
  void RunElement(TElement* E) { PaintLayer(E); }
  void BorderAt(TElement* E, const rtl::TRectF& Box) {
    if (!E->FStyle || E->Hidden()) return;
    const rtl::TRectF box = Moved(Box, O.OffsetX, O.OffsetY);
    PaintBorder(E, box, Radii(E, box), E->FStyle->CalculatedOpacity);
  }

 private:
  THtDocument& Doc;
  THtCanvas& C;
  TPaintOptions O;
  // The root element and the element whose background went to the canvas (the root's, or the
  // body's when the root has none): their boxes do not paint it again.
  TElement* FCanvasRoot = nullptr;
  TElement* FCanvasSource = nullptr;
  // ---- Origins: each container's content origin found once per paint ----
  std::unordered_map<const TStyledHTMLNode*, rtl::TPointF> FOrigins;
  // E's GetRealLeft and GetRealTop, through its container's remembered origin.
  rtl::TPointF OriginOf(TElement* E) {
    TStyledHTMLNode* c = E->Container;
    if (!c) return rtl::TPointF(0, 0);
    auto it = FOrigins.find(c);
    if (it == FOrigins.end()) it = FOrigins.emplace(c, ContentOrigin(c)).first;
    return it->second;
  }
  // ---- Text shadows: whether a style or one it inherits from sets one, remembered per style ----
  // A small table by address (a collision only walks again), so a page of many texts costs no
  // allocation per text.
  struct TShadowMemo {
    const TBaseElementStyle* Style = nullptr;
    bool Found = false;
  };
  static constexpr size_t ShadowMemoSize = 4096;
  std::vector<TShadowMemo> FShadowMemo = std::vector<TShadowMemo>(ShadowMemoSize);
  std::vector<const TBaseElementStyle*> FChainWalk;
  static size_t MemoSlot(const TBaseElementStyle* S) { return (reinterpret_cast<uintptr_t>(S) >> 4) % ShadowMemoSize; }
  // NoTextShadow(S), without walking the whole parent chain for every text.
  bool NoShadowOfText(TBaseElementStyle& S) {
    if (Opacity(S) == 0) return true;
    if (S.HasProp(cspTextShadow)) return false;
    FChainWalk.clear();
    bool found = false;
    for (TBaseElementStyle* st = S.ParentStyle(); st; st = st->ParentStyle()) {
      const TShadowMemo& m = FShadowMemo[MemoSlot(st)];
      if (m.Style == st) {
        found = m.Found;
        break;
      }
      FChainWalk.push_back(st);
      if (st->HasProp(cspTextShadow)) {
        found = true;
        break;
      }
    }
    for (const TBaseElementStyle* st : FChainWalk) FShadowMemo[MemoSlot(st)] = {st, found};
    return !found;
  }
  static TTextElement* AsTextElement(TElement* E) {
    for (THtNodeClass k = E->ClassType(); k; k = k->Parent)
      if (k == &TTextElement::ClassRef) return static_cast<TTextElement*>(E);
    return nullptr;
  }

  // The children of E that may meet the painted rows: [Lo, Hi).
  void ChildRange(const TElement* E, int32_t& Lo, int32_t& Hi) const {
    Lo = 0;
    Hi = E->ChildCount();
    if (O.Extents && !O.View.IsEmpty()) O.Extents->ChildRange(E, O.View.Top, O.View.Bottom, Lo, Hi);
    if (O.PageRanges && O.PrintedPage >= 0 && E != O.RunningRoot) O.PageRanges->ChildRange(E, Lo, Hi);
  }
  // Page by page output: whether E's box was printed on the page being painted (text and
  // inline boxes are sorted out run by run).
  bool OffPage(const TElement* E) const {
    if (O.PrintedPage < 0 || E == O.RunningRoot) return false;
    const THtLineBlock* r = E->FirstRun();
    return r && r->PrintedPage != O.PrintedPage;
  }
  bool RunOffPage(const THtLineBlock* B) const { return O.PrintedPage >= 0 && B->PrintedPage != O.PrintedPage; }
  bool LayerFree(const TElement* E) const { return O.Extents && O.Extents->NoLayersBelow(E); }
  bool SubtreeMisses(const TElement* E) const {
    return O.Extents && !O.View.IsEmpty() && O.Extents->Misses(E, O.View.Top, O.View.Bottom);
  }
  // Whether R shares area with the document rectangle painted.
  // Under a transform the box shows elsewhere: it is not culled.
  bool InView(const rtl::TRectF& R) const { return O.View.IsEmpty() || Meets(R, O.View) || Transformed(); }
  // The canvas matrix the painting started with; another one means a transformed box.
  const THtMatrixData Base = *C.CurrentMatrix();
  bool Transformed() const { return !std::equal(Base.Data, Base.Data + 6, C.CurrentMatrix()->Data); }
  void PaintCanvasBackground();
  // Paints E as the root of a stacking layer: its own box, the positioned descendants with a
  // negative z-index, the normal flow, then the other positioned descendants by z-index.
  void PaintLayer(TElement* E);
  // The positioned descendants of Root that are not inside another positioned descendant.
  void CollectPositioned(TElement* Root, std::vector<TElement*>& Out);
  // Sets CalculatedOpacity; False when E paints nothing (hidden, transparent, too deep).
  bool Prepare(TElement* E, bool LayerRoot);
  // Text reads its parent's style: it paints with the opacity its parent reached (TextOpacity).
  bool PrepareText(TElement* E) {
    TElement* P = E->GetParent();
    TextOpacity = P && P->FStyle && P != &Doc ? P->FStyle->CalculatedOpacity : O.Opacity;
    E->Flags.Include(efDrawn);
    if (TextOpacity <= ZeroOpacity) E->Flags.Include(efCompletelyDrawn);
    return TextOpacity > ZeroOpacity;
  }
  float TextOpacity = 1;
  // A box the page shows in slices is clipped at its cut, and what lies below the cut inside it
  // is not painted (it is the next page's): the clip is saved and the view's bottom lowered.
  // Bottom: the cut in document coordinates. Returns the view's bottom before.
  float CutAt(float Bottom) {
    const float was = O.View.Bottom;
    C.SaveState();
    C.IntersectClip(rtl::TRectF(-1000000, -1000000, 1000000, Bottom + O.OffsetY));
    // A view that ends above its top would be empty, which paints everything.
    if (!O.View.IsEmpty()) O.View.Bottom = std::max(O.View.Top + 0.01f, std::min(O.View.Bottom, Bottom));
    return was;
  }
  // The lowest cut of the boxes shown in slices around E (its ancestors), when there is one: a
  // positioned box inside a sliced box is painted as a layer of its own, after the flow.
  bool AncestorCut(TElement* E, float& Bottom) {
    if (!O.SliceHeights || O.SliceHeights->empty() || O.PrintedPage < 0) return false;
    bool any = false;
    int32_t guard = 0;
    for (TElement* a = E->GetParent(); a && a != &Doc && guard < MaxElementDepth; a = a->GetParent(), ++guard)
      if (float b; SliceBottom(O, a, a->GetRealTop(), b)) {
        Bottom = any ? std::min(Bottom, b) : b;
        any = true;
      }
    return any;
  }
  // Box shadow, background, border, outline. Origin: the document origin of E's container.
  void PaintBox(TElement* E, float X, float Y);
  void PaintInlineBox(TElement* E, float X, float Y);
  // Saves the state and clips when E's overflow is not visible; True when it saved.
  bool Clip(TElement* E, float X, float Y);
  void PaintText(TTextElement* T, float X, float Y);
  void PaintTurnedRun(TTextElement* T, int32_t I, const String& Text, const THtTextStyle& TS, float X, float Y,
                      const TTurnedTextExtras& Extras) {
    if (Text.empty() || !InView(Moved(T->LineBlocks.GetBlock(I)->R(), X, Y))) return;
    PaintTurnedTextRun(C, T, I, Text, TS, X + O.OffsetX, Y + O.OffsetY, Extras);
  }
  TCornerRadii Radii(TElement* E, const rtl::TRectF& Box);
  void FillBox(uint32_t Color, const rtl::TRectF& Box, const TCornerRadii& R);
  void PaintBorder(TElement* E, const rtl::TRectF& Box, const TCornerRadii& R, float Opacity);
  void PaintOutline(TElement* E, const rtl::TRectF& Box, float Opacity);
  void PaintShadow(TElement* E, const TElementShadow& Sh, const rtl::TRectF& Box, const TCornerRadii& R,
                   float Opacity);
  // The background gradient of E over Box (its border box on the canvas), clipped to the
  // rounded box; nothing without colour stops or height.
  void PaintGradient(TElement* E, const rtl::TRectF& Box, const TCornerRadii& R, float Opacity);
  // The blur() filter: the border box blurred by the radius of the function's third token.
  void PaintFilter(TElement* E, const rtl::TRectF& Box);
  // The draw info handed to an element's own painting: the canvas offsets of the pass.
  THtDrawInfo DrawInfo(TElement* E) const {
    THtDrawInfo DI;
    DI.ZIndex = E->FStyle ? E->FStyle->ZIndex : 0;
    DI.CX = DI.ACX = O.OffsetX;
    DI.CY = DI.ACY = O.OffsetY;
    return DI;
  }
  // Paged output: an element with an id is a named destination, on the first page it is met.
  void Anchor(TElement* E, float X, float Y);
};

bool TPainter::Prepare(TElement* E, bool LayerRoot) {
  TBaseElementStyle* S = E->FStyle.get();
  if (!S || E->Hidden()) return false;
  if (E->Flags.Contains(efText)) return PrepareText(E);
  float op = std::clamp(rtl::ClampLength(Opacity(*S)), 0.0f, 1.0f);
  float base = O.Opacity;
  if (LayerRoot) {
    // A layer is painted after its ancestors' flow, perhaps before they were: the product of
    // their opacities.
    int32_t guard = 0;
    for (TElement* P = E->GetParent(); P && P != &Doc && guard < MaxElementDepth; P = P->GetParent(), ++guard)
      if (P->FStyle) base *= std::clamp(rtl::ClampLength(Opacity(*P->FStyle)), 0.0f, 1.0f);
  } else if (TElement* P = E->GetParent(); P && P->FStyle && P != &Doc) {
    base = P->FStyle->CalculatedOpacity;
  }
  S->CalculatedOpacity = op * base;
  if (O.Paged && !E->Flags.Contains(efDrawn)) Anchor(E, E->GetRealLeft(), E->GetRealTop());
  E->Flags.Include(efDrawn);
  if (S->CalculatedOpacity <= ZeroOpacity) {
    E->Flags.Include(efCompletelyDrawn);
    return false;
  }
  if (S->Visibility == cvHidden) return false;
  // Running elements and footnotes belong to the page furniture.
  if ((S->FPosition == epRunning || Float(*S) == fFootNote) && E != O.RunningRoot) return false;
  return true;
}

void TPainter::Run() {
  PaintDefaultBackground(Doc, C, O);
  PaintCanvasBackground();
  PaintLayer(&Doc);
}

void TPainter::PaintCanvasBackground() {
  // The root's background covers the canvas; without one, the body's does. The document object
  // stands for the root element when the markup has one (it takes that element's tag and style).
  TElement* html = nullptr;
  if (!Doc.FTag.empty() && Doc.FStyle)
    html = &Doc;
  else
    for (int32_t i = 0; i < Doc.ChildCount(); ++i)
      if (TElement* c = Doc.GetChild(i); c && !c->IsText() && c->FStyle) {
        html = c;
        break;
      }
  if (!html) return;
  FCanvasRoot = html;
  TElement* src = html;
  uint32_t col = BackgroundColor(*html->FStyle);
  if ((col >> 24) == 0 && !html->FStyle->HasProp(cspBackgroundImage) && Doc.BodyElement &&
      Doc.BodyElement->FStyle) {
    src = Doc.BodyElement;
    col = BackgroundColor(*src->FStyle);
  }
  FCanvasSource = src;
  rtl::TRectF R = O.View.IsEmpty()
                      ? rtl::TRectF(0, 0, std::max(float(Doc.DocumentWidth), Doc.OuterRect.Right),
                                    std::max(float(Doc.DocumentHeight), Doc.OuterRect.Bottom))
                      : O.View;
  if ((col >> 24) != 0) C.FillRectangle(C.GetBrush(ApplyOpacity(col, O.Opacity)), Moved(R, O.OffsetX, O.OffsetY));
  PaintCanvasBackgroundPicture(Doc, C, src, Moved(R, O.OffsetX, O.OffsetY), O.Opacity, O);
  PaintGradient(src, Moved(R, O.OffsetX, O.OffsetY), TCornerRadii(), O.Opacity);
}

void TPainter::CollectPositioned(TElement* Root, std::vector<TElement*>& Out) {
  if (LayerFree(Root)) return;
  std::vector<TElement*> stack;
  if (TElement* a = AsElement(Root->After)) stack.push_back(a);
  int32_t lo, hi;
  ChildRange(Root, lo, hi);
  for (int32_t i = hi; i-- > lo;)
    if (TElement* c = Root->GetChild(i)) stack.push_back(c);
  if (TElement* b = AsElement(Root->Before)) stack.push_back(b);
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Hidden() || e->Depth >= MaxElementDepth || SubtreeMisses(e)) continue;
    if (!e->IsText() && (e->DisplayOf() != dsInline || e->IsReplacedElement()) && OffPage(e)) continue;
    if (Positioned(e)) {
      Out.push_back(e);
      continue;
    }
    // A table painting its page's rows paints their positioned boxes with them.
    if (O.Paged)
      if (ITableElement* t = AsTableElement(e); t && t->PaintsPageRows()) continue;
    if (LayerFree(e)) continue;
    if (TElement* a = AsElement(e->After)) stack.push_back(a);
    ChildRange(e, lo, hi);
    for (int32_t i = hi; i-- > lo;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
    if (TElement* b = AsElement(e->Before)) stack.push_back(b);
  }
  // One sort per layer root: the layers in ascending z-index, document order within a layer.
  std::stable_sort(Out.begin(), Out.end(),
                   [](TElement* a, TElement* b) { return a->FStyle->ZIndex < b->FStyle->ZIndex; });
}

void TPainter::PaintLayer(TElement* Root) {
  bool isDoc = Root == &Doc;
  // The clip and view of a box shown in slices: of the boxes around the layer root (a positioned
  // box inside a sliced box), and of the root itself.
  struct TCut {
    THtCanvas& C;
    TPaintOptions& O;
    bool On = false;
    float ViewBottom = 0;
    ~TCut() {
      if (!On) return;
      C.RestoreState();
      O.View.Bottom = ViewBottom;
    }
  } within{C, O};
  // A transformed layer root paints under its matrix; the state is restored last.
  struct TTurn {
    THtCanvas& C;
    bool On = false;
    ~TTurn() { if (On) C.RestoreState(); }
  } turned{C};
  bool saved = false;
  TCut sliced{C, O};
  // An element being dragged is painted, with its layer, displaced by the pointer's travel.
  struct TDragShift {
    TPaintOptions& O;
    float DX, DY;
    ~TDragShift() { O.OffsetX -= DX, O.OffsetY -= DY; }
  } drag{O, 0, 0};
  if (Root == Doc.DragElement && Root->Flags.Contains(efDragMoved)) {
    drag.DX = float(Doc.DragX), drag.DY = float(Doc.DragY);
    O.OffsetX += drag.DX, O.OffsetY += drag.DY;
  }
  if (!isDoc) {
    if (OffPage(Root)) return;
    if (!Prepare(Root, true)) {
      // A footnote is page furniture, its reference mark part of the text.
      if (TElement* m = Root != O.RunningRoot ? FootnoteMark(Root) : nullptr) PaintLayer(m);
      return;
    }
    float X = Root->GetRealLeft(), Y = Root->GetRealTop();
    if (float cut = 0; AncestorCut(Root, cut)) {
      within.ViewBottom = CutAt(cut);
      within.On = true;
    }
    if (HasTransform(*Root->FStyle)) {
      if (!Root->ApplyTransform(C, X + O.OffsetX, Y + O.OffsetY)) return;
      turned.On = Root->M.Get().Flags != mfIdentity;
    }
    if (float cut; SliceBottom(O, Root, Y, cut)) {
      sliced.ViewBottom = CutAt(cut);
      sliced.On = true;
    }
    PaintBox(Root, X, Y);
    if (Root->Flags.Contains(efDesignerSelected)) Root->DrawDesignerSelection(C, DrawInfo(Root));
    saved = Clip(Root, X, Y);
    if (Root->DrawContent(C, DrawInfo(Root))) {
      if (saved) C.RestoreState();
      return;
    }
  }
  std::vector<TElement*> layers;
  CollectPositioned(Root, layers);
  size_t k = 0;
  for (; k < layers.size() && layers[k]->FStyle->ZIndex < 0; ++k) PaintLayer(layers[k]);

  // The normal flow, pre-order; a null entry restores a state saved by the element before it.
  struct TItem {
    TElement* E;
    bool Restore;
    // A box shown in slices gives the view back its bottom with the restore.
    bool RestoreView = false;
    float ViewBottom = 0;
  };
  std::vector<TItem> stack;
  if (TElement* a = AsElement(Root->After); a && !FootnoteMark(Root)) stack.push_back({a, false});
  int32_t lo, hi;
  ChildRange(Root, lo, hi);
  for (int32_t i = hi; i-- > lo;)
    if (TElement* c = Root->GetChild(i)) stack.push_back({c, false});
  if (TElement* b = AsElement(Root->Before)) stack.push_back({b, false});
  while (!stack.empty()) {
    TItem it = stack.back();
    stack.pop_back();
    if (it.Restore) {
      C.RestoreState();
      if (it.RestoreView) O.View.Bottom = it.ViewBottom;
      continue;
    }
    TElement* e = it.E;
    if (e->Depth >= MaxElementDepth || Positioned(e) || SubtreeMisses(e)) continue;
    if (!e->IsText() && (e->DisplayOf() != dsInline || e->IsReplacedElement()) && OffPage(e)) continue;
    if (!Prepare(e, false)) continue;
    const rtl::TPointF origin = OriginOf(e);
    float X = origin.X, Y = origin.Y;
    if (auto* t = AsTextElement(e)) {
      if (!t->IsLineBreak()) PaintText(t, X, Y);
      continue;
    }
    // A transformed box paints under its matrix until its subtree is done.
    if (HasTransform(*e->FStyle)) {
      if (!e->ApplyTransform(C, X + O.OffsetX, Y + O.OffsetY)) continue;
      if (e->M.Get().Flags != mfIdentity) stack.push_back({e, true});
    }
    if (!O.Paged && e->DisplayOf() != dsInline && e->BorderRect().Height() == 0 &&
        (OverflowX(*e->FStyle) != eoVisible || OverflowY(*e->FStyle) != eoVisible))
      continue;  // an empty clipping box: nothing of it or its content shows on screen
    if (e->DisplayOf() == dsInline && !e->IsReplacedElement()) {
      PaintInlineBox(e, X, Y);
      if (e->Flags.Contains(efDesignerSelected)) e->DrawDesignerSelection(C, DrawInfo(e));
    } else {
      // A box cut inside a table cell shows the band of it the page printed.
      if (float top, bottom; O.PrintedPage >= 0 && PagedSliceBand(e, top, bottom)) {
        C.SaveState();
        const float y = Y + e->OuterRect.Top + O.OffsetY;
        C.IntersectClip(rtl::TRectF(-1e7f, std::max(y + top, -1e7f), 1e7f, std::min(y + bottom, 1e7f)));
        stack.push_back({e, true});
      }
      if (float cut; SliceBottom(O, e, Y, cut)) stack.push_back({e, true, true, CutAt(cut)});
      PaintBox(e, X, Y);
      if (e->Flags.Contains(efDesignerSelected)) e->DrawDesignerSelection(C, DrawInfo(e));
      if (Clip(e, X, Y)) stack.push_back({e, true});
    }
    // A restore pushed above is taken next when the element paints its children itself.
    if (e->DrawContent(C, DrawInfo(e))) continue;
    // Generated boxes paint before and after the children.
    if (TElement* a = AsElement(e->After); a && !FootnoteMark(e)) stack.push_back({a, false});
    ChildRange(e, lo, hi);
    for (int32_t i = hi; i-- > lo;)
      if (TElement* c = e->GetChild(i)) stack.push_back({c, false});
    if (TElement* b = AsElement(e->Before)) stack.push_back({b, false});
  }

  for (; k < layers.size(); ++k) PaintLayer(layers[k]);
  if (saved) C.RestoreState();
}

TCornerRadii TPainter::Radii(TElement* E, const rtl::TRectF& Box) {
  TBaseElementStyle& S = *E->FStyle;
  TCornerRadii R;
  TMeasure x, y;
  BorderTopLeftRadius(S, x, y);
  R.TLX = rtl::ClampLength(x.Px()), R.TLY = rtl::ClampLength(y.Px());
  BorderTopRightRadius(S, x, y);
  R.TRX = rtl::ClampLength(x.Px()), R.TRY = rtl::ClampLength(y.Px());
  BorderBottomRightRadius(S, x, y);
  R.BRX = rtl::ClampLength(x.Px()), R.BRY = rtl::ClampLength(y.Px());
  BorderBottomLeftRadius(S, x, y);
  R.BLX = rtl::ClampLength(x.Px()), R.BLY = rtl::ClampLength(y.Px());
  return LimitRadii(R, Box);
}

void TPainter::FillBox(uint32_t Color, const rtl::TRectF& Box, const TCornerRadii& R) {
  if (!R.Any()) {
    C.FillRectangle(C.GetBrush(Color), Box);
    return;
  }
  std::unique_ptr<THtPath> p(C.NewPath());
  AddRoundedBox(*p, Box, R);
  C.FillPath(C.GetBrush(Color), p.get());
}

void TPainter::PaintShadow(TElement* E, const TElementShadow& Sh, const rtl::TRectF& Box, const TCornerRadii& R,
                           float Opacity) {
  float dx = std::clamp(rtl::ClampLength(const_cast<TMeasure&>(Sh.OffsetX).Px()), -MaxShadowExtent, MaxShadowExtent);
  float dy = std::clamp(rtl::ClampLength(const_cast<TMeasure&>(Sh.OffsetY).Px()), -MaxShadowExtent, MaxShadowExtent);
  float blur = std::clamp(rtl::ClampLength(const_cast<TMeasure&>(Sh.Blur).Px()), 0.0f, MaxShadowExtent);
  float maxR = std::max({R.TLX, R.TLY, R.TRX, R.TRY, R.BRX, R.BRY, R.BLX, R.BLY});
  bool one = R.TLX == R.TRX && R.TLX == R.BRX && R.TLX == R.BLX && R.TLX == R.TLY && R.TLY == R.TRY &&
             R.TLY == R.BRY && R.TLY == R.BLY;
  THtShadowProps P = MakeShadowProps(Box, maxR, one, dx, dy, blur, Sh.Color,
                                     uint8_t(std::lround(255 * std::clamp(Sh.Opacity * Opacity, 0.0f, 1.0f))),
                                     Sh.Inset);
  std::unique_ptr<THtPath> p;
  if (R.Any() && !one) {
    p.reset(C.NewPath());
    AddRoundedBox(*p, Box, R);
  }
  C.DrawShadow(p.get(), P);
}

void TPainter::PaintGradient(TElement* E, const rtl::TRectF& Box, const TCornerRadii& R, float Opacity) {
  TBaseElementStyle& S = *E->FStyle;
  if (!S.HasProp(cspBackgroundImage)) return;
  TElementBackground& bg = S.Background();
  TGradient& g = bg.Gradient;
  if (g.Stops.empty()) return;
  rtl::TRectF r = Box;
  float W = r.Width(), H = r.Height();
  // The background size takes the box as its percent base while it is read.
  float boxW = W, boxH = H;
  TMeasure sw = bg.SizeWidth, shh = bg.SizeHeight;
  sw.Parent = &boxW;
  shh.Parent = &boxH;
  if (!sw.GetAuto()) {
    W = std::clamp(rtl::ClampLength(float(sw.ScaledPx())), 0.0f, boxW);
    r.Right = r.Left + W;
  }
  if (!shh.GetAuto()) {
    H = std::clamp(rtl::ClampLength(float(shh.ScaledPx())), 0.0f, boxH);
    r.Bottom = r.Top + H;
  }
  if (!(H > 0) || !(W > 0)) return;
  const size_t n = std::min<size_t>(g.Stops.size(), 256);
  TSingleArray pos(n);
  TCardinalArray cols(n);
  // The gradient line of a linear gradient runs through the centre at the CSS angle (0 points
  // up, clockwise), as long as the box's extent along it; stops are fractions of that length.
  const double a = double(rtl::ClampLength(g.Angle)) * M_PI / 180;
  const float dx = float(std::sin(a)), dy = float(-std::cos(a));
  const float len = std::fabs(W * dx) + std::fabs(H * dy);
  const bool vertical = g.Kind == 0 && g.Direction == gsBottom;
  float base = g.Kind != 0 ? W : len;
  for (size_t i = 0; i < n; ++i) {
    TMeasure m = g.Stops[i].Position;
    cols[i] = ApplyOpacity(g.Stops[i].Color, Opacity);
    pos[i] = 0;
    if (m.GetAuto()) continue;
    if (vertical && m.FMUnit == muPercent && m.FValue == 100) {
      pos[i] = 1;
      continue;
    }
    if (std::fabs(base) <= 0.5f) continue;
    m.Parent = &base;
    pos[i] = rtl::ClampLength(m.Px()) / base;
  }
  // Stops never go back: a later position below an earlier one takes the earlier one.
  for (size_t i = 1; i < n; ++i) pos[i] = std::max(pos[i], pos[i - 1]);
  std::unique_ptr<THtBrush> brush;
  const THtBrushClass* bc = C.BrushClass();
  if (g.Kind != 0) {
    TMeasure cx = g.CenterX, cy = g.CenterY;
    cx.Parent = &W;
    cy.Parent = &H;
    float x = rtl::ClampLength(float(cx.ScaledPx())), y = rtl::ClampLength(float(cy.ScaledPx()));
    float rx = std::max(W - x, x), ry = std::max(H - y, y);
    float radius = std::sqrt(rx * rx + ry * ry);
    if (!(radius > 0)) return;
    brush.reset(bc->CreateRadialGradient(0, 0, r.Left + x, r.Top + y, r.Left + x, r.Top + y, radius,
                                         THtMatrixData::Identity()));
    if (brush) brush->FillRect = r;
  } else {
    const float cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    rtl::TRectF line;
    line.Left = cx - dx * len / 2;
    line.Top = cy - dy * len / 2;
    line.Right = cx + dx * len / 2;
    line.Bottom = cy + dy * len / 2;
    if (line.Left == line.Right && line.Top == line.Bottom) return;
    brush.reset(bc->CreateGradient(line, 0xFF000000, 0xFF000000, rtl::ClampLength(g.Angle), r));
  }
  if (!brush) return;
  brush->SetGradientColors(pos, cols);
  std::unique_ptr<THtPath> p(C.NewPath());
  AddRoundedBox(*p, r, R.Any() ? LimitRadii(R, r) : R);
  C.FillPath(brush.get(), p.get());
}

void TPainter::PaintBox(TElement* E, float X, float Y) {
  TBaseElementStyle& S = *E->FStyle;
  float op = S.CalculatedOpacity;
  TDisplayStyle d = E->DisplayOf();
  rtl::TRectF box = Moved(E->BorderRect(), X + O.OffsetX, Y + O.OffsetY);
  if (box.Width() <= 0 && box.Height() <= 0) return;
  if (!InView(Moved(E->BorderRect(), X, Y))) return;
  // The root's background, or the body's in its place, went to the canvas.
  bool canvasBg = E == &Doc || E == FCanvasRoot || E == FCanvasSource;
  TCornerRadii R = Radii(E, box);
  bool cell = d == dsTableRow || d == dsTableCell;
  TElementShadow sh;
  bool shadow = !cell && S.HasProp(cspBoxShadow) && !NoShadow(S);
  if (shadow) sh = BoxShadow(S);
  if (S.HasProp(cspFilter)) PaintFilter(E, box);
  if (shadow && !sh.IsEmpty() && !sh.Inset) PaintShadow(E, sh, box, R, op);
  if (!canvasBg && !cell) {
    uint32_t bg = BackgroundColor(S);
    if ((bg >> 24) != 0) FillBox(ApplyOpacity(bg, op), box, R);
  } else if (!canvasBg && d == dsTableCell) {
    uint32_t bg = BackgroundColor(S);
    if ((bg >> 24) != 0) FillBox(ApplyOpacity(bg, op), box, R);
  }
  if (!canvasBg && d != dsTableRow) PaintBackgroundPicture(Doc, C, E, box, R, op, O);
  if (!canvasBg && d != dsTableRow) PaintGradient(E, box, R, op);
  if (shadow && !sh.IsEmpty() && sh.Inset) PaintShadow(E, sh, box, R, op);
  const bool clipped = E->BeforeDrawBorder(C, box, DrawInfo(E));
  PaintBorder(E, box, R, op);
  if (clipped) C.RestoreState();
  PaintOutline(E, box, op);
  // A list item continued from an earlier page showed its marker there.
  if (d == dsListItem && !(O.PrintedPage >= 0 && E->StartPage >= 0 && E->StartPage < O.PrintedPage))
    DrawListMarker(E, C, X + O.OffsetX, Y + O.OffsetY, op);
}

void TPainter::PaintInlineBox(TElement* E, float X, float Y) {
  TBaseElementStyle& S = *E->FStyle;
  float op = S.CalculatedOpacity;
  uint32_t bg = BackgroundColor(S);
  bool border = E->BorderTop > 0 || E->BorderBottom > 0 || E->BorderLeft > 0 || E->BorderRight > 0;
  bool link = S.CurrentPC.Contains(pcLink);
  const bool picture = S.HasProp(cspBackgroundImage) && !S.Background().Image.empty();
  if ((bg >> 24) == 0 && !border && !picture && !(link && O.Paged)) return;
  // One box a line: the union of the text runs of the element's content on that line.
  struct TLineBox {
    int32_t Line;
    rtl::TRectF R;
  };
  std::vector<TLineBox> lines;
  std::vector<TElement*> stack{E};
  size_t guard = 0;
  while (!stack.empty() && ++guard < 100000) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Hidden()) continue;
    if (e != E && e->DisplayOf() != dsInline) {
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        THtLineBlock* b = e->LineBlocks.GetBlock(i);
        if (RunOffPage(b)) continue;
        auto it = std::find_if(lines.begin(), lines.end(), [&](const TLineBox& l) { return l.Line == b->Line; });
        rtl::TRectF r = b->R();
        if (it == lines.end()) lines.push_back({b->Line, r});
        else it->R = rtl::TRectF(std::min(it->R.Left, r.Left), std::min(it->R.Top, r.Top),
                                 std::max(it->R.Right, r.Right), std::max(it->R.Bottom, r.Bottom));
      }
      continue;
    }
    if (e->IsText()) {
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        THtLineBlock* b = e->LineBlocks.GetBlock(i);
        if (b->Flags.Contains(trfHidden) || RunOffPage(b)) continue;
        rtl::TRectF r = b->R();
        auto it = std::find_if(lines.begin(), lines.end(), [&](const TLineBox& l) { return l.Line == b->Line; });
        if (it == lines.end()) lines.push_back({b->Line, r});
        else it->R = rtl::TRectF(std::min(it->R.Left, r.Left), std::min(it->R.Top, r.Top),
                                 std::max(it->R.Right, r.Right), std::max(it->R.Bottom, r.Bottom));
      }
      continue;
    }
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  if (lines.empty()) return;
  std::sort(lines.begin(), lines.end(), [](const TLineBox& a, const TLineBox& b) { return a.Line < b.Line; });
  float pl = E->GetPaddingLeft(), pr = E->GetPaddingRight();
  for (size_t i = 0; i < lines.size(); ++i) {
    rtl::TRectF r = lines[i].R;
    r.Top -= E->PaddingTop + E->BorderTop;
    r.Bottom += E->PaddingBottom + E->BorderBottom;
    if (i == 0) r.Left -= pl + E->BorderLeft;
    if (i + 1 == lines.size()) r.Right += pr + E->BorderRight;
    rtl::TRectF box = Moved(r, X + O.OffsetX, Y + O.OffsetY);
    if ((bg >> 24) != 0) C.FillRectangle(C.GetBrush(ApplyOpacity(bg, op)), box);
    if (picture && i == 0) PaintBackgroundPicture(Doc, C, E, box, TCornerRadii(), op, O);
    if (border) PaintBorder(E, box, TCornerRadii(), op);
    if (link && O.Paged) {
      String href = E->GetAttribute(u"href");
      if (IsLinkHref(href)) C.DrawLink(box, href, false);
    }
  }
}

void TPainter::PaintFilter(TElement* E, const rtl::TRectF& Box) {
  PCSSValue v = E->FStyle->FindOwnProp(cspFilter);
  if (!v || v->Tokens.size() < 3) return;
  const TCSSToken& f = v->Tokens[0];
  if (f.CType != ctFunction || !(f.Name == u"blur")) return;
  float r = std::clamp(rtl::ClampLength(v->Tokens[2].AsFloat()), 0.0f, MaxShadowExtent);
  std::unique_ptr<THtPath> p(C.NewPath());
  AddRoundedBox(*p, Box, Radii(E, Box));
  C.BlurRect(Box, p.get(), r);
}

void TPainter::Anchor(TElement* E, float X, float Y) {
  if (E->IsText()) return;
  String id = E->GetAttribute(u"id");
  if (id.empty()) return;
  rtl::TRectF r = Moved(E->BorderRect(), X + O.OffsetX, Y + O.OffsetY);
  C.DrawLink(r, id, true);
}

bool TPainter::Clip(TElement* E, float X, float Y) {
  TBaseElementStyle& S = *E->FStyle;
  TElementOverflow ox = OverflowX(S), oy = OverflowY(S);
  if (ox == eoVisible && oy == eoVisible) return false;
  if (E->DisplayOf() == dsInline) return false;
  rtl::TRectF r = Moved(E->PaddingRect(), X + O.OffsetX, Y + O.OffsetY);
  if (ox == eoVisible) r.Left = -1000000, r.Right = 1000000;
  if (oy == eoVisible) r.Top = -1000000, r.Bottom = 1000000;
  // A box continued from an earlier page shows its content from the page's top.
  if (O.PrintedPage >= 0 && E->StartPage >= 0 && E->StartPage < O.PrintedPage)
    r.Top = std::min(r.Top, O.View.Top + O.OffsetY);
  C.SaveState();
  bool round = (ox == eoHidden || ox == eoAuto) && (oy == eoHidden || oy == eoAuto) &&
               S.HasProp(cspBorderTopLeftradius);
  TCornerRadii R = round ? Radii(E, r) : TCornerRadii();
  if (R.Any()) {
    std::unique_ptr<THtPath> p(C.NewPath());
    AddRoundedBox(*p, r, R);
    C.IntersectClip(p.get());
  } else {
    C.IntersectClip(r);
  }
  return true;
}

void TPainter::PaintBorder(TElement* E, const rtl::TRectF& Box, const TCornerRadii& R, float Opacity) {
  // Most boxes have no border: their side styles and colours are not looked up.
  if (E->BorderTop <= 0 && E->BorderRight <= 0 && E->BorderBottom <= 0 && E->BorderLeft <= 0) return;
  TBaseElementStyle& S = *E->FStyle;
  TBorderWidths w = LimitBorderWidths({E->BorderTop, E->BorderRight, E->BorderBottom, E->BorderLeft}, Box);
  TLineStyle st[4] = {S.BorderTopStyle(), S.BorderRightStyle(), S.BorderBottomStyle(), S.BorderLeftStyle()};
  float ws[4] = {w.Top, w.Right, w.Bottom, w.Left};
  uint32_t cs[4] = {BorderTopColor(S), BorderRightColor(S), BorderBottomColor(S), BorderLeftColor(S)};
  for (int i = 0; i < 4; ++i)
    if (st[i] == lsNone || st[i] == lsHidden) ws[i] = 0;
  if (ws[0] <= 0 && ws[1] <= 0 && ws[2] <= 0 && ws[3] <= 0) return;
  bool same = true, plain = true;
  for (int i = 1; i < 4; ++i) same = same && cs[i] == cs[0] && ws[i] == ws[0];
  for (int i = 0; i < 4; ++i) plain = plain && st[i] != lsDouble && st[i] != lsDotted && st[i] != lsDashed;
  // Four alike sides are one ring, so the corners are not covered twice by their halves.
  if (same && (R.Any() || plain)) {
    if ((cs[0] >> 24) == 0) return;
    // A rounded ring: the outer figure less the inner one, filled even-odd.
    std::unique_ptr<THtPath> p(C.NewPath());
    p->SetFillModeWinding(false);
    AddRoundedBox(*p, Box, R);
    rtl::TRectF in(Box.Left + ws[3], Box.Top + ws[0], Box.Right - ws[1], Box.Bottom - ws[2]);
    TCornerRadii ir{std::max(0.0f, R.TLX - ws[3]), std::max(0.0f, R.TLY - ws[0]), std::max(0.0f, R.TRX - ws[1]),
                    std::max(0.0f, R.TRY - ws[0]), std::max(0.0f, R.BRX - ws[1]), std::max(0.0f, R.BRY - ws[2]),
                    std::max(0.0f, R.BLX - ws[3]), std::max(0.0f, R.BLY - ws[2])};
    if (in.Right > in.Left && in.Bottom > in.Top) AddRoundedBox(*p, in, ir);
    C.FillPath(C.GetBrush(ApplyOpacity(cs[0], Opacity)), p.get());
    return;
  }
  // Each side a trapezoid whose ends meet the neighbouring sides on the corner diagonals;
  // a double border two bands of a third each, dotted and dashed ones a dashed line along the
  // middle of the side.
  auto band = [&](int i, float f0, float f1, uint32_t col) {
    const float L0 = Box.Left + ws[3] * f0, T0 = Box.Top + ws[0] * f0, R0 = Box.Right - ws[1] * f0,
                B0 = Box.Bottom - ws[2] * f0;
    const float L1 = Box.Left + ws[3] * f1, T1 = Box.Top + ws[0] * f1, R1 = Box.Right - ws[1] * f1,
                B1 = Box.Bottom - ws[2] * f1;
    const rtl::TPointF q[4][4] = {
        {{L0, T0}, {R0, T0}, {R1, T1}, {L1, T1}},
        {{R0, T0}, {R0, B0}, {R1, B1}, {R1, T1}},
        {{R0, B0}, {L0, B0}, {L1, B1}, {R1, B1}},
        {{L0, B0}, {L0, T0}, {L1, T1}, {L1, B1}},
    };
    std::unique_ptr<THtPath> p(C.NewPath());
    p->MoveTo(q[i][0].X, q[i][0].Y);
    for (int k = 1; k < 4; ++k) p->LineTo(q[i][k].X, q[i][k].Y);
    p->CloseFigure();
    C.FillPath(C.GetBrush(col), p.get());
  };
  for (int i = 0; i < 4; ++i) {
    if (ws[i] <= 0 || (cs[i] >> 24) == 0) continue;
    uint32_t col = ApplyOpacity(cs[i], Opacity);
    if (st[i] == lsDouble && ws[i] >= 3) {
      band(i, 0, 1.0f / 3, col);
      band(i, 2.0f / 3, 1, col);
    } else if (st[i] == lsDotted || st[i] == lsDashed) {
      const float L = Box.Left + ws[3] / 2, T = Box.Top + ws[0] / 2, Rt = Box.Right - ws[1] / 2,
                  B = Box.Bottom - ws[2] / 2;
      THtPen* pen = C.GetPen(col, ws[i]);
      pen->SetStyle(st[i] == lsDotted ? hpsDot : hpsDash);
      if (i == 0) C.DrawLine(pen, L, T, Rt, T);
      else if (i == 1) C.DrawLine(pen, Rt, T, Rt, B);
      else if (i == 2) C.DrawLine(pen, Rt, B, L, B);
      else C.DrawLine(pen, L, B, L, T);
    } else {
      band(i, 0, 1, col);
    }
  }
}

void TPainter::PaintOutline(TElement* E, const rtl::TRectF& Box, float Opacity) {
  TBaseElementStyle& S = *E->FStyle;
  if (!S.HasProp(cspOutline) && !S.HasProp(cspOutlineStyle)) return;
  TLineStyle st = OutlineStyle(S);
  if (st == lsNone || st == lsHidden) return;
  float w = std::clamp(rtl::ClampLength(OutlineWidthPx(S)), 0.0f, 1000.0f);
  if (w <= 0) return;
  std::unique_ptr<THtPath> p(C.NewPath());
  p->SetFillModeWinding(false);
  p->AddRectangle(rtl::TRectF(Box.Left - w, Box.Top - w, Box.Right + w, Box.Bottom + w));
  p->AddRectangle(Box);
  C.FillPath(C.GetBrush(ApplyOpacity(OutlineColor(S), Opacity)), p.get());
}

void TPainter::PaintText(TTextElement* T, float X, float Y) {
  int32_t n = T->LineBlocks.Count();
  if (n == 0 || !T->Font) return;
  TBaseElementStyle& S = *T->FStyle;
  THtTextStyle ts = T->MeasureStyle();
  // The opacity the text reached is in its colours (text, decorations, shadow) alone: the canvas
  // multiplies a style's opacity into the colour again, so the style keeps opacity 1.
  ts.Color = ApplyOpacity(TextPaintColor(Doc, S), TextOpacity);
  ts.Opacity = 1;
  ts.DecorationColor = ts.Color;
  // The lines of the text's own text-decoration and those it takes from the boxes around it.
  const TDecorationLines deco = DecorationLinesOf(T);
  const bool under = deco.Under, over = deco.Over, through = deco.Through;
  TElementShadow tsh;
  const bool shadowed = !NoShadowOfText(S);
  if (shadowed) tsh = TextShadow(S);
  const bool textShadow = shadowed && !tsh.IsEmpty();
  float shx = 0, shy = 0, shb = 0;
  if (textShadow) {
    shx = std::clamp(rtl::ClampLength(tsh.OffsetX.Px()), -MaxShadowExtent, MaxShadowExtent);
    shy = std::clamp(rtl::ClampLength(tsh.OffsetY.Px()), -MaxShadowExtent, MaxShadowExtent);
    shb = std::clamp(rtl::ClampLength(tsh.Blur.Px()), 0.0f, MaxShadowExtent);
  }
  // Like text on one line is drawn in one call: runs follow each other without a gap. A space
  // that ends a line is not painted.
  int32_t i = 0;
  if (O.PrintedPage >= 0) {
    // The runs of a page follow each other in the element's list, earlier pages before them
    // and the runs not printed yet after: the page's range is found by halving.
    const int32_t P = O.PrintedPage;
    auto page = [&](int32_t k) { return T->LineBlocks.GetBlock(k)->PrintedPage; };
    while (i < n && page(i) < 0 && T->LineBlocks.GetBlock(i)->Flags.Contains(trfHidden)) ++i;
    int32_t lo = i, hi = n;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (page(mid) >= 0 && page(mid) < P) lo = mid + 1;
      else hi = mid;
    }
    i = lo;
    // The page's runs end before the first run of a later page or not printed at all (blank
    // runs that take no part may sit among them unstamped).
    while (lo < n && (page(lo) >= 0 ? page(lo) <= P : T->LineBlocks.GetBlock(lo)->Flags.Contains(trfHidden))) ++lo;
    n = lo;
  }
  while (i < n) {
    THtLineBlock* a = T->LineBlocks.GetBlock(i);
    if (a->Flags.Contains(trfHidden) || a->Flags.Contains(trfLineBreak) || RunOffPage(a) ||
        (a->Flags.Contains(trfSpace) && (i + 1 == n || T->LineBlocks.GetBlock(i + 1)->Line != a->Line))) {
      ++i;
      continue;
    }
    String text = T->RunText(*a);
    if (a->Turned) {
      // Vertical text: each run on its own, turned by the canvas.
      PaintTurnedRun(T, i, text, ts, X, Y,
                     {textShadow, shx, shy, shb, ApplyOpacity(tsh.Color, TextOpacity)});
      ++i;
      continue;
    }
    float right = a->Left + a->LogicalWidth;
    int32_t j = i + 1;
    for (; j < n; ++j) {
      THtLineBlock* b = T->LineBlocks.GetBlock(j);
      if (b->Line != a->Line || b->Flags.Contains(trfHidden) || b->Flags.Contains(trfLineBreak) || RunOffPage(b) ||
          b->Flags.Contains(trfRTL) != a->Flags.Contains(trfRTL) || std::fabs(b->Left - right) > 0.01f ||
          std::fabs(b->Top - a->Top) > 0.01f)
        break;
      if (b->Flags.Contains(trfSpace) && (j + 1 == n || T->LineBlocks.GetBlock(j + 1)->Line != b->Line)) break;
      text += T->RunText(*b);
      right = b->Left + b->LogicalWidth;
    }
    rtl::TRectF r(a->Left + X + O.OffsetX, a->Top + Y + O.OffsetY, right + X + O.OffsetX,
                  a->Top + a->LogicalHeight + Y + O.OffsetY);
    if (InView(Moved(r, -O.OffsetX, -O.OffsetY)) && !text.empty()) {
      ts.RTL = a->Flags.Contains(trfRTL);
      DrawRunOverlaysUnder(C, T, i, j - 1, X + O.OffsetX, Y + O.OffsetY);
      // The canvas paints a text shadow and then the text over it.
      if (textShadow)
        C.DrawTextShadow(text, r, ts, T->Font, shx, shy, shb, ApplyOpacity(tsh.Color, TextOpacity));
      else
        C.DrawString(text, r, T->Font, ts, 1, int32_t(text.size()));
      if ((under || over || through) && (ts.Color >> 24) != 0) {
        float asc = a->Ascent > 0 ? a->Ascent : r.Height() * 0.8f;
        float th = std::max(1.0f, T->Font->Height() / 16.0f);
        auto line = [&](float y) { C.FillRectangle(C.GetBrush(ts.Color), rtl::TRectF(r.Left, y, r.Right, y + th)); };
        if (under) line(r.Top + asc + th);
        if (over) line(r.Top);
        if (through) line(r.Top + asc * 0.65f);
      }
      DrawRunOverlaysOver(C, T, i, j - 1, X + O.OffsetX, Y + O.OffsetY);
    }
    i = j;
  }
}

}  // namespace

TPaintExtents::TPaintExtents(THtDocument& Doc) {
  // Pre-order list, then the extents gathered from the last element back to the first, each
  // added to its parent's.
  std::vector<TElement*> order;
  std::vector<TElement*> stack{&Doc};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    order.push_back(e);
    if (e->Depth >= MaxElementDepth) continue;
    for (TStyledHTMLNode* p : {e->Before, e->After})
      if (TElement* c = AsElement(p)) stack.push_back(c);
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  FExtents.reserve(order.size());
  for (TElement* e : order) FExtents[e] = {1e30f, -1e30f};
  for (size_t k = order.size(); k-- > 0;) {
    TElement* e = order[k];
    NoteLayers(e);
    // A hidden box paints nothing and was never placed: it reaches nowhere.
    if (e != &Doc && e->Hidden()) continue;
    auto& x = FExtents[e];
    float y = e->GetRealTop();
    auto add = [&](float t, float b) {
      if (std::isfinite(t) && std::isfinite(b)) x.first = std::min(x.first, t), x.second = std::max(x.second, b);
    };
    if (e->IsText()) {
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        const rtl::TRectF rb = e->LineBlocks.GetBlock(i)->R();  // vertical text runs down the page
        add(y + rb.Top, y + rb.Bottom);
      }
    } else if (e != &Doc) {
      rtl::TRectF r = e->BorderRect();
      // Outlines, shadows and filters reach beyond the box.
      TBaseElementStyle* S = e->FStyle.get();
      // An outline reaches out by its width (as painted), a shadow or filter by at most
      // twice the shadow bound.
      float m = 0;
      if (S && ((S->HasProp(cspBoxShadow) && !NoShadow(*S)) || S->HasProp(cspFilter)))
        m = MaxShadowExtent * 2;
      else if (S && (S->HasProp(cspOutline) || S->HasProp(cspOutlineStyle)) && OutlineStyle(*S) != lsNone &&
               OutlineStyle(*S) != lsHidden)
        m = std::clamp(rtl::ClampLength(OutlineWidthPx(*S)), 0.0f, 1000.0f);
      add(y + r.Top - m, y + r.Bottom + m);
    }
    if (TElement* p = e->GetParent(); p && FExtents.count(p)) {
      auto& px = FExtents[p];
      px.first = std::min(px.first, x.first), px.second = std::max(px.second, x.second);
    }
  }
  // Long child lists are searched instead of walked for every page.
  for (TElement* e : order)
    if (!e->IsText()) IndexChildren(e);
}

void TPaintExtents::IndexChildren(TElement* E) {
  const int32_t n = E->ChildCount();
  if (n < MinIndexedChildren) return;
  TChildIndex& x = FChildren[E];
  x.Count = n;
  x.MaxBottom.resize(size_t(n));
  x.MinTop.resize(size_t(n));
  float b = -1e30f;
  for (int32_t i = 0; i < n; ++i) {
    if (TElement* c = E->GetChild(i); c)
      if (auto it = FExtents.find(c); it != FExtents.end()) b = std::max(b, it->second.second);
    x.MaxBottom[size_t(i)] = b;
  }
  float t = 1e30f;
  for (int32_t i = n; i-- > 0;) {
    if (TElement* c = E->GetChild(i); c)
      if (auto it = FExtents.find(c); it != FExtents.end()) t = std::min(t, it->second.first);
    x.MinTop[size_t(i)] = t;
  }
}

void TPaintExtents::ChildRange(const TElement* E, float Top, float Bottom, int32_t& Lo, int32_t& Hi) const {
  auto it = FChildren.find(E);
  if (it == FChildren.end() || it->second.Count != E->ChildCount()) return;
  const TChildIndex& x = it->second;
  // Every child before Lo ends above the rows, every child from Hi on starts below them.
  Lo = int32_t(std::upper_bound(x.MaxBottom.begin(), x.MaxBottom.end(), Top) - x.MaxBottom.begin());
  Hi = int32_t(std::lower_bound(x.MinTop.begin(), x.MinTop.end(), Bottom) - x.MinTop.begin());
  Hi = std::max(Hi, Lo);
}

void TPaintExtents::NoteLayers(TElement* E) {
  // Descendants come after E in pre-order, so they were noted before it; one not noted (below
  // the depth limit) counts as holding layers.
  if (E->Depth >= MaxElementDepth) return;
  auto layerFree = [&](TStyledHTMLNode* N) {
    TElement* c = AsElement(N);
    return !c || (!Positioned(c) && FNoLayers.count(c));
  };
  if (!layerFree(E->Before) || !layerFree(E->After)) return;
  const int32_t n = E->ChildCount();
  for (int32_t i = 0; i < n; ++i)
    if (TElement* c = E->GetChild(i); c && !layerFree(c)) return;
  FNoLayers[E] = n;
}

bool TPaintExtents::NoLayersBelow(const TElement* E) const {
  auto it = FNoLayers.find(E);
  return it != FNoLayers.end() && it->second == E->ChildCount();
}

bool TPaintExtents::Misses(const TElement* E, float Top, float Bottom) const {
  auto it = FExtents.find(E);
  if (it == FExtents.end()) return false;
  return it->second.second <= Top || it->second.first >= Bottom;
}

TPageChildRanges::TPageChildRanges(THtDocument&) {}

TPageChildRanges::TContainer& TPageChildRanges::Entry(const TElement* E) const {
  auto [it, added] = FContainers.try_emplace(E);
  TContainer& c = it->second;
  if (!added) return c;
  // Indexed when it has many children and neither it nor a box around it is a table (a table
  // paints its page's rows itself) or lies too deep; the index is made when a page first
  // reaches the container, so a page's work follows the part of the tree it shows.
  c.Count = -1;
  const int32_t n = E->ChildCount();
  if (n < MinIndexedChildren) return c;
  int32_t guard = 0;
  for (const TElement* a = E; a && guard <= MaxElementDepth; a = a->GetParent(), ++guard) {
    if (a->Depth >= MaxElementDepth || AsTableElement(const_cast<TElement*>(a))) return c;
    if (a == a->Document) break;
  }
  c.Count = n;
  for (int32_t i = 0; i < n; ++i)
    if (TElement* ch = E->GetChild(i)) FIndex.emplace(ch, i);
  return c;
}

void TPageChildRanges::SetPage(const std::vector<TElement*>& Printed) {
  ++FPage;
  for (TElement* e : Printed) {
    // Up from the run's element: each indexed container takes the child on the way in; the
    // walk ends at an element an earlier run of the page went up from.
    TElement* child = e;
    int32_t guard = 0;
    for (TElement* a = e->GetParent(); a && guard < MaxElementDepth; child = a, a = a->GetParent(), ++guard) {
      auto seen = FSeenOn.try_emplace(child, FPage);
      if (!seen.second) {
        if (seen.first->second == FPage) break;
        seen.first->second = FPage;
      }
      TContainer& c = Entry(a);
      if (c.Count < 0) continue;
      auto ix = FIndex.find(child);
      if (ix == FIndex.end()) continue;  // a generated box before or after the children
      if (c.Page != FPage) {
        c.Page = FPage;
        c.Lo = ix->second;
        c.Hi = ix->second + 1;
      } else {
        c.Lo = std::min(c.Lo, ix->second);
        c.Hi = std::max(c.Hi, ix->second + 1);
      }
    }
  }
}

void TPageChildRanges::ChildRange(const TElement* E, int32_t& Lo, int32_t& Hi) const {
  const TContainer& c = Entry(E);
  if (c.Count != E->ChildCount()) return;
  if (c.Page != FPage) {
    Hi = Lo;
    return;
  }
  Lo = std::max(Lo, c.Lo);
  Hi = std::max(Lo, std::min(Hi, c.Hi));
}

TBorderWidths LimitBorderWidths(TBorderWidths W, const rtl::TRectF& Box) {
  auto pos = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  W.Top = pos(W.Top), W.Right = pos(W.Right), W.Bottom = pos(W.Bottom), W.Left = pos(W.Left);
  float h = std::max(0.0f, Box.Height()), w = std::max(0.0f, Box.Width());
  if (W.Top + W.Bottom > h) {
    float f = W.Top + W.Bottom > 0 ? h / (W.Top + W.Bottom) : 0;
    W.Top *= f, W.Bottom *= f;
  }
  if (W.Left + W.Right > w) {
    float f = W.Left + W.Right > 0 ? w / (W.Left + W.Right) : 0;
    W.Left *= f, W.Right *= f;
  }
  return W;
}

TCornerRadii LimitRadii(TCornerRadii R, const rtl::TRectF& Box) {
  float* all[8] = {&R.TLX, &R.TLY, &R.TRX, &R.TRY, &R.BRX, &R.BRY, &R.BLX, &R.BLY};
  for (float* v : all)
    if (!std::isfinite(*v) || *v < 0) *v = 0;
  float w = std::max(0.0f, Box.Width()), h = std::max(0.0f, Box.Height());
  float f = 1;
  auto side = [&](float a, float b, float len) {
    if (a + b > len) f = std::min(f, a + b > 0 ? len / (a + b) : 0);
  };
  side(R.TLX, R.TRX, w);
  side(R.BLX, R.BRX, w);
  side(R.TLY, R.BLY, h);
  side(R.TRY, R.BRY, h);
  if (f < 1)
    for (float* v : all) *v *= f;
  // A corner with one radius 0 is square.
  if (R.TLX == 0 || R.TLY == 0) R.TLX = R.TLY = 0;
  if (R.TRX == 0 || R.TRY == 0) R.TRX = R.TRY = 0;
  if (R.BRX == 0 || R.BRY == 0) R.BRX = R.BRY = 0;
  if (R.BLX == 0 || R.BLY == 0) R.BLX = R.BLY = 0;
  return R;
}

void AddRoundedBox(THtPath& Path, const rtl::TRectF& Box, const TCornerRadii& R) {
  if (!R.Any()) {
    Path.AddRectangle(Box);
    return;
  }
  const float L = Box.Left, T = Box.Top, Rt = Box.Right, B = Box.Bottom;
  Path.StartFigure();
  Path.MoveTo(L + R.TLX, T);
  Path.LineTo(Rt - R.TRX, T);
  if (R.TRX > 0) Path.AddArc(Rt - 2 * R.TRX, T, 2 * R.TRX, 2 * R.TRY, 270, 90);
  Path.LineTo(Rt, B - R.BRY);
  if (R.BRX > 0) Path.AddArc(Rt - 2 * R.BRX, B - 2 * R.BRY, 2 * R.BRX, 2 * R.BRY, 0, 90);
  Path.LineTo(L + R.BLX, B);
  if (R.BLX > 0) Path.AddArc(L, B - 2 * R.BLY, 2 * R.BLX, 2 * R.BLY, 90, 90);
  Path.LineTo(L, T + R.TLY);
  if (R.TLX > 0) Path.AddArc(L, T, 2 * R.TLX, 2 * R.TLY, 180, 90);
  Path.CloseFigure();
}

bool IsLinkHref(const String& Href) {
  if (Href.empty()) return false;
  if (Href[0] == u'#') return Href.size() > 1;
  auto starts = [&](const char16_t* p) {
    size_t n = std::char_traits<char16_t>::length(p);
    if (Href.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
      char16_t c = Href[i];
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
      if (c != p[i]) return false;
    }
    return true;
  };
  if (!starts(u"http://") && !starts(u"https://") && !starts(u"mailto:")) return false;
  for (char16_t c : Href)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

void PaintDocument(THtDocument& Doc, THtCanvas& C, const TPaintOptions& Options) {
  if (Doc.IsPainting()) return;
  // Pictures the background loader finished are taken in (and decoded) here, on this thread.
  Doc.TakeLoadedImages();
  Doc.BeginPaint();
  try {
    TPainter(Doc, C, Options).Run();
    DrawBlendedSelection(Doc, C);
  } catch (...) {
    Doc.SelectionRects.clear();
    Doc.EndPaint();
    throw;
  }
  Doc.EndPaint();
  DrawTouchMarkers(Doc, C, Options);
  Doc.PaintDone();
  Doc.Flags.Include(efDrawn);
}

void PaintRunningElement(THtDocument& Doc, TElement* E, THtCanvas& C, const TPaintOptions& Options) {
  if (!E || Doc.IsPainting()) return;
  TPaintOptions o = Options;
  o.RunningRoot = E;
  o.Extents = nullptr;
  Doc.BeginPaint();
  try {
    TPainter(Doc, C, o).RunElement(E);
  } catch (...) {
    Doc.EndPaint();
    throw;
  }
  Doc.EndPaint();
}

void PaintElementLayer(THtDocument& Doc, TElement* E, THtCanvas& C, const TPaintOptions& Options) {
  if (!E) return;
  TPaintOptions o = Options;
  o.Extents = nullptr;
  TPainter(Doc, C, o).RunElement(E);
}

void PaintBorderAt(THtDocument& Doc, TElement* E, THtCanvas& C, const rtl::TRectF& Box, const TPaintOptions& Options) {
  if (!E || Doc.IsPainting()) return;
  Doc.BeginPaint();
  try {
    TPainter(Doc, C, Options).BorderAt(E, Box);
  } catch (...) {
    Doc.EndPaint();
    throw;
  }
  Doc.EndPaint();
}

}  // namespace qv
