/*
 * Takes data: URLs apart, turns their payloads into bytes and cache keys, reads picture sizes from
 * file headers, and keeps one document's pictures in a multimap. An inline picture passes through
 * ParseDataURL, whose TDataURL feeds both DataURLBytes and DataURLKey; the key and the full
 * address then go to Find, and to Add after a miss. The map owns the pictures, so callers hold
 * plain pointers that last until Clear or destruction. The pixel budget is one value for the whole
 * process, whereas DecodedPixels belongs to each cache.
 */
#include "layout/image_cache.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/checksums.h"
#include "rtl/base64.h"
#include "rtl/numbers.h"

namespace qv {

namespace {
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

bool ParseDataURL(StringView Url, TDataURL& D) {
  if (Url.size() < 5 || Url.substr(0, 5) != u"data:") return false;
  size_t comma = Url.find(u',', 5);
  if (comma == StringView::npos) return false;
  StringView head = Url.substr(5, comma - 5);
  D = TDataURL();
  size_t p = 0;
  bool first = true;
  // With <= an empty header still gets one pass: "data:,x" yields one empty part, stored as the
  // media type. The first part is taken as the type whatever it says, so in "data:;base64,AA" the
  // type is empty and base64 is the second part.
  while (p <= head.size()) {
    size_t q = head.find(u';', p);
    if (q == StringView::npos) q = head.size();
    String part = rtl::AsciiLowerCase(String(rtl::Trim(String(head.substr(p, q - p)))));
    if (first)
      D.MediaType = part;
    else if (part == u"base64")
      D.Base64 = true;
    else if (part.compare(0, 3, u"utf") == 0 || part.compare(0, 11, u"charset=utf") == 0)
      D.Utf8 = true;
    first = false;
    p = q + 1;
  }
  D.Payload = String(Url.substr(comma + 1));
  return true;
}

TBytes DataURLBytes(const TDataURL& D) {
  if (D.Base64) return rtl::DecodeBase64(StringView(D.Payload));
  // After a utf8 marker the payload is form-encoded ("+" a space); elsewhere "+" is itself.
  const bool plusSpace = D.Utf8;
  std::string out;
  out.reserve(D.Payload.size());
  std::string utf8 = rtl::UTF16ToUTF8(D.Payload);
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    // An escape needs two hex digits after it: "%41" gives 4 * 16 + 1 = 65, "A". A cut-off or
    // malformed one such as "%4" or "%zz" is copied as it stands. Decoded bytes skip the "+" rule
    // below, so "%2B" stays a plus even in form-encoded text.
    if (c == '%' && i + 2 < utf8.size()) {
      int h = HexDigit(char16_t(uint8_t(utf8[i + 1]))), l = HexDigit(char16_t(uint8_t(utf8[i + 2])));
      if (h >= 0 && l >= 0) {
        out += char(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += plusSpace && c == '+' ? ' ' : c;
  }
  return TBytes(out.begin(), out.end());
}

String DataURLKey(const TDataURL& D) {
  // The checksum covers the whole payload: pictures that only begin alike (a page of copies
  // that differ at their ends) get different keys, so a look-up compares few addresses in full.
  StringView p(D.Payload);
  // Only the payload is hashed, so addresses that differ just in their header share a key; Find
  // tells them apart by the full address.
  uint32_t crc = PCharCRC32(p);
  return rtl::IntToStr(int64_t(crc)) + u":" + rtl::IntToStr(int64_t(p.size())) + u":" + String(p.substr(0, 100));
}

String ImageMediaType(THtImageFormat Format) {
  switch (Format) {
    case hifJPEG: return u"image/jpeg";
    case hifPNG: return u"image/png";
    case hifGIF: return u"image/gif";
    case hifSVG: return u"image/svg+xml";
    case hifBitmap: return u"image/bmp";
    case hifIcon: return u"image/x-icon";
    case hifTIFF: return u"image/tiff";
    default: return u"application/octet-stream";
  }
}

THtSharedImages::~THtSharedImages() { Clear(); }

bool THtSharedImages::Find(const String& Key, const String& Url, THtImage*& Image) const {
  auto range = FEntries.equal_range(Key);
  for (auto it = range.first; it != range.second; ++it)
    if ((it->second.Url ? *it->second.Url : it->first) == Url) {
      Image = it->second.Image.get();
      FLastUrl = it->second.Url;
      return true;
    }
  // A miss leaves Image and FLastUrl untouched, so LastUrl speaks for this address only after
  // True.
  return false;
}

THtImage* THtSharedImages::Add(const String& Key, const String& Url, THtImage* Image) {
  // Ownership is taken before anything allocates, so the picture is freed if a later step throws.
  // Existing entries are not checked: adding the same address twice keeps both.
  std::unique_ptr<THtImage> owned(Image);
  std::shared_ptr<const String> url = Key == Url ? nullptr : std::make_shared<const String>(Url);
  FEntries.emplace(Key, TEntry{url, std::move(owned)});
  FLastUrl = std::move(url);
  return Image;
}

std::vector<THtImage*> THtSharedImages::Images() const {
  std::vector<THtImage*> r;
  for (const auto& e : FEntries)
    if (e.second.Image) r.push_back(e.second.Image.get());
  return r;
}

void THtSharedImages::Clear() {
  FEntries.clear();
  DecodedPixels = 0;
}

namespace {
std::atomic<int64_t> GDocumentPixelBudget{DefaultDocumentPixelBudget};
}  // namespace

int64_t DocumentPixelBudget() { return GDocumentPixelBudget.load(std::memory_order_relaxed); }

void SetDocumentPixelBudget(int64_t Value) { GDocumentPixelBudget.store(std::max<int64_t>(0, Value)); }

bool DeclaredPictureSize(const TBytes& Bytes, int64_t& Width, int64_t& Height) {
  const size_t n = Bytes.size();
  const uint8_t* b = Bytes.data();
  // These readers do not check bounds; each format's test on n must cover the last byte read. For
  // PNG, be32(20) ends at byte 23, hence n >= 24.
  auto be16 = [&](size_t i) { return int64_t(b[i]) << 8 | b[i + 1]; };
  auto be32 = [&](size_t i) { return be16(i) << 16 | be16(i + 2); };
  auto le16 = [&](size_t i) { return int64_t(b[i + 1]) << 8 | b[i]; };
  auto le32 = [&](size_t i) { return le16(i + 2) << 16 | le16(i); };
  // PNG: the signature, then the IHDR chunk with width and height.
  if (n >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
    Width = be32(16);
    Height = be32(20);
    return true;
  }
  // GIF: the logical screen.
  if (n >= 10 && std::memcmp(b, "GIF", 3) == 0) {
    Width = le16(6);
    Height = le16(8);
    return true;
  }
  // BMP: the size in the information header (a negative height stands for rows top down).
  if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    if (le32(14) == 12) {
      Width = le16(18);
      Height = le16(20);
    } else {
      // The 32 bits are read as signed, then widened before abs, so that even the lowest int32 has
      // a positive counterpart: 0xFFFFFF9C is -100 and gives 100.
      Width = std::abs(int64_t(int32_t(uint32_t(le32(18)))));
      Height = std::abs(int64_t(int32_t(uint32_t(le32(22)))));
    }
    return true;
  }
  // JPEG: the markers up to the first start of frame.
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    size_t i = 2;
    while (i + 4 <= n) {
      if (b[i] != 0xFF) return false;
      const uint8_t m = b[i + 1];
      if (m == 0xFF) {  // fill byte
        ++i;
        continue;
      }
      if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
        i += 2;
        continue;
      }
      const size_t len = size_t(be16(i + 2));
      if (len < 2) return false;
      // C4, C8 and CC lie within the start-of-frame range but mark other segments, so they are
      // stepped over by length.
      const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
      if (frame) {
        if (i + 9 > n) return false;
        Height = be16(i + 5);
        Width = be16(i + 7);
        return true;
      }
      // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
      // puts the next marker at 20.
      i += 2 + len;
    }
  }
  return false;
}

}  // namespace qv
