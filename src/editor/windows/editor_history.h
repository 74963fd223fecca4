// Undo and redo over snapshots of HTML: before a change the smallest element it touches (or
// the whole document) is recorded with the caret and the selection, and undo writes that HTML
// back. THtEditorStateStack holds the snapshots of one direction, newest last, bounded in count
// and in the size of their text so that large documents keep no gigabytes of history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/strings.h"

namespace qv {

class THtmlEditor;
class TElement;

enum THtEditorOperation : uint8_t { eopOther, eopTyping, eopBackspace, eopAutocorrect };

inline constexpr int32_t MaxHistoryDepth = 30;
// The most snapshot text one stack keeps (bytes of UTF-16); the newest snapshot always stays.
inline constexpr size_t MaxHistoryBytes = size_t(256) << 20;

class THtEditorState {
 public:
  // Records Editor's caret, selection and view, and Element's outer HTML (the document's inner
  // HTML for the document, or when Element is not found after the body).
  THtEditorState(THtmlEditor* Editor, TElement* Element);

  THtEditorOperation Operation = eopOther;
  int32_t CaretPosition = -1;
  int32_t SelectionStart = 0, SelectionEnd = 0;
  int32_t TagIndex = -1;
  int32_t CurrentTagIndex = 0;
  float OffsetX = 0, OffsetY = 0;
  bool CaretAtStart = false;
  String ElementCode;
  // The text element typed in (typing and backspace snapshots); the editor forgets it when
  // that element is freed, so a later element at the same address never merges with it.
  TElement* TextElement = nullptr;
  bool CellMode = false;
};

class THtEditorStateStack {
 public:
  explicit THtEditorStateStack(THtmlEditor* AEditor) : Editor(AEditor) {}

  int32_t Count() const { return int32_t(Stack.size()); }
  THtEditorState* Last() const { return Stack.empty() ? nullptr : Stack.back().get(); }
  // Records Element (a row or row group widens to its table; null is the document), unless
  // history is disabled or typing goes on in the text element of the newest typing snapshot.
  void Push(TElement* Element, THtEditorOperation Operation);
  // Restores and frees the newest snapshot, recording the present state on the other stack.
  void Pop(bool Repaint);
  // Drops the newest snapshot unrestored; nothing while history is disabled.
  void DeleteLastState();
  void Clear();
  // Applies State; with SaveOpposite the present state of its element goes on the other stack.
  void RestoreState(THtEditorState& State, bool SaveOpposite);
  // The element State's TagIndex finds now: the document for -1, null when the walk ends first.
  TElement* TargetOf(const THtEditorState& State) const;
  // Snapshots typing in E may no longer merge with (E is being freed).
  void ForgetTextElement(const TElement* E);
  size_t TextBytes() const { return FBytes; }
  // The text budget of this stack.
  size_t MaxBytes = MaxHistoryBytes;

  std::vector<std::unique_ptr<THtEditorState>> Stack;
  THtmlEditor* Editor;

 private:
  void Append(std::unique_ptr<THtEditorState> S);
  std::unique_ptr<THtEditorState> TakeLast();
  size_t FBytes = 0;
};

}  // namespace qv
