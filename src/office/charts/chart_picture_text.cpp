#include "office/charts/chart_picture_text.h"

#include <utility>
#include <vector>

#include "markup/attributes.h"
#include "markup/html_tree_builder.h"

namespace qv {

namespace {

// The elements the chart types draw with. None of them is void, none closes or is closed by
// another on reading, and none has raw content.
bool IsPictureTag(StringView Tag) {
  static const StringView tags[] = {u"svg",      u"g",        u"path",    u"text",           u"tspan",
                                    u"circle",   u"ellipse",  u"rect",    u"line",           u"polyline",
                                    u"polygon",  u"defs",     u"stop",    u"lineargradient", u"radialgradient"};
  for (StringView t : tags)
    if (t == Tag) return true;
  return false;
}

bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(Char c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// An attribute of the tag being read: its name and value as they stand in the picture.
struct TPictureAttribute {
  StringView Name, Value;
};

// Attribute names of lower-case letters, digits and hyphens (the only ones taken here) sort as
// the reader's list sorts them: in code-unit order.
void SortAttributes(std::vector<TPictureAttribute>& A) {
  for (size_t i = 1; i < A.size(); ++i)
    for (size_t j = i; j > 0 && A[j].Name < A[j - 1].Name; --j) std::swap(A[j], A[j - 1]);
}

// Text that the writer's escape leaves as it is: TAB to '~' without '&', '<' and '>'.
bool PlainText(StringView T) {
  for (Char c : T)
    if (c < 9 || c > 0x7E || c == u'&' || c == u'<' || c == u'>') return false;
  return true;
}

class TPictureWriter {
 public:
  TPictureWriter(StringView Text, TFastString& Out) : S(Text), FS(Out) {}

  bool Run() {
    if (S.empty() || S[0] != u'<') return false;
    while (P < S.size()) {
      if (S[P] != u'<') {
        if (!Text()) return false;
      } else if (P + 1 < S.size() && S[P + 1] == u'/') {
        if (!EndTag()) return false;
        if (Open.empty()) return P == S.size();  // nothing may follow the svg element
      } else {
        if (!StartTag()) return false;
        if (Open.empty()) return P == S.size();
      }
    }
    return false;  // the svg element is not closed
  }

 private:
  // A tag name of letters and digits, lower-cased as the reader does.
  bool TagName(String& Out) {
    const size_t start = P;
    if (P >= S.size() || !IsAsciiLetter(S[P])) return false;
    while (P < S.size() && (IsAsciiLetter(S[P]) || IsAsciiDigit(S[P]))) ++P;
    Out.assign(S.data() + start, P - start);
    for (Char& c : Out)
      if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    return true;
  }

  // An attribute name of lower-case letters, digits and hyphens, starting with a letter.
  bool AttributeName(StringView& Out) {
    const size_t start = P;
    if (P >= S.size() || S[P] < u'a' || S[P] > u'z') return false;
    while (P < S.size() && ((S[P] >= u'a' && S[P] <= u'z') || IsAsciiDigit(S[P]) || S[P] == u'-')) ++P;
    Out = S.substr(start, P - start);
    return true;
  }

  bool StartTag() {
    ++P;
    String tag;
    if (!TagName(tag) || !IsPictureTag(tag) || (Open.empty() && tag != u"svg") || Open.size() >= 32) return false;
    Attributes.clear();
    bool closed = false;
    while (true) {
      const size_t before = P;
      while (P < S.size() && IsBlank(S[P])) ++P;
      if (P >= S.size()) return false;
      if (S[P] == u'>') {
        ++P;
        break;
      }
      if (S[P] == u'/') {
        if (P + 1 >= S.size() || S[P + 1] != u'>') return false;
        P += 2;
        closed = true;
        break;
      }
      // Attributes stand apart, each name="value", the value without references or brackets.
      TPictureAttribute a;
      if (P == before || !AttributeName(a.Name) || P + 1 >= S.size() || S[P] != u'=' || S[P + 1] != u'"')
        return false;
      P += 2;
      const size_t start = P;
      while (P < S.size() && S[P] != u'"') {
        const Char c = S[P];
        if (c == u'&' || c == u'<' || c == u'>') return false;
        ++P;
      }
      if (P >= S.size()) return false;
      a.Value = S.substr(start, P - start);
      ++P;
      Attributes.push_back(a);
    }
    SortAttributes(Attributes);
    FS.AddChar(u'<').Add(tag);
    for (size_t i = 0; i < Attributes.size(); ++i) {
      const TPictureAttribute& a = Attributes[i];
      if (i > 0 && a.Name == Attributes[i - 1].Name) return false;  // a second value of a name
      FS.AddChar(u' ').Add(a.Name);
      if (a.Value == a.Name) continue;  // the bare form the writer uses for such values
      FS.Add2Char(u'=', u'"');
      if (const int32_t extra = AttributeEscapeLength(a.Value); extra == 0) FS.Add(a.Value);
      else FS.Add(EscapeAttributeValue(String(a.Value), extra));
      FS.AddChar(u'"');
    }
    if (closed) {
      FS.Add(u"></").Add(tag).AddChar(u'>');
    } else {
      FS.AddChar(u'>');
      Open.push_back(std::move(tag));
    }
    return true;
  }

  bool EndTag() {
    P += 2;
    String tag;
    if (!TagName(tag) || P >= S.size() || S[P] != u'>' || Open.empty() || Open.back() != tag) return false;
    ++P;
    FS.Add(u"</").Add(tag).AddChar(u'>');
    Open.pop_back();
    return true;
  }

  bool Text() {
    if (Open.empty()) return false;
    const size_t start = P;
    while (P < S.size() && S[P] != u'<') {
      if (S[P] == u'&' || S[P] == u'>') return false;
      ++P;
    }
    const StringView t = S.substr(start, P - start);
    if (PlainText(t)) FS.Add(t);
    else FS.Add(EscapeHTMLText(String(t), -1));
    return true;
  }

  StringView S;
  TFastString& FS;
  size_t P = 0;
  std::vector<String> Open;
  std::vector<TPictureAttribute> Attributes;
};

}  // namespace

bool AppendPictureAsWritten(StringView Picture, TFastString& Out) {
  const int32_t start = Out.TotalLength();
  if (TPictureWriter(Picture, Out).Run()) return true;
  Out.DeletefromEnd(Out.TotalLength() - start);
  return false;
}

}  // namespace qv
