// The pictures of an OfficeArt blip store: each store entry is followed by, or points into a
// delay stream at, a picture record; ReadBSEBlip reads it into the picture bytes and their kind.
#pragma once

#include <cstdint>

#include "office/office_document.h"
#include "office/officeart/officeart_shape.h"

namespace qv {

// A blip-store entry as the renderer draws it. Data is the picture file (an inflated metafile,
// a PICT picture, a JPEG, PNG or GIF file); Kind is "EMF", "WMF", "PICT", "JPEG", "PNG", "GIF" or
// empty for a record kind that is not read. Width and Height are the metafile size in EMU, or
// the bitmap size in pixels for a device-independent bitmap.
class TOfficeArtPicture : public TOfficeBlip {
 public:
  String Kind;
  int32_t Width = 0;
  int32_t Height = 0;
};

// The 36 bytes of a blip-store entry.
using TOfficeArtBSE = uint8_t[36];

// The stream stands where the entry's name or picture record begins (right after the entry,
// or at its offset in the delay stream).
void ReadBSEBlip(const uint8_t* BSE, TStream& Stream, TOfficeArtPicture& Picture);
// The stream stands right after the picture record's header. Only bytes inside the record are
// taken, and an inflated metafile grows no larger than its header's size nor the inflate bound;
// a deflate stream that does not inflate raises EZDecompressionError.
void ReadBlip(const uint8_t* BSE, TStream& Stream, TOfficeArtPicture& Picture, const TOfficeArtRecordHeader& Header);

}  // namespace qv
