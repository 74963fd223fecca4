// The viewer's route for plain text and CSV files: the file's text as HTML lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/strings.h"

namespace qv {

// The extension of FileName's name part from its last ".", lower-cased; empty when there is none.
rtl::String ViewerExtension(rtl::StringView FileName);
// True for an extension (with its dot, lower-case) that the viewer shows as text: one that occurs
// in ".txt.csv" (".txt", ".csv", and the shorter ".", ".t", ".tx", ".c", ".cs").
bool IsViewerTextExtension(rtl::StringView Ext);
// The bytes of a text file as HTML: decoded by their byte-order mark, else as UTF-8 when they are
// valid UTF-8, else as Windows-1252; split into lines at CR LF, LF or CR (a final line break ends
// the last line and starts none); every line escaped as HTML text and followed by "<br>"; every
// space then "&nbsp;". Markup in the file shows as text. One pass, linear in the size.
rtl::String TextToViewerHtml(const uint8_t* Data, size_t Size);

}  // namespace qv
