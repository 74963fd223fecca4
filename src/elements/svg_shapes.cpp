/*
 * Gives SVG content its geometry, painting and hit testing. Attributes are stored or turned into
 * declarations as they are parsed. CalcStyle, which runs for a parent before its children, then
 * settles the style and lets CalcSVGBoxes work out the geometry in user units. A paint enters
 * through DrawSVG, which applies opacity, transform and clip and leaves the figure to DrawShape.
 * The draw context travels down the tree with the inherited paint, the chain of open elements and
 * a budget that bounds the work. MarkSVG walks the same way without a canvas, and hit tests count
 * only elements that a paint or such a walk has marked.
 */
#include "elements/svg_shapes.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "canvas/canvas.h"
#include "css/css_text_output.h"
#include "css/css_style_getters.h"
#include "elements/svg_paint_servers.h"
#include "elements/svg_root.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "rtl/length_limits.h"

namespace qv {

// The second name is the parent class. AsSVGBase and AsSVGRoot climb these links, so a circle is
// recognised by way of the ellipse, and a shape without TSVGBaseElement among its ancestors would
// be skipped by drawing, marking and hit testing.
QV_DEFINE_NODE_CLASS(TSVGBaseElement, TElement)
QV_DEFINE_NODE_CLASS(TSVGDefsElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGClipPathElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGSymbolElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGAElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGGElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGRectElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGEllipseElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGCircleElement, TSVGEllipseElement)
QV_DEFINE_NODE_CLASS(TSVGLineElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGPathElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGPolyLineElement, TSVGPathElement)

namespace {
constexpr float kMaxCoord = 1.0e9f;
// Keeps geometry finite: a value that is not finite becomes 0, and the bound of 1e9 leaves room
// for sums and squares in a float (1e18 is far below its limit).
float Coord(float v) { return std::clamp(rtl::FiniteOr(v, 0.0f), -kMaxCoord, kMaxCoord); }

// The text after "#" up to the first ")".
String RefId(const String& V) {
  // For url("#clip1") the cut at the bracket gives clip1 with a trailing quote, which the loop
  // then strips. Without a "#" the result is empty, which callers take as no reference; without a
  // ")" the rest of the text counts.
  size_t h = V.find(u'#');
  if (h == String::npos) return String();
  size_t e = V.find(u')', h);
  String r = V.substr(h + 1, e == String::npos ? String::npos : e - h - 1);
  while (!r.empty() && (r.back() == u' ' || r.back() == u'"' || r.back() == u'\'')) r.pop_back();
  return r;
}

// Left and top belong to the rectangle, right and bottom do not, so one of zero width or height
// contains no point.
bool InRect(const rtl::TRectF& R, float X, float Y) { return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom; }

// A negative d shrinks the rectangle. Shrunk past its middle it turns inside out, and InRect then
// finds no point in it.
rtl::TRectF Grown(const rtl::TRectF& R, float d) { return {R.Left - d, R.Top - d, R.Right + d, R.Bottom + d}; }

// Projects the point on the segment and holds the foot between its ends. For (0,0) to (10,0) and
// the point (13,4), t is 1.3, held to 1, and the distance is 5. A segment without length counts as
// its first point.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const double dx = double(bx) - ax, dy = double(by) - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return float(std::sqrt(qx * qx + qy * qy));
}

// Whether the point lies within W / 2 of the outline of the path.
bool PointOnOutline(const THtCustomPath& Path, float X, float Y, float W) {
  THtCustomPath flat;
  // Flattening leaves straight pieces, so the loop needs to know only moves, lines and closings.
  Path.Flatten(0.25f, flat);
  TPointF last, start;
  bool have = false;
  for (int32_t i = 0; i < flat.Count(); ++i) {
    const THtPathRec& r = flat.Recs(i);
    if (r.Kind == prMoveTo) {
      last = start = r.Point;
      have = true;
    } else if (r.Kind == prLineTo && have) {
      if (SegmentDistance(X, Y, last.X, last.Y, r.Point.X, r.Point.Y) <= W / 2) return true;
      last = r.Point;
    } else if (r.Kind == prCloseFigure && have) {
      // Closing a figure adds the edge back to its start, which then is the current point. An open
      // figure gets no such edge, so the gap between its ends is no outline.
      if (SegmentDistance(X, Y, last.X, last.Y, start.X, start.Y) <= W / 2) return true;
      last = start;
    }
  }
  return false;
}
}  // namespace

// ---- Helpers --------------------------------------------------------------------------------

TSVGBaseElement* AsSVGBase(THtNode* E) {
  // Null is accepted, so callers pass parents and children in unchecked. The cast is made only
  // after the class has been found in the chain of parents.
  if (!E) return nullptr;
  for (const THtNodeClassRef* c = E->ClassType(); c; c = c->Parent)
    if (c == &TSVGBaseElement::ClassRef) return static_cast<TSVGBaseElement*>(E);
  return nullptr;
}

TSVGElement* AsSVGRoot(THtNode* E) {
  if (!E) return nullptr;
  for (const THtNodeClassRef* c = E->ClassType(); c; c = c->Parent)
    if (c == &TSVGElement::ClassRef) return static_cast<TSVGElement*>(E);
  return nullptr;
}

bool SVGContentReady(const TElement* E) {
  // The parent's state decides: the outermost svg once painted, nested svgs and content once
  // styled themselves. Parents are styled before their children, so one step suffices.
  TElement* p = E->GetParent();
  // A nested svg is styled as part of the outer content, so its own Styled flag decides; the
  // outermost one opens its content through ChildrenPrepared.
  if (TSVGElement* s = AsSVGRoot(p)) return s->Nested ? s->Styled : s->ChildrenPrepared;
  if (TSVGBaseElement* b = AsSVGBase(p)) return b->Styled;
  return true;
}

bool SVGInView(THtCanvas& C, const rtl::TRectF& R) {
  // A paged canvas or an empty clip rectangle bypasses the view test, so that the shape is drawn
  // rather than dropped.
  return C.Paged() || C.ClipRect().IsEmpty() || C.DocumentRectInView(R);
}

bool TSVGWalk::InChain(const TElement* E) const {
  return std::find(Chain.begin(), Chain.end(), E) != Chain.end();
}

// ---- TSVGBaseElement ------------------------------------------------------------------------

// The engine made a style of its own class while constructing: SVG content has its own.
TSVGBaseElement::TSVGBaseElement() { CreateStyle(); }
TSVGBaseElement::~TSVGBaseElement() = default;

THtNodeClass TSVGBaseElement::GetElementClass(const String& ATag, THtNode* ARoot) {
  // Text directly in a group, a shape or a paint server is never drawn (mostly it is the blank
  // between the tags): no node is made of it, as in the svg element itself.
  if (ATag.empty() && !HoldsText()) return nullptr;
  // Must come before the general lookup, so that a link inside SVG content becomes an SVG element.
  if (rtl::SameText(ATag, u"a")) return &TSVGAElement::ClassRef;
  return TElement::GetElementClass(ATag, ARoot);
}

TElementStyleClass TSVGBaseElement::ElementStyleClass() { return &TSVGElementStyle::ClassRef; }

// May return null, which is why the callers test the result before using it.
TSVGElementStyle* TSVGBaseElement::SVG() const { return SVGStyle(const_cast<TSVGBaseElement*>(this)); }

TSVGElement* TSVGBaseElement::OwnerSVG() const {
  // CalcStyle stores the owner. Until then the ancestors are climbed, with a bound on the steps;
  // without an svg above, the result is null and percentages come out as 0.
  if (FOwner) return FOwner;
  int32_t guard = 0;
  for (TElement* p = GetParent(); p && guard <= MaxElementDepth + 1; p = p->GetParent(), ++guard)
    if (auto* s = AsSVGRoot(p)) return s;
  return nullptr;
}

// An attribute that is present decides, even when empty (it then gives 0). The style's width or
// height counts only without it, and auto gives 0.
float TSVGBaseElement::SizeLen(bool Horizontal) const {
  const char16_t* name = Horizontal ? u"width" : u"height";
  if (const_cast<TSVGBaseElement*>(this)->HasAttribute(name)) return AttrLen(name, Horizontal);
  TSVGElementStyle* s = SVG();
  if (!s) return 0;
  TMeasure m = Horizontal ? s->Width() : s->Height();
  return m.GetAuto() ? 0 : LenPx(m, Horizontal);
}

void TSVGBaseElement::ParseAttribute(const String& Param, const String& Value) {
  // The size attributes are geometry, read where they are needed: they make no declarations
  // (which would give every shape a style sheet of its own).
  if (Param != u"width" && Param != u"height") TElement::ParseAttribute(Param, Value);
  // These names also become declarations, and the branches below still run for them: transform is
  // both declared here and parsed into Matrix. The views stay valid because they refer to string
  // literals.
  static const std::unordered_set<StringView> kDeclared = {
      u"display", u"opacity", u"transform", u"text-anchor", u"font-size", u"fill", u"fill-opacity",
      u"stroke", u"stroke-width", u"stroke-opacity", u"stroke-linejoin", u"stroke-linecap",
      u"shape-rendering", u"fill-rule", u"stop-color", u"stop-opacity", u"stroke-dasharray",
      u"stroke-dashoffset"};
  if (kDeclared.count(StringView(Param))) SetSVGDeclaration(*this, Param, Value);
  // Two helpers are needed because some measures are reached through an accessor method and others
  // are plain members of the style. Both create a missing style first.
  auto measure = [&](TMeasure& (TSVGElementStyle::*F)()) {
    if (!FStyle) CreateStyle();
    if (auto* s = SVG()) (s->*F)().Parse(Value);
  };
  auto position = [&](TMeasure TSVGElementStyle::*F) {
    if (!FStyle) CreateStyle();
    if (auto* s = SVG()) (s->*F).Parse(Value);
  };
  if (Param == u"transform") {
    THtMatrixData M;
    // An identity or unreadable list leaves HasTransform false and the matrix reset, which saves
    // DrawSVG a state change and hit tests an inversion.
    HasTransform = ParseTransformList(Value, M) && M.Flags != mfIdentity;
    Matrix = M;
    if (!HasTransform) Matrix.Reset();
  } else if (Param == u"font-family") {
    SetSVGFontFamily(*this, Value);
  } else if (Param == u"clip-path") {
    // The resolved element is kept between paints, so a new id must drop it or ApplyClipPath would
    // go on using the old clip.
    ClipId = RefId(Value);
    ClipElement = nullptr;
  } else if (Param == u"clip-rule") {
    ClipEvenOdd = Value == u"evenodd";
  } else if (Param == u"filter") {
    FilterId = RefId(Value);
  } else if (Param == u"offset") {
    measure(&TSVGElementStyle::EditStopOffset);
  } else if (Param == u"x") {
    position(&TSVGElementStyle::X);
  } else if (Param == u"y") {
    position(&TSVGElementStyle::Y);
  } else if (Param == u"dx") {
    measure(&TSVGElementStyle::EditDX);
  } else if (Param == u"dy") {
    measure(&TSVGElementStyle::EditDY);
  }
}

bool TSVGBaseElement::CalcStyle(TCSSStyleSheet* Styles) {
  // Content whose parent is not ready is left unstyled for now; its owner and the viewport its
  // percentages rest on are not settled yet.
  if (!SVGContentReady(this)) return false;
  TElement* p = GetParent();
  // The owner is handed down one level at a time. That works because the parent has been styled
  // before and holds its own owner already.
  if (TSVGElement* s = AsSVGRoot(p)) FOwner = s;
  else if (TSVGBaseElement* b = AsSVGBase(p)) FOwner = b->FOwner;
  else FOwner = nullptr;
  bool r = TElement::CalcStyle(Styles);
  Styled = true;
  // Elements too deep to take part, and hidden ones, need nothing more (the lookups below
  // climb the ancestors).
  if (Hidden()) return r;
  if (TSVGElementStyle* s = SVG()) {
    s->Zoom = 1;
    s->WhiteSpace = wsNowrap;
    s->ZIndex = 0;
    s->RefreshStrokeCache();
    // A clip path from the style takes precedence over the attribute's. The cached element is
    // dropped only when the id really differs.
    if (!s->ClipId.empty() && s->ClipId != ClipId) {
      ClipId = s->ClipId;
      ClipElement = nullptr;
    }
    // The element's own filter property replaces the id from the attribute. Without that property
    // and without an id, the id of a parent group is taken over; since groups are styled from the
    // top, it passes down through nested groups.
    if (PCSSValue f = s->FindOwnProp(cspFilter)) {
      String t = RefId(CSSTokensText(f->Tokens));
      if (!t.empty()) FilterId = t;
    } else if (auto* g = dynamic_cast<TSVGGElement*>(GetParent()); g && FilterId.empty()) {
      FilterId = g->FilterId;
    }
  }
  // Has to come last: the boxes read lengths, fill rule and stroke width from the style, and
  // percentages need the owner.
  CalcSVGBoxes();
  return r;
}

bool TSVGBaseElement::Displayed() const { return FStyle && !Hidden(); }

float TSVGBaseElement::LenPx(TMeasure M, bool Horizontal) const {
  TSVGElement* o = OwnerSVG();
  if (M.GetAuto()) return 0;
  // A bare number is user units; only a percentage takes the viewport as its base.
  if (M.FMUnit == muPercent) {
    // With the default viewport of 300 by 150, 50% is 150 horizontally and 75 vertically.
    float base = o ? (Horizontal ? o->ViewportWidth : o->ViewportHeight) : 0;
    return Coord(M.FValue / 100 * base);
  }
  // M is a copy, so detaching it from its parent leaves the measure in the style untouched.
  M.Parent = nullptr;
  return Coord(M.Px());
}

float TSVGBaseElement::AttrLen(const String& Name, bool Horizontal, float Default) const {
  String v = const_cast<TSVGBaseElement*>(this)->GetAttribute(Name);
  // Default stands for a missing or empty attribute. Callers pass -1 where they must tell a
  // missing radius from one of 0.
  if (v.empty()) return Default;
  TMeasure m;
  m.Init(FStyle.get());
  m.Parse(v);
  return LenPx(m, Horizontal);
}

TSVGPaint TSVGBaseElement::PaintFor(const TSVGDrawContext& Ctx) const {
  TSVGPaint P;
  TSVGElementStyle* s = SVG();
  if (!s) return P;
  // A property the element does not set itself comes from Ctx.Parent, the resolved paint of the
  // element being drawn around it. A plain fill of its own also blocks an inherited paint server.
  // Opacity is not set here; DrawSVG fills it in.
  const bool ownFill = s->OwnProp(cspFill);
  P.Fill = ownFill ? s->Fill : Ctx.Parent.Fill;
  P.Stroke = s->OwnProp(cspStroke) ? s->Stroke : Ctx.Parent.Stroke;
  if (!s->FillUrl.empty())
    P.FillUrl = s->FillUrl;
  else if (!ownFill)
    P.FillUrl = Ctx.Parent.FillUrl;
  return P;
}

THtBrush* TSVGBaseElement::GetFillBrush(THtCanvas& C, const TSVGPaint& P, const rtl::TRectF& R) {
  TSVGElementStyle* s = SVG();
  if (!s) return nullptr;
  if (!P.FillUrl.empty()) {
    // The element owns this brush and reuses it while it is held, so R matters only when it is
    // created. If none could be made, the next call tries again.
    if (!FillBrush) FillBrush.reset(CreatePaintServerBrush(*this, R, P.FillUrl, C));
    return FillBrush.get();
  }
  // The top byte is alpha: a fully transparent colour gives null, and the callers then skip the
  // fill.
  uint32_t col = SVGFillColor(*s, P.Fill, 1);
  if ((col >> 24) == 0) return nullptr;
  return C.GetBrush(col);
}

THtPen* TSVGBaseElement::GetStrokePen(THtCanvas& C, const TSVGPaint& P) {
  TSVGElementStyle* s = SVG();
  if (!s) return nullptr;
  // Relies on CalculatedOpacity, which DrawSVG stores before it calls DrawShape; P supplies only
  // the stroke paint.
  return SVGStrokePen(C, *s, P.Stroke, std::clamp(rtl::FiniteOr(s->CalculatedOpacity, 0.0f), 0.0f, 1.0f));
}

// Undoes this element's own transform only; those of the groups around it are undone by their own
// ContainsPoint on the way down. With translate(10,0), x = 15 becomes 5. On False the point is
// left as it was.
bool TSVGBaseElement::UntransformPoint(float& X, float& Y) const {
  if (!HasTransform) return false;
  THtMatrixData inv = Matrix;
  if (!SoundMatrix(inv) || !inv.Inverse()) return false;
  TPointF p = inv.TransformPoint(TPointF(X, Y));
  X = p.X, Y = p.Y;
  return true;
}

bool TSVGBaseElement::ApplyClipPath(TSVGDrawContext& Ctx) {
  if (ClipId.empty()) return false;
  // A clip that was found is kept in ClipElement; one that was not is looked up again at the next
  // draw.
  if (!ClipElement) ClipElement = ResolveClipPath(*this, Ctx);
  if (!ClipElement) return false;
  // A record path: every canvas takes it, and path data of the clip children joins it whole.
  auto path = std::make_unique<THtCustomPath>(true);
  // The children join one path: it clips even-odd when every child asks for that rule.
  bool EvenOdd = false, First = true;
  // With this element in the chain, AddToPath stops if the clip's content leads back to it, so a
  // reference cannot run in a circle.
  Ctx.Chain.push_back(this);
  for (int32_t i = 0; i < ClipElement->ChildCount() && Ctx.Budget > 0; ++i)
    if (auto* b = AsSVGBase(ClipElement->GetChild(i)); b && b->Displayed()) {
      // One child without even-odd settles it: for even-odd, nonzero, even-odd the value runs
      // true, false, false. First lets the first child alone set the start value.
      EvenOdd = (First || EvenOdd) && b->ClipEvenOdd;
      First = false;
      b->AddToPath(*path, Ctx);
    }
  path->SetFillModeWinding(!EvenOdd);
  Ctx.Chain.pop_back();
  path->EndPath();
  // The state is saved only on the way to returning True, and the caller must then restore it.
  // DrawSVG does so after the shape.
  Ctx.C.SaveState();
  Ctx.C.IntersectClip(path.get());
  return true;
}

void TSVGBaseElement::DrawChildren(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  // P is not needed here: DrawSVG has put the same paint into Ctx.Parent, where each child's
  // PaintFor finds it.
  for (int32_t i = 0; i < ChildCount() && Ctx.Budget > 0; ++i) {
    TElement* c = GetChild(i);
    if (auto* b = AsSVGBase(c)) b->DrawSVG(Ctx);
    else if (auto* n = AsSVGRoot(c)) DrawNestedSVG(*n, Ctx);
    else if (auto* f = AsForeignObject(c)) f->DrawForeign(Ctx);
  }
  (void)P;
}

void TSVGBaseElement::DrawSVG(TSVGDrawContext& Ctx) {
  TSVGElementStyle* s = SVG();
  // Taking from the budget comes after the cheap tests, so hidden elements cost nothing. A spent
  // budget ends the drawing of further content.
  if (!s || Hidden() || !Ctx.Take()) return;
  if (Ctx.Chain.size() >= size_t(MaxSVGDrawDepth)) return;
  // Set before visibility and opacity are tested, so an element turned away by those still carries
  // the flag. MarkSVG keeps the same order.
  Flags.Include(efDrawn);
  if (s->Visibility != cvVisible) return;
  // Opacity multiplies down the tree: 0.5 inside a group of 0.5 gives 0.25. The product is stored
  // for the stroke pen and passed on to the children through P.
  const float op = std::clamp(rtl::FiniteOr(Opacity(*s), 0.0f), 0.0f, 1.0f) * Ctx.Parent.Opacity;
  s->CalculatedOpacity = op;
  if (op <= 0.0001f) return;
  bool saved = false;
  if (HasTransform) {
    // A singular or unusable matrix draws nothing of the element.
    if (!SoundMatrix(Matrix)) return;
    Ctx.C.SaveState();
    Ctx.C.MatrixTransform(Matrix, true);
    saved = true;
  }
  // Follows the transform, so that the clip is applied in the element's own user space.
  const bool clipped = ApplyClipPath(Ctx);
  TSVGPaint P = PaintFor(Ctx);
  P.Opacity = op;
  // The parent's paint is put back after the shape; otherwise the next sibling would inherit from
  // this element.
  TSVGPaint parent = Ctx.Parent;
  Ctx.Parent = P;
  Ctx.Chain.push_back(this);
  DrawShape(Ctx, P);
  Ctx.Chain.pop_back();
  Ctx.Parent = parent;
  // The clip's state was saved last, so it is restored first; each restore matches a save made
  // above.
  if (clipped) Ctx.C.RestoreState();
  if (saved) Ctx.C.RestoreState();
}

void MarkSVGChildren(TElement& E, TSVGWalk& W, float Opacity) {
  // Takes the same three kinds of children as DrawChildren. A foreign object only uses up its
  // share of the budget and is not entered.
  for (int32_t i = 0; i < E.ChildCount() && W.Budget > 0; ++i) {
    TElement* c = E.GetChild(i);
    if (auto* b = AsSVGBase(c)) b->MarkSVG(W, Opacity);
    else if (auto* n = AsSVGRoot(c)) MarkNestedSVG(*n, W, Opacity);
    else if (AsForeignObject(c)) W.Take();
  }
}

void TSVGBaseElement::MarkShape(TSVGWalk& W, float Opacity) { MarkSVGChildren(*this, W, Opacity); }

void TSVGBaseElement::MarkSVG(TSVGWalk& W, float Opacity) {
  TSVGElementStyle* s = SVG();
  // These tests and their order mirror DrawSVG and have to change together with it, or the
  // elements marked would differ from those a paint draws. No canvas is involved, so clips play no
  // part.
  if (!s || Hidden() || !W.Take()) return;
  if (W.Chain.size() >= size_t(MaxSVGDrawDepth)) return;
  Flags.Include(efDrawn);
  if (s->Visibility != cvVisible) return;
  // The qualified name is needed because the parameter Opacity hides the function.
  const float op = std::clamp(rtl::FiniteOr(qv::Opacity(*s), 0.0f), 0.0f, 1.0f) * Opacity;
  if (op <= 0.0001f) return;
  if (HasTransform && !SoundMatrix(Matrix)) return;
  W.Chain.push_back(this);
  MarkShape(W, op);
  W.Chain.pop_back();
}

void TSVGBaseElement::AddToPath(THtPath& P, TSVGDrawContext& Ctx) {
  // The chain ends both cycles and nesting that is too deep. A container adds nothing of its own,
  // only what its children contribute; shapes override this.
  if (Ctx.Chain.size() >= size_t(MaxSVGDrawDepth) || Ctx.InChain(this)) return;
  Ctx.Chain.push_back(this);
  // Each child looked at costs budget, including those that are skipped.
  for (int32_t i = 0; i < ChildCount() && Ctx.Take(); ++i)
    if (auto* b = AsSVGBase(GetChild(i)); b && b->Displayed()) b->AddToPath(P, Ctx);
  Ctx.Chain.pop_back();
}

void TSVGBaseElement::GetStats(TSVGStats& Stats) {
  ++Stats.Elements;
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (auto* b = AsSVGBase(GetChild(i))) b->GetStats(Stats);
}

bool TSVGBaseElement::ContainsPoint(float X, float Y) {
  UntransformPoint(X, Y);
  // Goes backwards because later children are painted over earlier ones, so the topmost is found
  // first. The point has already been brought into the space the children are drawn in.
  for (int32_t i = ChildCount(); i-- > 0;)
    if (auto* b = AsSVGBase(GetChild(i)))
      if (b->Displayed() && b->IsDrawn() && b->ContainsPoint(X, Y)) return true;
  return false;
}

bool TSVGBaseElement::HitTest(float X, float Y) {
  if (!Displayed() || !IsDrawn() || Flags.Contains(efDragMoved)) return false;
  return ContainsPoint(X, Y);
}

bool TSVGGElement::ContainsPoint(float X, float Y) { return TSVGBaseElement::ContainsPoint(X, Y); }

// ---- Rectangle --------------------------------------------------------------------------------

void TSVGRectElement::CalcSVGBoxes() {
  TSVGElementStyle* s = SVG();
  if (!s) return;
  const float x = LenPx(s->X, true), y = LenPx(s->Y, false);
  float w = SizeLen(true), h = SizeLen(false);
  // Written as a negation so that NaN is caught too. One unusable side empties the whole
  // rectangle, and DrawShape then skips it.
  if (!(w > 0) || !(h > 0)) w = h = 0;
  OuterRect = rtl::TRectF(x, y, x + w, y + h);
  // A missing radius takes the other's value; both stay within half the side.
  const String rxs = GetAttribute(u"rx"), rys = GetAttribute(u"ry");
  std::vector<float> rxn = ReadNumberList(rxs, 1), ryn = ReadNumberList(rys, 1);
  // -1 marks a missing radius. With only rx = 10 on a rectangle 8 wide and 40 high, ry becomes 10,
  // then RX is held to 4 and RY stays 10. With both missing the clamp turns -1 into 0.
  float rx = rxn.empty() ? -1 : rxn[0], ry = ryn.empty() ? -1 : ryn[0];
  if (rx < 0) rx = ry;
  if (ry < 0) ry = rx;
  RX = std::clamp(rx, 0.0f, w / 2);
  RY = std::clamp(ry, 0.0f, h / 2);
}

void TSVGRectElement::DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  const rtl::TRectF& R = OuterRect;
  if (!(R.Width() > 0) || !(R.Height() > 0)) return;
  THtCanvas& C = Ctx.C;
  // Both radii must be above zero for round corners; otherwise the corners are square.
  const bool round = RX > 0.0001f && RY > 0.0001f;
  if (THtBrush* B = GetFillBrush(C, P, R)) {
    if (round) C.FillRoundRect(B, R, RX, RY);
    else C.FillRectangle(B, R);
  }
  // The outline runs on the geometry (the canvas's rectangles keep their pen inside).
  if (THtPen* N = GetStrokePen(C, P)) {
    THtCustomPath outline;
    if (round) outline.AddRoundRect(R, RX, RY);
    else outline.AddRectangle(R);
    outline.CloseFigure();
    C.DrawPath(N, &outline);
  }
}

void TSVGRectElement::AddToPath(THtPath& P, TSVGDrawContext&) {
  const rtl::TRectF& R = OuterRect;
  if (!(R.Width() > 0) || !(R.Height() > 0)) return;
  if (RX > 0.0001f && RY > 0.0001f) P.AddRoundRect(R, RX, RY);
  else P.AddRectangle(R);
}

bool TSVGRectElement::ContainsPoint(float X, float Y) {
  TSVGElementStyle* s = SVG();
  if (!s || !Displayed()) return false;
  UntransformPoint(X, Y);
  // Half the stroke lies outside the geometry, so the hit area grows by that much.
  const float d = SVGHasVisibleStroke(*s, s->Stroke, 1) ? s->FStrokeWidth / 2 : 0;
  rtl::TRectF R = Grown(OuterRect, d);
  bool hit = InRect(R, X, Y);
  if (hit && !SVGHasVisibleFill(*s, s->Fill, 1)) {
    if (d == 0) return false;
    // Without a fill only the stroke's band counts. For a side from 0 to 100 and a stroke of 10, R
    // runs from -5 to 105 and the hole from 5 to 95, so 3 hits and 50 does not.
    hit = !InRect(Grown(R, -2 * d), X, Y);
  }
  return hit;
}

// ---- Ellipse and circle -----------------------------------------------------------------------

void TSVGEllipseElement::CalcSVGBoxes() {
  TSVGElementStyle* s = SVG();
  if (!s) return;
  CX = AttrLen(u"cx", true), CY = AttrLen(u"cy", false);
  float rx = AttrLen(u"rx", true, -1), ry = AttrLen(u"ry", false, -1);
  // A missing radius takes the other's value.
  if (rx < 0) rx = ry;
  if (ry < 0) ry = rx;
  // When both radii are missing, both are still -1 here and become 0, which draws nothing.
  RX = std::max(0.0f, rx);
  RY = std::max(0.0f, ry);
  OuterRect = rtl::TRectF(CX - RX, CY - RY, CX + RX, CY + RY);
  InnerWidth = std::nearbyint(2 * RX);
  InnerHeight = std::nearbyint(2 * RY);
}

void TSVGCircleElement::CalcSVGBoxes() {
  TSVGElementStyle* s = SVG();
  if (!s) return;
  CX = AttrLen(u"cx", true), CY = AttrLen(u"cy", false);
  // A percentage of r refers to the diagonal of the viewport over the square root of two.
  String r = GetAttribute(u"r");
  float rr = 0;
  if (!r.empty()) {
    TMeasure m;
    m.Init(s);
    m.Parse(r);
    TSVGElement* o = OwnerSVG();
    // For a viewport of 300 by 400 the diagonal is 500 and the base about 353.6, so r = 10% gives
    // about 35.4.
    float base = o ? std::hypot(o->ViewportWidth, o->ViewportHeight) / std::sqrt(2.0f) : 0;
    m.Parent = nullptr;
    rr = m.FMUnit == muPercent ? Coord(m.FValue / 100 * base) : Coord(m.Px());
  }
  RX = RY = std::max(0.0f, rr);
  OuterRect = rtl::TRectF(CX - RX, CY - RY, CX + RX, CY + RY);
  InnerWidth = InnerHeight = std::nearbyint(2 * RX);
}

void TSVGEllipseElement::DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  if (!(RX > 0) || !(RY > 0)) return;
  THtCanvas& C = Ctx.C;
  const rtl::TRectF& R = OuterRect;
  if (THtBrush* B = GetFillBrush(C, P, R)) C.FillEllipse(B, R.Left, R.Top, R.Width(), R.Height());
  if (THtPen* N = GetStrokePen(C, P)) {
    // A pen with dashes takes the outline as an arc over the full turn of 360 degrees.
    if (N->Dashes.empty())
      C.DrawEllipse(N, R.Left, R.Top, R.Width(), R.Height());
    else
      C.DrawArc(N, R.Left, R.Top, R.Width(), R.Height(), 0, 360);
  }
}

void TSVGEllipseElement::AddToPath(THtPath& P, TSVGDrawContext&) {
  if (RX > 0 && RY > 0) P.AddEllipse(OuterRect.Left, OuterRect.Top, 2 * RX, 2 * RY);
}

bool TSVGEllipseElement::ContainsPoint(float X, float Y) {
  TSVGElementStyle* s = SVG();
  if (!s || !Displayed()) return false;
  UntransformPoint(X, Y);
  const bool stroke = SVGHasVisibleStroke(*s, s->Stroke, 1), fill = SVGHasVisibleFill(*s, s->Fill, 1);
  const float d = stroke ? s->FStrokeWidth / 2 : 0;
  // The grown box is a cheap first test; the ellipse equation runs only for points inside it.
  bool hit = InRect(Grown(OuterRect, d), X, Y);
  if (hit && RX > 0.00001f && RY > 0.00001f) {
    auto inside = [&](float rx, float ry) {
      // Scaled by the radii, the ellipse becomes the unit circle. The radii tested above keep the
      // divisors from being zero.
      const double u = (X - CX) / rx, v = (Y - CY) / ry;
      return u * u + v * v <= 1;
    };
    if (fill) {
      hit = inside(RX + d, RY + d);
    } else if (stroke) {
      hit = inside(RX + d, RY + d);
      // Without a fill the inside is cut out. A radius of 20 with a stroke of 6 hits from 17 to 23
      // off the centre. Where a radius does not exceed half the stroke there is no hole, and the
      // centre hits as well.
      if (hit && RX > 0.00001f + d && RY > 0.00001f + d) hit = !inside(RX - d, RY - d);
    } else {
      hit = false;
    }
  }
  return hit;
}

// ---- Line -------------------------------------------------------------------------------------

void TSVGLineElement::CalcSVGBoxes() {
  TSVGElementStyle* s = SVG();
  if (!s) return;
  X1 = AttrLen(u"x1", true), Y1 = AttrLen(u"y1", false);
  X2 = AttrLen(u"x2", true), Y2 = AttrLen(u"y2", false);
  // The ends may come in either order, so the box is sorted. The stroke width is not part of it.
  OuterRect = rtl::TRectF(std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
}

void TSVGLineElement::DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  Flags.Include(efCompletelyDrawn);
  if (THtPen* N = GetStrokePen(Ctx.C, P)) Ctx.C.DrawLine(N, X1, Y1, X2, Y2);
}

bool TSVGLineElement::ContainsPoint(float X, float Y) {
  TSVGElementStyle* s = SVG();
  if (!s || !Displayed()) return false;
  UntransformPoint(X, Y);
  // At least 4 units, so that a thin line can still be hit.
  const float T = std::max(4.0f, SVGHasVisibleStroke(*s, s->Stroke, 1) ? s->FStrokeWidth : 0.0f);
  rtl::TRectF R = OuterRect;
  // Taken before the box is widened: it tells a slanting line, which needs the distance test, from
  // a nearly level or upright one, for which the widened box is enough.
  const bool wide = R.Width() > T, high = R.Height() > T;
  // A level line has height 0 and reaches 4 after two steps. The count is capped because a float
  // beyond about 16.7 million no longer changes when 1 is added, and the loop would not end.
  for (int32_t k = 0; k < 1000000 && R.Width() < T; ++k) R.Left -= 1, R.Right += 1;
  for (int32_t k = 0; k < 1000000 && R.Height() < T; ++k) R.Top -= 1, R.Bottom += 1;
  if (!(X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom)) return false;
  if (wide && high) {
    const double dx = double(X2) - X1, dy = double(Y2) - Y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return true;
    // The cross product over the length is the distance to the line. For (0,0) to (30,40) the
    // point (18,20) gives 120 / 50 = 2.4 and hits with T = 4; (20,20) gives exactly 4 and misses.
    const double dist = std::fabs(dy * (X - X1) - dx * (Y - Y1)) / len;
    return dist < T;
  }
  return true;
}

// ---- Path, polyline, polygon ------------------------------------------------------------------

TSVGPathElement::~TSVGPathElement() = default;

void TSVGPathElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"d" || Param == u"points") {
    // New data makes the parsed path and the remembered hit stale. The path is built again when
    // next needed.
    BasePath.reset();
    HasLastHit = false;
  }
}

namespace {
// The data cut before the command in which the number MaxSVGPathNumbers + 1 would stand.
String CutPathData(String D) {
  size_t numbers = 0, lastCommand = 0;
  bool inNumber = false;
  for (size_t i = 0; i < D.size(); ++i) {
    Char c = D[i];
    const bool digit = (c >= u'0' && c <= u'9') || c == u'.';
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
      // An exponent is no command, but it does end the number, so 1e5 counts as two.
      if (c != u'e' && c != u'E') lastCommand = i;
      inNumber = false;
    } else if (digit) {
      if (!inNumber && ++numbers > MaxSVGPathNumbers) {
        // Cutting at the command keeps its arguments whole. If the limit were 4, "M1 2L3 4L5 6"
        // would become "M1 2L3 4". When the first command alone exceeds the limit, nothing
        // remains.
        D.resize(lastCommand);
        return D;
      }
      inNumber = true;
    } else {
      inNumber = false;
    }
  }
  return D;
}
}  // namespace

void TSVGPathElement::ParsePath(String Data) {
  BasePath = std::make_unique<THtCustomPath>();
  TSVGElementStyle* s = SVG();
  const THtFillRule rule = s ? s->FillRule : frNonZero;
  BasePath->SetFillModeWinding(rule != frEvenOdd);
  try {
    // Long path data is moved along, never copied.
    BasePath->Parse(CutPathData(std::move(Data)));
  } catch (const rtl::Exception&) {
    // Path data up to its first error draws, as far as it was read.
  }
  // Recorded before CalcSVGBoxes runs, which calls BuildPath when there is no path or the rule
  // differs; with both set, the two do not call each other endlessly.
  ParsedFillRule = rule;
  IsRect = BasePath->IsRect();
  CalcSVGBoxes();
}

void TSVGPathElement::BuildPath() { ParsePath(GetAttribute(u"d")); }

void TSVGPolyLineElement::BuildPath() {
  String pts = GetAttribute(u"points");
  if (pts.empty()) {
    // An empty path rather than none, so that the next use does not build it again.
    BasePath = std::make_unique<THtCustomPath>();
    IsRect = false;
    OuterRect = rtl::TRectF();
    return;
  }
  // In path data, further pairs after a move are lines: "0,0 10,0 10,10" becomes "M0,0 10,0
  // 10,10", and the "z" closes a polygon.
  ParsePath(rtl::SameText(FTag, u"polygon") ? u"M" + pts + u"z" : u"M" + pts);
}

void TSVGPathElement::CalcSVGBoxes() {
  if (!BasePath) {
    BuildPath();
    return;
  }
  TSVGElementStyle* s = SVG();
  // Styling can change the fill rule after the path was parsed. BuildPath then parses again, and
  // ParsePath comes back here for the bounds.
  if (s && s->FillRule != ParsedFillRule) {
    BuildPath();
    return;
  }
  rtl::TRectF R;
  BasePath->GetBounds(R, nullptr);
  const float sw = s ? s->FStrokeWidth / 2 : 0;
  // Includes half the stroke width: a path from 0 to 10 with a stroke of 4 gives -2 to 12. The
  // view test and the hit test rely on this margin.
  OuterRect = Grown(R, sw);
}

void TSVGPathElement::DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  if (!BasePath) BuildPath();
  if (!BasePath || BasePath->Empty()) return;
  TSVGElementStyle* s = SVG();
  if (!s) return;
  THtCanvas& C = Ctx.C;
  if (!SVGInView(C, OuterRect)) return;
  const bool crisp = s->ShapeRendering == srCrispEdges;
  // Smoothing is switched on again at the end, so no return may come in between, or later shapes
  // would be drawn without it.
  if (crisp) C.SetSmoothingMode(false);
  BasePath->SetFillModeWinding(s->FillRule != frEvenOdd);
  rtl::TRectF B;
  BasePath->GetBounds(B, nullptr);
  if (THtBrush* Br = GetFillBrush(C, P, OuterRect)) {
    // The brush may have been kept from an earlier draw, so a gradient is given the current box
    // each time.
    if (Br->Kind == hbGradient) Br->FillRect = OuterRect;
    // Fills the path's own bounds B; OuterRect would spread the fill over the stroke's margin.
    if (IsRect) C.FillRectangle(Br, B);
    else C.FillPath(Br, BasePath.get());
  }
  if (THtPen* N = GetStrokePen(C, P)) C.DrawPath(N, BasePath.get());
  if (crisp) C.SetSmoothingMode(true);
}

void TSVGPathElement::AddToPath(THtPath& P, TSVGDrawContext&) {
  if (!BasePath) BuildPath();
  if (BasePath && !BasePath->Empty()) P.AddPath(BasePath.get());
}

void TSVGPathElement::GetStats(TSVGStats& Stats) {
  ++Stats.Elements;
  if (rtl::SameText(FTag, u"path")) ++Stats.Paths;
  else ++Stats.Polylines;
  std::unique_ptr<THtCustomPath> tmp;
  const THtCustomPath* p = BasePath.get();
  // A path not built yet is parsed into a temporary, so counting leaves the element's geometry as
  // it is.
  if (!p) {
    tmp = std::make_unique<THtCustomPath>();
    try {
      tmp->Parse(CutPathData(rtl::SameText(FTag, u"path") ? GetAttribute(u"d") : u"M" + GetAttribute(u"points")));
    } catch (const rtl::Exception&) {
    }
    p = tmp.get();
  }
  for (int32_t i = 0; i < p->Count(); ++i) {
    const THtPathRec& r = p->Recs(i);
    // A record without a point list still counts as one point.
    Stats.Points += std::max<int32_t>(1, int32_t(r.Points.size()));
  }
}

bool TSVGPathElement::ContainsPoint(float X, float Y) {
  // The last answer is reused for a point that rounds to the same whole coordinates: 10.2 and 10.4
  // both count as 10. The comparison uses the point as passed in, so it is stored before
  // UntransformPoint changes it.
  if (HasLastHit && std::nearbyint(X) == std::nearbyint(LastHitX) && std::nearbyint(Y) == std::nearbyint(LastHitY))
    return LastHit;
  TSVGElementStyle* s = SVG();
  if (!s || !Displayed()) return false;
  LastHitX = X, LastHitY = Y;
  HasLastHit = true;
  UntransformPoint(X, Y);
  if (!BasePath) BuildPath();
  LastHit = false;
  if (BasePath && X >= OuterRect.Left && X <= OuterRect.Right && Y >= OuterRect.Top && Y <= OuterRect.Bottom) {
    // The outline test reaches T / 2 to each side: 1 unit at the least, 3 for a stroke of 6.
    const float T = std::max(2.0f, SVGHasVisibleStroke(*s, s->Stroke, 1) ? s->FStrokeWidth : 0.0f);
    if (SVGHasVisibleFill(*s, s->Fill, 1))
      LastHit = BasePath->ContainsPoint(X, Y) || PointOnOutline(*BasePath, X, Y, T);
    else
      LastHit = PointOnOutline(*BasePath, X, Y, T);
  }
  return LastHit;
}

}  // namespace qv
