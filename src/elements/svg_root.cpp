/*
 * Lays out, paints and answers pointer and text queries for an svg element, and builds a page
 * around a standalone svg text. CalcRatios turns style and viewBox into a size and two ratios, and
 * ContentMatrix turns those into the mapping that painting, hit testing and the text queries
 * share. Content is styled late, by PrepareChildren at the first paint or mark, and the queries
 * fail until then. An svg inside another takes its place and ratios from PlaceNestedSVG instead,
 * measured against the svg that is the current root of the walk.
 */
#include "elements/svg_root.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "css/css_style_getters.h"
#include "elements/svg_paint_servers.h"
#include "elements/svg_text.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/flow.h"
#include "layout/layout_font.h"
#include "layout/text_element.h"
#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/length_limits.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TSVGElement, TElement)

namespace {
// Sizes and ratios from a file stay within what the canvas can take.
float ClampSize(float v) { return std::clamp(rtl::FiniteOr(v, 0.0f), 0.0f, rtl::kMaxLength); }
// Ties go to the even number under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
// ClampSize runs first, so a negative or non-finite value gives 0 and the cast stays in range.
int32_t RoundTo(float v) { return int32_t(std::nearbyint(ClampSize(v))); }
}  // namespace

TSVGElement::TSVGElement() { CreateStyle(); }
TSVGElement::~TSVGElement() = default;

THtNodeClass TSVGElement::GetElementClass(const String& ATag, THtNode* ARoot) {
  if (ATag.empty()) return nullptr;  // text directly inside the svg
  if (rtl::SameText(ATag, u"a")) return &TSVGAElement::ClassRef;
  return TElement::GetElementClass(ATag, ARoot);
}

TElementStyleClass TSVGElement::ElementStyleClass() { return &TSVGElementStyle::ClassRef; }

void TSVGElement::ParseAttribute(const String& Param, const String& Value) {
  // These attributes become style declarations under their own names. The comparison is exact, so
  // a name has to arrive in lower case, as do viewbox and preserveaspectratio below.
  static const char16_t* const kDeclared[] = {
      u"display", u"fill", u"fill-opacity", u"font-size", u"opacity", u"shape-rendering", u"stroke",
      u"stroke-width", u"stroke-opacity", u"stroke-linejoin", u"stroke-linecap", u"transform", u"text-anchor"};
  bool done = false;
  for (const char16_t* n : kDeclared)
    if (Param == n) {
      SetSVGDeclaration(*this, Param, Value);
      done = true;
      break;
    }
  if (!done) {
    if (Param == u"font-family") {
      SetSVGFontFamily(*this, Value);
    } else if (Param == u"offset") {
      if (!FStyle) CreateStyle();
      if (auto* s = SVGStyle(this)) s->EditStopOffset().Parse(Value);
    } else if (Param == u"preserveaspectratio") {
      // Only the scaling mode is kept: "xMidYMid slice" is recognised by its last five letters,
      // and anything that is neither none nor slice counts as meet. The alignment word is not
      // stored; ContentMatrix centres content that is smaller than the box.
      if (Value == u"none")
        PreserveAspect = paNone;
      else if (Value.size() >= 5 && Value.compare(Value.size() - 5, 5, u"slice") == 0)
        PreserveAspect = paSlice;
      else
        PreserveAspect = paMeet;
    } else if (Param == u"viewbox") {
      std::vector<float> n = ReadNumberList(Value, 4);
      // The four numbers are an origin and a size, but the rectangle holds edges: "10 20 30 40"
      // gives right 40 and bottom 60. A list with fewer than four numbers leaves the earlier state
      // as it was.
      if (n.size() == 4) {
        HasViewBox = true;
        ViewBox = rtl::TRectF(n[0], n[1], n[0] + n[2], n[1] + n[3]);
      }
    } else if (Param == u"x") {
      SetSVGDeclaration(*this, u"left", Value);
    } else if (Param == u"y") {
      SetSVGDeclaration(*this, u"top", Value);
    }
  }
  // The base class receives every attribute, including those already handled above.
  TElement::ParseAttribute(Param, Value);
}

bool TSVGElement::CalcStyle(TCSSStyleSheet* Styles) {
  TElement* p = GetParent();
  // Recomputed at each styling, because it depends on the present parent. DrawContent also reads
  // it, to leave out the view test for a nested svg.
  Nested = p && (AsSVGBase(p) || AsSVGRoot(p));
  // A nested svg is content of its outer svg: styled with it, at its first paint.
  if (Nested && !SVGContentReady(this)) return false;
  bool r = TElement::CalcStyle(Styles);
  Styled = true;
  return r;
}

// Finds the outer size W x H and the ratios from user units to pixels, in four cases by which of
// width and height are given. FStyle must exist. The ratios are stored in the element for
// ContentMatrix, so this has to run before anything is mapped.
void TSVGElement::CalcRatios(float& W, float& H) {
  TBaseElementStyle& s = *FStyle;
  const float Z = s.Zoom > 0 && std::isfinite(s.Zoom) ? s.Zoom : 1;
  const float MW = MaxWidth(), MH = MaxHeight();
  TMeasure wm = s.Width(), hm = s.Height();
  const bool wSet = !wm.GetAuto(), hSet = !hm.GetAuto();
  // The engine resolved a given width or height already (percentages included).
  const float wPx = wSet ? ClampSize(InnerWidth) : 0, hPx = hSet ? ClampSize(InnerHeight) : 0;
  const float VBW = HasViewBox ? ViewBox.Width() : 0, VBH = HasViewBox ? ViewBox.Height() : 0;
  // Without a viewBox only the zoom scales the content, and a missing width or height falls back
  // to 300 or 150.
  if (!HasViewBox) {
    VXRatio = VYRatio = Z;
    W = wSet ? std::min(wPx, float(RoundTo(MW))) : 300;
    H = hSet ? std::min(hPx, float(RoundTo(MH))) : 150;
    return;
  }
  // A ratio stays 1 when its side is auto or the viewBox has no extent there, which also keeps the
  // division away from zero.
  VXRatio = (VBW > 0 && wSet) ? std::min(wPx, MW) / VBW : 1.0f;
  VYRatio = (VBH > 0 && hSet) ? std::min(hPx, MH) / VBH : 1.0f;
  // The one given side sets both ratios and the other side follows from the viewBox. For a viewBox
  // of 100 x 50 and a height of 100, both ratios are 2 and W is 200.
  if (!wSet && hSet) {
    VXRatio = VYRatio;
    W = std::trunc(ClampSize(VBW * VXRatio));
    H = hPx;
  } else if (wSet && !hSet) {
    VYRatio = VXRatio;
    H = std::trunc(ClampSize(VBH * VYRatio));
    W = std::min(wPx, float(RoundTo(MW)));
  } else if (!wSet && !hSet) {
    const TDisplayStyle d = s.FDisplay;
    // An inline svg without sizes fills the width of its container, or of the view when it has
    // none. With 400 available and a viewBox of 200 x 100 it becomes 400 x 200 at ratio 2. The
    // ratio comes from the width alone, even where the maximum height cuts H.
    if (d == dsInline || d == dsInlineBlock) {
      TStyledHTMLNode* c = Container && Container != this ? Container : nullptr;
      float A = c ? c->InnerWidth : (Document ? Document->ViewRect.Width() : 300);
      A -= OuterX() + InnerDeltaX();
      W = float(std::min(RoundTo(A), RoundTo(MW)));
      if (VBW != 0) {
        H = float(std::min(RoundTo(W * VBH / VBW), RoundTo(MH)));
        VXRatio = VYRatio = W / VBW;
      } else {
        H = 0;
      }
    } else {
      // Other display kinds take the viewBox as their size in pixels, at ratio 1.
      W = std::trunc(ClampSize(VBW));
      H = std::trunc(ClampSize(VBH));
      VXRatio = VYRatio = 1.0f;
    }
  } else {
    W = std::min(wPx, float(RoundTo(MW)));
    H = std::min(hPx, float(RoundTo(MH)));
  }
  // With both sides given the ratios can differ: a viewBox of 100 x 100 in a box of 200 x 100 has
  // 2 and 1. Meet uses 1 for both so that all of it fits, slice uses 2 so that the box is covered,
  // and none keeps the two and distorts.
  if (PreserveAspect == paMeet) VXRatio = VYRatio = std::min(VXRatio, VYRatio);
  else if (PreserveAspect == paSlice) VXRatio = VYRatio = std::max(VXRatio, VYRatio);
  VXRatio = rtl::FiniteOr(VXRatio, 0.0f);
  VYRatio = rtl::FiniteOr(VYRatio, 0.0f);
}

// KeepAspect is false because CalcRatios has already worked the aspect into W and H. The call also
// renews the stored ratios, except without a style, where only the default size is returned.
bool TSVGElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  if (TElement* p = GetParent()) Nested = AsSVGBase(p) || AsSVGRoot(p);
  if (!FStyle) {
    W = 300, H = 150;
    return true;
  }
  CalcRatios(W, H);
  W = ClampSize(W);
  H = ClampSize(H);
  return true;
}

// The steps apply in order: the viewBox origin moves to 0, the content is scaled, then centred. A
// viewBox of 100 x 100 at ratio 1 in a box of 200 x 100 gets OffsetX 50 and OffsetY 0. The call
// also sets the offsets and the viewport size, and some callers need it for that effect; it needs
// current ratios and inner sizes.
THtMatrixData TSVGElement::ContentMatrix() {
  THtMatrixData M = THtMatrixData::Identity();
  OffsetX = OffsetY = 0;
  if (HasViewBox) {
    const float VBW = ViewBox.Width(), VBH = ViewBox.Height();
    if (VBW * VXRatio < InnerWidth) OffsetX = (InnerWidth - VBW * VXRatio) / 2;
    if (VBH * VYRatio < InnerHeight) OffsetY = (InnerHeight - VBH * VYRatio) / 2;
    M.Translate(-ViewBox.Left, -ViewBox.Top);
  }
  if (VXRatio != 1 || VYRatio != 1) M.Scale(VXRatio, VYRatio);
  M.Translate(OffsetX, OffsetY);
  // The viewport in user units: the percent base of the content's lengths.
  if (HasViewBox) {
    ViewportWidth = ViewBox.Width();
    ViewportHeight = ViewBox.Height();
  } else {
    // Dividing by the ratio gives user units: an inner width of 300 at ratio 2 is a viewport 150
    // wide. A ratio of 0 leaves the width undivided.
    ViewportWidth = VXRatio > 0 ? InnerWidth / VXRatio : InnerWidth;
    ViewportHeight = VYRatio > 0 ? InnerHeight / VYRatio : InnerHeight;
  }
  return M;
}

// Takes a point from the coordinates of GetRealLeft and GetRealTop into the content's user space.
// On failure P has already been shifted by the origin, so callers must not use it after false.
bool TSVGElement::InverseTransform(rtl::TPointF& P) {
  P.X -= GetRealLeft() + OuterRect.Left + LeftDelta();
  P.Y -= GetRealTop() + OuterRect.Top + TopDelta();
  THtMatrixData M = ContentMatrix();
  if (!SoundMatrix(M)) return false;
  if (!M.Inverse()) return false;
  P = M.TransformPoint(P);
  return true;
}

void TSVGElement::PrepareChildren() {
  if (ChildrenPrepared) return;
  // Raised before the early return, so an svg without children or document is not looked at again.
  ChildrenPrepared = true;
  if (ChildCount() == 0 || !Document) return;
  ContentMatrix();  // the viewport, the percent base of the content
  TCSSStyleSheet* sheet = &Document->Styles;
  // Parents before children, without recursion; hidden subtrees and foreign HTML are skipped.
  std::vector<TElement*> stack;
  // Children are pushed last to first so that they are popped in document order; the same pattern
  // serves the other tree walks here.
  for (int32_t i = ChildCount(); i-- > 0;)
    if (TElement* c = GetChild(i)) stack.push_back(c);
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    TElement* p = e->GetParent();
    // Text is styled only directly under an SVG text element. Elsewhere, such as the blanks
    // between shapes, it is passed over.
    if (e->IsText() && !AsSVGText(p)) continue;
    e->CalcStyle(sheet);
    e->Container = p;
    // The test comes after CalcStyle, so a hidden element is itself styled and only its
    // descendants are left out.
    if (e->Hidden() || e->Depth > MaxElementDepth) continue;
    if (AsForeignObject(e)) continue;
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
}

void TSVGElement::DrawSVGContent(TSVGDrawContext& Ctx) {
  // The children's inherited paint starts afresh from this svg's own fill and stroke; only the
  // opacity is carried over from the context. The previous paint is put back at the end, since the
  // siblings of a nested svg still need it.
  TSVGPaint P;
  if (auto* s = SVGStyle(this)) {
    P.Fill = s->Fill;
    P.Stroke = s->Stroke;
  }
  P.Opacity = Ctx.Parent.Opacity;
  TSVGPaint saved = Ctx.Parent;
  Ctx.Parent = P;
  // Painting in document order puts later children on top. The budget is checked before each
  // child, so an exhausted one ends the loop early.
  for (int32_t i = 0; i < ChildCount() && Ctx.Budget > 0; ++i) {
    TElement* c = GetChild(i);
    if (auto* b = AsSVGBase(c)) b->DrawSVG(Ctx);
    else if (auto* n = AsSVGRoot(c)) DrawNestedSVG(*n, Ctx);
    else if (auto* f = AsForeignObject(c)) f->DrawForeign(Ctx);
  }
  Ctx.Parent = saved;
}

bool TSVGElement::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  if (!Document) return true;
  const float left = GetRealLeft() + OuterRect.Left + LeftDelta() + DI.CX, top = GetRealTop() + OuterRect.Top + TopDelta() + DI.CY;
  const rtl::TRectF box(left, top, left + InnerWidth, top + InnerHeight);
  // The view test comes before PrepareChildren, so an svg that has not yet come into view costs no
  // styling of its content.
  if (!Nested && !SVGInView(C, box)) return true;
  PrepareChildren();
  // The id map holds plain pointers to elements, so each paint discards it and the first lookup
  // builds it again from the present tree.
  FIdsValid = false;
  THtMatrixData M = ContentMatrix();
  M.Translate(left, top);
  if (!SoundMatrix(M)) return true;
  TSVGDrawContext Ctx(C);
  Ctx.Root = this;
  Ctx.Budget = MaxSVGDrawnElements;
  float op = FStyle ? std::clamp(rtl::FiniteOr(FStyle->CalculatedOpacity, 0.0f), 0.0f, 1.0f) : 1.0f;
  Ctx.Parent.Opacity = op;
  C.SaveState();
  // The clip box is in the outer coordinates, so it has to be set before the content matrix is
  // applied. SaveState and RestoreState keep both away from whatever is painted next.
  C.IntersectClip(box);
  C.MatrixTransform(M, true);
  DrawSVGContent(Ctx);
  C.RestoreState();
  return true;
}

// The counterpart of DrawContent without a canvas, with the same preparation and the same budget.
// The matrix is not handed to the walk: building it renews the viewport, and its soundness test
// makes an svg that would paint nothing mark nothing.
bool TSVGElement::MarkContentDrawn(float Opacity) {
  if (!Document) return true;
  PrepareChildren();
  FIdsValid = false;
  THtMatrixData M = ContentMatrix();
  M.Translate(GetRealLeft() + OuterRect.Left + LeftDelta(), GetRealTop() + OuterRect.Top + TopDelta());
  if (!SoundMatrix(M)) return true;
  TSVGWalk W;
  W.Root = this;
  W.Budget = MaxSVGDrawnElements;
  MarkSVGChildren(*this, W, std::clamp(rtl::FiniteOr(Opacity, 0.0f), 0.0f, 1.0f));
  return true;
}

bool TSVGElement::HitTest(float X, float Y) {
  rtl::TPointF P(X, Y);
  const float left = GetRealLeft() + OuterRect.Left + LeftDelta(), top = GetRealTop() + OuterRect.Top + TopDelta();
  // Points on the edges still count as inside. The box is tested first, because painting clips the
  // content to it.
  if (X < left || Y < top || X > left + InnerWidth || Y > top + InnerHeight) return false;
  if (!ChildrenPrepared || !InverseTransform(P)) return false;
  // Last child first, the reverse of the paint order, so the topmost shape is asked first.
  for (int32_t i = ChildCount(); i-- > 0;)
    if (auto* b = AsSVGBase(GetChild(i)))
      if (b->Displayed() && b->ContainsPoint(P.X, P.Y)) return true;
  return false;
}

namespace {

// The boundary (0 to the run's length) of the run's characters nearest to user-space x.
size_t NearestBoundary(const TSVGTextRun& R, THtFont* Font, const THtCanvasClass& C, float X) {
  const size_t n = R.Text.size();
  THtTextStyle ts;
  auto prefix = [&](size_t k) {
    return k == 0 ? 0.0f : rtl::FiniteOr(C.MeasureString(R.Text, Font, ts, 1, 1, int32_t(k)), 0.0f);
  };
  if (!R.Advances.empty()) {
    // Characters placed one by one: each after its own shift.
    float x = R.X;
    for (size_t k = 0; k < n; ++k) {
      x += k < R.Advances.size() ? R.Advances[k] : 0;
      const float w = rtl::FiniteOr(C.MeasureString(R.Text, Font, ts, 1, int32_t(k + 1), 1), 0.0f);
      // Past the middle of a character the boundary behind it is nearer. With two characters 8
      // wide from x 10 and no shifts, 13 gives 0, 15 gives 1 and 23 gives 2.
      if (X < x + w / 2) return k;
      x += w;
    }
    return n;
  }
  // The prefix widths grow with the prefix: the boundary is searched by halves.
  const float x = X - R.X;
  size_t lo = 0, hi = n;
  while (lo < hi) {
    // Rounded up so that lo = mid always makes progress; rounded down, lo 0 and hi 1 would repeat
    // for ever.
    const size_t mid = (lo + hi + 1) / 2;
    if (prefix(mid) <= x) lo = mid;
    else hi = mid - 1;
  }
  // The search leaves the last boundary not beyond x, and the next one wins only if it is strictly
  // nearer. With boundaries at 8 and 16, x 13 is 5 from the first and 3 from the second, so the
  // second is taken.
  if (lo < n && x - prefix(lo) > prefix(lo + 1) - x) ++lo;
  return lo;
}

// The 1-based position in the node's text of the run's boundary K: the run holds the node's
// characters with white space collapsed, in order.
int32_t NodePosition(const TSVGTextRun& R, size_t K) {
  // Walks both texts together and skips node characters that the run dropped. For the node text
  // "a", two blanks, "b" and the run "a b", K 2 gives position 3, before the second blank, and K 3
  // gives 5. K 0 is always position 1.
  const String& t = R.Node->Text;
  auto same = [](Char a, Char b) {
    auto norm = [](Char c) { return c == u'\n' || c == u'\r' || c == u'\t' ? u' ' : c; };
    return norm(a) == norm(b);
  };
  size_t i = 0;
  for (size_t j = 0; j < K && i < t.size(); ++j) {
    while (i < t.size() && !same(t[i], R.Text[j])) ++i;
    if (i < t.size()) ++i;
  }
  // The end of the run stands for the end of the node's text, so trailing blanks that were
  // collapsed away lie before it.
  if (K > 0 && K == R.Text.size()) i = t.size();
  return int32_t(std::min<size_t>(i, size_t(INT32_MAX - 1))) + 1;
}

// Calls Fn(run, X, Y) for the placed runs of every text element of S's content (nested
// pictures keep theirs), with the point (PX, PY) of the content's user space in the coordinates
// of the run's text element.
template <class F>
void ForEachTextRun(TSVGElement& S, float PX, float PY, F&& Fn) {
  // Each entry carries the point in its parent's coordinates, so every branch undoes just its own
  // transforms and siblings do not affect one another.
  struct TItem {
    TElement* E;
    float X, Y;
    int32_t Depth;
  };
  std::vector<TItem> stack;
  for (int32_t i = S.ChildCount(); i-- > 0;)
    if (TElement* c = S.GetChild(i)) stack.push_back({c, PX, PY, 1});
  while (!stack.empty()) {
    TItem it = stack.back();
    stack.pop_back();
    auto* b = AsSVGBase(it.E);
    if (!b || !b->Displayed() || it.Depth > MaxSVGDrawDepth || dynamic_cast<TSVGElement*>(it.E)) continue;
    float x = it.X, y = it.Y;
    b->UntransformPoint(x, y);
    auto* text = AsSVGText(it.E);
    if (!text) {
      for (int32_t i = it.E->ChildCount(); i-- > 0;)
        if (TElement* c = it.E->GetChild(i)) stack.push_back({c, x, y, it.Depth + 1});
      continue;
    }
    // A tspan's runs are not taken from the tspan; text elements are not descended into, and their
    // own Runs are what is read.
    if (text->IsTSpan()) continue;
    for (const TSVGTextRun& r : text->Runs)
      if (r.Node && !r.Text.empty()) Fn(r, x, y);
  }
}

}  // namespace

bool TSVGElement::ContentTextAt(float X, float Y, bool Nearest, TElement*& E, int32_t& Pos) {
  rtl::TPointF P(X, Y);
  if (!Document || !ChildrenPrepared || !InverseTransform(P)) return false;
  const THtCanvasClass* cc = Document->CanvasClass ? Document->CanvasClass : DefaultLayoutCanvasClass();
  if (!cc) return false;
  const TSVGTextRun* best = nullptr;
  float bestDY = 0, bestDX = 0, bestX = 0;
  ForEachTextRun(*this, P.X, P.Y, [&](const TSVGTextRun& r, float x, float y) {
    // The run's box reaches from ascent to descent around the baseline. Both distances are 0
    // inside it, and without Nearest nothing outside it counts.
    const float top = r.Baseline - r.Ascent, bottom = r.Baseline + r.Descent;
    const float dy = y < top ? top - y : y > bottom ? y - bottom : 0;
    const float dx = x < r.X ? r.X - x : x > r.X + r.Width ? x - (r.X + r.Width) : 0;
    if (!Nearest && (dx > 0 || dy > 0)) return;
    // Vertical distance decides first and horizontal distance only breaks ties, so a click beyond
    // the end of a line stays on that line. On a full tie the earlier run is kept.
    if (!best || dy < bestDY || (dy == bestDY && dx < bestDX)) {
      best = &r;
      bestDY = dy, bestDX = dx, bestX = x;
    }
  });
  if (!best) return false;
  THtFont* font = best->Owner ? best->Owner->GetFont() : nullptr;
  if (!font) return false;
  E = best->Node;
  Pos = NodePosition(*best, NearestBoundary(*best, font, *cc, bestX));
  return true;
}

bool TSVGElement::ContentCharPoint(TElement* Node, int32_t Pos, rtl::TPointF& P) {
  // P is written only on success. The runs are looked up in the outermost text element, reached by
  // climbing out of the tspans around the node.
  if (!Document || !ChildrenPrepared || !Node) return false;
  auto* text = AsSVGText(Node->GetParent());
  while (text && text->IsTSpan()) text = AsSVGText(text->GetParent());
  if (!text) return false;
  const THtCanvasClass* cc = Document->CanvasClass ? Document->CanvasClass : DefaultLayoutCanvasClass();
  for (const TSVGTextRun& r : text->Runs) {
    if (r.Node != Node) continue;
    THtFont* font = r.Owner ? r.Owner->GetFont() : nullptr;
    if (!font || !cc) return false;
    // The run's boundary of the node's position: the first whose position is not before it.
    size_t k = 0;
    while (k < r.Text.size() && NodePosition(r, k) < Pos) ++k;
    THtTextStyle ts;
    const float dx = k == 0 ? 0.0f : rtl::FiniteOr(cc->MeasureString(r.Text, font, ts, 1, 1, int32_t(k)), 0.0f);
    // The point is the top of the line at the boundary, not on the baseline.
    rtl::TPointF q(r.X + dx, r.Baseline - r.Ascent);
    // Through the transforms of the text and its groups, into the content's user space.
    for (TElement* a = text; a && a != this; a = a->GetParent())
      if (auto* b = AsSVGBase(a); b && b->HasTransform) {
        // Transforms apply from the text outwards, the reverse of the way ForEachTextRun undoes
        // them. An unusable matrix is skipped and does not fail the call.
        THtMatrixData m = b->Matrix;
        if (SoundMatrix(m)) q = m.TransformPoint(q);
      }
    THtMatrixData M = ContentMatrix();
    if (!SoundMatrix(M)) return false;
    P = M.TransformPoint(q);
    P.X += GetRealLeft() + OuterRect.Left + LeftDelta();
    P.Y += GetRealTop() + OuterRect.Top + TopDelta();
    return true;
  }
  return false;
}

// Moves to the neighbouring line of text and finds the position nearest to X there. E and Pos are
// left alone when there is no such line. With baselines at 20, 40 and 60 and Node on 40, Down
// leads to 60 and up to 20.
bool TSVGElement::ContentTextLine(TElement* Node, bool Down, float X, TElement*& E, int32_t& Pos) {
  if (!Document || !ChildrenPrepared) return false;
  const THtCanvasClass* cc = Document->CanvasClass ? Document->CanvasClass : DefaultLayoutCanvasClass();
  if (!cc) return false;
  // The runs of the content's text elements, in user space.
  std::vector<const TSVGTextRun*> runs;
  ForEachTextRun(*this, 0, 0, [&](const TSVGTextRun& r, float, float) { runs.push_back(&r); });
  if (runs.empty()) return false;
  // The line of Node (its first run's baseline), then the nearest baseline beyond it.
  bool from = false;
  float base = 0;
  for (const TSVGTextRun* r : runs)
    if (r->Node == Node) {
      base = r->Baseline;
      from = true;
      break;
    }
  // A given Node without a run has no line to start from. A null Node is allowed and means
  // entering from outside.
  if (Node && !from) return false;
  bool found = false;
  float line = 0;
  for (const TSVGTextRun* r : runs) {
    // Without a starting line every run qualifies, so Down finds the topmost baseline and up the
    // lowest. The half unit keeps runs with baselines such as 20 and 20.3 on one line.
    const bool beyond = !from || (Down ? r->Baseline > base + 0.5f : r->Baseline < base - 0.5f);
    if (beyond && (!found || (Down ? r->Baseline < line : r->Baseline > line))) {
      line = r->Baseline;
      found = true;
    }
  }
  if (!found) return false;
  // On that line, the run nearest to X.
  rtl::TPointF p(X, 0);
  // Only the X of the result is used. The content matrix just scales and shifts, so the 0 given
  // for Y does not affect it.
  if (!InverseTransform(p)) return false;
  const TSVGTextRun* best = nullptr;
  float bestDX = 0;
  for (const TSVGTextRun* r : runs) {
    if (std::fabs(r->Baseline - line) > 0.5f) continue;
    const float dx = p.X < r->X ? r->X - p.X : p.X > r->X + r->Width ? p.X - (r->X + r->Width) : 0;
    if (!best || dx < bestDX) best = r, bestDX = dx;
  }
  THtFont* font = best && best->Owner ? best->Owner->GetFont() : nullptr;
  if (!font) return false;
  E = best->Node;
  Pos = NodePosition(*best, NearestBoundary(*best, font, *cc, p.X));
  return true;
}

void TSVGElement::GetStats(TSVGStats& Stats) {
  Stats = TSVGStats();
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* b = AsSVGBase(GetChild(i))) b->GetStats(Stats);
}

TElement* TSVGElement::FindById(const String& Id) {
  if (Id.empty()) return nullptr;
  // Built at the first lookup after a paint or mark has cleared the flag, so content without
  // references never pays for it. The walk enters every subtree, hidden ones included.
  if (!FIdsValid) {
    FIds.clear();
    std::vector<TElement*> stack;
    for (int32_t i = ChildCount(); i-- > 0;)
      if (TElement* c = GetChild(i)) stack.push_back(c);
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      if (!e->IsText()) {
        const String id = e->GetAttribute(u"id");
        if (!id.empty()) FIds.emplace(id, e);  // the first in document order wins
      }
      for (int32_t i = e->ChildCount(); i-- > 0;)
        if (TElement* c = e->GetChild(i)) stack.push_back(c);
    }
    FIdsValid = true;
  }
  auto it = FIds.find(Id);
  return it == FIds.end() ? nullptr : it->second;
}

namespace {

// Places a nested svg in the user space of its outer svg: x and y, width and height (100 %
// without), its ratios; M maps its content there. False when that mapping is unusable.
bool PlaceNestedSVG(TSVGElement& N, TSVGElement* Outer, float& X, float& Y, THtMatrixData& M) {
  // Reads the attribute itself, with percentages taken of the outer viewport: a width of 50% in a
  // viewport 400 wide is 200. An absent attribute gives the default and a non-finite result gives
  // 0.
  auto len = [&](const char16_t* name, bool horiz, float def) {
    String v = N.GetAttribute(name);
    if (v.empty()) return def;
    TMeasure m;
    m.Init(N.FStyle.get());
    m.Parse(v);
    float base = horiz ? Outer->ViewportWidth : Outer->ViewportHeight;
    if (m.FMUnit == muPercent) return rtl::FiniteOr(m.FValue / 100 * base, 0.0f);
    return rtl::FiniteOr(m.Px(), 0.0f);
  };
  X = len(u"x", true, 0), Y = len(u"y", false, 0);
  const float w = len(u"width", true, Outer->ViewportWidth), h = len(u"height", false, Outer->ViewportHeight);
  // The inner size and the ratios must be set before ContentMatrix below, which reads them for the
  // centring and for the viewport of the nested content.
  N.InnerWidth = ClampSize(w);
  N.InnerHeight = ClampSize(h);
  if (N.HasViewBox) {
    const float VBW = N.ViewBox.Width(), VBH = N.ViewBox.Height();
    N.VXRatio = VBW > 0 ? N.InnerWidth / VBW : 1;
    N.VYRatio = VBH > 0 ? N.InnerHeight / VBH : 1;
    if (N.PreserveAspect == paMeet) N.VXRatio = N.VYRatio = std::min(N.VXRatio, N.VYRatio);
    else if (N.PreserveAspect == paSlice) N.VXRatio = N.VYRatio = std::max(N.VXRatio, N.VYRatio);
  } else {
    N.VXRatio = N.VYRatio = 1;
  }
  M = N.ContentMatrix();
  // The matrix already maps into the nested box, so x and y come last and move that box into the
  // outer user space.
  M.Translate(X, Y);
  return SoundMatrix(M);
}

}  // namespace

void DrawNestedSVG(TSVGElement& N, TSVGDrawContext& Ctx) {
  // The budget is asked last, so a hidden or unstyled svg does not reach Take.
  if (!N.FStyle || N.Hidden() || !Ctx.Take()) return;
  if (Ctx.Chain.size() >= size_t(MaxSVGDrawDepth)) return;
  // Percent lengths are measured against the current root, so Root is switched to N for its
  // content and put back afterwards; otherwise the following siblings would be measured against N.
  TSVGElement* outer = Ctx.Root;
  float x = 0, y = 0;
  THtMatrixData M;
  if (!PlaceNestedSVG(N, outer, x, y, M)) return;
  // The outer svg's PrepareChildren descends into nested ones and has styled this content already.
  // Raising the flag spares a second pass.
  N.ChildrenPrepared = true;
  Ctx.C.SaveState();
  Ctx.C.IntersectClip(rtl::TRectF(x, y, x + N.InnerWidth, y + N.InnerHeight));
  Ctx.C.MatrixTransform(M, true);
  Ctx.Root = &N;
  Ctx.Chain.push_back(&N);
  N.DrawSVGContent(Ctx);
  Ctx.Chain.pop_back();
  Ctx.Root = outer;
  Ctx.C.RestoreState();
}

// Follows DrawNestedSVG step by step without a canvas. The conditions and their order have to stay
// the same in both, or what is marked would differ from what is painted.
void MarkNestedSVG(TSVGElement& N, TSVGWalk& W, float Opacity) {
  if (!N.FStyle || N.Hidden() || !W.Take()) return;
  if (W.Chain.size() >= size_t(MaxSVGDrawDepth)) return;
  TSVGElement* outer = W.Root;
  float x = 0, y = 0;
  THtMatrixData M;
  if (!PlaceNestedSVG(N, outer, x, y, M)) return;
  N.ChildrenPrepared = true;
  W.Root = &N;
  W.Chain.push_back(&N);
  MarkSVGChildren(N, W, Opacity);
  W.Chain.pop_back();
  W.Root = outer;
}

// ---- Standalone files ----------------------------------------------------------------------

namespace {
// The block display matters for the size too: it keeps an svg with a viewBox but no width or
// height out of the inline case of CalcRatios, so it takes its viewBox size and does not fill the
// window. Only an svg directly in the body is addressed.
constexpr StringView kSVGPageHead =
    u"<!doctype html><html><head><style>html,body{margin:0;padding:0}body>svg{display:block}</style>"
    u"</head><body>";
constexpr StringView kSVGPageTail = u"</body></html>";

// Parses the page made by SVGDocumentHTML.
void ParseSVGPage(THtDocument& Doc, const String& Page);
}  // namespace

String SVGDocumentHTML(const String& SVGText) {
  // Allocated once at its size: a large picture's page is not grown by doubling.
  String page;
  page.reserve(kSVGPageHead.size() + SVGText.size() + kSVGPageTail.size());
  page.append(kSVGPageHead).append(SVGText).append(kSVGPageTail);
  return page;
}

void LoadSVGDocument(THtDocument& Doc, const String& FileName) {
  rtl::TBytes bytes = rtl::ReadAllBytes(FileName);
  Doc.CurrentFile = FileName;
  String text = rtl::DecodeText(bytes.data(), bytes.size());
  // Frees the raw bytes before the page is built, so that file, text and page are not all in
  // memory together.
  bytes = rtl::TBytes();
  ParseSVGDocument(Doc, std::move(text));
}

void ParseSVGDocument(THtDocument& Doc, const String& SVGText) { ParseSVGPage(Doc, SVGDocumentHTML(SVGText)); }

// This overload empties the caller's string. The const one leaves it intact, at the price of a
// second copy in memory during parsing.
void ParseSVGDocument(THtDocument& Doc, String&& SVGText) {
  const String page = SVGDocumentHTML(SVGText);
  String().swap(SVGText);  // the source lives on only in the page while it is parsed
  ParseSVGPage(Doc, page);
}

namespace {
void ParseSVGPage(THtDocument& Doc, const String& Page) {
  Doc.Parse(Page);
  // The blanks around the svg element (after an XML declaration, at the end of the file) would be
  // text of the body, and laying text out asks for a font: that loads the system's whole font
  // configuration even for a picture without any text.
  if (TElement* body = Doc.BodyElement)
    for (int32_t i = body->ChildCount(); i-- > 0;)
      if (TElement* c = body->GetChild(i); c && c->IsText()) {
        String t = c->TextContent();
        // Everything up to the space counts as blank, line breaks and tabs included, and an empty
        // text passes as well; a no-break space does not. The loop runs backwards, so a deletion
        // does not move the children still to be visited.
        if (std::all_of(t.begin(), t.end(), [](Char ch) { return ch <= u' '; })) body->DeleteChild(c);
      }
}
}  // namespace

// Returns the first svg in document order, the outer one before any inside it, or null. The
// element is not handed over to the caller.
TSVGElement* FirstSVGElement(THtDocument& Doc) {
  std::vector<TElement*> stack{&Doc};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (auto* s = AsSVGRoot(e)) return s;
    if (e->Depth >= MaxElementDepth) continue;
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  return nullptr;
}

// ---- Registration -------------------------------------------------------------------------

void RegisterSVGElementKinds() {
  // Names are registered in lower case. Several share a class: switch is treated as g, polygon as
  // polyline, and both gradients as defs. The text and tspan elements also share one and are told
  // apart by IsTSpan.
  RegisterSVGProperties();
  RegisterElementClass(u"svg", &TSVGElement::ClassRef);
  RegisterElementClass(u"g", &TSVGGElement::ClassRef);
  RegisterElementClass(u"switch", &TSVGGElement::ClassRef);
  RegisterElementClass(u"rect", &TSVGRectElement::ClassRef);
  RegisterElementClass(u"line", &TSVGLineElement::ClassRef);
  RegisterElementClass(u"path", &TSVGPathElement::ClassRef);
  RegisterElementClass(u"polygon", &TSVGPolyLineElement::ClassRef);
  RegisterElementClass(u"polyline", &TSVGPolyLineElement::ClassRef);
  RegisterElementClass(u"ellipse", &TSVGEllipseElement::ClassRef);
  RegisterElementClass(u"circle", &TSVGCircleElement::ClassRef);
  RegisterElementClass(u"text", &TSVGTextElement::ClassRef);
  RegisterElementClass(u"tspan", &TSVGTextElement::ClassRef);
  RegisterElementClass(u"image", &TSVGImageElement::ClassRef);
  RegisterElementClass(u"radialelement", &TSVGBaseElement::ClassRef);
  RegisterElementClass(u"stop", &TSVGBaseElement::ClassRef);
  RegisterElementClass(u"use", &TSVGUseElement::ClassRef);
  RegisterElementClass(u"foreignobject", &TSVGForeignObject::ClassRef);
  RegisterElementClass(u"radialgradient", &TSVGDefsElement::ClassRef);
  RegisterElementClass(u"lineargradient", &TSVGDefsElement::ClassRef);
  RegisterElementClass(u"defs", &TSVGDefsElement::ClassRef);
  RegisterElementClass(u"clippath", &TSVGClipPathElement::ClassRef);
  RegisterElementClass(u"symbol", &TSVGSymbolElement::ClassRef);
}

}  // namespace qv
