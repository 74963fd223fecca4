// Reading the picture records of a blip store.
#include "office/officeart/officeart_pictures.h"

#include <algorithm>

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"
#include "canvas/gif_image.h"
#include "foundation/zip_stream.h"

namespace qv {

namespace {

uint32_t U32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

// Up to Count bytes of the stream, as many as are there.
TBytes ReadAvailable(TStream& Stream, int64_t Count) {
  const int64_t left = std::max<int64_t>(0, Stream.Size() - Stream.Position());
  TBytes b(size_t(std::clamp<int64_t>(Count, 0, left)));
  if (!b.empty()) b.resize(size_t(std::max<int64_t>(0, Stream.Read(b.data(), int64_t(b.size())))));
  return b;
}

// Inflates a zlib stream into at most Limit bytes, growing with what really comes out.
TBytes InflateBounded(const TBytes& Source, int64_t Limit) {
  rtl::TBytesStream src(Source);
  TFixedZDecompressionStream z(&src);
  TBytes out;
  Limit = std::min<int64_t>(Limit, THtZIP::MaxInflateSize());
  while (int64_t(out.size()) < Limit) {
    const size_t at = out.size();
    const int64_t chunk = std::min<int64_t>(Limit - int64_t(at), 65536);
    out.resize(at + size_t(chunk));
    const int64_t got = z.Read(out.data() + at, chunk);
    out.resize(at + size_t(std::max<int64_t>(got, 0)));
    if (got <= 0) break;
  }
  return out;
}

}  // namespace

void ReadBSEBlip(const uint8_t* BSE, TStream& Stream, TOfficeArtPicture& Picture) {
  const uint32_t foDelay = U32(BSE + 28);
  const uint8_t cbName = BSE[33];
  if (cbName != 0 && foDelay == 0xFFFFFFFFu) Stream.Seek(cbName, soCurrent);
  TOfficeArtRecordHeader h;
  if (!ReadOfficeArtRecordHeader(Stream, h)) return;
  ReadBlip(BSE, Stream, Picture, h);
}

void ReadBlip(const uint8_t* BSE, TStream& Stream, TOfficeArtPicture& Picture, const TOfficeArtRecordHeader& Header) {
  const int64_t start = Stream.Position();
  const int64_t end = start + int64_t(Header.recLen);
  auto Left = [&]() { return std::max<int64_t>(0, end - Stream.Position()); };
  const uint16_t inst = Header.recInstance;
  switch (Header.recType) {
    case 0xF01A:
    case 0xF01B:
    case 0xF01C: {
      const bool emf = Header.recType == 0xF01A, wmf = Header.recType == 0xF01B;
      const uint16_t two = emf ? 0x3D5 : wmf ? 0x217 : 0x543;
      Stream.Seek(inst == two ? 32 : 16, soCurrent);
      uint8_t m[34] = {};
      Stream.Read(m, std::min<int64_t>(34, Left()));
      const uint32_t cbSize = U32(m);
      Picture.Width = int32_t(U32(m + 20));
      Picture.Height = int32_t(U32(m + 24));
      const uint32_t cbSave = U32(m + 28);
      const uint8_t compression = m[32];
      // The stored bytes are those of the record; a size beyond it takes what is there.
      Picture.Data = ReadAvailable(Stream, std::min<int64_t>(cbSave, Left()));
      if (compression == 0) Picture.Data = InflateBounded(Picture.Data, cbSize);
      Picture.Kind = emf ? u"EMF" : wmf ? u"WMF" : u"PICT";
      break;
    }
    case 0xF01D:
    case 0xF02A:
    case 0xF01E: {
      // A JPEG record of either type may hold an RGB or a CMYK picture; each of the two
      // instances with a second identifier says so, whatever the type.
      const bool twoIds = Header.recType == 0xF01E ? inst == 0x6E1 : (inst == 0x46B || inst == 0x6E3);
      Stream.Seek((twoIds ? 32 : 16) + 1, soCurrent);
      Picture.Data = ReadAvailable(Stream, Left());
      Picture.Kind = Header.recType == 0xF01E ? u"PNG" : u"JPEG";
      break;
    }
    case 0xF01F: {
      Stream.Seek((inst == 0x7A9 ? 32 : 16) + 1, soCurrent);
      // The bitmap is read from the record's own bytes only.
      const TBytes dib = ReadAvailable(Stream, Left());
      rtl::TBytesStream s(dib);
      uint8_t bih[40] = {};
      s.Read(bih, 40);
      Picture.Width = int32_t(U32(bih + 4));
      Picture.Height = int32_t(U32(bih + 8));
      const uint32_t compression = U32(bih + 16);
      if (compression == 4 || compression == 5) {
        Picture.Data = ReadAvailable(s, int64_t(dib.size()) - 40);
        Picture.Kind = compression == 4 ? u"JPEG" : u"PNG";
      } else {
        s.Seek(0, soBeginning);
        IHtImageConverterRef conv = THtDocumentConverter::ImageConverter();
        if (conv) {
          THtBitmapData bmp(0, 0, 24);
          bmp.LoadfromDIB(s, nullptr, 24, false);
          TBytes png;
          conv->EncodePNG(bmp, png);
          Picture.Data = std::move(png);
          Picture.Kind = u"PNG";
        } else {
          TBytes gif;
          THtGifImage::ConvertDIB(s, gif, false, false);
          Picture.Data = std::move(gif);
          Picture.Kind = u"GIF";
        }
      }
      break;
    }
    default:
      break;
  }
  Stream.Seek(end, soBeginning);
}

}  // namespace qv
