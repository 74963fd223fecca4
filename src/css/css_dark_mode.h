// Dark-mode colour conversion: a style sheet written for a light background rewritten for a
// dark one. Text and border colours are made light, background colours dark, and very light
// backgrounds are dropped. TCSSStyleSheet::LighttoDark and ConvertLighttoDark do the work on
// whole sheets; the routines here convert one colour or one token.
#pragma once

#include <cstdint>

#include "css/css_tokenizer.h"

namespace qv {

// Hue in [0, 1), saturation and lightness in [0, 1] of an ARGB colour (alpha ignored).
void RGBToHueSatLight(uint32_t Color, float& H, float& S, float& L);
// The 24-bit RGB value of a hue, saturation and lightness.
uint32_t HueSatLightToRGB(float H, float S, float L);
float HueToRGB(float P, float Q, float T);
float Clamp01(float X);

// Whether a value token is a colour (a hash token that holds one, or a named colour); the
// token's colour is then set. Keywords, addresses and numbers are no colours.
bool IsColorToken(TCSSToken& Token);
// Makes a text or border colour light; the alpha stays. The token becomes a hash token.
void ConvertForegroundColor(TCSSToken& Token);
// Makes a background colour dark, or "transparent" when it is very light.
void ConvertBackgroundColor(TCSSToken& Token);

}  // namespace qv
