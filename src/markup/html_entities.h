// The HTML named character references and the two lookups built from them: by name, for the
// tokenizer that decodes "&name;", and by character, for the text escaper of the HTML writer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "rtl/strings.h"

namespace qv {

struct THtmlEntity {
  String Name;     // without '&' and ';', case-sensitive
  uint32_t Value;  // one code point (the first, for the few names that stand for two)
};
using PHtmlEntity = const THtmlEntity*;

// The 2125 named references of the HTML standard that end in ';', ordered by name with ASCII case
// ignored (names equal but for case in code-unit order, upper case first).
std::span<const THtmlEntity> HtmlEntityTable();
inline constexpr int32_t HtmlEntityCount = 2125;

// Entities by name (exact case).
class THtEntityDictionary {
 public:
  THtEntityDictionary();
  ~THtEntityDictionary();
  THtEntityDictionary(const THtEntityDictionary&) = delete;
  THtEntityDictionary& operator=(const THtEntityDictionary&) = delete;
  // The code point of the name given as CharCount characters at p; 0 when there is none.
  uint32_t FindEntity(const Char* p, int32_t CharCount) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Entities by code point, first table entry of a code point winning, leaving out the ranges that
// the writer emits as themselves (0-591, 880-1279, 1328-1871, 8192-8351).
class THtEntityReverseDictionary {
 public:
  THtEntityReverseDictionary();
  ~THtEntityReverseDictionary();
  THtEntityReverseDictionary(const THtEntityReverseDictionary&) = delete;
  THtEntityReverseDictionary& operator=(const THtEntityReverseDictionary&) = delete;
  // The entry kept for the 16-bit character c, or null.
  PHtmlEntity FindEntity(Char c) const;
  // Number of code points kept (all of them, including those above U+FFFF).
  int32_t Count() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// The name (without '&' and ';') that the HTML writer writes for the 16-bit character c, the one
// EntityReverseDictionary().FindEntity(c) gives, or empty; from a table made when the program
// is compiled.
StringView WrittenEntityName(Char c);

// The process-wide instances, built on first use (thread-safe) and read-only afterwards.
const THtEntityDictionary& EntityDictionary();
const THtEntityReverseDictionary& EntityReverseDictionary();

}  // namespace qv
