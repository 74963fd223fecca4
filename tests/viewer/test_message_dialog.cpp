// The program's message dialog under a virtual X server: its defaults, the growth for long
// messages, the buttons and their modal results, the keyboard, the help message, the copy
// item's caption and dragging the window by its caption strip.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "bitmap_pixels.h"
#include "fmx/canvas.h"
#include "fmx/input.h"
#include "fmx/messages.h"
#include "fmx/windows/forms.h"
#include "viewer/message_dialog.h"

using qv::String;

namespace {

// Each test builds its own TF_MsgDlg and calls its handlers directly, so no window state passes
// from one test to the next. Only the last test runs the modal loop.
class MessageDialog : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("NO_AT_BRIDGE", "1", 1);
    // The result is ignored: without a display the suite still runs, and the tests that need a
    // screen ask Initialized() themselves. The environment variable has to be set before this
    // call, because the toolkit reads it while starting.
    fmx::TApplication::Initialize();
  }
  // Sends one key event with an empty shift state past the window system. The tests send Tab as a
  // release, and letters and Enter as a press.
  void Key(qv::TF_MsgDlg& D, uint16_t Key, char16_t Char, bool Up) {
    if (Up) D.FormKeyUp(Key, Char, fmx::TShiftState());
    else D.FormKeyDown(Key, Char, fmx::TShiftState());
  }
};

TEST_F(MessageDialog, Defaults) {
  const qv::TDlgSettings& s = qv::DefaultDlgSettings();
  EXPECT_EQ(s.lang, 1);
  EXPECT_EQ(s.btnColor, 0xFF4F4E4Bu);
  EXPECT_EQ(s.btnClickColor, 0xFFF07800u);
  EXPECT_EQ(s.AddMaxHeight, 400);
  EXPECT_TRUE(s.HelpButtonNoReturn);
  EXPECT_FALSE(s.UseFixedFont);
  qv::TF_MsgDlg d;
  EXPECT_EQ(d.Caption(), u"Warnung - Rückfrage");
  EXPECT_EQ(d.lbInfo, u"Warnung");
  EXPECT_EQ(d.DialogClientHeight(), 388);
  EXPECT_EQ(d.bnOK.Caption, u"&OK");
}

TEST_F(MessageDialog, LongMessagesGrowTheWindowAtMost400Pixels) {
  qv::TF_MsgDlg shortOne;
  shortOne.SetMessage(u"Datei speichern?");
  shortOne.FormShow();
  EXPECT_EQ(shortOne.DialogClientHeight(), 388);

  // A message somewhat taller than the box grows the window by what it lacks plus 40.
  qv::TF_MsgDlg some;
  String lines;
  // Fourteen lines have to land between two limits: tall enough to make the window grow, yet short
  // enough to stay under the cap. Since line height depends on the installed font, the two ASSERTs
  // below check this before the formula is tested.
  for (int i = 0; i < 14; ++i) lines += u"Zeile\n";
  some.SetMessage(lines);
  const float box = some.VertScrollBox1.Height();
  const float text = some.VertScrollBox1.TextHeight();
  ASSERT_GT(text + 20, box);
  ASSERT_LT(text - box + 40, 400);
  const int32_t top = some.Top();
  some.FormShow();
  const int32_t grow = some.DialogClientHeight() - 388;
  EXPECT_NEAR(grow, text - box + 40, 1);
  // The window grows equally up and down: a growth of 100 moves Top up by 50. One pixel of
  // tolerance absorbs the rounding from float to whole pixels.
  EXPECT_NEAR(some.Top(), top - grow / 2, 1);

  qv::TF_MsgDlg huge;
  String mb;
  while (mb.size() < (1u << 20)) mb += u"Fehler in Zeile 12 der Datei. ";
  huge.SetMessage(mb);
  huge.FormShow();
  // A text of at least 1,048,576 characters lacks far more than AddMaxHeight, so the growth stops
  // at 400 and the height at 788.
  EXPECT_EQ(huge.DialogClientHeight(), 388 + 400);
  // The rest scrolls.
  EXPECT_GT(huge.VertScrollBox1.ContentBounds().Height(), huge.VertScrollBox1.Height());
}

TEST_F(MessageDialog, ButtonsGiveTheirModalResult) {
  qv::TF_MsgDlg d;
  qv::TMsgButton& yes = d.CreateButton(u"&Ja", fmx::mrYes);
  // The reference to the first button is still used after this call, so adding a button must not
  // move or replace the earlier ones.
  qv::TMsgButton& no = d.CreateButton(u"&Nein", fmx::mrNo);
  ASSERT_EQ(d.Buttons().size(), 2u);
  EXPECT_LT(yes.BoundsRect().Left, no.BoundsRect().Left);
  EXPECT_EQ(yes.FillColor, d.dlgSettings.btnColor);
  no.DoMouseEnter();
  EXPECT_EQ(no.FillColor, 0xFFFFA500u);
  no.DoMouseDown(5, 5, 0, 0);
  EXPECT_EQ(no.FillColor, d.dlgSettings.btnClickColor);
  no.DoMouseUp(5, 5, 0, 0);
  // After the release the colour goes back to the normal one, not to the orange of hovering,
  // although the mouse never left the button.
  EXPECT_EQ(no.FillColor, d.dlgSettings.btnColor);
  EXPECT_EQ(d.ModalResult(), fmx::mrNo);
  // A release outside the button is no click.
  d.SetModalResult(fmx::mrNone);
  yes.DoMouseDown(5, 5, 0, 0);
  yes.DoMouseUp(500, 5, 0, 0);
  EXPECT_EQ(d.ModalResult(), fmx::mrNone);
}

TEST_F(MessageDialog, TabEnterAndAmpersandKeys) {
  qv::TF_MsgDlg d;
  d.CreateButton(u"&Ja", fmx::mrYes);
  d.CreateButton(u"&Nein", fmx::mrNo);
  d.CreateButton(u"A&bbrechen", fmx::mrCancel);
  Key(d, fmx::vkTab, 0, true);
  EXPECT_EQ(d.Index, 1);
  EXPECT_EQ(d.Buttons()[1]->StrokeThickness, 3);
  Key(d, fmx::vkTab, 0, true);
  EXPECT_EQ(d.Index, 2);
  EXPECT_EQ(d.Buttons()[1]->StrokeThickness, 1);
  Key(d, fmx::vkTab, 0, true);
  EXPECT_EQ(d.Index, 0);  // from the last back to the first
  // The cases run in order on one dialog, so Index carries over. 'j' finds "&Ja" regardless of
  // case and sets 0; 'x' matches nothing, and 'a' is not the marked letter of "A&bbrechen", so
  // both leave that 0 in place.
  struct {
    char16_t Char;
    int32_t Index;
  } cases[] = {{u'N', 1}, {u'b', 2}, {u'j', 0}, {u'x', 0}, {u'a', 0}};
  for (const auto& c : cases) {
    Key(d, 0, c.Char, false);
    EXPECT_EQ(d.Index, c.Index) << char(c.Char);
  }
  Key(d, 0, u'b', false);
  // Enter answers with the button at Index, which 'b' has just set to 2, hence mrCancel.
  Key(d, fmx::vkReturn, 0, false);
  EXPECT_EQ(d.ModalResult(), fmx::mrCancel);
}

TEST_F(MessageDialog, HelpButtonSendsTheHelpContextAndStaysOpen) {
  String got;
  int messages = 0;
  // The manager is shared by the process and the lambda refers to locals of this test, so the
  // subscription has to end before the test returns.
  const int32_t id = fmx::TMessageManager::DefaultManager().SubscribeToMessage(fmx::mkString, [&](const fmx::TMessage& M) {
    got = static_cast<const fmx::TStringMessage&>(M).Value;
    ++messages;
  });
  qv::TF_MsgDlg d;
  d.HelpContext = 4711;
  qv::TMsgButton& help = d.CreateButton(u"&Hilfe", fmx::mrHelp);
  help.DoMouseDown(1, 1, 0, 0);
  help.DoMouseUp(1, 1, 0, 0);
  EXPECT_EQ(got, u"ShowHelp=4711");
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(d.ModalResult(), fmx::mrNone);
  // Without HelpButtonNoReturn the help button answers like any other.
  d.dlgSettings.HelpButtonNoReturn = false;
  help.DoMouseDown(1, 1, 0, 0);
  help.DoMouseUp(1, 1, 0, 0);
  EXPECT_EQ(d.ModalResult(), fmx::mrHelp);
  // The count is still 1: once the button closes the dialog, it no longer sends the help message.
  EXPECT_EQ(messages, 1);
  fmx::TMessageManager::DefaultManager().Unsubscribe(id);
}

TEST_F(MessageDialog, CopyItemCaptionByLanguage) {
  qv::TF_MsgDlg d;
  struct {
    int32_t Lang;
    const char16_t* Caption;
  } cases[] = {{2, qv::CopyMessageCaptionEN}, {1, qv::CopyMessageCaptionDE}};
  for (const auto& c : cases) {
    d.dlgSettings.lang = c.Lang;
    d.PopupCopy.DoPopup(rtl::TPointF(0, 0));
    EXPECT_EQ(d.mnu_CopyStrToClipb->Text, c.Caption);
  }
  EXPECT_EQ(String(qv::CopyMessageCaptionEN), u"Copy Message into clipboard");
}

TEST_F(MessageDialog, CaptionStripDragsTheWindow) {
  qv::TF_MsgDlg d;
  d.SetWindowBounds(100, 100, 628, 388);
  d.lblCaption.DoMouseMove(50, 50, 0, 0);  // not held: nothing moves
  EXPECT_EQ(d.Left(), 100);
  d.lblCaption.DoMouseDown(10, 10, 0, 0);
  // The pointer moves from (10, 10) to (25, 13) while held, so the window moves by 15 and 3, from
  // (100, 100) to (115, 103).
  d.lblCaption.DoMouseMove(25, 13, 0, 0);
  EXPECT_EQ(d.Left(), 115);
  EXPECT_EQ(d.Top(), 103);
  d.lblCaption.DoMouseUp(25, 13, 0, 0);
  d.lblCaption.DoMouseMove(60, 60, 0, 0);
  EXPECT_EQ(d.Left(), 115);
}

TEST_F(MessageDialog, HeaderShowsTheIconAndTitle) {
  qv::TF_MsgDlg d;
  fmx::TBitmap b(628, 72);
  {
    fmx::TCanvas c(b.Surface());
    d.RecHeader.PaintTo(c);
  }
  EXPECT_EQ(PixelAt(b, 4, 4), 0xFF1E90FFu);
  // The title's white letters right of the icon.
  int white = 0;
  // Counts pure white pixels where the title stands. The low threshold leaves room for other fonts
  // and for smoothed edges, which are not pure white.
  for (int x = 60; x < 300; ++x)
    for (int y = 20; y < 52; ++y) white += PixelAt(b, x, y) == 0xFFFFFFFFu;
  EXPECT_GT(white, 50);
  if (!fmx::TApplication::Initialized()) return;
  // Where the theme has the warning icon, it covers part of its square.
  fmx::TBitmap icon(32, 32);
  fmx::TCanvas c(icon.Surface());
  // This drawing only probes whether the theme has the icon; its pixels are not used. Without the
  // icon the test ends here and passes.
  if (!fmx::DrawThemeIcon(c, u"dialog-warning", rtl::TRectF(0, 0, 32, 32))) return;
  int changed = 0;
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) changed += PixelAt(b, 16 + x, 20 + y) != 0xFF1E90FFu;
  // The icon's square starts at (16, 20) in the header. Of its 1024 pixels more than 50 must
  // differ from the blue background.
  EXPECT_GT(changed, 50);
}

TEST_F(MessageDialog, ShowModalEndsWithTheChosenButton) {
  if (!fmx::TApplication::Initialized()) GTEST_SKIP() << "no display";
  qv::TF_MsgDlg d;
  qv::TMsgButton& ok = d.CreateButton(u"&OK", fmx::mrOk);
  d.SetMessage(u"Fertig.");
  // The button is clicked once the dialog runs.
  g_idle_add(+[](gpointer P) -> gboolean {
    auto* b = static_cast<qv::TMsgButton*>(P);
    b->DoMouseDown(1, 1, 0, 0);
    b->DoMouseUp(1, 1, 0, 0);
    // FALSE removes the idle source after one run. It can only run inside the loop that ShowModal
    // starts, and the button it points to lives as long as the dialog.
    return FALSE;
  }, &ok);
  EXPECT_EQ(d.ShowModal(), fmx::mrOk);
  EXPECT_FALSE(d.InModal());
}

}  // namespace
