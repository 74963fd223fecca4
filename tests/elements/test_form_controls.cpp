// Form controls, fieldsets, labels, comments and frames without a window: types and values,
// radio exclusion, validity, controls made only on screen documents (within the budget, placed
// over their boxes, hidden out of view), nothing on paged output, the legend's notch, and labels
// that forward presses without ever forwarding to themselves.
#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>

#include "canvas/canvas_fmx.h"
#include "elements/element_kinds.h"
#include "elements/fieldset_label_frame.h"
#include "elements/form_controls.h"
#include "elements/windows/panel.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/strings.h"
#include "../layout/pointer_test_support.h"

using namespace qv;

// Checks form controls, fieldsets, labels and framesets in two settings. TPagedDoc parses and lays
// out a document on its own, and its inputs answer from attributes and direct PointerPress calls.
// TScreen puts the document in a panel and paints it into a bitmap; there, painting creates the
// native controls, places them and hides them. Tests that scroll, zoom or load new text therefore
// paint again before they read a control. From then on values travel both ways between control and
// element, and control events reach scripts and the panel's host.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The first element with the id decides: if it is of another class than T the result is null and
// the search does not go on. Callers mostly assert before they use the pointer.
template <class T>
T* Find(THtDocument* D, const char16_t* Id) {
  for (THtNode* n = D; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<T*>(n);
  return nullptr;
}

// A document laid out without a panel (as printing and qvtool see it).
struct TPagedDoc {
  THtDocument Doc;
  explicit TPagedDoc(const String& Html) {
    // The kinds are registered before parsing, because the casts in Find need the tags to be
    // created as their own element classes.
    RegisterElementKinds();
    Doc.Parse(Html);
    Doc.CalcSize(600, 400);
  }
};

// A document in a panel that is painted into a bitmap (a screen document without a window).
struct TScreen {
  // Declared before Panel, so it is destroyed after it and the panel never outlives its parent.
  fmx::TControl Host;
  THtPanel Panel;
  std::unique_ptr<fmx::TBitmap> B;
  explicit TScreen(const String& Html, float W = 600, float H = 300) {
    RegisterElementKinds();
    Panel.SetParent(&Host);
    Panel.SetBounds(0, 0, W, H);
    Panel.HTML().SetText(Html);
    // The text is laid out for the panel's size before the first paint, so controls in view exist
    // as soon as the constructor returns.
    Panel.Resize();
    Paint();
  }
  void Paint() {
    // Each paint starts on a fresh bitmap and keeps it in B, where a test can read the pixels
    // afterwards.
    B = std::make_unique<fmx::TBitmap>(int32_t(Panel.Width()), int32_t(Panel.Height()));
    fmx::TCanvas C(B->Surface());
    C.BeginScene();
    Panel.PaintView(C, rtl::TRectF(0, 0, Panel.Width(), Panel.Height()));
    C.EndScene();
  }
  THtDocument* Doc() { return Panel.Doc(); }
};

TEST(FormControls, InputTypes) {
  TPagedDoc d(
      u"<input id=a><input id=b type=CheckBox><input id=c type=radio><input id=d type=submit>"
      u"<input id=e type=reset value=''><input id=f type=color><input id=g type=email>"
      u"<input id=h checked><input id=i type=radio checked><input id=j type=submit value=Go>");
  // Types without a class of their own are folded into the four kinds: "email" is a text field and
  // "color" a button. "h" has no type but is "checked", which makes it a check box. "d" has no
  // value and gets the caption "Submit".
  struct {
    const char16_t* Id;
    TInputType Type;
    const char16_t* Caption;
  } cases[] = {{u"a", itText, u""},       {u"b", itCheck, u""},      {u"c", itRadio, u""},
               {u"d", itButton, u"Submit"}, {u"e", itButton, u"Reset"}, {u"f", itButton, u""},
               {u"g", itText, u""},       {u"h", itCheck, u""},      {u"i", itRadio, u""},
               {u"j", itButton, u"Go"}};
  for (const auto& c : cases) {
    auto* in = Find<TInputElement>(&d.Doc, c.Id);
    ASSERT_NE(in, nullptr) << rtl::UTF16ToUTF8(c.Id);
    EXPECT_EQ(in->InputType, c.Type) << rtl::UTF16ToUTF8(c.Id);
    EXPECT_EQ(in->Caption(), c.Caption) << rtl::UTF16ToUTF8(c.Id);
  }
  EXPECT_TRUE(Find<TInputElement>(&d.Doc, u"h")->Checked());
  EXPECT_EQ(Find<TInputElement>(&d.Doc, u"h")->GetValue(), u"true");
}

TEST(FormControls, RadioExclusionByName) {
  TPagedDoc d(u"<input type=radio id=a name='x\"y' checked><input type=radio id=b name='x\"y'>"
              u"<input type=radio id=c name=z checked>");
  auto* a = Find<TInputElement>(&d.Doc, u"a");
  auto* b = Find<TInputElement>(&d.Doc, u"b");
  auto* c = Find<TInputElement>(&d.Doc, u"c");
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a->Checked());
  // true stands for the press and false for the release; the state changes on the release.
  b->PointerPress(true);  // a press alone changes nothing
  EXPECT_FALSE(b->Checked());
  b->PointerPress(false);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());  // a name with a quote in it still matches
  // Exclusion also takes the attribute off the other radio, so the written markup never shows two
  // checked radios of this group.
  EXPECT_FALSE(a->HasAttribute(u"checked"));
  EXPECT_TRUE(c->Checked());  // another name is left alone
  b->PointerPress(false);     // clicking a checked radio leaves it checked
  EXPECT_TRUE(b->Checked());
}

TEST(FormControls, CheckBoxTogglesUnlessReadOnlyOrDisabled) {
  TPagedDoc d(u"<input type=checkbox id=a><input type=checkbox id=b readonly><input type=checkbox id=c disabled>");
  auto* a = Find<TInputElement>(&d.Doc, u"a");
  a->PointerPress(false);
  EXPECT_TRUE(a->Checked());
  a->PointerPress(false);
  EXPECT_FALSE(a->Checked());
  // "readonly" blocks the toggle just like "disabled" does, unlike in browsers, where it has no
  // effect on check boxes.
  for (const char16_t* id : {u"b", u"c"}) {
    auto* e = Find<TInputElement>(&d.Doc, id);
    e->PointerPress(false);
    EXPECT_FALSE(e->Checked()) << rtl::UTF16ToUTF8(id);
  }
}

TEST(FormControls, SizeBecomesAWidthOnlyWhenANumber) {
  TPagedDoc d(u"<input id=a size=10><input id=b size='1;color:red'><input id=c size=-3><input id=d size=99999999>");
  struct {
    const char16_t* Id;
    // Wide tells whether the size is accepted: 10 gives ten times the font size. A value with
    // trailing text, a negative one and a huge one are ignored, leaving the natural width of about
    // 150.
    bool Wide;
  } cases[] = {{u"a", true}, {u"b", false}, {u"c", false}, {u"d", false}};
  for (const auto& c : cases) {
    auto* e = Find<TInputElement>(&d.Doc, c.Id);
    ASSERT_NE(e, nullptr);
    const float w = e->BorderRect().Width();
    if (c.Wide)
      EXPECT_NEAR(w, 10 * e->FontSizePx(), 1) << rtl::UTF16ToUTF8(c.Id);
    else
      EXPECT_NEAR(w, 150, 4) << rtl::UTF16ToUTF8(c.Id);  // the natural width
    // Opaque red would mean that the text after the semicolon in "1;color:red" had been taken up
    // as a style declaration.
    EXPECT_NE(TextColor(*e->FStyle), 0xFFFF0000u);
  }
}

TEST(FormControls, SelectOptionsAndValues) {
  // The options have no end tags, so each one must end where the next begins. Two are marked
  // selected although the list allows one choice.
  TPagedDoc d(u"<select id=s><option value=1>Eins<option value=2 selected>Zwei &amp; <b>drei</b><option value=3 "
              u"selected>Drei</select><select id=l size=4 multiple><option value=a>A<option value=b>B</select>");
  auto* s = Find<TSelectElement>(&d.Doc, u"s");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Captions.size(), 3u);
  EXPECT_EQ(s->Captions[1], u"Zwei & drei");  // text, never markup
  // Indexes count from 0, so 2 is "Drei", the later of the two marked options.
  EXPECT_EQ(s->ItemIndex, 2);                 // the last selected option wins
  EXPECT_TRUE(s->DropDown);
  EXPECT_EQ(s->GetValue(), u"3");
  s->SetValue(u"1");
  EXPECT_EQ(s->ItemIndex, 0);
  EXPECT_EQ(s->GetDisplayValue(), u"Eins");
  auto* l = Find<TSelectElement>(&d.Doc, u"l");
  // The list has a size and "multiple", so it is shown open with four rows and not as a drop-down.
  EXPECT_FALSE(l->DropDown);
  EXPECT_EQ(l->Rows(), 4);
  s->AddString(u"Vier", u"");
  EXPECT_EQ(s->Values.back(), u"Vier");
  // An item added by code is also written into the element's markup, so it is not lost when the
  // document is saved from there.
  EXPECT_NE(s->GetInnerHTML().find(u"Vier"), String::npos);
}

TEST(FormControls, PagedDocumentsMakeNoControls) {
  TPagedDoc d(u"<input id=a value=Hallo><select id=s><option>x</select><textarea id=t>Text</textarea>");
  auto* a = Find<TInputElement>(&d.Doc, u"a");
  // Without a panel there is no parent for a native control, and that is what keeps the paint
  // below from making one.
  EXPECT_EQ(a->Panel(), nullptr);
  qv::THtCanvasFMX c;
  fmx::TBitmap bmp(600, 200);
  fmx::TCanvas fc(bmp.Surface());
  THtCanvasScene scene;
  scene.Init(rtl::TRect(0, 0, 600, 200), &fc);
  c.BeginScene(scene);
  PaintDocument(d.Doc, c, TPaintOptions());
  c.EndScene();
  EXPECT_EQ(a->Control(), nullptr);
  EXPECT_EQ(Find<TSelectElement>(&d.Doc, u"s")->Control(), nullptr);
  EXPECT_EQ(Find<TTextAreaElement>(&d.Doc, u"t")->Control(), nullptr);
  // Values come from the markup as long as there is no control.
  EXPECT_EQ(Find<TTextAreaElement>(&d.Doc, u"t")->GetValue(), u"Text");
  // The text input without a border of its own gets a thin one.
  EXPECT_GT(a->BorderTop, 0);
}

TEST(FormControls, ScreenControlsFollowTheirBoxes) {
  TScreen s(u"<body style='margin:0'><div style='height:100px'></div><input id=a value=Hallo>"
            u"<div style='height:2000px'></div><input id=b></body>");
  auto* a = Find<TInputElement>(s.Doc(), u"a");
  auto* b = Find<TInputElement>(s.Doc(), u"b");
  ASSERT_TRUE(a && b);
  ASSERT_NE(a->Control(), nullptr);
  EXPECT_EQ(b->Control(), nullptr);  // out of view: not made yet
  EXPECT_EQ(a->Control()->GetParent(), &s.Panel);
  EXPECT_TRUE(a->Control()->Visible());
  EXPECT_EQ(a->Control()->Text(), u"Hallo");
  // Kept from before the scrolling as the reference: the box stays the same in document
  // coordinates, while the control moves in the panel.
  const rtl::TRectF box = a->ContentBox();
  EXPECT_NEAR(a->Control()->BoundsRect().Top, box.Top, 1);
  EXPECT_NEAR(a->Control()->BoundsRect().Left, box.Left, 1);
  // Scrolled: the control moves with its box, then hides when out of view.
  s.Panel.ScrollY(50);
  s.Paint();
  EXPECT_NEAR(a->Control()->BoundsRect().Top, box.Top - 50, 1);
  s.Panel.ScrollY(1000);
  s.Paint();
  // The control is hidden and kept, not destroyed, so the pointer is still valid here.
  EXPECT_FALSE(a->Control()->Visible());
  // Far more than the page's height: the position is held at the end of the document, where "b"
  // comes into view and gets its control.
  s.Panel.ScrollY(1e9f);
  s.Paint();
  ASSERT_NE(b->Control(), nullptr);
  EXPECT_TRUE(b->Control()->Visible());
  // Zoom: bounds and font scale with the panel.
  s.Panel.SetContentScale(2);
  // The zoom changes how far the page can be scrolled, so it has to go to the end again to keep
  // "b" in view.
  s.Panel.ScrollY(1e9f);
  s.Paint();
  EXPECT_FLOAT_EQ(b->Control()->Scale(), 2);
  // The content box is in unscaled document pixels and the control in panel pixels, hence the
  // factor 2.
  EXPECT_NEAR(b->Control()->Width(), b->ContentBox().Width() * 2, 1);
}

TEST(FormControls, TypingUpdatesValueAndValidity) {
  TScreen s(u"<input id=a required><input id=b value=x>");
  auto* a = Find<TInputElement>(s.Doc(), u"a");
  ASSERT_NE(a->Control(), nullptr);
  // An empty required field is invalid from the start, before the user has touched it, and makes
  // the whole form invalid.
  EXPECT_TRUE(a->FStyle->CurrentPC.Contains(pcInvalid));
  EXPECT_FALSE(a->FStyle->CurrentPC.Contains(pcValid));
  EXPECT_FALSE(s.Doc()->FormValid());
  a->Control()->TypeText(u"Berlin");
  // Typing is written straight into the "value" attribute, and both validity classes are swapped
  // in the same step. SetValue below works the other way and updates the control's text.
  EXPECT_EQ(a->GetAttribute(u"value"), u"Berlin");
  EXPECT_EQ(a->GetValue(), u"Berlin");
  EXPECT_TRUE(a->FStyle->CurrentPC.Contains(pcValid));
  EXPECT_FALSE(a->FStyle->CurrentPC.Contains(pcInvalid));
  EXPECT_TRUE(s.Doc()->FormValid());
  a->SetValue(u"Bonn");
  EXPECT_EQ(a->Control()->Text(), u"Bonn");
}

TEST(FormControls, OtherControlKinds) {
  TScreen s(u"<input id=d type=date value='2024-05-17'><input id=x type=date value='17/05/2024'>"
            u"<input id=n type=number value=7 maxvalue=5><input id=p type=password maxlength=3>"
            u"<select id=l size=3 multiple><option value=a selected>A<option value=b>B<option value=c selected>C</select>"
            u"<textarea id=t cols=x rows=2>Hallo</textarea>");
  auto* d = Find<TInputElement>(s.Doc(), u"d");
  ASSERT_NE(dynamic_cast<fmx::TDateEdit*>(d->Control()), nullptr);
  // The attribute is read as year-month-day, but the value is given back as day.month.year. "x"
  // holds a date in another order, which is not guessed at.
  EXPECT_EQ(d->GetValue(), u"17.05.2024");
  // An unreadable date leaves the control empty.
  auto* x = Find<TInputElement>(s.Doc(), u"x");
  ASSERT_NE(dynamic_cast<fmx::TDateEdit*>(x->Control()), nullptr);
  EXPECT_EQ(x->GetValue(), u"");
  auto* n = dynamic_cast<fmx::TNumberBox*>(Find<TInputElement>(s.Doc(), u"n")->Control());
  ASSERT_NE(n, nullptr);
  // The limit comes from the attribute "maxvalue": the given 7 is cut to 5.
  EXPECT_EQ(n->Value(), 5);  // held within its maximum
  auto* p = Find<TInputElement>(s.Doc(), u"p")->Control();
  EXPECT_TRUE(p->Password);
  p->TypeText(u"abcdef");
  // "maxlength" also holds for text typed in one go; the first three of the six characters remain.
  EXPECT_EQ(p->Text(), u"abc");
  auto* l = Find<TSelectElement>(s.Doc(), u"l");
  ASSERT_NE(dynamic_cast<fmx::TListBox*>(l->Control()), nullptr);
  // With several options selected the value lists them in order, joined by commas.
  EXPECT_EQ(l->GetValue(), u"a,c");
  l->Control()->ChooseItem(1);
  EXPECT_EQ(l->ItemIndex, 1);
  auto* t = Find<TTextAreaElement>(s.Doc(), u"t");
  ASSERT_NE(t->Control(), nullptr);
  EXPECT_EQ(t->GetValue(), u"Hallo");
  t->Control()->TypeText(u"Neu");
  EXPECT_EQ(t->GetValue(), u"Neu");
}

TEST(FormControls, ComboChoiceMarksTheOption) {
  TScreen s(u"<select id=s><option value=1>Eins<option value=2 selected>Zwei</select>");
  auto* e = Find<TSelectElement>(s.Doc(), u"s");
  auto* c = dynamic_cast<fmx::TComboBox*>(e->Control());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Items().size(), 2u);
  c->ChooseItem(0);
  EXPECT_EQ(e->GetValue(), u"1");
  int selected = 0;
  for (THtNode* n = e->NextNode(); n; n = n->NextNode())
    if (n->Tag() == u"option") {
      // Both sides must agree for each option, so the mark has to be removed from the old option
      // as well as set on the new one. The count afterwards rules out a loop that met no option at
      // all.
      EXPECT_EQ(n->HasAttribute(u"selected"), n->GetAttribute(u"value") == u"1");
      selected += n->HasAttribute(u"selected");
    }
  EXPECT_EQ(selected, 1);
}

TEST(FormControls, ControlsRaiseChangeFocusAndBlur) {
  TScreen s(u"<input id=a onchange=c onfocus=f onblur=b onmouseup=u onclick=k>"
            u"<select id=s onchange=sc><option value=1>A<option value=2>B</select>"
            u"<textarea id=t onchange=tc>x</textarea><input id=k type=checkbox onchange=kc>"
            u"<input id=r name=g type=radio checked onchange=r1><input id=q name=g type=radio onchange=r2>");
  // Records a line for each handler run: element, event and handler text. It is a local declared
  // after s and so is destroyed first, which is why it is taken out of the document at the end.
  test::TRecordingAdapter rec;
  s.Doc()->SetScriptAdapter(&rec);
  std::vector<std::string> clicked;
  s.Panel.OnElementClick = [&](TElement* E) { clicked.push_back(test::Name(E)); };
  auto* a = Find<TInputElement>(s.Doc(), u"a");
  ASSERT_NE(a->Control(), nullptr);
  // Typing runs "change" at once, once per change of the text.
  a->Control()->TypeText(u"Hi");
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"run input#a change c"}));
  EXPECT_EQ(a->GetAttribute(u"value"), u"Hi");
  // Taking the focus is a click on the element, then "focus"; the panel delivers the click.
  rec.Calls.clear();
  std::vector<std::string> controlUps;
  s.Doc()->OnControlMouseUp = [&](TElement* E) { controlUps.push_back(test::Name(E)); };
  // Called directly, as there is no window to give the focus. A native control keeps mouse clicks
  // to itself, so gaining the focus has to stand for the click: "mouseup" and "click" come before
  // "focus".
  a->Control()->OnEnter();
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"run input#a mouseup u", "run input#a click k", "run input#a focus f"}));
  EXPECT_EQ(controlUps, (std::vector<std::string>{"input#a"}));
  EXPECT_EQ(clicked, (std::vector<std::string>{"input#a"}));
  EXPECT_TRUE(s.Panel.UrlClickQueue().empty());
  EXPECT_TRUE(a->FStyle->CurrentPC.Contains(pcFocus));
  // The body contains the focused input and so carries the focus-within class; leaving the control
  // must clear both classes.
  EXPECT_TRUE(s.Doc()->BodyElement->FStyle->CurrentPC.Contains(pcFocusWithin));
  rec.Calls.clear();
  a->Control()->OnExit();
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"run input#a blur b"}));
  // Still one from entering: leaving the control is not taken as another click.
  EXPECT_EQ(controlUps.size(), 1u);
  EXPECT_FALSE(a->FStyle->CurrentPC.Contains(pcFocus));
  EXPECT_FALSE(s.Doc()->BodyElement->FStyle->CurrentPC.Contains(pcFocusWithin));
  // A choice, an edited text area, a toggled check box; checking a radio changes both radios.
  rec.Calls.clear();
  Find<TSelectElement>(s.Doc(), u"s")->Control()->ChooseItem(1);
  Find<TTextAreaElement>(s.Doc(), u"t")->Control()->TypeText(u"y");
  Find<TInputElement>(s.Doc(), u"k")->PointerPress(false);
  Find<TInputElement>(s.Doc(), u"q")->PointerPress(false);
  // Checking "q" takes the mark from "r", so one press reports two changes, with the radio that
  // loses its mark first.
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"run select#s change sc", "run textarea#t change tc",
                                                 "run input#k change kc", "run input#r change r1",
                                                 "run input#q change r2"}));
  s.Doc()->SetScriptAdapter(nullptr);
}

TEST(FormControls, AControlEventThatRebuildsThePanelWaitsForTheEvent) {
  // A host method behind "change" replaces the page while the edit reports the typing: the
  // rebuild runs once the event is handled, and the old element is not touched after it.
  TScreen s(u"<input id=a onchange='form.Rebuild'>");
  auto* adapter = s.Doc()->GetScriptAdapter();
  ASSERT_NE(adapter, nullptr);
  int rebuilds = 0;
  // The handler text "form.Rebuild" leads here. The method replaces the very page whose edit is
  // still reporting its change, so doing it at once would destroy objects that are in use further
  // up the call stack.
  adapter->RegisterFormMethod(u"Rebuild", [&](TElement*) {
    ++rebuilds;
    s.Panel.HTML().SetText(u"<p id=new>neu</p>");
  });
  Find<TInputElement>(s.Doc(), u"a")->Control()->TypeText(u"x");
  EXPECT_EQ(rebuilds, 1);
  // The control's event is over: the main loop runs the rebuild.
  EXPECT_NE(Find<TElement>(s.Doc(), u"a"), nullptr);
  // Turns the main loop without blocking, at most 200 times with a millisecond between, so a
  // rebuild that never comes fails the test and does not hang it. The document is fetched again
  // each time, since the rebuild may replace it.
  for (int i = 0; i < 200 && !Find<TElement>(s.Doc(), u"new"); ++i) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  EXPECT_NE(Find<TElement>(s.Doc(), u"new"), nullptr);
  EXPECT_EQ(Find<TElement>(s.Doc(), u"a"), nullptr);
}

TEST(FormControls, ListItemsTakeTheElementsTextColour) {
  TScreen s(u"<select id=c style='color:#c01020'><option>Eins<option>Zwei</select>"
            u"<select id=l size=2 style='color:rgb(0,128,0)'><option>A<option>B</select><select id=d><option>x</select>");
  auto* c = Find<TSelectElement>(s.Doc(), u"c");
  auto* l = Find<TSelectElement>(s.Doc(), u"l");
  auto* d = Find<TSelectElement>(s.Doc(), u"d");
  ASSERT_TRUE(c->Control() && l->Control() && d->Control());
  for (int32_t i = 0; i < 2; ++i) {
    // Colours are alpha, red, green, blue: "#c01020" becomes 0xFFC01020 with full opacity. A list
    // without a colour of its own gets black.
    EXPECT_EQ(c->Control()->ItemColor(i), 0xFFC01020u) << i;
    EXPECT_EQ(l->Control()->ItemColor(i), 0xFF008000u) << i;
  }
  EXPECT_EQ(d->Control()->ItemColor(0), 0xFF000000u);
  // An item added later takes the colour too.
  c->AddString(u"Drei", u"3");
  ASSERT_EQ(c->Control()->Items().size(), 3u);
  EXPECT_EQ(c->Control()->ItemColor(2), 0xFFC01020u);
}

TEST(FormControls, ControlsAreAnnouncedAndPassPointerMovesOn) {
  // The page starts without inputs, so that the callback can be set before the first control is
  // made.
  TScreen s(u"<p>x</p>");
  std::vector<std::string> made;
  std::vector<THostedControl*> handles;
  s.Panel.AfterControlCreated = [&](TElement* E, THostedControl* C) {
    made.push_back(test::Name(E));
    handles.push_back(C);
  };
  s.Panel.HTML().SetText(u"<body style='margin:0'><input id=a title='Ihr Name'><select id=s><option>x</select>"
                         u"<textarea id=t></textarea><input id=b type=checkbox></body>");
  s.Panel.Resize();
  s.Paint();
  // The check box is missing because it gets no native control and is drawn by the document. The
  // others are reported in document order.
  EXPECT_EQ(made, (std::vector<std::string>{"input#a", "select#s", "textarea#t"}));
  // The host sees each control as a hosted control over the element's box.
  auto* a = Find<TInputElement>(s.Doc(), u"a");
  ASSERT_EQ(handles.size(), 3u);
  ASSERT_NE(handles[0], nullptr);
  EXPECT_EQ(handles[0]->Width(), a->Control()->BoundsRect().Width());
  EXPECT_TRUE(handles[0]->Visible());
  // A move over the edit reaches the document as a move over the input: hover and its hint.
  a->Control()->OnMouseMove(fmx::TShiftState(), 4, 3);
  EXPECT_TRUE(a->FStyle->CurrentPC.Contains(pcHover));
  EXPECT_EQ(s.Panel.HintText(), u"Ihr Name");
}

TEST(FormControls, ThousandsOfInputsMakeABoundedNumberOfControls) {
  String html = u"<body style='margin:0'>";
  for (int i = 0; i < 3000; ++i) html += u"<input style='display:block;height:4px;font-size:2px;border:0;padding:0'>";
  // The 3000 inputs of 4px need 12000px and the view is 20000px high, so all of them are in view
  // and only the limit can keep the number down.
  TScreen s(html, 600, 20000);
  int32_t made = 0;
  for (THtNode* n = s.Doc(); n; n = n->NextNode())
    if (auto* in = dynamic_cast<TInputElement*>(n); in && in->Control()) ++made;
  EXPECT_GT(made, 100);
  EXPECT_LE(made, MaxHostedControls);
  // The panel's own count must match the controls found in the tree, or its limit would be reached
  // too early or too late.
  EXPECT_EQ(s.Panel.HostedCount(), made);
}

TEST(FramesAndLabels, CommentTakesNoSpace) {
  TPagedDoc a(u"<p id=p>ab</p>");
  TPagedDoc b(u"<p id=p>a<!-- a comment that would be wide if it were text -->b</p>");
  // Had the comment taken room in the line, the text could have wrapped and made the second
  // paragraph higher.
  EXPECT_FLOAT_EQ(Find<TElement>(&a.Doc, u"p")->CalcHeight(), Find<TElement>(&b.Doc, u"p")->CalcHeight());
  bool found = false;
  for (THtNode* n = &b.Doc; n; n = n->NextNode())
    if (auto* c = dynamic_cast<THtCommentElement*>(n)) {
      found = true;
      EXPECT_TRUE(c->Hidden());
    }
  EXPECT_TRUE(found);
}

TEST(FramesAndLabels, FieldsetNotchFollowsTheLegend) {
  TPagedDoc d(u"<fieldset id=f><legend id=l>Legende</legend>Inhalt</fieldset>");
  auto* f = Find<TFieldSetElement>(&d.Doc, u"f");
  ASSERT_NE(f, nullptr);
  float start = 0, end = 0, h = 0;
  ASSERT_TRUE(f->LegendNotch(start, end, h));
  EXPECT_FLOAT_EQ(start, 20);  // the user-agent sheet's left: 20px
  // The gap is exactly as wide as the legend, with no extra space at its sides.
  EXPECT_NEAR(end - start, Find<TElement>(&d.Doc, u"l")->CalcWidth(), 0.01);
  EXPECT_GT(h, 0);
  // The legend is looked up at each layout: removing it leaves no stale reference.
  f->DeleteChild(Find<TElement>(&d.Doc, u"l"));
  d.Doc.CalcSize(600, 400);
  EXPECT_FALSE(f->LegendNotch(start, end, h));
  EXPECT_EQ(f->Legend, nullptr);
}

// The top border row of the fieldset on screen: no line behind the legend, a line elsewhere.
TEST(FramesAndLabels, FieldsetBorderLeavesTheNotchUnpainted) {
  TScreen s(u"<body style='margin:0;background:white;font-family:Arial'>"
            u"<fieldset id=f style='margin:30px;border:2px solid #000'>"
            u"<legend id=l>Legende lang</legend>x</fieldset></body>");
  auto* f = Find<TFieldSetElement>(s.Doc(), u"f");
  float start, end, h;
  ASSERT_TRUE(f->LegendNotch(start, end, h));
  rtl::TRectF b = f->BorderRect();
  // BorderRect is relative to the element, so it is moved to document coordinates, which match the
  // bitmap's pixels in the unscrolled, unzoomed panel.
  b.Offset(f->GetRealLeft(), f->GetRealTop());
  fmx::TBitmapData data;
  ASSERT_TRUE(s.B->Map(fmx::TMapAccess::Read, data));
  auto dark = [&](float x) {
    // Pitch is the length of a row in bytes, so it is applied before the cast to pixels. One pixel
    // below the top edge is the second row of the 2px border, clear of its rounded edge.
    const auto* row = reinterpret_cast<const uint32_t*>(data.Data + size_t(data.Pitch) * size_t(int32_t(b.Top) + 1));
    const uint32_t px = row[int32_t(x)];
    // Looks at green and alpha only: the black line has little green, the white ground has full
    // green, and the alpha test keeps unpainted pixels from passing as dark.
    return ((px >> 8) & 0xFF) < 100 && ((px >> 24) & 0xFF) > 128;
  };
  EXPECT_TRUE(dark(b.Left + start / 2));                // before the legend
  EXPECT_FALSE(dark(b.Left + (start + end) / 2 + 0.5f));  // behind it (between its letters)
  EXPECT_TRUE(dark(b.Left + end + 10));                 // after it
  s.B->Unmap(data);
}

TEST(FramesAndLabels, LabelForwardsToItsInputOnly) {
  TPagedDoc d(u"<label id=l1>Text <input type=checkbox id=c></label><label id=l2 for=c2>X</label>"
              u"<input type=checkbox id=c2><label id=self for=self>S</label>"
              u"<label id=a for=b>A</label><label id=b for=a>B</label>");
  auto* l1 = Find<THtLabelElement>(&d.Doc, u"l1");
  auto* c = Find<TInputElement>(&d.Doc, u"c");
  ASSERT_TRUE(l1 && c);
  // "l1" finds its input by looking inside itself, while "l2" has none inside and goes by the id
  // in "for".
  EXPECT_EQ(l1->Target(), c);
  EXPECT_TRUE(l1->ForwardPress(true));
  // The first press made the input active, and that state pairs presses with releases: a repeated
  // press or a release without a press is not forwarded, so one click toggles the box only once.
  EXPECT_FALSE(l1->ForwardPress(true));  // a press only while the input is not active
  EXPECT_TRUE(l1->ForwardPress(false));  // a release only while it is
  EXPECT_TRUE(c->Checked());
  EXPECT_FALSE(l1->ForwardPress(false));
  auto* l2 = Find<THtLabelElement>(&d.Doc, u"l2");
  EXPECT_EQ(l2->Target(), Find<TInputElement>(&d.Doc, u"c2"));
  // Labels that name themselves or each other forward nothing.
  for (const char16_t* id : {u"self", u"a", u"b"}) {
    auto* l = Find<THtLabelElement>(&d.Doc, id);
    // A target has to be an input. A label named in "for" is therefore no target, and the pair "a"
    // and "b" cannot pass a press back and forth for ever.
    EXPECT_EQ(l->Target(), nullptr);
    EXPECT_FALSE(l->ForwardPress(true));
  }
}

TEST(FramesAndLabels, FramesetLengthsAndSizes) {
  TPagedDoc d(u"<frameset id=fs rows='20%, 100px,,*'><frame id=a src='a.html'><frame id=b src=b.html></frameset>"
              u"<div id=after>x</div>");
  auto* fs = Find<TFrameSetElement>(&d.Doc, u"fs");
  ASSERT_NE(fs, nullptr) << "the parser puts the frameset at the root";
  EXPECT_TRUE(fs->IsRows);
  // The list has four places between its commas, but the empty one is dropped: "20%", "100px" and
  // "*" remain.
  EXPECT_EQ(fs->Rows.size(), 3u);
  auto* a = Find<TFrameElement>(&d.Doc, u"a");
  auto* b = Find<TFrameElement>(&d.Doc, u"b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Content(), u"a.html");
  EXPECT_EQ(fs->FrameIndex(b), 1);
  EXPECT_EQ(fs->FrameSize(a), 0);  // no sizes are derived
  fs->Sizes = {100, 200};
  // A frame starts where the frames before it end, here after the 100 of "a".
  EXPECT_EQ(fs->FrameLeft(b), 100);
  fs->UpdateSize(a, 0, 150);
  // The 50 that "a" gains are taken from its neighbour, 200 to 150, so the total stays 300. The
  // last frame has no neighbour after it to trade with.
  EXPECT_EQ(fs->Sizes, (std::vector<int32_t>{150, 150}));
  fs->UpdateSize(b, 0, 10);  // the last frame keeps its size
  EXPECT_EQ(fs->Sizes, (std::vector<int32_t>{150, 150}));
  // Frames lay out one below the other as blocks.
  EXPECT_GE(b->GetRealTop() + b->BorderRect().Top, a->GetRealTop() + a->BorderRect().Top);
}

TEST(FramesAndLabels, FramesetListIsBounded) {
  String rows;
  for (int i = 0; i < 5000; ++i) rows += u"10px,";
  TPagedDoc d(u"<frameset id=fs cols='" + rows + u"'></frameset>");
  if (auto* fs = Find<TFrameSetElement>(&d.Doc, u"fs")) {
    EXPECT_FALSE(fs->IsRows);
    // 5000 lengths are given, but the list stops growing at the limit, and "cols" makes it a list
    // of columns.
    EXPECT_EQ(fs->Rows.size(), MaxFramesetItems);
  }
}

}  // namespace
