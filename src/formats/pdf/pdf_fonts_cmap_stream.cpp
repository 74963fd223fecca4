// CMap programs: the ToUnicode streams and embedded CMaps of PDF fonts, read token by token
// into code maps.
#include <algorithm>
#include <climits>

#include "fonts/pdf_encodings.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_tokenizer.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

constexpr size_t kMaxDestinationUnits = 15;

// The tokenizer over a CMap program, one token at a time, with the raw text of a hex string's
// token at hand.
class TCMapReader {
 public:
  explicit TCMapReader(const TBytes& Data) : T(Data) {}

  // False at the end, and where the tokenizer can read no further (a malformed name): the
  // program then ends there, with what was read.
  bool Next() {
    if (Stopped) return false;
    T.ClearHistory();
    Start = T.Position();
    try {
      if (!T.NextToken()) return Stop();
    } catch (const rtl::Exception&) {
      return Stop();
    }
    End = T.Position();
    return true;
  }
  bool Stop() {
    Stopped = true;
    return false;
  }
  const TPDFToken& Tok() const { return T.Current(); }
  bool IsKeyword(StringView Word) const { return Tok().Kind == pttCommand && T.TokenText(Tok()) == Word; }
  bool IsHex() const { return Tok().Kind == pttHexString || Tok().Kind == pttString; }
  // Whether the hex string's text has blanks between the two digits of a byte.
  bool BlankInsideByte() const {
    const uint8_t* P = T.Bytes();
    int64_t I = Start;
    while (I < End && P[I] != '<') ++I;
    int32_t Digits = 0;
    for (++I; I < End && P[I] != '>'; ++I) {
      const uint8_t C = P[I];
      if ((C >= '0' && C <= '9') || ((C | 0x20) >= 'a' && (C | 0x20) <= 'f'))
        ++Digits;
      else if ((C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f') && (Digits & 1))
        return true;
    }
    return false;
  }

  TPDFTokenizer T;
  int64_t Start = 0, End = 0;
  bool Stopped = false;
};

}  // namespace

uint32_t HexTokenToCode(const TBytes& B) {
  if (B.size() <= 3) {
    uint32_t V = 0;
    for (uint8_t C : B) V = (V << 8) | C;
    return V;
  }
  uint32_t V = 0;
  for (size_t I = 0; I + 1 < B.size(); I += 2) {
    const uint32_t U = (uint32_t(B[I]) << 8) | B[I + 1];
    if (U >= 0xDC00 && U <= 0xDFFF && V >= 0xD800 && V <= 0xDBFF)
      V = 0x10000 + ((V - 0xD800) << 10) + (U - 0xDC00);
    else
      V = U;
  }
  return V;
}

namespace {

// The UTF-16 units of a destination string (at most 15), and the last code point they form.
void ReadUnits(const TBytes& B, String& Units, uint32_t& Value) {
  Value = 0;
  for (size_t I = 0; I + 1 < B.size() && Units.size() < kMaxDestinationUnits; I += 2) {
    const char16_t U = char16_t((uint32_t(B[I]) << 8) | B[I + 1]);
    Units.push_back(U);
    if (U >= 0xDC00 && U <= 0xDFFF && Value >= 0xD800 && Value <= 0xDBFF)
      Value = 0x10000 + ((Value - 0xD800) << 10) + (uint32_t(U) - 0xDC00);
    else
      Value = U;
  }
}

// A bfchar destination: its value, and its ligature text when it stands for several characters.
void ReadDestination(const TBytes& B, bool BlankInsideByte, uint32_t& Value, String& Ligature) {
  Ligature.clear();
  if (B.size() <= 2) {
    Value = B.empty() ? 0 : B.size() == 1 ? B[0] : (uint32_t(B[0]) << 8) | B[1];
    return;
  }
  String Units;
  ReadUnits(B, Units, Value);
  if (BlankInsideByte) return;
  if (Units.size() > 2 || (Units.size() > 1 && Value <= 65534)) Ligature = Units;
}


}  // namespace

uint32_t HexTokenToUnicode(const TBytes& B, String& Ligature) {
  Ligature.clear();
  if (B.size() <= 3) return HexTokenToCode(B);
  String Units;
  uint32_t Value;
  ReadUnits(B, Units, Value);
  if (Units.size() == 2 && Value > 0xFFFF) return Value;
  Ligature = Units;
  return 0;
}

namespace {

void AddRecord(TPDFCMap& Map, uint32_t Start, uint32_t End, uint32_t Value, const String& Ligature) {
  if (Start > End) return;  // reversed ranges are dropped
  Map.AddRec(Start, End, int32_t(Value), Ligature, String());
}

// Adds the records of a predefined CMap for the codes no record of Map covers.
void AddUsedCMap(TPDFCMap& Map, const String& Name) {
  const THtCMap* Used = nullptr;
  try {
    Used = TPDFEncoding::GetCMap(Name);
  } catch (const rtl::Exception&) {
    return;
  }
  if (!Used) return;
  // The program's own codes as merged intervals; a used record keeps only the gaps between them.
  std::vector<std::pair<uint32_t, uint32_t>> Own;
  for (const THtCMapRec& R : Map.List()) Own.emplace_back(R.CStart, R.CEnd);
  std::sort(Own.begin(), Own.end());
  std::vector<std::pair<uint32_t, uint32_t>> Merged;
  for (const auto& I : Own)
    if (!Merged.empty() && uint64_t(I.first) <= uint64_t(Merged.back().second) + 1)
      Merged.back().second = std::max(Merged.back().second, I.second);
    else
      Merged.push_back(I);
  for (const THtCMapRec& R : Used->List()) {
    if (R.CStart > R.CEnd) continue;
    uint64_t From = R.CStart;
    auto It = std::lower_bound(Merged.begin(), Merged.end(), std::make_pair(R.CStart, 0u),
                               [](const auto& A, const auto& B) { return A.second < B.first; });
    for (; It != Merged.end() && It->first <= R.CEnd && From <= R.CEnd; ++It) {
      if (It->first > From)
        Map.AddRec(uint32_t(From), It->first - 1, int32_t(R.CBase + (uint32_t(From) - R.CStart)), R.Ligature, R.Name);
      From = uint64_t(It->second) + 1;
    }
    if (From <= R.CEnd) Map.AddRec(uint32_t(From), R.CEnd, int32_t(R.CBase + (uint32_t(From) - R.CStart)), R.Ligature, R.Name);
  }
  if (Map.CodeSpaces.empty()) Map.CodeSpaceBytes = Used->CodeSpaceBytes;
}

}  // namespace

void ParseCMapProgram(const TBytes& Data, TPDFCMap& Map) {
  TCMapReader R(Data);
  String UseCMap;
  String LastName;
  bool FirstSpaceOfBlock = false;
  while (R.Next()) {
    const TPDFToken& Tok = R.Tok();
    if (Tok.Kind == pttName) {
      LastName = Tok.Text;
      continue;
    }
    if (Tok.Kind != pttCommand) continue;
    const String Word = R.T.TokenText(Tok);
    if (Word == u"usecmap") {
      if (!LastName.empty()) UseCMap = LastName;
    } else if (Word == u"begincodespacerange") {
      FirstSpaceOfBlock = true;
      while (R.Next() && !R.IsKeyword(u"endcodespacerange")) {
        if (!R.IsHex()) continue;
        const TBytes Low = R.Tok().Data;
        if (!R.Next() || !R.IsHex()) break;
        const TBytes& High = R.Tok().Data;
        TPDFCodeSpace S;
        S.Bytes = int32_t(std::clamp<size_t>(std::max(Low.size(), High.size()), 1, 4));
        S.Low = HexTokenToCode(TBytes(Low.begin(), Low.begin() + std::min<size_t>(Low.size(), 3)));
        S.High = HexTokenToCode(TBytes(High.begin(), High.begin() + std::min<size_t>(High.size(), 3)));
        if (S.Bytes == 4) {  // four-byte codes: keep the first three bytes' order of magnitude
          S.Low <<= 8;
          S.High = (S.High << 8) | 0xFF;
        }
        Map.CodeSpaces.push_back(S);
        if (FirstSpaceOfBlock) Map.CodeSpaceBytes = S.Bytes >= 2 ? 2 : 1;
        FirstSpaceOfBlock = false;
      }
      // Codes of more than one length: the decoder splits them by range, and needs two bytes.
      if (Map.MixedCodeSpaces()) Map.CodeSpaceBytes = 2;
    } else if (Word == u"beginbfchar") {
      while (R.Next() && !R.IsKeyword(u"endbfchar")) {
        if (!R.IsHex()) continue;
        const uint32_t Code = HexTokenToCode(R.Tok().Data);
        if (!R.Next() || !R.IsHex()) break;
        uint32_t Value;
        String Ligature;
        ReadDestination(R.Tok().Data, R.BlankInsideByte(), Value, Ligature);
        if (Value == 0xFFFD && Ligature.empty()) continue;
        AddRecord(Map, Code, Code, Value, Ligature);
      }
    } else if (Word == u"beginbfrange" || Word == u"begincidrange") {
      const bool Cid = Word == u"begincidrange";
      const StringView EndWord = Cid ? StringView(u"endcidrange") : StringView(u"endbfrange");
      bool Ended = false;
      while (!Ended && R.Next() && !R.IsKeyword(EndWord)) {
        if (!R.IsHex()) continue;
        const uint32_t Start = HexTokenToCode(R.Tok().Data);
        if (!R.Next() || !R.IsHex()) break;
        const uint32_t Stop = HexTokenToCode(R.Tok().Data);
        if (!R.Next()) break;
        if (R.Tok().Kind == pttArrayStart) {
          uint32_t Code = Start;
          while (R.Next() && R.Tok().Kind != pttArrayEnd) {
            if (R.IsKeyword(EndWord)) {
              Ended = true;
              break;
            }
            if (!R.IsHex()) continue;
            String Ligature;
            const uint32_t Value = HexTokenToUnicode(R.Tok().Data, Ligature);
            if (Code <= Stop && Start <= Stop) AddRecord(Map, Code, Code, Value, Ligature);
            if (Code == UINT32_MAX) break;
            ++Code;
          }
        } else if (Cid && R.Tok().Kind == pttNumber) {
          const double V = R.Tok().Value;
          if (V >= 0 && V <= double(INT32_MAX)) AddRecord(Map, Start, Stop, uint32_t(V), String());
        } else if (R.IsHex()) {
          AddRecord(Map, Start, Stop, HexTokenToCode(R.Tok().Data), String());
        }
      }
    } else if (Word == u"begincidchar") {
      while (R.Next() && !R.IsKeyword(u"endcidchar")) {
        if (!R.IsHex()) continue;
        const uint32_t Code = HexTokenToCode(R.Tok().Data);
        if (!R.Next() || R.Tok().Kind != pttNumber) break;
        const double V = R.Tok().Value;
        if (V >= 0 && V <= double(INT32_MAX)) AddRecord(Map, Code, Code, uint32_t(V), String());
      }
    }
  }
  if (!UseCMap.empty()) AddUsedCMap(Map, UseCMap);
  Map.Sort();
}

}  // namespace qv
