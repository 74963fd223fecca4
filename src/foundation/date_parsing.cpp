#include "foundation/date_parsing.h"

#include <algorithm>

#include "rtl/exceptions.h"

namespace qv {

namespace {

struct TDateFields {
  int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  bool HasDate = false, HasTime = false, Afternoon = false;
};

class TMaskScanner {
 public:
  // shownS and shownMask are what the mismatch error names: the caller's text and mask.
  TMaskScanner(StringView s, StringView mask, StringView shownS, StringView shownMask)
      : S(s), M(mask), ShownS(shownS), ShownMask(shownMask) {}
  TDateTime Run();

 private:
  [[noreturn]] void Mismatch() const {
    throw rtl::EConvertError(u"Date/time string '" + String(ShownS) + u"' does not match mask '" + String(ShownMask) + u"'");
  }
  // Characters by 1-based position; 0 outside the text.
  Char SAt(size_t pos) const { return pos >= 1 && pos <= S.size() ? S[pos - 1] : Char(0); }
  Char MAt(size_t pos) const { return pos >= 1 && pos <= M.size() ? M[pos - 1] : Char(0); }
  static bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
  bool MaskRun(size_t pos, Char c, size_t count) const {
    for (size_t k = 0; k < count; ++k)
      if (MAt(pos + k) != c) return false;
    return true;
  }
  // count characters of S from j, spaces trimmed when asked, as a decimal integer; a sign
  // is accepted unless nonNegative. Anything else raises the mismatch error.
  int32_t ReadInt(size_t j, size_t count, bool trim, bool nonNegative) const;
  // The single-character form: the digit's value, 0 for characters below '0'.
  int32_t DigitValue(size_t j) const {
    Char c = SAt(j);
    return c >= u'0' ? int32_t(c - u'0') : 0;
  }
  int32_t MonthByName(size_t j, bool russian) const;
  // A field of mask letter c that takes one or two digits: two (read by ReadInt, spaces
  // trimmed) when the mask doubles the letter, when a digit follows in the text, or with
  // twoAtEnd at the text's last character; else the one character's DigitValue. Moves the mask
  // position i and the text position j past it.
  int32_t ReadShortField(size_t& i, size_t& j, Char c, bool nonNegative, bool twoAtEnd) const {
    bool doubled = MAt(i + 1) == c;
    if (doubled || IsDigit(SAt(j + 1)) || (twoAtEnd && j == S.size())) {
      int32_t v = ReadInt(j, 2, true, nonNegative);
      j += 2;
      i += doubled ? 2 : 1;
      return v;
    }
    int32_t v = DigitValue(j);
    ++j;
    ++i;
    return v;
  }
  // A two-digit year: 00-59 are 2000-2059, 60-99 are 1960-1999.
  static int32_t TwoDigitYear(int32_t y) {
    return (y >= 0 && y <= 59) ? 2000 + y : (y >= 60 && y <= 99) ? 1900 + y : y;
  }

  StringView S, M, ShownS, ShownMask;
  TDateFields F;
};

int32_t TMaskScanner::ReadInt(size_t j, size_t count, bool trim, bool nonNegative) const {
  size_t b = j, e = std::min(S.size() + 1, j + count);  // [b, e)
  if (b > S.size()) Mismatch();
  if (trim) {
    while (b < e && SAt(b) <= u' ') ++b;
    while (e > b && SAt(e - 1) <= u' ') --e;
  }
  bool negative = false;
  if (b < e && (SAt(b) == u'+' || SAt(b) == u'-')) {
    negative = SAt(b) == u'-';
    if (negative && nonNegative) Mismatch();
    ++b;
  }
  if (b >= e) Mismatch();
  int32_t v = 0;
  for (size_t k = b; k < e; ++k) {
    if (!IsDigit(SAt(k))) Mismatch();
    v = v * 10 + (SAt(k) - u'0');
  }
  return negative ? -v : v;
}

int32_t TMaskScanner::MonthByName(size_t j, bool russian) const {
  if (S.size() < j + 2) return 0;  // fewer than three characters left
  Char c1 = SAt(j), c2 = SAt(j + 1), c3 = SAt(j + 2);
  if (c1 > 0x80) {
    if (!russian) return 0;
    switch (c1) {
      case u'я': return 1;
      case u'ф': return c2 == u'е' ? 2 : 0;
      case u'м': return c3 == u'р' ? 3 : (c3 == u'й' || c3 == u'я') ? 5 : 0;
      case u'а': return c2 == u'п' ? 4 : c2 == u'в' ? 8 : 0;
      case u'и': return c3 == u'н' ? 6 : c3 == u'л' ? 7 : 0;
      case u'с': return c2 == u'е' ? 9 : 0;
      case u'о': return c2 == u'к' ? 10 : 0;
      case u'н': return c2 == u'о' ? 11 : 0;
      case u'д': return c2 == u'е' ? 12 : 0;
      default: return 0;
    }
  }
  if (c1 >= u'A' && c1 <= u'Z') c1 = Char(c1 + 32);
  switch (c1) {
    case u'j': return c2 == u'a' ? 1 : c3 == u'n' ? 6 : c3 == u'l' ? 7 : 0;
    case u'f': return c2 == u'e' ? 2 : 0;
    case u'm': return c3 == u'r' ? 3 : c3 == u'y' ? 5 : 0;
    case u'a': return c2 == u'p' ? 4 : c2 == u'u' ? 8 : 0;
    case u's': return c2 == u'e' ? 9 : 0;
    case u'o': return c2 == u'c' ? 10 : 0;
    case u'n': return c2 == u'o' ? 11 : 0;
    case u'd': return c2 == u'e' ? 12 : 0;
    default: return 0;
  }
}

TDateTime TMaskScanner::Run() {
  static constexpr int EnglishNameLength[13] = {0, 7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};
  size_t i = 1, j = 1;
  while (i <= M.size() && j <= S.size()) {
    Char mc = M[i - 1];
    switch (mc) {
      case u'd':
        F.Day = ReadShortField(i, j, u'd', false, false);
        F.HasDate = true;
        break;
      case u'm': {
        if (MaskRun(i, u'm', 3)) {
          F.Month = MonthByName(j, true);
          if (MAt(i + 3) == u'm') {
            i += 4;
            while (j <= S.size()) {
              Char c = SAt(j);
              bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c > 0x80;
              if (!letter) break;
              ++j;
            }
          } else {
            i += 3;
            j += 3;
          }
        } else {
          F.Month = ReadShortField(i, j, u'm', true, false);
        }
        F.HasDate = true;
        break;
      }
      case u'M': {
        if (MaskRun(i, u'M', 3)) {
          F.Month = MonthByName(j, false);
          i += 3;
          j += size_t(EnglishNameLength[F.Month >= 1 && F.Month <= 12 ? F.Month : 0]);
          F.HasDate = true;
        } else {
          ++i;
          ++j;
        }
        break;
      }
      case u'y': {
        if (MaskRun(i, u'y', 4)) {
          size_t remaining = S.size() - j + 1;
          if (remaining == 2 || !IsDigit(SAt(j + 2))) {
            F.Year = TwoDigitYear(ReadInt(j, 2, true, false));
            j += 2;
          } else {
            if (remaining < 4) Mismatch();
            F.Year = ReadInt(j, 4, true, true);
            j += 4;
          }
          i += 4;
        } else {
          F.Year = TwoDigitYear(ReadInt(j, 2, true, false));
          i += 2;
          j += 2;
        }
        F.HasDate = true;
        break;
      }
      case u'h':
        F.Hour = ReadShortField(i, j, u'h', false, true);
        F.HasTime = true;
        break;
      case u'n':
        F.Minute = ReadInt(j, 2, true, true);
        i += 2;
        j += 2;
        F.HasTime = true;
        break;
      case u's':
        F.Second = ReadInt(j, 2, false, true);
        i += 2;
        j += 2;
        F.HasTime = true;
        break;
      case u'p':
        if (SAt(j) == u'p') F.Afternoon = true;
        i += 2;
        j += 2;
        break;
      default:
        ++i;
        ++j;
        break;
    }
  }

  TDateTime result = 0;
  if (F.HasDate) {
    if (F.Month < 1 || F.Month > 12 || F.Day < 1 || F.Day > 31 || F.Year > 9999) Mismatch();
    result = rtl::EncodeDate(F.Year, F.Month, F.Day);
  }
  if (F.HasTime) {
    if (F.Afternoon && F.Hour < 12) F.Hour += 12;
    if (F.Hour < 0 || F.Hour > 23 || F.Minute > 59 || F.Second > 59) Mismatch();
    result += (F.Hour * 3600.0 + F.Minute * 60.0 + F.Second) / 86400.0;
  }
  return result;
}

// The mask for a text of unknown format, chosen by its length and third character; empty
// when no shape fits.
StringView MaskForShape(StringView S) {
  const size_t L = S.size();
  const bool dot = L >= 3 && S[2] == u'.';
  if (L < 12 && !dot) {
    if (L == 10) return S[2] == u'/' ? u"mm/dd/yyyy" : u"yyyy-mm-dd";
    if (L == 11) return u"dd-mmm-yyyy";
    if (L == 9 && S[1] == u'/') return u"m/dd/yyyy";
    if (L == 9 && S[2] == u'/') return u"mm/d/yyyy";
    if (L == 8 && S[1] == u'/') return u"m/d/yyyy";
    return u"dd-mmm-yy";
  }
  if (L < 12) {
    if (L == 10) return u"dd.mm.yyyy";
    if (L == 8) return u"dd.mm.yy";
    return {};
  }
  if (!dot) return S[2] == u'-' ? u"dd-mmm-yyyy hh:nn:ss" : u"yyyy-mm-dd hh:nn:ss";
  switch (L) {
    case 19: return u"dd.mm.yyyy hh:nn:ss";
    case 18: return u"dd.mm.yyyy h:nn:ss";
    case 16: return u"dd.mm.yyyy hh:nn";
    case 15: return u"dd.mm.yyyy h:nn";
    case 14: return u"dd.mm.yy hh:nn";
    case 13: return u"dd.mm.yy h:nn";
    default: return {};
  }
}

StringView TrimSpaces(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

TDateTime StrToDateTimeMask(StringView S, StringView Mask) {
  if (S.empty()) return 0;
  if (Mask == u"cisco") {
    // name=*hh:nn:ss.fff ZONE Wkd Mon d yyyy: the time from the front, month, day and year
    // from the back. Too short a text cannot hold both and does not match.
    StringView t = S;
    size_t eq = t.find(u'=');
    if (eq != StringView::npos) t.remove_prefix(eq + 1);
    if (!t.empty() && t[0] == u'*') t.remove_prefix(1);
    StringView trimmed = TrimSpaces(t);
    if (t.size() < 8 || trimmed.size() < 8)
      throw rtl::EConvertError(u"Date/time string '" + String(S) + u"' does not match mask '" + String(Mask) + u"'");
    StringView tail = TrimSpaces(trimmed.substr(trimmed.size() > 11 ? trimmed.size() - 11 : 0));
    String joined = String(t.substr(0, 8)) + u" " + String(tail);
    return TMaskScanner(joined, u"hh:nn:ss mmm d yyyy", S, Mask).Run();
  }
  if (Mask.empty()) {
    StringView chosen = MaskForShape(S);
    if (chosen.empty()) return 0;
    return TMaskScanner(S, chosen, S, chosen).Run();
  }
  return TMaskScanner(S, Mask, S, Mask).Run();
}

}  // namespace qv
