#include "viewer/ruler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fmx/text.h"

namespace qv {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFFAAAAAA, kLine = 0xFF909090, kDark = 0xFF505050;
// Labels beyond this many centimetres are not numbered (a scroll offset out of any page's reach).
constexpr double kMaxLabel = 1e9;
// No ruler is longer than this (a control on a screen); the labels stop there.
constexpr double kMaxLength = 100000;

// A position for the canvas: finite and inside the range a float holds.
float Fin(double V) { return std::isfinite(V) ? float(std::clamp(V, -1e30, 1e30)) : 0; }

String Decimal(int64_t V) { return rtl::UTF8ToUTF16(std::to_string(V)); }

void FillRect(fmx::TCanvas& C, const rtl::TRectF& R) { C.FillRect(R, 0, 0, 0, 1); }

// Begins the ruler's scene clipped to R: Background white, Band grey, the stroke set for the
// edge and marker lines. Answers the state to restore.
fmx::TCanvasSaveState* BeginRuler(fmx::TCanvas& C, const rtl::TRectF& R, const rtl::TRectF& Background,
                                  const rtl::TRectF& Band) {
  C.BeginScene();
  fmx::TCanvasSaveState* st = C.SaveState();
  C.IntersectClipRect(R);
  C.Fill.Color = kWhite;
  FillRect(C, Background);
  C.Fill.Color = kGrey;
  FillRect(C, Band);
  C.Stroke.Color = kLine;
  C.Stroke.Thickness = 1;
  return st;
}

// The labels' text: 11 px, grey, from the top-left of their box.
void LabelLayout(fmx::TTextLayout& L) {
  fmx::TFont font = L.Font();
  font.Size = 11;
  L.SetFont(font);
  L.SetColor(kGrey);
}

}  // namespace

TRulerMarks RulerMarks(double Offset, double DPI, double ScrollOffset, double Scale, double Origin, double Length) {
  TRulerMarks m;
  const double p = DPI / 2.54;
  m.Step = p * Scale;
  if (!std::isfinite(m.Step) || !(m.Step > 0) || !std::isfinite(ScrollOffset) || !std::isfinite(Offset) ||
      !std::isfinite(Origin) || !std::isfinite(Length) || Length < 0) {
    m.Step = 0;
    m.BandEnd = std::isfinite(Offset) ? std::clamp(std::round(Offset), -kMaxLabel, kMaxLabel) : 0;
    return m;
  }
  m.Scroll = ScrollOffset / m.Step;
  m.BandEnd = std::clamp(std::round(Offset - m.Scroll * m.Step), -kMaxLabel, kMaxLabel);
  if (!std::isfinite(m.Scroll) || std::fabs(m.Scroll) > kMaxLabel || !std::isfinite(m.BandEnd)) {
    m.BandEnd = 0;
    return m;
  }
  Length = std::min(Length, kMaxLength);
  const double first = std::trunc(m.Scroll);
  double last = std::ceil(first + 1 + Length / m.Step);
  // At most one label a pixel of the ruler (and two beyond its ends).
  if (last - first > std::floor(Length) + 2) last = first + std::floor(Length) + 2;
  const double o = Origin + Offset;
  for (double i = first; i <= last; i += 1) {
    const double q = (i - m.Scroll) * m.Step + o;
    if (!std::isfinite(q)) break;
    m.Labels.push_back(TRulerLabel{int64_t(i), q});
  }
  return m;
}

void DrawVertRuler(fmx::TCanvas& Canvas, const rtl::TRectF& R, float Offset, float DPI, float ScrollOffset,
                   float Scale, float Marker) {
  const TRulerMarks m = RulerMarks(Offset, DPI, ScrollOffset, Scale, R.Top, R.Height());
  fmx::TCanvasSaveState* st = BeginRuler(Canvas, R, R, rtl::TRectF(R.Left, R.Top, R.Right, R.Top + Fin(m.BandEnd)));
  Canvas.DrawLine(rtl::TPointF(R.Right - 1, 0), rtl::TPointF(R.Right - 1, R.Bottom), 1);
  if (Marker > -1 && std::isfinite(Marker))
    Canvas.DrawLine(rtl::TPointF(0, std::round(Marker)), rtl::TPointF(R.Right, std::round(Marker)), 1);
  fmx::TTextLayout layout;
  LabelLayout(layout);
  const float mid = R.Left + R.Width() / 2;
  for (const TRulerLabel& l : m.Labels) {
    layout.BeginUpdate();
    layout.SetText(Decimal(l.Value));
    layout.EndUpdate();
    const float h = layout.TextHeight();
    const float top = Fin(l.Pos - h / 2);
    const float bottom = Fin(std::round((double(l.Value) - m.Scroll + 1) * m.Step + R.Top + Offset));
    // Centred across the ruler (the layout's box alignment is worked out here).
    layout.BeginUpdate();
    layout.SetTopLeft(rtl::TPointF(R.Left + std::max(0.0f, (R.Width() - layout.TextWidth()) / 2), top));
    layout.SetMaxSize(rtl::TPointF(R.Width(), std::max(0.0f, bottom - top)));
    layout.EndUpdate();
    layout.RenderLayout(&Canvas);
    const float dot = Fin(l.Pos + m.Step / 2);
    Canvas.Fill.Color = kGrey;
    Canvas.FillEllipse(rtl::TRectF(mid - 1, dot - 1, mid + 1, dot + 1), 1);
  }
  Canvas.RestoreState(st);
  Canvas.EndScene();
}

void DrawHorzRuler(fmx::TCanvas& Canvas, const rtl::TRectF& R, float Offset, float DPI, float ScrollOffset,
                   float Scale, float Marker) {
  const TRulerMarks m = RulerMarks(Offset, DPI, ScrollOffset, Scale, R.Left, R.Width());
  fmx::TCanvasSaveState* st =
      BeginRuler(Canvas, R, rtl::TRectF(0, 0, R.Right, R.Bottom), rtl::TRectF(0, R.Top, Fin(m.BandEnd), R.Bottom));
  Canvas.DrawLine(rtl::TPointF(Offset + R.Left, R.Bottom - 1), rtl::TPointF(R.Right, R.Bottom - 1), 1);
  if (Marker > -1 && std::isfinite(Marker))
    Canvas.DrawLine(rtl::TPointF(Marker, R.Top), rtl::TPointF(Marker, R.Bottom), 1);
  fmx::TTextLayout layout;
  LabelLayout(layout);
  const float mid = (R.Bottom - R.Top) / 2;
  for (const TRulerLabel& l : m.Labels) {
    Canvas.Fill.Color = kDark;
    layout.BeginUpdate();
    layout.SetText(Decimal(l.Value));
    layout.EndUpdate();
    const float left = Fin(l.Pos - layout.TextWidth() / 2);
    layout.BeginUpdate();
    layout.SetTopLeft(rtl::TPointF(left, R.Top));
    layout.SetMaxSize(rtl::TPointF(std::max(0.0f, R.Right - left), R.Height()));
    layout.EndUpdate();
    layout.RenderLayout(&Canvas);
    const float dot = Fin(l.Pos + m.Step / 2);
    Canvas.FillEllipse(rtl::TRectF(dot - 1, mid - 1, dot + 1, mid + 1), 1);
  }
  Canvas.RestoreState(st);
  Canvas.EndScene();
}

}  // namespace qv
