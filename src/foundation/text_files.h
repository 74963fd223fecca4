// Whole-file reads and writes of text and bytes through the runtime's file stream. File
// errors of the runtime (EFOpenError, EFCreateError, EReadError, EWriteError) pass through.
#pragma once

#include "rtl/strings.h"

namespace qv {

// The whole text file, decoded by its byte-order mark: FF FE UTF-16 little-endian, FE FF
// big-endian, a zero second byte UTF-16 little-endian without mark, EF BB BF UTF-8,
// anything else the default 8-bit code page. In UTF-16 a last odd byte is ignored.
String LoadStringFromFile(const String& FileName);
// The whole file as 8-bit bytes.
RawByteString LoadBytesFromFile(const String& FileName);
// Creates or truncates the file and writes FF FE and S as UTF-16 little-endian.
void SaveStringToFileUnicode(StringView S, const String& FileName);
// Create or truncate the file and write the bytes of S unchanged.
void SaveAnsiStringToFile(const RawByteString& S, const String& FileName);
void SaveRawStringToFile(const RawByteString& S, const String& FileName);

}  // namespace qv
