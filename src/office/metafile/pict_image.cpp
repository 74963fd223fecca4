/*
 * Plays a QuickDraw picture, opcode by opcode, into an SVG element. LoadDocument reads big-endian
 * words from FStream and hands each opcode to PlayOpcode, which updates state kept between opcodes
 * (colours, pen, last rectangle, points, polygon) or draws into Body. Consecutive lines share one
 * path element whose d attribute stays open between opcodes, so EndPathElement has to come before
 * other markup is written. Clip shapes collect in Defs, and Finish puts the opening tag, Body and
 * Defs together in FHTML. Reading past the end throws TEnd, which LoadDocument catches, so a
 * truncated picture still gives a closed element.
 */
#include "office/metafile/pict_image.h"

#include <algorithm>
#include <cstring>

#include "canvas/path.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "rtl/buffered_file_stream.h"
#include "rtl/codepage.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr int32_t kBodyChunk = 65535;
constexpr uint32_t kMacRoman = 10000;
// Caps what ReadPoints accepts. A polygon's 16-bit size allows at most (65535 - 2) / 4 = 16383
// points, so polygons stay well below it.
constexpr size_t kMaxPoints = 65536;

String Num(double V) { return FloatToShortStr(V, 2); }

// A name from the file as the text of a single-quoted CSS string inside a double-quoted
// attribute: CSS escapes for the quote, backslash and line ends, markup escapes for the rest.
String CSSStringInAttribute(const String& S) {
  String css;
  for (char16_t c : S) {
    if (c == u'\'' || c == u'\\') {
      css += u'\\';
      css += c;
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char16_t kHex[] = u"0123456789abcdef";
      // A hex escape in CSS runs until a character that is not a hex digit, so the blank added
      // below ends it; without it a following letter such as "b" would join the number. Codes
      // under 16 get one digit: a line feed becomes backslash, "a", blank.
      css += u'\\';
      if (c >= 16) css += kHex[c >> 4];
      css += kHex[c & 15];
      css += u' ';
    } else {
      css += c;
    }
  }
  // Markup escaping comes last, so that it also covers what the CSS step produced and the CSS step
  // never sees the ampersands of entities.
  return EscapeAttributeValue(css);
}

}  // namespace

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TPictImage, THtOfficeDocument)

TPictImage::TPictImage() = default;
TPictImage::~TPictImage() = default;

// RGB points at six bytes, three big-endian 16-bit components. Only the high byte of each, at 0, 2
// and 4, is kept: FF FF 80 00 00 00 gives 0xFFFF8000.
uint32_t TPictImage::PictRGBColor(const uint8_t* RGB) {
  return 0xFF000000u | uint32_t(RGB[0]) << 16 | uint32_t(RGB[2]) << 8 | RGB[4];
}

uint32_t TPictImage::RGB555ToColor(uint16_t W) {
  // Widens five bits to eight by repeating the top bits at the bottom, so that 31 becomes 255 and
  // not 248; 16 becomes 128 + 4 = 132. The top bit of W is ignored.
  auto c = [](uint32_t v) { return (v << 3) | (v >> 2); };
  return 0xFF000000u | c((W >> 10) & 31) << 16 | c((W >> 5) & 31) << 8 | c(W & 31);
}

uint32_t TPictImage::OldColor(uint32_t Value) {
  switch (Value) {
    case 30: return 0xFFFFFFFFu;   // white
    case 69: return 0xFFFFFF00u;   // yellow
    case 137: return 0xFFFF00FFu;  // magenta
    case 205: return 0xFFFF0000u;  // red
    case 273: return 0xFF00FFFFu;  // cyan
    case 341: return 0xFF00FF00u;  // green
    case 409: return 0xFF0000FFu;  // blue
    default: return 0xFF000000u;   // black (33) and anything else
  }
}

// Covers pictures that select a font by number only; a 0x2C opcode read later replaces the name.
// Numbers outside the listed ranges, negative ones included, give Arial.
String TPictImage::FontNameOf(int32_t Id) {
  if (Id >= 2 && Id <= 12) return u"Tahoma";
  if (Id >= 13 && Id <= 20) return u"Times New Roman";
  if (Id == 22) return u"Segoe UI";
  return u"Arial";
}

// ---- Reading ----

int64_t TPictImage::Left() const { return std::max<int64_t>(0, FStream->Size() - FStream->Position()); }

// Checked before reading or seeking, so a bad length leaves the stream where it was. A count of
// zero passes even at the end.
void TPictImage::Need(int64_t N) const {
  if (N < 0 || N > Left()) throw TEnd();
}

void TPictImage::Skip(int64_t N) {
  Need(N);
  FStream->Seek(N, rtl::soCurrent);
}

void TPictImage::ReadBytes(void* Buffer, int64_t N) {
  Need(N);
  // The size check has passed by now; this catches a stream that delivers less than its size
  // promised.
  if (FStream->Read(Buffer, N) != N) throw TEnd();
}

uint8_t TPictImage::ReadByte() {
  uint8_t b;
  ReadBytes(&b, 1);
  return b;
}

uint16_t TPictImage::ReadWord() {
  uint8_t b[2];
  ReadBytes(b, 2);
  return uint16_t(b[0] << 8 | b[1]);
}

uint32_t TPictImage::ReadLong() {
  uint8_t b[4];
  ReadBytes(b, 4);
  // The bytes are widened to unsigned before shifting, since a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

void TPictImage::ReadPoints(int32_t N) {
  if (N < 0 || size_t(N) > kMaxPoints) throw TEnd();
  // Checked before the buffer is allocated, so a truncated record costs no memory and leaves
  // Points as it was.
  Need(int64_t(N) * 4);
  std::vector<uint8_t> raw(size_t(N) * 4);
  ReadBytes(raw.data(), int64_t(raw.size()));
  // Points only grows here. Entries past N keep values from earlier records, so callers must use N
  // and not the vector's size.
  if (Points.size() < size_t(N)) Points.resize(size_t(N));
  for (int32_t i = 0; i < N; ++i) {
    // QuickDraw stores the vertical coordinate first. Both are signed: FF F6 is -10.
    Points[size_t(i)].v = int16_t(raw[size_t(i) * 4] << 8 | raw[size_t(i) * 4 + 1]);
    Points[size_t(i)].h = int16_t(raw[size_t(i) * 4 + 2] << 8 | raw[size_t(i) * 4 + 3]);
  }
}

rtl::TRect TPictImage::ReadRect() {
  // The initialisers of one declaration run from left to right. Passing the four reads straight to
  // the constructor would leave their order unspecified and could swap the sides.
  const int16_t t = int16_t(ReadWord()), l = int16_t(ReadWord()), b = int16_t(ReadWord()), r = int16_t(ReadWord());
  return rtl::TRect(l, t, r, b);
}

void TPictImage::SkipWordData() { Skip(ReadWord()); }
// The length is widened to 64 bits, so 0xFFFFFFFF stays a huge positive count that Need rejects,
// not -1.
void TPictImage::SkipLongData() { Skip(int64_t(ReadLong())); }

void TPictImage::SkipRegion() {
  // The size counts its own two bytes: a plain rectangular region has size 10, and 8 bytes are
  // skipped. Less than 2 is impossible and ends the picture.
  const uint16_t size = ReadWord();
  if (size < 2) throw TEnd();
  Skip(size - 2);
}

// ---- Loading ----

void TPictImage::LoadFromFile(const String& FileName) {
  FFileName = FileName;
  const size_t slash = FileName.rfind(u'/');
  FShortFileName = slash == String::npos ? FileName : FileName.substr(slash + 1);
  auto file = std::make_unique<rtl::TBufferedFileStream>(FileName, rtl::fmOpenReadShared, 32768);
  FStreamSize = file->Size();
  // The picture starts after a 512-byte file header. In a shorter file this seeks to the end, the
  // first read throws TEnd, and the result is an SVG element without drawing.
  file->Seek(std::min<int64_t>(512, FStreamSize), rtl::soBeginning);
  FStream = file.get();
  FStreamNotOwned = false;
  // Declared after file, so it is destroyed first, also when an exception leaves the function:
  // FStream is cleared before the stream it points to goes away.
  struct TDrop {
    TPictImage& D;
    ~TDrop() { D.FStream = nullptr; }
  } drop{*this};
  LoadDocument();
}

String TPictImage::PICTtoHTML(const TBytes& Bytes, const rtl::TRectF& R, const String& Style, bool SkipGraphics) {
  TPictImage d;
  d.DisplayRect = R;
  d.Style = Style;
  d.SetDrawGraphics(!SkipGraphics);
  // Bytes begins directly with the picture's size word; no file header is skipped here, unlike in
  // LoadFromFile.
  rtl::TBytesStream s(Bytes);
  d.FStream = &s;
  d.FStreamNotOwned = true;
  d.FStreamSize = s.Size();
  // The stream is destroyed before d, so the pointer has to be cleared before either goes.
  struct TDrop {
    TPictImage& D;
    ~TDrop() { D.FStream = nullptr; }
  } drop{d};
  d.LoadDocument();
  return d.GetHTML();
}

void TPictImage::LoadDocument() {
  Body = std::make_unique<THtSVGWriter>(kBodyChunk);
  InPathElement = InClipGroup = false;
  Defs.clear();
  ClipCount = 0;
  FPen = TPictPoint();
  // Without a stream nothing is written to FHTML, not even an empty element, because Finish is not
  // reached.
  if (!FStream) return;
  const int64_t start = FStream->Position();
  try {
    ReadWord();  // the picture's size, from the days of 16-bit lengths
    SourceRect = ReadRect();
    for (;;) {
      // Opcodes start at even distances from the picture's start, which itself may lie at an odd
      // stream position. A text opcode with four letters takes 2 + 4 + 1 + 4 = 11 bytes, so one
      // pad byte follows.
      if (((FStream->Position() - start) & 1) != 0) Skip(1);
      // A picture may stop without its end opcode; that is not treated as an error.
      if (Left() < 2) break;
      if (!PlayOpcode(ReadWord())) break;
    }
  } catch (const TEnd&) {
    // The picture is cut short: what was drawn stays.
  }
  Finish();
}

// Returns false only for the end opcode 0xFF. Each case must consume exactly its opcode's data,
// even when it draws nothing, because the next opcode is found only by where this one stopped.
bool TPictImage::PlayOpcode(uint16_t Op) {
  if (Op > 0xFF) {
    PlayReserved(Op);
    return true;
  }
  // Shape opcodes carry the drawing verb in their low three bits, the same for the form with its
  // own rectangle and the one reusing LastRect: 0x31 and 0x39 both give 1.
  const int32_t verb = Op & 7;
  switch (Op) {
    case 0x00: case 0x17: case 0x18: case 0x19: case 0x1C: case 0x1E: return true;
    case 0x01: Clip(); return true;
    case 0x02: case 0x09: case 0x0A: case 0x10: Skip(8); return true;
    case 0x03:
      FontId = int16_t(ReadWord());
      FontName = FontNameOf(FontId);
      return true;
    case 0x04: Skip(1); return true;
    case 0x05: case 0x08: case 0x11: case 0x15: case 0x16: Skip(2); return true;
    case 0x06: Skip(4); return true;
    case 0x07:
      ReadPoints(1);
      PenSize = Points[0];
      // Stroke width and colour are written when a path element opens. Closing it here makes the
      // next line start a new one with the new values; the colour opcodes below do the same.
      EndPathElement();
      return true;
    case 0x0B:
      ReadPoints(1);
      OvalSize = Points[0];
      return true;
    case 0x0C: Skip(4); return true;
    case 0x0D: TextSize = int16_t(ReadWord()); return true;
    case 0x0E:
      FgColor = OldColor(ReadLong());
      EndPathElement();
      return true;
    case 0x0F:
      BkColor = OldColor(ReadLong());
      EndPathElement();
      return true;
    case 0x12: case 0x13: case 0x14: ReadPattern(); return true;
    case 0x1A: case 0x1B: {
      uint8_t rgb[6];
      ReadBytes(rgb, 6);
      (Op == 0x1A ? FgColor : BkColor) = PictRGBColor(rgb);
      EndPathElement();
      return true;
    }
    case 0x1D: case 0x1F: Skip(6); return true;
    case 0x20:
      ReadPoints(2);
      // This may join a path that is already open; the Move then starts a new subpath in it.
      BeginPathElement(false, true);
      Body->Move(Points[0].h, Points[0].v);
      Body->LineTo(Points[1].h, Points[1].v);
      FPen = Points[1];
      return true;
    case 0x21:
      ReadPoints(1);
      // Must run before FPen changes, as a newly opened path starts at the old pen position.
      BeginLineFromPen();
      Body->LineTo(Points[0].h, Points[0].v);
      FPen = Points[0];
      return true;
    case 0x22: {
      ReadPoints(1);
      // The horizontal offset comes first here, unlike in points. Both are signed bytes, and
      // TPictPoint is filled as v, h: from v 10, h 20 the bytes 05 FD lead to v 7, h 25.
      const int8_t dh = int8_t(ReadByte()), dv = int8_t(ReadByte());
      BeginPathElement(false, true);
      Body->Move(Points[0].h, Points[0].v);
      Body->LineRel(dh, dv);
      FPen = {int16_t(Points[0].v + dv), int16_t(Points[0].h + dh)};
      return true;
    }
    case 0x23: {
      const int8_t dh = int8_t(ReadByte()), dv = int8_t(ReadByte());
      BeginLineFromPen();
      Body->LineRel(dh, dv);
      FPen = {int16_t(FPen.v + dv), int16_t(FPen.h + dh)};
      return true;
    }
    case 0x24: case 0x25: case 0x26: case 0x27: case 0x2E: case 0x2F: SkipWordData(); return true;
    case 0x28:
      ReadPoints(1);
      EndPathElement();
      DrawText();
      return true;
    case 0x29: case 0x2A: case 0x2B: {
      const uint8_t d1 = ReadByte();
      const uint8_t d2 = Op == 0x2B ? ReadByte() : 0;
      EndPathElement();
      // A relative text opcode can come before any point has been read, when the vector is still
      // empty.
      if (Points.empty()) Points.resize(1);
      if (Op == 0x29 || Op == 0x2B) Points[0].h = int16_t(Points[0].h + d1);
      if (Op == 0x2A) Points[0].v = int16_t(Points[0].v + d1);
      if (Op == 0x2B) Points[0].v = int16_t(Points[0].v + d2);
      DrawText();
      return true;
    }
    case 0x2C: {
      const uint16_t len = ReadWord();
      Need(len);
      // The end is fixed before parsing, and the seek below goes there however much was used. A
      // name that claims more than the record holds is ignored and FontName stays: with a length
      // of 10, at most 7 characters fit after the number and count.
      const int64_t end = FStream->Position() + len;
      if (len >= 3) {
        ReadWord();  // the old font number
        const uint8_t n = ReadByte();
        if (n <= len - 3) {
          std::string name(n, '\0');
          ReadBytes(name.data(), n);
          FontName = rtl::DecodeCodePage(name, kMacRoman);
        }
      }
      FStream->Seek(end, rtl::soBeginning);
      return true;
    }
    case 0x2D: Skip(10); return true;
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34:
      LastRect = ReadRect();
      EndPathElement();
      DrawRect(verb);
      return true;
    case 0x35: case 0x36: case 0x37: case 0x45: case 0x46: case 0x47: case 0x55: case 0x56: case 0x57:
      Skip(8);
      return true;
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C:
      EndPathElement();
      DrawRect(verb);
      return true;
    case 0x3D: case 0x3E: case 0x3F: case 0x4D: case 0x4E: case 0x4F: case 0x5D: case 0x5E: case 0x5F:
    case 0x7D: case 0x7E: case 0x7F:
      return true;
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44:
      LastRect = ReadRect();
      EndPathElement();
      DrawRoundRect(verb);
      return true;
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C:
      EndPathElement();
      DrawRoundRect(verb);
      return true;
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54:
      LastRect = ReadRect();
      EndPathElement();
      DrawOval(verb);
      return true;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C:
      EndPathElement();
      DrawOval(verb);
      return true;
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x68: case 0x69: case 0x6A: case 0x6B:
    case 0x6C: {
      if (Op < 0x68) LastRect = ReadRect();
      int32_t startAngle = int16_t(ReadWord()), arc = int16_t(ReadWord());
      // Turns a backward arc into the same sector run forward: start 90 with arc -30 becomes start
      // 60 with arc 30.
      if (arc < 0) {
        startAngle += arc;
        arc = -arc;
      }
      EndPathElement();
      DrawArc(verb, startAngle, arc);
      return true;
    }
    case 0x65: case 0x66: case 0x67: Skip(12); return true;
    case 0x6D: case 0x6E: case 0x6F: Skip(4); return true;
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74:
      ReadPolygon();
      // A polygon painted in opaque black becomes the clip for what follows instead of a shape.
      // OldColor maps unlisted colour numbers to this same black, so they lead here too. Opcode
      // 0x79, which repeats the last polygon, draws it in every colour.
      if (FgColor == 0xFF000000u && verb == 1)
        ClipToPolygon();
      else
        DrawPolygon(verb);
      return true;
    case 0x75: case 0x76: case 0x77: SkipRegion(); return true;
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: DrawPolygon(verb); return true;
    case 0x90: EndPathElement(); ReadPixMap(true, true, true, false, false); return true;
    case 0x91: EndPathElement(); ReadPixMap(true, true, true, true, false); return true;
    case 0x98: EndPathElement(); ReadPixMap(true, true, true, false, false); return true;
    case 0x99: EndPathElement(); ReadPixMap(true, true, true, true, false); return true;
    case 0x9A: EndPathElement(); ReadPixMap(false, true, true, false, true); return true;
    case 0x9B: EndPathElement(); ReadPixMap(false, true, true, true, true); return true;
    case 0xA0: Skip(2); return true;
    case 0xA1:
      Skip(2);
      SkipWordData();
      return true;
    case 0xFF: return false;
    default: break;
  }
  if (Op >= 0x80 && Op <= 0x87) {
    SkipRegion();
    return true;
  }
  if (Op >= 0x88 && Op <= 0x8F) return true;
  if ((Op >= 0x92 && Op <= 0x97) || (Op >= 0x9C && Op <= 0x9F) || (Op >= 0xA2 && Op <= 0xAF)) {
    SkipWordData();
    return true;
  }
  if (Op >= 0xB0 && Op <= 0xCF) return true;
  // 0xD0 to 0xFE: a long length and its data.
  SkipLongData();
  return true;
}

// These opcodes have two-byte numbers, and most are only skipped by the length of their range.
// Both header forms take 24 bytes, and either replaces the SourceRect read at the start, which
// Finish uses for the view box.
void TPictImage::PlayReserved(uint16_t Op) {
  if (Op == 0x0C00) {
    const uint16_t version = ReadWord();
    if (version != 0xFFFE) {
      // Only the extended header has resolutions and a source rectangle; the plain version 2
      // header holds the bounds as fixed-point left, top, right, bottom.
      Skip(2);
      int32_t v[4];
      // Keeps the whole part of a 16.16 fixed-point number: 0x00640000 gives 100.
      for (int32_t& c : v) c = int32_t(ReadLong()) >> 16;
      SourceRect = rtl::TRect(v[0], v[1], v[2], v[3]);
      Skip(4);
      return;
    }
    Skip(2 + 4 + 4);
    SourceRect = ReadRect();
    Skip(4);
    return;
  }
  // Has to precede the range tests, which rely on each other's order: 0x02FF carries no data but
  // lies inside the range that skips 4 bytes.
  if (Op == 0x02FF || (Op >= 0x8000 && Op <= 0x80FF)) return;
  if (Op <= 0x01FF) return Skip(2);
  if (Op <= 0x0BFE) return Skip(4);
  if (Op == 0x0BFF) return Skip(22);
  if (Op <= 0x7EFF) return Skip(24);
  if (Op <= 0x7FFF) return Skip(254);
  // 0x8100 to 0xFFFF, QuickTime's compressed pictures among them: a long length and its data.
  SkipLongData();
}

// ---- Lines ----

void TPictImage::BeginPathElement(bool Fill, bool Stroke) {
  // With a path already open, Fill and Stroke have no effect and the caller adds to that path. To
  // get other attributes, call EndPathElement first, as DrawPolygon does.
  if (InPathElement) return;
  Body->s(u"\r\n<path ");
  if (Fill)
    Body->s(u"fill=\"").s(ColorToHTML(FgColor)).s(u"\" ");
  else
    Body->s(u"fill=\"none\" ");
  if (Stroke) {
    Body->s(u"stroke=\"").s(ColorToHTML(FgColor)).s(u"\" ");
    Body->s(u"stroke-width=\"" + rtl::IntToStr(PenSize.v) + u"\" ");
  } else {
    Body->s(u"stroke=\"none\" ");
  }
  Body->s(u"d=\"");
  InPathElement = true;
}

void TPictImage::BeginLineFromPen() {
  // Read before BeginPathElement sets the flag. When a path is already open its current point
  // matches FPen, since the line opcodes move both, and no Move is needed.
  const bool open = InPathElement;
  BeginPathElement(false, true);
  // A line from the pen that opens a new path starts where the pen stands.
  if (!open) Body->Move(FPen.h, FPen.v);
}

void TPictImage::EndPathElement() {
  // Does nothing when no path is open, so callers need not check.
  if (!InPathElement) return;
  Body->s(u"\"/>");
  InPathElement = false;
}

// ---- Shapes ----

void TPictImage::VerbColours(int32_t Verb, uint32_t& Fill, uint32_t& Stroke, float& Width) const {
  Fill = Stroke = 0;
  Width = 0;
  switch (Verb) {
    case 0:
      Stroke = FgColor;
      Width = PenSize.v;
      break;
    case 1: case 2: Fill = FgColor; break;
    case 4: Fill = BkColor; break;
    default: break;
  }
}

void TPictImage::DrawRect(int32_t Verb) {
  // Verb 3 is QuickDraw's invert, which is left undrawn here and in the other shapes.
  if (Verb == 3) return;
  uint32_t fill, stroke;
  float width;
  VerbColours(Verb, fill, stroke, width);
  Body->Rect(LastRect.Left, LastRect.Top, LastRect.Width(), LastRect.Height(), fill, stroke, width, String(), 0, 0,
             String());
}

void TPictImage::DrawRoundRect(int32_t Verb) {
  if (Verb == 3) return;
  uint32_t fill, stroke;
  float width;
  VerbColours(Verb, fill, stroke, width);
  // OvalSize holds the full width and height of the corner ovals, while the radii are half of
  // that: 10 by 16 gives 5 and 8.
  Body->Rect(LastRect.Left, LastRect.Top, LastRect.Width(), LastRect.Height(), fill, stroke, width, String(),
             float(OvalSize.h) / 2, float(OvalSize.v) / 2, String());
}

void TPictImage::DrawOval(int32_t Verb) {
  if (Verb == 3) return;
  uint32_t fill, stroke;
  float width;
  VerbColours(Verb, fill, stroke, width);
  // Centre and radii are halved as floats to keep odd sizes exact: sides at 10 and 31 give centre
  // 20.5 and radius 10.5.
  Body->Ellipse((float(LastRect.Left) + float(LastRect.Right)) / 2, (float(LastRect.Top) + float(LastRect.Bottom)) / 2,
                float(LastRect.Width()) / 2, float(LastRect.Height()) / 2, fill, stroke, width);
}

void TPictImage::DrawArc(int32_t Verb, int32_t Start, int32_t Arc) {
  if (Verb == 3) return;
  uint32_t fill, stroke;
  float width;
  VerbColours(Verb, fill, stroke, width);
  // QuickDraw counts degrees clockwise from 12 o'clock, the path from 3 o'clock.
  THtCustomPath path;
  path.AddArc(LastRect.Left, LastRect.Top, LastRect.Width(), LastRect.Height(), float(Start - 90), float(Arc));
  Body->BeginPath(fill, stroke, PenSize.v, String(), false, String());
  Body->s(path.AsString());
  Body->EndPath();
}

void TPictImage::ReadPolygon() {
  const uint16_t size = ReadWord();
  if (size < 2) throw TEnd();
  // The size includes its own two bytes, and the first two points are the bounding box: 22 gives 5
  // points, a box and three vertices. Bytes left over from the division are skipped below.
  const int32_t n = (size - 2) / 4;
  ReadPoints(n);
  Skip((size - 2) % 4);
  // Kept apart from Points, which later opcodes overwrite, because 0x78 to 0x7C draw the last
  // polygon again.
  Polygon.assign(Points.begin(), Points.begin() + n);
}

void TPictImage::DrawPolygon(int32_t Verb) {
  // The outline runs from the first vertex, after the bounding box; with fewer than two
  // vertices there is no outline.
  if (Verb == 3 || Polygon.size() < 4) return;
  EndPathElement();
  BeginPathElement(Verb != 0, Verb == 0);
  Body->Move(Polygon[2].h, Polygon[2].v);
  for (size_t i = 3; i < Polygon.size(); ++i) Body->LineTo(Polygon[i].h, Polygon[i].v);
  // Filled polygons are closed; a framed one ends at its last vertex, so it closes only if the
  // record repeats the first.
  if (Verb != 0) Body->s(u"z");
  EndPathElement();
}

// ---- Clipping ----

void TPictImage::OpenClipGroup(const String& Id) {
  // The caller closes the previous group first. Groups therefore never nest, and a new clip
  // replaces the old one instead of narrowing it.
  InClipGroup = true;
  Body->s(u"<g clip-path=\"url(#").s(Id).s(u")\">");
}

String TPictImage::AddClipPath(const String& PathData) {
  ++ClipCount;
  const String id = u"cl" + rtl::IntToStr(ClipCount);
  // The definitions wait in Defs until Finish writes them behind the drawing; SVG lets a group
  // refer to an id defined later.
  Defs += u"<clipPath id=\"" + id + u"\"><path d=\"" + PathData + u"\"/></clipPath>";
  return id;
}

void TPictImage::Clip() {
  EndPathElement();
  const uint16_t size = ReadWord();
  // A region has at least its size word and an 8-byte bounding rectangle. Only the rectangle is
  // used, so a region of another shape clips to its bounds.
  if (size < 10) throw TEnd();
  const rtl::TRect r = ReadRect();
  Skip(size - 10);
  // The old group is closed only after the whole region has been read, so a truncated record
  // leaves the previous clip in force.
  if (InClipGroup) Body->s(u"</g>");
  InClipGroup = false;
  const String d = u"M" + Num(r.Left) + u" " + Num(r.Top) + u"L" + Num(r.Right) + u" " + Num(r.Top) + u"L" +
                   Num(r.Right) + u" " + Num(r.Bottom) + u"L" + Num(r.Left) + u" " + Num(r.Bottom) + u"z";
  OpenClipGroup(AddClipPath(d));
}

void TPictImage::ClipToPolygon() {
  EndPathElement();
  // A polygon of fewer than two vertices clips nothing.
  if (Polygon.size() < 4) return;
  if (InClipGroup) Body->s(u"</g>");
  InClipGroup = false;
  String d = u"M" + Num(Polygon[2].h) + u" " + Num(Polygon[2].v);
  for (size_t i = 3; i < Polygon.size(); ++i) d += u"L" + Num(Polygon[i].h) + u" " + Num(Polygon[i].v);
  d += u"z";
  OpenClipGroup(AddClipPath(d));
}

// ---- Text ----

void TPictImage::DrawText() {
  // The position must already be in Points[0]; the record itself holds only a length byte and up
  // to 255 bytes of text.
  const uint8_t n = ReadByte();
  std::string bytes(n, '\0');
  ReadBytes(bytes.data(), n);
  if (Points.empty()) Points.resize(1);
  const String style = u"font-family: '" + CSSStringInAttribute(FontName) + u"';font-size:" +
                       rtl::IntToStr(TextSize) + u"px;fill:" + ColorToHTML(FgColor) + u";";
  Body->Text(Points[0].h, Points[0].v, u"start", rtl::DecodeCodePage(bytes, kMacRoman), style, String(), String());
}

// ---- Patterns ----

void TPictImage::ReadPattern() {
  const uint16_t type = ReadWord();
  // Eight bytes follow the type in either form. Then type 2 has six bytes of colour, and other
  // types are read as a pixel map.
  Skip(8);
  if (type == 2) {
    uint8_t rgb[6];
    ReadBytes(rgb, 6);
    FgColor = PictRGBColor(rgb);
    return;
  }
  ReadPixMap(true, false, false, false, true);
}

// ---- The svg element ----

void TPictImage::Finish() {
  // The order matters: the path has to end before the group around it, and the group before the
  // definitions and the closing tag.
  EndPathElement();
  if (InClipGroup) Body->s(u"</g>");
  InClipGroup = false;
  if (!Defs.empty()) Body->s(u"<defs>").s(Defs).s(u"</defs>");
  Body->s(u"</svg>");
  // The opening tag is written only now, since a header opcode can change SourceRect while the
  // picture plays.
  FHTML->Add(u"<svg fill=\"none\" stroke=\"none\" viewbox=\"")
      .Add(Num(SourceRect.Left))
      .AddChar(u' ')
      .Add(Num(SourceRect.Top))
      .AddChar(u' ')
      .Add(Num(SourceRect.Width()))
      .AddChar(u' ')
      .Add(Num(SourceRect.Height()))
      .AddChar(u'"');
  // With a display width of zero both attributes are left out, and the size is left to the viewer.
  if (DisplayRect.Width() != 0)
    FHTML->Add(u" width=\"").Add(Num(DisplayRect.Width())).Add(u"\" height=\"").Add(Num(DisplayRect.Height())).AddChar(u'"');
  if (!Style.empty()) FHTML->Add(u" style=\"").Add(Style).AddChar(u'"');
  FHTML->AddChar(u'>');
  String body;
  Body->ToString(body);
  FHTML->Add(body);
}

// ---- The converter ----

namespace {

void SkipFileHeader(rtl::TStream& S) {
  const int64_t left = std::max<int64_t>(0, S.Size() - S.Position());
  // Moves on from the current position, so the picture may sit inside a larger stream. With fewer
  // than 512 bytes left it stops at the end.
  S.Seek(std::min<int64_t>(512, left), rtl::soCurrent);
}

}  // namespace

String TPictConverterInt::StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) {
  // The base class then starts reading at the picture's size word, the same place LoadFromFile
  // seeks to.
  SkipFileHeader(AStream);
  return TBaseConverterInt::StreamtoHTML(AStream, APassword);
}

String TPictConverterInt::StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                                       const THtTextCallback& AOnText) {
  SkipFileHeader(AStream);
  return TBaseConverterInt::StreamtoText(AStream, APassword, AOnText);
}

}  // namespace qv
