// The drawing tools of the screen canvas: brushes, pens, paths, bitmaps, font collections.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "canvas/canvas_fmx.h"

namespace qv {

// ---------------------------------------------------------------------------------------
// Brushes

static constexpr THtBrushClass HtBrushFMXClass = THtBrushClass::Of<THtBrushFMX>(u"THtBrushFMX", nullptr);
const THtBrushClass* THtBrushFMX::ClassRef() { return &HtBrushFMXClass; }

THtBrushFMX::THtBrushFMX(uint32_t AColor)
    : THtBrush(AColor), Brush(std::make_unique<fmx::TBrush>(fmx::TBrushKind::Solid, AColor)) {}

// The constructor has two ways to place the gradient line. When the corners of R differ, the line
// runs from R's left top to its right bottom, expressed in fractions of AFillRect; when they
// coincide, the line comes from AAngle instead. The brush is created with StartColor, which is
// what remains when both ends fall on one point.
THtBrushFMX::THtBrushFMX(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle,
                         const TRectF& AFillRect)
    : THtBrush(R, StartColor, EndColor, AAngle, AFillRect),
      Brush(std::make_unique<fmx::TBrush>(fmx::TBrushKind::Gradient, StartColor)) {
  fmx::TGradient& G = Brush->Gradient;
  G.Style = fmx::TGradientStyle::Linear;
  if (R.Left != R.Right || R.Top != R.Bottom) {
    const TRectF& F = AFillRect;
    float fw = F.Right - F.Left, fh = F.Bottom - F.Top;
    if (fw == 0 || fh == 0) {
      // No filled area to measure fractions in: the gradient collapses to its first colour.
      G.StartPosition = G.StopPosition = TPointF(0, 0);
    } else {
      // Fractions count from the left top of the filled area, so with a fill of 0..40 by 0..20 and
      // a line from (10, 0) to (30, 0) the start is (0.25, 0) and the stop (0.75, 0). A line that
      // reaches past the fill gives values below 0 or above 1; they are not clamped.
      G.StartPosition = TPointF((R.Left - F.Left) / fw, (R.Top - F.Top) / fh);
      G.StopPosition = TPointF((R.Right - F.Left) / fw, (R.Bottom - F.Top) / fh);
    }
  } else {
    float a = Angle;
    while (a < 0) a += 360;
    // The lifted angle is stored back in the base field, so -90 is kept as 270. An angle of 360 or
    // more passes through unchanged.
    Angle = a;
    G.StartPosition.X = a <= 180 ? 0 : 1;
    G.StartPosition.Y = (a > 90 && a <= 270) ? 0 : 1;
    double r = double(a) * M_PI / 180;
    G.StopPosition = TPointF(float(G.StartPosition.X + std::sin(r)), float(G.StartPosition.Y + std::cos(r)));
  }
}

THtBrushFMX::THtBrushFMX(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
                         const THtMatrixData& AMatrix)
    : THtBrush(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix),
      Brush(std::make_unique<fmx::TBrush>(fmx::TBrushKind::Gradient, 0)) {
  fmx::TGradient& G = Brush->Gradient;
  G.Style = fmx::TGradientStyle::Radial;
  // Position is the left top corner of the circle's bounding square, not its centre: with AFX 50
  // and ARadius 20 it is 30. The centre ACx, ACy goes to the base class alone.
  G.RadialTransform.Position = TPointF(AFX - ARadius, AFY - ARadius);
  G.RadialTransform.RotationCenter = TPointF(0.5f, 0.5f);
  G.RadialTransform.Radius = ARadius;
  // Only the translation and the two diagonal terms of the matrix reach the platform gradient. The
  // translation is added to the position computed above, and the scale is set separately, so the
  // radius itself stays unscaled.
  if (AMatrix.Flags != mfIdentity) {
    G.RadialTransform.Position = TPointF(AMatrix.a31() + AFX - ARadius, AMatrix.a32() + AFY - ARadius);
    G.RadialTransform.Scale = TPointF(AMatrix.a11(), AMatrix.a22());
  }
}

void THtBrushFMX::SetColor(uint32_t Value) {
  THtBrush::SetColor(Value);
  Brush->Color = Value;
}

// The shorter of the two arrays decides how many stops are written, so a position without a
// colour, or a colour without a position, is ignored. Existing points are overwritten in place and
// new ones appended as needed.
void THtBrushFMX::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) {
  THtBrush::SetGradientColors(Positions, Colors);
  size_t n = std::min(Positions.size(), Colors.size());
  std::vector<fmx::TGradientPoint>& P = Brush->Gradient.Points;
  for (size_t i = 0; i < n; ++i) {
    if (P.size() <= i) P.emplace_back();
    if (Kind == hbRadial) {
      // The platform's radial gradient counts from the rim: the stops are mirrored, offsets
      // and colours together, so every colour stays at its distance from the centre.
      P[i].Offset = 1 - Positions[n - 1 - i];
      // Reading both arrays from the back keeps the mirrored offsets ascending: stops 0, 0.25, 1
      // in red, green, blue become 0, 0.75, 1 in blue, green, red.
      P[i].Color = Colors[n - 1 - i];
    } else {
      P[i].Offset = Positions[i];
      P[i].Color = Colors[i];
    }
  }
}

// ---------------------------------------------------------------------------------------
// Pens

static constexpr THtPenClass HtPenFMXClass = THtPenClass::Of<THtPenFMX>(u"THtPenFMX", nullptr);
const THtPenClass* THtPenFMX::ClassRef() { return &HtPenFMXClass; }

THtPenFMX::THtPenFMX(uint32_t AColor, float AWidth)
    : THtPen(AColor, AWidth), Pen(std::make_unique<fmx::TStrokeBrush>(fmx::TBrushKind::Solid, AColor)) {
  Pen->Thickness = AWidth;
}

THtPenStyle THtPenFMX::GetStyle() const {
  // The kind is tested before the dash, because SetStyle leaves the old dash in place when it
  // clears the pen; the dash alone would report a cleared dashed pen as hpsDash. A dash kind
  // without a case of its own reads as hpsSolid.
  if (Pen->Kind == fmx::TBrushKind::None) return hpsClear;
  switch (Pen->Dash) {
    case fmx::TStrokeDash::Dash: return hpsDash;
    case fmx::TStrokeDash::Dot: return hpsDot;
    case fmx::TStrokeDash::DashDot: return hpsDashDot;
    case fmx::TStrokeDash::DashDotDot: return hpsDashDotDot;
    default: return hpsSolid;
  }
}

THtLineJoin THtPenFMX::GetLineJoin() const {
  switch (Pen->Join) {
    case fmx::TStrokeJoin::Round: return ljRound;
    case fmx::TStrokeJoin::Bevel: return ljBevel;
    default: return ljMiter;
  }
}

void THtPenFMX::SetColor(uint32_t Value) {
  THtPen::SetColor(Value);
  Pen->Color = Value;
}

void THtPenFMX::SetWidth(float Value) {
  THtPen::SetWidth(Value);
  Pen->Thickness = Value;
}

void THtPenFMX::SetStyle(THtPenStyle Value) {
  THtPen::SetStyle(Value);
  // A clear pen strokes nothing; every other style strokes with its dash kind.
  Pen->Kind = Value == hpsClear ? fmx::TBrushKind::None : fmx::TBrushKind::Solid;
  switch (Value) {
    case hpsSolid: Pen->Dash = fmx::TStrokeDash::Solid; break;
    case hpsDash: Pen->Dash = fmx::TStrokeDash::Dash; break;
    case hpsDot: Pen->Dash = fmx::TStrokeDash::Dot; break;
    case hpsDashDot: Pen->Dash = fmx::TStrokeDash::DashDot; break;
    case hpsDashDotDot: Pen->Dash = fmx::TStrokeDash::DashDotDot; break;
    case hpsClear: break;
  }
}

void THtPenFMX::SetLineJoin(THtLineJoin Value) {
  THtPen::SetLineJoin(Value);
  Pen->Join = Value == ljRound ? fmx::TStrokeJoin::Round
              : Value == ljBevel ? fmx::TStrokeJoin::Bevel
                                 : fmx::TStrokeJoin::Miter;
}

// Hands the dash list and offset to the platform pen together, so each of the three dash setters
// must call it after the base class has stored its value. The offset is divided by the thickness
// while the list goes as it is: offset 6 on a pen 3 wide becomes 2. A zero or negative thickness
// counts as 1 to avoid dividing by zero.
void THtPenFMX::UpdateDash() {
  float w = Pen->Thickness > 0 ? Pen->Thickness : 1;
  Pen->SetCustomDash(Dashes, FDashOffset / w);
}

void THtPenFMX::SetDashOffset(float Value) {
  THtPen::SetDashOffset(Value);
  UpdateDash();
}

void THtPenFMX::SetDashes(const TSingleArray& ADashes) {
  THtPen::SetDashes(ADashes);
  UpdateDash();
}

void THtPenFMX::SetDashUnits(const TSingleArray& AUnits) {
  THtPen::SetDashUnits(AUnits);
  UpdateDash();
}

// ---------------------------------------------------------------------------------------
// Paths

static const THtPathClass HtPathFMXClass = {u"THtPathFMX", nullptr,
                                            []() -> THtPath* { return new THtPathFMX(false); }};
const THtPathClass* THtPathFMX::ClassRef() { return &HtPathFMXClass; }

// The path is kept twice: Path is the platform's figure, and FCustomPath records the same calls
// when FRecords is set. The record object is created even when nothing is recorded, so Clear,
// Clone and AddPath can use it without a null test.
THtPathFMX::THtPathFMX(bool AForClip) : THtPath(AForClip) { FCustomPath = new THtCustomPath(AForClip); }

THtPathFMX::THtPathFMX(bool AForClip, bool Records) : THtPathFMX(AForClip) { FRecords = Records; }

void THtPathFMX::BeginPath() {
  if (FRecords) FCustomPath->BeginPath();
}

void THtPathFMX::EndPath() {
  Path.ClosePath();
  if (FRecords) FCustomPath->EndPath();
}

void THtPathFMX::Clear() {
  Path.Clear();
  FCustomPath->Clear();
}

// The caller owns the returned path. FRecords has to be copied along with the figures, or calls on
// the clone would extend Path while its record stood still.
THtPath* THtPathFMX::Clone() const {
  auto* P = new THtPathFMX(FForClip);
  P->Path.SetData(Path.Data());
  P->FCustomPath->Assign(*FCustomPath);
  P->FFillModeWinding = FFillModeWinding;
  P->FRecords = FRecords;
  return P;
}

void THtPathFMX::CloseFigure() {
  // With fewer than two points there is nothing to close, and a second close in a row is dropped.
  // The return also skips the record, which keeps the two in step.
  if (Path.Count() < 2 || Path.Points(Path.Count() - 1).Kind == fmx::TPathPointKind::Close) return;
  Path.ClosePath();
  if (FRecords) FCustomPath->CloseFigure();
}

// A line that starts exactly where the last one ended continues the figure: (0,0)-(10,0) followed
// by (10,0)-(10,5) gives one corner, which a pen can join. Any other start begins a new figure, as
// does a line after a close, even from the same point. The comparison is exact, so a rounding
// difference breaks the figure.
void THtPathFMX::AddLine(float x1, float y1, float x2, float y2) {
  TPointF L = Path.LastPoint();
  if (Path.IsEmpty() || L.X != x1 || L.Y != y1 ||
      Path.Points(Path.Count() - 1).Kind == fmx::TPathPointKind::Close)
    Path.MoveTo(TPointF(x1, y1));
  Path.LineTo(TPointF(x2, y2));
  if (FRecords) FCustomPath->AddLine(x1, y1, x2, y2);
}

void THtPathFMX::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) {
  // The platform wants a centre and radii where the caller gives a box: X 10 with w 20 becomes
  // centre 20 and radius 10. Width matters to the record only.
  Path.AddArc(TPointF(X + w / 2, Y + h / 2), TPointF(w / 2, h / 2), StartAngle, SweepAngle);
  if (FRecords) FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
}

void THtPathFMX::AddRectangle(float X, float Y, float w, float h) {
  Path.AddRectangle(TRectF(X, Y, X + w, Y + h), 0, 0, fmx::AllCorners, fmx::TCornerType::Bevel);
  if (FRecords) FCustomPath->AddRectangle(X, Y, w, h);
}

void THtPathFMX::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) {
  Path.AddRectangle(TRectF(X, Y, X + w, Y + h), RadiusX, RadiusY, fmx::AllCorners, fmx::TCornerType::Round);
  if (FRecords) FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
}

void THtPathFMX::AddBeziers(const TPointFArray& Points) {
  // Each group of three is two control points and an end point, and the curve begins at the path's
  // current point, so 6 points make two curves. The test adds to i instead of subtracting from
  // size(), which is unsigned and would wrap around on an empty array.
  for (size_t i = 0; i + 2 < Points.size(); i += 3) Path.CurveTo(Points[i], Points[i + 1], Points[i + 2]);
  if (FRecords) FCustomPath->AddBeziers(Points);
}

void THtPathFMX::AddPath(const THtPath* APath) {
  if (!APath) return;
  if (auto* P = dynamic_cast<const THtPathFMX*>(APath)) {
    Path.AddPath(P->Path);
    if (FRecords) FCustomPath->AddPath(P->FCustomPath);
  } else {
    // A path of another class: its figure through its record path.
    if (FRecords) FCustomPath->AddPath(APath->CustomPath() ? APath->CustomPath() : APath);
  }
}

void THtPathFMX::GetBounds(TRectF& R, const THtMatrixData* M) const {
  // The box is taken before the matrix is applied, so the result can be larger than the
  // transformed figure: a circle 10 across, turned by 45 degrees, reports about 14.1.
  R = Path.GetBounds();
  if (M) R = M->TransformRect(R);  // the bounds of the whole transformed rectangle
}

void THtPathFMX::Transform(const THtMatrixData& M) {
  Path.ApplyMatrix(ToPlatformMatrix(M));
  if (FRecords) FCustomPath->Transform(M);
}

void THtPathFMX::MoveTo(float CX, float CY) {
  Path.MoveTo(TPointF(CX, CY));
  if (FRecords) FCustomPath->MoveTo(CX, CY);
}

void THtPathFMX::LineTo(float X, float Y) {
  Path.LineTo(TPointF(X, Y));
  if (FRecords) FCustomPath->LineTo(X, Y);
}

// ---------------------------------------------------------------------------------------
// Bitmaps

static constexpr THtBitmapClass HtBitmapFMXClass = THtBitmapClass::Of<THtBitmapFMX>(u"THtBitmapFMX", nullptr);
const THtBitmapClass* THtBitmapFMX::ClassRef() { return &HtBitmapFMXClass; }

THtBitmapFMX::THtBitmapFMX(int32_t AWidth, int32_t AHeight, bool DIB)
    : THtBitmap(AWidth, AHeight, DIB), Bitmap(std::make_unique<fmx::TBitmap>()) {
  SetSize(AWidth, AHeight);
}

// The canvas is made on first use and is bound to the surface the bitmap has at that moment.
// Whatever replaces the surface must therefore reset FCanvas, as SetSize and SwapBitmap do. The
// result is null while the bitmap has no surface, so callers have to test it.
fmx::TCanvas* THtBitmapFMX::GetCanvas() {
  if (!FCanvas && Bitmap->Surface()) FCanvas = std::make_unique<fmx::TCanvas>(Bitmap->Surface());
  return FCanvas.get();
}

void THtBitmapFMX::SetSize(int32_t NewWidth, int32_t NewHeight) {
  // Sizes from documents stay within the picture budget (a refused size leaves it empty).
  int64_t px = int64_t(std::max(NewWidth, 0)) * std::max(NewHeight, 0);
  // Each side and the pixel count have their own limit, and a size over any of them becomes 0 by 0
  // rather than being cut down. The product is formed in 64 bits because it is computed before the
  // sides are checked.
  if (NewWidth < 0 || NewHeight < 0 || NewWidth > 32767 || NewHeight > 32767 || px > THtCanvas::MaxShadowPixels * 16) {
    NewWidth = 0;
    NewHeight = 0;
  }
  FCanvas.reset();
  Bitmap->SetSize(NewWidth, NewHeight);
}

void THtBitmapFMX::SwapBitmap(std::unique_ptr<fmx::TBitmap>& Other) {
  FCanvas.reset();
  std::swap(Bitmap, Other);
}

void THtBitmapFMX::FillRect(const TRect& R, uint32_t Color) {
  fmx::TCanvas* C = GetCanvas();
  if (!C) return;
  C->BeginScene();
  // R is in bitmap pixels, so a matrix left on the cached canvas by earlier drawing must not shift
  // it.
  C->SetMatrix(fmx::TMatrix::Identity());
  if (R.Left == 0 && R.Top == 0 && R.Right == Width() && R.Bottom == Height()) {
    C->Clear(Color);
  } else {
    fmx::TBrush B(fmx::TBrushKind::Solid, Color);
    C->FillRect(TRectF(float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)), 0, 0, fmx::AllCorners, 1, &B);
  }
  C->EndScene();
}

void THtBitmapFMX::DrawOnCanvas(fmx::TCanvas* Canvas, const TRectF& R, uint8_t Alpha, bool AlphaBlend) {
  if (!Canvas) return;
  Canvas->BeginScene();
  // The whole bitmap is stretched into R. Alpha 0..255 becomes an opacity of 0..1, so 51 gives
  // 0.2.
  Canvas->DrawBitmap(*Bitmap, TRectF(0, 0, float(Width()), float(Height())), R, Alpha / 255.0f, true);
  Canvas->EndScene();
}

// ---------------------------------------------------------------------------------------
// Font collections

namespace {

// The names this process gives the fonts it writes: "f" and a number, ".font".
bool IsFontFileName(const char* N) {
  // Decides which files may be deleted from a leftover folder. At least one digit is required and
  // nothing may follow the ending: f12.font passes, while f.font and f1.font.bak do not.
  if (N[0] != 'f' || !std::isdigit(static_cast<unsigned char>(N[1]))) return false;
  const char* p = N + 1;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return std::strcmp(p, ".font") == 0;
}

// The private folder of document fonts, made on first use and removed at exit. While the
// process runs it holds a lock on the folder, which the system drops however the process ends;
// so a folder left by a process that was killed is known by its free lock and removed when the
// next process makes its own.
struct TFontFolder {
  // Guards the fields below, since collections on different threads share this one folder.
  std::mutex Lock;
  std::string Path;
  int LockFd = -1;
  // Number of the last name given out. It is not reset when the folder is removed, so a name is
  // not repeated within the process.
  uint64_t Counter = 0;

  // Returns a fresh path without creating the file, or an empty string when the folder cannot be
  // made. Path stays empty in that case, so the next call tries again.
  std::string NewFile() {
    std::lock_guard<std::mutex> g(Lock);
    if (Path.empty()) {
      const char* t = std::getenv("TMPDIR");
      const std::string Tmp = t && *t ? t : "/tmp";
      THtFMXFontCollection::RemoveStaleFontFolders(Tmp);
      std::string Tmpl = Tmp + "/qv-fonts-XXXXXX";
      if (!mkdtemp(Tmpl.data())) return {};
      // A lock taken with flock belongs to the open descriptor, so LockFd must stay open for as
      // long as the folder is in use. O_CLOEXEC keeps a program started by this process from
      // inheriting it and holding the lock on after the process has ended.
      LockFd = ::open(Tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (LockFd >= 0) ::flock(LockFd, LOCK_EX | LOCK_NB);
      Path = Tmpl;
      std::atexit([] { Instance().Remove(); });
    }
    char Name[40];
    std::snprintf(Name, sizeof Name, "/f%llu.font", static_cast<unsigned long long>(++Counter));
    return Path + Name;
  }
  // Tries every number given out so far; files already deleted by their collection simply fail to
  // unlink. The files must go first, because rmdir removes only an empty folder, and the lock is
  // released last.
  void Remove() {
    std::lock_guard<std::mutex> g(Lock);
    if (Path.empty()) return;
    // Only files this process wrote are there: the generated names.
    for (uint64_t i = 1; i <= Counter; ++i) {
      char Name[40];
      std::snprintf(Name, sizeof Name, "/f%llu.font", static_cast<unsigned long long>(i));
      ::unlink((Path + Name).c_str());
    }
    ::rmdir(Path.c_str());
    if (LockFd >= 0) ::close(LockFd);
    LockFd = -1;
    Path.clear();
  }
  static TFontFolder& Instance() {
    // The object is never deleted, so the exit handler and collections destroyed late in the
    // shutdown still find it alive.
    static TFontFolder* F = new TFontFolder();
    return *F;
  }
};

}  // namespace

void THtFMXFontCollection::RemoveStaleFontFolders(const std::string& TempFolder) {
  DIR* D = ::opendir(TempFolder.c_str());
  if (!D) return;
  const time_t Now = std::time(nullptr);
  while (dirent* E = ::readdir(D)) {
    if (std::strncmp(E->d_name, "qv-fonts-", 9) != 0) continue;
    // Folders only (no links), of this user, whose lock no process holds; a folder changed in
    // the last minute may be one that its process is still setting up.
    int Fd = ::openat(::dirfd(D), E->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) continue;
    struct stat St;
    // The lock is tried last, after owner and age have passed. Once taken, it is held until Fd is
    // closed, so another process cleaning up at the same time skips this folder.
    if (::fstat(Fd, &St) == 0 && St.st_uid == ::getuid() && Now - St.st_mtime >= 60 &&
        ::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
      // closedir closes the descriptor its stream was made from, so the stream gets a duplicate.
      // Fd itself is still needed for unlinkat and to keep the lock.
      if (DIR* Sub = ::fdopendir(::dup(Fd))) {
        while (dirent* F = ::readdir(Sub))
          if (IsFontFileName(F->d_name)) ::unlinkat(Fd, F->d_name, 0);
        ::closedir(Sub);
      }
      ::unlinkat(::dirfd(D), E->d_name, AT_REMOVEDIR);  // stays when it holds anything else
    }
    ::close(Fd);
  }
  ::closedir(D);
}

THtFMXFontCollection::~THtFMXFontCollection() {
  // Layouts keep their font map alive (reference counted) until the fonts go.
  for (const std::string& F : FFiles) ::unlink(F.c_str());
  for (const auto& [Name, Bytes] : FOffered) WithdrawDocumentFont(Name, Bytes.get());
}

fmx::TFontMap* THtFMXFontCollection::FontMap() const {
  // The system map serves until the first document font arrives; from then on the private map is
  // used.
  return FPrivateMap ? FPrivateMap.get() : fmx::TFontMap::System();
}

void THtFMXFontCollection::AddFontFile(const String& Name, const String& FileName) {
  THtFontCollection::AddFontFile(Name, FileName);  // read and handed to AddFontStream
}

// Writes the rest of the stream to a file in the private folder, adds that file to the private
// map, and registers the bytes for the PDF side. FPrivateMap must be in place before the loop at
// the end, because Remap asks the collection for its map again. Empty data, data over 64 MB and
// files that cannot be written are dropped silently.
void THtFMXFontCollection::AddFontStream(const String& Name, TStream& Stream) {
  int64_t Size = Stream.Size() - Stream.Position();
  if (Size <= 0 || Size > 64 * 1024 * 1024) return;
  TBytes Data(size_t(Size), 0);
  Stream.ReadBuffer(Data.data(), Size);
  std::string File = TFontFolder::Instance().NewFile();
  if (File.empty()) return;
  FILE* f = std::fopen(File.c_str(), "wb");
  if (!f) return;
  bool ok = std::fwrite(Data.data(), 1, Data.size(), f) == Data.size();
  // Buffered bytes may reach the disk only at fclose, so its result counts as well. It stands
  // first in the condition so that the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    ::unlink(File.c_str());
    return;
  }
  if (!FPrivateMap) FPrivateMap = fmx::TFontMap::CreatePrivate();
  // A font pango cannot use is dropped.
  if (!FPrivateMap->AddFontFile(rtl::UTF8ToUTF16(File))) {
    ::unlink(File.c_str());
    return;
  }
  // The file has to stay on disk while the map may read it; from here the destructor is
  // responsible for deleting it.
  FFiles.push_back(File);
  // The PDF side embeds the same font: it finds it under this name.
  auto Shared = std::make_shared<const TBytes>(std::move(Data));
  RegisterDocumentFont(Name, Shared);
  // This must follow the registration, since the pointer is moved away here. The destructor uses
  // the kept name and address to withdraw exactly these bytes.
  FOffered.emplace_back(Name, std::move(Shared));
  // Fonts made before now measured on the old map: they measure again on the new one.
  for (int32_t i = 0; i < Capacity(); ++i)
    if (SlotUsed(i))
      if (auto* F = dynamic_cast<THtFontFMX*>(Objects(i))) F->Remap();
}

}  // namespace qv
