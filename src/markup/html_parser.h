// THtmlParser, the pull parser through which every HTML and XML text becomes a tree: each
// NextItem turns the tokenizer's tokens into one item (a start or end tag with its attributes, a
// text run, a comment, a processing instruction, a "<!" construct, a CDATA section, or a script
// or style element with its content). It also decides the encoding of HTML files and switches
// the decoding of a text that declares another character set in a meta element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "markup/attributes.h"
#include "markup/html_tokenizer.h"
#include "rtl/strings.h"

namespace qv {

class THtAttributes;
class THtmlNode;
class THtNode;
class THtObjectDictionary;
class THtObjectList;

enum THtmlEncoding : uint8_t { heDefault, heUTF8, heUTF16, heANSI };

inline constexpr const char16_t* SAttributeValueExpected =
    u"Attribute %s value expected but %s found. Line %d position %d";

class THtmlParser {
 public:
  // The attribute being assembled.
  String FAttrname, FAttrvalue;
  // The attributes of the tag being read, in the order it gives them (see THtAttributes::AssignRead).
  std::vector<THtAttributes::TReadEntry> FReadAttributes;
  THTMLTokenizer* Tokenizer = nullptr;  // owned
  bool FXMLMode = false;
  // A meta charset has been applied; later ones are ignored.
  bool FEncodingProcessed = false;
  // Nesting depth kept by the tree builder.
  int32_t FStackLevel = 0;

  // The current item, valid after each NextItem.
  THTMLTokenType TagType = htUnknown;
  String Tag;
  String Value;
  bool TagClosed = false;
  bool IsCloseTag = false;
  // Owned; created on the first attribute and cleared, not freed, at each item. A tree builder
  // may take it over (and leave null here).
  THtAttributes* Attributes = nullptr;
  // When set, the next NextItem delivers the same item again.
  bool RepeatCurrent = false;
  // The stop node of the tree builder's upward searches, and the node whose element-class lookup
  // chooses the class of every new node. Not owned.
  THtNode* Root = nullptr;
  THtNode* GlobalRoot = nullptr;
  THtmlEncoding Encoding = heDefault;
  uint32_t Codepage = 0;
  // 0-based index where the last token read for the item began.
  int32_t StartPos = 0;
  // One shared string (THtStringRec) per distinct tag name and short attribute name. Owned.
  THtObjectDictionary* TagList = nullptr;
  THtObjectDictionary* AttrList = nullptr;
  // Formatting elements closed early by a misnested end tag, to be reopened (not owning).
  THtObjectList* IncorrectStack = nullptr;
  // When set, meta elements do not switch the decoding.
  bool IgnoreMetaEncoding = false;

  THtmlParser(const String& s, bool AXMLMode);
  // Takes the text over instead of copying it.
  THtmlParser(String&& s, bool AXMLMode);
  ~THtmlParser();
  THtmlParser(const THtmlParser&) = delete;
  THtmlParser& operator=(const THtmlParser&) = delete;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // Switches XML rules on the parser and its tokenizer.
  void SetXMLMode(bool Value);

  // The current item's attributes as a new list for a node to own (null when there are none):
  // the entries move into a list of exactly their number, and Attributes stays here, empty,
  // for the next items. Cheaper than taking Attributes itself, whose array has grown in steps.
  THtAttributes* TakeAttributes();

  // Reads the next item; false when the text is exhausted (an item cut off by the end of the
  // text is not delivered).
  bool NextItem();
  // Acts only when NewEncoding is heUTF8 and differs from Encoding: re-decodes the rest of the
  // text as UTF-8 when its bytes hold UTF-8 sequences.
  void ChangeEncoding(THtmlEncoding NewEncoding, uint32_t NewCodePage);

  // The encoding of an HTML file judged from its first 4096 bytes; ACodePage gets the code page
  // of a charset declaration (0 when none). Raises the runtime's file error.
  static THtmlEncoding GetFileEncoding(const String& AFileName, int32_t& ACodePage);
  // The same judgement over bytes already in memory (the first 4096 are looked at).
  static THtmlEncoding GetBufferEncoding(const uint8_t* Data, size_t Len, int32_t& ACodePage);
  // The code page of a charset name (exact case), 0 when not recognised.
  static int32_t CharsettoCodepage(StringView ACharset);
  // The code page declared by the first meta element of raw HTML bytes, 0 when none.
  static int32_t GetMetaCharsetCodepage(const uint8_t* Buffer, int32_t Len);
  // Whether bytes look like UTF-8 (at least one multi-byte sequence before anything invalid).
  static bool IsUTF8Buffer(const uint8_t* Data, int32_t Len);

 private:
  bool FCaseSensitive = false;
  // The rest of construction, once the tokenizer holds the text.
  void Setup();
  void SetupParts();
  void FreeParts() noexcept;
  bool ReadTag();
  void ReadAttribute(bool InEndTag);
  void ReadRawElement(StringView Name);
  void ApplyMetaEncoding();
  // Restarts the scanner on Text (the rest of the input, decoded anew).
  void RestartOn(const String& Text);
  const String& SharedAttrName(const String& Name);
};

// Re-decodes the content and attribute values of Node and its descendants, read byte for byte
// in the default 8-bit code page, as UTF-8 (heUTF8) or as code page ACodePage (heANSI). Text
// that was not read that way (it holds characters outside the 8-bit code page) stays as it is.
void RedecodeNodes(THtNode* Node, THtmlEncoding AEncoding, uint32_t ACodePage);

}  // namespace qv
