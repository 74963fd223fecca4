// A small value-type list of CSS declarations (name and value strings) in which converters and
// drawing code collect the inline style of one element before writing it out as a style
// attribute or handing it to the style indexer. The pairs are kept sorted by name (ordinal,
// case-sensitive comparison of UTF-16 units), each name at most once.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/strings.h"

namespace qv {

struct TCSSStyleSetRec {
  String Name;   // the property name, normally lower case
  String Value;  // the value text; an empty value stays in the set but is not written out
};

struct TCSSStyleSet {
  std::vector<TCSSStyleSetRec> Items;

  // Binary search: true with the pair's index, or false with the insertion index.
  bool Find(StringView Name, int32_t& Index) const;
  // The value, empty when the name is absent.
  String GetValue(StringView Name) const;
  // Replaces a present value (also by ""); inserts an absent name only with a non-empty value.
  void SetValue(StringView Name, StringView Value);
  // True when the name is present with exactly this value.
  bool HasValue(StringView Name, StringView Value) const;
  // Sets one declaration "name:value" (a final ";" dropped, nothing trimmed).
  void AddDeclaration(StringView Text);
  // SetValue of every pair of Other, in its order.
  void AddSet(const TCSSStyleSet& Other);
  // Inserts the pairs of Other whose names are absent here (empty values included).
  void AddMissing(const TCSSStyleSet& Other);
  // Deletes every pair whose value equals Other's value of that name (absent counts as "").
  void RemoveEqualValues(const TCSSStyleSet& Other);
  void Assign(const TCSSStyleSet& Other) { Items = Other.Items; }
  int32_t Count() const { return int32_t(Items.size()); }
  void Clear() { Items.clear(); }

  // "name:value;" for every pair whose value is not blank, in name order.
  String AsString() const;
  // ' style="..."' with AsString as the attribute value, escaped for an HTML or XML
  // attribute; empty when AsString is.
  String AsStyleAttribute() const;
  // Replaces the pairs by the declarations of an inline style text, as the CSS parser reads
  // and writes them back.
  void SetAsString(const String& Text);
  // The value as an absolute length in CSS pixels; 0 for units that need an element
  // (%, em, ex, vw, vh), for keywords and for an absent name; rem counts 13 pixels.
  float GetPx(StringView Name) const;
};

}  // namespace qv
