// The values too rich for one measure or colour: a background with its image or gradient,
// repeat, origin, attachment, size and position, and a box shadow. The border-side readers
// that go with them are members of the style's property list (css_style_property_list.h).
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_length.h"
#include "css/css_token_sequence.h"
#include "css/css_values.h"
#include "foundation/object.h"
#include "rtl/strings.h"

namespace qv {

struct TGradientStop {
  TMeasure Position;  // auto when not given (and then spread evenly)
  uint32_t Color = 0;
};

struct TGradient {
  uint8_t Kind = 0;  // 0 linear, 1 radial
  TMeasure CenterX;  // radial centre
  TMeasure CenterY;
  TGradientDirection Direction = gsBottom;
  float Angle = 0;  // degrees, clockwise from "to top"
  std::vector<TGradientStop> Stops;
};

// The angle of each direction, in the order of TGradientDirection.
float GradientDirectionAngle(TGradientDirection Direction);

// The background of an element, created by its style and owned by it. Copies are independent.
class TElementBackground : public TObject {
 public:
  // Measures created while parsing are bound to AStyle.
  explicit TElementBackground(TMeasureContext* AStyle = nullptr);

  String Image;  // url(...) text, decoded, or a data: URL as written
  TGradient Gradient;
  TBackgroundRepeat Repeat = brRepeat;
  TBackgroundOrigin Origin = boPaddingBox;
  TBackgroundAttachment Attachment = baScroll;
  TBackgroundSize Size = bsAuto;
  TMeasure SizeWidth;
  TMeasure SizeHeight;
  TMeasure PositionX;
  TMeasure PositionY;
  String SourceURL;  // where the declaration came from, for resolving Image
  TMeasureContext* Style = nullptr;

  void Assign(const TElementBackground& Source);
  // Reads the value of background or background-image from the sequence. A value whose
  // first token starts with "-" (a prefixed form) is ignored.
  void Parse(TCSSTokenSequence& TS);

 private:
  // Both return false when the rest of the value is not to be read.
  bool ParseLinearGradient(TCSSTokenSequence& TS);
  bool ParseRadialGradient(TCSSTokenSequence& TS);
  bool ParseStops(TCSSTokenSequence& TS, bool StopAll);
  void SpreadStops();
};

struct TElementShadow {
  TMeasure OffsetX;
  TMeasure OffsetY;
  TMeasure Blur;
  uint32_t Color = 0;
  float Opacity = 0;  // 1 once a shadow was read, 0 for none
  bool Inset = false;

  // No shadow to paint: a measure is auto, or Opacity is 0.
  bool IsEmpty() const;
};

}  // namespace qv
