// The editor's text-input service: GTK's input method on the editor's surface, or the scripted
// service of headless use, and the guard around the updates it reports.
#include "editor/windows/html_editor.h"
#include "fmx/windows/text_service.h"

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
