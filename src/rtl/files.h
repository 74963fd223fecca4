// Files and paths, and GUIDs. Paths are UTF-16 Strings converted to UTF-8 for the system.
#pragma once

#include <array>
#include <cstdint>

#include "rtl/strings.h"

namespace rtl {

bool FileExists(const String& path);
bool DirectoryExists(const String& path);
// The largest file a whole-file read takes.
inline constexpr int64_t MaxFileBytes = int64_t(1) << 30;
// The outcome of a whole-file read.
enum TFileReadResult : uint8_t { frOk, frCannotOpen, frNotRegular, frTooLarge, frReadFailed };
// Reads the whole of a regular file of at most maxBytes bytes into out, the one way every reader
// of whole files takes. Links in the path are resolved first and the file opened is the resolved
// one: a link put in its place meanwhile is not followed. Folders, devices, pipes and sockets
// are refused. out is empty unless the result is frOk; errno tells why an open failed.
TFileReadResult TryReadFile(const std::string& sysPath, TBytes& out, int64_t maxBytes = MaxFileBytes);
TFileReadResult TryReadFile(const String& path, TBytes& out, int64_t maxBytes = MaxFileBytes);
// A regular file opened as TryReadFile opens it and mapped into memory read-only (read as a whole
// where it cannot be mapped), for readers that look at a few parts of a large file.
class TMappedFile {
 public:
  TMappedFile() = default;
  ~TMappedFile() { Close(); }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;
  TFileReadResult Open(const std::string& sysPath, int64_t maxBytes = MaxFileBytes);
  void Close();
  const uint8_t* Data() const { return FMap ? static_cast<const uint8_t*>(FMap) : FBytes.data(); }
  size_t Size() const { return FMap ? FSize : FBytes.size(); }

 private:
  void* FMap = nullptr;
  size_t FSize = 0;
  TBytes FBytes;
};
// Whole-file reading and writing; raise EFOpenError / EFCreateError / EReadError / EWriteError.
// ReadAllBytes reads as TryReadFile does; a file that is not regular or is larger than
// MaxFileBytes raises EFOpenError naming it.
TBytes ReadAllBytes(const String& path);
void WriteAllBytes(const String& path, const TBytes& data);
void WriteAllBytes(const String& path, const void* data, size_t len);
// Writes all len bytes to an open descriptor (retrying short writes and interruptions) and
// closes it; false when a write or the close failed.
bool WriteAllAndClose(int fd, const void* data, size_t len);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const String& path);
bool DeleteFile(const String& path);
String GetHomePath();
String GetTempPath();   // ends without '/'
String GetCurrentDir();

char16_t PathDelim();  // '/'
String IncludeTrailingPathDelimiter(StringView path);
String ExcludeTrailingPathDelimiter(StringView path);
String ExtractFilePath(StringView path);   // with trailing '/'
String ExtractFileDir(StringView path);    // without trailing '/'
String ExtractFileName(StringView path);
String ExtractFileExt(StringView path);    // with the '.', empty when none
String ChangeFileExt(StringView path, StringView ext);
String CombinePath(StringView dir, StringView name);

std::string ToSysPath(const String& path);  // UTF-8 for system calls

// GUIDs: 16 bytes in the platform's order (Data1..Data3 little-endian, Data4 as bytes),
// as text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0, D3 = 0;
  std::array<uint8_t, 8> D4{};
  bool operator==(const TGUID&) const = default;
  static TGUID FromBytes(const uint8_t* bytes16);
  void ToBytes(uint8_t* bytes16) const;
};
String GUIDToString(const TGUID& g);
// Raises EConvertError on text that is not a GUID in that form.
TGUID StringToGUID(StringView s);
bool TryStringToGUID(StringView s, TGUID& g);

}  // namespace rtl
