// CSS text output: selectors, declarations and rules written back as CSS text, for saving and
// showing a style sheet, for rewriting a node's style attribute and for looking a rule up by its
// selector text. The text is built from the parsed structures, compact and regular: comments and
// the white space as written are gone, tags and classes are in lower case.
//
// What is written reads back with the same meaning: strings are quoted and escaped, names that
// hold characters an identifier cannot carry are escaped, pseudo-classes keep their arguments,
// and a "<" of a string or a name is escaped, so that it cannot close a style element
// ("</style>") early. Addresses in url() are written as they are: their reader knows no escapes.
#pragma once

#include "css/css_rules.h"
#include "rtl/strings.h"

namespace qv {

// The text of the selector whose rightmost compound is S: "div>p.x:Hover", "ul li a",
// "li:NthChild(2n+1)", "a:not(.b)". Pseudo-classes are written by their member names.
String SelectorText(const TCSSSelector* S);

// One declaration: name as written, ":", the value, then "!important;" or ";".
// "color:red;", "margin:0 auto;", "background: #fff url('a.png') no-repeat;".
String CSSValueToString(const TCSSValue& V);

// The value part of a declaration alone (as CSSValueToString writes it, without name,
// importance and ";"; a leading hash keeps its blank).
String CSSTokensText(const TCSSTokens& Tokens);

// A quoted CSS string whose content reads back as S: "\"" S "\"" with '"' and '\' escaped and
// '<' and control characters as hexadecimal escapes.
String CSSQuotedString(StringView S);

// The rule methods TCSSSection::AsString, AsInlineString and Minify are defined with this
// writer:
// - AsString: selector texts joined by ", ", LF, "{", each declaration as two blanks, its text
//   and LF, then "}" (the first declaration stands on the line of the "{");
// - AsInlineString: the declarations as one inline style text ("color:red;margin:0;");
// - Minify: folds four equal side declarations of border (border-top ... border-left) and then
//   of padding into the shorthand, before output. The folded declaration becomes a declaration
//   of the shorthand (recompiled), so styling keeps all four sides.

// True when both arrays hold the same number of tokens and the texts of the tokens at equal
// positions are equal, exact case.
bool SameTokens(const TCSSTokens& A, const TCSSTokens& B);

}  // namespace qv
