// The matched-declaration side of a computed style: the winning compiled value of each property
// (FProps, heaviest first), the bit set of properties that hold a usable value, the box groups
// the style sets, and the transition list. Every getter of the computed style reads these.
//
// The computed style of an element derives from TStylePropertyList. What only the computed
// style and its node know (the apply routines, the parent's background, the display, the
// node's border widths and default border colour, var() resolution, the border-box size) it
// supplies by overriding the virtual hooks below; the defaults describe a style without an
// element.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_length.h"
#include "css/css_property_registry.h"
#include "css/css_token_sequence.h"
#include "css/css_values.h"
#include "foundation/fast_string_list.h"
#include "foundation/id_list.h"
#include "foundation/object.h"
#include "rtl/enums.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

class TCSSTransition;

// The box groups a style sets: used by the box computations to skip what is absent.
enum TCSSGeneralProperty : uint8_t { cgBorder, cgMargin, cgPadding, cgBackground };
extern const rtl::TEnumNames CSSGeneralPropertyNames;
using TCSSGeneralProperties = rtl::Set<TCSSGeneralProperty, 8>;

class TCSSSection;

class TStylePropertyList : public TObject, public TMeasureContext {
 public:
  TStylePropertyList();
  ~TStylePropertyList() override;
  TStylePropertyList(const TStylePropertyList&) = delete;
  TStylePropertyList& operator=(const TStylePropertyList&) = delete;

  // The compiled values (borrowed from their rules), one per property after a cascade in
  // replace mode, ordered from the greatest weight down.
  std::vector<PCSSValue> FProps;
  // The properties that hold a usable value.
  TCSSproperties PropertySet;
  // The groups the style sets to something visible or non-zero.
  TCSSGeneralProperties GeneralProps;
  // The margin and padding groups that hold percentages or em.
  TCSSGeneralProperties RelativeProps;
  // Transitions by property name: sorted, owning its TCSSTransition objects; created by the
  // first transition parsed or set.
  std::unique_ptr<TFastStringList> Transitions;
  // The sides of four-side values whose var() references this style replaced (one rule of one
  // compiled value each, owning its calc() tokens), the shorthands split after replacing (one
  // rule each, its longhands compiled), and the values they were made from.
  struct TReferencedSides {
    std::vector<std::unique_ptr<TCSSSection>> Values;
    std::vector<PCSSValue> Sources;
  };
  // Made by the first such value: few styles have any.
  std::unique_ptr<TReferencedSides> FSides;

  // ---- The property list --------------------------------------------------------------

  // Stores the cascade's matched declarations. Weights is ordered by ascending weight, each
  // entry's object a PCSSValue. In replace mode (AppendProps false) the value of greatest
  // weight wins per property; in append mode every value is put in front of the old ones.
  // Afterwards the apply procedures of all values run, from the weakest to the strongest.
  void AssignProps(const TIDList& Weights, bool AppendProps);
  // A side (0 to 3) of a four-side shorthand written with var(): the references replaced
  // (ResolveVar), the side's own value picked from what they stand for; Side 4 keeps all of it.
  // Null when nothing is left to read; V itself when the references cannot be replaced here.
  PCSSValue SideOfReferences(PCSSValue V, int32_t Side, std::vector<std::unique_ptr<TCSSSection>>& Old,
                             std::vector<PCSSValue>& OldSources);
  // A shorthand kept whole for its var() references: the references replaced, the shorthand
  // split into its longhands; as written when nothing here replaces them, null when a
  // reference is invalid.
  const TCSSValues* ShorthandOfReferences(PCSSValue V, std::vector<std::unique_ptr<TCSSSection>>& Old,
                                          std::vector<PCSSValue>& OldSources);
  // Tokens with every var() replaced by what it stands for, appended to All: 1 when all were
  // replaced, 0 when nothing here replaces references, -1 for an invalid reference.
  int32_t ReplacedReferences(const TCSSTokens& T, TCSSTokens& All);
  // Recomputes GeneralProps and RelativeProps from FProps.
  void UpdateGeneralProps();

  // ---- Border sides (0 top, 1 right, 2 bottom, 3 left) ----------------------------------

  // The colour of a side from its shorthand (border-top), colour (border-top-color) and
  // style (border-top-style) properties, border and border-color.
  uint32_t BorderSideColor(TCSSProperty SideProp, TCSSProperty ColorProp,
                           TCSSProperty StyleProp) const;
  // The line style of side Index from its shorthand, its style property, border and
  // border-style (one to four values: top, right, bottom, left as CSS pairs them).
  TLineStyle BorderSideStyle(TCSSProperty SideProp, TCSSProperty StyleProp,
                             int32_t Index) const;
  // The width of a side from its shorthand, its width property, border and border-width.
  // M becomes auto (0 pixels) when none applies.
  void BorderSideWidth(TCSSProperty SideProp, TCSSProperty WidthProp, TMeasure& M);

  // ---- Transitions ------------------------------------------------------------------

  // Reads the value of the transition property (comma-separated entries) into Transitions.
  void ParseTransitions(TCSSTokenSequence& TS);
  // Puts ATransition (taken over) into the list under Name, freeing one listed there before.
  void SetTransition(const String& Name, TCSSTransition* ATransition);
  // The first transition in the list whose property is Prop, or null.
  TCSSTransition* FindTransition(TCSSProperty Prop) const;
  // True with its current number when the first transition of Prop is running.
  bool GetTransitionValue(TCSSProperty Prop, float& Value) const;
  // True with its current colour when the first transition of Prop is running.
  bool TransitionColor(TCSSProperty Prop, uint32_t& Color) const;
  // The colour of a compiled value after var() substitution (ResolveVar); 0 when nothing is
  // left to read. The value itself is not changed.
  uint32_t ValueColor(const TCSSValue& V);

  // ---- Hooks of the computed style ----------------------------------------------------

  // Substitutes var() references in the sequence's own tokens; nothing in the base.
  virtual void ResolveVar(TCSSTokenSequence& TS);
  // Runs the apply procedure V.ValueProc names (only called when it is not vpNone).
  virtual void CallValueProc(TCSSValue& V, TCSSTokenSequence& TS);
  // True when the parent element's style has cgBackground.
  virtual bool ParentHasBackground() const;
  // True when the style's display is a table cell.
  virtual bool IsTableCell() const;
  // The border colour of a side that names no colour (opaque grey for plain nodes).
  virtual uint32_t DefaultBorderColor() const;
  // The border width the node already has on side Index (its laid-out box), in pixels.
  virtual float NodeBorderWidth(int32_t Index) const;
  // The element's border-box size (outer size less margins), the percent base of
  // translations; 0 without an element.
  virtual void TransformReferenceSize(float& Width, float& Height) const;

 private:
  // Keeps Rule, made for the value Source, among the referenced sides; answers it.
  TCSSSection* KeepSide(std::unique_ptr<TCSSSection> Rule, PCSSValue Source);
  const TCSSValue* FindFirst(std::initializer_list<TCSSProperty> Props) const;
};

}  // namespace qv
