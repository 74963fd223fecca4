// The editor's text-input service: GTK's input method on the editor's surface, or the scripted
// service of headless use, and the guard around the updates it reports.
#include "editor/windows/html_editor.h"
#include "editor/windows/ime_adapter.h"
#include "fmx/windows/text_service.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"

namespace qv {

void THtmlEditor::TTextServiceFree::operator()(fmx::TTextService* S) const { delete S; }

fmx::TTextService* THtmlEditor::GetTextService() {
  if (!FTextService) {
    FTextService.reset(new fmx::TTextService(this));
    if (ChildContainer()) FTextService->Attach(ChildContainer());
  }
  return FTextService.get();
}

void THtmlEditor::IMEStateUpdated() {
  // The echo of the editor's own writes to the service, and any update while one is applied,
  // are not taken as new edits; a read-only editor takes none.
  if (FImeProcessing || GetReadOnly() || fDestroying) return;
  FImeProcessing = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FImeProcessing};
  IMEUpdated();
}

THtIMEAdapter& THtmlEditor::IMEAdapter() {
  if (!FIMEAdapter) FIMEAdapter = std::make_unique<THtIMEAdapter>(this);
  return *FIMEAdapter;
}

void THtmlEditor::UpdateIME() {
  // Nothing to keep in step before the service is first asked for.
  if (FTextService && !fDestroying) IMEAdapter().UpdateIME();
}

void THtmlEditor::IMEUpdated() {
  if (FTextService) IMEAdapter().OnIMEUpdated();
}

rtl::TPointF THtmlEditor::GetTargetClausePointF() {
  const rtl::TRectF b = BoundsRect();
  // Below the text line: the typing style's font size, the caret's height without a current element.
  float below = Caret.Height;
  if (IsLive(fCurrent) && fCurrent->BaseStyle()) {
    try {
      below = TextStyle.GetFontSizeValue(muPX);
    } catch (const EHtmlEditorException&) {
    }
  }
  return rtl::TPointF(b.Left + Caret.X, b.Top + Caret.Y + below);
}

void THtmlEditor::StartIMEInput() {
  FImeInput = true;
  if (!FImeProcessing) UpdateIME();
}

void THtmlEditor::EndIMEInput() {
  FImeInput = false;
  if (!FImeProcessing) UpdateIME();
}

String THtmlEditor::GetSelection() { return Doc() ? Doc()->GetSelectedText() : String(); }

rtl::TRect THtmlEditor::GetSelectionBounds() {
  TDocSelection* sel = Selection();
  if (!Doc() || !sel || sel->Empty()) return rtl::TRect();
  return rtl::TRect(0, 0, FTextService ? int32_t(FTextService->Text().size()) : 0, 0);
}

bool THtmlEditor::HasText() {
  return IsLive(fCurrent) && fCurrent->IsText() && !static_cast<TTextElement*>(fCurrent)->Text.empty();
}

void THtmlEditor::WidgetCreated() {
  THtPanel::WidgetCreated();
  if (FTextService) FTextService->Attach(ChildContainer());
  else GetTextService();
}

void THtmlEditor::WidgetDestroying() {
  if (FTextService) FTextService->Detach();
  THtPanel::WidgetDestroying();
}

}  // namespace qv
