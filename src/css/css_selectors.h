// Compound selectors as the CSS parser builds them. A complex selector such as "div > p.x" is a
// chain of compounds: the rightmost one (the subject, "p.x") is what a rule holds, and each
// compound points to the one on its left through Prev, with the combinator between them in its
// own Position. Matching (the style sheet's cascade) reads these fields; the parser writes them.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_rare_vector.h"
#include "css/css_tokenizer.h"
#include "foundation/object_list.h"
#include "rtl/enums.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

class TCSSSection;
class TStyledHTMLNode;

// Pseudo-classes and pseudo-elements, by name without the "pc" prefix and without hyphens.
enum TCSSPseudoClass : uint8_t {
  pcNone, pcLink, pcHover, pcActive, pcVisited, pcFocus, pcBefore, pcAfter, pcFirstLetter,
  pcFirstChild, pcLastChild, pcOnlyChild, pcNthChild, pcNthOfType, pcFirstOfType, pcLastOfType,
  pcChecked, pcEmpty, pcTarget, pcValid, pcInvalid, pcSelection, pcOnlyOfType, pcMarker,
  pcFocusWithin, pcUnknown,
};
extern const rtl::TEnumNames CSSPseudoClassNames;

// A set of pseudo-classes in 32 bits.
using TCSSPseudo = rtl::Set<TCSSPseudoClass, 32>;

// The combinator between a compound and the compound on its left.
enum TSelectorPosition : uint8_t {
  spDescendant,   // white space
  spChild,        // >
  spSibling,      // +
  spAllSiblings,  // ~
};
extern const rtl::TEnumNames SelectorPositionNames;

// How an attribute test compares: [a=v] acMatch (also the presence test [a]), [a^=v] acStarts,
// [a$=v] acEnds, [a*=v] acContains, [a~=v] acWord, [a|=v] acStarts2, [a!=v] acNotEq.
enum TAttrCompare : uint8_t { acMatch, acStarts, acEnds, acContains, acWord, acStarts2, acNotEq };
extern const rtl::TEnumNames AttrCompareNames;

// One attribute test; an empty Value with acMatch tests presence only.
struct TCSSCondition {
  String Name;
  String Value;
  TAttrCompare Compare = acMatch;
};
using TCSSConditions = std::vector<TCSSCondition>;

// A class name of a compound (trimmed, ASCII lower case) with its HashChars hash.
struct TCSSClassRec {
  TCSSTokenText s;
  int32_t hash = 0;
};
// A compound or an element seldom has more than one class: the first needs no allocation.
using TClassesArray = TCSSSmallArray<TCSSClassRec, 1>;

// The matching routine chosen for a compound's shape when the parser finished it. Each
// shape-specific routine gives exactly the result of the general test, only faster; the
// matching code dispatches on this value.
enum TCSSSelectorTest : uint8_t {
  stGeneral,        // TestGeneral
  stUniversal,      // TestUniversal: "*" alone, accepts every element
  stTag,            // TestTag
  stId,             // TestId
  stClasses,        // TestClasses
  stTagClasses,     // TestTagClasses
  stAttrPseudo,     // TestAttrPseudo
  stAttr,           // TestAttr
  stClassesPseudo,  // TestClassesPseudo
};
extern const rtl::TEnumNames CSSSelectorTestNames;

// The separator between the attribute tests collected in AttrText.
inline constexpr Char CSSAttrSeparator = u'\x01';

// One compound selector. It owns Prev (the whole chain to its left) and its NotSelectors.
class TCSSSelector : public TObject {
 public:
  explicit TCSSSelector(TCSSSelector* APrev = nullptr);
  ~TCSSSelector() override;
  TCSSSelector(const TCSSSelector&) = delete;
  TCSSSelector& operator=(const TCSSSelector&) = delete;

  // The fields are ordered to keep the record small (a page's sheets hold hundreds of them): the
  // one-byte fields together, the rarely used lists out of line.
  int32_t PseudoCount = 0;               // distinct pseudo-classes added
  TCSSPseudoClass FirstPseudo = pcNone;  // the first pseudo-class added
  TSelectorPosition Position = spDescendant;
  bool IsUniversal = false;  // Tag is "*"
  TCSSSelectorTest TestRoutine = stGeneral;
  String Tag;      // ASCII lower case, or "*"
  String Id;       // as written
  String AttrText;  // attribute tests without brackets, separated by CSSAttrSeparator
  TCSSRareVector<TCSSCondition> AttrTests;  // compiled from AttrText when the compound is finished
  TCSSRareVector<TCSSSelector*> NotSelectors;  // owned; the compounds of :not(...)
  TClassesArray Classes;
  TCSSPseudo PseudoClasses;  // pseudo-classes and pseudo-elements
  // The argument of :nth-child() / :nth-of-type(): -1 for "odd", -2 for "even", the position
  // for a plain integer, 0 for a form that no single position describes. The full argument is
  // in NthA and NthB; matching decides with NthMatches.
  int32_t Nth = 0;
  // The argument as the step A and offset B of "An+B" (odd is 2n+1, even 2n, "3" is 0n+3).
  int32_t NthA = 0;
  int32_t NthB = 0;
  uint32_t Weight = 0;             // set by the style sheet
  int32_t Order = 0;               // set by the style sheet
  int32_t StartPos = 0;            // 1-based positions in the CSS text
  int32_t EndPos = 0;
  TCSSSelector* Prev = nullptr;  // owned
  TCSSSection* Section = nullptr;  // the rule, set when the selector is added to it

  // Adds the pseudo-class of Name ("first-child", "NTH-OF-TYPE", "before"; hyphens removed,
  // ASCII case ignored; unknown names give pcUnknown). A pseudo-class already present changes
  // nothing. With an argument (Arg pointing at ArgCount tokens, the text between the
  // parentheses) the nth argument is read from it.
  void AddPseudoClass(StringView Name, const TCSSToken* Arg, int32_t ArgCount = 1);
  // Appends a class: Name trimmed, ASCII lower-cased, with its hash.
  void AddClass(const TCSSTokenText& Name);
  // Finishes the compound and every compound to its left: compiles AttrText into AttrTests
  // and chooses TestRoutine by the compound's shape.
  void SetTest();
  // Compiles AttrText into AttrTests.
  void ParseAttrText();
  // Whether the element at the 1-based position Position among its siblings (counted as
  // :nth-child or :nth-of-type count) satisfies the nth argument.
  bool NthMatches(int64_t APosition) const;

  // The matching routine (defined by the selector matching code): whether the compound alone
  // matches E with the pseudo-class state State.
  bool Test(TStyledHTMLNode* E, TCSSPseudo State) const;
};

static_assert(sizeof(TCSSSelector) <= 232);

// The pseudo-class of a name as AddPseudoClass finds it.
TCSSPseudoClass PseudoClassFromName(StringView Name);

// Reads the argument of an nth pseudo-class ("odd", "even", "3", "2n+1", "-n+3", " 2n - 1 ")
// from the tokens between its parentheses. True when the tokens form An+B; A and B saturate at
// the 32-bit range.
bool ReadNthArgument(const TCSSToken* Arg, int32_t ArgCount, int32_t& A, int32_t& B);

// The selectors of a rule, each the rightmost compound of its chain.
class TCSSSelectors : public THtObjectList {
 public:
  explicit TCSSSelectors(bool AOwnsObjects) : THtObjectList(AOwnsObjects) {}
  int32_t StartPos = 0;  // 1-based position of the first character of the selector text
  int32_t EndPos = 0;    // and of its last character
  String Key;            // used by the style sheet's rule maps

  TCSSSelector* Items(int32_t Index) const { return static_cast<TCSSSelector*>(Get(Index)); }
  TCSSSelector* operator[](int32_t Index) const { return Items(Index); }
};

}  // namespace qv
