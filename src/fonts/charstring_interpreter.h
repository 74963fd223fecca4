// The charstring interpreter: runs one glyph program of a TCFFFont, Type 2 (CFF) or decrypted
// Type 1, and draws its outline in font units into a path. Hints are read only as far as needed
// to skip them; operands are integers.
//
// A run is bounded: at most 1025 operands between two clears, subroutines nested at most ten
// deep, and an operation budget per glyph (nested subroutines can fan out exponentially). A run
// that breaks a bound ends with EHtFontException, as an unknown operator does.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/path.h"
#include "fonts/cff_font.h"

namespace qv {

struct TOTFGlyph;

struct TCharstringState {
  static constexpr int32_t MaxOperands = 1025;
  static constexpr int32_t MaxNesting = 10;
  static constexpr int64_t OperationBudget = 100000;

  THtCustomPath* Path = nullptr;  // receives the outline; owned by the caller
  int32_t Top = -1;               // index of the top operand, -1 when empty
  int32_t Operands[MaxOperands] = {};
  int32_t Count = 0;   // operands on the stack
  int32_t Bottom = 0;  // index of the oldest operand not yet consumed from the bottom
  TPointFArray Points = TPointFArray(3);  // scratch for one cubic segment
  bool IsType2 = true;
  const TCFFIndex* GlobalSubrs = nullptr;
  const TCFFIndex* LocalSubrs = nullptr;  // null: the global set stands in for it
  bool WidthPending = false;
  TOTFGlyph* Glyph = nullptr;  // receives AdvanceWidth and LeftSideBearing (may be null)
  int32_t HintCount = 0;
  const TCFFFont* Font = nullptr;

  // The pen. Type 1 glyphs start at the side bearing point that hsbw (or sbw) sets.
  TPointF Current;
  int32_t Depth = 0;  // subroutine nesting
  int64_t Operations = 0;
  // Type 1 flex: the points of the rmoveto operators between other subroutines 1 and 0.
  bool InFlex = false;
  TPointF FlexStart;
  TPointFArray FlexPoints;

  void PushOperand(int32_t V);
  // The oldest operand (0 when the stack is empty).
  int32_t ShiftOperand();
  // The top operand (0 when the stack is empty).
  int32_t PopOperand();
  void ClearOperands() {
    Top = -1;
    Bottom = 0;
    Count = 0;
  }
};

// Interprets Data from its start until the end of the data or an endchar at an operator
// position. Subroutines run through the same routine.
void RunCharstring(TCharstringState& State, const TBytes& Data);
void CallSubroutine(TCharstringState& State, const TCFFIndex& Subrs, int32_t Index);

}  // namespace qv
