#include "foundation/text_files.h"

#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/stream.h"

namespace qv {

namespace {

RawByteString ReadWholeFile(const String& FileName) {
  const TBytes b = rtl::ReadAllBytes(FileName);
  return RawByteString(b.begin(), b.end());
}

String UTF16FromBytes(const uint8_t* p, size_t len, bool bigEndian) {
  String s(len / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t a = p[2 * i], b = p[2 * i + 1];
    s[i] = bigEndian ? Char((a << 8) | b) : Char((b << 8) | a);
  }
  return s;
}

void WriteWholeFile(const String& FileName, const void* data, size_t len) {
  TFileStream f(FileName, rtl::fmCreate);
  if (len) f.WriteBuffer(data, int64_t(len));
}

}  // namespace

String LoadStringFromFile(const String& FileName) {
  RawByteString data = ReadWholeFile(FileName);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  const size_t n = data.size();
  if (n >= 2) {
    if (p[0] == 0xFF && p[1] == 0xFE) return UTF16FromBytes(p + 2, n - 2, false);
    if (p[0] == 0xFE && p[1] == 0xFF) return UTF16FromBytes(p + 2, n - 2, true);
    if (p[1] == 0x00) return UTF16FromBytes(p, n, false);
    // Only a complete mark means UTF-8: "EF BB" followed by anything else is 8-bit text.
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return rtl::UTF8ToUTF16(p + 3, n - 3);
  }
  return rtl::DecodeCodePage(p, n, rtl::CP_ACP);
}

RawByteString LoadBytesFromFile(const String& FileName) { return ReadWholeFile(FileName); }

void SaveStringToFileUnicode(StringView S, const String& FileName) {
  RawByteString bytes;
  bytes.resize(2 + 2 * S.size());
  bytes[0] = char(0xFF);
  bytes[1] = char(0xFE);
  for (size_t i = 0; i < S.size(); ++i) {
    bytes[2 + 2 * i] = char(S[i] & 0xFF);
    bytes[3 + 2 * i] = char(S[i] >> 8);
  }
  WriteWholeFile(FileName, bytes.data(), bytes.size());
}

void SaveAnsiStringToFile(const RawByteString& S, const String& FileName) { WriteWholeFile(FileName, S.data(), S.size()); }

void SaveRawStringToFile(const RawByteString& S, const String& FileName) { WriteWholeFile(FileName, S.data(), S.size()); }

}  // namespace qv
