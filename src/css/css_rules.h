// A parsed CSS rule: its selectors, its declarations as written (Values) and after shorthand
// expansion (CompiledValues, what the cascade reads), its media set and its place in the text.
// A style sheet owns its rules; computed styles borrow pointers to compiled values, so they
// must be reset before the rule is freed.
#pragma once

#include <cstdint>
#include <memory>

#include "css/css_media.h"
#include "css/css_selectors.h"
#include "css/css_values.h"
#include "foundation/object_list.h"
#include "rtl/strings.h"

namespace qv {

class TCSSSection : public TObject {
 public:
  // With AOwnsSelectors the rule frees its selectors.
  explicit TCSSSection(bool AOwnsSelectors);
  ~TCSSSection() override;
  TCSSSection(const TCSSSection&) = delete;
  TCSSSection& operator=(const TCSSSection&) = delete;

  // The TCSSCalcValueObjects whose tokens calc() measures of this rule point to; created on
  // first use.
  std::unique_ptr<THtObjectList> FCalcValues;
  TCSSSelectors Selectors;
  TCSSValues Values;          // as read; one entry per name (the last one written)
  TCSSValues CompiledValues;  // after shorthand expansion; rebuilt by Compile
  int32_t BlockStartPos = 0;  // 1-based position of the rule's first character
  int32_t BlockEndPos = 0;    // 1-based position of the last character of the closing token
  bool Custom = false;        // the rule comes from a custom sheet
  bool FontFace = false;      // a @font-face rule
  TCSSMediaSet* MediaSet = nullptr;  // not owned
  String URL;                        // the address of the sheet the rule came from

  // Sets S's Section to this rule and appends it to Selectors.
  void AddSelector(TCSSSelector* S);
  // Appends a copy of V whose Section is this rule; no compile step, no check for duplicates.
  void AddValue(const TCSSValue& V);
  // Removes the entry at Index of Values and recompiles. An invalid Index raises EListError.
  void DeleteValue(int32_t Index);
  // The tokens of the first entry of Values whose name token's text equals Name (ASCII case
  // ignored); empty when there is none.
  TCSSTokens ValuebyName(StringView Name) const;
  // That entry itself, or null.
  PCSSValue ItembyName(StringView Name);
  // Like ValuebyName, over CompiledValues.
  TCSSTokens CompiledValuebyName(StringView Name) const;
  // Rebuilds CompiledValues from Values: shorthands become their compiled longhands,
  // vendor-prefixed and unregistered properties are left out.
  void Compile();
  // Text output, defined with the CSS text writer: the rule as CSS text, its declarations as
  // an inline style, and the folding of four equal border or padding sides into one.
  String AsString() const;
  String AsInlineString() const;
  void Minify();
  // Keeps the calc() tokens of a value alive with the rule; the returned array is stable.
  TCSSTokens* AddCalcValue(const TCSSTokens& Tokens);
};

}  // namespace qv
