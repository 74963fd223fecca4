#include "fonts/pdf_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/bitmap_data.h"
#include "canvas/canvas_fmx.h"
#include "canvas/document_converter.h"
#include "canvas/font_manager.h"
#include "fonts/cmap_tables.h"
#include "fonts/glyph_run.h"
#include "fonts/opentype_tables.h"
#include "foundation/number_routines.h"  // FloatToShortStr
#include "markup/char_classes.h"         // GetCharBidi
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr const char16_t* FallbackFamily = u"Liberation Sans";


String StyleKey(THtFontStyles S) { return rtl::IntToStr(int32_t(FontStyleByte(S))); }

// Appends the decimal digits of a style byte, as StyleKey writes them.
void AppendStyleKey(String& Key, uint8_t B) {
  if (B >= 100) Key += Char(u'0' + B / 100);
  if (B >= 10) Key += Char(u'0' + B / 10 % 10);
  Key += Char(u'0' + B % 10);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Glyph runs

// The visual order of a run's glyphs: each glyph takes the embedding level of its first
// character (right-to-left letters odd, left-to-right letters and digits even above the base,
// neutrals the level of the letters on both sides when they agree, else the base), and runs of
// each level from the highest down to 1 are reversed, as the screen's text layout orders them.
static std::vector<size_t> VisualOrder(const String& Text, const std::vector<uint32_t>& Clusters, bool BaseRTL) {
  const size_t n = Clusters.size();
  const uint8_t Base = BaseRTL ? 1 : 0;
  std::vector<int8_t> Strong(n, -1);  // 1 right to left, 0 left to right, -1 neutral
  for (size_t i = 0; i < n; ++i) {
    Char c = Clusters[i] < Text.size() ? Text[Clusters[i]] : u' ';
    THtTextRunBidi b = GetCharBidi(c);
    if (b == bdRTL) Strong[i] = 1;
    else if (b == bdLTR || b == bdWeakLRT) Strong[i] = 0;
  }
  std::vector<uint8_t> Level(n, Base);
  int8_t Before = -1;
  for (size_t i = 0; i < n; ++i) {
    if (Strong[i] >= 0) {
      Level[i] = Strong[i] ? 1 : (BaseRTL ? 2 : 0);
      Before = Strong[i];
      continue;
    }
    int8_t After = -1;
    size_t j = i + 1;
    while (j < n && Strong[j] < 0) ++j;
    if (j < n) After = Strong[j];
    int8_t Side = Before >= 0 && Before == After ? Before : -1;
    for (size_t k = i; k < j; ++k) Level[k] = Side < 0 ? Base : (Side ? 1 : (BaseRTL ? 2 : 0));
    i = j - 1;
  }
  std::vector<size_t> Order(n);
  for (size_t i = 0; i < n; ++i) Order[i] = i;
  uint8_t Top = n ? *std::max_element(Level.begin(), Level.end()) : 0;
  for (uint8_t l = Top; l >= 1; --l) {
    for (size_t i = 0; i < n;) {
      if (Level[Order[i]] < l) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < n && Level[Order[j]] >= l) ++j;
      std::reverse(Order.begin() + long(i), Order.begin() + long(j));
      i = j;
    }
  }
  return Order;
}

TPDFGlyphRun LayoutPDFGlyphRun(const TOTFFont& Font, const String& Text, float Height, bool RTL) {
  // The run shaped with the font's layout tables (joining forms, ligatures, kerning, marks).
  TOTFFont& F = const_cast<TOTFFont&>(Font);
  THtLayout L;
  BuildLayout(&F, Text, L, Height);
  ApplyLayoutFeatures(&F, L);
  TPDFGlyphRun Run;
  float Scale = Height / float(Font.UnitsPerEm());
  size_t n = L.Glyphs.size();
  // A glyph's characters run from its cluster to the next larger cluster of the run.
  std::vector<uint32_t> Starts;
  Starts.reserve(n);
  for (const THtLayoutGlyph& G : L.Glyphs) Starts.push_back(G.Cluster);
  const std::vector<size_t> Order = VisualOrder(Text, Starts, RTL);
  std::sort(Starts.begin(), Starts.end());
  Run.Glyphs.reserve(n);
  Run.Advances.reserve(n);
  Run.XOffsets.reserve(n);
  Run.YOffsets.reserve(n);
  Run.ClusterStart.reserve(n);
  Run.ClusterLength.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    size_t i = Order[k];
    const THtLayoutGlyph& G = L.Glyphs[i];
    uint16_t g = G.Glyph < uint32_t(std::max(Font.GlyphCount(), 1)) ? G.Glyph : 0;
    Run.Glyphs.push_back(g);
    Run.Advances.push_back(float(G.Advance) * Scale);
    Run.XOffsets.push_back(float(G.XOffset) * Scale);
    Run.YOffsets.push_back(float(G.YOffset) * Scale);
    auto Next = std::upper_bound(Starts.begin(), Starts.end(), G.Cluster);
    uint32_t End = Next == Starts.end() ? uint32_t(Text.size()) : *Next;
    uint32_t Start = std::min<uint32_t>(G.Cluster, uint32_t(Text.size()));
    Run.ClusterStart.push_back(int32_t(Start));
    Run.ClusterLength.push_back(int32_t(std::max(End, Start) - Start));
  }
  return Run;
}

TPDFFontData::TShapedRun& TPDFFontData::ShapedRun(const String& Text, float Height, bool RTL, TShapedRun& Scratch) {
  if (Text.size() > MaxShapedRunText) {
    Scratch.Run = LayoutPDFGlyphRun(*OTFFont, Text, Height, RTL);
    return Scratch;
  }
  // The key: the height's bits and the direction before the text.
  uint32_t Bits;
  std::memcpy(&Bits, &Height, sizeof Bits);
  String Key;
  Key.reserve(Text.size() + 3);
  Key += Char(Bits >> 16);
  Key += Char(Bits & 0xFFFF);
  Key += RTL ? u'r' : u'l';
  Key += Text;
  if (auto It = FShapedRuns.find(Key); It != FShapedRuns.end()) return It->second;
  if (FShapedRuns.size() >= MaxShapedRuns || FShapedUnits + Text.size() > MaxShapedUnits) {
    Scratch.Run = LayoutPDFGlyphRun(*OTFFont, Text, Height, RTL);
    return Scratch;
  }
  FShapedUnits += Text.size();
  TShapedRun& R = FShapedRuns[std::move(Key)];
  R.Run = LayoutPDFGlyphRun(*OTFFont, Text, Height, RTL);
  return R;
}

// ---------------------------------------------------------------------------------------
// Fonts

const THtFontClass* THtFontPDF::ClassRef() {
  static const THtFontClass C = THtFontClass::Of<THtFontPDF>(u"THtFontPDF", THtFont::ClassRef());
  return &C;
}

THtPDFFontCollection::THtPDFFontCollection()
    : THtFontCollection(THtPDFCanvas::ClassRef(), false),
      FontSource([](const String& F, THtFontStyles S) { return THtFontManager::GetFontOrStandIn(F, S); }),
      FallbackSource([](const String& F, THtFontStyles S, uint32_t C) {
        return THtFontManager::FontConfigFamilyForCharacter(F, S, C);
      }) {}

THtPDFFontCollection::~THtPDFFontCollection() = default;

THtFontPDF* THtPDFFontCollection::FallbackFont(THtFontPDF& Base, uint32_t Character) {
  auto Has = [Character](THtFont* F) {
    auto* P = dynamic_cast<THtFontPDF*>(F);
    return P && P->FontData && P->FontData->OTFFont && P->FontData->OTFFont->Cmap &&
                   P->FontData->OTFFont->Cmap->CharToGlyph(Character) != 0
               ? P
               : nullptr;
  };
  for (const String& Family : FFallbackFamilies)
    if (THtFontPDF* F = Has(GetFont(Family, Base.Style(), {}, Base.Height()))) return F;
  auto It = FFallbackOfCharacter.find(Character);
  if (It == FFallbackOfCharacter.end()) {
    // Each question sorts the installed faces: a document of many characters no face has asks
    // only so often.
    if (FFallbackOfCharacter.size() >= MaxFallbackQuestions) return nullptr;
    const THtFontStyles Plain = FontStylesOfByte(FontStyleByte(Base.Style()) & 0xF3);  // bold and italic only
    It = FFallbackOfCharacter.emplace(Character, FallbackSource ? FallbackSource(Base.Family(), Plain, Character) : String()).first;
  }
  const String Family = It->second;
  if (Family.empty() || std::find(FFallbackFamilies.begin(), FFallbackFamilies.end(), Family) != FFallbackFamilies.end())
    return nullptr;
  THtFontPDF* F = Has(GetFont(Family, Base.Style(), {}, Base.Height()));
  // A family whose face has the glyph stands in first from now on.
  if (F) FFallbackFamilies.push_back(Family);
  return F;
}

THtFont* THtPDFFontCollection::GetFont(const String& Family, THtFontStyles Style, const std::vector<String>&,
                                       float Height) {
  const uint8_t PlainByte = FontStyleByte(Style) & 0xF3;  // without underline, strike-out
  THtFontStyles Plain = FontStylesOfByte(PlainByte);
  // The key "family|height|style" is built in a buffer kept between calls, the height's text
  // taken over from the call before when the height is the same (this runs for every text
  // record of every page).
  String& Scratch = FKeyScratch;
  Scratch.clear();
  AppendFoldedFamily(Scratch, Family);
  const size_t FamilyLength = Scratch.size();
  uint32_t HeightBits;
  std::memcpy(&HeightBits, &Height, sizeof HeightBits);
  if (!FHasLastHeight || HeightBits != FLastHeightBits) {
    FLastHeightText = FloatToShortStr(Height, 2);
    FLastHeightBits = HeightBits;
    FHasLastHeight = true;
  }
  Scratch += u'|';
  Scratch += FLastHeightText;
  Scratch += u'|';
  AppendStyleKey(Scratch, PlainByte);
  TObject* Obj = nullptr;
  if (TryGetValue(Scratch, Obj)) {
    auto* F = static_cast<THtFontPDF*>(Obj);
    F->SetStyle(Style);
    return F;
  }
  const String Key = Scratch;
  const String Folded = Key.substr(0, FamilyLength);
  String Key2 = Folded + u"|" + StyleKey(Plain);
  auto KI = FFontKeyIndex.find(Key2);
  TPDFFontData* Data = nullptr;
  String UsedFamily;
  size_t Index;
  if (KI != FFontKeyIndex.end()) {
    Index = KI->second;
    Data = FFontKeys[Index].second->FontData;
    UsedFamily = FFontKeys[Index].second->Family();
  } else {
    // The font file is loaded before anything is registered, so a failure leaves the
    // collection as it was.
    UsedFamily = Family.substr(0, 31);
    // A document's own font (its @font-face font, under its generated name) before the
    // installed ones, so the page embeds the face the screen measured and drew.
    TBytes Bytes;
    if (std::shared_ptr<const TBytes> Own = FindDocumentFont(Family)) Bytes = *Own;
    if (Bytes.empty()) Bytes = FontSource(Family, Style);
    if (Bytes.empty()) {
      UsedFamily = FallbackFamily;
      Bytes = FontSource(FallbackFamily, Style);
    }
    if (Bytes.empty())
      throw EHtFontException(u"No font file for the family \"" + Family + u"\" nor for \"" + FallbackFamily + u"\"");
    auto OTF = std::make_unique<TOTFFont>();
    OTF->SkipLayoutTables = false;
    // A page draws a few glyphs of a face: CFF outlines are converted for those only, when the
    // font is embedded (a CJK face holds tens of thousands).
    OTF->DeferCFFOutlines = true;
    OTF->LoadFromBytes(Bytes);
    if (!OTF->Glyf || !OTF->Loca || !OTF->HMtx || !OTF->Cmap)
      throw EHtFontException(u"The font for the family \"" + UsedFamily +
                             u"\" has no TrueType outlines and cannot be embedded");
    // Nothing is used until drawn, but the missing-glyph glyph always stays.
    OTF->SetGlyphUsed(0, false);
    OTF->SetGlyphUsed(0, true);
    for (TOTFGlyph& G : OTF->Glyf->Glyphs) G.Used = false;
    if (!OTF->Glyf->Glyphs.empty()) OTF->Glyf->Glyphs[0].Used = true;
    auto D = std::make_unique<TPDFFontData>();
    D->OTFFont = OTF.get();
    Data = D.get();
    FOTFFonts.push_back(std::move(OTF));
    FFontDatas.push_back(std::move(D));
    Index = FFontKeys.size();
  }
  size_t n = std::min<size_t>(Family.size(), 31);
  if (n == 31 && n < Family.size() && Family[n - 1] >= 0xD800 && Family[n - 1] <= 0xDBFF) --n;
  auto New = std::make_unique<THtFontPDF>(this, Family.substr(0, n), Height, Plain);
  if (UsedFamily != Family.substr(0, 31)) New->SetFamily(UsedFamily);
  New->SetFontKey(Key);
  New->FontData = Data;
  const TOTFFont& O = *Data->OTFFont;
  float Scale = Height / float(O.UnitsPerEm());
  float Gap = 0;
  if (O.OS2) {
    New->Ascent = float(O.OS2->OS2.sTypoAscender) * Scale;
    New->Descent = -float(O.OS2->OS2.sTypoDescender) * Scale;
    Gap = float(O.OS2->OS2.sTypoLineGap) * Scale;
    New->StrikeoutPosition = float(O.OS2->OS2.yStrikeoutPosition) * Scale;
  } else if (O.HHea) {
    New->Ascent = float(O.HHea->Header.ascender) * Scale;
    New->Descent = -float(O.HHea->Header.descender) * Scale;
    Gap = float(O.HHea->Header.lineGap) * Scale;
  }
  if (New->StrikeoutPosition <= 0) New->StrikeoutPosition = New->Ascent * 0.3f;
  bool UseTypo = O.OS2 && (O.OS2->OS2.fsSelection & 0x80) != 0 && O.OS2->OS2.sTypoAscender != 0;
  if (!UseTypo && O.HHea && O.HHea->Header.ascender != 0)
    New->BaselineOffset = float(O.HHea->Header.ascender) * Scale;
  else
    New->BaselineOffset = New->Ascent;
  New->LineHeight = New->Ascent + New->Descent + Gap;
  New->RealName = u"F" + rtl::IntToStr(int32_t(Index));
  THtFontPDF* F = New.get();
  AddObject(New.release());
  if (Index == FFontKeys.size()) {
    FFontKeys.emplace_back(Key2, F);
    FFontKeyIndex.emplace(Key2, Index);
  }
  F->SetStyle(Style);
  return F;
}

// ---------------------------------------------------------------------------------------
// Images

const THtImageClass* THtImagePDF::ClassRef() {
  static const THtImageClass C = THtImageClass::Of<THtImagePDF>(u"THtImagePDF", THtImage::ClassRef());
  return &C;
}

void THtImagePDF::LoadFromBytes(const TBytes& B, bool Delayed) {
  THtImage::LoadFromBytes(B, Delayed);
  FDataStream.reset();
  Loaded = false;
  if (Format == hifGIF) {
    IHtImageConverterRef Conv = THtDocumentConverter::ImageConverter();
    if (!Conv) {
      Loaded = true;
      return;
    }
    THtBitmapData Bitmap;
    TBytes JPEG;
    if (Conv->DecodeGIF(B, Bitmap) && Conv->EncodeJPEG(Bitmap, JPEG)) {
      FDataStream = std::make_unique<rtl::TBytesStream>(std::move(JPEG));
      Loaded = true;
    }
    return;
  }
  FDataStream = std::make_unique<rtl::TBytesStream>(B);
  Loaded = true;
}

int32_t THtPDFImageList::IndexOf(const THtImage* Image) const {
  auto It = FIndex.find(Image);
  return It == FIndex.end() ? -1 : It->second;
}

int32_t THtPDFImageList::Add(std::unique_ptr<THtImagePDF> Image) {
  int32_t i = Count();
  FIndex.emplace(Image.get(), i);
  FItems.push_back(std::move(Image));
  return i;
}

// ---------------------------------------------------------------------------------------
// Links

bool IsSafePDFLink(const String& Href) {
  String s;
  for (Char c : Href) {
    if (c == u':') break;
    s += (c >= u'A' && c <= u'Z') ? Char(c + 32) : c;
    if (s.size() > 6) return false;
  }
  if (s.size() == Href.size()) return false;  // no scheme
  return s == u"http" || s == u"https" || s == u"mailto";
}

// ---------------------------------------------------------------------------------------
// Canvas class

THtCanvas* THtPDFCanvasClass::Create() const { return new THtPDFCanvas(nullptr, nullptr); }

THtStringList* THtPDFCanvasClass::AllFonts() const { throw rtl::Exception(SPDFCanvasNotForUI); }

const THtCanvasClass* THtPDFCanvas::ClassRef() {
  static const THtPDFCanvasClass C;
  return &C;
}

THtPDFCanvas::THtPDFCanvas(THtPDFFontCollection* AFontCollection, THtPDFImageList* AImageList)
    : FOut(FStream), FImageList(AImageList) {
  SetFontCollection(AFontCollection);
  if (!FImageList) {
    FOwnImageList = std::make_unique<THtPDFImageList>();
    FImageList = FOwnImageList.get();
  }
}

THtPDFCanvas::~THtPDFCanvas() = default;

// ---------------------------------------------------------------------------------------
// State

void THtPDFCanvas::EndText() {
  if (!FLastFont) return;
  FOut.Name("ET Q\r");
  FLastFont = nullptr;
}

void THtPDFCanvas::Q() {
  FOut.Name("Q ");
  // The state restored may have had other line styles than the last written.
  FLineStateKnown = false;
}

bool THtPDFCanvas::BeginAlpha(uint32_t Alpha) {
  if (Alpha >= 255) return false;
  FOut.Name("q ");
  SelectAlpha(Alpha);
  return true;
}

void THtPDFCanvas::SelectAlpha(uint32_t Alpha) {
  if (Alpha >= 255) return;
  FOut.Name("/A").Int(int64_t(Alpha)).Name("gs ");
  Alphas.insert(uint8_t(Alpha));
}

namespace {
uint32_t AlphaOf(uint32_t Color) { return Color >> 24; }
uint32_t AlphaOf(float Opacity) {
  return uint32_t(RoundInt(double(std::clamp(rtl::FiniteOr(Opacity, 1.0f), 0.0f, 1.0f)) * 255));
}
}  // namespace

void THtPDFCanvas::BeginScene(const THtCanvasScene& AScene) {
  int32_t H = AScene.ViewPort.Bottom;
  FOut.Name("0.75 0 0 -0.75 0 ").Name(rtl::IntToStr(RoundInt(double(H) * 72 / 96))).Name(" cm ");
  FPageHeightPt = float(H) * 72.0f / 96.0f;
  FLastFont = nullptr;
  FSavedStates = 0;
  FLineStateKnown = true;
  FLastCap = FLastJoin = 0;
  FLastDashes.clear();
  FLastDashPhase = 0;
  THtCanvas::BeginScene(AScene);
}

void THtPDFCanvas::EndScene() {
  EndText();
  // States saved and never restored are closed here: the content stays balanced.
  while (FSavedStates > 0) {
    Q();
    --FSavedStates;
  }
  THtCanvas::EndScene();
}

void THtPDFCanvas::SaveState() {
  EndText();
  THtCanvas::SaveState();
  FOut.Name("q ");
  ++FSavedStates;
}

void THtPDFCanvas::RestoreState() {
  EndText();
  THtCanvas::RestoreState();
  // A restore without a save writes nothing: a stray Q would undo the page matrix.
  if (FSavedStates == 0) return;
  Q();
  --FSavedStates;
}

void THtPDFCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  EndText();
  THtCanvas::MatrixTransform(M, Add);
  for (float v : M.Data) FOut.Float(v);
  FOut.Name("cm ");
}

void THtPDFCanvas::IntersectClip(const TRectF& R) {
  EndText();
  FOut.Float(R.Left).Float(R.Top).Float(R.Right - R.Left).Float(R.Bottom - R.Top).Name("re W n ");
}

void THtPDFCanvas::IntersectClip(const THtPath* ClipPath) {
  if (!ClipPath) return;
  WritePath(ClipPath);
  FOut.Name("W n ");
}

// ---------------------------------------------------------------------------------------
// Paths, pens and brushes

void THtPDFCanvas::WritePath(const THtPath* Path) {
  EndText();
  const THtCustomPath* P = Path->CustomPath();
  if (!P) P = dynamic_cast<const THtCustomPath*>(Path);
  if (!P) return;
  for (int32_t i = 0; i < P->Count(); ++i) {
    const THtPathRec& R = P->Recs(i);
    const TPointFArray& Pt = R.Points;
    switch (R.Kind) {
      case prMoveTo: FOut.Moveto(R.Point.X, R.Point.Y); break;
      case prLineTo: FOut.Lineto(R.Point.X, R.Point.Y); break;
      case prCurveTo:
        for (size_t k = 0; k + 2 < Pt.size(); k += 3)
          FOut.Curveto(Pt[k].X, Pt[k].Y, Pt[k + 1].X, Pt[k + 1].Y, Pt[k + 2].X, Pt[k + 2].Y);
        break;
      case prArc: {
        if (Pt.size() < 3) break;
        float X = Pt[0].X, Y = Pt[0].Y, w = Pt[1].X, h = Pt[1].Y;
        const float Rad = 3.14159265358979f / 180.0f;
        TPointFArray B;
        THtPath::ArctoBezier(X + w / 2, Y + h / 2, w / 2, h / 2, double(Pt[2].X * Rad), double(Pt[2].Y * Rad), B);
        if (B.empty()) break;
        FOut.Lineto(B[0].X, B[0].Y);
        for (size_t k = 1; k + 2 < B.size(); k += 3)
          FOut.Curveto(B[k].X, B[k].Y, B[k + 1].X, B[k + 1].Y, B[k + 2].X, B[k + 2].Y);
        break;
      }
      case prStartFigure: break;
      case prCloseFigure: FOut.Name("h "); break;
      case prEllipse:
        if (Pt.size() >= 2) FOut.Ellipse(Pt[0].X, Pt[0].Y, Pt[1].X, Pt[1].Y);
        break;
      case prQCurveto: throw rtl::Exception(u"Error Message");
      case prPolyline: break;
    }
  }
}

void THtPDFCanvas::LineStyle(THtPen* Pen) {
  int32_t Cap = Pen->LineCap() == lcRound ? 1 : Pen->LineCap() == lcSquare ? 2 : 0;
  int32_t Join = Pen->LineJoin() == ljRound ? 1 : Pen->LineJoin() == ljBevel ? 2 : 0;
  // Dashes are kept in units of the pen width; a pattern with a value that is not finite,
  // negative or all zero draws solid.
  float W = Pen->Width() > 0 && std::isfinite(Pen->Width()) ? Pen->Width() : 1;
  std::vector<float> D;
  bool Any = false, Bad = false;
  for (size_t i = 0; i < Pen->Dashes.size() && i < 32; ++i) {
    float v = Pen->Dashes[i] * W;
    if (!std::isfinite(v) || v < 0) Bad = true;
    if (v > 0) Any = true;
    D.push_back(v);
  }
  if (Bad || !Any) D.clear();
  // The pen's dash offset is a length in pixels, like the screen's.
  float Phase = D.empty() ? 0 : rtl::FiniteOr(Pen->DashOffset(), 0.0f);
  if (!FLineStateKnown || Cap != FLastCap) FOut.Int(Cap).Name("J ");
  if (!FLineStateKnown || Join != FLastJoin) FOut.Int(Join).Name("j ");
  if (!FLineStateKnown || D != FLastDashes || Phase != FLastDashPhase) {
    FOut.Name("[");
    for (float v : D) FOut.Float(v);
    FOut.Name("] ").Float(Phase).Name("d ");
  }
  FLineStateKnown = true;
  FLastCap = Cap;
  FLastJoin = Join;
  FLastDashes = std::move(D);
  FLastDashPhase = Phase;
}

void THtPDFCanvas::Stroke(THtPen* Pen) {
  // Written before the path: no graphics-state operator may stand inside a path object.
  String Out;
  if (ColorConversion && ColorConversion(Pen->Color(), Out))
    FOut.Name(Out).Name(" K ");
  else
    FOut.Color(Pen->Color()).Name("RG ");
  FOut.Float(Pen->Width()).Name("w ");
  LineStyle(Pen);
}

// A shading has no alpha: a gradient with a translucent stop is painted as a picture instead.
static bool HasTranslucentStop(const THtBrush* Brush) {
  if (Brush->Kind != hbGradient && Brush->Kind != hbRadial) return false;
  for (uint32_t c : Brush->GradientColors)
    if ((c >> 24) != 0xFF) return true;
  return false;
}

void THtPDFCanvas::BeginFill(THtBrush* Brush) {
  FFillAlphaOpen = false;
  if (Brush->Kind != hbSolid) {
    FOut.Name("q ");
    return;
  }
  FFillAlphaOpen = BeginAlpha(AlphaOf(Brush->Color()));
  String Out;
  if (ColorConversion && ColorConversion(Brush->Color(), Out))
    FOut.Name(Out).Name(" k ");
  else
    FOut.Color(Brush->Color()).Name("rg ");
}

void THtPDFCanvas::Fill(THtBrush* Brush, bool EvenOdd) {
  if (Brush->Kind != hbSolid) {
    Brushes.emplace_back(Brush->Clone());
    FOut.Name(EvenOdd ? "W* n /B" : "W n /B").Int(int64_t(Brushes.size() - 1)).Name(" sh Q ");
    return;
  }
  FOut.Name(EvenOdd ? "f* " : "f ");
  // Nothing but the alpha and the colour was set inside: the line state known stays.
  if (FFillAlphaOpen) FOut.Name("Q ");
  FFillAlphaOpen = false;
}

void THtPDFCanvas::DrawPath(THtPen* Pen, const THtPath* Path) {
  if (!Pen || !Path) return;
  EndText();
  const bool Translucent = BeginAlpha(AlphaOf(Pen->Color()));
  Stroke(Pen);
  WritePath(Path);
  FOut.Name("S ");
  if (Translucent) Q();
}

void THtPDFCanvas::FillPath(THtBrush* Brush, const THtPath* Path) {
  if (!Brush || !Path) return;
  EndText();
  if (HasTranslucentStop(Brush)) {
    TRectF b;
    Path->GetBounds(b, nullptr);
    PaintAsPicture(b, [&](THtCanvas& C) { C.FillPath(Brush, Path); });
    return;
  }
  BeginFill(Brush);
  WritePath(Path);
  // A ring (an outer figure and an inner one of the same direction) keeps its hole only
  // under the even-odd rule, which a path that does not wind asks for.
  Fill(Brush, !Path->FillModeWinding());
}

void THtPDFCanvas::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  if (!Pen) return;
  EndText();
  const bool Translucent = BeginAlpha(AlphaOf(Pen->Color()));
  FOut.Color(Pen->Color()).Name("RG ").Float(Pen->Width()).Name(" w ");
  LineStyle(Pen);
  FOut.Float(x1).Float(y1).Name("m ").Float(x2).Float(y2).Name("l S ");
  if (Translucent) Q();
}

void THtPDFCanvas::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  if (!Brush) return;
  EndText();
  if (HasTranslucentStop(Brush)) {
    PaintAsPicture(TRectF(X, Y, X + w, Y + h), [&](THtCanvas& C) { C.FillEllipse(Brush, X, Y, w, h); });
    return;
  }
  BeginFill(Brush);
  FOut.Ellipse(X, Y, w, h);
  Fill(Brush);
}

void THtPDFCanvas::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  if (!Pen) return;
  EndText();
  const bool Translucent = BeginAlpha(AlphaOf(Pen->Color()));
  Stroke(Pen);
  FOut.Ellipse(X, Y, w, h).Name("S ");
  if (Translucent) Q();
}

void THtPDFCanvas::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  if (!Brush) return;
  EndText();
  if (HasTranslucentStop(Brush)) {
    PaintAsPicture(TRectF(X, Y, X + w, Y + h), [&](THtCanvas& C) { C.FillRectangle(Brush, X, Y, w, h); });
    return;
  }
  BeginFill(Brush);
  FOut.Float(X).Float(Y).Float(w).Float(h).Name("re ");
  Fill(Brush);
}

void THtPDFCanvas::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  if (!Pen) return;
  EndText();
  float p = Pen->Width();
  const bool Translucent = BeginAlpha(AlphaOf(Pen->Color()));
  Stroke(Pen);
  FOut.Float(X + p / 2).Float(Y + p / 2).Float(w - p).Float(h - p).Name("re S ");
  if (Translucent) Q();
}

// Inset by half the pen like DrawRectangle, so the outline keeps inside R as on the screen; the
// radii are taken from R and not reduced by the inset.
void THtPDFCanvas::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  if (!Pen) return;
  float p = Pen->Width();
  float rx = std::min(RadiusX, R.Width() / 2), ry = std::min(RadiusY, R.Height() / 2);
  THtCanvas::RoundRect(Pen, TRectF(R.Left + p / 2, R.Top + p / 2, R.Right - p / 2, R.Bottom - p / 2), rx, ry);
}

// ---------------------------------------------------------------------------------------
// Text

void THtPDFCanvas::TextColor(uint32_t Color) {
  String Out;
  if (ColorConversion && ColorConversion(Color, Out))
    FOut.Name(Out).Name(" k ");
  else
    FOut.Color(Color).Name("rg ");
}

void THtPDFCanvas::WriteRun(TPDFFontData::TShapedRun& Shaped, bool Keep, TOTFFont* Font, float Height,
                            const THtTextStyle& TextStyle, const String& Text) {
  float Cs = rtl::FiniteOr(TextStyle.LetterSpacing, 0.0f);
  if (Cs != FLastCharSpacing) {
    FOut.Float(Cs).Name("Tc ");
    FLastCharSpacing = Cs;
  }
  float Ws = rtl::FiniteOr(TextStyle.WordSpacing, 0.0f);
  // The show depends on the run, its text and height (the kept run's key) and the word spacing
  // alone: a kept run writes the show it wrote before.
  if (Keep && !Shaped.Shown.empty() && Shaped.ShownWordSpacing == Ws) {
    FOut.Name(Shaped.Shown.c_str());
    return;
  }
  rtl::TBytesStream KeptShow;
  THtPDFWriter KeptOut(KeptShow);
  THtPDFWriter& Out = Keep ? KeptOut : FOut;
  const TPDFGlyphRun& Run = Shaped.Run;
  float Scale = Height / float(Font->UnitsPerEm());
  float Per = Height != 0 ? 1000.0f / Height : 0;  // pixels to thousandths of the text size
  float Rise = 0;
  std::vector<uint16_t> Group;
  size_t InShow = 0;
  bool Open = false;
  auto FlushGroup = [&] {
    if (!Group.empty()) Out.HexString(Group);
    Group.clear();
  };
  auto OpenShow = [&] {
    if (!Open) Out.Name("[");
    Open = true;
  };
  auto CloseShow = [&] {
    FlushGroup();
    if (Open) Out.Name("] TJ ");
    Open = false;
    InShow = 0;
  };
  float Pending = 0;  // adjustment (thousandths) before the next glyph
  for (size_t i = 0; i < Run.Glyphs.size(); ++i) {
    float YOff = rtl::FiniteOr(Run.YOffsets[i], 0.0f);
    if (YOff != Rise || InShow >= MaxGlyphsPerShow) {
      if (Pending != 0) {
        OpenShow();
        FlushGroup();
        Out.Float(Pending);
        Pending = 0;
      }
      CloseShow();
      if (YOff != Rise) {
        Out.Float(YOff).Name("Ts ");
        Rise = YOff;
      }
    }
    OpenShow();
    float XOff = rtl::FiniteOr(Run.XOffsets[i], 0.0f);
    Pending -= XOff * Per;
    if (std::fabs(Pending) >= 0.001f) {
      FlushGroup();
      Out.Float(Pending);
    }
    Pending = 0;
    Group.push_back(Run.Glyphs[i]);
    ++InShow;
    float Natural = float(Font->GlyphAdvance(Run.Glyphs[i])) * Scale;
    float Want = rtl::FiniteOr(Run.Advances[i], 0.0f);
    if (Ws != 0 && Run.ClusterLength[i] == 1) {
      Char c = Text[size_t(Run.ClusterStart[i])];
      if (c == u' ' || c == 0xA0) Want += Ws;
    }
    Pending = (Natural + XOff - Want) * Per;
    if (std::fabs(Pending) < 0.001f) Pending = 0;
  }
  CloseShow();
  if (Rise != 0) Out.Name("0 Ts ");
  if (Keep) {
    const TBytes B = KeptShow.Bytes();
    Shaped.Shown.assign(B.begin(), B.end());
    Shaped.ShownWordSpacing = Ws;
    FOut.Name(Shaped.Shown.c_str());
  }
}

void THtPDFCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              int32_t AFirstChar, int32_t ALength) {
  auto* PF = dynamic_cast<THtFontPDF*>(Font);
  if (!PF || !PF->FontData || !PF->FontData->OTFFont) return;
  int32_t First = std::max(AFirstChar, 1);
  if (size_t(First - 1) > s.size()) return;
  size_t Avail = s.size() - size_t(First - 1);
  size_t Len = ALength < 0 ? Avail : std::min(Avail, size_t(ALength));
  String Part = s.substr(size_t(First - 1), Len);
  // Characters the face has no glyph for are drawn in the face the screen falls back to, piece
  // by piece from the left (horizontal left-to-right text; other text keeps its one face).
  auto* Collection = dynamic_cast<THtPDFFontCollection*>(FontCollection());
  const TOTFFont& Own = *PF->FontData->OTFFont;
  bool Horizontal = !TextStyle.RTL && TextStyle.WritingMode == wmHorizontalTB;
  for (Char c : Part)
    if (GetCharBidi(c) == bdRTL) Horizontal = false;
  std::vector<std::pair<size_t, THtFontPDF*>> Pieces;  // start, font
  if (Collection && Horizontal && Own.Cmap) {
    for (size_t i = 0; i < Part.size();) {
      uint32_t c = Part[i];
      size_t n = 1;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Part.size() && Part[i + 1] >= 0xDC00 && Part[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (Part[i + 1] - 0xDC00);
        n = 2;
      }
      THtFontPDF* Use = PF;
      if (c >= 0x20 && Own.Cmap->CharToGlyph(c) == 0) {
        try {
          if (THtFontPDF* F = Collection->FallbackFont(*PF, c)) Use = F;
        } catch (const EHtFontException&) {
          // A stand-in that cannot be embedded leaves the character to the face asked for.
        }
      }
      if (Pieces.empty() || Pieces.back().second != Use) Pieces.emplace_back(i, Use);
      i += n;
    }
  }
  if (Pieces.size() <= 1) {
    DrawPart(Part, R, Pieces.empty() ? PF : Pieces[0].second, TextStyle, PF->BaselineOffset, s);
    return;
  }
  TRectF Piece = R;
  for (size_t k = 0; k < Pieces.size(); ++k) {
    const size_t End = k + 1 < Pieces.size() ? Pieces[k + 1].first : Part.size();
    Piece.Left += DrawPart(Part.substr(Pieces[k].first, End - Pieces[k].first), Piece, Pieces[k].second, TextStyle,
                           PF->BaselineOffset, s);
  }
}

float THtPDFCanvas::DrawPart(const String& Part, const TRectF& R, THtFontPDF* PF, const THtTextStyle& TextStyle,
                             float Baseline, const String& s) {
  TPDFFontData& FD = *PF->FontData;
  float H = PF->Height();
  // A run asked to be right to left, or one whose first strong character is (the screen's text
  // layout finds that direction from the text itself), is written in visual order.
  bool RTL = TextStyle.RTL;
  if (!RTL)
    for (Char c : Part) {
      THtTextRunBidi b = GetCharBidi(c);
      if (b == bdLTR || b == bdRTL) {
        RTL = b == bdRTL;
        break;
      }
    }
  TPDFFontData::TShapedRun Scratch;
  TPDFFontData::TShapedRun& Shaped = FD.ShapedRun(Part, H, RTL, Scratch);
  const bool Kept = &Shaped != &Scratch;
  const TPDFGlyphRun& Run = Shaped.Run;

  float x = rtl::FiniteOr(R.Left, 0.0f), y = rtl::FiniteOr(R.Top, 0.0f);
  float W = 0;
  for (size_t i = 0; i < Run.Glyphs.size(); ++i) {
    W += rtl::FiniteOr(Run.Advances[i], 0.0f) + rtl::FiniteOr(TextStyle.LetterSpacing, 0.0f);
    if (Run.ClusterLength[i] == 1) {
      Char c = Part[size_t(Run.ClusterStart[i])];
      if (c == u' ' || c == 0xA0) W += rtl::FiniteOr(TextStyle.WordSpacing, 0.0f);
    }
  }
  // Text asked to be right to left ends at R's right edge, as the screen sets it.
  if (TextStyle.RTL && TextStyle.WritingMode == wmHorizontalTB) x = rtl::FiniteOr(R.Right, 0.0f) - W;
  // The baseline lies where the screen's text layout puts it below the top (the line's face's).
  float d = Baseline;
  // Vertical text has a text object of its own, turned clockwise (its glyph tops face right, the
  // text runs down from R's top), or for sideways-lr counter-clockwise (tops to the left, the text
  // runs up from R's bottom).
  const bool turned = TextStyle.WritingMode != wmHorizontalTB;
  // A text object keeps the alpha it was opened with: text of another alpha opens its own.
  if (!turned && FLastFont == &FD && SameSingle(FLastFontSize, H) && SameSingle(FLastFontY, y) &&
      AlphaOf(TextStyle.Color) == AlphaOf(FLastFontColor)) {
    if (TextStyle.Color != FLastFontColor) TextColor(TextStyle.Color);
    x -= FLastFontX;
    d = 0;
  } else {
    EndText();
    if (TextStyle.WritingMode == wmSidewaysLR)
      FOut.Name("q 0 -1 -1 0 ").Float(x).Float(rtl::FiniteOr(R.Bottom, 0.0f) + x).Name("cm ");
    else if (turned)
      FOut.Name("q 0 1 1 0 ").Float(x + H).Float(y - x).Name("cm ");
    else
      FOut.Name("q 1 0 0 -1 0 ").Float(y).Name("cm ");
    // Inside the text object's q: its Q (EndText) ends the alpha too.
    SelectAlpha(AlphaOf(TextStyle.Color));
    TextColor(TextStyle.Color);
    FOut.Name("BT /").Name(PF->RealName).Name(" ").Float(H).Name("Tf ");
    FLastFont = &FD;
    FLastFontSize = H;
    FLastFontY = y;
    FLastFontX = 0;
    FLastCharSpacing = 0;
  }
  FLastFontColor = TextStyle.Color;
  FOut.Float(x).Float(-d).Name("Td ");
  WriteRun(Shaped, Kept, FD.OTFFont, H, TextStyle, Part);
  if (turned) EndText();

  if (FD.CIDMin == 0) FD.CIDMin = FD.GIDMin = 0xFFFF;
  // A kept run drawn before has its glyphs recorded already.
  for (size_t i = 0; !Shaped.Recorded && i < Run.Glyphs.size(); ++i) {
    uint16_t g = Run.Glyphs[i];
    FD.GIDMin = std::min<int32_t>(FD.GIDMin, g);
    FD.GIDMax = std::max<int32_t>(FD.GIDMax, g);
    FD.OTFFont->SetGlyphUsed(g, true);
    if (g < FD.OTFFont->Glyf->Glyphs.size()) FD.OTFFont->Glyf->Glyphs[g].Used = true;
    // A cluster's text goes with its first glyph in logical order.
    bool FirstOfCluster = true;
    size_t Prev = RTL ? i + 1 : i - 1;
    if (RTL ? i + 1 < Run.Glyphs.size() : i > 0)
      FirstOfCluster = Run.ClusterStart[Prev] != Run.ClusterStart[i];
    if (FirstOfCluster && !FD.GlyphText.count(g)) {
      size_t n = std::min<size_t>(size_t(Run.ClusterLength[i]), TPDFFontData::MaxGlyphText);
      FD.GlyphText.emplace(g, Part.substr(size_t(Run.ClusterStart[i]), n));
    }
  }
  Shaped.Recorded = Kept;
  for (Char c : s) {
    FD.CIDMin = std::min<int32_t>(FD.CIDMin, c);
    FD.CIDMax = std::max<int32_t>(FD.CIDMax, c);
  }
  FLastFontX += x;

  THtFontStyles FS = PF->Style();
  if (FS.Contains(hfsUnderline)) {
    EndText();
    DrawLine(GetPen(TextStyle.DecorationColor, 1), R.Left, R.Bottom, R.Right, R.Bottom);
  }
  if (FS.Contains(hfsStrikeOut)) {
    EndText();
    float sy = R.Top + PF->BaselineOffset - PF->StrikeoutPosition;
    DrawLine(GetPen(TextStyle.DecorationColor, 1), R.Left, sy, R.Right, sy);
  }
  return W;
}

// ---------------------------------------------------------------------------------------
// Links and images

void THtPDFCanvas::DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {
  if (IsAnchor) return;
  // Only web and mail links open from the page; "#name" goes to a place in the document;
  // every other scheme (javascript:, file:, data:, ...) is dropped.
  size_t b = 0, e = Href.size();
  while (b < e && Href[b] <= 0x20) ++b;
  while (e > b && Href[e - 1] <= 0x20) --e;
  String H = Href.substr(b, e - b);
  THtPDFLinkKind Kind;
  if (!H.empty() && H[0] == u'#') {
    if (H.size() == 1) return;
    Kind = plkGoTo;
    H = H.substr(1);
  } else if (IsSafePDFLink(H)) {
    Kind = plkURI;
  } else {
    return;
  }
  TRectF B = FCurrentMatrix.TransformRect(R);
  float x1 = std::min(B.Left, B.Right) * 0.75f, x2 = std::max(B.Left, B.Right) * 0.75f;
  float y1 = FPageHeightPt - std::max(B.Top, B.Bottom) * 0.75f;
  float y2 = FPageHeightPt - std::min(B.Top, B.Bottom) * 0.75f;
  if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return;
  Annotations.push_back(std::make_unique<THtPDFAnnotaion>(TRectF(x1, y1, x2, y2), H, Kind));
}

void THtPDFCanvas::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  EndText();
  if (!Image) return;
  // A recorded picture (SVG) is played as drawing: its bytes are markup, not an image stream.
  if (Image->IsMeta) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  int32_t i = FImageList->IndexOf(Image);
  if (i < 0) {
    std::unique_ptr<THtImagePDF> P(
        static_cast<THtImagePDF*>(THtImage::CreateFromBytes(GetImageBytes(Image), THtImagePDF::ClassRef())));
    P->Width = Image->Width;
    P->Height = Image->Height;
    // A picture without data would leave the page naming a resource that is never written.
    if (!P->DataStream()) return;
    i = FImageList->Add(std::move(P));
  } else if (!FImageList->Items(i)->DataStream()) {
    return;
  }
  PlaceImage(i, R, Opacity);
}

void THtPDFCanvas::PlaceImage(int32_t Index, const TRectF& R, float Opacity) {
  FOut.Name("q ");
  SelectAlpha(AlphaOf(Opacity));
  FOut.Float(R.Right - R.Left).Name("0 0 ").Float(R.Top - R.Bottom).Float(R.Left).Float(R.Bottom);
  FOut.Name("cm /Im").Int(Index).Name(" Do Q\r");
}

void THtPDFCanvas::DrawShadow(const THtPath* Path, const THtShadowProps& Props) {
  EndText();
  const TRectF& R = Props.R;
  const float Blur = std::max(0.0f, rtl::FiniteOr(Props.Blur, 0.0f));
  const float HOff = rtl::FiniteOr(Props.HOffset, 0.0f), VOff = rtl::FiniteOr(Props.VOffset, 0.0f);
  if (!(R.Width() > 0) || !(R.Height() > 0) || (Props.Color >> 24) == 0 || Props.Opacity == 0) return;
  // The picture covers the box and its shadow with the blur's reach, in whole pixels.
  const float Reach = std::ceil(Blur * 3) + 1;
  TRectF SR = R;
  if (!Props.Inset) {
    TRectF Moved = R;
    Moved.Offset(HOff, VOff);
    Moved.Inflate(Reach, Reach);
    SR = TRectF(std::min(R.Left, Moved.Left), std::min(R.Top, Moved.Top), std::max(R.Right, Moved.Right),
                std::max(R.Bottom, Moved.Bottom));
  }
  PaintAsPicture(SR, [&](THtCanvas& C) { C.DrawShadow(Path, Props); });
}

void THtPDFCanvas::PaintAsPicture(const TRectF& Bounds, const std::function<void(THtCanvas&)>& Paint) {
  EndText();
  const TRectF SR(std::floor(Bounds.Left), std::floor(Bounds.Top), std::ceil(Bounds.Right), std::ceil(Bounds.Bottom));
  const double W = SR.Width(), H = SR.Height();
  if (!(W >= 1 && H >= 1) || !std::isfinite(W * H)) return;
  // A picture past the budget is drawn at a lower resolution.
  constexpr double MaxPixels = double(1 << 22);
  const double Scale = W * H > MaxPixels ? std::sqrt(MaxPixels / (W * H)) : 1.0;
  const int32_t bw = std::max(1, int32_t(std::ceil(W * Scale))), bh = std::max(1, int32_t(std::ceil(H * Scale)));
  THtBitmapFMX B(bw, bh, true);
  B.FillRect(TRect(0, 0, bw, bh), 0);
  {
    THtCanvasScene S;
    S.Init(TRect(0, 0, bw, bh), B.Canvas());
    S.Bitmap = &B;
    std::unique_ptr<THtCanvas> C(THtCanvasFMX::ClassRef()->Create());
    C->BeginScene(S);
    C->ScaleTransform(float(Scale), float(Scale));
    C->TranslateTransform(-SR.Left, -SR.Top);
    Paint(*C);
    C->EndScene();
  }
  rtl::TBytesStream PNG;
  B.Bitmap->SaveToStream(PNG);
  std::unique_ptr<THtImagePDF> P(
      static_cast<THtImagePDF*>(THtImage::CreateFromBytes(PNG.Bytes(), THtImagePDF::ClassRef())));
  if (!P || !P->DataStream()) return;
  P->Width = bw;
  P->Height = bh;
  PlaceImage(FImageList->Add(std::move(P)), SR, 1);
}

}  // namespace qv
