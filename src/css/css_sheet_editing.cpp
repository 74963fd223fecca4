// Text output and editing of style sheets, and the registry of extension sheets.
#include <memory>
#include <unordered_set>

#include "css/css_property_registry.h"
#include "css/css_style_sheet.h"
#include "css/css_text_output.h"
#include "css/css_tokenizer.h"
#include "foundation/fast_string.h"

namespace qv {

namespace {

// Sheet text may be written into a style element: a "</style" in it (from a document's value or
// media query) would end that element early. The "/" is escaped, which CSS reads as "/".
String GuardStyleEnd(String S) {
  // Each "</" is looked at once. The seven characters of "</style" must fit before the name is
  // compared, without regard to case, so a "</" at the very end of S passes unchanged.
  size_t pos = 0;
  while ((pos = S.find(u"</", pos)) != String::npos) {
    if (pos + 7 <= S.size() && rtl::SameText(StringView(S).substr(pos + 2, 5), u"style")) {
      S.insert(pos + 1, 1, u'\\');
      // After the insertion "<" is at pos, the backslash at pos + 1 and "/" at pos + 2, so the
      // search resumes at the "s" of "style".
      pos += 3;
    } else {
      pos += 2;
    }
  }
  return S;
}

}  // namespace

// Token names are joined with nothing between them, so any blank in the result has to come from
// the tokens themselves.
String CSSMediaSetAsString(const TCSSMediaSet& Set) {
  String s = u"@media ";
  for (const TCSSToken& t : Set.Tokens) s += t.Name;
  return s;
}

String TCSSStyleSheet::AsString() const {
  TFastString fs(1024);
  const TCSSMediaSet* open = nullptr;
  for (int32_t i = 0; i < SectionCount(); ++i) {
    const TCSSSection* rule = Sections(i);
    // Media sets are compared by address: consecutive rules sharing one set go into one block,
    // while two sets with equal text give two blocks.
    if (rule->MediaSet != open) {
      if (open) fs.Add(u"}\r\n");
      open = nullptr;
      // A set without tokens leaves open null, so its rules are written outside any block.
      if (rule->MediaSet && !rule->MediaSet->Tokens.empty()) {
        fs.Add(CSSMediaSetAsString(*rule->MediaSet));
        fs.Add(u"{\r\n");
        open = rule->MediaSet;
      }
    }
    fs.Add(rule->AsString());
    fs.Add(u"\r\n");
  }
  if (open) fs.Add(u"}\r\n");
  // The guard runs over the finished text, so it also catches a "</style" formed where two pieces
  // meet.
  return GuardStyleEnd(fs.AsString());
}

// Rules are reached through the selectors in the Main maps, so they come in map order, not sheet
// order. A rule with the selectors "h1, h2" is met once for each, and seen lets only the first add
// its text.
String TCSSStyleSheet::AsInlineString() const {
  std::unordered_set<const TCSSSection*> seen;
  String result;
  for (int32_t m = 0; m < 5; ++m) {
    const TCSSStyleMap* map = Main->Map(m);
    if (!map) continue;
    for (int32_t l = 0; l < map->ListCount(); ++l) {
      const TCSSSelectors* list = map->ListAt(l);
      for (int32_t k = 0; k < list->Count(); ++k) {
        const TCSSSection* rule = list->Items(k)->Section;
        if (rule && seen.insert(rule).second) result += rule->AsInlineString();
      }
    }
  }
  return rtl::Trim(result);
}

void TCSSStyleSheet::Minify() {
  for (int32_t i = 0; i < SectionCount(); ++i) Sections(i)->Minify();
}

// Reads the first rule only; a sheet without rules gives an empty token list.
TCSSTokens TCSSStyleSheet::ValuebyName(StringView PropName) const {
  if (SectionCount() == 0) return TCSSTokens();
  return Sections(0)->ValuebyName(PropName);
}

void TCSSStyleSheet::AddInlineValue(const String& PropName, const String& PropValue) {
  if (SectionCount() == 0) return;
  TCSSPropRec* rec = CSSPropertyRegistry().Find(rtl::AsciiLowerCase(PropName));
  if (!rec) return;
  TCSSTokenizer tokenizer(PropValue, true);
  if (!tokenizer.NextToken() && tokenizer.Eof) return;
  TCSSSection* rule = Sections(0);
  TCSSValue v;
  v.PropRec = rec;
  // The declaration carries the property's name, so that it is written back as a declaration
  // of that property and not as a bare value.
  v.NameToken.CType = ctIdent;
  v.NameToken.Name = rec->Name;
  v.Tokens.push_back(tokenizer.Token);
  v.Section = rule;
  rule->Values.push_back(std::move(v));
  // This must come before the rule is compiled: expansion copies a plain longhand into
  // CompiledValues as it stands, with whatever was compiled into it here.
  CompileValue(rule->Values.back(), rule);
  // Styling reads the compiled declarations; without this the value would never apply.
  rule->Compile();
}

void TCSSStyleSheet::DeleteValueFromSections(StringView PropName) {
  for (int32_t i = 0; i < SectionCount(); ++i) {
    TCSSSection* rule = Sections(i);
    size_t k = 0;
    while (k < rule->Values.size()) {
      const TCSSValue& v = rule->Values[k];
      // After a deletion k stays put, because the next value has moved into that index; advancing
      // would skip it.
      if (rtl::SameText(v.NameToken.Name, PropName) || rtl::SameText(v.Name, PropName))
        rule->DeleteValue(int32_t(k));
      else
        ++k;
    }
  }
}

namespace {

// For "div.a > p.b" Visit gets "p.b" first, then "div.a" through Prev. Compounds inside
// NotSelectors are not visited.
template <typename F>
void ForEachCompound(const TCSSStyleSheet& Sheet, F&& Visit) {
  for (const TCSSStyleMaps* g : {Sheet.Main.get(), Sheet.Before.get(), Sheet.After.get()}) {
    if (!g) continue;
    for (int32_t m = 0; m < 5; ++m) {
      const TCSSStyleMap* map = g->Map(m);
      if (!map) continue;
      for (int32_t l = 0; l < map->ListCount(); ++l) {
        const TCSSSelectors* list = map->ListAt(l);
        for (int32_t k = 0; k < list->Count(); ++k)
          for (const TCSSSelector* c = list->Items(k); c; c = c->Prev) Visit(*c);
      }
    }
  }
}

}  // namespace

// L is not cleared: names are appended to what the caller already has there, and a name already
// present is not added again. Class names arrive in lower case, as AddClass stored them.
void TCSSStyleSheet::GetAllClasses(rtl::TStringList& L) const {
  ForEachCompound(*this, [&L](const TCSSSelector& c) {
    for (const TCSSClassRec& k : c.Classes)
      if (L.IndexOf(k.s.str()) < 0) L.Add(k.s.str());
  });
}

void TCSSStyleSheet::GetAllIds(rtl::TStringList& L) const {
  ForEachCompound(*this, [&L](const TCSSSelector& c) {
    if (!c.Id.empty() && L.IndexOf(c.Id) < 0) L.Add(c.Id);
  });
}

// ---- Extensions ----

namespace {

// Stays null until the first registration, so readers must test it. It is returned by reference so
// that RegisterExtension can fill it.
std::unique_ptr<THtObjectList>& ExtensionRegistry() {
  static std::unique_ptr<THtObjectList> registry;
  return registry;
}

}  // namespace

TCSSExtension::TCSSExtension() = default;
TCSSExtension::~TCSSExtension() = default;

void TCSSExtension::RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS) {
  auto& registry = ExtensionRegistry();
  if (!registry) registry = std::make_unique<THtObjectList>(true);
  auto ext = std::make_unique<TCSSExtension>();
  ext->KeyClasses = AKeyClasses;
  ext->CSS = std::make_unique<TCSSStyleSheet>();
  ext->CSS->Parse(ACSS, TCSSStyleSheet::SpecificityWeight, false);
  // The list owns its objects. Ownership is released only after Add has returned, so an exception
  // thrown by Add still frees the extension.
  registry->Add(ext.get());
  ext.release();
}

void TCSSExtension::AddExtensions(const THtStringList& ClassList, TCSSStyleSheet& StyleSheet) {
  auto& registry = ExtensionRegistry();
  if (!registry) return;
  for (int32_t i = 0; i < registry->Count(); ++i) {
    auto* ext = static_cast<TCSSExtension*>(registry->Get(i));
    for (const String& k : ext->KeyClasses)
      if (ClassList.ContainsKey(k)) {
        StyleSheet.Assign(*ext->CSS);
        // One matching key is enough: with keys "a" and "b" both in ClassList, the extension's
        // sheet is still assigned only once.
        break;
      }
  }
}

int32_t TCSSExtension::Count() {
  auto& registry = ExtensionRegistry();
  return registry ? registry->Count() : 0;
}

}  // namespace qv
