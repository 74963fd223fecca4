/*
 * Finds the places where words may be broken, using one language object per code, handed out by a
 * shared registry that is built on first request and owns them. A lookup tries the language's own
 * word table first and falls back to a computed syllable rule for Russian alone. Table keys are
 * upper-cased both on storing and on lookup, so letter case does not matter.
 */
#include "canvas/hyphenation.h"

#include <memory>

#include "rtl/list.h"

namespace qv {

namespace {

std::unique_ptr<THtObjectDictionary>& Registry() {
  static std::unique_ptr<THtObjectDictionary> R;
  return R;
}

// Answers every code too long to be a language tag, so documents cannot grow the registry.
THtLanguage& UnregisteredLanguage() {
  static THtLanguage L{String()};
  return L;
}

constexpr char16_t RussianVowels[] = u"ЁАЕИЙОУЫЭЮЯ";
constexpr Char ShortI = 0x0419;

bool IsRussianVowel(Char c) {
  for (const char16_t* p = RussianVowels; *p; ++p)
    if (*p == c) return true;
  return false;
}

}  // namespace

THtLanguage::THtLanguage(const String& AName) : Name(AName) {}

THtLanguage::~THtLanguage() { delete Hyphen; }

THtLanguage* THtLanguage::GetLanguage(const String& LangCode) {
  if (LangCode.size() > MaxLangCodeLength) return &UnregisteredLanguage();
  auto& R = Registry();
  if (!R) R = std::make_unique<THtObjectDictionary>(16, true, FieldOffset(&THtLanguage::Name));
  TObject* Obj = nullptr;
  if (R->TryGetValue(LangCode, Obj)) return static_cast<THtLanguage*>(Obj);
  if (R->Count() >= MaxLanguages) return &UnregisteredLanguage();
  // The unique_ptr frees the new language if AddObject throws; after that the registry owns it.
  auto L = std::make_unique<THtLanguage>(LangCode);
  R->AddObject(L.get());
  return L.release();
}

TCardinalArray THtLanguage::GetHyphenationPositions(const String& Word) const {
  if (Word.size() < 4) return TCardinalArray();
  if (Hyphen) {
    TObject* Obj = nullptr;
    // An entry wins even with no positions, so a table can keep a Russian word whole.
    if (Hyphen->TryGetValue(rtl::UpperCase(Word), Obj)) return static_cast<THtHyphenItem*>(Obj)->Positions;
  }
  if (Name == u"ru") return RussianHyphenation(Word);
  return TCardinalArray();
}

// МОЛОКО has vowels at 2, 4 and 6; Last drops from 6 to 5 and the loop yields 3 and 5, МО-ЛО-КО.
TCardinalArray THtLanguage::RussianHyphenation(const String& Word) {
  TCardinalArray Res;
  const String S = rtl::UpperCase(Word);
  const size_t n = S.size();
  auto Vowel = [&](size_t k) { return IsRussianVowel(S[k - 1]); };  // 1-based
  size_t Vowels = 0;
  for (size_t k = 1; k <= n; ++k) Vowels += Vowel(k) ? 1 : 0;
  if (Vowels < 2) return Res;
  size_t Last = 1;
  for (size_t k = n; k >= 2; --k)
    if (Vowel(k)) {
      Last = k;
      break;
    }
  // Keeps at least two characters after every break.
  if (Last == n) Last = n - 1;
  if (Last < 2) return Res;
  size_t i = 1;
  do {
    bool V = Vowel(i);
    while (i <= Last && Vowel(i) == V) ++i;
    ++i;
    if (V)
      while (i <= Last && Vowel(i)) ++i;
    // Й counts as a vowel but stays with the vowel before it: ЗАЙКА breaks at 4, not at 3.
    if (i <= Last && S[i - 1] == ShortI && Vowel(i - 1)) ++i;
    if (i <= Last) Res.push_back(uint32_t(i));
  } while (i < Last);
  return Res;
}

void THtLanguage::AddHyphenation(const String& Word, const TCardinalArray& APositions) {
  if (!Hyphen) Hyphen = new THtObjectDictionary(32001, true, FieldOffset(&THtHyphenItem::Word));
  auto Item = std::make_unique<THtHyphenItem>();
  Item->Word = rtl::UpperCase(Word);
  Item->Positions = APositions;
  String Key = Item->Word;
  Hyphen->AddOrSetValue(Key, Item.release());
}

void THtLanguage::LoadHyphenationfromStream(TStream& ST) {
  TStringList Lines;
  Lines.LoadFromStream(ST);
  for (int32_t k = 0; k < Lines.Count(); ++k) {
    const String& Line = Lines[k];
    size_t Space = Line.find(u' ');
    size_t P = Space == String::npos ? 0 : Space + 1;  // 1-based position of the space, 0 without
    String Word = P > 0 ? Line.substr(0, P - 1) : String();
    TCardinalArray Positions;
    uint32_t h = 0;
    for (size_t j = P + 1; j <= Line.size(); ++j)
      if (Line[j - 1] == u'-') {
        // Takes off the word, the space and the hyphens already passed: in "banana ba-na-na" P is
        // 7, and hyphens at 10 and 13 give 3 and 5.
        Positions.push_back(uint32_t(j - P - h));
        ++h;
      }
    AddHyphenation(Word, Positions);
  }
}

}  // namespace qv
