// Builds small Windows metafiles for the player's tests: a header (placeable or not) and records
// given by function and 16-bit parameters, with the record sizes and the file size filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>


namespace qvtest {

class TWMFWriter {
 public:
  // A record of 16-bit parameter words.
  TWMFWriter& Rec(uint16_t Function, std::initializer_list<int32_t> Words) {
    std::vector<uint8_t> p;
    for (int32_t w : Words) Put16(p, uint16_t(w));
    return Raw(Function, p);
  }
  // A record of raw parameter bytes (padded to a whole word).
  TWMFWriter& Raw(uint16_t Function, std::vector<uint8_t> Params) {
    if (Params.size() & 1) Params.push_back(0);
    const uint32_t words = uint32_t(3 + Params.size() / 2);
    Put32(FRecords, words);
    Put16(FRecords, Function);
    FRecords.insert(FRecords.end(), Params.begin(), Params.end());
    return *this;
  }
  // A record whose size word is given as it stands.
  TWMFWriter& Sized(uint32_t Words, uint16_t Function, std::vector<uint8_t> Params) {
    Put32(FRecords, Words);
    Put16(FRecords, Function);
    FRecords.insert(FRecords.end(), Params.begin(), Params.end());
    return *this;
  }
  TWMFWriter& Eof() { return Rec(0, {}); }

  // Common records. Colours are Windows colours 0x00BBGGRR.
  TWMFWriter& Pen(uint16_t Style, int16_t Width, uint32_t Color) {
    return Rec(0x02FA, {Style, Width, 0, int32_t(Color & 0xFFFF), int32_t(Color >> 16)});
  }
  TWMFWriter& Brush(uint16_t Style, uint32_t Color) {
    return Rec(0x02FC, {Style, int32_t(Color & 0xFFFF), int32_t(Color >> 16), 0});
  }
  TWMFWriter& Select(int32_t Slot) { return Rec(0x012D, {Slot}); }
  TWMFWriter& Delete(int32_t Slot) { return Rec(0x01F0, {Slot}); }
  TWMFWriter& Rectangle(int16_t L, int16_t T, int16_t R, int16_t B) { return Rec(0x041B, {B, R, T, L}); }
  TWMFWriter& Ellipse(int16_t L, int16_t T, int16_t R, int16_t B) { return Rec(0x0418, {B, R, T, L}); }
  TWMFWriter& WindowExt(int16_t X, int16_t Y) { return Rec(0x020C, {Y, X}); }
  TWMFWriter& WindowOrg(int16_t X, int16_t Y) { return Rec(0x020B, {Y, X}); }
  TWMFWriter& ViewportExt(int16_t X, int16_t Y) { return Rec(0x020E, {Y, X}); }
  TWMFWriter& MoveTo(int16_t X, int16_t Y) { return Rec(0x0214, {Y, X}); }
  TWMFWriter& LineTo(int16_t X, int16_t Y) { return Rec(0x0213, {Y, X}); }
  // POLYGON (0x0324) or POLYLINE (0x0325) of (x, y) pairs.
  TWMFWriter& Poly(uint16_t Function, std::initializer_list<int32_t> XY) {
    std::vector<uint8_t> p;
    Put16(p, uint16_t(XY.size() / 2));
    for (int32_t v : XY) Put16(p, uint16_t(v));
    return Raw(Function, p);
  }
  TWMFWriter& Font(int16_t Height, int16_t Orientation, int16_t Weight, uint8_t Charset, const std::string& Face,
                   uint8_t Italic = 0) {
    std::vector<uint8_t> p;
    for (int16_t v : {Height, int16_t(0), int16_t(0), Orientation, Weight}) Put16(p, uint16_t(v));
    for (uint8_t b : {Italic, uint8_t(0), uint8_t(0), Charset, uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)})
      p.push_back(b);
    std::string f = Face;
    f.resize(32, '\0');
    p.insert(p.end(), f.begin(), f.end());
    return Raw(0x02FB, p);
  }
  TWMFWriter& TextOut(int16_t X, int16_t Y, const std::string& Text) {
    std::vector<uint8_t> p;
    Put16(p, uint16_t(Text.size()));
    p.insert(p.end(), Text.begin(), Text.end());
    if (Text.size() & 1) p.push_back(0);
    Put16(p, uint16_t(Y));
    Put16(p, uint16_t(X));
    return Raw(0x0521, p);
  }
  TWMFWriter& ExtTextOut(int16_t X, int16_t Y, const std::string& Text, uint16_t Options = 0,
                         std::vector<int16_t> Advances = {}) {
    std::vector<uint8_t> p;
    for (int v : {int(Y), int(X), int(Text.size()), int(Options)}) Put16(p, uint16_t(v));
    if (Options & 6)
      for (int v : {1, 2, 3, 4}) Put16(p, uint16_t(v));
    p.insert(p.end(), Text.begin(), Text.end());
    if (Text.size() & 1) p.push_back(0);
    for (int16_t a : Advances) Put16(p, uint16_t(a));
    return Raw(0x0A32, p);
  }

  // The file: an 18-byte header, then the records; with Placeable the 22-byte header before it.
  std::vector<uint8_t> Bytes(bool Placeable = false, int16_t L = 0, int16_t T = 0, int16_t R = 0, int16_t B = 0,
                   uint16_t Inch = 1440, uint16_t Objects = 16) const {
    std::vector<uint8_t> out;
    if (Placeable) {
      Put32(out, 0x9AC6CDD7u);
      Put16(out, 0);
      for (int16_t v : {L, T, R, B}) Put16(out, uint16_t(v));
      Put16(out, Inch);
      Put32(out, 0);
      Put16(out, 0);
    }
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, uint32_t((18 + FRecords.size()) / 2));
    Put16(out, Objects);
    Put32(out, 0);
    Put16(out, 0);
    out.insert(out.end(), FRecords.begin(), FRecords.end());
    return out;
  }

  // A packed DIB: a 40-byte info header of the given size, depth, compression and image size,
  // then the pixel bytes as given.
  static std::vector<uint8_t> DIB(int32_t W, int32_t H, uint16_t Bits, std::vector<uint8_t> Pixels,
                                  uint32_t Compression = 0, uint32_t SizeImage = 0) {
    std::vector<uint8_t> d;
    for (uint32_t v : {40u, uint32_t(W), uint32_t(H)}) Put32(d, v);
    Put16(d, 1);
    Put16(d, Bits);
    Put32(d, Compression);
    Put32(d, SizeImage);
    for (int i = 0; i < 4; ++i) Put32(d, 0);
    d.insert(d.end(), Pixels.begin(), Pixels.end());
    return d;
  }
  // DIBBITBLT (SRCCOPY) of a DIB to (X, Y) at W x H.
  TWMFWriter& BitBlt(int16_t X, int16_t Y, int16_t W, int16_t H, const std::vector<uint8_t>& Dib) {
    std::vector<uint8_t> p;
    for (int v : {0x20, 0xCC, 0, 0, int(H), int(W), int(Y), int(X)}) Put16(p, uint16_t(v));
    p.insert(p.end(), Dib.begin(), Dib.end());
    return Raw(0x0940, p);
  }
  // STRETCHDIB (SRCCOPY) of a DIB to (X, Y) at W x H.
  TWMFWriter& StretchDIB(int16_t X, int16_t Y, int16_t W, int16_t H, const std::vector<uint8_t>& Dib) {
    std::vector<uint8_t> p;
    for (int v : {0x20, 0xCC, 0, 1, 1, 0, 0, int(H), int(W), int(Y), int(X)}) Put16(p, uint16_t(v));
    p.insert(p.end(), Dib.begin(), Dib.end());
    return Raw(0x0F43, p);
  }
  // DIBCREATEPATTERNBRUSH of a DIB (style 5, colours given).
  TWMFWriter& PatternBrush(const std::vector<uint8_t>& Dib) {
    std::vector<uint8_t> p = {5, 0, 0, 0};
    p.insert(p.end(), Dib.begin(), Dib.end());
    return Raw(0x0142, p);
  }

  static void Put16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
  }
  static void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, uint16_t(v));
    Put16(o, uint16_t(v >> 16));
  }

 private:
  std::vector<uint8_t> FRecords;
};

}  // namespace qvtest
