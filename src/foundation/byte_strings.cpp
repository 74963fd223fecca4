#include "foundation/byte_strings.h"

#include <cstring>

#include "foundation/foundation_unit.h"

namespace qv {

void THString::ANSIBytestoString(const TBytes& Source, String& Res, int32_t AFirst, int32_t ALength) {
  // Offsets may come from files: clip the range to the array instead of reading past it.
  const int64_t size = int64_t(Source.size());
  int64_t first = AFirst < 0 ? 0 : AFirst;
  if (first > size) first = size;
  int64_t len = ALength < 0 ? size - first : ALength;
  if (len > size - first) len = size - first;
  Res.resize(size_t(len));
  const uint8_t* s = Source.data() + first;
  for (int64_t i = 0; i < len; ++i) Res[size_t(i)] = Char(s[i]);
}

String THString::ANSIBytestoString(const TBytes& Source, int32_t AFirst, int32_t ALength) {
  String res;
  ANSIBytestoString(Source, res, AFirst, ALength);
  return res;
}

TBytes THString::StringtoANSIBytes(StringView Source) {
  TBytes out(Source.size());
  for (size_t i = 0; i < Source.size(); ++i) out[i] = uint8_t(Source[i]);
  return out;
}

TBytes StringToUTF8Bytes(StringView S) {
  if (S.empty()) return {};
  const TFoundationTables& t = FoundationTables();
  // Three bytes per unit at most, plus one: the 32-bit store of the last unit may write a
  // byte beyond its own.
  TBytes out(S.size() * 3 + 1);
  uint8_t* o = out.data();
  size_t pos = 0;
  uint32_t high = 0;
  for (Char c : S) {
    uint32_t code = t.UTF8Codes[c];
    std::memcpy(o + pos, &code, 4);
    pos += t.UTF8CodeLengths[c];
    high |= c;
  }
  // Every surrogate has all bits of D8 in its high byte; when the OR of the high bytes
  // does not, S holds none and the table result is exact.
  if (((high >> 8) & 0xD8) == 0xD8) {
    RawByteString u = rtl::UTF16ToUTF8(S);
    return TBytes(u.begin(), u.end());
  }
  out.resize(pos);
  return out;
}

}  // namespace qv
