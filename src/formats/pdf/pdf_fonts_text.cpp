// The text decoding of PDF fonts: string bytes through a code map, or as raw codes, into the
// glyph buffer of a show operator.
#include <algorithm>
#include <climits>

#include "formats/pdf/pdf_fonts.h"

namespace qv {

namespace {

// Every new line starts with this many slots, and Reserve at least doubles the buffers once they
// are outgrown.
constexpr int32_t kInitialChars = 32;

// The length of the code that starts with byte B: that of the first code space range whose
// first bytes take it in, else CodeLength.
int32_t CodeLengthAt(const std::vector<TPDFCodeSpace>& Spaces, uint8_t B, int32_t CodeLength) {
  for (const TPDFCodeSpace& S : Spaces) {
    const int32_t Shift = 8 * (S.Bytes - 1);
    // The shift brings down the leading byte of each bound: a two-byte range 0x8140 to 0x9FFC
    // takes in first bytes 0x81 to 0x9F. Later bytes are not tested, so where ranges overlap here
    // their order decides.
    if (uint32_t(B) >= ((S.Low >> Shift) & 0xFF) && uint32_t(B) <= ((S.High >> Shift) & 0xFF)) return S.Bytes;
  }
  return CodeLength;
}

}  // namespace

TPDFLine::TPDFLine() {
  Chars.resize(kInitialChars);
  Codes.resize(kInitialChars);
  // There is one more adjustment than characters, because the decoders clear the slot after each
  // character they add.
  Adjustments.assign(kInitialChars + 1, 0);
}

void TPDFLine::Reserve(int32_t More) {
  // Codes and characters are counted apart, as one code can give several characters, so room is
  // measured from the larger count.
  const size_t Need = size_t(std::max(CharCount, CodeCount)) + size_t(std::max(More, 0));
  if (Need <= Chars.size() && Need <= Codes.size()) return;
  const size_t Cap = std::max(Need, Chars.size() * 2);
  Chars.resize(Cap);
  Codes.resize(Cap);
  Adjustments.resize(Cap + 1, 0);
}

bool TPDFCMap::MixedCodeSpaces() const {
  // An empty list gives false without front() being called.
  for (const TPDFCodeSpace& S : CodeSpaces)
    if (S.Bytes != CodeSpaces.front().Bytes) return true;
  return false;
}

void TPDFCMap::DecodeToLine(const TBytes& Bytes, TPDFLine& Line, int32_t CodeLength, bool Ligatures) const {
  DecodeMapToLine(*this, MixedCodeSpaces() ? &CodeSpaces : nullptr, Bytes, Line, CodeLength, Ligatures);
}

void TPDFCMap::DecodeMapToLine(const THtCMap& Map, const std::vector<TPDFCodeSpace>* Spaces, const TBytes& Bytes,
                               TPDFLine& Line, int32_t CodeLength, bool Ligatures) {
  // Any length other than two or more counts as one byte, and one-byte text ignores the code
  // spaces.
  CodeLength = CodeLength >= 2 ? 2 : 1;
  if (CodeLength == 1) Spaces = nullptr;
  const int32_t First = Line.CharCount;
  Line.Reserve(int32_t(std::min<size_t>(Bytes.size() / size_t(CodeLength) * 2 + 2, size_t(INT32_MAX / 4))));
  const size_t N = Bytes.size();
  size_t I = 0;
  while (I < N) {
    int32_t Len = Spaces ? CodeLengthAt(*Spaces, Bytes[I], CodeLength) : CodeLength;
    // A code cut off by the end of the string is made from the bytes that are left: three bytes of
    // two-byte codes give one full code and a last one-byte code.
    Len = int32_t(std::min<size_t>(size_t(Len), N - I));
    uint32_t Code = 0;
    for (int32_t K = 0; K < Len; ++K) Code = (Code << 8) | Bytes[I + size_t(K)];
    I += size_t(Len);
    // Every code may add two characters, or a whole ligature; room is made as needed.
    Line.Reserve(2);
    Line.AppendCode(uint16_t(Code));
    const THtCMapRec* R = Map.Find(Code);
    if (!R) {
      // A code without a record stands for itself plus CIDShift, wrapped to 16 bits.
      Line.AppendChar(char16_t(uint16_t(Code + uint32_t(Map.CIDShift))));
    } else if (Ligatures && !R->Ligature.empty()) {
      Line.Reserve(int32_t(R->Ligature.size()));
      for (char16_t C : R->Ligature) Line.AppendChar(C);
    } else {
      // The place in the record's range is kept: code 0x25 with CStart 0x20 and CBase 0x41 gives
      // 0x46.
      const uint32_t V = Code - R->CStart + R->CBase;
      if (V > 0xFFFF && V <= 0x10FFFF) {
        // Values past 16 bits become a surrogate pair: 0x1F600 gives 0xD83D and 0xDE00.
        Line.AppendChar(char16_t(0xD800 + (((V - 0x10000) >> 10) & 0x3FF)));
        Line.AppendChar(char16_t(0xDC00 + (V & 0x3FF)));
      } else {
        Line.AppendChar(char16_t(V));
      }
    }
  }
  // Reserve zeroes only slots it adds, so those of the new characters are cleared here. The fill
  // starts at First + 1 and leaves the adjustments of earlier text alone.
  std::fill(Line.Adjustments.begin() + First + 1, Line.Adjustments.begin() + Line.CharCount + 1, 0);
}

void TPDFFont::DecodeText(const TBytes& Bytes, TPDFLine& Line) const {
  // The encoding decides where codes end; a ToUnicode map only gives their characters.
  const auto* OwnEncoding = dynamic_cast<const TPDFCMap*>(EncodingMap);
  const std::vector<TPDFCodeSpace>* Spaces = nullptr;
  if (OwnEncoding && OwnEncoding->MixedCodeSpaces())
    Spaces = &OwnEncoding->CodeSpaces;
  else if (ToUnicodeMap && ToUnicodeMap->MixedCodeSpaces())
    Spaces = &ToUnicodeMap->CodeSpaces;
  switch (ConversionMethod) {
    case ptmEncoding:
      if (EncodingMap) {
        // Ligatures are expanded only through a ToUnicode map, hence false here.
        TPDFCMap::DecodeMapToLine(*EncodingMap, Spaces, Bytes, Line, CodeLength, false);
        return;
      }
      if (BaseEncoding == pbeUnicode && ToUnicodeMap) {
        TPDFCMap::DecodeMapToLine(*ToUnicodeMap, Spaces, Bytes, Line, CodeLength, true);
        return;
      }
      break;
    case ptmUnicode:
      if (ToUnicodeMap) {
        TPDFCMap::DecodeMapToLine(*ToUnicodeMap, Spaces, Bytes, Line, CodeLength, true);
        return;
      }
      break;
    case ptmCID:
      break;
  }
  // Raw codes are used for ptmCID and whenever the wanted map is absent. Unlike the mapped path,
  // an odd last byte of two-byte text is dropped: five bytes give two codes.
  const size_t Len = CodeLength >= 2 ? 2 : 1;
  const size_t Count = Bytes.size() / Len;
  const int32_t First = Line.CharCount;
  Line.Reserve(int32_t(std::min<size_t>(Count, size_t(INT32_MAX / 4))));
  for (size_t I = 0; I < Count; ++I) {
    uint32_t Code = Len == 2 ? (uint32_t(Bytes[2 * I]) << 8) | Bytes[2 * I + 1] : Bytes[I];
    // The shifted value is stored as both code and character, while DecodeMapToLine stores the
    // code unshifted.
    const uint16_t C = uint16_t(Code + uint32_t(CodeOffset));
    Line.AppendCode(C);
    Line.AppendChar(char16_t(C));
  }
  std::fill(Line.Adjustments.begin() + First + 1, Line.Adjustments.begin() + Line.CharCount + 1, 0);
}

}  // namespace qv
