// The metafile player's document: reading the headers, telling placeable WMF, WMF and EMF
// apart, playing and wrapping the body in the root svg element.
#include "office/metafile/metafile_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "markup/attributes.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

// --- record reader ---

uint8_t TMetafileRecord::ReadU8() {
  if (FPos >= FSize) return 0;
  return FData[FPos++];
}

// A value cut off by the end of the record is dropped whole: with one byte left the result is 0,
// not that byte, and the position moves to the end. Bytes 34 12 read as 0x1234.
uint16_t TMetafileRecord::ReadU16() {
  if (FSize - FPos < 2) {
    FPos = FSize;
    return 0;
  }
  const uint16_t v = uint16_t(FData[FPos] | FData[FPos + 1] << 8);
  FPos += 2;
  return v;
}

uint32_t TMetafileRecord::ReadU32() {
  if (FSize - FPos < 4) {
    FPos = FSize;
    return 0;
  }
  // Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or more shifted
  // by 24 as an int would run into the sign bit.
  const uint8_t* p = FData + FPos;
  FPos += 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The four bytes are taken as the bits of a float, so NaN and infinities in the record come
// through unchanged.
float TMetafileRecord::ReadFloat() {
  const uint32_t u = ReadU32();
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// A negative count gives an empty array, and one beyond the record is cut to what is left.
TBytes TMetafileRecord::ReadBytes(int64_t ACount) {
  const int64_t n = std::clamp<int64_t>(ACount, 0, Left());
  TBytes b(FData + FPos, FData + FPos + n);
  FPos += n;
  return b;
}

int32_t MetafileRound(double V) {
  if (!std::isfinite(V)) return V > 0 ? std::numeric_limits<int32_t>::max()
                                      : V < 0 ? std::numeric_limits<int32_t>::min() : 0;
  // The clamp has to come before the cast, since converting a double outside the int32_t range is
  // undefined: 1e12 becomes 2147483647.
  V = std::clamp(V, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
  return int32_t(rtl::Round(V));
}

// --- headers ---

namespace {

// The stream's plain read: what is not there stays zero.
void ReadPlain(rtl::TStream& S, void* Buffer, int64_t Count) {
  std::memset(Buffer, 0, size_t(Count));
  int64_t got = 0;
  // One Read may return less than was asked for, so it is repeated until the count is reached or
  // nothing more comes.
  while (got < Count) {
    const int64_t n = S.Read(static_cast<uint8_t*>(Buffer) + got, Count - got);
    if (n <= 0) break;
    got += n;
  }
}

}  // namespace

THtEMFImage::THtEMFImage(rtl::TStream& AStream) : Stream(&AStream) {
  SkipGraphics = false;
  int64_t P = AStream.Position();
  ReadPlain(AStream, &Header, sizeof(Header));
  const uint8_t* first = reinterpret_cast<const uint8_t*>(&Header);
  // Bytes 4 and 5 are the version in a WMF header but the low half of nSize in an EMF header, 108
  // for the plain one, so 0x0300 tells the two apart.
  uint16_t at4;
  std::memcpy(&at4, first + 4, 2);
  if (first[0] == 0xD7) {
    // Placeable: the key's first byte alone decides.
    struct {
      uint32_t Key;
      uint16_t HWmf;
      int16_t Box[4];
      uint16_t Inch;
      uint32_t Reserved;
      uint16_t Checksum;
    } __attribute__((packed)) ph;
    static_assert(sizeof(ph) == 22);
    AStream.SetPosition(P);
    ReadPlain(AStream, &ph, sizeof(ph));
    // A header without units per inch is taken at the common 1440.
    const long double inch = ph.Inch == 0 ? 1440.0L : (long double)ph.Inch;
    // Converts metafile units to pixels at 96 an inch: with 1440 units an inch, 3000 becomes 3000
    // * 1440 / (1440 * 15) = 200.
    auto px = [&](int16_t c) { return int32_t(rtl::Round((long double)c * 1440.0L / (inch * 15.0L))); };
    Bounds = TRect(px(ph.Box[0]), px(ph.Box[1]), px(ph.Box[2]), px(ph.Box[3]));
    ReadPlain(AStream, &WMFHeader, sizeof(WMFHeader));
    // P now stands at the WMF header proper, from which the seek and EndPos below are counted for
    // both kinds of WMF.
    P += 22;
    IsWMF = true;
    // Header was filled with WMF bytes by the first read. Zeroed, its bounds are empty and AsSVG
    // takes the view box from the window extent instead.
    Header = TEMFHEADER{};
  } else if (first[0] == 1 && at4 == 0x0300) {
    AStream.SetPosition(P);
    ReadPlain(AStream, &WMFHeader, sizeof(WMFHeader));
    IsWMF = true;
    Header = TEMFHEADER{};
  }
  AStream.SetPosition(P);
  if (IsWMF) {
    // Both WMF sizes count 16-bit words: a header size of 9 skips 18 bytes.
    AStream.Seek(int64_t(WMFHeader.mtHeaderSize) * 2, rtl::soCurrent);
    EndPos = P + int64_t(WMFHeader.mtSize) * 2;
  } else {
    AStream.Seek(int64_t(Header.nSize), rtl::soCurrent);
    EndPos = P + int64_t(Header.nBytes);
    Bounds = TRect(Header.rclBounds[0], Header.rclBounds[1], Header.rclBounds[2], Header.rclBounds[3]);
  }
}

THtEMFImage::~THtEMFImage() = default;

TEMFHEADER THtEMFImage::CreateNew(int32_t Width, int32_t Height) {
  TEMFHEADER H{};
  H.iType = 1;  // EMR_HEADER
  H.nSize = sizeof(TEMFHEADER);
  H.rclBounds[2] = Width;
  H.rclBounds[3] = Height;
  // The frame is in hundredths of a millimetre: a width of 960 gives 960 * 2540 / 96 = 25400.
  H.rclFrame[2] = MetafileRound(double(Width) * 2540.0 / 96.0);
  H.rclFrame[3] = MetafileRound(double(Height) * 2540.0 / 96.0);
  H.dSignature = 0x464D4520;
  H.nVersion = 0x00010000;
  H.nHandles = 10;
  // A reference device of 96 pixels an inch, so that readers relate the frame to the bounds.
  H.szlDevice[0] = 1920, H.szlDevice[1] = 1080;
  H.szlMillimeters[0] = 508, H.szlMillimeters[1] = 286;
  // 1080 pixels at 96 an inch are 285.75 mm, which the millimetre field can only hold as 286.
  H.szlMicrometers[0] = 508000, H.szlMicrometers[1] = 285750;
  return H;
}

int32_t THtEMFImage::MaxObjects() const {
  return int32_t(IsWMF ? WMFHeader.mtNoObjects : Header.nHandles) + kObjectTableMargin;
}

// The pointer is borrowed from the stream's memory or FOwned, and the stream position is unchanged
// on return. An empty range gives a valid pointer with size 0.
const uint8_t* THtEMFImage::RecordBytes(int64_t AEndPos, int64_t& ASize) {
  const int64_t at = Stream->Position();
  ASize = std::max<int64_t>(AEndPos - at, 0);
  static const uint8_t kNone = 0;
  if (ASize == 0) return &kNone;
  const uint8_t* memory = nullptr;
  if (auto* m = dynamic_cast<rtl::TMemoryStream*>(Stream)) memory = m->Memory();
  else if (auto* p = dynamic_cast<rtl::TPointerStream*>(Stream)) memory = p->Memory();
  // Nothing here checks AEndPos against the stream's size; AsSVG refuses a larger EndPos before
  // playing.
  if (memory) return memory + at;
  FOwned.assign(size_t(ASize), 0);
  ReadPlain(*Stream, FOwned.data(), ASize);
  Stream->SetPosition(at);
  return FOwned.data();
}

// --- the document ---

String THtEMFImage::AsSVG(const TRect& R, const String& Style) {
  String Result;
  if (EndPos > Stream->Size()) return Result;
  try {
    State = TEMFState();
    State.ClipRect = TRect(0, 0, 2147483647, 2147483647);
    State.FontHeight = 16.0f;
    State.WorldTransform.Reset();
    State.TextAlignV = 1;
    PlusTransform.Reset();
    InPath = false;
    PossibleMask = TEMFPossibleMask();
    SavedStates.clear();
    FIgnoredSaves = 0;
    Body = std::make_unique<TFastString>(4096);
    if (IsWMF) PlayWMF(EndPos);
    else PlayEMF(EndPos);
    FlushPath(true, true);

    // The view box is the header's bounds, else the window extent, else Bounds. A placeable WMF
    // with bounds of 200 by 100 and a window extent of 2000 by 1000 is thus shown at a tenth of
    // its units.
    TRect V(Header.rclBounds[0], Header.rclBounds[1], Header.rclBounds[2], Header.rclBounds[3]);
    if (V.Right <= V.Left) V = TRect(0, 0, State.WindowExt.X, State.WindowExt.Y);
    if (R.Right != R.Left) Bounds = R;
    if (V.Right == V.Left || V.Bottom == V.Top) V = Bounds;
    if (Bounds.Right == Bounds.Left && Bounds.Bottom == Bounds.Top) Bounds = V;
    String defs = Defs.empty() ? String() : u"<defs>" + Defs + u"</defs>";

    auto num = [](int64_t v) { return rtl::IntToStr(v); };
    // The difference is taken in 64 bits so that extreme bounds cannot overflow, and made positive
    // because a window extent may be negative.
    auto span = [](int32_t a, int32_t b) { return std::abs(int64_t(b) - int64_t(a)); };
    String root = u"<svg xmlns=\"http://www.w3.org/2000/svg\"";
    if (Style.find(u"width:") == String::npos)
      root += u" width=\"" + num(span(Bounds.Left, Bounds.Right)) + u"\" height=\"" +
              num(span(Bounds.Top, Bounds.Bottom)) + u"\"";
    root += u" viewbox=\"" + num(V.Left) + u" " + num(V.Top) + u" " + num(span(V.Left, V.Right)) + u" " +
            num(span(V.Top, V.Bottom)) + u"\" style=\"" + EscapeAttributeValue(Style) + u"\">";
    Result = root + defs + Body->AsString() + u"</svg>";
  } catch (const std::bad_alloc&) {
    Result.clear();
    Body.reset();
    Path.reset();
    // Memory that runs out inside a nested picture ends the picture holding it, which would
    // otherwise show without it.
    if (NestDepth > 0) throw;
  } catch (const std::exception&) {
    // A picture that fails midway gives nothing rather than the part already written.
    Result.clear();
  }
  Body.reset();
  Path.reset();
  return Result;
}

String THtEMFImage::MetafiletoSVG(const TBytes& Bytes, const TRect& R, const String& Style, bool SkipGraphics) {
  rtl::TPointerStream S(Bytes.data(), int64_t(Bytes.size()));
  THtEMFImage Image(S);
  // Set after construction, because the constructor resets it to false.
  Image.SkipGraphics = SkipGraphics;
  return Image.AsSVG(R, Style);
}

}  // namespace qv
