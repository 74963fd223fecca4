// JSON text read into THtXMLNode trees and written back, so that the lookups, path queries and
// writers of XML serve JSON as well. An object becomes an element (tag "object" or the member
// name that holds it), its scalar members become attributes and its object and array members
// child elements named after the member; an array becomes an element marked IsArray (tag "array"
// or the member name) whose items are children: "value" elements holding a scalar item's text,
// "object" and "array" elements for nested items. A scalar at the top level becomes the Value of
// a root without tag.
//
// The reader is forgiving in the ways documents need (unquoted member names and bare words as
// member values, strings in apostrophes) and strict everywhere else: bad text raises
// EHtJSONParserException, a malformed number the scanner's "Incorrect number" (EConvertError).
// Reading and writing are iterative; nesting deeper than MaxJSONNestingLevel is refused.
#pragma once

#include <cstdint>
#include <memory>

#include "markup/string_scanner.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {

class TFastString;
class THtXMLNode;

RTL_DECLARE_EXCEPTION(EHtJSONParserException, rtl::Exception)

inline constexpr const char16_t* SJSONEmpty = u"JSON is empty";
inline constexpr const char16_t* SJSONTokenExpected = u"Incorrect JSON, token expected.";
inline constexpr const char16_t* SJSONNotTerminated = u"JSON is not terminated properly";
inline constexpr const char16_t* SJSONTooDeep = u"JSON contains too many nested nodes";
inline constexpr const char16_t* SJSONNameValueAfterComma = u"Name/Value expected after comma";
inline constexpr const char16_t* SJSONNameExpected = u"Name expected";
inline constexpr const char16_t* SJSONValueExpected = u"Value expected";
inline constexpr const char16_t* SJSONUnterminatedString = u"Unterminated string";
inline constexpr const char16_t* SJSONUnescapedControl = u"Unescaped control symbol #";
inline constexpr const char16_t* SJSONIncorrectEscape = u"Incorrect unicode escape at line %d";

// Objects and arrays open at once; one more is refused with "JSON contains too many nested nodes".
inline constexpr int32_t MaxJSONNestingLevel = 1025;

// The token kinds. jtComma ... jtColon equal the character classes of JSONCharClass that
// select them.
enum THtJSONTokenType : uint8_t {
  jtUnknown,
  jtIdent,
  jtValue,
  jtSpace,
  jtString,
  jtComma,
  jtObjectStart,
  jtObjectEnd,
  jtArrayStart,
  jtArrayEnd,
  jtColon,
  jtNumber,
  jtComment
};

// Cuts JSON text into tokens.
class THtJSONTokenizer {
 public:
  // The scanner over the text, with RaiseException on (owned).
  TStringParserRef FParser;
  THtJSONTokenType TokenType = jtUnknown;
  // The token's text: the decoded string, the word, the number as written, a run of blanks.
  String Value;
  double NumValue = 0;
  // 0-based character offsets of the current token's start and of the character after it.
  int32_t StartPos = 0;
  int32_t EndPos = 0;
  // The end of the text has been reached.
  bool Eof = false;

  // Leading characters up to U+0020 are skipped.
  explicit THtJSONTokenizer(const String& JSON);
  THtJSONTokenizer(const THtJSONTokenizer&) = delete;
  THtJSONTokenizer& operator=(const THtJSONTokenizer&) = delete;

  // Reads one token; false at the end of the text (Eof set), or when a run of blanks reaches it.
  bool NextToken();
  // NextToken until a token that is not blank, or the end.
  bool NextNSToken();
  // At a quotation mark or apostrophe: the string up to the same character, escapes decoded.
  void ReadString();
  // The word at the cursor: letters, digits, '-', '_' and characters above U+00FF.
  void ReadIdent();
  // Two characters, then everything up to a CR (CR and a following LF are passed). Not used by
  // NextToken.
  void ReadComment();

 private:
  // At the character after a backslash: appends the escaped character to Value.
  void JSONEscapeChar();
  int32_t Offset() const;
};

// Reads member name/value pairs over the tokenizer.
class THtJSONParser {
 public:
  // The member name last read.
  String FName;
  // Null when the text is empty.
  std::unique_ptr<THtJSONTokenizer> FTokenizer;
  // Objects and arrays open in JSONToNode.
  int32_t FDepth = 0;

  explicit THtJSONParser(const String& JSON);

  // At a name token: reads the name, the colon and the value token. The result is jtIdent for a
  // word, keyword or string value, else the value's kind (jtObjectStart, jtArrayStart, jtNumber).
  THtJSONTokenType NextNameValue();
};

// Reads the value that starts at the parser's current token into Node (which must be empty).
// On return the current token is the last one of the value.
void JSONToNode(THtXMLNode* Node, THtJSONParser& Parser);

// A new tree built from JSON text (THtXMLNode::CreatefromJSON on a fresh node).
std::unique_ptr<THtXMLNode> CreateXMLNodeFromJSON(const String& JSON);

// The node and its subtree as JSON text (the JSON property of THtXMLNode). Appended to FS by
// WriteJSON. Scalars, attribute values and scalar array items alike, are written as strings.
void WriteJSON(TFastString& FS, const THtXMLNode* Node);
String NodeToJSON(const THtXMLNode* Node);

// S escaped for use inside a JSON string: backspace, tab, line feed, carriage return, the
// quotation mark and the backslash by their short escapes, every other control character and
// every lone surrogate as \u and four hexadecimal digits. S itself when nothing needs escaping.
String EscapeJSONString(const String& S);

}  // namespace qv
