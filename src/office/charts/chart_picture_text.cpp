#include "office/charts/chart_picture_text.h"

#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first code unit at or after From that ends an attribute value or needs a closer look there:
// '"', '&', '<', '>', a control character or U+00A0; S.size() when there is none. Path data, most
// of a picture's text, is read eight units at a time.
size_t SkipPlainValueText(StringView S, size_t From) {
  size_t i = From;
  const size_t n = S.size();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi16(u'"'), amp = _mm_set1_epi16(u'&'), lt = _mm_set1_epi16(u'<'),
                gt = _mm_set1_epi16(u'>'), nbsp = _mm_set1_epi16(short(0xA0)), control = _mm_set1_epi16(0x1F);
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data() + i));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, amp));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt)));
    m = _mm_or_si128(m, _mm_cmpeq_epi16(v, nbsp));
    // Below 0x20 exactly when subtracting 0x1F without wrapping leaves 0.
    m = _mm_or_si128(m, _mm_cmpeq_epi16(_mm_subs_epu16(v, control), _mm_setzero_si128()));
    if (const int bits = _mm_movemask_epi8(m)) return i + size_t(__builtin_ctz(unsigned(bits))) / 2;
  }
#endif
  for (; i < n; ++i) {
    const Char c = S[i];
    if (c == u'"' || c == u'&' || c == u'<' || c == u'>' || c < 0x20 || c == 0xA0) return i;
  }
  return n;
}

// An attribute of the tag being read: its name and value as they stand in the picture.
struct TPictureAttribute {
  StringView Name, Value;
  bool Plain = true;
};

// Attribute names of lower-case letters, digits and hyphens (the only ones taken here) sort as
// the reader's list sorts them: in code-unit order.
void SortAttributes(std::vector<TPictureAttribute>& A) {
  for (size_t i = 1; i < A.size(); ++i)
    for (size_t j = i; j > 0 && A[j].Name < A[j - 1].Name; --j) std::swap(A[j], A[j - 1]);
}


class TPictureWriter {
 public:
  TPictureWriter(StringView Text, String& Out) : S(Text), FS(Out) {}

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
      bool plain = true;  // nothing the writer escapes (control characters, U+00A0)
      while ((P = SkipPlainValueText(S, P)) < S.size() && S[P] != u'"') {
        const Char c = S[P];
        if (c == u'&' || c == u'<' || c == u'>') return false;
        plain = false;
        ++P;
      }
      if (P >= S.size()) return false;
      a.Value = S.substr(start, P - start);
      a.Plain = plain;
      ++P;
      Attributes.push_back(a);
    }
    SortAttributes(Attributes);
    FS += u'<';
    FS += tag;
    for (size_t i = 0; i < Attributes.size(); ++i) {
      const TPictureAttribute& a = Attributes[i];
      if (i > 0 && a.Name == Attributes[i - 1].Name) return false;  // a second value of a name
      FS += u' ';
      FS += a.Name;
      if (a.Value == a.Name) continue;  // the bare form the writer uses for such values
      FS += u"=\"";
      if (a.Plain) FS += a.Value;
      else FS += EscapeAttributeValue(String(a.Value));
      FS += u'"';
    }
    if (closed) {
      FS += u"></";
      FS += tag;
      FS += u'>';
    } else {
      FS += u'>';
      Open.push_back(std::move(tag));
    }
    return true;
  }

  bool EndTag() {
    P += 2;
    String tag;
    if (!TagName(tag) || P >= S.size() || S[P] != u'>' || Open.empty() || Open.back() != tag) return false;
    ++P;
    FS += u"</";
    FS += tag;
    FS += u'>';
    Open.pop_back();
    return true;
  }

  bool Text() {
    if (Open.empty()) return false;
    const size_t start = P;
    bool plain = true;  // TAB to '~': nothing the writer escapes
    while (P < S.size() && S[P] != u'<') {
      const Char c = S[P];
      if (c == u'&' || c == u'>') return false;
      if (c < 9 || c > 0x7E) plain = false;
      ++P;
    }
    const StringView t = S.substr(start, P - start);
    if (plain) FS += t;
    else FS += EscapeHTMLText(String(t), -1);
    return true;
  }

  StringView S;
  String& FS;
  size_t P = 0;
  std::vector<String> Open;
  std::vector<TPictureAttribute> Attributes;
};

}  // namespace

bool AppendPictureAsWritten(StringView Picture, String& Out) {
  const size_t start = Out.size();
  Out.reserve(start + Picture.size() + Picture.size() / 16);
  if (TPictureWriter(Picture, Out).Run()) return true;
  Out.resize(start);
  return false;
}

}  // namespace qv
