#include "layout/image_cache.h"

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
  return false;
}

THtImage* THtSharedImages::Add(const String& Key, const String& Url, THtImage* Image) {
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

void THtSharedImages::Clear() { FEntries.clear(); }

}  // namespace qv
