// The editor control: creation and destruction, options and read-only mode, the document it
// builds, the current element and its block highlight, and the panel hooks that keep the caret
// on its character while the view scrolls, zooms and relays out.
#include "editor/windows/html_editor.h"
#include "editor/windows/math_editor.h"
#include "editor/windows/ime_adapter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <gtk/gtk.h>

#include "canvas/canvas_fmx.h"
#include "fmx/messages.h"
#include "layout/document_defaults.h"
#include "layout/line_block.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

namespace {
const char16_t* const kEditorStyles =
    u"body {margin: 8 8} td, th {resize: horizontal} img, svg {resize: both; draggable: true}";
}  // namespace

THtmlEditor::THtmlEditor() {
  History = std::make_unique<THtEditorStateStack>(this);
  RedoHistory = std::make_unique<THtEditorStateStack>(this);
  TextStyle.Init(this);
  LastStyle.Init(this);
  fDefaultParaTag = u"p";
  TabSpaces = 4;
  fEditorOptions = EditorOptionsFromBits(DefaultEditorOptionBits);
  SetEnableSelection(true);
  // The documents this panel makes behave as an editor's.
  fEditorMode = true;
  SetTouchScroll(false);
  CanFocus = true;
  FMXCaret = std::make_unique<fmx::TCaret>();
  FMXCaret->SetPos(rtl::TPointF(-FLT_MAX, -FLT_MAX));
  FMXCaret->SetColor(0xFF000000u);
  FMXCaret->ReadOnly = fReadOnly;
  FMXCaret->OnChange = [this] { Repaint(); };
  // The desktop's blink time is one on-and-off cycle; without a display the default stands.
  if (GtkSettings* gs = gtk_settings_get_default()) {
    gboolean blink = TRUE;
    gint ms = 1200;
    g_object_get(gs, "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &ms, nullptr);
    FMXCaret->SetBlinkInterval(blink ? ms / 2 : 0);
  }
  FBlinkTimer = std::make_unique<fmx::TTimer>();
  FBlinkTimer->OnTimer = [this] {
    if (FMXCaret && FMXCaret->Visible()) FMXCaret->ToggleBlink();
  };
  fDefaultCursor = fmx::TCursor(-4);
  FStateChangeMessageId = fmx::TMessageManager::DefaultManager().SubscribeToMessage(
      fmx::mkVKStateChange,
      [this](const fmx::TMessage& M) { VirtualKeyboardChanged(static_cast<const fmx::TVKStateChangeMessage&>(M)); });
  Styles().OnChange = nullptr;
  Styles().SetText(kEditorStyles);
  Styles().OnChange = [this] { HTMLChanged(); };
  Caret.Height = 16;
  AutoreplaceList = {
      {u')', u"(c)", u"\u00A9", u"", u""},
      {u')', u"(r)", u"\u00AE", u"", u""},
      {u')', u"(tm)", u"\u2122", u"", u""},
      {u' ', u"... ", u"\u2026", u"", u""},
      {u' ', u"-- ", u"\u2014", u"", u""},
      {u' ', u"html ", u"HTML ", u"", u""},
      {u' ', u"* ", u" ", u"ul", u""},
      {u' ', u"1. ", u"\u00A0", u"ol", u""},
      {u' ', u"> ", u"  ", u"blockquote", u"type=\"cite\""},
      {u'\r', u"---\r", u"", u"hr", u""},
  };
  WantReturns = true;
}

THtmlEditor::~THtmlEditor() {
  fDestroying = true;
  fCurrent = nullptr;
  ShiftElement = DesignerElement = fSelectedImage = fTableDrawElement = MathElement = nullptr;
  FBlinkTimer.reset();
  FContextToolbar.reset();
  FreeSelectionToolbars();
  FMathEditor.reset();
  FMXCaret.reset();
  FSubscribers.clear();
  fmx::TMessageManager::DefaultManager().Unsubscribe(FStateChangeMessageId);
  FStateChangeMessageId = 0;
  // The panel frees the document next; its element notices must not reach this share.
  Styles().OnChange = nullptr;
}

// ---- Properties ----

void THtmlEditor::SetReadOnly(bool Value) {
  if (Value == fReadOnly) return;
  fReadOnly = Value;
  if (FMXCaret) FMXCaret->ReadOnly = Value;
  if (THtDocument* d = Doc()) {
    d->EnableResize = !Value;
    d->DesignerGrid = !Value;
  }
  CaretMoved();
}

void THtmlEditor::SetModified(bool Value) {
  fChanged = Value;
  if (Value && OnChange) OnChange(this);
}

void THtmlEditor::SetOptions(const THtEditorOptions& Value) {
  fEditorOptions = Value;
  // A drag with the button held selects text (the panel would otherwise scroll with it).
  SetEnableSelection(!Value.Contains(eoSelectionDisabled));
  if (Value.Contains(eoCaretVisible)) {
    if (!fCaretVisible && Focused()) ShowCaret();
  } else if (fCaretVisible) {
    // The caret goes as it goes when the focus leaves.
    fCaretVisible = false;
    if (FMXCaret) FMXCaret->Hide();
    UpdateBlinking();
  }
  if (THtDocument* d = Doc()) {
    d->EnableSelection = !Value.Contains(eoSelectionDisabled);
    d->ProportionalImageResize = Value.Contains(eoProportionalImageResize);
    d->Options.Exclude(hoAddColMarks);
    d->Options.Exclude(hoAddRowMarks);
    if (Value.Contains(eoAddColMarks)) d->Options.Include(hoAddColMarks);
    if (Value.Contains(eoAddRowMarks)) d->Options.Include(hoAddRowMarks);
    d->HighlightCurrentBlock = Value.Contains(eoHighlightCurrentBlock);
  }
}

void THtmlEditor::SetBlockHighlightColor(uint32_t Value) {
  fBlockHighlightColor = Value;
  if (THtDocument* d = Doc()) d->DesignerSelectionColor = Value;
}

void THtmlEditor::SetDefaultParaTag(const String& Value) {
  // The tag is written into markup as it stands: only a plain name may be.
  fDefaultParaTag = IsPlainTagName(Value) ? Value : String(u"p");
}

void THtmlEditor::SetSpellChecking(bool Value) {
  fSpellChecking = Value;
  if (THtDocument* d = Doc()) d->SpellChecking = Value;
}

void THtmlEditor::SetDefaultCursor(fmx::TCursor Value) {
  fDefaultCursor = Value;
  if (THtDocument* d = Doc()) d->DefaultCursor = Value;
}

TDocSelection* THtmlEditor::Selection() const { return Doc() ? Doc()->Selection.get() : nullptr; }

THtDocument* THtmlEditor::Doc() const {
  THtDocument* d = THtPanel::Doc();
  if (FViewRestWaits && !FHoldViewRest) const_cast<THtmlEditor*>(this)->CompleteViewLayout();
  return d;
}

bool THtmlEditor::ViewLayoutWaits() const {
  THtDocument* d = THtPanel::Doc();
  return FViewRestWaits && d && d->LayoutIncomplete();
}

void THtmlEditor::CompleteViewLayout() {
  if (!FViewRestWaits || FHoldViewRest) return;
  THoldViewRest hold(this);
  FViewRestWaits = false;
  const bool caretWaited = FCaretWaits, imeWaited = FImeWaits;
  THtDocument* d = THtPanel::Doc();
  if (d && d->LayoutIncomplete()) THtPanel::CompleteLayout();
  FCaretWaits = FImeWaits = false;
  if (caretWaited && IsLive(fCurrent)) UpdateCaretPosition();
  if ((caretWaited || imeWaited) && IsLive(fCurrent)) UpdateIMEIfActive();
}

bool THtmlEditor::IsLive(TElement* E) const {
  return E && Doc() && E->Document == Doc() && !E->Flags.Contains(efDestroying);
}

void THtmlEditor::ClearDesignerSelection() {
  // The editor marks at most its block and its selected object: clearing those clears every
  // mark it set, without a walk of the whole document at each caret move.
  for (TElement* e : {DesignerElement, fSelectedImage})
    if (IsLive(e)) e->Flags.Exclude(efDesignerSelected);
}

void THtmlEditor::SetCurrent(TElement* Value) {
  THtDocument* d = Doc();
  if (Value && d && d->NeedsRestyle()) d->RecalcStyles();
  if (Value && (!Value->GetParent() || !Value->BaseStyle() || Value->Document != d))
    throw EHtmlEditorException(u"Assertion fehlgeschlagen");
  fCurrent = Value;
  UpdateCaretHeight();
  if (!Value || !d) return;
  TElement* block = Value;
  if (Value->IsLineElement() && !Value->IsReplacedElement()) {
    if (auto* b = dynamic_cast<TElement*>(Value->NearestBlockParent())) block = b;
  }
  if (block != DesignerElement && block->GetParent() &&
      (block->Tag() == u"li" || block->Tag() == u"dt" || block->Tag() == u"dd"))
    block = block->GetParent();
  if (block == DesignerElement) return;
  ClearDesignerSelection();
  if (block != d && block != d->BodyElement) {
    if (fEditorOptions.Contains(eoHighlightCurrentBlock)) block->Flags.Include(efDesignerSelected);
    DesignerElement = block;
    if (block != Value) d->DesignerSelectionColor = fBlockHighlightColor;
  }
  d->InvalidatePaint();
}

// ---- Life cycle ----

void THtmlEditor::Loaded() {
  if (HTML().Count() == 0)
    HTML().SetText(u"<" + fDefaultParaTag + u">&nbsp;</" + fDefaultParaTag + u">");
  else
    HTMLChanged();
}

void THtmlEditor::HTMLChanged() {
  fCurrent = ShiftElement = DesignerElement = fSelectedImage = fTableDrawElement = MathElement = nullptr;
  FMathEditor.reset();
  if (fDestroying) return;
  TextStyle.ForgetSelectionFonts();
  LastStyle.ForgetSelectionFonts();
  // Snapshots find their elements by position in the document they were taken of: a new
  // document keeps none of them.
  if (History) History->Clear();
  if (RedoHistory) RedoHistory->Clear();
  THtPanel::HTMLChanged();
  FContextToolbar.reset();
  if (!Doc()) return;
  if (Focused()) {
    CaretStart();
    ShowCaret();
  } else {
    UpdateCaretPosition();
  }
  if (AfterLoad) AfterLoad(this);
}

std::unique_ptr<THtDocument> THtmlEditor::CreateDocument() {
  std::unique_ptr<THtDocument> d = THtPanel::CreateDocument();
  d->EnableResize = !fReadOnly;
  d->EnableSelection = !fEditorOptions.Contains(eoSelectionDisabled);
  d->SpellChecking = fSpellChecking;
  d->OnSpellCheck = [this](TElement*, const String& Word) { return CheckWord(Word); };
  if (fEditorOptions.Contains(eoAddColMarks)) d->Options.Include(hoAddColMarks);
  if (fEditorOptions.Contains(eoAddRowMarks)) d->Options.Include(hoAddRowMarks);
  d->HighlightCurrentBlock = fEditorOptions.Contains(eoHighlightCurrentBlock);
  d->DesignerSelectionColor = fBlockHighlightColor;
  d->DesignerGrid = !fReadOnly;
  d->DefaultCursor = fDefaultCursor;
  d->OnElementDeleted = [this](TElement* E) { UnqueueUrlClick(E); };
  return d;
}

void THtmlEditor::UnqueueUrlClick(TElement* Element) {
  THtPanel::UnqueueUrlClick(Element);
  if (!Element || fDestroying) return;
  // An equation editor whose formula goes closes without writing anything back.
  if (MathElement && InSubtree(MathElement, Element)) {
    FMathEditor.reset();
    MathElement = nullptr;
  }
  History->ForgetTextElement(Element);
  RedoHistory->ForgetTextElement(Element);
  // Every reference of the editor into the removed subtree goes, not only those to its root:
  // the children of a removed element are freed after it and must not be reached meanwhile.
  if (fCurrent && InSubtree(fCurrent, Element)) {
    FinalizeEditing();
    // The removed element is already out of the tree and the flows around it have dropped their
    // runs: the neighbours are found by document order keys, among texts and pictures.
    TElement* next = nullptr;
    TElement* previous = nullptr;
    THtDocument* d = Doc();
    for (TElement* e = d ? d->NextElement() : nullptr; e; e = e->NextElement()) {
      if (e->Flags.Contains(efDestroying) || InSubtree(e, Element)) continue;
      const bool line = e->IsText() ? !rtl::Trim(static_cast<TTextElement*>(e)->Text).empty() : e->IsReplacedElement();
      if (!line) continue;
      if (e->Index > Element->Index) {
        next = e;
        break;
      }
      previous = e;
    }
    fCurrent = next ? next : previous;
    Caret.CurrentChar = 1;
  }
  for (TElement** f : {&ShiftElement, &DesignerElement, &fSelectedImage, &fTableDrawElement, &MathElement})
    if (*f && InSubtree(*f, Element)) *f = nullptr;
}

void THtmlEditor::SetContentScale(float Value) {
  THtPanel::SetContentScale(Value);
  UpdateCaretPosition();
}

void THtmlEditor::Resize() {
  THtPanel::Resize();
  UpdateCaretPosition();
  if (FContextToolbar) {
    FContextToolbar->SetBounds(0, 0, ClientWidth(), float(ToolbarHeight()));
    FContextToolbar->Resize();
  }
}

rtl::TRectF THtmlEditor::DoCalcContentBounds() {
  const bool outer = !FHoldViewRest;
  rtl::TRectF r;
  {
    THoldViewRest hold(this);
    r = THtPanel::DoCalcContentBounds();
    const bool held = fCaretDisabled;
    fCaretDisabled = true;
    // (A caret in the rest of a layout of the view alone has no place until the rest is laid out.)
    if (FCaretWaits && THtPanel::Doc() && !THtPanel::Doc()->WaitsForLayout(fCurrent)) FCaretWaits = false;
    if (fCurrent && IsLive(fCurrent) && !FCaretWaits) {
      // The re-placement neither scrolls nor notifies; it only puts the caret on its character.
      UpdateCaretPosition();
    }
    fCaretDisabled = held;
  }
  // The panel laid the rest out (at the idle moment after a paint, or for its input): what
  // waited for it follows.
  if (outer && FViewRestWaits && THtPanel::Doc() && !THtPanel::Doc()->LayoutIncomplete()) CompleteViewLayout();
  return r;
}

int32_t THtmlEditor::DocumentHeight() {
  int32_t h = THtPanel::DocumentHeight();
  // The document can be scrolled out from under the toolbar.
  if (FContextToolbar && h >= ClientHeightInt()) h += ToolbarHeight();
  return h;
}

int32_t THtmlEditor::ClientHeightInt() {
  const int32_t h = THtPanel::ClientHeightInt();
  return FContextToolbar ? h - int32_t(std::lround(float(ToolbarHeight()) * ToolbarScale())) : h;
}

float THtmlEditor::ToolbarTop() {
  return ClientHeight() - float(ToolbarHeight()) * ToolbarScale() - float(VirtualKeyboardOffset);
}

bool THtmlEditor::IsInToolbarArea(float Y) {
  const float top = ToolbarTop();
  return ToolbarHeight() > 0 && Y >= top && Y <= top + float(ToolbarHeight()) * ToolbarScale();
}

void THtmlEditor::CreateContextToolbar() {
  if (!GetParent() || FContextToolbar || fDestroying) return;
  FContextToolbar = std::make_unique<THtEditorToolbar>(this);
  // The toolbar builds its document as a child of the editor; the editor paints it.
  FContextToolbar->SetParent(this);
  if (OnCreateContextToolbar) OnCreateContextToolbar(this);
  else FContextToolbar->Items = THtEditorToolbar::StandardItems();
  if (THtDocument* d = Doc()) d->InvalidatePaint();
}

void THtmlEditor::RenderContextToolbar() {
  if (!FContextToolbar) return;
  THtEditorToolbar& t = *FContextToolbar;
  t.UpdateStates();
  const String html = t.ItemsHTML();
  if (t.Doc() && rtl::Trim(t.HTML().Text()) == html) return;
  t.OffsetX = t.OffsetY = 0;
  t.Styles().OnChange = nullptr;
  t.Styles().SetText(u"body {background: btnface} .ecbutton:hover,.ecitem:hover {background-color: btnhighlight}");
  t.Styles().OnChange = [&t] { t.HTMLChanged(); };
  t.SetBounds(0, 0, ClientWidth(), float(ToolbarHeight()));
  t.HTML().SetText(html);
  t.Resize();
}

void THtmlEditor::PaintOverlays(fmx::TCanvas& C) {
  if (!FContextToolbar || !Focused() || !FContextToolbar->Doc()) return;
  const float top = ToolbarTop(), scale = ToolbarScale();
  const float w = ClientWidth(), h = float(ToolbarHeight());
  C.BlurRect(rtl::TRectF(0, top, w, top + h * scale), 16);
  fmx::TCanvasSaveState* state = C.SaveState();
  const fmx::TMatrix saved = C.Matrix();
  C.MultiplyMatrix(fmx::TMatrix::CreateScaling(scale, scale) * fmx::TMatrix::CreateTranslation(0, top));
  C.IntersectClipRect(rtl::TRectF(0, 0, w / scale, h));
  FContextToolbar->PaintView(C, rtl::TRectF(0, 0, w / scale, h));
  C.SetMatrix(saved);
  C.RestoreState(state);
}

void THtmlEditor::ViewportPositionChange(const rtl::TPointF& OldPos, const rtl::TPointF& NewPos) {
  THtPanel::ViewportPositionChange(OldPos, NewPos);
  if (fCaretDisabled || fDestroying) return;
  // The caret point is found again from its character: moving it by the scrolled distance
  // would add up rounding over a long scroll.
  UpdateCaretPosition();
}

void THtmlEditor::PaintPrediction(fmx::TCanvas& C) {
  THtDocument* d = Doc();
  if (FPredictedWord.empty() || FPredictedTail.empty() || !d || !IsLive(fCurrent) || !fCurrent->IsText()) return;
  // Like the document under it, nothing shows of a hidden or fully transparent editor.
  if (!Visible() || !(Opacity > 0)) return;
  auto* t = static_cast<TTextElement*>(fCurrent);
  THtLineBlock* run = CurrentRun(false);
  TBaseElementStyle* st = t->BaseStyle();
  if (!run || run->E != t || !t->Font || !st) return;
  // The run's box in document coordinates; the tail starts at its end edge.
  const rtl::TRectF r = run->R();
  const float x = t->GetRealLeft() + r.Right + DocOffsetX(), y = t->GetRealTop() + r.Top + DocOffsetY();
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  THtTextStyle ts = t->MeasureStyle();
  ts.Color = TextPaintColor(*d, *st);
  ts.DecorationColor = ts.Color;
  ts.Shadow = false;
  ts.Opacity = 0.4f * std::min(1.0f, float(Opacity));
  THtCanvasFMX canvas;
  THtCanvasScene scene;
  scene.Init(rtl::TRect(0, 0, int32_t(std::ceil(ClientWidth())), int32_t(std::ceil(ClientHeight()))), &C);
  scene.Scale = DocScale();
  canvas.BeginScene(scene);
  canvas.SaveState();
  // A long tail is cut at the box's edge.
  const rtl::TRectF box(x, y, x + 200, y + std::max(r.Height(), t->Font->Height()));
  canvas.IntersectClip(box);
  canvas.DrawString(FPredictedTail, box, t->Font, ts, 1, int32_t(FPredictedTail.size()));
  canvas.RestoreState();
  canvas.EndScene();
}

void THtmlEditor::Painting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) {
  // The paint shows the view alone: the rest of a layout of the view is laid out after it, at
  // the idle moment the panel's paint asks for.
  THoldViewRest hold(this);
  // The document's pass leaves its own transformation on the canvas: the prediction starts from
  // the one the paint began with, and what follows gets the document's back as before.
  const fmx::TMatrix start = Canvas.Matrix();
  THtPanel::Painting(Canvas, ARect);
  const fmx::TMatrix afterDocument = Canvas.Matrix();
  Canvas.SetMatrix(start);
  PaintPrediction(Canvas);
  Canvas.SetMatrix(afterDocument);
  PaintOverlays(Canvas);
  if (FMXCaret && Focused() && !FCaretWaits) FMXCaret->Paint(Canvas);
  // The drop mark lasts until the paint after the drag-over that set it.
  if (!fDestroying) fLastDragCursorPos.Left = -1;
}

void THtmlEditor::VirtualKeyboardChanged(const fmx::TVKStateChangeMessage& M) {
  if (!Focused() && !(!M.KeyboardVisible && VirtualKeyboardOffset > 0)) return;
  if (!M.KeyboardVisible) {
    VirtualKeyboardOffset = 0;
    Realign();
    return;
  }
  const rtl::TPointF top = ScreenToLocal(rtl::TPointF(float(M.KeyboardBounds.Left), float(M.KeyboardBounds.Top)));
  VirtualKeyboardOffset = std::max(0, int32_t(std::lround(ClientHeight() - top.Y)));
  Realign();
  if (fCurrent && (Caret.Y + float(Caret.Height)) * DocScale() > ClientHeight() - float(VirtualKeyboardOffset))
    CarettoElement(fCurrent, Caret.CurrentChar, false, LineEndFlag);
}

// ---- Focus ----

bool THtmlEditor::Focused() const { return FHasFocus || IsFocused(); }

void THtmlEditor::FocusGained() {
  FHasFocus = true;
  if (!fCurrent && fEditorOptions.Contains(eoCaretVisible) && Doc()) {
    const bool held = fCaretDisabled;
    fCaretDisabled = true;
    CaretStart();
    fCaretDisabled = held;
  }
  ShowCaret();
}

void THtmlEditor::FocusLost() {
  FHasFocus = false;
  fCaretVisible = false;
  if (FMXCaret) FMXCaret->Hide();
  UpdateBlinking();
}

void THtmlEditor::UpdateBlinking() {
  if (!FBlinkTimer || !FMXCaret) return;
  const bool on = FMXCaret->Visible() && Focused() && FMXCaret->BlinkInterval() > 0;
  if (on) FBlinkTimer->SetInterval(uint32_t(FMXCaret->BlinkInterval()));
  FBlinkTimer->SetEnabled(on);
}

// ---- Subscribers ----

void THtmlEditor::AddSubscriber(TObject* S) {
  if (S && std::find(FSubscribers.begin(), FSubscribers.end(), S) == FSubscribers.end()) FSubscribers.push_back(S);
}

void THtmlEditor::RemoveSubscriber(TObject* S) {
  FSubscribers.erase(std::remove(FSubscribers.begin(), FSubscribers.end(), S), FSubscribers.end());
}

void THtmlEditor::CaretMoved() {
  if (OnCaretMoved) OnCaretMoved(this);
  // A subscriber may leave the list while it is told: the list is copied first.
  const std::vector<TObject*> list = FSubscribers;
  for (TObject* s : list) {
    if (std::find(FSubscribers.begin(), FSubscribers.end(), s) == FSubscribers.end()) continue;
    if (auto* n = dynamic_cast<IHtEditNotify*>(s)) n->EditorCaretMoved(this);
  }
  if (fEditorOptions.Contains(eoContextToolbar)) CreateContextToolbar();
  RenderContextToolbar();
  // A prediction belongs to the place it was made for: Tab must not type it elsewhere.
  FPredictedTail.clear();
  if (!FPredictedWord.empty()) {
    FPredictedWord.clear();
    if (Doc()) Doc()->InvalidatePaint();
  }
  // The input method reads the text around the caret and its place: after a layout of the view
  // alone it learns them once the rest is laid out.
  if (FViewRestWaits) {
    FImeWaits = true;
  } else {
    FImeWaits = false;
    UpdateIMEIfActive();
  }
}

// ---- Text actions ----

void THtmlEditor::SelectAll() {
  if (TDocSelection* s = Selection()) {
    s->SelectAll();
    Repaint();
    UpdateIMEIfActive();
  }
}

void THtmlEditor::ResetSelection() {
  if (TDocSelection* s = Selection()) {
    s->Clear();
    Repaint();
  }
}

}  // namespace qv
