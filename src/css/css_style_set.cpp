/*
 * Keeps CSS declarations in a vector sorted by name and converts them to and from inline style
 * text. Lookups and inserts go through the binary search in Find, whose index on a miss is the
 * insertion point, so the order survives each insert. Text leaves through AsString, which
 * AsStyleAttribute escapes and wraps, and comes in through SetAsString, which lets the CSS parser
 * read it and passes each declaration on to AddDeclaration. GetPx reads a stored value as a pixel
 * length with no element or document at hand.
 */
#include "css/css_style_set.h"

#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_parser.h"
#include "css/css_text_output.h"
#include "foundation/number_routines.h"

namespace qv {

namespace {

bool IsBlankValue(StringView V) {
  // all_of is true for an empty range, so an empty value counts as blank too. 160 is the no-break
  // space.
  return std::all_of(V.begin(), V.end(), [](Char c) {
    return c == u' ' || c == 160 || c == u'\t' || c == u'\r' || c == u'\n';
  });
}

bool IsNumberChar(Char c) { return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'); }
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// The run of '-' and digits at the start of S as an integer; 0 when it is not one. The value
// is held within a range beyond which every power of ten over- or underflows anyway.
int32_t ExponentOf(StringView S) {
  size_t n = 0;
  while (n < S.size() && (S[n] == u'-' || IsDigit(S[n]))) ++n;
  StringView run = S.substr(0, n);
  bool negative = !run.empty() && run[0] == u'-';
  StringView digits = negative ? run.substr(1) : run;
  // A '-' after the first place spoils the whole run: "-3" gives -3, but "1-2" gives 0.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return 0;
  int32_t e = 0;
  // Capping at each step keeps the product near a million at most, so a long run of digits cannot
  // overflow int32_t.
  for (Char c : digits) e = std::min(e * 10 + int32_t(c - u'0'), 100000);
  return negative ? -e : e;
}

// Writes S so that it stays inside a double-quoted HTML or XML attribute.
void AppendAttributeText(String& Out, StringView S) {
  for (Char c : S) {
    switch (c) {
      case u'&': Out += u"&amp;"; break;
      case u'"': Out += u"&quot;"; break;
      case u'<': Out += u"&lt;"; break;
      case u'>': Out += u"&gt;"; break;
      default: Out.push_back(c);
    }
  }
}

}  // namespace

bool TCSSStyleSet::Find(StringView Name, int32_t& Index) const {
  auto it = std::lower_bound(Items.begin(), Items.end(), Name,
                             [](const TCSSStyleSetRec& r, StringView n) { return r.Name < n; });
  Index = int32_t(it - Items.begin());
  return it != Items.end() && it->Name == Name;
}

String TCSSStyleSet::GetValue(StringView Name) const {
  int32_t i = 0;
  return Find(Name, i) ? Items[size_t(i)].Value : String();
}

void TCSSStyleSet::SetValue(StringView Name, StringView Value) {
  int32_t i = 0;
  if (Find(Name, i)) {
    Items[size_t(i)].Value = String(Value);
  } else if (!Value.empty()) {
    Items.insert(Items.begin() + i, TCSSStyleSetRec{String(Name), String(Value)});
  }
}

bool TCSSStyleSet::HasValue(StringView Name, StringView Value) const {
  int32_t i = 0;
  return Find(Name, i) && Items[size_t(i)].Value == Value;
}

void TCSSStyleSet::AddDeclaration(StringView Text) {
  size_t colon = Text.find(u':');
  // Without a colon the whole text becomes the value of the pair with the empty name.
  StringView name = colon == StringView::npos ? StringView() : Text.substr(0, colon);
  StringView value = colon == StringView::npos ? Text : Text.substr(colon + 1);
  if (!value.empty() && value.back() == u';') value.remove_suffix(1);
  SetValue(name, value);
}

void TCSSStyleSet::AddSet(const TCSSStyleSet& Other) {
  if (&Other == this) return;
  for (const TCSSStyleSetRec& r : Other.Items) SetValue(r.Name, r.Value);
}

void TCSSStyleSet::AddMissing(const TCSSStyleSet& Other) {
  if (&Other == this) return;
  for (const TCSSStyleSetRec& r : Other.Items) {
    int32_t i = 0;
    // The index from a miss is where r belongs. The insert bypasses SetValue, which would drop an
    // empty value.
    if (!Find(r.Name, i)) Items.insert(Items.begin() + i, r);
  }
}

void TCSSStyleSet::RemoveEqualValues(const TCSSStyleSet& Other) {
  const TCSSStyleSet other = Other;  // Other may be this set
  // Runs backwards so that an erase does not shift the pairs still to be visited.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TCSSStyleSetRec& r = Items[size_t(i)];
    if (r.Value == other.GetValue(r.Name)) Items.erase(Items.begin() + i);
  }
}

String TCSSStyleSet::AsString() const {
  String s;
  for (const TCSSStyleSetRec& r : Items) {
    if (IsBlankValue(r.Value)) continue;
    s += r.Name;
    s += u':';
    s += r.Value;
    s += u';';
  }
  return s;
}

String TCSSStyleSet::AsStyleAttribute() const {
  String text = AsString();
  if (text.empty()) return String();
  // Values come from documents: a quote or markup in them must not end the attribute.
  String s = u" style=\"";
  AppendAttributeText(s, text);
  s += u'"';
  return s;
}

void TCSSStyleSet::SetAsString(const String& Text) {
  Clear();
  // The parser reads whole rules, so the bare declarations are wrapped in a universal one.
  TCSSParser parser(u"*{" + Text + u"}", true);
  // The old pairs are already gone here, so text that yields no rule leaves the set empty.
  if (!parser.NextSection() || !parser.Section) return;
  for (const TCSSValue& v : parser.Section->Values) AddDeclaration(CSSValueToString(v));
}

float TCSSStyleSet::GetPx(StringView Name) const {
  String v = GetValue(Name);
  if (v.empty() || v == u"auto" || v == u"inherit") return 0;
  size_t n = 0;
  while (n < v.size() && IsNumberChar(v[n])) ++n;
  if (n == 0) return 0;
  double number = FastStrToFloat(StringView(v).substr(0, n));
  Char c1 = n < v.size() ? v[n] : Char(0);
  Char c2 = n + 1 < v.size() ? v[n + 1] : Char(0);
  double px = number;
  // The first two characters after the number pick the unit: "12pt" gives 12 * 96 / 72 = 16, and
  // "2.54cm" gives 96.
  switch (c1) {
    case u'%':
      px = 0;
      break;
    case u'p':
      if (c2 == u't')
        px = number * 96 / 72;
      else if (c2 == u'c')
        px = number * 96 / 6;
      break;
    case u'i':
      if (c2 == u'n') px = number * 96;
      break;
    case u'm':
      if (c2 == u'm') px = number * 96 / 25.4;
      break;
    case u'c':
      if (c2 == u'm') px = number * 96 / 2.54;
      break;
    case u'v':
      if (c2 == u'w' || c2 == u'h') px = 0;
      break;
    case u'r':
      px = number * 13;  // rem: the root font size when there is no document
      break;
    case u'e':
      // An 'e' may open a unit or an exponent: "2em" gives 0, while "1e3" is read as 1000.
      if (c2 == u'm' || c2 == u'x') {
        px = 0;
      } else if (c2 == u'-' || IsDigit(c2)) {
        int32_t e = ExponentOf(StringView(v).substr(n + 1));
        // Zero is handled apart because a huge exponent makes pow return infinity, and 0 times
        // infinity is not a number.
        px = number == 0 ? 0 : number * std::pow(10.0, double(e));
      }
      break;
    default:
      break;  // no unit, px, s, and anything else: the number
  }
  return SaturatedSingle(px);
}

}  // namespace qv
