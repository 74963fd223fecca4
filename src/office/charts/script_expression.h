// TScriptExpression, the small expression language of charts and reports: "=" fields of chart
// rows, row filters and sort orders. An expression is parsed once into a tree and evaluated as
// often as needed to an rtl::Variant.
//
// The language: numbers (123, 1.5, 2e3), strings in single or double quotes (a doubled quote
// stands for itself), true and false, variables (letters, digits, '_' and '.', or any text in
// square brackets: [unit-price]), the operators + - * / with unary + and -, the comparisons
// = == <> != < <= > >=, and, or, not (keywords in any letter case), parentheses and calls of
// registered functions by name: sum(a, b).
//
// Values: unassigned (a variable nothing answers for), Booleans, integers, doubles and texts.
// Texts that are wholly numbers count as numbers in arithmetic and comparisons, so the row
// attributes "2" and "3" multiply to 6; '+' joins texts that are not both numbers. Arithmetic or
// comparison with an unassigned value gives an unassigned value; "and", "or" and "not" read it as
// False. Division is in doubles.
//
// What it reaches: the variables set on it, the lookup event and the registered functions;
// nothing else (no files, no scripts, no network). Text longer than MaxScriptTokens tokens or
// nested deeper than MaxScriptDepth levels is refused as a syntax error is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace qv {

RTL_DECLARE_EXCEPTION(EScriptError, rtl::Exception)

inline constexpr int32_t MaxScriptDepth = 256;
inline constexpr int32_t MaxScriptTokens = 10000;

// Answers the value of a variable by name; false when it does not know the name (the variable
// is then unassigned).
using TScriptVariableEvent = std::function<bool(const String& Name, rtl::Variant& Value)>;
// A registered function: called with the evaluated arguments.
using TScriptFunction = std::function<rtl::Variant(std::span<const rtl::Variant> Args)>;

// The process-wide function table (names looked up ignoring ASCII case). Registration happens at
// start-up; evaluation only reads it. MaxArgs < 0 means any number from MinArgs on.
void RegisterScriptFunction(const String& Name, int32_t MinArgs, int32_t MaxArgs, TScriptFunction Function);
void UnregisterScriptFunction(const String& Name);

class TScriptExpression {
 public:
  TScriptExpression();
  // Parses Text at once (raises EScriptError on a syntax error).
  explicit TScriptExpression(const String& Text);
  ~TScriptExpression();
  TScriptExpression(const TScriptExpression&) = delete;
  TScriptExpression& operator=(const TScriptExpression&) = delete;

  // Replaces the parsed tree by that of Text; raises EScriptError with the position on a
  // syntax error, an unknown function or an argument count the function does not take.
  void Parse(const String& Text);
  // A variable set here is found before the lookup event is asked.
  void SetVar(const String& Name, const rtl::Variant& Value);
  TScriptVariableEvent OnGetVariable;
  // The value of the parsed expression (unassigned for an empty one).
  rtl::Variant Evaluate();

 private:
  struct TNode;
  struct TParser;
  rtl::Variant Eval(int32_t Node);
  std::vector<TNode> FNodes;
  int32_t FRoot = -1;
  std::unordered_map<String, rtl::Variant> FVars;
};

// The conversions and the comparison of script values.
// A double: numbers as they are, True 1, texts read leniently (FastStrToFloat), unassigned 0.
double ScriptToFloat(const rtl::Variant& V);
// An integer: the double truncated and kept within the 64-bit range (NaN gives 0).
int64_t ScriptToInt(const rtl::Variant& V);
// A text: VarToStr.
String ScriptToStr(const rtl::Variant& V);
// The value read as a condition: Booleans as they are, numbers unequal 0, texts "true" (any
// case) or numeric texts unequal 0; unassigned and everything else False.
bool ScriptToBool(const rtl::Variant& V);
// -1, 0 or 1: numbers (and numeric texts) by value, other texts by code unit, unassigned before
// everything else.
int32_t ScriptCompare(const rtl::Variant& A, const rtl::Variant& B);
// True when V is a number (integer, double, currency) or a Boolean.
bool ScriptIsNumber(const rtl::Variant& V);

}  // namespace qv
