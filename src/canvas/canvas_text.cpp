// The canvas's text services: cutting text into runs for line layout, the font-availability
// test and the mapping of the CSS generic families.
#include <bitset>
#include <memory>
#include <mutex>

#include "canvas/canvas.h"
#include "markup/char_classes.h"

namespace qv {

namespace {

// Tab, LF, CR, 32-38, 40-47, 58-63 and the no-break space: where a word ends.
const std::bitset<256> BreakSet = [] {
  std::bitset<256> b;
  b.set(9).set(10).set(13).set(160);
  for (int c = 32; c <= 38; ++c) b.set(size_t(c));
  // Code 39, the apostrophe, is left out so that a word such as don't is not cut at it.
  for (int c = 40; c <= 47; ++c) b.set(size_t(c));
  for (int c = 58; c <= 63; ++c) b.set(size_t(c));
  return b;
}();

// The punctuation that gathers into one run: 33-47, 58-64, 91-96, 123-126.
const std::bitset<256> PunctuationSet = [] {
  std::bitset<256> b;
  for (int c = 33; c <= 47; ++c) b.set(size_t(c));
  for (int c = 58; c <= 64; ++c) b.set(size_t(c));
  for (int c = 91; c <= 96; ++c) b.set(size_t(c));
  for (int c = 123; c <= 126; ++c) b.set(size_t(c));
  return b;
}();

// Zero-terminated, as InMarks walks up to the terminator. SplitString allows no break before a
// closing mark and none after an opening one.
constexpr char16_t ClosingMarks[] = u"!),.:;?]}，、。—ˇ¨〃々～…’”〕〉》」』〗】";
constexpr char16_t OpeningMarks[] = u"([{‘“";

bool InBreakSet(Char c) { return c < 256 && BreakSet.test(c); }
bool IsCJK(Char c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiAlnum(Char c) { return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool InMarks(const char16_t* Marks, Char c) {
  for (const char16_t* p = Marks; *p; ++p)
    if (*p == c) return true;
  return false;
}
// Follows the first character of a punctuation run.
bool PunctuationContinues(Char c) {
  // Narrower than PunctuationSet at 64: an @ can begin a punctuation run but ends one already
  // begun, so )@ gives two runs.
  if (c == 0 || IsDigit(c)) return false;
  if (c < 64) return c != 9 && c != 10 && c != 13 && c != 32;
  return (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// One mutex for all canvases, built on first use.
std::mutex& HasFontLock() {
  static std::mutex m;
  return m;
}

}  // namespace

// Each pass of the loop cuts one run, picked by its first character, and the next run starts where
// it ended, so the runs cover s without gaps or overlap.
void THtCanvasClass::SplitString(const String& s, THtTextRuns& Runs, const THtTextRunClass* RunClass) const {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const size_t start = i;
    const Char c = s[i];
    THtTextRunFlags Flags;
    THtTextRunBidi Bidi = bdNeutral;
    // Taken before the branches, so every pass advances and s[i - 1] is valid in the loops below.
    ++i;
    if (c == 9) {
      while (i < n && s[i] == 9) ++i;
      Flags = {trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfTab};
    } else if (c == 13 || c == 10) {
      // CR LF or LF CR counts as one line break, while two equal codes in a row give two runs.
      if (i < n && (s[i] == 13 || s[i] == 10) && s[i] != c) ++i;
      Flags = {trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfLineBreak};
    } else if (c == 32) {
      while (i < n && s[i] == 32) ++i;
      Flags = {trfSpace, trfBlank, trfBreakBefore, trfBreakAfter};
    } else if (c == 160) {
      while (i < n && s[i] == 160) ++i;
      // No break flags here, so a no-break space offers no place to wrap.
      Flags = {trfSpace};
    } else if (c == u'/') {
      Flags = {trfBreakBefore};
    } else if (c == u'!' || c == u'%' || c == u',' || c == u'-' || c == u'?') {
      Flags = {trfBreakAfter};
      // A comma or minus before a digit belongs to the number, so the break after it is dropped.
      // In " -5" the minus gets a break before it; in "3-5", or at the start of the text, it gets
      // none.
      if ((c == u',' || c == u'-') && i < n && IsDigit(s[i])) {
        Bidi = bdWeakLRT;
        Flags.Clear();
        if (start > 0 && !IsDigit(s[start - 1])) Flags = {trfBreakBefore};
      }
    } else if (c < 256 && PunctuationSet.test(c)) {
      while (i < n && PunctuationContinues(s[i])) ++i;
    } else if (IsDigit(c)) {
      // The direction stays weak even when letters follow, as in 10px, which is one run.
      Bidi = bdWeakLRT;
      while (i < n) {
        Char d = s[i];
        if (d == 0) break;
        if (IsAsciiAlnum(d)) {
          ++i;
        } else if ((d == u',' || d == u'.' || d == u'/') && i + 1 < n && IsAsciiAlnum(s[i - 1]) &&
                   IsAsciiAlnum(s[i + 1])) {
          // A separator is taken only between two letters or digits: 1,234.5 stays whole, but the
          // comma of "12, " is not taken here.
          ++i;
        } else if (GetCharBidi(d) == bdLTR) {
          ++i;
        } else {
          break;
        }
      }
    } else if (IsCJK(c)) {
      Bidi = bdLTR;
      // Each CJK character is its own run. In 中、文 the first may break before but not after,
      // because 、 follows; 、 itself may break only after.
      if (!InMarks(ClosingMarks, c)) Flags.Include(trfBreakBefore);
      if (!InMarks(OpeningMarks, c) && !(i < n && InMarks(ClosingMarks, s[i]))) Flags.Include(trfBreakAfter);
    } else {
      Bidi = GetCharBidi(c);
      while (i < n) {
        Char d = s[i];
        // The second half of a surrogate pair never starts a run of its own.
        if (IsLowSurrogate(d) && IsHighSurrogate(s[i - 1])) {
          ++i;
          continue;
        }
        if (InBreakSet(d) || IsCJK(d)) break;
        // A high surrogate joins whatever its direction, and its low half then follows through the
        // test above. Digits join left-to-right text, so abc123 is one run.
        bool Joins = GetCharBidi(d) == Bidi || IsHighSurrogate(d) ||
                     (Bidi == bdLTR && (d == u'\'' || d == u'-' || IsDigit(d) || d == u'_' || d == u'`'));
        if (!Joins) break;
        ++i;
      }
    }
    THtTextRun* R = nullptr;
    if (!RunClass || RunClass == THtTextRun::ClassRef()) {
      R = &Runs.AddRun();
    } else {
      Runs.Add(RunClass->Create());
      R = Runs.GetRun(Runs.Count() - 1);
    }
    // Start is 1-based: "ab cd" gives Start 1, 3 and 4 with Count 2, 1 and 2.
    R->Start = int32_t(start + 1);
    R->Count = int32_t(i - start);
    R->Flags = Flags;
    R->Bidi = Bidi;
  }
  Runs.Trim();
}

bool THtCanvasClass::HasFont(const String& FontName) const {
  std::lock_guard<std::mutex> Guard(HasFontLock());
  THtStringList* All = AllFonts();
  if (!All) return false;
  // The list is filled on first need with lower-case names, which is why the lookups lower-case
  // theirs. If it stays empty, the next call enumerates again.
  if (All->Count() == 0) {
    TStringList Names;
    GetFonts(Names);
    for (int32_t k = 0; k < Names.Count(); ++k) All->Add(rtl::LowerCase(Names[k]), nullptr);
  }
  String Name = rtl::LowerCase(FontName);
  // The full name goes first, so an installed face whose own name ends in a suffix is found before
  // anything is cut.
  if (All->ContainsKey(Name)) return true;
  // Each suffix is tried once, in this order, on the name as already shortened: "x light narrow"
  // becomes "x", but "x narrow light" only "x narrow". The leading space keeps " bold" from
  // matching inside " extrabold".
  static const char16_t* const Suffixes[] = {u" narrow", u" black", u" bold",       u" extrabold",
                                             u" medium", u" light", u" extralight", u" regular"};
  for (const char16_t* Suffix : Suffixes)
    if (rtl::EndsStr(Suffix, Name)) Name.resize(Name.size() - std::char_traits<char16_t>::length(Suffix));
  return All->ContainsKey(Name);
}

// Changes Family in place, and leaves it as it was when the whole string matches no entry.
void THtCanvasClass::DecodeFontFamily(String& Family) const {
  static const char16_t* const Map[][2] = {
      {u"monospace", u"Courier New"},    {u"serif", u"Times New Roman"},
      {u"sans-serif", u"Arial"},         {u"system-ui", u"Segoe UI"},
      {u"cursive", u"Lucida Calligraphy"}, {u"fantasy", u"Harrington"},
      {u"times", u"Times New Roman"}};
  for (const auto& M : Map)
    if (rtl::SameText(Family, M[0])) {
      Family = M[1];
      return;
    }
}

}  // namespace qv
