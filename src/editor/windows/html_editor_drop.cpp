// Drops from other programs and the keys that are no key-down: key releases and the dialog key
// (Tab). A drop changes the document only where the editor may change; dropped HTML goes
// through one cleaning pass, dropped text is inserted as text, and of dropped files only the
// pictures are read, within a budget for the whole drop.
#include <algorithm>

#include "editor/clipboard_fragments.h"
#include "editor/windows/html_editor.h"
#include "layout/document.h"
#include "markup/html_tree_builder.h"

namespace qv {

// ---- Keys ----

void THtmlEditor::KeyUp(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) {
  LastShiftState = Shift;
  (void)Key;
  (void)KeyChar;
}

void THtmlEditor::DialogKey(uint16_t& Key, fmx::TShiftState Shift) {
  LastShiftState = Shift;
  char16_t none = 0;
  if (OnKeyDown) OnKeyDown(Key, none, Shift);
  if (Key != fmx::vkTab || !Focused() || !WantTabs) return;
  if (CanEdit()) KeyChar(u'\t');
  Key = 0;
}

// ---- Drops ----

void THtmlEditor::DragOver(const fmx::TDragObject& Data, const rtl::TPointF& Point, fmx::TDragOperation& Operation) {
  (void)Data;
  THtDocument* d = Doc();
  // A read-only editor takes no drop, so it offers none.
  if (!d || !CanEdit()) {
    Operation = fmx::doNone;
    return;
  }
  Operation = fmx::doCopy;
  const rtl::TPointF p = d->ViewporttoDocument(Point);
  const rtl::TRect mark = CaretRectAt(p.X, p.Y);
  if (mark.Left != fLastDragCursorPos.Left) {
    fLastDragCursorPos = mark;
    Repaint();
  }
}

void THtmlEditor::DragDrop(const fmx::TDragObject& Data, const rtl::TPointF& Point) {
  if (OnDragDrop) {
    OnDragDrop(this, Data, Point);
    return;
  }
  if (!Doc() || !CanEdit()) return;
  if (!Data.Files.empty()) {
    DropFiles(Data, Point);
    return;
  }
  if (Data.Data.empty()) return;
  SetCarettoPoint(Point.X, Point.Y);
  AddHTMLAtCursor(Data.DataIsHTML ? CleanDroppedHTML(Data.Data) : EscapeHTMLText(Data.Data));
}

void THtmlEditor::DragEnd() { ResetDragCursorPos(); }

String THtmlEditor::CleanDroppedHTML(const String& Html) {
  // Dropped HTML comes from outside as pasted HTML does: scripts, frames, event attributes,
  // script and non-picture data URLs and style loads go before anything is inserted.
  return CleanOutsideFragmentHTML(Html);
}

void THtmlEditor::DropFiles(const fmx::TDragObject& Data, const rtl::TPointF& Point) {
  if (!Doc() || !CanEdit()) return;
  SetCarettoPoint(Point.X, Point.Y);
  const float w = ClientWidth();
  const String side = Point.X < w / 5 ? u"left" : Point.X > w * 4 / 5 ? u"right" : u"";
  const bool embed = Options().Contains(eoEmbedDroppedImages);
  size_t read = 0;
  const size_t n = std::min(Data.Files.size(), fmx::MaxDroppedFiles);
  for (size_t i = 0; i < n; ++i) {
    const String& name = Data.Files[i];
    if (!IsImageFileName(name)) continue;
    if (!embed) {
      AddImageAtCursor(u"file://" + name, side);
      continue;
    }
    // The whole drop reads at most MaxDroppedPictureBytes; the pictures after that are left out.
    if (read >= MaxDroppedPictureBytes) break;
    TBytes bytes = THtDocument::ImageFiletoBytes(name);
    if (bytes.empty()) continue;
    read += bytes.size();
    if (read > MaxDroppedPictureBytes) break;
    if (OnPrepareClipboardImage) OnPrepareClipboardImage(this, bytes);
    if (OnPrepareClipboardImageEx && OnPrepareClipboardImageEx(this, bytes)) break;
    AddImageAtCursor(bytes, side);
  }
}

}  // namespace qv
