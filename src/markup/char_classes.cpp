/*
 * Classifies characters through numeric range tests and a table computed at compile time, and
 * triggers the lazily built dictionaries of its neighbours. The tests keep no state and look at
 * one UTF-16 unit at a time. The start-up function works purely by its side effects: it discards
 * what it looks up.
 */
#include "markup/char_classes.h"

#include "markup/colour_values.h"
#include "markup/html_entities.h"

namespace qv {

namespace {

constexpr std::array<uint8_t, 256> MakeJSONCharClass() {
  std::array<uint8_t, 256> t{};
  t[u'\t'] = t[u'\n'] = t[u'\r'] = t[u' '] = 3;
  t[u'"'] = t[u'\''] = 4;
  t[u','] = 5;
  t[u'-'] = t[u'.'] = 11;
  for (int c = u'0'; c <= u'9'; ++c) t[size_t(c)] = 11;
  t[u':'] = 10;
  t[u'['] = 8;
  t[u']'] = 9;
  t[u'_'] = 1;
  for (int c = u'a'; c <= u'z'; ++c) t[size_t(c)] = 1;
  t[u'{'] = 6;
  t[u'}'] = 7;
  return t;
}

}  // namespace

const std::array<uint8_t, 256> JSONCharClass = MakeJSONCharClass();

THtTextRunBidi GetCharBidi(Char c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return bdLTR;
  if (c >= u'0' && c <= u'9') return bdWeakLRT;
  if (c <= 0x7E) return bdNeutral;
  if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F)) return bdRTL;
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
      (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return bdRTL;  // U+10E60-U+10E7F cannot occur in one UTF-16 unit
  // The right-to-left presentation forms lie above this limit, so their tests must come first. For
  // example U+00E9 falls through to bdLTR, while the ideograph U+4E00 becomes bdNeutral.
  if (c > 0x2000) return bdNeutral;
  return bdLTR;
}

bool ContainsCJK(StringView S) {
  for (Char c : S) {
    unsigned hi = unsigned(c) >> 8;
    if ((hi >= 0x4E && hi <= 0x9F) || hi == 0xF9 || hi == 0xFA) return true;
  }
  return false;
}

void InitializeMarkupUnit() {
  // The character-class and escape tables are constants; only the dictionaries need building.
  (void)EntityDictionary();
  (void)EntityReverseDictionary();
  (void)ColorFromName(u"black");
}

}  // namespace qv
