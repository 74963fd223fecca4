#include "css/css_text_output.h"

#include <string>
#include <vector>

#include "css/css_values.h"

namespace qv {

namespace {

// :not() holds single compounds when the parser built it; a hand-built selector nesting deeper
// than this is written without its innermost negations.
constexpr int32_t kMaxNotDepth = 32;

void AppendHexEscape(String& Out, Char C) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  Out.push_back(u'\\');
  char16_t digits[4];
  int n = 0;
  uint32_t v = C;
  do {
    digits[n++] = kHex[v & 0xF];
    v >>= 4;
  } while (v != 0);
  while (n > 0) Out.push_back(digits[--n]);
  Out.push_back(u' ');  // ends the escape; the reader takes it away
}

// The characters the tokenizer keeps inside an identifier without an escape.
bool IsPlainIdentChar(Char C) {
  if (C > 0xFF) return true;
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') ||
         C == u'-' || C == u'_';
}

// An identifier (or the name part of a hash, function or selector) whose characters read back
// as written: every character an identifier cannot hold as it stands is escaped. Keep lists
// characters that stay as they are (the "%" and "." of keyframe selectors written as tags).
void AppendIdent(String& Out, StringView S, StringView Keep = {}) {
  for (Char c : S) {
    if (IsPlainIdentChar(c) || (c >= 0x21 && c < 0x7F && Keep.find(c) != StringView::npos))
      Out.push_back(c);
    else
      AppendHexEscape(Out, c);
  }
}

bool StartsWithNumber(StringView S) {
  auto digit = [](Char c) { return c >= u'0' && c <= u'9'; };
  if (S.empty()) return false;
  if (digit(S[0])) return true;
  return (S[0] == u'.' || S[0] == u'+' || S[0] == u'-') && S.size() > 1 &&
         (digit(S[1]) || S[1] == u'.');
}

void AppendURL(String& Out, StringView URL) {
  // The reader of url() knows no escapes, so the quote is chosen to fit the address.
  Char q = u'\'';
  if (URL.find(u'\'') != String::npos) {
    if (URL.find(u'"') == String::npos) {
      q = u'"';
    } else if (URL.find(u')') == String::npos && !URL.empty() && URL.front() > u' ' &&
               URL.back() > u' ') {
      q = 0;  // unquoted: read up to the ")"
    }
  }
  Out.append(u"url(");
  if (q) Out.push_back(q);
  Out.append(URL);
  if (q) Out.push_back(q);
  Out.push_back(u')');
}

// Attribute test text: "type=text", "href^=x", "disabled". The value is written bare when it is
// a plain identifier and quoted otherwise, so that "]", blanks and "<" read back unchanged.
void AppendAttrTest(String& Out, StringView Piece) {
  Out.push_back(u'[');
  size_t eq = Piece.find(u'=');
  if (eq == StringView::npos) {
    AppendIdent(Out, rtl::Trim(Piece));
  } else {
    String name = rtl::Trim(Piece.substr(0, eq));
    Char op = 0;
    if (!name.empty() && String(u"!$*^|~").find(name.back()) != String::npos) {
      op = name.back();
      name = rtl::TrimRight(StringView(name).substr(0, name.size() - 1));
    }
    AppendIdent(Out, name);
    if (op) Out.push_back(op);
    Out.push_back(u'=');
    String value = rtl::Trim(Piece.substr(eq + 1));
    bool plain = !value.empty();
    for (Char c : value) plain = plain && IsPlainIdentChar(c);
    if (plain)
      Out.append(value);
    else
      Out.append(CSSQuotedString(value));
  }
  Out.push_back(u']');
}

// The argument of :nth-child() and :nth-of-type() in the An+B form the parser reads.
String NthText(int32_t A, int32_t B) {
  if (A == 0) return rtl::ToString(std::to_string(B));
  std::string s;
  if (A == -1)
    s = "-";
  else if (A != 1)
    s = std::to_string(A);
  s += "n";
  if (B > 0) s += "+" + std::to_string(B);
  if (B < 0) s += std::to_string(B);
  return rtl::ToString(s);
}

String ChainText(const TCSSSelector* S, int32_t Depth);

String CompoundText(const TCSSSelector& C, int32_t Depth) {
  String s;
  if (C.Prev) {
    static const char16_t* const kCombinator[] = {u" ", u">", u"+", u"~"};
    s += kCombinator[C.Position <= spAllSiblings ? C.Position : spDescendant];
  }
  AppendIdent(s, C.Tag, u"*%.@");
  if (!C.Id.empty()) {
    s += u'#';
    AppendIdent(s, C.Id);
  }
  for (const TCSSClassRec& k : C.Classes) {
    s += u'.';
    AppendIdent(s, k.s);
  }
  if (!C.AttrText.empty()) {
    size_t start = 0;
    for (;;) {
      size_t end = C.AttrText.find(CSSAttrSeparator, start);
      AppendAttrTest(s, StringView(C.AttrText).substr(
                            start, end == String::npos ? String::npos : end - start));
      if (end == String::npos) break;
      start = end + 1;
    }
  }
  if (C.PseudoCount > 0) {
    for (int32_t pc = pcNone; pc <= pcUnknown; ++pc) {
      if (!C.PseudoClasses.Contains(TCSSPseudoClass(pc))) continue;
      s += u':';
      s += CSSPseudoClassNames.Name(pc).substr(2);
      if ((pc == pcNthChild || pc == pcNthOfType) && (C.NthA != 0 || C.NthB != 0))
        s += u"(" + NthText(C.NthA, C.NthB) + u")";
    }
  }
  if (Depth < kMaxNotDepth)
    for (const TCSSSelector* n : C.NotSelectors)
      if (n) s += u":not(" + ChainText(n, Depth + 1) + u")";
  return s;
}

String ChainText(const TCSSSelector* S, int32_t Depth) {
  std::vector<String> parts;
  for (const TCSSSelector* c = S; c; c = c->Prev) parts.push_back(CompoundText(*c, Depth));
  String text;
  for (size_t i = parts.size(); i-- > 0;) text += parts[i];
  return text;
}

// Folds the four sides Side[1..4] into Shorthand when they are all written with the same tokens
// and the same importance, and no Shorthand declaration is there already.
void Fold(TCSSSection& S, const char16_t* const (&Side)[4], const char16_t* Shorthand) {
  TCSSTokens top = S.ValuebyName(Side[0]);
  if (top.empty() || !S.ValuebyName(Shorthand).empty()) return;
  bool important = S.ItembyName(Side[0])->Important;
  for (int i = 1; i < 4; ++i) {
    PCSSValue v = S.ItembyName(Side[i]);
    // A side of another importance would change the cascade once folded.
    if (!v || !SameTokens(top, v->Tokens) || v->Important != important) return;
  }
  bool renamed = false;
  for (int32_t i = int32_t(S.Values.size()); i-- > 0;) {
    TCSSValue& v = S.Values[size_t(i)];
    const String name = v.NameToken.Name.str();
    if (rtl::SameText(name, Side[1]) || rtl::SameText(name, Side[2]) ||
        rtl::SameText(name, Side[3])) {
      S.DeleteValue(i);
    } else if (rtl::SameText(name, Side[0])) {
      // The declaration becomes one of the shorthand, so that its compiled form covers all
      // four sides, as the removed declarations did.
      v.NameToken.Name = Shorthand;
      CompileValue(v, &S);
      renamed = true;
    }
  }
  if (renamed) S.Compile();
}

}  // namespace

String CSSQuotedString(StringView S) {
  String r;
  r.reserve(S.size() + 2);
  r.push_back(u'"');
  for (Char c : S) {
    if (c == u'"' || c == u'\\') {
      r.push_back(u'\\');
      r.push_back(c);
    } else if (c == u'<' || c < 0x20 || c == 0x7F) {
      // "<" escaped so that no "</style>" can end a style element; line ends and other
      // control characters cannot stand in a string as they are.
      AppendHexEscape(r, c);
    } else {
      r.push_back(c);
    }
  }
  r.push_back(u'"');
  return r;
}

String SelectorText(const TCSSSelector* S) { return ChainText(S, 0); }

String CSSTokensText(const TCSSTokens& Tokens) {
  String s;
  for (size_t n = 0; n < Tokens.size(); ++n) {
    const TCSSToken& t = Tokens[n];
    switch (t.CType) {
      case ctBlockStart:
      case ctBlockEnd:
      case ctColon:
      case ctSemicolon:
      case ctComma:
      case ctOpenPar:
      case ctClosePar:
      case ctOpenBr:
      case ctCloseBr:
        s += t.Name;
        break;
      case ctHash:
        s += u" #";
        AppendIdent(s, t.Name);
        break;
      case ctURI:
        if (n > 0) s += u' ';
        AppendURL(s, t.Name);
        break;
      case ctSpace:
        s += u' ';
        break;
      case ctString:
        if (n > 0) s += u' ';
        s += CSSQuotedString(t.Name);
        break;
      case ctIdent:
        if (n > 0) s += u' ';
        // A number followed by letters that are no unit ("1.5foo", "0f0") is read as one
        // identifier; its number part stays as written.
        AppendIdent(s, t.Name, StartsWithNumber(t.Name) ? u".+" : u"");
        break;
      case ctFunction:
        if (n > 0) s += u' ';
        AppendIdent(s, t.Name);
        break;
      case ctAtKeyword:
        if (n > 0) s += u' ';
        s += u'@';
        AppendIdent(s, StringView(t.Name).substr(t.Name.empty() ? 0 : 1));
        break;
      default:  // numbers, dimensions, percentages, delimiters, slashes
        if (n > 0) s += u' ';
        s += t.Name;
    }
  }
  return s;
}

String CSSValueToString(const TCSSValue& V) {
  String s = V.NameToken.Name + u":" + CSSTokensText(V.Tokens);
  if (V.Important) return s + u"!important;";
  return rtl::TrimRight(s) + u";";
}

String TCSSSection::AsString() const {
  String s;
  for (int32_t i = 0; i < Selectors.Count(); ++i) {
    if (i > 0) s += u", ";
    s += SelectorText(Selectors[i]);
  }
  s += u"\n{";
  for (const TCSSValue& v : Values) s += u"  " + CSSValueToString(v) + u"\n";
  s += u"}";
  return s;
}

String TCSSSection::AsInlineString() const {
  String s;
  for (const TCSSValue& v : Values) s += CSSValueToString(v);
  return rtl::Trim(s);
}

void TCSSSection::Minify() {
  static const char16_t* const kBorder[4] = {u"border-top", u"border-right", u"border-bottom",
                                             u"border-left"};
  static const char16_t* const kPadding[4] = {u"padding-top", u"padding-right",
                                              u"padding-bottom", u"padding-left"};
  Fold(*this, kBorder, u"border");
  Fold(*this, kPadding, u"padding");
}

bool SameTokens(const TCSSTokens& A, const TCSSTokens& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i].Name != B[i].Name) return false;
  return true;
}

}  // namespace qv
