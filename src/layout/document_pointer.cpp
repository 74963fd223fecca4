// The document's pointer entry points: the host forwards moves, presses, releases and wheel
// steps in view-port pixels; the document finds the target, keeps the hover chain, extends the
// text selection, runs user sizing and dragging, queues and runs element events, sets the
// cursor and decides what to restyle, lay out and repaint.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "css/css_rules.h"
#include "css/css_style_getters.h"
#include "css/css_user_agent_sheet.h"
#include "layout/document.h"
#include "layout/element_pointer.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// The element whose style a hover change restyles: a text element's parent.
TElement* StyledOne(TElement* E) { return E && E->IsText() ? E->GetParent() : E; }

// Restyles E (a text element's parent) and its first following sibling that is no text.
void RestyleAround(THtDocument& Doc, TElement* E) {
  TElement* r = StyledOne(E);
  if (!r) return;
  TElementWatch w(&Doc, r);
  r->RecalcStyle();
  if (!w.Get()) return;
  for (TElement* n = r->Next(); n; n = n->Next())
    if (!n->IsText()) {
      n->RecalcStyle();
      break;
    }
}

// The user-agent sheet's rules on :hover, :active, :focus and :focus-within: the compounds that
// test the state of the element they style (a hover change of the chain restyles the elements
// that match one of them), and whether some rule tests it on another element (an ancestor or
// sibling left of a combinator), so that a change restyles more than the chain.
struct TUserAgentDynamicRules {
  std::vector<const TCSSSelector*> Subjects;
  bool Others = false;

  bool Styles(TElement* E) const {
    for (const TCSSSelector* s : Subjects)
      if (s->Test(E, s->PseudoClasses)) return true;
    return false;
  }
};

const TUserAgentDynamicRules& UserAgentDynamicRules() {
  static const TUserAgentDynamicRules rules = [] {
    TUserAgentDynamicRules r;
    TCSSPseudo dynamic;
    dynamic.Include(pcHover);
    dynamic.Include(pcActive);
    dynamic.Include(pcFocus);
    dynamic.Include(pcFocusWithin);
    auto tests = [&dynamic](const TCSSSelector* C) {
      if (C->PseudoClasses.Intersects(dynamic)) return true;
      for (const TCSSSelector* n : C->NotSelectors)
        for (const TCSSSelector* p = n; p; p = p->Prev)
          if (p->PseudoClasses.Intersects(dynamic)) return true;
      return false;
    };
    TCSSStyleSheet& ua = DefaultStyleSheet();
    for (int32_t i = 0; i < ua.SectionCount(); ++i) {
      const TCSSSection* section = ua.Sections(i);
      for (int32_t j = 0; j < section->Selectors.Count(); ++j) {
        const TCSSSelector* s = section->Selectors[j];
        if (tests(s)) r.Subjects.push_back(s);
        for (const TCSSSelector* p = s->Prev; p; p = p->Prev) r.Others = r.Others || tests(p);
      }
    }
    return r;
  }();
  return rules;
}

// Restyles what a hover change of the elements in Chain (entered or left, innermost first;
// Outer the outermost) can have changed. When no author or user sheet has a rule on a dynamic
// pseudo-class, only the user-agent sheet's rules on them can apply: the elements of the chain
// they style are restyled instead of the whole subtree of the outermost one, which on a long
// page meant restyling and laying out the page on every move.
void RestyleHoverChain(THtDocument& Doc, std::vector<std::unique_ptr<TElementWatch>>& Chain, TElement* Outer) {
  const TUserAgentDynamicRules& ua = UserAgentDynamicRules();
  if (Doc.DynamicPseudoRules || ua.Others) {
    RestyleAround(Doc, Outer);
    return;
  }
  for (auto& w : Chain) {
    TElement* e = w->Get();
    if (!e || e->IsText()) continue;
    if (ua.Styles(e)) e->RecalcStyle();
  }
}

// The element and character position of the selection end under a document point: a text run
// gives its element and the character boundary there; otherwise the nearest element.
void SelectionPointAt(THtDocument& Doc, TElement* Target, int32_t X, int32_t Y, TElement*& E, int32_t& Pos) {
  E = nullptr;
  Pos = 0;
  // Inside a picture that draws text, the selection ends in that text.
  for (TElement* a = Target; a; a = a->GetParent())
    if (a->IsReplacedElement() && a->ContentTextAt(float(X), float(Y), true, E, Pos)) return;
  if (Target) {
    THtLineBlock* run = nullptr;
    Target->GetLineBlockAt(float(X), float(Y), String(), String(), run, THtDrawInfo(), false);
    if (run && run->E && run->E->IsText()) {
      auto* t = static_cast<TTextElement*>(run->E);
      E = t;
      Pos = t->NearestSpace(float(X), float(Y), run);
      return;
    }
  }
  TElement* n = nullptr;
  int32_t p = 0;
  Doc.GetNearestElement(X, Y, n, p);
  if (Target && n && (rtl::SameText(n->FTag, u"html") || rtl::SameText(n->FTag, u"body"))) return;
  if (n && n->IsReplacedElement() && n->ContentTextAt(float(X), float(Y), true, E, Pos)) return;
  E = n;
  Pos = p;
}

}  // namespace

void THtDocument::OnMouseMove(int32_t X, int32_t Y, TShiftState State) {
  if (!Flags.Contains(efDrawn)) return;
  // 1. Pending style and layout first, so that the search sees the boxes as painted.
  if (Changed) RecalcStyles();
  if (FullRelayout || NeedsLayout()) {
    FullRelayout = false;
    Recalc();
  }
  // 2. A move without the left button ends sizing and dragging that were left running.
  if (!State.Contains(ssLeft)) {
    if (SizingElement) SizingElement->EndSizing();
    SizingElement = nullptr;
    SizingPoint = spNone;
    SizingWidth = SizingHeight = 0;
    if (TElement* d = DragElement) {
      d->Flags.Exclude(efDrag);
      d->Flags.Exclude(efDragMoved);
      if (d->FStyle) d->FStyle->FPosition = DragSavedPosition;
      DragX = DragY = 0;
      NeedRepaint = true;
    }
    DragElement = nullptr;
  }
  Cursor = X < 0 || Y < 0 ? fmx::crDefault : DefaultCursor;
  const rtl::TPoint page = ViewportToPage(*this, X, Y);
  Event.ClientX = X;
  Event.ClientY = Y;
  Event.PageX = page.X;
  Event.PageY = page.Y;
  Event.Stopped = false;
  Event.Target = nullptr;
  // 5. The selection end is looked up again below while the button extends it.
  const bool mayExtend = !State.Contains(ssTouch) || TouchMarkerTracking != tmNone;
  TElement* oldEnd = Selection ? Selection->EndElement() : nullptr;
  const int32_t oldEndPos = Selection ? Selection->EndPos : 0;
  const bool extend = Selection && mayExtend && EnableSelection && State.Contains(ssLeft) &&
                      Selection->StartElement() && !DragElement && !SizingElement;
  TElementWatch oldEndWatch(this, oldEnd);
  if (extend) Selection->SetEndElement(nullptr);

  if (DragElement) {
    DragElementTo(page.X, page.Y, State);
  } else if (SizingElement) {
    TElement* e = SizingElement;
    TElementWatch w(this, e);
    SizeElementTo(page.X, page.Y);
    if (!e->IsReplacedElement()) {
      Recalc();
      NeedRecalc = false;
    }
    e->RunImmediateEvent(u"resize");
    if (SizingPoint != spNone && SizingElement) Cursor = MapSizingCursor(SizingPoint);
    if (Control && Control->Cursor() != Cursor) Control->SetCursor(Cursor);
    Repaint();
    return;
  } else {
    MouseMove(page.X, page.Y, State, false, THtDrawInfo());
    TElementWatch target(this, Event.Target);
    // 9. Leaving: up from the old hover element until the new target's chain.
    TElement* lastLeft = nullptr;
    std::vector<std::unique_ptr<TElementWatch>> leftChain, enteredChain;
    if (HoverElement && HoverElement != Event.Target) {
      TElementWatch cur(this, HoverElement);
      while (TElement* e = cur.Get()) {
        TElement* t = target.Get();
        if (t && (e == t || t->HasAsParent(e))) break;
        TElementWatch up(this, e->GetParent());
        leftChain.push_back(std::make_unique<TElementWatch>(this, e));
        e->MouseLeave();
        lastLeft = e;
        cur.Set(up.Get());
      }
    }
    if (lastLeft && Changed) {
      TElementWatch w(this, lastLeft);
      if (w.Get()) RestyleHoverChain(*this, leftChain, lastLeft);
      Changed = false;
    }
    // 10. Entering: the target and its ancestors; the innermost cursor wins.
    TElement* lastEntered = nullptr;
    {
      TElementWatch cur(this, target.Get());
      bool cursorSet = false;
      while (TElement* e = cur.Get()) {
        TElementWatch up(this, e->GetParent());
        e->RunEvent(u"mousemove", State);
        if (e->FStyle && !e->FStyle->CurrentPC.Contains(pcHover)) {
          enteredChain.push_back(std::make_unique<TElementWatch>(this, e));
          e->MouseEnter();
          lastEntered = e;
        }
        if (!cursorSet && (e = cur.Get()) && e->FStyle) {
          TCSSCursor c = qv::Cursor(*e->FStyle);
          if (c != ecAuto) {
            cursorSet = true;
            if (Cursor == fmx::crDefault || Cursor == DefaultCursor) Cursor = MapCSSCursor(c);
          }
        }
        cur.Set(up.Get());
      }
    }
    if (lastEntered && Changed) {
      TElementWatch w(this, lastEntered);
      if (w.Get()) RestyleHoverChain(*this, enteredChain, lastEntered);
      Changed = false;
    }
    HoverElement = target.Get();
    // 11. The selection end under the pointer.
    if (extend && Selection) {
      TElement* e = nullptr;
      int32_t pos = 0;
      SelectionPointAt(*this, target.Get(), page.X, page.Y, e, pos);
      Selection->SetEndElement(e);
      Selection->EndPos = pos;
      if (e != oldEndWatch.Get() || pos != oldEndPos) NeedRepaint = true;
    }
  }
  // A drag leaves the selection as it was.
  if (extend && Selection && !Selection->EndElement() && oldEndWatch.Get()) {
    Selection->SetEndElement(oldEndWatch.Get());
    Selection->EndPos = oldEndPos;
  }
  // 12. The events the move raised.
  if (!SizingElement) Changed = false;
  DispatchElementEvents();
  RunDeferredRemovals();
  // 13. What the move and its handlers changed.
  if (!Changed) {
    if (FullRelayout || NeedsLayout()) {
      FullRelayout = false;
      Recalc();
    }
  } else {
    CalcStyle(&Styles);
    Changed = false;
    NeedRecalc = true;
    if (NeedFullRestyle) {
      NeedFullRestyle = false;
      RecalcStyles();
    }
    Recalc();
    NeedRepaint = true;
  }
  if (NeedRepaint) Repaint();
  // 14. The cursor of a handle being dragged, and the host's cursor.
  if (SizingElement && SizingPoint != spNone) Cursor = MapSizingCursor(SizingPoint);
  if (Control && Control->Cursor() != Cursor) Control->SetCursor(Cursor);
}

void THtDocument::OnMouseDown(int32_t X, int32_t Y, bool Down, TShiftState Shift) {
  Changed = false;
  bool ignore = false;
  if (Down) ActiveTable = nullptr;
  const TTouchMarkerTracking tracking = TouchMarkerTracking;
  const rtl::TPoint page = ViewportToPage(*this, X, Y);
  Event.ClientX = X;
  Event.ClientY = Y;
  Event.PageX = page.X;
  Event.PageY = page.Y;
  Event.Stopped = false;
  Event.Target = nullptr;
  TouchMarkerTracking = tmNone;
  auto offset = [](float v) {
    return int32_t(std::nearbyint(rtl::ClampLength(v)));
  };
  bool scrolled = false;
  if (Down) {
    PressOffsetX = offset(FDocOffsetX);
    PressOffsetY = offset(FDocOffsetY);
  } else {
    scrolled = std::abs(int64_t(offset(FDocOffsetX)) - PressOffsetX) > 5 ||
               std::abs(int64_t(offset(FDocOffsetY)) - PressOffsetY) > 5;
  }
  // 4. A touch on a selection marker takes that end.
  if (Down && Shift.Contains(ssLeft) && TouchEnabled && Selection) {
    bool left = false;
    if (Selection->AtPoint(page.X, page.Y, left)) {
      if (left != Selection->Inverted()) Selection->Invert();
      TouchMarkerTracking = left ? tmLeft : tmRight;
      return;
    }
  }
  if (Down && Shift.Contains(ssLeft) && !Shift.Contains(ssShift) && !Shift.Contains(ssTouch) && Selection)
    Selection->Clear();
  if (!Down) {
    if (TouchEnabled && Selection) {
      if (tracking != tmNone) {
        NeedRepaint = true;
      } else if (!scrolled && !Shift.Contains(ssDouble)) {
        THtLineBlock* run = nullptr;
        GetLineBlockAt(float(page.X), float(page.Y), String(), String(), run);
        if (!run || !run->E || !Selection->InSelection(run->E)) Selection->Clear();
      }
    }
    if (TElement* d = DragElement; d && d->Flags.Contains(efDragMoved)) {
      d->EndDrag(page.X, page.Y);
      if (!DropTargets.empty()) {
        std::vector<TElement*> left;
        left.swap(DropTargets);
        Event.Target = left.front();
        for (TElement* e : left) e->RunEvent(u"dragleave", Shift);
      }
      ignore = true;
    }
    DragElement = nullptr;
    if (TElement* s = SizingElement) {
      TElementWatch w(this, s);
      s->EndSizing();
      s->ApplyUserSize();
      if (w.Get() && OnElementResizeEnd) OnElementResizeEnd(s);
      if (w.Get()) s->RunImmediateEvent(u"resizeend");
      SizingElement = nullptr;
      SizingPoint = spNone;
      SizingWidth = SizingHeight = 0;
      NeedRecalc = true;
      NeedRepaint = true;
    }
  }
  // 7. The target: a press finds it by a move; a release goes to the element pressed.
  if (Down) {
    OnMouseMove(X, Y, Shift);
    Event.PageX = page.X;
    Event.PageY = page.Y;
    ActiveElement = Event.Target;
    if (TElement* s = SizingElement) s->DoMouseDown(page.X, page.Y, true, ignore, Shift);
  } else {
    Event.Target = ActiveElement;
    ActiveElement = nullptr;
  }
  // 8. The target and each of its ancestors; handlers may free any of them.
  {
    TElementWatch cur(this, Event.Target);
    while (TElement* e = cur.Get()) {
      TElementWatch up(this, e->GetParent());
      e->DoMouseDown(page.X, page.Y, Down, ignore, Shift);
      cur.Set(up.Get());
    }
  }
  DispatchElementEvents();
  RunDeferredRemovals();
  // 9. A press starts a selection where nothing is sized or dragged.
  if (Down && Shift.Contains(ssLeft) && Selection && !Selection->StartElement() && EnableSelection &&
      !SizingElement && !DragElement) {
    TElement* e = nullptr;
    int32_t pos = 0;
    THtLineBlock* run = nullptr;
    GetLineBlockAt(float(page.X), float(page.Y), String(), String(), run);
    if (run && run->E && run->E->IsText()) {
      e = run->E;
      pos = static_cast<TTextElement*>(e)->NearestSpace(float(page.X), float(page.Y), run);
    } else if (!(run && run->E && run->E->ContentTextAt(float(page.X), float(page.Y), false, e, pos))) {
      GetNearestElement(page.X, page.Y, e, pos);
    }
    if (e) {
      Selection->SetStartElement(e);
      Selection->StartPos = pos;
    }
  }
  if (!Down) FreeAspectSizing = false;
  // A press that started sizing shows the handle's cursor at once.
  if (SizingElement && SizingPoint != spNone) Cursor = MapSizingCursor(SizingPoint);
  if (Control && Control->Cursor() != Cursor) Control->SetCursor(Cursor);
  if (Changed) {
    CalcStyle(&Styles);
    Changed = false;
    NeedRecalc = true;
    Recalc();
    Repaint();
  } else if (NeedRepaint) {
    Repaint();
  }
}

void THtDocument::OnMouseWheel(TShiftState Shift, int32_t WheelDelta, rtl::TPoint MousePos) {
  const float scale = SceneScale > 0 && std::isfinite(SceneScale) ? SceneScale : 1;
  auto page = [](double v) { return std::isfinite(v) ? int32_t(std::clamp(std::trunc(v), -double(rtl::kMaxLength), double(rtl::kMaxLength))) : 0; };
  Event.PageX = page(double(MousePos.X) / scale - FDocOffsetX);
  Event.PageY = page(double(MousePos.Y) / scale - FDocOffsetY);
  Event.Stopped = false;
  MouseWheel(Shift, WheelDelta, rtl::TPoint(Event.PageX, Event.PageY));
  DispatchElementEvents();
  RunDeferredRemovals();
  if (NeedRepaint) Repaint();
}

}  // namespace qv
