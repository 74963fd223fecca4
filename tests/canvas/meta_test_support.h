// Shared pieces of the recording and SVG tests: the recording test canvas as the reference
// canvas, an image class that keeps its encoded bytes, and stream helpers.
#pragma once

#include <memory>
#include <string>

#include "canvas/meta_records.h"
#include "recording_canvas.h"

namespace qv::test {

// An image whose data stream holds the bytes it was loaded from; its size comes from the
// first two bytes (width, height) when the data is not a known format.
class TBytesImage : public THtImage {
 public:
  static const THtImageClass* ClassRef() {
    static const THtImageClass C = THtImageClass::Of<TBytesImage>(u"TBytesImage", THtImage::ClassRef());
    return &C;
  }
  const THtImageClass* ClassType() const override { return ClassRef(); }
  TStream* DataStream() override { return Data.get(); }
  void LoadFromBytes(const TBytes& B, bool Delayed) override {
    THtImage::LoadFromBytes(B, Delayed);
    Data = std::make_unique<TBytesStream>(B);
    Width = B.size() > 0 ? B[0] : 0;
    Height = B.size() > 1 ? B[1] : 0;
    Loaded = true;
  }
  std::unique_ptr<TBytesStream> Data;
};

// The recording test canvas with the byte-keeping images.
class TRecImgCanvasClass : public TRecCanvasClass {
 public:
  THtCanvas* Create() const override;
  const THtImageClass* ImageClass() const override { return TBytesImage::ClassRef(); }
};

class TRecImgCanvas : public TRecCanvas {
 public:
  static const THtCanvasClass* ClassRef() {
    static const TRecImgCanvasClass C;
    return &C;
  }
  const THtCanvasClass* ClassType() const override { return ClassRef(); }
};

inline THtCanvas* TRecImgCanvasClass::Create() const { return new TRecImgCanvas(); }

inline TBytes StreamBytes(THtMetaList& L) {
  TBytesStream S;
  L.SavetoStream(S);
  return S.Bytes();
}

inline std::string HexBytes(const TBytes& B) {
  std::string s;
  char b[4];
  for (uint8_t c : B) {
    std::snprintf(b, sizeof b, "%02X", c);
    if (!s.empty()) s += ' ';
    s += b;
  }
  return s;
}

}  // namespace qv::test
