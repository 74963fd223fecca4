// THtTagNavigator: a small document panel beside an editor that shows the path of tags from the
// body down to the element at the editor's caret as a row of links, the outermost first, joined
// by arrows, the innermost in bold. Pointing at a link highlights its element in the editor;
// clicking it makes the element the editor's current block and puts the caret at its start.
//
// Link k stands for the k-th ancestor of the path's head (0 is the head: the caret's element, or
// its parent when that is text or inline). The elements are found again by their place in the
// editor's document before they are touched, so an element removed since the row was built is
// simply not found.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/editor_types.h"
#include "elements/windows/panel.h"
#include "foundation/object.h"

namespace qv {

class THtmlEditor;

class THtTagNavigator : public THtPanel, public TObject, public IHtEditNotify {
 public:
  THtTagNavigator();
  ~THtTagNavigator() override;

  // Null once the editor was freed.
  THtmlEditor* Editor() const { return FEditorLife.expired() ? nullptr : fEditor; }
  // Unsubscribes from the old editor, subscribes to the new one.
  void SetEditor(THtmlEditor* Value);
  // The CSS colour the highlighted element is outlined in.
  const String& SelectionColor() const { return fSelectionColor; }
  void SetSelectionColor(const String& Value) { fSelectionColor = Value; }
  // After loading: without an editor, the first editor among the parent's controls.
  void Loaded();

  // Rebuilds the row for the editor's caret (nothing while the caret stays on the element last
  // chosen by a click).
  virtual void OnCaretMoved();
  void EditorCaretMoved(THtmlEditor*) override { OnCaretMoved(); }

  void QueueUrlClick(TElement* Element) override;
  void DoUrlEnter(TElement* Sender) override;
  void DoUrlExit(TElement* Sender) override;

  // The row's HTML last shown.
  const String& LastText() const { return FLastText; }
  TElement* BlockCurrent() const { return FBlockCurrent; }
  TElement* InlineCurrent() const { return FInlineCurrent; }
  // The element link Index stands for, when it is still in the editor's document; else null.
  TElement* PathElement(int32_t Index);

 private:
  // The element a link (or an element inside it) of the row stands for.
  TElement* ElementOfLink(TElement* Link, TElement** A = nullptr);
  // efDesignerSelected on E alone in the editor's document.
  void MarkOnly(TElement* E);

  THtmlEditor* fEditor = nullptr;
  std::weak_ptr<const int> FEditorLife;
  uint32_t SaveDesignerColor = 0;
  String fSelectionColor = u"#FF007070";
  String FLastText;
  TElement* FBlockCurrent = nullptr;
  TElement* FInlineCurrent = nullptr;
  // The path's elements by link number (compared by address only until found in the document).
  std::vector<TElement*> FPath;
};

}  // namespace qv
