// Helpers of the font tests: files of the system and the corpus, entries of a ZIP archive,
// and a small builder of sfnt and big-endian data.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rtl/strings.h"

namespace fonttest {

using Bytes = std::vector<uint8_t>;

inline std::optional<Bytes> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A corpus file, or nothing when QV_CORPUS is unset or the file is absent.
inline std::optional<std::string> CorpusFile(const std::string& rel) {
  const char* dir = std::getenv("QV_CORPUS");
  if (!dir || !*dir) return std::nullopt;
  std::string p = std::string(dir) + "/" + rel;
  if (!std::ifstream(p)) return std::nullopt;
  return p;
}

inline uint32_t Le16(const Bytes& b, size_t p) { return b[p] | (b[p + 1] << 8); }
inline uint32_t Le32(const Bytes& b, size_t p) { return Le16(b, p) | (Le16(b, p + 2) << 16); }

// One entry of a ZIP archive (stored or deflated), found through the central directory.
inline std::optional<Bytes> ZipEntry(const Bytes& zip, const std::string& name) {
  if (zip.size() < 22) return std::nullopt;
  size_t eocd = zip.size() - 22;
  while (eocd > 0 && Le32(zip, eocd) != 0x06054b50) --eocd;
  size_t cd = Le32(zip, eocd + 16), n = Le16(zip, eocd + 10);
  for (size_t i = 0; i < n && cd + 46 <= zip.size(); ++i) {
    size_t nameLen = Le16(zip, cd + 28), extra = Le16(zip, cd + 30), comment = Le16(zip, cd + 32);
    std::string entry(zip.begin() + long(cd + 46), zip.begin() + long(cd + 46 + nameLen));
    if (entry == name) {
      uint32_t method = Le16(zip, cd + 10), csize = Le32(zip, cd + 20), usize = Le32(zip, cd + 24);
      size_t local = Le32(zip, cd + 42);
      size_t data = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
      if (method == 0) return Bytes(zip.begin() + long(data), zip.begin() + long(data + csize));
      Bytes out(usize);
      z_stream zs{};
      inflateInit2(&zs, -15);
      zs.next_in = const_cast<Bytef*>(&zip[data]);
      zs.avail_in = csize;
      zs.next_out = out.data();
      zs.avail_out = usize;
      int ret = inflate(&zs, Z_FINISH);
      inflateEnd(&zs);
      if (ret != Z_STREAM_END) return std::nullopt;
      return out;
    }
    cd += 46 + nameLen + extra + comment;
  }
  return std::nullopt;
}

// Big-endian data written field by field.
struct BE {
  Bytes b;
  BE& u8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  BE& u16(uint32_t v) { return u8(v >> 8).u8(v); }
  BE& u32(uint32_t v) { return u16(v >> 16).u16(v); }
  BE& tag(const char* t) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
  BE& raw(const Bytes& r) {
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
  BE& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

inline uint32_t Tag(const char* t) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint8_t(t[3]);
}

// An sfnt file from tables in the given order; Align4 = false leaves the tables unpadded.
inline Bytes BuildSfnt(uint32_t version, const std::vector<std::pair<std::string, Bytes>>& tables,
                       bool Align4 = true) {
  BE out;
  uint16_t n = uint16_t(tables.size());
  out.u32(version).u16(n).u16(0).u16(0).u16(0);
  size_t offset = 12 + 16 * tables.size();
  std::vector<size_t> offsets;
  for (const auto& t : tables) {
    if (Align4) offset = (offset + 3) & ~size_t(3);
    offsets.push_back(offset);
    offset += t.second.size();
  }
  for (size_t i = 0; i < tables.size(); ++i)
    out.tag(tables[i].first.c_str()).u32(0).u32(uint32_t(offsets[i])).u32(uint32_t(tables[i].second.size()));
  for (size_t i = 0; i < tables.size(); ++i) {
    out.b.resize(offsets[i], 0);
    out.raw(tables[i].second);
  }
  return out.b;
}

// The tables of a tiny TrueType font with NumGlyphs glyphs: head, hhea, maxp, hmtx, loca
// (long offsets) and glyf from the given glyph bodies (header included; empty = no glyph).
inline std::vector<std::pair<std::string, Bytes>> TinyFont(const std::vector<Bytes>& glyphs) {
  uint16_t n = uint16_t(glyphs.size());
  BE head;
  head.u16(1).u16(0).u32(0x10000).u32(0).u32(0x5F0F3CF5).u16(0).u16(1000);
  head.zeros(16).u16(0).u16(0).u16(100).u16(100).u16(0).u16(8).u16(2).u16(1).u16(0);
  BE hhea;
  hhea.u16(1).u16(0).u16(800).u16(0xFF38).u16(90).zeros(22).u16(0).u16(n);
  BE maxp;
  maxp.u32(0x00010000).u16(n).zeros(26);
  BE hmtx;
  for (uint16_t i = 0; i < n; ++i) hmtx.u16(500 + i).u16(10);
  BE loca, glyf;
  for (const Bytes& g : glyphs) {
    loca.u32(uint32_t(glyf.b.size()));
    glyf.raw(g);
    while (glyf.b.size() % 4) glyf.u8(0);
  }
  loca.u32(uint32_t(glyf.b.size()));
  return {{"head", head.b}, {"hhea", hhea.b}, {"maxp", maxp.b}, {"hmtx", hmtx.b}, {"loca", loca.b}, {"glyf", glyf.b}};
}

// A simple glyph of one contour with Points points (all on the curve) in the box.
inline Bytes SimpleGlyph(int Points, int16_t xMax = 100, int16_t yMax = 100) {
  BE g;
  g.u16(1).u16(0).u16(0).u16(uint16_t(xMax)).u16(uint16_t(yMax));
  g.u16(uint16_t(Points - 1)).u16(0);  // end point, no instructions
  for (int i = 0; i < Points; ++i) g.u8(0x01 | 0x10 | 0x20);  // on curve, x and y unchanged
  return g.b;
}

}  // namespace fonttest
