// URLs met in documents: resolving a reference against the document's URL or folder, and
// form-style percent encoding and decoding.
#pragma once

#include "rtl/strings.h"

namespace qv {

// Resolves URL against Base: "//host/x" gets "http://" in front, "/x" keeps Base's host,
// anything else goes after Base's last '/'. No "." or ".." segments are resolved.
String CombineURL(StringView Base, StringView URL);
// '+' becomes a space, "%%" a '%', "%XX" the byte XX; the bytes are then read as UTF-8. A
// '%' that starts neither stays as it is, with the characters after it.
String URLDecode(StringView S);
// Form-style encoding of the UTF-8 bytes of S with lower-case hexadecimal digits.
String URLEncode(StringView S);

}  // namespace qv
