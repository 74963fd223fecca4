// The Markdown reader: TMDParser splits a text into lines and classifies each one (block kind,
// heading level, quote depth, indentation, fence language, hard break), taking reference
// definitions out on the way; Render then writes the HTML of the records and Escape the inline
// markup of each text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "rtl/strings.h"

namespace qv {

enum TMDLineType : uint8_t {
  mlNone,
  mlHTML,
  mlBlankLine,
  mlH1Line,
  mlH2Line,
  mlHeader,
  mlHRuler,
  mlOrderedList,
  mlList,
  mlCodeblock,
  mlTableRow,
  mlTableHeader
};

enum TMDAlign : uint8_t { mlaLeft, mlaRight, mlaCenter };

struct TMDLine {
  String S;
  TMDLineType LType = mlNone;
  bool AddLineBreak = false;
  bool IsTableHeader = false;
  uint16_t Param = 0;
  uint16_t QuoteLevel = 0;
  uint16_t Ident = 0;
  String Lang;
};

// Code is the collected text of a fenced block; a handler that answers True has replaced it with
// the block's finished HTML.
using TMDSyntaxHighlightEvent = std::function<bool(String& Code, const String& Lang)>;

class TMDParser;

// A line handler that renders before the built-in rules: ProcessLine may change the records and
// the index of the line being rendered.
class TMDExtension {
 public:
  virtual ~TMDExtension() = default;
  virtual bool ProcessLine(TMDParser& Sender, int32_t& Line) { return false; }
};

// The registered form of an extension class: makes one instance for a parser.
using TMDExtensionClass = std::unique_ptr<TMDExtension> (*)();

class TMDParser {
 public:
  // Deeper ">" prefixes than this are text.
  static constexpr uint16_t MaxQuoteLevel = 32;
  // A line of more "#"s than this is text.
  static constexpr uint16_t MaxHeadingLevel = 6;
  static constexpr int32_t AlignCount = 1025;
  // Items below this many open lists join the innermost one, so that quotes and lists together
  // stay well inside the nesting the HTML parser builds.
  static constexpr int32_t MaxListLevel = 64;

  explicit TMDParser(const String& AText);

  int32_t Count() const { return int32_t(Lines.size()); }
  // The HTML fragment of a Markdown text.
  static String Convert(const String& AText);

  // Writes the HTML of the records into OutStream.
  void Render();
  // The HTML of the inline markup of one text.
  String Escape(const String& Text);
  // A reference link or picture, or empty when Key names no definition.
  String MakeLink(const String& Text, const String& Key, bool IsImage);

  // Adds an extension class for every parser created afterwards (none is registered by default).
  static void RegisterExtenstion(TMDExtensionClass AExtensionClass);

  TMDLineType LineType(int32_t Index) const;
  uint16_t QuoteLevelAt(int32_t Index) const;
  TMDLineType PrevLineType() const { return LineType(Count() - 2); }

  std::vector<TMDLine> Lines;
  // Reference definitions: lower-case name to target and optional title. The first one wins.
  std::unordered_map<String, String> fLinks;
  TMDSyntaxHighlightEvent FOnSyntaxHighlight;
  std::vector<std::unique_ptr<TMDExtension>> FExtensions;
  String OutStream;

 private:
  void Classify();
  void MarkHeaderRows();
  bool MergeUnderline(TMDLineType Kind);

  // Render helpers.
  void OpenParagraph();
  void CloseParagraph();
  void CloseLists();
  void CloseListLevel();
  void WriteTableRow(const TMDLine& L);
  void ReadTableAlign(const TMDLine& L);
  static size_t CodeIndentWidth(StringView S);
  bool CodeGoesOnAfter(int32_t Index);

  // Inline state: the open elements of the current text, in opening order.
  void ToggleInline(String& Out, const char16_t* Tag);
  void CloseOpenInline(String& Out);

  int32_t LastQuoteLevel = 0;
  bool InHTMLBlock = false;
  bool InFence = false;
  // The character and length of the open fence's run.
  Char FenceChar = 0;
  size_t FenceLength = 0;
  bool FInTable = false;
  bool FParaOpened = false;
  TMDAlign FTableAlign[AlignCount] = {};
  std::vector<const char16_t*> FOpenInline;
  // Render state.
  int32_t FQuoteDepth = 0;
  int32_t FListLevel = 0;
  bool FInCode = false;
  int32_t FNextText = 0;  // the first record after the blank lines CodeGoesOnAfter last looked past
  std::vector<const char16_t*> FListStack;
};

// The indentation level of a text: a tab is one level, and so is every group of up to four
// spaces.
uint16_t MDIndentLevel(StringView S);

}  // namespace qv
