// The form control kinds: "input", "select" and "textarea". Each is a replaced element of a
// fixed natural size. On a screen document (one shown by a document panel) text inputs, selects
// and text areas are backed by a platform control (edit, date or time edit, number box, combo
// box, list box, memo) made when the element is first painted in view, placed over its content
// box and hidden when it leaves the view; at most MaxHostedControls controls exist per panel,
// further elements are drawn as on paged output. Check boxes, radio buttons and buttons are
// drawn on the canvas. On a paged document (print, export) no control exists and values are
// drawn as text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "elements/control_host.h"
#include "fmx/edit_controls.h"
#include "layout/element.h"
#include "layout/replaced_elements.h"

namespace qv {

// The base of the three kinds: the engine's replaced input element (value, disabled state),
// with the platform control it may show on the panel.
class TFormInputElement : public TBaseInputElement, public IPanelHosted {
  QV_NODE_CLASS(TFormInputElement)

  ~TFormInputElement() override;

  // Gives the control the focus (the engine's focus request).
  void Focus() override {}

  // The panel that shows the document, or null for paged and headless documents.
  // The panel that hosts the element's control, null on a document without one.
  THtControlHost* Panel() const;
  // The platform control, or null.
  virtual fmx::TControl* HostedControl() const { return nullptr; }
  void HideHostedControl() override;
  // The element's font size in px (16 before styling).
  float FontSizePx();
  uint32_t TextColorOf();
  // The content box in document coordinates.
  rtl::TRectF ContentBox();

 protected:
  // Whether a control may be made now: a screen document below the control budget.
  bool MayCreateControl() const;
  // The element lies in the panel's view or within half a view of it.
  bool NearView();
  // Puts C over the content box (DI as the painter gives it) at the panel's zoom and shows it.
  void PlaceControl(fmx::TTextControl& C, const THtDrawInfo& DI, float Height);
  // Draws S inside R with the element's font and colour.
  void DrawText(THtCanvas& C, const String& S, const rtl::TRectF& R, bool Center);
  float MeasureText(const String& S);
  // Marks the document for a repaint (and a restyle when Restyle).
  void DocumentChanged(bool Restyle);
  // Runs the element's "change" handlers at once; False when they freed the element.
  bool RunChangeEvent();
  // Runs the events the control's focus queued ("mouseup", "click", "focus", "blur") outside a
  // pointer action of the document, and delivers the clicks they reported to the panel. The
  // element may be freed by then.
  void DispatchControlEvents();
  // A control's event handler that runs Handler through the panel (RunControlEvent).
  std::function<void()> ControlEvent(std::function<void()> Handler);
  // Tells the document's AfterControlCreated about the control just made (as a hosted control
  // the host may size, place and show).
  void ControlCreated();
  std::unique_ptr<THostedControl> FControlHandle;
  THtControlHost* FRegisteredWith = nullptr;
};

enum TInputType : uint8_t { itText, itCheck, itRadio, itButton };

class TInputElement : public TFormInputElement {
  QV_NODE_CLASS(TInputElement)

  TInputType InputType = itText;

  void ParseAttribute(const String& Param, const String& Value) override;
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  bool MarkContentDrawn(float) override { return true; }
  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  void Focus() override;
  fmx::TControl* HostedControl() const override { return FControl.get(); }
  fmx::TEdit* Control() const { return FControl.get(); }

  bool Checked() const;
  void SetChecked(bool Value);
  // A press (Down) or release of the pointer on the element: a release toggles a check box,
  // checks a radio and focuses a text control.
  void PointerPress(bool Down);
  // The control's text changed (typing).
  void InputControlChanged();
  void InputControlEnter();
  // The pointer moved over the edit, at (X, Y) of the edit's own pixels.
  void InputControlMouseMove(fmx::TShiftState Shift, float X, float Y);
  void Blur();
  bool Focused() const;
  void DoMouseDown(int32_t X, int32_t Y, bool Down, bool& Ignore, TShiftState Shift) override;
  // The button caption (the "value", or "Submit" and "Reset" for those types).
  const String& Caption() const { return FCaption; }

 private:
  void DeriveType();
  void UpdateValidity();
  void CreateInputControl();
  std::unique_ptr<fmx::TEdit> FControl;
  String FCaption;
  bool FDisabled = false;
  bool FPrintBorder = false;
};

class TSelectElement : public TFormInputElement {
  QV_NODE_CLASS(TSelectElement)

  int32_t ItemIndex = -1;
  std::vector<String> Values, Captions;
  bool DropDown = true;

  void AfterParse() override;
  void SetInnerHTML(const String& Value) override;
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  bool MarkContentDrawn(float) override { return true; }
  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  void Focus() override;
  fmx::TControl* HostedControl() const override { return FControl.get(); }
  fmx::TListControl* Control() const { return FControl.get(); }
  String GetDisplayValue() override;
  void AddString(const String& AName, const String& AKey);
  void ScrolltoBottom() {}
  // The control's choice changed.
  void SelectControlChanged();
  // The number of rows of a list ("size", at least 1 and at most MaxSelectRows).
  int32_t Rows();

 private:
  void ReadOptions();
  void CreateSelectControl();
  void FillSelectControl();
  float WidestCaption();
  std::unique_ptr<fmx::TListControl> FControl;
  bool FDisabled = false;
  bool FPrintBorder = false;
};

class TTextAreaElement : public TFormInputElement {
  QV_NODE_CLASS(TTextAreaElement)

  int32_t Cols = 0, Rows = 0;

  void ParseAttribute(const String& Param, const String& Value) override;
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  bool MarkContentDrawn(float) override { return true; }
  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  void Focus() override;
  fmx::TControl* HostedControl() const override { return FControl.get(); }
  fmx::TMemo* Control() const { return FControl.get(); }

 private:
  String ChildText();
  std::unique_ptr<fmx::TMemo> FControl;
  bool FDisabled = false;
  bool FValueSet = false;
  String FValue;
};

// Bounds of the numeric attributes.
inline constexpr int32_t MaxInputSize = 1000;        // "size" of an input, in em
inline constexpr int32_t MaxSelectRows = 1000;       // "size" of a select
inline constexpr int32_t MaxTextAreaCells = 10000;   // "cols" and "rows"
inline constexpr int32_t MaxInputLength = 1 << 20;   // "maxlength"

// Registers "input", "select" and "textarea".
void RegisterFormControlKinds();

}  // namespace qv
