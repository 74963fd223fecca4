#include "canvas/hyphenation.h"

#include <gtest/gtest.h>

#include "rtl/numbers.h"
#include "rtl/stream.h"

namespace qv {
namespace {

TCardinalArray P(std::initializer_list<uint32_t> l) { return TCardinalArray(l); }

TEST(Hyphenation, RussianRule) {
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  struct Case {
    const char16_t* Word;
    TCardinalArray Expected;
  } cases[] = {
      {u"МОЛОКО", P({3, 5})},
      {u"молоко", P({3, 5})},      // the lookup upper-cases
      {u"СТОЛ", P({})},            // one vowel
      {u"МОЛ", P({})},             // fewer than four characters
      {u"МАЙКА", P({4})},          // the short i stays with its vowel: МАЙ-КА
      {u"ВЁДРА", P({3})},          // Ё counts as a vowel
      {u"ВОДА", P({3})},           // never at the last character
  };
  for (const Case& c : cases) EXPECT_EQ(ru->GetHyphenationPositions(c.Word), c.Expected) << rtl::UTF16ToUTF8(c.Word);
}

TEST(Hyphenation, RegistryKeepsCodesExactly) {
  THtLanguage* a = THtLanguage::GetLanguage(u"ru");
  EXPECT_EQ(a, THtLanguage::GetLanguage(u"ru"));
  THtLanguage* b = THtLanguage::GetLanguage(u"RU");
  EXPECT_NE(a, b);
  EXPECT_EQ(b->Name, u"RU");
  // Only "ru" applies the Russian rule; another language without a table answers nothing.
  EXPECT_TRUE(b->GetHyphenationPositions(u"МОЛОКО").empty());
  EXPECT_TRUE(THtLanguage::GetLanguage(u"de")->GetHyphenationPositions(u"Silbentrennung").empty());
}

TEST(Hyphenation, OverlongCodesShareOneUnregisteredLanguage) {
  String Long(36, u'x');
  THtLanguage* l1 = THtLanguage::GetLanguage(Long);
  THtLanguage* l2 = THtLanguage::GetLanguage(String(200, u'y'));
  EXPECT_EQ(l1, l2);
  EXPECT_TRUE(l1->Name.empty());
  // A 35-character tag is still a language of its own.
  String Max(35, u'z');
  EXPECT_EQ(THtLanguage::GetLanguage(Max)->Name, Max);
}

TEST(Hyphenation, WordTable) {
  THtLanguage L(u"de");
  L.AddHyphenation(u"Haus", P({3}));
  L.AddHyphenation(u"HAUS", P({2}));  // the same word: the second entry replaces the first
  L.AddHyphenation(u"Ei", P({2}));
  EXPECT_EQ(L.GetHyphenationPositions(u"haus"), P({2}));
  EXPECT_TRUE(L.GetHyphenationPositions(u"Ei").empty());  // too short, listed or not
  EXPECT_TRUE(L.GetHyphenationPositions(u"Baum").empty());

  // A table entry wins over the Russian rule.
  THtLanguage ru(u"ru");
  ru.AddHyphenation(u"молоко", P({2}));
  EXPECT_EQ(ru.GetHyphenationPositions(u"МОЛОКО"), P({2}));
  EXPECT_EQ(ru.GetHyphenationPositions(u"КОРОВА"), P({3, 5}));
}

TEST(Hyphenation, StreamOfWords) {
  const char* Text =
      "Silbentrennung Sil-ben-tren-nung\r\n"
      "Donaudampfschiff Do-nau-dampf-schiff\n"
      "\xC3\xBC" "bermorgen \xC3\xBC" "ber-mor-gen\n"
      "ohneleerzeichen\n";
  TBytesStream S(TBytes(Text, Text + std::char_traits<char>::length(Text)));
  THtLanguage L(u"de");
  L.LoadHyphenationfromStream(S);
  EXPECT_EQ(L.GetHyphenationPositions(u"SILBENTRENNUNG"), P({4, 7, 11}));
  EXPECT_EQ(L.GetHyphenationPositions(u"donaudampfschiff"), P({3, 6, 11}));
  EXPECT_EQ(L.GetHyphenationPositions(u"ÜBERMORGEN"), P({5, 8}));
  ASSERT_NE(L.Hyphen, nullptr);
  EXPECT_EQ(L.Hyphen->Count(), 4);  // the line without a space is kept under the empty word
}

// Last in the file: it fills the process's registry.
TEST(Hyphenation, TheRegistryStopsGrowing) {
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  THtLanguage* Last = nullptr;
  for (int i = 0; i < THtLanguage::MaxLanguages + 10; ++i) Last = THtLanguage::GetLanguage(u"x-" + rtl::IntToStr(i));
  EXPECT_TRUE(Last->Name.empty());  // the shared, unregistered language
  EXPECT_EQ(THtLanguage::GetLanguage(u"ru"), ru);  // registered languages are still found
  EXPECT_EQ(THtLanguage::GetLanguage(u"ru")->GetHyphenationPositions(u"МОЛОКО"), P({3, 5}));
}

}  // namespace
}  // namespace qv
