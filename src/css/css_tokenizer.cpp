/*
 * Cuts a zero-terminated CSS text into tokens, one for each call of NextToken. The first character
 * selects a reader, which moves the scanner's shared pointer p past the token and fills in the
 * kind and text of the one Token record; NextToken adds the positions around that. The record is
 * overwritten by the next call, so a caller that needs a token longer has to copy it.
 * ReadIdentifier goes on to ReadURL when it meets url(, and both strings and identifiers pass
 * their escapes to ReadEscape.
 */
#include "css/css_tokenizer.h"

#include <cmath>
#include <iterator>

namespace qv {

using namespace std::string_view_literals;

namespace {

// Indexed by the enum value, so the order must follow TCSSTokenType; the assertion below checks
// the length, not the order.
const char16_t* const kCSSTokenType[] = {
    u"ctUnknown",   u"ctIdent",      u"ctAtKeyword", u"ctString",    u"ctBlockStart",
    u"ctBlockEnd",  u"ctHash",       u"ctNumber",    u"ctPercentage", u"ctDimension",
    u"ctURI",       u"ctCDO",        u"ctCDC",       u"ctComment",   u"ctFunction",
    u"ctColon",     u"ctSemicolon",  u"ctComma",     u"ctOpenPar",   u"ctClosePar",
    u"ctDelimiter", u"ctOpenBr",     u"ctCloseBr",   u"ctSlash",     u"ctSpace",
};
static_assert(std::size(kCSSTokenType) == size_t(ctSpace) + 1);

// The order must follow TMeasureUnit in the same way.
const char16_t* const kMeasureUnit[] = {
    u"muPX", u"muPercent", u"muIN", u"muMM", u"muPt", u"muCM", u"muEM", u"muEX",
    u"muPC", u"muMS",      u"muS",  u"muREM", u"muVW", u"muVH", u"muDeg", u"muNone",
};
static_assert(std::size(kMeasureUnit) == size_t(muNone) + 1);

// Character classes over the ASCII range, as bit tables.
struct TCharClasses {
  // Identifier characters that stand for themselves: - 0-9 A-Z a-z _ (the backslash, which also
  // belongs to identifiers, starts an escape and is handled apart).
  bool Plain[128] = {};
  bool Hex[128] = {};
  constexpr TCharClasses() {
    for (int c = '0'; c <= '9'; ++c) Plain[c] = Hex[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) Plain[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) Plain[c] = true;
    for (int c = 'A'; c <= 'F'; ++c) Hex[c] = true;
    for (int c = 'a'; c <= 'f'; ++c) Hex[c] = true;
    Plain[int('-')] = Plain[int('_')] = true;
  }
};
constexpr TCharClasses kClasses;

// U+0080 to U+00FF end an identifier; every character above U+00FF belongs to one.
inline bool IsPlainIdentChar(Char c) { return c < 128 ? kClasses.Plain[c] : c > 0xFF; }
inline bool IsHexDigit(Char c) { return c < 128 && kClasses.Hex[c]; }
inline bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
inline bool IsAsciiLetter(Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool IsAsciiAlnum(Char c) { return IsAsciiLetter(c) || IsDigit(c); }
// Blanks below U+0021; U+0000 is the end of the text, never a blank.
inline bool IsBlank(Char c) { return c != 0 && c < 0x21; }
// C must be a hexadecimal digit. The tests rely on digits, capitals and small letters following
// each other in that order in the character set.
inline int HexValue(Char c) {
  if (c <= u'9') return c - u'0';
  if (c <= u'F') return c - u'A' + 10;
  return c - u'a' + 10;
}

void AppendEscapedCodePoint(String& out, uint32_t cp) {
  if (cp <= 0xFFFF) {
    out.push_back(Char(cp));
  } else if (cp <= 0x10FFFF) {
    // A character above U+FFFF becomes a surrogate pair: 1F600 less 10000 is F600, which splits
    // into D83D and DE00.
    cp -= 0x10000;
    out.push_back(Char(0xD800 + (cp >> 10)));
    out.push_back(Char(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(Char(0xFFFD));  // beyond Unicode: no pair can stand for it
  }
}

}  // namespace

const rtl::TEnumNames CSSTokenTypeNames(kCSSTokenType);
const rtl::TEnumNames MeasureUnitNames(kMeasureUnit);

TCSSTokenizer::TCSSTokenizer(const String& S, bool AReadNumbers)
    : FScanner(MakeRef<TStringParser>(S)), FReadNumbers(AReadNumbers) {
  // The start is noted before leading blanks are skipped; these blanks give no ctSpace token.
  FStart = FScanner->p;
  while (IsBlank(*FScanner->p)) ++FScanner->p;
}

TCSSTokenizer::TCSSTokenizer(String&& S, bool AReadNumbers)
    : FScanner(MakeRef<TStringParser>(std::move(S))), FReadNumbers(AReadNumbers) {
  FStart = FScanner->p;
  while (IsBlank(*FScanner->p)) ++FScanner->p;
}

// False does not always mean that there is no token: white space that ends the text fills Token
// with a ctSpace and returns false, while Eof is set by the call after it.
bool TCSSTokenizer::NextToken() {
  const Char*& p = FScanner->p;
  Char c = *p;
  if (c == 0) {
    Eof = true;
    return false;
  }
  // Every token starts from a zeroed record, so no field of an earlier token stays behind (each
  // reader below sets the kind, the text and the end).
  Token.Flags = 0;
  Token.FValueBits = 0;
  Token.MUnit = muPX;
  Token.StartPos = PosOf(p);
  bool result = true;
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
      result = ReadWhiteSpace();
      break;
    case u'"':
    case u'\'':
      ReadString();
      break;
    case u'#':
      ++p;
      // The name is read without its "#". The kind is set afterwards because ReadIdentifier stores
      // one of its own.
      ReadIdentifier(false);
      Token.CType = ctHash;
      break;
    case u'-':
      // "-5" and "-.5" are numbers, "-moz-x" is an identifier.
      if (IsDigit(p[1]) || p[1] == u'.')
        ReadNumber();
      else
        ReadIdentifier(false);
      break;
    case u'.':
      if (IsDigit(p[1])) {
        ReadNumber();
      } else {
        Token.CType = ctDelimiter;
        Token.Name = Text(p, p + 1);
        ++p;
      }
      break;
    case u'/':
      if (p[1] == u'*') {
        ReadComment();
      } else {
        Token.CType = ctSlash;
        Token.Name = Text(p, p + 1);
        ++p;
      }
      break;
    case u'@':
      ++p;
      ReadIdentifier(true);
      Token.CType = ctAtKeyword;
      break;
    default: {
      if (IsDigit(c)) {
        ReadNumber();
        break;
      }
      if (IsAsciiLetter(c) || c == u'\\' || c == u'_' || c > 0xFF) {
        ReadIdentifier(false);
        break;
      }
      TCSSTokenType t;
      switch (c) {
        case u'(': t = ctOpenPar; break;
        case u')': t = ctClosePar; break;
        case u',': t = ctComma; break;
        case u':': t = ctColon; break;
        case u';': t = ctSemicolon; break;
        case u'[': t = ctOpenBr; break;
        case u']': t = ctCloseBr; break;
        case u'{': t = ctBlockStart; break;
        case u'}': t = ctBlockEnd; break;
        default: t = ctDelimiter; break;
      }
      Token.CType = t;
      Token.Name = Text(p, p + 1);
      ++p;
      break;
    }
  }
  // EndPos is the position of the token's last character, so a token of three characters ends at
  // StartPos + 2.
  Token.EndPos = PosOf(p) - 1;
  return result;
}

bool TCSSTokenizer::ReadWhiteSpace() {
  const Char*& p = FScanner->p;
  const Char* start = p;
  while (IsBlank(*p)) ++p;
  Token.CType = ctSpace;
  Token.Name = Text(start, p);
  return *p != 0;
}

// Expects p just behind the backslash and not at the end of the text, which the callers handle
// themselves. One space after the digits belongs to the escape: "\41 b" gives "A" and leaves "b".
void TCSSTokenizer::ReadEscape(String& out) {
  const Char*& p = FScanner->p;
  uint32_t cp = 0;
  int digits = 0;
  // Six digits at most, so cp cannot overflow.
  while (digits < 6 && IsHexDigit(*p)) {
    cp = cp * 16 + uint32_t(HexValue(*p));
    ++p;
    ++digits;
  }
  if (digits == 0) {
    out.push_back(*p);
    ++p;
    return;
  }
  if (*p == u' ') ++p;
  AppendEscapedCodePoint(out, cp);
}

void TCSSTokenizer::ReadIdentifier(bool AtKeyword) {
  const Char*& p = FScanner->p;
  Token.SetAsFloat(0);
  // The text as written: from the "@" of an at-keyword, else from the identifier's first
  // character. Only an escape makes a text of its own.
  const Char* start = AtKeyword ? p - 1 : p;
  // Marks the first character not yet copied into name. For "a\62 c" the first escape copies "a",
  // ReadEscape adds "b", run moves to "c", and the final append gives "abc".
  const Char* run = p;
  String name;
  bool escaped = false;
  for (;;) {
    while (IsPlainIdentChar(*p)) ++p;
    if (*p != u'\\') break;
    if (!escaped) {
      escaped = true;
      if (AtKeyword) name.push_back(u'@');
    }
    name.append(run, p);
    ++p;  // the backslash
    Char e = *p;
    if (e == u' ' || e == u'"' || e == u'\\') {
      name.push_back(e);
      ++p;
    } else if (e == u'\r') {
      // A backslash before a line break joins the lines and adds nothing to the name.
      ++p;
      if (*p == u'\n') ++p;
    } else if (e == 0) {
      // The terminating zero is not stepped over, so the next call of NextToken finds the end.
      run = p;
      break;
    } else {
      ReadEscape(name);
    }
    run = p;
  }
  size_t length;  // of the identifier itself, without the "@"
  if (escaped) {
    name.append(run, p);
    length = name.size() - (AtKeyword ? 1 : 0);
    Token.Name = std::move(name);
  } else {
    length = size_t(p - run);
    Token.Name = Text(start, p);
  }
  // Nothing was read, as for a single backslash at the end of the text.
  Token.CType = length == 0 ? ctSpace : ctIdent;
  if (*p != u'(') return;
  // An at-keyword reads its identifier the same way, "(" included; the "@" stays in front.
  StringView ident = Token.Name.view().substr(AtKeyword ? 1 : 0);
  if (rtl::SameText(ident, u"url"sv)) {
    ReadURL();
    if (AtKeyword) Token.Name = u"@" + Token.Name;
    return;
  }
  // The "(" stays unread and comes as the next token, whereas ReadURL takes the whole url(...)
  // into one token.
  Token.CType = ctFunction;
  // Function names are nearly always written in lower case already.
  bool lower = true;
  for (Char c : ident) lower = lower && !(c >= u'A' && c <= u'Z');
  if (!lower) Token.Name = rtl::AsciiLowerCase(Token.Name);
}

// Starts at the "(" and takes the address as written, without blanks around it or quotes: url(
// "a.png" ) gives a.png. Without a closing ")" it reads to the end of the text.
void TCSSTokenizer::ReadURL() {
  const Char*& p = FScanner->p;
  ++p;  // the "("
  while (IsBlank(*p)) ++p;
  Char q = *p;
  if (q == u'"' || q == u'\'') {
    ++p;
    const Char* start = p;
    while (*p != 0 && *p != q) ++p;
    Token.Name = Text(start, p);
    if (*p == q) ++p;
    while (*p != 0 && *p != u')') ++p;
    if (*p == u')') ++p;
  } else if (q == u')') {
    // Token.Name still holds "url" from ReadIdentifier.
    Token.Name.clear();
    ++p;
  } else {
    const Char* start = p;
    while (*p != 0 && *p != u')') ++p;
    const Char* end = p;
    while (end > start && end[-1] < 0x21) --end;
    Token.Name = Text(start, end);
    if (*p == u')') ++p;
  }
  Token.CType = ctURI;
}

// The string ends at the quote that opened it, at a CR or at the end of the text; the other kind
// of quote is ordinary content. The text is gathered in runs as in ReadIdentifier.
void TCSSTokenizer::ReadString() {
  const Char*& p = FScanner->p;
  Char q = *p;
  ++p;
  const Char* start = p;
  const Char* run = p;
  String name;
  bool escaped = false;
  for (;;) {
    Char c = *p;
    if (c == 0 || c == q || c == u'\r') break;
    if (c != u'\\') {
      ++p;
      continue;
    }
    escaped = true;
    name.append(run, p);
    ++p;
    Char e = *p;
    if (e == 0) {
      run = p;
      break;
    }
    if (e == u' ' || e == u'"' || e == u'\\') {
      name.push_back(e);
      ++p;
    } else if (e == u'\r') {
      ++p;
      if (*p == u'\n') ++p;
    } else {
      ReadEscape(name);
    }
    run = p;
  }
  if (escaped) {
    name.append(run, p);
    Token.Name = std::move(name);
  } else {
    Token.Name = Text(start, p);
  }
  if (*p != 0) ++p;  // the closing quote or the CR
  Token.CType = ctString;
}

void TCSSTokenizer::ReadNumber() {
  const Char*& p = FScanner->p;
  const Char* start = p;
  Token.CType = ctNumber;
  // Without FReadNumbers the characters are merely skipped, and the value stays at the zero set by
  // NextToken.
  if (FReadNumbers) {
    double v = FScanner->ReadNumEx();
    // Numbers beyond the float range (and anything not finite) are stored as 0.
    Token.SetAsFloat(std::isfinite(v) && std::fabs(v) < 1e38 ? float(v) : 0.0f);
  } else {
    while (IsDigit(*p) || *p == u'+' || *p == u'-' || *p == u'.') ++p;
  }
  Char c = *p;
  // One character may stand before the "%", so "50 %" is a single percentage token with that text.
  // The test of c keeps p[1] from being read beyond the end.
  if (c == u'%' || (c != 0 && p[1] == u'%')) {
    Token.CType = ctPercentage;
    Token.MUnit = muPercent;
    p += (c == u'%') ? 1 : 2;
  } else if (IsAsciiLetter(c)) {
    Char n = rtl::AsciiLower(p[1]);
    Char third = (p[1] != 0) ? p[2] : Char(0);
    // Two-letter units that could run on into a longer word must end here: "3cm" is a length,
    // "3cm0" is not.
    bool thirdEnds = !IsAsciiAlnum(third);
    bool found = true;
    TMeasureUnit unit = muPX;
    switch (rtl::AsciiLower(c)) {
      case u'c': found = n == u'm' && thirdEnds; unit = muCM; break;
      case u'd': found = n == u'e' && third == u'g'; unit = muDeg; break;
      case u'e':
        if (n == u'm' && thirdEnds) unit = muEM;
        else if (n == u'x') unit = muEX;
        else found = false;
        break;
      case u'i': found = n == u'n' && thirdEnds; unit = muIN; break;
      case u'm':
        if (n == u'm') unit = muMM;
        else if (n == u's') unit = muMS;
        else found = false;
        break;
      case u'p':
        if (n == u'c') unit = muPC;
        else if (n == u't') unit = muPt;
        else if (n == u'x') unit = muPX;
        else found = false;
        break;
      case u'r': found = n == u'e' && third == u'm'; unit = muREM; break;
      case u's': unit = muS; break;
      case u'v': unit = (n == u'w') ? muVW : muVH; break;
      default: found = false; break;
    }
    if (found) {
      // The letters of the unit join the text: "10px" keeps the name "10px" beside the value 10
      // and muPX.
      Token.CType = ctDimension;
      Token.MUnit = unit;
      while (IsAsciiLetter(*p)) ++p;
    } else {
      // No unit matched, so the token becomes an identifier that also takes the hexadecimal digits
      // that follow: "33cc99" stays in one piece. The number is wiped because an identifier's
      // value field caches its colour, where 0 means not read yet.
      Token.SetAsFloat(0);
      while (IsHexDigit(*p)) ++p;
      Token.CType = ctIdent;
    }
  }
  Token.Name = Text(start, p);
}

void TCSSTokenizer::ReadComment() {
  const Char*& p = FScanner->p;
  p += 2;  // "/*"
  const Char* start = p;
  const Char* end = nullptr;
  for (;;) {
    while (*p != 0 && *p != u'*') ++p;
    if (*p == 0) break;
    ++p;  // the "*"
    if (*p == u'/') {
      end = p - 1;
      ++p;
      break;
    }
  }
  Token.CType = ctComment;
  // An unclosed comment takes the rest of the text.
  Token.Name = Text(start, end ? end : p);
}

}  // namespace qv
