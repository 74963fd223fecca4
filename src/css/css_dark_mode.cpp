/*
 * Turns a style sheet made for light backgrounds into a dark one by inverting the lightness of its
 * colour tokens. ConvertLighttoDark goes through the rules, uses IsColorToken to find colours and
 * fill in their values, passes them to the foreground or background conversion and recompiles each
 * changed rule. Both conversions split a colour into hue, saturation and lightness and build RGB
 * again with the same hue. LighttoDark does this from text to text.
 */
#include "css/css_dark_mode.h"

#include <algorithm>
#include <cmath>

#include "css/css_property_registry.h"
#include "css/css_style_sheet.h"
#include "markup/colour_values.h"

namespace qv {

float Clamp01(float X) { return std::min(1.0f, std::max(0.0f, X)); }

void RGBToHueSatLight(uint32_t Color, float& H, float& S, float& L) {
  float r = float((Color >> 16) & 0xFF) / 255.0f;
  float g = float((Color >> 8) & 0xFF) / 255.0f;
  float b = float(Color & 0xFF) / 255.0f;
  float mx = std::max({r, g, b});
  float mn = std::min({r, g, b});
  L = (mx + mn) / 2;
  // Greys leave here with hue and saturation 0. Past this point mx exceeds mn, so neither divisor
  // of S can be zero.
  if (mx == mn) {
    H = 0;
    S = 0;
    return;
  }
  float d = mx - mn;
  S = L > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r)
    H = (g - b) / d;
  else if (mx == g)
    H = (b - r) / d + 2;
  else
    H = (r - g) / d + 4;
  H /= 6;
  // Red as the largest channel with more blue than green gives a negative hue: 0xFF00FF yields
  // -1/6, which wraps to 5/6.
  if (H < 0) H += 1;
}

float HueToRGB(float P, float Q, float T) {
  // HueSatLightToRGB shifts the hue by a third either way, so T lies between -1/3 and 4/3 and a
  // single wrap is enough.
  if (T < 0) T += 1;
  if (T > 1) T -= 1;
  if (T < 1.0f / 6) return P + (Q - P) * 6 * T;
  if (T < 1.0f / 2) return Q;
  if (T < 2.0f / 3) return P + (2.0f / 3 - T) * (Q - P) * 6;
  return Clamp01(P);
}

uint32_t HueSatLightToRGB(float H, float S, float L) {
  float r, g, b;
  if (S == 0) {
    r = g = b = Clamp01(L);
  } else {
    float q = L < 0.5f ? L * (1 + S) : L + S - L * S;
    float p = 2 * L - q;
    r = HueToRGB(p, q, H + 1.0f / 3);
    g = HueToRGB(p, q, H);
    b = HueToRGB(p, q, H - 1.0f / 3);
  }
  auto channel = [](float v) {
    long c = std::lround(double(v) * 255);
    return uint32_t(std::clamp(c, 0L, 255L));
  };
  return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

bool IsColorToken(TCSSToken& Token) {
  if (Token.CType == ctHash) {
    // Only a hash that spells a colour is one; "#zzz" stays as written.
    uint32_t c = ParseColor(u"#" + Token.Name);
    if (c == clInvalidColor) return false;
    if (Token.Color() == 0) Token.SetColor(c);
    return true;
  }
  if (Token.CType == ctIdent) {
    uint32_t c = ColorFromName(Token.Name);
    // 0 means no match here, so a name whose colour value is 0 does not count as a colour.
    if (c == 0) return false;
    Token.SetColor(c);
    return true;
  }
  return false;
}

namespace {

void SetHashColor(TCSSToken& Token, uint32_t Color) {
  Token.CType = ctHash;
  Token.SetColor(Color);
  Token.Name = rtl::AsciiUpperCase(ColorToHex(Color));
}

}  // namespace

void ConvertForegroundColor(TCSSToken& Token) {
  float h, s, l;
  RGBToHueSatLight(Token.Color(), h, s, l);
  // Lightness is inverted, raised by 0.1 and held within 0.6 to 0.95: black (0) becomes 0.95,
  // which is 0xF2 in each channel, and white (1) becomes 0.6.
  float l2 = std::min(0.95f, std::min(1.0f, std::max(0.6f, 1 - l + 0.1f)));
  float s2 = std::min(s, 0.7f);
  SetHashColor(Token, (Token.Color() & 0xFF000000u) | HueSatLightToRGB(h, s2, l2));
}

void ConvertBackgroundColor(TCSSToken& Token) {
  float h, s, l;
  RGBToHueSatLight(Token.Color(), h, s, l);
  if (l > 0.9f) {
    Token.CType = ctIdent;
    Token.Name = u"transparent";
    Token.SetColor(0);
    return;
  }
  // The floor keeps light colours from turning nearly black: lightness 0.88 inverts to 0.12 and is
  // held at 0.15.
  float l2 = std::max(0.15f, 1 - l);
  SetHashColor(Token, (Token.Color() & 0xFF000000u) | HueSatLightToRGB(h, s, l2));
}

void TCSSStyleSheet::ConvertLighttoDark() {
  for (int32_t i = 0; i < SectionCount(); ++i) {
    TCSSSection* rule = Sections(i);
    bool changed = false;
    for (TCSSValue& v : rule->Values) {
      // The switch reads PropRec->Id and the colour cases read Tokens[0], so values lacking either
      // are passed over first.
      if (!v.PropRec || v.Tokens.empty()) continue;
      switch (v.PropRec->Id) {
        case cspColor:
        case cspBorderColor:
        case cspBorderTopColor:
        case cspBorderRightColor:
        case cspBorderBottomColor:
        case cspBorderLeftColor:
          if (IsColorToken(v.Tokens[0])) {
            ConvertForegroundColor(v.Tokens[0]);
            changed = true;
          }
          break;
        case cspBackgroundColor:
          if (IsColorToken(v.Tokens[0])) {
            ConvertBackgroundColor(v.Tokens[0]);
            changed = true;
          }
          break;
        case cspBackground:
          if (v.Tokens.size() == 1) {
            TCSSToken& t = v.Tokens[0];
            if (t.Name != u"none" && t.Name != u"transparent" && IsColorToken(t)) {
              ConvertBackgroundColor(t);
              changed = true;
            }
          } else {
            for (TCSSToken& t : v.Tokens)
              if (IsColorToken(t)) {
                ConvertBackgroundColor(t);
                changed = true;
              }
          }
          break;
        default:
          break;
      }
    }
    if (!changed) continue;
    // The compiled declarations follow the converted ones, so a converted sheet also styles
    // in dark colours.
    for (TCSSValue& v : rule->Values) CompileValue(v, rule);
    rule->Compile();
  }
}

String TCSSStyleSheet::LighttoDark(const String& S) {
  TCSSStyleSheet sheet;
  sheet.Parse(S, SpecificityWeight, false);
  sheet.ConvertLighttoDark();
  return sheet.AsString();
}

}  // namespace qv
