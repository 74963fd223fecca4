#include "foundation/string_routines.h"

#include <algorithm>
#include <cstring>

#include "foundation/object.h"

namespace qv {

bool StrStartsWith(StringView S, StringView Prefix) {
  if (Prefix.empty() || Prefix.size() > S.size()) return false;
  return std::memcmp(S.data(), Prefix.data(), Prefix.size() * sizeof(Char)) == 0;
}

bool StrStartsWith(std::string_view S, std::string_view Prefix) {
  if (Prefix.empty() || Prefix.size() > S.size()) return false;
  return std::memcmp(S.data(), Prefix.data(), Prefix.size()) == 0;
}

bool StrEndsWith(StringView S, StringView Suffix) {
  if (Suffix.size() > S.size()) return false;
  return std::memcmp(S.data() + (S.size() - Suffix.size()), Suffix.data(), Suffix.size() * sizeof(Char)) == 0;
}

int32_t CharPos(Char Ch, StringView S, int32_t StartIndex) {
  if (StartIndex < 1) StartIndex = 1;
  if (size_t(StartIndex) > S.size()) return 0;
  size_t p = S.find(Ch, size_t(StartIndex - 1));
  return p == StringView::npos ? 0 : int32_t(p + 1);
}

bool MatchStr(StringView S, std::initializer_list<StringView> Values) {
  for (StringView v : Values)
    if (v == S) return true;
  return false;
}

void ReplaceChar(String& S, Char OldChar, Char NewChar) {
  size_t p = S.find(OldChar);
  if (p == String::npos) return;
  for (size_t i = p; i < S.size(); ++i)
    if (S[i] == OldChar) S[i] = NewChar;
}

String FastReplaceStr(const String& S, StringView OldPattern, StringView NewPattern) {
  if (OldPattern.empty() || OldPattern.size() > S.size()) return S;
  if (OldPattern.size() == 1 && NewPattern.size() == 1) {
    String r = S;
    ReplaceChar(r, OldPattern[0], NewPattern[0]);
    return r;
  }
  StringView s(S);
  size_t p = s.find(OldPattern);
  if (p == StringView::npos) return S;
  String out;
  out.reserve(S.size() - OldPattern.size() + NewPattern.size());
  size_t from = 0;
  while (p != StringView::npos) {
    out.append(s.substr(from, p - from));
    out.append(NewPattern);
    from = p + OldPattern.size();
    p = s.find(OldPattern, from);
  }
  out.append(s.substr(from));
  return out;
}

String ExtractToken(String& S, StringView Delimiters, bool SkipLeading) {
  if (S.empty() || Delimiters.empty()) return String();
  size_t i = S.find_first_not_of(Delimiters);
  if (i == String::npos) {
    String r = SkipLeading ? String() : S;
    S.clear();
    return r;
  }
  size_t j = S.find_first_of(Delimiters, i);
  if (j == String::npos) j = S.size();
  String r;
  if (SkipLeading) {
    r = S.substr(i, j - i);
    S.erase(0, std::min(j + 1, S.size()));
  } else {
    r = S.substr(0, j);
    S.erase(0, j);
  }
  return r;
}

void AppendDelimited(String& S, StringView Value, StringView Delimiter) {
  if (S.empty()) {
    S.assign(Value);
  } else {
    S.append(Delimiter);
    S.append(Value);
  }
}

bool IsBlankString(StringView S) {
  for (Char c : S)
    if (c >= 33) return false;
  return true;
}

bool IsBlankPChar(const Char* P) {
  if (!P) return true;
  for (; *P; ++P) {
    Char c = *P;
    if (c != u' ' && c != 0xA0 && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

void FreeStringsObjects(rtl::TStringList& Strings) {
  for (int32_t i = 0; i < Strings.Count(); ++i) delete static_cast<TObject*>(Strings.Objects(i));
}

bool TryStrToEnum(StringView Prefix, StringView S, const rtl::TEnumNames& TypeInfo, int32_t& Value) {
  Value = -1;
  String name(Prefix);
  for (Char c : S)
    if (c != u'-') name.push_back(c);
  if (name.size() >= 256) return false;
  Value = TypeInfo.Find(name);
  return Value >= 0;
}

String PrintableForMessage(StringView S) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  String out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    const bool pairHigh = c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF;
    if (pairHigh) {
      out += c;
      out += S[++i];
      continue;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    const bool loneSurrogate = c >= 0xD800 && c <= 0xDFFF;
    if (!control && !loneSurrogate) {
      out += c;
      continue;
    }
    out += u'\\';
    switch (c) {
      case u'\n': out += u'n'; break;
      case u'\r': out += u'r'; break;
      case u'\t': out += u't'; break;
      default:
        if (c < 0x100) {
          out += u'x';
        } else {
          out += u'u';
          out += kHex[(c >> 12) & 15];
          out += kHex[(c >> 8) & 15];
        }
        out += kHex[(c >> 4) & 15];
        out += kHex[c & 15];
    }
  }
  return out;
}

std::vector<String> SplitWords(StringView S) {
  std::vector<String> r;
  String cur;
  for (char16_t c : S) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      if (!cur.empty()) r.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) r.push_back(cur);
  return r;
}

}  // namespace qv
