// Fuzz target of the metafile canvas: the bytes are a program of canvas calls (texts in a few
// fonts, saved states, transforms, shapes) replayed on the canvas; the EMF it writes keeps its
// header's counts and plays back through the metafile player into a picture, never an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "canvas/drawing_tools.h"
#include "markup/xml_node.h"
#include "office/metafile/metafile_canvas.h"
#include "rtl/numbers.h"

using namespace qv;

namespace {

struct TReader {
  const uint8_t* P;
  size_t N, At = 0;
  uint8_t Byte() { return At < N ? P[At++] : 0; }
  float Float() {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(Byte()) << (8 * i);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  TReader r{data, size};
  std::vector<std::unique_ptr<THtFont>> fonts;
  for (int i = 0; i < 4; ++i) {
    THtFontStyles st;
    if (i & 1) st.Include(hfsBold);
    if (i & 2) st.Include(hfsItalic);
    fonts.push_back(std::make_unique<THtFont>(nullptr, i < 2 ? u"Arial" : u"Times", float(8 + 4 * i), st));
    fonts.back()->SetFontKey(rtl::IntToStr(i));
  }
  THtEMFImageCanvas c;
  THtCanvasScene scene;
  scene.ViewPort = TRect(0, 0, 1 + r.Byte() * 4, 1 + r.Byte() * 4);
  c.BeginScene(scene);
  while (r.At < r.N) {
    switch (r.Byte() % 6) {
      case 0: {
        const uint8_t n = r.Byte() % 16;
        String s;
        for (uint8_t i = 0; i < n; ++i) s += Char(r.Byte() | r.Byte() << 8);
        const float x = r.Float(), y = r.Float();
        c.DrawString(s, TRectF(x, y, x + 10, y + 10), fonts[r.Byte() % 4].get(), THtTextStyle(), 1 + r.Byte() % 4,
                     int32_t(r.Byte()) - 8);
        break;
      }
      case 1: c.SaveState(); break;
      case 2: c.RestoreState(); break;
      case 3: {
        THtMatrixData m;
        for (float& v : m.Data) v = r.Float();
        m.UpdateFlags();
        c.MatrixTransform(m, r.Byte() & 1);
        break;
      }
      case 4: c.TranslateTransform(r.Float(), r.Float()); break;
      default: c.FillRectangle(nullptr, r.Float(), r.Float(), r.Float(), r.Float()); break;
    }
  }
  c.EndScene();
  const TBytes& b = c.Bytes;
  TEMFHEADER h;
  if (b.size() < sizeof(h)) std::abort();
  std::memcpy(&h, b.data(), sizeof(h));
  if (h.nBytes != b.size()) std::abort();
  // Every record is whole and counted.
  uint32_t records = 1;
  size_t at = sizeof(h);
  for (; at + 8 <= b.size(); ++records) {
    uint32_t len;
    std::memcpy(&len, b.data() + at + 4, 4);
    if (len < 8 || len % 4 || len > b.size() - at) std::abort();
    at += len;
  }
  if (at != b.size() || records != h.nRecords) std::abort();
  const String svg = THtEMFImage::MetafiletoSVG(b, TRect(), String(), false);
  if (svg.empty()) std::abort();
  try {
    THtXMLNode tree(svg);
  } catch (const rtl::Exception&) {
    std::abort();
  }
  return 0;
}
