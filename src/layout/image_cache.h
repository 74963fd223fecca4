// A document's pictures by address, and the inline pictures of data: URLs. Each address is
// loaded once per document; one that gave nothing is remembered as null. Inline pictures are
// keyed by a checksum of the whole payload, and a hit is confirmed against the whole address,
// so two pictures that only begin alike never share one object.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/drawing_tools.h"
#include "rtl/strings.h"

namespace qv {

// A data: URL taken apart at the comma that ends its header: "data:[type][;param]*[;base64],".
struct TDataURL {
  String MediaType;  // lower case, "" when the header gives none
  bool Base64 = false;
  bool Utf8 = false;  // a utf8 character set was named
  String Payload;    // the text after the header's comma, as written
};
// False when Url does not start with "data:" or has no comma.
bool ParseDataURL(StringView Url, TDataURL& D);
// The payload's bytes: Base64 decoded, or percent escapes decoded (the text's UTF-8 bytes);
// with a utf8 character set "+" is a space as well.
TBytes DataURLBytes(const TDataURL& D);
// The cache key of an inline picture: the checksum and length of the whole payload and its
// first 100 characters (a hit is still confirmed against the whole address).
String DataURLKey(const TDataURL& D);

// The media type written for a picture format ("image/png", "image/svg+xml", ...).
String ImageMediaType(THtImageFormat Format);

// The pixels of all pictures one document holds decoded (each picture also keeps to the budget
// of one picture): a picture that would go beyond it is not decoded; its box keeps the picture's
// size and shows the placeholder.
inline constexpr int64_t DefaultDocumentPixelBudget = int64_t(1) << 29;
int64_t DocumentPixelBudget();
void SetDocumentPixelBudget(int64_t Value);

// The width and height a PNG, JPEG, GIF or BMP picture declares in its header, read without
// decoding it; False when the bytes are none of these or the header is cut short.
bool DeclaredPictureSize(const TBytes& Bytes, int64_t& Width, int64_t& Height);

class THtSharedImages {
 public:
  THtSharedImages() = default;
  ~THtSharedImages();
  THtSharedImages(const THtSharedImages&) = delete;
  THtSharedImages& operator=(const THtSharedImages&) = delete;

  // True with the picture (perhaps null) cached for Url under Key.
  bool Find(const String& Key, const String& Url, THtImage*& Image) const;
  // Caches Image (owned; may be null) for Url under Key; answers Image.
  THtImage* Add(const String& Key, const String& Url, THtImage* Image);
  // The address of the entry the last Find hit or the last Add made, when it is kept apart
  // from its key (inline pictures): an element may read this one copy instead of its own.
  const std::shared_ptr<const String>& LastUrl() const { return FLastUrl; }
  size_t Count() const { return FEntries.size(); }
  // Every cached picture (nulls left out).
  std::vector<THtImage*> Images() const;
  void Clear();
  // The pixels of the pictures decoded for the document so far (see DocumentPixelBudget).
  int64_t DecodedPixels = 0;

 private:
  struct TEntry {
    std::shared_ptr<const String> Url;  // null: the address is the key
    std::unique_ptr<THtImage> Image;
  };
  std::unordered_multimap<String, TEntry> FEntries;
  mutable std::shared_ptr<const String> FLastUrl;
};

}  // namespace qv
