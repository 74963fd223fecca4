// Inline formatting as markup: character ranges wrapped in formatting tags and style spans,
// a tag taken away from one text, tag synonyms, the typing style, and the setters of the
// caret's text style that format the selection.
#include <climits>
#include <cmath>

#include "css/css_property_registry.h"
#include "css/css_style_getters.h"
#include "editor/windows/editor_text_style.h"
#include "editor/windows/html_editor.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_node.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

// Goes by the computed display, not by the tag name. The ancestor walks below use it as their
// limit: they stop at the first ancestor that is neither inline nor inline-block, so formatting is
// never looked for beyond the enclosing block.
bool IsInline(TElement* E) {
  const TDisplayStyle d = E->DisplayOf();
  return d == dsInline || d == dsInlineBlock;
}

// The whole attribute list as one string, empty when the element has no attributes. Callers
// compare it exactly, so two elements whose attributes are written differently count as different.
String AttrTextOf(const TElement* E) { return E->Attributes() ? E->Attributes()->AsString() : String(); }

// Whether the element's own style attribute declares Prop.
bool StyleAttributeSets(TElement* E, const String& Prop) {
  // With "color:red; font-size:12px" and Prop "font-size", the first piece ends at index 9 and
  // names "color"; the second starts at 10, has its colon at 20, and trims to "font-size", which
  // matches without regard to case.
  const String style = E->GetAttribute(u"style");
  size_t start = 0;
  while (start < style.size()) {
    size_t end = style.find(u';', start);
    if (end == String::npos) end = style.size();
    // The search may run past this piece, so a colon counts only when it lies before end. A piece
    // without a colon therefore does not borrow the name of the next one.
    const size_t colon = style.find(u':', start);
    if (colon != String::npos && colon < end &&
        rtl::SameText(rtl::Trim(StringView(style).substr(start, colon - start)), Prop))
      return true;
    start = end + 1;
  }
  return false;
}

// To be called after elements were inserted, moved, freed or renamed. A null document is allowed,
// because an element need not belong to one.
void MarkTreeChanged(THtDocument* D) {
  if (!D) return;
  D->MarkNeedsReindex();
  D->MarkChanged();
  D->MarkNeedsLayout();
  D->InvalidatePaint();
}

// Whether the editor may put Tag under Parent. The editor's schema answers here once it
// limits the tags; without a schema every tag may go anywhere.
bool WrapAllowed(THtmlEditor*, TElement*, const String&) { return true; }

// Makes an unstyled text under Parent. WrapRange afterwards moves it to its proper place beside
// the wrapper.
TTextElement* NewTextIn(TElement* Parent) {
  return static_cast<TTextElement*>(Parent->CreateChild(&TTextElement::ClassRef));
}

// The characters that count for T as a whole: its visible ones while its runs describe its
// text, else all of its content.
void TextBounds(TTextElement* T, int32_t& First, int32_t& Last) {
  // Positions are 1-based and inclusive. While a layout is pending the line runs may describe
  // older text, so the content length is used instead; empty content then gives First 1 and Last
  // 0, which a range from 1 to INT32_MAX still covers as a whole.
  THtDocument* d = T->Document;
  if (d && !d->NeedsLayout() && T->LineBlocks.Count() > 0) {
    First = T->FirstChar();
    Last = T->LastChar();
  } else {
    First = 1;
    Last = int32_t(std::min<size_t>(T->Content().size(), INT32_MAX));
  }
}

// Moves E's children into its parent in its place and frees E; the editor lets go of it first.
void Unwrap(THtmlEditor* Editor, TElement* E) {
  // The loop below takes the first child each time and puts it before E, which keeps the children
  // in order and ends once E is empty. An element without a parent is left as it is.
  TElement* p = E->GetParent();
  if (!p) return;
  while (E->ChildCount() > 0) p->InsertBefore(E, E->GetChild(0));
  if (Editor) {
    if (Editor->Current() == E) Editor->SetCurrent(nullptr);
    if (Editor->ShiftElement == E) Editor->ShiftElement = nullptr;
    if (Editor->DesignerElement == E) Editor->DesignerElement = nullptr;
  }
  // Read before DeleteChild, since E must not be touched after it.
  THtDocument* d = E->Document;
  p->DeleteChild(E);
  MarkTreeChanged(d);
}

// Wraps characters From to To of T, 1-based and inclusive, and returns the text where work can go
// on: the piece after the range if one was split off, else T itself. T always keeps the wrapped
// part, so pointers to T stay valid but its content may shrink. T also comes back unchanged when
// there is nothing to do or no wrapper can be made.
TElement* WrapRange(THtmlEditor* Editor, TTextElement* T, const String& Tag, const String& AttrText,
                    const String& CSSProp, const String& CSSValue, int32_t From, int32_t To) {
  if (!T || !T->GetParent()) return T;
  THtDocument* d = T->Document;
  int32_t first = 0, last = 0;
  TextBounds(T, first, last);
  bool whole = From <= first && To >= last;

  // Two ways to avoid another nested wrapper. Without a property, an equal tag with equal
  // attributes is enough. With one, an existing wrapper is changed in place, but only if the whole
  // text is meant and every wrapper up to it has a single child; otherwise the new value would
  // reach neighbouring text too.
  if (CSSProp.empty()) {
    // Already formatted so by an inline ancestor: nothing to do.
    for (TElement* a = T->GetParent(); a && IsInline(a); a = a->GetParent())
      if (SameTagAndAttributes(a, Tag, AttrText)) return T;
  } else if (whole) {
    // A one-child wrapper that sets the property already takes the new value.
    for (TElement* a = T->GetParent(); a && IsInline(a) && a->ChildCount() == 1; a = a->GetParent())
      if (rtl::SameText(a->Tag(), Tag) && StyleAttributeSets(a, CSSProp)) {
        a->AddCSS(CSSProp + u":" + CSSValue, true);
        MarkTreeChanged(d);
        return T;
      }
  }

  TElement* target = T;
  if (TElement* p = T->GetParent(); p && p->Tag() == u"xtemplate" && p->GetParent()) {
    // A template variable is formatted as a whole.
    target = p;
    // Keeps the text from being split below, even when From and To name just a part of it.
    whole = true;
  }
  TElement* parent = target->GetParent();
  if (!WrapAllowed(Editor, parent, Tag)) return T;
  // The class comes from the document where there is one, else from the parent. If no class is
  // found or it makes no element, T is returned before the tree has been touched.
  THtNodeClass cls = d ? d->GetElementClass(Tag, nullptr) : parent->GetElementClass(Tag, nullptr);
  TElement* w = AsElement(cls ? cls->Create() : nullptr);
  if (!w) return T;
  w->SetTag(Tag);
  w->TagType = htIdent;
  if (!AttrText.empty()) w->ParseAttributes(AttrText);
  // The wrapper is inserted before the target first and takes it in second, so it ends up exactly
  // where the target stood.
  parent->InsertBefore(target, w);
  w->Add(target);

  TElement* result = T;
  if (!whole) {
    // Three pieces: the text before From and after To become texts of their own beside the
    // wrapper. The largest piece takes the text's buffer (cut at its end or its start), so only
    // the smaller pieces are copied.
    const String& content = T->Content();
    const size_t len = content.size();
    // Turns the 1-based inclusive range into the half-open range a to b. For "Hello world" with
    // From 7 and To 11, a is 6 and b is 11: "Hello " goes before, "world" stays, and there is no
    // piece after. The arithmetic is 64-bit so that extreme limits do not overflow, and b is never
    // below a, so a reversed range gives an empty middle instead of a wrapped-around length.
    const size_t a = size_t(std::clamp<int64_t>(int64_t(From) - 1, 0, int64_t(len)));
    const size_t b = size_t(std::clamp<int64_t>(int64_t(To), int64_t(a), int64_t(len)));
    TTextElement* before = a > 0 ? NewTextIn(parent) : nullptr;
    TTextElement* after = b < len ? NewTextIn(parent) : nullptr;
    // Copied out before either branch moves the buffer away from T. The same order holds inside
    // the branches: the smaller piece is copied from content first, and the move comes last.
    String middle = content.substr(a, b - a);
    // With 10 characters, a = 6 and b = 8, the text before is longer than the 2 characters after,
    // so it takes the buffer and is cut to 6. If the text after were longer, it would take the
    // buffer and lose its first b characters.
    if (before && (!after || a >= len - b)) {
      if (after) after->SetContent(content.substr(b));
      before->FContent = std::move(T->FContent);
      before->FContent.Edit().resize(a);
    } else if (after) {
      if (before) before->SetContent(content.substr(0, a));
      after->FContent = std::move(T->FContent);
      after->FContent.Edit().erase(0, b);
    }
    // T is already inside the wrapper, so giving it the middle finishes the formatted part; the
    // other pieces then go on either side of the wrapper, not into it.
    T->SetContent(middle);
    if (before) parent->InsertBefore(w, before);
    if (after) {
      parent->InsertAfter(w, after);
      result = after;
    }
    if (Editor && Editor->Current() == T) {
      // The caret follows its character into the piece that now holds it: it stands before
      // character CurrentChar, the end of the text counting as one past the last.
      const int64_t at = std::clamp<int64_t>(Editor->Caret.CurrentChar, 1, int64_t(len) + 1);
      // With 8 characters, a = 2 and b = 5, caret 2 goes to the piece before and stays 2, caret 4
      // stays in T and becomes 2, and caret 6 goes to the piece after and becomes 1. Caret 9, the
      // end of the text, becomes 4, one past the last of the 3 characters there.
      TTextElement* piece = T;
      int64_t offset = int64_t(a);
      if (before && at <= int64_t(a)) {
        piece = before;
        offset = 0;
      } else if (after && at > int64_t(b)) {
        piece = after;
        offset = int64_t(b);
      }
      if (piece != T) {
        // A new piece has no style yet. Its parent's subtree is styled alone, as the relayout
        // after the command styles it, so that taking the piece as the current element does not
        // restyle the whole document; where that cannot be done, the whole document is.
        if (!piece->BaseStyle() && d) d->CalcSubtreeStyle(parent);
        if (!piece->BaseStyle()) MarkTreeChanged(d);
        Editor->SetCurrent(piece);
      }
      Editor->Caret.CurrentChar = int32_t(at - offset);
    }
  }
  MarkTreeChanged(d);
  return result;
}

// Maps synonyms to one key, so that "strong" and "b", or "em", "cite" and "i", count as the same
// formatting. Other tags map to their lower-case name.
String TagKey(const String& Tag) {
  String t = rtl::AsciiLowerCase(Tag);
  if (t == u"em" || t == u"cite") return u"i";
  if (t == u"strong") return u"b";
  if (t == u"strike" || t == u"del") return u"s";
  if (t == u"ins") return u"u";
  return t;
}

// Compares the names as they are, ignoring case but without the synonyms of TagKey.
bool IsFormattingWrapper(const String& Tag) {
  for (const char16_t* t : {u"b", u"i", u"u", u"s", u"span", u"font"})
    if (rtl::SameText(Tag, t)) return true;
  return false;
}

// Follows single children down through formatting wrappers. An empty text or a wrapper without
// children at the end makes the chain blank; another tag, or a wrapper with two or more children,
// does not, even if those children are empty. A null element gives false.
bool BlankChain(TElement* E, bool NoBreakSpaceCounts) {
  // Iterative: a chain may be as deep as the document allows.
  for (TElement* e = E; e;) {
    if (e->IsText()) {
      const String& c = e->Content();
      return c.empty() || (NoBreakSpaceCounts && c.size() == 1 && c[0] == u'\u00A0');
    }
    if (!IsFormattingWrapper(e->Tag())) return false;
    if (e->ChildCount() == 0) return true;
    if (e->ChildCount() != 1) return false;
    e = e->GetChild(0);
  }
  return false;
}

// Whether the cell may be changed by the editor.
bool CellMayChange(TElement* E) {
  // An element that has no style yet counts as not changeable.
  TBaseElementStyle* s = E->BaseStyle();
  return s && ContentEditable(*s);
}

// Calls Do for the selected top cells of the selected table in document order, and does nothing
// without a selection or table. The walk steps on from the cell after Do has run, so Do may change
// attributes but must not remove the cell from the tree.
template <typename F>
void ForSelectedTopCells(THtmlEditor* Editor, F Do) {
  TDocSelection* sel = Editor ? Editor->Selection() : nullptr;
  if (!sel || sel->Empty()) return;
  TElement* table = sel->SelectedTable();
  if (!table) return;
  for (TElement* e = table->NextElement(); e && e->HasAsParent(table); e = e->NextElement()) {
    const String& t = e->Tag();
    if ((t == u"td" || t == u"th") && sel->InSelection(e) && sel->IsTopSelectedCell(e)) Do(e);
  }
}

// The end value maps to "right" whatever the text direction, and values not listed become "left".
String AlignKeyword(THAlign A) {
  switch (A) {
    case thRight: case thEnd: return u"right";
    case thCenter: case thXCenter: return u"center";
    case thJustify: return u"justify";
    default: return u"left";
  }
}

String VAlignKeyword(TVAlign A) {
  switch (A) {
    case vaTop: return u"top";
    case vaBottom: return u"bottom";
    case vaMiddle: return u"middle";
    default: return u"baseline";
  }
}

}  // namespace

// ---- Small helpers ----

String StyleAttributeText(const String& Declaration) {
  // The declaration is escaped so that a quote in it cannot close the attribute. The result is
  // meant as the attribute text for WrapbyTag and TagSelection.
  return u"style=\"" + EscapeAttributeValue(Declaration) + u"\"";
}

// A temporary node parses the attribute text, so quoting and escapes are undone as for a real
// element. ColonPos is 1-based, with 0 for no colon: a style of "color: red" gives 6, "color" and
// "red". The split is at the first colon only, so further declarations stay in PropValue.
void TStyleDeclaration::Parse() {
  THtmlNode temp(u"span");
  temp.ParseAttributes(AttrText);
  const String style = temp.GetAttribute(u"style");
  const size_t colon = style.find(u':');
  // The limit is one below INT32_MAX so that adding 1 cannot overflow.
  ColonPos = colon == String::npos ? 0 : int32_t(std::min<size_t>(colon, INT32_MAX - 1)) + 1;
  PropName = rtl::Trim(StringView(style).substr(0, colon == String::npos ? style.size() : colon));
  PropValue = colon == String::npos ? String() : rtl::Trim(StringView(style).substr(colon + 1));
}

String QuotedFontFamily(const String& Name) {
  // The name stays one CSS string: quotes, backslashes and line ends are escaped, so no name
  // ends the declaration.
  String r = u"'";
  for (Char c : Name) {
    if (c == u'\'' || c == u'\\') {
      r.push_back(u'\\');
      r.push_back(c);
    } else if (c < 0x20 || c == 0x7F) {
      static const char16_t* kHex = u"0123456789abcdef";
      r.push_back(u'\\');
      // A line feed becomes a backslash, "a" and a space; 0x7F becomes a backslash, "7f" and a
      // space. The space ends the CSS escape, as otherwise a following letter or digit of the name
      // could be read as part of the number.
      if (c >= 0x10) r.push_back(kHex[c >> 4]);
      r.push_back(kHex[c & 15]);
      r.push_back(u' ');
    } else {
      r.push_back(c);
    }
  }
  r.push_back(u'\'');
  return r;
}

String TextTransformKeyword(TCSSTextTransform Value) {
  switch (Value) {
    case cttLowerCase: return u"lowercase";
    case cttUpperCase: return u"uppercase";
    case cttCapitalize: return u"capitalize";
    default: return u"none";
  }
}

bool SameTag(const String& A, const String& B) { return TagKey(A) == TagKey(B); }

// Stricter than SameTag: synonyms do not match here, and the attribute text must be identical.
bool SameTagAndAttributes(TElement* E, const String& Tag, const String& AttrText) {
  return E && rtl::SameText(E->Tag(), Tag) && AttrTextOf(E) == AttrText;
}

// A lone no-break space still counts as blank here, but not for IsEmptyFormatting.
bool IsBlankFormatting(TElement* E) { return BlankChain(E, true); }
bool IsEmptyFormatting(TElement* E) { return BlankChain(E, false); }

// Tells whether E meets all the conditions; a text is judged by its parent's style. No style, or a
// condition without a property record, gives false. A property missing from the style is judged by
// type: lengths and strings pass, numbers are compared by the property's default, and the rest
// pass only when the wanted colour value is 0.
bool SameTextFormat(const TCSSValues& Conditions, TElement* E) {
  TElement* styled = E && E->IsText() ? E->GetParent() : E;
  TBaseElementStyle* st = styled ? styled->BaseStyle() : nullptr;
  if (!st) return false;
  auto text = [](const TCSSValue& V) {
    String r;
    for (const TCSSToken& t : V.Tokens) r += t.Name.view();
    return r;
  };
  for (const TCSSValue& c : Conditions) {
    const TCSSPropRec* rec = c.PropRec;
    if (!rec) return false;
    const TCSSValue* v = st->FindProp(rec->Id, rec->Inherited);
    const TCSSToken* ct = c.Tokens.empty() ? nullptr : &c.Tokens[0];
    switch (rec->PropType) {
      case cptLength: {
        if (!v) break;
        TMeasure a = v->Measure, b = c.Measure;
        // Both measures are copies bound to the same style, so relative units resolve against the
        // same base and neither the style nor the condition is altered.
        a.Style = b.Style = st;
        if (a.ScaledPx() != b.ScaledPx()) return false;
        break;
      }
      case cptNumber: {
        const float want = ct ? ct->AsFloat() : 0;
        const float have = v && !v->Tokens.empty() ? v->Tokens[0].AsFloat() : rec->DefaultNumber;
        if (have != want) return false;
        break;
      }
      case cptString:
        if (v && text(*v) != text(c)) return false;
        break;
      default: {
        const uint32_t want = ct ? ct->Color() : 0;
        if (!v) {
          if (want != 0) return false;
        } else if (v->Tokens.empty() || v->Tokens[0].Color() != want) {
          return false;
        }
        break;
      }
    }
  }
  return true;
}

// ---- Wrapping and unwrapping ----

TElement* WrapbyTag(THtmlEditor* Editor, TTextElement* T, const String& Tag, const String& AttrText,
                    const String& CSSProp, const String& CSSValue, int32_t From, int32_t To) {
  try {
    return WrapRange(Editor, T, Tag, AttrText, CSSProp, CSSValue, From, To);
  } catch (rtl::Exception& e) {
    // The exception is caught by reference and rethrown with a bare throw, so the longer message
    // and the original exception type both reach the caller.
    e.SetMessage(u"WrapbyTag: " + e.Message());
    throw;
  }
}

// Takes Inline away from Start and from the texts in Keep while the other texts under it keep the
// formatting. If a "b" holds "one", "two" and "three" and Start is "two", then "one" and "three"
// each get a "b" of their own and the shared one is dissolved. Inline is freed by the end, so
// callers must not use it afterwards.
void RetagRange(THtmlEditor* Editor, TElement* Start, TElement* Inline, std::vector<TElement*>* Keep) {
  if (!Inline || !Inline->GetParent()) return;
  const String attrs = AttrTextOf(Inline);
  const String tag = Inline->Tag();
  // Renamed first, so that the wraps below do not take it for formatting already there.
  Inline->SetTag(u"-");
  // Collected before the first wrap, because wrapping inserts elements into the very subtree this
  // loop walks.
  std::vector<TTextElement*> texts;
  for (TElement* e = Inline->NextElement(); e && e->HasAsParent(Inline); e = e->NextElement()) {
    if (!e->IsText() || e == Start) continue;
    if (Keep) {
      auto k = std::find(Keep->begin(), Keep->end(), e);
      // A text found is also struck from Keep, so on return the caller's list holds just the texts
      // that were not met under Inline.
      if (k != Keep->end()) {
        Keep->erase(k);
        continue;
      }
    }
    texts.push_back(static_cast<TTextElement*>(e));
  }
  for (TTextElement* t : texts) WrapbyTag(Editor, t, tag, attrs, String(), String(), 1, INT32_MAX);
  Unwrap(Editor, Inline);
}

// Handles the nearest matching inline ancestor and then stops, since RetagRange has freed it and
// the walk cannot go on from there. Synonyms match, so "b" also removes a "strong", but the
// attributes must be equal: an empty AttrText finds only a tag without attributes.
void RemoveTagFromRun(THtmlEditor* Editor, TTextElement* T, const String& Tag, const String& AttrText) {
  if (!T) return;
  for (TElement* a = T->GetParent(); a && IsInline(a); a = a->GetParent())
    if (SameTag(a->Tag(), Tag) && AttrTextOf(a) == AttrText) {
      RetagRange(Editor, T, a, nullptr);
      return;
    }
}

// Compares the wanted style with the last one and applies only the differences to T, so text typed
// without a style change gets no extra wrapper. The range from 1 to INT32_MAX means the whole
// text, hence T is never split here.
void ApplyTypingStyle(THtmlEditor* Editor, TTextElement* T) {
  if (!Editor || !T) return;
  THtEditorTextStyle& ts = Editor->TextStyle;
  THtEditorTextStyle& ls = Editor->LastStyle;
  auto wrap = [&](const String& Tag, const String& Prop, const String& Value) {
    // The property is passed on beside the attribute text so that a span already around T alone
    // can take the new value instead of being nested in another.
    WrapbyTag(Editor, T, Tag, Prop.empty() ? String() : StyleAttributeText(Prop + u": " + Value), Prop, Value, 1,
              INT32_MAX);
  };
  if (!ts.fFontName.empty() && !rtl::SameText(ts.fFontName, ls.fFontName))
    wrap(u"span", u"font-family", QuotedFontFamily(ts.fFontName));
  TMeasure a = ts.fFontSize, b = ls.fFontSize;
  // Compared in whole pixels: 12.2 and 12.4 both round to 12 and add no span.
  if (std::lround(a.Px()) != std::lround(b.Px())) wrap(u"span", u"font-size", a.AsString());
  if (ts.fColor != ls.fColor) wrap(u"span", u"color", ColorToHTML(ts.fColor));
  if (ts.fBgColor != ls.fBgColor) wrap(u"span", u"background-color", ColorToHTML(ts.fBgColor));
  const struct {
    bool Want, Had;
    const char16_t* Tag;
  } flags[] = {{ts.fBold, ls.fBold, u"b"},           {ts.fItalic, ls.fItalic, u"i"},
               {ts.fUnderline, ls.fUnderline, u"u"}, {ts.fStrikeout, ls.fStrikeout, u"s"},
               {ts.fSubscript, ls.fSubscript, u"sub"}, {ts.fSuperscript, ls.fSuperscript, u"sup"}};
  for (const auto& f : flags) {
    if (f.Want == f.Had) continue;
    if (f.Want)
      wrap(f.Tag, String(), String());
    else
      RemoveTagFromRun(Editor, T, f.Tag, String());
  }
}

// True as well when nothing is selected or no text in the selection has a style. The size is read
// from each text's parent, and -1 marks that no size was seen yet.
bool SameFontSize(THtEditorTextStyle& Style) {
  TDocSelection* sel = Style.fEditor ? Style.fEditor->Selection() : nullptr;
  if (!sel || sel->Empty()) return true;
  TElement* end = sel->RealEndElement();
  float first = -1;
  for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
    if (e->IsText() && e->GetParent())
      if (TElementStyle* s = e->GetParent()->Style()) {
        const float px = s->FontSizePx();
        if (first < 0)
          first = px;
        else if (px != first)
          return false;
      }
    // Tested after the element was looked at, so the end element is included in the comparison.
    if (e == end) break;
  }
  return true;
}

// Cells that may not be edited are skipped. No reindex is needed, because only attributes change
// and no element moves.
void SetSelectedCellsCSS(THtmlEditor* Editor, const String& CSS) {
  ForSelectedTopCells(Editor, [&](TElement* c) {
    if (CellMayChange(c)) c->AddCSS(CSS, true);
  });
  if (THtDocument* d = Editor ? Editor->Doc() : nullptr) {
    d->MarkChanged();
    d->MarkNeedsLayout();
    d->InvalidatePaint();
    Editor->Repaint();
  }
}

void ClearSelectedCellsCSS(THtmlEditor* Editor, const String& PropName) {
  ForSelectedTopCells(Editor, [&](TElement* c) { c->ClearCSS(PropName, true); });
  if (THtDocument* d = Editor ? Editor->Doc() : nullptr) {
    d->MarkChanged();
    d->MarkNeedsLayout();
    Editor->Repaint();
  }
}

// ---- The setters ----

void THtEditorTextStyle::ToggleTag(bool On, const String& Tag, const String& BlockCSS, const String& BlockProp) {
  // If StartUpdate refuses, the document stays untouched, but the caller's field keeps its new
  // value, which ApplyTypingStyle can later compare with LastStyle. EndUpdate belongs only to a
  // StartUpdate that succeeded, so this path must not call it.
  if (!StartUpdate(true)) {
    NotifyCaretMoved();
    return;
  }
  TElement* cur = fEditor->Current();
  // A line element is formatted by tags around the selection; other elements get the declaration
  // in their own style attribute, with no tag added.
  if (cur->IsLineElement()) {
    if (On)
      fEditor->TagSelection(Tag, String());
    else
      fEditor->UntagSelection(Tag, String());
  } else {
    if (On)
      cur->AddCSS(BlockCSS, true);
    else
      cur->ClearCSS(BlockProp, true);
    MarkTreeChanged(cur->Document);
    fEditor->Repaint();
  }
  EndUpdate();
}

void THtEditorTextStyle::SetBold(bool Value) {
  if (Value == fBold) return;
  fBold = Value;
  ToggleTag(Value, u"b", u"font-weight: bold", u"font-weight");
  // A block styled directly reports what its style now gives.
  if (TElement* cur = fEditor ? fEditor->Current() : nullptr; cur && !cur->IsLineElement() && cur->BaseStyle())
    fBold = TextStyle(*cur->BaseStyle()).Contains(hfsBold);
}

void THtEditorTextStyle::SetItalic(bool Value) {
  if (Value == fItalic) return;
  fItalic = Value;
  ToggleTag(Value, u"i", u"font-style: italic", u"font-style");
}

void THtEditorTextStyle::SetUnderline(bool Value) {
  if (Value == fUnderline) return;
  fUnderline = Value;
  ToggleTag(Value, u"u", u"text-decoration: underline", u"text-decoration");
}

void THtEditorTextStyle::SetStrikeout(bool Value) {
  if (Value == fStrikeout) return;
  fStrikeout = Value;
  ToggleTag(Value, u"s", u"text-decoration: line-through;", u"text-decoration");
}

void THtEditorTextStyle::SetScript(bool On, const String& Tag, const String& Other) {
  if (!StartUpdate(true)) {
    NotifyCaretMoved();
    return;
  }
  // The opposite script tag is removed first, so the selection does not end up with both.
  if (On) {
    fEditor->UntagSelection(Other, String());
    fEditor->TagSelection(Tag, String());
  } else if (TElement* s = AsElement(fEditor->Current()->UpTo(Tag))) {
    // A script element with attributes keeps them as a neutral span.
    if (!AttrTextOf(s).empty()) {
      s->SetTag(u"span");
      MarkTreeChanged(s->Document);
    } else {
      // Dissolves the whole script element, not just the selected part. Unwrap also clears the
      // editor's current element if it is this one, so it must not be assumed to be set
      // afterwards.
      Unwrap(fEditor, s);
    }
    fEditor->Repaint();
  } else {
    fEditor->UntagSelection(Tag, String());
  }
  EndUpdate();
}

void THtEditorTextStyle::SetSuperscript(bool Value) {
  if (Value == fSuperscript) return;
  fSuperscript = Value;
  SetScript(Value, u"sup", u"sub");
}

void THtEditorTextStyle::SetSubscript(bool Value) {
  if (Value == fSubscript) return;
  fSubscript = Value;
  SetScript(Value, u"sub", u"sup");
}

// Gives a single declaration either to a span around the selection or, when the current element is
// no line element, to that element's own style.
void THtEditorTextStyle::StyleSpanOrBlock(const String& Declaration) {
  if (!StartUpdate(true)) {
    NotifyCaretMoved();
    return;
  }
  TElement* cur = fEditor->Current();
  if (cur->IsLineElement()) {
    fEditor->TagSelection(u"span", StyleAttributeText(Declaration));
  } else {
    cur->AddCSS(Declaration, true);
    MarkTreeChanged(cur->Document);
    fEditor->Repaint();
  }
  EndUpdate();
}

void THtEditorTextStyle::SetColor(uint32_t Value) {
  if (Value == fColor) return;
  fColor = Value;
  StyleSpanOrBlock(u"color: " + ColorToHTML(Value));
}

void THtEditorTextStyle::SetBgColor(uint32_t Value) {
  if (Value == fBgColor) return;
  fBgColor = Value;
  if (!StartUpdate(true)) {
    NotifyCaretMoved();
    return;
  }
  const String decl = u"background-color: " + ColorToHTML(Value);
  TDocSelection* sel = fEditor->Selection();
  // In cell mode the colour fills the cells themselves. Otherwise it goes on a span, even when the
  // current element is a block, which is why StyleSpanOrBlock is not used here.
  if (sel && sel->CellMode)
    SetSelectedCellsCSS(fEditor, decl);
  else
    fEditor->TagSelection(u"span", StyleAttributeText(decl));
  EndUpdate();
}

void THtEditorTextStyle::SetFontName(const String& Value) {
  if (Value == fFontName) return;
  fFontName = Value;
  StyleSpanOrBlock(u"font-family: " + QuotedFontFamily(Value));
}

void THtEditorTextStyle::SetTextTransform(TCSSTextTransform Value) {
  if (Value == fTextTransform) return;
  fTextTransform = Value;
  if (!StartUpdate(true)) {
    NotifyCaretMoved();
    return;
  }
  // The CSS keywords: "lowercase" and "uppercase" are single words.
  if (Value == cttNone)
    fEditor->SetSelectionCSS(u"text-transform: none");
  else
    fEditor->TagSelection(u"span", StyleAttributeText(u"text-transform: " + TextTransformKeyword(Value)));
  EndUpdate();
}

// Three targets are tried in order: an image that is current, selected cells, then paragraphs. The
// first two act even when Value equals fParaAlign, since that field need not describe the image or
// the cells; only the paragraph path returns early.
void THtEditorTextStyle::SetParaAlign(THAlign Value) {
  if (!fEditor) return;
  TElement* cur = fEditor->Current();
  const String kw = AlignKeyword(Value);
  if (cur && cur->Tag() == u"img") {
    fEditor->DocChanged(cur, eopOther);
    // The old attribute goes first, so an alignment other than left or right leaves the image with
    // neither the attribute nor a float.
    if (THtAttributes* a = cur->Attributes()) a->ClearAttr(u"align");
    if (Value == thLeft) {
      cur->AddCSS(u"float: left;", true);
      cur->SetAttribute(u"align", u"left");
    } else if (Value == thRight) {
      cur->AddCSS(u"float: right;", true);
      cur->SetAttribute(u"align", u"right");
    } else {
      cur->ClearCSS(u"float", true);
    }
    fParaAlign = Value;
    fEditor->Refresh(true);
    return;
  }
  TDocSelection* sel = fEditor->Selection();
  if (sel && sel->CellMode && !sel->Empty()) {
    fEditor->DocChanged(sel->TopElement(), eopOther);
    TElement* table = sel->SelectedTable();
    // A single table selected in full is aligned as a whole through its attribute; a partial
    // selection aligns the text inside the selected cells.
    if (table && sel->SingleTable && sel->FullSelected(table)) {
      table->SetAttribute(u"align", kw);
      fEditor->Refresh(true);
    } else {
      SetSelectedCellsCSS(fEditor, u"text-align:" + kw);
    }
    fParaAlign = Value;
    return;
  }
  if (Value == fParaAlign) return;
  fParaAlign = Value;
  // The selection and the caret are set aside while SetAlignment works. Both pairs must stay
  // matched: an early return in between would leave the caret disabled and the selection
  // unrestored.
  if (sel) sel->SaveSelection();
  fEditor->DisableCaret();
  fEditor->SetAlignment(kw);
  fEditor->EnableCaret();
  fEditor->UpdateCaret();
  if (sel) sel->RestoreSelection();
  fEditor->Repaint();
}

// The value is stored even without an editor; the document is changed only when there is one.
void THtEditorTextStyle::SetVAlign(TVAlign Value) {
  if (Value == fVAlign) return;
  fVAlign = Value;
  if (!fEditor) return;
  fEditor->SetVerticalAlignment(VAlignKeyword(Value));
  fEditor->Repaint();
}

}  // namespace qv
