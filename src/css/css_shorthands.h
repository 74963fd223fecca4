// Shorthand expansion: turns the declarations of a rule as written (Values) into the list the
// cascade reads (CompiledValues). Every shorthand is replaced by compiled longhands, declarations
// with a vendor prefix or of a property the registry does not know are left out, and every other
// declaration is carried over as it was declared.
//
// The split works on the single tokens of a declared value (white space and comments are not
// among them). Longhands made here carry only their name in the name token (kind ctUnknown,
// positions 0), the importance of the shorthand, copies of its tokens, and no owning rule.
#pragma once

#include "css/css_rules.h"

namespace qv {

// Rebuilds Section.CompiledValues from Section.Values, from nothing: this is the whole work of
// TCSSSection::Compile. Never fails; a longhand whose compile step rejects its value (a colour
// that is no colour, a keyword outside its enumeration) is left out, the others remain.
void ExpandShorthands(TCSSSection& Section);
// The same, splitting shorthands that hold var() as they stand: for values whose references
// have been replaced, or that no style can replace.
void ExpandShorthandsWithReferences(TCSSSection& Section);

// The tokens First to Last (inclusive) that side Side (0 top, 1 right, 2 bottom, 3 left) of a
// four-side value takes by the one-to-four-value rule, a function with its arguments counting as
// one value; false for an empty value or a side outside 0 to 3.
bool CSSSideRun(const TCSSTokens& Tokens, int32_t Side, int32_t& First, int32_t& Last);

// The index of the ")" that closes the function token at FuncIndex (nested parentheses
// counted); FuncIndex itself when no "(" follows it, the last index when the value ends first.
int32_t CSSFunctionEnd(const TCSSTokens& Tokens, int32_t FuncIndex);

// True for a shorthand value with a var() reference whose parts can only be told apart once the
// references are replaced (every shorthand but the four-side ones, whose sides keep the whole
// value): the expansion keeps such a value whole, and the style expands it after replacing.
bool CSSExpandsAfterReferences(const TCSSValue& V);

}  // namespace qv
