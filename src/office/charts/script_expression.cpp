/*
 * Turns an expression text into a value in three passes: the text is cut into tokens, a
 * recursive-descent parser builds a flat list of nodes linked by index, and evaluation walks that
 * list from the root. Precedence from loosest to tightest is or, and, not, comparison, + and -, *
 * and /, sign, operand, with one parser method for each level. Functions come from one table
 * shared by all expressions and are looked up while parsing, so they must be registered first;
 * variables are looked up during evaluation. Syntax errors are thrown as EScriptError with a
 * 1-based position.
 */
#include "office/charts/script_expression.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/number_routines.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// A negative MaxArgs means no upper limit; the parser checks both bounds, so a function is called
// with a count it accepts.
struct TFunctionEntry {
  int32_t MinArgs = 0, MaxArgs = 0;
  TScriptFunction Function;
};

std::unordered_map<String, TFunctionEntry>& Functions() {
  static std::unordered_map<String, TFunctionEntry> table;
  return table;
}

// Names are folded to lower case in ASCII here and on registration, so "Sum" and "SUM" find the
// same entry. The pointer survives later registrations, because an unordered_map does not move its
// elements, and ends when that name is unregistered.
const TFunctionEntry* FindFunction(const String& Name) {
  auto& t = Functions();
  auto it = t.find(rtl::AsciiLowerCase(Name));
  return it == t.end() ? nullptr : &it->second;
}

// Every character from 0x80 up counts as a letter, so names in other scripts need no brackets.
bool IsIdentStart(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80; }
// The dot belongs to a name, so "row.total" is one identifier and there is no member operator.
bool IsIdentChar(Char c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'.'; }
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }

// A text read as a number when it is wholly one ("." or "," as decimal separator).
bool TextNumber(const String& S, double& V) {
  StringView s = S;
  size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  // Empty or blank text is no number, rather than zero.
  if (b == e) return false;
  String t(s.substr(b, e - b));
  // A comma is a decimal separator here, never a thousands separator: " 2,5 " reads as 2.5.
  for (Char& c : t)
    if (c == u',') c = u'.';
  return rtl::TryStrToFloat(t, V);
}

// The numeric reading of a value, when it has one.
bool NumberOf(const rtl::Variant& V, double& D) {
  if (auto* i = std::get_if<int64_t>(&V)) {
    D = double(*i);
    return true;
  }
  if (auto* d = std::get_if<double>(&V)) {
    D = *d;
    return true;
  }
  if (auto* b = std::get_if<bool>(&V)) {
    D = *b ? 1 : 0;
    return true;
  }
  if (auto* c = std::get_if<rtl::Currency>(&V)) {
    D = c->ToDouble();
    return true;
  }
  if (auto* s = std::get_if<String>(&V)) return TextNumber(*s, D);
  return false;
}

// Strings are left out even when they hold whole digits, so arithmetic on '2' and '3' runs in
// doubles. Booleans count as 1 and 0.
bool IntegerOf(const rtl::Variant& V, int64_t& I) {
  if (auto* i = std::get_if<int64_t>(&V)) {
    I = *i;
    return true;
  }
  if (auto* b = std::get_if<bool>(&V)) {
    I = *b ? 1 : 0;
    return true;
  }
  return false;
}

enum TTokenKind : uint8_t { tkEnd, tkNumber, tkString, tkIdent, tkOp, tkLParen, tkRParen, tkComma };

struct TToken {
  TTokenKind Kind = tkEnd;
  String Text;  // identifier, string value or operator
  // The finished value of a number or string token, which the parser copies into a literal node.
  // For a string, the quotes are gone and doubled quotes are already single.
  rtl::Variant Value;
  int32_t Pos = 0;  // 1-based position in the text
};

// Being noreturn, it can close a switch case or a branch that would otherwise have to return
// something.
[[noreturn]] void SyntaxError(const String& What, int32_t Pos) {
  throw EScriptError(u"Expression error: " + What + u" at position " + rtl::IntToStr(Pos));
}

// The list always ends with one tkEnd token, also for empty text; the parser relies on it to look
// at the current token without a bounds check.
std::vector<TToken> Tokenize(const String& S) {
  std::vector<TToken> out;
  size_t i = 0, n = S.size();
  while (true) {
    while (i < n && (S[i] == u' ' || S[i] == u'\t' || S[i] == u'\r' || S[i] == u'\n')) ++i;
    // Checked before each token is added, the end token included, so the list never holds more
    // than MaxScriptTokens.
    if (out.size() >= size_t(MaxScriptTokens)) SyntaxError(u"too many tokens", int32_t(i + 1));
    TToken t;
    t.Pos = int32_t(i + 1);
    if (i >= n) {
      out.push_back(std::move(t));
      return out;
    }
    Char c = S[i];
    // A leading dot starts a number only when a digit follows, so ".5" is accepted and a lone "."
    // is an unexpected character.
    if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(S[i + 1]))) {
      size_t b = i;
      bool isFloat = false;
      while (i < n && IsDigit(S[i])) ++i;
      if (i < n && S[i] == u'.') {
        isFloat = true;
        ++i;
        while (i < n && IsDigit(S[i])) ++i;
      }
      if (i < n && (S[i] == u'e' || S[i] == u'E')) {
        size_t k = i + 1;
        if (k < n && (S[k] == u'+' || S[k] == u'-')) ++k;
        // The exponent is taken only if it has a digit. In "2e+" the number ends at 2, and "e" and
        // "+" are read as tokens of their own.
        if (k < n && IsDigit(S[k])) {
          isFloat = true;
          i = k;
          while (i < n && IsDigit(S[i])) ++i;
        }
      }
      StringView num = StringView(S).substr(b, i - b);
      t.Kind = tkNumber;
      int64_t iv;
      double dv;
      // Whole numbers stay int64 while they fit; longer digit runs, such as 9223372036854775808,
      // fall through to a double.
      if (!isFloat && rtl::TryStrToInt64(num, iv)) t.Value = iv;
      else if (rtl::TryStrToFloat(num, dv)) t.Value = dv;
      else t.Value = std::numeric_limits<double>::infinity();  // digits beyond any double
      out.push_back(std::move(t));
      continue;
    }
    if (c == u'\'' || c == u'"') {
      Char q = c;
      ++i;
      String v;
      while (true) {
        if (i >= n) SyntaxError(u"unterminated string", t.Pos);
        if (S[i] == q) {
          // A doubled quote stands for one quote inside the string: 'it''s' gives it's. The other
          // quote character needs no doubling.
          if (i + 1 < n && S[i + 1] == q) {
            v.push_back(q);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        v.push_back(S[i++]);
      }
      t.Kind = tkString;
      t.Value = std::move(v);
      out.push_back(std::move(t));
      continue;
    }
    // Brackets allow names with spaces or operator characters, as in [unit price]. The name runs
    // to the first "]", which therefore cannot be part of it.
    if (c == u'[') {
      size_t e = S.find(u']', i + 1);
      if (e == String::npos) SyntaxError(u"unterminated name", t.Pos);
      t.Kind = tkIdent;
      t.Text = S.substr(i + 1, e - i - 1);
      i = e + 1;
      out.push_back(std::move(t));
      continue;
    }
    if (IsIdentStart(c)) {
      size_t b = i;
      while (i < n && IsIdentChar(S[i])) ++i;
      t.Kind = tkIdent;
      t.Text = S.substr(b, i - b);
      out.push_back(std::move(t));
      continue;
    }
    switch (c) {
      case u'(': t.Kind = tkLParen; ++i; break;
      case u')': t.Kind = tkRParen; ++i; break;
      case u',': t.Kind = tkComma; ++i; break;
      case u'+': case u'-': case u'*': case u'/':
        t.Kind = tkOp;
        t.Text = String(1, c);
        ++i;
        break;
      case u'=': case u'<': case u'>': case u'!': {
        t.Kind = tkOp;
        t.Text = String(1, c);
        ++i;
        // Joins the second character of ==, <=, >=, != and <>. A "!" left alone is rejected, since
        // negation is written "not".
        if (i < n && (S[i] == u'=' || (c == u'<' && S[i] == u'>'))) t.Text.push_back(S[i++]);
        if (t.Text == u"!") SyntaxError(u"unexpected '!'", t.Pos);
        break;
      }
      default:
        SyntaxError(u"unexpected character", t.Pos);
    }
    out.push_back(std::move(t));
  }
}

bool KeywordIs(const TToken& T, const char16_t* Word) {
  return T.Kind == tkIdent && rtl::AsciiLowerCase(T.Text) == Word;
}

}  // namespace

// Registering a name again replaces its entry in place, so expressions already parsed call the new
// function, though their argument counts were checked against the old limits.
void RegisterScriptFunction(const String& Name, int32_t MinArgs, int32_t MaxArgs, TScriptFunction Function) {
  Functions()[rtl::AsciiLowerCase(Name)] = TFunctionEntry{MinArgs, MaxArgs, std::move(Function)};
}

void UnregisterScriptFunction(const String& Name) { Functions().erase(rtl::AsciiLowerCase(Name)); }

// ---------------------------------------------------------------------------------------

enum TNodeKind : uint8_t { nkLiteral, nkVariable, nkNegate, nkNot, nkBinary, nkAnd, nkOr, nkCall };
// The arithmetic operators must stay before the comparisons: Eval tells the two groups apart by Op
// <= boDiv.
enum TBinaryOp : uint8_t { boAdd, boSub, boMul, boDiv, boEq, boNe, boLt, boLe, boGt, boGe };

// Children are held as indexes into the node list, not pointers, because the list reallocates as
// it grows; -1 means no child.
struct TScriptExpression::TNode {
  TNodeKind Kind = nkLiteral;
  TBinaryOp Op = boAdd;
  int32_t A = -1, B = -1;
  int32_t Height = 1;    // levels of the subtree, which bound the evaluation's recursion
  rtl::Variant Value;    // literal
  String Name;           // variable or function
  std::vector<int32_t> Args;
  const TFunctionEntry* Function = nullptr;
};

// Each parse method starts at the current token, leaves P just after what it consumed and returns
// the index of its node. P moves only past a token already seen not to be tkEnd, so it cannot run
// off the list.
struct TScriptExpression::TParser {
  std::vector<TToken> Tokens;
  size_t P = 0;
  std::vector<TNode>& Nodes;
  // Counts the nesting open at the moment, which bounds the parser's own recursion. Height is
  // needed as well, because long operator chains are parsed in a loop and deepen the tree without
  // raising Depth.
  int32_t Depth = 0;

  const TToken& Cur() const { return Tokens[P]; }
  bool IsOp(const char16_t* Op) const { return Cur().Kind == tkOp && Cur().Text == Op; }

  // Children must be added before their parent, as the height comes from theirs. For "1 + 2 + 3"
  // the literals have height 1, the first sum 2 and the second 3, while Depth stays 0.
  int32_t Add(TNode&& N) {
    int32_t h = 0;
    for (int32_t c : {N.A, N.B})
      if (c >= 0) h = std::max(h, Nodes[size_t(c)].Height);
    for (int32_t c : N.Args) h = std::max(h, Nodes[size_t(c)].Height);
    N.Height = h + 1;
    if (N.Height > MaxScriptDepth) SyntaxError(u"nesting too deep", Cur().Pos);
    Nodes.push_back(std::move(N));
    return int32_t(Nodes.size() - 1);
  }
  void Enter() {
    if (++Depth > MaxScriptDepth) SyntaxError(u"nesting too deep", Cur().Pos);
  }
  int32_t Binary(TNodeKind K, TBinaryOp Op, int32_t A, int32_t B) {
    TNode n;
    n.Kind = K;
    n.Op = Op;
    n.A = A;
    n.B = B;
    return Add(std::move(n));
  }

  int32_t ParseOr() {
    int32_t l = ParseAnd();
    while (KeywordIs(Cur(), u"or")) {
      ++P;
      l = Binary(nkOr, boAdd, l, ParseAnd());
    }
    return l;
  }
  int32_t ParseAnd() {
    int32_t l = ParseNot();
    while (KeywordIs(Cur(), u"and")) {
      ++P;
      l = Binary(nkAnd, boAdd, l, ParseNot());
    }
    return l;
  }
  // "not" binds looser than comparison, so "not a = b" means not (a = b).
  int32_t ParseNot() {
    if (KeywordIs(Cur(), u"not")) {
      Enter();
      ++P;
      int32_t a = ParseNot();
      --Depth;
      return Binary(nkNot, boAdd, a, -1);
    }
    return ParseComparison();
  }
  int32_t ParseComparison() {
    int32_t l = ParseAdditive();
    // Comparisons chain to the left on the boolean result: "3 > 2 > 1" becomes true > 1, that is 1
    // > 1, which is false.
    while (Cur().Kind == tkOp) {
      const String& o = Cur().Text;
      TBinaryOp op;
      if (o == u"=" || o == u"==") op = boEq;
      else if (o == u"<>" || o == u"!=") op = boNe;
      else if (o == u"<") op = boLt;
      else if (o == u"<=") op = boLe;
      else if (o == u">") op = boGt;
      else if (o == u">=") op = boGe;
      else break;
      ++P;
      l = Binary(nkBinary, op, l, ParseAdditive());
    }
    return l;
  }
  // One level of left-associative operators: First and Second with their operations, operands
  // parsed by Operand.
  int32_t LeftAssociative(int32_t (TParser::*Operand)(), const char16_t* First, TBinaryOp FirstOp,
                          const char16_t* Second, TBinaryOp SecondOp) {
    int32_t l = (this->*Operand)();
    while (IsOp(First) || IsOp(Second)) {
      TBinaryOp op = Cur().Text == First ? FirstOp : SecondOp;
      ++P;
      // The tree built so far becomes the left operand, so "8 - 3 - 2" is (8 - 3) - 2, giving 3.
      l = Binary(nkBinary, op, l, (this->*Operand)());
    }
    return l;
  }
  int32_t ParseAdditive() { return LeftAssociative(&TParser::ParseTerm, u"+", boAdd, u"-", boSub); }
  int32_t ParseTerm() { return LeftAssociative(&TParser::ParseUnary, u"*", boMul, u"/", boDiv); }
  int32_t ParseUnary() {
    if (IsOp(u"-") || IsOp(u"+")) {
      bool neg = Cur().Text == u"-";
      Enter();
      ++P;
      int32_t a = ParseUnary();
      --Depth;
      // A plus sign adds no node and converts nothing, so a string behind it stays a string. It
      // still passes through Enter, since a run of signs recurses.
      return neg ? Binary(nkNegate, boAdd, a, -1) : a;
    }
    return ParsePrimary();
  }
  int32_t ParsePrimary() {
    const TToken& t = Cur();
    switch (t.Kind) {
      case tkNumber:
      case tkString: {
        TNode n;
        n.Kind = nkLiteral;
        n.Value = t.Value;
        ++P;
        return Add(std::move(n));
      }
      // Parentheses only steer the parsing: they count towards Depth but leave no node behind.
      case tkLParen: {
        Enter();
        ++P;
        int32_t e = ParseOr();
        if (Cur().Kind != tkRParen) SyntaxError(u"')' expected", Cur().Pos);
        ++P;
        --Depth;
        return e;
      }
      case tkIdent: {
        if (KeywordIs(t, u"true") || KeywordIs(t, u"false")) {
          TNode n;
          n.Kind = nkLiteral;
          n.Value = KeywordIs(t, u"true");
          ++P;
          return Add(std::move(n));
        }
        if (KeywordIs(t, u"and") || KeywordIs(t, u"or") || KeywordIs(t, u"not"))
          SyntaxError(u"operand expected", t.Pos);
        TNode n;
        n.Name = t.Text;
        // Kept because the current token moves on: errors about the call then point at the
        // function's name, not at the end of its arguments.
        int32_t pos = t.Pos;
        ++P;
        if (Cur().Kind != tkLParen) {
          n.Kind = nkVariable;
          return Add(std::move(n));
        }
        n.Kind = nkCall;
        n.Function = FindFunction(n.Name);
        if (!n.Function) SyntaxError(u"unknown function " + n.Name, pos);
        Enter();
        ++P;
        // An empty list is allowed, but a comma must be followed by an argument: "f(1,)" fails
        // with "operand expected".
        if (Cur().Kind != tkRParen) {
          while (true) {
            n.Args.push_back(ParseOr());
            if (Cur().Kind == tkComma) {
              ++P;
              continue;
            }
            break;
          }
        }
        if (Cur().Kind != tkRParen) SyntaxError(u"')' expected", Cur().Pos);
        ++P;
        --Depth;
        int32_t argc = int32_t(n.Args.size());
        if (argc < n.Function->MinArgs || (n.Function->MaxArgs >= 0 && argc > n.Function->MaxArgs))
          SyntaxError(u"wrong number of arguments for " + n.Name, pos);
        return Add(std::move(n));
      }
      case tkEnd:
        SyntaxError(u"unexpected end", t.Pos);
      default:
        SyntaxError(u"operand expected", t.Pos);
    }
  }
};

// The constructors and destructor are defined here because the node list needs TNode complete, and
// it is declared in full only in this source.
TScriptExpression::TScriptExpression() = default;
TScriptExpression::TScriptExpression(const String& Text) { Parse(Text); }
TScriptExpression::~TScriptExpression() = default;

// Nodes are built in a local list and moved in only after the whole text has parsed, so a throw
// leaves the previous expression usable. Blank text gives no root, and variables already set are
// kept.
void TScriptExpression::Parse(const String& Text) {
  std::vector<TNode> nodes;
  TParser p{Tokenize(Text), 0, nodes};
  int32_t root = -1;
  if (p.Cur().Kind != tkEnd) {
    root = p.ParseOr();
    if (p.Cur().Kind != tkEnd) SyntaxError(u"operator expected", p.Cur().Pos);
  }
  FNodes = std::move(nodes);
  FRoot = root;
}

void TScriptExpression::SetVar(const String& Name, const rtl::Variant& Value) { FVars[Name] = Value; }

rtl::Variant TScriptExpression::Evaluate() { return FRoot < 0 ? rtl::Variant() : Eval(FRoot); }

namespace {

// Null on either side gives an empty result. Otherwise whole numbers are tried in int64 and
// everything else is computed in doubles.
rtl::Variant Arithmetic(TBinaryOp Op, const rtl::Variant& A, const rtl::Variant& B) {
  if (rtl::VarIsNull(A) || rtl::VarIsNull(B)) return rtl::Variant();
  double da, db;
  bool na = NumberOf(A, da), nb = NumberOf(B, db);
  // Plus joins text only when at least one side is a string and not both sides read as numbers:
  // '2' + '3' is 5, but '2' + 'x' is "2x".
  if (Op == boAdd && (!na || !nb) &&
      (std::holds_alternative<String>(A) || std::holds_alternative<String>(B)))
    return rtl::VarToStr(A) + rtl::VarToStr(B);
  if (!na) da = ScriptToFloat(A);
  if (!nb) db = ScriptToFloat(B);
  int64_t ia, ib, r;
  // Division is kept out so that 7 / 2 gives 3.5, and 6 / 2 is a double too. A result that
  // overflows int64 falls through to the double calculation instead of wrapping.
  if (Op != boDiv && IntegerOf(A, ia) && IntegerOf(B, ib)) {
    bool overflow = Op == boAdd ? __builtin_add_overflow(ia, ib, &r)
                    : Op == boSub ? __builtin_sub_overflow(ia, ib, &r)
                                  : __builtin_mul_overflow(ia, ib, &r);
    if (!overflow) return r;
  }
  switch (Op) {
    case boAdd: return da + db;
    case boSub: return da - db;
    case boMul: return da * db;
    default: return da / db;
  }
}

}  // namespace

// The recursion is as deep as the root's Height at most, which Add has limited to MaxScriptDepth.
rtl::Variant TScriptExpression::Eval(int32_t Index) {
  // This refers into FNodes for the whole call, so a function or the variable event must not parse
  // this same object again while it is being evaluated.
  const TNode& n = FNodes[size_t(Index)];
  switch (n.Kind) {
    case nkLiteral:
      return n.Value;
    case nkVariable: {
      auto it = FVars.find(n.Name);
      // Values given by SetVar win over the event, and a name known to neither gives an empty
      // value, not an error.
      if (it != FVars.end()) return it->second;
      rtl::Variant v;
      if (OnGetVariable && OnGetVariable(n.Name, v)) return v;
      return rtl::Variant();
    }
    case nkNegate: {
      rtl::Variant a = Eval(n.A);
      if (rtl::VarIsNull(a)) return a;
      int64_t i;
      // The lowest int64 has no positive counterpart, so it is negated as a double.
      if (IntegerOf(a, i) && i != std::numeric_limits<int64_t>::min()) return -i;
      return -ScriptToFloat(a);
    }
    case nkNot:
      return !ScriptToBool(Eval(n.A));
    // The right side is evaluated only if the left is true, so its functions and variable events
    // may not run. The result is a boolean, not one of the operands. "or" works likewise when the
    // left is false.
    case nkAnd:
      return ScriptToBool(Eval(n.A)) && ScriptToBool(Eval(n.B));
    case nkOr:
      return ScriptToBool(Eval(n.A)) || ScriptToBool(Eval(n.B));
    case nkCall: {
      std::vector<rtl::Variant> args;
      args.reserve(n.Args.size());
      // All arguments are evaluated, left to right, before the call; a function cannot skip one.
      for (int32_t a : n.Args) args.push_back(Eval(a));
      return n.Function->Function(std::span<const rtl::Variant>(args));
    }
    case nkBinary: {
      rtl::Variant a = Eval(n.A), b = Eval(n.B);
      if (n.Op <= boDiv) return Arithmetic(n.Op, a, b);
      // Checked before ScriptCompare, which would order nulls: within an expression even null =
      // null gives an empty result, which counts as false in a condition.
      if (rtl::VarIsNull(a) || rtl::VarIsNull(b)) return rtl::Variant();
      int32_t c = ScriptCompare(a, b);
      switch (n.Op) {
        case boEq: return c == 0;
        case boNe: return c != 0;
        case boLt: return c < 0;
        case boLe: return c <= 0;
        case boGt: return c > 0;
        default: return c >= 0;
      }
    }
  }
  return rtl::Variant();
}

// ---------------------------------------------------------------------------------------

bool ScriptIsNumber(const rtl::Variant& V) {
  return std::holds_alternative<int64_t>(V) || std::holds_alternative<double>(V) ||
         std::holds_alternative<rtl::Currency>(V) || std::holds_alternative<bool>(V);
}

// Unlike NumberOf, this gives a number for every value: strings go through FastStrToFloat, and
// what has no numeric reading becomes 0.
double ScriptToFloat(const rtl::Variant& V) {
  if (auto* s = std::get_if<String>(&V)) return FastStrToFloat(*s);
  double d;
  return NumberOf(V, d) ? d : 0;
}

int64_t ScriptToInt(const rtl::Variant& V) {
  int64_t i;
  if (IntegerOf(V, i)) return i;
  double d = ScriptToFloat(V);
  if (std::isnan(d)) return 0;
  // Casting a double outside the int64 range is undefined, so such values, infinities included,
  // are clamped first. The constant rounds up to 2^63 as a double, hence >=. In range, the
  // fraction is dropped: -2.7 gives -2.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return int64_t(d);
}

String ScriptToStr(const rtl::Variant& V) { return rtl::VarToStr(V); }

// Text is true when it is "true" in any letter case or a number other than zero: "0,5" is true,
// while "0", "yes" and empty text are false.
bool ScriptToBool(const rtl::Variant& V) {
  if (auto* b = std::get_if<bool>(&V)) return *b;
  if (auto* s = std::get_if<String>(&V)) {
    String l = rtl::AsciiLowerCase(*s);
    if (l == u"true") return true;
    double d;
    return TextNumber(*s, d) && d != 0;
  }
  double d;
  return NumberOf(V, d) && d != 0;
}

// Returns -1, 0 or 1. Null sorts before everything else and equals null, which gives a caller that
// sorts a place for missing values.
int32_t ScriptCompare(const rtl::Variant& A, const rtl::Variant& B) {
  bool nullA = rtl::VarIsNull(A), nullB = rtl::VarIsNull(B);
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  double da, db;
  // Two strings that both read as numbers compare as numbers, so "10" comes after "9". If either
  // side does not, both are compared as text, case included.
  if (NumberOf(A, da) && NumberOf(B, db)) {
    if (da < db) return -1;
    if (da > db) return 1;
    // NaN sorts before every number, equal to itself.
    bool nanA = std::isnan(da), nanB = std::isnan(db);
    if (nanA != nanB) return nanA ? -1 : 1;
    return 0;
  }
  String sa = rtl::VarToStr(A), sb = rtl::VarToStr(B);
  int c = sa.compare(sb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace qv
