// The tag and the text of a node, one word each. A tree read from a large part has hundreds of
// thousands of nodes: few distinct tags, and most of them no text of their own. Both read as the
// `String` they hold (a `const String&`, valid while the node keeps it), so code that reads a
// node's tag or text sees a string.
//
// A tag points at a name kept once for the whole process (InternedTagName) or, for a name that is
// not kept there, at a copy of its own. A text points at a string of its own: on the heap, or in
// the storage of the arena the node came from (the tree reader's nodes), where it is destroyed
// with the node and its room given back with the arena.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/strings.h"

namespace qv {

class THtNodeArena;

// The process's copy of a tag name (case kept), made on first use; null for a name that is not
// kept (too long, or once enough names are kept). LoweredHash is TagHash(Name). The copies live
// until the process ends; any thread.
const String* InternedTagName(StringView Name, uint32_t LoweredHash);

namespace node_strings {
inline const String kEmpty;
}

// What the two handles read: the string they stand for, and the string operations that code
// reading a tag or a text uses on it.
template <typename Self>
class THtNodeStringRead {
 public:
  using value_type = Char;
  using size_type = size_t;
  using const_iterator = String::const_iterator;
  using iterator = String::const_iterator;
  static constexpr size_t npos = String::npos;

  const String& Get() const noexcept {
    return FRep ? *reinterpret_cast<const String*>(FRep & ~uintptr_t(1)) : node_strings::kEmpty;
  }
  operator const String&() const noexcept { return Get(); }
  operator StringView() const noexcept { return Get(); }

  bool empty() const noexcept { return !FRep || Get().empty(); }
  size_t size() const noexcept { return Get().size(); }
  size_t length() const noexcept { return Get().size(); }
  Char operator[](size_t I) const noexcept { return Get()[I]; }
  Char front() const noexcept { return Get().front(); }
  Char back() const noexcept { return Get().back(); }
  const Char* data() const noexcept { return Get().data(); }
  const Char* c_str() const noexcept { return Get().c_str(); }
  const_iterator begin() const noexcept { return Get().begin(); }
  const_iterator end() const noexcept { return Get().end(); }
  String substr(size_t Pos = 0, size_t N = npos) const { return Get().substr(Pos, N); }
  size_t find(StringView S, size_t Pos = 0) const noexcept { return Get().find(S, Pos); }
  size_t find(Char C, size_t Pos = 0) const noexcept { return Get().find(C, Pos); }
  size_t rfind(Char C, size_t Pos = npos) const noexcept { return Get().rfind(C, Pos); }
  int compare(StringView S) const noexcept { return Get().compare(S); }

  friend bool operator==(const Self& A, const Self& B) noexcept { return A.Get() == B.Get(); }
  friend bool operator==(const Self& A, const String& B) noexcept { return A.Get() == B; }
  friend bool operator==(const Self& A, StringView B) noexcept { return StringView(A.Get()) == B; }
  friend bool operator==(const Self& A, const Char* B) noexcept { return A.Get() == B; }
  friend String operator+(const Self& A, const String& B) { return A.Get() + B; }
  friend String operator+(const String& A, const Self& B) { return A + B.Get(); }
  friend String operator+(String&& A, const Self& B) { return std::move(A) + B.Get(); }
  friend String operator+(const Self& A, const Char* B) { return A.Get() + B; }
  friend String operator+(const Char* A, const Self& B) { return A + B.Get(); }
  friend String operator+(const Self& A, Char B) { return A.Get() + B; }
  friend String operator+(Char A, const Self& B) { return A + B.Get(); }

 protected:
  THtNodeStringRead() = default;
  // The string's address; bit 0 tells the two handles' own two kinds apart.
  uintptr_t FRep = 0;
};

// A node's tag.
class THtNodeTag : public THtNodeStringRead<THtNodeTag> {
 public:
  THtNodeTag() = default;
  THtNodeTag(const THtNodeTag& O) { Assign(O.Get()); }
  THtNodeTag(THtNodeTag&& O) noexcept { swap(O); }
  ~THtNodeTag() { Release(); }
  THtNodeTag& operator=(const THtNodeTag& O) {
    if (this != &O) Assign(O.Get());
    return *this;
  }
  THtNodeTag& operator=(THtNodeTag&& O) noexcept {
    swap(O);
    return *this;
  }
  THtNodeTag& operator=(StringView S) {
    Assign(S);
    return *this;
  }
  THtNodeTag& operator=(const String& S) { return *this = StringView(S); }
  THtNodeTag& operator=(const Char* S) { return *this = StringView(S); }

  // The kept name when there is one (LoweredHash is TagHash(S)), else a copy of S.
  void Assign(StringView S, uint32_t LoweredHash);
  void Assign(StringView S);
  // A copy of S of the tag's own.
  void SetCopy(StringView S);
  // Points at a string that outlives the node (a name InternedTagName gave).
  void SetKept(const String* S) noexcept {
    Release();
    FRep = reinterpret_cast<uintptr_t>(S);
  }
  void clear() noexcept { Release(); }
  void swap(THtNodeTag& O) noexcept {
    const uintptr_t t = FRep;
    FRep = O.FRep;
    O.FRep = t;
  }

 private:
  // Bit 0 set: the copy is the tag's own.
  void Release() noexcept {
    if (FRep & 1) delete reinterpret_cast<String*>(FRep & ~uintptr_t(1));
    FRep = 0;
  }
};

// A node's text.
class THtNodeText : public THtNodeStringRead<THtNodeText> {
 public:
  THtNodeText() = default;
  THtNodeText(const THtNodeText& O) { *this = O.Get(); }
  THtNodeText(THtNodeText&& O) noexcept = delete;
  ~THtNodeText() { Release(); }
  // The other's text is copied (or moved) into this one's own string: where each lives belongs
  // to its node.
  THtNodeText& operator=(const THtNodeText& O) {
    if (this != &O) *this = O.Get();
    return *this;
  }
  THtNodeText& operator=(THtNodeText&& O) {
    if (this != &O) {
      if (O.FRep) *this = std::move(O.Edit());
      else clear();
      O.clear();
    }
    return *this;
  }
  THtNodeText& operator=(StringView S) {
    if (FRep) Edit().assign(S);
    else if (!S.empty()) Own(new String(S));
    return *this;
  }
  THtNodeText& operator=(const String& S) { return *this = StringView(S); }
  THtNodeText& operator=(const Char* S) { return *this = StringView(S); }
  THtNodeText& operator=(String&& S) {
    if (FRep) Edit() = std::move(S);
    else if (!S.empty()) Own(new String(std::move(S)));
    return *this;
  }
  THtNodeText& operator+=(StringView S) {
    if (FRep) Edit().append(S);
    else if (!S.empty()) Own(new String(S));
    return *this;
  }
  THtNodeText& operator+=(const String& S) { return *this += StringView(S); }
  THtNodeText& operator+=(const Char* S) { return *this += StringView(S); }
  THtNodeText& operator+=(Char C) { return *this += StringView(&C, 1); }
  THtNodeText& append(StringView S) { return *this += S; }

  // The string itself, to change in place (made empty when there is none yet).
  String& Edit() {
    if (!FRep) Own(new String());
    return *reinterpret_cast<String*>(FRep & ~uintptr_t(1));
  }
  // Sets (or appends) the text of a node that came from Arena in the arena's storage, where it
  // stays till the node is freed; with Arena null as the assignment does.
  void Set(StringView S, THtNodeArena* Arena);
  void Append(StringView S, THtNodeArena* Arena);
  // Empty; the string (if any) stays for the next text.
  void clear() noexcept {
    if (FRep) reinterpret_cast<String*>(FRep & ~uintptr_t(1))->clear();
  }
  // Exchanges the two texts' strings. A string in an arena's storage must not be kept beyond the
  // life of its node's arena.
  void swap(THtNodeText& O) noexcept {
    const uintptr_t t = FRep;
    FRep = O.FRep;
    O.FRep = t;
  }

 private:
  void Own(String* S) noexcept { FRep = reinterpret_cast<uintptr_t>(S); }
  // Bit 0 set: the string lies in an arena's storage (destroyed, not freed).
  void Release() noexcept {
    if (!FRep) return;
    String* s = reinterpret_cast<String*>(FRep & ~uintptr_t(1));
    if (FRep & 1) s->~String();
    else delete s;
    FRep = 0;
  }
};

}  // namespace qv
