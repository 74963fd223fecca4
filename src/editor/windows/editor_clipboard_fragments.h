// The editor's preparation of clipboard content before it is inserted: the HTML format of other
// programs cleaned for the editor's options, and the clipboard's metafile picture as SVG.
#pragma once

#include "rtl/strings.h"

namespace qv {

class THtmlEditor;

// Cleans clipboard HTML in place, in this order: the "SourceURL:" folder (web addresses only),
// the style blocks (kept in the document with eoEmbedPastedStyles), the fragment between the
// markers, copied table rows put into their table, then one parse for the cleaning pass, the
// relative picture sources joined to the source folder and, with eoClearPastedFormatting, the
// formatting cleared; finally the editor's OnPrepareClipboardText may rewrite the text. Nothing
// is loaded: pictures stay the references they are.
void PrepareClipboardHTML(THtmlEditor& Editor, String& HTML);

// The clipboard's metafile picture as SVG markup through the registered image converter; empty
// when the clipboard holds none or no converter is registered.
String ClipboardMetafileSVG(THtmlEditor& Editor);

}  // namespace qv
