// Cuts HTML or XML text into tokens for the pull parser: text runs with their character
// references decoded, the punctuation of tags, names, quoted values, comments, CDATA sections,
// processing instructions, other "<!" constructs, and the raw content of script and style.
// Forgiving in HTML mode (a '<' that cannot start a tag is text), strict in XML mode (it raises).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/object.h"
#include "markup/node_kinds.h"
#include "markup/string_scanner.h"
#include "rtl/enums.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {

class THtObjectDictionary;  // foundation: string-keyed object dictionary

// One string as a dictionary entry: the HTML parser keeps one per distinct tag and attribute
// name, keyed by Value, so that a tree holds each name once.
class THtStringRec : public TObject {
 public:
  String Value;
  explicit THtStringRec(const String& AValue) : Value(AValue) {}
};


// Raised in XML mode for malformed markup (and by the parser).
class EHtmlParserException : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};
inline constexpr const char16_t* SInvalidTagName = u"Invalid tag name %s. Line %d position %d";

// Class codes of characters up to U+00FF (characters above have class 0).
// Tag row: 1 name characters (# % - . 0-9 : @ A-Z _ a-z), 2 TAB LF CR space, 3 quotes, 4 '<',
// 5 '>', 6 '/', 7 '='. Text row: 4 for '<'.
extern const std::array<uint8_t, 256> HtmlTagCharClass;
constexpr std::array<uint8_t, 256> MakeHtmlTagCharClass() {
  std::array<uint8_t, 256> t{};
  for (char16_t c : u"#%-.:@_")
    if (c) t[c] = 1;
  for (int c = u'0'; c <= u'9'; ++c) t[size_t(c)] = 1;
  for (int c = u'A'; c <= u'Z'; ++c) t[size_t(c)] = 1;
  for (int c = u'a'; c <= u'z'; ++c) t[size_t(c)] = 1;
  t[u'\t'] = t[u'\n'] = t[u'\r'] = t[u' '] = 2;
  t[u'"'] = t[u'\''] = 3;
  t[u'<'] = 4;
  t[u'>'] = 5;
  t[u'/'] = 6;
  t[u'='] = 7;
  return t;
}
extern const std::array<uint8_t, 256> HtmlTextCharClass;

// Appends the character of a decoded character reference to Out: U+0000 and lone surrogates
// become U+FFFD, values beyond U+10FFFF (or negative) two spaces, values above U+FFFF a pair.
void AppendReferencedChar(String& Out, int64_t CodePoint);

class THTMLTokenizer {
 public:
  // The scanner over the text (owned; shared only by reference count).
  TStringParserRef FParser;
  // The name of the start tag being read; cleared by a '/' token.
  String FTagName;
  // True between a '<' that opens a tag and the next '>'.
  bool FInTag = false;
  // When false, tag names are lower-cased.
  bool FCaseSensitive = false;
  THTMLTokenType FTokenType = htUnknown;
  // The text of the last token (left unchanged by tokens without text of their own).
  String FText;
  // 0-based indexes where the last token began and where the cursor stood after it.
  int32_t FStartPos = 0;
  int32_t FEndPos = 0;
  bool FEof = false;
  bool FXMLMode = false;
  // The parser's dictionary of THtStringRec (keyed by Value) sharing one string per tag name;
  // not owned. When null, tag names are not shared.
  THtObjectDictionary* FTagList = nullptr;

  // Creates the scanner over Text and skips leading blanks.
  THTMLTokenizer(const String& Text, bool CaseSensitive);
  // Takes the text over instead of copying it.
  THTMLTokenizer(String&& Text, bool CaseSensitive);
  THTMLTokenizer(const THTMLTokenizer&) = delete;
  THTMLTokenizer& operator=(const THTMLTokenizer&) = delete;
  ~THTMLTokenizer();

  // Reads one token into FTokenType and FText. False when the text was already at its end (FEof
  // is then set) or when a run of blanks reaches the end. AllowString false is passed where a
  // name is expected: quote characters inside a tag are then skipped.
  bool NextToken(bool AllowString);

 private:
  void ReadText();
  void ReadQuoted();
  // FText becomes the text from the cursor up to Stop (or the end), references decoded; the
  // cursor stops on Stop.
  void ReadRun(Char Stop);
  void ReadIdent();
  void ReadTagName();
  bool ReadLessThan();  // false when "<!>" produced no token
  void ReadComment();
  void ReadCData();
  // The two above: the text after an opening of OpenLength characters up to the first Close,
  // Close, '>' (or the rest without its last two characters), as a token of Type.
  void ReadTerminated(size_t OpenLength, Char Close, bool MayOverlap, THTMLTokenType Type);
  void ReadCustom();
  // Where the internal subset of a document type declaration that opens its '[' at From ends: the
  // '>' after the first ']' that only blanks separate from a '>'. Null when no such end follows.
  const Char* FindSubsetEnd(const Char* From);
  // The same read as the subset's grammar has it: the ']' and '>' inside comments, processing
  // instructions and the quoted literals of its declarations do not end it. Null when no end
  // follows (an unclosed literal among them).
  const Char* FindDeclaredSubsetEnd(const Char* From);
  void ReadDirective();
  void ReadScript();
  void ReadStyle();
  // Decodes one character reference (the cursor after '&') and appends it to out.
  void ReadReference(String& out);
  int32_t Offset(const Char* at) const;
  // A search for a subset's end reached the end of the text: later declarations end at their
  // first '>' (the search is not repeated for each of them).
  bool FSubsetEndMissing = false;
  // The same for the read that follows the subset's grammar: once it found no end, only the plain
  // search is made.
  bool FDeclaredEndMissing = false;
};

}  // namespace qv
