// Fuzz target of the editor's caret: the bytes up to the first zero are a page of HTML (UTF-8),
// the bytes after it are actions: clicks at points, every navigation move with and without
// Shift, zoom steps, the read-only switch, key presses of the key map with every set of
// modifiers, press/move/release sequences (double clicks among them), select all and copy into
// the in-memory clipboard, undo and redo, character ranges wrapped in formatting tags and tags
// taken from a text, inline elements retagged, the caret's text-style setters, drops from other
// programs (text, HTML, picture files), the Tab dialog key and key releases, and releases over
// tables with add marks, table drawing and the format painter, and fragments put in at the caret
// as text, inline nodes or blocks (nothing of the document's text lost, inserted text whole).
// After every action the current element and the Shift anchor are live elements of the
// document, and while the editor is read-only the document's markup stays what it was;
// wrapping, unwrapping and retagging keep the document's text as it was; an editable editor that records n changes (n <= 30) gives the
// starting markup back after n undos and the changed one after n redos. While it is editable
// the structure routines run on chosen elements (blocks split and joined, list items made, split
// and outdented, wrapping, removal, tracked marks and deletions, a schema from a small
// generator): the text outside "_deleted" spans stays what it was under every routine that only
// restructures, and no routine leaves more list items outside a list than there were. Typing
// takes code units of every kind (lone surrogate halves, CR, NUL, U+FFFF, Arabic marks), Enter,
// Shift+Enter, Backspace, Delete, Tab and 127, and scripted input-method updates (commits,
// compositions, deletions around the caret, line feeds); after each the caret stands inside its
// text, and a typing run of at most 30 recorded steps undoes to the starting markup byte for
// byte. Accepting tracked changes leaves none (their report before holds only its own elements,
// one undo gives the markup back); typed autoreplace templates and addresses undo to the start;
// the misspelled-word walk runs with a word check. The deleting operations (Delete, Backspace,
// the previous word, selections, whole elements) and the block and paragraph-format operations
// run with tracking on and off, format values among them that are no values of their property;
// after each the caret stands inside its text, and a run of them undone gives the starting
// markup back. The list, indentation and inline formatting commands run on chosen selections:
// the text stays under all but the case changes, and one undo gives the markup from before the
// command. Content goes in at the caret (fragments, pastes, rules, tables, pictures,
// footnotes) and cells are merged, unmerged and deleted: the caret stays live and a paste
// leaves no script. Touches tap, pinch, pan and long-tap; the equation editor edits a copy of
// a formula, and its one written-back step undoes to the markup before it. Nothing may crash,
// hang or leak.
// Built with QV_FUZZ_COMPARE_RELAYOUT, every action whose last relayout kept part of the layout
// is checked against a fresh layout of the whole document (its box tree).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/windows/clipboard.h"
#include "editor/html_analyzer.h"
#include "editor/windows/editor_text_style.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/math_editor.h"
#include "fmx/windows/text_service.h"
#include "elements/element_kinds.h"
#include "elements/table_model.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "fmx/input.h"
#include "fmx/windows/drag_drop.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"
#ifdef QV_FUZZ_COMPARE_RELAYOUT
#include "../../tests/editor/relayout_check.h"
#endif

using namespace qv;

namespace {

// The keys of the key map (platform key codes).
const uint16_t kKeys[] = {8,  9,  13, 16, 17, 18, 32, 33, 34, 35,  36,  37,  38,  39,  40,  45,  46,  48,  49, 50,
                          51, 53, 65, 66, 67, 69, 73, 75, 76, 77,  82,  84,  85,  86,  88,  90,  107, 109, 118, 187,
                          189, 190, 70, 200};

// Records N changes of tagged elements after the body, each reported before it is made.
void RecordChanges(THtmlEditor& E, int32_t N, uint8_t Seed) {
  THtDocument* d = E.Doc();
  for (int32_t k = 0; k < N; ++k) {
    TElement* body = d->BodyElement;
    if (!body) return;
    std::vector<TElement*> tagged;
    for (TElement* e = body->NextElement(); e && tagged.size() < 64; e = e->NextElement())
      if (!e->Tag().empty() && e->Tag() == u"p") tagged.push_back(e);
    if (tagged.empty()) return;
    TElement* target = tagged[size_t(Seed + k) % tagged.size()];
    E.DocChanged(target, eopOther, true);
    target->SetInnerHTML(u"changed " + rtl::UTF8ToUTF16(std::to_string(k)));
    E.Refresh(false);
  }
}

bool InSubtreeOf(TElement* E, TElement* Root) {
  for (TElement* e = E; e; e = e->GetParent())
    if (e == Root) return true;
  return false;
}

bool TagInList(const String& Tag) {
  for (const char16_t* t : {u"p", u"div", u"h1", u"h2", u"blockquote", u"td", u"th", u"li"})
    if (rtl::SameText(Tag, t)) return true;
  return false;
}

String d0(THtmlEditor& E) { return E.Doc()->OuterHTML(); }

// The elements a change report is made of.
bool TagInReport(const String& Tag) {
  for (const char16_t* t : {u"html", u"head", u"body", u"a", u"span", u"br", u"i", u"b"})
    if (Tag == t) return true;
  return false;
}


// The characters of every text of the document, in order.
String AllText(THtDocument* D) {
  String r;
  for (TElement* e = D->NextElement(); e; e = e->NextElement())
    if (e->IsText()) r += e->Content();
  return r;
}

// The N-th text (modulo their number) whose parent lays text out in lines, or null.
TTextElement* PickText(THtDocument* D, uint32_t N) {
  std::vector<TTextElement*> texts;
  for (TElement* e = D->NextElement(); e && texts.size() < 256; e = e->NextElement()) {
    TElement* p = e->GetParent();
    if (!e->IsText() || !p) continue;
    const TDisplayStyle ds = p->DisplayOf();
    if (ds == dsInline || ds == dsBlock || ds == dsListItem || ds == dsTableCell)
      texts.push_back(static_cast<TTextElement*>(e));
  }
  return texts.empty() ? nullptr : texts[N % texts.size()];
}

const char16_t* const kFormatTags[] = {u"b", u"i", u"u", u"s", u"span", u"sub", u"sup", u"strong", u"em"};

bool HasClassUp(TElement* E, const String& C) {
  for (TElement* e = E; e; e = e->GetParent())
    if (!e->IsText() && e->HasClass(C)) return true;
  return false;
}

// The characters of the document outside "_deleted" spans, sorted, without white space and
// line breaks (splits turn a leading space into a no-break space, joins drop blank formatting,
// an outdented item moves behind the rest of its outer item).
String LiveText(THtmlEditor& E) {
  String r;
  for (TElement* e = E.Doc()->NextElement(); e; e = e->NextElement())
    if (e->IsText() && !e->IsLineBreak() && !HasClassUp(e, u"_deleted"))
      for (char16_t c : e->Content())
        if (c != u' ' && c != u'\u00A0' && c != u'\n' && c != u'\r' && c != u'\t') r += c;
  std::sort(r.begin(), r.end());
  return r;
}

int32_t StrayItems(THtmlEditor& E) {
  int32_t n = 0;
  for (TElement* e = E.Doc()->NextElement(); e; e = e->NextElement())
    if (!e->IsText() && rtl::SameText(e->Tag(), u"li")) {
      TElement* p = e->GetParent();
      if (!p || !(rtl::SameText(p->Tag(), u"ul") || rtl::SameText(p->Tag(), u"ol") ||
                  rtl::SameText(p->Tag(), u"menu") || rtl::SameText(p->Tag(), u"dir")))
        ++n;
    }
  return n;
}

// The elements of the body (at most 256), the K-th of them, or null.
TElement* Pick(THtmlEditor& E, uint8_t K, bool TextOnly) {
  std::vector<TElement*> all;
  TElement* body = E.Doc()->BodyElement;
  if (!body) return nullptr;
  for (TElement* e = body->NextElement(); e && all.size() < 256; e = e->NextElement()) {
    if (!InSubtreeOf(e, body)) break;
    if (TextOnly ? e->IsText() && !e->IsLineBreak() : !e->IsText()) all.push_back(e);
  }
  return all.empty() ? nullptr : all[K % all.size()];
}

// A small schema: the body allows a choice of some tags (bounded or not), through a group
// that may refer to itself, or a sequence of bounded tags.
String SchemaFrom(uint8_t Bits) {
  static const char* const tags[] = {"p", "ul", "li", "div", "span", "b", "table", "blockquote"};
  std::string items;
  for (int k = 0; k < 8; ++k)
    if (Bits & (1 << k)) items += std::string("<xs:element ref=\"") + tags[k] + "\" maxOccurs=\"" +
                                  std::to_string(k % 3) + "\"/>";
  std::string model;
  switch (Bits % 3) {
    case 0: model = "<xs:choice maxOccurs=\"" + std::to_string(Bits % 5) + "\">" + items + "</xs:choice>"; break;
    case 1: model = "<xs:group ref=\"g\"/>"; break;
    default: model = "<xs:sequence>" + items + "</xs:sequence>"; break;
  }
  return rtl::UTF8ToUTF16("<xs:schema xmlns:xs=\"x\"><xs:element name=\"body\"><xs:complexType>" + model +
                          "</xs:complexType></xs:element><xs:element name=\"ul\"><xs:complexType><xs:choice>"
                          "<xs:element ref=\"li\"/></xs:choice></xs:complexType></xs:element>"
                          "<xs:group name=\"g\"><xs:choice><xs:group ref=\"g\"/>" + items +
                          "</xs:choice></xs:group></xs:schema>");
}

// One structure routine (A chooses it) on chosen elements; True when it only restructures.
bool StructureStep(THtmlEditor& E, uint8_t A, uint8_t B) {
  static const char16_t* const splitTags[] = {u"p", u"li", u"body", u"div", u"b", u"ul", u"td", u"blockquote"};
  switch (A % 10) {
    case 0: {
      TElement* e = Pick(E, B, (A & 0x10) != 0);
      TElement *first = nullptr, *second = nullptr;
      if (!e) return true;
      try {
        E.SplitBlockAt(splitTags[(A >> 5) % 8], e, first, second, (A & 0x80) != 0);
      } catch (const EHtmlEditorException&) {
      }
      return true;
    }
    case 1: {
      // A block joins the one before it, as Delete and Backspace join them.
      TElement* s = Pick(E, B, false);
      TElement* t = s ? s->Previous() : nullptr;
      while (t && t->IsText() && rtl::Trim(t->Content()).empty()) t = t->Previous();
      // The join walk joins only blocks that may be edited: none in a deleted span.
      if (!s || !t || t->IsText() || HasClassUp(s, u"_deleted") || HasClassUp(t, u"_deleted")) return true;
      TElement* after = t->ChildCount() > 0 ? t->GetChild(t->ChildCount() - 1) : nullptr;
      E.JoinBlocks(s, t, after, (A & 0x20) != 0);
      return true;
    }
    case 2:
      if (TElement* e = Pick(E, B, false))
        if (TagInList(e->Tag())) E.MakeListItem(e, (A & 0x20) ? u"ol" : u"ul", nullptr);
      return true;
    case 3: E.ApplyListStyle((A & 0x20) ? u"ol" : u"ul", nullptr); return true;
    case 4:
      if (TElement* e = Pick(E, B, false)) E.OutdentBlock(e);
      return true;
    case 5:
      // The spans of tracked changes go around any element but an item (which keeps its list).
      if (TElement* e = Pick(E, B, (A & 0x10) != 0))
        if (!rtl::SameText(e->Tag(), u"li")) E.WrapBlock(e, u"span", u"class=\"w\"");
      return true;
    case 6: E.SplitListItemAtCaret(); return true;
    case 7:
      if (TElement* e = Pick(E, B, false)) E.RemoveElement(e);
      return false;
    case 8:
      if (TElement* e = Pick(E, B, (A & 0x10) != 0)) E.MarkAdded(e);
      return true;
    default:
      if (A & 0x10) {
        if (TElement* e = Pick(E, B, false)) E.MarkDeleted(e);
      } else if (auto* t = static_cast<TTextElement*>(Pick(E, B, true))) {
        E.DeleteRangeInText(t, 1 + (A >> 5), 1 + (A >> 5) + B % 7);
      }
      return false;
  }
}

// Every character of Before (sorted) is among those of After (sorted), as often.
bool Within(const String& Before, const String& After) {
  return std::includes(After.begin(), After.end(), Before.begin(), Before.end());
}

// One deleting or paragraph-format operation (K chooses it; A and B place it); with Record every
// change is recorded for undo.
void EditStep(THtmlEditor& E, uint8_t K, uint8_t A, uint8_t B, bool Record) {
  static const char16_t* const values[] = {u"center", u"right", u"justify", u"1.5", u"200%", u"top", u"middle",
                                           u"left;background:url(http://x/)", u"", u"2px}p{color:red", u"-1"};
  const String value = values[B % (sizeof values / sizeof values[0])];
  switch (K % 11) {
    case 0: E.DeleteChar(E.Current(), E.Caret.CurrentChar); break;
    case 1: E.DeletePreviousChar(); break;
    case 2: E.DeletePreviousWord(); break;
    case 3: {
      // A selection between two texts, then deleted.
      auto* from = static_cast<TTextElement*>(Pick(E, A, true));
      auto* to = static_cast<TTextElement*>(Pick(E, B, true));
      if (!from || !to) break;
      TDocSelection* sel = E.Selection();
      sel->SetStartElement(from);
      sel->StartPos = 1 + A % (int32_t(from->Content().size()) + 1);
      sel->SetEndElement(to);
      sel->EndPos = 1 + B % (int32_t(to->Content().size()) + 1);
      E.DeleteSelection(A & 1, Record || (B & 2), B & 1);
      break;
    }
    case 4:
      if (TElement* e = Pick(E, A, (B & 1) != 0)) E.DeleteElement(e, Record || (B & 4), B & 2);
      break;
    case 5: E.SplitBlockAtCursor(Record || (A & 1)); break;
    case 6:
      if (auto* t = static_cast<TTextElement*>(Pick(E, A, true))) E.SplitBlocktoRoot(t, int32_t(B % 9));
      break;
    case 7: {
      TElement* e = Pick(E, A, false);
      TElement* to = Pick(E, B, (A & 1) != 0);
      bool move = false;
      if (e && to && e->GetParent() && e != E.Doc()->BodyElement) E.InsertElementTo(e, to, int32_t(A % 7), move);
      E.Refresh(false);
      break;
    }
    case 8:
      switch (A % 4) {
        case 0: E.SetAlignment(value); break;
        case 1: E.SetVerticalAlignment(value); break;
        case 2: E.SetLineHeight(value); break;
        default: E.SetHeaderLevel(int32_t(int8_t(B)) % 9); break;
      }
      break;
    case 9: E.RemoveTrailingEmptyPara(); break;
    default:
      E.SelectAll();
      E.DeleteSelection(true, true, true);
      break;
  }
}

// The caret is on a live element, inside its text.
bool CaretSound(THtmlEditor& E) {
  TElement* c = E.Current();
  if (!c) return true;
  if (c->IsText() && !c->IsLineBreak())
    return E.Caret.CurrentChar >= 0 && E.Caret.CurrentChar <= int32_t(c->Content().size()) + 1;
  return true;
}

bool InDocument(THtDocument* D, TElement* E) {
  if (!E) return true;
  for (TElement* e = E; e; e = e->GetParent())
    if (e == D) return !E->Flags.Contains(efDestroying);
  return false;
}

// The caret's position lies inside its text (or the caret is on no text).
bool CaretInsideText(THtmlEditor& E) {
  if (!E.Current() || !E.Current()->IsText()) return true;
  const auto* t = static_cast<TTextElement*>(E.Current());
  return E.Caret.CurrentChar >= 0 && size_t(E.Caret.CurrentChar) <= t->Content().size() + 1;
}

}  // namespace

// The leak check after an input scans the whole heap. The process-long registries (element
// classes, CSS properties with the SVG and formula ones, the fonts' width caches) keep their
// objects in hash slots packed to twelve bytes, so every other stored pointer is unaligned:
// the check is told to follow unaligned pointers, and those objects count as reachable again.
// The font configuration library keeps caches for the life of the process.
extern "C" const char* __lsan_default_options() { return "use_unaligned=1"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The registries are made on first use; they are made here, before the first input, so that
// an input's own allocations are what its leak check weighs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterElementKinds();
  UseScreenCanvasClass();
  THtClipboard::UseMemoryStore(true);
  fmx::TControl host;
  THtmlEditor editor;
  editor.SetParent(&host);
  editor.SetBounds(0, 0, 400, 300);
  editor.HTML().SetText(
      u"<p style=\"color:red\">a <b>b</b></p><svg width=20 height=20><rect width=9 height=9 fill=blue/>"
      u"<text x=1 y=9>t</text></svg><math><mi>x</mi><mo>+</mo><mn>1</mn></math>"
      u"<table><tr><td>c</td></tr></table><img style=\"width:5px;height:5px\">");
  editor.Resize();
  editor.CaretStart();
  editor.SetCarettoPoint(5, 5);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterElementKinds();
  // Text is measured as the viewer measures it.
  UseScreenCanvasClass();
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  if (split > 8192) return 0;
  const std::string html(reinterpret_cast<const char*>(data), split);
  fmx::TControl host;
  THtmlEditor editor;
  editor.SetParent(&host);
  editor.SetBounds(0, 0, 400, 300);
  editor.SetReadOnly(true);
  editor.FocusGained();
  editor.HTML().SetText(rtl::UTF8ToUTF16(html));
  editor.Resize();
  if (!editor.Doc()) return 0;
  {
    // One paint first: pictures place their text at their first paint, and text they draw is
    // then selected and navigated like the rest.
    fmx::TBitmap view(400, 300);
    fmx::TCanvas c(view.Surface());
    c.BeginScene();
    editor.PaintView(c, rtl::TRectF(0, 0, 400, 300));
    c.EndScene();
  }
  String frozen = editor.Doc()->OuterHTML();
  size_t steps = 0;
  for (size_t i = split + 1; i < size && steps < 64; ++i, ++steps) {
    const uint8_t op = data[i];
    const bool caretInside = CaretInsideText(editor);
    const uint8_t a = i + 1 < size ? data[i + 1] : 0, b = i + 2 < size ? data[i + 2] : 0;
    editor.LastShiftState = (op & 0x80) ? fmx::TShiftState{fmx::ssShift} : fmx::TShiftState();
#ifdef QV_FUZZ_COMPARE_RELAYOUT
    editor.LastRelayout = THtDocument::TSubtreeLayout::Whole;
#endif
    switch (op & 0x3F) {
      case 0: editor.SetCarettoPoint(float(a) * 2, float(b) * 2), i += 2; break;
      case 1: editor.CaretStart(); break;
      case 2: editor.CaretEnd(); break;
      case 3: editor.CaretNext(); break;
      case 4: editor.CaretPrevious(); break;
      case 5: editor.CaretNextWord(); break;
      case 6: editor.CaretPreviousWord(); break;
      case 7: editor.CaretDown(); break;
      case 8: editor.CaretUp(); break;
      case 9: editor.CaretLineStart(); break;
      case 10: editor.CaretLineEnd(); break;
      case 11: editor.CaretPageDown(); break;
      case 12: editor.CaretPageUp(); break;
      case 13: editor.CaretParaStart(); break;
      case 14: editor.CaretParaEnd(); break;
      case 15: editor.CaretNextCell(); break;
      case 16: editor.CaretPreviousCell(); break;
      case 17: editor.CaretFirstCell(); break;
      case 18: editor.CaretLastCell(); break;
      case 19: editor.SetContentScale(0.1f + float(a) / 16), ++i; break;
      case 20:
        editor.SetReadOnly(!editor.ReadOnly());
        if (editor.ReadOnly()) frozen = editor.Doc()->OuterHTML();
        break;
      case 21: editor.SetAbsoluteCaretPosition(int32_t(a) * 7 - 1), ++i; break;
      case 22: editor.SaveCaret(), editor.CaretEnd(), editor.RestoreCaret(); break;
      case 23: {
        // A key as the platform delivers it: the key's call, then its character's call.
        uint16_t key = kKeys[a % (sizeof kKeys / sizeof kKeys[0])];
        char16_t ch = 0;
        fmx::TShiftState shift;
        if (b & 1) shift.Include(fmx::ssShift);
        if (b & 2) shift.Include(fmx::ssCtrl);
        if (b & 4) shift.Include(fmx::ssAlt);
        const char16_t typed = key >= 65 && key <= 90 && !(b & 6) ? char16_t(key + 32) : 0;
        editor.KeyDown(key, ch, shift);
        if (typed) {
          key = 0;
          ch = typed;
          editor.KeyDown(key, ch, shift);
        }
        i += 2;
        break;
      }
      case 24: {
        const fmx::TShiftState left{fmx::ssLeft}, dbl{fmx::ssLeft, fmx::ssDouble};
        editor.MouseDown(fmx::mbLeft, (b & 1) ? dbl : left, float(a) * 2, float(b));
        editor.MouseMove(left, float(a) * 2 + float(b & 0x3F), float(b) + 3);
        editor.MouseUp(fmx::mbLeft, fmx::TShiftState(), float(a) * 2 + float(b & 0x3F), float(b) + 3);
        i += 2;
        break;
      }
      // A program's undo restores whatever the editor's mode (keys undo only where the editor
      // may change, through case 23); read-only here means the user's input only.
      case 25:
        if (!editor.ReadOnly()) editor.Undo();
        break;
      case 26:
        if (!editor.ReadOnly()) editor.Redo();
        break;
      case 27: editor.SelectAll(), editor.CopySelectiontoClipboard(); break;
      case 28: {
        if (editor.ReadOnly()) break;
        // Snapshots are HTML: the round trip holds for markup that reads back as it was written.
        // A tree the reader would not build from its own output (a table inside a paragraph,
        // left so by malformed input) cannot come back from its element's HTML alone.
        {
          THtDocument probe;
          probe.Parse(editor.Doc()->InnerHTML());
          if (probe.InnerHTML() != editor.Doc()->InnerHTML()) break;
        }
        const String start = d0(editor);
        const int32_t n = 1 + a % 30;
        editor.History->Clear();
        RecordChanges(editor, n, b);
        const int32_t made = editor.History->Count();
        const String changed = d0(editor);
        for (int32_t k = 0; k < made; ++k) editor.Undo();
        if (made > 0 && d0(editor) != start) std::abort();
        for (int32_t k = 0; k < made; ++k) editor.Redo();
        if (made > 0 && d0(editor) != changed) std::abort();
        i += 2;
        break;
      }
      case 29:
      case 30: {
        // Wrapping and unwrapping only restructure: the text stays.
        if (editor.ReadOnly()) break;
        THtDocument* doc = editor.Doc();
        TTextElement* t = PickText(doc, a);
        i += 2;
        if (!t) break;
        const String text = AllText(doc);
        const String tag = kFormatTags[b % (sizeof kFormatTags / sizeof kFormatTags[0])];
        const int32_t len = int32_t(t->Content().size()) + 1;
        if ((op & 0x3F) == 29 && (b & 0x40)) {
          const int32_t from = int32_t(b >> 3) % len, to = from + int32_t(a >> 2) % len;
          if (tag == u"span")
            WrapbyTag(&editor, t, tag, StyleAttributeText(u"color: #102030"), u"color", u"#102030", from, to);
          else
            WrapbyTag(&editor, t, tag, String(), String(), String(), from, to);
        } else if ((op & 0x3F) == 29) {
          RemoveTagFromRun(&editor, t, tag, String());
        } else {
          TElement* inl = t->GetParent();
          if (inl && inl != doc->BodyElement && inl->DisplayOf() == dsInline && inl->GetParent()) {
            std::vector<TElement*> keep;
            if (TTextElement* k = PickText(doc, b)) keep.push_back(k);
            RetagRange(&editor, t, inl, &keep);
          }
        }
        editor.Refresh(false);
        if (AllText(editor.Doc()) != text) std::abort();
        break;
      }
      case 31: {
        // The caret's text-style setters (the selection commands they call change nothing yet).
        if (editor.ReadOnly()) break;
        THtEditorTextStyle& ts = editor.TextStyle;
        const bool on = b & 1;
        switch (a % 10) {
          case 0: ts.SetBold(on); break;
          case 1: ts.SetItalic(on); break;
          case 2: ts.SetUnderline(on); break;
          case 3: ts.SetStrikeout(on); break;
          case 4: ts.SetSuperscript(on); break;
          case 5: ts.SetSubscript(on); break;
          case 6: ts.SetColor(0xFF000000u | uint32_t(b) << 8); break;
          case 7: ts.SetParaAlign(THAlign(b % 8)); break;
          case 8: ts.SetFontSizeValue(TMeasureUnit(b % 14), float(b) / 8); break;
          default: ts.SetTextTransform(TCSSTextTransform(b % 4)); break;
        }
        if (editor.Current()) {
          (void)ts.GetFontSizeValue(TMeasureUnit(b % 14));
          if (TTextElement* t = PickText(editor.Doc(), b)) ApplyTypingStyle(&editor, t);
          editor.Refresh(false);
        }
        i += 2;
        break;
      }
      case 32: {
        // A drop from another program: text or HTML taken from the actions' bytes, or names of
        // picture files that are not there.
        fmx::TDragObject drop;
        if (b & 1) {
          drop.Files = {u"/nonexistent/qv-drop.png", u"/nonexistent/qv-drop.txt"};
        } else {
          const size_t n = std::min<size_t>(size - (i + 1), a % 32);
          drop.Data = rtl::UTF8ToUTF16(std::string(reinterpret_cast<const char*>(data + i + 1), n));
          drop.DataIsHTML = b & 2;
        }
        if (b & 4) editor.SetOptions(THtEditorOptions{eoEmbedDroppedImages, eoSelectionToolbar});
        fmx::TDragOperation op = fmx::doNone;
        const rtl::TPointF at(float(a) * 2, float(b));
        editor.DragOver(drop, at, op);
        if (editor.ReadOnly() && op != fmx::doNone) std::abort();
        editor.DragDrop(drop, at);
        editor.DragEnd();
        i += 2;
        break;
      }
      case 33: {
        // Tab as a dialog key, then key releases.
        editor.WantTabs = a & 1;
        uint16_t key = fmx::vkTab;
        editor.DialogKey(key, (b & 1) ? fmx::TShiftState{fmx::ssShift} : fmx::TShiftState());
        key = kKeys[a % (sizeof kKeys / sizeof kKeys[0])];
        char16_t ch = 0;
        editor.KeyUp(key, ch, fmx::TShiftState());
        i += 2;
        break;
      }
      case 34: {
        // A release over an active table with add marks, table drawing and the format painter.
        THtDocument* d = editor.Doc();
        for (TElement* e = d->NextElement(); e; e = e->NextElement())
          if (auto* t = dynamic_cast<TTableElement*>(e)) {
            d->ActiveTable = t;
            t->AddRowMark = (a & 3) == 0 ? -1 : int32_t(a % 5) - 1;
            t->AddColMark = (b & 3) == 0 ? -1 : int32_t(b % 5) - 1;
            break;
          }
        editor.FFormatPainter = (a & 4) ? u"color: red" : u"";
        editor.TableDrawMode = b & 8;
        editor.MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft}, float(a) * 2, float(b));
        editor.MouseUp(fmx::mbLeft, fmx::TShiftState(), float(a) * 2, float(b));
        i += 2;
        break;
      }
      case 35:
      case 36: {
        if (editor.ReadOnly()) break;
        editor.TrackChanges = (op & 0x3F) == 36;
        editor.Author = u"A\" onclick=\"x\" <b>&";
        const String text = LiveText(editor);
        const int32_t stray = StrayItems(editor);
        const bool restructures = StructureStep(editor, a, b);
        editor.Refresh(false);
        if (restructures && LiveText(editor) != text) std::abort();
        if (StrayItems(editor) > stray) std::abort();
        i += 2;
        break;
      }
      case 62: {
        // A fragment from the actions' bytes put in at the caret: as text, as inline nodes or
        // as blocks, tracked or not, with its redundant formatting and list items handled first.
        // Nothing of the document's text goes, and inserted text arrives whole.
        if (editor.ReadOnly() || !editor.Current() || editor.IsInsideDeleted(editor.Current())) break;
        const size_t n = std::min<size_t>(size - std::min(size, i + 3), a % 64);
        const String html = rtl::UTF8ToUTF16(std::string(reinterpret_cast<const char*>(data + i + 3), n));
        i += 2 + n;
        editor.TrackChanges = b & 1;
        editor.Author = u"A\" onclick=\"x\" <b>&";
        const String before = LiveText(editor);
        THtmlAnalyzer fragment(html);
        (void)fragment.HasBlocks(), (void)fragment.HasInline(), (void)fragment.SingleBlock();
        (void)fragment.PlainText(), (void)fragment.HasTableCells(), (void)fragment.FirstNode();
        switch ((b >> 1) % 4) {
          case 0: {
            const String lead = fragment.LeadingText(), trail = fragment.TrailingText();
            editor.InsertTextAtCaret(lead, trail);
            String added = lead + trail, kept;
            for (char16_t c : added)
              if (c != u' ' && c != u'\u00A0' && c != u'\n' && c != u'\r' && c != u'\t') kept += c;
            String expected = before + kept;
            std::sort(expected.begin(), expected.end());
            if (LiveText(editor) != expected) std::abort();
            break;
          }
          case 1:
            editor.RemoveRedundantInline(fragment, editor.Current());
            editor.InsertInlineNodes(fragment.Node(), fragment.Node());
            break;
          case 2:
            if (b & 0x20) fragment.CheckListItems();
            if (b & 0x40) fragment.DeleteLeadingText(), fragment.DeleteTrailingText();
            (void)editor.CanMergeFirstBlock(fragment, editor.Current());
            editor.InsertFragment(fragment);
            break;
          default:
            if (TElement* e = Pick(editor, a, false)) editor.FilterBySchema(e);
            break;
        }
        editor.Refresh(false);
        if (!Within(before, LiveText(editor))) std::abort();
        break;
      }
      case 38: {
        // One typed code unit.
        static const char16_t kUnits[] = {u'a', u'Z', u' ', u',', u'.', u'!', 0x00A0, 0xD83D, 0xDE00, 0xD800,
                                          0xDFFF, u'\r', 0,    0xFFFF, 0x064B, 0x0627, u'\u00E4', u'-'};
        editor.KeyChar(kUnits[a % (sizeof kUnits / sizeof kUnits[0])]);
        ++i;
        break;
      }
      case 39: {
        // The editing keys as the key map gives them.
        static const char16_t kKeys[] = {13, 8, 9, 127, 27};
        if (a % 6 == 5) {
          uint16_t key = 46;
          char16_t ch = 0;
          editor.KeyDown(key, ch, editor.LastShiftState);
        } else {
          editor.KeyChar(kKeys[a % 6]);
        }
        ++i;
        break;
      }
      case 40: {
        // The input method's side of the text-input service.
        fmx::TTextService* s = editor.GetTextService();
        static const char16_t* const kTexts[] = {u"x", u"\u304B", u"\U0001F600", u"\n", u"ab\ncd", u"", u"\u00A0", u"  "};
        const String text = kTexts[b % 8];
        switch (a % 4) {
          case 0: s->Commit(text); break;
          case 1: s->PreeditChanged(text, b % 3); break;
          case 2: s->DeleteSurrounding(int8_t(b) / 16, b % 5); break;
          case 3: editor.IMEStateUpdated(); break;
        }
        i += 2;
        break;
      }
      case 41: {
        // A typing run undone to its start.
        if (editor.ReadOnly()) break;
        {
          THtDocument probe;
          probe.Parse(editor.Doc()->InnerHTML());
          if (probe.InnerHTML() != editor.Doc()->InnerHTML()) break;
        }
        editor.History->Clear();
        const String start = d0(editor);
        const int32_t n = 1 + a % 30;
        for (int32_t k = 0; k < n && editor.History->Count() < 30; ++k) {
          if ((b + k) % 7 == 0) {
            // A caret placement on an existing text (a click into an empty block would add its
            // placeholder, which no step records).
            std::vector<TTextElement*> texts;
            for (TElement* e = editor.Doc()->NextElement(); e && texts.size() < 64; e = e->NextElement())
              if (e->IsText() && !e->IsLineBreak() && !e->Content().empty()) texts.push_back(static_cast<TTextElement*>(e));
            if (!texts.empty()) {
              TTextElement* t = texts[size_t(b + k) % texts.size()];
              editor.CarettoElement(t, 1 + int32_t(size_t(b * (k + 1)) % (t->Content().size() + 1)), true, false);
            }
          }
          const uint8_t pick = uint8_t(b + k * 5);
          if (pick % 11 == 0) editor.KeyChar(13);
          else if (pick % 13 == 0) editor.KeyChar(8);
          else editor.KeyChar(char16_t(u'a' + pick % 26));
        }
        const int32_t made = editor.History->Count();
        if (made < 30) {
          for (int32_t k = 0; k < made; ++k) editor.Undo();
          if (d0(editor) != start) std::abort();
        }
        i += 2;
        break;
      }
      case 59: {
        // Accepting every tracked change: nothing tracked stays, the report before it parses
        // into its own elements only, and one undo gives the markup back.
        if (editor.ReadOnly()) break;
        if (a & 1) {
          editor.TrackChanges = true;
          if (TTextElement* t = PickText(editor.Doc(), b)) editor.MarkAdded(t);
          if (TTextElement* t = PickText(editor.Doc(), a)) editor.MarkDeleted(t);
          editor.Refresh(false);
          editor.TrackChanges = false;
        }
        THtDocument report;
        report.Parse(editor.ChangesReport());
        for (TElement* e = report.NextElement(); e; e = e->NextElement())
          if (!e->IsText() && !e->Tag().empty() &&
              !TagInReport(e->Tag()))
            std::abort();
        THtDocument probe;
        probe.Parse(editor.Doc()->InnerHTML());
        const bool roundTrips = probe.InnerHTML() == editor.Doc()->InnerHTML();
        const String before = d0(editor);
        editor.History->Clear();
        editor.ApplyAllChanges();
        for (TElement* e = editor.Doc()->NextElement(); e; e = e->NextElement())
          if (!e->IsText() && (e->HasClass(u"_added") || e->HasClass(u"_deleted"))) std::abort();
        if (roundTrips && editor.History->Count() == 1) {
          editor.Undo();
          if (d0(editor) != before) std::abort();
        }
        i += 2;
        break;
      }
      case 60: {
        // Typing an autoreplace template (or an address with detection on) at the caret; all
        // the snapshots it made give the markup back.
        if (editor.ReadOnly() || !editor.Current()) break;
        THtEditorOptions o = editor.Options();
        if (b & 1) o.Include(eoUrlDetection);
        else o.Exclude(eoUrlDetection);
        editor.SetOptions(o);
        editor.WordCorrection = b & 2;
        const String typed = (b & 4) ? String(u"https://q.example/") + Char(u'a' + a % 26) + u" "
                                     : editor.AutoreplaceTemplate(a % editor.AutoreplaceCount());
        THtDocument probe;
        probe.Parse(editor.Doc()->InnerHTML());
        const bool roundTrips = probe.InnerHTML() == editor.Doc()->InnerHTML();
        const String before = d0(editor);
        editor.History->Clear();
        for (Char k : typed) editor.KeyChar(k);
        const int32_t made = editor.History->Count();
        if (roundTrips && made > 0 && made < 30) {
          for (int32_t k = 0; k < made; ++k) editor.Undo();
          if (d0(editor) != before) std::abort();
        }
        i += 2;
        break;
      }
      case 61: {
        // Spell checking with a word check that rejects words by their first letter.
        const Char bad = Char(u'a' + a % 26);
        editor.SetSpellChecking(b & 1);
        editor.OnSpellCheck = [bad](THtmlEditor*, const String& W) { return W.empty() || W[0] != bad; };
        editor.ShowNextMisspelledWord();
        editor.ShowSpellcheckerSuggestions();
        (void)editor.CreateTableofContents();
        (void)editor.CreateSearchResult(String(1, bad));
        editor.OnSpellCheck = nullptr;
        i += 2;
        break;
      }
      case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58: {
        // The list, indentation and inline formatting commands on a chosen selection (or the
        // caret alone): the text stays (but for case changes), and undo gives back the markup.
        if (editor.ReadOnly()) break;
        THtDocument* doc = editor.Doc();
        TTextElement* t1 = PickText(doc, a);
        TTextElement* t2 = PickText(doc, b);
        i += 2;
        if (!t1 || !t2) break;
        if (t2->Index < t1->Index) std::swap(t1, t2);
        TDocSelection* sel = editor.Selection();
        const int32_t p1 = 1 + int32_t(a >> 4) % int32_t(t1->Content().size() + 1);
        const int32_t p2 = 1 + int32_t(b >> 3) % int32_t(t2->Content().size() + 1);
        if (b & 0x40) {
          sel->Clear();
        } else {
          sel->SetStartElement(t1);
          sel->StartPos = p1;
          sel->SetEndElement(t2);
          sel->EndPos = t1 == t2 ? std::max(p1, p2) : p2;
        }
        editor.SetCurrent(t2);
        editor.Caret.CurrentChar = p2;
        const String before = doc->OuterHTML();
        const String text = LiveText(editor);
        const int32_t undo = editor.History->Count();
        static const char16_t* const kUntag[] = {u"b", u"i", u"u", u"s", u"strong", u"em", u"del", u"ins", u"span"};
        const int cmd = (op & 0x3F) - 50;
        // The commands that leave the snapshot to their caller get it as the setters give it.
        if (cmd >= 4 && cmd <= 6 && !sel->Empty()) editor.DocChanged(sel->TopElement());
        if (cmd == 8 && !sel->Empty()) editor.DocChanged(sel->TopElement());
        switch (cmd) {
          case 0: editor.SetListStyle((b & 1) ? u"ol" : u"ul", (b & 2) ? u"lower-roman" : u""); break;
          case 1: editor.UnListSelection(); break;
          case 2: editor.IncreaseIdent(); break;
          case 3: editor.DecreaseIdent(); break;
          case 4:
            editor.TagSelection(kFormatTags[a % (sizeof kFormatTags / sizeof kFormatTags[0])],
                                (b & 2) ? u"class=\"k\"" : u"");
            break;
          case 5: editor.UntagSelection(kUntag[a % (sizeof kUntag / sizeof kUntag[0])], u""); break;
          case 6: editor.SetSelectionCSS((b & 2) ? u"font-weight: bold; color: blue" : u"color: red"); break;
          case 7: editor.ClearSelectionFormatting(); break;
          default: editor.SetSelectionCase(TTextCaseAction(a % 5)); break;
        }
#ifdef QV_FUZZ_COMPARE_RELAYOUT
        // A command that laid out only the view leaves the whole layout once the rest is laid out.
        if (editor.ViewLayoutWaits()) {
          editor.CompleteViewLayout();
          const std::string diff = test::RelayoutDifference(editor, false, false);
          if (!diff.empty()) {
            std::fprintf(stderr, "view-first layout after command %d: %s\n", cmd, diff.c_str());
            std::abort();
          }
        }
#endif
        editor.Refresh(false);
        if (cmd != 8 && LiveText(editor) != text) std::abort();
        // Undo writes its snapshot's markup back through the parser, which does not give every
        // markup back as it was (a control character in an attribute name): both sides are
        // compared as the parser gives them.
        auto parsed = [&](const String& Html) {
          std::unique_ptr<THtDocument> scratch = editor.CreateDocument();
          scratch->Parse(Html);
          return scratch->OuterHTML();
        };
        if (editor.History->Count() > undo) {
          editor.Undo();
          if (const String undone = editor.Doc()->OuterHTML(); undone != before && parsed(undone) != parsed(before)) {
            std::fprintf(stderr, "command %d undone:\n%s\nexpected:\n%s\n", cmd, rtl::UTF16ToUTF8(undone).c_str(),
                         rtl::UTF16ToUTF8(before).c_str());
            std::abort();
          }
          editor.Redo();
        }
        break;
      }
      case 37:
        if (a & 1) {
          editor.EditorSchema = (b & 0x80) ? nullptr : std::make_unique<THtEditorSchema>(SchemaFrom(b));
          i += 2;
          break;
        }
        [[fallthrough]];
      case 44:
      case 45: {
        // Deleting and paragraph formats, with tracking off (44) or on (45).
        if (editor.ReadOnly()) break;
        editor.TrackChanges = (op & 0x3F) == 45;
        editor.Author = u"A";
        if (TTextElement* t = PickText(editor.Doc(), a); t && !editor.Current()) {
          editor.SetCurrent(t);
          editor.Caret.CurrentChar = 1 + b % (int32_t(t->Content().size()) + 1);
        }
        EditStep(editor, b, a, uint8_t(a ^ b), false);
        if (!CaretSound(editor)) std::abort();
        i += 2;
        break;
      }
      case 63: {
        // Content at the caret and the table edits: a fragment of the actions' bytes inserted
        // or pasted (cleaned), a rule, a table within and beyond the limits, a picture, a
        // footnote, merged, unmerged and deleted cells and rows, tracked or not. The caret stays
        // live, and nothing a paste carries runs a script.
        if (editor.ReadOnly()) break;
        const size_t n = std::min<size_t>(size - std::min(size, i + 3), a % 96);
        const String html = rtl::UTF8ToUTF16(std::string(reinterpret_cast<const char*>(data + i + 3), n));
        i += 2 + n;
        editor.TrackChanges = b & 1;
        editor.Author = u"A\" onclick=\"x\" <b>&";
        if (b & 2) editor.Selection()->Clear();
        THtDocument* doc = editor.Doc();
        switch ((b >> 2) % 10) {
          case 0: editor.AddHTMLAtCursor(html); break;
          case 1:
            THtClipboard::SetHTML(html + u"<script>x()</script>", String(), String());
            editor.PastefromClipboard();
            for (TElement* e = editor.Doc()->NextElement(); e; e = e->NextElement())
              if (!e->IsText() && e->Tag() == u"script") std::abort();
            break;
          case 2:
            THtClipboard::SetHTML(String(), html, String());
            editor.PastefromClipboard();
            break;
          case 3: editor.AddHR(); break;
          case 4: editor.AddTable(int32_t(a % 5) - 1 + ((b & 0x80) ? 3000 : 0), int32_t(b >> 5), u"border=1", html, int32_t(a >> 6)); break;
          case 5: {
            const TBytes bytes(data + i + 1 - std::min<size_t>(n, i + 1), data + i + 1);
            if (a & 1) editor.AddImageAtCursor(bytes, String(), (a & 2) ? u"png" : u"", String());
            else editor.AddImageAtCursor(html, int32_t(a % 7) - 2, int32_t(b % 5) - 1, (a & 2) ? u"left" : u"");
            break;
          }
          case 6: editor.InsertFootnote(html); break;
          case 7: {
            TTextElement* t1 = PickText(doc, a);
            TTextElement* t2 = PickText(doc, uint32_t(a) * 7 + b);
            if (t1 && t2) {
              editor.Selection()->SetStartElement(t1);
              editor.Selection()->SetEndElement(t2);
              editor.MergeSelectedCells();
            }
            break;
          }
          case 8: editor.UnMergeSelectedCell(); break;
          default:
            if (TElement* c = editor.Current())
              if (auto* table = dynamic_cast<TTableElement*>(c->UpTo(u"table")))
                editor.DeleteTableRow(table, int32_t(a % 6) - 1);
            break;
        }
        editor.Refresh(false);
        if (!CaretSound(editor)) std::abort();
        if (editor.Current() && !InDocument(editor.Doc(), editor.Current())) std::abort();
        break;
      }
      case 46: {
        // A run of deleting and format steps, then as many undos: the markup comes back.
        if (editor.ReadOnly()) break;
        {
          THtDocument probe;
          probe.Parse(editor.Doc()->InnerHTML());
          if (probe.InnerHTML() != editor.Doc()->InnerHTML()) break;
        }
        editor.TrackChanges = b & 1;
        const String start = d0(editor);
        editor.History->Clear();
        const int32_t n = 1 + a % 6;
        for (int32_t k = 0; k < n && i + 3 < size; ++k, i += 2) EditStep(editor, data[i + 1], data[i + 2], data[i + 3], true);
        const int32_t made = editor.History->Count();
        if (made >= MaxHistoryDepth) break;
        for (int32_t k = 0; k < made; ++k) editor.Undo();
        if (made > 0 && d0(editor) != start) std::abort();
        i += 2;
        break;
      }
      case 42: {
        // A touch: press, maybe a pinch, pan or long tap, and a release where it began or away.
        if (b & 1) editor.SetTouchEnabled(!editor.TouchEnabled());
        const float x = float(a) * 2, y = float(b);
        editor.MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft, fmx::ssTouch}, x, y);
        if (b & 6) {
          const int32_t ids[] = {0, fmx::igiZoom, fmx::igiPan, fmx::igiLongTap};
          fmx::TGestureEventInfo g;
          g.GestureID = ids[(b >> 1) & 3];
          g.Location = rtl::TPointF(x, y);
          g.Distance = 10 + (a & 0x3F);
          g.Flags.Include(fmx::gfBegin);
          editor.CMGesture(g);
          g.Flags = fmx::TInteractiveGestureFlags{fmx::gfEnd};
          g.Distance += 5;
          editor.CMGesture(g);
        }
        const float dx = (b & 8) ? float(b & 0x30) : 0;
        editor.MouseUp(fmx::mbLeft, fmx::TShiftState{fmx::ssTouch}, x + dx, y);
        i += 2;
        break;
      }
      case 43: {
        // The equation editor over the first formula: keys in its copy, then written back as one
        // step that one undo takes back.
        if (editor.ReadOnly()) break;
        TElement* m = nullptr;
        for (TElement* e = editor.Doc()->NextElement(); e && !m; e = e->NextElement())
          if (e->Tag() == u"math") m = e;
        if (!m) break;
        {
          THtDocument probe;
          probe.Parse(editor.Doc()->InnerHTML());
          if (probe.InnerHTML() != editor.Doc()->InnerHTML()) break;
        }
        const String start = d0(editor);
        editor.History->Clear();
        editor.ShowMathEditor(m);
        if (THtMathEditor* me = editor.MathEditor()) {
          const uint16_t keys[] = {37, 39, 36, 35, 8, 46, 0, 0};
          for (int32_t k = 0; k < 1 + (a & 7) && i + 1 < size; ++k, ++i) {
            uint16_t key = keys[data[i + 1] & 7];
            char16_t ch = key ? 0 : char16_t(0x20 + (data[i + 1] >> 3) % 0x60);
            me->KeyDown(key, ch, fmx::TShiftState());
          }
        }
        if (b & 1) break;  // left open: the next press or action finalizes it
        editor.FinalizeEditing();
        if (editor.MathEditor()) std::abort();
        if (editor.History->Count() == 1) {
          editor.Undo();
          if (d0(editor) != start) std::abort();
        }
        ++i;
        break;
      }
      default: editor.ScrollY(float(int8_t(a)) * 10), ++i; break;
    }
    THtDocument* d = editor.Doc();
    if (!InDocument(d, editor.Current()) || !InDocument(d, editor.ShiftElement) ||
        !InDocument(d, editor.DesignerElement))
      std::abort();
    if (editor.ReadOnly() && d->OuterHTML() != frozen) std::abort();
    // Typing leaves the caret inside its text (where it stood inside one before).
    const uint8_t kind = op & 0x3F;
    if (kind >= 38 && kind <= 41 && caretInside && !CaretInsideText(editor)) std::abort();
#ifdef QV_FUZZ_COMPARE_RELAYOUT
    // An action whose last relayout kept part of the layout left that of the whole document.
    if (editor.LastRelayout != THtDocument::TSubtreeLayout::Whole && !d->NeedsLayout() && !d->NeedsRestyle()) {
      const std::string diff = test::RelayoutDifference(editor, false, false);
      if (!diff.empty()) {
        std::fprintf(stderr, "relayout after action %u: %s\n", unsigned(kind), diff.c_str());
        std::abort();
      }
    }
#endif
  }
  return 0;
}
