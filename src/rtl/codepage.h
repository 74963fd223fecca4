// Conversion between UTF-16 text and 8-bit code pages, byte-order marks, and TEncoding,
// the runtime's encoding objects. The default 8-bit code page is fixed to Windows-1252 as
// the WHATWG Encoding Standard defines it, so results never depend on the machine.
#pragma once

#include <cstdint>
#include <memory>

#include "rtl/strings.h"

namespace rtl {

inline constexpr uint32_t CP_ACP = 0;  // the default 8-bit code page
inline constexpr uint32_t CP_WINDOWS1252 = 1252;
inline constexpr uint32_t CP_UTF16LE = 1200;
inline constexpr uint32_t CP_UTF16BE = 1201;
inline constexpr uint32_t CP_UTF8 = 65001;
inline constexpr uint32_t DefaultSystemCodePage = CP_WINDOWS1252;

// True when code page cp can be decoded and encoded.
bool IsCodePageSupported(uint32_t cp);
// Decodes bytes of code page cp (CP_ACP = 1252). Bytes that are invalid in the code page
// become U+FFFD. Raises EEncodingError for an unsupported code page.
String DecodeCodePage(const uint8_t* data, size_t len, uint32_t cp);
String DecodeCodePage(std::string_view bytes, uint32_t cp);
// Encodes into code page cp; characters the code page lacks become replacement.
RawByteString EncodeCodePage(StringView s, uint32_t cp, char replacement = '?');
// Short forms for the default code page.
String AnsiToString(std::string_view bytes);
RawByteString StringToAnsi(StringView s);
// The code page for a charset name as documents write it ("windows-1252", "iso-8859-1",
// "shift_jis", "utf-8", "koi8-r", "gb2312", "big5" ...), 0 when unknown.
uint32_t CodePageFromCharsetName(StringView name);

enum TBOMKind : uint8_t { bomNone, bomUTF8, bomUTF16LE, bomUTF16BE, bomUTF32LE, bomUTF32BE };
// Detects a byte-order mark (all of its bytes must be present); bomLength gets its size.
TBOMKind DetectBOM(const uint8_t* data, size_t len, size_t& bomLength);

// The runtime's encoding object. The class instances returned by the static accessors live
// for the whole process; GetEncoding returns a new object owned by the caller.
class TEncoding {
 public:
  virtual ~TEncoding() = default;
  virtual uint32_t CodePage() const = 0;
  virtual String GetString(const uint8_t* data, size_t len) const = 0;
  virtual TBytes GetBytes(StringView s) const = 0;
  virtual TBytes GetPreamble() const { return {}; }
  String GetString(const TBytes& b) const { return GetString(b.data(), b.size()); }
  String EncodingName() const;

  static const TEncoding* Default();  // Windows-1252
  static const TEncoding* ANSI();     // Windows-1252
  static const TEncoding* ASCII();
  static const TEncoding* UTF8();     // preamble EF BB BF
  static const TEncoding* Unicode();  // UTF-16LE, preamble FF FE
  static const TEncoding* BigEndianUnicode();
  static std::unique_ptr<TEncoding> GetEncoding(uint32_t codePage);
  // Detects the encoding from a byte-order mark: sets encoding (when it was null) and
  // returns the preamble's length; without a BOM, encoding becomes defaultEncoding and 0 is
  // returned.
  static size_t GetBufferEncoding(const uint8_t* data, size_t len, const TEncoding*& encoding,
                                  const TEncoding* defaultEncoding);
};

// Decodes a whole text file's bytes: by BOM when there is one, else as UTF-8 when the bytes
// are valid UTF-8, else in fallbackCodePage.
String DecodeText(const uint8_t* data, size_t len, uint32_t fallbackCodePage = CP_WINDOWS1252);

}  // namespace rtl
