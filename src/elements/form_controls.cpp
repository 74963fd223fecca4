/*
 * Input, select and textarea elements, shown either by a platform control or by drawing on the
 * canvas. Parsing and layout work from attributes; a control is made on the first draw that finds
 * the element near the view and the panel with room for it, and PlaceControl then keeps it in
 * position. Until a control exists, values come from attributes, option lists or child text;
 * afterwards the control is asked. Control events lead to change handlers that may free the
 * element, so the code after them first checks that it still lives.
 */
#include "elements/form_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/element_style.h"
#include "layout/layout_font.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/html_node.h"
#include "rtl/length_limits.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TFormInputElement, TBaseInputElement)
QV_DEFINE_NODE_CLASS(TInputElement, TFormInputElement)
QV_DEFINE_NODE_CLASS(TSelectElement, TFormInputElement)
QV_DEFINE_NODE_CLASS(TTextAreaElement, TFormInputElement)

namespace {

String Lower(const String& S) {
  String r = S;
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

// A whole decimal number within [Lo, Hi]; False for anything else.
bool ReadInt(const String& S, int32_t Lo, int32_t Hi, int32_t& V) {
  String t = S;
  while (!t.empty() && (t.back() == u' ' || t.back() == u'\t')) t.pop_back();
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
  // A lone sign or blank text has no digits and is refused. V is written on success alone, so
  // callers supply their default with the conditional operator.
  if (i >= t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    // The cap keeps v * 10 far from 64-bit overflow and still lies above any int32_t limit, so a
    // long digit string such as 99999999999999 stops at 2^40 and fails the range check.
    v = std::min<int64_t>(v * 10 + (t[i] - u'0'), int64_t(1) << 40);
  }
  if (neg) v = -v;
  if (v < Lo || v > Hi) return false;
  V = int32_t(v);
  return true;
}

// A positive decimal number (digits with at most one point), as it is written.
bool PositiveNumber(const String& S) {
  bool digit = false, point = false, nonzero = false;
  for (char16_t c : S) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
      nonzero |= c != u'0';
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At least one nonzero digit is needed, so 0.0 and a lone point fail. The caller pastes the text
  // into a CSS rule, so nothing but digits and a point may pass.
  return digit && nonzero && S.size() <= 12;
}

}  // namespace

// ---- TFormInputElement ----

TFormInputElement::~TFormInputElement() {
  // The host was given a raw pointer to this element, which must come off its list before the
  // element goes. FRegisteredWith may differ from the present Panel().
  if (FRegisteredWith) FRegisteredWith->RemoveHosted(this);
}

THtControlHost* TFormInputElement::Panel() const {
  return Document ? dynamic_cast<THtControlHost*>(Document->Control) : nullptr;
}

bool TFormInputElement::MayCreateControl() const {
  THtControlHost* p = Panel();
  return p && p->HostedCount() < MaxHostedControls;
}

bool TFormInputElement::NearView() {
  THtControlHost* p = Panel();
  if (!p) return false;
  // A scale of zero or less counts as 1, so the division is defined. With scale 2, a client height
  // of 600 and DocOffsetY -1000, h is 300 and the view reaches from 850 to 1450 in document px.
  const float s = p->ContentScale() > 0 ? p->ContentScale() : 1;
  const float w = p->ClientWidth() / s, h = p->ClientHeight() / s;
  // The view, and half a view around it.
  const rtl::TRectF view(-p->DocOffsetX() - w / 2, -p->DocOffsetY() - h / 2, -p->DocOffsetX() + w * 1.5f,
                         -p->DocOffsetY() + h * 1.5f);
  rtl::TRectF b = BorderRect();
  b.Offset(GetRealLeft(), GetRealTop());
  return b.Right >= view.Left && b.Left <= view.Right && b.Bottom >= view.Top && b.Top <= view.Bottom;
}

void TFormInputElement::HideHostedControl() {
  if (fmx::TControl* c = HostedControl()) c->SetVisible(false);
}

float TFormInputElement::FontSizePx() {
  const float v = FStyle ? FStyle->IntFontSize : 0;
  // Zero, negative and non-finite sizes fall back to 16 and large ones stop at 1000, so the sizes
  // computed from it stay finite.
  return std::isfinite(v) && v > 0 ? std::min(v, 1000.0f) : 16.0f;
}

uint32_t TFormInputElement::TextColorOf() { return FStyle ? TextColor(*FStyle) : 0xFF000000u; }

rtl::TRectF TFormInputElement::ContentBox() {
  rtl::TRectF r = PaddingRect();
  r = rtl::TRectF(r.Left + GetPaddingLeft(), r.Top + PaddingTop, r.Right - GetPaddingRight(), r.Bottom - PaddingBottom);
  r.Offset(GetRealLeft(), GetRealTop());
  // Padding wider than the box would turn the rectangle inside out; it collapses to zero width or
  // height instead.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TFormInputElement::PlaceControl(fmx::TTextControl& C, const THtDrawInfo& DI, float Height) {
  THtControlHost* p = Panel();
  if (!p) return;
  // An element that moved to another panel leaves the old host's list before it joins the new one,
  // and a repeated paint adds nothing.
  if (FRegisteredWith != p) {
    if (FRegisteredWith) FRegisteredWith->RemoveHosted(this);
    p->AddHosted(this);
    FRegisteredWith = p;
  }
  // Marks the element as placed in this pass; the host asks elements with an older pass to hide
  // their control.
  PaintedPass = p->PaintPass();
  const float s = p->ContentScale();
  const rtl::TRectF r = ContentBox();
  const float x = std::round((r.Left + DI.CX) * s), y = std::round((r.Top + DI.CY) * s);
  const float w = std::max(1.0f, std::round(r.Width() * s)), h = std::max(1.0f, std::round(Height * s));
  const rtl::TRectF b = C.BoundsRect();
  // Differences of up to one pixel are ignored, so rounding does not move the control again on
  // every paint.
  if (std::fabs(b.Left - x) > 1 || std::fabs(b.Top - y) > 1 || std::fabs(b.Width() - w) > 1 ||
      std::fabs(b.Height() - h) > 1)
    C.SetBounds(x, y, w, h);
  C.SetScale(s);
  if (C.GetParent() != p->HostControl()) C.SetParent(p->HostControl());
  // CSS visibility and opacity do not reach the control by themselves; here they are turned into
  // its visible state. This also shows a control that was created hidden or hidden by the host.
  const bool visible = FStyle && FStyle->Visibility == cvVisible && Opacity(*FStyle) > 0;
  if (C.Visible() != visible) C.SetVisible(visible);
}

bool TFormInputElement::RunChangeEvent() {
  // The watch is set up before the handlers run. On false the element is gone, and the caller must
  // return without touching any member.
  TElementWatch self(Document, this);
  RunImmediateEvent(u"change");
  return self.Get() != nullptr;
}

namespace {

// A form element's platform control as the document's hosts see controls.
class TFormControlHandle : public THostedControl {
 public:
  explicit TFormControlHandle(fmx::TControl* C) : FC(C) {}
  float Width() const override { return FC->BoundsRect().Width(); }
  float Height() const override { return FC->BoundsRect().Height(); }
  void SetBounds(float Left, float Top, float Width, float Height) override { FC->SetBounds(Left, Top, Width, Height); }
  void SetVisible(bool Value) override { FC->SetVisible(Value); }
  bool Visible() const override { return FC->Visible(); }

 private:
  fmx::TControl* FC;  // the element's control, freed with the element
};

}  // namespace

void TFormInputElement::ControlCreated() {
  fmx::TControl* c = HostedControl();
  if (!c || !Document) return;
  // The handle borrows the control, so FControl must be assigned before this is called; the
  // callback gets a pointer to a handle the element owns.
  FControlHandle = std::make_unique<TFormControlHandle>(c);
  if (Document->AfterControlCreated) Document->AfterControlCreated(this, FControlHandle.get());
}

void TFormInputElement::DispatchControlEvents() {
  if (Document) Document->DispatchElementEvents();
}

std::function<void()> TFormInputElement::ControlEvent(std::function<void()> Handler) {
  // The panel is looked up when the event fires, not when the control is made. The closure holds
  // this, so it must not be called after the element is gone.
  return [this, Handler = std::move(Handler)] {
    if (THtControlHost* p = Panel())
      p->RunControlEvent(Handler);
    else
      Handler();
  };
}

void TFormInputElement::DrawText(THtCanvas& C, const String& S, const rtl::TRectF& R, bool Center) {
  THtFont* f = GetFont();
  if (!f || S.empty()) return;
  THtTextStyle ts;
  ts.Color = TextColorOf();
  ts.RTL = FStyle && Direction(*FStyle) == cdRTL;
  rtl::TRectF r = R;
  if (Center) {
    const float w = MeasureText(S);
    // Text wider or taller than R starts at its left or top edge and is clipped: in a width of
    // 100, text of 60 moves right by 20 and text of 140 by 0.
    r.Left += std::max(0.0f, (R.Width() - w) / 2);
    r.Top += std::round(std::max(0.0f, (R.Height() - f->LineHeight) / 2));
  }
  C.SaveState();
  C.IntersectClip(R);
  C.DrawString(S, r, f, ts, 1, int32_t(std::min<size_t>(S.size(), 100000)));
  C.RestoreState();
}

float TFormInputElement::MeasureText(const String& S) {
  THtFont* f = GetFont();
  if (!f || S.empty()) return 0;
  const THtCanvasClass* cc = Document && Document->CanvasClass ? Document->CanvasClass : DefaultLayoutCanvasClass();
  THtTextStyle ts;
  return rtl::FiniteOr(cc->MeasureString(S, f, ts, 1, 1, int32_t(std::min<size_t>(S.size(), 100000))), 0.0f);
}

void TFormInputElement::DocumentChanged(bool Restyle) {
  if (!Document) return;
  if (Restyle) Document->MarkChanged();
  Document->InvalidatePaint();
  if (THtControlHost* p = Panel()) p->DoRepaint();
}

// ---- TInputElement ----

void TInputElement::DeriveType() {
  // Unknown types, and date, time and number, end as itText; CreateInputControl reads the
  // attribute again to tell them apart. The type is derived repeatedly because attributes arrive
  // one by one, in any order.
  const String t = Lower(GetAttribute(u"type"));
  if (t == u"check" || t == u"checkbox")
    InputType = itCheck;
  else if (t == u"radio")
    InputType = itRadio;
  else if (t == u"button" || t == u"submit" || t == u"reset" || t == u"color")
    InputType = itButton;
  else
    InputType = itText;
  if (InputType == itButton) {
    FCaption = GetAttribute(u"value");
    if (FCaption.empty() && t == u"submit") FCaption = u"Submit";
    if (FCaption.empty() && t == u"reset") FCaption = u"Reset";
  }
}

void TInputElement::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  DeriveType();
  const String n = Lower(Param);
  if (n == u"checked") {
    // "checked" may come before "type", so an input not known to be a radio is taken as a check
    // box; a later type attribute makes DeriveType decide anew.
    if (InputType != itRadio) InputType = itCheck;
    Flags.Include(efChecked);
    if (FStyle) FStyle->ApplyPseudoClass(pcChecked, true);
  } else if (n == u"disabled") {
    FDisabled = true;
  } else if (n == u"size") {
    // Only a plain positive number becomes a width.
    int32_t v = 0;
    // ReadInt settles whole numbers; one with a point fails it and is admitted by the find, then
    // compared with the limit as a double. So 12.5, if within the limit, becomes a width of
    // 12.5em, while 12px adds nothing.
    if (PositiveNumber(Value) && (ReadInt(Value, 1, MaxInputSize, v) || Value.find(u'.') != String::npos) &&
        std::atof(rtl::UTF16ToUTF8(Value).c_str()) <= MaxInputSize)
      AddVirtualCSS(u"width: " + Value + u"em");
  } else if (n == u"value") {
    SetValue(Value);
  }
}

bool TInputElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  DeriveType();
  // DeriveType has just turned an input without a type back to text; a checked one is sized as a
  // check box, as ParseAttribute had it.
  if (Flags.Contains(efChecked) && InputType == itText) InputType = itCheck;
  const float fs = FontSizePx();
  KeepAspect = InputType == itCheck || InputType == itRadio;
  switch (InputType) {
    case itCheck:
    case itRadio: W = H = 14; break;
    case itButton:
      // Caption width plus 16: a caption of 40 gives 56. Height is the font size plus 4, so 20 at
      // size 16, with any CSS borders added when there is a panel.
      W = std::round(MeasureText(FCaption) + 16);
      H = fs + 4 + (Panel() && FStyle && FStyle->BorderPresent() ? BorderTop + BorderBottom : 0);
      break;
    default:
      W = 150;
      H = fs + 4 + (Panel() && FStyle && FStyle->BorderPresent() ? BorderTop + BorderBottom : 0);
  }
  return true;
}

void TInputElement::UpdateValidity() {
  if (!FStyle || InputType != itText) return;
  const bool invalid = HasAttribute(u"required") && GetValue().empty();
  FStyle->ApplyPseudoClass(pcInvalid, invalid);
  FStyle->ApplyPseudoClass(pcValid, !invalid);
}

bool TInputElement::CalcStyle(TCSSStyleSheet* Styles) {
  DeriveType();
  if (!FStyle) CreateStyle();
  UpdateValidity();
  // Paged output: a text input or select without a border of its own gets a thin gray one.
  if (!Panel() && !FPrintBorder && InputType == itText && GetAttribute(u"border") != u"0") {
    // FPrintBorder lets this run once; styles can be computed repeatedly, and each pass would add
    // the rule again.
    FPrintBorder = true;
    const String own = GetAttribute(u"style");
    if (own.find(u"border") == String::npos) AddVirtualCSS(u"border: solid gray 1px");
    Flags.Exclude(efSelfStyleProcessed);
  }
  const bool r = TElement::CalcStyle(Styles);
  if (FControl) {
    // The control took its font when it was made, so a newly computed style has to be copied to
    // it.
    FControl->FontSize = FontSizePx();
    FControl->FontFamily = FStyle ? FStyle->FontFamily() : String();
    FControl->FontColor = TextColorOf();
    FControl->ApplyFont();
  }
  return r;
}

void TInputElement::CreateInputControl() {
  // Called on each draw of a text input, and does nothing once the control exists. The
  // MayCreateControl test also guarantees that Panel() is not null further down.
  if (FControl || InputType != itText || !MayCreateControl() || !NearView()) return;
  const String t = Lower(GetAttribute(u"type"));
  std::unique_ptr<fmx::TEdit> c;
  if (t == u"date") {
    auto d = std::make_unique<fmx::TDateEdit>();
    rtl::TDateTime v;
    // An unreadable date leaves the control empty.
    if (fmx::TryReadDate(GetAttribute(u"value"), v)) d->SetDate(v);
    c = std::move(d);
  } else if (t == u"time") {
    auto d = std::make_unique<fmx::TTimeEdit>();
    rtl::TDateTime v;
    if (fmx::TryReadTime(GetAttribute(u"value"), v)) d->SetTime(v);
    c = std::move(d);
  } else if (t == u"number") {
    auto nb = std::make_unique<fmx::TNumberBox>();
    int32_t v = 0;
    if (HasAttribute(u"valuetype")) nb->FloatValue = Lower(GetAttribute(u"valuetype")) == u"float";
    // An absent attribute leaves the box's own setting; one that is present but unreadable gives 2
    // digits, a maximum of 1000 or a minimum of 0. The limits are set before the value.
    if (HasAttribute(u"decimaldigits")) nb->DecimalDigits = ReadInt(GetAttribute(u"decimaldigits"), 0, 10, v) ? v : 2;
    if (HasAttribute(u"maxvalue")) nb->Max = ReadInt(GetAttribute(u"maxvalue"), -1000000000, 1000000000, v) ? v : 1000;
    if (HasAttribute(u"minvalue")) nb->Min = ReadInt(GetAttribute(u"minvalue"), -1000000000, 1000000000, v) ? v : 0;
    nb->SetValue(std::atof(rtl::UTF16ToUTF8(GetAttribute(u"value")).c_str()));
    c = std::move(nb);
  } else {
    c = std::make_unique<fmx::TEdit>();
    c->SetText(GetAttribute(u"value"));
    // A plain edit passes pointer moves on to the document.
    c->OnMouseMove = [this](fmx::TShiftState Shift, float X, float Y) { InputControlMouseMove(Shift, X, Y); };
  }
  // Hidden until PlaceControl has given it bounds, so it does not show at a default position.
  c->SetVisible(false);
  c->FontSize = FontSizePx();
  c->FontFamily = FStyle ? FStyle->FontFamily() : String();
  c->FontColor = TextColorOf();
  if (t != u"date" && t != u"time") {
    c->Password = t == u"password";
    c->TextPrompt = GetAttribute(u"placeholder");
    const THAlign a = FStyle ? TextAlign(*FStyle) : thStart;
    c->TextAlign = a == thCenter ? fmx::TTextAlign::Center : a == thRight ? fmx::TTextAlign::Trailing : fmx::TTextAlign::Leading;
    int32_t ml = 0;
    c->MaxLength = ReadInt(GetAttribute(u"maxlength"), 0, MaxInputLength, ml) ? ml : 0;
    if (FStyle && (FStyle->BorderPresent() || FStyle->BackgroundPresent())) c->StyleLookup = u"transparentedit";
    // Attached after the initial text was set, so filling the control does not count as a change
    // by the user.
    c->OnChangeTracking = ControlEvent([this] { InputControlChanged(); });
    c->OnExit = ControlEvent([this] { Blur(); });
    c->OnEnter = ControlEvent([this] { InputControlEnter(); });
  }
  if (FDisabled) c->SetReadOnly(true);
  FControl = std::move(c);
  FControl->SetParent(Panel()->HostControl());
  ControlCreated();
}

bool TInputElement::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  if (!FStyle || Opacity(*FStyle) <= 0) return true;
  rtl::TRectF r = BorderRect();
  r.Offset(GetRealLeft() + DI.CX, GetRealTop() + DI.CY + 1);
  const int32_t dpi = Document ? int32_t(Document->DPI) : 96;
  const bool active = FStyle->CurrentPC.Contains(pcActive), hover = FStyle->CurrentPC.Contains(pcHover);
  switch (InputType) {
    case itCheck: C.DrawCheck(r, dpi, Checked(), active, hover, GetDisabled()); break;
    case itRadio:
      if (Appearance(*FStyle) == caRadio) C.DrawRadio(r, dpi, Checked(), active, hover, GetDisabled());
      break;
    case itButton: {
      if (!FStyle->BorderPresent() && !FStyle->BackgroundPresent())
        C.DrawButton(r, dpi, false, active, hover, GetDisabled());
      rtl::TRectF cb = ContentBox();
      cb.Offset(DI.CX, DI.CY);
      DrawText(C, FCaption, r, true);
      break;
    }
    default:
      CreateInputControl();
      if (FControl) {
        // Out of range, the control is not placed, its PaintedPass falls behind and the host hides
        // it.
        if (NearView()) PlaceControl(*FControl, DI, FontSizePx() + 4);
      } else {
        rtl::TRectF cb = ContentBox();
        cb.Offset(DI.CX, DI.CY + std::round(FontSizePx() * 3 / 16));
        DrawText(C, GetDisplayValue(), cb, false);
      }
  }
  return true;
}

bool TInputElement::Checked() const { return Flags.Contains(efChecked); }

void TInputElement::SetChecked(bool Value) {
  // Flag, attribute and pseudo-class are brought in line first, so the change handlers run below
  // find one consistent state.
  if (Value)
    Flags.Include(efChecked);
  else
    Flags.Exclude(efChecked);
  if (Value)
    SetAttribute(u"checked", u"true");
  else if (THtAttributes* a = Attributes())
    a->ClearAttr(u"checked");
  if (FStyle) FStyle->ApplyPseudoClass(pcChecked, Value);
  THtDocument* doc = Document;
  // Unchecking the others runs their change handlers, any of which may free this element.
  TElementWatch self(doc, this);
  if (Value && InputType == itRadio && doc) {
    // The other radios of the same name, compared as text while walking the document; they are
    // unchecked after the walk, since their "change" handlers may change the tree.
    const String name = GetAttribute(u"name");
    std::vector<std::unique_ptr<TElementWatch>> others;
    for (THtNode* n = doc->NextNode(); n; n = n->NextNode())
      if (auto* in = dynamic_cast<TInputElement*>(n);
          in && in != this && in->InputType == itRadio && in->Checked() && in->GetAttribute(u"name") == name)
        others.push_back(std::make_unique<TElementWatch>(doc, in));
    // Each call passes false and so does not walk the group again. The others report their change
    // before this radio reports its own; an element freed meanwhile gives null.
    for (auto& w : others)
      if (auto* in = static_cast<TInputElement*>(w->Get())) in->SetChecked(false);
  }
  if (self.Get()) InputControlChanged();
}

void TInputElement::PointerPress(bool Down) {
  // Acts on the release; a press alone changes nothing.
  if (HasAttribute(u"readonly") || Down) return;
  if ((InputType == itCheck || InputType == itRadio) && !GetDisabled()) {
    TElementWatch self(Document, this);
    // Copied out because SetChecked may free this element, while the document must still be marked
    // as changed.
    THtDocument* doc = Document;
    SetChecked(InputType == itRadio ? true : !Checked());
    if (doc) doc->MarkChanged();
    if (!self.Get()) return;
    DocumentChanged(false);
  } else if (FControl) {
    FControl->SetFocus();
  }
}

void TInputElement::DoMouseDown(int32_t X, int32_t Y, bool Down, bool& Ignore, TShiftState Shift) {
  TFormInputElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  PointerPress(Down);
}

void TInputElement::InputControlChanged() {
  // The "change" handlers run first; they may free the element.
  if (!RunChangeEvent()) return;
  if (InputType == itText) {
    const String v = GetValue();
    // The attribute is brought up to the control's text after the handlers, so a handler reading
    // the attribute sees the old value and one calling GetValue the new.
    if (GetAttribute(u"value") != v) SetAttribute(u"value", v);
    UpdateValidity();
  }
  DocumentChanged(InputType != itText);
}

void TInputElement::InputControlMouseMove(fmx::TShiftState Shift, float X, float Y) {
  THtControlHost* p = Panel();
  if (!p || !FControl) return;
  const rtl::TRectF b = FControl->BoundsRect();
  // From the control's own coordinates to the host's: a move at 5, 6 in a control at 100, 40 is
  // reported at 105, 46.
  p->ControlMouseMove(Shift, b.Left + X, b.Top + Y);
}

void TInputElement::InputControlEnter() {
  // The focus states are set before any event, so handlers find them in place. The click comes
  // before "focus", and DispatchControlEvents runs last, after both events were handed to
  // RunEvent.
  SetPseudoClass(pcFocus, true, false);
  for (TElement* p = GetParent(); p; p = p->GetParent()) p->SetPseudoClass(pcFocusWithin, true, false);
  // The control took the press: the element is clicked as if the document had seen it.
  RunEvent(u"mouseup", TShiftState());
  if (Document) Document->DoOnClick(this, TShiftState());
  if (Document && Document->OnControlMouseUp) Document->OnControlMouseUp(this);
  DocumentChanged(false);
  RunEvent(u"focus", TShiftState());
  DispatchControlEvents();
}

void TInputElement::Blur() {
  SetPseudoClass(pcFocus, false, false);
  for (TElement* p = GetParent(); p; p = p->GetParent()) p->SetPseudoClass(pcFocusWithin, false, false);
  DocumentChanged(false);
  RunEvent(u"blur", TShiftState());
  DispatchControlEvents();
}

bool TInputElement::Focused() const { return FControl && FControl->IsFocused(); }

void TInputElement::Focus() {
  if (FControl && FControl->Visible())
    FControl->SetFocus();
  else if (InputType == itCheck)
    SetPseudoClass(pcFocus, true, false);
}

String TInputElement::GetValue() {
  switch (InputType) {
    case itCheck:
    case itRadio: return Checked() ? u"true" : u"false";
    case itButton: return GetAttribute(u"value");
    default: break;
  }
  if (!FControl) return GetAttribute(u"value");
  if (auto* d = dynamic_cast<fmx::TDateEdit*>(FControl.get())) return d->DateText();
  if (auto* t = dynamic_cast<fmx::TTimeEdit*>(FControl.get())) return t->TimeText();
  return FControl->Text();
}

void TInputElement::SetValue(const String& Value) {
  if (InputType == itText && FControl) {
    if (auto* nb = dynamic_cast<fmx::TNumberBox*>(FControl.get()))
      nb->SetValue(std::atof(rtl::UTF16ToUTF8(Value).c_str()));
    else if (!dynamic_cast<fmx::TDateEdit*>(FControl.get()) && !dynamic_cast<fmx::TTimeEdit*>(FControl.get()))
      FControl->SetText(Value);
  }
  if (GetAttribute(u"value") != Value) SetAttribute(u"value", Value);
  // A button's caption is taken from the value attribute, so it is derived after the attribute is
  // written.
  if (InputType == itButton) DeriveType();
}

bool TInputElement::GetDisabled() {
  if (InputType != itText || !FControl) return FDisabled;
  return FControl->ReadOnly() || !FControl->Enabled();
}

void TInputElement::SetDisabled(bool Value) {
  FDisabled = Value;
  if (FControl) FControl->SetReadOnly(Value);
  DocumentChanged(false);
}

// ---- TSelectElement ----

// The option elements of the select in document order. An option whose end tag was left out
// may hold the next one; each counts once, with the text outside nested options as its caption.
std::vector<THtmlNode*> SelectOptions(TElement* Select) {
  std::vector<THtmlNode*> r;
  THtNode* end = nullptr;
  // Finds the first node after the select's subtree by climbing until an ancestor has a next
  // sibling. If none has, end stays null and the walk runs to the end of the document, which is
  // then still inside the select.
  for (const THtNode* a = Select; a && !end; a = a->Parent()) end = a->NextSibling();
  for (THtNode* n = Select->NextNode(); n && n != end && r.size() < 100000; n = n->NextNode())
    if (auto* o = dynamic_cast<THtmlNode*>(n); o && Lower(o->Tag()) == u"option") r.push_back(o);
  return r;
}

String OptionCaption(THtmlNode* O) {
  String r;
  THtNode* end = nullptr;
  for (const THtNode* a = O; a && !end; a = a->Parent()) end = a->NextSibling();
  for (THtNode* n = O->NextNode(); n && n != end;) {
    if (Lower(n->Tag()) == u"option") {
      // Skip the nested option's subtree.
      THtNode* next = nullptr;
      // Climbs from the nested option to the next node outside it, but not above O. For an option
      // A that holds an option B, the captions are A and B, not AB and B.
      for (const THtNode* a = n; a && !next && a != O; a = a->Parent()) next = a->NextSibling();
      n = next;
      continue;
    }
    if (dynamic_cast<TTextElement*>(n)) r += n->Content();
    n = n->NextNode();
  }
  return r;
}

void TSelectElement::ReadOptions() {
  ItemIndex = -1;
  Values.clear();
  Captions.clear();
  DropDown = GetAttribute(u"size").empty();
  for (THtmlNode* o : SelectOptions(this)) {
    Values.push_back(o->GetAttribute(u"value"));
    // The caption is the option's text (never markup).
    Captions.push_back(OptionCaption(o));
    // The last option marked selected wins; with none, ItemIndex stays -1. Values and Captions
    // share one index, so both grow together.
    if (o->HasAttribute(u"selected")) ItemIndex = int32_t(Values.size()) - 1;
  }
}

void TSelectElement::AfterParse() {
  TElement::AfterParse();
  ReadOptions();
}

void TSelectElement::SetInnerHTML(const String& Value) {
  TElement::SetInnerHTML(Value);
  // The lists and the control must follow the new children, in this order, because the control is
  // filled from the lists.
  ReadOptions();
  FillSelectControl();
}

int32_t TSelectElement::Rows() {
  int32_t v = 0;
  return ReadInt(GetAttribute(u"size"), 1, MaxSelectRows, v) ? v : 1;
}

float TSelectElement::WidestCaption() {
  float w = 0;
  for (const String& c : Captions) w = std::max(w, MeasureText(c));
  return std::ceil(w);
}

bool TSelectElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  const float fs = FontSizePx();
  W = WidestCaption() + 24;
  if (FStyle) {
    TMeasure mw = FStyle->MaxWidth();
    // A widest caption of 80 px gives 104, unless a max-width is smaller; one given as a
    // percentage is passed over.
    if (!mw.GetAuto() && mw.FMUnit != muPercent && std::isfinite(mw.Px()) && mw.Px() > 0) W = std::min(W, mw.Px());
  }
  // At font size 16 a drop-down is 24 high and a list of 4 rows is 4 * 20 + 2 = 82.
  H = DropDown ? fs + 8 : float(Rows()) * (fs + 4) + 2;
  return true;
}

bool TSelectElement::CalcStyle(TCSSStyleSheet* Styles) {
  if (!FStyle) CreateStyle();
  // Paged output: a select without a border of its own gets a thin gray one.
  if (!Panel() && !FPrintBorder && GetAttribute(u"border") != u"0") {
    FPrintBorder = true;
    if (GetAttribute(u"style").find(u"border") == String::npos) AddVirtualCSS(u"border: solid gray 1px");
    Flags.Exclude(efSelfStyleProcessed);
  }
  return TElement::CalcStyle(Styles);
}

void TSelectElement::CreateSelectControl() {
  if (FControl || !MayCreateControl() || !NearView()) return;
  // Read again just before the control is chosen: GetValue casts FControl to a list box on the
  // strength of DropDown.
  DropDown = GetAttribute(u"size").empty();
  if (DropDown) {
    FControl = std::make_unique<fmx::TComboBox>();
  } else {
    auto lb = std::make_unique<fmx::TListBox>();
    lb->MultiSelect = HasAttribute(u"multiple");
    FControl = std::move(lb);
  }
  FControl->SetVisible(false);
  FControl->FontSize = FontSizePx();
  FControl->FontFamily = FStyle ? FStyle->FontFamily() : String();
  FControl->FontColor = TextColorOf();
  FControl->OnChange = ControlEvent([this] { SelectControlChanged(); });
  if (FDisabled) FControl->SetEnabled(false);
  FillSelectControl();
  FControl->SetParent(Panel()->HostControl());
  ControlCreated();
}

void TSelectElement::FillSelectControl() {
  if (!FControl) return;
  // Each item is drawn in the element's text colour.
  FControl->SetItems(Captions, TextColorOf());
  if (ItemIndex != -1) FControl->SetItemIndex(ItemIndex);
  if (auto* lb = dynamic_cast<fmx::TListBox*>(FControl.get()); lb && lb->MultiSelect) {
    int32_t i = 0;
    // ItemIndex holds one choice; a multiple list takes each from its option. i matches the items
    // because SelectOptions gives the same order that filled Captions.
    for (THtmlNode* o : SelectOptions(this)) lb->SetSelected(i++, o->HasAttribute(u"selected"));
  }
}

bool TSelectElement::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  if (!FStyle || Opacity(*FStyle) <= 0) return true;
  CreateSelectControl();
  if (FControl) {
    if (NearView()) PlaceControl(*FControl, DI, ContentBox().Height());
    return true;
  }
  rtl::TRectF cb = ContentBox();
  cb.Offset(DI.CX + 1, DI.CY + 1);
  DrawText(C, GetDisplayValue(), cb, false);
  return true;
}

String TSelectElement::GetValue() {
  if (!FControl) return ItemIndex >= 0 && ItemIndex < int32_t(Values.size()) ? Values[size_t(ItemIndex)] : String();
  if (DropDown) {
    const int32_t i = FControl->ItemIndex();
    return i >= 0 && i < int32_t(Values.size()) ? Values[size_t(i)] : FControl->Selected();
  }
  auto* lb = static_cast<fmx::TListBox*>(FControl.get());
  if (lb->MultiSelect) {
    String r;
    // Several choices are joined with commas in option order: a and c selected give "a,c".
    for (int32_t i = 0; i < int32_t(Values.size()); ++i)
      if (lb->IsSelected(i)) r += (r.empty() ? u"" : u",") + Values[size_t(i)];
    return r;
  }
  return lb->Selected();
}

String TSelectElement::GetDisplayValue() {
  return ItemIndex >= 0 && ItemIndex < int32_t(Captions.size()) ? Captions[size_t(ItemIndex)] : String();
}

void TSelectElement::SetValue(const String& Value) {
  auto it = std::find(Values.begin(), Values.end(), Value);
  // The first equal value wins among duplicates; an unknown value clears the choice.
  ItemIndex = it == Values.end() ? -1 : int32_t(it - Values.begin());
  if (FControl) FControl->SetItemIndex(ItemIndex);
}

bool TSelectElement::GetDisabled() { return FControl ? !FControl->Enabled() : FDisabled; }

void TSelectElement::SetDisabled(bool Value) {
  FDisabled = Value;
  if (FControl) FControl->SetEnabled(!Value);
}

void TSelectElement::Focus() {
  if (FControl && FControl->Visible()) FControl->SetFocus();
}

void TSelectElement::SelectControlChanged() {
  // Updated before the handlers run, so they read the new choice; the selected attributes follow
  // afterwards if the element survived.
  if (FControl) ItemIndex = FControl->ItemIndex();
  if (!RunChangeEvent()) return;
  const String v = GetValue();
  for (THtmlNode* o : SelectOptions(this)) {
    if (THtAttributes* a = o->Attributes()) a->ClearAttr(u"selected");
    if (o->GetAttribute(u"value") == v) o->SetAttribute(u"selected", u"true");
  }
  DocumentChanged(true);
}

void TSelectElement::AddString(const String& AName, const String& AKey) {
  // Without a key the name is also the value. Lists, control and tree are all extended, so that
  // positions in SelectOptions and in Values stay equal.
  const String key = AKey.empty() ? AName : AKey;
  Captions.push_back(AName);
  Values.push_back(key);
  if (FControl) FControl->AddItem(AName, TextColorOf());
  auto* o = static_cast<THtmlNode*>(AddChild(GetElementClass(u"option", nullptr)));
  if (!o) return;
  o->SetTag(u"option");
  o->SetAttribute(u"value", key);
  o->SetInnerText(AName);
}

// ---- TTextAreaElement ----

void TTextAreaElement::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  const String n = Lower(Param);
  int32_t v = 0;
  if (n == u"cols") Cols = ReadInt(Value, 1, MaxTextAreaCells, v) ? v : 0;
  if (n == u"rows") Rows = ReadInt(Value, 1, MaxTextAreaCells, v) ? v : 0;
  if (n == u"disabled") FDisabled = true;
}

String TTextAreaElement::ChildText() {
  String r;
  // Direct text children only; text inside nested elements is not part of the value.
  for (int32_t i = 0; i < GetCount(); ++i)
    if (THtNode* n = GetNode(i); n && dynamic_cast<TTextElement*>(n)) r += n->Content();
  return r;
}

bool TTextAreaElement::HasIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  int32_t v = 0;
  // Missing or unreadable counts become 20 columns and 2 rows. At font size 16 that gives 160 by
  // 42: 20 * 16 * 0.5 and 16 * 2 * 1.25 + 2.
  const int32_t cols = ReadInt(GetAttribute(u"cols"), 1, MaxTextAreaCells, v) ? v : 20;
  const int32_t rows = ReadInt(GetAttribute(u"rows"), 1, MaxTextAreaCells, v) ? v : 2;
  const float fs = FontSizePx();
  W = std::round(float(cols) * fs * 0.5f);
  H = fs * float(rows) * 1.25f + 2;
  return true;
}

bool TTextAreaElement::DrawContent(THtCanvas& C, const THtDrawInfo& DI) {
  if (!FStyle || Opacity(*FStyle) <= 0) return true;
  if (!FControl && MayCreateControl() && NearView()) {
    // Read before FControl is assigned, since GetValue asks the control, still empty, as soon as
    // there is one.
    const String text = GetValue();
    FControl = std::make_unique<fmx::TMemo>();
    FControl->SetVisible(false);
    FControl->FontSize = FontSizePx();
    FControl->FontFamily = FStyle->FontFamily();
    FControl->FontColor = TextColorOf();
    FControl->ShowScrollBars = OverflowY(*FStyle) != eoHidden;
    FControl->SetText(text);
    FControl->OnChange = ControlEvent([this] {
      if (RunChangeEvent()) DocumentChanged(false);
    });
    if (FDisabled) FControl->SetReadOnly(true);
    FControl->SetParent(Panel()->HostControl());
    ControlCreated();
  }
  if (FControl) {
    if (NearView()) PlaceControl(*FControl, DI, ContentBox().Height());
    return true;
  }
  rtl::TRectF cb = ContentBox();
  cb.Offset(DI.CX + 1, DI.CY + 1);
  DrawText(C, GetValue(), cb, false);
  return true;
}

String TTextAreaElement::GetValue() {
  if (FControl) return FControl->Text();
  // FValueSet keeps an empty string that was set apart from a value never set, which falls back to
  // the child text.
  return FValueSet ? FValue : ChildText();
}

void TTextAreaElement::SetValue(const String& Value) {
  FValue = Value;
  FValueSet = true;
  if (FControl) FControl->SetText(Value);
}

bool TTextAreaElement::GetDisabled() { return FControl ? FControl->ReadOnly() || !FControl->Enabled() : FDisabled; }

void TTextAreaElement::SetDisabled(bool Value) {
  FDisabled = Value;
  if (FControl) FControl->SetReadOnly(Value);
}

void TTextAreaElement::Focus() {
  if (FControl && FControl->Visible()) FControl->SetFocus();
}

void RegisterFormControlKinds() {
  RegisterElementClass(u"input", &TInputElement::ClassRef);
  RegisterElementClass(u"select", &TSelectElement::ClassRef);
  RegisterElementClass(u"textarea", &TTextAreaElement::ClassRef);
}

}  // namespace qv
