// Clipboard HTML made ready for the editor, step by step over the window-free routines of
// editor/clipboard_fragments.h.
#include "editor/windows/editor_clipboard_fragments.h"

#include "canvas/document_converter.h"
#include "canvas/windows/clipboard.h"
#include "editor/clipboard_fragments.h"
#include "editor/windows/html_editor.h"

namespace qv {

void PrepareClipboardHTML(THtmlEditor& Editor, String& HTML) {
  const THtEditorOptions& o = Editor.Options();
  const String base = ClipboardSourceBase(HTML);
  if (HTML.find(u"<style") != String::npos && o.Contains(eoEmbedPastedStyles))
    if (THtDocument* d = Editor.Doc()) EmbedPastedStyles(*d, CollectClipboardStyles(HTML));
  // The source folder and the style blocks had to be read before this cut, as they can lie outside
  // the fragment that is kept.
  CutClipboardFragment(HTML);
  PrepareFragmentTree(HTML, base, o.Contains(eoClearPastedFormatting));
  // The handler runs last, so it sees the cleaned text, and what it leaves in HTML is the final
  // result.
  if (Editor.OnPrepareClipboardText) Editor.OnPrepareClipboardText(&Editor, HTML);
}

String ClipboardMetafileSVG(THtmlEditor& /*Editor*/) {
  // The picture is fetched first, so a clipboard without a metafile ends here and the converter is
  // never asked for.
  TBytes bytes = THtClipboard::GetEMF();
  if (bytes.empty()) return String();
  IHtImageConverterRef converter = THtDocumentConverter::ImageConverter();
  if (!converter) return String();
  return converter->EMFtoSVG(nullptr, bytes, 0, 0, String(), false);
}

}  // namespace qv
