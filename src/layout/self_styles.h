// Parsed style texts shared by all documents of the process: a dictionary of sheets keyed by
// the text they were parsed from. The inline style attributes of elements use one (elements
// whose own style is only that attribute share one parsed sheet).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "css/css_style_sheet.h"
#include "rtl/strings.h"

namespace qv {

class TSelfStyles {
 public:
  // At most MaxSheets texts are kept: the sheets of later texts stay with their callers.
  explicit TSelfStyles(size_t MaxSheets = 8192) : FMaxSheets(MaxSheets) {}
  TSelfStyles(const TSelfStyles&) = delete;
  TSelfStyles& operator=(const TSelfStyles&) = delete;

  // Stores StyleSheet under Key (its Key becomes Key) and answers it; when a sheet is stored
  // under Key already, StyleSheet is freed and the stored one answered. When the dictionary is
  // full, StyleSheet stays with the caller and the answer is null.
  TCSSStyleSheet* AddSS(const String& Key, std::unique_ptr<TCSSStyleSheet>& StyleSheet);
  // True with the sheet stored under Key; False with null.
  bool FindSS(const String& Key, TCSSStyleSheet*& StyleSheet) const;
  size_t Count() const;

 private:
  mutable std::mutex FLock;
  size_t FMaxSheets;
  std::unordered_map<String, std::unique_ptr<TCSSStyleSheet>> FSheets;
};

// The process-wide dictionary of the sheets of elements' inline style attributes (the keys are
// the attributes' texts).
TSelfStyles& InlineStyleSheets();

}  // namespace qv
