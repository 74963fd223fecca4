/*
 * Collects styles in a dictionary keyed either by a whole style text or by five property values
 * joined with semicolons, so a repeated style finds its first class again. Both ways of adding
 * create their entries through NewItem, which numbers the generated names. The plain and SVG text
 * variants differ only in the name and prefix tables they hand to IndexProperties. A second
 * dictionary leads from later names of a known style to its first class. Escaping happens only
 * while the rules are written, so stored keys, styles and names stay as given.
 */
#include "css/css_style_indexer.h"

#include <memory>

#include "rtl/strings.h"

namespace qv {

namespace {

// Entry i belongs with entry i of the prefix table below; the order also fixes each value's place
// in the lookup key.
const char16_t* const kTextNames[5] = {u"font-family", u"font-size", u"color",
                                       u"background-color", u"line-height"};
const char16_t* const kTextPrefixes[5] = {u"font-family: ", u"font-size:", u"color:",
                                          u"background-color:", u"line-height:"};
const char16_t* const kSVGTextNames[5] = {u"font-family", u"font-size", u"fill", u"font-weight",
                                          u"font-style"};
const char16_t* const kSVGTextPrefixes[5] = {u"font-family: ", u"font-size:", u"fill:",
                                             u"font-weight:", u"font-style:"};

// Appends S for a style element: "<" (which could close the element), "&" (markup in XML),
// braces (which could end the rule and start another) and a final backslash (which would
// escape the rule's own closing brace) are written as CSS escapes, which read back as the
// same characters inside strings and names.
void AddCSSText(TFastString& Out, StringView S) {
  // Start of the stretch not copied yet. For "a<b", i = 1 copies "a", adds the escape and sets run
  // to 2; the last Add copies "b".
  size_t run = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t* escape = nullptr;
    switch (S[i]) {
      // The space ends the hex escape; without it a following "b" would be read as another hex
      // digit.
      case u'<': escape = u"\\3c "; break;
      case u'&': escape = u"\\26 "; break;
      case u'{': escape = u"\\7b "; break;
      case u'}': escape = u"\\7d "; break;
      case u'\\':
        if (i + 1 == S.size()) escape = u"\\5c ";
        break;
      default: break;
    }
    if (!escape) continue;
    Out.Add(S.substr(run, i - run));
    Out.Add(StringView(escape));
    run = i + 1;
  }
  Out.Add(S.substr(run));
}

}  // namespace

TStyleIndexer::TStyleIndexer()
    : Styles(std::make_unique<THtObjectDictionary>(129, true,
                                                   FieldOffset(&TCSSStyleIndexerItem::Key))),
      Aliases(std::make_unique<THtObjectDictionary>(65, true, FieldOffset(&TStringRec2::Name))) {}

TStyleIndexer::~TStyleIndexer() = default;

TCSSStyleIndexerItem* TStyleIndexer::NewItem(const String& Key, const String& Style,
                                             const String& AName) {
  // The dictionary owns the item once it holds it; until then a failed allocation frees it here.
  auto item = std::make_unique<TCSSStyleIndexerItem>();
  // Set before AddObject, since the dictionary reads the key inside the object through its field
  // offset.
  item->Key = Key;
  item->Style = Style;
  item->ClassName = AName.empty() ? u"f" + rtl::ToString(std::to_string(Counter)) : AName;
  Styles->AddObject(item.get());
  // Named items count too: after one named style, the first generated name is f1, not f0.
  ++Counter;
  return item.release();
}

String TStyleIndexer::AddStyle(const String& AStyle, const String& AName) {
  TObject* found = nullptr;
  if (!Styles->TryGetValue(AStyle, found)) return NewItem(AStyle, AStyle, AName)->ClassName;
  auto* item = static_cast<TCSSStyleIndexerItem*>(found);
  // With "color:red" stored as class "a", adding it again as "b" returns "a" and records "b" as an
  // alias of "a".
  if (!AName.empty() && AName != item->ClassName) {
    std::unique_ptr<TStringRec2> made(new TStringRec2(AName, item->ClassName));
    Aliases->AddObject(made.get());
    made.release();
  }
  return item->ClassName;
}

String TStyleIndexer::ResolveClassName(const String& AName) const {
  if (AName.empty()) return AName;
  TObject* found = nullptr;
  // One lookup is enough, because an alias stores an item's class name and not another alias.
  if (!Aliases->TryGetValue(AName, found)) return AName;
  return static_cast<TStringRec2*>(found)->Value;
}

String TStyleIndexer::IndexProperties(TCSSStyleSet& ASet, const char16_t* const (&Names)[5],
                                      const char16_t* const (&Prefixes)[5]) {
  String values[5];
  String key;
  for (int i = 0; i < 5; ++i) {
    values[i] = ASet.GetValue(Names[i]);
    // Separators are kept for empty values, so a lone font-size of 12px gives ";12px;;;" and
    // cannot match the same text in another position.
    if (i > 0) key += u';';
    key += values[i];
  }
  // Four bare separators mean all five values are empty; leaving here creates no item and clears
  // nothing.
  if (key == u";;;;") return String();
  TObject* found = nullptr;
  TCSSStyleIndexerItem* item;
  if (Styles->TryGetValue(key, found)) {
    item = static_cast<TCSSStyleIndexerItem*>(found);
  } else {
    String style;
    for (int i = 0; i < 5; ++i) {
      if (values[i].empty()) continue;
      style += Prefixes[i];
      style += values[i];
      style += u';';
    }
    item = NewItem(key, style, String());
  }
  // Runs for known keys as well, since the returned class now carries these values.
  for (const char16_t* name : Names) ASet.SetValue(name, u"");
  return item->ClassName;
}

String TStyleIndexer::IndexTextStyle(TCSSStyleSet& ASet) {
  return IndexProperties(ASet, kTextNames, kTextPrefixes);
}

String TStyleIndexer::IndexSVGTextStyle(TCSSStyleSet& ASet) {
  return IndexProperties(ASet, kSVGTextNames, kSVGTextPrefixes);
}

void TStyleIndexer::WriteCSS(TFastString& AOut) const {
  int32_t pos = 0;
  while (TObject* o = Styles->GetNext(pos)) {
    const auto* item = static_cast<const TCSSStyleIndexerItem*>(o);
    AOut.AddChar(u'.');
    AddCSSText(AOut, item->ClassName);
    AOut.AddChar(u'{');
    AddCSSText(AOut, item->Style);
    AOut.AddChar(u'}');
    AOut.Add(StringView(u"\r\n"));
  }
}

String TStyleIndexer::GetCSS() const {
  TFastString s(256);
  WriteCSS(s);
  return s.AsString();
}

}  // namespace qv
