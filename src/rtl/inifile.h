// A plain ini file: "[Section]" lines and "Key=Value" lines under them. Reading takes the file
// once (at most MaxIniFileBytes; a larger or unreadable file reads as empty); writing changes the
// one key and keeps every other section, key, comment and blank line as it stood. UpdateFile
// writes a temporary file beside the target and renames it over the target, so a failed write
// never leaves a half-written file; it raises EFCreateError when the file cannot be written.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace rtl {

inline constexpr int64_t MaxIniFileBytes = int64_t(1) << 20;

class TIniFile {
 public:
  explicit TIniFile(String FileName);
  const String& FileName() const { return FFileName; }
  // Section and key names compare without regard to ASCII case.
  String ReadString(StringView Section, StringView Key, StringView Default) const;
  bool ValueExists(StringView Section, StringView Key) const;
  // Sets the value in memory; UpdateFile (or the destructor, which swallows errors) writes it.
  void WriteString(StringView Section, StringView Key, StringView Value);
  void UpdateFile();
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

 private:
  // Index of the section's header line, or -1.
  ptrdiff_t FindSection(StringView Section) const;
  // Index of the key's line inside the section starting at header, or -1.
  ptrdiff_t FindKey(ptrdiff_t header, StringView Key) const;
  String FFileName;
  std::vector<String> FLines;
  bool FDirty = false;
};

}  // namespace rtl
