// New content at the caret: HTML fragments, the clipboard's formats, pictures, rules, tables
// and footnotes.
#include <algorithm>
#include <vector>

#include "canvas/document_converter.h"
#include "canvas/windows/clipboard.h"
#include "editor/clipboard_fragments.h"
#include "editor/html_analyzer.h"
#include "editor/windows/editor_clipboard_fragments.h"
#include "editor/windows/html_editor.h"
#include "editor/windows/html_editor_tree.h"
#include "foundation/checksums.h"
#include "layout/document.h"
#include "layout/replaced_elements.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "markup/html_node.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

namespace {

TTextElement* AsText(TElement* E) {
  return E && E->IsText() && !E->IsLineBreak() ? static_cast<TTextElement*>(E) : nullptr;
}

// A block's content joined to the text before the caret: the white space that opened the
// block's text showed as nothing at the start of the block, and would show as a space after the
// text. It goes where white space collapses (a "pre" block keeps it).
void TrimBlockLead(THtNode* Block) {
  if (Block->Tag() == u"pre" || Block->Count() == 0) return;
  THtNode* n = Block->GetNode(0);
  if (!n->Tag().empty()) return;
  const String& t = n->Content();
  const size_t from = t.find_first_not_of(u" \t\r\n\f");
  if (from != 0) n->SetContent(from == String::npos ? String() : t.substr(from));
}

// Table rows, cells or column groups in the fragment outside any table of its own: the
// document's parsing of them at the caret may put what follows them out of the element the
// insertion writes into (the tree builder closes the caret's table parts around them).
bool HasOrphanTableParts(THtNode* Root) {
  static const char16_t* const kParts[] = {u"tr", u"td", u"th", u"tbody", u"thead", u"tfoot", u"caption", u"colgroup", u"col"};
  // Depth-first with the count of open tables on the way down.
  std::vector<std::pair<THtNode*, int32_t>> todo{{Root, 0}};
  while (!todo.empty()) {
    auto [n, tables] = todo.back();
    todo.pop_back();
    const String& tag = n->Tag();
    if (!tables)
      for (const char16_t* t : kParts)
        if (rtl::SameText(tag, t)) return true;
    const int32_t inside = tables + (rtl::SameText(tag, u"table") ? 1 : 0);
    if (THtNodeList* l = n->ChildNodeList())
      for (int32_t i = l->Count(); i-- > 0;) todo.emplace_back(l->GetNode(i), inside);
  }
  return false;
}

// The fragment's first node gives way to its children, in its place under the root.
void UnwrapFirstNode(THtmlNode* Root, THtNode* First) {
  std::vector<THtNode*> kept, freed{First};
  for (int32_t i = 0; i < Root->Count(); ++i) {
    THtNode* c = Root->GetNode(i);
    if (c != First) {
      kept.push_back(c);
      continue;
    }
    if (THtNodeList* cl = c->ChildNodeList()) {
      for (int32_t k = 0; k < cl->Count(); ++k) kept.push_back(cl->GetNode(k));
      cl->ExtractAll();
    }
  }
  RebuildChildren(Root, kept, freed);
}

// The caret stands at the very start of its line: its run is the line's first and begins at or
// after the caret.
bool AtLineStart(THtLineBlock* Run, int32_t Pos) {
  if (!Run) return true;
  const bool firstOfLine = !Run->PreviousBlock || Run->PreviousBlock->Line != Run->Line;
  return firstOfLine && Run->Start >= Pos;
}

// The first text element of E's subtree (E itself included), or null.
TTextElement* FirstTextIn(TElement* E) {
  if (!E) return nullptr;
  if (TTextElement* t = AsText(E)) return t;
  TElement* stop = E;
  while (stop && !stop->Next()) stop = stop->GetParent();
  TElement* end = stop ? stop->Next() : nullptr;
  for (TElement* e = E->NextElement(); e && e != end; e = e->NextElement())
    if (TTextElement* t = AsText(e)) return t;
  return nullptr;
}

bool IsFirstChild(TElement* Parent, TElement* Child) {
  return Parent->ChildNodeList() && Parent->Count() > 0 && Parent->GetNode(0) == Child;
}

// The first element after E's subtree in document order.
TElement* AfterSubtree(TElement* E) {
  for (TElement* a = E; a; a = a->GetParent())
    if (TElement* n = a->Next()) return n;
  return nullptr;
}

}  // namespace

// ---- HTML at the caret ----

TElement* THtmlEditor::AddHTMLAtCursor(const String& HTML) {
  if (HTML.empty()) return nullptr;
  if (!Doc()) throw EHtmlEditorException(u"Document is not created");
  if (TDocSelection* s = Selection(); s && !s->Empty()) DeleteSelection(false, true, true);
  if (!fCurrent) CaretStart();
  if (!fCurrent) {
    // An empty document: the fragment becomes the whole document (marked added under tracking,
    // the title set as a value).
    SetModified(true);
    if (TrackChanges) {
      this->HTML().SetText(u"<div class=\"_added\"></div>");
      Refresh(false);
      TElement* body = Doc()->BodyElement;
      TElement* div = body ? dynamic_cast<TElement*>(body->FindNode(u"div")) : nullptr;
      if (div) {
        div->SetAttribute(u"title", ChangeTitle());
        div->AddHTML(HTML);
        Doc()->MarkNeedsReindex();
        Doc()->MarkNeedsLayout();
      }
    } else {
      this->HTML().SetText(HTML);
    }
    Refresh(true);
    CaretEnd();
    return Doc()->BodyElement;
  }
  if (fCurrent->UpTo(u"xtemplate") || !CanEditElement(fCurrent)) return nullptr;
  // The structure steps below (a block split) mark the document stale instead of laying it out;
  // the insertion's own relayout after the fragment is in lays it out, and the document is laid
  // out again here only where something was left stale after it.
  TElement* result = nullptr;
  {
    TDeferredRelayout defer(this);
    result = InsertHTMLFragment(HTML);
  }
  SetModified(true);
  THtDocument* d = Doc();
  if (d->NeedsRestyle() || d->NeedsReindex() || d->NeedsLayout()) {
    Refresh(true);
  } else {
    Repaint();
    UpdateCaret();
  }
  if (TDocSelection* s = Selection()) s->Clear();
  return result;
}

TElement* THtmlEditor::InsertHTMLFragment(const String& HTML) {
  THtmlAnalyzer a(HTML);
  THtmlNode* root = a.Node();
  TElement* block = NearestBlock(fCurrent);
  TTextElement* caretText = AsText(fCurrent);
  const TWhiteSpace ws = caretText ? caretText->WhiteSpaceMode() : wsNormal;
  const bool midLine = !AtLineStart(CurrentRun(), Caret.CurrentChar);
  if (!Options().Contains(eoDisableBlockJoinOnPaste)) {
    THtNode* first = a.FirstNode();
    if (first && first != root && first->Parent() == root && block && first->Tag() == block->Tag() &&
        !THtmlAnalyzer::NodeHasBlocks(first) && midLine) {
      if (ws != wsPre && ws != wsPreWrap) TrimBlockLead(first);
      UnwrapFirstNode(root, first);
    }
  }
  // A fragment of one block of the caret's block's tag and of inline content joins the paragraph
  // at the caret: its content follows the text before the caret.
  if (block && root->Tag() == block->Tag() && !THtmlAnalyzer::NodeHasBlocks(root) && midLine && ws != wsPre &&
      ws != wsPreWrap)
    TrimBlockLead(root);

  // The undo snapshot covers what the insertion may change: the body, when stray table parts
  // may carry content out of the caret's element.
  TElement* body = Doc()->BodyElement;
  const bool wholeBody = body && HasOrphanTableParts(root);
  const auto snapshot = [&](TElement* Top) { DocChanged(wholeBody ? body : Top, eopOther, true); };
  TElement* result = nullptr;
  if (a.PlainText()) {
    snapshot(fCurrent->GetParent() ? fCurrent->GetParent() : fCurrent);
    // The text goes in through the document's own parsing of the fragment, so that its
    // character references arrive decoded.
    InsertInlineNodes(root, root);
    result = fCurrent;
  } else if (a.HasBlocks()) {
    snapshot(block ? (block->GetParent() ? block->GetParent() : block) : fCurrent);
    const String lead = a.LeadingText(), trail = a.TrailingText();
    if (!lead.empty() || !trail.empty()) {
      InsertTextAtCaret(lead, trail);
      StructureChanged();
      a.DeleteLeadingText();
      a.DeleteTrailingText();
    }
    if (!fCurrent->UpTo(u"ul") && !fCurrent->UpTo(u"ol")) a.CheckListItems();
    result = CanMergeFirstBlock(a, fCurrent) ? InsertFragment(a) : InsertInlineNodes(root, root);
  } else {
    RemoveRedundantInline(a, fCurrent);
    snapshot(fCurrent->GetParent() ? fCurrent->GetParent() : fCurrent);
    result = InsertInlineNodes(root, root);
  }
  return result;
}

// ---- The clipboard ----

void THtmlEditor::PastefromClipboard() {
  if (!CanEdit()) return;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return;
  if (THtClipboard::HasEMF() && THtDocumentConverter::ImageConverter() && !THtClipboard::HasRTF()) {
    // A metafile the converter cannot read leaves the clipboard's other formats to be tried.
    String svg;
    try {
      svg = ClipboardMetafileSVG(*this);
    } catch (const std::exception&) {
      svg.clear();
    }
    if (!svg.empty() && AddHTMLAtCursor(svg)) return;
  }
  if (THtClipboard::HasImage()) {
    try {
      PasteImageFromClipboard();
      return;
    } catch (const std::exception&) {
      // The picture could not be pasted: the clipboard's other formats are tried.
    }
  }
  if (THtClipboard::HasRTF()) {
    if (IHtDocumentConverterRef rtf = THtDocumentConverter::GetConverter(u"rtf")) {
      // RTF the reader refuses leaves the clipboard's HTML or text to be pasted instead.
      String html;
      bool read = true;
      try {
        const RawByteString bytes = rtl::UTF16ToUTF8(THtClipboard::GetRTF());
        rtl::TBytesStream in(TBytes(bytes.begin(), bytes.end()));
        html = rtf->StreamtoHTML(in, nullptr);
      } catch (const std::exception&) {
        read = false;
      }
      if (read) {
        if (!html.empty()) {
          PrepareClipboardHTML(*this, html);
          if (!html.empty()) AddHTMLAtCursor(html);
        }
        return;
      }
    }
  }
  if (THtClipboard::HasHTML()) {
    String html = THtClipboard::GetHTML();
    PrepareClipboardHTML(*this, html);
    if (!html.empty()) AddHTMLAtCursor(html);
    return;
  }
  PasteTextfromClipboard();
}

void THtmlEditor::PasteTextfromClipboard() {
  if (!CanEdit()) return;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return;
  // The text is escaped once: the paragraph and line-break writing escapes what it writes.
  String text = THtClipboard::GetText();
  TTextElement* t = AsText(fCurrent);
  const TWhiteSpace ws = t ? t->WhiteSpaceMode() : wsNormal;
  if (ws != wsPre && ws != wsPreWrap) TextToPasteHTML(text, Options());
  else text = EscapeHTMLText(text);
  if (OnPrepareClipboardText) OnPrepareClipboardText(this, text);
  if (!text.empty()) AddHTMLAtCursor(text);
}

void THtmlEditor::PasteImageFromClipboard() {
  if (!THtClipboard::HasImage()) return;
  TBytes bytes = THtClipboard::GetBitmap();
  if (bytes.empty()) bytes = THtClipboard::GetImage();
  if (bytes.empty()) return;
  if (OnPrepareClipboardImageEx && OnPrepareClipboardImageEx(this, bytes)) return;
  if (OnPrepareClipboardImage) OnPrepareClipboardImage(this, bytes);
  AddImageAtCursor(bytes, String(), String(), String());
}

// ---- Pictures ----

TImageElement* THtmlEditor::AddImageAtCursor(const TBytes& ImageData, const String& Url, const String& AFormat,
                                             const String& AStyle) {
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !fCurrent->GetParent()) return nullptr;
  auto* img = dynamic_cast<TImageElement*>(NewEditorElement(fCurrent->GetParent(), u"img"));
  if (!img) return nullptr;
  // Without a format the media type is the one the bytes show.
  const String src = ImageData.empty() ? Url
                     : AFormat.empty() ? PictureDataURI(ImageData)
                                       : u"data:image/" + AFormat + u";base64," + EncodeBase64NoBreaks(ImageData);
  img->SetSrc(src);
  img->SetAttribute(u"src", src);
  if (!AStyle.empty()) img->SetAttribute(u"style", AStyle);
  bool moveCaret = false;
  if (!InsertElementTo(img, fCurrent, Caret.CurrentChar, moveCaret)) {
    delete img;
    return nullptr;
  }
  SetModified(true);
  Refresh(true);
  if (AfterChange) AfterChange(this);
  if (moveCaret) CaretNext();
  return img;
}

TImageElement* THtmlEditor::AddImageAtCursor(const String& Url, int32_t AWidth, int32_t AHeight, const String& Align) {
  if (!fCurrent) CaretEnd();
  TElement* parent = fCurrent ? fCurrent->GetParent() : nullptr;
  if (!parent || !SchemaAllows(parent, u"img")) return nullptr;
  // The insertion is recorded like every other, so that undo keeps in step with the tree.
  DocChanged(parent, eopOther, true);
  auto* img = dynamic_cast<TImageElement*>(NewEditorElement(parent, u"img"));
  if (!img) return nullptr;
  img->SetSrc(Url);
  img->SetAttribute(u"src", Url);
  if (!Align.empty()) img->SetAttribute(u"align", Align);
  TTextElement* t = AsText(fCurrent);
  const int32_t pos = Caret.CurrentChar;
  if (t && pos <= 1) {
    parent->InsertBefore(fCurrent, img);
  } else if (!t && pos == 1) {
    parent->InsertBefore(fCurrent, img);
    fCurrent = img;
    Caret.CurrentChar = 1;
  } else if (t && pos > int32_t(t->Content().size())) {
    parent->InsertAfter(fCurrent, img);
  } else if (t) {
    const String c = t->Content();
    TTextElement* rest = AddTextElement(nullptr, fCurrent, c.substr(size_t(pos - 1)));
    t->SetContent(c.substr(0, size_t(pos - 1)));
    if (rest) parent->InsertBefore(rest, img);
    else parent->InsertAfter(fCurrent, img);
  } else {
    parent->InsertAfter(fCurrent, img);
  }
  if (AWidth > 0) img->SetAttribute(u"width", rtl::IntToStr(AWidth));
  if (AHeight > 0) img->SetAttribute(u"height", rtl::IntToStr(AHeight));
  RefreshContainers(img);
  Doc()->MarkNeedsReindex();
  Doc()->MarkNeedsLayout();
  Refresh(true);
  if (Align.empty() && CarettoElement(img, 1, true, false)) CaretNext();
  SetModified(true);
  return img;
}

// ---- Rules ----

TElement* THtmlEditor::AddHR() {
  if (!Doc()) return nullptr;
  if (!fCurrent) CaretEnd();
  TElement* body = Doc()->BodyElement;
  if (!fCurrent) {
    if (!body || !SchemaAllows(body, u"hr")) return nullptr;
    DocChanged(body, eopOther, true);
    TElement* hr = NewEditorElement(body, u"hr");
    body->AddNode(hr);
    RefreshContainers(hr);
    SetModified(true);
    Refresh(true);
    return hr;
  }
  TElement* hr = nullptr;
  TTextElement* t = AsText(fCurrent);
  if (t && Caret.CurrentChar > 1) {
    TElement* parent = t->GetParent();
    if (!parent || !SchemaAllows(parent, u"hr")) return nullptr;
    // The split is recorded like every other change, so that undo keeps in step with the tree.
    DocChanged(parent, eopOther, true);
    TTextElement *first = nullptr, *second = nullptr;
    SplitTextAt(t, Caret.CurrentChar, first, second);
    hr = NewEditorElement(parent, u"hr");
    if (first) parent->InsertAfter(first, hr);
    else parent->InsertBefore(second, hr);
    if (second && second != first) {
      fCurrent = second;
      Caret.CurrentChar = 1;
    }
  } else {
    TElement* node = fCurrent;
    while (TElement* p = node->GetParent()) {
      if (!IsFirstChild(p, node) || !(p->IsText() || !IsBlockLevelElement(p))) break;
      node = p;
    }
    TElement* block = NearestBlockOf(node);
    TElement* anchor = node;
    if (block && block->Tag() == u"p" && block->GetParent()) {
      if (!SchemaAllows(block->GetParent(), u"hr")) return nullptr;
      DocChanged(block->GetParent(), eopOther, true);
      anchor = block;
      if (t && !IsFirstChild(block, node)) {
        TElement *a = nullptr, *b = nullptr;
        if (!SplitBlockAt(u"p", node, a, b, false) || !b) return nullptr;
        anchor = b;
      }
    } else {
      if (!node->GetParent() || !SchemaAllows(node->GetParent(), u"hr")) return nullptr;
      DocChanged(node->GetParent(), eopOther, true);
    }
    TElement* parent = anchor->GetParent();
    hr = NewEditorElement(parent, u"hr");
    if (t) parent->InsertBefore(anchor, hr);
    else parent->InsertAfter(anchor, hr);
  }
  RefreshContainers(hr);
  TableStructureChanged(hr->GetParent());
  Doc()->MarkNeedsReindex();
  Doc()->MarkNeedsLayout();
  SetModified(true);
  Refresh(true);
  return hr;
}

// ---- Tables ----

TElement* THtmlEditor::AddTable(int32_t Cols, int32_t Rows, const String& Attributes, const String& CellContent,
                                int32_t HeaderRows) {
  if (!Doc()) return nullptr;
  if (Cols > MaxInsertedTableCols || std::max(Rows, 0) + std::max(HeaderRows, 0) > MaxInsertedTableRows)
    return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return nullptr;
  String html = u"<table " + Attributes + u">\n";
  if (HeaderRows > 0) {
    html += u"  <thead>\n";
    for (int32_t r = 0; r < HeaderRows; ++r) {
      html += u"    <tr>\n";
      for (int32_t c = 0; c < Cols; ++c) html += u"      <th>" + CellContent + u"</th>\n";
      html += u"    </tr>\n";
    }
    html += u"</thead>";
  }
  for (int32_t r = 0; r < Rows; ++r) {
    html += u"  <tr>\r\n";
    for (int32_t c = 0; c < Cols; ++c) html += u"    <td>" + CellContent + u"</td>\r\n";
    html += u"  </tr>\r\n";
  }
  html += u"</table>";
  bool newLine = false;
  if (TTextElement* t = AsText(fCurrent); t && Caret.CurrentChar <= int32_t(t->Content().size())) {
    CaretLineEnd();
    AddLineBreak(nullptr, true, false);
    newLine = true;
  }
  if (TElement* block = fCurrent ? NearestBlockOf(fCurrent) : nullptr;
      block && TagIn(block->Tag(), {u"h1", u"h2", u"h3", u"h4", u"h5"})) {
    for (TElement* e = AfterSubtree(block); e; e = AfterSubtree(e))
      if (TTextElement* next = FirstTextIn(e)) {
        CarettoElement(next, 1, true, false);
        break;
      }
  }
  if (!fCurrent || !fCurrent->GetParent() || !SchemaAllows(fCurrent->GetParent(), u"table")) return nullptr;
  TElement* result = AddHTMLAtCursor(html);
  if (newLine && result) {
    TElement* table = result->Tag() == u"table" ? result : dynamic_cast<TElement*>(result->FindNode(u"table"));
    TElement* block = table ? NearestBlockOf(table) : nullptr;
    TElement* body = Doc()->BodyElement;
    if (block && block != body && block->GetParent() == body && !block->Tag().empty() && block->Tag() != u"table") {
      MoveChildren(block, 0, body, block);
      if (fCurrent && InSubtree(fCurrent, block)) SetCurrent(nullptr);
      DeleteElement(block);
      Doc()->MarkNeedsReindex();
      Doc()->MarkNeedsLayout();
    }
    Refresh(true);
  }
  return result;
}

// ---- Footnotes ----

TElement* THtmlEditor::InsertFootnote(const String& Footnote) {
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !fCurrent->GetParent()) return nullptr;
  TElement* span = NewEditorElement(fCurrent->GetParent(), u"span");
  span->SetAttribute(u"style", u"float:footnote");
  TDocSelection* sel = Selection();
  bool moveCaret = false;
  // The insertion records the snapshot of what it changes.
  const bool done = sel && !sel->Empty() && sel->RealEndElement()
                        ? InsertElementTo(span, sel->RealEndElement(), sel->RealEndPos(), moveCaret)
                        : InsertElementTo(span, fCurrent, Caret.CurrentChar, moveCaret);
  if (!done) {
    delete span;
    return nullptr;
  }
  span->AddHTML(EscapeHTMLText(Footnote));
  Doc()->MarkNeedsReindex();
  Doc()->MarkNeedsLayout();
  SetModified(true);
  Refresh(true);
  return span;
}

}  // namespace qv
