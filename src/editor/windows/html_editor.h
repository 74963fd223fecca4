// THtmlEditor: the editing control, a document panel whose document carries a caret. This
// share of it is read-only: the control with its options and read-only mode, the caret model
// (an element and a character position, placed from a position or from a point), the caret's
// display in step with scrolling and zoom, the highlight of the current block, and the caret's
// moves by character, word, line, paragraph, page, table cell and to the document's ends. The
// editing operations of later work are declared and do nothing yet.
//
// While ReadOnly is on no placement or move creates a node: where an editable editor would add
// a placeholder text (an empty cell, an empty paragraph, a text after a table, a line break at
// a line's end) the caret takes the element itself, the nearest existing line element, or
// stays where it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "editor/editor_schema.h"
#include "editor/editor_types.h"
#include "editor/template_storage.h"
#include "editor/windows/editor_history.h"
#include "editor/windows/editor_text_style.h"
#include "editor/windows/editor_toolbar.h"
#include "elements/windows/panel.h"
#include "fmx/caret.h"
#include "fmx/control_interfaces.h"
#include "fmx/messages.h"
#include "fmx/windows/timer.h"

namespace qv {

class TTableElement;
class TImageElement;
class TTextElement;
class THtNode;
class THtmlAnalyzer;
class THtIMEAdapter;
class THtMathEditor;

class THtmlEditor : public THtPanel,
                    public fmx::IVirtualKeyboardControl,
                    public fmx::IReadOnly,
                    public fmx::ITextActions,
                    public fmx::ITextInput,
                    public fmx::ICaret {
 public:
  THtmlEditor();
  ~THtmlEditor() override;

  // ---- Events ----
  std::function<void(THtmlEditor* Sender)> OnCaretMoved, OnChange, AfterLoad, AfterChange, AfterSave;

  // ---- Properties ----
  bool GetReadOnly() override { return fReadOnly; }
  void SetReadOnly(bool Value) override;
  bool ReadOnly() { return GetReadOnly(); }
  virtual bool CanEdit() { return !GetReadOnly(); }
  bool Modified() const { return fChanged; }
  virtual void SetModified(bool Value);
  const THtEditorOptions& Options() const { return fEditorOptions; }
  void SetOptions(const THtEditorOptions& Value);
  uint32_t BlockHighlightColor() const { return fBlockHighlightColor; }
  void SetBlockHighlightColor(uint32_t Value);
  const String& DefaultParaTag() const { return fDefaultParaTag; }
  // Only a plain tag name is taken; anything else keeps "p".
  void SetDefaultParaTag(const String& Value);
  bool SpellChecking() const { return fSpellChecking; }
  void SetSpellChecking(bool Value);
  TElement* Current() const { return fCurrent; }
  // The element must be null or part of the document, with a parent and a computed style;
  // anything else raises EHtmlEditorException.
  void SetCurrent(TElement* Value);
  int32_t AbsoluteCaretPosition();
  void SetAbsoluteCaretPosition(int32_t Value);
  TDocSelection* Selection() const;
  // The document. Where a command laid out only what the view shows, the rest of the layout is
  // completed first: whatever the editor or its caller reads is that of the whole layout.
  THtDocument* Doc() const;
  // A command that changes every block of a long document (lists made and released) lays out
  // the view first and the rest when it is read, at the idle moment after the paint, or at the
  // next input; false lays out the whole document at once.
  bool ViewFirstLayout = true;
  // The last command laid out only the view; the rest waits.
  bool ViewLayoutWaits() const;
  // Lays out the rest after a layout of the view alone and puts the caret on its character.
  void CompleteViewLayout();
  fmx::TCursor DefaultCursor() const { return fDefaultCursor; }
  void SetDefaultCursor(fmx::TCursor Value);
  THtDocument::THtmlEncoding Encoding = THtDocument::heDefault;
  bool PreserveStyleOnNewBlock = false;
  bool WordCorrection = false;
  bool TrackChanges = false;
  String Author;
  bool WantTabs = false;
  bool WantReturns = true;
  int32_t TabSpaces = 4;
  bool DisableHistory = false;
  bool TableDrawMode = false;

  // ---- Caret ----
  THtCaret Caret;
  bool LineEndFlag = false;
  TElement* ShiftElement = nullptr;
  int32_t ShiftPos = 0;
  TElement* DesignerElement = nullptr;
  TElement* SelectedImage() const { return fSelectedImage; }
  bool CaretVisible() const { return fCaretVisible; }
  bool CaretDisabled() const { return fCaretDisabled; }
  fmx::TCaret* PlatformCaret() const { return FMXCaret.get(); }
  // The timer that blinks the caret while it is shown with the focus (the desktop's cursor
  // blink time; no blinking when the desktop turns it off).
  fmx::TTimer* CaretBlinkTimer() const { return FBlinkTimer.get(); }
  // The shift state of the last key or pointer event (placements extend a selection with Shift).
  fmx::TShiftState LastShiftState;
  bool ShiftPressed() const { return LastShiftState.Contains(fmx::ssShift) && !FImeProcessing; }
  bool CtrlPressed() const { return LastShiftState.Contains(fmx::ssCtrl); }
  bool LeftButtonPressed() const { return LastShiftState.Contains(fmx::ssLeft); }

  // The control has the input focus. Headless, focus is what FocusGained and FocusLost say.
  bool Focused() const;
  void FocusGained();
  void FocusLost();

  void SetCaret(float X, float Y);
  bool CarettoElement(TElement* E, int32_t CharPos, bool UpdateUserX, bool AfterPrevious);
  bool CarettoElement(TElement* E, THtLineBlock* LB, float X, float Y, bool UpdateUserX);
  // Places the caret at the point (X, Y) of the control (view-port pixels).
  void SetCarettoPoint(float X, float Y);
  void UpdateCaret();
  void DisableCaret() { fCaretDisabled = true; }
  void EnableCaret();
  rtl::TPoint DoctoScreen(float X, float Y) const;
  void SaveCaret();
  void RestoreCaret();
  int32_t SavedCaretPosition() const { return fCaretSavedPos; }
  virtual void CaretMoved();

  // Caret display.
  void ShowCaret() override;
  void HideCaret() override;
  void UpdateCaretPosition();
  void UpdateCaretHeight();
  void SetPlatformCaretPos(float X, float Y);
  void ShowPlatformCaret(bool Show);
  float ScaleToScreen(float Value) const { return Value * DocScale(); }
  float ScaleToDocument(float Value) const { return Value / DocScale(); }
  // The text at the start of the first line of E's block is exactly one no-break space.
  bool BlockShowsOnlyPlaceholder(TElement* E);
  // A placeholder text added as Block's last child, with the caret placed before it.
  TTextElement* AddCaretPlaceholder(TElement* Block);
  bool CaretAtEndOf(TElement* E);
  // The screen rectangle of the caret before Pos of E: one pixel wide, as high as E's font.
  rtl::TRect CharCaretRect(TElement* E, int32_t Pos);
  // The insertion rectangle under the document point (X, Y), the mark of a drop: the character
  // nearest to the point on the first text line at or below it. An empty cell gets its
  // placeholder text first when the editor is editable; read-only the mark stands at the
  // cell's content.
  rtl::TRect CaretRectAt(float X, float Y);
  // The last drop mark drawn; Left -1 when none.
  rtl::TRect LastDragCursorPos() const { return fLastDragCursorPos; }
  void ResetDragCursorPos() { fLastDragCursorPos = rtl::TRect(-1, -1, -1, -1); }

  // ---- Navigation ----
  Char CharAtCursor();
  String WordAtCursor();
  String WordAt(float ScreenX, float ScreenY, TElement*& E, int32_t& CharPos);
  bool CaretStart();
  void CaretEnd();
  void CaretLineStart();
  void CaretLineEnd();
  bool CaretNext();
  bool CaretPrevious(bool IsBackspace = false);
  void CaretNextWord();
  void CaretPreviousWord();
  void CaretNextCell();
  void CaretPreviousCell();
  void CaretFirstCell();
  void CaretLastCell();
  bool CaretDown();
  bool CaretUp();
  void CaretPageDown();
  void CaretPageUp();
  void CarettoStartof(TElement* E);
  void CarettoEndof(TElement* E);
  void CaretParaStart();
  void CaretParaEnd();

  // ---- Subscribers ----
  // Components told of caret moves (not owned); those that do not answer IHtEditNotify are
  // skipped. A subscriber that goes away is taken out with RemoveSubscriber.
  void AddSubscriber(TObject* S);
  void RemoveSubscriber(TObject* S);
  const std::vector<TObject*>& Subscribers() const { return FSubscribers; }

  // Templates, running header and footer, tag navigator
  // The catalogue of template variables, made and freed with the editor.
  THtTemplateStorage& TemplateStorage() { return *FTemplateStorage; }
  // How template variables show: by name, caption or sample value. Setting it refreshes.
  THtTemplateMode TemplateMode() const { return fTemplateMode; }
  void SetTemplateMode(THtTemplateMode Value);
  // The panel's own answer first; else a placeholder shown in the template mode; else the
  // parameter itself.
  String DoGetParam(TElement* Element, const String& Param) override;
  // The inner HTML of the first running element named "heading" ("footer") in document order,
  // empty when there is none. Setting it makes that element first when it does not exist: a
  // div of class "header" ("footer") with its own style "position: running(heading)"
  // ("position: running(footer)") as the body's first child.
  String PageHeader();
  void SetPageHeader(const String& Value);
  String PageFooter();
  void SetPageFooter(const String& Value);
  // The first element whose computed position is running with the given running name, or null.
  TElement* RunningElement(const String& Name);
  // With the caret inside an "xtemplate" element, its inner HTML H becomes "{{#Name}}" H
  // "{{/Name}}" (the name written as text) and the view refreshes; False otherwise.
  bool WrapInTemplateFunction(const String& Name);
  // Fired once with the prepared clipboard fragment so that the host may rewrite it.
  std::function<void(THtmlEditor* Sender, String& HTML)> OnPrepareClipboardText;
  // Expires when the editor is freed: a component beside it (the tag navigator) holds it to
  // know whether the editor is still there.
  std::weak_ptr<const int> LifeToken() const { return FLifeToken; }

 private:
  void SetRunningContent(const String& Name, const String& Class, const String& Value);
  std::unique_ptr<THtTemplateStorage> FTemplateStorage = std::make_unique<THtTemplateStorage>(this);
  THtTemplateMode fTemplateMode = htmName;
  std::shared_ptr<const int> FLifeToken = std::make_shared<const int>(0);

 public:

  // ---- Life cycle ----
  // After streaming: an empty HTML list gets one default paragraph.
  void Loaded();
  void HTMLChanged() override;
  std::unique_ptr<THtDocument> CreateDocument() override;
  void UnqueueUrlClick(TElement* Element) override;
  void SetContentScale(float Value) override;
  void Resize() override;
  rtl::TRectF DoCalcContentBounds() override;
  int32_t DocumentHeight() override;
  int32_t ClientHeightInt() override;
  void Painting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) override;
  // The on-screen keyboard was shown or hidden.
  void VirtualKeyboardChanged(const fmx::TVKStateChangeMessage& M);
  int32_t VirtualKeyboardSubscription() const { return FStateChangeMessageId; }
  const String& AutoreplaceTemplate(size_t I) const { return AutoreplaceList.at(I).Template; }
  size_t AutoreplaceCount() const { return AutoreplaceList.size(); }

  // ---- Toolbar hosting ----
  // The context toolbar, made at the first caret move with eoContextToolbar; the host fills it
  // in OnCreateContextToolbar. It lies over the bottom strip of the client.
  std::function<void(THtmlEditor* Sender)> OnCreateContextToolbar;
  THtEditorToolbar* ContextToolbar() const { return FContextToolbar.get(); }
  int32_t ToolbarHeight() const { return FContextToolbar ? FContextToolbar->StripHeight : 0; }
  float ToolbarTop();
  bool IsInToolbarArea(float Y);
  // The blurred strip and the toolbar over it, painted after the document (with the focus).
  void PaintOverlays(fmx::TCanvas& C);
  // The pending word prediction's untyped part, faint, right after the caret's run.
  void PaintPrediction(fmx::TCanvas& C);

  // ---- Platform interfaces ----
  void SetKeyboardType(fmx::TVirtualKeyboardType) override {}
  fmx::TVirtualKeyboardType GetKeyboardType() const override { return fmx::vktDefault; }
  void SetReturnKeyType(fmx::TReturnKeyType) override {}
  fmx::TReturnKeyType GetReturnKeyType() const override { return fmx::rktDefault; }
  bool IsPassword() const override { return false; }
  void DeleteSelection() override {}
  void CopyToClipboard() override { CopySelectiontoClipboard(); }
  void CutToClipboard() override { CutSelectiontoClipboard(); }
  void PasteFromClipboard() override { PastefromClipboard(); }
  void SelectAll() override;
  void SelectWord() override {}
  void ResetSelection() override;
  void GoToTextEnd() override {}
  void GoToTextBegin() override {}
  void Replace(int32_t, int32_t, const String&) override {}
  fmx::TCaret* GetObject() override { return FMXCaret.get(); }

  // ---- Selection, clipboard and keys ----
  // A selection copies as HTML and text; without one a whole object at the caret (a table, a
  // block, a replaced element) copies, a picture as PNG, and a text run nothing.
  void CopySelectiontoClipboard() override;
  // Copies; deletes the selection only when the editor may change.
  void CutSelectiontoClipboard();
  // In control coordinates; (0, 0, 0, 0) for an empty selection with the caret hidden.
  rtl::TRect GetSelectionRect();
  void KeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) override;

  // ---- Pointer ----
  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  // An element dropped near an edge floats to it (recorded for undo first).
  void DoElementDragEnd(TElement* Element, rtl::TPoint Point) override;
  // A resized picture drops its width and height attributes so that the new size wins.
  void DoElementResizeEnd(TElement* Element) override;

  // ---- Changes, undo and redo, refresh and saving ----
  // Every edit reports here before it changes the tree: TopElement (when not null) is recorded
  // on History, ClearRedo empties RedoHistory, and the editor is marked modified.
  void DocChanged(TElement* TopElement, THtEditorOperation AOperation = eopOther, bool ClearRedo = true);
  bool Selected() const;
  bool CanUndo() const;
  // Read-only editors redo nothing.
  bool CanRedo();
  void Undo();
  void Redo();
  // Drops the cached rendering, renumbers, restyles and lays the document out again.
  void Refresh(bool ARepaint);
  // Writes the document in Encoding; without a document raises "Document is not created".
  void SavetoFile(const String& FileName);
  TElement* GetElementbyAbsolutePosition(int32_t Value, bool SelectRight);
  std::unique_ptr<THtEditorStateStack> History, RedoHistory;
  // Adds a DefaultParaTag paragraph holding one no-break space to the body, restyles and lays
  // the document out; answers the text made (null without a body).
  TTextElement* CreateDefaultParagraph();
  void CreateContextToolbar();
  void RenderContextToolbar();

  // Key-up, dialog keys, drops, table drawing, format painter
  void KeyUp(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState Shift) override;
  // Tab with WantTabs types a tab character and keeps the focus; otherwise the focus moves on.
  void DialogKey(uint16_t& Key, fmx::TShiftState Shift) override;
  // Drops from other programs: an editable editor offers to copy; a read-only one offers
  // nothing and a drop changes nothing. Files insert the pictures among them; HTML is cleaned
  // and inserted at the point; plain text is inserted as text.
  void DragOver(const fmx::TDragObject& Data, const rtl::TPointF& Point, fmx::TDragOperation& Operation) override;
  void DragDrop(const fmx::TDragObject& Data, const rtl::TPointF& Point) override;
  void DragEnd() override;
  // Takes a drop in place of the editor's own handling when assigned.
  std::function<void(THtmlEditor* Sender, const fmx::TDragObject& Data, const rtl::TPointF& Point)> OnDragDrop;
  // Inserts the pictures among dropped files at the point (view-port pixels). Embedded, each
  // picture's bytes (read within MaxDroppedPictureBytes for the whole drop) pass the two hooks
  // first; the second answers True when it took the picture itself, which ends the drop.
  void DropFiles(const fmx::TDragObject& Data, const rtl::TPointF& Point);
  static constexpr size_t MaxDroppedPictureBytes = size_t(256) << 20;
  std::function<void(THtmlEditor* Sender, TBytes& Bytes)> OnPrepareClipboardImage;
  std::function<bool(THtmlEditor* Sender, TBytes& Bytes)> OnPrepareClipboardImageEx;
  // The one pass that dropped HTML goes through before it is inserted.
  String CleanDroppedHTML(const String& Html);
  // Table drawing: a press in TableDrawMode inserts a table of this size and sizes it by the mouse.
  int32_t NewTableCols = 2, NewTableRows = 2;
  String AddTableAttributes;
  // The format painter: CSS that the next mouse selection takes.
  String FFormatPainter;
  // The toolbars beside a selection or a selected picture, and of spelling suggestions.
  std::function<void(THtmlEditor* Sender, float X, float Y, float Scale)> OnCreateSelectionToolbar;
  void ShowSelectionToolbar(float X, float Y, float Scale);
  void ShowSpellToolbar(float X, float Y, float Scale);
  THtEditorToolbar* SelectionToolbar() const { return FSelectionToolbar.get(); }
  THtEditorToolbar* SpellToolbar() const { return FSpellToolbar.get(); }
  void FreeSelectionToolbars();
  // Operations of the dropping share (declared; they change nothing yet).
  void AddImageAtCursor(const TBytes& Bytes, const String& FloatSide) {}
  void AddImageAtCursor(const String& Url, const String& FloatSide) {}

  // ---- Change tracking, block and list structure ----
  // The schema that limits which tags may go where (owned); null allows everything.
  std::unique_ptr<THtEditorSchema> EditorSchema;
  // The time tracked changes carry; unset, the local time of the moment.
  std::function<rtl::TDateTime()> Clock;
  // "<b>" Author "</b> " and the date and time, as tracked changes carry it.
  String ChangeTitle();
  bool SchemaAllows(TElement* Node, const String& Tag);
  // Puts a new Tag element in BL's place and BL into it; Attributes is attribute text parsed
  // into the new element. Null without a parent or when the schema refuses the tag there.
  TElement* WrapBlock(TElement* BL, const String& Tag, const String& Attributes);
  // With TrackChanges on: wraps E in an "_added" (or "_deleted") span titled ChangeTitle, unless
  // it already lies in one; a table cell gets the "_deleted" span as its only child instead.
  // Class and title are set as attribute values. Answers the span, or null.
  // A list item is marked inside as a cell is, so that it stays in its list.
  TElement* MarkAdded(TElement* E);
  TElement* MarkDeleted(TElement* E);
  TElement* MarkChange(TElement* E, const char16_t* Class);
  bool IsInsideAdded(TElement* E);
  bool IsInsideDeleted(TElement* E);
  bool CanEditElement(TElement* E);
  bool CaretAtStartOfDeleted();
  // Splits T before character Pos (1-based): First keeps what lies before, Second (a new text
  // after T) the rest, a leading space of it made a no-break space. Pos at or before the first
  // visible character gives Second = T; Pos past the last character gives First = T.
  void SplitTextAt(TTextElement* T, int32_t Pos, TTextElement*& First, TTextElement*& Second);
  // Marks the characters between the caret positions From and To of T deleted.
  void DeleteRangeInText(TTextElement* T, int32_t From, int32_t To);
  void DeleteNodeWithCaret(TElement* Node);
  void RemoveElementMoveCaret(TElement* E);
  void MoveCaretOutOf(TElement* E);
  // The inner HTML of every selected top cell that may be edited and does not hold the caret.
  void SetSelectedCellsInnerHTML(const String& HTML);
  // Lays out again after an edit in E (and puts the caret back on its element).
  void RelayoutAfterEdit(TElement* E);
  // The end of both: the whole document laid out when LastRelayout says Whole, else the
  // picture invalidated.
  void FinishRelayout();
  // Lays out again after blocks were brought into Parent or taken out of it: its children
  // First..Last (one run of siblings, the same element for one) are new or changed, the others
  // stand as laid out before. The caret is put back on its element unless PutCaret is false.
  void RelayoutAfterBlocksEdit(TElement* Parent, TElement* First, TElement* Last, bool PutCaret = true);
  // The same for a block B brought in after its previous sibling block (both laid out again),
  // then repaints and puts the caret on its element; a whole relayout where B left the tree.
  void RelayoutAfterNewBlock(TElement* B);
  // The same after a join: Source's content went into Target and Source left child SourceIndex
  // of SourceParent (the topmost element the join freed, with its place). The children of
  // their nearest common ancestor from the one holding Target to the place left are laid out
  // again; then repaints and puts the caret back.
  void RelayoutAfterJoin(TElement* Target, TElement* SourceParent, int32_t SourceIndex);
  // The same for Parent's children From..To (none when To < From: children only went there).
  void RelayoutChildrenAt(TElement* Parent, int32_t From, int32_t To, bool PutCaret = true);
  // After child Index of Parent was freed (Block: a block-level one, whose place is a line of
  // Parent's flow; else inline content of the block around): lays out again what holds the
  // place, then repaints and puts the caret back.
  void RelayoutAfterRemoval(TElement* Parent, int32_t Index, bool Block);
  // The block that holds the whole selection without being wholly selected itself (a command
  // confined to it changes nothing around it), or null.
  TElement* BlockHoldingSelection();
  // Lays out again after an edit confined to the content of Block (a whole relayout when Block
  // left the tree). Fresh: the document needed no restyle or layout before the edit, so what
  // the edit asked for is Block's alone.
  void RelayoutBlockContent(TElement* Block, bool Fresh);
  // How the last RelayoutAfterEdit laid the document out (Whole: all of it).
  THtDocument::TSubtreeLayout LastRelayout = THtDocument::TSubtreeLayout::Whole;
  // The element RelayoutAfterEdit lays out again for an edit in E.
  TElement* RelayoutRoot(TElement* E);
  // The common end of an editing operation (the AfterChange event fires last).
  void DoAfterChange(bool ARefresh);
  void UpdateCaretUserX();
  static bool HasNonEmptyText(TElement* E);
  // Splits the nearest ancestor of E with the tag at E (after it with After); False when the
  // schema refuses the new block. Raises "Cannot split block - p element not found".
  bool SplitBlockAt(const String& Tag, TElement* E, TElement*& First, TElement*& Second, bool After);
  // Moves Source's children behind After in Target and removes Source. A table, row group or
  // row is never joined: nothing changes and the answer is False.
  bool JoinBlocks(TElement* Source, TElement* Target, TElement* After, bool Recalc);
  void MakeListItem(TElement* Block, const String& ListTag, TElement* ListParent);
  void ApplyListStyle(const String& ListTag, TElement* ListParent);
  // MakeListItem for the neighbouring blocks Blocks[From..To) at once (one list, one move).
  void MakeListItems(const std::vector<TElement*>& Blocks, size_t From, size_t To, const String& ListTag);
  void OutdentBlock(TElement* E);
  TElement* SplitListItemAtCaret();
  void RemoveElement(TElement* E);
  static TElement* NearestItemOrPara(TElement* E);
  TElement* TopBlockUnderBody(TElement* Node);
  static String LeadingWhitespace(const String& S);
  static bool IsEmptyInline(TElement* E);
  static bool IsEmptyBlock(TElement* E);
  static bool IsNotTableStructure(const String& Tag);

 protected:
  void ViewportPositionChange(const rtl::TPointF& OldPos, const rtl::TPointF& NewPos) override;

 private:
  struct TAutoreplace {
    Char Trigger;
    String Template, Replacement, BlockTag, BlockAttributes;
  };
  // The first line run of E's text at or after its first character, or of the element.
  THtLineBlock* CurrentRun();
  // The run of E that holds position Pos.
  THtLineBlock* RunAt(TElement* E, int32_t Pos);
  bool IsLive(TElement* E) const;
  void ClearDesignerSelection();
  void PlaceInRun(THtLineBlock* R, float X, float Y, bool UpdateUserX);
  // The line element the caret may take in an empty cell or paragraph while nothing may be
  // created: the first line element inside E, else the next or previous one.
  TElement* ExistingLineElementNear(TElement* E);
  bool MoveVertical(bool Down);
  void StartOfDefaultParagraph();
  bool AddPlaceholderAfterTable(TElement* Table);
  // Before a navigation key: without Shift the anchor and the selection go; with it the anchor is
  // set at the caret when not yet set.
  void UpdateShiftAnchor(fmx::TShiftState Shift);
  // A special character typed by a shortcut, only where the editor may change.
  void TypeSpecial(const String& S);

  rtl::TRect fLastDragCursorPos{-1, -1, -1, -1};
  bool fReadOnly = false;
  bool fChanged = false;
  bool fSpellChecking = false;
  THtEditorOptions fEditorOptions;
  uint32_t fBlockHighlightColor = 0x508080A0u;
  String fDefaultParaTag = u"p";
  fmx::TCursor fDefaultCursor = fmx::TCursor(-4);
  TElement* fCurrent = nullptr;
  TElement* fSelectedImage = nullptr;
  TElement* fTableDrawElement = nullptr;
  TElement* MathElement = nullptr;
  bool fCaretVisible = false;
  bool fCaretDisabled = false;
  int32_t fCaretSavedPos = -1;
  bool FImeProcessing = false;
  bool FHasFocus = false;
  bool fDestroying = false;
  String FPredictedWord;
  std::unique_ptr<fmx::TCaret> FMXCaret;
  std::unique_ptr<fmx::TTimer> FBlinkTimer;
  std::unique_ptr<THtEditorToolbar> FContextToolbar;
  std::unique_ptr<THtEditorToolbar> FSelectionToolbar, FSpellToolbar;
  bool FMouseInContext = false;
  float ToolbarScale() const { return Doc() ? Doc()->DPI / 96 : 1; }
  void UpdateBlinking();
  std::vector<TObject*> FSubscribers;
  std::vector<TAutoreplace> AutoreplaceList;
  int32_t FStateChangeMessageId = 0;

  // Text style and inline formatting
 public:
  // The format toolbars show and typing uses, and the format at the caret before the last
  // change; both follow every caret placement that is not suspended.
  THtEditorTextStyle TextStyle, LastStyle;
  // Current is a text element (line breaks included).
  bool CurrentIsText() const;
  // Current as text; null without one; raises EInvalidCast for another kind of element.
  TTextElement* CurrentText() const;
  // The run that holds the caret; with UseLineEndFlag at the start of a wrapped line, the end
  // of the line before.
  THtLineBlock* CurrentRun(bool UseLineEndFlag);
  // Selects the word around the caret.
  void SelectWordAtCursor();

  // Input-method service
  // The text-input service through which an input method edits the caret's line: made on first
  // request, bound to GTK's input method on the surface while the surface exists. Each change it
  // reports reaches IMEStateUpdated, which a read-only editor ignores and which never runs
  // inside itself; turning the line's changes into document changes is the typing share's
  // (IMEUpdated, which does nothing until then).
 public:
  fmx::TTextService* GetTextService() override;
  void IMEStateUpdated() override;
  // Editor to service (the caret's line and caret) and service to editor (the line's changes
  // applied to the document), through the input-method adapter.
  virtual void UpdateIME();
  virtual void IMEUpdated();
  bool IMEProcessing() const { return FImeProcessing; }
  bool IMEInput() const { return FImeInput; }
  void StartIMEInput() override;
  void EndIMEInput() override;
  String GetSelection() override;
  // Empty without a document or a selection, else the whole of the service's line.
  rtl::TRect GetSelectionBounds() override;
  rtl::TSize GetSelectionPointSize() override { return rtl::TSize{3, 3}; }
  // The current element is a text with something in it.
  bool HasText() override;

 protected:
  void WidgetCreated() override;
  void WidgetDestroying() override;

 private:
  struct TTextServiceFree {
    void operator()(fmx::TTextService* S) const;
  };
  std::unique_ptr<fmx::TTextService, TTextServiceFree> FTextService;
  bool FImeInput = false;

  // Fragment insertion
 public:
  // Before and After go in at the caret, which ends between them: into the current text, or
  // (beside another element, or under tracking outside an "_added" span) as a text of their own
  // marked added.
  void InsertTextAtCaret(const String& Before, const String& After);
  // Copies of the fragment's sibling nodes First ... Last go in at the caret (a root without a
  // tag gives its children); the caret ends after them. Untracked they take the place of their
  // span; tracked the span stays as the "_added" mark (an "li" inside a list). Answers the first
  // inserted node.
  TElement* InsertInlineNodes(THtNode* First, THtNode* Last);
  // The whole fragment at the caret: its leading inline run into the current text, its blocks
  // before, after or between the halves of the caret's block (inside a cell or the body at the
  // point itself), blocks in a list made items. Answers the first inserted node.
  TElement* InsertFragment(THtmlAnalyzer& A);
  // Elements of Node's subtree that the schema does not allow where they land are replaced by
  // their children; one rebuild of each child list.
  void FilterBySchema(TElement* Node);
  // Unformatted "i", "b", "u", "s", "sub", "sup", "code" at the top of the fragment (the root's
  // own tag included) that Target already has around it are replaced by their children.
  void RemoveRedundantInline(THtmlAnalyzer& A, TElement* Target);
  // The fragment's first block may merge into the block that holds Target.
  bool CanMergeFirstBlock(THtmlAnalyzer& A, TElement* Target);

 private:
  TElement* PlaceInsertionSpan(TElement* At, bool Before);
  // The caret after the last character of the inserted nodes First ... Last (siblings).
  void CaretAfterInserted(TElement* First, TElement* Last);
  // Untracked: the span filtered and replaced by its children (answers the first, Last the
  // last); tracked: the span marked added (answers the span, Last too).
  TElement* FinishInsertionSpan(TElement* Span, TElement*& Last);
  // Lists, indentation and inline formatting
 public:
  // The list at the caret takes the tag ListStyle and, when ListStyleType is not empty, that
  // marker style; outside a list the current or every selected block becomes an item of a new
  // ListStyle list.
  void SetListStyle(const String& ListStyle, const String& ListStyleType);
  // The item at the caret, or the selected items of one list, become DefaultParaTag paragraphs
  // between what is left of their list.
  void UnListSelection();
  // Nests the current or selected items under the item before them; outside lists a paragraph
  // becomes a quote, another block is wrapped in one. A first item of a list ends the command.
  void IncreaseIdent();
  // Moves the current or selected items and quotes one level out, the last first.
  void DecreaseIdent();
  // Wraps the selected text in a Tag element with the attribute text AttrText (a cell selection
  // takes the tag's style instead). Records no undo snapshot: the callers do.
  virtual void TagSelection(const String& Tag, const String& AttrText);
  // Takes Tag (or a synonym) with AttrText away from the selected text; formatting made by CSS
  // is overridden by a span.
  virtual void UntagSelection(const String& Tag, const String& AttrText);
  // Gives the selected text, or a current element that is no line element, the declarations CSS.
  virtual void SetSelectionCSS(const String& CSS);
  // Removes the formatting elements and the font declarations of the selection.
  void ClearSelectionFormatting();
  // Changes the letter case of the selected text.
  void SetSelectionCase(TTextCaseAction CaseAction);
  // Selects the next run of visible text after FromElement whose format meets CSS.
  void SelectTextbyStyle(const String& CSS, TElement* FromElement);
  // Captures the format at the selection's start into FFormatPainter.
  void GetFormatFromSelection();

 private:
  enum TIndentResult : uint8_t { irChanged, irPassed, irFirstItem, irRefused };
  TIndentResult IndentBlock(TElement* Block, TElement*& LastItem);
  // While a command that changes many blocks runs, the structure routines mark the document
  // stale instead of laying it out; the command lays it out once at its end.
  struct TDeferredRelayout {
    explicit TDeferredRelayout(THtmlEditor* AEditor);
    ~TDeferredRelayout();
    THtmlEditor* Editor;
    bool Was;
  };
  bool FDeferRelayout = false;
  // AddHTMLAtCursor's insertion into a document with a caret, without its relayout.
  TElement* InsertHTMLFragment(const String& HTML);
  // After a change of structure: the document is laid out again, or marked stale while a
  // command defers its relayout.
  void StructureChanged();
  // The part of the document a list or indentation command changes: the children of Scope
  // strictly between Before and After (null: from the first child, to the last one). Taken
  // before the change from the children whose subtrees the command changes or beside which it
  // puts blocks (ChangedChildren); Scope is a plain block, After a block and Before given, so
  // that the blocks around the part keep their layout (no Scope: the whole document).
  struct TChangedChildren {
    TElement* Scope = nullptr;
    TElement* Before = nullptr;
    TElement* After = nullptr;
  };
  static TChangedChildren ChangedChildren(const std::vector<TElement*>& Children);
  // The end of such a command: the part laid out again and what follows moved, or the whole
  // document where the part cannot be (Fresh false: a restyle or layout was due before the
  // command). The caret is placed as Refresh places it, unless PlaceCaret is false.
  // Restore, when given, is the selection the command saved: it is restored after the layout,
  // and where the whole document is due the view is laid out first (LayOutViewFirst).
  void RelayoutChangedChildren(const TChangedChildren& Part, bool Fresh, bool PlaceCaret = true,
                               TDocSelection* Restore = nullptr);
  // The whole document styled and laid out again as Refresh does, but only as far as the view
  // shows where the rest cannot reach into it (THtDocument::LayOutFirstScreen); the rest waits
  // outside the tree until CompleteViewLayout. The selection is restored before the layout (it
  // is found by positions in the whole tree); a caret in the rest is placed at the completion.
  void LayOutViewFirst(TDocSelection* Restore);
  // At the start of a command that changes the tree and lays it out again itself: the waiting
  // rest goes back into the tree unlaid (the command's layout is a whole one); a command that
  // ends without a layout then lays the whole document out as it goes.
  struct TViewRestTakenBack {
    explicit TViewRestTakenBack(THtmlEditor* AEditor);
    ~TViewRestTakenBack();
    THtmlEditor* Editor;
    bool Taken = false;
    int64_t Generation = 0;
  };
  bool FViewRestWaits = false;  // LayOutViewFirst left the rest waiting
  bool FCaretWaits = false;     // the caret's element waits with it: its place is not known yet
  bool FImeWaits = false;       // the input method learns the caret's text when the rest is laid out
  bool FHoldViewRest = false;   // the editor's own reads while it lays out the view
  struct THoldViewRest {
    explicit THoldViewRest(THtmlEditor* E) : Editor(E), Was(E->FHoldViewRest) { E->FHoldViewRest = true; }
    ~THoldViewRest() { Editor->FHoldViewRest = Was; }
    THtmlEditor* Editor;
    bool Was;
  };

  // Typing corrections
 public:
  // Key was typed into Text (holding it at CaretPos); True when Text, CaretPos or the document
  // changed. LineStart: the text starts a line. Enter (U+000D) stands in no text: CaretPos is
  // then the caret's position, before which the key counts.
  virtual bool AutoCorrect(Char Key, String& Text, int32_t& CaretPos, bool LineStart);

  // Typing: text input, line breaks, character keys
 public:
  // A new text element before EBefore (when given) or after EAfter, reading its new parent's
  // style, holding S when S is not empty. No snapshot, no refresh; null without a place.
  TTextElement* AddTextElement(TElement* EBefore, TElement* EAfter, const String& S);
  // The element a new paragraph after the caret's block needs, inserted after that block (an
  // item after an item, "dd" after "dt" ...; an empty last item gives a paragraph after its
  // list). Null without a caret or where the schema refuses it. No snapshot.
  TElement* AddPara();
  // One typed character at the caret, in the typing style: the placeholder of an empty line
  // replaced, a space before "!", "," or "." taken away, a link left at its end, a character
  // outside the basic plane typed as two keys kept whole. Exceptions come back prefixed
  // "AddChar: ".
  void AddChar(Char Key);
  // Str at the caret (Tab's spaces, a predicted word's rest); one typing snapshot, merging with
  // typing in the same text.
  void AddString(const String& Str);
  // The Enter key: a line break after AddAfter, or at the caret (Soft: Shift+Enter); a hard
  // break at the end of a block starts the next paragraph, a list item is split, pre text takes
  // a line end and the line's indentation. Answers the line break (or the new paragraph's text)
  // when one was used.
  TElement* AddLineBreak(TElement* AddAfter, bool AddHistory, bool Soft);
  // Adds or overwrites (by template) an entry of the autoreplace list; an empty template is
  // not taken.
  void RegisterAutoreplace(const String& ATemplate, const String& AValue, const String& ABlock,
                           const String& AAttributes);
  // A character typed as a high and a low surrogate; True when the handler took it.
  std::function<bool(THtmlEditor* Sender, Char cHigh, Char cLow)> OnSurrogatePair;
  // The typed-character handler: Backspace, Tab, Enter, Escape, 127 and printable characters.
  virtual void KeyChar(char16_t Ch);
  // Without Shift the anchor goes; with Shift and no anchor the caret becomes the anchor.
  void TrackShiftAnchor(fmx::TShiftState Shift);
  // The position just after the last full stop before Pos (1-based) when only blanks lie
  // between, or when none precedes and only blanks do; -1 otherwise.
  static int32_t SentenceStart(const String& Text, int32_t Pos);
  // The word prediction: a process-wide service (none is installed by the system) answering a
  // proposed word for the line's context and the word typed so far.
  using TWordPredictionService = std::function<String(const String& Context, const String& Word)>;
  static TWordPredictionService& WordPredictionService();
  void UpdateWordPrediction();
  const String& PredictedWord() const { return FPredictedWord; }
  const String& PredictedTail() const { return FPredictedTail; }
  // The adapter's UpdateIME, unless a composition is being applied.
  void UpdateIMEIfActive();
  THtIMEAdapter& IMEAdapter();
  // The control's position in its parent plus the caret point, below the text line.
  rtl::TPointF GetTargetClausePointF();

 private:
  // AddChar without its exception guard.
  void TypeChar(Char Key);
  // The element whose block Enter splits or breaks (the nearest block-like ancestor).
  TElement* NearestBlock(TElement* E);
  friend class THtIMEAdapter;
  Char FLastSurrogate = 0;
  String FPredictedTail;
  std::unique_ptr<THtIMEAdapter> FIMEAdapter;

  // Change report, contents, search, spelling
 public:
  // A spelling service a host may install for every editor of the process: it checks words,
  // offers a replacement for a typed word and suggestions for a misspelled one. None is
  // installed by this system; the slot is empty unless a host fills it.
  class TSpellService {
   public:
    virtual ~TSpellService() = default;
    virtual bool CheckWord(const String& Word) = 0;
    virtual bool CorrectWord(const String& Word, String& Replacement) = 0;
    virtual std::vector<String> Suggestions(const String& Word) = 0;
  };
  static TSpellService* SpellService;
  // The word check and the word replacement of the host; they come before the service.
  std::function<bool(THtmlEditor* Sender, const String& Word)> OnSpellCheck;
  std::function<bool(THtmlEditor* Sender, TElement* Element, const String& Word, String& Replacement)>
      OnWordCorrection;
  // True when Word is accepted: words shorter than two characters always; else OnSpellCheck,
  // else the spelling service, else True. The document's spell checking asks it.
  virtual bool CheckWord(const String& Word);
  // True when Replacement should replace the typed Word: OnWordCorrection, else the spelling
  // service, else False.
  virtual bool CorrectWord(TElement* Element, const String& Word, String& Replacement);
  // The tracked changes as HTML: a link per "_added" or "_deleted" element in document order
  // carrying its position, its title and the start of its text, all escaped (a title of the
  // editor's own form keeps its author in bold).
  String ChangesReport();
  // Accepts every tracked change: insertions lose their mark and title, deletions go with their
  // content. One undo step covers it.
  void ApplyAllChanges();
  // The document's table of contents and search result (all words required); empty without a
  // document.
  String CreateTableofContents();
  String CreateSearchResult(const String& S);
  // Installs the schema made from the schema text in place of the previous one.
  void SetEditSchema(const String& XSDSchema);
  // Hides the selection and spelling toolbars (the context toolbar stays).
  void HideAllToolbars();
  // With spell checking and a spelling service: the spelling toolbar below a misspelled word at
  // the caret; otherwise the toolbars go.
  void ShowSpellcheckerSuggestions();
  // Moves the caret to the next misspelled word after it, selects it, scrolls it into the
  // middle of the view and offers suggestions; the caret stays when there is none.
  void ShowNextMisspelledWord();
  // At most this many characters of a change's text stand in the report.
  static constexpr size_t ChangeReportTextLength = 200;
  bool ShowSpellCheckerAfterScroll() const { return FShowSpellCheckerAfterScroll; }
  // Fired with the link that a typed web address became.
  std::function<void(THtmlEditor* Sender, TElement* Link)> OnURLDetected;
  // A smooth scroll that ShowNextMisspelledWord started shows the suggestions when it ends.
  void EndSmoothScroll() override;

 private:
  bool FShowSpellCheckerAfterScroll = false;
  // The autoreplace entries by trigger character, in list order; entries are only added or
  // overwritten in place, so the index grows with the list.
  std::unordered_map<Char, std::vector<uint32_t>> FAutoreplaceIndex;
  size_t FAutoreplaceIndexed = 0;
  const std::vector<uint32_t>* AutoreplaceEntriesFor(Char Key);
  // The steps of AutoCorrect that change the document.
  bool DetectTypedURL(String& Text, int32_t& CaretPos);
  void ApplyAutoreplaceBlock(const String& Tag, const String& Attributes);
  // A snapshot of the current element's parent with the caret counted one further (past the
  // typed character).
  void SnapshotBeforeCorrection(THtEditorOperation Operation);

  // Deleting and paragraph formats
 public:
  // Deletes the selection; an emptied line keeps a placeholder, table structure stays.
  void DeleteSelection(bool DeleteEmptyElements, bool AddtoHistory, bool DoRefresh);
  // Deletes the character at position Char of E (the Delete key); at the end of a block the
  // next block joins it, never across a cell or into a table.
  void DeleteChar(TElement* E, int32_t Char);
  // Backspace.
  void DeletePreviousChar();
  void DeletePreviousWord();
  // Removes E (its inline parent instead when E is its only child) with the caret kept valid.
  void DeleteElement(TElement* E, bool AddHistory, bool CaretForward);
  // Splits the caret's block at the caret; answers the new second block, or null.
  TElement* SplitBlockAtCursor(bool AddHistory);
  // Splits every ancestor of T up to the body (or a cell, row or table) at CharPos and puts an
  // empty paragraph between the halves, the caret in it.
  void SplitBlocktoRoot(TTextElement* T, int32_t CharPos);
  // Puts Element at character CharPos of InsertTo; False when the schema refuses it there or
  // InsertTo lies inside Element.
  bool InsertElementTo(TElement* Element, TElement* InsertTo, int32_t CharPos, bool& MoveCaret);
  // Each value is taken only when it is a value of its one property; else nothing changes.
  virtual void SetAlignment(const String& Align);
  virtual void SetVerticalAlignment(const String& VAlign);
  // 1 to 6 make a heading, 0 the default paragraph; other levels change nothing.
  void SetHeaderLevel(int32_t Level);
  void SetLineHeight(const String& LineHeight);
  void RemoveTrailingEmptyPara();
  // "Property: value;" for a value of that one property (keywords, numbers, lengths,
  // percentages as the property takes them), else empty.
  static String FormatDeclaration(const String& Property, const String& Value);

 private:
  // The tree operation, for the members that name it unqualified.
  void DeleteElement(TElement* E);
  void DissolveWrappersAbove(TElement* E);
  void CaretOutOfStale();
  void RemoveSiblingRuns(const std::vector<TElement*>& Doomed);
  void AddBlockCSS(TElement* Block, const String& Declaration, bool DropAlign);
  void KeepAlignment(TElement* NewBlock, const THtEditorTextStyle& Saved, bool KeepsAlign);

  // Inserting and table editing
 public:
  // The fragment at the caret (a selection deleted first): plain text into the caret's text,
  // blocks merged into or put beside the caret's block, inline nodes at the caret; an empty
  // document takes it whole (marked added under tracking). Answers the first inserted element
  // (the body for an empty document), null when nothing went in. Raises "Document is not
  // created" without a document.
  TElement* AddHTMLAtCursor(const String& HTML);
  // The clipboard at the caret: a metafile as SVG, a picture, RTF through the registered
  // converter, HTML cleaned of what another program's fragment may carry, else the text.
  virtual void PastefromClipboard();
  void PasteTextfromClipboard();
  void PasteImageFromClipboard();
  // A picture from bytes ("data:" URI; without a format, of the media type the bytes show) or
  // from Url, inserted at the caret with one snapshot.
  TImageElement* AddImageAtCursor(const TBytes& ImageData, const String& Url, const String& AFormat,
                                  const String& AStyle);
  TImageElement* AddImageAtCursor(const String& Url, int32_t AWidth, int32_t AHeight, const String& Align);
  // An "hr" at the caret; null when the schema refuses it.
  TElement* AddHR();
  // A table of Cols x Rows cells (and HeaderRows rows of "th" in a "thead") at the caret, on a
  // line of its own. More than MaxInsertedTableCols columns or MaxInsertedTableRows rows in all
  // are refused (null).
  TElement* AddTable(int32_t Cols, int32_t Rows, const String& Attributes, const String& CellContent,
                     int32_t HeaderRows = 0);
  static constexpr int32_t MaxInsertedTableCols = 2047;
  static constexpr int32_t MaxInsertedTableRows = 10000;
  // A "float:footnote" span holding the escaped text, at the caret or the selection's end.
  TElement* InsertFootnote(const String& Footnote);
  // The selected rectangle of cells becomes one cell; anything but a clean rectangle leaves
  // the table as it was.
  void MergeSelectedCells();
  // The one selected spanning cell (the caret's cell without a cell selection) gives back plain
  // cells.
  void UnMergeSelectedCell();
  // Deletes the row (marks it deleted under tracking), the caret moved out of it first.
  void DeleteTableRow(TTableElement* Table, int32_t Row);

  // Input, rest
 public:
  // Hides the toolbars and closes an open equation editor, writing its formula back into the
  // "math" element it edits (one undo step) where the editor may change.
  void FinalizeEditing();
  // Opens the equation editor on Element (a "math" element of the document): a child panel
  // across the control, 160 units high, by the element's bottom edge and within the view.
  void ShowMathEditor(TElement* Element);
  THtMathEditor* MathEditor() const { return FMathEditor.get(); }
  TElement* EditedMathElement() const { return MathElement; }
  // Pinch, pan and long tap are remembered until the release: a release after one is no tap.
  void CMGesture(const fmx::TGestureEventInfo& EventInfo) override;
  // The point P of control C in the coordinates of the form that holds it.
  static rtl::TPointF ControlToFormPoint(fmx::TControl* C, const rtl::TPointF& P);

 private:
  std::unique_ptr<THtMathEditor> FMathEditor;
  // The press only took the focus for a format waiting at the caret: its release is no click.
  bool FFocusOnlyPress = false;
  int32_t FGestureSincePress = 0;
  rtl::TPointF FPressPoint{-1e9f, -1e9f};
};

}  // namespace qv
