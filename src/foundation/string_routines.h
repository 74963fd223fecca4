// Small string routines every parser and writer uses: prefix and suffix tests, character
// search and replacement, tokenising, blank tests and keyword lookup by enumeration name.
// All comparisons are exact by UTF-16 code unit unless a routine says otherwise; positions
// are 1-based as the callers count them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "rtl/enums.h"
#include "rtl/list.h"
#include "rtl/strings.h"

namespace qv {

// True when S begins with Prefix; an empty Prefix gives False.
bool StrStartsWith(StringView S, StringView Prefix);
bool StrStartsWith(std::string_view S, std::string_view Prefix);
// True when S ends with Suffix; an empty Suffix gives True.
bool StrEndsWith(StringView S, StringView Suffix);
// 1-based position of the first Ch at or after StartIndex; 0 when absent or StartIndex is
// past the end.
int32_t CharPos(Char Ch, StringView S, int32_t StartIndex = 1);
// True when S equals one of Values.
bool MatchStr(StringView S, std::initializer_list<StringView> Values);
// Replaces every OldChar of S in place.
void ReplaceChar(String& S, Char OldChar, Char NewChar);
// Every non-overlapping occurrence of OldPattern, left to right, replaced by NewPattern.
String FastReplaceStr(const String& S, StringView OldPattern, StringView NewPattern);
// Takes the next token off the front of S. With SkipLeading the delimiters before the token
// and the one after it go too; without it the leading delimiters belong to the token and S
// keeps the delimiter that ended it.
String ExtractToken(String& S, StringView Delimiters, bool SkipLeading);
// S becomes Value when empty, else S + Delimiter + Value.
void AppendDelimited(String& S, StringView Value, StringView Delimiter);
// The words of S: the runs between blanks, tabs and line breaks, none empty.
std::vector<String> SplitWords(StringView S);
// True when S is empty or every character is below 33.
bool IsBlankString(StringView S);
// S for a one-line message: line breaks, tabs and other control characters (C0, DEL, C1, the
// Unicode line and paragraph separators) and lone surrogates are written as \n, \r, \t, \xHH or
// \uHHHH; a backslash stays as it is.
String PrintableForMessage(StringView S);
// True when P is null or holds only space, no-break space, tab, CR and LF up to its NUL.
bool IsBlankPChar(const Char* P);
// Frees the object attached to every item; the pointers stay in the list. The objects must
// derive from TObject.
void FreeStringsObjects(rtl::TStringList& Strings);
// Removes every '-' from S, puts Prefix in front and looks the name up among TypeInfo's
// names, ASCII case ignored. Value is the ordinal, or -1 (and False) when none matches.
// Names of 256 characters or more never match.
bool TryStrToEnum(StringView Prefix, StringView S, const rtl::TEnumNames& TypeInfo, int32_t& Value);

}  // namespace qv
