/*
 * Turns a relative address into a package entry name by string work alone, opening nothing.
 * ResolvePackageHref cuts and tests the raw address, decodes it, then walks the folder and the
 * address through AddSegments into one shared list of segments. That list, joined with "/", is the
 * result, so it has no leading slash.
 */
#include "formats/ebook/package_paths.h"

#include <string>
#include <vector>

namespace qv {

namespace {

int HexValue(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// Percent escapes decoded as UTF-8 bytes; a "%" without two hexadecimal digits stays.
String PercentDecode(const String& S) {
  if (S.find(u'%') == String::npos) return S;
  String out;
  std::string bytes;
  // Neighbouring escapes collect in bytes and convert together, since one character may span
  // several: "%C3%A9" gives a single U+00E9.
  auto flush = [&] {
    if (!bytes.empty()) out += rtl::UTF8ToUTF16(bytes);
    bytes.clear();
  };
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'%' && i + 2 < S.size() && HexValue(S[i + 1]) >= 0 && HexValue(S[i + 2]) >= 0) {
      bytes += char(HexValue(S[i + 1]) * 16 + HexValue(S[i + 2]));
      i += 2;
      continue;
    }
    flush();
    out += S[i];
  }
  flush();
  return out;
}

bool HasScheme(const String& S) {
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t c = S[i];
    // A "/" before the colon has already ended the loop, so "a/b:c" counts as relative.
    if (c == u':') return i > 0;
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return false;
}

void AddSegments(std::vector<String>& Parts, const String& Path) {
  size_t start = 0;
  while (start <= Path.size()) {
    size_t end = Path.find(u'/', start);
    if (end == String::npos) end = Path.size();
    const String seg = Path.substr(start, end - start);
    // Parts may already hold the folder's segments, so ".." in an address climbs out of that
    // folder.
    if (seg == u"..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!seg.empty() && seg != u".") {
      Parts.push_back(seg);
    }
    start = end + 1;
  }
}

}  // namespace

String PackageFolder(const String& Path) {
  const size_t slash = Path.rfind(u'/');
  return slash == String::npos ? String() : Path.substr(0, slash + 1);
}

String ResolvePackageHref(const String& Folder, const String& Href) {
  String h = Href;
  // Cutting before decoding keeps an escaped "%23" as a "#" in the name.
  const size_t cut = h.find_first_of(u"#?");
  if (cut != String::npos) h.erase(cut);
  h = rtl::Trim(h);
  if (h.empty() || HasScheme(h)) return String();
  h = PercentDecode(h);
  std::vector<String> parts;
  // "../img/a%20b.png" in "OEBPS/text/" gives "OEBPS/img/a b.png".
  if (h[0] != u'/') AddSegments(parts, Folder);
  AddSegments(parts, h);
  String out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'/';
    out += parts[i];
  }
  return out;
}

}  // namespace qv
