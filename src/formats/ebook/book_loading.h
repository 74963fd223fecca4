// Loading an e-book. A book's pictures are written as the bytes the package or file holds, so a
// book loads without an image converter, as Markdown does.
#pragma once

#include "office/office_document.h"
#include "rtl/stream.h"

namespace qv {

// The file's bytes loaded into Doc, its name recorded.
void LoadBookFromFile(THtOfficeDocument& Doc, const String& FileName);
// The caller's stream loaded into Doc, which does not own it.
void LoadBookFromStream(THtOfficeDocument& Doc, rtl::TStream& Stream);

}  // namespace qv
