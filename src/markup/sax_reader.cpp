/*
 * Turns a stream of markup bytes into start-tag, end-tag and text events, or straight into plain
 * text, without building a tree. Bytes pass from the stream, through a UTF-16 converter where
 * needed, into FBuf; the scanners advance FBufStart to the next byte of a class in kStop and
 * decode only complete runs. Next and ExtractText drive the scanners and share FLastEvent and
 * Level. A refill shifts the unread bytes to the front, so after a call that may read, local
 * pointers and indexes into the buffer are stale and only FBufStart holds.
 */
#include "markup/sax_reader.h"

#include <array>
#include <climits>
#include <cstring>

#include "foundation/fast_string.h"
#include "markup/html_entities.h"
#include "markup/xml_node.h"
#include "rtl/codepage.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Byte classes of the scanners: each bit marks the bytes that end one kind of run.
enum : uint8_t {
  scText = 1,      // '<' '&'
  scTagName = 2,   // 0-32 '"' '/' '>'
  scAttrName = 4,  // 0-32 '"' '/' '=' '>'
  scQuoted = 8,    // '"' '&'
  scBare = 16,     // '"' 8-32 '>' '&'
  scCData = 32,    // ']'
  scRefName = 64,  // the end of a reference name: ';' 0-32 '<' '>' '&' '"'
  scBareSkip = 128,  // '"' 8-32 '>': a bare value passed over undecoded
};

// Builds the lookup at compile time, so that a scanner tests one byte against a whole class with a
// single AND. What a class leaves out matters as much: scQuoted has no '<' or '>', so both may
// stand in a quoted value, and scBare has no '/', so an unquoted a/b stays whole.
constexpr std::array<uint8_t, 256> MakeStopTable() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c <= 32; ++c) t[size_t(c)] |= scTagName | scAttrName | scRefName;
  for (int c = 8; c <= 32; ++c) t[size_t(c)] |= scBare | scBareSkip;
  t['<'] |= scText | scRefName;
  t['&'] |= scText | scQuoted | scBare | scRefName;
  t['"'] |= scTagName | scAttrName | scQuoted | scBare | scRefName | scBareSkip;
  t['/'] |= scTagName | scAttrName;
  t['>'] |= scTagName | scAttrName | scBare | scRefName | scBareSkip;
  t['='] |= scAttrName;
  t[']'] |= scCData;
  t[';'] |= scRefName;
  return t;
}
constexpr std::array<uint8_t, 256> kStop = MakeStopTable();

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
int HexValue(uint8_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Appends Cp as one or two UTF-16 units; zero, surrogates and values above 0x10FFFF become U+FFFD.
// For 0x1F600 the remainder is 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits
// 0x200 give 0xDE00.
void AppendCodePoint(String& Out, uint32_t Cp) {
  if (Cp == 0 || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) Cp = 0xFFFD;
  if (Cp > 0xFFFF) {
    Cp -= 0x10000;
    Out += Char(0xD800 + (Cp >> 10));
    Out += Char(0xDC00 + (Cp & 0x3FF));
  } else {
    Out += Char(Cp);
  }
}

bool StartsWithBytes(const std::string& S, const char* Prefix) {
  size_t n = std::strlen(Prefix);
  return S.size() >= n && std::memcmp(S.data(), Prefix, n) == 0;
}

// A UTF-16 source read as UTF-8, so that the byte scanner can read UTF-16 files. Lone
// surrogates and an odd last byte become U+FFFD.
class TUTF16AsUTF8Stream : public TStream {
 public:
  // Pending holds bytes already taken from ASource while the byte order was being detected. They
  // are copied, because the caller reuses its buffer, and are converted before anything more is
  // read.
  TUTF16AsUTF8Stream(TStream& ASource, bool ABigEndian, const uint8_t* Pending, size_t PendingLen)
      : FSource(ASource), FBigEndian(ABigEndian), FIn(Pending, Pending + PendingLen) {}

  // Returns fewer bytes than asked for only when the source has ended, since it keeps converting
  // until Count is reached.
  int64_t Read(void* Buffer, int64_t Count) override {
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
      if (FOutPos < FOut.size()) {
        size_t n = std::min<size_t>(FOut.size() - FOutPos, size_t(Count - done));
        std::memcpy(out + done, FOut.data() + FOutPos, n);
        FOutPos += n;
        done += int64_t(n);
        continue;
      }
      FOut.clear();
      FOutPos = 0;
      if (!Convert()) break;
    }
    return done;
  }
  int64_t Write(const void*, int64_t) override { throw rtl::EWriteError(u"Stream write error"); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Offset == 0 && Origin == rtl::soCurrent) return FProduced;
    throw rtl::EStreamError(u"Stream seek error");
  }

 private:
  TStream& FSource;
  bool FBigEndian;
  std::vector<uint8_t> FIn;
  size_t FInPos = 0;
  bool FSourceEnd = false;
  std::string FOut;
  size_t FOutPos = 0;
  int64_t FProduced = 0;

  // Makes at least Need unread input bytes available unless the source ends.
  void FillIn(size_t Need) {
    // Drops the consumed bytes before growing FIn, so the vector holds only the unread rest plus
    // one block. A read that gives nothing sets FSourceEnd for good, and the source is not asked
    // again.
    while (FIn.size() - FInPos < Need && !FSourceEnd) {
      FIn.erase(FIn.begin(), FIn.begin() + ptrdiff_t(FInPos));
      FInPos = 0;
      size_t old = FIn.size();
      FIn.resize(old + 65536);
      int64_t got = FSource.Read(FIn.data() + old, 65536);
      FIn.resize(old + size_t(got > 0 ? got : 0));
      if (got <= 0) FSourceEnd = true;
    }
  }
  // Needs both FIn[I] and FIn[I + 1] to be present; the bytes 00 41 give 0x0041 in big-endian
  // order and 0x4100 in little-endian.
  uint32_t UnitAt(size_t I) const {
    return FBigEndian ? (uint32_t(FIn[I]) << 8) | FIn[I + 1] : (uint32_t(FIn[I + 1]) << 8) | FIn[I];
  }
  // Converts the next piece of input into FOut; false at the end.
  bool Convert() {
    while (FOut.size() < 32768) {
      // Four bytes are a whole surrogate pair, so a pair split between two source reads is still
      // seen together.
      FillIn(4);
      size_t left = FIn.size() - FInPos;
      if (left == 0) break;
      if (left == 1) {
        rtl::AppendCodePointUTF8(FOut, 0xFFFD);
        ++FInPos;
        break;
      }
      uint32_t u = UnitAt(FInPos);
      FInPos += 2;
      if (u >= 0xD800 && u <= 0xDBFF && left >= 4) {
        uint32_t lo = UnitAt(FInPos);
        // The second unit is consumed only when it completes a pair; otherwise it stays unread and
        // is converted by itself in the next round. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          FInPos += 2;
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        }
      }
      rtl::AppendCodePointUTF8(FOut, u);  // a lone surrogate becomes U+FFFD
    }
    FProduced += int64_t(FOut.size());
    return !FOut.empty();
  }
};

}  // namespace

// ---- Construction ----

THtSAXXMLParser::THtSAXXMLParser(TStream& ASourceStream, THtmlEncoding AEncoding) : FStream(&ASourceStream) {
  Init(AEncoding);
}

// FStream is declared before FOwnStream and so is initialised first: it takes the raw pointer
// while AOwnStream still holds it. Swapping the two members in the class would leave FStream null.
THtSAXXMLParser::THtSAXXMLParser(std::unique_ptr<TStream> AOwnStream, THtmlEncoding AEncoding)
    : FStream(AOwnStream.get()), FOwnStream(std::move(AOwnStream)) {
  Init(AEncoding);
}

std::unique_ptr<THtSAXXMLParser> THtSAXXMLParser::CreateFromFile(const String& AFileName,
                                                                 THtmlEncoding AEncoding) {
  auto file = std::make_unique<TFileStream>(AFileName, rtl::fmOpenRead);
  // The constructor used here is private, which rules out std::make_unique.
  return std::unique_ptr<THtSAXXMLParser>(new THtSAXXMLParser(std::move(file), AEncoding));
}

THtSAXXMLParser::~THtSAXXMLParser() = default;

// Both constructors end here. It allocates the buffer, looks at the first bytes for a byte-order
// mark and, for UTF-16, puts the converter between the stream and the buffer. A mark found in the
// input wins over AEncoding.
void THtSAXXMLParser::Init(THtmlEncoding AEncoding) {
  FBuf.reset(new uint8_t[SAXBufferSize]);
  FEncoding = AEncoding;
  Fill(6);  // a stream may hand out its first bytes in small pieces
  const uint8_t* b = FBuf.get();
  int bigEndian = -1;  // UTF-16 byte order, -1 when the input is not UTF-16
  int32_t skip = 0;
  // The test on FBufEnd ensures that the bytes compared were really read; the buffer is not
  // initialised.
  if (FBufEnd > 5 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    FEncoding = heUTF8;
    skip = 3;
  } else if (FBufEnd > 5 && b[0] == 0xFE && b[1] == 0xFF) {
    bigEndian = 1;
    skip = 2;
  } else if (FBufEnd > 5 && b[0] == 0xFF && b[1] == 0xFE) {
    bigEndian = 0;
    skip = 2;
  } else if (AEncoding == heUTF16) {
    bigEndian = 0;
  }
  FBufStart = skip;
  if (bigEndian >= 0) {
    // From here on the buffer holds the UTF-8 form of the text.
    auto utf8 = std::make_unique<TUTF16AsUTF8Stream>(*FStream, bigEndian == 1, b + skip, size_t(FBufEnd - skip));
    // The converter keeps reading from the original stream, which FOwnStream still owns if it was
    // handed over; only FStream is redirected.
    FStream = utf8.get();
    FUTF16Stream = std::move(utf8);
    // Kept as heUTF16 although the buffer now holds UTF-8: AppendDecoded treats both alike, and
    // ApplyDeclaration uses the value to ignore the declared encoding.
    FEncoding = heUTF16;
    // The raw bytes are discarded here because the converter has its own copy; Position starts
    // again at 0 in the converted text.
    FBufStart = FBufEnd = 0;
    FBufPosition = 0;
    ReadBlock();
  }
}

// ---- Buffering ----

int32_t THtSAXXMLParser::ReadBlock() {
  // With FBufStart 262000 and FBufEnd 262144, the 144 unread bytes move to the front, FBufPosition
  // grows by 262000 and up to 262000 new bytes are read. Position gives the same value before and
  // after, as FBufPosition gains just what FBufStart loses.
  uint8_t* b = FBuf.get();
  int32_t unread = FBufEnd - FBufStart;
  if (unread > 0 && FBufStart > 0) std::memmove(b, b + FBufStart, size_t(unread));
  FBufPosition += FBufStart;
  FBufStart = 0;
  FBufEnd = unread;
  // A full buffer gives 0, the same as the end of the stream. The scanning loops therefore consume
  // what they have seen before they ask for more.
  if (FBufEnd >= SAXBufferSize) return 0;
  int64_t got = FStream->Read(b + FBufEnd, SAXBufferSize - FBufEnd);
  if (got <= 0) return 0;
  FBufEnd += int32_t(got);
  return int32_t(got);
}

// Loops because one read may deliver less than N. N has to stay far below SAXBufferSize, or a full
// buffer would look like the end of the input.
bool THtSAXXMLParser::Fill(int32_t N) {
  while (Avail() < N)
    if (ReadBlock() == 0) return false;
  return true;
}

// More than a test: it refills an empty buffer, so after a false result the byte at FBufStart can
// be read directly.
bool THtSAXXMLParser::AtEnd() { return FBufStart >= FBufEnd && ReadBlock() == 0; }

// Does its own Fill and may therefore shift the buffer. False also when the input ends before N
// bytes.
bool THtSAXXMLParser::LookingAt(const char* S, int32_t N) {
  Fill(N);
  return Avail() >= N && std::memcmp(FBuf.get() + FBufStart, S, size_t(N)) == 0;
}

void THtSAXXMLParser::SkipBlanks() {
  for (;;) {
    const uint8_t* b = FBuf.get();
    while (FBufStart < FBufEnd && b[FBufStart] <= 32) ++FBufStart;
    if (FBufStart < FBufEnd || ReadBlock() == 0) return;
  }
}

void THtSAXXMLParser::SkipPast(uint8_t C) {
  for (;;) {
    const uint8_t* b = FBuf.get();
    const void* hit = std::memchr(b + FBufStart, C, size_t(FBufEnd - FBufStart));
    if (hit) {
      FBufStart = int32_t(static_cast<const uint8_t*>(hit) - b) + 1;
      return;
    }
    FBufStart = FBufEnd;
    if (ReadBlock() == 0) return;
  }
}

void THtSAXXMLParser::SkipPastPattern(const char* Pattern, int32_t N) {
  for (;;) {
    const uint8_t* b = FBuf.get();
    const void* hit = std::memchr(b + FBufStart, uint8_t(Pattern[0]), size_t(FBufEnd - FBufStart));
    if (!hit) {
      FBufStart = FBufEnd;
      if (ReadBlock() == 0) return;
      continue;
    }
    // The hit is stored as FBufStart before LookingAt, whose refill may move the bytes and leave
    // the pointer stale.
    FBufStart = int32_t(static_cast<const uint8_t*>(hit) - b);
    if (LookingAt(Pattern, N)) {
      FBufStart += N;
      return;
    }
    if (Avail() < N) {  // the input ends inside the pattern
      FBufStart = FBufEnd;
      return;
    }
    // Steps on by one byte, not by N, so that overlapping starts are found: in "--->" the first
    // '-' fails and the second begins "-->".
    ++FBufStart;
  }
}

// ---- Decoding ----

namespace {

// Copies the leading bytes below 128 of P[0..N) to D as characters; the number copied.
size_t WidenASCII(Char* D, const uint8_t* P, size_t N) {
  // Tests sixteen bytes at once by their high bits; memcpy avoids unaligned access. When a block
  // holds a byte of 128 or more, the loop below still copies the ASCII bytes before it. D must
  // have room for N characters.
  size_t i = 0;
  while (i + 16 <= N) {
    uint64_t a, b;
    std::memcpy(&a, P + i, 8);
    std::memcpy(&b, P + i + 8, 8);
    if ((a | b) & 0x8080808080808080ull) break;
    for (size_t k = 0; k < 16; ++k) D[i + k] = Char(P[i + k]);
    i += 16;
  }
  while (i < N && P[i] < 0x80) {
    D[i] = Char(P[i]);
    ++i;
  }
  return i;
}

}  // namespace

// P[0..N) must be a complete run, since a character cut at its end would be taken for malformed
// input. Pure ASCII, the quick case, is finished by WidenASCII whatever the encoding.
void THtSAXXMLParser::AppendDecoded(String& Out, const uint8_t* P, size_t N) const {
  if (N == 0) return;
  const size_t old = Out.size();
  // Every character takes at least one byte, and one UTF-16 unit per byte is the most needed.
  Out.resize(old + N);
  Char* d = Out.data() + old;
  size_t i = WidenASCII(d, P, N);
  if (i == N) return;
  if (FEncoding != heUTF8 && FEncoding != heUTF16) {
    // Bytes below 128 are the same in every code page read here; the rest is decoded whole.
    Out.resize(old);
    Out += rtl::DecodeCodePage(P, N, FEncoding == heANSI ? FCodePage : rtl::CP_ACP);
    return;
  }
  size_t o = i;
  while (i < N) {
    if (P[i] < 0x80) {
      size_t n = WidenASCII(d + o, P + i, N - i);
      i += n;
      o += n;
      continue;
    }
    char32_t cp;
    size_t invalid;
    size_t len = rtl::UTF8SequenceAt(P + i, N - i, cp, invalid);
    if (len == 0) {
      // Malformed bytes: the runtime's decoder gives the replacement characters for the rest.
      Out.resize(old + o);
      Out += rtl::UTF8ToUTF16(P + i, N - i);
      return;
    }
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      d[o++] = Char(0xD800 + (cp >> 10));
      d[o++] = Char(0xDC00 + (cp & 0x3FF));
    } else {
      d[o++] = Char(cp);
    }
    i += len;
  }
  Out.resize(old + o);
}

// Uses FRaw as scratch, so a caller must be done with its contents. A run that lies wholly in the
// buffer is decoded in place; one cut by a refill, say 100 bytes before and 50 after, is gathered
// in FRaw and decoded as 150.
void THtSAXXMLParser::ReadRun(String& Out, uint8_t Stop, bool Refs) {
  FRaw.clear();
  for (;;) {
    const uint8_t* b = FBuf.get();
    int32_t i = FBufStart;
    const int32_t e = FBufEnd;
    while (i < e && !(kStop[b[i]] & Stop)) ++i;
    if (i < e) {
      if (FRaw.empty()) {
        AppendDecoded(Out, b + FBufStart, size_t(i - FBufStart));
      } else {
        FRaw.append(reinterpret_cast<const char*>(b + FBufStart), size_t(i - FBufStart));
        AppendDecoded(Out, reinterpret_cast<const uint8_t*>(FRaw.data()), FRaw.size());
        FRaw.clear();
      }
      FBufStart = i;
      if (Refs && b[i] == '&') {
        // The text before '&' has already been appended, so the reference lands in its place and
        // the run resumes behind it with FRaw empty.
        ++FBufStart;
        ReadReference(Out);
        continue;
      }
      return;
    }
    // The run goes on past the buffered bytes: keep them undecoded, so that a character cut by
    // the refill is decoded whole.
    FRaw.append(reinterpret_cast<const char*>(b + FBufStart), size_t(e - FBufStart));
    // Marks everything as consumed, which frees the whole buffer for ReadBlock.
    FBufStart = e;
    if (ReadBlock() == 0) {
      AppendDecoded(Out, reinterpret_cast<const uint8_t*>(FRaw.data()), FRaw.size());
      FRaw.clear();
      return;
    }
  }
}

void THtSAXXMLParser::ReadRawRun(std::string& Raw, uint8_t Stop) {
  Raw.clear();
  for (;;) {
    const uint8_t* b = FBuf.get();
    int32_t i = FBufStart;
    const int32_t e = FBufEnd;
    while (i < e && !(kStop[b[i]] & Stop)) ++i;
    Raw.append(reinterpret_cast<const char*>(b + FBufStart), size_t(i - FBufStart));
    FBufStart = i;
    if (i < e || ReadBlock() == 0) return;
  }
}

// ---- Markup ----

void THtSAXXMLParser::ReadTagName() {
  ReadRawRun(FRaw, scTagName);
  // Equal bytes decode to equal names while the encoding stands, so FTag and FTagNS can stay.
  // ApplyDeclaration clears FTagCached when that may no longer hold.
  if (FTagCached && FRaw == FTagRaw) return;
  FTagRaw = FRaw;
  FTagCached = true;
  FTag.clear();
  AppendDecoded(FTag, reinterpret_cast<const uint8_t*>(FRaw.data()), FRaw.size());
  // For "w:p" FTagNS is "p", for "a:b:c" it is "b:c", and without a colon it equals FTag.
  size_t colon = FTag.find(u':');
  FTagNS = colon == String::npos ? FTag : FTag.substr(colon + 1);
}

void THtSAXXMLParser::ReadAttribute() {
  // Consumes at least one byte whenever Next calls it, or the loop there would not end: an empty
  // name means that a '"' or '=' stopped the scan, and the steps below pass over it. A value
  // without a name is read but not added.
  FAttrName.clear();
  FAttrValue.clear();
  ReadRun(FAttrName, scAttrName, false);
  SkipBlanks();
  if (AtEnd()) return;
  if (FBuf[size_t(FBufStart)] != '=') {
    if (!FAttrName.empty()) return;  // a name without value is dropped
  } else {
    ++FBufStart;
  }
  SkipBlanks();
  if (!AtEnd()) {
    if (FBuf[size_t(FBufStart)] == '"') {
      ++FBufStart;
      ReadRun(FAttrValue, scQuoted, true);
    } else {
      ReadRun(FAttrValue, scBare, true);
    }
    if (!AtEnd() && FBuf[size_t(FBufStart)] == '"') ++FBufStart;
  }
  if (!FAttrName.empty()) FAttributes.Add(FAttrName, FAttrValue);
}

// Follows the steps of ReadAttribute without decoding or storing, and likewise has to advance on
// each call from ExtractText. It overwrites FRaw.
void THtSAXXMLParser::SkipAttribute() {
  ReadRawRun(FRaw, scAttrName);
  bool noName = FRaw.empty();
  SkipBlanks();
  if (AtEnd()) return;
  if (FBuf[size_t(FBufStart)] != '=') {
    if (!noName) return;
  } else {
    ++FBufStart;
  }
  SkipBlanks();
  if (AtEnd()) return;
  if (FBuf[size_t(FBufStart)] == '"') {
    ++FBufStart;
    SkipPast('"');
    return;
  }
  ReadRawRun(FRaw, scBareSkip);
  if (!AtEnd() && FBuf[size_t(FBufStart)] == '"') ++FBufStart;
}

void THtSAXXMLParser::ReadReference(String& Out) {
  // Enough for the longest name accepted, 25 bytes, and the byte that ends it. The result is
  // ignored because a short rest of input is handled through avail.
  Fill(32);
  const uint8_t* b = FBuf.get() + FBufStart;
  const int32_t avail = Avail();
  if (avail >= 3 && b[0] != '#') {
    auto is = [&](const char* s) { return b[0] == s[0] && b[1] == s[1] && b[2] == s[2]; };
    if (is("lt;")) {
      Out += u'<';
      FBufStart += 3;
      return;
    }
    if (is("gt;")) {
      Out += u'>';
      FBufStart += 3;
      return;
    }
    if (is("quo")) {
      Out += u'"';
      FBufStart += std::min(5, avail);
      return;
    }
    if (is("amp")) {
      Out += u'&';
      FBufStart += std::min(4, avail);
      return;
    }
    if (is("nbs")) {
      Out += Char(0xA0);
      // "nbsp;" takes five bytes, while "nbsp x" takes four and leaves the blank in the text. The
      // outer min keeps FBufStart from passing FBufEnd when the input ends here.
      FBufStart += std::min(avail >= 5 && b[4] == ';' ? 5 : 4, avail);
      return;
    }
  }
  // The limit of 25 is also the size of the name array below; the two have to change together.
  int32_t k = 0;
  while (k < avail && k < 25 && !(kStop[b[k]] & scRefName)) ++k;
  const bool semicolon = k < avail && b[k] == ';';
  // A named reference needs its ';', a numeric one does not: "&#65 x" gives "Ax", the blank being
  // taken as the end of the reference.
  if (semicolon || (k > 0 && b[0] == '#')) {
    uint32_t cp = 0;
    bool valid = true;
    if (b[0] == '#') {
      bool hex = k > 1 && (b[1] == 'x' || b[1] == 'X');
      int32_t i = hex ? 2 : 1;
      // "#" and "#x" without digits are not references.
      valid = i < k;
      for (; i < k && valid; ++i) {
        uint8_t c = b[i];
        if (hex ? !IsHexDigit(c) : !(c >= '0' && c <= '9')) {
          valid = false;
        } else if (cp <= 0x10FFFF) {
          cp = cp * (hex ? 16 : 10) + uint32_t(hex ? HexValue(c) : c - '0');
        }
      }
    } else {
      Char name[25];
      for (int32_t i = 0; i < k; ++i) name[i] = Char(b[i]);
      cp = k > 0 ? EntityDictionary().FindEntity(name, k) : 0;
      // A name outside the dictionary stays in the text as written, as in the tree readers.
      valid = cp != 0;
    }
    if (valid) {
      AppendCodePoint(Out, cp);
      FBufStart += k;
      // The byte that ended the name: the ';', or a blank after a numeric reference.
      if (k < avail && (b[k] == ';' || b[k] <= 32)) ++FBufStart;
      return;
    }
  }
  // FBufStart still stands behind the '&', so ReadRun picks up the name as ordinary text and
  // "&foo;" comes out unchanged.
  Out += u'&';  // the rest is read as text
}

void THtSAXXMLParser::ReadText(String& Out) {
  for (;;) {
    ReadRun(Out, scText, true);
    // ReadRun handles '&' itself, so unless the input has ended the next byte is '<'. Text on both
    // sides of skipped markup joins in Out: "a<!--x-->b" gives "ab".
    if (AtEnd()) return;
    // At '<': markup that is not a tag is passed over and the text goes on.
    Fill(9);
    if (LookingAt("<!--", 4)) {
      FBufStart += 4;
      SkipPastPattern("-->", 3);
    } else if (LookingAt("<![CDATA[", 9)) {
      FBufStart += 9;
      for (;;) {
        ReadRun(Out, scCData, false);
        if (AtEnd()) break;
        if (LookingAt("]]>", 3)) {
          FBufStart += 3;
          break;
        }
        // A ']' that does not begin "]]>" is content. In "a]]]>" the first bracket is kept and the
        // next two close the section, which gives "a]".
        Out += u']';
        ++FBufStart;
      }
    } else if (LookingAt("<!", 2)) {
      SkipDeclaration();
    } else if (LookingAt("<?", 2)) {
      SkipInstruction();
    } else {
      return;
    }
  }
}

void THtSAXXMLParser::SkipDeclaration() {
  // In <!DOCTYPE a [<!ENTITY b "x>y">]> the first '>' is inside quotes and the second at depth 1,
  // so only the last one ends the declaration. Callers have made sure that "<!" is buffered.
  FBufStart += 2;
  int32_t depth = 0;  // brackets of an internal subset
  uint8_t quote = 0;
  for (;;) {
    if (AtEnd()) return;
    uint8_t c = FBuf[size_t(FBufStart)];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '>' && depth == 0) {
      ++FBufStart;
      return;
    } else if (c == '<' && LookingAt("<!--", 4)) {
      // Comments of the internal subset may hold quotes and brackets.
      FBufStart += 4;
      SkipPastPattern("-->", 3);
      continue;
    }
    ++FBufStart;
  }
}

void THtSAXXMLParser::SkipInstruction() {
  FBufStart += 2;
  // The order of the tests matters: Fill(4) guarantees the byte at index 3 before it is read. That
  // byte tells "<?xml " from "<?xml-stylesheet", which is skipped like other instructions.
  bool declaration = !FDeclarationDone && LookingAt("xml", 3) && Fill(4) &&
                     (FBuf[size_t(FBufStart) + 3] <= 32 || FBuf[size_t(FBufStart) + 3] == '?');
  if (!declaration) {
    SkipPastPattern("?>", 2);
    return;
  }
  FBufStart += 3;
  // The XML declaration: only its encoding pseudo-attribute matters. Values may be quoted with
  // either quotation mark.
  std::string decl;
  for (;;) {
    if (AtEnd()) break;
    uint8_t c = FBuf[size_t(FBufStart)];
    if (c == '?' && LookingAt("?>", 2)) {
      FBufStart += 2;
      break;
    }
    // Caps what is kept, not what is consumed: a longer declaration is still passed over up to its
    // "?>".
    if (decl.size() < 1024) decl += char(c);
    ++FBufStart;
  }
  std::string encoding;
  size_t at = decl.find("encoding");
  if (at != std::string::npos) {
    // 8 is the length of "encoding". From encoding='utf-8' the steps below take utf-8; the closing
    // mark must be the same as the opening one, or the name stays empty.
    size_t i = at + 8;
    while (i < decl.size() && uint8_t(decl[i]) <= 32) ++i;
    if (i < decl.size() && decl[i] == '=') {
      ++i;
      while (i < decl.size() && uint8_t(decl[i]) <= 32) ++i;
      if (i < decl.size() && (decl[i] == '"' || decl[i] == '\'')) {
        size_t end = decl.find(decl[i], i + 1);
        if (end != std::string::npos) encoding = decl.substr(i + 1, end - i - 1);
      }
    }
  }
  // Called even when no encoding was found, because it also sets FDeclarationDone.
  ApplyDeclaration(encoding);
}

// Expects the reading position at the '<'. For a CDATA section it returns false with c1 still '!',
// which is how Next and ExtractText tell it from a tag.
bool THtSAXXMLParser::SkipNonElementMarkup(uint8_t c1) {
  if (c1 == '!' && !LookingAt("<![CDATA[", 9)) {
    if (LookingAt("<!--", 4)) {
      FBufStart += 4;
      SkipPastPattern("-->", 3);
    } else {
      SkipDeclaration();
    }
    return true;
  }
  if (c1 == '?') {
    SkipInstruction();
    return true;
  }
  return false;
}

void THtSAXXMLParser::ApplyDeclaration(const std::string& EncodingName) {
  FDeclarationDone = true;
  FTagCached = false;  // names are decoded anew from here on
  // Text converted from UTF-16 is UTF-8 whatever the declaration says.
  if (FEncoding == heUTF16) return;
  String name;
  for (char c : EncodingName) name += rtl::AsciiLower(Char(uint8_t(c)));
  int32_t cp = THtmlParser::CharsettoCodepage(name);
  // An unknown name leaves the encoding as it was.
  if (cp == 0) return;
  if (cp == int32_t(rtl::CP_UTF8)) {
    FEncoding = heUTF8;
    return;
  }
  // A code page that cannot be read byte by byte, or at all, changes nothing.
  if (cp == int32_t(rtl::CP_UTF16LE) || cp == int32_t(rtl::CP_UTF16BE) || !rtl::IsCodePageSupported(uint32_t(cp)))
    return;
  // Takes effect with the next run decoded; the bytes already buffered need no rereading because
  // they are still raw.
  FEncoding = heANSI;
  FCodePage = uint32_t(cp);
}

void THtSAXXMLParser::RaiseXMLError(const String& Msg) const {
  throw EHtXML(Msg + u" at position " + rtl::IntToStr(Position()));
}

// Stops at the limit instead of overflowing. DecLevel does the same at the other end, and surplus
// end tags can take Level below zero.
void THtSAXXMLParser::IncLevel() {
  if (Level < INT32_MAX) ++Level;
}

void THtSAXXMLParser::DecLevel() {
  if (Level > INT32_MIN) --Level;
}

// ---- Events ----

bool THtSAXXMLParser::Next() {
  // Goes round again only after skipped markup, which leaves FLastEvent and Level untouched.
  for (;;) {
    if (AtEnd()) return false;
    Fill(2);
    const uint8_t c = FBuf[size_t(FBufStart)];
    const uint8_t c1 = Avail() >= 2 ? FBuf[size_t(FBufStart) + 1] : 0;
    // "/>" ends an element only straight after its start tag; anywhere else it is text. FTag still
    // holds the name, so the end event reports the same tag.
    if ((c == '/' || c == '?') && c1 == '>' && FLastEvent == seTagStart) {
      // The end of an empty element.
      FBufStart += 2;
      FLastEvent = seTagEnd;
      DecLevel();
      return true;
    }
    if (c == '<') {
      if (c1 == '/') {
        FBufStart += 2;
        FLastEvent = seTagEnd;
        ReadTagName();
        SkipPast('>');
        DecLevel();
        return true;
      }
      if (SkipNonElementMarkup(c1)) continue;
      if (c1 != '!') {
        ++FBufStart;
        FLastEvent = seTagStart;
        ReadTagName();
        IncLevel();
        // Cleared at a start tag only, so the attributes remain readable through later texts and
        // end tags.
        FAttributes.Clear();
        for (;;) {
          SkipBlanks();
          if (AtEnd()) break;
          uint8_t a = FBuf[size_t(FBufStart)];
          if (a == '>') {
            ++FBufStart;
            break;
          }
          // For "<a/>" this call reports the start with "/>" unread, and the next call turns it
          // into the end event.
          if (a == '/' || a == '?') break;  // left for the next call
          ReadAttribute();
        }
        return true;
      }
      // A CDATA section starts a text.
    }
    // ReadText joins neighbouring pieces and stops only at a tag or the end of the input, so a
    // text directly after a text breaks the order of events.
    if (FLastEvent == seText) RaiseXMLError(SIncorrectXML);
    FLastEvent = seText;
    FText.clear();
    ReadText(FText);
    return true;
  }
}

void THtSAXXMLParser::SkipLevel() {
  // With Level 3 after a start tag, a child raises it to 4 and back to 3, and the element's own
  // end makes it 2. Level is tested before Next, so nothing beyond that end is read.
  const int32_t level = Level;
  while (Level >= level && Next()) {
  }
}

void THtSAXXMLParser::ExtractTextRun(TFastString& FS, bool InHead) {
  // A leading run of blanks counts as its last byte, and as nothing after a blank or at the start.
  bool hadBlank = false;
  uint8_t lastBlank = 0;
  for (;;) {
    const uint8_t* b = FBuf.get();
    while (FBufStart < FBufEnd && b[FBufStart] <= 32) {
      hadBlank = true;
      lastBlank = b[FBufStart++];
    }
    if (FBufStart < FBufEnd || ReadBlock() == 0) break;
  }
  const Char last = FS.LastChar();
  // LastChar is taken before the text is read; a blank is dropped at the start of FS and after
  // another blank or a carriage return.
  const bool keepBlank = hadBlank && FS.TotalLength() > 0 && last > 32;
  FText.clear();
  ReadText(FText);
  // The text has been read all the same, since the input must move on to the next tag.
  if (InHead) return;
  if (FText.empty()) {
    // A run of nothing but blanks adds a plain space, whereas blanks before text add their last
    // byte: after "a", a newline and a tab before "b" leave only the tab. Blanks inside the text
    // are copied as they are.
    if (keepBlank) FS.AddChar(u' ');
    return;
  }
  if (keepBlank) FS.AddChar(Char(lastBlank));
  FS.Add(FText);
}

void THtSAXXMLParser::ExtractText(TFastString& FS, const THtTextCallback& AOnText) {
  bool inHead = false;
  // Style sheets and scripts (an SVG's style element in a page's body too) are no text, and an
  // element whose name only begins with "head" (a page's header) is not the head.
  bool inSheet = false;
  // Matches the whole name, unlike isBlock, which matches beginnings, so "pre" counts as a block
  // through "p". Both compare bytes with regard to case.
  auto named = [](const std::string& n, const char* Name) { return n == Name; };
  auto isBlock = [](const std::string& n) {
    return StartsWithBytes(n, "p") || StartsWithBytes(n, "td") || StartsWithBytes(n, "div") ||
           StartsWithBytes(n, "li");
  };
  // Walks the input as Next does and keeps FLastEvent and Level up to date, but leaves FTag and
  // FAttributes alone, so Tag and GetAttr do not describe the tags passed here.
  for (;;) {
    if (AtEnd()) return;
    Fill(2);
    const uint8_t c = FBuf[size_t(FBufStart)];
    const uint8_t c1 = Avail() >= 2 ? FBuf[size_t(FBufStart) + 1] : 0;
    if ((c == '/' || c == '?') && c1 == '>' && FLastEvent == seTagStart) {
      FBufStart += 2;
      FLastEvent = seTagEnd;
      DecLevel();
      continue;
    }
    if (c == '<') {
      if (SkipNonElementMarkup(c1)) continue;
      if (c1 != '!') {
        const bool closing = c1 == '/';
        FBufStart += closing ? 2 : 1;
        FLastEvent = closing ? seTagEnd : seTagStart;
        ReadRawRun(FRaw, scTagName);  // names are compared as bytes, never decoded
        // Applies to start and end tags alike, and the test keeps the two from doubling:
        // "a</p><p>b" gives one carriage return between a and b.
        if (isBlock(FRaw) && FS.LastChar() != u'\r') FS.AddChar(u'\r');
        if (named(FRaw, "head")) inHead = !closing;
        if (named(FRaw, "style") || named(FRaw, "script")) inSheet = !closing;
        if (closing) {
          SkipPast('>');
          DecLevel();
          continue;
        }
        IncLevel();
        for (;;) {
          SkipBlanks();
          if (AtEnd()) break;
          uint8_t a = FBuf[size_t(FBufStart)];
          if (a == '>') {
            ++FBufStart;
            break;
          }
          if (a == '/' || a == '?') break;
          SkipAttribute();
        }
        continue;
      }
    }
    if (FLastEvent == seText) RaiseXMLError(SIncorrectXML);
    FLastEvent = seText;
    ExtractTextRun(FS, inHead || inSheet);
    // Also called after runs that added nothing, such as those in the head. When it returns false,
    // reading stops right behind the current run.
    if (AOnText && !AOnText(this, FS)) return;
  }
}

}  // namespace qv
