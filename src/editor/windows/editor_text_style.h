// The character and paragraph format at the editor's caret (THtEditorTextStyle), read from the
// current element and written back through its setters, and the inline formatting mechanics
// the setters and typing stand on: a character range of a text wrapped in a formatting tag or a
// style span, a tag taken away from one text only, tag synonyms, and the style given to newly
// typed text.
//
// Formatting is markup: bold is a "b" element around a piece of text, a colour a "span" with a
// style attribute. Wrapping changes the tree only and marks the document's indexes, styles and
// layout stale; the command that wraps (EndUpdate) renews them once, however many ranges it
// wrapped.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_length.h"
#include "css/css_values.h"
#include "rtl/strings.h"

namespace qv {

class THtmlEditor;
class TElement;
class TTextElement;

// The font size of the caret's format read and written in a chosen unit.
struct THtFontSize {
  THtmlEditor* FEditor = nullptr;
  float Value(TMeasureUnit Units) const;
  void SetValue(TMeasureUnit Units, float Value) const;
};

class THtEditorTextStyle {
 public:
  String fFontName;
  TMeasure fFontSize;
  bool fBold = false, fItalic = false, fUnderline = false, fStrikeout = false;
  bool fSubscript = false, fSuperscript = false;
  uint32_t fColor = 0;
  uint32_t fBgColor = 0;
  uint32_t fBorderColor = 0;
  THtmlEditor* fEditor = nullptr;  // not owned
  bool selempty = false;
  bool fStyleChanged = false;
  TCSSTextTransform fTextTransform = cttNone;
  THAlign fParaAlign = thLeft;
  String fLeftMargin;
  bool fOrderedList = false, fUnorderedList = false;
  TVAlign fVAlign = vaTop;
  THtFontSize FontSizeValue;

  // Binds the record and its font-size value to the editor.
  void Init(THtmlEditor* Editor);
  // Reads the format of Element (nothing happens for null).
  void Assign(TElement* Element);
  // Copies every format field of Source; the editor, the pending flag and FontSizeValue stay.
  void Assign(const THtEditorTextStyle& Source);
  // The record matches Element's format.
  bool Same(TElement* Element);
  // The current element's font size in Units; "Editor selection is empty" without one.
  float GetFontSizeValue(TMeasureUnit Units);
  void SetFontSizeValue(TMeasureUnit Units, float Value);
  // Takes the inline property Name away from the elements inside the current element.
  void ClearCSS(const String& Name);
  // Prepares the selection for a change (see the setters); False when there is nothing to
  // format, the change then waiting for the next typed text when ApplyToWord.
  bool StartUpdate(bool ApplyToWord);
  void EndUpdate();

  // ---- Setters: the selection (or the word at the caret) is formatted, or, with nothing to
  // format, the value waits for the next typed text ----
  void SetBold(bool Value);
  void SetItalic(bool Value);
  void SetUnderline(bool Value);
  void SetStrikeout(bool Value);
  void SetSuperscript(bool Value);
  void SetSubscript(bool Value);
  void SetColor(uint32_t Value);
  void SetBgColor(uint32_t Value);
  void SetFontName(const String& Value);
  void SetTextTransform(TCSSTextTransform Value);
  void SetParaAlign(THAlign Value);
  void SetVAlign(TVAlign Value);

  // Forgets what was learnt of the selection's fonts (the editor's document was replaced).
  void ForgetSelectionFonts() { FFontScan = TFontScan(); }

 private:
  // What the last look at the selection's fonts found, so that a selection that grows or
  // shrinks at its end (Shift with the arrow keys) is not walked from its start again: valid for
  // one layout of one document with the same start. End is the last element looked at; Second
  // the first text met in another font than First (null: one font up to End).
  struct TFontScan {
    const void* Doc = nullptr;
    int64_t Generation = -1;
    TElement* Start = nullptr;
    TElement* End = nullptr;
    TElement* Second = nullptr;
    String First;
    bool HasFirst = false;
  };
  TFontScan FFontScan;
  bool SelectionHasTwoFonts();
  // The line-element branch tags (On) or untags the selection with Tag; the block branch
  // adds or clears the declaration on the block itself.
  void ToggleTag(bool On, const String& Tag, const String& BlockCSS, const String& BlockProp);
  void SetScript(bool On, const String& Tag, const String& Other);
  // The line-element branch wraps the selection in a span of the declaration; the block branch
  // adds it to the block.
  void StyleSpanOrBlock(const String& Declaration);
  void NotifyCaretMoved();
};

// ---- Inline formatting mechanics ----

// Wraps characters From ... To (1-based positions in T's content) in a new element Tag with
// the attribute text AttrText; with a CSS property an existing one-child wrapper that already
// sets it takes the new value instead. Answers the text element that holds the text after the
// range when one was made, else T. The largest piece keeps T's text buffer, so a split copies
// only the smaller pieces. Exceptions come back prefixed "WrapbyTag: ".
TElement* WrapbyTag(THtmlEditor* Editor, TTextElement* T, const String& Tag, const String& AttrText,
                    const String& CSSProp, const String& CSSValue, int32_t From, int32_t To);
// Takes the nearest inline ancestor Tag with AttrText away from T alone.
void RemoveTagFromRun(THtmlEditor* Editor, TTextElement* T, const String& Tag, const String& AttrText);
// Dissolves Inline, wrapping every other text inside it (not Start, not those of Keep, which
// leave Keep) in a copy of it.
void RetagRange(THtmlEditor* Editor, TElement* Start, TElement* Inline, std::vector<TElement*>* Keep);
// Tag equality with synonyms (em and cite as i, strong as b, strike and del as s, ins as u),
// ignoring case.
bool SameTag(const String& A, const String& B);
// E's tag is Tag (ignoring case) and its attributes written as text are AttrText.
bool SameTagAndAttributes(TElement* E, const String& Tag, const String& AttrText);
// A text that is empty or one no-break space, or a chain of one-child formatting elements that
// ends in one or in an element without children; IsEmptyFormatting counts only empty text.
bool IsBlankFormatting(TElement* E);
bool IsEmptyFormatting(TElement* E);
// Gives a newly typed text the difference between the editor's TextStyle and LastStyle.
void ApplyTypingStyle(THtmlEditor* Editor, TTextElement* T);
// The selection is empty or every selected text has the font size of the first.
bool SameFontSize(THtEditorTextStyle& Style);
void SetSelectedCellsCSS(THtmlEditor* Editor, const String& CSS);
void ClearSelectedCellsCSS(THtmlEditor* Editor, const String& PropName);
// The one declaration of the style attribute in an attribute text: the attribute text is read
// as an element's attributes, its "style" split at the first ":" into a trimmed name and value
// (ColonPos 1-based in the style text, 0 without a colon).
struct TStyleDeclaration {
  String AttrText, PropName, PropValue;
  int32_t ColonPos = 0;
  void Parse();
};
// Whether E's format meets every condition (compiled declarations, as a rule's CompiledValues):
// lengths compare by their scaled pixels, numbers as numbers, strings as text, keywords and
// colours by their stored value. A property E does not set meets a length or string condition,
// compares a number with the property's default and meets another only when its value is 0.
bool SameTextFormat(const TCSSValues& Conditions, TElement* E);
// The attribute text of a single style attribute holding Declaration, escaped for markup.
String StyleAttributeText(const String& Declaration);
// Name as a single-quoted CSS string.
String QuotedFontFamily(const String& Name);
// The CSS keyword of a text transform ("none", "lowercase", "uppercase", "capitalize").
String TextTransformKeyword(TCSSTextTransform Value);

}  // namespace qv
