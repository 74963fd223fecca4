// The document's element event queue: elements queue named events as pointer actions raise
// them, and the document runs them after each action through its script adapter; the drag-over
// events of a dragged element; the end of animations; and the repair of every reference the
// document holds when an element is freed.
#include <algorithm>

#include "css/css_transforms.h"
#include "layout/animations.h"
#include "layout/document.h"
#include "layout/script_adapter.h"
#include "markup/node_list.h"

namespace qv {

// ---- Element side -------------------------------------------------------------------------

void TElement::RunEvent(const String& AEvent, TShiftState Shift) {
  if (Document) Document->AddElementEvent(this, AEvent, Shift);
}

TObject* TElement::FindEventListener(const String& AEvent) const {
  for (const auto& l : EventListeners())
    if (l.first == AEvent) return l.second;
  return nullptr;
}

void TElement::RunImmediateEvent(const String& AEvent) {
  THtDocument* doc = Document;
  if (!doc || doc->Event.Stopped) return;
  THtScriptAdapter* a = doc->GetScriptAdapter();
  if (!a) return;
  TElementWatch self(doc, this);
  String script = GetAttribute(u"on" + AEvent);
  if (!script.empty()) a->Run(this, AEvent, script);
  if (!self.Get() || doc->GetScriptAdapter() != a) return;
  if (TObject* f = FindEventListener(AEvent)) a->RunFunction(this, f, rtl::Variant());
}

// ---- Watches ------------------------------------------------------------------------------

TElementWatch::TElementWatch(THtDocument* ADoc, TElement* E) : FDoc(ADoc), FE(E) {
  if (FDoc) FDoc->FWatches.push_back(this);
}

TElementWatch::~TElementWatch() {
  if (!FDoc) return;
  auto& w = FDoc->FWatches;
  // Watches live on the stack: the last one made is nearly always the one going.
  for (size_t i = w.size(); i-- > 0;)
    if (w[i] == this) {
      w.erase(w.begin() + std::ptrdiff_t(i));
      break;
    }
}

// ---- Document side ------------------------------------------------------------------------

THtScriptAdapter* THtDocument::GetScriptAdapter() {
  if (!FScriptAdapter) {
    if (CHtScriptAdapter cls = ScriptAdapterClass()) {
      FOwnedAdapter.reset(cls->Create());
      FScriptAdapter = FOwnedAdapter.get();
      OwnsScriptAdapter = FScriptAdapter != nullptr;
    }
  }
  return FScriptAdapter;
}

void THtDocument::SetScriptAdapter(THtScriptAdapter* Value) {
  // An owned adapter that is running handlers stays alive until the dispatch lets it go.
  FOwnedAdapter.reset();
  OwnsScriptAdapter = false;
  FScriptAdapter = Value;
}

void THtDocument::AddElementEvent(TElement* Element, const String& AEvent, TShiftState Shift) {
  if (!Element) return;
  std::lock_guard<std::mutex> lock(EventLock);
  auto& q = PendingEvents;
  if (q.size() >= MaxPendingEvents) {
    // Room for the new record and some more, so that a flood costs one pass now and then: the
    // oldest "mousemove" records go first, then, only as far as needed, the oldest of all.
    size_t drop = q.size() - MaxPendingEvents + 1 + MaxPendingEvents / 16, dropped = 0;
    auto keep = std::remove_if(q.begin(), q.end(), [&](const THtElementEvent& r) {
      if (dropped < drop && r.Event == u"mousemove") {
        ++dropped;
        return true;
      }
      return false;
    });
    q.erase(keep, q.end());
    if (q.size() >= MaxPendingEvents) q.erase(q.begin(), q.begin() + std::ptrdiff_t(q.size() - MaxPendingEvents + 1));
  }
  q.push_back(THtElementEvent{Element, Event.Target, AEvent, Shift});
}

void THtDocument::ClearElementsEvents() {
  std::lock_guard<std::mutex> lock(EventLock);
  PendingEvents.clear();
}

namespace {
// A "disabled" attribute counts as set unless its value is "false".
bool IsDisabled(TElement* E) {
  if (!E->HasAttribute(u"disabled")) return false;
  return !rtl::SameText(E->GetAttribute(u"disabled"), u"false");
}
}  // namespace

void THtDocument::DispatchElementEvents() {
  THtScriptAdapter* a = GetScriptAdapter();
  if (!a || DispatchingEvents) return;
  {
    std::lock_guard<std::mutex> lock(EventLock);
    if (PendingEvents.empty()) return;
    ProcessingEvents.swap(PendingEvents);
    PendingEvents.clear();
  }
  DispatchingEvents = true;
  // The adapter a handler replaces stays alive until the loop is done with it.
  std::shared_ptr<THtScriptAdapter> keep = FOwnedAdapter;
  struct TDone {
    THtDocument* D;
    ~TDone() {
      D->ProcessingEvents.clear();
      D->DispatchingEvents = false;
    }
  } done{this};
  // Handlers may free elements: the records are read afresh after every call, since freeing an
  // element clears it from them.
  for (size_t i = 0; i < ProcessingEvents.size() && !Event.Stopped; ++i) {
    TElement* e = ProcessingEvents[i].E;
    if (!e) continue;
    const String name = ProcessingEvents[i].Event;
    const TShiftState shift = ProcessingEvents[i].Shift;
    if (name == u"click" && rtl::SameText(e->FTag, u"a")) Event.StopPropagation();
    if (IsDisabled(e)) continue;
    Event.Button = shift.Contains(ssLeft) ? 1 : shift.Contains(ssRight) ? 3 : shift.Contains(ssMiddle) ? 2 : 0;
    Event.Shift = shift;
    Event.Target = ProcessingEvents[i].Target;
    String script = e->GetAttribute(u"on" + name);
    if (!script.empty()) a->Run(e, name, script);
    if (!(e = ProcessingEvents[i].E)) continue;
    if (TObject* f = e->FindEventListener(name)) a->RunFunction(e, f, rtl::Variant());
    if (!(e = ProcessingEvents[i].E)) continue;
    if ((name == u"click" || name == u"dblclick") && OnClick) OnClick(e);
  }
}

void THtDocument::AnimationEnded(TAbstractAnimation* A) {
  if (!A) return;
  if (OnAnimationEnd) OnAnimationEnd(this, A);
  // A handler may have freed the element: the document then cleared it in A.
  if (A->Element) A->Element->RunEvent(u"transitionend", TShiftState());
  if (A->Transition) A->Transition->Running = false;
}

void THtDocument::ElementDestroyed(TElement* E) {
  ElementAnimationsDestroyed(E);
  if (!FTakenOutOwners.empty())
    FTakenOutOwners.erase(std::remove(FTakenOutOwners.begin(), FTakenOutOwners.end(), E), FTakenOutOwners.end());
  auto forget = [E](TElement*& R) {
    if (R == E) R = nullptr;
  };
  forget(BodyElement);
  forget(HoverElement);
  forget(ActiveElement);
  forget(ActiveTable);
  forget(Event.Target);
  if (DragElement == E) {
    DragElement = nullptr;
    DragX = DragY = 0;
  }
  if (SizingElement == E) {
    SizingElement = nullptr;
    SizingPoint = spNone;
    SizingWidth = SizingHeight = 0;
  }
  for (TElementWatch* w : FWatches)
    if (w->Get() == E) w->Set(nullptr);
  auto clearRecords = [E](std::vector<THtElementEvent>& Q) {
    for (THtElementEvent& r : Q) {
      if (r.E == E) r.E = nullptr;
      if (r.Target == E) r.Target = nullptr;
    }
  };
  clearRecords(ProcessingEvents);
  {
    std::lock_guard<std::mutex> lock(EventLock);
    clearRecords(PendingEvents);
  }
  DropTargets.erase(std::remove(DropTargets.begin(), DropTargets.end(), E), DropTargets.end());
  FDeferredRemovals.erase(std::remove(FDeferredRemovals.begin(), FDeferredRemovals.end(), E),
                          FDeferredRemovals.end());
  if (OnElementDeleted) OnElementDeleted(E);
}

void THtDocument::RunDeferredRemovals() {
  while (!FDeferredRemovals.empty()) {
    TElement* e = FDeferredRemovals.back();
    FDeferredRemovals.pop_back();
    if (TElement* p = e->GetParent()) {
      p->DeleteChild(e);
      NeedRecalc = true;
    }
  }
}

void THtDocument::Repaint() {
  if (OnRepaint)
    OnRepaint(this);
  else if (Control)
    Control->Repaint();
}

void THtDocument::DoOnClick(TElement* Sender, TShiftState Shift) {
  if (!Sender) return;
  Sender->RunEvent(u"click", Shift);
  if (Shift.Contains(ssDouble)) Sender->RunEvent(u"dblclick", Shift);
}

void THtDocument::DoElementEnter(TElement* Sender) {
  TElementWatch w(this, Sender);
  if (OnElementEnter) OnElementEnter(Sender);
  if (w.Get()) Sender->RunEvent(u"mouseover", TShiftState());
}

void THtDocument::DoElementExit(TElement* Sender) {
  TElementWatch w(this, Sender);
  if (OnElementExit) OnElementExit(Sender);
  if (w.Get()) Sender->RunEvent(u"mouseout", TShiftState());
}

}  // namespace qv
