// Drag and drop from other programs onto a scroll box. In a window the scroll box's surface is a
// GTK drop target for file lists ("text/uri-list"), HTML ("text/html") and plain text; a drag
// over it asks the control which operation it offers (copy or none), a drop hands it the data,
// and a drag that leaves or ends tells it so. Headless, tests build the drag object themselves
// (or read it from the bytes a drop delivers) and call the control's handlers directly.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl/strings.h"

namespace fmx {

enum TDragOperation : uint8_t { doNone, doMove, doCopy, doLink };

// What a drag carries: the names of local files, or a value (HTML or plain text).
struct TDragObject {
  std::vector<rtl::String> Files;
  rtl::String Data;
  // Data is HTML (else plain text).
  bool DataIsHTML = false;
};

// The most file names one drop hands on; the rest of a longer list is left out.
inline constexpr size_t MaxDroppedFiles = 10000;

// The file names of a "text/uri-list": one URI a line (CR LF or LF), comment lines starting with
// '#' skipped; only "file:" URIs of this machine become names (percent escapes decoded), every
// other URI is left out, so a drop never names anything to fetch.
std::vector<rtl::String> FileNamesFromUriList(std::string_view Bytes);
// The text of dropped HTML or plain text bytes: UTF-16 when they start with a byte-order mark
// (or hold a zero byte in their first two, as some programs send HTML), else UTF-8.
rtl::String DroppedText(std::string_view Bytes);

class TScrollBox;
// Makes the surface of a scroll box in a window a drop target (copy only); its drag handlers
// then receive the drags of other programs.
void EnableDropTarget(TScrollBox* Box, void* Surface);

}  // namespace fmx
