/*
 * Reads and writes whole files, takes paths apart and joins them, and converts GUIDs between bytes
 * and text. TryReadFile and TMappedFile::Open both go through OpenRegularFile, which decides what
 * may be opened and leaves an open descriptor in a TFd. Failures travel as a TFileReadResult plus
 * errno, which ReadAllBytes turns into exceptions, so errno has to survive the cleanup in between.
 * The path functions from IncludeTrailingPathDelimiter on work on the text alone and do not look
 * at the disk.
 */
#include "rtl/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace rtl {

namespace {

String ErrorText(int err) { return UTF8ToUTF16(std::strerror(err)); }

// Follows links, so a link whose target is gone counts as absent.
bool StatPath(const String& path, struct stat& st) {
  std::string p = ToSysPath(path);
  return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

}  // namespace

std::string ToSysPath(const String& path) { return UTF16ToUTF8(path); }

// Whatever is not a folder counts, devices and pipes included; reading such a path can still end
// in frNotRegular.
bool FileExists(const String& path) {
  struct stat st;
  return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& path) {
  struct stat st;
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

namespace {

// An open descriptor, closed at the end of its scope without disturbing errno.
struct TFd {
  int H = -1;
  ~TFd() {
    if (H >= 0) {
      // The destructor runs while a failure is being returned, and close could overwrite the errno
      // that the caller is about to report.
      const int err = errno;
      ::close(H);
      errno = err;
    }
  }
};

// Opens a regular file of at most maxBytes bytes as every whole-file reader does: links in the
// path resolved first, the resolved file opened without following a link put in its place,
// folders, devices, pipes and sockets refused.
TFileReadResult OpenRegularFile(const std::string& sysPath, int64_t maxBytes, TFd& fd, struct stat& st) {
  if (sysPath.empty()) {
    // No system call has failed here, so errno is set by hand for callers that build a message
    // from it.
    errno = ENOENT;
    return frCannotOpen;
  }
  // realpath allocates the result with malloc, hence the free deleter.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(sysPath.c_str(), nullptr), &std::free);
  if (!real) return frCannotOpen;
  // Not blocking: a pipe opens at once and is refused below instead of waiting for a writer.
  do {
    fd.H = ::open(real.get(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (fd.H < 0 && errno == EINTR);
  if (fd.H < 0) return frCannotOpen;
  // Asks the open descriptor, not the path, so the answer describes the very file that will be
  // read.
  if (::fstat(fd.H, &st) != 0) return frReadFailed;
  if (!S_ISREG(st.st_mode)) {
    // ReadAllBytes tells a folder from other kinds by EISDIR.
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return frNotRegular;
  }
  if (st.st_size > maxBytes) {
    errno = EFBIG;
    return frTooLarge;
  }
  return frOk;
}

}  // namespace

TFileReadResult TryReadFile(const std::string& sysPath, TBytes& out, int64_t maxBytes) {
  out.clear();
  TFd fd;
  struct stat st;
  if (const TFileReadResult r = OpenRegularFile(sysPath, maxBytes, fd, st); r != frOk) return r;
  // Collected in a local buffer and swapped into out at the end, so a failure midway leaves out
  // empty.
  TBytes data;
  if (st.st_size > 0) data.reserve(size_t(st.st_size));
  // Read to the end rather than trusting the size: the file may grow, but not past the cap.
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.H, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return frReadFailed;
    if (n == 0) break;
    // Tested before the bytes are added: with a cap of 10, 8 bytes held and 3 more read give
    // frTooLarge.
    if (int64_t(data.size()) + n > maxBytes) {
      errno = EFBIG;
      return frTooLarge;
    }
    data.insert(data.end(), buf, buf + n);
  }
  out.swap(data);
  return frOk;
}

TFileReadResult TryReadFile(const String& path, TBytes& out, int64_t maxBytes) {
  return TryReadFile(ToSysPath(path), out, maxBytes);
}

TFileReadResult TMappedFile::Open(const std::string& sysPath, int64_t maxBytes) {
  // Releases what an earlier Open left, so an object can be reused and is empty after a failed
  // Open.
  Close();
  TFd fd;
  struct stat st;
  if (const TFileReadResult r = OpenRegularFile(sysPath, maxBytes, fd, st); r != frOk) return r;
  // mmap refuses a length of 0, so an empty file takes the reading path below.
  if (st.st_size > 0) {
    void* m = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd.H, 0);
    if (m != MAP_FAILED) {
      // A non-null FMap makes Data() and Size() use the mapping instead of FBytes. The mapping
      // stays valid after fd is closed on return.
      FMap = m;
      FSize = size_t(st.st_size);
      return frOk;
    }
  }
  // Files that cannot be mapped (or are empty) are read as a whole.
  return TryReadFile(sysPath, FBytes, maxBytes);
}

// May be called repeatedly. Pointers obtained from Data() are invalid afterwards.
void TMappedFile::Close() {
  if (FMap) ::munmap(FMap, FSize);
  FMap = nullptr;
  FSize = 0;
  FBytes.clear();
}

TBytes ReadAllBytes(const String& path) {
  TBytes out;
  switch (TryReadFile(path, out)) {
    case frOk: return out;
    case frCannotOpen:
    // errno still holds the cause, because TFd restores it after closing.
    case frTooLarge: throw EFOpenError(u"Cannot open file \"" + path + u"\". " + ErrorText(errno));
    case frNotRegular:
      throw EFOpenError(u"Cannot open file \"" + path + u"\". " +
                        (errno == EISDIR ? ErrorText(EISDIR) : String(u"Not a regular file")));
    // Leaves the switch for the EReadError below.
    case frReadFailed: break;
  }
  throw EReadError(u"Stream read error: " + ErrorText(errno));
}

void WriteAllBytes(const String& path, const TBytes& data) { WriteAllBytes(path, data.data(), data.size()); }

void WriteAllBytes(const String& path, const void* data, size_t len) {
  TFileStream f(path, fmCreate);
  f.WriteBuffer(data, int64_t(len));
}

bool ForceDirectories(const String& path) {
  if (path.empty()) return false;
  std::string p = ToSysPath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Walk from the top, creating each missing level.
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    // Skips the root and doubled slashes: "/a//b" creates "/a" and then "/a//b".
    if (slash > 0 && slash > pos) {
      std::string part = p.substr(0, slash);
      // An existing entry is accepted whatever its kind; if it is a file, a deeper mkdir or the
      // final check fails.
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    pos = slash + 1;
  }
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes a link itself, not the file it points to.
bool DeleteFile(const String& path) {
  std::string p = ToSysPath(path);
  return !p.empty() && ::unlink(p.c_str()) == 0;
}

String GetHomePath() {
  const char* home = std::getenv("HOME");
  std::string h = home ? home : "";
  // An empty HOME counts as unset, and the user database is asked instead. If that has no entry
  // either, the result is empty.
  if (h.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return UTF8ToUTF16(h);
}

String GetTempPath() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string t = (tmp && *tmp) ? tmp : "/tmp";
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  return UTF8ToUTF16(t);
}

String GetCurrentDir() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return UTF8ToUTF16(buf.data());
    // A larger buffer helps only with ERANGE. Other failures, and a path that does not fit even
    // after the buffer has passed 1 MiB, give an empty string.
    if (errno != ERANGE || buf.size() > (1u << 20)) return String();
    buf.resize(buf.size() * 2);
  }
}

char16_t PathDelim() { return u'/'; }

String IncludeTrailingPathDelimiter(StringView path) {
  String r(path);
  // An empty path becomes "/", so CombinePath handles an empty dir before calling this.
  if (r.empty() || r.back() != u'/') r.push_back(u'/');
  return r;
}

String ExcludeTrailingPathDelimiter(StringView path) {
  String r(path);
  // Drops a single delimiter: "a//" becomes "a/", and "/" becomes empty.
  if (!r.empty() && r.back() == u'/') r.pop_back();
  return r;
}

String ExtractFilePath(StringView path) {
  size_t p = path.rfind(u'/');
  return p == StringView::npos ? String() : String(path.substr(0, p + 1));
}

String ExtractFileDir(StringView path) {
  size_t p = path.rfind(u'/');
  if (p == StringView::npos) return String();
  // Drop the delimiters before the name, but keep the root itself.
  size_t end = p;
  while (end > 0 && path[end - 1] == u'/') --end;
  // Only delimiters stood before the name: "/b" gives "/", while "/a//b" gives "/a".
  if (end == 0) return String(u"/");
  return String(path.substr(0, end));
}

String ExtractFileName(StringView path) {
  size_t p = path.rfind(u'/');
  return String(p == StringView::npos ? path : path.substr(p + 1));
}

namespace {

// Index of the '.' that starts the extension of the last path component, npos when none.
size_t ExtensionDot(StringView path) {
  // Whichever of '.' and '/' comes last decides: "dir.d/file" has no extension, "a.tar.gz" has
  // ".gz", and ".profile" is extension as a whole.
  size_t p = path.find_last_of(u"./");
  if (p == StringView::npos || path[p] != u'.') return StringView::npos;
  return p;
}

}  // namespace

String ExtractFileExt(StringView path) {
  size_t p = ExtensionDot(path);
  return p == StringView::npos ? String() : String(path.substr(p));
}

// ext brings its own dot: "a.txt" with ".bak" gives "a.bak", and an empty ext removes the
// extension.
String ChangeFileExt(StringView path, StringView ext) {
  size_t p = ExtensionDot(path);
  String r(p == StringView::npos ? path : path.substr(0, p));
  r += ext;
  return r;
}

String CombinePath(StringView dir, StringView name) {
  // An absolute name replaces dir altogether.
  if (dir.empty() || (!name.empty() && name[0] == u'/')) return String(name);
  if (name.empty()) return String(dir);
  return IncludeTrailingPathDelimiter(dir) + String(name);
}

// ---------------------------------------------------------------------------------------
// GUIDs

TGUID TGUID::FromBytes(const uint8_t* b) {
  TGUID g;
  // Built by shifts, so the result does not depend on the host's byte order: 78 56 34 12 gives
  // 0x12345678. The casts to 32 bits keep the shift by 24 out of signed int.
  g.D1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  g.D2 = uint16_t(b[4] | b[5] << 8);
  g.D3 = uint16_t(b[6] | b[7] << 8);
  for (int i = 0; i < 8; ++i) g.D4[size_t(i)] = b[8 + i];
  return g;
}

void TGUID::ToBytes(uint8_t* b) const {
  b[0] = uint8_t(D1);
  b[1] = uint8_t(D1 >> 8);
  b[2] = uint8_t(D1 >> 16);
  b[3] = uint8_t(D1 >> 24);
  b[4] = uint8_t(D2);
  b[5] = uint8_t(D2 >> 8);
  b[6] = uint8_t(D3);
  b[7] = uint8_t(D3 >> 8);
  for (int i = 0; i < 8; ++i) b[8 + i] = D4[size_t(i)];
}

namespace {

void AppendHex(String& s, uint64_t v, int digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  // Highest digit first, with leading zeros: 0x2A in four digits is "002A".
  for (int i = digits - 1; i >= 0; --i) s.push_back(kHex[(v >> (4 * i)) & 0xF]);
}

int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Reads digits hex digits at s[pos]; false when one is not a hex digit.
bool ReadHex(StringView s, size_t pos, int digits, uint64_t& v) {
  v = 0;
  for (int i = 0; i < digits; ++i) {
    // Does not test the length; the caller must make sure that pos + digits lies within s.
    int h = HexValue(s[pos + size_t(i)]);
    if (h < 0) return false;
    v = v << 4 | uint64_t(h);
  }
  return true;
}

}  // namespace

String GUIDToString(const TGUID& g) {
  String s;
  // 32 digits, 4 hyphens and 2 braces.
  s.reserve(38);
  s.push_back(u'{');
  AppendHex(s, g.D1, 8);
  s.push_back(u'-');
  AppendHex(s, g.D2, 4);
  s.push_back(u'-');
  AppendHex(s, g.D3, 4);
  s.push_back(u'-');
  AppendHex(s, g.D4[0], 2);
  AppendHex(s, g.D4[1], 2);
  s.push_back(u'-');
  for (int i = 2; i < 8; ++i) AppendHex(s, g.D4[size_t(i)], 2);
  s.push_back(u'}');
  return s;
}

bool TryStringToGUID(StringView s, TGUID& g) {
  // The length is tested first, which keeps the fixed indexes here and in the ReadHex calls inside
  // s.
  if (s.size() != 38 || s[0] != u'{' || s[37] != u'}' || s[9] != u'-' || s[14] != u'-' || s[19] != u'-' ||
      s[24] != u'-')
    return false;
  TGUID r;
  uint64_t v;
  if (!ReadHex(s, 1, 8, v)) return false;
  r.D1 = uint32_t(v);
  if (!ReadHex(s, 10, 4, v)) return false;
  r.D2 = uint16_t(v);
  if (!ReadHex(s, 15, 4, v)) return false;
  r.D3 = uint16_t(v);
  // Text positions of the D4 bytes; the step from 22 to 25 passes the hyphen at 24.
  static const size_t kD4Pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!ReadHex(s, kD4Pos[i], 2, v)) return false;
    r.D4[i] = uint8_t(v);
  }
  // Assigned after the last digit has been read, so g is unchanged when the text is refused.
  g = r;
  return true;
}

TGUID StringToGUID(StringView s) {
  TGUID g;
  if (!TryStringToGUID(s, g)) throw EConvertError(u"'" + String(s) + u"' is not a valid GUID value");
  return g;
}

}  // namespace rtl

namespace rtl {

// Takes over fd: it is closed whether or not the writing succeeded, and the caller must not use it
// again.
bool WriteAllAndClose(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  bool ok = true;
  while (ok && done < len) {
    ssize_t n = ::write(fd, p + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since a write that makes no progress would repeat forever.
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  // Some write errors are reported only by close, so its result counts as well.
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace rtl
