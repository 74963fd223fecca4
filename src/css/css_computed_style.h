// The computed style of one styled node. It keeps the cascade's winning compiled values
// (FProps, inherited from the property list) and answers nearly every question on demand from
// them; a few values that many readers need (display, position, z-index, text style bits, zoom,
// white-space, word breaking, direction, visibility) are applied eagerly while the cascade
// stores the values. Beside them it keeps a snapshot of the last computed values that change
// detection and transitions compare against.
//
// The layout engine derives its element style from TBaseElementStyle and continues the virtual
// operations; a node creates its style through the class reference its ElementStyleClass
// answers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_length.h"
#include "css/css_property_registry.h"
#include "css/css_selectors.h"
#include "css/css_style_property_list.h"
#include "css/css_token_sequence.h"
#include "css/css_values.h"
#include "rtl/classref.h"
#include "rtl/enums.h"
#include "rtl/geometry.h"
#include "rtl/set.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace qv {

class TStyledHTMLNode;
class TElementBackground;
class TCSSAnimation;
class TBaseElementStyle;

// Text style bits, bit 0 first; the compile step stores text-decoration in these positions.
enum THtFontStyle : uint8_t {
  hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut, hfsLight, hfsUltraLight, hfsBlack,
};
extern const rtl::TEnumNames HtFontStyleNames;
using THtFontStyles = rtl::Set<THtFontStyle, 8>;

// One entry of the snapshot of last values: the compiled value it was taken from and the value
// it had then, by the property's value type (a length in pixels, a number, a colour or keyword
// ordinal, the hash of a complex value).
struct TCSSPropValueRec {
  PCSSValue CSSValue = nullptr;  // borrowed
  uint32_t Value = 0;            // Single or UInt32 by the property's value type
  float RawValue = 0;            // lengths: the measure's number before conversion to pixels
  TCSSPropRec* PropRec = nullptr;
  // For a length given as a var() reference: its token count and the variable's name, kept
  // here so that change detection need not read the value again (its rule may be gone).
  int32_t VarTokenCount = 0;
  String VarName;

  float AsFloat() const;
  void SetAsFloat(float v);
};

using TElementStyleClassRef = rtl::TClassRef<TBaseElementStyle>;
using TElementStyleClass = const TElementStyleClassRef*;

class TBaseElementStyle : public TStylePropertyList {
 public:
  static const TElementStyleClassRef ClassRef;

  // All fields zero or empty, Zoom 1. The creating node then sets FElement.
  TBaseElementStyle();
  ~TBaseElementStyle() override;

  // The class reference of the style (its virtual constructor is ClassType()->Create()).
  virtual TElementStyleClass ClassType() const { return &ClassRef; }

  // ---- Fields ----
  TStyledHTMLNode* FElement = nullptr;  // the owning node; not owned
  float IntFontSize = 0;                // the em base, set by the layout engine
  std::unique_ptr<TElementBackground> FBackground;  // created on first use (Background)
  std::vector<TCSSPropValueRec> FLastProps;         // the snapshot of SaveLastProps
  TDisplayStyle FDisplay = dsInline;
  TElementPosition FPosition = epStatic;  // sticky is stored as static
  int32_t ZIndex = 0;
  uint8_t Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  THtFontStyles CalculatedTextStyle;
  float Zoom = 1;
  TWhiteSpace WhiteSpace = wsNormal;
  TCSSWordBreak CalculatedWordBreak = wbNormal;  // also carries word-wrap and hyphens
  TCSSDirection CalculatedDirection = cdLTR;
  float CalculatedOpacity = 0;  // written by the layout engine after the cascade
  TCSSVisibility Visibility = cvVisible;
  TCSSPseudo CurrentPC;  // dynamic pseudo-classes in force; survives Reset
  std::unique_ptr<TCSSAnimation> Animation;  // created by the animation properties

  // ---- Virtual operations, in the order descendants continue them ----
  // Applies one compiled value to the eager fields (the generic apply procedure).
  virtual void ApplyValue(TCSSValue& Value, TCSSTokenSequence& TS);
  // Whether a restyle left the paint-relevant state as it was: True with Force, or when the
  // property list kept its length since the snapshot and both backgrounds show the same
  // gradient and image (a missing background is created for the comparison).
  virtual bool SameAs(TBaseElementStyle& Other, bool Force);
  // Copies the inherited eager fields from the parent element's style.
  virtual void Inherit(const TBaseElementStyle& s);
  // Empties the record for a new cascade; with ClearLastProps the snapshot goes too.
  virtual void Reset(bool ClearLastProps);
  // The first family name of the nearest font-family declaration.
  virtual String FontFamily();

  // ---- Properties ----
  TDisplayStyle Display() const { return FDisplay; }
  void SetDisplay(TDisplayStyle Value) { FDisplay = Value; }
  TElementPosition Position() const { return FPosition; }
  void SetPosition(TElementPosition Value) { FPosition = Value; }
  TStyledHTMLNode* Element() const { return FElement; }
  void SetElement(TStyledHTMLNode* Value) { FElement = Value; }
  // The background, created on first use.
  TElementBackground& Background();

  // ---- Small queries ----
  // The colour of a colour property; False when it has none.
  bool GetColorProp(TCSSProperty PropID, uint32_t& Res, bool AInherit, bool ATransitions);
  // Adds or removes a dynamic pseudo-class; True when the set changed.
  bool ApplyPseudoClass(TCSSPseudoClass PClass, bool Add);
  // R scaled by the element's scale factor, halves rounded away from zero.
  rtl::TRect ScaleRect(const rtl::TRect& R) const;
  bool BorderPresent();
  bool BackgroundPresent();
  // Takes the snapshot of the current values.
  void SaveLastProps();

  // ---- Property lookup ----
  // True when Prop counts as set on this style (ids beyond the set count as absent).
  bool HasProp(TCSSProperty Prop) const;
  // The first own compiled value of Prop, or null.
  PCSSValue FindOwnProp(TCSSProperty Prop) const;
  // The compiled value of Prop on the element, or with AInherited on the nearest ancestor.
  PCSSValue FindProp(TCSSProperty PropID, bool AInherited) const;
  bool GetNumberProp(TCSSProperty PropID, float& Res, bool AInherit, bool ATransitions);
  bool GetLastNumberProp(TCSSProperty PropID, float& Res, bool AInherit) const;
  uint32_t GetLastColorProp(TCSSProperty PropID, bool AInherit) const;
  void SetLastPropValue(const String& PropName, const rtl::Variant& AValue);
  // Compares current and last values after a restyle: sets NeedRepaint on any change and
  // NeedRecalc when a changed property needs a new layout; never clears either flag.
  bool StyleChanged(bool& NeedRecalc, bool& NeedRepaint);
  // The percent base of a property by its registry entry, or null.
  const float* GetPropParent(const TCSSPropRec& Prop) const;
  // Removes every entry of the properties from FProps and PropertySet.
  void DeleteProps(const TCSSproperties& Props);

  // ---- Lengths ----
  // Reads a length property into M; True when a value was found.
  bool GetMeasureProp(TCSSProperty Prop, TMeasure& M, const float* PercentBase, bool Inherit,
                      bool UseTransitions);
  // The pixels of a margin or padding property (percentages of the container's width).
  float GetBoxSidePx(TCSSProperty Prop);

  // ---- Box getters that the box-side computation reads ----
  TMeasure MarginLeft();
  TMeasure MarginTop();
  TMeasure MarginRight();
  TMeasure MarginBottom();
  TMeasure PaddingLeft();
  TMeasure PaddingTop();
  TMeasure PaddingRight();
  TMeasure PaddingBottom();
  TMeasure Width();
  TMeasure Height();
  TMeasure MinWidth();
  TMeasure MaxWidth();
  TMeasure MinHeight();
  TMeasure MaxHeight();
  TMeasure Left();
  TMeasure Top();
  TMeasure Right();
  TMeasure Bottom();
  float MarginLeftPx();
  float MarginTopPx();
  float MarginRightPx();
  float MarginBottomPx();
  float PaddingLeftPx();
  float PaddingTopPx();
  float PaddingRightPx();
  float PaddingBottomPx();
  TLineStyle BorderTopStyle() const;
  TLineStyle BorderRightStyle() const;
  TLineStyle BorderBottomStyle() const;
  TLineStyle BorderLeftStyle() const;
  float BorderTopWidthPx();
  float BorderRightWidthPx();
  float BorderBottomWidthPx();
  float BorderLeftWidthPx();

  // ---- Hooks of the property list ----
  void CallValueProc(TCSSValue& V, TCSSTokenSequence& TS) override;
  bool ParentHasBackground() const override;
  bool IsTableCell() const override;
  uint32_t DefaultBorderColor() const override;
  float NodeBorderWidth(int32_t Index) const override;
  void TransformReferenceSize(float& Width, float& Height) const override;

  // ---- What lengths owned by this style read of it ----
  float MeasureFontSize() const override { return IntFontSize; }
  float MeasureZoom() const override { return Zoom; }
  bool MeasureRootFontSize(TMeasure& M) const override;
  const rtl::TRectF* MeasureViewRect() const override;
  float MeasurePixelScale() const override;

  // The style of the parent element, or null at the root.
  TBaseElementStyle* ParentStyle() const;

 private:
  // The initial measure: 0 px, {mfInitial}, owned by this style.
  TMeasure InitialMeasure();
  // An own length with a default for an absent property and a percent base.
  TMeasure BoxLength(TCSSProperty Prop, const TMeasure& Default, const float* Base);
  TMeasure PaddingSide(TCSSProperty Prop, int32_t Side);
  float BorderSideWidthPx(TCSSProperty SideProp, TCSSProperty StyleProp, TCSSProperty WidthProp,
                          int32_t Side);
  const float* ContainerWidthBase() const;
  const float* ContainerHeightBase() const;
  void ApplyAnimationShorthand(TCSSTokenSequence& TS);
  TCSSAnimation& EnsureAnimation();
};

}  // namespace qv
