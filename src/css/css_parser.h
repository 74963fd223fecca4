// The CSS parser: reads CSS text rule by rule into TCSSSection records (selectors, compiled
// declarations, media set, positions). At-rules leave their results in parser fields: @media
// the current media set, @import the import list, @keyframes the block's name, @charset the
// charset; @font-face and @page become ordinary rules whose selector is the at-keyword.
//
// The grammar is forgiving: a broken selector drops its rule up to the next "}", a broken
// declaration drops itself. ECSSParserError is raised only for a token of unknown kind, which
// the tokenizer never produces.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_media.h"
#include "css/css_rules.h"
#include "css/css_tokenizer.h"
#include "foundation/object_list.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {

// The parser's only error: a token of unknown kind.
class ECSSParserError : public rtl::Exception {
 public:
  using Exception::Exception;
};

class TCSSParser {
 public:
  // Numbers are read into the tokens when AReadNumbers is set. Empty text gives a parser
  // without tokenizer, which reads nothing.
  explicit TCSSParser(const String& S, bool AReadNumbers = true);
  // The same over text the caller gives up: the tokenizer takes it over without a copy.
  explicit TCSSParser(String&& S, bool AReadNumbers = true);
  ~TCSSParser();
  TCSSParser(const TCSSParser&) = delete;
  TCSSParser& operator=(const TCSSParser&) = delete;

  // Reads the next rule into Section (freeing a rule still there). False when nothing more
  // could be read.
  bool NextSection();
  // Reads a declaration list into Section, from the next token up to "}" or the end of the
  // text. Section must hold a rule.
  void ReadDeclarations();
  // Every remaining token, white space and comments included (a trailing white-space token
  // excepted).
  TCSSTokens ReadTokens();

  // The rule being read or just read; owned by the parser until a caller takes it with
  // TakeSection (or by releasing the pointer).
  std::unique_ptr<TCSSSection> Section;
  TCSSSection* TakeSection() { return Section.release(); }

  std::unique_ptr<TCSSTokenizer> Tokenizer;  // absent for empty text
  int32_t MediaIndex = 0;  // index into MediaNames of the current @media query
  TCSSMediaSet* CurrentMediaSet = nullptr;  // the set of the @media block being read
  bool FReadNumbers;
  std::vector<String> MediaNames;  // query texts of @media blocks; starts with "default"
  TCSSImports Imports;             // the @import rules read so far
  String Charset;                  // the name of the last @charset rule
  String KeyFramesName;            // the @keyframes block being read; empty outside one
  // Every media set created by @media rules (owning; created by the first @media). The style
  // sheet takes the sets out after parsing.
  std::unique_ptr<THtObjectList> MediaSets;

  // The longest selector chain kept, in compounds; a longer selector is dropped, so that the
  // code walking chains never recurses without bound.
  static constexpr int32_t MaxSelectorCompounds = 256;

 private:
  TCSSTokens FTokenList;  // the tokens of the selector being read
  // The declarations of the block being read; they move into the rule's Values at the end of
  // the block, so that the rule's array is allocated once in its final size.
  TCSSValues FValues;
  std::unordered_map<String, int32_t> FMediaNameIndex;

  TCSSToken& Cur() { return Tokenizer->Token; }
  bool Next() { return Tokenizer->NextToken(); }
  bool AtEof() const { return Tokenizer->Eof; }

  void SkipRule();
  void SkipDeclaration();
  void ReadSelector();
  void BuildSelector(int32_t n);
  void ReadDeclaration();
  void RemoveDuplicateValues();
  int32_t ReadNegation(TCSSSelector* S, int32_t i, int32_t n);
  int32_t ReadPseudoClass(TCSSSelector* S, int32_t i, int32_t n, bool InNegation);

  // At-rules.
  void ReadAtRule();
  void ReadImport();
  void ReadMedia();
  bool NextMediaToken(TCSSMediaSet& MediaSet);
  void StoreMediaFeature(TCSSMediaSet& MediaSet, StringView Name, int64_t Value);
};

}  // namespace qv
