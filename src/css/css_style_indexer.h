// Folds repeated inline style texts of a converted document into generated CSS classes, so that
// elements carry a short class name instead of a long style attribute, and writes the
// collected classes as one block of rules for the document's style element. One indexer lives
// for one conversion or one drawing; items are never removed.
#pragma once

#include <cstdint>
#include <memory>

#include "css/css_style_set.h"
#include "foundation/fast_string.h"
#include "foundation/object.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/strings.h"

namespace qv {

// One collected style.
class TCSSStyleIndexerItem : public TObject {
 public:
  String Key;        // the lookup key
  String Style;      // the declarations inside the rule's braces
  String ClassName;  // the rule's class
};

// One alias: the class name Name stands for the class Value.
class TStringRec2 : public TObject {
 public:
  TStringRec2(const String& AName, const String& AValue) : Name(AName), Value(AValue) {}
  String Name;
  String Value;
};

class TStyleIndexer {
 public:
  TStyleIndexer();
  ~TStyleIndexer();
  TStyleIndexer(const TStyleIndexer&) = delete;
  TStyleIndexer& operator=(const TStyleIndexer&) = delete;

  // The class of the style text AStyle: a new class (AName, or a generated "f<n>") for a new
  // text; for a known text its existing class, AName then becoming an alias of it.
  String AddStyle(const String& AStyle, const String& AName);
  // The class the alias AName stands for, or AName itself.
  String ResolveClassName(const String& AName) const;
  // Moves font-family, font-size, color, background-color and line-height of ASet into a
  // shared class and returns its name; empty (and ASet unchanged) when ASet has none of them.
  String IndexTextStyle(TCSSStyleSet& ASet);
  // The same with font-family, font-size, fill, font-weight and font-style (SVG text).
  String IndexSVGTextStyle(TCSSStyleSet& ASet);
  // Appends ".class{style}" and CR LF for every collected style. The text is safe inside a
  // style element: characters that could end it or the rule are written as CSS escapes.
  void WriteCSS(TFastString& AOut) const;
  String GetCSS() const;

  std::unique_ptr<THtObjectDictionary> Styles;   // TCSSStyleIndexerItem by Key, owning
  int32_t Counter = 0;                           // items created so far
  std::unique_ptr<THtObjectDictionary> Aliases;  // TStringRec2 by Name, owning

 private:
  String IndexProperties(TCSSStyleSet& ASet, const char16_t* const (&Names)[5],
                         const char16_t* const (&Prefixes)[5]);
  TCSSStyleIndexerItem* NewItem(const String& Key, const String& Style, const String& AName);
};

}  // namespace qv
