// Keyword lookup in a keyword enumeration, with the answers of TEnumNames::FindKeyword (the
// prefix followed by the keyword without its hyphens, ASCII case ignored) but without walking
// every member name: the members are sorted once by the part of their name after the prefix.
// Every declared keyword of a style sheet is looked up so, once or several times.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/enums.h"
#include "rtl/strings.h"

namespace qv {

class TCSSKeywordIndex {
 public:
  TCSSKeywordIndex(const rtl::TEnumNames& Names, StringView Prefix);

  // The ordinal of the member named Prefix + Keyword (hyphens of Keyword left out, ASCII case
  // ignored); the lowest one when several match; -1 when none does.
  int32_t Find(StringView Keyword) const;
  // The enumeration and the prefix the index was made for.
  bool MadeFor(const rtl::TEnumNames* Names, StringView Prefix) const {
    return Names == FNames && Prefix == StringView(FPrefix);
  }

 private:
  const rtl::TEnumNames* FNames;
  String FPrefix;
  struct TEntry {
    String Key;  // the member name after the prefix, ASCII lower case
    int32_t Ordinal;
  };
  std::vector<TEntry> FEntries;  // sorted by Key
  size_t FMaxKey = 0;
};

}  // namespace qv
