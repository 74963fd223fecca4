#include "office/office_conversions.h"

#include <algorithm>
#include <cmath>

#include "rtl/codepage.h"
#include "rtl/numbers.h"

namespace qv {

int32_t TwipstoPixels(int32_t Twips) { return int32_t(rtl::Round(double(Twips) / 15.0)); }

int32_t EMUtoPixels(int32_t EMU) { return int32_t(rtl::Round(double(EMU) / 9525.0)); }

float EMUtoPixelsF(float EMU) { return EMU / 9525.0f; }

namespace {

String Decode(const uint8_t* Data, size_t Len, int32_t CodePage) {
  if (Len == 0) return String();
  const uint32_t cp = CodePage == 0 ? rtl::DefaultSystemCodePage : uint32_t(CodePage);
  return rtl::DecodeCodePage(Data, Len, cp);
}

}  // namespace

String ReadStreamString(rtl::TStream& Stream, int32_t Count, int32_t CodePage) {
  if (Count <= 0) return String();
  const int64_t left = std::max<int64_t>(Stream.Size() - Stream.Position(), 0);
  TBytes buf(size_t(std::min<int64_t>(Count, left)));
  const int64_t got = buf.empty() ? 0 : std::max<int64_t>(Stream.Read(buf.data(), int64_t(buf.size())), 0);
  buf.resize(size_t(got));
  return Decode(buf.data(), buf.size(), CodePage);
}

String ASCIIBytestoString(const TBytes& Bytes, int32_t Start, int32_t Count) {
  String s;
  if (Start < 0 || Count <= 0 || size_t(Start) >= Bytes.size()) return s;
  const size_t end = std::min(Bytes.size(), size_t(Start) + size_t(Count));
  s.reserve(end - size_t(Start));
  for (size_t i = size_t(Start); i < end; ++i) s.push_back(Bytes[i] < 0x80 ? char16_t(Bytes[i]) : u'?');
  return s;
}

String BytestoString(const TBytes& Bytes, int32_t CodePage, int32_t Start, int32_t Count) {
  if (Start < 0 || size_t(Start) >= Bytes.size()) return String();
  const size_t avail = Bytes.size() - size_t(Start);
  const size_t n = Count < 0 ? avail : std::min(avail, size_t(Count));
  return Decode(Bytes.data() + Start, n, CodePage);
}

String PageSizeCSS(float Width, float Height) {
  static const struct {
    const char16_t* Name;
    int W, H;
  } kPapers[] = {{u"A5", 148, 210},     {u"A4", 210, 297},     {u"A3", 297, 420},    {u"A2", 420, 594},
                 {u"B5", 176, 250},     {u"B4", 250, 353},     {u"letter", 216, 279}, {u"legal", 216, 356},
                 {u"ledger", 279, 432}, {u"9x11", 229, 279},   {u"10x11", 254, 279}, {u"folio", 216, 330},
                 {u"executive", 184, 267}};
  auto px = [](int mm) { return double(rtl::Round(double(mm) / 25.4 * 96.0)); };
  auto near = [](double a, double b) { return std::fabs(a - b) <= 2.0; };
  for (const auto& p : kPapers) {
    const double w = px(p.W), h = px(p.H);
    if (near(Width, w) && near(Height, h)) return String(p.Name) + u" portrait";
    if (near(Width, h) && near(Height, w)) return String(p.Name) + u" landscape";
  }
  return rtl::IntToStr(rtl::Round(double(Width))) + u"px " + rtl::IntToStr(rtl::Round(double(Height))) + u"px";
}

uint32_t RGBtoColor(uint8_t R, uint8_t G, uint8_t B) { return uint32_t(R) << 16 | uint32_t(G) << 8 | B; }

uint8_t BlendByte(uint8_t A, uint8_t B, float Factor) {
  const float v = float(A) * Factor + float(B) * (1.0f - Factor);
  const int64_t r = rtl::Round(double(v));
  return uint8_t(std::clamp<int64_t>(r, 0, 255));
}

uint32_t BlendColors(uint32_t Color1, uint32_t Color2, float Factor) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k)
    out |= uint32_t(BlendByte(uint8_t(Color1 >> (8 * k)), uint8_t(Color2 >> (8 * k)), Factor)) << (8 * k);
  return out;
}

}  // namespace qv
