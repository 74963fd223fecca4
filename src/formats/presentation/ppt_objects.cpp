// Embedded objects of a binary presentation: the object list names a persist id whose record
// holds the object's storage, zlib-compressed (instance 1) or as it is; the storage's cached
// presentation picture is what the slide shows.
#include <algorithm>
#include <cstring>

#include "formats/presentation/ppt_document.h"
#include "foundation/zip_stream.h"
#include "office/cdf_container.h"
#include "office/metafile/metafile_image.h"
#include "office/metafile/pict_image.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

// Little-endian read; a position whose four bytes do not all fit gives 0, so a cut-off header
// reads as zeros and parsing runs on to one length check at its end.
uint32_t LE32At(const TBytes& B, size_t At) {
  if (At + 4 > B.size()) return 0;
  return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24;
}

}  // namespace

bool TPowerPointDocument::ObjectStorage(uint32_t ObjectId, TBytes& Storage) {
  Storage.clear();
  if (!FDocumentStream) return false;
  const auto it = std::find_if(FEmbeddedObjects.begin(), FEmbeddedObjects.end(),
                               [ObjectId](const TEmbeddedObject& O) { return O.ObjectId == ObjectId; });
  uint32_t offset;
  // The order of the two tests matters: the iterator is dereferenced only when the id was found,
  // and offset is read below only after PersistOffset has set it.
  if (it == FEmbeddedObjects.end() || !PersistOffset(it->PersistId, offset)) return false;
  rtl::TStream& s = *FDocumentStream;
  if (int64_t(offset) + 8 > s.Size()) return false;
  s.Seek(int64_t(offset), soBeginning);
  TOfficeArtRecordHeader h;
  if (!ReadOfficeArtRecordHeader(s, h)) return false;
  // The record's stated length is cut to what the stream still holds, so a false length neither
  // allocates nor reads beyond the stream.
  const int64_t len = std::min<int64_t>(int64_t(h.recLen), s.Size() - s.Position());
  TBytes data(size_t(std::max<int64_t>(len, 0)));
  if (!data.empty()) s.Read(data.data(), int64_t(data.size()));
  if (h.recInstance != 1) {
    // Storage kept as it is: the record holds the compound file itself.
    Storage = std::move(data);
    return !Storage.empty();
  }
  // Compressed storage opens with a four-byte size, skipped below; a record with nothing after it
  // has no data to inflate.
  if (data.size() <= 4) return false;
  // The stored size sizes nothing: the inflater's own bound limits what comes out.
  const TBytes packed(data.begin() + 4, data.end());
  try {
    THtZIP::ZDecompress(packed, Storage);
  } catch (const rtl::Exception&) {
    // Output written before the failure is dropped, so false always comes with an empty Storage.
    Storage.clear();
  }
  return !Storage.empty();
}

String OLEPresentationtoHTML(THtOfficeDocument* Document, const TBytes& Storage, int32_t Width, int32_t Height,
                             const String& Style) {
  TBytes pres;
  try {
    rtl::TPointerStream src(Storage.data(), int64_t(Storage.size()));
    TCDFContainer cdf(src);
    const String name = String(1, char16_t(2)) + u"OlePres000";
    const int32_t index = cdf.IndexbyName(name);
    if (index < 0) return String();
    pres = cdf.StreambyIndex(index)->Bytes();
  } catch (const rtl::Exception&) {
    return String();
  }
  size_t at = 0;
  uint32_t format = LE32At(pres, at);
  at += 4;
  // Either marker means that the format number is in the next four bytes; otherwise the first
  // value is itself the format.
  if (format == 0xFFFFFFFEu || format == 0xFFFFFFFFu) {
    format = LE32At(pres, at);
    at += 4;
  }
  const uint32_t device = LE32At(pres, at);
  at += 4;
  // The device length counts its own four bytes, so only the excess is skipped. With a marker and
  // a length of 20, the position goes from 12 to 28, the size is read at 52 and the picture starts
  // at 56.
  if (device > 4) at += size_t(device - 4);
  at += 16 + 8;
  const uint32_t size = LE32At(pres, at);
  at += 4;
  if (at >= pres.size()) return String();
  // A size larger than the rest of the stream is cut to what is there.
  const size_t n = std::min<size_t>(size, pres.size() - at);
  const TBytes data(pres.begin() + ptrdiff_t(at), pres.begin() + ptrdiff_t(at + n));
  const bool skip = Document ? !Document->GetDrawGraphics() : false;
  if (format == 3 || format == 14) return THtEMFImage::MetafiletoSVG(data, TRect(0, 0, Width, Height), Style, skip);
  if (format == 0x50494354u)
    return TPictImage::PICTtoHTML(data, rtl::TRectF(0, 0, float(Width), float(Height)), Style, skip);
  return String();
}

String TPowerPointSlide::EmbeddedObjectHTML(int32_t Id, int32_t Width, int32_t Height) {
  TBytes storage;
  if (!FDocument->ObjectStorage(uint32_t(Id), storage)) return String();
  return OLEPresentationtoHTML(FDocument, storage, 0, 0, String());
}

}  // namespace qv
