/*
 * Turns references found in documents into real file paths or names inside a package, working on
 * the text first and on the file system last. LocalReferenceSteps decodes and splits a reference,
 * JoinInsideRoot applies the steps to a folder, and ResolveInFolder and ResolveInPackage both
 * build on these two. For a folder the joined name is then resolved by the system and compared
 * with the resolved base. The functions share no state, and a refusal leaves the output path or
 * name as it was.
 */
#include "layout/resource_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "rtl/files.h"

namespace qv {

namespace {

// P must be given in lower case, because the folding of A to Z is applied to S alone.
bool StartsNoCase(StringView S, const char16_t* P) {
  size_t n = std::char_traits<char16_t>::length(P);
  if (S.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = S[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != P[i]) return false;
  }
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Percent escapes decoded once; the bytes of the result read as UTF-8 (other characters kept).
String PercentDecode(StringView S) {
  // Bytes of neighbouring escapes are collected and converted together: "%C3%A9" is two bytes but
  // one character, which would be lost if each byte were converted alone.
  std::string bytes;
  bytes.reserve(S.size());
  String out;
  auto flush = [&] {
    if (!bytes.empty()) out += rtl::UTF8ToUTF16(bytes), bytes.clear();
  };
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'%' && i + 2 < S.size()) {
      int h = HexDigit(S[i + 1]), l = HexDigit(S[i + 2]);
      if (h >= 0 && l >= 0) {
        bytes += char(h * 16 + l);
        i += 2;
        continue;
      }
    }
    // A "%" without two hex digits after it also gets here and stays in the name as it is.
    flush();
    out += S[i];
  }
  flush();
  return out;
}

std::string RealPath(const std::string& P) {
  std::unique_ptr<char, decltype(&std::free)> r(realpath(P.c_str(), nullptr), &std::free);
  return r ? std::string(r.get()) : std::string();
}

}  // namespace

bool IsWebReference(StringView Ref) {
  return StartsNoCase(Ref, u"http:") || StartsNoCase(Ref, u"https:") ||
         (Ref.size() >= 2 && (Ref[0] == u'/' || Ref[0] == u'\\') && (Ref[1] == u'/' || Ref[1] == u'\\'));
}

bool LocalReferenceSteps(StringView Ref, std::vector<String>& Steps) {
  Steps.clear();
  // The cut comes before decoding, so an escaped "#" belongs to the name: "a%23b.png#x" gives the
  // single step "a#b.png".
  size_t e = Ref.find_first_of(u"?#");
  StringView raw = e == StringView::npos ? Ref : Ref.substr(0, e);
  String s = PercentDecode(raw);
  if (s.empty()) return false;
  // The checks from here on see decoded text, so "%2Fa" is refused just as "/a" is.
  for (char16_t& c : s) {
    if (c == 0) return false;
    if (c == u'\\') c = u'/';
  }
  if (s[0] == u'/') return false;
  // A scheme ("file:", "data:", ...) or a drive letter: a ':' before the first separator.
  size_t colon = s.find(u':'), slash = s.find(u'/');
  if (colon != String::npos && (slash == String::npos || colon < slash)) return false;
  size_t p = 0;
  while (p <= s.size()) {
    size_t q = s.find(u'/', p);
    if (q == String::npos) q = s.size();
    String step = s.substr(p, q - p);
    if (!step.empty() && step != u".") Steps.push_back(step);
    p = q + 1;
  }
  return !Steps.empty();
}

bool JoinInsideRoot(StringView Dir, const std::vector<String>& Steps, String& Name) {
  std::vector<String> parts;
  size_t p = 0;
  while (p < Dir.size()) {
    size_t q = Dir.find(u'/', p);
    if (q == StringView::npos) q = Dir.size();
    String step(Dir.substr(p, q - p));
    if (!step.empty() && step != u".") {
      if (step == u"..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else {
        parts.push_back(step);
      }
    }
    p = q + 1;
  }
  for (const String& s : Steps) {
    if (s == u"..") {
      // Nothing left to take back means a climb above the root: from Dir "OEBPS/text" the steps
      // "..", "img", "a.png" give "OEBPS/img/a.png", while three ".." steps fail.
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(s);
    }
  }
  if (parts.empty()) return false;
  Name.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) Name += u'/';
    Name += parts[i];
  }
  return true;
}

bool ResolveInFolder(StringView Base, StringView Ref, String& Path) {
  if (Base.empty()) return false;
  std::vector<String> steps;
  if (!LocalReferenceSteps(Ref, steps)) return false;
  String rel;
  // The ".." steps are cancelled in the text, before links are followed: "a/../b" becomes "b" even
  // when a is a link.
  if (!JoinInsideRoot(u"", steps, rel)) return false;
  std::string base = RealPath(rtl::ToSysPath(String(Base)));
  if (base.empty()) return false;
  // Both paths are fully resolved, so they can be compared as text. The character after the common
  // part must be "/", or the base "/docs/a" would also accept "/docs/ab/x".
  std::string full = RealPath(base + "/" + rtl::ToSysPath(rel));
  // The file, its links followed, must still lie below the base.
  if (full.empty() || full.size() <= base.size() + 1 || full.compare(0, base.size(), base) != 0 ||
      (base != "/" && full[base.size()] != '/'))
    return false;
  struct stat st;
  if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Path = rtl::UTF8ToUTF16(full);
  return true;
}

bool ResolveInPackage(StringView CurrentEntry, StringView Ref, String& Name) {
  std::vector<String> steps;
  if (!LocalReferenceSteps(Ref, steps)) return false;
  size_t slash = CurrentEntry.rfind(u'/');
  StringView dir = slash == StringView::npos ? StringView() : CurrentEntry.substr(0, slash);
  return JoinInsideRoot(dir, steps, Name);
}

bool ReadResourceFile(const String& Path, TBytes& Data) {
  return rtl::TryReadFile(Path, Data, int64_t(MaxResourceBytes)) == rtl::frOk;
}

}  // namespace qv
