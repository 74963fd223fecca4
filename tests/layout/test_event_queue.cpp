// The element event queue and the script adapter: queued events run in order through the
// adapter, a link click stops the records behind it, disabled elements are skipped, handlers
// cannot re-enter the dispatch, the queue is bounded, freed elements drop out of every
// reference, and "form." handlers reach only methods the host registered.
#include <gtest/gtest.h>

#include <stdexcept>

#include "css/css_transforms.h"
#include "layout/animations.h"
#include "fmx/controls.h"
#include "rtl/numbers.h"
#include "pointer_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// Couples a parsed document with a recording adapter and a log of OnClick targets. Members are
// destroyed in reverse order, so Adapter goes before Doc; the destructor body runs ahead of both
// and detaches the adapter, which keeps Doc from holding a pointer to a dead object during its own
// teardown.
struct Fixture {
  std::unique_ptr<THtDocument> Doc;
  TRecordingAdapter Adapter;
  std::vector<std::string> Clicks;
  explicit Fixture(const std::string& Body) : Doc(PointerDoc(Body)) {
    Doc->SetScriptAdapter(&Adapter);
    // The lambda captures this, so the fixture has to stay at one address. The unique_ptr member
    // rules out copies and the declared destructor suppresses moves.
    Doc->OnClick = [this](TElement* E) { Clicks.push_back(Name(E)); };
  }
  ~Fixture() {
    if (Doc) Doc->SetScriptAdapter(nullptr);
  }
  TElement* operator[](const char* Id) { return ById(*Doc, Id); }
};

TEST(EventQueue, HandlersRunInOrderAndClicksReachOnClick) {
  Fixture f("<div id=d onclick=\"dclick\" onmouseup=\"dup\"><span id=s onclick=\"sclick\">x</span></div>");
  TObject listener;
  f["s"]->AddEventListener(u"click", &listener);
  // RunEvent only queues a record; nothing reaches the adapter until DispatchElementEvents below.
  f["s"]->RunEvent(u"click", {ssLeft});
  f["d"]->RunEvent(u"mouseup", {ssLeft});
  f["d"]->RunEvent(u"click", {ssLeft});
  f.Doc->DispatchElementEvents();
  // Three records give four calls because the span has both an onclick attribute and a listener;
  // the attribute's script runs first. The span's click does not run the div's handler by itself:
  // the div's call comes from its own record.
  EXPECT_EQ(f.Adapter.Calls, (std::vector<std::string>{"run span#s click sclick", "fn span#s",
                                                        "run div#d mouseup dup", "run div#d click dclick"}));
  // The mouseup record runs its handler but is not passed to OnClick.
  EXPECT_EQ(f.Clicks, (std::vector<std::string>{"span#s", "div#d"}));
  EXPECT_TRUE(f.Doc->PendingEvents.empty());
  EXPECT_FALSE(f.Doc->DispatchingEvents);
}

TEST(EventQueue, ClickOnALinkStopsTheRecordsAfterIt) {
  Fixture f("<div id=d onclick=\"d\"><a id=a href=\"#x\" onclick=\"a\"><b id=b onclick=\"b\">x</b></a></div>");
  // Queued from the innermost element outwards. The link is the second record, so its own handler
  // and OnClick still run and only the div's record is lost.
  for (const char* id : {"b", "a", "d"}) f[id]->RunEvent(u"click", {ssLeft});
  f.Doc->DispatchElementEvents();
  EXPECT_EQ(f.Adapter.Calls, (std::vector<std::string>{"run b#b click b", "run a#a click a"}));
  EXPECT_EQ(f.Clicks, (std::vector<std::string>{"b#b", "a#a"}));
}

// Expects 1 for left, 2 for middle, 3 for right and 0 when the shift state holds no mouse button.
// With left and right both held, left wins and the result is 1.
TEST(EventQueue, ButtonComesFromTheShiftState) {
  struct Case {
    TShiftState Shift;
    int32_t Button;
  } cases[] = {{{ssLeft}, 1}, {{ssRight}, 3}, {{ssMiddle}, 2}, {{ssShift}, 0}, {{ssLeft, ssRight}, 1}};
  for (const Case& c : cases) {
    Fixture f("<p id=p onmousedown=\"x\">x</p>");
    // No case expects -1, so a handler that never ran fails the comparison, even in the case that
    // expects 0.
    int32_t seen = -1;
    TShiftState shift;
    f.Doc->OnClick = nullptr;
    struct TAdapter : TRecordingAdapter {
      THtDocument* D = nullptr;
      int32_t* Seen = nullptr;
      TShiftState* Shift = nullptr;
      // Reads the document's Event while the handler is running, because that is where a handler
      // finds the button and shift state of the record being dispatched.
      void Run(TElement*, const String&, const String&) override {
        *Seen = D->Event.Button;
        *Shift = D->Event.Shift;
      }
    } a;
    a.D = f.Doc.get();
    a.Seen = &seen;
    a.Shift = &shift;
    f.Doc->SetScriptAdapter(&a);
    f["p"]->RunEvent(u"mousedown", c.Shift);
    f.Doc->DispatchElementEvents();
    EXPECT_EQ(seen, c.Button);
    EXPECT_TRUE(shift == c.Shift);
  }
}

TEST(EventQueue, DisabledAttributeSkipsAnyValueButFalse) {
  // A bare disabled attribute disables just as "true" does; only "false", in either letter case,
  // leaves the element active. None of the elements has an onclick attribute, so the test also
  // shows that OnClick needs no handler on the element.
  Fixture f("<i id=none>x</i><i id=t disabled=\"true\">x</i><i id=e disabled>x</i><i id=f disabled=\"false\">x</i>"
            "<i id=F disabled=\"False\">x</i>");
  for (const char* id : {"none", "t", "e", "f", "F"}) f[id]->RunEvent(u"click", {});
  f.Doc->DispatchElementEvents();
  EXPECT_EQ(f.Clicks, (std::vector<std::string>{"i#none", "i#f", "i#F"}));
}

TEST(EventQueue, NoAdapterRunsNothing) {
  auto doc = PointerDoc("<p id=p onclick=\"x\">x</p>");
  // The adapter class is shared by all documents, so the old value is put back before the checks
  // to leave later tests unaffected.
  CHtScriptAdapter old = ScriptAdapterClass();
  SetScriptAdapterClass(nullptr);
  int clicks = 0;
  doc->OnClick = [&](TElement*) { ++clicks; };
  ById(*doc, "p")->RunEvent(u"click", {});
  doc->DispatchElementEvents();
  SetScriptAdapterClass(old);
  EXPECT_EQ(clicks, 0);
  // The same document can still obtain an adapter once the class is restored: having had none
  // during the dispatch is not remembered.
  EXPECT_EQ(doc->GetScriptAdapter() != nullptr, old != nullptr);
}

TEST(EventQueue, DefaultAdapterStillDeliversClicks) {
  auto doc = PointerDoc("<p id=p onclick=\"alert(1)\">x</p>");
  int clicks = 0;
  doc->OnClick = [&](TElement*) { ++clicks; };
  ById(*doc, "p")->RunEvent(u"click", {});
  ById(*doc, "p")->RunEvent(u"dblclick", {});
  doc->DispatchElementEvents();
  // One click and one dblclick: both kinds of record reach OnClick.
  EXPECT_EQ(clicks, 2);
  // No adapter was set here, so the document made its own and is responsible for freeing it.
  EXPECT_TRUE(doc->OwnsScriptAdapter);
}

TEST(EventQueue, HandlerCannotReenterAndItsEventsWaitForTheNextRound) {
  Fixture f("<p id=p>x</p><q id=q>x</q>");
  int inner = 0;
  f.Doc->OnClick = [&](TElement* E) {
    f.Clicks.push_back(Name(E));
    if (E == f["p"]) {
      // Queued while the round for p is running, so it joins PendingEvents and not the batch in
      // progress.
      f["q"]->RunEvent(u"click", {});
      f.Doc->DispatchElementEvents();  // ignored: a dispatch is running
      ++inner;
    }
  };
  f["p"]->RunEvent(u"click", {});
  f.Doc->DispatchElementEvents();
  // Shows that the nested dispatch returned normally to the handler; the record for q is then
  // still pending and runs in the second round.
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(f.Clicks, (std::vector<std::string>{"p#p"}));
  ASSERT_EQ(f.Doc->PendingEvents.size(), 1u);
  f.Doc->DispatchElementEvents();
  EXPECT_EQ(f.Clicks, (std::vector<std::string>{"p#p", "q#q"}));
}

TEST(EventQueue, AThrowingHandlerEndsTheRoundCleanly) {
  Fixture f("<p id=p>x</p><q id=q>x</q>");
  f.Doc->OnClick = [&](TElement* E) {
    f.Clicks.push_back(Name(E));
    throw std::runtime_error("handler");
  };
  f["p"]->RunEvent(u"click", {});
  f["q"]->RunEvent(u"click", {});
  // The exception passes through to the caller. The record for q is discarded, not kept for a
  // later round, and DispatchingEvents has to be reset, since a flag left on would make each later
  // dispatch return at once.
  EXPECT_THROW(f.Doc->DispatchElementEvents(), std::runtime_error);
  EXPECT_EQ(f.Clicks, (std::vector<std::string>{"p#p"}));
  EXPECT_FALSE(f.Doc->DispatchingEvents);
  EXPECT_TRUE(f.Doc->ProcessingEvents.empty());
  EXPECT_TRUE(f.Doc->PendingEvents.empty());
}

TEST(EventQueue, FloodKeepsTheLimitDroppingOldMovesFirst) {
  Fixture f("<p id=p>x</p>");
  TElement* p = f["p"];
  p->RunEvent(u"click", {});
  // With the two clicks this queues 502 records more than the limit. Dropping moves alone is
  // enough to make room, so the clicks at both ends survive.
  for (size_t i = 0; i < THtDocument::MaxPendingEvents + 500; ++i) p->RunEvent(u"mousemove", {});
  p->RunEvent(u"click", {});
  auto& q = f.Doc->PendingEvents;
  // An upper bound only, as the number of moves dropped at a time is left open.
  EXPECT_LE(q.size(), THtDocument::MaxPendingEvents);
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.front().Event, u"click");
  EXPECT_EQ(q.back().Event, u"click");
  // Without moves to drop, the oldest records go.
  f.Doc->ClearElementsEvents();
  // The numbered names show which record is last: MaxPendingEvents + 3 of them, counted from 0,
  // end at MaxPendingEvents + 2, so the newest is kept and three older ones have gone.
  for (size_t i = 0; i < THtDocument::MaxPendingEvents + 3; ++i) p->RunEvent(u"k" + rtl::IntToStr(int64_t(i)), {});
  EXPECT_EQ(q.size(), THtDocument::MaxPendingEvents);
  EXPECT_EQ(q.back().Event, u"k" + rtl::IntToStr(int64_t(THtDocument::MaxPendingEvents + 2)));
}

TEST(EventQueue, AHandlerThatFreesElementsSkipsTheirRecords) {
  Fixture f("<div id=a><p id=p>x</p><q id=q>x</q></div><s id=s>x</s>");
  f.Doc->OnClick = [&](TElement* E) {
    f.Clicks.push_back(Name(E));
    if (E == f["p"]) {
      TElement* a = f["a"];
      // E is dangling after this call, which is why its name is logged first. The records for q
      // and a are still waiting in the round and have to be skipped, while s lies outside the
      // subtree and still gets its click.
      a->GetParent()->DeleteChild(a);  // frees p itself, q and a
    }
  };
  f.Doc->Event.Target = f["q"];
  for (const char* id : {"p", "q", "a", "s"}) f[id]->RunEvent(u"click", {});
  f.Doc->DispatchElementEvents();
  EXPECT_EQ(f.Clicks, (std::vector<std::string>{"p#p", "s#s"}));
  EXPECT_EQ(f.Doc->Event.Target, nullptr);
}

TEST(EventQueue, FreedElementsLeaveNoDocumentReference) {
  Fixture f("<div id=a><p id=p>x</p></div><q id=q>x</q>");
  THtDocument& d = *f.Doc;
  TElement* p = f["p"];
  // Every reference points at p, but the element deleted below is its parent, so the clean-up must
  // also cover freed descendants.
  d.HoverElement = d.ActiveElement = d.DragElement = d.SizingElement = p;
  d.SizingWidth = 50;
  d.DropTargets = {p, f["a"], f["q"]};
  p->RunEvent(u"click", {});
  TElementWatch w(&d, p);
  TElement* a = f["a"];
  a->GetParent()->DeleteChild(a);
  EXPECT_EQ(d.HoverElement, nullptr);
  EXPECT_EQ(d.ActiveElement, nullptr);
  EXPECT_EQ(d.DragElement, nullptr);
  EXPECT_EQ(d.SizingElement, nullptr);
  // The width belongs to the sizing operation and is reset together with its element.
  EXPECT_EQ(d.SizingWidth, 0);
  EXPECT_EQ(d.DropTargets, (std::vector<TElement*>{f["q"]}));
  EXPECT_EQ(w.Get(), nullptr);
  // The record keeps its place in the queue and only its element pointer is cleared; a dispatch
  // recognises it by the null.
  ASSERT_EQ(d.PendingEvents.size(), 1u);
  EXPECT_EQ(d.PendingEvents[0].E, nullptr);
}

TEST(EventQueue, ImmediateEventsRunAtOnceUnlessStopped) {
  Fixture f("<p id=p onresize=\"r\">x</p>");
  f["p"]->RunImmediateEvent(u"resize");
  EXPECT_EQ(f.Adapter.Calls, (std::vector<std::string>{"run p#p resize r"}));
  // The stop flag stays set on the document's Event between calls, so the second immediate event
  // is suppressed, and it is not queued instead.
  f.Doc->Event.StopPropagation();
  f["p"]->RunImmediateEvent(u"resize");
  EXPECT_EQ(f.Adapter.Calls.size(), 1u);
  EXPECT_TRUE(f.Doc->PendingEvents.empty());
}

TEST(EventQueue, DoubleClickQueuesClickAndDblclick) {
  Fixture f("<p id=p>x</p>");
  // ssDouble adds a dblclick behind the click and does not replace it; the second call, without
  // ssDouble, adds a single click.
  f.Doc->DoOnClick(f["p"], {ssLeft, ssDouble});
  f.Doc->DoOnClick(f["p"], {ssLeft});
  std::vector<std::string> names;
  for (auto& r : f.Doc->PendingEvents) names.push_back(rtl::UTF16ToUTF8(r.Event));
  EXPECT_EQ(names, (std::vector<std::string>{"click", "dblclick", "click"}));
}

TEST(EventQueue, AnimationEndAnnouncesAndStopsTheTransition) {
  Fixture f("<p id=p>x</p><q id=q>x</q>");
  struct TEnded : TAbstractAnimation {
    bool Active() override { return false; }
    bool NextStep(int32_t) override { return false; }
  } a;
  TCSSTransition t;
  t.Running = true;
  a.Element = f["p"];
  a.Transition = &t;
  int ended = 0;
  // Adds 1 only when both the document and the animation are the expected ones, so ended also
  // checks the arguments.
  f.Doc->OnAnimationEnd = [&](THtDocument* D, TAbstractAnimation* A) { ended += D == f.Doc.get() && A == &a; };
  f.Doc->AnimationEnded(&a);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(t.Running);
  ASSERT_EQ(f.Doc->PendingEvents.size(), 1u);
  EXPECT_EQ(f.Doc->PendingEvents[0].Event, u"transitionend");
  EXPECT_EQ(f.Doc->PendingEvents[0].E, f["p"]);
  // Without an element nothing is queued.
  a.Element = nullptr;
  // The callback still fires without an element; the one record left is from the first call.
  f.Doc->AnimationEnded(&a);
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(f.Doc->PendingEvents.size(), 1u);
}

// ---- "form." handlers -------------------------------------------------------------------------

TEST(ScriptAdapter, FormHandlersReachOnlyRegisteredMethods) {
  // The prefix and the method name match in any letter case, but the prefix must open the script,
  // so "xform.Save" fails. A call also needs a registered name and a document with a Control:
  // "form.Save" without a host does nothing.
  struct Case {
    const char* Script;
    bool Hosted;
    bool Called;
  } cases[] = {
      {"form.Save", true, true},  {"FORM.save", true, true},   {"Form.SAVE", true, true},
      {"form.Delete", true, false}, {"form.Save", false, false}, {"Save", true, false},
      {"form.", true, false},     {"xform.Save", true, false},
  };
  for (const Case& c : cases) {
    auto doc = PointerDoc("<button id=b onclick=\"" + std::string(c.Script) + "\">x</button>");
    fmx::TControl host;
    if (c.Hosted) doc->Control = &host;
    TElement* sender = nullptr;
    int calls = 0;
    THtScriptAdapter* a = doc->GetScriptAdapter();
    ASSERT_NE(a, nullptr);
    a->RegisterFormMethod(u"Save", [&](TElement* S) {
      sender = S;
      ++calls;
    });
    ById(*doc, "b")->RunEvent(u"click", {ssLeft});
    doc->DispatchElementEvents();
    EXPECT_EQ(calls, c.Called ? 1 : 0) << c.Script;
    if (c.Called) {
      EXPECT_EQ(sender, ById(*doc, "b"));
    }
  }
}

TEST(ScriptAdapter, WithdrawnMethodsAndOtherTextStayInert) {
  auto doc = PointerDoc("<p id=p>x</p>");
  fmx::TControl host;
  doc->Control = &host;
  THtScriptAdapter* a = doc->GetScriptAdapter();
  int calls = 0;
  // A method that withdraws itself while it runs.
  a->RegisterFormMethod(u"once", [&](TElement*) {
    ++calls;
    // Registering nullptr withdraws the name. This is the lambda's last step, as its own entry is
    // removed while it is still running.
    a->RegisterFormMethod(u"once", nullptr);
  });
  // Run is called directly, without the queue. The first call counts, the second finds the name
  // withdrawn, and the third only contains "form.once" inside other text, so calls stays at 1.
  a->Run(ById(*doc, "p"), u"click", u"form.once");
  a->Run(ById(*doc, "p"), u"click", u"form.once");
  a->Run(ById(*doc, "p"), u"click", u"alert('form.once')");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(a->FindFormMethod(u"once"), nullptr);
  EXPECT_TRUE(std::holds_alternative<rtl::TNull>(a->RunFunction(nullptr, nullptr, rtl::Variant())));
}

}  // namespace
