/*
 * Keeps drawing calls as records and replays them on a canvas of any class. THtMetaList::Play runs
 * the records in the order they were added, and that order matters because matrix, clip and state
 * records affect what follows them. A record that holds tool objects compares their class with the
 * target canvas's: matching tools are used directly, others are converted for the draw. Colours
 * faded for a draw are put back afterwards, so a list can be played again with another opacity.
 */
#include "canvas/meta_records.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "canvas/font_collection.h"
#include "foundation/geometry_colour.h"  // ApplyOpacity

namespace qv {

// ---------------------------------------------------------------------------------------
// Helpers

namespace {

// Reaches the protected clip flag of any path.
struct TPathAccess : THtPath {
  // Naming the member through the derived struct satisfies the protected access, yet the pointer
  // has type bool THtPath::*, so it can be applied to a path of any class.
  static bool THtPath::*ForClipField() { return &TPathAccess::FForClip; }
};

// A solid pen without dashes is stored by the text and rectangle records as colour and width; any
// other pen has to be cloned.
bool NeedsPenObject(const THtPen* P) { return P->Style() != hpsSolid || !P->Dashes.empty(); }

// The colour of a tool set to ApplyOpacity for one call and put back afterwards.
class TBrushOpacity {
 public:
  TBrushOpacity(THtBrush* B, float Opacity) : FB(B) {
    // With a null brush or opacity 1 nothing is touched, and FSet stays false so that the
    // destructor leaves the brush alone too.
    if (FB && Opacity != 1) {
      FOld = FB->Color();
      FB->SetColor(ApplyOpacity(FOld, Opacity));
      FSet = true;
    }
  }
  ~TBrushOpacity() {
    if (FSet) FB->SetColor(FOld);
  }
  TBrushOpacity(const TBrushOpacity&) = delete;
  TBrushOpacity& operator=(const TBrushOpacity&) = delete;

 private:
  THtBrush* FB;
  uint32_t FOld = 0;
  bool FSet = false;
};

class TPenOpacity {
 public:
  TPenOpacity(THtPen* P, float Opacity) : FP(P) {
    if (FP && Opacity != 1) {
      FOld = FP->Color();
      FP->SetColor(ApplyOpacity(FOld, Opacity));
      FSet = true;
    }
  }
  // Runs on an exception as well, so a failed draw does not leave the recorded pen faded.
  ~TPenOpacity() {
    if (FSet) FP->SetColor(FOld);
  }
  TPenOpacity(const TPenOpacity&) = delete;
  TPenOpacity& operator=(const TPenOpacity&) = delete;

 private:
  THtPen* FP;
  uint32_t FOld = 0;
  bool FSet = false;
};

// A brush for Canvas: the record's own (with the colour treatment) or a converted one.
class TDrawBrush {
 public:
  TDrawBrush(THtBrush* B, THtCanvas& Canvas, float Opacity) {
    // The classes must be the same object; a brush of a derived class is converted as well.
    if (B->ClassType() == Canvas.BrushClass()) {
      FBrush = B;
      FOpacity = std::make_unique<TBrushOpacity>(B, Opacity);
    } else {
      FBrush = ConvertBrush(B, Canvas, Opacity, FOwned);
    }
  }
  ~TDrawBrush() {
    // The colour goes back while the brush still exists. A converted brush is deleted only if
    // ConvertBrush handed it over; one from GetBrush stays with the canvas.
    FOpacity.reset();
    if (FOwned) delete FBrush;
  }
  TDrawBrush(const TDrawBrush&) = delete;
  TDrawBrush& operator=(const TDrawBrush&) = delete;
  THtBrush* Get() const { return FBrush; }

 private:
  THtBrush* FBrush = nullptr;
  bool FOwned = false;
  std::unique_ptr<TBrushOpacity> FOpacity;
};

// A path for Canvas: the record's own, its point list, or a temporary path parsed from it;
// nil when the recorded path has no point list and must be converted.
class TDrawPath {
 public:
  TDrawPath(const THtPath* P, THtCanvas& Canvas) {
    if (IsOfPathClass(P, Canvas.PathClass())) {
      FPath = P;
      return;
    }
    const THtCustomPath* C = P->CustomPath();
    // Without a point list there is nothing to convert from, so Get returns null and the callers
    // skip the drawing.
    if (!C) return;
    // A canvas that uses the base path class takes the point list itself, which saves building a
    // temporary path.
    if (Canvas.PathClass() == THtCanvas::ClassRef()->PathClass()) {
      FPath = C;
      return;
    }
    FTemp.reset(Canvas.PathClass()->Create());
    // The flag is set before Parse, so it is already in force while the points are added.
    SetPathForClip(*FTemp, P->ForClip());
    FTemp->Parse(C->AsString());
    FPath = FTemp.get();
  }
  const THtPath* Get() const { return FPath; }
  bool Native() const { return FPath && !FTemp && FPath->CustomPath() != FPath; }

 private:
  const THtPath* FPath = nullptr;
  std::unique_ptr<THtPath> FTemp;
};

}  // namespace

void SetPathForClip(THtPath& Path, bool AForClip) { Path.*TPathAccess::ForClipField() = AForClip; }

bool IsOfPathClass(const THtPath* Path, const THtPathClass* PathClass) {
  if (!Path || !PathClass) return false;
  // A class object does not tell the C++ type of its paths, so one path is created as a probe and
  // its type remembered per class. The comparison is exact: a path of a derived type does not
  // match.
  static std::mutex Lock;
  static std::unordered_map<const THtPathClass*, std::type_index> Types;
  std::type_index T = typeid(*Path);
  {
    // The lock is not held while Create runs. Two threads may therefore both probe the same class,
    // which does no harm because emplace keeps the first entry.
    std::lock_guard<std::mutex> g(Lock);
    auto it = Types.find(PathClass);
    if (it != Types.end()) return it->second == T;
  }
  std::unique_ptr<THtPath> Probe(PathClass->Create());
  const THtPath& ProbeRef = *Probe;
  std::type_index PT = typeid(ProbeRef);
  std::lock_guard<std::mutex> g(Lock);
  Types.emplace(PathClass, PT);
  return PT == T;
}

THtBrush* ConvertBrush(const THtBrush* Brush, THtCanvas& Canvas, float Opacity, bool& Owned) {
  Owned = false;
  if (Brush->Kind == hbGradient) {
    THtBrush* B = Canvas.BrushClass()->CreateGradient(Brush->GradientRect, 0, 0, Brush->Angle, Brush->FillRect);
    B->SetGradientColors(Brush->GradientPositions, Brush->GradientColors);
    // The caller has to delete a gradient brush made here. For a solid one Owned stays false and
    // the brush belongs to the canvas.
    Owned = true;
    return B;
  }
  if (Brush->Kind == hbRadial) {
    THtBrush* B = Canvas.BrushClass()->CreateRadialGradient(Brush->OffsetX, Brush->OffsetY, Brush->CX, Brush->CY,
                                                            Brush->FX, Brush->FY, Brush->Radius, Brush->Matrix);
    B->SetGradientColors(Brush->GradientPositions, Brush->GradientColors);
    Owned = true;
    return B;
  }
  return Canvas.GetBrush(ApplyOpacity(Brush->Color(), Opacity));
}

THtPen* ConvertPen(const THtPen* Pen, THtCanvas& Canvas) {
  // GetPen takes only colour and width, so the other properties are copied one by one. The pen
  // belongs to the canvas: callers do not free it, and they set its style back to solid after
  // drawing.
  THtPen* P = Canvas.GetPen(Pen->Color(), Pen->Width());
  P->SetStyle(Pen->Style());
  P->SetLineJoin(Pen->LineJoin());
  P->SetLineCap(Pen->LineCap());
  P->SetDashOffset(Pen->DashOffset());
  P->SetDashUnits(Pen->Dashes);
  return P;
}

THtFont* ConvertFont(const THtFont* Font, THtCanvas& Canvas) {
  THtFontCollection* FC = Canvas.FontCollection();
  // The canvas's own collection comes first, then the shared one. With neither the result is null
  // and the text record draws nothing.
  if (!FC) FC = Canvas.SharedFontCollection();
  if (!FC) return nullptr;
  THtFont* F = FC->GetFont(Font->RealName, Font->Style(), {}, Font->Height());
  F->SetStyle(Font->Style());
  F->SetScale(Font->Scale());
  return F;
}

// ---------------------------------------------------------------------------------------
// Text

static String RecordedText(const String& s) {
  // Characters are replaced one for one, so the length stays the same: "a", CR, LF, "b" becomes
  // "a", two spaces, "b".
  String r = s;
  for (Char& c : r)
    if (c == 0xA0 || c == u'\r' || c == u'\n') c = u' ';
  return r;
}

THtMetaTextRec::THtMetaTextRec(const String& s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle)
    : Text(RecordedText(s)), Font(AFont), R(AR), TextStyle(ATextStyle) {
  // The font is shared, not cloned, and its style may change before the list is played, so the
  // style in use now is kept in the record.
  if (AFont) FontStyle = AFont->Style();
  UnderlineColor = ATextStyle.DecorationColor;
  // Kept apart from TextStyle.Opacity, which PrepareFont overwrites. Text recorded at 0.8 and
  // played at 0.5 gets 0.4 each time; multiplying in place would give 0.2 on the second play.
  Opacity = ATextStyle.Opacity;
}

THtFont* THtMetaTextRec::PrepareFont(THtCanvas& Canvas, float AOpacity, bool& Converted) {
  Converted = false;
  if (!Font) return nullptr;
  // Other drawing may have left the shared font in another style or scale, so both are set before
  // each use.
  Font->SetStyle(FontStyle);
  TextStyle.Opacity = Opacity * AOpacity;
  Font->SetScale(1);
  if (Font->ClassType() == Canvas.FontClass()) return Font;
  Converted = true;
  return ConvertFont(Font, Canvas);
}

void THtMetaTextRec::Draw(THtCanvas& Canvas, float AOpacity) {
  // Text outside the visible part is skipped before a font is converted for it.
  if (!Canvas.DocumentRectInView(R)) return;
  bool Converted;
  THtFont* F = PrepareFont(Canvas, AOpacity, Converted);
  if (!F) return;
  // The record already holds just the wanted part, so drawing starts at the 1-based first
  // character and takes the whole text.
  Canvas.DrawString(Text, R, F, TextStyle, 1, int32_t(Text.size()));
}

THtMetaTextExRec::THtMetaTextExRec(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                   const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke)
    : THtMetaTextRec(s, R, Font, TextStyle), Spacing(ASpacing) {
  // HasFill tells a missing brush from a solid one, since both leave Fill null.
  HasFill = AFill != nullptr;
  if (AFill) {
    if (AFill->Kind != hbSolid)
      Fill.reset(AFill->Clone());
    else
      FillColor = AFill->Color();
  }
  HasStroke = AStroke != nullptr;
  if (AStroke) {
    if (NeedsPenObject(AStroke)) {
      Stroke.reset(AStroke->Clone());
    } else {
      StrokeColor = AStroke->Color();
      StrokeWidth = AStroke->Width();
    }
  }
}

void THtMetaTextExRec::Draw(THtCanvas& Canvas, float AOpacity) {
  if (!Canvas.DocumentRectInView(R)) return;
  bool Converted;
  THtFont* F = PrepareFont(Canvas, AOpacity, Converted);
  if (!F) return;
  THtBrush* FillB = nullptr;
  bool FillOwned = false;
  // Converted stands for all the tools: if the font is of a foreign class, the cloned brush and
  // pen are converted too.
  if (Fill)
    FillB = Converted ? ConvertBrush(Fill.get(), Canvas, AOpacity, FillOwned) : Fill.get();
  else if (HasFill)
    FillB = Canvas.GetBrush(FillColor);
  // Frees a gradient brush made for this draw; for the record's own brush or one of the canvas the
  // pointer is null.
  std::unique_ptr<THtBrush> FillFree(FillOwned ? FillB : nullptr);
  THtPen* StrokeP = nullptr;
  if (Stroke)
    StrokeP = Converted ? ConvertPen(Stroke.get(), Canvas) : Stroke.get();
  else if (HasStroke)
    StrokeP = Canvas.GetPen(StrokeColor, StrokeWidth);
  Canvas.DrawStringEx(Text, R, F, TextStyle, Spacing, FillB, StrokeP, 1, int32_t(Text.size()));
  // The canvas's pen goes back to solid so that dashes do not show up in later drawing. The
  // record's own pen keeps its style.
  if (StrokeP && StrokeP != Stroke.get()) StrokeP->SetStyle(hpsSolid);
}

// ---------------------------------------------------------------------------------------
// Paths and lines

THtMetaPathRec::THtMetaPathRec(const THtPath* APath, THtBrush* ABrush, THtPen* APen, bool AFill) : Fill(AFill) {
  // Path and tools are cloned, so the caller may change or free them after recording. The path
  // must not be null.
  Path.reset(APath->Clone());
  if (ABrush) Brush.reset(ABrush->Clone());
  if (APen) Pen.reset(APen->Clone());
  // Worked out once here, so that each play can test visibility without walking the path.
  Path->GetBounds(Bounds, nullptr);
}

void THtMetaPathRec::Draw(THtCanvas& Canvas, float AOpacity) {
  if (!Canvas.DocumentRectInView(Bounds)) return;
  // Only path and brush decide this; a pen of another class is converted further down.
  bool SameTools = IsOfPathClass(Path.get(), Canvas.PathClass()) &&
                   (!Brush || Brush->ClassType() == Canvas.BrushClass());
  if (SameTools) {
    if (Fill && Brush) {
      // A gradient takes its colours from the list of stops and not from Color, so TBrushOpacity
      // would not fade it. Each stop is faded for this draw and the recorded stops are put back
      // after it.
      if (AOpacity != 1 && Brush->Kind == hbGradient) {
        TCardinalArray Old = Brush->GradientColors;
        TSingleArray Positions = Brush->GradientPositions;
        TCardinalArray Faded = Old;
        for (uint32_t& c : Faded) c = ApplyOpacity(c, AOpacity);
        Brush->SetGradientColors(Positions, Faded);
        Canvas.FillPath(Brush.get(), Path.get());
        Brush->SetGradientColors(Positions, Old);
      } else if (Brush->Kind == hbRadial) {
        Canvas.FillPath(Brush.get(), Path.get());
      } else {
        TBrushOpacity o(Brush.get(), AOpacity);
        Canvas.FillPath(Brush.get(), Path.get());
      }
    } else if (!Fill && Pen) {
      // With a pen of another class the guard gets null and does nothing.
      TPenOpacity o(Pen->ClassType() == Canvas.PenClass() ? Pen.get() : nullptr, AOpacity);
      Canvas.DrawPath(Pen->ClassType() == Canvas.PenClass() ? Pen.get() : ConvertPen(Pen.get(), Canvas),
                      Path.get());
    }
    return;
  }
  TDrawPath P(Path.get(), Canvas);
  if (!P.Get()) return;
  if (Fill && Brush) {
    bool Owned;
    THtBrush* B = ConvertBrush(Brush.get(), Canvas, AOpacity, Owned);
    // Holds only a brush that ConvertBrush handed over, so a brush of the canvas is not freed.
    std::unique_ptr<THtBrush> Free(Owned ? B : nullptr);
    Canvas.FillPath(B, P.Get());
  } else if (!Fill && Pen) {
    THtPen* Pn = ConvertPen(Pen.get(), Canvas);
    Canvas.DrawPath(Pn, P.Get());
    Pn->SetStyle(hpsSolid);
  }
}

THtMetaLineRec::THtMetaLineRec(THtPen* APen, float ax1, float ay1, float ax2, float ay2)
    : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {
  if (APen) {
    // A plain THtPen is enough as a store of values, because Draw always takes its pen from the
    // canvas and copies the settings over.
    Pen = std::make_unique<THtPen>(APen->Color(), APen->Width());
    Pen->Assign(*APen);
  }
}

void THtMetaLineRec::Draw(THtCanvas& Canvas, float AOpacity) {
  if (!Pen) return;
  THtPen* P = Canvas.GetPen(ApplyOpacity(Pen->Color(), AOpacity), Pen->Width());
  P->SetLineJoin(Pen->LineJoin());
  P->SetLineCap(Pen->LineCap());
  P->SetStyle(Pen->Style());
  P->SetDashOffset(Pen->DashOffset());
  P->Mode = Pen->Mode;
  P->SetDashUnits(Pen->Dashes);
  Canvas.DrawLine(P, x1, y1, x2, y2);
}

// ---------------------------------------------------------------------------------------
// Images

THtMetaImageRec::THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest, float AOpacity)
    : Image(AImage), RSource(ARSource), RDest(ARDest), Opacity(AOpacity) {}

THtMetaImageRec::~THtMetaImageRec() {
  // The image normally belongs to someone else; it is freed here only if the record made it.
  if (FImageSelfCreated) delete Image;
}

THtImage* THtMetaImageRec::ConvertImage(THtCanvas& Canvas) {
  TBytes B = GetImageBytes(Image);
  if (B.empty()) return nullptr;
  std::unique_ptr<THtImage> I(THtImage::CreateFromBytes(B, Canvas.ImageClass()));
  // The size is taken from the recorded image, so the converted one counts as equally large
  // whatever its bytes say.
  I->Width = Image->Width;
  I->Height = Image->Height;
  // If the image cannot be prepared, it is freed here and the caller gets null and draws nothing.
  if (!I->Prepare()) return nullptr;
  return I.release();
}

void THtMetaImageRec::Draw(THtCanvas& Canvas, float AOpacity) {
  if (!Image || !Canvas.DocumentRectInView(RDest)) return;
  if (Image->ClassType() == Canvas.ImageClass() || Image->IsMeta) {
    Canvas.DrawImage(Image, RDest, Opacity * AOpacity);
    return;
  }
  // The converted image lives for this one draw, so each play on such a canvas converts again.
  std::unique_ptr<THtImage> I(ConvertImage(Canvas));
  if (I) Canvas.DrawImage(I.get(), RDest, Opacity * AOpacity);
}

void THtMetaImageRec::Unify() {
  if (Image && Image->DataStream()) {
    TStream* S = Image->DataStream();
    // The stream may have been read before, so reading starts again from the beginning.
    S->SetPosition(0);
    ImageData = S->ReadRemaining();
  }
  if (FImageSelfCreated) delete Image;
  FImageSelfCreated = false;
  Image = nullptr;
}

static void MeasureToPx(TMeasure& M) {
  if (M.GetAuto()) return;
  // The value is read before the links are cut, because resolving it may need them. Afterwards the
  // measure is a plain pixel number and holds no pointers into the document; auto has no number
  // and is left as it is.
  float v = M.Px();
  M.Calc = nullptr;
  M.Parent = nullptr;
  M.Style = nullptr;
  M.SetPx(v);
}

THtMetaFillImageRec::THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, float AOriginDeltaX,
                                         float AOriginDeltaY, const TElementBackground& ABackground,
                                         float AOpacity, float ARadius)
    : THtMetaImageRec(AImage, TRectF(), AR, AOpacity),
      OriginDeltaX(AOriginDeltaX),
      OriginDeltaY(AOriginDeltaY),
      Radius(ARadius) {
  Background = std::make_unique<TElementBackground>();
  // The record works on its own copy, so fixing the measures does not change the caller's
  // background.
  Background->Assign(ABackground);
  for (TMeasure* M : {&Background->PositionX, &Background->PositionY, &Background->SizeWidth,
                      &Background->SizeHeight})
    MeasureToPx(*M);
  Background->Style = nullptr;
}

void THtMetaFillImageRec::Draw(THtCanvas& Canvas, float AOpacity) {
  if (!Image) return;
  // A recorded picture (SVG) is drawn by every canvas as it stands, as THtMetaImageRec does.
  if (Image->ClassType() == Canvas.ImageClass() || Image->IsMeta) {
    Canvas.FillImage(RDest, Image, OriginDeltaX, OriginDeltaY, *Background, Opacity * AOpacity, Radius);
    return;
  }
  // Without a data stream there are no bytes to build an image of the canvas's class from.
  if (!Image->DataStream()) return;
  std::unique_ptr<THtImage> I(ConvertImage(Canvas));
  if (I) Canvas.FillImage(RDest, I.get(), OriginDeltaX, OriginDeltaY, *Background, Opacity * AOpacity, Radius);
}

// ---------------------------------------------------------------------------------------
// Matrices, states, clips

void THtMetaMatrixRec::Draw(THtCanvas& Canvas, float) { Canvas.MatrixTransform(M, true); }

void THtMetaStateRec::Draw(THtCanvas& Canvas, float) {
  // The canvas keeps the saved states, so these records work only in pairs and in recorded order.
  if (Save)
    Canvas.SaveState();
  else
    Canvas.RestoreState();
}

THtMetaClipRec::THtMetaClipRec(const TRectF& AClip, const THtPath* APath) : Clip(AClip) {
  // A null Path later tells Draw to clip to the rectangle instead.
  if (APath) Path.reset(APath->Clone());
}

void THtMetaClipRec::Draw(THtCanvas& Canvas, float) {
  if (!Path) {
    Canvas.IntersectClip(Clip);
    return;
  }
  TDrawPath P(Path.get(), Canvas);
  if (P.Get()) Canvas.IntersectClip(P.Get());
}

// ---------------------------------------------------------------------------------------
// Ellipses and rectangles

THtMetaEllipseRec::THtMetaEllipseRec(float ax, float ay, float aw, float ah, THtBrush* ABrush, THtPen* APen)
    : X(ax), Y(ay), w(aw), h(ah) {
  if (ABrush) Brush.reset(ABrush->Clone());
  if (APen) Pen.reset(APen->Clone());
}

void THtMetaEllipseRec::Draw(THtCanvas& Canvas, float AOpacity) {
  // Brush and pen are alternatives here: with both set, only the fill would be drawn.
  if (Brush) {
    TDrawBrush B(Brush.get(), Canvas, AOpacity);
    Canvas.FillEllipse(B.Get(), X, Y, w, h);
  } else if (Pen) {
    if (Pen->ClassType() == Canvas.PenClass()) {
      TPenOpacity o(Pen.get(), AOpacity);
      Canvas.DrawEllipse(Pen.get(), X, Y, w, h);
    } else {
      THtPen* P = ConvertPen(Pen.get(), Canvas);
      Canvas.DrawEllipse(P, X, Y, w, h);
      P->SetStyle(hpsSolid);
    }
  }
}

THtMetaRectRec::THtMetaRectRec(float AX, float AY, float AW, float AH, THtBrush* ABrush, THtPen* APen)
    : X(AX), Y(AY), w(AW), h(AH) {
  if (ABrush) {
    // Fill and Stroke say whether to draw at all. Brush and Pen are set only when a colour, or a
    // colour and a width, cannot describe the tool.
    Fill = true;
    if (ABrush->Kind != hbSolid)
      Brush.reset(ABrush->Clone());
    else
      BrushColor = ABrush->Color();
  }
  if (APen) {
    Stroke = true;
    if (NeedsPenObject(APen)) {
      Pen.reset(APen->Clone());
    } else {
      PenColor = APen->Color();
      PenWidth = APen->Width();
    }
  }
}

void THtMetaRectRec::Draw(THtCanvas& Canvas, float AOpacity) {
  // Back from origin and size to edges: X 10 and w 100 give a right edge of 110.
  TRectF RR(X, Y, X + w, Y + h);
  if (!Canvas.DocumentRectInView(RR)) return;
  // The fill comes first, so that a stroke in the same record lies on top of it.
  if (Fill) {
    auto FillWith = [&](THtBrush* B) {
      if (Rounded)
        Canvas.FillRoundRect(B, RR, Rx, Ry);
      else
        Canvas.FillRectangle(B, X, Y, w, h);
    };
    if (Brush) {
      TDrawBrush B(Brush.get(), Canvas, AOpacity);
      FillWith(B.Get());
    } else {
      FillWith(Canvas.GetBrush(ApplyOpacity(BrushColor, AOpacity)));
    }
  }
  if (Stroke) {
    auto StrokeWith = [&](THtPen* P) {
      if (Rounded)
        Canvas.RoundRect(P, RR, Rx, Ry);
      else
        Canvas.DrawRectangle(P, X, Y, w, h);
    };
    if (!Pen) {
      StrokeWith(Canvas.GetPen(ApplyOpacity(PenColor, AOpacity), PenWidth));
    } else if (Pen->ClassType() == Canvas.PenClass()) {
      // The guard lives to the end of this branch, so the colour is put back only after the stroke
      // is drawn.
      TPenOpacity o(Pen.get(), AOpacity);
      StrokeWith(Pen.get());
    } else {
      THtPen* P = ConvertPen(Pen.get(), Canvas);
      StrokeWith(P);
      P->SetStyle(hpsSolid);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Links and shadows

void THtMetaLinkRec::Draw(THtCanvas& Canvas, float) { Canvas.DrawLink(R, Href, IsAnchor); }

THtMetaShadowRec::THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps) : FProps(AProps) {
  // The path is kept as text, which can be parsed into a path of any class. It stays empty for a
  // null path or one without a point list.
  if (APath && APath->CustomPath()) FPathData = APath->CustomPath()->AsString();
}

void THtMetaShadowRec::Draw(THtCanvas& Canvas, float) {
  // With no outline stored the shadow is drawn from the properties alone, with a null path.
  if (FPathData.empty()) {
    Canvas.DrawShadow(nullptr, FProps);
    return;
  }
  std::unique_ptr<THtPath> P(Canvas.PathClass()->Create());
  // The path is meant for drawing and not for clipping, so the flag is cleared before Parse.
  SetPathForClip(*P, false);
  P->Parse(FPathData);
  P->EndPath();
  Canvas.DrawShadow(P.get(), FProps);
}

// ---------------------------------------------------------------------------------------
// The list

THtMetaList::THtMetaList(bool AOwnsObjects) : FRecs(AOwnsObjects) {}

THtMetaList::~THtMetaList() = default;

THtMetaCanvasRec* THtMetaList::Add(THtMetaCanvasRec* ARec) {
  // Whether the list frees the record depends on the flag given to its constructor. A record
  // shared by several lists must be owned by just one of them.
  FRecs.Add(ARec);
  return ARec;
}

void THtMetaList::Play(THtCanvas& ACanvas, float AOpacity) {
  for (int32_t i = 0; i < Count(); ++i) {
    THtMetaCanvasRec* R = GetRec(i);
    // The callback runs before the record is drawn, so what it sets on the canvas already applies
    // to that record.
    if (FOnDrawRec) FOnDrawRec(R, ACanvas, AOpacity, Page);
    R->Draw(ACanvas, AOpacity);
  }
}

void THtMetaList::Unify() {
  for (int32_t i = 0; i < Count(); ++i) GetRec(i)->Unify();
}

}  // namespace qv

namespace qv {
namespace {
// Images holding a recorded drawing free and play it through these.
struct TRegisterMetaListOps {
  // The constructor runs while the program's static objects are set up, so the hooks are in place
  // before main uses an image.
  TRegisterMetaListOps() {
    // Gives up one reference, matching the AddRef in THtPageMeta::AsImage; the list goes only with
    // the last holder.
    MetaListOps.Free = [](THtMetaList* Meta) { Meta->Release(); };
    MetaListOps.Play = [](THtMetaList* Meta, THtCanvas& Canvas, float Opacity) { Meta->Play(Canvas, Opacity); };
  }
} RegisterMetaListOps;
}  // namespace
}  // namespace qv
