// Fuzzes the binary Word reader. Bytes that start like a compound file or a Word 2 file are read
// as the file itself; any other input is split by its first two 32-bit lengths into the
// "WordDocument", "1Table" and "Data" streams of a compound file the test writer builds, so
// every structure behind the FIB is reached without the container in the way. A loaded
// document writes its HTML; the text-only reading runs on the same bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "../../tests/office/cfb_writer.h"
#include "formats/word/doc_document.h"
#include "rtl/exceptions.h"

namespace {

void Convert(const rtl::TBytes& Bytes, bool TextOnly) {
  qv::TWordDocument d;
  d.SetTextOnly(TextOnly);
  try {
    d.LoadFromBytes(Bytes);
  } catch (const rtl::Exception&) {
    return;
  }
  if (TextOnly)
    d.AsText(nullptr);
  else
    d.GetHTML();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 20)) return 0;
  rtl::TBytes file;
  const bool raw = (size >= 4 && std::memcmp(data, "\xD0\xCF\x11\xE0", 4) == 0) || (data[0] == 0xDB && data[1] == 0xA5);
  if (raw) {
    file.assign(data, data + size);
  } else {
    if (size < 8) return 0;
    uint32_t a, b;
    std::memcpy(&a, data, 4);
    std::memcpy(&b, data + 4, 4);
    const std::string rest(reinterpret_cast<const char*>(data + 8), size - 8);
    const size_t wordLen = std::min<size_t>(a, rest.size());
    const size_t tableLen = std::min<size_t>(b, rest.size() - wordLen);
    const std::string word = rest.substr(0, wordLen), table = rest.substr(wordLen, tableLen),
                      extra = rest.substr(wordLen + tableLen);
    std::vector<qvtest::TCfbEntry> e = {{u"Root Entry", 5, -1, -1, 1, ""},
                                        {u"WordDocument", 2, -1, 2, -1, word},
                                        {u"1Table", 2, -1, extra.empty() ? -1 : 3, -1, table}};
    if (!extra.empty()) e.push_back({u"Data", 2, -1, -1, -1, extra});
    const std::string img = qvtest::MakeCfb(e).Bytes;
    file.assign(img.begin(), img.end());
  }
  Convert(file, false);
  Convert(file, true);
  return 0;
}
