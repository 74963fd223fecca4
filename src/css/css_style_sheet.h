// Style sheets: the rules of one sheet after parsing, indexed for fast matching. A sheet keeps
// its rules in source order and files every selector by its rightmost compound into rule maps
// (by id, tag, first class, attribute text or pseudo-class), separately for ordinary selectors
// and for those of the ::before, ::after and ::marker pseudo-elements. It also collects what the
// text declares besides rules: @keyframes steps, @font-face fonts, custom properties, @import
// addresses and @media sets.
//
// Sheets of the system: a document's own sheet, the user-agent sheet, the table-cell paragraph
// sheet, one self sheet per styled node holding its inline style, extension sheets, and the
// short-lived sheets of converters and of the dark-mode conversion.
//
// A sheet owns its rules, its rule maps and their lists, its own media sets, imports, keyframes,
// fonts and variables; selectors belong to their rules. A sheet that took selectors over from
// another with Assign holds them without owning them, so the source must outlive it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_media.h"
#include "css/css_rules.h"
#include "css/css_selectors.h"
#include "foundation/id_list.h"
#include "foundation/object_list.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/list.h"
#include "rtl/strings.h"

namespace qv {

class THtNode;
class TCSSStyleSheet;

// HashChars as the hash function of the string-keyed tables: the rule maps are probed with the
// hashes that elements store for their tags and classes.
int32_t CSSHashChars(const Char* P, int32_t Len);

// One pseudo-class list of a rule map in pseudo-class mode.
struct TPseudoMapRec {
  TCSSPseudoClass PseudoClass = pcNone;
  TCSSSelectors* Selectors = nullptr;  // owned by the map
};
using TPseudoMap = std::vector<TPseudoMapRec>;

// Selector lists by key (not owning the selectors; the lists themselves belong to the map), or,
// in pseudo-class mode, by the first pseudo-class of the compound.
class TCSSStyleMap : public THtObjectDictionary {
 public:
  explicit TCSSStyleMap(bool AIsPseudoMap);
  ~TCSSStyleMap() override;

  bool IsPseudoMap;
  TPseudoMap PseudoLists;  // pseudo-class mode: one entry per pseudo-class, in order of first use
  TCSSPseudo PseudoSet;    // every pseudo-class of the selectors filed in pseudo-class mode

  // Files Sel under Key (dictionary mode) or under Pseudo (pseudo-class mode). With Merge, a
  // simple universal rule of one selector is merged into the first earlier one that has the
  // same weight, media set, custom flag and pseudo-elements: its declarations move there and
  // Sel is not filed. AllowMerge false (selectors of another sheet) neither merges nor makes
  // Sel a merge target. Answers false when Sel was merged.
  bool AddSelector(StringView Key, TCSSSelector* Sel, bool Merge, TCSSPseudoClass Pseudo,
                   bool AllowMerge = true);
  // Frees every list.
  void ClearLists();
  // Takes every selector of Section out of the lists.
  void RemoveSection(const TCSSSection* Section);
  int32_t ListCount() const;
  // The lists in the order they were created (the pseudo-class entries in pseudo-class mode).
  TCSSSelectors* ListAt(int32_t Index) const;
  // The list under Key, or null.
  TCSSSelectors* FindList(StringView Key) const;
  TCSSSelectors* FindList(int32_t Hash, StringView Key) const;

 private:
  // What two simple universal rules must share to merge.
  using TMergeKey = std::tuple<uint32_t, const TCSSMediaSet*, bool, uint32_t>;
  std::vector<TCSSSelectors*> FLists;  // owned
  std::map<TMergeKey, TCSSSelector*> FMergeTargets;

  TCSSSelectors* ListFor(StringView Key);
};

// One group of rule maps: Main, or the group of one pseudo-element.
class TCSSStyleMaps : public TObject {
 public:
  TCSSStyleMaps();
  ~TCSSStyleMaps() override;

  std::unique_ptr<TCSSStyleMap> IdMap;     // key: the id as written
  std::unique_ptr<TCSSStyleMap> TagMap;    // key: the lower-cased tag, "*" for universal
  std::unique_ptr<TCSSStyleMap> ClassMap;  // key: the first class
  std::unique_ptr<TCSSStyleMap> AttrMap;   // key: the lower-cased attribute text
  std::unique_ptr<TCSSStyleMap> PseudoMap;  // pseudo-class mode

  // Files Sel by its rightmost compound: tag, else id, else first class, else attribute text,
  // else pseudo-class; a selector with none of these is not filed. Answers false when Sel
  // was merged into an earlier universal rule.
  bool AddSelector(TCSSSelector* Sel, bool AllowMerge = true);
  void Clear();
  void RemoveSection(const TCSSSection* Section);
  // Whether a rule of the group may apply to E: pseudo-classes, :not() and combinators are not
  // tested.
  bool AnyMatch(const THtNode* E) const;
  // The five maps, those not created yet as null.
  TCSSStyleMap* Map(int32_t Index) const;
};

// The steps of one @keyframes rule: ids are step positions 0..100 in ascending order, objects
// the keyframe rules.
class TCSSKeyFrameList : public TIDList {
 public:
  String Name;
  // Files Section under the step position of each of its selectors: "from" 0, "to" 100,
  // "N%" N rounded (halves to even); other selectors and positions outside 0..100 file
  // nothing.
  void AddKeyFrame(TCSSSection* Section);
  TCSSSection* Section(int32_t Index) const { return static_cast<TCSSSection*>(GetObject(Index)); }
};

using TCSSAnimationSteps = std::vector<int32_t>;

// Keyframe lists by animation name. The map owns the lists and keyframe rules it created; lists
// taken over from another sheet are only indexed.
class TCSSKeyFrameMap : public TObject {
 public:
  TCSSKeyFrameMap();
  ~TCSSKeyFrameMap() override;

  void AddKeyFrameSection(const String& Name, TCSSSection* Section);
  TCSSKeyFrameList* Find(StringView Name) const;
  // Indexes a list of another map under its name (not owned).
  void AddList(TCSSKeyFrameList* List);
  // Empties the name index; lists and rules stay owned until the map is freed.
  void ClearIndex();
  int32_t Count() const { return FIndex.Count(); }
  TCSSKeyFrameList* GetNext(int32_t& Pos) const {
    return static_cast<TCSSKeyFrameList*>(FIndex.GetNext(Pos));
  }

 private:
  THtObjectDictionary FIndex;  // not owning
  THtObjectList FOwned;        // owning: lists and rules
  std::unordered_set<const TObject*> FOwnedSet;
};

// A custom property: its name without the leading "--" and a copy of its value.
class TCSSVariable : public TObject {
 public:
  TCSSVariable(const String& AName, const TCSSTokens& ATokens) : Name(AName), Tokens(ATokens) {}
  String Name;
  TCSSTokens Tokens;
};

// A font of a @font-face rule.
class TCSSCustomFont : public TObject {
 public:
  TCSSCustomFont(StringView AFamily, const String& AURL, const String& ALoadedName);
  String Family;      // lower case
  String URL;         // the chosen font file
  String LoadedName;  // the family the layout engine registered the loaded font under
};

// Whether a media set applies to the medium M at the given widths (a DeviceWidth of 0 means
// Width).
bool CSSEvaluateMediaSet(const TCSSMediaSet& Set, TCSSMedia M, int64_t Width, int64_t DeviceWidth);
// "@media " followed by the texts of the set's recorded query tokens.
String CSSMediaSetAsString(const TCSSMediaSet& Set);

class TCSSStyleSheet : public TObject {
 public:
  TCSSStyleSheet();
  ~TCSSStyleSheet() override;
  TCSSStyleSheet(const TCSSStyleSheet&) = delete;
  TCSSStyleSheet& operator=(const TCSSStyleSheet&) = delete;

  // The weight argument of Parse and ParseValues that gives every selector its specificity.
  static constexpr int64_t SpecificityWeight = -1;

  // ---- Rules and indexes ----
  THtObjectList fSections{true};  // the rules (TCSSSection) in source order
  std::unique_ptr<THtObjectList> FOwnMediaSets;  // owning: the sets of this sheet's @media rules
  String Key;  // for the sheet's owner
  std::unique_ptr<TCSSStyleMaps> Main;  // selectors without a pseudo-element
  std::unique_ptr<TCSSStyleMaps> Before, After, Marker;  // created on first use
  std::unique_ptr<TCSSKeyFrameMap> KeyFrames;
  std::unique_ptr<rtl::TStringList> FImports;
  std::unique_ptr<THtObjectDictionary> CustomFonts;  // TCSSCustomFont by lower-cased family
  bool HasMediaQueries = false;
  bool HasMediaSizeQueries = false;
  // Further holders besides the owner (self sheets that nodes share).
  std::atomic<int32_t> RefCounter{0};
  int32_t SelectorCounter = 10000;  // the last order number given out
  String URL;  // base of @import addresses, copied into every rule
  std::unique_ptr<THtObjectList> MediaSets;  // not owning: every set the rules refer to
  std::unique_ptr<THtObjectDictionary> Variables;  // TCSSVariable by name

  int32_t SectionCount() const { return fSections.Count(); }
  TCSSSection* Sections(int32_t Index) const {
    return static_cast<TCSSSection*>(fSections.Get(Index));
  }

  // Parses CSS text and adds its rules. SetWeight SpecificityWeight gives each selector its
  // specificity; any other value (0 .. 0xFFFFFFFF) becomes the weight of every selector.
  // Custom is stored in every rule added. The parser's ECSSParserError propagates; the rules
  // read before it stay.
  void Parse(const String& S, int64_t SetWeight = SpecificityWeight, bool Custom = false);
  // Parses a declaration list without selector as one rule for "*".
  void ParseValues(const String& S, int64_t SetWeight = SpecificityWeight);
  // Files every selector of Source into this sheet (Source keeps its rules) and takes over its
  // media sets, fonts, keyframes and variables. Imports are not taken over.
  void Assign(TCSSStyleSheet& Source);
  // Empties the rule maps, the rule list and the keyframe index; fonts, variables, media sets
  // and imports stay.
  void Clear();
  // Removes every rule whose first selector, written as text, equals Selector.
  void ClearSection(const String& Selector);
  // The @import addresses, in order (created on first use).
  rtl::TStringList& Imports();
  // Re-evaluates every media set for the medium and widths; true when a set changed state.
  bool TestMediaSets(TCSSMedia M, int32_t AMediaWidth, int32_t AMediaDeviceWidth);
  // Adds the declarations of one keyframe step to WL (weight 0xFF000000, order 0).
  void GetAnimationSelectors(StringView KeyFramesName, int32_t FrameIndex, TCSSWeightList& WL) const;
  // The step positions of an animation; Steps is left alone when there is none.
  void GetAnimationSteps(StringView KeyFramesName, TCSSAnimationSteps& Steps) const;
  void SetVariable(const String& Name, const TCSSTokens& Tokens);
  // Gives Sel its order number and files it into its group. AllowMerge false for selectors of
  // another sheet. Answers false when Sel was merged into an earlier universal rule.
  bool IndexSelector(TCSSSelector* Sel, bool AllowMerge = true);

  // ---- Matching (the cascade) ----
  // Whether E matches the full selector whose rightmost compound is S, with the pseudo-elements
  // Pseudo requested.
  static bool TestElement(const THtNode* E, const TCSSSelector* S, TCSSPseudo Pseudo);
  // Adds to WL the declarations of every rule of the group Map that matches E. Media are taken
  // into account through the Disabled flags that TestMediaSets keeps; AMedia and the widths
  // are not read.
  void GetElementSelectors(const THtNode* E, TCSSWeightList& WL, const TCSSStyleMaps* Map,
                           TCSSPseudo APseudo, TCSSMedia AMedia = cmScreen,
                           int32_t AMediaWidth = 0, int32_t AMediaDeviceWidth = 0) const;
  // Adds the declarations of the sheet's first universal rule, untested (self sheets).
  void GetAllSelectors(TCSSWeightList& WL) const;
  // Adds pcBefore, pcAfter, pcMarker when a rule of that group may apply to E.
  void GetElementPseudoClasses(const THtNode* E, TCSSPseudo& APseudo) const;

  // ---- Text output and editing ----
  // The whole sheet as CSS text; rules of one @media set share one block.
  String AsString() const;
  // The declarations of the rules filed in Main as one inline style text.
  String AsInlineString() const;
  void Minify();
  // The value of a property in the first rule; empty without rules.
  TCSSTokens ValuebyName(StringView PropName) const;
  // Appends a declaration of a registered property to the first rule.
  void AddInlineValue(const String& PropName, const String& PropValue);
  // Deletes every declaration of the property (ASCII case ignored) from every rule.
  void DeleteValueFromSections(StringView PropName);
  // Add the class names, respectively ids, that the selectors use (not yet in L).
  void GetAllClasses(rtl::TStringList& L) const;
  void GetAllIds(rtl::TStringList& L) const;

  // ---- Dark mode ----
  // Parses S, converts its colours for a dark background and returns the sheet's text.
  static String LighttoDark(const String& S);
  // Converts the colours of the sheet's declarations in place.
  void ConvertLighttoDark();
};

// An extension sheet: rules a document takes over when it uses one of the key classes.
class TCSSExtension : public TObject {
 public:
  TCSSExtension();
  ~TCSSExtension() override;

  std::vector<String> KeyClasses;
  std::unique_ptr<TCSSStyleSheet> CSS;

  // Registers an extension sheet parsed from ACSS (specificity weights, not custom).
  static void RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS);
  // Assigns into StyleSheet every registered extension one of whose key classes is a key of
  // ClassList. The extension sheets stay owned by the registry.
  static void AddExtensions(const THtStringList& ClassList, TCSSStyleSheet& StyleSheet);
  // The number of registered extensions.
  static int32_t Count();
};

}  // namespace qv
