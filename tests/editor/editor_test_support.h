// A headless editor for tests: a document loaded into an 800 x 600 client, laid out, with
// helpers that find text elements and say where a character is.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/canvas_fmx.h"
#include "canvas/windows/clipboard.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

namespace qv::test {

class EditorTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterElementKinds();
    // Text is measured as the window measures it.
    UseScreenCanvasClass();
    E = std::make_unique<THtmlEditor>();
    E->SetParent(&Host);
    E->SetBounds(0, 0, 800, 600);
  }
  void TearDown() override { E.reset(); }
  void Load(const std::string& Html, bool ReadOnly = false) {
    E->SetReadOnly(ReadOnly);
    E->HTML().SetText(rtl::UTF8ToUTF16(Html));
    E->Resize();
    ASSERT_NE(E->Doc(), nullptr);
  }
  // The first text element whose text contains Part.
  TTextElement* Text(const String& Part) {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (e->IsText() && static_cast<TTextElement*>(e)->Text.find(Part) != String::npos)
        return static_cast<TTextElement*>(e);
    return nullptr;
  }
  TElement* ById(const String& Id) { return E->Doc()->GetElementbyId(Id); }
  // The view-port point of character Pos of T (its left edge, middle of the line).
  rtl::TPointF PointOf(TTextElement* T, int32_t Pos) {
    const rtl::TPointF p = T->CharPoint(Pos, false);
    const float s = E->DocScale();
    const float h = T->Font ? T->Font->Size() : 16;
    return rtl::TPointF((p.X + E->DocOffsetX()) * s + 1, (p.Y + E->DocOffsetY() + h / 2) * s);
  }
  String Html() { return E->Doc()->OuterHTML(); }
  // The body's markup after a refresh, without line ends.
  String BodyHTML() {
    E->Refresh(false);
    String r;
    for (char16_t c : E->Doc()->BodyElement->InnerHTML())
      if (c != u'\r' && c != u'\n') r += c;
    return r;
  }
  // The caret before character Pos of the first text holding Part.
  void CaretIn(const String& Part, int32_t Pos) {
    TTextElement* t = Text(Part);
    ASSERT_NE(t, nullptr) << rtl::UTF16ToUTF8(Part);
    ASSERT_TRUE(E->CarettoElement(t, Pos, true, false));
  }
  // A selection from character FromPos of the first text holding From to ToPos of the first
  // holding To, the caret in the latter.
  void SelectTexts(const String& From, int32_t FromPos, const String& To, int32_t ToPos) {
    TDocSelection* sel = E->Selection();
    sel->SetStartElement(Text(From));
    sel->StartPos = FromPos;
    sel->SetEndElement(Text(To));
    sel->EndPos = ToPos;
    E->SetCurrent(Text(To));
  }
  // The caret at Pos of the first text holding In.
  void CaretAt(const String& In, int32_t Pos) {
    TTextElement* t = Text(In);
    ASSERT_NE(t, nullptr) << rtl::UTF16ToUTF8(In);
    E->SetCurrent(t);
    E->Caret.CurrentChar = Pos;
  }

  fmx::TControl Host;
  std::unique_ptr<THtmlEditor> E;
};

// The same on the in-memory clipboard, empty at the start of each test.
class ClipboardEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    THtClipboard::UseMemoryStore(true);
  }
  void TearDown() override {
    THtClipboard::UseMemoryStore(false);
    EditorTest::TearDown();
  }
  // The bytes held under a format name, "<none>" when it is not held.
  static std::string Format(const char* Name) {
    for (const auto& f : THtClipboard::MemoryFormats())
      if (f.first == Name) return std::string(f.second.begin(), f.second.end());
    return "<none>";
  }
};

}  // namespace qv::test
