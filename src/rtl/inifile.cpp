/*
 * Holds an ini file as a vector of text lines and answers lookups by scanning those lines, with no
 * parsed index beside them. FindSection locates a header, and FindKey then searches below it as
 * far as the next header; reading and writing both go through that pair. WriteString edits the
 * lines and sets FDirty, which the destructor consults before calling UpdateFile.
 */
#include "rtl/inifile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace rtl {

namespace {

bool IsSectionLine(StringView line) {
  String t = Trim(line);
  return t.size() >= 2 && t.front() == u'[' && t.back() == u']';
}

String SectionName(StringView line) {
  String t = Trim(line);
  // Call this only when IsSectionLine holds, otherwise the size minus 2 could wrap. "[ Main ]"
  // gives "Main".
  return Trim(StringView(t).substr(1, t.size() - 2));
}

// The key of a "Key=Value" line, or false for any other line.
bool SplitKeyLine(StringView line, String& key, String& value) {
  // The first '=' splits, so "a=b=c" has key "a" and value "b=c".
  size_t eq = line.find(u'=');
  if (eq == StringView::npos) return false;
  key = Trim(line.substr(0, eq));
  // Commented-out keys such as ";Size=3" must not be found.
  if (key.empty() || key.front() == u';' || key.front() == u'#') return false;
  value = Trim(line.substr(eq + 1));
  return true;
}

}  // namespace

TIniFile::TIniFile(String FileName) : FFileName(std::move(FileName)) {
  TBytes bytes;
  if (TryReadFile(FFileName, bytes, MaxIniFileBytes) != frOk) return;
  size_t start = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
  String text = UTF8ToUTF16(bytes.data() + start, bytes.size() - start);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == String::npos) end = text.size();
    FLines.emplace_back(text, pos, end - pos);
    // CR LF counts as one break; without this step each such pair would add an empty line.
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    pos = end + 1;
  }
}

TIniFile::~TIniFile() {
  if (!FDirty) return;
  // An exception leaving a destructor would end the process.
  try {
    UpdateFile();
  } catch (const Exception&) {
  }
}

ptrdiff_t TIniFile::FindSection(StringView Section) const {
  for (size_t i = 0; i < FLines.size(); ++i)
    if (IsSectionLine(FLines[i]) && SameText(SectionName(FLines[i]), Section)) return ptrdiff_t(i);
  return -1;
}

ptrdiff_t TIniFile::FindKey(ptrdiff_t header, StringView Key) const {
  String k, v;
  for (size_t i = size_t(header) + 1; i < FLines.size(); ++i) {
    if (IsSectionLine(FLines[i])) break;
    if (SplitKeyLine(FLines[i], k, v) && SameText(k, Key)) return ptrdiff_t(i);
  }
  return -1;
}

String TIniFile::ReadString(StringView Section, StringView Key, StringView Default) const {
  ptrdiff_t h = FindSection(Section);
  if (h < 0) return String(Default);
  ptrdiff_t i = FindKey(h, Key);
  if (i < 0) return String(Default);
  String k, v;
  SplitKeyLine(FLines[size_t(i)], k, v);
  return v;
}

bool TIniFile::ValueExists(StringView Section, StringView Key) const {
  ptrdiff_t h = FindSection(Section);
  return h >= 0 && FindKey(h, Key) >= 0;
}

void TIniFile::WriteString(StringView Section, StringView Key, StringView Value) {
  String line = String(Key) + u"=" + String(Value);
  ptrdiff_t h = FindSection(Section);
  if (h < 0) {
    // Keeps one blank line between the previous section and the new header.
    if (!FLines.empty() && !Trim(FLines.back()).empty()) FLines.emplace_back();
    FLines.push_back(u"[" + String(Section) + u"]");
    FLines.push_back(std::move(line));
  } else if (ptrdiff_t i = FindKey(h, Key); i >= 0) {
    FLines[size_t(i)] = std::move(line);
  } else {
    // After the section's last non-blank line.
    size_t at = size_t(h) + 1;
    // With the header at 0, "A=1" at 1 and a blank line at 2, the new key goes in at 2, before the
    // blank.
    for (size_t j = at; j < FLines.size() && !IsSectionLine(FLines[j]); ++j)
      if (!Trim(FLines[j]).empty()) at = j + 1;
    FLines.insert(FLines.begin() + ptrdiff_t(at), std::move(line));
  }
  FDirty = true;
}

void TIniFile::UpdateFile() {
  std::string text;
  for (const String& l : FLines) {
    text += UTF16ToUTF8(l);
    text += '\n';
  }
  std::string target = ToSysPath(FFileName);
  // Being in the target's directory keeps the rename within one file system.
  std::string tmp = target + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw EFCreateError(u"Cannot create file \"" + FFileName + u"\"");
  const bool ok = rtl::WriteAllAndClose(fd, text.data(), text.size());
  if (!ok || std::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw EFCreateError(u"Cannot create file \"" + FFileName + u"\"");
  }
  // Cleared only after the rename, so a failed save stays pending.
  FDirty = false;
}

}  // namespace rtl
