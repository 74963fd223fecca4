// TIFF files page by page: every directory of the file decoded to RGBA through libtiff and
// encoded as a PNG picture by the given image converter. Pages beyond the pixel budget or the
// frame cap are not read; a page that fails ends the list, keeping the pages before it.
#pragma once

#include <vector>

#include "canvas/document_converter.h"
#include "rtl/stream.h"

namespace qv {

// Reads from the stream's position on; False when not one page could be read.
bool DecodeTiffPages(rtl::TStream& Data, IHtImageConverter& Encoder, std::vector<TBytes>& Res);

}  // namespace qv
