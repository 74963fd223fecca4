// The metafile canvas: the EMF header of a scene, and the records of texts (a font created once
// per font key, selected for every text), saved states and world transforms, laid out as the
// EMF format defines them so that this player and other readers play them back.
#include "office/metafile/metafile_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "canvas/drawing_tools.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr uint32_t EMR_EOF = 14, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_MODIFYWORLDTRANSFORM = 36,
                   EMR_SELECTOBJECT = 37, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84;

uint32_t FloatBits(float V) {
  if (!std::isfinite(V)) V = 0;
  uint32_t u;
  std::memcpy(&u, &V, 4);
  return u;
}

}  // namespace

THtCanvas* THtEMFImageCanvasClass::Create() const { return new THtEMFImageCanvas(); }

const THtCanvasClass* THtEMFImageCanvas::ClassRef() {
  static const THtEMFImageCanvasClass C;
  return &C;
}

int32_t THtEMFImageCanvas::Scale10(float V) { return MetafileRound(double(V) * 10.0); }

void THtEMFImageCanvas::WriteDWord(uint32_t V) {
  for (int i = 0; i < 4; ++i) Stream.push_back(uint8_t(V >> (8 * i)));
}

void THtEMFImageCanvas::BeginRecord(uint32_t Type, uint32_t Size) {
  WriteDWord(Type);
  WriteDWord(Size);
  ++Header.nRecords;
}

void THtEMFImageCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  const TRect& V = AScene.ViewPort;
  Header = THtEMFImage::CreateNew(Scale10(float(V.Right - V.Left)), Scale10(float(V.Bottom - V.Top)));
  Header.nRecords = 1;  // the header itself
  Stream.clear();
  Fonts.clear();
  FontCounter = 1;
  Bytes.clear();
}

void THtEMFImageCanvas::EndScene() {
  THtCanvas::EndScene();
  Fonts.clear();
  // The end record: no palette entries, the palette's offset, the record's size.
  BeginRecord(EMR_EOF, 20);
  WriteDWord(0);
  WriteDWord(16);
  WriteDWord(20);
  Header.nBytes = uint32_t(sizeof(TEMFHEADER) + Stream.size());
  Header.nHandles = uint16_t(std::clamp<uint32_t>(FontCounter, 10, 0xFFFF));
  Bytes.resize(sizeof(TEMFHEADER));
  std::memcpy(Bytes.data(), &Header, sizeof(TEMFHEADER));
  Bytes.insert(Bytes.end(), Stream.begin(), Stream.end());
}

void THtEMFImageCanvas::SaveState() {
  THtCanvas::SaveState();
  BeginRecord(EMR_SAVEDC, 8);
}

void THtEMFImageCanvas::RestoreState() {
  THtCanvas::RestoreState();
  // The state saved last: a relative level of -1.
  BeginRecord(EMR_RESTOREDC, 12);
  WriteDWord(uint32_t(-1));
}

void THtEMFImageCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  THtCanvas::MatrixTransform(M, Add);
  BeginRecord(EMR_MODIFYWORLDTRANSFORM, 36);
  // The records are in tenths of a pixel: the offsets are scaled with them.
  WriteDWord(FloatBits(M.a11()));
  WriteDWord(FloatBits(M.a12()));
  WriteDWord(FloatBits(M.a21()));
  WriteDWord(FloatBits(M.a22()));
  WriteDWord(FloatBits(M.a31() * 10));
  WriteDWord(FloatBits(M.a32() * 10));
  WriteDWord(Add ? 2 : 4);  // left multiply, or set
}

void THtEMFImageCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle&,
                                   int32_t AFirstChar, int32_t ALength) {
  if (!Font) return;
  const int64_t First = std::clamp<int64_t>(int64_t(AFirstChar) - 1, 0, int64_t(s.size()));
  const int64_t Len = ALength < 0 ? int64_t(s.size()) - First : std::min<int64_t>(ALength, int64_t(s.size()) - First);
  const String Text = s.substr(size_t(First), size_t(std::max<int64_t>(Len, 0)));
  auto it = Fonts.find(Font->FontKey());
  if (it == Fonts.end()) {
    // The font: its handle, a LOGFONTW with the height, weight, style flags and face name,
    // then the full name and the rest of the extended logical font, zero.
    const uint32_t Handle = FontCounter < 0xFFFF ? FontCounter++ : FontCounter - 1;
    BeginRecord(EMR_EXTCREATEFONTINDIRECTW, 8 + 4 + 320);
    WriteDWord(Handle);
    WriteDWord(uint32_t(Scale10(Font->Height())));
    WriteDWord(0);  // width
    WriteDWord(0);  // escapement
    WriteDWord(0);  // orientation
    const THtFontStyles St = Font->Style();
    WriteDWord(St.Contains(hfsBold) ? 700 : 0);
    Stream.push_back(St.Contains(hfsItalic) ? 1 : 0);
    Stream.push_back(St.Contains(hfsUnderline) ? 1 : 0);
    Stream.push_back(St.Contains(hfsStrikeOut) ? 1 : 0);
    for (int i = 0; i < 5; ++i) Stream.push_back(0);  // character set, precisions, quality, pitch
    auto name = [this](const String& N, size_t Chars) {
      for (size_t i = 0; i < Chars; ++i) {
        const Char c = i + 1 < Chars && i < N.size() ? N[i] : 0;  // NUL-terminated within the field
        Stream.push_back(uint8_t(c));
        Stream.push_back(uint8_t(c >> 8));
      }
    };
    name(Font->Family(), 32);
    name(Font->Family(), 64);
    Stream.resize(Stream.size() + (320 - 92 - 128), 0);
    it = Fonts.emplace(Font->FontKey(), Handle).first;
  }
  BeginRecord(EMR_SELECTOBJECT, 12);
  WriteDWord(it->second);
  // The text: bounds, graphics mode, scales, then the text block with the string after it.
  const uint32_t Chars = uint32_t(std::min<size_t>(Text.size(), 0x3FFFFFF0));
  const uint32_t Size = 76 + ((Chars * 2 + 3) & ~3u);
  BeginRecord(EMR_EXTTEXTOUTW, Size);
  for (int i = 0; i < 4; ++i) WriteDWord(0);  // bounds
  WriteDWord(2);                              // advanced graphics mode
  WriteDWord(0), WriteDWord(0);               // scales
  WriteDWord(uint32_t(Scale10(R.Left)));
  WriteDWord(uint32_t(Scale10(R.Top)));
  WriteDWord(Chars);
  WriteDWord(76);     // the string's offset
  WriteDWord(0x100);  // options
  for (int i = 0; i < 4; ++i) WriteDWord(0);  // rectangle
  WriteDWord(0);                              // no spacing array
  for (uint32_t i = 0; i < Chars; ++i) {
    Stream.push_back(uint8_t(Text[i]));
    Stream.push_back(uint8_t(Text[i] >> 8));
  }
  if (Chars & 1) Stream.push_back(0), Stream.push_back(0);
}

}  // namespace qv
