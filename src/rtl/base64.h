// Base64 as the runtime's encoder writes it: lines of 76 characters joined by CR LF.
#pragma once

#include "rtl/strings.h"

namespace rtl {

// Encodes with CR LF after every 76 output characters (no break after the last line).
String EncodeBase64(const uint8_t* data, size_t len);
String EncodeBase64(const TBytes& data);
RawByteString EncodeBase64Raw(const uint8_t* data, size_t len);
// Decodes, ignoring line breaks, blanks and any other character outside the alphabet;
// stops at the first '='.
TBytes DecodeBase64(StringView text);
TBytes DecodeBase64(std::string_view text);
// How many bytes DecodeBase64 gives for text, without decoding it.
size_t DecodedBase64Size(StringView text);

}  // namespace rtl
