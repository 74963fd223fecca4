// The small operator-precedence engine of calc() expressions. A measure holding a calc() value
// evaluates it at every resolution (TMeasure::DecodeCalc, defined with this engine): every
// operand is converted to CSS pixels through the measure's own style and percent base, the
// operators + - * / and parentheses are applied in the usual order, and the result is written
// back as a pixel value.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace qv {

// The operator stack holds "(", "+", "-", "*", "/" and "m" (a unary minus); the value stack
// holds CSS pixels.
using TCalcOperatorStack = std::vector<Char>;
using TCalcValueStack = std::vector<float>;

void PushCalcOperator(TCalcOperatorStack& Stack, Char Op);
void PushCalcValue(TCalcValueStack& Stack, float Value);
// Remove and return the top item; an empty stack raises rtl::Exception
// "Pop from empty val stack" / "Pop from empty op stack".
float PopCalcValue(TCalcValueStack& Stack);
Char PopCalcOperator(TCalcOperatorStack& Stack);
// Smaller binds tighter: "(" -1, "m" 0, "*" and "/" 1, ")" 3, every other character 2.
int32_t CalcPrecedence(Char Op);

}  // namespace qv
