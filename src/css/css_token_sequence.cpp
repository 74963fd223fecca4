#include "css/css_token_sequence.h"

#include <utility>

#include "css/css_length.h"
#include "markup/colour_values.h"

namespace qv {

namespace {

// The low byte of a colour component, rounded halves to even; out-of-range numbers saturate.
inline uint32_t ComponentByte(double v) { return uint32_t(SaturatedRound(v)) & 0xFF; }

// The colour of a keyword token, noting in its flags whether the keyword named a system colour.
uint32_t ReadColorName(TCSSToken& Tok) {
  int32_t isSystem = 0;
  uint32_t c = ParseColorEx(Tok.Name.str(), isSystem);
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
  FOwnTokens = std::move(ATokens);
  Init(&FOwnTokens);
}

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

int32_t TCSSTokenSequence::Position() const {
  if (Eof || Index >= Count) return Count - 1;
  return Index;
}

bool TCSSTokenSequence::ReadIdentColor(TCSSToken& Tok, uint32_t& Color) {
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
  if (tok.Name.starts_with(u"var")) return true;
  return false;
}

}  // namespace qv
