/*
 * Turns style sheet text into rules and files their selectors for lookup by key. Parse takes rules
 * from TCSSParser one at a time, sends font and keyframe rules to their own tables, and weighs the
 * selectors of the others before IndexSelector files them. IndexSelector picks a group by
 * pseudo-element, TCSSStyleMaps picks a map by kind of key, and TCSSStyleMap picks the list for
 * that key. Filing can merge a plain universal rule into an earlier one, so callers test for
 * emptied rules afterwards. The maps hold bare pointers to selectors owned elsewhere, so entries
 * must leave the maps before their rules are freed.
 */
#include "css/css_style_sheet.h"

#include <memory>
#include <algorithm>

#include "css/css_parser.h"
#include "css/css_text_output.h"
#include "foundation/url_routines.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The mask is part of the merge key in TCSSStyleMap::AddSelector, so universal rules merge only
// when their pseudo sets give the same bits.
uint32_t PseudoBits(const TCSSPseudo& P) {
  uint32_t bits = 0;
  for (int32_t i = 0; i < 32; ++i)
    if (P.Contains(TCSSPseudoClass(i))) bits |= 1u << i;
  return bits;
}

// A compound that is "*" and nothing else but pseudo-elements: the only kind of rule whose
// declarations can move into another rule without changing what it applies to.
bool IsSimpleUniversal(const TCSSSelector* S) {
  if (!S->IsUniversal || S->Prev || !S->Id.empty() || !S->Classes.empty() ||
      !S->AttrText.empty() || !S->NotSelectors.empty())
    return false;
  TCSSPseudo rest = S->PseudoClasses;
  // The three pseudo-elements are taken out of a copy, and nothing may remain: "*::before" passes,
  // while a universal selector with a further pseudo-class fails, as it matches fewer elements.
  rest.Exclude(pcBefore).Exclude(pcAfter).Exclude(pcMarker);
  return rest.Empty();
}

// Recompiles a declaration that now lives in Rule, so that its calc() tokens are kept alive by
// that rule and its compiled parts follow its tokens.
void RecompileIn(TCSSValue& V, TCSSSection* Rule) {
  V.Section = Rule;
  CompileValue(V, Rule);
}

// Moves the declarations of Sel's rule into F's rule. A declaration of a property that F's rule
// already declares replaces it in place, unless F's declaration is !important and the new one
// is not (the important one would win the cascade anyway); the others are appended in order.
void MergeUniversal(TCSSSelector* F, TCSSSelector* Sel) {
  TCSSSection* target = F->Section;
  TCSSSection* source = Sel->Section;
  TCSSValues rest;
  for (TCSSValue& s : source->Values) {
    bool found = false;
    // Searching from the back finds the last declaration of a property that the target rule lists
    // more than once.
    for (size_t i = target->Values.size(); i-- > 0;) {
      TCSSValue& f = target->Values[i];
      if (!rtl::SameText(f.Name, s.Name)) continue;
      found = true;
      // found is already set, so the weaker declaration is dropped here and not appended later.
      if (f.Important && !s.Important) break;
      f.Tokens = s.Tokens;
      f.Important = s.Important;
      f.Measure = s.Measure;
      f.Measure2 = s.Measure2;
      RecompileIn(f, target);
      break;
    }
    // New properties wait in rest, so they are not matched against each other: if the source lists
    // one property twice and the target lacks it, both declarations are appended in order.
    if (!found) rest.push_back(std::move(s));
  }
  for (TCSSValue& v : rest) {
    target->Values.push_back(std::move(v));
    RecompileIn(target->Values.back(), target);
  }
  // An empty Values list is the sign by which Parse and ParseValues see that the rule was merged
  // away and need not be kept.
  source->Values.clear();
  source->CompiledValues.clear();
  target->Compile();
}

}  // namespace

int32_t CSSHashChars(const Char* P, int32_t Len) { return int32_t(HashChars(P, Len)); }

// ---- TCSSStyleMap ----

namespace {

// The first capacity of a rule map. Most sheets are the one-rule self sheets of styled nodes,
// one per element; large document sheets grow their maps while they are parsed.
constexpr int32_t kRuleMapCapacity = 8;

}  // namespace

TCSSStyleMap::TCSSStyleMap(bool AIsPseudoMap)
    : THtObjectDictionary(kRuleMapCapacity, false, FieldOffset(&TCSSSelectors::Key), &CSSHashChars),
      IsPseudoMap(AIsPseudoMap) {}

// The dictionary owns none of its objects and frees its slots itself; only the lists go.
TCSSStyleMap::~TCSSStyleMap() {
  for (TCSSSelectors* l : FLists) delete l;
}

TCSSSelectors* TCSSStyleMap::FindList(int32_t AHash, StringView AKey) const {
  int32_t s = IndexOf(AHash, AKey);
  return s < 0 ? nullptr : static_cast<TCSSSelectors*>(Objects(s));
}

TCSSSelectors* TCSSStyleMap::FindList(StringView AKey) const { return FindList(Hash(AKey), AKey); }

TCSSSelectors* TCSSStyleMap::ListFor(StringView AKey) {
  // The hash is computed once and serves both the lookup and the insert.
  int32_t h = Hash(AKey);
  if (TCSSSelectors* list = FindList(h, AKey)) return list;
  std::unique_ptr<TCSSSelectors> made(new TCSSSelectors(false));
  TCSSSelectors* list = made.get();
  // The key is set before the list enters the dictionary, which is given the list's own string and
  // not the caller's view.
  list->Key = String(AKey);
  // made keeps ownership until push_back has succeeded, so a failed allocation there does not leak
  // the list.
  FLists.push_back(list);
  made.release();
  AddWithHash(h, list->Key, list);
  return list;
}

// Returns false only when Sel's declarations moved into an earlier rule; Sel itself is then in no
// list. A pseudo map ignores AKey and keeps one list for each pseudo-class.
bool TCSSStyleMap::AddSelector(StringView AKey, TCSSSelector* Sel, bool Merge,
                               TCSSPseudoClass Pseudo, bool AllowMerge) {
  if (IsPseudoMap) {
    TCSSSelectors* list = nullptr;
    for (TPseudoMapRec& r : PseudoLists)
      if (r.PseudoClass == Pseudo) list = r.Selectors;
    if (!list) {
      std::unique_ptr<TCSSSelectors> made(new TCSSSelectors(false));
      list = made.get();
      FLists.push_back(list);
      made.release();
      PseudoLists.push_back({Pseudo, list});
    }
    // A running union of the filed pseudo-classes. RemoveSection does not shrink it, so it may
    // name classes whose selectors are gone.
    PseudoSet += Sel->PseudoClasses;
    list->Add(Sel);
    return true;
  }
  TCSSSelectors* list = ListFor(AKey);
  // The rule must have this one selector only: merging "*, p" would take the declarations away
  // from p as well.
  if (Merge && AllowMerge && !Sel->Prev && Sel->Section && Sel->Section->Selectors.Count() == 1 &&
      IsSimpleUniversal(Sel)) {
    // Rules merge only if weight, media set, Custom and pseudo bits all agree; otherwise the moved
    // declarations would change rank or condition. With equal keys, "*{color:red}" followed by
    // "*{color:blue}" leaves one rule with blue.
    TMergeKey key{Sel->Weight, Sel->Section->MediaSet, Sel->Section->Custom,
                  PseudoBits(Sel->PseudoClasses)};
    auto found = FMergeTargets.find(key);
    if (found != FMergeTargets.end()) {
      MergeUniversal(found->second, Sel);
      return false;
    }
    // The first rule with a key is filed as usual and becomes the target for later ones.
    FMergeTargets.emplace(key, Sel);
  }
  list->Add(Sel);
  return true;
}

void TCSSStyleMap::ClearLists() {
  // The dictionary is emptied first, as its slots point at the lists deleted next.
  Clear(kRuleMapCapacity);
  for (TCSSSelectors* l : FLists) delete l;
  FLists.clear();
  PseudoLists.clear();
  PseudoSet.Clear();
  // The targets point at selectors whose rules the sheet may be about to free; a stale entry would
  // make the next universal rule merge into dead memory.
  FMergeTargets.clear();
}

void TCSSStyleMap::RemoveSection(const TCSSSection* Section) {
  for (TCSSSelectors* l : FLists) {
    // Counts down so that a deletion does not move the entries still to be checked.
    for (int32_t i = l->Count() - 1; i >= 0; --i)
      if (l->Items(i)->Section == Section) l->Delete(i);
  }
  // Merge targets of this section must go too, or a later universal rule would be merged into a
  // rule that is being deleted.
  for (auto it = FMergeTargets.begin(); it != FMergeTargets.end();) {
    if (it->second->Section == Section)
      it = FMergeTargets.erase(it);
    else
      ++it;
  }
}

int32_t TCSSStyleMap::ListCount() const { return int32_t(FLists.size()); }

TCSSSelectors* TCSSStyleMap::ListAt(int32_t Index) const { return FLists[size_t(Index)]; }

// ---- TCSSStyleMaps ----

TCSSStyleMaps::TCSSStyleMaps() : TagMap(std::make_unique<TCSSStyleMap>(false)) {}

TCSSStyleMaps::~TCSSStyleMaps() = default;

// Files a selector under the first key it has, in the order tag, id, class, attribute,
// pseudo-class. A selector such as "div#x.note" therefore sits only in the tag map, under "div",
// and its other conditions are not part of the key.
bool TCSSStyleMaps::AddSelector(TCSSSelector* Sel, bool AllowMerge) {
  auto ensure = [](std::unique_ptr<TCSSStyleMap>& m, bool pseudo) -> TCSSStyleMap& {
    if (!m) m = std::make_unique<TCSSStyleMap>(pseudo);
    return *m;
  };
  if (!Sel->Tag.empty())
    return TagMap->AddSelector(Sel->Tag, Sel, Sel->IsUniversal && Sel->AttrText.empty(), pcNone,
                               AllowMerge);
  if (!Sel->Id.empty()) return ensure(IdMap, false).AddSelector(Sel->Id, Sel, false, pcNone);
  // With several classes only the first serves as the key, so the selector is listed once.
  if (!Sel->Classes.empty())
    return ensure(ClassMap, false).AddSelector(Sel->Classes[0].s, Sel, false, pcNone);
  if (!Sel->AttrText.empty())
    return ensure(AttrMap, false).AddSelector(rtl::AsciiLowerCase(Sel->AttrText), Sel, false, pcNone);
  TCSSPseudo pseudo = Sel->PseudoClasses;
  // Pseudo-elements have already chosen the group in IndexSelector, so they do not count as a key
  // here.
  pseudo.Exclude(pcBefore).Exclude(pcAfter).Exclude(pcMarker);
  if (!pseudo.Empty()) return ensure(PseudoMap, true).AddSelector(u"", Sel, false, Sel->FirstPseudo);
  return true;  // nothing to file it by: no element is ever tested against it
}

void TCSSStyleMaps::Clear() {
  for (int32_t i = 0; i < 5; ++i)
    if (TCSSStyleMap* m = Map(i)) m->ClearLists();
}

void TCSSStyleMaps::RemoveSection(const TCSSSection* Section) {
  for (int32_t i = 0; i < 5; ++i)
    if (TCSSStyleMap* m = Map(i)) m->RemoveSection(Section);
}

// The numbers 0 to 4 let Clear and RemoveSection loop over the maps. The result is also null for a
// map that has not been created yet, so callers must test it.
TCSSStyleMap* TCSSStyleMaps::Map(int32_t Index) const {
  switch (Index) {
    case 0: return TagMap.get();
    case 1: return IdMap.get();
    case 2: return PseudoMap.get();
    case 3: return ClassMap.get();
    case 4: return AttrMap.get();
    default: return nullptr;
  }
}

// ---- Keyframes ----

void TCSSKeyFrameList::AddKeyFrame(TCSSSection* Section) {
  // A rule may name several positions: "0%, 100%" enters the same section twice, under 0 and under
  // 100.
  for (int32_t i = 0; i < Section->Selectors.Count(); ++i) {
    String text = SelectorText(Section->Selectors[i]);
    // -1 marks a selector that could not be read; the range test below then skips it.
    double pos = -1;
    if (text == u"from") {
      pos = 0;
    } else if (text == u"to") {
      pos = 100;
    } else if (!text.empty()) {
      double v = 0;
      // The last character is cut off before the conversion, so "50%" is read as 50.
      if (rtl::TryStrToFloat(StringView(text).substr(0, text.size() - 1), v)) pos = v;
    }
    // Written as a negated range test so that a NaN is skipped as well.
    if (!(pos >= 0 && pos <= 100)) continue;
    // Positions are kept as whole percentages: 33.3 is stored as 33.
    int32_t index = Add(int32_t(rtl::Round(pos)));
    PutObject(index, Section);
  }
}

// FOwned owns both the lists and their sections, while FIndex only finds lists by name. The index
// must not own them because AddList also enters lists that belong to another sheet's map.
TCSSKeyFrameMap::TCSSKeyFrameMap()
    : FIndex(16, false, FieldOffset(&TCSSKeyFrameList::Name)), FOwned(true) {}

TCSSKeyFrameMap::~TCSSKeyFrameMap() = default;

void TCSSKeyFrameMap::AddKeyFrameSection(const String& Name, TCSSSection* Section) {
  // Section is the map's from here on, also when there is no room for it.
  std::unique_ptr<TCSSSection> hold(FOwnedSet.count(Section) ? nullptr : Section);
  TCSSKeyFrameList* list = Find(Name);
  if (!list) {
    std::unique_ptr<TCSSKeyFrameList> made(new TCSSKeyFrameList);
    made->Name = Name;
    // The new list gets an owner before it is indexed, since the index would not free it.
    FOwned.Add(made.get());
    list = made.release();
    FOwnedSet.insert(list);
    FIndex.AddObject(list);
  }
  // hold is null when the map already owns the section, so the section enters FOwned only once and
  // is not deleted twice.
  if (hold) {
    FOwned.Add(Section);
    hold.release();
    FOwnedSet.insert(Section);
  }
  list->AddKeyFrame(Section);
}

TCSSKeyFrameList* TCSSKeyFrameMap::Find(StringView Name) const {
  TObject* obj = nullptr;
  return FIndex.TryGetValue(Name, obj) ? static_cast<TCSSKeyFrameList*>(obj) : nullptr;
}

// The list stays with the map that made it, which must outlive this index entry.
void TCSSKeyFrameMap::AddList(TCSSKeyFrameList* List) { FIndex.AddObject(List); }

// Only the names are forgotten. Lists and sections stay in FOwned, so other maps that took a list
// through AddList can go on using it.
void TCSSKeyFrameMap::ClearIndex() { FIndex.Clear(16); }

// ---- Fonts and media ----

TCSSCustomFont::TCSSCustomFont(StringView AFamily, const String& AURL, const String& ALoadedName)
    : Family(rtl::AsciiLowerCase(AFamily)), URL(AURL), LoadedName(ALoadedName) {}

bool CSSEvaluateMediaSet(const TCSSMediaSet& Set, TCSSMedia M, int64_t Width, int64_t DeviceWidth) {
  // A set applies to every medium only if it is exactly {cmAll}; otherwise it has to contain M.
  bool applies = Set.Medias == TCSSMedias{cmAll} || Set.Medias.Contains(M);
  if (!applies || !Set.HasSizeQuery) return applies;
  // A device width of 0 means that none was given, so the width stands in for it.
  if (DeviceWidth == 0) DeviceWidth = Width;
  // Bounds are inclusive and a maximum of 0 means no upper limit: with MinWidth 600 and MaxWidth
  // 900, widths 600 and 900 apply and 901 does not.
  return Width >= Set.MinWidth && (Set.MaxWidth == 0 || Width <= Set.MaxWidth) &&
         DeviceWidth >= Set.MinDeviceWidth &&
         (Set.MaxDeviceWidth == 0 || DeviceWidth <= Set.MaxDeviceWidth);
}

// ---- TCSSStyleSheet ----

TCSSStyleSheet::TCSSStyleSheet() : Main(std::make_unique<TCSSStyleMaps>()) {}

TCSSStyleSheet::~TCSSStyleSheet() {
  // The order follows the pointers: the maps refer to selectors inside the rules, and the rules
  // refer to media sets, so maps go first, then rules and keyframes, and the owned media sets
  // after them.
  Main.reset();
  Before.reset();
  After.reset();
  Marker.reset();
  fSections.Clear();
  FImports.reset();
  KeyFrames.reset();
  MediaSets.reset();
  FOwnMediaSets.reset();
  CustomFonts.reset();
  Variables.reset();
}

namespace {

// The font file of a @font-face src value: the last url() before a "truetype" format, else
// the last one before a "woff" format, else the first url() that names no format at all (the
// font's own signature tells what it is when it loads, as browsers read it).
String FontSource(const TCSSTokens& Src) {
  // Each format is searched through the whole value before the next is tried, so a truetype source
  // listed after a woff one still wins.
  for (const char16_t* format : {u"truetype", u"woff"}) {
    String last, chosen;
    for (const TCSSToken& t : Src) {
      // last holds the latest url() seen, which is the one a following format name belongs to.
      if (t.CType == ctURI) last = t.Name;
      if (t.Name == format) chosen = last;
    }
    if (!chosen.empty()) return chosen;
  }
  // A url() is held back until the next token of interest shows whether it names a format. For
  // url(a) format("svg"), url(b) the format clears a, and b is returned at the end.
  String pending;
  for (const TCSSToken& t : Src) {
    if (t.CType == ctURI) {
      if (!pending.empty()) return pending;
      pending = t.Name;
    } else if (t.CType == ctComma && !pending.empty()) {
      return pending;
    } else if (rtl::SameText(t.Name.view(), u"format")) {
      pending.clear();  // a source of another format
    }
  }
  return pending;
}

}  // namespace

void TCSSStyleSheet::Parse(const String& S, int64_t SetWeight, bool Custom) {
  if (rtl::Trim(S).empty()) return;
  TCSSParser parser(S, true);

  // The media sets the parser made are taken over as they come, before a rule that points at one
  // is kept (and also when the parser stops with an error). Room is made first, so that a set
  // always belongs to the parser or to the sheet.
  auto takeMediaSets = [this, &parser]() {
    if (!parser.MediaSets || parser.MediaSets->Count() == 0) return;
    if (!MediaSets) MediaSets = std::make_unique<THtObjectList>(false);
    if (!FOwnMediaSets) FOwnMediaSets = std::make_unique<THtObjectList>(true);
    const int32_t n = parser.MediaSets->Count();
    // At least doubling the capacity keeps the small hand-overs, made after each rule, from
    // reallocating every time.
    for (THtObjectList* list : {FOwnMediaSets.get(), MediaSets.get()})
      if (list->Capacity() - list->Count() < n) list->SetCapacity(std::max(list->Count() + n, 2 * list->Capacity()));
    void** items = parser.MediaSets->List();
    for (int32_t i = 0; i < n; ++i) {
      auto* set = static_cast<TCSSMediaSet*>(static_cast<TObject*>(items[i]));
      FOwnMediaSets->Add(set);
      MediaSets->Add(set);
      // Zero stands for "no bound", so a set with all four at zero is not a size query.
      bool bounded = set->MinWidth != 0 || set->MaxWidth != 0 || set->MinDeviceWidth != 0 ||
                     set->MaxDeviceWidth != 0;
      // A set for all media without bounds cannot change its result, so it does not turn the flag
      // on.
      if (!(set->Medias == TCSSMedias{cmAll}) || bounded) HasMediaQueries = true;
      if (bounded) {
        HasMediaSizeQueries = true;
        // CSSEvaluateMediaSet looks at the bounds only when this flag is set.
        set->HasSizeQuery = true;
      }
    }
    // Ownership is switched off just for the Clear, so that the parser's list forgets the sets
    // without deleting them, and then switched on again for the sets still to come.
    parser.MediaSets->SetOwnsObjects(false);
    parser.MediaSets->Clear();
    parser.MediaSets->SetOwnsObjects(true);
  };

  try {
    while (parser.NextSection()) {
      std::unique_ptr<TCSSSection> rule(parser.TakeSection());
      takeMediaSets();
      if (!rule) continue;
      rule->URL = URL;
      // A rule without declarations is freed here, before any map can point at it.
      if (rule->Values.empty()) continue;
      if (rule->FontFace) {
        TCSSTokens family = rule->ValuebyName(u"font-family");
        // Only the first token of the family counts, and "inherit" is treated as no name, which
        // leaves the font unregistered.
        String name = family.empty() || family[0].Name == u"inherit" ? String() : family[0].Name.str();
        String source = FontSource(rule->ValuebyName(u"src"));
        if (!name.empty() && !source.empty()) {
          if (!CustomFonts)
            CustomFonts = std::make_unique<THtObjectDictionary>(
                53, true, FieldOffset(&TCSSCustomFont::Family));
          std::unique_ptr<TCSSCustomFont> made(new TCSSCustomFont(name, source, String()));
          CustomFonts->AddObject(made.get());
          made.release();
        }
        // The font rule is kept with the others, but its selectors are not filed here.
        fSections.Add(rule.get());
        rule.release();
        continue;
      }
      if (!parser.KeyFramesName.empty()) {
        if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
        // The rule is released before the call because the keyframe map takes ownership even if it
        // fails midway.
        KeyFrames->AddKeyFrameSection(parser.KeyFramesName, rule.release());
        continue;
      }
      rule->Custom = Custom;
      // A declaration "--accent: red" is stored as the variable "accent". This must come before
      // the selectors are filed, because a merge can empty the rule's Values.
      for (const TCSSValue& v : rule->Values)
        if (rtl::StartsStr(u"--", v.NameToken.Name))
          SetVariable(v.NameToken.Name.substr(2), v.Tokens);
      for (int32_t i = 0; i < rule->Selectors.Count(); ++i) {
        TCSSSelector* sel = rule->Selectors[i];
        // The weight has to be set before filing, as it is part of the key that decides on a
        // merge.
        sel->Weight = SetWeight == SpecificityWeight ? CSSSpecificity(sel) : uint32_t(SetWeight);
        IndexSelector(sel);
      }
      // A rule whose declarations all moved into an earlier universal rule is left empty and
      // is dropped, so that repeated inline-style changes do not grow the sheet.
      if (rule->Values.empty()) continue;
      fSections.Add(rule.get());
      rule.release();
    }
  } catch (...) {
    // Rules already kept may point at sets the parser still owns, and those would die with it when
    // the exception leaves this function.
    takeMediaSets();
    throw;
  }

  for (const TCSSImport& import : parser.Imports) {
    String address = import.URLToken.Name.str();
    // Imports are only recorded, not loaded. The address is resolved against the sheet's own URL
    // when it has one.
    Imports().Add(URL.empty() ? address : CombineURL(URL, address));
  }
  // Picks up sets the parser made after the last rule it returned.
  takeMediaSets();
}

// Reads S as bare declarations with no selector or braces, and wraps them in a rule for "*" so
// that they take the same path through the maps as parsed rules.
void TCSSStyleSheet::ParseValues(const String& S, int64_t SetWeight) {
  if (rtl::Trim(S).empty()) return;
  TCSSParser parser(S, true);
  // ReadDeclarations gets its section by hand here, since no NextSection call opens one.
  parser.Section = std::make_unique<TCSSSection>(true);
  parser.ReadDeclarations();
  std::unique_ptr<TCSSSection> rule(parser.TakeSection());
  rule->MediaSet = CSSDefaultMediaSet();
  rule->URL = URL;
  rule->Compile();
  std::unique_ptr<TCSSSelector> made(new TCSSSelector(nullptr));
  TCSSSelector* sel = made.get();
  sel->Tag = u"*";
  sel->IsUniversal = true;
  sel->SetTest();
  // The rule owns the selector from here on; sel is just a view of it.
  rule->AddSelector(made.release());
  // A lone "*" has a specificity of zero.
  sel->Weight = SetWeight == SpecificityWeight ? 0 : uint32_t(SetWeight);
  if (rule->Values.empty()) return;
  IndexSelector(sel);
  if (rule->Values.empty()) return;  // merged into the first universal rule
  fSections.Add(rule.get());
  rule.release();
}

bool TCSSStyleSheet::IndexSelector(TCSSSelector* Sel, bool AllowMerge) {
  ++SelectorCounter;
  // An Order from 1 to 9999 is kept, so such a selector holds its place when Assign files it in
  // another sheet. Other values are replaced by this sheet's running counter.
  if (Sel->Order < 1 || Sel->Order > 9999) Sel->Order = SelectorCounter;
  TCSSStyleMaps* group;
  auto ensure = [](std::unique_ptr<TCSSStyleMaps>& g) {
    if (!g) g = std::make_unique<TCSSStyleMaps>();
    return g.get();
  };
  // The tests run in a fixed order, so a selector with more than one of these pseudo-elements goes
  // into the first matching group only. Groups other than Main are created on first use.
  if (Sel->PseudoClasses.Contains(pcBefore))
    group = ensure(Before);
  else if (Sel->PseudoClasses.Contains(pcAfter))
    group = ensure(After);
  else if (Sel->PseudoClasses.Contains(pcMarker))
    group = ensure(Marker);
  else
    group = Main.get();
  return group->AddSelector(Sel, AllowMerge);
}

// Source must outlive this sheet's use of its rules, because the maps here then point at Source's
// selectors, media sets and keyframe lists. Fonts and variables are entered as new objects owned
// by this sheet.
void TCSSStyleSheet::Assign(TCSSStyleSheet& Source) {
  if (&Source == this) return;
  // The rules stay Source's: its universal rules are filed as they are, never merged into
  // this sheet's (that would move declarations out of a sheet other documents still use).
  for (int32_t i = 0; i < Source.SectionCount(); ++i) {
    TCSSSection* rule = Source.Sections(i);
    for (int32_t k = 0; k < rule->Selectors.Count(); ++k) IndexSelector(rule->Selectors[k], false);
  }
  // The sets are shared and go into the list that does not own them. TestMediaSets on this sheet
  // therefore changes Disabled on the same objects that Source uses.
  if (Source.HasMediaQueries) {
    HasMediaQueries = true;
    if (!MediaSets) MediaSets = std::make_unique<THtObjectList>(false);
    if (Source.MediaSets)
      for (int32_t i = Source.MediaSets->Count() - 1; i >= 0; --i)
        MediaSets->Add(Source.MediaSets->Get(i));
  }
  if (Source.HasMediaSizeQueries) HasMediaSizeQueries = true;
  if (Source.CustomFonts) {
    if (!CustomFonts)
      CustomFonts =
          std::make_unique<THtObjectDictionary>(63, true, FieldOffset(&TCSSCustomFont::Family));
    int32_t pos = 0;
    while (TObject* obj = Source.CustomFonts->GetNext(pos)) {
      auto* font = static_cast<TCSSCustomFont*>(obj);
      // The copy starts with an empty loaded name, whatever the source font has.
      std::unique_ptr<TCSSCustomFont> made(new TCSSCustomFont(font->Family, font->URL, String()));
      CustomFonts->AddObject(made.get());
      made.release();
    }
  }
  if (Source.KeyFrames) {
    if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
    int32_t pos = 0;
    while (TCSSKeyFrameList* list = Source.KeyFrames->GetNext(pos)) KeyFrames->AddList(list);
  }
  if (Source.Variables) {
    int32_t pos = 0;
    while (TObject* obj = Source.Variables->GetNext(pos)) {
      auto* v = static_cast<TCSSVariable*>(obj);
      SetVariable(v->Name, v->Tokens);
    }
  }
}

void TCSSStyleSheet::Clear() {
  // The maps are cleared before fSections because they point into its rules. Media sets, fonts,
  // variables and imports are left as they are.
  for (TCSSStyleMaps* g : {Main.get(), Before.get(), After.get(), Marker.get()})
    if (g) g->Clear();
  fSections.Clear();
  if (KeyFrames) KeyFrames->ClearIndex();
}

void TCSSStyleSheet::ClearSection(const String& Selector) {
  int32_t i = 0;
  while (i < fSections.Count()) {
    TCSSSection* rule = Sections(i);
    // Only the first selector is compared: "h1" finds the rule "h1, h2", but "h2" does not. Every
    // matching rule is removed, not just the first.
    if (rule->Selectors.Count() > 0 && SelectorText(rule->Selectors[0]) == Selector) {
      rule->Values.clear();
      rule->CompiledValues.clear();
      // The rule is taken out of each group before Delete, while its address is still valid.
      for (TCSSStyleMaps* g : {Main.get(), Before.get(), After.get(), Marker.get()})
        if (g) g->RemoveSection(rule);
      // i stays put because the next rule moves into this place.
      fSections.Delete(i);
    } else {
      ++i;
    }
  }
}

rtl::TStringList& TCSSStyleSheet::Imports() {
  if (!FImports) FImports = std::make_unique<rtl::TStringList>();
  return *FImports;
}

// Returns true only if some set changed state, so a repeated call with the same arguments and
// untouched sets returns false.
bool TCSSStyleSheet::TestMediaSets(TCSSMedia M, int32_t AMediaWidth, int32_t AMediaDeviceWidth) {
  if (!MediaSets) return false;
  bool changed = false;
  for (int32_t i = 0; i < MediaSets->Count(); ++i) {
    auto* set = static_cast<TCSSMediaSet*>(MediaSets->Get(i));
    bool disabled = !CSSEvaluateMediaSet(*set, M, AMediaWidth, AMediaDeviceWidth);
    if (disabled != set->Disabled) {
      set->Disabled = disabled;
      changed = true;
    }
  }
  return changed;
}

void TCSSStyleSheet::GetAnimationSelectors(StringView KeyFramesName, int32_t FrameIndex,
                                           TCSSWeightList& WL) const {
  if (!KeyFrames) return;
  TCSSKeyFrameList* list = KeyFrames->Find(KeyFramesName);
  // FrameIndex is a position in the list, not a percentage; one out of range adds nothing.
  if (!list || FrameIndex < 0 || FrameIndex >= list->Count()) return;
  // Keyframe declarations enter the list at the weight of important ones.
  for (TCSSValue& v : list->Section(FrameIndex)->Values) WL.AddValue(CSSImportantWeight, 0, &v);
}

void TCSSStyleSheet::GetAnimationSteps(StringView KeyFramesName, TCSSAnimationSteps& Steps) const {
  if (!KeyFrames) return;
  TCSSKeyFrameList* list = KeyFrames->Find(KeyFramesName);
  if (!list) return;
  // Steps[i] is the percentage of the frame that GetAnimationSelectors takes as FrameIndex i. An
  // unknown name returns earlier and leaves Steps untouched.
  Steps.resize(size_t(list->Count()));
  for (int32_t i = 0; i < list->Count(); ++i) Steps[size_t(i)] = list->Ids(i);
}

// Parse passes Name without its leading dashes. The tokens go into a new object that the
// dictionary owns, and made guards it until AddObject has returned.
void TCSSStyleSheet::SetVariable(const String& Name, const TCSSTokens& Tokens) {
  if (!Variables)
    Variables = std::make_unique<THtObjectDictionary>(16, true, FieldOffset(&TCSSVariable::Name));
  std::unique_ptr<TCSSVariable> made(new TCSSVariable(Name, Tokens));
  Variables->AddObject(made.get());
  made.release();
}

}  // namespace qv
