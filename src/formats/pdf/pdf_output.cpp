/*
 * Collects what a page draws as a list of records and turns that list into SVG markup in two
 * strings, GraphicsLayer and TextLayer. Characters gather in an open run that FlushText turns into
 * one text record; a clip waits as path data until the next path needs it, and then becomes a
 * group. Anything that adds a graphic or a group flushes the run first, so the records stay in
 * drawing order. WriteRecords comes last: it flushes, adds the annotations, writes the definitions
 * and then walks the records once.
 */
#include "formats/pdf/pdf_output.h"

#include <algorithm>
#include <cmath>

#include "formats/pdf/pdf_document.h"
#include "foundation/geometry_colour.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"

namespace qv {

// The NaN test has to come first: every comparison with NaN is false, so std::clamp would hand it
// back unchanged. Infinities end at plus or minus MaxPageNumber.
double ClampToPage(double V) {
  if (std::isnan(V)) return 0;
  return std::clamp(V, -MaxPageNumber, MaxPageNumber);
}

namespace {

float Finite(float v) { return float(ClampToPage(v)); }

void AddNumber(TFastString& S, double v, int32_t Digits) { S.Add(double(Finite(float(v))), Digits, false); }

void ClampPoint(TPointF& P) {
  P.X = Finite(P.X);
  P.Y = Finite(P.Y);
}

}  // namespace

void ClampPathPoints(THtCustomPath& Path) {
  for (int32_t i = 0; i < Path.Count(); ++i) {
    THtPathRec* R = Path.GetRec(i);
    ClampPoint(R->Point);
    for (TPointF& P : R->Points) ClampPoint(P);
  }
}

TPDFOutput::TPDFOutput(TPDFDocument* ADocument, TPDFPage* APage) : Document(ADocument), Page(APage) {
  RunMatrix.Reset();
}

// The reference points into the Records vector, so it is valid only until the next record is
// added. FLastGraphic follows every kind but text, which lets AddPath look past text runs.
TPDFRec& TPDFOutput::AddRecord(TPDFRecKind Kind) {
  Records.emplace_back();
  Records.back().Kind = Kind;
  if (Kind != prkText) FLastGraphic = int64_t(Records.size()) - 1;
  return Records.back();
}

int32_t TPDFOutput::NextId() { return Document ? Document->FNextId++ : 0; }

void TPDFOutput::AddRunChar(Char C, float Offset) {
  if (RunLength >= MaxRunLength) {
    // A full run is written, and the rest goes on from the pen as a run of its own.
    const float X = RunEndX, Y = RunEndY;
    const float Size = RunFontSize;
    const bool Transformed = RunTransformed;
    const THtMatrixData M = RunMatrix;
    FlushText();
    RunMatrix = M;
    RunMatrix.a31() = X;
    RunMatrix.a32() = Y;
    RunMatrix.UpdateFlags();
    RunTransformed = Transformed;
    RunFontSize = Size;
    // The shift belonged to the origin of the run just written; the new origin is the pen position
    // itself.
    RunShift = 0;
  }
  if (RunChars.size() <= size_t(RunLength)) RunChars.resize(size_t(RunLength) + 64);
  RunChars[size_t(RunLength)] = C;
  RunOffsets[RunLength] = Offset;
  ++RunLength;
}

void TPDFOutput::FlushText() {
  if (RunLength <= 0) return;
  TFastString& B = RunBuilder;
  B.Clear();
  B.Add(u"<text class=\"").Add(EscapeAttributeValue(RunClass)).AddChar(u'"');
  THtMatrixData M = RunMatrix;
  // The scale of the run, rounded to a whole number of at least 1, sets the smallest offset worth
  // writing and its decimals. Scale 5 gives a threshold of 0.06 and two decimals, scale 12 gives
  // 0.001 and three.
  int32_t S = int32_t(std::lround(std::min(1.0e6f, Finite(std::max(std::fabs(M.a11()), std::fabs(M.a12()))))));
  if (S < 2) S = 1;
  float T;
  int32_t D;
  if (S <= 2) {
    T = 0.2f;
    D = 1;
  } else if (S <= 10) {
    T = 0.3f / float(S);
    D = 2;
  } else {
    T = 0.001f;
    D = 3;
  }
  const int32_t Length = std::min(RunLength, MaxRunLength);
  int32_t Last = -1;
  // Finds the last offset that matters, so that trailing negligible ones are not written. The
  // search starts at Length - 2 because the offset after the last character moves nothing. With
  // offsets 0, 0.5, 0, 0 Last becomes 1.
  for (int32_t i = Length - 2; i >= 0; --i)
    if (std::fabs(RunOffsets[i]) > T) {
      Last = i;
      break;
    }
  // The shift runs along the text's own horizontal axis. A matrix flagged as identity now has an
  // offset, so its flag must change as well.
  if (RunShift != 0) {
    M.a31() += RunShift * M.a11();
    M.a32() += RunShift * M.a12();
    if (M.Flags == mfIdentity) M.Flags = mfTranslation;
  }
  const float X = Finite(M.a31()), Y = Finite(M.a32());
  float First = X;
  if (RunTransformed) {
    for (float& v : M.Data) v = Finite(v);
    B.Add(u" transform=\"").Add(M.AsString(false)).AddChar(u'"');
    // The transform already places the run, so its first dx is 0. Without a transform the first dx
    // carries X, as no x attribute is written then.
    First = 0;
  } else {
    B.Add(u" y=\"");
    AddNumber(B, Y, 1);
    B.AddChar(u'"');
    if (Last == -1) {
      B.Add(u" x=\"");
      AddNumber(B, X, 1);
      B.AddChar(u'"');
    }
  }
  if (Last >= 0) {
    B.Add(u" dx=\"");
    AddNumber(B, First, 1);
    // Offset i moves character i + 1, hence the extra leading value: Last = 1 gives three numbers,
    // for characters 0, 1 and 2.
    for (int32_t i = 0; i <= Last; ++i) {
      B.AddChar(u' ');
      AddNumber(B, RunOffsets[i], D);
    }
    B.AddChar(u'"');
  }
  B.AddChar(u'>');
  // Control characters but the tab have no place in markup.
  String Text;
  Text.reserve(size_t(Length));
  bool Escape = false;
  for (int32_t i = 0; i < Length; ++i) {
    const Char c = RunChars[size_t(i)];
    if (c < 32 && c != u'\t') continue;
    if (c == u'&' || c == u'<' || c == u'>') Escape = true;
    Text.push_back(c);
  }
  B.Add(Escape ? EscapeHTMLText(Text) : Text).Add(u"</text>");
  // For size 10 on a baseline at 100 the box reaches from 92 to 102. HideTextUnder relies on these
  // proportions to find the baseline again.
  const TRectF Box(X, Y - 0.8f * RunFontSize, Finite(RunEndX), Finite(RunEndY) + 0.2f * RunFontSize);
  if (!CullText || RectsIntersect(Box, CullRect)) {
    TPDFRec& R = AddRecord(prkText);
    R.Content = B.AsString();
    R.Bounds = Box;
  }
  RunLength = 0;
  RunTransformed = false;
}

void TPDFOutput::SetClip(const THtCustomPath& Path, bool EvenOdd) {
  String Data = Path.AsString();
  // Setting the clip that is already pending changes nothing, not even ClipDepth. A different
  // pending clip is opened first, so that the new one nests inside it.
  if (Data == PendingClip && EvenOdd == PendingEvenOdd && !PendingClip.empty()) return;
  if (!PendingClip.empty()) CommitClip();
  ++ClipDepth;
  PendingClip = std::move(Data);
  PendingEvenOdd = EvenOdd;
  ClipIsRect = Path.IsRect();
  if (ClipIsRect) Path.GetBounds(ClipRect, nullptr);
  ClipRectDepth = ClipIsRect ? ClipDepth : -1;
}

bool TPDFOutput::VisibleCover(const TRectF& R, TRectF& Cover) const {
  Cover = TRectF(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
                 std::max(R.Top, R.Bottom));
  if (ClipDepth == 0) return true;
  // One clip open, the rectangle set last: the picture shows where both are.
  if (ClipDepth != 1 || ClipRectDepth != 1 || !ClipIsRect) return false;
  Cover = TRectF(std::max(Cover.Left, ClipRect.Left), std::max(Cover.Top, ClipRect.Top),
                 std::min(Cover.Right, ClipRect.Right), std::min(Cover.Bottom, ClipRect.Bottom));
  // An empty overlap counts as no cover, and so does one that only touches at an edge.
  return Cover.Right > Cover.Left && Cover.Bottom > Cover.Top;
}

void TPDFOutput::HideTextUnder(const TRectF& Cover) {
  constexpr float Slack = 0.5f;
  // A run's box reaches four fifths of its size above its baseline and a fifth below; what counts is
  // the band of its lower-case letters (half a size above the baseline), as far as the page
  // holds it: what lies beyond the page is not shown.
  const float W = Page ? Page->Width : 1e9f, H = Page ? Page->Height : 1e9f;
  for (TPDFRec& R : Records) {
    if (R.Kind != prkText || R.Hidden) continue;
    // The count runs on over all calls for the page. Once it is used up, the remaining runs stay
    // in the text layer.
    if (++CoverChecks > MaxCoverChecks) return;
    const float Size = std::max(0.0f, R.Bounds.Bottom - R.Bounds.Top);
    // A box from 92 to 102 gives the band 95 to 100.
    const TRectF B(std::max(R.Bounds.Left, 0.0f), std::max(R.Bounds.Top + 0.3f * Size, 0.0f),
                   std::min(R.Bounds.Right, W), std::min(R.Bounds.Bottom - 0.2f * Size, H));
    if (B.Left >= Cover.Left - Slack && B.Right <= Cover.Right + Slack && B.Top >= Cover.Top - Slack &&
        B.Bottom <= Cover.Bottom + Slack && R.Content.compare(0, 5, u"<text") == 0)
      R.Hidden = true;
  }
}

void TPDFOutput::CommitClip() {
  if (PendingClip.empty()) return;
  FlushText();
  // The rule is part of the key, so one path used under both rules gets two definitions.
  const String Key = (PendingEvenOdd ? u"e" : u"n") + PendingClip;
  auto Found = Clips.find(Key);
  if (Found != Clips.end() && Records.size() >= 2 && Records.back().Kind == prkClipPop) {
    // The group just closed is reopened instead of repeating an identical one.
    int32_t Depth = 0;
    // Walks back to the push that the last pop closed; Depth counts the inner groups passed on the
    // way. In push 7, push 8, pop, pop, the inner pop raises Depth to 1, push 8 lowers it to 0,
    // and push 7 is the match.
    for (int64_t i = int64_t(Records.size()) - 2; i >= 0; --i) {
      const TPDFRec& R = Records[size_t(i)];
      if (R.Kind == prkClipPop) {
        ++Depth;
      } else if (R.Kind == prkClipPush) {
        if (Depth == 0) {
          if (R.ClipId == Found->second->Number) {
            Records.pop_back();
            FLastGraphic = -1;
            // FLastGraphic pointed at the removed pop. It now finds the last graphic of the
            // reopened group, so a path with the same opening can still extend it.
            for (int64_t k = int64_t(Records.size()) - 1; k >= 0; --k)
              if (Records[size_t(k)].Kind != prkText) {
                FLastGraphic = k;
                break;
              }
            PendingClip.clear();
            return;
          }
          break;
        }
        --Depth;
      }
    }
  }
  TPDFClip* Clip;
  if (Found == Clips.end()) {
    auto C = std::make_unique<TPDFClip>();
    C->PathData = PendingClip;
    C->EvenOdd = PendingEvenOdd;
    C->Number = Document ? Document->FObjectCounter++ : int32_t(Clips.size());
    // The pointer is taken before the map becomes the owner; the object itself does not move, so
    // ClipOrder can keep it.
    Clip = C.get();
    ClipOrder.push_back(Clip);
    Clips.emplace(Key, std::move(C));
  } else {
    Clip = Found->second.get();
  }
  TPDFRec& R = AddRecord(prkClipPush);
  R.ClipId = Clip->Number;
  R.Opening = u"<g clip-path=\"url(#cl" + rtl::UTF8ToUTF16(std::to_string(Clip->Number)) + u")\">";
  if (Document) ++Document->FObjectCounter;
  PendingClip.clear();
}

void TPDFOutput::PopClip() {
  FlushText();
  AddRecord(prkClipPop).Content = u"</g>";
}

void TPDFOutput::AddPath(const String& Opening, THtCustomPath& Path, const THtMatrixData* Matrix) {
  // The clip must open before the path is recorded, or the path would land outside its group.
  // CommitClip returns early without a pending clip, hence the flush of its own below.
  CommitClip();
  FlushText();
  if (Matrix) Path.Transform(*Matrix);
  ClampPathPoints(Path);
  if (FLastGraphic >= 0) {
    TPDFRec& L = Records[size_t(FLastGraphic)];
    // A push or pop in between is itself the last graphic, so paths are never merged across a
    // group's border.
    if (L.Kind == prkPath && L.Opening == Opening) {
      L.Content.push_back(u' ');
      L.Content += Path.AsString();
      return;
    }
  }
  TPDFRec& R = AddRecord(prkPath);
  R.Opening = Opening;
  R.Content = Path.AsString();
  // The closing quote is kept apart from Content so that later path data can be appended, and so
  // that WriteRecords can put a clip-path attribute after it.
  R.ContentEnd = u"\"";
  R.Closing = u"/>";
}

void TPDFOutput::WriteRecords() {
  FlushText();
  if (Page && Page->PageDict) AddAnnotations(Page->PageDict->GetValue(u"Annots"), Page->PageMatrix);
  TFastString& G = GraphicsLayer;
  if (!Clips.empty() || !Definitions.empty()) {
    G.Add(u"<defs>");
    // ClipOrder, not the unordered map, gives the definitions a stable order.
    for (const TPDFClip* C : ClipOrder) {
      G.Add(u"<clipPath id=\"cl").Add(int64_t(C->Number)).Add(u"\"><path ");
      if (C->EvenOdd) G.Add(u"clip-rule=\"evenodd\" ");
      G.Add(u"d=\"").Add(C->PathData).Add(u"\"/></clipPath>");
    }
    G.Add(Definitions).Add(u"</defs>");
  }
  const size_t n = Records.size();
  int64_t Open = 0;
  for (size_t i = 0; i < n; ++i) {
    const TPDFRec& R = Records[i];
    if (R.Kind == prkClipPush) ++Open;
    if (R.Kind == prkClipPop) --Open;
    if (R.Kind == prkText) {
      // A run a picture drawn after it covers goes where it was drawn among the graphics, so
      // that the picture paints over it.
      TFastString& T = R.Hidden ? GraphicsLayer : TextLayer;
      if (!R.Href.empty()) T.Add(u"<a href=\"").Add(EscapeAttributeValue(R.Href)).Add(u"\">");
      T.Add(R.Opening).Add(R.Content).Add(R.Closing).AddChar(u'\r');
      if (!R.Href.empty()) T.Add(u"</a>");
      continue;
    }
    // A group around a single path is dropped and the path takes the clip itself. The path and the
    // pop are skipped, so the push counted above is taken back from Open.
    if (R.Kind == prkClipPush && i + 3 < n && Records[i + 1].Kind == prkPath && Records[i + 2].Kind == prkClipPop) {
      const TPDFRec& P = Records[i + 1];
      G.Add(P.Opening).Add(P.Content).Add(P.ContentEnd).Add(u" clip-path=\"url(#cl").Add(int64_t(R.ClipId));
      G.Add(u")\"").Add(P.Closing).AddChar(u'\r');
      i += 2;
      --Open;
      continue;
    }
    G.Add(R.Opening).Add(R.Content).Add(R.ContentEnd).Add(R.Closing).AddChar(u'\r');
  }
  // Groups still open when the content ended close with the page.
  for (; Open > 0; --Open) G.Add(u"</g>");
}

}  // namespace qv
