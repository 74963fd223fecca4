// The numbering definitions of word/numbering.xml as the paragraph writer needs them: per level
// the list format, start value, running counter, level text and paragraph properties, and one
// "li::marker" rule per numbered level so that the HTML list's own item counter draws Word's
// marker. Numberings of one abstract definition share their counters.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "css/css_keyword_enums.h"
#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {

class TDOCXDocument;
class TDOCXNumbering;

// The numberings of one abstract definition. A count copied to every member is kept here once
// with the time it was set; a member's own count of a level is newer or older than it, so that
// copying a count to every member costs the same for one member as for ten thousand.
struct TDOCXNumberingGroup {
  static constexpr int32_t LevelCount = 21;
  std::vector<TDOCXNumbering*> Members;  // in creation order; not owned
  int64_t Value[LevelCount] = {};
  uint64_t Stamp[LevelCount] = {};
  uint64_t Clock = 0;
};

class TDOCXNumbering {
 public:
  static constexpr int32_t LevelCount = TDOCXNumberingGroup::LevelCount;

  // Builds the levels of Num's definition and adds their marker rules to the document's style
  // sheet. Num may be null (an id the numbering part does not define): every level is then a
  // bullet level without text. Group is the group of the definition's id; null for no group.
  TDOCXNumbering(THtXMLNode* ANum, int32_t ANumId, TDOCXNumberingGroup* AGroup, TDOCXDocument* Document);

  THtXMLNode* Num = nullptr;          // the w:num element; null when the id is not defined
  THtXMLNode* AbstractNum = nullptr;  // the w:abstractNum it refers to; null when none is found
  int32_t NumId = 0;
  int32_t AbstractNumId = 0;
  int64_t Start[LevelCount] = {};
  TListStyleType Format[LevelCount] = {};
  THtXMLNode* LevelProps[LevelCount] = {};  // the level's w:pPr; not owned
  String LevelText[LevelCount];
  // Set when a list of this numbering is interrupted; its later paragraphs show their marker
  // as text.
  bool Closed = false;

  // The number of the item most recently counted at Level; Start - 1 before the first.
  int64_t Counter(int32_t Level) const;
  // Counts the next item of Level; a numbered level copies its count to every numbering of the
  // same definition and sets their deeper levels to 0.
  void Advance(int32_t Level);
  // The marker of Level's current item as HTML text, followed by a blank.
  String MarkerText(int32_t Level) const;
  // The class of an ordered list opened at Level: "lfm<id>_<level>", or, for a level text that
  // shows the numbers of enclosing levels, a class whose marker rule carries their current
  // numbers (one rule for each distinct text).
  String ListClass(int32_t Level);

  // The opening tag of a list at Level: ul for bullet and unnumbered formats, ol with its start,
  // class and counter style for numbered ones.
  String OpenTag(int32_t Level);
  // "</ul>" or "</ol>", as OpenTag opened it.
  String CloseTag(int32_t Level) const;

  // True for the formats drawn by a counter (ordered lists).
  static bool IsNumberedFormat(TListStyleType F) { return F >= lstDecimal; }

 private:
  TDOCXDocument* FDocument;
  TDOCXNumberingGroup* FGroup;
  int64_t FOwn[LevelCount] = {};
  uint64_t FOwnStamp[LevelCount] = {};
  std::unordered_map<String, String> FOpenedClasses;  // marker content -> class, for ListClass

  // The "content" value of Level's marker rule with each enclosing level's placeholder
  // replaced by Fixed[l] (the placeholders stay when Fixed is null).
  String MarkerContent(int32_t Level, const String* Fixed) const;
  bool ShowsEnclosingLevels(int32_t Level) const;
};

// The format of a w:numFmt value.
TListStyleType NumberingFormat(const String& NumFmt);
// The level text of a marker as the body of a CSS string: quote, backslash, "<", braces and
// control characters as CSS escapes (a line break as "\A "), so no text can end the string,
// the rule or the style element.
String CSSStringText(StringView S);
// An entry of the document's open-list stack.
struct TDOCXListEntry {
  TDOCXNumbering* Item = nullptr;
  int32_t Level = 0;
};

}  // namespace qv
