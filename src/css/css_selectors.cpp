#include "css/css_selectors.h"

#include <iterator>

#include "css/css_length.h"
#include "foundation/robin_hood_dictionary.h"

namespace qv {

namespace {

const char16_t* const kPseudoClass[] = {
    u"pcNone",        u"pcLink",        u"pcHover",       u"pcActive",     u"pcVisited",
    u"pcFocus",       u"pcBefore",      u"pcAfter",       u"pcFirstLetter", u"pcFirstChild",
    u"pcLastChild",   u"pcOnlyChild",   u"pcNthChild",    u"pcNthOfType",  u"pcFirstOfType",
    u"pcLastOfType",  u"pcChecked",     u"pcEmpty",       u"pcTarget",     u"pcValid",
    u"pcInvalid",     u"pcSelection",   u"pcOnlyOfType",  u"pcMarker",     u"pcFocusWithin",
    u"pcUnknown",
};
static_assert(std::size(kPseudoClass) == size_t(pcUnknown) + 1);

const char16_t* const kSelectorPosition[] = {u"spDescendant", u"spChild", u"spSibling",
                                             u"spAllSiblings"};
static_assert(std::size(kSelectorPosition) == size_t(spAllSiblings) + 1);

const char16_t* const kAttrCompare[] = {u"acMatch",   u"acStarts", u"acEnds",  u"acContains",
                                        u"acWord",    u"acStarts2", u"acNotEq"};
static_assert(std::size(kAttrCompare) == size_t(acNotEq) + 1);

const char16_t* const kSelectorTest[] = {
    u"stGeneral", u"stUniversal",  u"stTag",  u"stId",           u"stClasses",
    u"stTagClasses", u"stAttrPseudo", u"stAttr", u"stClassesPseudo",
};
static_assert(std::size(kSelectorTest) == size_t(stClassesPseudo) + 1);

// Integers of an nth argument are kept below this while reading, then clamped to 32 bits.
constexpr int64_t kNthLimit = int64_t(1) << 40;

int32_t ClampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// Reads digits at s[pos..]; false when there is none. The value saturates at kNthLimit.
bool ReadDigits(const String& s, size_t& pos, int64_t& value) {
  size_t start = pos;
  value = 0;
  while (pos < s.size() && IsDigit(s[pos])) {
    if (value < kNthLimit) value = value * 10 + (s[pos] - u'0');
    ++pos;
  }
  return pos > start;
}

// The nth form of a compound written as the matching code reads Nth: -1 odd, -2 even, a
// positive position, or 0 for anything no single position describes.
int32_t NthShortForm(int32_t A, int32_t B) {
  if (A == 0) return B >= 1 ? B : 0;
  if (A == 2) {
    if ((B & 1) != 0 && B <= 1) return -1;  // 2n+1, 2n-1, ...: every odd position
    if ((B & 1) == 0 && B <= 2) return -2;  // 2n, 2n+2, 2n-2, ...: every even position
  }
  return 0;
}

}  // namespace

const rtl::TEnumNames CSSPseudoClassNames(kPseudoClass);
const rtl::TEnumNames SelectorPositionNames(kSelectorPosition);
const rtl::TEnumNames AttrCompareNames(kAttrCompare);
const rtl::TEnumNames CSSSelectorTestNames(kSelectorTest);

TCSSPseudoClass PseudoClassFromName(StringView Name) {
  int32_t i = CSSPseudoClassNames.FindKeyword(u"pc", Name);
  return i < 0 ? pcUnknown : TCSSPseudoClass(i);
}

bool ReadNthArgument(const TCSSToken* Arg, int32_t ArgCount, int32_t& A, int32_t& B) {
  // The tokenizer splits "2n+1" into "2", "n", "+", "1" and keeps "n-1" as one identifier, so
  // the argument is read from the texts of its tokens joined together.
  String s;
  for (int32_t i = 0; i < ArgCount; ++i) {
    const TCSSToken& t = Arg[i];
    switch (t.CType) {
      case ctSpace:
      case ctComment:
        continue;
      case ctIdent:
      case ctNumber:
      case ctDelimiter:
      case ctDimension:
        s += rtl::AsciiLowerCase(t.Name);
        break;
      default:
        return false;
    }
    if (s.size() > 64) return false;  // no valid argument is that long
  }
  if (s == u"odd") {
    A = 2;
    B = 1;
    return true;
  }
  if (s == u"even") {
    A = 2;
    B = 0;
    return true;
  }
  size_t pos = 0;
  int64_t sign = 1;
  if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) sign = s[pos++] == u'-' ? -1 : 1;
  int64_t num = 0;
  bool hasDigits = ReadDigits(s, pos, num);
  if (pos < s.size() && s[pos] == u'n') {
    ++pos;
    int64_t a = sign * (hasDigits ? num : 1);
    int64_t b = 0;
    if (pos < s.size()) {
      if (s[pos] != u'+' && s[pos] != u'-') return false;
      int64_t bsign = s[pos++] == u'-' ? -1 : 1;
      if (!ReadDigits(s, pos, b) || pos != s.size()) return false;
      b *= bsign;
    }
    A = ClampToInt32(a);
    B = ClampToInt32(b);
    return true;
  }
  if (!hasDigits || pos != s.size()) return false;
  A = 0;
  B = ClampToInt32(sign * num);
  return true;
}

TCSSSelector::TCSSSelector(TCSSSelector* APrev) : Prev(APrev) {}

TCSSSelector::~TCSSSelector() {
  for (TCSSSelector* n : NotSelectors) delete n;
  // The chain to the left is freed in a loop, so a long selector cannot exhaust the stack.
  TCSSSelector* p = Prev;
  Prev = nullptr;
  while (p) {
    TCSSSelector* next = p->Prev;
    p->Prev = nullptr;
    delete p;
    p = next;
  }
}

void TCSSSelector::AddPseudoClass(StringView Name, const TCSSToken* Arg, int32_t ArgCount) {
  TCSSPseudoClass pc = PseudoClassFromName(Name);
  if (PseudoClasses.Contains(pc)) return;
  PseudoClasses.Include(pc);
  ++PseudoCount;
  if (FirstPseudo == pcNone) FirstPseudo = pc;
  if (!Arg || ArgCount <= 0) return;
  int32_t a = 0, b = 0;
  if (ReadNthArgument(Arg, ArgCount, a, b)) {
    NthA = a;
    NthB = b;
    Nth = NthShortForm(a, b);
  } else {
    // Not in the An+B form: the first token's number, rounded; a position below 1 matches
    // nothing and is kept as 0 so that it never reads as odd or even.
    int32_t n = SaturatedRound(Arg[0].AsFloat());
    if (n < 1) n = 0;
    Nth = n;
    NthA = 0;
    NthB = n;
  }
}

bool TCSSSelector::NthMatches(int64_t APosition) const {
  int64_t a = NthA, b = NthB;
  if (a == 0) return APosition == b;
  int64_t d = APosition - b;  // must be a * n for some n >= 0
  if (a > 0) return d >= 0 && d % a == 0;
  return d <= 0 && d % a == 0;
}

void TCSSSelector::AddClass(const TCSSTokenText& Name) {
  // Trimmed (characters up to U+0020) and lower-cased; a name written so already (nearly every
  // one) shares the text of its token.
  size_t b = 0, e = Name.size();
  while (b < e && Name[b] <= u' ') ++b;
  while (e > b && Name[e - 1] <= u' ') --e;
  bool lower = true;
  for (size_t i = b; i < e && lower; ++i) lower = !(Name[i] >= u'A' && Name[i] <= u'Z');
  TCSSClassRec rec;
  if (lower && b == 0 && e == Name.size()) {
    rec.s = Name;
  } else {
    String s(e - b, u'\0');
    for (size_t i = b; i < e; ++i) s[i - b] = rtl::AsciiLower(Name[i]);
    rec.s = s;
  }
  rec.hash = int32_t(HashChars(rec.s.data(), int32_t(rec.s.size())));
  Classes.push_back(std::move(rec));
}

void TCSSSelector::ParseAttrText() {
  AttrTests.clear();
  if (AttrText.empty()) return;
  size_t start = 0;
  for (;;) {
    size_t end = AttrText.find(CSSAttrSeparator, start);
    StringView piece = StringView(AttrText).substr(start, end == String::npos ? String::npos
                                                                               : end - start);
    TCSSCondition c;
    size_t eq = piece.find(u'=');
    if (eq != StringView::npos) {
      c.Name = rtl::Trim(piece.substr(0, eq));
      c.Value = rtl::Trim(piece.substr(eq + 1));
      if (!c.Name.empty()) {
        bool cut = true;
        switch (c.Name.back()) {
          case u'!': c.Compare = acNotEq; break;
          case u'$': c.Compare = acEnds; break;
          case u'*': c.Compare = acContains; break;
          case u'^': c.Compare = acStarts; break;
          case u'|': c.Compare = acStarts2; break;
          case u'~': c.Compare = acWord; break;
          default: cut = false;
        }
        // "a ^= b" leaves a blank before the operator character.
        if (cut) c.Name = rtl::TrimRight(StringView(c.Name).substr(0, c.Name.size() - 1));
      }
    } else {
      c.Name = String(piece);
    }
    AttrTests.push_back(std::move(c));
    if (end == String::npos) break;
    start = end + 1;
  }
}

void TCSSSelector::SetTest() {
  for (TCSSSelector* c = this; c; c = c->Prev) {
    c->ParseAttrText();
    TCSSPseudo pseudo = c->PseudoClasses;
    pseudo.Exclude(pcBefore).Exclude(pcAfter).Exclude(pcMarker);
    bool u = c->IsUniversal;
    bool t = !c->Tag.empty() && !u;
    bool i = !c->Id.empty();
    bool k = !c->Classes.empty();
    bool a = !c->AttrText.empty();
    bool p = !pseudo.Empty();
    int mask = (u << 0) | (t << 1) | (i << 2) | (k << 3) | (a << 4) | (p << 5);
    switch (mask) {
      case 1: c->TestRoutine = stUniversal; break;
      case 1 << 1: c->TestRoutine = stTag; break;
      case 1 << 2: c->TestRoutine = stId; break;
      case 1 << 3: c->TestRoutine = stClasses; break;
      case (1 << 1) | (1 << 3): c->TestRoutine = stTagClasses; break;
      case (1 << 4) | (1 << 5): c->TestRoutine = stAttrPseudo; break;
      case 1 << 4: c->TestRoutine = stAttr; break;
      case (1 << 3) | (1 << 5): c->TestRoutine = stClassesPseudo; break;
      default: c->TestRoutine = stGeneral;
    }
  }
}

}  // namespace qv
