// Selector matching and the cascade's work list. Matching decides whether an element of a node
// tree matches a compound selector and its chain of combinators; the style sheet's matching
// operations (TCSSStyleSheet::GetElementSelectors and its kin) collect the declarations of the
// matching rules into a TCSSWeightList, lightest first, so that for every property the entry
// nearest the end wins.
//
// Matching reads an element through its markup node (tag, attributes, parent, siblings) and
// through a TCSSElementInfo: its classes with their hashes and its dynamic pseudo-class state.
// The styled nodes keep both ready and install a provider with SetCSSElementInfoProc; until one
// is installed the classes are taken from the "class" attribute and no dynamic state is set.
#pragma once

#include <cstdint>

#include "css/css_selectors.h"
#include "css/css_values.h"
#include "foundation/id_list.h"
#include "rtl/strings.h"

namespace qv {

class THtNode;

// The weight that marks an inline declaration, an !important one and a keyframe step.
inline constexpr uint32_t CSSImportantWeight = 0xFF000000u;

// The cascade's result for one element: (weight, declaration, order) entries, sorted by weight
// as an unsigned number, then by order. An entry's id is its weight, its object the
// declaration (PCSSValue), its tag the selector's order.
class TCSSWeightList : public TIDList {
 public:
  explicit TCSSWeightList(int32_t ACapacity = 0) : TIDList(ACapacity) {}

  // Inserts the declaration at its place; a declaration already present among the entries of
  // equal weight up to that place is not added twice.
  void AddValue(uint32_t Weight, int32_t Order, PCSSValue Value);

  uint32_t Weight(int32_t Index) const { return uint32_t(Get(Index)); }
  PCSSValue Value(int32_t Index) const { return static_cast<PCSSValue>(GetObject(Index)); }
  int32_t Order(int32_t Index) const { return int32_t(List()[Index].FTag); }
};

// What matching reads of an element besides its markup node.
struct TCSSElementInfo {
  // The element's classes, ASCII lower-cased, each with its HashChars hash; null for none.
  const TClassesArray* Classes = nullptr;
  // The "class" attribute holds a blank: Classes has one entry per word, not one for the
  // whole text.
  bool MultiClass = false;
  // The dynamic pseudo-classes in force (hover, active, focus, checked, focus-within).
  TCSSPseudo CurrentPC;
  // Room for a provider that builds the classes when asked; Classes may point here.
  TClassesArray OwnClasses;

  int32_t ClassCount() const { return Classes ? int32_t(Classes->size()) : 0; }
};

// Fills Info for the element E. Called for every element that matching visits.
using TCSSElementInfoProc = void (*)(const THtNode* E, TCSSElementInfo& Info);
// Installs the provider; null restores the default (CSSDefaultElementInfo).
void SetCSSElementInfoProc(TCSSElementInfoProc Proc);
TCSSElementInfoProc GetCSSElementInfoProc();
// The default provider: the classes from E's "class" attribute (BuildClassHashes, with
// MultiClass when the text holds a blank) and no dynamic pseudo-classes.
void CSSDefaultElementInfo(const THtNode* E, TCSSElementInfo& Info);
// The info of E through the installed provider.
void GetCSSElementInfo(const THtNode* E, TCSSElementInfo& Info);

// The class list of a class attribute text: trimmed and ASCII lower-cased; without MultiClass
// one entry for the whole text, with it one entry per blank-separated word (runs of blanks
// skipped). An empty text gives no entry.
void BuildClassHashes(StringView ClassAttr, bool MultiClass, TClassesArray& Classes);

// Whether a node is an element for the combinators and structural pseudo-classes: it has a
// tag, and it is no comment ("!") or processing instruction ("?").
bool IsCSSElement(const THtNode* N);

// The specificity of the selector whose rightmost compound is S: over S and its Prev chain,
// 1 for a tag other than "*", 16 for every class and for every pseudo-class or
// pseudo-element, 256 for an id, and 16 once for a compound with attribute tests. The
// compounds of :not() do not count.
uint32_t CSSSpecificity(const TCSSSelector* S);

// Whether the compound S alone matches the element E (whose info is Info) with the
// pseudo-class state State; the structural pseudo-classes (nth-child, first-child, ...) are
// decided here from E's place among its siblings.
bool CSSTestCompound(const TCSSSelector& S, const THtNode* E, const TCSSElementInfo& Info,
                     TCSSPseudo State);

// Whether the attribute tests of S hold for E.
bool CSSTestAttributes(const TCSSSelector& S, const THtNode* E);

// While a scope is open on a thread, matching keeps what it learns about long sibling lists:
// each element's place among its siblings (for the structural pseudo-classes and the sibling
// combinators) and, per compound chain left of a "~", whether an earlier sibling matched it, so
// that styling every element of a list of n siblings costs time in n, not in n squared or more.
// The tree must not change while the scope is open (a list whose length changed is measured
// again). Scopes nest; the outermost one keeps the knowledge.
class TCSSSiblingScope {
 public:
  TCSSSiblingScope();
  ~TCSSSiblingScope();
  TCSSSiblingScope(const TCSSSiblingScope&) = delete;
  TCSSSiblingScope& operator=(const TCSSSiblingScope&) = delete;

 private:
  bool FOwns = false;
};

}  // namespace qv
