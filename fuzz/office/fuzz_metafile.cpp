// Fuzz target of the metafile player: any bytes, taken as they are, behind a placeable header,
// behind a WMF header, as the records of an EMF and as the EMF+ records of a comment, become a
// picture or the empty string, never an exception; a picture is well-formed markup with no
// number that is not one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/xml_node.h"
#include "office/metafile/metafile_image.h"

using namespace qv;

namespace {

// The attributes that hold numbers hold nothing else: no "nan" or "inf" from a hostile value.
void CheckNumbers(const String& svg) {
  static const char16_t* const kNumeric[] = {u"x", u"y", u"width", u"height", u"cx", u"cy", u"rx", u"ry",
                                             u"dy", u"stroke-width", u"viewbox", u"d", u"x2", u"y2"};
  size_t i = 0;
  while ((i = svg.find(u'<', i)) != String::npos) {
    size_t j = i + 1;
    while (j < svg.size() && svg[j] != u'>') {
      if (svg[j] != u'=') {
        ++j;
        continue;
      }
      size_t n = j;
      while (n > 0 && svg[n - 1] != u' ') --n;
      const String name = svg.substr(n, j - n);
      if (j + 1 >= svg.size() || svg[j + 1] != u'"') std::abort();
      const size_t end = svg.find(u'"', j + 2);
      if (end == String::npos) std::abort();
      for (const char16_t* k : kNumeric)
        if (name == k)
          for (size_t c = j + 2; c < end; ++c)
            if (!std::strchr("0123456789.-, MLzCA", char(svg[c])) || svg[c] > 0x7F) std::abort();
      j = end + 1;
    }
    i = j;
  }
}

void Check(const TBytes& Bytes, bool Skip) {
  String svg;
  try {
    svg = THtEMFImage::MetafiletoSVG(Bytes, TRect(), String(), Skip);
  } catch (...) {
    std::abort();  // a damaged picture is the empty string
  }
  if (svg.empty()) return;
  CheckNumbers(svg);
  // The root names the namespace of the links its pictures use, as a document holding it would.
  const String xml = u"<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"" + svg.substr(4);
  try {
    THtXMLNode tree(xml);
  } catch (const rtl::Exception&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const bool skip = size > 0 && (data[0] & 0x80);
  TBytes raw(data, data + size);
  Check(raw, skip);
  // The same bytes as the records of a WMF, with and without a placeable header.
  TBytes wmf = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t words = uint32_t((18 + size) / 2);
  std::memcpy(wmf.data() + 6, &words, 4);
  wmf.insert(wmf.end(), data, data + size);
  Check(wmf, skip);
  TBytes placeable = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xE8, 3, 0xE8, 3, 0xA0, 5, 0, 0, 0, 0, 0, 0};
  placeable.insert(placeable.end(), wmf.begin(), wmf.end());
  Check(placeable, skip);
  // The same bytes as the records of an EMF, and as the EMF+ records of one comment of an
  // EMF+ only picture.
  auto emf = [](const TBytes& Records) {
    TBytes h(108, 0);
    auto put = [&h](size_t at, uint32_t v) { std::memcpy(h.data() + at, &v, 4); };
    put(0, 1);
    put(4, 108);
    put(16, 200);
    put(20, 100);
    put(40, 0x464D4520);
    put(44, 0x10000);
    put(48, uint32_t(108 + Records.size()));
    h[56] = 16;
    h.insert(h.end(), Records.begin(), Records.end());
    return h;
  };
  Check(emf(raw), skip);
  TBytes plus = {70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'E', 'M', 'F', '+',
                 0x01, 0x40, 0, 0, 28, 0, 0, 0, 16, 0, 0, 0, 2, 0x10, 0xC0, 0xDB, 0, 0, 0, 0, 96, 0, 0, 0, 96, 0, 0, 0};
  plus.insert(plus.end(), data, data + size);
  while (plus.size() % 4) plus.push_back(0);
  const uint32_t len = uint32_t(plus.size()), comment = len - 12;
  std::memcpy(plus.data() + 4, &len, 4);
  std::memcpy(plus.data() + 8, &comment, 4);
  Check(emf(plus), skip);
  return 0;
}
