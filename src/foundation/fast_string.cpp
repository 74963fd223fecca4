#include "foundation/fast_string.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace qv {

const char TwoDigits[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

const uint8_t UTF8LeadBytes[5] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// ---------------------------------------------------------------------------------------
// The chunk chain

template <typename C>
void TFSChain<C>::CheckLength(int64_t total) {
  if (total > INT32_MAX)
    throw rtl::EOutOfMemory(u"Text builder limit of 2147483647 characters exceeded");
}

template <typename C>
C* TFSChain<C>::AddNode(int32_t MinChars) {
  if (MinChars < 1) MinChars = 1;
  int64_t closed = FClosedLength;
  if (FCurrent->Size != 0) closed += FCurrent->Len;
  // Checked before anything changes, so a refused append leaves the text as it was.
  CheckLength(closed + MinChars);
  // The buffer is allocated first, so that a failed allocation leaves the chain unchanged.
  int64_t capacity = std::max<int64_t>(FDelta, MinChars);
  capacity = std::min<int64_t>(capacity, INT32_MAX - closed);
  std::unique_ptr<C[]> buffer(new C[size_t(capacity)]);
  if (FCurrent->Size != 0) {
    auto* node = new TFSChunk<C>;
    FClosedLength = int32_t(closed);
    FCurrent->Next = node;
    FCurrent = node;
  }
  FCurrent->Data = buffer.release();
  FCurrent->Size = int32_t(capacity);
  FCurrent->Len = 0;
  return FCurrent->Data;
}

template <typename C>
C* TFSChain<C>::AddNodeFor(int64_t n) {
  CheckLength(int64_t(FClosedLength) + FCurrent->Len + n);
  return AddNode(int32_t(n));
}

template <typename C>
void TFSChain<C>::FreeChunksAfterFirst() {
  TFSChunk<C>* p = FFirst.Next;
  while (p) {
    TFSChunk<C>* next = p->Next;
    delete[] p->Data;
    delete p;
    p = next;
  }
  FFirst.Next = nullptr;
  FCurrent = &FFirst;
  FClosedLength = 0;
}

template <typename C>
void TFSChain<C>::Clear() {
  delete[] FFirst.Data;
  FreeChunksAfterFirst();
  FFirst = TFSChunk<C>();
}

template <typename C>
void TFSChain<C>::ClearandLeaveSpace() {
  FreeChunksAfterFirst();
  FFirst.Len = 0;
}

template <typename C>
void TFSChain<C>::CopyTo(C* dest) const {
  for (const TFSChunk<C>* p = &FFirst; p; p = p->Next) {
    if (p->Len > 0) {
      std::memcpy(dest, p->Data, size_t(p->Len) * sizeof(C));
      dest += p->Len;
    }
  }
}

template <typename C>
std::basic_string<C> TFSChain<C>::Text() const {
  std::basic_string<C> s;
  s.resize(size_t(TotalLength()));
  CopyTo(s.data());
  return s;
}

template <typename C>
bool TFSChain<C>::MatchAt(int64_t pos, const C* s, int64_t n) const {
  const TFSChunk<C>* p = &FFirst;
  while (p && pos >= p->Len) {
    pos -= p->Len;
    p = p->Next;
  }
  while (n > 0) {
    if (!p) return false;
    int64_t take = std::min<int64_t>(n, p->Len - pos);
    if (take > 0) {
      if (std::memcmp(p->Data + pos, s, size_t(take) * sizeof(C)) != 0) return false;
      s += take;
      n -= take;
    }
    pos = 0;
    p = p->Next;
  }
  return true;
}

template <typename C>
int32_t TFSChain<C>::Find(const C* s, int64_t n) const {
  int64_t total = TotalLength();
  if (n <= 0 || total < n) return 0;
  std::basic_string_view<C> key(s, size_t(n));
  if (!FFirst.Next) {
    size_t i = std::basic_string_view<C>(FFirst.Data, size_t(FFirst.Len)).find(key);
    return i == std::basic_string_view<C>::npos ? 0 : int32_t(i + 1);
  }
  // Several chunks: a match may span any number of them, so search the joined text.
  std::basic_string<C> text = Text();
  size_t i = text.find(key);
  return i == std::basic_string<C>::npos ? 0 : int32_t(i + 1);
}

template <typename C>
C TFSChain<C>::Last() const {
  if (FCurrent->Len > 0) return FCurrent->Data[FCurrent->Len - 1];
  const TFSChunk<C>* last = nullptr;
  for (const TFSChunk<C>* p = &FFirst; p; p = p->Next)
    if (p->Len > 0) last = p;
  return last ? last->Data[last->Len - 1] : C(0);
}

template <typename C>
void TFSChain<C>::TakeChunks(TFSChain& ASource) {
  CheckLength(int64_t(TotalLength()) + ASource.TotalLength());
  auto* node = new TFSChunk<C>(ASource.FFirst);
  FClosedLength += FCurrent->Len + ASource.FClosedLength;
  FCurrent->Next = node;
  FCurrent = ASource.FCurrent == &ASource.FFirst ? node : ASource.FCurrent;
  ASource.FFirst = TFSChunk<C>();
  ASource.FCurrent = &ASource.FFirst;
  ASource.FClosedLength = 0;
}

template class TFSChain<Char>;
template class TFSChain<char>;

// ---------------------------------------------------------------------------------------
// Number texts

namespace {

// Writes the decimal digits of v ending at end; returns the start. Two digits per division.
template <typename T>
inline T* WriteDigits(uint64_t v, T* end) {
  T* p = end;
  while (v >= 100) {
    unsigned r = unsigned(v % 100);
    v /= 100;
    p -= 2;
    p[0] = T(TwoDigits[2 * r]);
    p[1] = T(TwoDigits[2 * r + 1]);
  }
  if (v >= 10) {
    p -= 2;
    p[0] = T(TwoDigits[2 * v]);
    p[1] = T(TwoDigits[2 * v + 1]);
  } else {
    *--p = T('0' + v);
  }
  return p;
}

// The decimal text of v into buf (at least 21 places); returns its length.
inline int FormatInt64(int64_t v, char* buf) {
  char tmp[24];
  char* end = tmp + sizeof(tmp);
  uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  char* p = WriteDigits(u, end);
  if (v < 0) *--p = '-';
  int n = int(end - p);
  std::memcpy(buf, p, size_t(n));
  return n;
}

constexpr double kPow10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63

// Drops trailing fraction zeros (and a bare point); "" or "-" becomes "0".
int TrimFraction(char* buf, int n, int numberStart) {
  int point = -1;
  for (int i = numberStart; i < n; ++i)
    if (buf[i] == '.') point = i;
  if (point >= 0) {
    while (n > point + 1 && buf[n - 1] == '0') --n;
    if (n == point + 1) --n;
  }
  if (n == numberStart) buf[n++] = '0';
  return n;
}

// Text of values outside the contract of the fast form (|Value| * 10^Digits beyond the
// 64-bit range, or not finite): still the correctly rounded decimal text, never an
// undefined conversion.
int FormatFloatWide(double Value, int D, bool Zero, char* buf, int size) {
  if (!std::isfinite(Value)) {
    buf[0] = '0';
    return 1;
  }
  auto r = std::to_chars(buf, buf + size, Value, std::chars_format::fixed, D);
  int n = int(r.ptr - buf);
  int start = buf[0] == '-' ? 1 : 0;
  n = TrimFraction(buf, n, start);
  if (!Zero && n - start >= 2 && buf[start] == '0' && buf[start + 1] == '.') {
    std::memmove(buf + start, buf + start + 1, size_t(n - start - 1));
    --n;
  }
  return n;
}

// The text of TFastString::Add(Double, Digits, Zero) into buf; returns its length.
int FormatFloat(double Value, int64_t Digits, bool Zero, char* buf, int size) {
  int D = int(std::clamp<int64_t>(Digits, 0, 8));
  double M = kPow10[D];
  if (!std::isfinite(Value)) return FormatFloatWide(Value, D, Zero, buf, size);
  double R = std::nearbyint(Value);  // halves to even in the default rounding mode
  if (D == 0 || std::fabs(static_cast<long double>(Value) - R) * static_cast<long double>(M) < 0.5L) {
    if (std::fabs(R) >= kInt64Limit) return FormatFloatWide(Value, 0, Zero, buf, size);
    return FormatInt64(int64_t(R), buf);
  }
  double P = std::nearbyint(Value * M);
  if (std::fabs(P) >= kInt64Limit) return FormatFloatWide(Value, D, Zero, buf, size);
  int64_t N = int64_t(P);
  int n = 0;
  if (N < 0) buf[n++] = '-';
  int numberStart = n;
  char tmp[24];
  char* end = tmp + sizeof(tmp);
  uint64_t u = N < 0 ? 0 - uint64_t(N) : uint64_t(N);
  char* s = u == 0 ? end : WriteDigits(u, end);
  int len = int(end - s);
  if (len <= D) {
    if (Zero) buf[n++] = '0';
    buf[n++] = '.';
    for (int i = 0; i < D - len; ++i) buf[n++] = '0';
    std::memcpy(buf + n, s, size_t(len));
    n += len;
  } else {
    std::memcpy(buf + n, s, size_t(len - D));
    n += len - D;
    buf[n++] = '.';
    std::memcpy(buf + n, s + len - D, size_t(D));
    n += D;
  }
  return TrimFraction(buf, n, numberStart);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TFastString

TFastString& TFastString::AddBlock(const Char* Src, int64_t L) {
  Char* d = Room(L);
  std::memcpy(d, Src, size_t(L) * sizeof(Char));
  FCurrent->Len += int32_t(L);
  return *this;
}

TFastString& TFastString::AddSpaces(int32_t SpaceCount) {
  if (SpaceCount <= 0) return *this;
  Char* d = Room(SpaceCount);
  std::fill_n(d, SpaceCount, u' ');
  FCurrent->Len += SpaceCount;
  return *this;
}

TFastString& TFastString::Add(int64_t Value) {
  if (Value >= 0 && Value < 10) return AddChar(Char(u'0' + Value));
  if (Value >= 10 && Value < 100) return Add2Char(Char(TwoDigits[2 * Value]), Char(TwoDigits[2 * Value + 1]));
  Char tmp[24];
  Char* end = tmp + 24;
  Char* p = WriteDigits(Value < 0 ? 0 - uint64_t(Value) : uint64_t(Value), end);
  if (Value < 0) *--p = u'-';
  int32_t n = int32_t(end - p);
  Char* d = Room(n);
  for (int32_t i = 0; i < n; ++i) d[i] = p[i];
  FCurrent->Len += n;
  return *this;
}

TFastString& TFastString::Add(double Value, int64_t Digits, bool Zero) {
  char buf[400];
  int n = FormatFloat(Value, Digits, Zero, buf, int(sizeof(buf)));
  Char* d = Room(n);
  for (int i = 0; i < n; ++i) d[i] = Char(uint8_t(buf[i]));
  FCurrent->Len += n;
  return *this;
}

void TFastString::ToString(String& s) const {
  s.resize(size_t(TotalLength()));
  CopyTo(s.data());
}

String TFastString::AsString() const { return Text(); }

void TFastString::ToStringFrom(String& s, int32_t StartPos) const {
  int32_t total = TotalLength();
  if (StartPos <= 1) {
    ToString(s);
    return;
  }
  if (StartPos > total) {
    s.clear();
    return;
  }
  String all = Text();
  s.assign(all, size_t(StartPos - 1));
}

void TFastString::DeletefromEnd(int32_t ACount) {
  if (ACount <= 0) return;
  if (FCurrent->Len >= ACount) {
    FCurrent->Len -= ACount;
    return;
  }
  String s = Text();
  s.resize(ACount >= int32_t(s.size()) ? 0 : s.size() - size_t(ACount));
  Clear();
  Add(s);
}

void TFastString::Prepend(StringView s) {
  if (s.empty()) return;
  CheckLength(int64_t(TotalLength()) + int64_t(s.size()));
  int32_t n = int32_t(s.size());
  std::unique_ptr<Char[]> buffer(new Char[size_t(n)]);
  std::memcpy(buffer.get(), s.data(), size_t(n) * sizeof(Char));
  auto* node = new TFSNode(FFirst);
  if (FCurrent == &FFirst) FCurrent = node;
  FFirst.Data = buffer.release();
  FFirst.Size = n;
  FFirst.Len = n;
  FFirst.Next = node;
  FClosedLength += n;
}

void TFastString::Grab(TFastString& ASource) {
  if (&ASource == this) {
    String s = Text();
    Add(s);
    return;
  }
  if (ASource.TotalLength() == 0) return;
  if (!ASource.FFirst.Next && ASource.FFirst.Len < ASource.FFirst.Size / 2) {
    Add(ASource.FFirst.Data, ASource.FFirst.Len);
    return;
  }
  TakeChunks(ASource);
}

void TFastString::TrimTrailing(bool blanksFirst) {
  if (FCurrent->Len > 0) {
    const Char* d = FCurrent->Data;
    int32_t& len = FCurrent->Len;
    if (blanksFirst) {
      while (len > 0 && d[len - 1] <= 32) --len;
    } else {
      while (len > 0 && d[len - 1] == u' ') --len;
    }
  }
  if (FCurrent->Len == 0) {
    String s = Text();
    size_t n = s.size();
    while (n > 0 && s[n - 1] <= 32) --n;
    s.resize(n);
    Clear();
    Add(s);
  }
}

void TFastString::TrimTrailingSpaces() { TrimTrailing(false); }
void TFastString::TrimTrailingBlanks() { TrimTrailing(true); }

bool TFastString::StartsWith(StringView s) const {
  int32_t total = TotalLength();
  if (s.empty() || total == 0 || int64_t(total) < int64_t(s.size())) return false;
  return MatchAt(0, s.data(), int64_t(s.size()));
}

bool TFastString::EndsWith(StringView s) const {
  int32_t total = TotalLength();
  if (total == 0 || int64_t(total) < int64_t(s.size())) return false;
  if (s.empty()) return true;
  return MatchAt(total - int64_t(s.size()), s.data(), int64_t(s.size()));
}

void TFastString::SavetoStream(rtl::TStream& AStream) const {
  for (const TFSNode* p = &FFirst; p; p = p->Next) {
    if (p->Len <= 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      AStream.WriteBuffer(p->Data, int64_t(p->Len) * 2);
    } else {
      std::unique_ptr<uint8_t[]> le(new uint8_t[size_t(p->Len) * 2]);
      for (int32_t i = 0; i < p->Len; ++i) {
        le[2 * i] = uint8_t(p->Data[i]);
        le[2 * i + 1] = uint8_t(p->Data[i] >> 8);
      }
      AStream.WriteBuffer(le.get(), int64_t(p->Len) * 2);
    }
  }
}

// ---------------------------------------------------------------------------------------
// TFastRawString

TFastRawString& TFastRawString::AddBlock(const void* Src, int64_t Len) {
  char* d = Room(Len);
  std::memcpy(d, Src, size_t(Len));
  FCurrent->Len += int32_t(Len);
  return *this;
}

TFastRawString& TFastRawString::AddSpaces(int32_t SpaceCount) {
  if (SpaceCount <= 0) return *this;
  char* d = Room(SpaceCount);
  std::memset(d, ' ', size_t(SpaceCount));
  FCurrent->Len += SpaceCount;
  return *this;
}

TFastRawString& TFastRawString::AddInt(int32_t Value) {
  char buf[24];
  int n = FormatInt64(Value, buf);
  return Add(buf, n);
}

TFastRawString& TFastRawString::AddUTF8(StringView s) {
  const Char* p = s.data();
  int64_t n = int64_t(s.size());
  // Each piece reserves three bytes per unit in one chunk. A text too long for that
  // reservation is converted in slices, none of which ends inside a surrogate pair.
  constexpr int64_t kSlice = int64_t(1) << 20;
  while (n > 0) {
    int64_t room = int64_t(INT32_MAX) - TotalLength();
    int64_t take = n;
    if (3 * n > room && n > kSlice) {
      take = kSlice;
      if (p[take - 1] >= 0xD800 && p[take - 1] <= 0xDFFF) ++take;
    }
    AddUTF8Piece(p, take);
    p += take;
    n -= take;
  }
  return *this;
}

void TFastRawString::AddUTF8Piece(const Char* p, int64_t n) {
  uint8_t* start = reinterpret_cast<uint8_t*>(Room(3 * n));
  uint8_t* o = start;
  const Char* e = p + n;
  while (p < e) {
#if defined(__SSE2__)
    // Sixteen ASCII units at a time.
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    while (e - p >= 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
      __m128i t = _mm_and_si128(_mm_or_si128(a, b), high);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
      p += 16;
      o += 16;
    }
#endif
    // Two ASCII units at a time.
    while (e - p >= 2 && p[0] < 0x80 && p[1] < 0x80) {
      o[0] = uint8_t(p[0]);
      o[1] = uint8_t(p[1]);
      p += 2;
      o += 2;
    }
    if (p >= e) break;
    uint32_t c = *p++;
    if (c < 0x80) {
      *o++ = uint8_t(c);
      continue;
    }
    if (c < 0x800) {
      o[1] = uint8_t(0x80 | (c & 0x3F));
      o[0] = uint8_t(UTF8LeadBytes[0] | (c >> 6));
      o += 2;
      continue;
    }
    uint32_t cp = c;
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate pair, high unit first or (as older writers produced) low unit first;
      // anything else is a lone surrogate and becomes U+FFFD.
      cp = 0xFFFD;
      if (p < e) {
        uint32_t c2 = *p;
        if (c <= 0xDBFF && c2 >= 0xDC00 && c2 <= 0xDFFF) {
          cp = ((c - 0xD800) << 10) + (c2 - 0xDC00) + 0x10000;
          ++p;
        } else if (c >= 0xDC00 && c2 >= 0xD800 && c2 <= 0xDBFF) {
          cp = ((c2 - 0xD800) << 10) + (c - 0xDC00) + 0x10000;
          ++p;
        }
      }
    }
    if (cp < 0x10000) {
      o[2] = uint8_t(0x80 | (cp & 0x3F));
      o[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
      o[0] = uint8_t(UTF8LeadBytes[1] | (cp >> 12));
      o += 3;
    } else {
      o[3] = uint8_t(0x80 | (cp & 0x3F));
      o[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
      o[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
      o[0] = uint8_t(UTF8LeadBytes[2] | (cp >> 18));
      o += 4;
    }
  }
  FCurrent->Len += int32_t(o - start);
}

void TFastRawString::ToString(RawByteString& s) const {
  s.resize(size_t(TotalLength()));
  CopyTo(s.data());
}

RawByteString TFastRawString::AsString() const { return Text(); }

TBytes TFastRawString::AsBytes() const {
  TBytes b(static_cast<size_t>(TotalLength()));
  if (!b.empty()) CopyTo(reinterpret_cast<char*>(b.data()));
  return b;
}

bool TFastRawString::StartsWith(std::string_view s) const {
  int32_t total = TotalLength();
  if (s.empty() || total == 0 || int64_t(total) < int64_t(s.size())) return false;
  return MatchAt(0, s.data(), int64_t(s.size()));
}

}  // namespace qv
