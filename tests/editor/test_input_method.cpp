// The editor's text-input service: one service per editor, its changes reaching the editor's
// update once each, never inside an update and never in a read-only editor.
#include <gtest/gtest.h>

#include <memory>

#include "canvas/canvas_fmx.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "fmx/windows/text_service.h"
#include "rtl/strings.h"

namespace qv::test {
namespace {

class TCountingEditor : public THtmlEditor {
 public:
  void IMEUpdated() override {
    ++Updates;
    Processing = Processing && IMEProcessing();
    // The editor writes the line back; the input method answers with another change.
    if (fmx::TTextService* s = GetTextService()) {
      s->SetText(s->Text());
      if (Updates == 1) s->Commit(u"!");
    }
  }
  int Updates = 0;
  bool Processing = true;
};

class InputMethod : public testing::Test {
 protected:
  void SetUp() override {
    RegisterElementKinds();
    UseScreenCanvasClass();
    E = std::make_unique<TCountingEditor>();
    E->SetParent(&Host);
    E->SetBounds(0, 0, 800, 600);
    E->HTML().SetText(u"<p>one two</p>");
    E->Resize();
  }
  fmx::TControl Host;
  std::unique_ptr<TCountingEditor> E;
};

TEST_F(InputMethod, TheServiceReportsEachChangeOnceAndNeverInsideAnUpdate) {
  fmx::TTextService* s = E->GetTextService();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(E->GetTextService(), s);
  // Headless there is no input method of the desktop to bind.
  EXPECT_FALSE(s->Attached());
  const String before = E->Doc()->OuterHTML();
  s->Commit(u"x");
  EXPECT_EQ(E->Updates, 1);
  EXPECT_TRUE(E->Processing);
  EXPECT_FALSE(E->IMEProcessing());
  EXPECT_EQ(s->Text(), u"x!");
  s->PreeditChanged(u"k", 1);
  EXPECT_EQ(E->Updates, 2);
  // Applying the line to the document is the typing share's: nothing changes yet.
  EXPECT_EQ(E->Doc()->OuterHTML(), before);
}

TEST_F(InputMethod, AReadOnlyEditorTakesNoUpdate) {
  E->SetReadOnly(true);
  fmx::TTextService* s = E->GetTextService();
  s->Commit(u"x");
  s->DeleteSurrounding(-1, 1);
  EXPECT_EQ(E->Updates, 0);
  E->SetReadOnly(false);
  s->Commit(u"y");
  EXPECT_EQ(E->Updates, 1);
}

TEST_F(InputMethod, TheAnswersAboutTheSelection) {
  EXPECT_EQ(E->GetSelectionPointSize(), (rtl::TSize{3, 3}));
  E->CaretStart();
  EXPECT_TRUE(E->HasText());
  EXPECT_EQ(E->GetSelection(), u"");
  EXPECT_EQ(E->GetSelectionBounds(), rtl::TRect());
  E->GetTextService()->SetText(u"one two");
  E->SelectAll();
  // The document's selected text, as copying takes it (the paragraph ends in a space).
  EXPECT_EQ(E->GetSelection(), u"one two ");
  EXPECT_EQ(E->GetSelectionBounds(), rtl::TRect(0, 0, 7, 0));
  E->StartIMEInput();
  EXPECT_TRUE(E->IMEInput());
  E->EndIMEInput();
  EXPECT_FALSE(E->IMEInput());
  // The current element a paragraph without text: nothing to offer.
  E->HTML().SetText(u"<p></p>");
  E->Resize();
  EXPECT_FALSE(E->HasText());
  EXPECT_EQ(E->GetSelectionBounds(), rtl::TRect());
}

}  // namespace
}  // namespace qv::test
