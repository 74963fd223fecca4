// Small helpers of the end-to-end picture checks: a PNG reader for what qvtool, pdftoppm and
// rsvg-convert write, grey values over white and their structural similarity.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Grey {
  int W = 0, H = 0;
  std::vector<double> V;    // luma 0..255, alpha composed over white
  std::vector<uint8_t> Ink;  // black-ish (text, black lines), not the coloured fills and strokes
  double At(int x, int y) const { return V[size_t(y) * W + x]; }
};

uint32_t BE32(const std::string& b, size_t o) {
  return uint32_t(uint8_t(b[o])) << 24 | uint32_t(uint8_t(b[o + 1])) << 16 | uint32_t(uint8_t(b[o + 2])) << 8 |
         uint8_t(b[o + 3]);
}

// A reader for what pdftoppm and qvtool write: 8-bit grey, RGB or RGBA, not interlaced.
bool DecodePNG(const std::string& b, Grey& g, std::string& why) {
  if (b.size() < 33 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return why = "not a PNG", false;
  uint32_t w = BE32(b, 16), h = BE32(b, 20);
  int depth = uint8_t(b[24]), type = uint8_t(b[25]), interlace = uint8_t(b[28]);
  int channels = type == 0 ? 1 : type == 2 ? 3 : type == 6 ? 4 : type == 4 ? 2 : 0;
  if (depth != 8 || channels == 0 || interlace != 0 || w == 0 || h == 0 || w > 8000 || h > 8000)
    return why = "unsupported PNG form", false;
  std::string idat;
  for (size_t o = 8; o + 12 <= b.size();) {
    uint32_t len = BE32(b, o);
    if (o + 12 + len > b.size()) return why = "chunk past the end", false;
    if (b.compare(o + 4, 4, "IDAT") == 0) idat.append(b, o + 8, len);
    o += 12 + len;
  }
  size_t stride = size_t(w) * channels;
  std::vector<uint8_t> raw((stride + 1) * h);
  uLongf rawLen = raw.size();
  if (uncompress(raw.data(), &rawLen, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      rawLen != raw.size())
    return why = "bad image data", false;
  std::vector<uint8_t> cur(stride), prev(stride, 0);
  g.W = int(w);
  g.H = int(h);
  g.V.assign(size_t(w) * h, 255);
  g.Ink.assign(size_t(w) * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* line = &raw[y * (stride + 1)];
    int filter = line[0];
    for (size_t i = 0; i < stride; ++i) {
      int a = i >= size_t(channels) ? cur[i - channels] : 0, up = prev[i];
      int c = i >= size_t(channels) ? prev[i - channels] : 0, x = line[1 + i], p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = up; break;
        case 3: p = (a + up) / 2; break;
        case 4: {
          int pa = std::abs(up - c), pb = std::abs(a - c), pc = std::abs(a + up - 2 * c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
          break;
        }
        default: return why = "bad filter", false;
      }
      cur[i] = uint8_t(x + p);
    }
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* px = &cur[size_t(x) * channels];
      double lum = channels >= 3 ? 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2] : px[0];
      double alpha = channels == 4 ? px[3] / 255.0 : channels == 2 ? px[1] / 255.0 : 1.0;
      auto over = [&](int c) { return px[c] * alpha + 255 * (1 - alpha); };  // straight alpha over white
      g.V[size_t(y) * w + x] = lum * alpha + 255 * (1 - alpha);
      double r = over(0), gr = channels >= 3 ? over(1) : r, bl = channels >= 3 ? over(2) : r;
      g.Ink[size_t(y) * w + x] = std::max({r, gr, bl}) < 128 && std::max({r, gr, bl}) - std::min({r, gr, bl}) < 24;
    }
    std::swap(cur, prev);
  }
  return true;
}

// Mean SSIM over 8x8 windows (step 4), constants of the usual definition for 8-bit values. `Inked`
// is the mean over the windows where either page has something drawn, which the white margins
// cannot flatter.
struct SSIMFigure {
  double Whole = 0, Inked = 0;
  int InkedWindows = 0;
};

SSIMFigure SSIM(const Grey& a, const Grey& b) {
  const double C1 = (0.01 * 255) * (0.01 * 255), C2 = (0.03 * 255) * (0.03 * 255);
  const int N = 8;
  SSIMFigure f;
  double sum = 0, inked = 0;
  int count = 0;
  for (int y = 0; y + N <= a.H; y += 4) {
    for (int x = 0; x + N <= a.W; x += 4) {
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      bool ink = false;
      for (int j = 0; j < N; ++j) {
        for (int i = 0; i < N; ++i) {
          double p = a.At(x + i, y + j), q = b.At(x + i, y + j);
          sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q;
          ink = ink || p < 250 || q < 250;
        }
      }
      const double n = N * N, ma = sa / n, mb = sb / n;
      const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
      double s = ((2 * ma * mb + C1) * (2 * cov + C2)) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
      sum += s;
      ++count;
      if (ink) inked += s, ++f.InkedWindows;
    }
  }
  f.Whole = count ? sum / count : 0;
  f.Inked = f.InkedWindows ? inked / f.InkedWindows : 0;
  return f;
}

// The part of a picture from (X, Y), W x H, cut to the picture.
Grey Crop(const Grey& g, int X, int Y, int W, int H) {
  Grey c;
  c.W = std::max(0, std::min(W, g.W - X));
  c.H = std::max(0, std::min(H, g.H - Y));
  for (int y = 0; y < c.H; ++y) {
    for (int x = 0; x < c.W; ++x) {
      c.V.push_back(g.At(X + x, Y + y));
      c.Ink.push_back(g.Ink[size_t(Y + y) * g.W + X + x]);
    }
  }
  return c;
}

}  // namespace
