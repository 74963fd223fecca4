// The document panel without a window: building the document, the bounds of scrolling, keys,
// wheel and smooth scrolling, zoom, the order in which clicks reach the owner, and the
// confinement of local resources to the document's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "canvas/screen_canvas.h"
#include "css/css_style_getters.h"
#include "elements/element_kinds.h"
#include "elements/windows/panel.h"
#include "fmx/bitmap.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/files.h"
#include "rtl/strings.h"

using namespace qv;

// Pango and fontconfig keep their caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// A panel whose document reports clicks and selections as a test says: the document's own
// pointer dispatch is not what these tests are about.
class TTestPanel : public THtPanel {
 public:
  std::function<void(bool Down)> OnDocPress;
  std::vector<int32_t> Wheel;
  bool TextAtStart = false, Empty = true;
  int32_t Words = 0, Paras = 0;

  void DocumentMouseDown(int32_t X, int32_t Y, bool Down, fmx::TShiftState Shift) override {
    if (OnDocPress) OnDocPress(Down);
  }
  void DocumentMouseWheel(fmx::TShiftState Shift, int32_t WheelDelta, rtl::TPoint P) override {
    Wheel.push_back(WheelDelta);
  }
  TElement* At = nullptr;
  TElement* ElementAtPoint(float X, float Y) override { return At; }
  bool SelectionStartIsText() override { return TextAtStart; }
  bool SelectionEmpty() override { return Empty; }
  void SelectWordAtStart() override { ++Words; }
  void SelectParaAtStart() override { ++Paras; }
};

class PanelTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterElementKinds();
    P = std::make_unique<TTestPanel>();
    P->SetParent(&Host);
    P->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override { P.reset(); }
  // A document H px tall and W px wide (body without margins).
  void Load(int32_t H, int32_t W = 0) {
    std::string w = W > 0 ? "width:" + std::to_string(W) + "px;" : "";
    P->HTML().SetText(rtl::UTF8ToUTF16("<!doctype html><html><body style=\"margin:0\"><div id=a style=\"" + w +
                                       "height:" + std::to_string(H) + "px\"></div><p id=p>text</p></body></html>"));
    P->Resize();
  }
  fmx::TControl Host;
  std::unique_ptr<TTestPanel> P;
};

TEST_F(PanelTest, BuildsItsDocumentOnlyWithAParent) {
  TTestPanel lone;
  lone.HTML().SetText(u"<p>x</p>");
  EXPECT_EQ(lone.Doc(), nullptr);
  Load(1000);
  ASSERT_NE(P->Doc(), nullptr);
  EXPECT_EQ(P->Doc()->Control, P.get());
  EXPECT_EQ(P->DocumentHeight(), 1000 + int32_t(std::lround(P->Doc()->CalcHeight())) - 1000);
  // The content rectangle is one pixel narrower than the zoomed document.
  EXPECT_FLOAT_EQ(P->ContentBounds().Right, float(P->Doc()->DocumentWidth) - 1);
}

TEST_F(PanelTest, ScrollStaysInsideTheDocument) {
  Load(2000);
  const float maxY = float(P->DocumentHeight()) - 300;
  ASSERT_GT(maxY, 1000);
  P->ScrollY(-100);
  EXPECT_EQ(P->OffsetY, 0);
  P->ScrollY(1073741824.0f);
  EXPECT_EQ(P->OffsetY, maxY);
  P->ScrollY(-50);
  EXPECT_EQ(P->OffsetY, maxY - 50);
  EXPECT_EQ(P->ViewportPosition().Y, maxY - 50);
  EXPECT_FLOAT_EQ(P->DocOffsetY(), -(maxY - 50));
  // Nothing is wider than the view: no horizontal scrolling.
  P->ScrollX(100);
  EXPECT_EQ(P->OffsetX, 0);
}

TEST_F(PanelTest, ShortDocumentIgnoresVerticalScrolling) {
  Load(100);
  P->ScrollY(50);
  EXPECT_EQ(P->OffsetY, 0);
  P->PageDown();
  EXPECT_EQ(P->OffsetY, 0);
}

TEST_F(PanelTest, Keys) {
  Load(3000);
  const float maxY = float(P->DocumentHeight()) - 300;
  struct {
    uint16_t Key;
    bool Ctrl;
    float Y;       // OffsetY afterwards
    bool Consumed;
  } cases[] = {
      {fmx::vkDown, false, 10, true},   {fmx::vkDown, false, 20, true}, {fmx::vkUp, false, 10, true},
      {fmx::vkNext, false, 310, true},  {fmx::vkPrior, false, 10, true}, {fmx::vkEnd, false, 10, false},
      {fmx::vkEnd, true, maxY, true},   {fmx::vkHome, false, maxY, false}, {fmx::vkHome, true, 0, true},
      {fmx::vkA, true, 0, false},
  };
  for (const auto& c : cases) {
    uint16_t key = c.Key;
    char16_t ch = 0;
    fmx::TShiftState s;
    if (c.Ctrl) s.Include(fmx::ssCtrl);
    P->KeyDown(key, ch, s);
    EXPECT_EQ(P->OffsetY, c.Y) << c.Key << " ctrl " << c.Ctrl;
    EXPECT_EQ(key == 0, c.Consumed) << c.Key;
  }
}

TEST_F(PanelTest, WheelNotchSetsTargetFortyPixelsAndPassesAThird) {
  Load(3000);
  P->ScrollY(500);
  bool handled = false;
  P->MouseWheel(fmx::TShiftState(), -120, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(P->InSmoothScroll());
  EXPECT_EQ(P->TargetYOffset(), 540);
  ASSERT_EQ(P->Wheel.size(), 1u);
  EXPECT_EQ(P->Wheel[0], -40);
  // A second notch during the scroll adds to the target, not to the position.
  handled = false;
  P->MouseWheel(fmx::TShiftState(), -120, handled);
  EXPECT_EQ(P->TargetYOffset(), 580);
  handled = false;
  P->MouseWheel(fmx::TShiftState(), 120, handled);
  EXPECT_EQ(P->TargetYOffset(), 540);
  EXPECT_EQ(P->OffsetY, 500);  // nothing moved before a frame
}

TEST_F(PanelTest, SmoothScrollEndsOnTheTarget) {
  Load(3000);
  P->SetTargetPosition(0, 333);
  ASSERT_TRUE(P->InSmoothScroll());
  ASSERT_NE(P->PaintTimer(), nullptr);
  EXPECT_TRUE(P->PaintTimer()->Enabled());
  EXPECT_EQ(P->PaintTimer()->Interval(), 5u);
  float last = P->OffsetY;
  int frames = 0;
  while (P->InSmoothScroll() && frames < 100) {
    P->SmoothScrollStep(16);
    P->PaintTimerTick();
    EXPECT_GE(P->OffsetY, last);  // eases out, never back
    last = P->OffsetY;
    ++frames;
  }
  EXPECT_FALSE(P->InSmoothScroll());
  EXPECT_EQ(P->OffsetY, 333);
  EXPECT_GT(frames, 5);   // animated, not a jump
  EXPECT_LE(frames, 14);  // 200 ms in 16 ms frames
  EXPECT_FALSE(P->PaintTimer()->Enabled());
  // The same target again does nothing.
  P->SetTargetPosition(0, 333);
  EXPECT_FALSE(P->InSmoothScroll());
  // A target beyond the end is the end.
  P->SetTargetPosition(0, 1e9f);
  EXPECT_EQ(P->TargetYOffset(), float(P->DocumentHeight()) - 300);
}

TEST_F(PanelTest, SameTargetDuringAScrollDoesNotRestartIt) {
  Load(3000);
  P->SetTargetPosition(0, 400);
  P->SmoothScrollStep(50);
  P->PaintTimerTick();
  const float mid = P->OffsetY;
  ASSERT_GT(mid, 0);
  ASSERT_LT(mid, 400);
  P->SetTargetPosition(0, 400);  // not restarted: the next frame goes on from the same start
  P->SmoothScrollStep(50);
  P->PaintTimerTick();
  EXPECT_GT(P->OffsetY, mid);
  P->SetTargetPosition(0, 200);  // a new target restarts from the current position
  P->SmoothScrollStep(200);
  P->PaintTimerTick();
  EXPECT_EQ(P->OffsetY, 200);
}

TEST_F(PanelTest, CtrlWheelZoomsWithAFloor) {
  Load(3000);
  fmx::TShiftState ctrl{fmx::ssCtrl};
  bool handled = false;
  P->SetContentScale(0.21f);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.21f);
  P->MouseWheel(ctrl, -120, handled);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.2f);
  P->MouseWheel(ctrl, -120, handled);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.2f);
  P->SetScaleMin(0.5f);
  P->MouseWheel(ctrl, -120, handled);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.5f);
  P->MouseWheel(ctrl, 120, handled);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.525f);
  EXPECT_TRUE(P->Wheel.empty());  // zooming passes nothing to the document
  P->AllowScaling = false;
  P->MouseWheel(ctrl, 120, handled);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.525f);
}

TEST_F(PanelTest, ZoomKeepsTheTopLeftInProportion) {
  Load(3000);
  P->ScrollY(300);
  P->SetContentScale(2);
  EXPECT_EQ(P->ContentScale(), 2);
  EXPECT_EQ(P->OffsetY, 600);
  EXPECT_GE(P->DocumentHeight(), 2 * 3000);
  // The zoomed document is twice as wide: it scrolls sideways now.
  P->ScrollX(50);
  EXPECT_EQ(P->OffsetX, 50);
  // Zooming to the current scale changes nothing, offsets included.
  P->SetContentScale(2);
  EXPECT_EQ(P->OffsetY, 600);
  EXPECT_EQ(P->OffsetX, 50);
  P->SetContentScale(1000);
  EXPECT_EQ(P->ContentScale(), 100);
  P->SetContentScale(0);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.1f);
}

TEST_F(PanelTest, AdaptiveZoomLaysTheDocumentOutForTheZoomedView) {
  // Without it a zoomed document keeps its width; with it the document reflows to the view.
  for (bool adaptive : {false, true}) {
    P->AdaptiveZoom = adaptive;
    Load(100);
    TElement* a = P->Doc()->GetElementbyId(u"a");
    ASSERT_NE(a, nullptr);
    const float w = a->OuterRect.Width();
    P->SetContentScale(2);
    a = P->Doc()->GetElementbyId(u"a");
    EXPECT_FLOAT_EQ(a->OuterRect.Width(), adaptive ? std::trunc(w / 2) : w) << adaptive;
    EXPECT_GE(P->DocumentHeight(), 2 * 100) << adaptive;
    P->SetContentScale(1);
    EXPECT_FLOAT_EQ(P->Doc()->GetElementbyId(u"a")->OuterRect.Width(), w) << adaptive;
  }
}

TEST_F(PanelTest, ZoomOnAPanelOfNoSize) {
  P->SetBounds(0, 0, 0, 0);
  Load(500);
  P->ScaleFromCenter = true;
  P->ZoomAt(rtl::TPointF(10, 10), 3);
  EXPECT_EQ(P->ContentScale(), 3);
  EXPECT_TRUE(std::isfinite(P->OffsetX));
  EXPECT_TRUE(std::isfinite(P->OffsetY));
}

TEST_F(PanelTest, ScrollIntoViewComparesInPanelPixels) {
  Load(3000);
  P->SetContentScale(2);
  TElement* p = nullptr;
  for (THtNode* n = P->Doc(); n; n = n->NextNode())
    if (n->GetAttribute(u"id") == u"p") p = AsElement(n);
  ASSERT_NE(p, nullptr);
  P->ScrollIntoView(p);
  // The paragraph's bottom edge is in view at zoom 2.
  rtl::TRectF r = p->Rects(0);
  r.Offset(p->GetRealLeft(), p->GetRealTop());
  EXPECT_LE(r.Bottom * 2 - P->OffsetY, 300.5f);
  EXPECT_GE(r.Bottom * 2 - P->OffsetY, 0);
  // Already in view: nothing moves.
  const float y = P->OffsetY;
  P->ScrollIntoView(p);
  EXPECT_EQ(P->OffsetY, y);
  P->ScrollIntoTop(p);
  EXPECT_NEAR(P->OffsetY, std::min(r.Top * 2, float(P->DocumentHeight()) - 300), 1);
}

TEST_F(PanelTest, RebuildKeepsOrResetsThePosition) {
  Load(3000);
  P->ScrollY(400);
  Load(3000);
  EXPECT_EQ(P->OffsetY, 0);
  P->ScrollY(400);
  P->PreservePositionOnHTMLChange = true;
  Load(3000);
  EXPECT_EQ(P->OffsetY, 400);
}

TEST_F(PanelTest, ClicksArriveAfterTheReleaseInOrder) {
  Load(500);
  TElement* a = P->Doc()->BodyElement;
  ASSERT_NE(a, nullptr);
  a->SetTag(u"a");
  std::vector<std::string> log;
  P->OnDocPress = [&](bool Down) {
    if (!Down) P->QueueUrlClick(a);
  };
  P->OnUrlClick = [&](TElement* E) { log.push_back("url"); };
  P->OnElementClick = [&](TElement* E) { log.push_back("click"); };
  P->OnElementClickEx = [&](TElement* E, fmx::TMouseButton B, fmx::TShiftState S) {
    log.push_back(B == fmx::mbRight && S.Contains(fmx::ssRight) ? "ex-right" : "ex");
  };
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, 10, 10);
  EXPECT_TRUE(log.empty());
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"url", "click", "ex"}));
  EXPECT_TRUE(P->UrlClickQueue().empty());
  log.clear();
  P->MouseDown(fmx::mbRight, fmx::TShiftState{fmx::ssRight}, 10, 10);
  P->MouseUp(fmx::mbRight, fmx::TShiftState(), 10, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"ex-right"}));
}

TEST_F(PanelTest, RebuildFromAClickWaitsForTheRelease) {
  Load(500);
  TElement* a = P->Doc()->BodyElement;
  a->SetTag(u"a");
  THtDocument* before = P->Doc();
  int clicks = 0;
  P->OnDocPress = [&](bool Down) {
    if (!Down) P->QueueUrlClick(a), P->QueueUrlClick(a);
  };
  P->OnUrlClick = [&](TElement* E) {
    if (clicks++ == 0) P->HTML().SetText(u"<p>next</p>");
    EXPECT_EQ(P->Doc(), before);  // still the old document
  };
  int ex = 0;
  P->OnElementClickEx = [&](TElement*, fmx::TMouseButton, fmx::TShiftState) { ++ex; };
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, 5, 5);
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 5, 5);
  EXPECT_EQ(clicks, 2);  // both queued entries delivered first
  EXPECT_EQ(ex, 2);
  EXPECT_NE(P->Doc(), nullptr);
  EXPECT_NE(P->Doc()->GetOuterHTML().find(u"next"), String::npos);
}

TEST_F(PanelTest, UnqueuedElementIsNotDelivered) {
  Load(500);
  TElement* body = P->Doc()->BodyElement;
  int n = 0;
  P->OnElementClick = [&](TElement*) { ++n; };
  P->OnDocPress = [&](bool Down) {
    if (!Down) P->QueueUrlClick(body), P->QueueUrlClick(body), P->UnqueueUrlClick(body);
  };
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, 5, 5);
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 5, 5);
  EXPECT_EQ(n, 0);
}

TEST_F(PanelTest, DoubleAndTripleClicks) {
  Load(500);
  P->TextAtStart = true;
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, 5, 5);
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 5, 5);
  EXPECT_EQ(P->Words, 0);
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft, fmx::ssDouble}, 5, 5);
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 5, 5);
  EXPECT_EQ(P->Words, 1);
  EXPECT_EQ(P->Paras, 0);
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, 5, 5);  // the third press, at once
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 5, 5);
  EXPECT_EQ(P->Paras, 1);
}

TEST_F(PanelTest, TouchDragScrollsAndClicksNothing) {
  Load(3000);
  P->SetTouchScroll(true);
  int clicks = 0;
  P->OnElementClick = [&](TElement*) { ++clicks; };
  P->OnDocPress = [&](bool Down) {
    if (!Down) P->QueueUrlClick(P->Doc()->BodyElement);
  };
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, 100, 200);
  P->MouseMove(fmx::TShiftState{fmx::ssLeft}, 100, 150);
  EXPECT_EQ(P->OffsetY, 50);
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 100, 150);
  EXPECT_EQ(clicks, 0);
  // With selection on, a drag does not scroll.
  P->SetEnableSelection(true);
  EXPECT_FALSE(P->TouchScroll());
  P->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, 100, 200);
  P->MouseMove(fmx::TShiftState{fmx::ssLeft}, 100, 120);
  EXPECT_EQ(P->OffsetY, 50);
  P->MouseUp(fmx::mbLeft, fmx::TShiftState(), 100, 120);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PanelTest, PinchZooms) {
  Load(3000);
  fmx::TGestureEventInfo e;
  e.GestureID = fmx::igiZoom;
  e.Flags = {fmx::gfBegin};
  e.Distance = 100;
  P->CMGesture(e);
  EXPECT_TRUE(P->ScrollLocked);
  EXPECT_TRUE(P->InGesture());
  e.Flags = {fmx::gfInertia};
  e.Distance = 250;
  P->CMGesture(e);
  EXPECT_FLOAT_EQ(P->ContentScale(), 2.5f);
  e.Distance = 50;
  P->CMGesture(e);
  EXPECT_FLOAT_EQ(P->ContentScale(), 0.5f);
  e.Flags = {fmx::gfEnd};
  P->CMGesture(e);
  EXPECT_FALSE(P->ScrollLocked);
  EXPECT_FALSE(P->InGesture());
}

// Paints the panel's view into a bitmap and answers the pixel at (X, Y).
uint32_t PaintedPixel(THtPanel& P, int32_t X, int32_t Y) {
  fmx::TBitmap b(int32_t(P.Width()), int32_t(P.Height()));
  {
    fmx::TCanvas C(b.Surface());
    C.BeginScene();
    P.PaintView(C, rtl::TRectF(0, 0, P.Width(), P.Height()));
    C.EndScene();
  }
  fmx::TBitmapData d;
  if (!b.Map(fmx::TMapAccess::Read, d)) return 0;
  const uint32_t px = reinterpret_cast<const uint32_t*>(d.Data + size_t(d.Pitch) * size_t(Y))[X];
  b.Unmap(d);
  return px;
}

TEST_F(PanelTest, PaintsTheViewAtItsOffsets) {
  P->HTML().SetText(u"<body style='margin:0'><div style='height:100px;background:#ff0000'></div>"
                    u"<div style='height:100px;background:#0000ff'></div><div style='height:2000px'></div></body>");
  P->Resize();
  EXPECT_EQ(PaintedPixel(*P, 10, 50), 0xFFFF0000u);
  EXPECT_EQ(PaintedPixel(*P, 10, 150), 0xFF0000FFu);
  P->ScrollY(100);
  EXPECT_EQ(PaintedPixel(*P, 10, 50), 0xFF0000FFu);
  P->SetContentScale(2);  // offsets 200: the blue box fills the top 200 px
  EXPECT_EQ(PaintedPixel(*P, 10, 10), 0xFF0000FFu);
  EXPECT_EQ(PaintedPixel(*P, 10, 210), 0xFFFFFFFFu);
  // Screenshot mode shows the picture taken, whatever moves after it.
  P->SetScreenshotMode(true);
  P->ScrollY(-1000);
  EXPECT_EQ(PaintedPixel(*P, 10, 10), 0xFF0000FFu);
  P->SetScreenshotMode(false);
  EXPECT_EQ(PaintedPixel(*P, 10, 10), 0xFFFF0000u);
  // Opacity 0 paints nothing at all.
  P->Opacity = 0;
  EXPECT_EQ(PaintedPixel(*P, 10, 10), 0u);
}

TEST_F(PanelTest, AutoHeightFollowsTheDocument) {
  P->SetAutoHeight(true);
  Load(700);
  EXPECT_NEAR(P->Height(), float(P->Doc()->ContentHeight), 1);
  EXPECT_GT(P->Height(), 700);
  P->SetContentScale(2);
  EXPECT_NEAR(P->Height(), 2 * P->Doc()->ContentHeight, 2);
}

TEST_F(PanelTest, PopupMenuListsTheDocumentsItems) {
  fmx::TPopupMenu menu;
  menu.AddItem()->Text = u"Kopieren";
  P->PopupMenu = &menu;
  P->HTML().SetText(u"<div id=d><popup-menu><item caption='&lt;b&gt;Eins&lt;/b&gt;' name=one onclick='alert(1)'></item>"
                    u"<item caption=Zwei></item></popup-menu><p id=p>text</p></div>");
  ASSERT_TRUE(bool(menu.OnPopup));
  for (THtNode* n = P->Doc(); n; n = n->NextNode())
    if (n->GetAttribute(u"id") == u"p") P->At = AsElement(n);
  ASSERT_NE(P->At, nullptr);
  for (int round = 0; round < 2; ++round) {  // a second opening replaces the items
    menu.DoPopup(rtl::TPointF(5, 5));
    ASSERT_EQ(menu.ItemsCount(), 4);
    EXPECT_EQ(menu.Items(0)->Text, u"Kopieren");
    EXPECT_EQ(menu.Items(1)->Text, u"-");
    EXPECT_EQ(menu.Items(2)->Text, u"<b>Eins</b>");
    EXPECT_EQ(menu.Items(2)->Name, u"one");
    EXPECT_EQ(menu.Items(2)->HelpKeyword, u"alert(1)");
    EXPECT_EQ(menu.Items(3)->Tag, PopupItemTag);
  }
  EXPECT_EQ(P->PopupMenuOrigin(), P->At);
  menu.Items(2)->Click();  // inert: no script runs, nothing changes
  EXPECT_EQ(menu.ItemsCount(), 4);
  // Outside an element with a menu only the menu's own items stay.
  P->At = P->Doc()->BodyElement;
  menu.DoPopup(rtl::TPointF(5, 5));
  EXPECT_EQ(menu.ItemsCount(), 1);
  P->PopupMenu = nullptr;
}

// The document's own pointer dispatch, through a panel of the plain class.
TEST(PanelSelection, DragSelectsAndCopyTakesTheSelection) {
  if (access(QV_SOURCE_DIR "/src/layout/pointer_interim.cpp", F_OK) == 0)
    GTEST_SKIP() << "the document's pointer entry points are still stand-ins in this tree";
  RegisterElementKinds();
  fmx::TControl host;
  THtPanel p;
  p.SetParent(&host);
  p.SetBounds(0, 0, 600, 300);
  p.SetEnableSelection(true);
  p.HTML().SetText(u"<body style='margin:0;font-size:16px'><p style='margin:0'>Der erste Satz.</p><p>Zweiter.</p></body>");
  p.Resize();
  PaintedPixel(p, 0, 0);  // the document takes pointer moves once it was painted
  fmx::TShiftState left{fmx::ssLeft};
  p.MouseDown(fmx::mbLeft, left, 1, 8);
  p.MouseMove(left, 80, 9);

  p.MouseMove(left, 400, 9);
  p.MouseUp(fmx::mbLeft, fmx::TShiftState(), 400, 9);
  ASSERT_NE(p.Doc()->Selection, nullptr);
  EXPECT_FALSE(p.Doc()->Selection->Empty());
  EXPECT_EQ(p.Doc()->GetSelectedText(), u"Der erste Satz.");
}

TEST(PanelSelection, TouchHandlesAreDrawnAndDragTheEnds) {
  RegisterElementKinds();
  fmx::TControl host;
  THtPanel p;
  p.SetParent(&host);
  p.SetBounds(0, 0, 600, 300);
  p.SetEnableSelection(true);
  p.HTML().SetText(u"<body style='margin:0;font-size:16px'><p id=p style='margin:0 0 0 20px'>Der erste Satz steht hier "
                   u"und noch mehr Text.</p></body>");
  p.Resize();
  PaintedPixel(p, 0, 0);
  TDocSelection& sel = *p.Doc()->Selection;
  auto* t = dynamic_cast<TTextElement*>(p.Doc()->GetElementbyId(u"p")->GetChild(0));
  ASSERT_NE(t, nullptr);
  t->SelectWordAt(6);  // "erste"
  ASSERT_EQ(p.Doc()->GetSelectedText(), u"erste");
  // Without touch the painter draws no handles.
  PaintedPixel(p, 0, 0);
  EXPECT_EQ(sel.LeftPoint, rtl::TPointF());
  // In touch mode each end gets a handle: a disc 8 px below the caret, the line down to it.
  p.SetTouchEnabled(true);
  EXPECT_TRUE(p.Doc()->TouchEnabled);
  PaintedPixel(p, 0, 0);
  const rtl::TPointF start = t->CharPoint(sel.RealStartPos(), false), end = t->CharPoint(sel.RealEndPos(), false);
  EXPECT_FLOAT_EQ(sel.LeftPoint.X, start.X);
  EXPECT_FLOAT_EQ(sel.LeftPoint.Y, start.Y + 16 + 8);
  EXPECT_FLOAT_EQ(sel.RightPoint.X, end.X);
  EXPECT_FLOAT_EQ(sel.RightPoint.Y, end.Y + 16 + 8);
  const uint32_t disc = PaintedPixel(p, int32_t(sel.RightPoint.X), int32_t(sel.RightPoint.Y));
  EXPECT_NE(disc, 0xFFFFFFFFu);
  EXPECT_GT(disc & 0xFF, (disc >> 16) & 0xFF) << std::hex << disc;  // bluish
  // A press on the end handle takes it; the end follows the finger (the text 30 px above it),
  // and touch scrolling is not what the drag does.
  p.SetTouchScroll(true);
  const fmx::TShiftState left{fmx::ssLeft};
  p.MouseDown(fmx::mbLeft, left, sel.RightPoint.X + 2, sel.RightPoint.Y - 3);
  EXPECT_TRUE(p.TouchSelectionMode);
  EXPECT_EQ(p.Doc()->TouchMarkerTracking, tmRight);
  const float satzEnd = t->CharPoint(15, false).X;  // after "Satz"
  p.MouseMove(left, satzEnd, sel.RightPoint.Y - 3);
  EXPECT_EQ(p.OffsetY, 0);
  EXPECT_EQ(p.Doc()->GetSelectedText(), u"erste Satz");
  p.MouseUp(fmx::mbLeft, fmx::TShiftState(), satzEnd, sel.RightPoint.Y - 3);
  EXPECT_FALSE(p.TouchSelectionMode);
  EXPECT_EQ(p.Doc()->TouchMarkerTracking, tmNone);
  EXPECT_EQ(p.Doc()->GetSelectedText(), u"erste Satz");
  // The start handle: the selection turns round so that its end is the handle dragged.
  PaintedPixel(p, 0, 0);
  p.MouseDown(fmx::mbLeft, left, sel.LeftPoint.X, sel.LeftPoint.Y);
  EXPECT_EQ(p.Doc()->TouchMarkerTracking, tmLeft);
  EXPECT_TRUE(sel.Inverted());
  PaintedPixel(p, 0, 0);  // the magnifier over the dragged handle paints without harm
  p.MouseMove(left, t->CharPoint(1, false).X, sel.LeftPoint.Y);
  p.MouseUp(fmx::mbLeft, fmx::TShiftState(), t->CharPoint(1, false).X, sel.LeftPoint.Y);
  EXPECT_EQ(p.Doc()->GetSelectedText(), u"Der erste Satz");
  // A touch elsewhere neither scrolls the selection away nor keeps it: its release clears it.
  p.MouseDown(fmx::mbLeft, left, 500, 200);
  EXPECT_FALSE(p.TouchSelectionMode);
  EXPECT_FALSE(sel.Empty());
  p.MouseUp(fmx::mbLeft, fmx::TShiftState(), 500, 200);
  EXPECT_TRUE(sel.Empty());
}

TEST_F(PanelTest, SelectionIntoViewAndIntoTheCentre) {
  P->HTML().SetText(u"<body style='margin:0;font-size:20px;line-height:25px'><div style='height:2000px'></div>"
                    u"<p id=p style='margin:0'>Hier steht es</p><div style='height:2000px'></div></body>");
  P->Resize();
  auto* t = dynamic_cast<TTextElement*>(P->Doc()->GetElementbyId(u"p")->GetChild(0));
  ASSERT_NE(t, nullptr);
  // Nothing selected: nothing moves.
  P->ScrollSelectionIntoView();
  P->ScrollSelectionIntoCenter();
  EXPECT_EQ(P->OffsetY, 0);
  t->SelectWordAt(7);  // "steht"
  ASSERT_FALSE(P->Doc()->Selection->Empty());
  const float top = t->GetRealTop() + t->FirstRun()->Top, bottom = top + t->FirstRun()->LogicalHeight;
  ASSERT_NEAR(top, 2000, 5);
  // Into view: the selection's bottom (its line height below the last character's top) comes to
  // the bottom of the view.
  P->ScrollSelectionIntoView();
  const float lastTop = t->CharPoint(P->Doc()->Selection->RealEndPos(), false).Y;
  EXPECT_EQ(P->OffsetY, std::round(lastTop + std::ceil(t->Font->LineHeight)) - 300);
  // Already in view: no move.
  const float y = P->OffsetY;
  P->ScrollSelectionIntoView();
  EXPECT_EQ(P->OffsetY, y);
  // Into the centre: the middle of the line at the middle of the view, also at zoom 2.
  P->ScrollSelectionIntoCenter();
  EXPECT_EQ(P->OffsetY, std::round((top + bottom) / 2 - 150));
  P->SetContentScale(2);
  P->ScrollSelectionIntoCenter();
  EXPECT_EQ(P->OffsetY, std::round((top + bottom) - 150));
}

TEST_F(PanelTest, ReadyPicturesAreAskedOfTheOwner) {
  std::vector<String> asked;
  P->OnGetImageObject = [&](THtDocument* Sender, const String& Url, TElement*) -> THtImage* {
    EXPECT_EQ(Sender, P->Doc());
    asked.push_back(Url);
    return nullptr;
  };
  P->HTML().SetText(u"<body><img src='bild.png' width=10 height=10></body>");
  P->Resize();
  PaintedPixel(*P, 0, 0);
  EXPECT_EQ(asked, (std::vector<String>{u"bild.png"}));
}

TEST_F(PanelTest, Location) {
  struct {
    const char16_t* File;
    const char16_t* Location;
  } cases[] = {{u"/tmp/a.html", u"file:///tmp/a.html"},
               {u"https://example.org/x", u"https://example.org/x"},
               {u"file:///x", u"file:///x"},
               {u"rel/b.htm", u"file://rel/b.htm"}};
  for (const auto& c : cases) {
    P->SetCurrentFile(c.File);
    EXPECT_EQ(P->Location(), c.Location);
  }
}

// ---- Loading ----

class PanelFilesTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    char tmpl[] = "/tmp/qv_panel_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    mkdir((Dir + "/doc").c_str(), 0700);
    mkdir((Dir + "/doc/img").c_str(), 0700);
    Write(Dir + "/doc/page.html", "<p>page</p>");
    Write(Dir + "/doc/style.css", "p{color:red}");
    Write(Dir + "/doc/img/a b.png", "PNGDATA");
    Write(Dir + "/secret.txt", "SECRET");
    symlink((Dir + "/secret.txt").c_str(), (Dir + "/doc/link.txt").c_str());
    symlink((Dir).c_str(), (Dir + "/doc/up").c_str());
  }
  void TearDown() override {
    PanelTest::TearDown();
    std::system(("rm -rf '" + Dir + "'").c_str());
  }
  static void Write(const std::string& P, const std::string& S) { std::ofstream(P, std::ios::binary) << S; }
  std::string Dir;
};

TEST_F(PanelFilesTest, BackgroundPicturesArriveThroughThePaintTimer) {
  {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/layout/fixtures/images/pixel.png", std::ios::binary);
    std::ofstream out(Dir + "/doc/pixel.png", std::ios::binary);
    out << in.rdbuf();
  }
  Write(Dir + "/doc/pics.html", "<img id=i src=pixel.png><img src=../secret.txt>");
  P->BackgroundImageLoading = true;
  P->LoadFromFile(rtl::UTF8ToUTF16(Dir + "/doc/pics.html"));
  ASSERT_NE(P->Doc(), nullptr);
  ASSERT_NE(P->PaintTimer(), nullptr);
  EXPECT_TRUE(P->PaintTimer()->Enabled());
  EXPECT_EQ(P->PaintTimer()->Interval(), 200u);
  fmx::TBitmap b(400, 300);
  for (int i = 0; i < 500 && P->PaintTimer()->Enabled(); ++i) {
    fmx::TCanvas C(b.Surface());
    C.BeginScene();
    P->PaintView(C, rtl::TRectF(0, 0, 400, 300));
    C.EndScene();
    P->PaintTimerTick();
    usleep(10000);
  }
  EXPECT_TRUE(P->Doc()->AllImagesLoaded());
  EXPECT_FALSE(P->PaintTimer()->Enabled());
}

TEST_F(PanelFilesTest, LocalResourcesStayInTheDocumentsFolder) {
  const String base = rtl::UTF8ToUTF16(Dir + "/doc/page.html");
  const String secret = rtl::UTF8ToUTF16(Dir + "/secret.txt");
  struct {
    String Url;
    bool Found;
  } cases[] = {
      {u"style.css", true},
      {u"img/a%20b.png", true},
      {u"./style.css", true},
      {u"file:style.css", true},
      {u"file://" + rtl::UTF8ToUTF16(Dir) + u"/doc/style.css", false},  // absolute paths: never
      {rtl::UTF8ToUTF16(Dir) + u"/doc/style.css", false},
      {u"img/../style.css", true},  // a step back that stays inside
      {u"../secret.txt", false},
      {u"img/../../secret.txt", false},
      {u"img/%2E%2E/%2E%2E/secret.txt", false},
      {u"..", false},
      {secret, false},
      {u"file://" + secret, false},
      {u"link.txt", false},      // a symbolic link out of the folder
      {u"up/secret.txt", false},  // through a linked folder
      {u"style.css?x=1", false},
      {u"ftp://example.org/style.css", false},
      {u"javascript:alert(1)", false},
      {u"img", false},            // a folder
      {u"missing.css", false},
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!ConfinedResourcePath(base, c.Url).empty(), c.Found) << rtl::UTF16ToUTF8(c.Url);
  // Without a document file nothing local is read.
  EXPECT_TRUE(ConfinedResourcePath(u"", u"style.css").empty());
  EXPECT_TRUE(ConfinedResourcePath(u"https://example.org/a.html", u"style.css").empty());
}

TEST_F(PanelFilesTest, DocumentRequestsGoThroughTheConfinement) {
  P->LoadFromFile(rtl::UTF8ToUTF16(Dir + "/doc/page.html"));
  ASSERT_NE(P->Doc(), nullptr);
  EXPECT_EQ(P->DoGetURL(P->Doc(), u"style.css", nullptr), u"p{color:red}");
  EXPECT_EQ(P->DoGetURL(P->Doc(), u"//style.css", nullptr), u"p{color:red}");
  EXPECT_EQ(P->DoGetURL(P->Doc(), u"../secret.txt", nullptr), u"");
  TBytes png = P->DefaultGetImage(P->Doc(), u"img/a%20b.png", nullptr);
  EXPECT_EQ(std::string(png.begin(), png.end()), "PNGDATA");
  EXPECT_TRUE(P->DefaultGetImage(P->Doc(), u"link.txt", nullptr).empty());
  // Web content needs WebLoading; nothing is fetched without it.
  EXPECT_TRUE(P->DefaultGetImage(P->Doc(), u"https://example.org/a.png", nullptr).empty());
  EXPECT_EQ(P->DoGetURL(P->Doc(), u"http://example.org/a.css", nullptr), u"");
  // Numbered pictures of the panel: a number equal to the count finds nothing there.
  P->Images = {TBytes{1, 2}, TBytes{3}};
  EXPECT_EQ(P->DefaultGetImage(P->Doc(), u"1", nullptr), TBytes{3});
  EXPECT_TRUE(P->DefaultGetImage(P->Doc(), u"2", nullptr).empty());
  // A linked style sheet of the document is read through the panel.
  Write(Dir + "/doc/linked.html", "<link rel=stylesheet href=style.css><link rel=stylesheet href=../secret.txt><p>x</p>");
  P->LoadFromFile(rtl::UTF8ToUTF16(Dir + "/doc/linked.html"));
  EXPECT_EQ(P->CurrentFile(), rtl::UTF8ToUTF16(Dir + "/doc/linked.html"));
  ASSERT_NE(P->Doc(), nullptr);
  EXPECT_NE(P->Doc()->Styles.AsString().find(u"red"), String::npos);
  EXPECT_EQ(P->Doc()->Styles.AsString().find(u"SECRET"), String::npos);
}

TEST_F(PanelTest, ThemeColours) {
  EXPECT_EQ(PanelThemeColor(4), 0xFFBBBBBBu);
  EXPECT_EQ(PanelThemeColor(8), 0xFF000000u);
  EXPECT_EQ(PanelThemeColor(13), 0xFFBBBBFFu);
  EXPECT_EQ(PanelThemeColor(24), 0xFFFFFFAAu);
  EXPECT_EQ(PanelThemeColor(31), 0xFFFFFFFFu);
  EXPECT_EQ(PanelThemeColor(3), 0xFFFFFFFFu);
  // They are the system colours of documents in a program that holds the panel.
  P->HTML().SetText(u"<body><div id=m style='background-color:Menu;color:Highlight'>x</div></body>");
  P->Resize();
  TElement* m = P->Doc()->GetElementbyId(u"m");
  ASSERT_TRUE(m && m->FStyle);
  EXPECT_EQ(BackgroundColor(*m->FStyle), 0xFFBBBBBBu);
  EXPECT_EQ(TextColor(*m->FStyle), 0xFFBBBBFFu);
}


// A panel that makes documents in editor mode.
class TEditingPanel : public THtPanel {
 public:
  TEditingPanel() { fEditorMode = true; }
};

TEST_F(PanelTest, NewDocumentsTakeThePanelsSettings) {
  P->SetBackgroundColor(0xFF20A040u);
  P->AdaptiveZoom = true;
  P->QuirksModeSelector = THtDocument::qmDocType;
  P->OnGetParam = [](TElement*, const String& Param) { return u"[" + Param + u"]"; };
  P->HTML().SetText(u"<p>no doctype</p>");
  P->Resize();
  THtDocument* d = P->Doc();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->DefaultBackgroundColor, 0xFF20A040u);
  EXPECT_EQ(d->DefaultTextColor, 0xFF000000u);
  EXPECT_TRUE(d->AdaptiveZoom);
  EXPECT_EQ(d->QuirksModeSelector, THtDocument::qmDocType);
  EXPECT_FALSE(d->QuirksMode());  // no doctype, yet the selector keeps standards mode
  EXPECT_FALSE(d->EditorMode);
  ASSERT_TRUE(bool(d->OnGetParam));
  EXPECT_EQ(d->OnGetParam(nullptr, u"name"), u"[name]");
  EXPECT_EQ(d->DeviceWidth, fmx::TScrollBox::ScreenWidth());
  EXPECT_GT(d->DeviceWidth, 0);
  EXPECT_EQ(d->ClientWidth, 400);
  EXPECT_FALSE(d->DoubleBuffered);
  // A later colour reaches the document as well.
  P->SetBackgroundColor(0xFF000080u);
  EXPECT_EQ(P->Doc()->DefaultBackgroundColor, 0xFF000080u);
  // The default selector leaves documents without a doctype in quirks mode.
  P->QuirksModeSelector = THtDocument::qmAuto;
  P->HTML().SetText(u"<p>again</p>");
  ASSERT_NE(P->Doc(), nullptr);
  EXPECT_TRUE(P->Doc()->QuirksMode());
  TEditingPanel e;
  e.SetParent(&Host);
  e.SetBounds(0, 0, 200, 100);
  e.HTML().SetText(u"<p>x</p>");
  ASSERT_NE(e.Doc(), nullptr);
  EXPECT_TRUE(e.Doc()->EditorMode);
}

}  // namespace
