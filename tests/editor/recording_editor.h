// An editor whose formatting commands on the selection record what they were asked (with the
// text selected at the time) instead of formatting, for the tests of the text-style setters.
#pragma once

#include <memory>
#include <vector>

#include "editor_test_support.h"

namespace qv::test {

class TRecordingEditor : public THtmlEditor {
 public:
  struct TCall {
    String Name, Tag, Attr, Selected;
  };
  std::vector<TCall> Calls;
  void TagSelection(const String& Tag, const String& Attr) override { Calls.push_back({u"tag", Tag, Attr, Sel()}); }
  void UntagSelection(const String& Tag, const String& Attr) override {
    Calls.push_back({u"untag", Tag, Attr, Sel()});
  }
  void SetSelectionCSS(const String& CSS) override { Calls.push_back({u"css", CSS, String(), Sel()}); }
  String Sel() const { return Selection() ? Selection()->Text() : String(); }
};

// EditorTest over a recording editor.
class RecordingEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    E = std::make_unique<TRecordingEditor>();
    E->SetParent(&Host);
    E->SetBounds(0, 0, 800, 600);
  }
  TRecordingEditor& R() { return static_cast<TRecordingEditor&>(*E); }
};

}  // namespace qv::test
