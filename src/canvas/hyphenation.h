// Where a word of a language may be broken at the end of a line: a per-language word table,
// and a built-in syllable rule for Russian. A position p means a break before the word's p-th
// character (1-based).
#pragma once

#include <cstdint>

#include "foundation/byte_strings.h"  // TCardinalArray
#include "foundation/robin_hood_dictionary.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// One entry of a word table.
class THtHyphenItem : public TObject {
 public:
  String Word;  // upper case, the key
  TCardinalArray Positions;
};

class THtLanguage : public TObject {
 public:
  explicit THtLanguage(const String& AName);
  ~THtLanguage() override;
  THtLanguage(const THtLanguage&) = delete;
  THtLanguage& operator=(const THtLanguage&) = delete;

  // The registered language of this code (compared exactly), created on first request. A
  // code longer than any language tag, and any new code once the registry is full, is answered
  // by one shared language without a table.
  static THtLanguage* GetLanguage(const String& LangCode);

  // The break positions of Word, empty when there are none.
  TCardinalArray GetHyphenationPositions(const String& Word) const;
  // Stores Word (upper-cased) with APositions, replacing an earlier entry of the word.
  void AddHyphenation(const String& Word, const TCardinalArray& APositions);
  // One line per word: the word, a space, the word with "-" at each break.
  void LoadHyphenationfromStream(TStream& ST);

  // The positions of the Russian syllable rule for Word.
  static TCardinalArray RussianHyphenation(const String& Word);

  String Name;
  THtObjectDictionary* Hyphen = nullptr;  // THtHyphenItem by Word, owning; created on first use

  // The longest language tag the registry keeps (a BCP 47 tag has at most 35 characters).
  static constexpr size_t MaxLangCodeLength = 35;
  // The most languages the registry keeps (documents name a handful).
  static constexpr int32_t MaxLanguages = 4096;
};

}  // namespace qv
