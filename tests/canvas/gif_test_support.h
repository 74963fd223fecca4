// Helpers of the GIF tests: building files byte by byte and images frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "canvas/gif_image.h"

namespace giftest {

using qv::TBytes;

struct TGifBytes {
  TBytes b;
  TGifBytes& Raw(std::initializer_list<uint8_t> v) {
    b.insert(b.end(), v);
    return *this;
  }
  TGifBytes& Str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  TGifBytes& Word(uint16_t v) { return Raw({uint8_t(v), uint8_t(v >> 8)}); }
  // Signature and screen descriptor; a global table of 2^(n+1) grey entries when packed has bit 7.
  TGifBytes& Header(uint16_t w, uint16_t h, uint8_t packed = 0x80, const char* version = "GIF89a") {
    Str(version).Word(w).Word(h).Raw({packed, 0, 0});
    if (packed & 0x80)
      for (int i = 0; i < (2 << (packed & 7)); ++i) Raw({uint8_t(i * 40), uint8_t(i * 40), uint8_t(i * 40)});
    return *this;
  }
  TGifBytes& GCE(uint8_t packed, uint16_t delay, uint8_t tindex) {
    return Raw({'!', 0xF9, 4, packed}).Word(delay).Raw({tindex, 0});
  }
  TGifBytes& Descriptor(uint16_t l, uint16_t t, uint16_t w, uint16_t h, uint8_t packed = 0) {
    return Raw({','}).Word(l).Word(t).Word(w).Word(h).Raw({packed});
  }
  // LZW data: the minimum code size and codes packed at the given widths, in sub-blocks.
  TGifBytes& Codes(uint8_t minCode, const std::vector<std::pair<int, int>>& codes) {
    TBytes data;
    uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
      acc |= uint32_t(code) << bits;
      bits += width;
      while (bits >= 8) {
        data.push_back(uint8_t(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) data.push_back(uint8_t(acc));
    Raw({minCode});
    for (size_t i = 0; i < data.size(); i += 255) {
      size_t n = std::min<size_t>(255, data.size() - i);
      b.push_back(uint8_t(n));
      b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    return Raw({0});
  }
  TGifBytes& Trailer() { return Raw({';'}); }
};

inline void Load(qv::THtGifImage& img, const TBytes& b) {
  qv::TPointerStream s(b.data(), int64_t(b.size()));
  img.LoadFromStream(s);
}

inline TBytes Save(qv::THtGifImage& img) {
  qv::TBytesStream s;
  img.SaveToStream(s);
  return s.Bytes();
}

// A frame of w x h at (l, t) with a local table of n colours and pixels by f(x, y).
template <class F>
qv::THtGIFFrame* AddFrame(qv::THtGifImage& img, int l, int t, int w, int h, int n, F f) {
  auto* fr = new qv::THtGIFFrame(&img);
  for (int i = 0; i < n; ++i) fr->ColorTable()->Add(qv::TGIFColorValue(i * 0x102030 + 0x050505));
  fr->SetBounds(l, t, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) fr->SetPixel(x, y, uint8_t(f(x, y)));
  return fr;
}

inline std::vector<uint8_t> Pixels(qv::THtGIFFrame* f) {
  return std::vector<uint8_t>(f->Data(), f->Data() + f->DataSize());
}

}  // namespace giftest
