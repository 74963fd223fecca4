// Applying declared values: the apply procedures that the cascade runs for every matched value
// that has one, from the lightest to the heaviest, and the style's generic ApplyValue. They
// fill the eager fields of the style, its background, animation and transitions, and the
// element's CSS counters. Every other property is read on demand by the getters.
#include <algorithm>
#include <cmath>

#include "css/css_background_values.h"
#include "css/css_computed_style.h"
#include "css/css_keyframes.h"
#include "css/css_rules.h"
#include "css/css_transforms.h"
#include "css/styled_node.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Milliseconds of a time token: seconds times 1000, anything else as milliseconds, rounded
// halves to even; values beyond the integer range stop at its ends.
int32_t TimeMs(const TCSSToken& T) {
  double v = T.AsFloat();
  if (T.MUnit == muS) v *= 1000;
  return SaturatedRound(v);
}

bool IsVarToken(const TCSSToken& T) { return T.CType == ctFunction && T.Name == u"var"; }

// Replaces the var() at the cursor by what it stands for, compiled for V's property as a
// declared value is (keyword ordinals, colours), so that the apply procedures read both alike.
// What is no value of the property leaves the sequence empty.
void ResolveVarFor(TBaseElementStyle& S, const TCSSValue& V, TCSSTokenSequence& TS) {
  // From here on the sequence holds what the variable stands for, or no token at all.
  S.ResolveVar(TS);
  if (!TS.T || !V.PropRec || !TS.FPTokens || TS.Index < 0) return;
  // A temporary value with just the name and the property, as much as is needed to compile the
  // tokens as if they had been declared directly.
  TCSSValue v;
  v.NameToken = V.NameToken;
  v.PropRec = V.PropRec;
  for (size_t i = size_t(TS.Index); i < TS.FPTokens->size(); ++i) {
    const TCSSToken& t = (*TS.FPTokens)[i];
    // A calc() would keep pointers into tokens that live only here: read as it stands.
    if (t.CType == ctFunction && rtl::SameText(t.Name.view(), u"calc")) return;
    if (t.CType != ctSpace) v.Tokens.push_back(t);
  }
  if (v.Tokens.empty() || !CompileValue(v, nullptr)) {
    TS.InitStore(TCSSTokens());
    return;
  }
  // The sequence takes the tokens over, as v ends with this function.
  TS.InitStore(std::move(v.Tokens));
}

// Timing is written only when the word is a timing keyword, so a caller's value survives a failed
// test.
bool IsTimingKeyword(const TCSSToken& T, TCSSTiming& Timing) {
  if (T.CType != ctIdent) return false;
  int32_t k = CSSTimingNames.FindKeyword(u"tm", T.Name);
  if (k < 0) return false;
  Timing = TCSSTiming(k);
  return true;
}

}  // namespace

// Creates the animation on first use with one iteration; the longhand properties rely on this when
// no shorthand came before them.
TCSSAnimation& TBaseElementStyle::EnsureAnimation() {
  if (!Animation) {
    Animation = std::make_unique<TCSSAnimation>();
    Animation->Iterations = 1;
  }
  return *Animation;
}

// Runs the procedure chosen for the value's property. TS is the cursor over the value's tokens; an
// empty sequence leaves the display, the font weight and the white space as they were.
void TBaseElementStyle::CallValueProc(TCSSValue& V, TCSSTokenSequence& TS) {
  switch (V.ValueProc) {
    case vpApplyGeneric:
      ApplyValue(V, TS);
      break;
    case vpApplyBackground:
      Background().Parse(TS);
      break;
    case vpApplyDisplay: {
      if (TS.T && IsVarToken(*TS.T)) ResolveVarFor(*this, V, TS);
      if (!TS.T) break;
      // For a compiled keyword the colour field carries its ordinal in the low byte, or
      // CSSInheritValue as a whole, which is why inheritance is tested before the byte is masked
      // out.
      uint32_t f = TS.T->Color();
      if (f == CSSInheritValue) {
        TBaseElementStyle* p = ParentStyle();
        // An ordinal beyond the last known display style is ignored and the earlier value stays.
        FDisplay = p ? p->FDisplay : dsInline;
      } else if ((f & 0xFF) <= dsInlineTable) {
        FDisplay = TDisplayStyle(f & 0xFF);
      }
      break;
    }
    case vpApplyFontWeight: {
      if (!TS.T) break;
      const TCSSToken& t = *TS.T;
      if (t.CType == ctIdent) {
        uint32_t f = t.Color();
        // "bolder" counts as plain bold, without looking at the parent's weight.
        if (f == fwBold || f == fwBolder) {
          CalculatedTextStyle.Include(hfsBold);
        } else if (f == fwLighter) {
          CalculatedTextStyle.Exclude(hfsBold);
          CalculatedTextStyle.Include(hfsLight);
        } else {
          CalculatedTextStyle.Exclude(hfsBold);
        }
      } else if (t.CType == ctNumber) {
        int64_t w = 0;
        // A number that is not whole, such as 450.5, changes nothing.
        if (!rtl::TryStrToInt64(t.Name, w)) break;
        // The styles know no exact weight, so numbers fall into bands: 700 sets bold, 600 and 400
        // only clear it, 350 also sets light and 250 ultra light.
        if (w >= 601) {
          CalculatedTextStyle.Include(hfsBold);
        } else {
          CalculatedTextStyle.Exclude(hfsBold);
          if (w < 300) CalculatedTextStyle.Include(hfsUltraLight);
          else if (w < 400) CalculatedTextStyle.Include(hfsLight);
        }
      } else {
        CalculatedTextStyle.Exclude(hfsBold);
      }
      break;
    }
    case vpApplyWhiteSpace: {
      if (!TS.T) break;
      uint32_t f = TS.T->Color();
      if (f == CSSInheritValue) {
        TBaseElementStyle* p = ParentStyle();
        WhiteSpace = p ? p->WhiteSpace : wsNormal;
      } else if ((f & 0xFF) <= wsPreWrap) {
        WhiteSpace = TWhiteSpace(f & 0xFF);
      }
      break;
    }
    case vpNone:
      break;
  }
}

// Works in two passes over one cursor. The first runs up to the first time value and takes the
// last word on the way that is no timing keyword as the name. The second reads the duration, an
// optional timing keyword, and then either "infinite" or a delay. The tokens fade, 2s and infinite
// give the name fade, a duration of 2000 ms, tmEase and -1 iterations.
void TBaseElementStyle::ApplyAnimationShorthand(TCSSTokenSequence& TS) {
  String name;
  TCSSTiming timing = tmEase;
  int32_t delay = 0;
  while (!TS.Eof && TS.T) {
    TCSSTiming k;
    if (TS.T->CType == ctIdent && !IsTimingKeyword(*TS.T, k)) name = TS.T->Name;
    else if (TS.T->CType == ctDimension) break;
    TS.Next(1);
  }
  // Without a time value there is no duration, and the style is left unchanged.
  if (TS.Eof || !TS.T) return;
  // The duration is limited to 100000 ms, that is 100 seconds; the delay is not.
  int32_t duration = std::min(TimeMs(*TS.T), 100000);
  if (TS.Next(1)) {
    if (IsTimingKeyword(*TS.T, timing)) TS.Next(1);
    else timing = tmEase;
  }
  bool infinite = TS.T && TS.T->Name == u"infinite";
  if (TS.T && TS.T->CType == ctDimension) delay = TimeMs(*TS.T);
  // An animation that already exists keeps its values and is only made active below.
  if (!Animation) {
    TCSSAnimation& a = EnsureAnimation();
    a.Name = name;
    a.Duration = duration;
    a.Delay = delay;
    a.Timing = timing;
    // -1 stands for endless repetition.
    a.Iterations = infinite ? -1 : 1;
  }
  Animation->Active = true;
}

// Handles the properties whose effect is stored in the style at once, chosen by the property's Id.
// A var() is resolved before anything is read, and a value that resolves to nothing is dropped, so
// the earlier setting stays.
void TBaseElementStyle::ApplyValue(TCSSValue& Value, TCSSTokenSequence& TS) {
  if (Value.Name.size() < 2) return;
  if (TS.T && IsVarToken(*TS.T)) ResolveVarFor(*this, Value, TS);
  if (!TS.T || !Value.PropRec) return;
  // Taken only after the var() was resolved, because that replaces the tokens the reference would
  // point into.
  const TCSSToken& T = *TS.T;
  const uint32_t field = T.Color();
  const uint8_t ord = uint8_t(field & 0xFF);
  const bool inherit = field == CSSInheritValue;
  // Null both when the value is not inherited and when there is no parent; the cases below then
  // fall back to the initial value, such as epStatic or cvVisible.
  TBaseElementStyle* ps = inherit ? ParentStyle() : nullptr;

  switch (Value.PropRec->Id) {
    case cspPosition:
      if (inherit) FPosition = ps ? ps->FPosition : epStatic;
      else if (ord <= epSticky) FPosition = ord == epSticky ? epStatic : TElementPosition(ord);
      break;
    case cspTransition:
      ParseTransitions(TS);
      break;
    case cspTextDecorationLine:
      if (inherit) {
        if (TBaseElementStyle* p = ParentStyle()) {
          // Only the underline is taken from the parent here; a strike-out stays as it is.
          if (p->CalculatedTextStyle.Contains(hfsUnderline)) CalculatedTextStyle.Include(hfsUnderline);
          else CalculatedTextStyle.Exclude(hfsUnderline);
        }
      } else if (field == 0) {
        // The value 0 removes both lines, while the keywords below add one line and keep the
        // other.
        CalculatedTextStyle.Exclude(hfsUnderline).Exclude(hfsStrikeOut);
      } else if (ord == tlUnderline) {
        CalculatedTextStyle.Include(hfsUnderline);
      } else if (ord == tlLineThrough) {
        CalculatedTextStyle.Include(hfsStrikeOut);
      }
      break;
    case cspTextDecoration:
      CalculatedTextStyle.Exclude(hfsUnderline).Exclude(hfsStrikeOut);
      if (inherit) {
        if (TBaseElementStyle* p = ParentStyle()) CalculatedTextStyle = p->CalculatedTextStyle;
      } else {
        // Here the low byte is a set and not an ordinal: bit b stands for THtFontStyle(b). Both
        // lines were cleared above, so a set without bits leaves the text undecorated.
        for (int32_t b = 0; b <= hfsBlack; ++b)
          if (ord & (1u << b)) CalculatedTextStyle.Include(THtFontStyle(b));
      }
      break;
    case cspFontStyle:
      if (rtl::SameText(T.Name, u"italic")) CalculatedTextStyle.Include(hfsItalic);
      else CalculatedTextStyle.Exclude(hfsItalic);
      break;
    case cspBackgroundColor:
      // The colour itself is not stored here; only a gradient set earlier is removed, so that it
      // does not remain over the new colour. No background is created for this.
      if (FBackground) FBackground->Gradient.Stops.clear();
      break;
    case cspBackgroundImage:
      Background().Parse(TS);
      if (Value.Section) Background().SourceURL = Value.Section->URL;
      break;
    case cspBackgroundPositionX:
      Background().PositionX.Decode(TS);
      break;
    case cspbackgroundPositionY:
      Background().PositionY.Decode(TS);
      break;
    case cspBackgroundPosition: {
      TElementBackground& b = Background();
      // The first word decides the axes: "top left" sends the first token to PositionY and the
      // second to PositionX, while "left top" or two lengths go to X and then Y. A single value
      // leaves the other axis as it was.
      bool verticalFirst = T.Name == u"top" || T.Name == u"bottom";
      (verticalFirst ? b.PositionY : b.PositionX).Decode(TS);
      if (TS.Next(1)) (verticalFirst ? b.PositionX : b.PositionY).Decode(TS);
      break;
    }
    case cspBackgroundAttachment: {
      int32_t k = BackgroundAttachmentNames.FindKeyword(u"ba", T.Name);
      if (k >= 0) Background().Attachment = TBackgroundAttachment(k);
      break;
    }
    case cspBackgroundSize: {
      TElementBackground& b = Background();
      if (T.Name == u"cover") b.Size = bsCover;
      else if (T.Name == u"contain") b.Size = bsContain;
      else b.SizeWidth.Decode(TS);
      // With one value the height keeps its former setting.
      if (TS.Next(1) && TS.T) b.SizeHeight.Decode(TS);
      break;
    }
    case cspVisibility:
      if (inherit) Visibility = ps ? ps->Visibility : cvVisible;
      else if (ord <= cvHidden) Visibility = TCSSVisibility(ord);
      break;
    case cspZIndex:
      if (inherit) ZIndex = ps ? ps->ZIndex : 0;
      else ZIndex = SaturatedRound(std::min(double(T.AsFloat()), 100000000.0));
      break;
    case cspDirection:
      if (inherit) CalculatedDirection = ps ? ps->CalculatedDirection : cdLTR;
      else if (ord <= cdRTL) CalculatedDirection = TCSSDirection(ord);
      break;
    case cspWordWrap:
      // Word wrap, word break and hyphens share the field CalculatedWordBreak, so whichever is
      // applied last wins. Word wrap and hyphens write it only for their one effective keyword and
      // otherwise leave it alone.
      if (!inherit && ord == wwBreakWord) CalculatedWordBreak = wbBreakWord;
      break;
    case cspWordBreak:
      if (inherit) CalculatedWordBreak = ps ? ps->CalculatedWordBreak : wbNormal;
      else if (ord <= wbHyphens) CalculatedWordBreak = TCSSWordBreak(ord);
      break;
    case cspZoom:
      if (inherit) Zoom = ps ? ps->Zoom : 1;
      else Zoom = T.CType == ctPercentage ? T.AsFloat() / 100 : T.AsFloat();
      break;
    case cspHyphens:
      if (!inherit && ord == chAuto) CalculatedWordBreak = wbHyphens;
      break;
    case cspAnimation:
      ApplyAnimationShorthand(TS);
      break;
    case cspAnimationName: {
      TCSSAnimation& a = EnsureAnimation();
      a.Active = true;
      a.Name = T.Name;
      break;
    }
    case cspAnimationDuration: {
      TCSSAnimation& a = EnsureAnimation();
      a.Active = true;
      a.Duration = TimeMs(T);
      break;
    }
    case cspAnimationTimingFunction: {
      TCSSTiming tm;
      // An unknown word neither creates an animation nor activates an existing one.
      if (IsTimingKeyword(T, tm)) {
        TCSSAnimation& a = EnsureAnimation();
        a.Active = true;
        a.Timing = tm;
      }
      break;
    }
    case cspClear:
      if (T.Name == u"left") Clear = 1;
      else if (T.Name == u"right") Clear = 2;
      else if (T.Name == u"both") Clear = 3;
      break;
    case cspCounterReset:
      // Counters live on the element, so a style without an element has nothing to reset.
      if (FElement) {
        // The value to reset to is the next token when it is a number, else 0.
        int32_t v = 0;
        // Looks ahead without moving the cursor: "item 3" sets the counter item to 3, "item" alone
        // sets it to 0.
        size_t next = size_t(TS.Index) + 1;
        if (TS.FPTokens && next < TS.FPTokens->size() && (*TS.FPTokens)[next].CType == ctNumber)
          v = SaturatedRound((*TS.FPTokens)[next].AsFloat());
        FElement->SetCounter(T.Name.str(), v);
      }
      break;
    case cspCounterIncrement:
      if (FElement) FElement->IncrementCounter(T.Name.str());
      break;
    case cspTransitionDuration:
      // The duration is written into every transition parsed so far; with no transitions there is
      // nothing to hold it and the value is dropped.
      if (Transitions) {
        int32_t d = TimeMs(T);
        for (int32_t i = 0; i < Transitions->Count(); ++i)
          if (auto* tr = dynamic_cast<TCSSTransition*>(Transitions->Objects(i))) tr->Duration = d;
      }
      break;
    default:
      break;
  }
}

}  // namespace qv
