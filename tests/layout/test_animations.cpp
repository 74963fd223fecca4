// Animated values, the easing functions and the document's animation step, run on a simulated
// clock (the animation clock without its thread: every tick is made by the test).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas/fmx_images.h"
#include "canvas/gif_test_support.h"
#include "layout/animation_thread.h"
#include "layout/animations.h"
#include "layout/document.h"
#include "layout/easing.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// A float animation of the document from A to B over Ms, into V.
TAnimatedFloat* AddFloat(THtDocument& Doc, float A, float B, int32_t Ms, int32_t Delay, float* V,
                         TCSSTiming Timing = tmLinear) {
  auto* f = new TAnimatedFloat();
  f->Timing = Timing;
  f->Start(A, B, Ms, Delay, V);
  Doc.AddAnimation(f);
  return f;
}

// A document on its own simulated clock.
struct TClockedDoc {
  TAnimationThread Clock{false};
  THtDocument Doc;
  int64_t Now = 0;
  TClockedDoc() {
    Doc.AnimationThread = &Clock;
    Doc.Parse(u"<p id=a>x</p><p id=b>y</p>");
  }
  // N ticks of Ms each, every queued step run after its tick.
  void Run(int32_t N, int32_t Ms = 10) {
    for (int32_t i = 0; i < N; ++i) {
      Now += Ms;
      Clock.Tick(Now);
      Clock.ProcessQueue();
    }
  }
};

}  // namespace

TEST(Easing, Curves) {
  struct {
    TCSSTiming T;
    float Time, Expect;
  } cases[] = {
      {tmLinear, 25, 25},   {tmLinear, 100, 100}, {tmEaseIn, 50, 25},    {tmEaseOut, 50, 75},
      {tmEase, 25, 12.5f},  {tmEase, 75, 87.5f},  {tmEaseInOut, 25, 6.25f}, {tmEaseInOut, 75, 93.75f},
      {tmEase, 50, 50},     {tmEaseInOut, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.T));
    EXPECT_NEAR(EaseValue(c.T, c.Time, 0, 100, 100), c.Expect, 1e-4);
  }
  EXPECT_FLOAT_EQ(EaseFloat(tmLinear, 10, 20, 30), 13);
  // Without a duration the move is over.
  EXPECT_FLOAT_EQ(EaseValue(tmEase, 5, 1, 2, 0), 3);
}

TEST(AnimatedValues, FloatReachesItsEndWithinHalfAPercent) {
  float v = -1;
  TAnimatedFloat f;
  f.Timing = tmLinear;
  f.Start(0, 100, 1000, 0, &v);
  EXPECT_FLOAT_EQ(v, 0);
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(f.NextStep(10));
  EXPECT_FLOAT_EQ(v, 50);
  EXPECT_TRUE(f.NextStep(495));
  EXPECT_FLOAT_EQ(v, 99.5f);
  EXPECT_TRUE(f.Active());
  EXPECT_TRUE(f.NextStep(1));
  EXPECT_FLOAT_EQ(v, 100);
  f.NextStep(10);
  EXPECT_FALSE(f.Active());
  EXPECT_FALSE(f.NextStep(10));
  EXPECT_EQ(rtl::UTF16ToUTF8(f.AsString()), "from 0 to 100, time 1000");
}

TEST(AnimatedValues, ColourFadesWithPremultipliedAlpha) {
  uint32_t v = 0;
  TAnimatedColor c;
  c.Start(0xFFFF0000, 0x000000FF, 1000, 0, &v);
  c.NextStep(500);
  // Half-way the alpha is half and the red, premultiplied, half gone: divided back it is full red.
  EXPECT_EQ(v, 0x7FFF0000u);
  c.NextStep(485);  // 985 ms: a little alpha left, still red
  EXPECT_EQ(v >> 24, 4u);
  c.NextStep(10);   // 995 ms: alpha below 2 leaves no colour
  EXPECT_EQ(v, 0x01000000u);
  c.NextStep(10);
  EXPECT_EQ(v, 0x000000FFu);
  EXPECT_FALSE(c.Active());
  // Shorter than one step: the end at the first step.
  TAnimatedColor s;
  s.Start(0xFF000000, 0xFFFFFFFF, 5, 0, &v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_FALSE(s.Active());
  EXPECT_FALSE(s.NextStep(10));
  // With a delay the first step after it jumps to the end.
  s.Start(0xFF000000, 0xFFFFFFFF, 5, 20, &v);
  EXPECT_EQ(v, 0xFF000000u);
  EXPECT_TRUE(s.NextStep(10));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_FALSE(s.Active());
}

TEST(AnimatedValues, DelayCountsInTicks) {
  float v = -1;
  TAnimatedFloat f;
  f.Timing = tmLinear;
  f.Start(0, 100, 100, 25, &v);
  EXPECT_FLOAT_EQ(v, 0);
  EXPECT_FALSE(f.NextStep(10));
  EXPECT_FALSE(f.NextStep(10));
  // The third tick moves with the 5 ms beyond the delay.
  EXPECT_TRUE(f.NextStep(10));
  EXPECT_FLOAT_EQ(v, 5);
}

TEST(AnimatedValues, IntegersMoveInEqualSteps) {
  int32_t v = -1;
  TAnimatedInt a;
  a.Start(0, 100, 40, 0, &v);
  EXPECT_EQ(v, 0);
  std::vector<int32_t> seen;
  while (a.Active() && seen.size() < 20) {
    a.NextStep(10);
    seen.push_back(v);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 25, 50, 75, 100}));
}

TEST(AnimatedValues, TimesFromADocumentAreClamped) {
  float v = 0;
  TAnimatedFloat f;
  f.Start(0, 1, 2000000000, -50, &v);
  EXPECT_EQ(f.AllTime, MaxAnimationTime);
  EXPECT_EQ(f.Delay, 0);
  TAnimatedInt i;
  int32_t iv = 0;
  i.Start(INT32_MIN, INT32_MAX, 20, 0, &iv);
  for (int k = 0; k < 10 && i.Active(); ++k) i.NextStep(10);
  EXPECT_FALSE(i.Active());
  EXPECT_EQ(iv, INT32_MAX);
}

TEST(DocumentAnimations, EndsAreAnnouncedAndRelayOut) {
  TClockedDoc d;
  d.Doc.CancelLayout();
  float a = 0, b = 0;
  TAnimatedFloat* first = AddFloat(d.Doc, 0, 10, 20, 0, &a);
  first->NeedRecalc = true;
  AddFloat(d.Doc, 0, 10, 20, 0, &b);
  std::vector<TAbstractAnimation*> ended;
  d.Doc.OnAnimationEnd = [&](THtDocument* Sender, TAbstractAnimation* A) {
    EXPECT_EQ(Sender, &d.Doc);
    ended.push_back(A);
  };
  d.Doc.Animate(30);  // both reach their end
  d.Doc.CancelLayout();
  d.Doc.CancelRepaint();
  d.Doc.Animate(10);  // both end in this step
  EXPECT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0], first);
  EXPECT_TRUE(d.Doc.NeedsLayout());
  EXPECT_TRUE(d.Doc.NeedsRepaint());
  EXPECT_EQ(d.Doc.AnimationCount(), 0u);
  EXPECT_FLOAT_EQ(a, 10);
  EXPECT_FLOAT_EQ(b, 10);
}

TEST(DocumentAnimations, ClockStepsOnTheQueueAndDropsIdleDocuments) {
  TClockedDoc d;
  float v = 0;
  AddFloat(d.Doc, 0, 100, 100, 0, &v);
  EXPECT_TRUE(d.Clock.IsRegistered(&d.Doc));
  // Ticks without the GUI thread running the queue add up in one waiting step.
  d.Clock.Tick(10);
  d.Clock.Tick(25);
  d.Clock.Tick(60);
  EXPECT_EQ(d.Clock.ProcessQueue(), 1);
  EXPECT_FLOAT_EQ(v, 60);
  EXPECT_EQ(d.Clock.ProcessQueue(), 0);
  d.Now = 60;
  d.Run(5);
  EXPECT_FLOAT_EQ(v, 100);
  // Nothing left to animate: the document leaves the clock after its repaint was asked for.
  d.Doc.CancelRepaint();
  d.Doc.CancelRestyle();
  d.Run(2);
  EXPECT_FALSE(d.Clock.IsRegistered(&d.Doc));
  EXPECT_FALSE(d.Doc.SubscribedtoAnimation);
  // A new animation subscribes it again.
  AddFloat(d.Doc, 0, 1, 100, 0, &v);
  EXPECT_TRUE(d.Clock.IsRegistered(&d.Doc));
}

TEST(DocumentAnimations, FrozenWhileInvisible) {
  TClockedDoc d;
  float v = 0;
  AddFloat(d.Doc, 0, 100, 1000, 0, &v);
  d.Run(10);
  const float seen = v;
  EXPECT_GT(seen, 0);
  d.Doc.Visible = false;
  d.Run(10);
  EXPECT_FLOAT_EQ(v, seen);
  EXPECT_TRUE(d.Clock.IsRegistered(&d.Doc));
  d.Doc.Visible = true;
  d.Run(1);
  EXPECT_GT(v, seen);
}

TEST(DocumentAnimations, UnregisteredDocumentIsNotStepped) {
  TClockedDoc d;
  float v = 0;
  AddFloat(d.Doc, 0, 100, 1000, 0, &v);
  d.Clock.Tick(10);  // a step waits in the queue
  d.Clock.UnregisterDoc(&d.Doc);
  EXPECT_EQ(d.Clock.ProcessQueue(), 0);
  EXPECT_FLOAT_EQ(v, 0);
  d.Run(3);
  EXPECT_FLOAT_EQ(v, 0);
}

TEST(DocumentAnimations, ElementsFreedWithTheirAnimations) {
  TClockedDoc d;
  THtDocument& doc = d.Doc;
  TElement* body = doc.BodyElement;
  ASSERT_TRUE(body && body->ChildCount() == 2);
  TElement* a = body->GetChild(0);
  TElement* b = body->GetChild(1);
  float va = 0, vb = 0;
  AddFloat(doc, 0, 1, 10, 0, &va)->Element = a;
  AddFloat(doc, 0, 1, 10, 0, &vb)->Element = b;
  AddFloat(doc, 0, 1, 1000, 0, &vb)->Element = b;
  // The first end's handler frees the other element, whose ended animation must not be
  // announced with it.
  std::vector<TElement*> announced;
  doc.OnAnimationEnd = [&](THtDocument*, TAbstractAnimation* A) {
    announced.push_back(A->Element);
    if (A->Element == a) body->DeleteChild(b);
  };
  doc.Animate(20);
  doc.Animate(10);
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[0], a);
  EXPECT_EQ(announced[1], nullptr);
  // The running animation of the freed element went too.
  EXPECT_EQ(doc.AnimationCount(), 0u);
}

TEST(DocumentAnimations, ManyTransitionsOneStepPerTick) {
  TClockedDoc d;
  std::vector<float> values(10000);
  for (float& v : values) AddFloat(d.Doc, 0, 100, 1000, 0, &v);
  for (int i = 0; i < 5; ++i) {
    d.Now += 10;
    d.Clock.Tick(d.Now);
    EXPECT_EQ(d.Clock.ProcessQueue(), 1);
  }
  EXPECT_FLOAT_EQ(values.front(), 5);
  EXPECT_FLOAT_EQ(values.back(), 5);
}

namespace {

struct TCounter {
  int Calls = 0;
  int32_t LastStep = 0;
  static void Call(void* Self, int32_t Step) {
    auto* c = static_cast<TCounter*>(Self);
    ++c->Calls;
    c->LastStep = Step;
  }
};

}  // namespace

TEST(AnimationClock, FrameCallbacks) {
  TAnimationThread clock(false);
  TCounter c;
  THtAnimationProc p{&c, &TCounter::Call};
  clock.Subscribe(p);
  clock.Tick(0);
  clock.Tick(35);
  EXPECT_EQ(c.Calls, 2);
  EXPECT_EQ(c.LastStep, 35);
  // Unsubscribed twice: removed once, both pending copies freed, not called again.
  clock.Unsubscribe(p);
  clock.Unsubscribe(p);
  EXPECT_EQ(clock.PendingUnsubscriptions(), 2u);
  clock.Tick(40);
  EXPECT_EQ(c.Calls, 2);
  EXPECT_EQ(clock.ProcCount(), 0u);
  EXPECT_EQ(clock.PendingUnsubscriptions(), 0u);
  // The step never falls below the tick.
  clock.Subscribe(p);
  clock.Tick(41);
  EXPECT_EQ(c.LastStep, 10);
}

// A CSS animation starts with the first style pass and shows the keyframe its time has reached;
// once its iterations are over it leaves the document's list.
TEST(DocumentAnimations, KeyframesStepThroughTheStylePass) {
  TAnimationThread clock(false);
  THtDocument doc;
  doc.AnimationThread = &clock;
  doc.Parse(u"<!doctype html><html><head><style>@keyframes grow { from { width: 10px } to { width: 30px } }"
            u"#a { animation: grow 100ms linear; height: 5px } body { margin: 0 }</style></head>"
            u"<body><div id=a></div><div id=b style='height:5px'></div></body></html>");
  doc.CalcSize(400, 300);
  TElement* a = doc.BodyElement->GetChild(0);
  ASSERT_EQ(doc.AnimationCount(), 1u);
  EXPECT_FLOAT_EQ(a->CalcWidth(), 10);
  int64_t now = 0;
  int ended = 0;
  doc.OnAnimationEnd = [&](THtDocument*, TAbstractAnimation* A) {
    EXPECT_EQ(A->Element, a);
    ++ended;
  };
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      now += 10;
      clock.Tick(now);
      clock.ProcessQueue();
    }
  };
  run(6);
  EXPECT_FLOAT_EQ(a->CalcWidth(), 30);
  run(10);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(doc.AnimationCount(), 0u);
  // Without animations the document keeps its values and starts nothing.
  THtDocument still;
  still.EnableAnimations = false;
  still.AnimationThread = &clock;
  still.Parse(u"<style>@keyframes g { from { width: 10px } to { width: 30px } } p { animation: g 1s }</style><p>x</p>");
  still.CalcSize(400, 300);
  EXPECT_EQ(still.AnimationCount(), 0u);
}

// A restyle that changes a transitioned value starts a transition from the value shown before;
// the layout follows the moving value, and a second change starts from where it is.
TEST(DocumentAnimations, TransitionsStartOnAChange) {
  TAnimationThread clock(false);
  THtDocument doc;
  doc.AnimationThread = &clock;
  doc.Parse(u"<!doctype html><html><head><style>body{margin:0}"
            u"#a{width:10px;height:5px;color:#ff0000;transition:width 100ms linear}"
            u"#a.wide{width:30px;color:#0000ff}#b{transition:color 100ms linear;color:#000000}"
            u"#b.lit{color:#ffffff}</style></head><body><div id=a></div><div id=b>x</div></body></html>");
  doc.CalcSize(400, 300);
  TElement* a = doc.BodyElement->GetChild(0);
  TElement* b = doc.BodyElement->GetChild(1);
  EXPECT_EQ(doc.AnimationCount(), 0u);
  a->SetAttribute(u"class", u"wide");
  b->SetAttribute(u"class", u"lit");
  doc.MarkChanged();
  doc.CalcSize(400, 300);
  // width moves; the colour of #a has no transition and changes at once.
  ASSERT_EQ(doc.AnimationCount(), 2u);
  EXPECT_FLOAT_EQ(a->CalcWidth(), 10);
  int64_t now = 0;
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      now += 10;
      clock.Tick(now);
      clock.ProcessQueue();
    }
  };
  run(5);
  EXPECT_NEAR(a->CalcWidth(), 20, 0.01);
  auto* colour = dynamic_cast<TAnimatedColor*>((*doc.Animations)[1].get());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->Element, b);
  EXPECT_EQ(colour->LastValue, 0xFF808080u);
  // Back half-way: the width returns from 20.
  a->SetAttribute(u"class", u"");
  doc.MarkChanged();
  doc.CalcSize(400, 300);
  run(5);
  EXPECT_NEAR(a->CalcWidth(), 15, 0.01);
  run(20);
  EXPECT_FLOAT_EQ(a->CalcWidth(), 10);
  EXPECT_EQ(doc.AnimationCount(), 0u);
}

// A GIF's frames move with the clock: each step of the document advances the picture by the
// step time, and a frame change asks for a repaint.
TEST(DocumentAnimations, GifFramesAdvanceByTheirDelays) {
  THtGifImage gif;
  gif.SetWidth(2);
  gif.SetHeight(2);
  for (int k = 0; k < 2; ++k) {
    auto* f = giftest::AddFrame(gif, 0, 0, 2, 2, 4, [k](int, int) { return k + 1; });
    new TGIFGraphicControlExtension(f);
    f->SetDelay(k == 0 ? 10 : 20);  // 100 ms, then 200 ms
  }
  THtImageFMX picture;
  picture.LoadFromBytes(giftest::Save(gif), false);
  ASSERT_TRUE(picture.Animated);
  TClockedDoc d;
  auto* frames = new TAnimatedImage();
  frames->NextFrameProc = [&](int32_t Step) { return picture.Animate(Step); };
  d.Doc.AddAnimation(frames);
  d.Doc.Flags.Include(efHasAnimatedImages);
  d.Run(9);
  EXPECT_EQ(picture.CurrentFrame(), 0);
  d.Doc.CancelRepaint();
  d.Run(1);
  EXPECT_EQ(picture.CurrentFrame(), 1);
  EXPECT_TRUE(d.Doc.NeedsRepaint());
  d.Run(19);
  EXPECT_EQ(picture.CurrentFrame(), 1);
  EXPECT_TRUE(d.Clock.IsRegistered(&d.Doc));
}

// A restyle that drops the animation's declarations ends it; a transition that runs keeps
// running.
TEST(DocumentAnimations, DroppedAnimationLeavesTransitions) {
  TAnimationThread clock(false);
  THtDocument doc;
  doc.AnimationThread = &clock;
  doc.Parse(u"<!doctype html><html><head><style>@keyframes grow { from { width: 10px } to { width: 30px } }"
            u"#a { height: 5px; transition: height 100ms linear } #a.run { animation: grow 1s linear }"
            u"#a.tall { height: 15px }</style></head><body><div id=a class=run></div></body></html>");
  doc.CalcSize(400, 300);
  ASSERT_EQ(doc.AnimationCount(), 1u);
  TElement* a = doc.BodyElement->GetChild(0);
  a->SetAttribute(u"class", u"run tall");
  doc.MarkChanged();
  doc.CalcSize(400, 300);
  ASSERT_EQ(doc.AnimationCount(), 2u);
  a->SetAttribute(u"class", u"tall");
  doc.MarkChanged();
  doc.CalcSize(400, 300);
  ASSERT_EQ(doc.AnimationCount(), 1u);
  EXPECT_NE(dynamic_cast<TAnimatedFloat*>((*doc.Animations)[0].get()), nullptr);
  EXPECT_EQ(a->FStyle->Animation, nullptr);
}

// A document whose picture cache holds an animated GIF subscribes to the clock after its layout
// and moves the picture's frames with every step.
TEST(DocumentAnimations, CachedGifPicturesMoveWithTheClock) {
  THtGifImage gif;
  gif.SetWidth(2);
  gif.SetHeight(2);
  for (int k = 0; k < 2; ++k) {
    auto* f = giftest::AddFrame(gif, 0, 0, 2, 2, 4, [k](int, int) { return k + 1; });
    new TGIFGraphicControlExtension(f);
    f->SetDelay(5);  // 50 ms
    if (k == 0) (new TGIFAppExtNSLoop(f))->SetLoops(0);  // for ever
  }
  const TBytes bytes = giftest::Save(gif);
  TAnimationThread clock(false);
  THtDocument doc;
  doc.AnimationThread = &clock;
  THtImageFMX* picture = nullptr;
  doc.OnGetImageObject = [&](THtDocument*, const String&, TElement*) -> THtImage* {
    picture = new THtImageFMX();
    picture->LoadFromBytes(bytes, false);
    return picture;
  };
  doc.Parse(u"<!doctype html><body><img src='moving.gif'></body>");
  doc.CalcSize(400, 300);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->Animated);
  EXPECT_TRUE(clock.IsRegistered(&doc));
  int64_t now = 0;
  for (int i = 0; i < 4; ++i) {
    clock.Tick(now += 10);
    clock.ProcessQueue();
  }
  EXPECT_EQ(picture->CurrentFrame(), 0);
  clock.Tick(now += 10);
  clock.ProcessQueue();
  EXPECT_EQ(picture->CurrentFrame(), 1);
  // A paged document does not move them (the GIF loops: it would be back at its first frame).
  doc.Paged = true;
  for (int i = 0; i < 5; ++i) {
    clock.Tick(now += 10);
    clock.ProcessQueue();
  }
  EXPECT_EQ(picture->CurrentFrame(), 1);
}

// Generated boxes animate as elements do: their keyframes step through the owner's restyle,
// a transition starts when their value changes, and freeing the owner ends their animations.
TEST(DocumentAnimations, PseudoElementsAnimateAndTransition) {
  TAnimationThread clock(false);
  THtDocument doc;
  doc.AnimationThread = &clock;
  doc.Parse(u"<!doctype html><html><head><style>@keyframes grow { from { width: 10px } to { width: 30px } }"
            u"body { margin: 0 } #a::before { content: 'x'; display: block; height: 5px;"
            u" animation: grow 100ms linear }"
            u"#b::after { content: 'y'; display: block; width: 10px; transition: width 100ms linear }"
            u"#b.wide::after { width: 30px }</style></head>"
            u"<body><div id=a></div><div id=b></div></body></html>");
  doc.CalcSize(400, 300);
  TElement* a = doc.BodyElement->GetChild(0);
  TElement* b = doc.BodyElement->GetChild(1);
  TElement* before = AsElement(a->Before);
  TElement* after = AsElement(b->After);
  ASSERT_TRUE(before && after);
  ASSERT_EQ(doc.AnimationCount(), 1u);
  EXPECT_EQ((*doc.Animations)[0]->Element, before);
  EXPECT_FLOAT_EQ(before->CalcWidth(), 10);
  int64_t now = 0;
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      now += 10;
      clock.Tick(now);
      clock.ProcessQueue();
    }
  };
  run(6);
  // The same box, restyled through its owner by the steps.
  ASSERT_EQ(AsElement(a->Before), before);
  EXPECT_FLOAT_EQ(before->CalcWidth(), 30);
  run(10);
  EXPECT_EQ(doc.AnimationCount(), 0u);
  // A transition of the generated box.
  b->SetAttribute(u"class", u"wide");
  doc.MarkChanged();
  doc.CalcSize(400, 300);
  ASSERT_EQ(doc.AnimationCount(), 1u);
  EXPECT_EQ((*doc.Animations)[0]->Element, after);
  EXPECT_FLOAT_EQ(after->CalcWidth(), 10);
  run(5);
  EXPECT_NEAR(after->CalcWidth(), 20, 1);
  // Its owner goes: so do its animations.
  doc.BodyElement->DeleteChild(b);
  EXPECT_EQ(doc.AnimationCount(), 0u);
  run(3);
}
