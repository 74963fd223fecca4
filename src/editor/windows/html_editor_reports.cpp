// THtmlEditor: the services beside editing — the report of tracked changes and their acceptance,
// the table of contents and search results of the document, installing an editing schema,
// hiding the toolbars, and the two spelling operations (suggestions at the caret, the next
// misspelled word).
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "layout/document.h"
#include "layout/run_chain.h"
#include "layout/selection.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

THtmlEditor::TSpellService* THtmlEditor::SpellService = nullptr;

namespace {

bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }

// The first Max units of S, one fewer where the last would be the first half of a pair.
String LeadingText(const String& S, size_t Max) {
  if (S.size() <= Max) return S;
  size_t n = Max;
  if (n > 0 && IsHighSurrogate(S[n - 1])) --n;
  return S.substr(0, n);
}

// A title as the editor writes it ("<b>" author "</b> " date) keeps its bold author with both
// parts escaped; any other title is escaped whole.
String ReportTitle(const String& Title) {
  static const String open = u"<b>", close = u"</b> ";
  if (Title.compare(0, open.size(), open) == 0) {
    const size_t at = Title.rfind(close);
    if (at != String::npos && at >= open.size())
      return open + EscapeHTMLText(Title.substr(open.size(), at - open.size())) + u"</b> " +
             EscapeHTMLText(Title.substr(at + close.size()));
  }
  return EscapeHTMLText(Title);
}

// The node after E's subtree in document order, no further than Stop's subtree.
TElement* AfterSubtree(TElement* E, TElement* Stop) {
  for (TElement* a = E; a && a != Stop; a = a->GetParent())
    if (TElement* n = a->Next()) return n;
  return nullptr;
}

// Deletes Elements (none inside another) with one rebuild of each parent's child list: the
// doomed children move behind the others, where each deletion finds its child at once, so that
// many deletions side by side cost their number, not its square.
void DeleteAll(const std::vector<TElement*>& Elements) {
  std::unordered_map<TElement*, std::vector<TElement*>> byParent;
  std::vector<TElement*> parents;
  for (TElement* e : Elements) {
    TElement* p = e->GetParent();
    if (!p) continue;
    auto& list = byParent[p];
    if (list.empty()) parents.push_back(p);
    list.push_back(e);
  }
  for (TElement* p : parents) {
    std::vector<TElement*>& doomed = byParent[p];
    if (doomed.size() > 1) {
      std::unordered_set<const THtNode*> set(doomed.begin(), doomed.end());
      THtNodeList* l = p->ChildNodeList();
      std::vector<THtNode*> all;
      all.reserve(size_t(l->Count()));
      for (int32_t i = 0; i < l->Count(); ++i) all.push_back(l->GetNode(i));
      l->ExtractAll();
      doomed.clear();
      for (THtNode* n : all)
        if (!set.count(n)) l->Add(n);
      for (THtNode* n : all)
        if (set.count(n)) {
          l->Add(n);
          doomed.push_back(AsElement(n));
        }
    }
    for (size_t i = doomed.size(); i-- > 0;) DeleteElement(doomed[i]);
  }
}

}  // namespace

// ---- Tracked changes ----

String THtmlEditor::ChangesReport() {
  String r = u"<body>";
  THtDocument* d = Doc();
  if (d) {
    // The line position of each element is the running sum of what the elements before it
    // take, so the report costs one walk however many changes there are.
    int64_t pos = 0;
    for (TElement* e = d->NextElement(); e; e = e->NextElement()) {
      const bool added = !e->IsText() && e->HasClass(u"_added");
      const bool deleted = !added && !e->IsText() && e->HasClass(u"_deleted");
      if (added || deleted) {
        r += added ? u"<a href=\"#\" class=\"added\" pos=\"" : u"<a href=\"#\" class=\"deleted\" pos=\"";
        r += rtl::IntToStr(int32_t(std::min<int64_t>(pos, INT32_MAX)));
        r += u"\"><span class=\"author\">";
        r += ReportTitle(e->GetAttribute(u"title"));
        r += added ? u"</span><br><i class=\"fa fa-pencil-square-o\"></i> <span class=\"content\">"
                   : u"</span><br><i class=\"fa fa-scissors\"></i> <span class=\"content\">";
        r += EscapeHTMLText(LeadingText(e->InnerText(), ChangeReportTextLength));
        r += u"</span></a>";
      }
      pos += e->AbsolutePositionDelta();
    }
  }
  r += u"</body>";
  return r;
}

void THtmlEditor::ApplyAllChanges() {
  THtDocument* d = Doc();
  TElement* body = d ? d->BodyElement : nullptr;
  if (!body) return;
  std::vector<TElement*> deleted;
  std::vector<TElement*> added;
  // One walk gathers the changes; a deleted element's subtree is skipped, so nothing inside it
  // is visited.
  for (TElement* e = body->NextElement(); e && e != body;) {
    if (!e->IsText() && e->HasClass(u"_deleted")) {
      deleted.push_back(e);
      e = AfterSubtree(e, body);
      continue;
    }
    if (!e->IsText() && e->HasClass(u"_added")) added.push_back(e);
    e = e->ChildCount() > 0 ? e->NextElement() : AfterSubtree(e, body);
  }
  if (deleted.empty() && added.empty()) return;
  // The whole body is recorded, so an undo brings back every change at once.
  DocChanged(body);
  for (TElement* e : added) {
    e->RemoveClass(u"_added");
    // The author and time would stay as the accepted text's tooltip.
    if (THtAttributes* a = e->Attributes()) a->ClearAttr(u"title");
  }
  for (TElement* e : deleted) MoveCaretOutOf(e);
  DeleteAll(deleted);
  if (!IsLive(fCurrent)) fCurrent = nullptr;
  Refresh(true);
  if (!fCurrent) CaretStart();
}

// ---- Contents, search, schema ----

String THtmlEditor::CreateTableofContents() { return Doc() ? Doc()->CreateTableofContents() : String(); }

String THtmlEditor::CreateSearchResult(const String& S) { return Doc() ? Doc()->CreateSearchResult(S, true) : String(); }

void THtmlEditor::SetEditSchema(const String& XSDSchema) { EditorSchema = std::make_unique<THtEditorSchema>(XSDSchema); }

// ---- Toolbars and spelling ----

void THtmlEditor::HideAllToolbars() {
  if (FSelectionToolbar && FSelectionToolbar->Visible()) FSelectionToolbar->SetVisible(false);
  if (FSpellToolbar && FSpellToolbar->Visible()) FSpellToolbar->SetVisible(false);
}

bool THtmlEditor::CheckWord(const String& Word) {
  if (Word.size() < 2) return true;
  if (OnSpellCheck) return OnSpellCheck(this, Word);
  if (SpellService) return SpellService->CheckWord(Word);
  return true;
}

bool THtmlEditor::CorrectWord(TElement* Element, const String& Word, String& Replacement) {
  if (OnWordCorrection) return OnWordCorrection(this, Element, Word, Replacement);
  if (SpellService) return SpellService->CorrectWord(Word, Replacement);
  return false;
}

void THtmlEditor::ShowSpellcheckerSuggestions() {
  if (!fSpellChecking || !SpellService) return;
  THtLineBlock* r = CurrentRun(false);
  if (!r || !r->Flags.Contains(trfSpellIncorrect)) {
    HideAllToolbars();
    return;
  }
  // Below the word's left edge, three pixels under its bottom.
  const rtl::TRectF b = r->R();
  const float left = std::round(r->E->GetRealLeft() + b.Left);
  const float bottom = std::round(r->E->GetRealTop() + b.Bottom);
  const rtl::TPoint p = DoctoScreen(left, bottom);
  ShowSpellToolbar(float(p.X), float(std::max(0, p.Y + 3)), 1.0f);
}

void THtmlEditor::ShowNextMisspelledWord() {
  HideAllToolbars();
  if (!IsLive(fCurrent)) CaretStart();
  THtLineBlock* r = CurrentRun(false);
  if (!r) return;
  for (r = NextVisible(r); r; r = NextVisible(r)) {
    if (!r->Flags.Contains(trfText)) continue;
    TElement* c = r->E ? AsElement(r->E->Container) : nullptr;
    if (c && !c->Flags.Contains(efSpellChecked)) c->ProcessSpellcheck();
    if (r->Flags.Contains(trfSpellIncorrect)) break;
  }
  if (!r) return;
  CarettoElement(r->E, r->Start, true, false);
  SelectWordAtCursor();
  FShowSpellCheckerAfterScroll = true;
  ScrollSelectionIntoCenter();
  ShowSpellcheckerSuggestions();
}

void THtmlEditor::EndSmoothScroll() {
  THtPanel::EndSmoothScroll();
  if (!FShowSpellCheckerAfterScroll) return;
  FShowSpellCheckerAfterScroll = false;
  ShowSpellcheckerSuggestions();
}

}  // namespace qv
