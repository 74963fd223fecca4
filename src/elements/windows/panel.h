// THtPanel: the document panel, the scrolling, zooming control that owns and shows one
// THtDocument. It builds the document from three string lists (HTML, Styles, Script), lays it
// out for its own width, paints the visible part through the screen canvas at ContentScale,
// moves its view with keys, wheel, scroll bars and smooth scrolling, passes pointer input to the
// document and delivers the document's clicks after the release, and answers the document's
// requests for linked texts and pictures (local files only inside the document's folder, web
// content only while WebLoading is on).
//
// Headless (no window) the panel keeps all of its state: its client size is its bounds, and
// tests drive the input operations directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "elements/control_host.h"
#include "fmx/windows/menus.h"
#include "fmx/windows/printer.h"
#include "fmx/windows/scroll_box.h"
#include "fmx/windows/timer.h"
#include "layout/document.h"
#include "rtl/list.h"

namespace qv {

class THtCanvasFMX;
class THtInetClient;
class TPaintExtents;

// The tag of the menu items the panel adds for a document's "popup-menu".
inline constexpr int64_t PopupItemTag = 9928837;

// A string list that reports every change (the panel rebuilds its document from it). Text set
// through SetText or LoadFromFile reports once.
class THtPanelStrings : public rtl::TStringList {
 public:
  int32_t Add(const String& s) override;
  void Delete(int32_t index) override;
  void Clear() override;
  void SetText(StringView text);
  void Assign(const rtl::TStringList& Source);
  // Reads a file as text in the detected encoding; the list then carries an explicit encoding.
  void LoadFromFile(const String& FileName);
  bool HasEncoding() const { return FHasEncoding; }
  std::function<void()> OnChange;

 private:
  void Changed();
  int32_t FUpdating = 0;
  bool FHasEncoding = false;
};

enum THtScrollingDirection : uint8_t { sdHorizontal, sdVertical };
using THtScrollingDirections = rtl::Set<THtScrollingDirection, 8>;

using THtElementNotifyEvent = std::function<void(TElement* Sender)>;
using THtElementClickEx = std::function<void(TElement* Sender, fmx::TMouseButton Button, fmx::TShiftState Shift)>;
using THtGetUrlEvent = std::function<String(THtDocument* Sender, const String& Url, TElement* Element)>;
using THtGetImageEvent = std::function<TBytes(THtDocument* Sender, const String& Url, TElement* Element)>;
using THtGetParamEvent = std::function<String(TElement* Element, const String& Param)>;

// A local resource reference made a path inside the folder of BaseFile ("file:" dropped, then
// the engine's resolver: a relative reference, decoded once, that stays inside the folder after
// its ".." steps and symbolic links, naming a regular file). A "?" or any other scheme, an
// absolute path or a reference leaving the folder gives an empty answer.
String ConfinedResourcePath(const String& BaseFile, const String& Url);
// At most this many bytes are read from a local resource.
inline constexpr int64_t MaxLocalResourceBytes = 256ll << 20;

class THtPanel : public fmx::TScrollBox, public THtControlHost {
 public:
  THtPanel();
  ~THtPanel() override;

  // ---- Content ----
  THtPanelStrings& HTML() { return *FHTML; }
  THtPanelStrings& Styles() { return *FStyles; }
  THtPanelStrings& Script() { return *FScript; }
  void SetHTML(const rtl::TStringList& Value) { FHTML->Assign(Value); }
  void SetStyles(const rtl::TStringList& Value) { FStyles->Assign(Value); }
  THtDocument* Doc() const { return FDoc.get(); }
  THtDocument* Document() const { return FDoc.get(); }

  // ---- Properties ----
  uint32_t BackgroundColor() const { return FBackground; }
  void SetBackgroundColor(uint32_t Value);
  bool Active = true;
  bool TouchScroll() const { return FTouchScroll; }
  void SetTouchScroll(bool Value) { FTouchScroll = Value; }
  bool EnableSelection() const { return FEnableSelection; }
  // Turning selection on turns touch scrolling off.
  void SetEnableSelection(bool Value);
  bool WebLoading = false;
  const String& CurrentFile() const { return FCurrentFile; }
  void SetCurrentFile(const String& Value) { FCurrentFile = Value; }
  // CurrentFile as a URL: "file://" in front unless it has an http, https or file scheme.
  String Location() const;
  float ContentScale() const override { return FContentScale; }
  bool AdaptiveZoom = false;
  THtScrollingDirections ScrollingDirections{sdHorizontal, sdVertical};
  bool PreservePositionOnHTMLChange = false;
  // A new document's first layout covers only what the view shows (THtDocument::
  // LayOutFirstScreen); the rest is laid out at the first idle moment after the view's paint, or
  // before a key, a click, the wheel, a scroll, copying or printing reads it.
  bool FirstScreenFirst = false;
  // Lays out the rest of a document laid out only as far as its first screen; the scroll range
  // grows to the whole document.
  void CompleteLayout();
  bool AllowScaling = true;
  bool SmoothScrolling = false;
  bool LazyImageLoading = false;
  bool BackgroundImageLoading = false;
  bool ShowHint = true;
  float ScaleMin() const { return FScaleMin; }
  float ScaleMax() const { return FScaleMax; }
  void SetScaleMin(float V) { FScaleMin = V; }
  void SetScaleMax(float V) { FScaleMax = V; }
  // Touch mode: presses carry the touch flag and the selection's handles can be dragged. A press
  // the platform reports from a touch screen turns it on.
  bool TouchEnabled() const { return FTouchEnabled; }
  void SetTouchEnabled(bool Value);
  THtSelectHandleStyle SelectHandleStyle = shPlatform;
  // How a new document chooses its quirks flag (a doctype always clears it).
  THtDocument::THtQuirksMode QuirksModeSelector = THtDocument::qmAuto;
  // A selection handle is being dragged by touch.
  bool TouchSelectionMode = false;
  bool AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool Value);
  // Pictures addressed by number ("0", "1", ...), as image bytes.
  std::vector<TBytes> Images;
  int32_t InnerHeight() const;
  int32_t InnerWidth() const;
  int32_t OuterHeight() const { return InnerHeight(); }
  int32_t OuterWidth() const { return InnerWidth(); }
  bool ScreenshotMode() const { return FScreenshotMode; }
  void SetScreenshotMode(bool Value);
  float Opacity = 1;
  // Milliseconds the last paint took.
  int64_t LastPaintTime = 0;

  // ---- Events ----
  THtElementNotifyEvent OnUrlClick, OnElementClick, OnURLEnter, OnURLExit, OnElementEnter, OnElementExit;
  THtElementClickEx OnElementClickEx;
  THtGetUrlEvent OnGetURL;
  THtGetImageEvent OnGetImage;
  THtDocument::TGetImageObject OnGetImageObject;
  THtGetParamEvent OnGetParam;
  std::function<void(TElement* Element, rtl::TPoint Point)> OnElementDragEnd;
  THtElementNotifyEvent OnElementResizeEnd;
  std::function<void(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift)> OnKeyDown;
  std::function<void(fmx::TShiftState Shift, int32_t WheelDelta, bool& Handled)> OnMouseWheel;
  // Copied to the document: the control of a "control" element, and the news of a control made.
  std::function<THostedControl*(THtDocument* Sender, TElement* Element)> OnCreateControl;
  std::function<void(TElement* Element, THostedControl* Control)> AfterControlCreated;

  // ---- Structure ----
  virtual void HTMLChanged();
  virtual std::unique_ptr<THtDocument> CreateDocument();
  // The panel's settings a new document takes over (colours, options, device width).
  void CopySettingsToDocument(THtDocument& D);
  // Size of the laid-out document in panel pixels.
  virtual int32_t DocumentHeight();
  int32_t DocumentWidth();
  virtual int32_t ClientHeightInt();
  void DoRepaint() override;
  // The canvas scale of the document: the zoom it was last laid out or painted at.
  float DocScale() const { return FDocScale; }
  // The document's scroll offsets in document units (negated view offsets over the zoom).
  float DocOffsetX() const override { return FDocOffsetX; }
  float DocOffsetY() const override { return FDocOffsetY; }
  // Gives the document the view's offsets and scale (its coordinates of pointer input).
  void SyncDocOffsets();

  // ---- Scrolling and zoom ----
  float OffsetX = 0, OffsetY = 0;
  int32_t VirtualKeyboardOffset = 0;
  bool ScrollLocked = false;
  bool ScaleFromCenter = false;
  virtual void Scroll(float DX, float DY, bool AUpdateScrollBars = true);
  void ScrollX(float DX) { Scroll(DX, 0, true); }
  void ScrollY(float DY) { Scroll(0, DY, true); }
  void PageUp();
  void PageDown();
  void ScrollIntoView(TElement* E);
  void ScrollIntoTop(TElement* E);
  void ScrollRectIntoView(const rtl::TRect& R);
  // Brings the selection into view (nothing when it is empty), or its middle to the middle of
  // the view.
  void ScrollSelectionIntoView();
  void ScrollSelectionIntoCenter();
  rtl::TPoint Screen2Doc(int32_t X, int32_t Y);
  void SetTargetPosition(float TargetX, float TargetY);
  virtual void BeginSmoothScroll();
  virtual void EndSmoothScroll();
  virtual void SetContentScale(float Value);
  void ZoomAt(const rtl::TPointF& P, float NewScale);
  // The frame callback of smooth scrolling (any thread): adds the elapsed milliseconds.
  void SmoothScrollStep(int32_t Step);
  void PaintTimerTick();
  bool InSmoothScroll() const { return FInSmoothScroll; }
  float TargetYOffset() const { return FTargetYOffset; }
  fmx::TTimer* PaintTimer() const { return FPaintTimer.get(); }

  // ---- Input and events ----
  virtual void QueueUrlClick(TElement* Element);
  virtual void UnqueueUrlClick(TElement* Element);
  virtual void DoElementClickEx(TElement* Element, fmx::TMouseButton Button, fmx::TShiftState Shift);
  virtual void DoUrlEnter(TElement* Sender);
  virtual void DoUrlExit(TElement* Sender);
  virtual void DoElementEnter(TElement* Sender);
  virtual void DoElementExit(TElement* Sender);
  virtual void DoElementDragEnd(TElement* Element, rtl::TPoint Point);
  virtual void DoElementResizeEnd(TElement* Element);
  virtual String DoGetParam(TElement* Element, const String& Param);
  const std::vector<TElement*>& UrlClickQueue() const { return fUrlClickList; }
  // Runs Fn, the handling of an event of a platform control on the panel (typing, a choice, the
  // focus), as the panel runs a press or release: the clicks the document queued meanwhile are
  // delivered afterwards as a left click's release delivers them, and a rebuild Fn asks for runs
  // from the main loop once the control's event is over (the rebuild frees the control). Inside
  // a press or release Fn just runs.
  void RunControlEvent(const std::function<void()>& Fn) override;
  // A pointer move over a platform control on the panel, at the view point (X, Y): the document
  // sees it as a move over the panel (hover, hints, cursor).
  void ControlMouseMove(fmx::TShiftState Shift, float X, float Y) override;
  // The hint text shown for the element under the pointer (its "title"), empty when none.
  const String& HintText() const { return FHintText; }

  // ---- Popup menu ----
  // The menu items an element's "popup-menu" child lists are added when the menu opens: tag
  // PopupItemTag, text from "caption" (plain text), name from "name", help keyword from
  // "onclick". No script engine runs the keyword, so the items do nothing.
  void PopupMenuPopup();
  void PopupItemClick(fmx::TMenuItem* Sender);
  TElement* PopupMenuOrigin() const { return FPopupMenuOrigin; }

  // ---- Loading, copying, printing ----
  virtual String DoGetURL(THtDocument* Sender, const String& Url, TElement* Element);
  TBytes DoGetImage(THtDocument* Sender, const String& Url, TElement* Element);
  // A ready picture for Url from OnGetImageObject, or null.
  virtual THtImage* DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element);
  virtual TBytes DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element);
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromURL(const String& AURL);
  virtual void CopySelectiontoClipboard();
  // Prints the document on pages through the print canvas; False when nothing was printed.
  // PrintDialog, when given, is an fmx::TPrintDialog.
  bool Print(TObject* PrintDialog);
  bool PrintTo(fmx::TPrintDialog* PrintDialog, fmx::TPrinter& Printer);

  // ---- The platform's hooks, public for tests that drive a panel headless ----
  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseWheel(fmx::TShiftState Shift, int32_t WheelDelta, bool& Handled) override;
  void KeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) override;
  void DoMouseLeave() override;
  void CMGesture(const fmx::TGestureEventInfo& EventInfo) override;
  bool InGesture() const { return fInGesture; }
  // Inertial scrolling (panel_inertia.cpp).
  fmx::TScrollCalculations* CreateAniCalculations() override;
  void UpdateAniCalculations() override;
  void Resize() override;
  rtl::TRectF DoCalcContentBounds() override;
  void Painting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) override;
  void Realign();
  // Paints the view onto C as Painting does (the window's paint, a screenshot, a test).
  void PaintView(fmx::TCanvas& C, const rtl::TRectF& R);

  // ---- Hosted controls ----
  void AddHosted(IPanelHosted* H) override;
  void RemoveHosted(IPanelHosted* H) override;
  int32_t HostedCount() const override { return int32_t(FHosted.size()); }
  fmx::TControl* HostControl() override { return this; }
  float ClientWidth() const override { return fmx::TScrollBox::ClientWidth(); }
  float ClientHeight() const override { return fmx::TScrollBox::ClientHeight(); }
  int64_t PaintPass() const override { return FPaintPass; }

 protected:
  // Editor behaviour of the documents this panel makes (set by an editing panel).
  bool fEditorMode = false;
  void ViewportPositionChange(const rtl::TPointF& OldPos, const rtl::TPointF& NewPos) override;
  void HScrollChange() override;
  void VScrollChange() override;
  // The document's pointer dispatch: press (Down) or release, and moves, in document pixels
  // of the view. Elements the document reports clicked come back through QueueUrlClick.
  virtual void DocumentMouseDown(int32_t X, int32_t Y, bool Down, fmx::TShiftState Shift);
  virtual void DocumentMouseMove(int32_t X, int32_t Y, fmx::TShiftState Shift);
  virtual void DocumentMouseWheel(fmx::TShiftState Shift, int32_t WheelDelta, rtl::TPoint P);
  // Selection services of the document: double and triple clicks.
  virtual void SelectWordAtStart();
  virtual void SelectParaAtStart();
  virtual bool SelectionStartIsText();
  virtual bool SelectionEmpty();
  // A long tap at the document point (X, Y): selects the word there when it is text.
  virtual void SelectWordAtPoint(float X, float Y);
  // Whether the view point (X, Y) lies on a handle of the selection.
  virtual bool OnSelectionHandle(float X, float Y);
  // Moves the dragged handle (the selection's end) to the text near the view point (X, Y).
  virtual void MoveSelectionHandle(float X, float Y);
  // The innermost element at the document point (X, Y), or null.
  virtual TElement* ElementAtPoint(float X, float Y);
  // The document drags or sizes an element.
  virtual bool DocumentDragging();
  // The selection as HTML and text; False when it is empty.
  virtual bool SelectedContent(String& Html, String& Text);
  // The picture of the image control named Name on the panel's form, as PNG bytes (GUI thread
  // only; empty elsewhere and for unknown names).
  TBytes FormImageBytes(const String& Name);

  bool FInDocEvent = false;
  bool FHTMLChanged = false;

 private:
  void DrainClicks(fmx::TMouseButton Button, fmx::TShiftState Shift);
  void EnsurePaintTimer();
  String FetchWebText(const String& Url);
  TBytes FetchWebBytes(const String& Url);
  String WebUrl(const String& Url, const String& Base);
  String BaseOf(THtDocument* Sender) const;
  void TakeScreenshot();

  std::unique_ptr<THtPanelStrings> FHTML, FStyles, FScript;
  std::unique_ptr<THtDocument> FDoc;
  std::unique_ptr<THtCanvasFMX> FScreenCanvas;
  // The vertical extents of the laid-out document's subtrees, so that a paint walks only what
  // reaches the view; rebuilt after each layout the panel runs.
  std::unique_ptr<TPaintExtents> FExtents;
  uint32_t FBackground = 0xFFFFFFFFu;
  bool FTouchScroll = true;
  bool FTouchEnabled = false;
  bool FEnableSelection = false;
  String FCurrentFile;
  float FContentScale = 1;
  float FDocScale = 1;
  float FDocOffsetX = 0, FDocOffsetY = 0;
  float FScaleMin = 0.1f, FScaleMax = 100.0f;
  bool FAutoHeight = false;
  bool FInResize = false;
  unsigned FCompleteSource = 0;  // the idle call that completes a first-screen layout
  bool fInRecalc = false;
  float fLastClientWidth = 0, fLastFullWidth = 0, fLastScale = 0;
  float FLastPaintX = 0, FLastPaintY = 0, FLastPaintScale = 0;
  // Pointer state.
  rtl::TPointF MouseDownPos;
  rtl::TPointF fLastMouseMovePos{-1e9f, -1e9f};
  bool fTouchScrolled = false;
  bool FLastDoubleClick = false;
  int64_t SWStart = 0;
  int64_t DoubleClickTime = -100000;
  bool fInGesture = false;
  float FStartScale = 1, FStartDistance = 0, StartOffsetY = 0, StartOffsetX = 0;
  int32_t fLastGesture = 0;
  std::vector<TElement*> fUrlClickList;
  bool fDestroying = false;
  String FHintText;
  TElement* FPopupMenuOrigin = nullptr;
  std::function<void()> FPopupMenuSave;
  // Smooth scrolling.
  std::unique_ptr<fmx::TTimer> FPaintTimer;
  // A rebuild a platform control's event asked for, run from the main loop.
  std::unique_ptr<fmx::TTimer> FRebuildTimer;
  float FTargetYOffset = 0, FInitialYOffset = 0, FTargetXOffset = 0, FInitialXOffset = 0;
  bool FSubscribedtoAnimation = false, FInSmoothScroll = false, FInSmoothZoom = false;
  std::atomic<int32_t> FScrollTimeCounter{0};
  int32_t FLastScrollCounter = 0;
  std::atomic<bool> FScrollPaint{false};
  int64_t FLastFrameTime = 0;
  // Web client of the GUI thread.
  std::unique_ptr<THtInetClient> fInetClient;
  // Screenshot mode.
  std::unique_ptr<fmx::TBitmap> FScreenshot;
  float FScreenshotTop = 0, FScreenshotLeft = 0;
  bool FScreenshotMode = false;
  std::vector<IPanelHosted*> FHosted;
  std::thread::id FGuiThread = std::this_thread::get_id();
  int64_t FPaintPass = 0;
};

// The panel's mapping of system colour indexes to colours.
uint32_t PanelThemeColor(int32_t Index);

}  // namespace qv
