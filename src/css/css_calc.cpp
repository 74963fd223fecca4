#include "css/css_calc.h"

#include "css/css_length.h"
#include "rtl/exceptions.h"

namespace qv {

void PushCalcOperator(TCalcOperatorStack& Stack, Char Op) { Stack.push_back(Op); }

void PushCalcValue(TCalcValueStack& Stack, float Value) { Stack.push_back(Value); }

float PopCalcValue(TCalcValueStack& Stack) {
  if (Stack.empty()) throw rtl::Exception(u"Pop from empty val stack");
  float v = Stack.back();
  Stack.pop_back();
  return v;
}

Char PopCalcOperator(TCalcOperatorStack& Stack) {
  if (Stack.empty()) throw rtl::Exception(u"Pop from empty op stack");
  Char c = Stack.back();
  Stack.pop_back();
  return c;
}

int32_t CalcPrecedence(Char Op) {
  switch (Op) {
    case u'(': return -1;
    case u'm': return 0;
    case u'*':
    case u'/': return 1;
    case u')': return 3;
    default: return 2;
  }
}

namespace {

bool IsCalcOperator(StringView s) {
  if (s.size() != 1) return false;
  switch (s[0]) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'(':
    case u')': return true;
    default: return false;
  }
}

// Applies one popped operator to the value stack. Operators without enough operands are dropped;
// a division by exactly 0 leaves the dividend.
void ApplyCalcOperator(Char op, TCalcValueStack& values) {
  switch (op) {
    case u'+':
    case u'-':
    case u'*':
    case u'/': {
      if (values.size() < 2) return;
      float b = PopCalcValue(values);
      float& a = values.back();
      if (op == u'+') a = a + b;
      else if (op == u'-') a = a - b;
      else if (op == u'*') a = a * b;
      else if (b != 0) a = a / b;
      break;
    }
    case u'm':
      if (!values.empty()) values.back() = -values.back();
      break;
    default:
      break;
  }
}

}  // namespace

void TMeasure::DecodeCalc() {
  PCSSTokens tokens = Calc;
  if (!tokens) return;
  // Operands are resolved into this measure; without its expression for the time of the
  // evaluation, that resolution cannot start a new one.
  Calc = nullptr;
  TCalcOperatorStack ops;
  TCalcValueStack values;
  bool expectOperand = true;
  TCSSTokenSequence ts;
  for (size_t i = 2; i < tokens->size(); ++i) {
    const TCSSToken& tok = (*tokens)[i];
    if (tok.CType == ctOpenBr) {
      PushCalcOperator(ops, u'(');
      continue;
    }
    // A nested calc( is a parenthesised group: its "(" follows as an operator token. Decoding
    // it as an operand would point this measure at the same expression again.
    if (tok.CType == ctFunction && rtl::SameText(tok.Name, u"calc")) continue;
    if (IsCalcOperator(tok.Name)) {
      Char c = tok.Name[0];
      while (!ops.empty()) {
        Char t = ops.back();
        if (CalcPrecedence(c) < CalcPrecedence(t)) break;
        if (c != u')' && t == u'(') break;
        PopCalcOperator(ops);
        if (t == u'(') break;  // the group is closed
        ApplyCalcOperator(t, values);
      }
      if (c == u')') {
        expectOperand = false;
      } else {
        PushCalcOperator(ops, (c == u'-' && expectOperand) ? Char(u'm') : c);
        expectOperand = true;
      }
      continue;
    }
    expectOperand = false;
    ts.Init(tokens);
    ts.Next(int32_t(i));
    Decode(ts);
    PushCalcValue(values, Px());
  }
  FValue = values.empty() ? 0 : values.back();
  FMUnit = muPX;
  Calc = tokens;
  Flags.Include(mfNotAuto);
}

}  // namespace qv
