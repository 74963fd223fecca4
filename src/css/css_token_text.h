// The text of a CSS token (and of a declaration's property name): an immutable UTF-16 string
// that is cheap to make and to copy. Reading a style sheet makes tens of thousands of tokens, and
// a token is copied whenever a declaration is compiled or expanded, so a heap string per token
// would dominate the work.
//
// - Up to InlineCapacity characters are stored in the object itself.
// - A longer text is a view into characters that a reference-counted owner keeps alive: the
//   tokenizer's scanner for text taken as written from the style sheet (so the sheet's text
//   lives as long as any token that shows a part of it), or a block of its own for text that was
//   made up or decoded (escapes, lower-cased names). Copies share the owner; the count is atomic,
//   like every reference count of the system, so tokens may be copied on any thread.
// - A text may also borrow characters without an owner, where they outlive every copy by
//   contract (the property registry's names, which compiled values take).
//
// Comparisons, StringView conversion and the few string operations the value readers need are
// provided; str() gives a String where one is needed.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <utility>

#include "rtl/refcount.h"
#include "rtl/strings.h"

namespace qv {

class TCSSTokenText {
 public:
  static constexpr uint32_t InlineCapacity = 8;

  TCSSTokenText() noexcept : FShared{nullptr, nullptr}, FLen(0) {}
  TCSSTokenText(StringView S) { InitCopy(S.data(), S.size()); }
  TCSSTokenText(const String& S) { InitCopy(S.data(), S.size()); }
  TCSSTokenText(const Char* S) : TCSSTokenText(StringView(S)) {}
  // N characters at P, which Owner keeps alive (a short text is copied and Owner not held). A
  // null Owner borrows the characters: they must outlive the text and all its copies.
  TCSSTokenText(const Char* P, size_t N, const rtl::TRefCounted* Owner) {
    if (N <= InlineCapacity) {
      InitInline(P, N);
    } else {
      FShared.Ptr = P;
      FShared.Owner = Owner;
      FLen = uint32_t(N);
      if (Owner) Owner->AddRef();
    }
  }

  TCSSTokenText(const TCSSTokenText& o) noexcept : FLen(o.FLen) {
    std::memcpy(&FInline, &o.FInline, sizeof(FInline));
    if (!IsInline() && FShared.Owner) FShared.Owner->AddRef();
  }
  TCSSTokenText(TCSSTokenText&& o) noexcept : FLen(o.FLen) {
    std::memcpy(&FInline, &o.FInline, sizeof(FInline));
    o.FLen = 0;
  }
  TCSSTokenText& operator=(const TCSSTokenText& o) noexcept {
    if (this != &o) {
      if (!o.IsInline() && o.FShared.Owner) o.FShared.Owner->AddRef();
      Release();
      FLen = o.FLen;
      std::memcpy(&FInline, &o.FInline, sizeof(FInline));
    }
    return *this;
  }
  TCSSTokenText& operator=(TCSSTokenText&& o) noexcept {
    if (this != &o) {
      Release();
      FLen = o.FLen;
      std::memcpy(&FInline, &o.FInline, sizeof(FInline));
      o.FLen = 0;
    }
    return *this;
  }
  ~TCSSTokenText() { Release(); }

  const Char* data() const noexcept { return IsInline() ? FInline.Chars : FShared.Ptr; }
  size_t size() const noexcept { return FLen; }
  size_t length() const noexcept { return FLen; }
  bool empty() const noexcept { return FLen == 0; }
  const Char* begin() const noexcept { return data(); }
  const Char* end() const noexcept { return data() + FLen; }
  Char operator[](size_t i) const noexcept { return data()[i]; }
  Char front() const noexcept { return data()[0]; }
  Char back() const noexcept { return data()[FLen - 1]; }

  StringView view() const noexcept { return StringView(data(), FLen); }
  operator StringView() const noexcept { return view(); }
  String str() const { return String(data(), FLen); }
  String substr(size_t Pos, size_t N = String::npos) const { return String(view().substr(Pos, N)); }
  bool starts_with(StringView S) const noexcept { return view().starts_with(S); }
  bool ends_with(StringView S) const noexcept { return view().ends_with(S); }
  size_t find(Char C, size_t Pos = 0) const noexcept { return view().find(C, Pos); }
  size_t find(StringView S, size_t Pos = 0) const noexcept { return view().find(S, Pos); }
  void clear() noexcept {
    Release();
    FLen = 0;
  }

  friend bool operator==(const TCSSTokenText& a, const TCSSTokenText& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const TCSSTokenText& a, StringView b) noexcept { return a.view() == b; }
  friend bool operator==(const TCSSTokenText& a, const String& b) noexcept {
    return a.view() == StringView(b);
  }
  friend bool operator==(const TCSSTokenText& a, const Char* b) noexcept {
    return a.view() == StringView(b);
  }
  friend std::strong_ordering operator<=>(const TCSSTokenText& a,
                                          const TCSSTokenText& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const TCSSTokenText& a, StringView b) noexcept {
    return a.view() <=> b;
  }

  friend String operator+(StringView a, const TCSSTokenText& b) {
    String r;
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b.view());
    return r;
  }
  friend String operator+(const Char* a, const TCSSTokenText& b) { return StringView(a) + b; }
  friend String operator+(const TCSSTokenText& a, StringView b) {
    String r;
    r.reserve(a.size() + b.size());
    r.append(a.view());
    r.append(b);
    return r;
  }
  friend String operator+(const TCSSTokenText& a, const Char* b) { return a + StringView(b); }

 private:
  union {
    struct {
      Char Chars[InlineCapacity];
    } FInline;
    struct {
      const Char* Ptr;
      const rtl::TRefCounted* Owner;
    } FShared;
  };
  uint32_t FLen;

  bool IsInline() const noexcept { return FLen <= InlineCapacity; }
  void InitInline(const Char* P, size_t N) noexcept {
    FLen = uint32_t(N);
    // Two overlapping fixed-size copies instead of a call for a few bytes; nothing outside
    // P[0, N) is read.
    Char* d = FInline.Chars;
    if (N >= 4) {
      std::memcpy(d, P, 4 * sizeof(Char));
      std::memcpy(d + N - 4, P + N - 4, 4 * sizeof(Char));
    } else if (N >= 2) {
      std::memcpy(d, P, 2 * sizeof(Char));
      std::memcpy(d + N - 2, P + N - 2, 2 * sizeof(Char));
    } else if (N == 1) {
      d[0] = P[0];
    }
  }
  void InitCopy(const Char* P, size_t N);
  void Release() noexcept {
    if (!IsInline() && FShared.Owner) FShared.Owner->Release();
  }
};

static_assert(sizeof(TCSSTokenText) == 24);

}  // namespace qv
