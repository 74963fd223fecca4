// Code-page conversion. Windows-1252 (the default code page), Latin-1, ASCII and the Unicode
// forms are converted by our own code so they never depend on the machine; the other
// single-byte code pages are decoded from built-in tables (taken from iconv, so the text is
// the same), which spares loading a conversion module per code page for a small document.
// Everything else, and encoding into those pages, goes through the C library's iconv, with
// descriptors pooled per code page.
#include "rtl/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/exceptions.h"

namespace rtl {

namespace {

// Turns bytes of a numbered code page into UTF-16 strings and back, and builds the TEncoding
// objects, charset-name lookup and byte-order-mark detection on top of that. A conversion looks
// its number up in kCodePages, and the entry's TCodec picks the branch in DecodeCodePage or
// EncodeCodePage. Branches that need iconv borrow a descriptor from one mutex-guarded pool for the
// length of the call and hand it back reset. DecodeText tries a mark first, then a strict UTF-8
// check, then the fallback page. An unknown code page number makes a conversion raise
// EEncodingError, while undecodable bytes turn into U+FFFD.
enum TCodec : uint8_t { cWin1252, cLatin1, cAscii, cUTF8, cUTF16LE, cUTF16BE, cUTF32LE, cUTF32BE, cIconv, cTable };

#include "rtl/codepage_tables.inc"

// The decoding table of a code page listed there, else null.
constexpr const char16_t* SingleByteTable(uint32_t cp) {
  // The linear scan costs nothing at run time for kCodePages, whose constexpr initializer makes
  // the compiler do it.
  for (const TSingleByteTable& t : kSingleByteTables)
    if (t.CodePage == cp) return t.High;
  return nullptr;
}

// One row of kCodePages. FindCodePage does a binary search on cp, so a new row must go in at its
// numeric place or lookups of it and its neighbours can miss.
struct CodePageEntry {
  uint32_t cp;
  TCodec codec;
  // Null for the codecs converted by hand; a cIconv or cTable row must have a name, since it is
  // passed to iconv_open.
  const char* iconvName;  // for cIconv, and for encoding with cTable
  const char16_t* name;   // the charset name the code page is known by
  bool stateful;          // shift states: an invalid byte must not reset the decoder
  // Indexed with byte - 0x80, so it must point to 128 characters.
  const char16_t* high = nullptr;  // cTable: the characters of bytes 0x80..0xFF
};

// A single-byte code page decoded from its table and encoded through iconv.
constexpr CodePageEntry Tabled(uint32_t cp, const char* iconvName, const char16_t* name) {
  // The page must also be listed in the included tables: with no match high stays null, and
  // DecodeCodePage indexes it without a check.
  return {cp, cTable, iconvName, name, false, SingleByteTable(cp)};
}

// Sorted by code page.
constexpr CodePageEntry kCodePages[] = {
    Tabled(437, "IBM437", u"ibm437"),
    Tabled(850, "IBM850", u"ibm850"),
    Tabled(866, "IBM866", u"ibm866"),
    Tabled(874, "CP874", u"windows-874"),
    {932, cIconv, "CP932", u"shift_jis", false},
    {936, cIconv, "CP936", u"gbk", false},
    {949, cIconv, "CP949", u"euc-kr", false},
    {950, cIconv, "CP950", u"big5", false},
    {1200, cUTF16LE, nullptr, u"utf-16le", false},
    {1201, cUTF16BE, nullptr, u"utf-16be", false},
    Tabled(1250, "CP1250", u"windows-1250"),
    Tabled(1251, "CP1251", u"windows-1251"),
    {1252, cWin1252, nullptr, u"windows-1252", false},
    Tabled(1253, "CP1253", u"windows-1253"),
    Tabled(1254, "CP1254", u"windows-1254"),
    {1255, cIconv, "CP1255", u"windows-1255", false},
    Tabled(1256, "CP1256", u"windows-1256"),
    Tabled(1257, "CP1257", u"windows-1257"),
    {1258, cIconv, "CP1258", u"windows-1258", false},
    {1361, cIconv, "JOHAB", u"johab", false},
    Tabled(10000, "MACINTOSH", u"macintosh"),
    Tabled(10007, "CP10007", u"x-mac-cyrillic"),
    Tabled(10017, "MAC-UK", u"x-mac-ukrainian"),
    Tabled(10029, "MAC-CENTRALEUROPE", u"x-mac-ce"),
    Tabled(10079, "MAC-IS", u"x-mac-icelandic"),
    {12000, cUTF32LE, nullptr, u"utf-32le", false},
    {12001, cUTF32BE, nullptr, u"utf-32be", false},
    {20127, cAscii, nullptr, u"us-ascii", false},
    Tabled(20866, "KOI8-R", u"koi8-r"),
    {20932, cIconv, "EUC-JP", u"euc-jp", false},
    {20936, cIconv, "GB2312", u"gb2312", false},
    Tabled(21866, "KOI8-U", u"koi8-u"),
    {28591, cLatin1, nullptr, u"iso-8859-1", false},
    Tabled(28592, "ISO-8859-2", u"iso-8859-2"),
    Tabled(28593, "ISO-8859-3", u"iso-8859-3"),
    Tabled(28594, "ISO-8859-4", u"iso-8859-4"),
    Tabled(28595, "ISO-8859-5", u"iso-8859-5"),
    Tabled(28596, "ISO-8859-6", u"iso-8859-6"),
    Tabled(28597, "ISO-8859-7", u"iso-8859-7"),
    Tabled(28598, "ISO-8859-8", u"iso-8859-8"),
    Tabled(28599, "ISO-8859-9", u"iso-8859-9"),
    Tabled(28603, "ISO-8859-13", u"iso-8859-13"),
    Tabled(28605, "ISO-8859-15", u"iso-8859-15"),
    {50220, cIconv, "ISO-2022-JP", u"iso-2022-jp", true},
    {51932, cIconv, "EUC-JP", u"euc-jp", false},
    {51949, cIconv, "EUC-KR", u"euc-kr", false},
    {54936, cIconv, "GB18030", u"gb18030", false},
    {65001, cUTF8, nullptr, u"utf-8", false},
};

// Returns null for an unknown page instead of raising, so callers can probe. CP_ACP is resolved to
// 1252 before the search because no row has number 0.
const CodePageEntry* FindCodePage(uint32_t cp) {
  if (cp == CP_ACP) cp = DefaultSystemCodePage;
  auto it = std::lower_bound(std::begin(kCodePages), std::end(kCodePages), cp,
                             [](const CodePageEntry& e, uint32_t v) { return e.cp < v; });
  // lower_bound gives the first row not below cp, which need not be equal: 1300 lands on 1361 and
  // has to be rejected here.
  return it != std::end(kCodePages) && it->cp == cp ? &*it : nullptr;
}

[[noreturn]] void RaiseInvalidCodePage() { throw EEncodingError(u"Invalid code page"); }

const CodePageEntry& RequireCodePage(uint32_t cp) {
  const CodePageEntry* e = FindCodePage(cp);
  if (!e) RaiseInvalidCodePage();
  return *e;
}

// ---- Windows-1252 as the WHATWG Encoding Standard defines it -------------------------------

// Bytes 0x80..0x9F; the five bytes Windows leaves unassigned map to the C1 controls of the
// same value, so every byte survives a decode/encode round trip.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns the byte for c, or -1 when the page lacks it. U+201C, for example, sits at index 19 of
// kWin1252High and gives 0x80 + 19 = 0x93.
int Win1252Byte(char32_t c) {
  // 0x80..0x9F is left out of the identity ranges because those values need the table: U+0081 is
  // found there and maps to itself, while U+0080 is absent and gives -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i)
    if (kWin1252High[i] == c) return 0x80 + i;
  return -1;
}

// ---- iconv descriptors -----------------------------------------------------------------

constexpr const char* kHostUTF16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
// Decoders write UCS-4, which the C library converts without loading a module of its own (its
// UTF-16 converter is one); the code points are then written as UTF-16 here.
constexpr const char* kHostUCS4 = std::endian::native == std::endian::little ? "UCS-4LE" : "UCS-4";

// Open descriptors are kept per code page and direction and handed to one caller at a time:
// a descriptor carries conversion state and must not be shared by two threads.
class IconvPool {
 public:
  // Hands out an idle descriptor or opens a new one. The caller then owns it alone until Release,
  // which must get the same entry and direction, or the descriptor would be filed under the wrong
  // key.
  iconv_t Acquire(const CodePageEntry& e, bool encode) {
    uint64_t key = Key(e, encode);
    {
      std::lock_guard<std::mutex> lock(FLock);
      auto& list = FFree[key];
      if (!list.empty()) {
        iconv_t cd = list.back();
        list.pop_back();
        return cd;
      }
    }
    // Runs after the lock is dropped, so one thread opening a converter does not hold up others.
    // iconv_open takes the target first, then the source.
    iconv_t cd = encode ? iconv_open(e.iconvName, kHostUTF16) : iconv_open(kHostUCS4, e.iconvName);
    // Raised when the C library has no such converter; IsCodePageSupported relies on this
    // exception to answer false.
    if (cd == reinterpret_cast<iconv_t>(-1)) RaiseInvalidCodePage();
    return cd;
  }

  void Release(const CodePageEntry& e, bool encode, iconv_t cd) {
    // The reset comes before the descriptor is put in the list, because from then on another
    // thread may take it; leftover shift state would garble that caller's text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    {
      std::lock_guard<std::mutex> lock(FLock);
      auto& list = FFree[Key(e, encode)];
      // Bounds the idle descriptors per key, not those in use: with 8 already waiting, a ninth is
      // closed.
      if (list.size() < kMaxFree) {
        list.push_back(cd);
        return;
      }
    }
    iconv_close(cd);
  }

 private:
  static constexpr size_t kMaxFree = 8;
  // The low bit holds the direction, so page 932 uses key 1864 for decoding and 1865 for encoding.
  static uint64_t Key(const CodePageEntry& e, bool encode) { return (uint64_t(e.cp) << 1) | (encode ? 1 : 0); }
  std::mutex FLock;
  std::unordered_map<uint64_t, std::vector<iconv_t>> FFree;
};

// The function-local static is initialized once even when several threads make the first call
// together.
IconvPool& Pool() {
  // Never destroyed, so conversions stay usable during the static destruction at exit.
  static IconvPool* pool = new IconvPool;
  return *pool;
}

// Ties a pooled descriptor to a scope, so it goes back to the pool also when a conversion leaves
// by an exception.
class ScopedIconv {
 public:
  // If Acquire raises, the object was never constructed and the destructor does not run, so
  // nothing invalid is released.
  ScopedIconv(const CodePageEntry& e, bool encode) : FEntry(e), FEncode(encode), FCd(Pool().Acquire(e, encode)) {}
  ~ScopedIconv() { Pool().Release(FEntry, FEncode, FCd); }
  // A copy would release the same descriptor twice, and the pool could then hand it to two
  // threads.
  ScopedIconv(const ScopedIconv&) = delete;
  ScopedIconv& operator=(const ScopedIconv&) = delete;
  iconv_t get() const { return FCd; }

 private:
  // Kept as a reference, which works because entries come from the static kCodePages table.
  const CodePageEntry& FEntry;
  bool FEncode;
  iconv_t FCd;
};

// Decodes in chunks through a fixed buffer, resuming where iconv stopped and putting U+FFFD in
// place of each byte it refuses. A flush also resets shift state, so stateful pages skip it after
// an error: in ISO-2022-JP the text following ESC $ B would otherwise be read as ASCII.
String IconvDecode(const CodePageEntry& e, const uint8_t* data, size_t len) {
  ScopedIconv cd(e, false);
  String out;
  out.reserve(len);
  char32_t buf[1024];
  char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
  size_t inLeft = len;
  // Moves what iconv wrote into buf to the result; with flush, first emits what the decoder
  // still holds back (decoders that combine a base letter with a following accent).
  auto run = [&](bool flush) -> bool {
    char* o = reinterpret_cast<char*>(buf);
    size_t oLeft = sizeof(buf);
    size_t r = flush ? iconv(cd.get(), nullptr, nullptr, &o, &oLeft) : iconv(cd.get(), &in, &inLeft, &o, &oLeft);
    // Saved at once, since later calls such as a string growing may change errno.
    int err = errno;
    // iconv advances o past what it wrote, also when it fails, so characters decoded ahead of a
    // bad byte are kept.
    const size_t n = size_t(o - reinterpret_cast<char*>(buf)) / sizeof(char32_t);
    for (size_t i = 0; i < n; ++i) {
      // Values below the surrogate range are a single UTF-16 unit and need no further check.
      if (buf[i] < 0xD800) out.push_back(char16_t(buf[i]));
      else AppendCodePoint(out, buf[i]);  // surrogates and values above U+10FFFF become U+FFFD
    }
    if (r != size_t(-1)) return true;
    // in and inLeft already point past the consumed bytes, so the caller's loop simply goes on
    // with an empty buffer.
    if (err == E2BIG) return true;  // buffer full: go on
    return false;
  };
  while (inLeft > 0) {
    if (run(false)) continue;
    // EILSEQ (invalid or unmapped byte) or EINVAL (sequence cut off by the end of the data):
    // one replacement character for the byte, then go on with the next byte.
    if (!e.stateful) run(true);
    // Appended after the flush, so a letter the decoder held back comes out ahead of the mark. A
    // lone 0x81 at the end of code page 932 data, a lead byte without its partner, ends up here
    // and gives one U+FFFD.
    out.push_back(char16_t(kReplacementChar));
    ++in;
    --inLeft;
  }
  // Without this last flush, text ending in a letter still held back for a possible accent would
  // lose that letter.
  run(true);
  return out;
}

// Mirrors IconvDecode, but feeds the string's own UTF-16 units to iconv and handles a refused
// character itself. The result ends in the encoder's initial state.
RawByteString IconvEncode(const CodePageEntry& e, StringView s, char replacement) {
  ScopedIconv cd(e, true);
  RawByteString out;
  out.reserve(s.size());
  char buf[4096];
  char* in = const_cast<char*>(reinterpret_cast<const char*>(s.data()));
  size_t inLeft = s.size() * sizeof(char16_t);
  auto drain = [&](char* o) { out.append(buf, size_t(o - buf)); };
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof(buf);
    size_t r = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
    int err = errno;
    drain(o);
    // Either all input is consumed or only the output buffer filled up; in both cases the loop
    // condition decides whether to go on.
    if (r != size_t(-1) || err == E2BIG) continue;
    // A character the code page lacks, or a lone surrogate: one replacement per character.
    const char16_t* u = reinterpret_cast<const char16_t*>(in);
    size_t units = 1;
    // The length test comes first so that u[1] is not read past the end. For U+1F600 (D83D DE00)
    // both units are skipped and one replacement is written; a lone D83D skips one unit.
    if (inLeft >= 4 && u[0] >= 0xD800 && u[0] <= 0xDBFF && u[1] >= 0xDC00 && u[1] <= 0xDFFF) units = 2;
    in += units * sizeof(char16_t);
    // Skipping at least one unit is what guarantees progress, as iconv leaves in at the character
    // it refused.
    inLeft -= units * sizeof(char16_t);
    // An ASCII replacement goes through the encoder so that a shift state is left properly.
    bool done = false;
    // Bytes from 0x80 up have no fixed character across code pages, so they are not converted but
    // appended as they are below.
    if (uint8_t(replacement) < 0x80) {
      char16_t rc = char16_t(uint8_t(replacement));
      char* rin = reinterpret_cast<char*>(&rc);
      size_t rLeft = sizeof(rc);
      o = buf;
      oLeft = sizeof(buf);
      done = iconv(cd.get(), &rin, &rLeft, &o, &oLeft) != size_t(-1);
      drain(o);
    }
    if (!done) out.push_back(replacement);
  }
  char* o = buf;
  size_t oLeft = sizeof(buf);
  // Stateful pages need this: ISO-2022-JP text ending in Japanese gets its escape back to ASCII,
  // so that anything appended later reads correctly. Pages without shift states add nothing.
  iconv(cd.get(), nullptr, nullptr, &o, &oLeft);  // the sequence back to the initial state
  drain(o);
  return out;
}

// ---- Unicode forms ---------------------------------------------------------------------

String DecodeUTF16(const uint8_t* p, size_t len, bool bigEndian) {
  String out;
  // The extra unit is room for the replacement of an odd last byte.
  out.reserve(len / 2 + 1);
  size_t n = len / 2;
  auto unit = [&](size_t i) -> char16_t {
    return bigEndian ? char16_t((p[2 * i] << 8) | p[2 * i + 1]) : char16_t(p[2 * i] | (p[2 * i + 1] << 8));
  };
  for (size_t i = 0; i < n; ++i) {
    char16_t c = unit(i);
    // A high surrogate is kept only with a low one right after it. Little-endian bytes 3D D8 00 DE
    // give D83D and DE00, which pass as a pair; if the next unit is no low surrogate, only the
    // first is replaced and the next is examined on its own.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      char16_t d = unit(i + 1);
      if (d >= 0xDC00 && d <= 0xDFFF) {
        out.push_back(c);
        out.push_back(d);
        // Together with the loop's own increment this steps over both units of the pair.
        ++i;
        continue;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = char16_t(kReplacementChar);  // unpaired surrogate
    out.push_back(c);
  }
  if (len & 1) out.push_back(char16_t(kReplacementChar));  // an odd last byte
  return out;
}

String DecodeUTF32(const uint8_t* p, size_t len, bool bigEndian) {
  String out;
  out.reserve(len / 4 + 1);
  size_t n = len / 4;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* q = p + 4 * i;
    char32_t c = bigEndian ? (char32_t(q[0]) << 24) | (char32_t(q[1]) << 16) | (char32_t(q[2]) << 8) | q[3]
                           : (char32_t(q[3]) << 24) | (char32_t(q[2]) << 16) | (char32_t(q[1]) << 8) | q[0];
    AppendCodePoint(out, c);  // surrogates and values above U+10FFFF become U+FFFD
  }
  // One to three leftover bytes give a single mark: 10 bytes decode to two characters plus U+FFFD.
  if (len % 4) out.push_back(char16_t(kReplacementChar));
  return out;
}

RawByteString EncodeUTF16(StringView s, bool bigEndian) {
  RawByteString out;
  out.reserve(s.size() * 2);
  size_t i = 0;
  while (i < s.size()) {
    String units;
    // Going through the code point replaces a lone surrogate with U+FFFD, because AppendCodePoint
    // does not write surrogates, and splits larger characters into a pair again.
    AppendCodePoint(units, NextCodePoint(s, i));
    for (char16_t c : units) {
      char hi = char(c >> 8), lo = char(c & 0xFF);
      out.push_back(bigEndian ? hi : lo);
      out.push_back(bigEndian ? lo : hi);
    }
  }
  return out;
}

RawByteString EncodeUTF32(StringView s, bool bigEndian) {
  RawByteString out;
  out.reserve(s.size() * 4);
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = NextCodePoint(s, i);
    // Lowest byte first whatever the host: U+1F600 becomes 00 F6 01 00, and the reversal for
    // big-endian gives 00 01 F6 00.
    char b[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), char(c >> 24)};
    if (bigEndian) std::reverse(b, b + 4);
    out.append(b, 4);
  }
  return out;
}

// Strict UTF-8 check: shortest forms only, no surrogates, nothing above U+10FFFF, no
// sequence cut off by the end.
bool IsValidUTF8(const uint8_t* p, size_t len) {
  // An empty buffer passes the check, and so does pure ASCII.
  size_t i = 0;
  while (i < len) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    size_t invalid;
    // Gives the length of the sequence at i, or 0 when it is malformed. The outputs cp and invalid
    // are required by the call but not used here.
    const size_t n = UTF8SequenceAt(p + i, len - i, cp, invalid);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// ---- TEncoding ---------------------------------------------------------------------------

class TCodePageEncoding final : public TEncoding {
 public:
  // Does not check cp. GetEncoding tests for support first, and Instance passes fixed numbers.
  explicit TCodePageEncoding(uint32_t cp) : FCodePage(cp) {}
  uint32_t CodePage() const override { return FCodePage; }
  String GetString(const uint8_t* data, size_t len) const override { return DecodeCodePage(data, len, FCodePage); }
  TBytes GetBytes(StringView s) const override {
    // Uses the default replacement, so characters the page lacks become '?'.
    RawByteString b = EncodeCodePage(s, FCodePage);
    return TBytes(b.begin(), b.end());
  }
  // Pages without a byte-order mark return an empty array, which StartsWithBytes treats as no
  // match.
  TBytes GetPreamble() const override {
    switch (FCodePage) {
      case CP_UTF8: return {0xEF, 0xBB, 0xBF};
      case CP_UTF16LE: return {0xFF, 0xFE};
      case CP_UTF16BE: return {0xFE, 0xFF};
      case 12000: return {0xFF, 0xFE, 0x00, 0x00};
      case 12001: return {0x00, 0x00, 0xFE, 0xFF};
      default: return {};
    }
  }

 private:
  uint32_t FCodePage;
};

bool StartsWithBytes(const uint8_t* data, size_t len, const TBytes& prefix) {
  // Without the empty test a page that has no preamble would match every buffer. The length test
  // has to precede std::equal, which reads prefix.size() bytes of data.
  return !prefix.empty() && len >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data);
}

// The process-wide instances are never destroyed, so pointers to them stay valid to the end.
const TEncoding* Instance(uint32_t cp) {
  // Each case has its own static, created on first use. Numbers without a case share the
  // Windows-1252 object, so a new accessor for another page needs a case of its own here.
  switch (cp) {
    case CP_UTF8: {
      static const TEncoding* e = new TCodePageEncoding(CP_UTF8);
      return e;
    }
    case CP_UTF16LE: {
      static const TEncoding* e = new TCodePageEncoding(CP_UTF16LE);
      return e;
    }
    case CP_UTF16BE: {
      static const TEncoding* e = new TCodePageEncoding(CP_UTF16BE);
      return e;
    }
    case 20127: {
      static const TEncoding* e = new TCodePageEncoding(20127);
      return e;
    }
    default: {
      static const TEncoding* e = new TCodePageEncoding(CP_WINDOWS1252);
      return e;
    }
  }
}

// ---- charset names ---------------------------------------------------------------------

struct CharsetLabel {
  // Must be lower-case ASCII, because CodePageFromCharsetName lowers the name before looking it
  // up.
  const char* label;
  // Can differ from the page the name suggests: as in the Encoding Standard, "us-ascii" and
  // "iso-8859-1" lead to 1252, not to 20127 or 28591.
  uint32_t cp;
};

// The labels of the WHATWG Encoding Standard, plus a few more that mail and older documents use.
constexpr CharsetLabel kLabels[] = {
    // UTF-8
    {"unicode-1-1-utf-8", 65001}, {"unicode11utf8", 65001}, {"unicode20utf8", 65001}, {"utf-8", 65001},
    {"utf8", 65001}, {"x-unicode20utf8", 65001},
    // DOS
    {"437", 437}, {"cp437", 437}, {"cspc8codepage437", 437}, {"ibm437", 437},
    {"850", 850}, {"cp850", 850}, {"cspc850multilingual", 850}, {"ibm850", 850},
    {"866", 866}, {"cp866", 866}, {"csibm866", 866}, {"ibm866", 866},
    // ISO 8859
    {"csisolatin2", 28592}, {"iso-8859-2", 28592}, {"iso-ir-101", 28592}, {"iso8859-2", 28592},
    {"iso88592", 28592}, {"iso_8859-2", 28592}, {"iso_8859-2:1987", 28592}, {"l2", 28592}, {"latin2", 28592},
    {"csisolatin3", 28593}, {"iso-8859-3", 28593}, {"iso-ir-109", 28593}, {"iso8859-3", 28593},
    {"iso88593", 28593}, {"iso_8859-3", 28593}, {"iso_8859-3:1988", 28593}, {"l3", 28593}, {"latin3", 28593},
    {"csisolatin4", 28594}, {"iso-8859-4", 28594}, {"iso-ir-110", 28594}, {"iso8859-4", 28594},
    {"iso88594", 28594}, {"iso_8859-4", 28594}, {"iso_8859-4:1988", 28594}, {"l4", 28594}, {"latin4", 28594},
    {"csisolatincyrillic", 28595}, {"cyrillic", 28595}, {"iso-8859-5", 28595}, {"iso-ir-144", 28595},
    {"iso8859-5", 28595}, {"iso88595", 28595}, {"iso_8859-5", 28595}, {"iso_8859-5:1988", 28595},
    {"arabic", 28596}, {"asmo-708", 28596}, {"csiso88596e", 28596}, {"csiso88596i", 28596},
    {"csisolatinarabic", 28596}, {"ecma-114", 28596}, {"iso-8859-6", 28596}, {"iso-8859-6-e", 28596},
    {"iso-8859-6-i", 28596}, {"iso-ir-127", 28596}, {"iso8859-6", 28596}, {"iso88596", 28596},
    {"iso_8859-6", 28596}, {"iso_8859-6:1987", 28596},
    {"csisolatingreek", 28597}, {"ecma-118", 28597}, {"elot_928", 28597}, {"greek", 28597}, {"greek8", 28597},
    {"iso-8859-7", 28597}, {"iso-ir-126", 28597}, {"iso8859-7", 28597}, {"iso88597", 28597},
    {"iso_8859-7", 28597}, {"iso_8859-7:1987", 28597}, {"sun_eu_greek", 28597},
    {"csiso88598e", 28598}, {"csisolatinhebrew", 28598}, {"hebrew", 28598}, {"iso-8859-8", 28598},
    {"iso-8859-8-e", 28598}, {"iso-ir-138", 28598}, {"iso8859-8", 28598}, {"iso88598", 28598},
    {"iso_8859-8", 28598}, {"iso_8859-8:1988", 28598}, {"visual", 28598},
    {"csiso88598i", 28598}, {"iso-8859-8-i", 28598}, {"logical", 28598},
    {"iso-8859-13", 28603}, {"iso8859-13", 28603}, {"iso885913", 28603},
    {"csisolatin9", 28605}, {"iso-8859-15", 28605}, {"iso8859-15", 28605}, {"iso885915", 28605},
    {"iso_8859-15", 28605}, {"l9", 28605},
    // KOI8
    {"cskoi8r", 20866}, {"koi", 20866}, {"koi8", 20866}, {"koi8-r", 20866}, {"koi8_r", 20866},
    {"koi8-ru", 21866}, {"koi8-u", 21866},
    // Macintosh
    {"csmacintosh", 10000}, {"mac", 10000}, {"macintosh", 10000}, {"x-mac-roman", 10000},
    {"x-mac-cyrillic", 10007}, {"x-mac-ukrainian", 10017}, {"x-mac-ce", 10029},
    {"x-mac-centraleurroman", 10029}, {"x-mac-icelandic", 10079},
    // Windows
    {"dos-874", 874}, {"iso-8859-11", 874}, {"iso8859-11", 874}, {"iso885911", 874}, {"tis-620", 874},
    {"windows-874", 874},
    {"cp1250", 1250}, {"windows-1250", 1250}, {"x-cp1250", 1250},
    {"cp1251", 1251}, {"windows-1251", 1251}, {"x-cp1251", 1251},
    {"ansi_x3.4-1968", 1252}, {"ascii", 1252}, {"cp1252", 1252}, {"cp819", 1252}, {"csisolatin1", 1252},
    {"ibm819", 1252}, {"iso-8859-1", 1252}, {"iso-ir-100", 1252}, {"iso8859-1", 1252}, {"iso88591", 1252},
    {"iso_8859-1", 1252}, {"iso_8859-1:1987", 1252}, {"l1", 1252}, {"latin1", 1252}, {"us-ascii", 1252},
    {"windows-1252", 1252}, {"x-cp1252", 1252},
    {"cp1253", 1253}, {"windows-1253", 1253}, {"x-cp1253", 1253},
    {"cp1254", 1254}, {"csisolatin5", 1254}, {"iso-8859-9", 1254}, {"iso-ir-148", 1254}, {"iso8859-9", 1254},
    {"iso88599", 1254}, {"iso_8859-9", 1254}, {"iso_8859-9:1989", 1254}, {"l5", 1254}, {"latin5", 1254},
    {"windows-1254", 1254}, {"x-cp1254", 1254},
    {"cp1255", 1255}, {"windows-1255", 1255}, {"x-cp1255", 1255},
    {"cp1256", 1256}, {"windows-1256", 1256}, {"x-cp1256", 1256},
    {"cp1257", 1257}, {"windows-1257", 1257}, {"x-cp1257", 1257},
    {"cp1258", 1258}, {"windows-1258", 1258}, {"x-cp1258", 1258},
    // East Asian
    {"chinese", 936}, {"csgb2312", 936}, {"csiso58gb231280", 936}, {"gb2312", 936}, {"gb_2312", 936},
    {"gb_2312-80", 936}, {"gbk", 936}, {"iso-ir-58", 936}, {"x-gbk", 936},
    {"gb18030", 54936},
    {"big5", 950}, {"big5-hkscs", 950}, {"cn-big5", 950}, {"csbig5", 950}, {"x-x-big5", 950},
    {"cseucpkdfmtjapanese", 51932}, {"euc-jp", 51932}, {"x-euc-jp", 51932},
    {"csiso2022jp", 50220}, {"iso-2022-jp", 50220},
    {"csshiftjis", 932}, {"ms932", 932}, {"ms_kanji", 932}, {"shift-jis", 932}, {"shift_jis", 932},
    {"sjis", 932}, {"windows-31j", 932}, {"x-sjis", 932},
    {"cseuckr", 949}, {"csksc56011987", 949}, {"euc-kr", 949}, {"iso-ir-149", 949}, {"korean", 949},
    {"ks_c_5601-1987", 949}, {"ks_c_5601-1989", 949}, {"ksc5601", 949}, {"ksc_5601", 949},
    {"windows-949", 949}, {"johab", 1361},
    // Unicode
    {"unicodefffe", 1201}, {"utf-16be", 1201},
    {"csunicode", 1200}, {"iso-10646-ucs-2", 1200}, {"ucs-2", 1200}, {"unicode", 1200}, {"unicodefeff", 1200},
    {"utf-16", 1200}, {"utf-16le", 1200},
    {"utf-32", 12000}, {"utf-32le", 12000}, {"utf-32be", 12001},
};

// Built on first use and never destroyed, so lookups still work during static destruction. emplace
// keeps the first entry if a label is listed twice.
const std::unordered_map<std::string, uint32_t>& LabelMap() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string, uint32_t>;
    for (const auto& l : kLabels) m->emplace(l.label, l.cp);
    return m;
  }();
  return *map;
}

// Vertical tab is not included, in line with the Encoding Standard's ASCII whitespace.
bool IsAsciiBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }

}  // namespace

// ---- public functions --------------------------------------------------------------------

bool IsCodePageSupported(uint32_t cp) {
  const CodePageEntry* e = FindCodePage(cp);
  if (!e) return false;
  // A tabled page is answered without opening a converter (the C library ships every one of
  // them); only the pages decoded through iconv are probed.
  if (e->codec != cIconv) return true;
  try {
    // Opening the decoder is the test itself; the descriptor then goes to the pool, where a
    // following decode can pick it up.
    ScopedIconv probe(*e, false);
    return true;
  } catch (const EEncodingError&) {
    return false;
  }
}

// The single-byte pages converted here give exactly one UTF-16 unit per byte, so those branches
// size the result up front and fill it by index.
String DecodeCodePage(const uint8_t* data, size_t len, uint32_t cp) {
  const CodePageEntry& e = RequireCodePage(cp);
  switch (e.codec) {
    case cWin1252: {
      String out(len, u'\0');
      for (size_t i = 0; i < len; ++i) {
        uint8_t b = data[i];
        // Only 0x80..0x9F goes through the table: 0x80 becomes U+20AC, while 0xE9 stays U+00E9.
        out[i] = (b >= 0x80 && b < 0xA0) ? kWin1252High[b - 0x80] : char16_t(b);
      }
      return out;
    }
    case cLatin1:
      return Latin1ToString(std::string_view(reinterpret_cast<const char*>(data), len));
    case cAscii: {
      String out(len, u'\0');
      for (size_t i = 0; i < len; ++i) out[i] = data[i] < 0x80 ? char16_t(data[i]) : char16_t(kReplacementChar);
      return out;
    }
    case cUTF8: return UTF8ToUTF16(data, len);
    case cUTF16LE: return DecodeUTF16(data, len, false);
    case cUTF16BE: return DecodeUTF16(data, len, true);
    case cUTF32LE: return DecodeUTF32(data, len, false);
    case cUTF32BE: return DecodeUTF32(data, len, true);
    // Empty input is answered without taking a descriptor from the pool.
    case cIconv: return len == 0 ? String() : IconvDecode(e, data, len);
    case cTable: {
      String out(len, u'\0');
      for (size_t i = 0; i < len; ++i) {
        uint8_t b = data[i];
        out[i] = b < 0x80 ? char16_t(b) : e.high[b - 0x80];
      }
      return out;
    }
  }
  // Each TCodec value returns above. A new one without a case would fall through to here and give
  // empty text.
  return String();
}

String DecodeCodePage(std::string_view bytes, uint32_t cp) {
  return DecodeCodePage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cp);
}

// replacement matters only for the single-byte and iconv branches; the Unicode forms ignore it.
RawByteString EncodeCodePage(StringView s, uint32_t cp, char replacement) {
  const CodePageEntry& e = RequireCodePage(cp);
  switch (e.codec) {
    case cWin1252:
    case cLatin1:
    case cAscii: {
      RawByteString out;
      out.reserve(s.size());
      size_t i = 0;
      while (i < s.size()) {
        char32_t c = NextCodePoint(s, i);  // a surrogate pair is one character, one replacement
        // U+20AC gives 0x80 in Windows-1252 but -1 in Latin-1, where the limit is 0x100. U+00E9
        // fits Latin-1 as 0xE9 and exceeds the ASCII limit of 0x80.
        int b = e.codec == cWin1252 ? Win1252Byte(c) : (c < (e.codec == cLatin1 ? 0x100u : 0x80u) ? int(c) : -1);
        out.push_back(b < 0 ? replacement : char(b));
      }
      return out;
    }
    case cUTF8: return UTF16ToUTF8(s);
    case cUTF16LE: return EncodeUTF16(s, false);
    case cUTF16BE: return EncodeUTF16(s, true);
    case cUTF32LE: return EncodeUTF32(s, false);
    case cUTF32BE: return EncodeUTF32(s, true);
    case cIconv:
    case cTable: return s.empty() ? RawByteString() : IconvEncode(e, s, replacement);
  }
  return RawByteString();
}

String AnsiToString(std::string_view bytes) { return DecodeCodePage(bytes, CP_ACP); }

RawByteString StringToAnsi(StringView s) { return EncodeCodePage(s, CP_ACP); }

// Tries the label table, then prefix plus number. The 0 for an unknown name equals CP_ACP, so a
// caller that passes it on unchecked converts as Windows-1252.
uint32_t CodePageFromCharsetName(StringView name) {
  size_t b = 0, e = name.size();
  while (b < e && IsAsciiBlank(name[b])) ++b;
  while (e > b && IsAsciiBlank(name[e - 1])) --e;
  std::string key;
  key.reserve(e - b);
  for (size_t i = b; i < e; ++i) {
    char16_t c = name[i];
    // No label contains such characters, and stopping here keeps the narrowing to char below
    // lossless.
    if (c >= 0x80) return 0;
    key.push_back(char(AsciiLower(c)));
  }
  const auto& map = LabelMap();
  auto it = map.find(key);
  if (it != map.end()) return it->second;
  // Numbered names of the code pages we know: "windows-936", "cp936", "x-cp1250", "ibm866".
  for (const char* prefix : {"windows-", "x-cp", "cp", "ibm"}) {
    std::string_view p(prefix);
    // At least one and at most five characters may follow the prefix, so n stays at or below 99999
    // and cannot overflow.
    if (key.size() <= p.size() || key.compare(0, p.size(), p) != 0 || key.size() - p.size() > 5) continue;
    uint32_t n = 0;
    bool digits = true;
    for (size_t i = p.size(); i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9') { digits = false; break; }
      n = n * 10 + uint32_t(key[i] - '0');
    }
    // "cp936" is not a label, but gives n = 9, 93, 936 and is found. "cp0" needs the CP_ACP test,
    // as FindCodePage would resolve 0 to 1252.
    if (digits && n != CP_ACP && FindCodePage(n)) return n;
  }
  return 0;
}

TBOMKind DetectBOM(const uint8_t* data, size_t len, size_t& bomLength) {
  bomLength = 0;
  if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    bomLength = 3;
    return bomUTF8;
  }
  // Must be tested before UTF-16LE, whose mark FF FE is the start of this one.
  if (len >= 4 && data[0] == 0xFF && data[1] == 0xFE && data[2] == 0 && data[3] == 0) {
    bomLength = 4;
    return bomUTF32LE;
  }
  if (len >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF) {
    bomLength = 4;
    return bomUTF32BE;
  }
  if (len >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    bomLength = 2;
    return bomUTF16LE;
  }
  if (len >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    bomLength = 2;
    return bomUTF16BE;
  }
  return bomNone;
}

String TEncoding::EncodingName() const {
  const CodePageEntry* e = FindCodePage(CodePage());
  if (e) return e->name;
  // Reached when a TEncoding subclass reports a page that is not in the table; 1234 would be named
  // "cp1234".
  return u"cp" + ToString(std::to_string(CodePage()));
}

// Default and ANSI return the same object, so their pointers compare equal.
const TEncoding* TEncoding::Default() { return Instance(CP_WINDOWS1252); }
const TEncoding* TEncoding::ANSI() { return Instance(CP_WINDOWS1252); }
const TEncoding* TEncoding::ASCII() { return Instance(20127); }
const TEncoding* TEncoding::UTF8() { return Instance(CP_UTF8); }
const TEncoding* TEncoding::Unicode() { return Instance(CP_UTF16LE); }
const TEncoding* TEncoding::BigEndianUnicode() { return Instance(CP_UTF16BE); }

std::unique_ptr<TEncoding> TEncoding::GetEncoding(uint32_t codePage) {
  // Resolved before the object is made, so that its CodePage() reports 1252 and not 0.
  if (codePage == CP_ACP) codePage = DefaultSystemCodePage;
  if (!IsCodePageSupported(codePage)) RaiseInvalidCodePage();
  return std::make_unique<TCodePageEncoding>(codePage);
}

size_t TEncoding::GetBufferEncoding(const uint8_t* data, size_t len, const TEncoding*& encoding,
                                    const TEncoding* defaultEncoding) {
  if (encoding) {
    // A given encoding only learns whether the buffer starts with its own preamble.
    TBytes pre = encoding->GetPreamble();
    return StartsWithBytes(data, len, pre) ? pre.size() : 0;
  }
  // The marks start with different bytes, so at most one can match and the order is free. UTF-32
  // is not among the candidates: FF FE 00 00 gives UTF-16LE and 2 here, while DetectBOM reports
  // UTF-32LE and 4.
  for (const TEncoding* candidate : {UTF8(), Unicode(), BigEndianUnicode()}) {
    TBytes pre = candidate->GetPreamble();
    if (StartsWithBytes(data, len, pre)) {
      encoding = candidate;
      return pre.size();
    }
  }
  // Stored unchecked, so a null default leaves encoding null.
  encoding = defaultEncoding;
  return 0;
}

String DecodeText(const uint8_t* data, size_t len, uint32_t fallbackCodePage) {
  size_t bomLength = 0;
  switch (DetectBOM(data, len, bomLength)) {
    // Decoding starts after the mark; otherwise the text would begin with U+FEFF.
    case bomUTF8: return UTF8ToUTF16(data + bomLength, len - bomLength);
    case bomUTF16LE: return DecodeUTF16(data + bomLength, len - bomLength, false);
    case bomUTF16BE: return DecodeUTF16(data + bomLength, len - bomLength, true);
    case bomUTF32LE: return DecodeUTF32(data + bomLength, len - bomLength, false);
    case bomUTF32BE: return DecodeUTF32(data + bomLength, len - bomLength, true);
    case bomNone: break;
  }
  // Text in an 8-bit page rarely passes this check by chance. The bytes 63 61 66 E9 fail because
  // E9 opens a three-byte sequence that the end cuts off, and as Windows-1252 they then decode
  // with U+00E9 as the last letter.
  if (IsValidUTF8(data, len)) return UTF8ToUTF16(data, len);
  return DecodeCodePage(data, len, fallbackCodePage);
}

}  // namespace rtl
