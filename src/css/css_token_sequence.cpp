/*
 * Walks a cursor over a token array and reads colours at it. Index, T and Eof describe one
 * position: Init sets them, Next moves them, and ReadColor uses Next to step through the arguments
 * of a colour function. A sequence reads either a caller's array or its own FOwnTokens, so copying
 * and moving end in RepointAfterCopy, which aims the pointers at the new object. Colours are
 * 32-bit numbers with alpha in the top byte, then red, green and blue.
 */
#include "css/css_token_sequence.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "css/css_length.h"
#include "markup/colour_values.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// The low byte of a colour component, rounded halves to even; out-of-range numbers saturate.
inline uint32_t ComponentByte(double v) { return uint32_t(SaturatedRound(v)) & 0xFF; }

// The colour of a keyword token, noting in its flags whether the keyword named a system colour.
uint32_t ReadColorName(TCSSToken& Tok) {
  int32_t isSystem = 0;
  uint32_t c = ParseColorEx(Tok.Name.str(), isSystem);
  // ReadIdentColor tests this flag on later reads to decide whether the cached colour may be used.
  Tok.Flags = uint8_t(isSystem);
  return c;
}

}  // namespace

TCSSTokenSequence::TCSSTokenSequence(const TCSSTokenSequence& o)
    : Index(o.Index), FPTokens(o.FPTokens), FOwnTokens(o.FOwnTokens), Count(o.Count), T(o.T),
      Eof(o.Eof) {
  RepointAfterCopy(o);
}

TCSSTokenSequence::TCSSTokenSequence(TCSSTokenSequence&& o) noexcept
    : Index(o.Index), FPTokens(o.FPTokens), FOwnTokens(std::move(o.FOwnTokens)), Count(o.Count),
      T(o.T), Eof(o.Eof) {
  RepointAfterCopy(o);
}

TCSSTokenSequence& TCSSTokenSequence::operator=(const TCSSTokenSequence& o) {
  if (this != &o) {
    Index = o.Index;
    FPTokens = o.FPTokens;
    FOwnTokens = o.FOwnTokens;
    Count = o.Count;
    T = o.T;
    Eof = o.Eof;
    RepointAfterCopy(o);
  }
  return *this;
}

TCSSTokenSequence& TCSSTokenSequence::operator=(TCSSTokenSequence&& o) noexcept {
  if (this != &o) {
    Index = o.Index;
    FPTokens = o.FPTokens;
    FOwnTokens = std::move(o.FOwnTokens);
    Count = o.Count;
    T = o.T;
    Eof = o.Eof;
    RepointAfterCopy(o);
  }
  return *this;
}

// FPTokens and T were copied as they stood, so for an own array they still point into o. Comparing
// with the address of o.FOwnTokens works after a move too, since moving the contents leaves the
// member where it was. Index and Eof must already be copied, because T is rebuilt from them.
void TCSSTokenSequence::RepointAfterCopy(const TCSSTokenSequence& o) {
  if (o.FPTokens != &o.FOwnTokens) return;
  FPTokens = &FOwnTokens;
  T = (!Eof && Index >= 0 && Index < int32_t(FOwnTokens.size())) ? &FOwnTokens[size_t(Index)]
                                                                   : nullptr;
}

void TCSSTokenSequence::Init(PCSSTokens PTokens) {
  FPTokens = PTokens;
  Count = PTokens ? int32_t(PTokens->size()) : 0;
  Index = 0;
  Eof = Count == 0;
  T = Eof ? nullptr : &(*PTokens)[0];
}

void TCSSTokenSequence::InitStore(TCSSTokens ATokens) {
  // The array has to be in place before Init takes the address of its first token.
  FOwnTokens = std::move(ATokens);
  Init(&FOwnTokens);
}

// Index moves even when it leaves the array, so a step back can return: with three tokens and
// Index 2, Next(1) gives Index 3 and Eof, and Next(-1) then finds the last token again.
bool TCSSTokenSequence::Next(int32_t Steps) {
  Index += Steps;
  if (Index >= 0 && Index < Count && FPTokens) {
    T = &(*FPTokens)[size_t(Index)];
    Eof = false;
    return true;
  }
  T = nullptr;
  Eof = true;
  return false;
}

// An empty sequence gives -1.
int32_t TCSSTokenSequence::Position() const {
  if (Eof || Index >= Count) return Count - 1;
  return Index;
}

bool TCSSTokenSequence::ReadIdentColor(TCSSToken& Tok, uint32_t& Color) {
  // A value of 0 means that no colour is cached yet. An invalid result is cached as well and
  // leaves Color alone.
  if (Tok.Color() != 0) {
    uint32_t c = Tok.Color();
    // System colours follow the theme, so they are read again.
    if (Tok.Flags == 1) c = ReadColorName(Tok);
    if (c != clInvalidColor) Color = c;
    return true;
  }
  if (Tok.Name == u"inherit") return false;
  uint32_t c = ReadColorName(Tok);
  Tok.SetColor(c);
  if (c != clInvalidColor) Color = c;
  return true;
}

bool TCSSTokenSequence::ReadColor(uint32_t& Color) {
  if (Eof || !T) return false;
  TCSSToken& tok = *T;
  switch (tok.CType) {
    case ctIdent:
      return ReadIdentColor(tok, Color);
    case ctHash:
      if (tok.Color() == 0) return false;
      Color = tok.Color();
      return true;
    case ctNumber: {
      uint32_t c = ParseColor(u"#" + tok.Name);
      if (c != clInvalidColor) Color = c;
      return false;
    }
    case ctFunction:
      break;
    default:
      return false;
  }
  if (tok.Name.starts_with(u"rgb")) {
    if (Count == 1) {
      // A longhand made from a single function token carries the colour of the full value.
      Color = tok.Color();
      return true;
    }
    uint32_t c = 0;
    int32_t n = 0;
    bool based = false;
    while (Next(1) && T->CType != ctClosePar) {
      TCSSToken& t = *T;
      switch (t.CType) {
        case ctIdent:
          ReadIdentColor(t, c);
          based = true;
          break;
        case ctHash:
          c = t.Color();
          based = true;
          break;
        case ctNumber:
          // Each of the first three components shifts the earlier ones up: 255, 128, 0 gives FF,
          // FF80, FF8000 (hexadecimal). A fourth value, or any value after a whole colour (based),
          // replaces the alpha byte instead: 0.5 becomes 80.
          if (n == 3 || based)
            c = (c & 0x00FFFFFF) | (ComponentByte(double(t.AsFloat()) * 255) << 24);
          else
            c = (c << 8) + ComponentByte(t.AsFloat());
          ++n;
          break;
        case ctPercentage:
          if (n == 3 || based)
            c = (c & 0x00FFFFFF) | (ComponentByte(double(t.AsFloat()) * 255 / 100) << 24);
          else
            c = (c << 8) + ComponentByte(double(t.AsFloat()) * 255 / 100);
          ++n;
          break;
        default:
          break;
      }
    }
    if (n == 3) c |= 0xFF000000;
    Color = c;
    return true;
  }
  const auto name = tok.Name.view();
  if (name.size() >= 3 && (name[0] | 0x20) == u'h' && (name[1] | 0x20) == u's' && (name[2] | 0x20) == u'l') {
    // A hue in degrees (a number or deg), saturation and lightness in percent, an optional
    // alpha (a number or a percentage), separated by commas, spaces or "/"; fewer than three
    // or more than four values are no colour.
    float v[4] = {0, 0, 0, 1};
    bool percent[4] = {false, false, false, false};
    size_t n = 0;
    bool extra = false;
    while (Next(1) && T->CType != ctClosePar) {
      const TCSSToken& t = *T;
      if (t.CType != ctNumber && t.CType != ctPercentage && t.CType != ctDimension) continue;
      // The check keeps writes inside v, and the loop runs on so that the cursor still reaches the
      // ")".
      if (n == 4) {
        extra = true;
        continue;
      }
      v[n] = rtl::FiniteOr(t.AsFloat(), 0.0f);
      percent[n++] = t.CType == ctPercentage;
    }
    if (n < 3 || extra) return false;
    // The double remainder brings negative hues into 0 to 360 as well: -30 becomes 330.
    const double h = std::fmod(std::fmod(double(v[0]), 360.0) + 360.0, 360.0);
    const double sat = std::clamp(double(v[1]) / 100, 0.0, 1.0), light = std::clamp(double(v[2]) / 100, 0.0, 1.0);
    const double alpha = std::clamp(percent[3] ? double(v[3]) / 100 : double(v[3]), 0.0, 1.0);
    const double a = sat * std::min(light, 1 - light);
    // For hue 120, full saturation and half lightness, a is 0.5 and h / 30 is 4. Offset 0 gives k
    // = 4 and red 0, offset 8 gives k = 0 and green 255, offset 4 gives k = 8 and blue 0.
    auto channel = [&](double k0) {
      const double k = std::fmod(k0 + h / 30, 12.0);
      const double c = light - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
      return uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    };
    Color = uint32_t(std::lround(alpha * 255)) << 24 | channel(0) << 16 | channel(8) << 8 | channel(4);
    return true;
  }
  if (tok.Name.starts_with(u"var")) return true;
  return false;
}

}  // namespace qv
