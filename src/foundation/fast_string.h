// Append-only text builders: TFastString for UTF-16 text and TFastRawString for 8-bit and
// UTF-8 text. Both keep the text as a chain of chunks that is never moved or copied while
// it grows; only the final conversion to a string copies it once.
//
// The current chunk is visible to users: a writer may test the room left in FCurrent and
// write into FCurrent->Data at FCurrent->Len directly, calling AddNode only when the chunk
// is full:
//     Char* d = b.FCurrent->Size - b.FCurrent->Len >= n ? b.FCurrent->Data + b.FCurrent->Len
//                                                      : b.AddNode(n);
//     ... write n characters at d ...;  b.FCurrent->Len += n;
// Texts are limited to 2^31 - 1 characters (bytes for the raw builder): AddNode never makes
// a chunk that could take the text past that, and raises rtl::EOutOfMemory instead.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/object.h"
#include "rtl/strings.h"

namespace rtl {
class TStream;
}

namespace qv {

// "00" "01" ... "99": the pair for n starts at index 2n.
extern const char TwoDigits[201];
// Lead-byte marks of UTF-8 sequences of 2, 3, 4, 5 and 6 bytes.
extern const uint8_t UTF8LeadBytes[5];

// One chunk of a builder's chain.
template <typename C>
struct TFSChunk {
  C* Data = nullptr;  // null while no buffer is allocated
  int32_t Size = 0;   // capacity of Data
  int32_t Len = 0;    // units used
  TFSChunk* Next = nullptr;
};
using TFSNode = TFSChunk<Char>;
using PFSNode = TFSNode*;
using TFSRawNode = TFSChunk<char>;
using PFSRawNode = TFSRawNode*;

// The chunk chain shared by both builders. FCurrent is always the last chunk; the text
// length is FClosedLength + FCurrent->Len.
template <typename C>
class TFSChain {
 public:
  explicit TFSChain(int32_t ADelta) : FDelta(ADelta) {}
  ~TFSChain() { Clear(); }
  TFSChain(const TFSChain&) = delete;
  TFSChain& operator=(const TFSChain&) = delete;

  // The growth step: closes the current chunk (when it has a buffer) and starts a fresh one
  // of max(FDelta, MinChars) units; returns its buffer. The caller writes at most MinChars
  // units there and adds the number written to FCurrent->Len.
  C* AddNode(int32_t MinChars);

  int32_t TotalLength() const { return FClosedLength + FCurrent->Len; }
  // Frees every chunk; the builder is empty and usable.
  void Clear();
  // Empties the builder but keeps the first chunk's buffer for the next appends.
  void ClearandLeaveSpace();

  TFSChunk<C> FFirst;
  TFSChunk<C>* FCurrent = &FFirst;
  int32_t FClosedLength = 0;
  int32_t FDelta;

 protected:
  // Write position for n units (n >= 1): the current chunk when it has room, else a new one.
  C* Room(int64_t n) {
    if (FCurrent->Size - FCurrent->Len >= n) return FCurrent->Data + FCurrent->Len;
    return AddNodeFor(n);
  }
  C* AddNodeFor(int64_t n);
  // Appends n units (n >= 1) one by one, which for the few units of the builders' short
  // appends is cheaper than a block move.
  void PutUnits(const C* src, int64_t n) {
    C* d = Room(n);
    for (int64_t i = 0; i < n; ++i) d[i] = src[i];
    FCurrent->Len += int32_t(n);
  }
  void PutUnit(C c) {
    *Room(1) = c;
    ++FCurrent->Len;
  }
  void PutUnits(C c1, C c2) {
    C* d = Room(2);
    d[0] = c1;
    d[1] = c2;
    FCurrent->Len += 2;
  }
  void CopyTo(C* dest) const;
  // True when the n units at s equal the text from the 0-based position pos on.
  bool MatchAt(int64_t pos, const C* s, int64_t n) const;
  // 1-based position of the first occurrence of s, 0 when absent or s is empty.
  int32_t Find(const C* s, int64_t n) const;
  // The last unit of the text, 0 when empty.
  C Last() const;
  // Moves every chunk of ASource behind this chain and leaves ASource empty.
  void TakeChunks(TFSChain& ASource);
  // The units of the whole text, as a basic_string.
  std::basic_string<C> Text() const;
  static void CheckLength(int64_t total);

 private:
  // Frees every chunk after the first; the first is the current chunk again.
  void FreeChunksAfterFirst();
};

extern template class TFSChain<Char>;
extern template class TFSChain<char>;

// The UTF-16 builder. Every append returns the builder itself, so calls chain.
class TFastString : public TObject, public TFSChain<Char> {
 public:
  explicit TFastString(int32_t ADelta) : TFSChain<Char>(ADelta) {}

  TFastString& Add(StringView s) { return Add(s.data(), int64_t(s.size())); }
  // Literals and character arrays, up to their first NUL: the bounded scan folds to a
  // constant for a literal, which a string view's length does not.
  template <size_t N>
  TFastString& Add(const Char (&s)[N]) {
    size_t n = 0;
    while (n < N && s[n]) ++n;
    return Add(s, int64_t(n));
  }
  TFastString& Add(const Char* Src, int64_t L) {
    if (L <= 0) return *this;
    if (L > 4) return AddBlock(Src, L);
    // Up to four characters are stored directly, without a block move.
    PutUnits(Src, L);
    return *this;
  }
  TFastString& AddChar(Char c) {
    PutUnit(c);
    return *this;
  }
  TFastString& Add2Char(Char c1, Char c2) {
    PutUnits(c1, c2);
    return *this;
  }
  TFastString& AddSpaces(int32_t SpaceCount);
  // The decimal text of Value.
  TFastString& Add(int64_t Value);
  // Value with at most Digits (0..8, larger counts as 8) decimals, '.' as separator,
  // trailing zeros dropped; with Zero false no '0' stands before the point of a bare fraction.
  TFastString& Add(double Value, int64_t Digits, bool Zero);
  // A character goes through AddChar, and a float needs its digit count: neither may
  // silently become the decimal text of an integer.
  template <typename T>
    requires std::same_as<T, Char> || std::same_as<T, char> || std::floating_point<T>
  TFastString& Add(T) = delete;

  void ToString(String& s) const;
  String AsString() const;
  // The text from the 1-based StartPos to the end.
  void ToStringFrom(String& s, int32_t StartPos) const;
  void DeletefromEnd(int32_t ACount);
  void Prepend(StringView s);
  // Appends the whole text of ASource, taking its chunks over unless it is one chunk filled
  // to less than half (then the text is copied and ASource stays as it was).
  void Grab(TFastString& ASource);
  void TrimTrailingSpaces();
  void TrimTrailingBlanks();
  bool StartsWith(StringView s) const;
  bool EndsWith(StringView s) const;
  int32_t PosOf(StringView s) const { return Find(s.data(), int64_t(s.size())); }
  Char LastChar() const { return Last(); }
  // Writes the text as UTF-16 little-endian code units, no byte-order mark, one write per chunk.
  void SavetoStream(rtl::TStream& AStream) const;
  // Copies the text (no terminator) to ABuffer, which holds TotalLength characters.
  void SavetoBuffer(void* ABuffer) const { CopyTo(static_cast<Char*>(ABuffer)); }

  // Read by the HTML writer of a node tree, which writes it as the page's charset.
  String Charset;

 private:
  TFastString& AddBlock(const Char* Src, int64_t L);
  void TrimTrailing(bool blanksFirst);
};

// The 8-bit builder, also used for UTF-8 text.
class TFastRawString : public TObject, public TFSChain<char> {
 public:
  explicit TFastRawString(int32_t ADelta) : TFSChain<char>(ADelta) {}

  TFastRawString& Add(std::string_view s) { return Add(s.data(), int64_t(s.size())); }
  TFastRawString& Add(const void* Src, int64_t Len) {
    if (Len <= 0) return *this;
    if (Len > 4) return AddBlock(Src, Len);
    PutUnits(static_cast<const char*>(Src), Len);
    return *this;
  }
  TFastRawString& AddChar(char c) {
    PutUnit(c);
    return *this;
  }
  TFastRawString& Add2Char(char c1, char c2) {
    PutUnits(c1, c2);
    return *this;
  }
  TFastRawString& AddSpaces(int32_t SpaceCount);
  // s encoded as UTF-8, at most 4 bytes per character; a lone surrogate becomes U+FFFD.
  TFastRawString& AddUTF8(StringView s);
  TFastRawString& AddInt(int32_t Value);

  void ToString(RawByteString& s) const;
  RawByteString AsString() const;
  void ToUTF8String(UTF8String& s) const { ToString(s); }
  TBytes AsBytes() const;
  bool StartsWith(std::string_view s) const;
  int32_t PosOf(std::string_view s) const { return Find(s.data(), int64_t(s.size())); }

 private:
  TFastRawString& AddBlock(const void* Src, int64_t Len);
  void AddUTF8Piece(const Char* p, int64_t n);
};

}  // namespace qv
