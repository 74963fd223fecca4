// The GIF model: colour tables, bitmaps, frames, extensions and the composition of frames.
#include "canvas/gif_image.h"

#include <algorithm>
#include <cstring>

#include "fmx/image_limits.h"
#include "rtl/files.h"

namespace qv {

namespace {
[[noreturn]] void Raise(const char* Message) { throw EHtGIFException(Message); }
// Sentinel for FDrawBackgroundColor meaning that the caller chose no colour. Dispose and
// EffectiveBackgroundColor compare against it before they use the field.
constexpr TGIFColorValue NoDrawBackground = 0x1FFFFFFF;
}  // namespace

// --- persistent base --------------------------------------------------------------------

void TGIFPersistent::Assign(TGIFPersistent* Source) {
  // The source decides how to copy itself: a class whose Assign doesn't know the source type falls
  // back to here, and the source's AssignTo gets its turn. The base AssignTo raises, so a pair
  // that neither side handles ends in EConvertError.
  if (Source) Source->AssignTo(this);
  else throw rtl::EConvertError("Cannot assign nil");
}

void TGIFPersistent::AssignTo(TGIFPersistent* Dest) { throw rtl::EConvertError("Cannot assign"); }

// --- TGifBitmap -------------------------------------------------------------------------

TGifBitmap::TGifBitmap() : FData(std::make_shared<TBytes>()) { SetPixelFormat(gpf24bit); }

int32_t TGifBitmap::PixelSize() const {
  switch (FPixelFormat) {
    case gpf8bit: return 1;
    case gpf16bit: return 2;
    case gpf24bit: return 3;
    default: return 4;
  }
}

// Makes the array exactly width * height * pixel size bytes, with negative dimensions counted as
// zero. Assign lets bitmaps share one array, so a shared one is copied first; resizing it in place
// would change the length under the other bitmap.
void TGifBitmap::ReLength() {
  size_t n = size_t(int64_t(std::max(FWidth, 0)) * std::max(FHeight, 0) * PixelSize());
  if (FData.use_count() > 1) FData = std::make_shared<TBytes>(*FData);  // a re-lengthed array is this bitmap's own
  FData->resize(n);
}

void TGifBitmap::TakeRows(int32_t AHeight, std::shared_ptr<TBytes> Rows) {
  FHeight = AHeight;
  FData = std::move(Rows);
  ReLength();  // a no-op when the rows are as long as they should be
}

// Rows lie top down with no padding, so row 2 of an 8-bit bitmap 10 pixels wide starts at byte 20.
// Row isn't checked, and the pointer is good only until the next change of size or format.
uint8_t* TGifBitmap::GetScanLine(int32_t Row) { return FData->data() + int64_t(Row) * FWidth * PixelSize(); }

void TGifBitmap::SetHeight(int32_t Value) {
  FHeight = Value;
  ReLength();
}

void TGifBitmap::SetWidth(int32_t Value) {
  FWidth = Value;
  ReLength();
}

// Changes only the length of the array. The bytes already there aren't converted, so the pixels
// have to be written again after a change of format.
void TGifBitmap::SetPixelFormat(THtGIFPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  ReLength();
}

TGIFColorValue TGifBitmap::TransparentColor() const {
  if (!FTransparent || FTransparentIndex < 0 || PaletteLength(FPalette) == 0) return FTransparentColor;
  // An index past the palette takes its last entry, in line with how frames show such pixels.
  size_t i = std::min(size_t(FTransparentIndex), FPalette->size() - 1);
  return GIFColorValue((*FPalette)[i]);
}

// Writes the low byte of the colour first, so 0x030201 is stored as 1, 2, 3 in a 24-bit bitmap.
// The 8-bit and 16-bit formats are left as they are.
void TGifBitmap::Fill(uint32_t AColor) {
  uint8_t* d = FData->data();
  size_t n = FData->size();
  if (FPixelFormat == gpf24bit) {
    for (size_t i = 0; i + 3 <= n; i += 3) d[i] = uint8_t(AColor), d[i + 1] = uint8_t(AColor >> 8), d[i + 2] = uint8_t(AColor >> 16);
  } else if (FPixelFormat == gpf32bit) {
    for (size_t i = 0; i + 4 <= n; i += 4) std::memcpy(d + i, &AColor, 4);
  }
}

TGIFColorValue TGifBitmap::GetPixel(int32_t Col, int32_t Row) {
  const uint8_t* p = GetScanLine(Row) + int64_t(Col) * PixelSize();
  switch (FPixelFormat) {
    case gpf8bit: return p[0];
    case gpf16bit: return p[0] | (p[1] << 8);
    case gpf24bit: return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
    default: return 0;
  }
}

// Shares pixels and palette by pointer instead of copying them; ReLength separates the arrays once
// a size or format changes. The transparency settings aren't taken over, so a caller that needs
// them sets them afterwards, as SetFrameIndex does.
void TGifBitmap::Assign(TGIFPersistent* Source) {
  auto* src = dynamic_cast<TGifBitmap*>(Source);
  if (!src) Raise(sIncompatibleTypes);
  if (src == this) return;
  FData = src->FData;
  FWidth = src->GetWidth();
  FHeight = src->GetHeight();
  FPalette = src->FPalette;
  FPixelFormat = src->FPixelFormat;
}

// --- colour tables ----------------------------------------------------------------------

void TGIFColorTable::Reserve(int32_t n) {
  size_t have = PaletteLength(FPalette);
  if (have >= size_t(n)) return;
  // Grows in steps so that repeated Add calls don't resize each time: up to 16 colours get 16
  // entries, 17 get 48, and the slack stops at 256. The array can therefore be longer than FCount,
  // and FCount is what says how many entries are in use.
  size_t len = std::min<size_t>(n <= 16 ? 16 : size_t(n) + 31, 256);
  len = std::max(len, size_t(n));
  if (!FPalette) FPalette = std::make_shared<TGIFPaletteArray>();
  FPalette->resize(len);
}

// The smallest number of bits that can index the whole table, and at least 1 once there is a
// colour: 1 or 2 colours give 1, 5 give 3, 256 give 8. An empty table gives 0.
int32_t TGIFColorTable::BitsPerPixel() const {
  if (FCount == 0) return 0;
  int32_t b = 1;
  while ((1 << b) < FCount) ++b;
  return b;
}

int32_t TGIFColorTable::Add(TGIFColorValue Color) {
  if (FCount >= 256) Raise(sTooManyColors);
  Reserve(FCount + 1);
  (*FPalette)[size_t(FCount)] = GIFColor(Color);
  ++FCount;
  // A new colour at the end may break the sorted order that the flag stands for in the file, so
  // any sort claim is withdrawn.
  FOptimized = false;
  Changed();
  return FCount - 1;
}

// With duplicate colours the lowest index wins. The search stops at FCount, so the spare entries
// behind it can't match.
int32_t TGIFColorTable::IndexOf(TGIFColorValue Color) const {
  TGIFColor c = GIFColor(Color);
  for (int32_t i = 0; i < FCount; ++i)
    if ((*FPalette)[size_t(i)] == c) return i;
  return -1;
}

// Raises only when the colour is new and the table already holds 256, since a colour that is found
// needs no room.
int32_t TGIFColorTable::AddUnique(TGIFColorValue Color) {
  int32_t i = IndexOf(Color);
  return i >= 0 ? i : Add(Color);
}

// Closes the gap by moving later entries down, so each colour above Index gets an index one lower.
// Pixels and stored indices aren't renumbered here.
void TGIFColorTable::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) Raise(sBadColorIndex);
  TGIFPaletteArray& p = *FPalette;
  for (int32_t i = Index; i + 1 < FCount; ++i) p[size_t(i)] = p[size_t(i + 1)];
  --FCount;
  FOptimized = false;
  Changed();
}

// Doesn't call Changed, so palettes cached by the owner stay until the caller drops them. The
// destructors of the derived tables and ImportPalette therefore call Changed themselves.
void TGIFColorTable::Clear() {
  FPalette.reset();
  FCount = 0;
  FOptimized = false;
}

// Takes the palette by pointer and counts its whole length as used colours.
void TGIFColorTable::ImportPalette(const TGIFPalette& Palette) {
  Clear();
  FPalette = Palette;
  FCount = int32_t(PaletteLength(Palette));
  Changed();
}

// Reading is lenient where writing is strict: a bad index gives the first colour, because files
// may hold indices past the table, while SetColor raises. Only an empty table raises here.
TGIFColorValue TGIFColorTable::GetColor(int32_t Index) const {
  if (FCount == 0) Raise(sEmptyColorTable);
  if (Index < 0 || Index >= FCount) Index = 0;
  return GIFColorValue((*FPalette)[size_t(Index)]);
}

void TGIFColorTable::SetColor(int32_t Index, TGIFColorValue Value) {
  if (Index < 0 || Index >= FCount) Raise(sBadColorIndex);
  (*FPalette)[size_t(Index)] = GIFColor(Value);
  Changed();
}

void TGIFColorTable::Assign(TGIFPersistent* Source) {
  auto* src = dynamic_cast<TGIFColorTable*>(Source);
  if (!src) {
    TGIFPersistent::Assign(Source);
    return;
  }
  ImportPalette(src->FPalette);
  // Must follow ImportPalette, whose Clear resets the flag.
  FOptimized = src->FOptimized;
  Changed();
}

// Runs Changed, which reaches through the header into the image. The image therefore deletes its
// header inside its own destructor body, while FGlobalPalette still exists.
TGIFGlobalColorTable::~TGIFGlobalColorTable() {
  Clear();
  Changed();
}

void TGIFGlobalColorTable::Changed() {
  if (FHeader && FHeader->Image()) FHeader->Image()->FGlobalPalette.reset();
}

TGIFLocalColorTable::~TGIFLocalColorTable() {
  Clear();
  Changed();
}

// The frame caches its table as FLocalPalette, so each edit drops that cache and the next Palette
// call takes the table afresh.
void TGIFLocalColorTable::Changed() {
  if (FFrame) FFrame->FLocalPalette.reset();
}

// --- part lists -------------------------------------------------------------------------

THtGIFPartList::~THtGIFPartList() { Clear(); }

void THtGIFPartList::SaveToStream(TStream& Stream) {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->SaveToStream(Stream);
}

// Adding a part twice is harmless: the second call returns the index it already has, so the list
// holds no part twice and Clear won't delete one twice.
int32_t THtGIFPartList::Add(THtGIFPart* Item) {
  int32_t i = FItems.IndexOf(Item);
  return i >= 0 ? i : FItems.Add(Item);
}

void THtGIFPartList::Delete(int32_t Index) {
  THtGIFPart* item = Items(Index);
  // The item leaves the list before it is deleted. Part destructors remove themselves from their
  // list; were the item still in it, that removal would shift the list and this call would then
  // drop its neighbour.
  FItems.Delete(Index);
  delete item;
}

// Works from the end, so no remaining item has to move. Delete frees each part, as the list owns
// them.
void THtGIFPartList::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

THtGifImage* TGIFExtensionList::GetImage() { return FFrame->Image(); }

// Copies by writing the source's extensions to memory and reading them back, which creates new
// objects belonging to this list's frame. Whatever an extension has to carry over must therefore
// survive its own save and load.
void TGIFExtensionList::Assign(TGIFExtensionList* Source) {
  Clear();
  if (!Source) return;
  TMemoryStream ms;
  Source->SaveToStream(ms);
  ms.SetPosition(0);
  LoadFromStream(ms);
}

THtGIFFrame* TGIFImageList::Frames(int32_t Index) const { return static_cast<THtGIFFrame*>(Items(Index)); }

// --- header -----------------------------------------------------------------------------

TGIFHeader::TGIFHeader(THtGifImage* GIFImage) : THtGIFPart(GIFImage), FColorTable(new TGIFGlobalColorTable(this)) {
  Clear();
}

TGIFHeader::~TGIFHeader() { delete FColorTable; }

void TGIFHeader::Clear() {
  FColorTable->Clear();
  FScreenDescriptor = TGIFScreenDescriptor{};
}

// Rebuilds the packed byte from the table. With 5 colours b is 3, so both the resolution and the
// size field hold 2, and with the table flag the byte is 0xA2, or 0xAA if the table is sorted. A
// size field of 2 means 8 entries in a GIF file.
void TGIFHeader::Prepare() {
  int32_t b = FColorTable->BitsPerPixel();
  uint8_t packed = 0;
  if (FColorTable->Count() > 0) packed = uint8_t(0x80 | (FColorTable->Optimized() ? 0x08 : 0));
  packed = uint8_t(packed | (((b - 1) << 4) & 0x70) | ((b - 1) & 7));
  FScreenDescriptor.PackedFields = packed;
}

// The sort flag and the aspect ratio came with GIF89a, so a header using either needs that
// version.
THtGIFVersion TGIFHeader::Version() {
  return FColorTable->Optimized() || AspectRatio() != 0 ? gv89a : gv87a;
}

void TGIFHeader::Assign(TGIFPersistent* Source) {
  if (auto* h = dynamic_cast<TGIFHeader*>(Source)) {
    FColorTable->Assign(h->FColorTable);
    FScreenDescriptor = h->FScreenDescriptor;
  } else if (auto* t = dynamic_cast<TGIFColorTable*>(Source)) {
    // Given only a colour table, the screen size and background index start again from their
    // defaults, as they belonged to the old content.
    Clear();
    FColorTable->Assign(t);
  } else {
    THtGIFPart::Assign(Source);
  }
}

// An index past the table becomes 0. While the table is empty there is nothing to check against,
// and the value is kept as given.
void TGIFHeader::SetBackgroundColorIndex(uint8_t Value) {
  if (Value >= FColorTable->Count() && FColorTable->Count() > 0) Value = 0;
  FScreenDescriptor.BackgroundColorIndex = Value;
}

TGIFColorValue TGIFHeader::BackgroundColor() const { return FColorTable->GetColor(BackgroundColorIndex()); }

// Adds the colour to the global table if it isn't there yet, which raises when that table already
// has 256 entries.
void TGIFHeader::SetBackgroundColor(TGIFColorValue Value) {
  SetBackgroundColorIndex(uint8_t(FColorTable->AddUnique(Value)));
}

// --- extensions -------------------------------------------------------------------------

TGIFExtension::TGIFExtension(THtGIFFrame* AFrame) : THtGIFPart(AFrame->Image()), FFrame(AFrame) {
  AFrame->Extensions()->Add(this);
}

TGIFExtension::~TGIFExtension() { FFrame->Extensions()->Remove(this); }

void TGIFExtension::Assign(TGIFPersistent* Source) {
  auto* src = dynamic_cast<TGIFExtension*>(Source);
  if (!src) {
    THtGIFPart::Assign(Source);
    return;
  }
  // Goes through a stream, so one pair of save and load methods also serves as the copy and each
  // extension type needs no copying code of its own.
  TMemoryStream ms;
  src->SaveToStream(ms);
  ms.SetPosition(0);
  LoadFromStream(ms);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {
  // The first control extension of a frame is the one in force. Later ones join the list but don't
  // replace it.
  if (!AFrame->FGCE) AFrame->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Only the extension in force clears the pointer, so deleting a second one leaves the frame's
  // settings alone.
  if (FFrame->FGCE == this) FFrame->FGCE = nullptr;
}

void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  if (Value) {
    FGCExtension.PackedFields |= 1;
    // Runs the stored index through its setter again, because the table may have changed since it
    // was set and the index could now lie outside it.
    SetTransparentColorIndex(FGCExtension.TransparentColorIndex);
  } else {
    FGCExtension.PackedFields &= uint8_t(~1);
  }
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t Value) {
  TGIFColorTable* t = FFrame->ActiveColorTable();
  if (Value >= t->Count() && t->Count() > 0) {
    // An index just past the end adds a black entry to serve as the transparent one; any other
    // index outside the table becomes 0. With 4 colours, 4 grows the table to 5, while 6 gives 0.
    // The table that grows may be the global one, shared with other frames.
    if (Value == t->Count() && t->Count() < 256) t->Add(0);
    else Value = 0;
  }
  FGCExtension.TransparentColorIndex = Value;
}

TGIFColorValue TGIFGraphicControlExtension::TransparentColor() const {
  return FFrame->ActiveColorTable()->GetColor(FGCExtension.TransparentColorIndex);
}

// Picks an existing entry if the colour is in the table, so pixels that already use it become
// see-through too once transparency is on. This call doesn't turn it on.
void TGIFGraphicControlExtension::SetTransparentColor(TGIFColorValue Value) {
  SetTransparentColorIndex(uint8_t(FFrame->ActiveColorTable()->AddUnique(Value)));
}

void TGIFGraphicControlExtension::SetUserInput(bool Value) {
  FGCExtension.PackedFields = uint8_t(Value ? FGCExtension.PackedFields | 2 : FGCExtension.PackedFields & ~2);
}

void TGIFGraphicControlExtension::SetDisposal(TFrameDisposalMethod Value) {
  // The method sits in bits 2 to 4: 0xE3 keeps the other bits, and 0x1C stops a large value from
  // spilling into them. Method 3 is stored as 0x0C.
  FGCExtension.PackedFields = uint8_t((FGCExtension.PackedFields & 0xE3) | ((Value << 2) & 0x1C));
}

TGIFTextExtension::TGIFTextExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {}

void TGIFTextExtension::SetText(const rtl::TStringList& Value) {
  FText.Clear();
  for (int32_t i = 0; i < Value.Count(); ++i) FText.Add(Value[i]);
}

TGIFColorValue TGIFTextExtension::ForegroundColor() const {
  return FFrame->ColorTable()->GetColor(FPlainTextExtension.TextFGColorIndex);
}

TGIFColorValue TGIFTextExtension::BackgroundColor() const {
  return FFrame->ActiveColorTable()->GetColor(FPlainTextExtension.TextBGColorIndex);
}

TGIFApplicationExtension::TGIFApplicationExtension(THtGIFFrame* ASubImage, const TGIFApplicationRec& Ident)
    : TGIFExtension(ASubImage), FIdent(Ident) {}

String TGIFApplicationExtension::Identifier() const {
  String s;
  // The cast through uint8_t keeps bytes above 127 in the range 128 to 255; where char is signed
  // they would otherwise turn into large UTF-16 values.
  for (char c : FIdent.Identifier) s += char16_t(uint8_t(c));
  return s;
}

// The field is exactly 8 bytes with no terminator: shorter text is padded with spaces, longer text
// is cut, and each character keeps only its low byte.
void TGIFApplicationExtension::SetIdentifier(const String& Value) {
  for (size_t i = 0; i < 8; ++i) FIdent.Identifier[i] = i < Value.size() ? char(Value[i]) : ' ';
}

String TGIFApplicationExtension::Authentication() const {
  String s;
  for (char c : FIdent.Authentication) s += char16_t(uint8_t(c));
  return s;
}

void TGIFApplicationExtension::SetAuthentication(const String& Value) {
  for (size_t i = 0; i < 3; ++i) FIdent.Authentication[i] = i < Value.size() ? char(Value[i]) : ' ';
}

// The list holds owned plain pointers, so the blocks are deleted before the vector is emptied.
void TGIFUnknownAppExtension::ClearBlocks() {
  for (TGIFBlock* b : FBlocks) delete b;
  FBlocks.clear();
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(THtGIFFrame* AFrame) : TGIFApplicationExtension(AFrame, TGIFApplicationRec{}) {
  // Fills both fields to the byte, 8 and 3, without a terminating zero, since neither field has
  // room for one.
  std::memcpy(FIdent.Identifier, "NETSCAPE", 8);
  std::memcpy(FIdent.Authentication, "2.0", 3);
}

// --- frames -----------------------------------------------------------------------------

THtGIFFrame::THtGIFFrame(THtGifImage* GIFImage)
    : THtGIFPart(GIFImage), FColorTable(new TGIFLocalColorTable(this)), FExtensions(new TGIFExtensionList(this)) {
  // The image's list owns the frame from here on. Deleting the frame takes it out again, which is
  // how failed additions are undone.
  GIFImage->FFrames->Add(this);
}

THtGIFFrame::~THtGIFFrame() {
  // Leaves the list first, so that the image doesn't see a half-destroyed frame. Clear must come
  // before FExtensions is deleted, because each extension's destructor calls back into that list
  // to remove itself.
  FImage->FFrames->Remove(this);
  Clear();
  delete FExtensions;
  FExtensions = nullptr;
  delete FColorTable;
}

void THtGIFFrame::Clear() {
  FExtensions->Clear();
  FColorTable->Clear();
  FData.clear();
  // clear alone keeps the capacity; this asks for the pixel memory to be given back.
  FData.shrink_to_fit();
  FImageDescriptor.Left = FImageDescriptor.Top = FImageDescriptor.Width = FImageDescriptor.Height = 0;
  FGCE = nullptr;
  FreeBitmap();
  FLocalPalette.reset();
  FEncodedRaster.reset();
}

void THtGIFFrame::FreeBitmap() { FBitmap.reset(); }

THtGIFVersion THtGIFFrame::Version() {
  return FColorTable->Optimized() || FExtensions->Count() > 0 ? gv89a : gv87a;
}

void THtGIFFrame::SetInterlaced(bool Value) {
  FImageDescriptor.PackedFields = uint8_t(Value ? FImageDescriptor.PackedFields | 0x40 : FImageDescriptor.PackedFields & ~0x40);
}

// The local table wins, then the global one. If both are empty the local table is returned, so the
// result isn't null and a colour added through it lands in this frame.
TGIFColorTable* THtGIFFrame::ActiveColorTable() {
  if (FColorTable->Count() > 0) return FColorTable;
  if (FImage->GlobalColorTable()->Count() != 0) return FImage->GlobalColorTable();
  return FColorTable;
}

bool THtGIFFrame::Transparent() const { return FGCE && FGCE->Transparent(); }

// A missing or zero delay counts as 10, a tenth of a second in GIF's hundredths. After SetDelay(0)
// this therefore returns 10.
uint16_t THtGIFFrame::Delay() const { return FGCE && FGCE->Delay() != 0 ? FGCE->Delay() : 10; }

void THtGIFFrame::SetDelay(uint16_t Value) {
  // The result of new needn't be kept: the constructor puts the extension in the frame's list and
  // sets FGCE, which the next line relies on.
  if (!FGCE) new TGIFGraphicControlExtension(this);
  FGCE->SetDelay(Value);
}

void THtGIFFrame::AllocateData() {
  size_t n = size_t(Width()) * Height();
  // New pixels start as the transparent index if there is one, so a fresh frame shows nothing
  // until it is painted; otherwise they start at colour 0.
  FData.assign(n, Transparent() ? FGCE->TransparentColorIndex() : 0);
}

// Moving a frame keeps its pixels. A change of width or height throws them away and allocates a
// blank raster.
void THtGIFFrame::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (Resize(ALeft, ATop, AWidth, AHeight)) {
    FreeBitmap();
    AllocateData();
  }
}

bool THtGIFFrame::Resize(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // GIF stores positions and sizes in 16 bits, so the right and bottom edges must fit as well as
  // the parts. All checks come before the first write, so a refused call leaves the frame
  // unchanged.
  auto out = [](int64_t v) { return v < 0 || v > 65535; };
  if (out(ALeft) || out(AWidth) || out(int64_t(ALeft) + AWidth)) Raise(sBadSize);
  if (out(ATop) || out(AHeight) || out(int64_t(ATop) + AHeight)) Raise(sBadSize);
  bool resized = AWidth != Width() || AHeight != Height();
  FImageDescriptor.Left = uint16_t(ALeft);
  FImageDescriptor.Top = uint16_t(ATop);
  FImageDescriptor.Width = uint16_t(AWidth);
  FImageDescriptor.Height = uint16_t(AHeight);
  // The screen grows to hold the frame but isn't shrunk here. A frame at left 10 with width 100
  // turns a 50 pixel screen into 110.
  if (FImage->Width() < ALeft + AWidth) FImage->SetWidth(ALeft + AWidth);
  if (FImage->Height() < ATop + AHeight) FImage->SetHeight(ATop + AHeight);
  return resized;
}

uint8_t* THtGIFFrame::GetScanline(int32_t y) {
  if (y < 0 || y >= Height()) Raise(sBadPixelCoordinates);
  // Pixels are allocated on first use. If there are still none, the width is 0 and there is no row
  // to point to.
  if (FData.empty()) AllocateData();
  if (FData.empty()) Raise(sEmptyImage);
  return FData.data() + size_t(Width()) * y;
}

uint8_t THtGIFFrame::GetPixel(int32_t x, int32_t y) {
  if (x < 0 || x >= Width()) Raise(sBadPixelCoordinates);
  return GetScanline(y)[x];
}

void THtGIFFrame::SetPixel(int32_t x, int32_t y, uint8_t Value) {
  if (x < 0 || x >= Width()) Raise(sBadPixelCoordinates);
  uint8_t* p = GetScanline(y) + x;
  // Writing the value already there returns early, which keeps the cached bitmap and skips the
  // colour check.
  if (*p == Value) return;
  if (Value >= ActiveColorTable()->Count()) Raise(sInvalidColor);
  FreeBitmap();
  *p = Value;
}

// Looks in the frame's own bitmap, the cached palette, the local table and last the image.
// Image::Palette may in turn ask frame 0, so with no colours anywhere the two would call each
// other without end; the flag there turns that into an exception.
TGIFPalette THtGIFFrame::Palette() {
  if (FBitmap && PaletteLength(FBitmap->Palette()) > 0) return FBitmap->Palette();
  if (FLocalPalette) return FLocalPalette;
  if (FColorTable->Count() > 0) {
    FLocalPalette = FColorTable->Data();
    return FLocalPalette;
  }
  return FImage->Palette();
}

void THtGIFFrame::SetPalette(const TGIFPalette& Value) {
  // Compares pointers, not colours, so an equal palette in another array still replaces the old
  // one.
  if (Value == FLocalPalette) return;
  if (FBitmap && FBitmap->Palette() != Value) FreeBitmap();
  FLocalPalette = Value;
}

TGifBitmap* THtGIFFrame::Bitmap() {
  // Built once and then reused until FreeBitmap. A frame without pixels gives null, and callers
  // have to expect that.
  if (FBitmap || Empty()) return FBitmap.get();
  if (Width() == 0 || Height() == 0) Raise(sBadDimension);
  TGIFPalette pal;
  try {
    pal = Palette();
  } catch (const EHtGIFException&) {
    // No colour table anywhere: shown as transparent black below.
  }
  auto b = std::make_unique<TGifBitmap>();
  // The format first: sized in another format the array would first take three or four bytes a
  // pixel, and keep that memory after shrinking.
  b->SetPixelFormat(gpf8bit);
  b->SetHeight(Height());
  b->SetWidth(Width());
  bool transparent = Transparent();
  int32_t tindex = transparent ? FGCE->TransparentColorIndex() : -1;
  size_t len = PaletteLength(pal);
  if (len == 0) {
    // Without any palette every pixel is transparent black.
    pal = std::make_shared<TGIFPaletteArray>(1);
    transparent = true;
    tindex = 0;
    std::fill(b->Bits()->begin(), b->Bits()->end(), 0);
  } else {
    // An index past the palette shows its last entry.
    uint8_t last = uint8_t(std::min<size_t>(len - 1, 255));
    const uint8_t* s = FData.data();
    uint8_t* d = b->Bits()->data();
    size_t n = FData.size();
    // With 256 colours every byte is a valid index and can be copied as it is. With 4 colours last
    // is 3, so the loop turns a pixel of 7 into 3.
    if (last == 255) std::memcpy(d, s, n);
    else
      for (size_t i = 0; i < n; ++i) d[i] = s[i] < last ? s[i] : last;
  }
  b->SetPalette(pal);
  b->SetTransparent(transparent);
  if (transparent) b->SetTransparentIndex(tindex);
  // Handed over only when complete, so an exception on the way leaves the frame without a bitmap
  // instead of with half of one.
  FBitmap = std::move(b);
  return FBitmap.get();
}

void THtGIFFrame::SetBitmap(TGifBitmap* Value) {
  FreeBitmap();
  if (Value) Assign(Value);
}

void THtGIFFrame::SetHasBitmap(bool Value) {
  if (Value) Bitmap();
  else FreeBitmap();
}

void THtGIFFrame::AssignTo(TGIFPersistent* Dest) {
  // An empty frame has no bitmap to give, so the target's Assign gets null and raises
  // sIncompatibleTypes.
  if (auto* b = dynamic_cast<TGifBitmap*>(Dest)) b->Assign(Bitmap());
  else THtGIFPart::AssignTo(Dest);
}

void THtGIFFrame::Assign(TGIFPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* b = dynamic_cast<TGifBitmap*>(Source)) {
    AssignBitmap(b);
    return;
  }
  auto* src = dynamic_cast<THtGIFFrame*>(Source);
  if (!src) {
    THtGIFPart::Assign(Source);
    return;
  }
  if (src == this) return;
  Clear();
  if (src->Empty()) return;
  FImageDescriptor = src->FImageDescriptor;
  // Zero-filled to full size first, because the source may hold fewer pixels than its dimensions
  // call for; the missing ones become index 0.
  FData.assign(size_t(Width()) * Height(), 0);
  std::memcpy(FData.data(), src->FData.data(), std::min(FData.size(), src->FData.size()));
  // Takes the table the source really uses, even a global one, as a local table. The copy then
  // keeps its colours in an image with a different global table.
  FColorTable->Assign(src->ActiveColorTable());
  FExtensions->Assign(src->FExtensions);
  if (src->HasBitmap()) {
    FBitmap = std::make_unique<TGifBitmap>();
    FBitmap->Assign(src->FBitmap.get());
  }
}

// --- image ------------------------------------------------------------------------------

THtGifImage::THtGifImage() : FFrames(new TGIFImageList(this)), FHeader(new TGIFHeader(this)) {
  Reset();
  FTransparent = true;
}

THtGifImage::~THtGifImage() {
  // Frees the frames while header and list still exist, since the frames' destructors use the
  // list.
  Reset();
  delete FHeader;
  FHeader = nullptr;
  delete FFrames;
}

void THtGifImage::Reset() {
  FreeComposed();
  FFrames->Clear();
  FHeader->ColorTable()->Clear();
  FHeader->SetWidth(0);
  FHeader->SetHeight(0);
  FHeader->Prepare();
  FGlobalPalette.reset();
  FFrameIndex = -1;
  FSaved.clear();
  FLoadedPixels = 0;
  FFramesLeft = false;
}

void THtGifImage::Clear() { Reset(); }

// Drops only what can be rebuilt: the composite, the frames' bitmaps and the cached palettes.
// Pixel indices and colour tables stay, and the next Bitmap or Palette call works from them.
void THtGifImage::DropCaches() {
  FreeComposed();
  FFrameIndex = -1;
  FGlobalPalette.reset();
  for (int32_t i = 0; i < FrameCount(); ++i) {
    GetFrame(i)->FreeBitmap();
    GetFrame(i)->FLocalPalette.reset();
  }
}

THtGIFFrame* THtGifImage::Add(TGIFPersistent* Source) {
  THtGIFFrame* last = nullptr;
  auto addOne = [&](TGIFPersistent* s) {
    auto* f = new THtGIFFrame(this);
    try {
      f->Assign(s);
    } catch (...) {
      // The frame joined the list in its constructor, so deleting it also unlists it. Frames added
      // earlier from the same image source stay.
      delete f;
      throw;
    }
    last = f;
  };
  if (auto* img = dynamic_cast<THtGifImage*>(Source)) {
    for (int32_t i = 0; i < img->FrameCount(); ++i) addOne(img->GetFrame(i));
  } else if (dynamic_cast<THtGIFFrame*>(Source) || dynamic_cast<TGifBitmap*>(Source)) {
    addOne(Source);
  } else {
    Raise(sUnsupportedClass);
  }
  // The composite was made for the old set of frames. The result is the last frame added, or null
  // if the source image had none.
  FreeComposed();
  return last;
}

void THtGifImage::Assign(TGIFPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (auto* img = dynamic_cast<THtGifImage*>(Source)) {
    Reset();
    FHeader->Assign(img->FHeader);
    FDrawBackgroundColor = img->FDrawBackgroundColor;
    FColorReduction = img->FColorReduction;
    FDitherMode = img->FDitherMode;
    FTransparent = img->IsTransparent();
    for (int32_t i = 0; i < img->FrameCount(); ++i) Add(img->GetFrame(i));
    // Set after the frames because Reset cleared it; SetFrameIndex needs it to compose a lone
    // frame as part of an animation.
    FFramesLeft = img->FFramesLeft;
    return;
  }
  Reset();
  auto* f = new THtGIFFrame(this);
  try {
    f->Assign(Source);
  } catch (...) {
    delete f;
    throw;
  }
}

void THtGifImage::SaveToFile(const String& Filename) {
  TFileStream fs(Filename, rtl::fmCreate);
  SaveToStream(fs);
}

void THtGifImage::LoadfromFile(const String& FileName) {
  rtl::TBytesStream fs(rtl::ReadAllBytes(FileName));
  LoadFromStream(fs);
}

TGIFColorValue THtGifImage::EffectiveBackgroundColor() const {
  if (FDrawBackgroundColor != NoDrawBackground) return FDrawBackgroundColor;
  // Tested first, as BackgroundColor raises on an empty table.
  if (GlobalColorTable()->Count() == 0) return 0xFFFFFFFF;
  return FHeader->BackgroundColor();
}

void THtGifImage::SetWidth(int32_t Value) {
  // A value out of range becomes 0, and the loop then raises it to the rightmost frame edge. With
  // a frame at left 20 and width 100, both 50 and 70000 give 120, so the screen can't be made too
  // narrow for its frames.
  if (Value < 0 || Value > 65535) Value = 0;
  for (int32_t i = 0; i < FrameCount(); ++i) Value = std::max(Value, GetFrame(i)->Left() + GetFrame(i)->Width());
  if (Value != FHeader->Width()) {
    FHeader->SetWidth(uint16_t(Value));
    FreeComposed();
  }
}

void THtGifImage::SetHeight(int32_t Value) {
  if (Value < 0 || Value > 65535) Value = 0;
  for (int32_t i = 0; i < FrameCount(); ++i) Value = std::max(Value, GetFrame(i)->Top() + GetFrame(i)->Height());
  if (Value != FHeader->Height()) {
    FHeader->SetHeight(uint16_t(Value));
    FreeComposed();
  }
}

void THtGifImage::SetBackgroundColorIndex(uint8_t Value) {
  if (Value == FHeader->BackgroundColorIndex()) return;
  FHeader->SetBackgroundColorIndex(Value);
  DropCaches();
}

void THtGifImage::SetBackgroundColor(TGIFColorValue Value) {
  // The count is tested first because BackgroundColor raises when there is no global table.
  if (GlobalColorTable()->Count() > 0 && Value == BackgroundColor()) return;
  FHeader->SetBackgroundColor(Value);
  DropCaches();
}

void THtGifImage::SetAspectRatio(uint8_t Value) {
  if (Value == FHeader->AspectRatio()) return;
  FHeader->SetAspectRatio(Value);
  DropCaches();
}

void THtGifImage::SetReductionBits(int32_t Value) {
  if (Value < 3 || Value > 8) Raise(sInvalidBitSize);
  FReductionBits = Value;
}

THtGIFVersion THtGifImage::Version() const {
  THtGIFVersion v = gvUnknown;
  // Takes the highest version a frame needs and stops at gv89a, as nothing can exceed it. This
  // relies on the enumerators rising with the version. Without frames the result is gvUnknown.
  for (int32_t i = 0; i < FrameCount() && v != gv89a; ++i) v = std::max(v, GetFrame(i)->Version());
  return v;
}

int32_t THtGifImage::ColorResolution() const {
  int32_t r = GlobalColorTable()->BitsPerPixel() - 1;
  for (int32_t i = 0; i < FrameCount(); ++i) r = std::max(r, GetFrame(i)->ColorResolution());
  return r;
}

int32_t THtGifImage::BitsPerPixel() const {
  int32_t r = GlobalColorTable()->BitsPerPixel();
  for (int32_t i = 0; i < FrameCount(); ++i) r = std::max(r, GetFrame(i)->BitsPerPixel());
  return r;
}

bool THtGifImage::IsTransparent() const {
  for (int32_t i = 0; i < FrameCount(); ++i)
    if (GetFrame(i)->Transparent()) return true;
  return false;
}

TGIFPalette THtGifImage::Palette() {
  // Set when a frame asked for the image's palette while the image was asking that frame. Raising
  // here ends the circle, and Bitmap and DrawFrame catch it as "no colours". The guard below
  // clears the flag on return and on exception alike.
  if (IsInsideGetPalette) Raise(sNoColorTable);
  IsInsideGetPalette = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{IsInsideGetPalette};
  if (FBitmap && PaletteLength(FBitmap->Palette()) > 0) return FBitmap->Palette();
  if (FGlobalPalette) return FGlobalPalette;
  if (GlobalColorTable()->Count() > 0) {
    FGlobalPalette = GlobalColorTable()->Data();
    return FGlobalPalette;
  }
  if (FrameCount() > 0) return GetFrame(0)->Palette();
  return nullptr;
}

// The first loop extension found decides. Its value counts repeats after the first play, so 3
// gives 4 plays; 0 stays 0, which means endless, and no extension gives 1.
int32_t THtGifImage::LoopCount() const {
  for (int32_t i = 0; i < FrameCount(); ++i) {
    TGIFExtensionList* ext = GetFrame(i)->Extensions();
    for (int32_t j = 0; j < ext->Count(); ++j)
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(ext->Extensions(j))) return loop->Loops() ? loop->Loops() + 1 : 0;
  }
  return 1;
}

TGifBitmap* THtGifImage::Bitmap() {
  if (Empty()) return nullptr;
  // Only a missing composite is made, starting at frame 0; otherwise the frame last selected
  // stays.
  if (!FBitmap) SetFrameIndex(0);
  return FBitmap.get();
}

namespace {
// Fills the part of R inside a 32-bit bitmap of w x h pixels.
void FillRect32(uint32_t* px, int32_t w, int32_t h, const TRect& R, uint32_t Value) {
  // A rectangle wholly outside leaves the bounds crossed. The row loop then doesn't run, or max(l,
  // r) makes the span empty, so nothing is written.
  int32_t l = std::max(R.Left, 0), t = std::max(R.Top, 0), r = std::min(R.Right, w), b = std::min(R.Bottom, h);
  for (int32_t y = t; y < b; ++y) std::fill(px + int64_t(y) * w + l, px + int64_t(y) * w + std::max(l, r), Value);
}
}  // namespace

// Undoes frame Index on the composite just before the next frame is drawn. It needs the 32-bit
// composite and, for fdmPreviousFrame, the pixels DrawFrame saved. A frame without a control
// extension stays on screen.
void THtGifImage::Dispose(int32_t Index, bool NextTransparent) {
  THtGIFFrame* f = GetFrame(Index);
  if (!f->GraphicControlExtension()) return;
  uint32_t* px = reinterpret_cast<uint32_t*>(FBitmap->Bits()->data());
  int32_t w = FBitmap->GetWidth(), h = FBitmap->GetHeight();
  switch (f->GraphicControlExtension()->Disposal()) {
    case fdmBackground: {
      // Cleared to transparent as viewers do, unless the caller chose a colour to draw.
      uint32_t v = FDrawBackgroundColor != NoDrawBackground && !NextTransparent ? FDrawBackgroundColor : 0;
      FillRect32(px, w, h, f->BoundsRect(), v);
      break;
    }
    case fdmPreviousFrame:
      // What lay under the frame before it was drawn comes back.
      if (!FSaved.empty() && FSavedRect == f->BoundsRect()) {
        const TRect& r = FSavedRect;
        int32_t rw = r.Width();
        for (int32_t y = r.Top; y < r.Bottom; ++y)
          std::memcpy(px + int64_t(y) * w + r.Left, FSaved.data() + int64_t(y - r.Top) * rw, size_t(rw) * 4);
      } else {
        FillRect32(px, w, h, f->BoundsRect(), 0);
      }
      break;
    default: break;
  }
  // The saved pixels serve one disposal only; kept longer, they could be put back for a later
  // frame with the same rectangle.
  FSaved.clear();
}

void THtGifImage::DrawFrame(int32_t Index) {
  THtGIFFrame* f = GetFrame(Index);
  // A frame read from a file is drawn from its indices with its palette, as its bitmap would
  // show them (an index past the palette as the last entry), without making that bitmap: frame N
  // of an animation then holds no second copy of frames 0 to N. A frame given a bitmap of its
  // own is drawn from that.
  TGifBitmap* B = f->HasBitmap() ? f->Bitmap() : nullptr;
  if (!B && (f->Width() == 0 || f->Height() == 0)) Raise(sBadDimension);
  uint32_t* px = reinterpret_cast<uint32_t*>(FBitmap->Bits()->data());
  int32_t w = FBitmap->GetWidth(), h = FBitmap->GetHeight();
  TRect R = f->BoundsRect();
  TRect clip(std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, w), std::min(R.Bottom, h));
  FSaved.clear();
  if (clip.IsEmpty()) return;
  if (f->GraphicControlExtension() && f->GraphicControlExtension()->Disposal() == fdmPreviousFrame) {
    FSavedRect = R;
    // Saved only when the frame lies wholly on the screen, because Dispose copies the full
    // rectangle back without clipping. This must happen before any pixel of the frame is drawn.
    if (clip == R) {
      int32_t rw = R.Width();
      FSaved.resize(size_t(rw) * R.Height());
      for (int32_t y = R.Top; y < R.Bottom; ++y)
        std::memcpy(FSaved.data() + int64_t(y - R.Top) * rw, px + int64_t(y) * w + R.Left, size_t(rw) * 4);
    }
  }
  TGIFPalette palette;
  bool transparent;
  int32_t tindex, bw, bh;
  if (B) {
    palette = B->Palette();
    transparent = B->Transparent();
    tindex = B->TransparentIndex();
    bw = B->GetWidth();
    bh = B->GetHeight();
  } else {
    try {
      palette = f->Palette();
    } catch (const EHtGIFException&) {
      // No colour table anywhere: the frame's bitmap would be transparent black.
    }
    transparent = f->Transparent();
    tindex = transparent ? f->GraphicControlExtension()->TransparentColorIndex() : -1;
    bw = f->Width();
    bh = f->Height();
  }
  if (PaletteLength(palette) == 0) return;  // draws nothing (or only transparent black)
  uint32_t colors[256];
  const TGIFPaletteArray& pal = *palette;
  // Indices past the palette show its last entry, as the frame's bitmap holds them.
  for (size_t i = 0; i < 256; ++i) {
    const TGIFColor& c = pal[std::min(i, pal.size() - 1)];
    // Opaque, with red in the lowest byte: red 1, green 2, blue 3 becomes 0xFF030201. Building all
    // 256 entries lets the pixel loops look up any byte without a range check.
    colors[i] = 0xFF000000u | (uint32_t(c.Blue) << 16) | (c.Green << 8) | c.Red;
  }
  const uint8_t* indices = f->Data();
  const size_t have = size_t(f->DataSize());
  for (int32_t y = clip.Top; y < clip.Bottom && y - R.Top < bh; ++y) {
    const size_t at = size_t(y - R.Top) * size_t(bw) + size_t(clip.Left - R.Left);
    const uint8_t* s = B ? B->GetScanLine(y - R.Top) + (clip.Left - R.Left) : indices + at;
    uint32_t* d = px + int64_t(y) * w + clip.Left;
    int32_t n = std::min(clip.Right - clip.Left, bw - (clip.Left - R.Left));
    // The raster may be shorter than the frame. With width 10 and 25 indices, row 2 starts at 20
    // and draws 5 pixels, and row 3 starts at 30 and draws none; what lay beneath stays visible.
    if (!B) n = int32_t(std::min<size_t>(size_t(std::max(n, 0)), at < have ? have - at : 0));
    if (n <= 0) continue;
    if (!transparent) {
      for (int32_t x = 0; x < n; ++x) d[x] = colors[s[x]];
    } else {
      for (int32_t x = 0; x < n; ++x)
        if (s[x] != tindex) d[x] = colors[s[x]];
    }
  }
}

void THtGifImage::SetFrameIndex(int32_t Value) {
  int32_t count = FrameCount();
  Value = std::clamp(Value, count > 0 ? 0 : -1, count - 1);
  // Composition only runs forward, as each frame builds on the one before. Going from 5 back to 3
  // starts over and draws 0 to 3, while going on to 7 draws just 6 and 7.
  if (Value < FFrameIndex) FFrameIndex = -1;
  if (count == 0) return;
  int64_t pixels = int64_t(Width()) * Height();
  // Checked before any composite is allocated, because a tiny file can declare a screen of up to
  // 65535 x 65535 pixels.
  if (pixels > fmx::ImagePixelBudget()) Raise(sPixelBudget);
  // A load that stopped early composes its one frame as the animation it belongs to.
  if (count == 1 && !FFramesLeft) {
    TGifBitmap* b = GetFrame(0)->Bitmap();
    if (b) {
      if (!FBitmap) FBitmap = std::make_unique<TGifBitmap>();
      FBitmap->Assign(b);
      // Assign shares the pixels and the palette only; the composite of the one frame keeps its
      // transparent index, or those pixels would show their palette colour.
      FBitmap->SetTransparent(b->Transparent());
      FBitmap->SetTransparentIndex(b->TransparentIndex());
    } else {
      // A frame without pixels composes to a transparent screen.
      FBitmap = std::make_unique<TGifBitmap>();
      FBitmap->SetPixelFormat(gpf32bit);
      FBitmap->SetWidth(Width());
      FBitmap->SetHeight(Height());
    }
    return;
  }
  // A composite left by the single-frame path is 8-bit and can't be drawn on as 32-bit pixels, so
  // it is replaced and composition starts from the first frame.
  if (!FBitmap || FBitmap->PixelFormat() != gpf32bit) {
    FBitmap = std::make_unique<TGifBitmap>();
    FBitmap->SetPixelFormat(gpf32bit);
    FBitmap->SetWidth(Width());
    FBitmap->SetHeight(Height());
    FFrameIndex = -1;
  }
  if (FFrameIndex < 0) {
    // Zero is transparent black, the blank screen on which frame 0 is drawn.
    std::fill(FBitmap->Bits()->begin(), FBitmap->Bits()->end(), 0);
    FSaved.clear();
  }
  while (FFrameIndex < Value) {
    int32_t k = ++FFrameIndex;
    THtGIFFrame* F = GetFrame(k);
    if (!F->HasBitmap() && F->Empty()) continue;  // no pixels
    // A frame is disposed of only when the next one is due, so the composite for index k still
    // shows frame k. The order matters too: drawing first would let the disposal wipe out part of
    // the new frame.
    if (k > 0) Dispose(k - 1, F->Transparent());
    DrawFrame(k);
  }
}

}  // namespace qv
