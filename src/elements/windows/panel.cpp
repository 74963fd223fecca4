/*
 * Shows an HTML document in a scrolling box: three string lists hold the markup, styles and
 * script, and a change in one of them ends in HTMLChanged, which throws the document away and
 * builds a new one. Layout runs from DoCalcContentBounds, which also rebuilds the paint extents;
 * PaintView then draws the visible part and, after a first-screen layout, queues an idle call that
 * completes it. The scroll offsets are in view pixels and the document's offsets are their
 * negatives divided by the scale, so SyncDocOffsets has to run after a scroll or zoom and before
 * painting. Callbacks set in CreateDocument bring document events back to the panel.
 */
#include "elements/windows/panel.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "canvas/canvas_fmx.h"
#include "canvas/web/inet_client.h"
#include "canvas/windows/meta_canvas_print.h"
#include "layout/document_buffer.h"
#include "layout/element_paint.h"
#include "markup/html_node.h"
#include "rtl/files.h"

namespace qv {

// ---- THtPanelStrings ----

int32_t THtPanelStrings::Add(const String& s) {
  int32_t i = TStringList::Add(s);
  Changed();
  return i;
}

// Like Add, each single edit notifies at once, so with this wired to HTMLChanged a loop of edits
// rebuilds the document every time; SetText or Assign replace everything with one notification.
void THtPanelStrings::Delete(int32_t index) {
  TStringList::Delete(index);
  Changed();
}

void THtPanelStrings::Clear() {
  TStringList::Clear();
  FHasEncoding = false;
  Changed();
}

// The counter silences Changed while the base class fills the list, so listeners see only the
// finished text, once. It is a counter rather than a flag, so nested updates stay silent until the
// outermost one ends.
void THtPanelStrings::SetText(StringView text) {
  ++FUpdating;
  TStringList::SetText(text);
  FHasEncoding = false;
  --FUpdating;
  Changed();
}

// The base class's Clear and Add are called by qualified name to bypass the notifying overrides;
// the single Changed at the end reports the whole copy.
void THtPanelStrings::Assign(const rtl::TStringList& Source) {
  ++FUpdating;
  TStringList::Clear();
  for (int32_t i = 0; i < Source.Count(); ++i) TStringList::Add(Source[i]);
  FHasEncoding = false;
  --FUpdating;
  Changed();
}

void THtPanelStrings::LoadFromFile(const String& FileName) {
  ++FUpdating;
  try {
    TStringList::LoadFromFile(FileName);
  } catch (...) {
    // A failed load has to restore the counter before rethrowing, or every later edit would go
    // unreported. No change is announced and FHasEncoding keeps its earlier value.
    --FUpdating;
    throw;
  }
  FHasEncoding = true;
  --FUpdating;
  Changed();
}

void THtPanelStrings::Changed() {
  if (FUpdating == 0 && OnChange) OnChange();
}

// ---- Theme colours ----

uint32_t PanelThemeColor(int32_t Index) {
  // Values are opaque, with the alpha in the top byte. An index without a case gives white: 5,
  // used for the panel's background, falls through to 0xFFFFFFFF, while 8, used for the default
  // text, gives black.
  switch (Index) {
    case 4: return 0xFFBBBBBBu;
    case 7:
    case 8:
    case 9:
    case 18: return 0xFF000000u;
    case 12: return 0xFFAAAAAAu;
    case 13:
    case 26: return 0xFFBBBBFFu;
    case 15: return 0xFFDDDDDDu;
    case 20: return 0xFFBBBBDDu;
    case 24: return 0xFFFFFFAAu;
    case 30: return 0xFFEEEEEEu;
    default: return 0xFFFFFFFFu;
  }
}

namespace {
// A program that holds the panel shows documents in the panel's system colours.
const bool kPanelThemeInstalled = (THtmlNode::SetThemeColorPrc(&PanelThemeColor), true);
}  // namespace

// ---- THtPanel ----

THtPanel::THtPanel() {
  // Documents shown here print on the desktop's printer.
  UseDesktopPrinting();
  FStyles = std::make_unique<THtPanelStrings>();
  FHTML = std::make_unique<THtPanelStrings>();
  FScript = std::make_unique<THtPanelStrings>();
  // All three lists lead to the same full rebuild; there is no partial update for a change of
  // styles alone.
  FStyles->OnChange = [this] { HTMLChanged(); };
  FHTML->OnChange = [this] { HTMLChanged(); };
  FScript->OnChange = [this] { HTMLChanged(); };
  FBackground = PanelThemeColor(5);  // "window"
  SWStart = fmx::MonotonicMilliseconds();
  CanFocus = true;
}

THtPanel::~THtPanel() {
  // Set first, because HTMLChanged, CompleteLayout and PaintView return at once when they see it,
  // whatever the teardown below triggers.
  fDestroying = true;
  // The idle callback holds a bare pointer to this panel, so a pending one must be cancelled
  // before the members go.
  if (FCompleteSource) g_source_remove(FCompleteSource);
  FPaintTimer.reset();
  FRebuildTimer.reset();
  fUrlClickList.clear();
  FHTML->OnChange = nullptr;
  FStyles->OnChange = nullptr;
  FScript->OnChange = nullptr;
  // The extents were built from the document, so they are released before it, here and wherever
  // the document is replaced.
  FExtents.reset();
  FDoc.reset();
  FHTML.reset();
  FStyles.reset();
  FScript.reset();
  fInetClient.reset();
  FScreenshot.reset();
}

std::unique_ptr<THtDocument> THtPanel::CreateDocument() {
  auto D = std::make_unique<THtDocument>();
  THtDocument* doc = D.get();
  // The raw document pointer may be captured because the callback is stored in that same document,
  // and handing over the unique_ptr does not change the address. Empty text is reported as a
  // failed fetch.
  D->OnGetUrl = [this, doc](const String& Url, String& Text) {
    Text = DoGetURL(doc, Url, nullptr);
    return !Text.empty();
  };
  D->OnSizeChanged = [this](THtDocument*) {
    // Layout itself can change the size; while fInRecalc is set the report is ignored, so a layout
    // does not start another realignment from inside itself.
    if (!fInRecalc) RealignContent();
  };
  D->OnGetImage = [this](THtDocument* Sender, const String& Url, TElement* Element) {
    return DoGetImage(Sender, Url, Element);
  };
  D->OnGetImageObject = [this](THtDocument* Sender, const String& Url, TElement* Element) {
    return DoGetImageObject(Sender, Url, Element);
  };
  D->OnRepaint = [this](THtDocument*) { DoRepaint(); };
  D->OnClick = [this](TElement* E) { QueueUrlClick(E); };
  // The click queue and the popup origin hold plain element pointers, so both must forget an
  // element as it is deleted.
  D->OnElementDeleted = [this](TElement* E) {
    UnqueueUrlClick(E);
    if (E == FPopupMenuOrigin) FPopupMenuOrigin = nullptr;
  };
  D->OnURLEnter = [this](TElement* E) { DoUrlEnter(E); };
  D->OnURLExit = [this](TElement* E) { DoUrlExit(E); };
  D->OnElementEnter = [this](TElement* E) { DoElementEnter(E); };
  D->OnElementExit = [this](TElement* E) { DoElementExit(E); };
  D->OnElementDragEnd = [this](TElement* E, rtl::TPoint& P) { DoElementDragEnd(E, P); };
  D->OnElementResizeEnd = [this](TElement* E) { DoElementResizeEnd(E); };
  D->CurrentFile = FCurrentFile;
  // Local references resolve inside the document's folder (none without a file).
  D->ResourceBase = FCurrentFile.empty() || FCurrentFile.rfind(u"http", 0) == 0 ? String()
                                                                                 : rtl::ExtractFileDir(FCurrentFile);
  // A bare name such as "page.html" has no folder part, so the base would come out empty, which
  // stands for no file at all; "." makes it the current folder instead.
  if (D->ResourceBase.empty() && !FCurrentFile.empty() && FCurrentFile.rfind(u"http", 0) != 0) D->ResourceBase = u".";
  D->Control = this;
  D->EnableSelection = FEnableSelection;
  D->TouchEnabled = FTouchEnabled;
  D->OnCreateControl = OnCreateControl;
  D->AfterControlCreated = AfterControlCreated;
  D->SelectHandleStyle = SelectHandleStyle;
  D->LazyImageLoading = LazyImageLoading;
  D->BackgroundImageLoading = BackgroundImageLoading;
  D->SceneScale = FDocScale;
  CopySettingsToDocument(*D);
  return D;
}

void THtPanel::CopySettingsToDocument(THtDocument& D) {
  D.DefaultBackgroundColor = FBackground;
  D.DefaultTextColor = PanelThemeColor(8);  // "windowtext"
  D.OnGetParam = [this](TElement* E, const String& Param) { return DoGetParam(E, Param); };
  D.EditorMode = fEditorMode;
  D.AdaptiveZoom = AdaptiveZoom;
  D.SetQuirksMode(QuirksModeSelector);
  D.DeviceWidth = ScreenWidth();
  D.ClientWidth = int32_t(std::lround(ClientWidth()));
  D.DoubleBuffered = D.CanvasClass != THtCanvasFMX::ClassRef() && D.CanvasClass &&
                     D.CanvasClass->GetFlags().Contains(hcfNeedBuffer);
}

void THtPanel::HTMLChanged() {
  if (fDestroying) return;
  const float scale = FDoc ? FDocScale : 1;
  // While a document event is being handled the document must survive, since its code is still on
  // the call stack. The change is only recorded in FHTMLChanged, and the old document stays in
  // place.
  if (FInDocEvent) {
    FHTMLChanged = true;
    return;
  }
  FHTMLChanged = false;
  fUrlClickList.clear();
  FPopupMenuOrigin = nullptr;
  FExtents.reset();
  FDoc.reset();
  // Without a parent the old document is already gone and no new one is made, so the other methods
  // have to cope with a null FDoc.
  if (!GetParent()) return;
  if (!PreservePositionOnHTMLChange) OffsetX = OffsetY = 0;
  SetViewportPosition(rtl::TPointF(OffsetX, OffsetY));
  fUrlClickList.clear();
  FDoc = CreateDocument();
  FDocScale = scale;
  FDoc->Parse(FHTML->Text());
  // The panel's own styles come after the document's sheets, as the user's sheet does.
  if (FStyles->Count() > 0) FDoc->Styles.Parse(FStyles->Text());
  FDoc->MarkChanged();
  if (FAutoHeight) {
    FExtents.reset();
    FDoc->CalcSize(int32_t(std::lround(ClientWidth() / FContentScale)), 0);
    const rtl::TRectF b = BoundsRect();
    SetBounds(b.Left, b.Top, b.Width(), FDoc->ContentHeight * FContentScale);
  }
  // Zero differs from any real width, which makes DoCalcContentBounds lay the new document out
  // even if the panel's size has not changed.
  fLastFullWidth = 0;
  Resize();
  Repaint();
  if (PopupMenu && !PopupMenu->OnPopup) {
    FPopupMenuSave = PopupMenu->OnPopup;
    PopupMenu->OnPopup = [this] { PopupMenuPopup(); };
  }
  if (BackgroundImageLoading) {
    EnsurePaintTimer();
    FPaintTimer->SetInterval(200);
    FPaintTimer->SetEnabled(true);
  }
}

void THtPanel::SetBackgroundColor(uint32_t Value) {
  FBackground = Value;
  if (FDoc) FDoc->DefaultBackgroundColor = Value;
  if (FDoc) FDoc->RecalcStyles();
}

void THtPanel::SetEnableSelection(bool Value) {
  FEnableSelection = Value;
  // Selecting and touch scrolling exclude each other here: turning selection on ends touch
  // scrolling, but turning it off does not bring it back.
  if (Value) FTouchScroll = false;
  if (FDoc) FDoc->EnableSelection = Value;
}

void THtPanel::SetTouchEnabled(bool Value) {
  FTouchEnabled = Value;
  if (FDoc) FDoc->TouchEnabled = Value;
}

void THtPanel::SyncDocOffsets() {
  // With OffsetY 200 and a scale of 2 the document offset is -100: the view starts 100 document
  // units down. The scale must not be zero.
  FDocOffsetX = -OffsetX / FContentScale;
  FDocOffsetY = -OffsetY / FContentScale;
  if (FDoc) {
    FDoc->FDocOffsetX = FDocOffsetX;
    FDoc->FDocOffsetY = FDocOffsetY;
    FDoc->SceneScale = FContentScale;
    // The scroll bars of the document's scrolling boxes sit over the boxes as this view shows
    // them. They move here, when the view moves, rather than while it is drawn: a widget moved
    // during a draw stays put until the next frame.
    if (FDoc->Flags.Contains(efHasOverflow)) FDoc->UpdateScrollBarPositions();
  }
}

void THtPanel::SetAutoHeight(bool Value) {
  FAutoHeight = Value;
  Realign();
}

String THtPanel::Location() const {
  auto starts = [this](const char16_t* P) { return FCurrentFile.rfind(P, 0) == 0; };
  if (starts(u"http:") || starts(u"https:") || starts(u"file:")) return FCurrentFile;
  return u"file://" + FCurrentFile;
}

int32_t THtPanel::InnerHeight() const { return int32_t(std::lround(ClientHeight())); }
int32_t THtPanel::InnerWidth() const { return int32_t(std::lround(ClientWidth())); }

int32_t THtPanel::ClientHeightInt() { return int32_t(std::lround(ClientHeight())); }

int32_t THtPanel::DocumentHeight() {
  if (!FDoc) return 0;
  const double s = FDocScale;
  // With adaptive zoom DocumentHeight counts as already scaled and only the content height is
  // multiplied; otherwise the larger of the two is scaled. At scale 2, a calculated height of 300
  // and a content height of 450 give 900. The clamp keeps the cast within int32_t.
  double v = AdaptiveZoom ? std::max(double(FDoc->DocumentHeight), double(FDoc->ContentHeight) * s)
                          : std::max(double(FDoc->CalcHeight()), double(FDoc->ContentHeight)) * s;
  return int32_t(std::clamp(v, 0.0, 2147483000.0));
}

int32_t THtPanel::DocumentWidth() {
  if (!FDoc) return 0;
  const double s = FDocScale;
  double v = AdaptiveZoom ? std::max(double(FDoc->DocumentWidth), double(FDoc->ContentWidth) * s)
                          : std::max(double(FDoc->CalcWidth()), double(FDoc->ContentWidth)) * s;
  return int32_t(std::clamp(v, 0.0, 2147483000.0));
}

void THtPanel::DoRepaint() { Repaint(); }

void THtPanel::Resize() {
  Realign();
}

void THtPanel::Realign() {
  // FInResize stops the SetBounds below from re-entering through Resize. The base class's Resize
  // runs only when there is no document.
  if (FInResize || !FDoc) {
    if (!FDoc) fmx::TScrollBox::Resize();
    return;
  }
  FDoc->MarkNeedsLayout();
  if (FAutoHeight) {
    FExtents.reset();
    FDoc->CalcSize(int32_t(std::lround(ClientWidth())), 0);
    FInResize = true;
    const float h = std::ceil(FDoc->ContentHeight * FContentScale);
    if (Height() != h) {
      const rtl::TRectF b = BoundsRect();
      SetBounds(b.Left, b.Top, b.Width(), h);
    }
    FInResize = false;
  }
  RealignContent();
}

rtl::TRectF THtPanel::DoCalcContentBounds() {
  if (!FDoc) return fmx::TScrollBox::DoCalcContentBounds();
  // A change of scale alone forces a new layout only with adaptive zoom, and not during a gesture,
  // so pinching just scales the existing layout until the gesture is over.
  const bool relayout = FDoc->NeedsLayout() || fLastFullWidth != Width() || fLastClientWidth != ClientWidth() ||
                        (AdaptiveZoom && fLastScale != FContentScale && !fInGesture);
  if (relayout) {
    const float W = ClientWidth();
    FDocScale = FContentScale;
    fLastClientWidth = ClientWidth();
    fLastFullWidth = Width();
    fLastScale = FContentScale;
    FDoc->ClientWidth = int32_t(std::lround(W));
    FDoc->SceneScale = FContentScale;  // an adaptive zoom lays out for the zoomed view
    fInRecalc = true;
    FExtents.reset();
    try {
      const rtl::TRect port(0, 0, int32_t(std::max(0.0f, W)), ClientHeightInt());
      // Only a document never laid out before takes the shortcut, and only down to the bottom of
      // the view. With OffsetY 0, a client height of 600 and a scale of 2, that is 300 document
      // units.
      if (FirstScreenFirst && FDoc->LayoutGeneration == 0 && FContentScale > 0)
        FDoc->LayOutFirstScreen(port, (std::max(0.0f, OffsetY) + ClientHeight()) / FContentScale);
      else
        FDoc->CalcSize(port);
    } catch (...) {
      // The flag must be cleared on failure too, or later size changes of the document would be
      // ignored.
      fInRecalc = false;
      throw;
    }
    fInRecalc = false;
    FExtents = std::make_unique<TPaintExtents>(*FDoc);
  }
  SyncDocOffsets();
  return rtl::TRectF(0, 0, float(FDoc->DocumentWidth) * FContentScale - 1,
                     float(DocumentHeight() + VirtualKeyboardOffset));
}

void THtPanel::CompleteLayout() {
  if (!FDoc || !FDoc->LayoutIncomplete() || fDestroying) return;
  fInRecalc = true;
  try {
    FDoc->CompleteLayout();
  } catch (...) {
    fInRecalc = false;
    throw;
  }
  fInRecalc = false;
  // The extents from the first-screen layout do not cover what was just laid out, so they are
  // rebuilt before the repaint uses them.
  FExtents = std::make_unique<TPaintExtents>(*FDoc);
  RealignContent();
  Repaint();
}

void THtPanel::Painting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) {
  const int64_t start = fmx::MonotonicMilliseconds();
  PaintView(Canvas, ARect);
  LastPaintTime = fmx::MonotonicMilliseconds() - start;
}

void THtPanel::PaintView(fmx::TCanvas& C, const rtl::TRectF& Rect) {
  if (fDestroying || !Visible() || !FDoc) return;
  const rtl::TRectF R(0, 0, std::ceil(Rect.Width()), std::ceil(Rect.Height()));
  if (Opacity <= 0) return;
  if (FScreenshotMode && FScreenshot) {
    C.DrawBitmap(*FScreenshot, rtl::TRectF(0, 0, float(FScreenshot->Width()), float(FScreenshot->Height())), R,
                 Opacity);
    return;
  }
  if (FDoc->NeedsLayout() || (HasVScrollBar() && VScrollMax() < float(DocumentHeight()))) RealignContent();
  // Whole-pixel offsets have to be settled before SyncDocOffsets derives the document offsets from
  // them, so that both describe the same position.
  OffsetX = std::round(OffsetX);
  OffsetY = std::round(OffsetY);
  FDocScale = FContentScale;
  FLastPaintX = OffsetX, FLastPaintY = OffsetY, FLastPaintScale = FDocScale;
  SyncDocOffsets();
  // The panel's background under the document.
  {
    const fmx::TBrush background(fmx::TBrushKind::Solid, FBackground);
    C.FillRect(R, 0, 0, fmx::AllCorners, Opacity, &background);
  }
  if (!FScreenCanvas) FScreenCanvas = std::make_unique<THtCanvasFMX>();
  THtCanvasScene scene;
  scene.Init(rtl::TRect(0, 0, int32_t(R.Right), int32_t(R.Bottom)), &C);
  scene.Scale = FContentScale;
  TPaintOptions opt;
  opt.OffsetX = FDocOffsetX;
  opt.OffsetY = FDocOffsetY;
  opt.Opacity = Opacity;
  opt.Extents = FExtents.get();
  opt.View = rtl::TRectF(-FDocOffsetX, -FDocOffsetY, -FDocOffsetX + R.Width() / FContentScale,
                         -FDocOffsetY + R.Height() / FContentScale);
  FDoc->EndPaint();
  // Each paint gets a new number. A hosted control whose PaintedPass does not match it after the
  // scene is painted was not reached, and is hidden at the end.
  ++FPaintPass;
  PaintDocumentScene(*FDoc, *FScreenCanvas, scene, opt);
  // The rest of a first-screen layout follows once this paint is on the screen.
  if (FDoc->LayoutIncomplete() && !FCompleteSource)
    FCompleteSource = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer P) -> gboolean {
          auto* panel = static_cast<THtPanel*>(P);
          // Returning G_SOURCE_REMOVE destroys the source, so its id is forgotten first; otherwise
          // the destructor could remove a stale id, and no further completion could be queued.
          panel->FCompleteSource = 0;
          panel->CompleteLayout();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  // Controls of elements that were not painted lie out of view.
  for (size_t i = 0; i < FHosted.size(); ++i)
    if (FHosted[i]->PaintedPass != FPaintPass) FHosted[i]->HideHostedControl();
  FDoc->CancelRepaint();
}

void THtPanel::PopupMenuPopup() {
  if (!PopupMenu) return;
  // Items added by the previous popup sit at the end and carry PopupItemTag. Deleting backwards
  // stops at the first item without it, so the menu's own items remain.
  for (int32_t i = PopupMenu->ItemsCount(); i-- > 0 && PopupMenu->Items(i)->Tag == PopupItemTag;)
    PopupMenu->DeleteItem(i);
  FPopupMenuOrigin = nullptr;
  if (!FDoc) return;
  const rtl::TPointF p = ScreenToLocal(PopupMenu->PopupPoint);
  FPopupMenuOrigin = ElementAtPoint(p.X / FDocScale - FDocOffsetX, p.Y / FDocScale - FDocOffsetY);
  THtNode* menu = nullptr;
  // The search climbs from the element under the pointer, so the nearest ancestor with a direct
  // popup-menu child wins, and among its children the first one.
  for (TElement* e = FPopupMenuOrigin; e && !menu; e = e->GetParent())
    for (int32_t i = 0; i < e->GetCount() && !menu; ++i)
      if (THtNode* c = e->GetNode(i); c && c->Tag() == u"popup-menu") menu = c;
  if (!menu) return;
  if (PopupMenu->ItemsCount() > 0) {
    fmx::TMenuItem* sep = PopupMenu->AddItem();
    sep->Text = u"-";
    sep->Tag = PopupItemTag;
  }
  for (int32_t i = 0; i < menu->GetCount() && i < 1000; ++i) {
    THtNode* c = menu->GetNode(i);
    if (!AsElement(c) || c->Tag().empty() || c->Tag() == u"!") continue;
    fmx::TMenuItem* it = PopupMenu->AddItem();
    it->Tag = PopupItemTag;
    it->Text = c->GetAttribute(u"caption");
    it->Name = c->GetAttribute(u"name");
    it->HelpKeyword = c->GetAttribute(u"onclick");
    it->OnClick = [this](fmx::TMenuItem* Sender) { PopupItemClick(Sender); };
  }
}

void THtPanel::PopupItemClick(fmx::TMenuItem* Sender) {
  // No script engine is registered: the item's keyword is never run.
}

// Adding twice has no effect. The list owns nothing, so a control must be removed before it is
// destroyed, or PaintView would follow a dangling pointer.
void THtPanel::AddHosted(IPanelHosted* H) {
  if (std::find(FHosted.begin(), FHosted.end(), H) == FHosted.end()) FHosted.push_back(H);
}

void THtPanel::RemoveHosted(IPanelHosted* H) { FHosted.erase(std::remove(FHosted.begin(), FHosted.end(), H), FHosted.end()); }

void THtPanel::SetScreenshotMode(bool Value) {
  if (Value == FScreenshotMode) return;
  // The picture is taken before the mode is switched on, because in screenshot mode PaintView
  // would draw the stored bitmap instead of the document.
  if (Value) TakeScreenshot();
  FScreenshotMode = Value;
  Repaint();
}

void THtPanel::TakeScreenshot() {
  FScreenshotTop = OffsetY;
  // At least one pixel each way, so a collapsed panel still yields a valid bitmap.
  const int32_t w = std::max(1, int32_t(std::ceil(ClientWidth()))), h = std::max(1, int32_t(std::ceil(ClientHeight())));
  if (!FScreenshot) FScreenshot = std::make_unique<fmx::TBitmap>();
  FScreenshot->SetSize(w, h);
  {
    fmx::TCanvas C(FScreenshot->Surface());
    C.BeginScene();
    C.Clear((FBackground >> 24) == 0 ? 0x00FFFFFFu : 0);
    C.EndScene();
    PaintView(C, rtl::TRectF(0, 0, float(w), float(h)));
  }
  FScreenshotLeft = OffsetX;
}

}  // namespace qv
