/*
 * Checks the table of CSS properties: how entries are registered, found by name and walked, and
 * what each entry records. The tests read the one process-wide registry through Entry and
 * AllEntries, which hand out the registry's own records, so pointers can be compared for identity.
 * The last test fills a registry of its own, because it adds entries. Several expectations pin
 * whole tables or exact counts, so a change to the registered properties has to be matched here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "css/css_property_registry.h"

using namespace qv;

namespace {

// Throws for a name that is not registered, so the failing test reports the name instead of
// dereferencing null. Tests that expect a miss call Find directly.
TCSSPropRec& Entry(const char16_t* Name) {
  TCSSPropRec* rec = CSSPropertyRegistry().Find(Name);
  if (!rec) throw std::runtime_error("missing property " + rtl::UTF16ToUTF8(Name));
  return *rec;
}

std::vector<TCSSPropRec*> AllEntries() {
  std::vector<TCSSPropRec*> all;
  // GetNext takes the position by reference and moves it on; the walk starts at 0 and ends at the
  // first null.
  int32_t pos = 0;
  while (TCSSPropRec* rec = CSSPropertyRegistry().GetNext(pos)) all.push_back(rec);
  return all;
}

// Keeps the order of SubProps, so the comparisons below check the order of the longhands as well
// as their names.
std::vector<String> SubPropNames(const TCSSPropRec& rec) {
  std::vector<String> names;
  for (const TCSSPropRec* sub : rec.SubProps) names.push_back(sub->Name);
  return names;
}

}  // namespace

// A registration added before the registry is built runs once, in the build; one added after
// it runs at once. Both work on the process's registry.
namespace {
// The callbacks capture nothing and report through these variables instead.
TCSSPropertyRegistry* GSeenFirst = nullptr;
TCSSPropertyRegistry* GSeenSecond = nullptr;
int GFirstRuns = 0, GSecondRuns = 0;
}  // namespace

TEST(CSSPropertyRegistry, AddedRegistrationsRunOnceOnTheProcessRegistry) {
  AddCSSPropertyRegistration([](TCSSPropertyRegistry& R) {
    ++GFirstRuns;
    GSeenFirst = &R;
  });
  TCSSPropertyRegistry& registry = CSSPropertyRegistry();
  // This holds whether or not another test has built the registry already: the callback then ran
  // when it was added, otherwise in the build that the call above set off.
  EXPECT_EQ(GFirstRuns, 1);
  EXPECT_EQ(GSeenFirst, &registry);
  AddCSSPropertyRegistration([](TCSSPropertyRegistry& R) {
    ++GSecondRuns;
    GSeenSecond = &R;
  });
  EXPECT_EQ(GSecondRuns, 1);
  EXPECT_EQ(GSeenSecond, &registry);
  // Fetching the registry again must not replay the callbacks.
  CSSPropertyRegistry();
  EXPECT_EQ(GFirstRuns, 1);
  EXPECT_EQ(GSecondRuns, 1);
}

TEST(CSSPropertyRegistry, HoldsTheEngineProperties) {
  std::vector<TCSSPropRec*> all = AllEntries();
  // An empty walk would let the loop below pass without checking anything.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(size_t(CSSPropertyRegistry().Count()), all.size()) << "every entry is reached by the walk";
  std::set<int> ids;
  for (TCSSPropRec* rec : all) {
    // insert().second is false for an id already in the set, so two entries sharing an id fail
    // here.
    EXPECT_TRUE(ids.insert(rec->Id).second) << rtl::UTF16ToUTF8(rec->Name);
    // Getting the same record back also shows that names are unique: of two entries with one name,
    // Find could return only one.
    EXPECT_EQ(CSSPropertyRegistry().Find(rec->Name), rec);
    EXPECT_EQ(rec->DefaultNumber, 0);
    // Find compares names exactly, so a registered name with a capital would be missed by a lookup
    // in lower case.
    EXPECT_EQ(rtl::AsciiLowerCase(rec->Name), rec->Name);
  }
  // Inheritance and the need of a new layout, on properties whose answers are plain.
  struct {
    const char16_t* Name;
    bool Inherited, AffectsLayout;
  } flags[] = {
      {u"color", true, false},        {u"cursor", true, false},     {u"font-size", true, true},
      {u"display", false, true},      {u"width", false, true},      {u"margin-left", false, true},
      {u"background-color", false, false},
  };
  for (const auto& f : flags) {
    EXPECT_EQ(Entry(f.Name).Inherited, f.Inherited) << rtl::UTF16ToUTF8(f.Name);
    EXPECT_EQ(Entry(f.Name).AffectsLayout, f.AffectsLayout) << rtl::UTF16ToUTF8(f.Name);
  }
  // The SVG presentation properties are left to the SVG elements.
  for (TCSSProperty svg : {cspClipPath, cspFill, cspStroke, cspTextAnchor}) EXPECT_FALSE(ids.count(svg));
  EXPECT_TRUE(ids.count(cspBreakAfter));
  // The name "unknown" has an entry of its own, so Find returns a record for it and not null.
  EXPECT_EQ(Entry(u"unknown").Id, cspUnknown);
  EXPECT_EQ(Entry(u"unknown").PropType, cptNumber);
}

TEST(CSSPropertyRegistry, NamesMatchTheIdTable) {
  // The registered name is the id's name without "csp", hyphenated: a cheap check that the
  // two tables have not slipped against each other.
  for (TCSSPropRec* rec : AllEntries()) {
    String idName = CSSPropertyNames.Name(rec->Id);
    // Must stop the test on failure, since substr(3) below throws on a name shorter than three
    // characters.
    ASSERT_TRUE(idName.starts_with(u"csp"));
    String bare;
    // For example, "font-kerning" becomes "fontkerning", which equals the "FontKerning" of
    // cspFontKerning once case is ignored.
    for (Char c : rec->Name)
      if (c != u'-') bare.push_back(c);
    EXPECT_TRUE(rtl::SameText(idName.substr(3), bare)) << rtl::UTF16ToUTF8(rec->Name);
  }
  EXPECT_EQ(CSSPropertyNames.Name(cspFontKerning), u"cspFontKerning");
  // Every id has its name in the table, registered or not.
  for (int32_t id = 0; id < int32_t(CSSPropertyNames.Count); ++id)
    EXPECT_TRUE(CSSPropertyNames.Name(TCSSProperty(id)).starts_with(u"csp")) << id;
}

TEST(CSSPropertyRegistry, LookupIsExact) {
  // "Display" misses although "display" is registered: Find does not fold case, so that is up to
  // the caller.
  EXPECT_EQ(CSSPropertyRegistry().Find(u"Display"), nullptr);
  EXPECT_EQ(CSSPropertyRegistry().Find(u"grid-template"), nullptr);
  EXPECT_EQ(CSSPropertyRegistry().Find(u""), nullptr);
  TCSSPropRec& display = Entry(u"display");
  EXPECT_EQ(display.Id, cspDisplay);
  EXPECT_EQ(display.PropType, cptEnum);
  // Compared by address: the entry must point at the shared name table itself.
  EXPECT_EQ(display.EnumType, &DisplayStyleNames);
  EXPECT_EQ(display.EnumPrefix, u"ds");
}

// TryKeyword matches a keyword against the member names of the property's own enumeration, leaving
// out the prefix, case and hyphens. "INLINE-BLOCK" and "inlineblock" both reach dsInlineBlock this
// way. The extra spelling "disc" ignores case but not hyphens, so "dis-c" fails.
TEST(CSSPropertyRegistry, Keywords) {
  struct {
    const char16_t* Property;
    const char16_t* Keyword;
    int32_t Ordinal;  // -1: no match
  } const cases[] = {
      {u"display", u"inline-block", dsInlineBlock},
      {u"display", u"INLINE-BLOCK", dsInlineBlock},
      {u"display", u"inlineblock", dsInlineBlock},
      {u"display", u"table-row-group", dsTableRowGroup},
      {u"display", u"grid", -1},
      {u"box-sizing", u"content-box", bsContentbox},
      {u"font-weight", u"100", fw100},
      {u"font-weight", u"550", -1},
      {u"flex-wrap", u"nowrap", fwNowrap},
      {u"flex-wrap", u"bold", -1},  // "fw" of font-weight is not flex-wrap's enumeration
      {u"white-space", u"nowrap", wsNowrap},
      {u"white-space", u"pre-wrap", wsPreWrap},
      {u"table-layout", u"fixed", tlFixed},
      {u"text-decoration-line", u"line-through", tlLineThrough},
      {u"border-left-style", u"dashed", lsDashed},
      {u"outline-style", u"groove", lsGroove},
      {u"align-self", u"baseline", aiBaseLine},
      {u"break-after", u"avoid-column", cbaAvoidColumn},
      {u"direction", u"rtl", cdRTL},
      {u"font-kerning", u"none", kmNone},
      // CSS writes the filled circle marker "disc"; the member's own spelling works as well.
      {u"list-style-type", u"disc", lstDisk},
      {u"list-style-type", u"DISC", lstDisk},
      {u"list-style-type", u"disk", lstDisk},
      {u"list-style-type", u"dis-c", -1},
      {u"list-style-position", u"disc", -1},  // the spelling belongs to list-style-type only
      {u"contenteditable", u"true", -1},  // an enum property without an enumeration
      {u"overflow", u"hidden", -1},
      {u"color", u"red", -1},
  };
  for (const auto& c : cases) {
    int32_t ordinal = -1;
    bool found = Entry(c.Property).TryKeyword(c.Keyword, ordinal);
    // An expected ordinal of -1 means that the call must return false; the ordinal is compared
    // only after a match.
    EXPECT_EQ(found, c.Ordinal >= 0) << rtl::UTF16ToUTF8(c.Property) << " " << rtl::UTF16ToUTF8(c.Keyword);
    if (found) {
      EXPECT_EQ(ordinal, c.Ordinal) << rtl::UTF16ToUTF8(c.Keyword);
    }
  }
}

TEST(CSSPropertyRegistry, EveryEnumerationCarriesItsPrefix) {
  int withEnum = 0;
  for (TCSSPropRec* rec : AllEntries()) {
    // Entries without a name table must not carry a prefix either.
    if (!rec->EnumType) {
      EXPECT_TRUE(rec->EnumPrefix.empty());
      continue;
    }
    ++withEnum;
    // The reverse does not hold: contenteditable is of type cptEnum but has no table, so code must
    // test EnumType before using it.
    EXPECT_EQ(rec->PropType, cptEnum) << rtl::UTF16ToUTF8(rec->Name);
    for (int32_t i = 0; i < rec->EnumType->Count; ++i) {
      String member = rec->EnumType->Name(i);
      EXPECT_TRUE(member.starts_with(rec->EnumPrefix)) << rtl::UTF16ToUTF8(member);
      // Every member is found again by its own keyword.
      int32_t ordinal = -1;
      // With the prefix "ds", dsInlineBlock is looked up as "InlineBlock". If two members of one
      // enumeration differed only in case, one of them would come back with the other's ordinal
      // and fail below.
      EXPECT_TRUE(rec->TryKeyword(StringView(member).substr(rec->EnumPrefix.size()), ordinal));
      EXPECT_EQ(ordinal, i) << rtl::UTF16ToUTF8(member);
    }
  }
  // Pins the number of properties with a name table; registering or dropping one changes it.
  EXPECT_EQ(withEnum, 50);
}

TEST(CSSPropertyRegistry, Shorthands) {
  using V = std::vector<String>;
  EXPECT_EQ(SubPropNames(Entry(u"margin")),
            (V{u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"}));
  // The parts of border are shorthands by CSS rules themselves, so reaching single sides takes
  // more than one step through SubProps.
  EXPECT_EQ(SubPropNames(Entry(u"border")), (V{u"border-color", u"border-style", u"border-width"}));
  EXPECT_EQ(SubPropNames(Entry(u"border-radius")),
            (V{u"border-top-left-radius", u"border-top-right-radius",
               u"border-bottom-right-radius", u"border-bottom-left-radius"}));
  EXPECT_EQ(SubPropNames(Entry(u"font")),
            (V{u"font-style", u"font-weight", u"font-size", u"font-family"}));
  EXPECT_EQ(SubPropNames(Entry(u"outline")), (V{u"outline-style", u"outline-color", u"outline-width"}));
  EXPECT_EQ(SubPropNames(Entry(u"list-style")), (V{u"list-style-type"}));
  // These CSS shorthands have no list of parts, so code that walks SubProps finds nothing for
  // border-top or background.
  EXPECT_TRUE(Entry(u"border-top").SubProps.empty());
  EXPECT_TRUE(Entry(u"background").SubProps.empty());
  EXPECT_TRUE(Entry(u"margin-top").SubProps.empty());
}

TEST(CSSPropertyRegistry, LayoutAndInheritFlags) {
  struct {
    const char16_t* Name;
    // The columns stand in the opposite order to the table in HoldsTheEngineProperties, where
    // Inherited comes first.
    bool AffectsLayout, Inherited;
  } const cases[] = {
      {u"border-left", true, false},   {u"border-top", true, false},
      {u"border-right", true, false},  {u"border-bottom", true, false},
      {u"border", true, false},        {u"border-top-width", true, false},
      {u"color", false, true},         {u"float", false, false},
      {u"box-sizing", false, false},   {u"clear", false, false},
      {u"writing-mode", false, true},  {u"font", true, false},
      {u"font-size", true, true},      {u"letter-spacing", true, false},
      {u"visibility", false, false},   {u"zoom", true, false},
      {u"list-style-position", true, true}, {u"background-color", false, false},
      {u"text-shadow", false, true},   {u"outline-width", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Entry(c.Name).AffectsLayout, c.AffectsLayout) << rtl::UTF16ToUTF8(c.Name);
    // A shorthand has flags of its own, not taken from its parts: font is not inherited while
    // font-size is.
    EXPECT_EQ(Entry(c.Name).Inherited, c.Inherited) << rtl::UTF16ToUTF8(c.Name);
  }
}

// Pairs each value type with the base recorded for percentages. Vertical margins and paddings
// refer to the container's width, as CSS has it, while height and top refer to its height. Entries
// such as z-index and outline-color carry cpptWidth too, so that base alone does not show that a
// property takes percentages.
TEST(CSSPropertyRegistry, TypesAndPercentBases) {
  struct {
    const char16_t* Name;
    TCSSPropertyType Type;
    TCSSPropertyParentType Parent;
  } const cases[] = {
      {u"width", cptLength, cpptContainerWidth},
      {u"margin-top", cptLength, cpptContainerWidth},
      {u"padding-bottom", cptLength, cpptContainerWidth},
      {u"height", cptLength, cpptContainerHeight},
      {u"top", cptLength, cpptContainerHeight},
      {u"background-position-y", cptLength, cpptHeight},
      {u"background-position-x", cptLength, cpptWidth},
      {u"line-height", cptLength, cpptFontSize},
      {u"font", cptComplex, cpptFontSize},
      {u"border-width", cptLength, cpptWidth},
      {u"z-index", cptNumber, cpptWidth},
      {u"outline-color", cptColor, cpptWidth},
      {u"clear", cptString, cpptWidth},
      {u"font-kerning", cptEnum, cpptWidth},
      {u"font-feature-settings", cptComplex, cpptWidth},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Entry(c.Name).PropType, c.Type) << rtl::UTF16ToUTF8(c.Name);
    EXPECT_EQ(Entry(c.Name).ParentType, c.Parent) << rtl::UTF16ToUTF8(c.Name);
  }
}

TEST(CSSPropertyRegistry, RegisteringMore) {
  // A local registry keeps fill-opacity out of the process-wide one that the other tests walk and
  // count.
  TCSSPropertyRegistry registry;
  RegisterCSSProperties(registry);
  TCSSPropRec* margin = registry.Find(u"margin");
  ASSERT_NE(margin, nullptr);
  // An unregistered longhand adds nothing; the call chains.
  EXPECT_EQ(&margin->AddSubProp(u"margin-nowhere"), margin);
  // Still the four sides: the unknown name left no null pointer in the list.
  EXPECT_EQ(margin->SubProps.size(), 4u);

  TCSSPropRec& fill = registry.Register(u"fill-opacity", cspFillOpacity, cptNumber, cpptWidth,
                                        true, false);
  // Register returns a reference to the stored entry, so fields it takes no argument for can be
  // set afterwards.
  fill.DefaultNumber = 1;
  // Counts fill-opacity too. A new property in RegisterCSSProperties moves this number and the
  // same one below.
  EXPECT_EQ(registry.Count(), 150);
  EXPECT_EQ(registry.Find(u"fill-opacity"), &fill);

  // Registering a name again keeps the entry, so compiled values pointing at it stay valid.
  TCSSPropRec* top = registry.Find(u"margin-top");
  TCSSPropRec& again = registry.Register(u"margin-top", cspMarginTop, cptLength,
                                         cpptContainerWidth, false, true);
  EXPECT_EQ(&again, top);
  EXPECT_EQ(registry.Count(), 150);
  // SubProps holds pointers to entries, so a replaced margin-top would leave margin with a stale
  // one.
  EXPECT_EQ(margin->SubProps[0], top);
}
