/*
 * Builds a modal message window from nested panels, sizes it to its text and turns mouse and
 * keyboard input into a modal result. The constructor creates the panels and connects the
 * handlers; SetMessage and CreateButton then fill them, and FormShow measures the finished text,
 * so it has to run after the message is set. Clicks and Enter meet in Press, which reads the
 * result from the button's Tag. Index holds the highlighted button for both Enter and Tab.
 */
#include "viewer/message_dialog.h"

#include <algorithm>
#include <cmath>

#include "canvas/windows/clipboard.h"
#include "fmx/messages.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// The width is fixed; only the height changes with the message.
constexpr int32_t kClientWidth = 628;
constexpr float kButtonWidth = 106;
constexpr uint32_t kDodgerBlue = 0xFF1E90FF, kOrange = 0xFFFFA500;

String Lower(const String& S) {
  String r = S;
  // Characters from 128 up stay as they are, which keeps the argument in the range tolower
  // accepts; an umlaut therefore matches only in the same case.
  for (char16_t& c : r)
    if (c < 128) c = char16_t(std::tolower(c));
  return r;
}

void FillBox(fmx::TCanvas& C, const rtl::TRectF& R, uint32_t Color) {
  C.Fill.Kind = fmx::TBrushKind::Solid;
  C.Fill.Color = Color;
  C.FillRect(R, 0, 0, 0, 1);
}

void CentredText(fmx::TCanvas& C, const rtl::TRectF& R, const String& Text, float Size, bool Bold, uint32_t Color,
                 bool Centre) {
  fmx::TTextLayout l;
  l.BeginUpdate();
  fmx::TFont f = l.Font();
  f.Size = Size;
  f.Style = Bold ? fmx::FontStyleBit(fmx::fsBold) : 0;
  l.SetFont(f);
  l.SetText(Text);
  l.SetColor(Color);
  l.EndUpdate();
  // Centre affects the horizontal position only. The lower bound of 0 makes text larger than R
  // start at its left or top edge instead of before it.
  const float x = Centre ? R.Left + std::max(0.0f, (R.Width() - l.TextWidth()) / 2) : R.Left;
  l.SetTopLeft(rtl::TPointF(x, R.Top + std::max(0.0f, (R.Height() - l.TextHeight()) / 2)));
  l.RenderLayout(&C);
}

// A caption as shown: "&" marks the next letter and is not drawn ("&&" is one "&").
String ShownCaption(const String& S) {
  String r;
  for (size_t i = 0; i < S.size(); ++i) {
    // A "&" at the very end has no letter to mark and is kept.
    if (S[i] == u'&' && i + 1 < S.size()) ++i;
    r += S[i];
  }
  return r;
}

}  // namespace

// The constructor copies these settings, so a change here reaches only dialogs created later.
TDlgSettings& DefaultDlgSettings() {
  static TDlgSettings s;
  return s;
}

// ---- TMsgButton ----

void TMsgButton::Paint(fmx::TCanvas& Canvas, const rtl::TRectF& R) {
  const float t = StrokeThickness;
  // Half the stroke is taken off each side so that the outline stays inside R: at thickness 3 the
  // box is inset by 1.5.
  const rtl::TRectF box(R.Left + t / 2, R.Top + t / 2, R.Right - t / 2, R.Bottom - t / 2);
  Canvas.Fill.Kind = fmx::TBrushKind::Solid;
  Canvas.Fill.Color = FillColor;
  Canvas.FillRect(box, 6, 6, 0x0F, 1);
  Canvas.Stroke.Kind = fmx::TBrushKind::Solid;
  Canvas.Stroke.Color = StrokeColor;
  Canvas.Stroke.Thickness = t;
  Canvas.DrawRect(box, 6, 6, 0x0F, 1);
  CentredText(Canvas, R, ShownCaption(Caption), 12 * 1.2f, false, TextColor, true);
}

// ---- TMessageTextBox ----

TMessageTextBox::TMessageTextBox() {
  lbText.BeginUpdate();
  fmx::TFont f = lbText.Font();
  f.Size = 12 * 1.1f;
  lbText.SetFont(f);
  lbText.SetWordWrap(true);
  lbText.SetLineBreaks(true);
  lbText.SetColor(0xFF000000);
  lbText.EndUpdate();
}

float TMessageTextBox::TextHeight() {
  // The text has a margin of 8 on both sides, and the huge height keeps the measurement from being
  // limited. The width is at least 1 even when the box has not been given a size yet.
  lbText.SetMaxSize(rtl::TPointF(std::max(1.0f, ClientWidth() - 16), 1e7f));
  return lbText.TextHeight();
}

void TMessageTextBox::Painting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect) {
  FillBox(Canvas, ARect, 0xFFFFFFFF);
  lbText.SetMaxSize(rtl::TPointF(std::max(1.0f, ClientWidth() - 16), 1e7f));
  // The scroll offset is subtracted from the top margin: scrolled down by 50, the text starts at 4
  // - 50 = -46.
  lbText.SetTopLeft(rtl::TPointF(8, 4 - ViewportPosition().Y));
  lbText.RenderLayout(&Canvas);
}

rtl::TRectF TMessageTextBox::DoCalcContentBounds() {
  // The extra 8 is the margin of 4 above the text and 4 below it.
  return rtl::TRectF(0, 0, ClientWidth(), TextHeight() + 8);
}

// ---- TF_MsgDlg ----

TF_MsgDlg::TF_MsgDlg() : dlgSettings(DefaultDlgSettings()) {
  SetCaption(u"Warnung - Rückfrage");
  SetBorderless(true);
  SetPosition(fmx::poScreenCenter);
  Root.SetParent(this);
  AlignClient(&Root);
  RecCaption.SetParent(&Root);
  RecCaption.SetBounds(0, 0, kClientWidth, 31);
  Root.AlignChild(&RecCaption, fmx::alTop);
  lblCaption.SetParent(&RecCaption);
  lblCaption.SetCursor(fmx::crHandPoint);
  RecCaption.AlignChild(&lblCaption, fmx::alClient);
  RecFrame.SetParent(&Root);
  Root.AlignChild(&RecFrame, fmx::alClient);
  RecHeader.SetParent(&RecFrame);
  RecHeader.SetBounds(0, 0, kClientWidth, 72);
  RecFrame.AlignChild(&RecHeader, fmx::alTop);
  Layout1.SetParent(&RecFrame);
  Layout1.SetBounds(0, 0, kClientWidth, 32);
  // At the starting height of 388 the strips take 31 + 72 + (8 + 32 + 23) + 1 = 167, which leaves
  // 221 for the message.
  RecFrame.AlignChild(&Layout1, fmx::alBottom, fmx::TMargins{20, 8, 20, 23});
  RecLine.SetParent(&RecFrame);
  RecLine.SetBounds(0, 0, kClientWidth, 1);
  RecFrame.AlignChild(&RecLine, fmx::alBottom);
  VertScrollBox1.SetParent(&RecFrame);
  RecFrame.AlignChild(&VertScrollBox1, fmx::alClient);
  VertScrollBox1.PopupMenu = &PopupCopy;
  // Stays hidden; CreateButton takes the outline colour of new buttons from it.
  bnOK.Caption = u"&OK";
  bnOK.FillColor = kDodgerBlue;
  bnOK.SetVisible(false);

  mnu_CopyStrToClipb = PopupCopy.AddItem();
  mnu_CopyStrToClipb->Name = u"mnu_CopyStrToClipb";
  mnu_CopyStrToClipb->Text = CopyMessageCaptionDE;
  mnu_CopyStrToClipb->OnClick = [this](fmx::TMenuItem*) { mnu_CopyStrToClipbClick(); };
  // The caption is chosen each time the menu opens, because dlgSettings.lang can change after
  // construction.
  PopupCopy.OnPopup = [this] { PopupCopyPopup(); };

  lblCaption.OnPaint = [this](fmx::TCanvas& C, const rtl::TRectF& R) {
    FillBox(C, R, 0xFF3A3A3A);
    CentredText(C, R, Caption(), 13, true, 0xFFFFFFFF, true);
  };
  lblCaption.OnMouseDown = [this](float X, float Y, float, float) { lblCaptionMouseDown(X, Y); };
  lblCaption.OnMouseMove = [this](float X, float Y, float, float) { lblCaptionMouseMove(X, Y); };
  lblCaption.OnMouseUp = [this](float, float, float, float) { lblCaptionMouseUp(); };
  RecHeader.OnPaint = [this](fmx::TCanvas& C, const rtl::TRectF& R) {
    FillBox(C, R, kDodgerBlue);
    // Any other Glyph1 draws no icon, and the title still starts at 60. The 32-pixel icon is
    // centred in the 72-pixel header: (72 - 32) / 2 = 20.
    if (Glyph1 >= 0 && Glyph1 < 3)
      fmx::DrawThemeIcon(C, DlgIconNames[Glyph1][1], rtl::TRectF(R.Left + 16, R.Top + 20, R.Left + 48, R.Top + 52));
    CentredText(C, rtl::TRectF(R.Left + 60, R.Top, R.Right, R.Bottom), lbInfo, 20, true, 0xFFFFFFFF, false);
  };
  RecLine.OnPaint = [](fmx::TCanvas& C, const rtl::TRectF& R) { FillBox(C, R, 0xFFD0D0D0); };
  OnKeyDown = [this](uint16_t& K, char16_t& C, fmx::TShiftState S) { FormKeyDown(K, C, S); };
  OnKeyUp = [this](uint16_t& K, char16_t& C, fmx::TShiftState S) { FormKeyUp(K, C, S); };
  SetClientSize(kClientWidth, FClientHeight);
  Layout();
}

TF_MsgDlg::~TF_MsgDlg() {
  // FormDestroy: the buttons go before the row that holds them.
  for (auto& b : FButtons) Layout1.AlignChild(b.get(), fmx::alNone);
  FButtons.clear();
}

void TF_MsgDlg::Layout() {
  // The order runs from the outside in, since each Realign uses the size its parent has just been
  // given.
  Root.SetBounds(0, 0, kClientWidth, float(FClientHeight));
  Root.Realign();
  RecFrame.Realign();
  Layout1.Realign();
  VertScrollBox1.Resize();
}

void TF_MsgDlg::SetMessage(const String& Text) {
  VertScrollBox1.lbText.SetText(Text);
  // The scroll range depends on the height of the wrapped text, so it is recalculated with each
  // new message.
  VertScrollBox1.RealignContent();
}

TMsgButton& TF_MsgDlg::CreateButton(const String& Caption, int64_t ModalResult) {
  auto b = std::make_unique<TMsgButton>();
  TMsgButton& B = *b;
  B.Caption = Caption;
  B.Tag = ModalResult;
  B.FillColor = dlgSettings.btnColor;
  B.StrokeColor = bnOK.StrokeColor;
  B.TextColor = dlgSettings.btnTextColor;
  B.SetParent(&Layout1);
  // At the end of the row.
  B.SetBounds(2000, 0, kButtonWidth, 32);
  Layout1.AlignChild(&B, fmx::alLeft, fmx::TMargins{0, 0, 8, 0});
  // The handlers keep a reference to B. It stays valid when FButtons grows, because the vector
  // moves the pointers and not the buttons.
  B.OnPaint = [&B](fmx::TCanvas& C, const rtl::TRectF& R) { B.Paint(C, R); };
  B.OnMouseEnter = [this, &B] { RoundRectMouseEnter(B); };
  B.OnMouseLeave = [this, &B] { RoundRectMouseLeave(B); };
  B.OnMouseDown = [this, &B](float, float, float, float) { bnMouseDown(B); };
  B.OnMouseUp = [this, &B](float, float, float, float) { bnMouseUp(B); };
  B.OnClick = [this, &B] { Press(B); };
  FButtons.push_back(std::move(b));
  Layout1.Realign();
  return B;
}

void TF_MsgDlg::FormShow() {
  // The font and the layout come before the measurement, as both decide where the lines wrap.
  if (dlgSettings.UseFixedFont) {
    fmx::TFont f = VertScrollBox1.lbText.Font();
    f.Family = u"Courier New";
    VertScrollBox1.lbText.SetFont(f);
  }
  Layout();
  const float label = VertScrollBox1.TextHeight();
  const float box = VertScrollBox1.Height();
  if (label + 20 > box) {
    // With label 300 and box 221, grow is 300 - 221 + 40 = 119 and the height becomes 507. With
    // label 700 it would be 519 and is held to the default limit of 400. A negative AddMaxHeight
    // counts as 0.
    const float grow = std::min(label - box + 40, float(std::max(0, dlgSettings.AddMaxHeight)));
    const int32_t g = int32_t(std::nearbyint(grow));
    FClientHeight += g;
    // Moving up by half the growth keeps the window vertically centred where it was.
    SetWindowBounds(Left(), Top() - g / 2, kClientWidth, FClientHeight);
    SetClientSize(kClientWidth, FClientHeight);
    Layout();
  }
  VertScrollBox1.RealignContent();
}

void TF_MsgDlg::RoundRectMouseEnter(TMsgButton& B) {
  B.FillColor = kOrange;
  B.Repaint();
}

void TF_MsgDlg::RoundRectMouseLeave(TMsgButton& B) {
  B.FillColor = dlgSettings.btnColor;
  B.Repaint();
}

void TF_MsgDlg::bnMouseDown(TMsgButton& B) {
  B.FillColor = dlgSettings.btnClickColor;
  B.Repaint();
}

// The button returns to its normal colour, not to the hover orange, even with the pointer still
// over it.
void TF_MsgDlg::bnMouseUp(TMsgButton& B) { RoundRectMouseLeave(B); }

void TF_MsgDlg::bnClick(TMsgButton& B) { SetModalResult(fmx::TModalResult(B.Tag)); }

void TF_MsgDlg::Press(TMsgButton& B) {
  // In this case no modal result is set, so asking for help leaves the dialog open.
  if (B.Tag == fmx::mrHelp && dlgSettings.HelpButtonNoReturn) bnSendHelpMessageClick();
  else bnClick(B);
}

void TF_MsgDlg::bnSendHelpMessageClick() {
  fmx::TMessageManager::DefaultManager().SendMessage(
      fmx::TStringMessage(u"ShowHelp=" + rtl::UTF8ToUTF16(std::to_string(HelpContext))));
}

void TF_MsgDlg::Highlight(int32_t NewIndex) {
  // An index out of range leaves the present highlight alone.
  if (NewIndex < 0 || NewIndex >= int32_t(FButtons.size())) return;
  if (Index >= 0 && Index < int32_t(FButtons.size())) {
    FButtons[size_t(Index)]->StrokeThickness = 1;
    FButtons[size_t(Index)]->Repaint();
  }
  Index = NewIndex;
  FButtons[size_t(Index)]->StrokeThickness = 3;
  FButtons[size_t(Index)]->Repaint();
}

void TF_MsgDlg::FormKeyDown(uint16_t& Key, char16_t& KeyChar, fmx::TShiftState) {
  if (Key == fmx::vkReturn) {
    // Index starts at 0, so Enter presses the first button even before anything was highlighted.
    if (Index >= 0 && Index < int32_t(FButtons.size())) Press(*FButtons[size_t(Index)]);
    return;
  }
  if (KeyChar == 0) return;
  // For "&Ja", typing J or j looks for "&j" and finds it. The first button with the mark is
  // highlighted but not pressed.
  const String mark = u"&" + Lower(String(1, KeyChar));
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (Lower(FButtons[i]->Caption).find(mark) != String::npos) {
      Highlight(int32_t(i));
      return;
    }
}

void TF_MsgDlg::FormKeyUp(uint16_t& Key, char16_t&, fmx::TShiftState) {
  if (Key != fmx::vkTab || FButtons.empty()) return;
  // After the last button the highlight returns to the first; the shift state is not looked at.
  Highlight(Index + 1 >= int32_t(FButtons.size()) ? 0 : Index + 1);
}

void TF_MsgDlg::lblCaptionMouseDown(float X, float Y) {
  FDragging = true;
  FStartPos = rtl::TPointF(X, Y);
}

void TF_MsgDlg::lblCaptionMouseMove(float X, float Y) {
  if (!FDragging || !std::isfinite(X) || !std::isfinite(Y)) return;
  // X and Y are relative to the caption strip, which moves with the window. Pressed at 100 and
  // dragged to 105, the window moves by 5 and the pointer is at 100 again, so FStartPos stays
  // unchanged during the drag.
  MoveBy(int32_t(std::lround(X - FStartPos.X)), int32_t(std::lround(Y - FStartPos.Y)));
}

void TF_MsgDlg::lblCaptionMouseUp() { FDragging = false; }

void TF_MsgDlg::mnu_CopyStrToClipbClick() {
  if (THtClipboard::GTKAvailable()) THtClipboard::SetHTML(String(), Message(), String());
}

void TF_MsgDlg::PopupCopyPopup() {
  // Values other than 1 and 2 keep the caption set before.
  if (dlgSettings.lang == 1) mnu_CopyStrToClipb->Text = CopyMessageCaptionDE;
  else if (dlgSettings.lang == 2) mnu_CopyStrToClipb->Text = CopyMessageCaptionEN;
}

}  // namespace qv
