// The parsed CSS transform (a list of transform functions with their length arguments) and the
// accessors through which layout reads and changes translation, scale and rotation; the
// transition objects of a computed style; and the hash by which a restyle compares a complex
// value with the one it had before.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_length.h"
#include "css/css_property_registry.h"
#include "css/css_token_sequence.h"
#include "css/css_values.h"
#include "foundation/object.h"
#include "rtl/enums.h"

namespace qv {

class TStylePropertyList;

// The CSS function names are the member names without "tt", hyphens and case ignored.
enum TTransformType : uint8_t {
  ttNone, ttTranslate, ttTranslateX, ttTranslateY, ttTranslateZ, ttTranslate3d, ttRotate,
  ttRotateX, ttSkew, ttScale, ttScaleX, ttScaleY, ttMatrix,
};
extern const rtl::TEnumNames TransformTypeNames;  // prefix "tt"

struct TTransformItem {
  TTransformType Kind = ttNone;
  std::vector<TMeasure> Args;  // the function's arguments in written order
};

// A transform as the element declares it. The accessors point translation arguments at
// RefWidth and RefHeight as their percent base, so a transform must stay at one address while
// such a measure is read.
struct TTransform {
  float RefWidth = 0;   // percent base of x translations: the border-box width
  float RefHeight = 0;  // percent base of y translations: the border-box height
  std::vector<TTransformItem> Items;  // in written order
  TStylePropertyList* Style = nullptr;  // the owning style; may be null
  TMeasure OriginX;
  TMeasure OriginY;

  // Replaces Items by the functions read from the sequence; a token that names no transform
  // function ends the list.
  void Parse(TCSSTokenSequence& TS);
  // Empties Items; both origins become 0 pixels, auto, owned by Style.
  void Clear();

  // The argument that holds the component, or null. With Add a neutral function is appended
  // when none exists (translateX(0px), translateY(0px), scaleX(1), scaleY(1), rotate(0),
  // rotateX(0)). The pointer is valid until Items changes.
  TMeasure* TranslateX(bool Add);
  TMeasure* TranslateY(bool Add);
  TMeasure* ScaleX(bool Add);
  TMeasure* ScaleY(bool Add);
  TMeasure* Rotate(bool Add);
  TMeasure* RotateX(bool Add);

 private:
  void RefreshReference();
  TMeasure NewArg(float Value, bool Pixels) const;
  // Argument Index of the first item of one of the kinds (for each kind its own index), the
  // item's missing arguments filled with Neutral; with Add an item of AddKind is appended.
  TMeasure* Component(std::initializer_list<std::pair<TTransformType, int32_t>> Kinds,
                      bool Add, TTransformType AddKind, float Neutral, bool Pixels);
};

// One transition of a computed style, listed under its property name.
class TCSSTransition : public TObject {
 public:
  int32_t Duration = 0;       // milliseconds, 0 to 100000
  int32_t Delay = -1;         // milliseconds; -1 when none was given
  uint32_t CurrentColor = 0;  // of a running colour transition
  float CurrentValue = 0;     // of a running numeric transition
  TCSSTiming Timing = tmEase;
  TCSSPropRec* Prop = nullptr;  // the transitioned property; null for names such as "all"
  bool Running = false;         // set by the animation code while the transition runs

  // Copies Duration, Delay, Timing and Prop (not the running state).
  void Assign(const TCSSTransition& Source);
};

// The hash of a value's token texts, order-sensitive, so that a restyle notices when the
// tokens change or move; 0 for a value without tokens. Equal texts give equal hashes.
uint32_t CSSValueHash(const TCSSValue& Value);

}  // namespace qv
