/*
 * Resolves SVG references into brushes and draws the elements that bring in other content: reused
 * shapes, pictures and embedded HTML. Ids are looked up from the outermost svg above the asking
 * element, so an element outside an svg finds nothing there. A use element keeps its resolved
 * target and draws it with its own offset and paint, while the chain in the context stops
 * references that lead back to themselves. A picture is loaded when it is first drawn, marked or
 * used as a fill, and its box is then worked out from the attributes and the picture's size.
 * Foreign HTML becomes a document of its own, painted through the same canvas.
 */
#include "elements/svg_paint_servers.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "elements/svg_root.h"
#include "foundation/geometry_colour.h"
#include "foundation/url_routines.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "markup/attributes.h"
#include "rtl/base64.h"
#include "rtl/codepage.h"
#include "rtl/length_limits.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TSVGUseElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGImageElement, TSVGBaseElement)
QV_DEFINE_NODE_CLASS(TSVGForeignObject, TElement)

namespace {

bool Near(float a, float b) { return std::fabs(a - b) <= 0.0001f; }

// Whether the attribute text carries a unit of length (not a percentage, not a bare number).
bool HasLengthUnit(const String& V) {
  // Only the last character that is not a space decides: "10px" and "2em " have a unit, "50%" and
  // "0.5" do not.
  String t = V;
  while (!t.empty() && t.back() == u' ') t.pop_back();
  return !t.empty() && ((t.back() >= u'a' && t.back() <= u'z') || (t.back() >= u'A' && t.back() <= u'Z'));
}

TElement* FindInSubtree(TElement* Root, const String& Id) {
  if (!Root || Id.empty()) return nullptr;
  // An explicit stack keeps deep trees off the call stack. Children are pushed last to first, so
  // they are visited in document order and the first match wins; Root itself never matches.
  std::vector<TElement*> stack{Root};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (!e->IsText() && e != Root && e->GetAttribute(u"id") == Id) return e;
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  return nullptr;
}
}  // namespace

TSVGElement* OutermostSVG(const TElement* E) {
  // The walk goes on past the first svg found, so with nested ones the topmost wins. It starts at
  // the parent: E itself is not considered.
  TSVGElement* outer = nullptr;
  int32_t guard = 0;
  for (TElement* p = E ? E->GetParent() : nullptr; p && guard <= MaxElementDepth + 1; p = p->GetParent(), ++guard)
    if (auto* s = AsSVGRoot(p)) outer = s;
  return outer;
}

TElement* FindSVGReference(const TElement* E, const String& Id) {
  // Id must come without its leading '#'.
  if (Id.empty()) return nullptr;
  if (TSVGElement* s = OutermostSVG(E))
    if (TElement* r = s->FindById(Id)) return r;
  return nullptr;
}

TSVGClipPathElement* ResolveClipPath(TSVGBaseElement& E, TSVGDrawContext&) {
  // An id that names some other kind of element gives null, just like a missing one.
  return dynamic_cast<TSVGClipPathElement*>(FindSVGReference(&E, E.ClipId));
}

TSVGForeignObject* AsForeignObject(THtNode* E) { return dynamic_cast<TSVGForeignObject*>(E); }

// ---- Gradients --------------------------------------------------------------------------------

void GradientStops(TElement& Gradient, float Extent, float FillOpacity, TSingleArray& Positions,
                   TCardinalArray& Colors) {
  // The two lists grow in step, so Positions[i] belongs to Colors[i]. Without stops both stay
  // empty, which CreatePaintServerBrush takes as no paint.
  Positions.clear();
  Colors.clear();
  float last = 0;
  for (int32_t i = 0; i < Gradient.ChildCount(); ++i) {
    TElement* st = Gradient.GetChild(i);
    if (!st || st->IsText() || !rtl::SameText(st->FTag, u"stop")) continue;
    TSVGElementStyle* s = SVGStyle(st);
    uint32_t col = 0xFF000000u;  // stop-color's initial value
    float sop = 1;
    float pos = 0;
    if (s) {
      // A stop without a style keeps the defaults: opaque black at position 0. NoColor becomes 0,
      // fully transparent.
      if (s->HasProp(cspStopColor)) col = s->StopColor == NoColor ? 0 : s->StopColor;
      sop = std::clamp(rtl::FiniteOr(s->StopOpacity, 0.0f), 0.0f, 1.0f);
      const String text = st->GetAttribute(u"offset");
      if (!text.empty()) {
        // The raw text only tells a length from a bare number. "25%" gives 0.25, "20px" with an
        // Extent of 80 gives 0.25, and a bare 0.25 stays as it is.
        TMeasure m = s->StopOffset();
        if (m.FMUnit == muPercent) pos = m.FValue / 100;
        else if (HasLengthUnit(text)) pos = Extent > 0 ? rtl::FiniteOr(m.Px(), 0.0f) / Extent : 0;
        else pos = m.FValue;
      }
    }
    pos = std::clamp(rtl::FiniteOr(pos, 0.0f), 0.0f, 1.0f);
    // Offsets never go back: a smaller one stands at the one before it.
    pos = std::max(pos, last);
    // Offsets 0.5, 0.2, 0.9 come out as 0.5, 0.5, 0.9.
    last = pos;
    Positions.push_back(pos);
    // The opacities multiply: a stop at 0.5 in a fill at 0.5 is drawn at 0.25.
    Colors.push_back(ApplyOpacity(col, std::clamp(sop * FillOpacity, 0.0f, 1.0f)));
    if (Positions.size() >= 4096) break;
  }
}

THtBrush* CreatePaintServerBrush(TSVGBaseElement& E, const rtl::TRectF& R, const String& FillUrl, THtCanvas& C) {
  // Null means there is no brush to paint with: no svg above, an unknown id, a picture that did
  // not load, another kind of element, an unsound transform or no stops.
  if (!OutermostSVG(&E)) return nullptr;
  String id = FillUrl.size() > 1 && FillUrl[0] == u'#' ? FillUrl.substr(1) : FillUrl;
  TElement* G = FindSVGReference(&E, id);
  if (!G) return nullptr;
  const rtl::TRectF& B = E.OuterRect;
  // A picture fill: a pattern holding an image.
  for (int32_t i = 0; i < G->ChildCount(); ++i)
    if (auto* img = dynamic_cast<TSVGImageElement*>(G->GetChild(i))) {
      // The first image child decides. If its picture cannot be loaded, the fill fails and no
      // gradient is tried.
      img->LoadSVGImage(&C);
      if (!img->HI) return nullptr;
      THtBrush* Br = C.BrushClass()->Create(0);
      Br->Kind = hbImage;
      // A plain pointer: the image element goes on owning the picture, and its ParseAttribute
      // resets HI when the address changes.
      Br->Image = img->HI.get();
      return Br;
    }
  const bool radial = rtl::SameText(G->FTag, u"radialgradient");
  if (!radial && !rtl::SameText(G->FTag, u"lineargradient")) return nullptr;
  const bool userSpace = G->GetAttribute(u"gradientUnits") == u"userSpaceOnUse" ||
                         G->GetAttribute(u"gradientunits") == u"userSpaceOnUse";
  THtMatrixData T = THtMatrixData::Identity();
  String tt = G->GetAttribute(u"gradienttransform");
  if (!tt.empty()) T = ParseSVGTransform(tt);
  if (!SoundMatrix(T)) return nullptr;

  // Stops: those of the gradient that href names, else the gradient's own.
  TElement* stopsOf = G;
  String href = G->GetAttribute(u"xlink:href") + G->GetAttribute(u"href");
  if (href.size() > 1) {
    String hid = href.substr(1);
    TElement* other = FindSVGReference(&E, hid);
    // Stops may also live outside this svg, so the whole document is searched next. Only the stops
    // come from the other gradient; geometry, units and transform remain those of G.
    if (!other && E.Document) other = FindInSubtree(E.Document, hid);
    if (other) stopsOf = other;
  }
  const float fillOpacity = E.SVG() ? E.SVG()->FillOpacity() : 1.0f;
  auto length = [&](const char16_t* Name, float PercentBase, float& V) {
    String t = G->GetAttribute(Name);
    // V is left untouched when the attribute is absent, so the caller's default stands, and the
    // false result lets fx and fy fall back to cx and cy.
    if (t.empty()) return false;
    TMeasure m;
    m.Init(E.FStyle.get());
    m.Parse(t);
    V = m.FMUnit == muPercent ? rtl::FiniteOr(m.FValue, 0.0f) / 100 * PercentBase : rtl::FiniteOr(m.Px(), 0.0f);
    return true;
  };

  THtBrush* Br = nullptr;
  TSingleArray pos;
  TCardinalArray cols;
  if (radial) {
    float cx = 0, cy = 0, r = 0, fx, fy;
    length(u"cx", B.Width(), cx);
    length(u"cy", B.Height(), cy);
    length(u"r", std::max(B.Width(), B.Height()), r);
    if (!length(u"fx", B.Width(), fx)) fx = cx;
    if (!length(u"fy", B.Height(), fy)) fy = cy;
    if (!userSpace) {
      cx += B.Left, fx += B.Left;
      cy += B.Top, fy += B.Top;
    }
    // The transform is applied to the geometry here: the centre and focus move, the radius
    // scales by the transform's area factor.
    if (T.Flags != mfIdentity) {
      // In box units the transform works around the box's top left corner: the corner is
      // subtracted before it and added after it.
      TPointF o = userSpace ? TPointF(0, 0) : TPointF(B.Left, B.Top);
      auto map = [&](float& x, float& y) {
        TPointF p = T.TransformPoint(TPointF(x - o.X, y - o.Y));
        x = p.X + o.X, y = p.Y + o.Y;
      };
      map(cx, cy);
      map(fx, fy);
      // The root of the determinant: scaling by 2 across and 8 down gives 16, so a radius of 10
      // becomes 40. The circle stays a circle.
      r *= std::sqrt(std::fabs(T.a11() * T.a22() - T.a12() * T.a21()));
    }
    // The matrix is the identity because T is already in the coordinates; passing T would apply it
    // twice.
    Br = C.BrushClass()->CreateRadialGradient(0, 0, cx, cy, fx, fy, r, THtMatrixData::Identity());
    GradientStops(*stopsOf, r, fillOpacity, pos, cols);
  } else {
    auto frac = [&](const char16_t* Name, float& V) {
      String t = G->GetAttribute(Name);
      if (t.empty()) return false;
      TMeasure m;
      m.Init(E.FStyle.get());
      m.Parse(t);
      V = m.FMUnit == muPercent ? rtl::FiniteOr(m.FValue, 0.0f) / 100 : rtl::FiniteOr(m.FValue, 0.0f);
      return true;
    };
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    frac(u"x1", x1);
    frac(u"y1", y1);
    frac(u"x2", x2);
    frac(u"y2", y2);
    TPointF p1(x1, y1), p2(x2, y2);
    float angle = 90;
    rtl::TRectF line(B.Left, B.Top, B.Right, B.Bottom);
    // Two points that coincide (none given, say): the line is the box's diagonal.
    if (!(Near(x1, x2) && Near(y1, y2))) {
      // The transform moves the end points of the line.
      if (T.Flags != mfIdentity) {
        // Must come before the box mapping: in box units the transform acts on fractions, so a
        // shift of 0.5 means half the box.
        p1 = T.TransformPoint(p1);
        p2 = T.TransformPoint(p2);
      }
      if (!userSpace) {
        // With Left 10 and a width of 200, a fraction of 0.5 lands at 110.
        p1 = TPointF(B.Left + p1.X * B.Width(), B.Top + p1.Y * B.Height());
        p2 = TPointF(B.Left + p2.X * B.Width(), B.Top + p2.Y * B.Height());
      }
      if (!Near(p1.Y, p2.Y))
        angle = float(std::atan2(double(p2.X) - p1.X, double(p1.Y) - p2.Y) * 180 / M_PI);
      else
        angle = p2.X <= p1.X ? 270.0f : 90.0f;
      line = rtl::TRectF(p1.X, p1.Y, p2.X, p2.Y);
    } else {
      p1 = TPointF(B.Left, B.Top);
      p2 = TPointF(B.Right, B.Bottom);
    }
    Br = C.BrushClass()->CreateGradient(line, 0, 0, angle, R);
    // Offsets given as lengths are measured against the longer side of the line's box: from (0,0)
    // to (30,40) that is 40.
    const float extent = std::max(std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
    GradientStops(*stopsOf, extent, fillOpacity, pos, cols);
  }
  if (!Br) return nullptr;
  if (pos.empty()) {
    // The brush is created before the stops are read, so it has to be freed here.
    delete Br;
    return nullptr;  // no stops: no paint
  }
  Br->SetGradientColors(pos, cols);
  return Br;
}

// ---- Use --------------------------------------------------------------------------------------

void TSVGUseElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  // Any prefix before ":href" counts. Dropping the cached target makes ResolveUseRef look it up
  // again.
  if (Param.size() > 5 && Param.compare(Param.size() - 5, 5, u":href") == 0) Ref = nullptr;
}

TSVGBaseElement* TSVGUseElement::ResolveUseRef() {
  // Only a successful lookup is cached, so a target that does not exist yet can still be found by
  // a later call. Ref is a plain pointer and does not keep the target alive.
  if (Ref) return Ref;
  THtAttributes* a = Attributes();
  if (!a) return nullptr;
  String id;
  for (int32_t i = 0; i < a->Count; ++i) {
    const String n = a->GetName(i);
    if (n.size() >= 5 && n.compare(n.size() - 5, 5, u":href") == 0) {
      id = a->GetValue(i);
      break;
    }
  }
  // The value needs '#' and at least one more character; the first character is cut off below.
  if (id.size() < 2) return nullptr;
  TSVGBaseElement* r = AsSVGBase(FindSVGReference(this, id.substr(1)));
  if (!r) return nullptr;
  // An ancestor of the use element (or the use element itself) would draw itself again.
  for (TElement* p = this; p; p = p->GetParent())
    if (p == r) return nullptr;
  Ref = r;
  return Ref;
}

void TSVGUseElement::DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  TSVGBaseElement* R = ResolveUseRef();
  // The chain catches loops that the ancestor test in ResolveUseRef cannot see, such as two use
  // elements that name each other.
  if (!R || Ctx.InChain(R) || !R->Displayed()) return;
  TSVGElementStyle* s = SVG();
  TSVGElementStyle* rs = R->SVG();
  if (!s || !rs) return;
  const float x = LenPx(s->X, true), y = LenPx(s->Y, false);
  const bool moved = !Near(x, 0) || !Near(y, 0);
  if (moved) {
    Ctx.C.SaveState();
    Ctx.C.TranslateTransform(x, y);
  }
  // The use element's fill and stroke paint the referenced element for this drawing only.
  const uint32_t oldFill = rs->Fill, oldStroke = rs->Stroke;
  // Replaced only where both elements set the property themselves.
  if (s->OwnProp(cspFill) && rs->OwnProp(cspFill)) rs->Fill = P.Fill;
  if (s->OwnProp(cspStroke) && rs->OwnProp(cspStroke)) rs->Stroke = P.Stroke;
  if (auto* sym = dynamic_cast<TSVGSymbolElement*>(R)) {
    // A symbol draws its content only here.
    if (Ctx.Take()) {
      // The children take their inherited paint from Ctx.Parent, so it is swapped for the symbol's
      // and put back afterwards. The opacity comes from the use element. While the symbol is in
      // the chain, a use inside it cannot draw it again.
      TSVGPaint parent = Ctx.Parent;
      TSVGPaint sp = sym->PaintFor(Ctx);
      sp.Opacity = P.Opacity;
      Ctx.Parent = sp;
      Ctx.Chain.push_back(sym);
      sym->DrawChildren(Ctx, sp);
      Ctx.Chain.pop_back();
      Ctx.Parent = parent;
    }
  } else {
    R->DrawSVG(Ctx);
  }
  // The style belongs to the target, which other use elements may draw as well, so the old colours
  // must return.
  rs->Fill = oldFill;
  rs->Stroke = oldStroke;
  if (moved) Ctx.C.RestoreState();
}

void TSVGUseElement::MarkShape(TSVGWalk& W, float Opacity) {
  TSVGBaseElement* R = ResolveUseRef();
  if (!R || W.InChain(R) || !R->Displayed() || !SVG() || !R->SVG()) return;
  // Takes the same branches as DrawShape, so that marking follows what gets drawn.
  if (auto* sym = dynamic_cast<TSVGSymbolElement*>(R)) {
    if (!W.Take()) return;
    W.Chain.push_back(sym);
    MarkSVGChildren(*sym, W, Opacity);
    W.Chain.pop_back();
  } else {
    R->MarkSVG(W, Opacity);
  }
}

void TSVGUseElement::AddToPath(THtPath& P, TSVGDrawContext& Ctx) {
  TSVGBaseElement* R = ResolveUseRef();
  if (!R || Ctx.InChain(R) || Ctx.Chain.size() >= size_t(MaxSVGDrawDepth) || !Ctx.Take()) return;
  // The use element itself goes into the chain here. If A names B and B names A, B finds A in the
  // chain and stops.
  Ctx.Chain.push_back(this);
  R->AddToPath(P, Ctx);
  Ctx.Chain.pop_back();
}

bool TSVGUseElement::ContainsPoint(float X, float Y) {
  // Reads the cached target without resolving it, so a use element that was never resolved
  // contains no point.
  TSVGBaseElement* R = Ref;
  TSVGElementStyle* s = SVG();
  if (!R || !s || !Displayed()) return false;
  UntransformPoint(X, Y);
  // The point moves opposite to the drawing: with x=100 and y=50, the point (110,60) is tested at
  // (10,10) in the target.
  X -= LenPx(s->X, true);
  Y -= LenPx(s->Y, false);
  return R->ContainsPoint(X, Y);
}

// ---- Image ------------------------------------------------------------------------------------

TSVGImageElement::~TSVGImageElement() = default;

void TSVGImageElement::ParseAttribute(const String& Param, const String& Value) {
  String old = Url;
  if (Param == u"src") {
    Url = Value;
  } else if (Param == u"xlink:href" || Param == u"href") {
    // A data address is kept as written because LoadSVGImage decodes the part after the comma
    // itself. Decoding twice would turn "%2541" into "A" instead of "%41".
    Url = Value.compare(0, 5, u"data:") == 0 ? Value : URLDecode(Value);
  }
  if (Url != old) {
    // Without clearing both, LoadSVGImage would return early and the old picture would stay.
    HI.reset();
    Tried = false;
    if (Document) Document->MarkNeedsLayout();
  }
  TSVGBaseElement::ParseAttribute(Param, Value);
}

void TSVGImageElement::LoadSVGImage(THtCanvas* C) {
  if (HI || Tried || Url.empty()) return;
  // One attempt per address. A failure also empties Url at the end, so setting the same address
  // again counts as a change and allows a new attempt.
  Tried = true;
  // Pictures embedded in the file. Addresses outside it are the document's to resolve; without
  // an image service they yield nothing, and the address is not asked again.
  // Pictures are decoded by the document's canvas class (the one that measures its text).
  const THtCanvasClass* cc = Document && Document->CanvasClass ? Document->CanvasClass : RefCanvasClass;
  const THtImageClass* cls = cc ? cc->ImageClass() : (C ? C->ImageClass() : nullptr);
  if (cls && Url.compare(0, 5, u"data:") == 0) {
    size_t comma = Url.find(u',');
    // Tested before decoding so that an oversized text costs no memory: base64 takes 4 characters
    // for 3 bytes. The exact size is checked again on the decoded bytes.
    if (comma != String::npos && Url.size() - comma <= MaxSVGImageBytes * 4 / 3 + 16) {
      const String head = Url.substr(5, comma - 5);
      TBytes bytes;
      if (head.find(u";base64") != String::npos) {
        bytes = rtl::DecodeBase64(StringView(Url).substr(comma + 1));
      } else {
        RawByteString u = rtl::UTF16ToUTF8(URLDecode(StringView(Url).substr(comma + 1)));
        bytes.assign(u.begin(), u.end());
      }
      if (!bytes.empty() && bytes.size() <= MaxSVGImageBytes) {
        std::unique_ptr<THtImage> img(cls->Create());
        try {
          img->LoadFromBytes(bytes, false);
          img->Prepare();
        } catch (const rtl::Exception&) {
          // A picture that cannot be decoded ends like an empty one; exceptions of other types
          // pass through.
          img.reset();
        }
        if (img && img->Width > 0 && img->Height > 0) HI = std::move(img);
      }
    }
  }
  if (!HI) Url.clear();
}

void TSVGImageElement::CalcSVGImageSize() {
  TSVGElementStyle* s = SVG();
  if (!s) return;
  float w = 0, h = 0;
  const bool ready = HI && HI->Width > 0 && HI->Height > 0;
  if (ready) w = float(HI->Width), h = float(HI->Height);
  TMeasure wm = s->Width(), hm = s->Height();
  const bool wSet = HasAttribute(u"width") || !wm.GetAuto(), hSet = HasAttribute(u"height") || !hm.GetAuto();
  if (wSet) {
    // A single given side sets the other by the picture's ratio: a 400x200 picture with only a
    // width of 100 gets a height of 50. With both given the picture is stretched, with neither it
    // keeps its own size.
    w = SizeLen(true);
    if (!hSet && ready) h = float(HI->Height) / float(HI->Width) * w;
  }
  if (hSet) {
    h = SizeLen(false);
    if (!wSet && ready) w = float(HI->Width) / float(HI->Height) * h;
  }
  ContentWidth = std::clamp(rtl::FiniteOr(w, 0.0f), 0.0f, 1.0e9f);
  ContentHeight = std::clamp(rtl::FiniteOr(h, 0.0f), 0.0f, 1.0e9f);
  const float x = LenPx(s->X, true), y = LenPx(s->Y, false);
  OuterRect = rtl::TRectF(x, y, x + ContentWidth, y + ContentHeight);
}

void TSVGImageElement::CalcSVGBoxes() { CalcSVGImageSize(); }

void TSVGImageElement::DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) {
  LoadSVGImage(&Ctx.C);
  // Must follow the loading, since the ratio and natural size come from the picture.
  CalcSVGImageSize();
  if (!HI || !(ContentWidth > 0) || !(ContentHeight > 0)) return;
  if (!SVGInView(Ctx.C, OuterRect)) return;
  Ctx.C.DrawImage(HI.get(), OuterRect, std::clamp(P.Opacity, 0.0f, 1.0f));
}

void TSVGImageElement::MarkShape(TSVGWalk&, float) {
  // No canvas is at hand here, so the image class can only come from the document's canvas class
  // or RefCanvasClass.
  LoadSVGImage(nullptr);
  CalcSVGImageSize();
}

bool TSVGImageElement::ContainsPoint(float X, float Y) {
  if (!Displayed()) return false;
  CalcSVGImageSize();
  UntransformPoint(X, Y);
  // The right and bottom edges are outside: with Left 10 and a width of 20, X=10 hits and X=30
  // does not, so adjoining pictures never both claim a point.
  return X >= OuterRect.Left && Y >= OuterRect.Top && X < OuterRect.Right && Y < OuterRect.Bottom;
}

// ---- Foreign HTML -----------------------------------------------------------------------------

TSVGForeignObject::TSVGForeignObject() = default;
TSVGForeignObject::~TSVGForeignObject() = default;

void TSVGForeignObject::DrawForeign(TSVGDrawContext& Ctx) {
  // Counts foreign documents painted inside one another on this thread. Each is painted without
  // Ctx, so the chain there cannot limit this depth.
  static thread_local int32_t nesting = 0;
  if (nesting >= MaxForeignNesting || !Ctx.Take() || !Ctx.Root) return;
  auto len = [&](const char16_t* Name, bool Horizontal) {
    String v = GetAttribute(Name);
    if (v.empty()) return 0.0f;
    TMeasure m;
    m.Init(nullptr);
    m.Parse(v);
    float base = Horizontal ? Ctx.Root->ViewportWidth : Ctx.Root->ViewportHeight;
    float r = m.FMUnit == muPercent ? m.FValue / 100 * base : m.Px();
    return std::isfinite(r) ? std::clamp(r, -1.0e6f, 1.0e6f) : 0.0f;
  };
  const float x = len(u"x", true), y = len(u"y", false), w = len(u"width", true), h = len(u"height", false);
  if (!(w > 0) || !(h > 0)) return;
  if (!Content) {
    // Built at the first drawing and reused by later ones. The zero margin puts the content right
    // at the rectangle's corner.
    Content = std::make_unique<THtDocument>();
    Content->CurrentFile = Document ? Document->CurrentFile : String();
    Content->Parse(u"<!doctype html><html><head><style>html,body{margin:0}</style></head><body>" + GetInnerHTML() +
                   u"</body></html>");
    // Layout takes whole pixels, so a width of 100.2 is laid out as 101; the clip below still cuts
    // at 100.2.
    Content->CalcSize(int32_t(std::ceil(w)), int32_t(std::ceil(h)));
  }
  ++nesting;
  Ctx.C.SaveState();
  // The clip is in outer coordinates and so must come before the translation; after it, the view
  // starts at (0,0).
  Ctx.C.IntersectClip(rtl::TRectF(x, y, x + w, y + h));
  Ctx.C.TranslateTransform(x, y);
  TPaintOptions O;
  O.View = rtl::TRectF(0, 0, w, h);
  O.Opacity = std::clamp(Ctx.Parent.Opacity, 0.0f, 1.0f);
  try {
    PaintDocument(*Content, Ctx.C, O);
  } catch (...) {
    // The canvas state and the counter must be undone before the error goes on; a counter left
    // raised would in time refuse all foreign content on this thread.
    Ctx.C.RestoreState();
    --nesting;
    throw;
  }
  Ctx.C.RestoreState();
  --nesting;
}

void TSVGForeignObject::ParseAttribute(const String& Param, const String& Value) {
  // The base is a plain element, not an SVG one, so the SVG attributes it needs are turned into
  // style declarations here, with x and y as left and top.
  TElement::ParseAttribute(Param, Value);
  if (Param == u"display" || Param == u"font-size" || Param == u"opacity" || Param == u"transform" ||
      Param == u"text-anchor")
    SetSVGDeclaration(*this, Param, Value);
  else if (Param == u"font-family")
    SetSVGFontFamily(*this, Value);
  else if (Param == u"x")
    SetSVGDeclaration(*this, u"left", Value);
  else if (Param == u"y")
    SetSVGDeclaration(*this, u"top", Value);
}

}  // namespace qv
