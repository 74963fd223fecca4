// Fuzzes the binary presentation reader. Bytes that start like a compound file are read as the
// file itself; any other input is split by its first 32-bit length into the "Current User" and
// "PowerPoint Document" streams of a compound file the test writer builds, so that the edit
// chain, the directories, the containers and the drawings are reached without the container in
// the way. A loaded presentation writes its HTML, and each slide drawn twice with the same
// numbering of its pictures and gradients must not differ.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../tests/office/cfb_writer.h"
#include "formats/presentation/ppt_document.h"
#include "office/drawing/shape_library.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (qv::StartShapeLibrary(), true);
  (void)started;
  if (size < 4 || size > (1 << 20)) return 0;
  rtl::TBytes file;
  if (std::memcmp(data, "\xD0\xCF\x11\xE0", 4) == 0) {
    file.assign(data, data + size);
  } else {
    uint32_t a;
    std::memcpy(&a, data, 4);
    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const size_t userLen = std::min<size_t>(a, rest.size());
    const std::string user = rest.substr(0, userLen), doc = rest.substr(userLen);
    std::vector<qvtest::TCfbEntry> e = {{u"Root Entry", 5, -1, -1, 1, ""},
                                        {u"PowerPoint Document", 2, -1, 2, -1, doc},
                                        {u"Current User", 2, -1, -1, -1, user}};
    const std::string img = qvtest::MakeCfb(e).Bytes;
    file.assign(img.begin(), img.end());
  }
  qv::TPowerPointDocument d;
  try {
    d.LoadFromBytes(file);
  } catch (const rtl::Exception&) {
    return 0;
  }
  d.AsHTML();
  // A slide drawn again with the same picture and gradient numbering is the same.
  for (int32_t i = 0; i < d.SlideCount(); ++i) {
    const int32_t counter = d.FSVGCounter;
    const qv::String first = d.GetSlide(i)->AsHTML();
    d.FSVGCounter = counter;
    if (d.GetSlide(i)->AsHTML() != first) std::abort();
  }
  return 0;
}
