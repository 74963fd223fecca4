// The help system's own files of a compiled help file: #SYSTEM (the contents file, the default
// topic, the language), #WINDOWS with its #STRINGS (title, contents, index and default file) and
// the table of contents, a sitemap page read tag by tag.
#include <algorithm>
#include <utility>
#include <vector>

#include "formats/help/chm_document.h"
#include "foundation/url_routines.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "rtl/codepage.h"

namespace qv {

namespace {

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The text of a record: up to its first NUL, at most Max bytes, as 8-bit text.
String RecordText(const uint8_t* P, size_t N, size_t Max) {
  N = std::min(N, Max);
  size_t len = 0;
  while (len < N && P[len]) ++len;
  return rtl::DecodeCodePage(P, len, rtl::CP_WINDOWS1252);
}

// The name of an internal file as the directory keys it: without a leading separator.
String InternalName(const String& Name) {
  String n = Name;
  for (char16_t& c : n)
    if (c == u'\\') c = u'/';
  size_t i = 0;
  while (i < n.size() && n[i] == u'/') ++i;
  return n.substr(i);
}

bool EndsWithNoCase(const String& S, const char16_t* Suffix) {
  const String suffix(Suffix);
  return S.size() >= suffix.size() && rtl::LowerCase(S.substr(S.size() - suffix.size())) == suffix;
}

}  // namespace

bool AddNameSegments(std::vector<String>& Segments, StringView Path) {
  size_t i = 0;
  while (i <= Path.size()) {
    size_t j = i;
    while (j < Path.size() && Path[j] != u'/' && Path[j] != u'\\') ++j;
    const StringView seg = Path.substr(i, j - i);
    if (seg == u"..") {
      if (Segments.empty()) return false;
      Segments.pop_back();
    } else if (!seg.empty() && seg != u".") {
      Segments.emplace_back(seg);
    }
    i = j + 1;
  }
  return true;
}

const TCHMContentObject* TCHMDocument::FindTopic(StringView Ref, StringView From) {
  const size_t end = Ref.find_first_of(u"?#");
  if (end != StringView::npos) Ref = Ref.substr(0, end);
  std::vector<String> segs;
  if (!Ref.empty() && Ref[0] != u'/' && Ref[0] != u'\\') {
    AddNameSegments(segs, From);
    if (!segs.empty()) segs.pop_back();
  }
  if (!AddNameSegments(segs, Ref) || segs.empty()) return nullptr;
  String name;
  for (const String& s : segs) name += (name.empty() ? u"" : u"/") + s;
  if (const TCHMContentObject* e = FindEntry(name)) return e;
  if (name.find(u'%') == String::npos) return nullptr;
  return FindEntry(URLDecode(name));
}

void TCHMDocument::ClearSystem() {
  FContentsFile.clear();
  FIndexFile.clear();
  FTitle.clear();
  FDefaultTopic.clear();
  FWindowsDefault.clear();
  FFirstTopic.clear();
  FLanguageId = 0;
  FTOCIndex.clear();
  FTOCItems.clear();
}

void TCHMDocument::ReadSystem() {
  const TBytes b = ReadFile(u"#SYSTEM");
  size_t p = 4;
  // A record that would reach past the end of the file is not read.
  while (p + 4 <= b.size()) {
    const uint16_t code = Get16(&b[p]);
    const size_t len = Get16(&b[p + 2]);
    p += 4;
    if (len > b.size() - p) break;
    const uint8_t* data = b.data() + p;
    switch (code) {
      case 0:
        FContentsFile = RecordText(data, len, 511);
        break;
      case 2:
        if (FDefaultTopic.empty()) FDefaultTopic = RecordText(data, len, 511);
        break;
      case 4:
        if (len >= 4) FLanguageId = Get32(data);
        break;
      case 6:
        if (FContentsFile.empty()) {
          const String name = RecordText(data, len, 511) + u".hhc";
          if (FindEntry(InternalName(name))) FContentsFile = name;
        }
        break;
      default:
        break;
    }
    p += len;
  }
}

void TCHMDocument::ReadWindows() {
  const TBytes w = ReadFile(u"#WINDOWS");
  if (w.size() < 8 || !FindEntry(u"#STRINGS")) return;
  const TBytes strings = ReadFile(u"#STRINGS");
  const uint64_t count = Get32(&w[0]);
  const uint64_t size = Get32(&w[4]);
  if (size == 0) return;
  // A string runs from its offset to the next NUL; an offset past the end gives none.
  const auto stringAt = [&strings](uint32_t Offset) {
    if (Offset >= strings.size()) return String();
    const auto* p = strings.data() + Offset;
    const size_t n = strings.size() - Offset;
    size_t len = 0;
    while (len < n && p[len]) ++len;
    return rtl::UTF8ToUTF16(p, len);
  };
  // Only entries that lie wholly inside the file are read, and only the fields inside an entry.
  const uint64_t entries = std::min<uint64_t>(count, (w.size() - 8) / size);
  for (uint64_t i = 0; i < entries; ++i) {
    const uint8_t* e = w.data() + 8 + i * size;
    const auto field = [&](uint32_t At, String& Into) {
      if (Into.empty() && uint64_t(At) + 4 <= size) Into = stringAt(Get32(e + At));
    };
    field(20, FTitle);
    field(96, FContentsFile);
    field(100, FIndexFile);
    field(104, FWindowsDefault);
  }
}

void TCHMDocument::ReadTOC() {
  if (FContentsFile.empty()) return;
  const TCHMContentObject* entry = FindEntry(InternalName(FContentsFile));
  if (!entry) return;
  const String text = ReadText(entry);
  if (text.empty()) return;
  FTOCIndex.reserve(4096);
  FTOCItems.reserve(4096);
  // A sitemap is HTML with unclosed items and parameters: read tag by tag, not as XML.
  // (The blank behind the text lets the last tag end before the text does.)
  THtmlParser parser(text + u"\n", false);
  parser.IgnoreMetaEncoding = true;
  std::vector<String> levels(32);
  int32_t depth = 0;  // of the open lists; levels beyond MaxTOCDepth share the deepest one
  String name, local;
  while (parser.NextItem()) {
    if (parser.TagType != htIdent) continue;
    const String tag = rtl::LowerCase(parser.Tag);
    const bool end = parser.IsCloseTag;
    const int32_t level = std::min(depth, MaxTOCDepth);
    if (!end && tag == u"ul") {
      ++depth;
      if (size_t(std::min(depth, MaxTOCDepth)) >= levels.size()) levels.resize(levels.size() * 2);
    } else if (!end && tag == u"param" && parser.Attributes) {
      const String n = parser.Attributes->GetAttribute(u"name");
      if (n == u"Name") {
        name = rtl::LowerCase(parser.Attributes->GetAttribute(u"value"));
        levels[size_t(level)] = name;
      } else if (n == u"Local") {
        local = rtl::LowerCase(parser.Attributes->GetAttribute(u"value"));
      }
    } else if (end && tag == u"object") {
      if (!name.empty() && !local.empty()) {
        String key;
        if (OnTOC) {
          key = OnTOC(name, levels, level);
        } else {
          for (int32_t k = 0; k < level; ++k) key += levels[size_t(k)] + u".";
          key += name;
        }
        if (FFirstTopic.empty()) FFirstTopic = local;
        auto [it, added] = FTOCIndex.try_emplace(std::move(key), FTOCItems.size());
        if (added)
          FTOCItems.push_back(TCHMTOCItem{name, local});
        else
          FTOCItems[it->second] = TCHMTOCItem{name, local};
      }
      name.clear();
      local.clear();
    } else if (end && tag == u"ul") {
      if (depth > 0) --depth;
    }
  }
}

uint32_t TCHMDocument::CodePage() const {
  const uint32_t primary = FLanguageId & 0x3FF, sub = FLanguageId >> 10;
  uint32_t cp = rtl::CP_WINDOWS1252;
  switch (primary) {
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24: cp = 1250; break;
    case 0x1A: cp = sub == 3 || sub == 7 ? 1251 : 1250; break;  // Serbian and Bosnian in Cyrillic
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: cp = 1251; break;
    case 0x08: cp = 1253; break;
    case 0x1F: case 0x2C: case 0x43: cp = 1254; break;
    case 0x0D: cp = 1255; break;
    case 0x01: case 0x20: case 0x29: cp = 1256; break;
    case 0x25: case 0x26: case 0x27: cp = 1257; break;
    case 0x2A: cp = 1258; break;
    case 0x1E: cp = 874; break;
    case 0x11: cp = 932; break;
    case 0x12: cp = 949; break;
    case 0x04: cp = sub == 2 || sub == 4 ? 936 : 950; break;  // PRC and Singapore; else traditional
    default: break;
  }
  return rtl::IsCodePageSupported(cp) ? cp : rtl::CP_WINDOWS1252;
}

String TCHMDocument::StartPage() {
  LoadDirectory();
  // The topics of the contents are written from the contents file's folder.
  const String root;
  const String contents = InternalName(FContentsFile);
  for (const auto& [name, from] : {std::pair{&FDefaultTopic, &root}, std::pair{&FWindowsDefault, &root},
                                   std::pair{&FFirstTopic, &contents}}) {
    if (name->empty()) continue;
    if (const TCHMContentObject* e = FindTopic(*name, *from)) return e->Name;
  }
  for (const TCHMContentObject& e : FEntries) {
    if (e.Name.empty() || e.Name[0] == u'#' || e.Name[0] == u'$' || e.Name.compare(0, 2, u"::") == 0) continue;
    if (EndsWithNoCase(e.Name, u".htm") || EndsWithNoCase(e.Name, u".html")) return e.Name;
  }
  return String();
}

}  // namespace qv
