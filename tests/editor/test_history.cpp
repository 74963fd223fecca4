// Undo and redo over HTML snapshots: what a snapshot records, the bounds of the stacks, typing
// merged into one snapshot, the change report, refreshing and saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor_test_support.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class HistoryTest : public EditorTest {
 protected:
  // Changes the text of element Id the way an edit does: report, then change, then refresh.
  void Edit(const String& Id, const String& NewText) {
    TElement* e = ById(Id);
    ASSERT_NE(e, nullptr);
    E->DocChanged(e, eopOther, true);
    e->SetInnerHTML(NewText);
    E->Refresh(false);
  }
  String InnerOf(const String& Id) {
    TElement* e = ById(Id);
    return e ? e->InnerHTML() : u"<missing>";
  }
};

}  // namespace

TEST_F(HistoryTest, UndoRestoresTheElementAndRedoBringsTheChangeBack) {
  Load("<p id=a>one</p><p id=b>two</p>");
  const String before = Html();
  Edit(u"b", u"changed");
  EXPECT_EQ(InnerOf(u"b"), u"changed");
  ASSERT_TRUE(E->CanUndo());
  EXPECT_FALSE(E->CanRedo());
  E->Undo();
  EXPECT_EQ(Html(), before);
  EXPECT_TRUE(E->CanRedo());
  EXPECT_FALSE(E->CanUndo());
  E->Redo();
  EXPECT_EQ(InnerOf(u"b"), u"changed");
  EXPECT_TRUE(E->CanUndo());
  // A new edit empties the redo stack.
  E->Undo();
  Edit(u"a", u"other");
  EXPECT_FALSE(E->CanRedo());
}

TEST_F(HistoryTest, ManyChangesUndoToTheStartByteForByte) {
  std::string html;
  for (int i = 0; i < 10; i++) html += "<p id=p" + std::to_string(i) + ">para " + std::to_string(i) + "</p>";
  Load(html);
  const String start = Html();
  for (int i = 0; i < 10; i++) Edit(u"p" + rtl::IntToStr(i), u"new <b>" + rtl::IntToStr(i) + u"</b>");
  const String changed = Html();
  for (int i = 0; i < 10; i++) E->Undo();
  EXPECT_EQ(Html(), start);
  for (int i = 0; i < 10; i++) E->Redo();
  EXPECT_EQ(Html(), changed);
}

TEST_F(HistoryTest, ThirtyOneChangesKeepThirty) {
  Load("<p id=a>0</p>");
  for (int i = 1; i <= 31; i++) Edit(u"a", rtl::IntToStr(i));
  EXPECT_EQ(E->History->Count(), MaxHistoryDepth);
  while (E->CanUndo()) E->Undo();
  // The first change can no longer be undone.
  EXPECT_EQ(InnerOf(u"a"), u"1");
}

TEST_F(HistoryTest, SnapshotTextIsBoundedPerStack) {
  // Snapshots of a 1 MB document under a 5 MB budget: the oldest go first, the newest stays
  // even when it alone is over the budget.
  const std::string big(1 << 20, 'x');
  Load("<p id=a>" + big + "</p>");
  E->History->MaxBytes = size_t(5) << 20;
  for (int i = 0; i < 5; i++) E->History->Push(nullptr, eopOther);
  EXPECT_EQ(E->History->Count(), 2);
  EXPECT_GT(E->History->TextBytes(), size_t(4) << 20);
  EXPECT_LE(E->History->TextBytes(), E->History->MaxBytes);
  E->History->MaxBytes = 1024;
  E->History->Push(nullptr, eopOther);
  EXPECT_EQ(E->History->Count(), 1);
  E->History->Clear();
  EXPECT_EQ(E->History->TextBytes(), 0u);
}

TEST_F(HistoryTest, DeleteLastState) {
  Load("<p id=a>x</p>");
  try {
    E->History->DeleteLastState();
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_STREQ(e.what(), "Pop from empty editor state stack");
  }
  E->DisableHistory = true;
  EXPECT_NO_THROW(E->History->DeleteLastState());
  E->DocChanged(ById(u"a"), eopOther, true);
  EXPECT_EQ(E->History->Count(), 0);
  E->DisableHistory = false;
  E->DocChanged(ById(u"a"), eopOther, true);
  E->DocChanged(ById(u"a"), eopOther, true);
  E->History->DeleteLastState();
  EXPECT_EQ(E->History->Count(), 1);
  EXPECT_THROW(E->RedoHistory->Pop(false), EHtmlEditorException);
}

TEST_F(HistoryTest, WhatASnapshotRecords) {
  Load("<p id=a>one</p><table id=t><tr id=r><td>cell</td></tr></table>");
  // No current element.
  THtEditorState none(E.get(), ById(u"a"));
  EXPECT_EQ(none.CaretPosition, -1);
  EXPECT_EQ(none.CurrentTagIndex, 0);
  EXPECT_EQ(none.TagIndex, 1);
  EXPECT_EQ(none.ElementCode, ById(u"a")->OuterHTML());
  // The document: its inner HTML, TagIndex -1.
  THtEditorState whole(E.get(), E->Doc());
  EXPECT_EQ(whole.TagIndex, -1);
  EXPECT_EQ(whole.ElementCode, E->Doc()->InnerHTML());
  // A row records its table.
  E->DocChanged(ById(u"r"), eopOther, true);
  ASSERT_EQ(E->History->Count(), 1);
  EXPECT_EQ(E->History->Last()->ElementCode, ById(u"t")->OuterHTML());
  // With a caret in "one" at its second character.
  ASSERT_TRUE(E->CarettoElement(Text(u"one"), 2, true, false));
  THtEditorState caret(E.get(), ById(u"a"));
  EXPECT_EQ(caret.CaretPosition, E->AbsoluteCaretPosition());
  EXPECT_GE(caret.CaretPosition, 0);
  EXPECT_FALSE(caret.CaretAtStart);
}

// A caret at the end of the selection, in texts whose spaces collapse and after a picture: the
// snapshot records the places the caret and the selection report themselves.
TEST_F(HistoryTest, ASnapshotRecordsTheCaretAndSelectionPlaces) {
  Load("<p id=a>one   two  three</p><p id=b>  four    five </p><p id=c>six<img width=5 height=5>seven</p>");
  struct TCase {
    const char16_t* From;
    int32_t FromPos;
    const char16_t* To;  // the caret's text, where the selection ends
    int32_t ToPos;
  };
  for (const TCase& c : {TCase{u"one", 2, u"one", 9}, TCase{u"one", 1, u"four", 3}, TCase{u"one", 4, u"four", 11},
                         TCase{u"two", 1, u"seven", 3}, TCase{u"four", 1, u"four", 15}}) {
    TDocSelection* sel = E->Selection();
    sel->SetStartElement(Text(c.From));
    sel->StartPos = c.FromPos;
    sel->SetEndElement(Text(c.To));
    sel->EndPos = c.ToPos;
    E->SetCurrent(Text(c.To));
    E->Caret.CurrentChar = c.ToPos;
    const THtEditorState s(E.get(), E->Doc());
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.To) + " " + std::to_string(c.ToPos));
    EXPECT_EQ(s.CaretPosition, E->AbsoluteCaretPosition());
    EXPECT_EQ(s.SelectionStart, sel->AbsoluteStart());
    EXPECT_EQ(s.SelectionEnd, sel->AbsoluteEnd());
    EXPECT_GT(s.SelectionEnd, s.SelectionStart);
  }
}

TEST_F(HistoryTest, ATableRowChangeUndoesTheWholeTable) {
  Load("<table id=t><tr id=r1><td id=c1>a</td></tr><tr id=r2><td id=c2>b</td></tr></table>");
  const String before = Html();
  E->DocChanged(ById(u"r2"), eopOther, true);
  ById(u"c1")->SetInnerHTML(u"first changed");
  ById(u"c2")->SetInnerHTML(u"second changed");
  E->Refresh(false);
  E->Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(HistoryTest, TypingInOneTextMergesAndAFreedTextNeverMerges) {
  Load("<p id=a>abc</p><p id=b>def</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"abc"), 2, true, false));
  for (int i = 0; i < 10; i++) E->DocChanged(ById(u"a"), eopTyping, true);
  EXPECT_EQ(E->History->Count(), 1);
  ASSERT_NE(E->History->Last()->TextElement, nullptr);
  // The typed-in text goes: the snapshot forgets it, and typing in whatever text comes next
  // starts a snapshot of its own.
  TElement* a = ById(u"a");
  a->SetInnerHTML(u"xyz");
  EXPECT_EQ(E->History->Last()->TextElement, nullptr);
  E->Refresh(false);
  ASSERT_TRUE(E->CarettoElement(Text(u"xyz"), 2, true, false));
  E->DocChanged(ById(u"a"), eopTyping, true);
  EXPECT_EQ(E->History->Count(), 2);
}

TEST_F(HistoryTest, NewHtmlEmptiesBothStacks) {
  Load("<p id=a>one</p>");
  Edit(u"a", u"two");
  E->Undo();
  Edit(u"a", u"three");
  E->Undo();
  ASSERT_TRUE(E->CanUndo() || E->CanRedo());
  E->HTML().SetText(u"<p id=a>new document</p>");
  EXPECT_EQ(E->History->Count(), 0);
  EXPECT_EQ(E->RedoHistory->Count(), 0);
}

TEST_F(HistoryTest, ChangeReportWithoutElementOnlyMarksModified) {
  Load("<p id=a>one</p>");
  Edit(u"a", u"two");
  E->Undo();
  E->SetModified(false);
  const int32_t undo = E->History->Count(), redo = E->RedoHistory->Count();
  E->DocChanged(nullptr, eopOther, false);
  EXPECT_TRUE(E->Modified());
  EXPECT_EQ(E->History->Count(), undo);
  EXPECT_EQ(E->RedoHistory->Count(), redo);
}

TEST_F(HistoryTest, ReadOnlyUndoesForAProgramButRedoesNothing) {
  Load("<p id=a>one</p>");
  Edit(u"a", u"two");
  E->SetReadOnly(true);
  EXPECT_TRUE(E->CanUndo());
  E->Undo();
  EXPECT_EQ(InnerOf(u"a"), u"one");
  EXPECT_EQ(E->RedoHistory->Count(), 1);
  EXPECT_FALSE(E->CanRedo());
  E->Redo();
  EXPECT_EQ(InnerOf(u"a"), u"one");
}

TEST_F(HistoryTest, SavingWritesAndWithoutADocumentRaises) {
  int32_t saves = 0;
  E->AfterSave = [&](THtmlEditor*) { ++saves; };
  E->SetModified(true);
  const String name = rtl::UTF8ToUTF16(testing::TempDir() + "qv_editor_save.html");
  try {
    E->SavetoFile(name);
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_STREQ(e.what(), "Document is not created");
  }
  EXPECT_TRUE(E->Modified());
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(E->CurrentFile().empty());
  Load("<p>saved text</p>");
  E->SetModified(true);
  E->SavetoFile(name);
  EXPECT_FALSE(E->Modified());
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(E->CurrentFile(), name);
  const TBytes written = rtl::ReadAllBytes(name);
  EXPECT_NE(std::string(written.begin(), written.end()).find("saved text"), std::string::npos);
  std::remove(rtl::UTF16ToUTF8(name).c_str());
}

TEST_F(HistoryTest, ADocumentSnapshotRestoresTheWholeDocument) {
  Load("<p id=a>one</p><div id=b>two</div>");
  const String before = Html();
  E->History->Push(nullptr, eopOther);
  ASSERT_EQ(E->History->Last()->TagIndex, -1);
  TElement* b = ById(u"b");
  b->GetParent()->DeleteChild(b);
  ById(u"a")->SetInnerHTML(u"gone");
  E->Refresh(false);
  E->Undo();
  EXPECT_EQ(Html(), before);
  ASSERT_NE(Text(u"two"), nullptr);
  E->Redo();
  EXPECT_EQ(ById(u"b"), nullptr);
}

TEST_F(HistoryTest, AWholeDocumentSnapshotKeepsTheWhiteSpaceTheBodyBeginsWith) {
  // The page's first paragraph removed leaves the body beginning with white space, which a
  // page read afresh would drop.
  for (const char* html : {"<p id=x>one</p> two<h1>H</h1>", "<p id=x>one</p>\n", "<p id=x>one</p>\n<h1>H</h1>"}) {
    Load(html);
    E->DeleteElement(ById(u"x"), false, true);
    E->Refresh(false);
    const String before = Html();
    E->DocChanged(E->Doc(), eopOther, true);
    E->Doc()->BodyElement->SetInnerHTML(u"<p>new</p>");
    E->Refresh(false);
    E->Undo();
    EXPECT_EQ(Html(), before) << html;
  }
}
