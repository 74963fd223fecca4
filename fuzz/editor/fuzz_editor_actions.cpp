// Fuzz target of the editor's caret: the bytes up to the first zero are a page of HTML (UTF-8),
// the bytes after it are actions: clicks at points, every navigation move with and without
// Shift, zoom steps and the read-only switch. After every action the current element and the
// Shift anchor are live elements of the document, and while the editor is read-only the
// document's markup stays what it was. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "canvas/canvas_fmx.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

bool InDocument(THtDocument* D, TElement* E) {
  if (!E) return true;
  for (TElement* e = E; e; e = e->GetParent())
    if (e == D) return !E->Flags.Contains(efDestroying);
  return false;
}

}  // namespace

// The engine's process-long registries (element classes, the SVG and formula properties) are
// made on first use; they are made here, before the first input, so that the leak check of
// each input does not count them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterElementKinds();
  UseScreenCanvasClass();
  fmx::TControl host;
  THtmlEditor editor;
  editor.SetParent(&host);
  editor.SetBounds(0, 0, 400, 300);
  editor.HTML().SetText(
      u"<p style=\"color:red\">a <b>b</b></p><svg width=20 height=20><rect width=9 height=9 fill=blue/>"
      u"<text x=1 y=9>t</text></svg><math><mi>x</mi><mo>+</mo><mn>1</mn></math>"
      u"<table><tr><td>c</td></tr></table><img style=\"width:5px;height:5px\">");
  editor.Resize();
  editor.CaretStart();
  editor.SetCarettoPoint(5, 5);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterElementKinds();
  // Text is measured as the viewer measures it.
  UseScreenCanvasClass();
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  if (split > 8192) return 0;
  const std::string html(reinterpret_cast<const char*>(data), split);
  fmx::TControl host;
  THtmlEditor editor;
  editor.SetParent(&host);
  editor.SetBounds(0, 0, 400, 300);
  editor.SetReadOnly(true);
  editor.FocusGained();
  editor.HTML().SetText(rtl::UTF8ToUTF16(html));
  editor.Resize();
  if (!editor.Doc()) return 0;
  String frozen = editor.Doc()->OuterHTML();
  size_t steps = 0;
  for (size_t i = split + 1; i < size && steps < 64; ++i, ++steps) {
    const uint8_t op = data[i];
    const uint8_t a = i + 1 < size ? data[i + 1] : 0, b = i + 2 < size ? data[i + 2] : 0;
    editor.LastShiftState = (op & 0x80) ? fmx::TShiftState{fmx::ssShift} : fmx::TShiftState();
    switch (op & 0x1F) {
      case 0: editor.SetCarettoPoint(float(a) * 2, float(b) * 2), i += 2; break;
      case 1: editor.CaretStart(); break;
      case 2: editor.CaretEnd(); break;
      case 3: editor.CaretNext(); break;
      case 4: editor.CaretPrevious(); break;
      case 5: editor.CaretNextWord(); break;
      case 6: editor.CaretPreviousWord(); break;
      case 7: editor.CaretDown(); break;
      case 8: editor.CaretUp(); break;
      case 9: editor.CaretLineStart(); break;
      case 10: editor.CaretLineEnd(); break;
      case 11: editor.CaretPageDown(); break;
      case 12: editor.CaretPageUp(); break;
      case 13: editor.CaretParaStart(); break;
      case 14: editor.CaretParaEnd(); break;
      case 15: editor.CaretNextCell(); break;
      case 16: editor.CaretPreviousCell(); break;
      case 17: editor.CaretFirstCell(); break;
      case 18: editor.CaretLastCell(); break;
      case 19: editor.SetContentScale(0.1f + float(a) / 16), ++i; break;
      case 20:
        editor.SetReadOnly(!editor.ReadOnly());
        if (editor.ReadOnly()) frozen = editor.Doc()->OuterHTML();
        break;
      case 21: editor.SetAbsoluteCaretPosition(int32_t(a) * 7 - 1), ++i; break;
      case 22: editor.SaveCaret(), editor.CaretEnd(), editor.RestoreCaret(); break;
      default: editor.ScrollY(float(int8_t(a)) * 10), ++i; break;
    }
    THtDocument* d = editor.Doc();
    if (!InDocument(d, editor.Current()) || !InDocument(d, editor.ShiftElement) ||
        !InDocument(d, editor.DesignerElement))
      std::abort();
    if (editor.ReadOnly() && d->OuterHTML() != frozen) std::abort();
  }
  return 0;
}
