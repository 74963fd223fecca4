/*
 * Loads a binary PowerPoint presentation from its compound-file streams and renders its slides as
 * HTML. Loading starts at the "Current User" stream, follows the chain of user edits to build a
 * directory from persist ids to stream offsets, and finds the document container through it. That
 * container supplies page size, fonts, pictures and the lists of masters and slides, whose shapes
 * are then read one slide at a time, masters first. All readers share the position of one document
 * stream, so each loop seeks to the end of a record before it reads the next. Rendering works on
 * the loaded shapes alone: a slide draws its master's shapes first and its own over them.
 */
#include "formats/presentation/ppt_document.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "office/cdf_container.h"
#include "office/office_exceptions.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TPowerPointDocument, THtOfficeBinaryDocument)

THtOfficeDocumentClass TPPTConverterInt::OfficeDocumentClass() { return &TPowerPointDocument::ClassRef; }

namespace {

// Record types the readers below compare with the header's type; a type that a loop does not look
// for is normally stepped over by seeking to its end.
constexpr uint16_t rtDocument = 0x03E8;
constexpr uint16_t rtDocumentAtom = 0x03E9;
constexpr uint16_t rtSlide = 0x03EE;
constexpr uint16_t rtSlideAtom = 0x03EF;
constexpr uint16_t rtNotes = 0x03F0;
constexpr uint16_t rtEnvironment = 0x03F2;
constexpr uint16_t rtSlidePersistAtom = 0x03F3;
constexpr uint16_t rtMainMaster = 0x03F8;
constexpr uint16_t rtExObjList = 0x0409;
constexpr uint16_t rtDrawingGroup = 0x040B;
constexpr uint16_t rtDrawing = 0x040C;
constexpr uint16_t rtFontCollection = 0x07D5;
constexpr uint16_t rtColorSchemeAtom = 0x07F0;
constexpr uint16_t rtTextHeaderAtom = 0x0F9F;
constexpr uint16_t rtTextCharsAtom = 0x0FA0;
constexpr uint16_t rtStyleTextPropAtom = 0x0FA1;
constexpr uint16_t rtTextBytesAtom = 0x0FA8;
constexpr uint16_t rtFontEntityAtom = 0x0FB7;
constexpr uint16_t rtExEmbed = 0x0FCC;
constexpr uint16_t rtSlideListWithText = 0x0FF0;
constexpr uint16_t rtUserEditAtom = 0x0FF5;
constexpr uint16_t rtCurrentUserAtom = 0x0FF6;
constexpr uint16_t rtPersistDirectoryAtom = 0x1772;
constexpr uint16_t rtDggContainer = 0xF000;
constexpr uint16_t rtBStoreContainer = 0xF001;
constexpr uint16_t rtDgContainer = 0xF002;
constexpr uint16_t rtSpgrContainer = 0xF003;
constexpr uint16_t rtSpContainer = 0xF004;
constexpr uint16_t rtDgg = 0xF006;
constexpr uint16_t rtBSE = 0xF007;
constexpr uint16_t rtDg = 0xF008;

// The token of the current-user record of an encrypted presentation.
constexpr uint32_t EncryptedToken = 0xF3D1C4DF;

[[noreturn]] void Corrupted() { throw EHtOfficeException(u"PowerPoint file is corrupted"); }

uint32_t LE32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// Reads exactly Count bytes; the bytes the stream lacks stay zero.
void ReadBytes(rtl::TStream& S, uint8_t* Out, size_t Count) {
  std::memset(Out, 0, Count);
  S.Read(Out, int64_t(Count));
}

uint32_t ReadLE32(rtl::TStream& S) {
  uint8_t b[4];
  ReadBytes(S, b, 4);
  return LE32(b);
}

// The header at the stream's position with the end of its data, kept within Limit.
bool ReadHeader(rtl::TStream& S, int64_t Limit, TOfficeArtRecordHeader& H, int64_t& End) {
  // Needs room for a whole 8-byte header before Limit. On success the stream stands at the first
  // data byte, and End is never before it, so a loop that seeks to End moves on by at least 8
  // bytes even when the record is empty. Clipping End to Limit keeps a child with too large a
  // length inside its parent.
  if (S.Position() + 8 > Limit) return false;
  if (!ReadOfficeArtRecordHeader(S, H)) return false;
  End = std::min(S.Position() + int64_t(H.recLen), Limit);
  return true;
}

// The record that must stand at Offset: its header, or a corrupted-file error.
TOfficeArtRecordHeader RequireRecord(rtl::TStream& S, int64_t Offset, uint16_t Type, int64_t& End) {
  TOfficeArtRecordHeader h;
  // The offset comes from the file itself, so it is checked before the seek. The caller gets the
  // stream placed at the record's data.
  if (Offset < 0 || Offset + 8 > S.Size()) Corrupted();
  S.Seek(Offset, soBeginning);
  if (!ReadHeader(S, S.Size(), h, End) || h.recType != Type) Corrupted();
  return h;
}

// 8-bit text atoms hold the low bytes of UTF-16 characters.
String ReadLowBytes(rtl::TStream& S, int64_t Count) {
  // The count is cut to what the stream still holds, so a wrong length in the file cannot ask for
  // a huge buffer.
  const int64_t left = std::max<int64_t>(S.Size() - S.Position(), 0);
  std::vector<uint8_t> b(size_t(std::clamp<int64_t>(Count, 0, left)));
  if (!b.empty()) S.Read(b.data(), int64_t(b.size()));
  String r;
  r.reserve(b.size());
  for (uint8_t c : b) r.push_back(char16_t(c));
  return r;
}

// Renders a shape with its text set aside, and puts the text back afterwards.
class TTextAside {
 public:
  // The members start out empty, so swapping leaves the shape without text and runs. The
  // destructor swaps the same three back, which also restores the shape when rendering throws.
  explicit TTextAside(TOfficeArtShape* Shape) : FShape(Shape) {
    std::swap(FText, Shape->FText);
    std::swap(FParagraphs, Shape->FParagraphRuns);
    std::swap(FCharacters, Shape->FCharacterRuns);
  }
  ~TTextAside() {
    std::swap(FText, FShape->FText);
    std::swap(FParagraphs, FShape->FParagraphRuns);
    std::swap(FCharacters, FShape->FCharacterRuns);
  }
  // A copy would swap a second time at its end and disturb the restored text, so copying is ruled
  // out.
  TTextAside(const TTextAside&) = delete;
  TTextAside& operator=(const TTextAside&) = delete;

 private:
  TOfficeArtShape* FShape;
  String FText;
  TOfficeTextRuns FParagraphs, FCharacters;
};

}  // namespace

// ---- shape predicates ----

uint32_t ShapeMasterId(const TOfficeArtShape* Shape) {
  // The id is that of the master shape this one stands in for, as AsHTML compares it with the spid
  // of the master's shapes; 0 means that the property is absent.
  const POfficeArtProperty p = Shape->Property(0x0301);
  return p ? uint32_t(p->Value) : 0;
}

bool ShapeIsBackground(const TOfficeArtShape* Shape) { return (Shape->FFSP.flags & (1u << 10)) != 0; }

// The property keeps flags in its low half and, 16 bits higher, marks that say whether each flag
// counts. So bit 1 hides the shape only when bit 17 is set too: 0x00020002 is hidden, 0x00000002
// is not, and a shape without the property is visible.
bool ShapeIsHidden(const TOfficeArtShape* Shape) {
  const POfficeArtProperty p = Shape->Property(0x03BF);
  const uint32_t v = p ? uint32_t(p->Value) : 0;
  return p && (v & (1u << 17)) && (v & (1u << 1));
}

// Same scheme as in ShapeIsHidden, with flag bit 10 and its mark at bit 26.
bool ShapeIsUserDrawn(const TOfficeArtShape* Shape) {
  const POfficeArtProperty p = Shape->Property(0x03BF);
  const uint32_t v = p ? uint32_t(p->Value) : 0;
  return p && (v & (1u << 26)) && (v & (1u << 10));
}

// ---- slide ----

TPowerPointSlide::TPowerPointSlide(TPowerPointDocument* Owner) : FDocument(Owner) {}
TPowerPointSlide::~TPowerPointSlide() = default;

THtOfficeDocument* TPowerPointSlide::Document() { return FDocument; }

bool TPowerPointSlide::GetDrawGraphics() { return FDocument->GetDrawGraphics(); }

String TPowerPointSlide::FontNamebyIndex(int32_t Index) { return FDocument->FontNamebyIndex(Index); }

uint32_t TPowerPointSlide::ColorbyIndex(int32_t Index) { return ResolveColor(uint32_t(Index), 0); }

// The top byte of Value selects an entry of the colour scheme: 0x02000000 gives entry 2 with its
// top byte set to 0xFF. A slide without a scheme asks its master. A top byte of 0xFE is passed on
// at every level and so comes back unchanged.
uint32_t TPowerPointSlide::ResolveColor(uint32_t Value, int32_t Depth) {
  if (!FHasColorScheme || (Value >> 24) == 0xFE) {
    // A chain of masters that comes back round answers the value itself.
    if (FMaster && FMaster != this && Depth < TPowerPointDocument::MaxNesting)
      return FMaster->ResolveColor(Value, Depth + 1);
    return Value;
  }
  // All ones stands for entry 0. The next test returns values with a top byte of 8 or more as they
  // are, which also keeps the index below within 0 to 7.
  if (Value == 0xFFFFFFFFu) Value = 0;
  if (Value >= 0x08000000u) return Value;
  return FColorScheme[Value >> 24] | 0xFF000000u;
}

// An index out of range falls back to the last picture: with three pictures, both -1 and 7 give
// picture 2. The result is null when the document has no pictures, so callers must allow for that.
TOfficeBlip* TPowerPointSlide::BlipbyIndex(int32_t Index) {
  const int32_t n = int32_t(FDocument->PictureCount());
  if (n == 0) return nullptr;
  if (Index < 0 || Index >= n) Index = n - 1;
  return FDocument->BlipbyIndex(Index);
}

TOfficeTextRecord TPowerPointSlide::TextbyIndex(int32_t Index) {
  TOfficeTextRecord r;
  if (Index < 0 || size_t(Index) >= FOutlineTexts.size()) return r;
  const TPowerPointOutlineText& t = FOutlineTexts[size_t(Index)];
  r.Text = t.Text;
  r.ParagraphRuns = t.ParagraphRuns;
  r.CharacterRuns = t.CharacterRuns;
  r.TextType = int32_t(t.TextType);
  return r;
}

void TPowerPointSlide::MakeTransparent(TBytes& Data, String& Ext, uint32_t TransparentColor) {
  FDocument->MakeTransparent(Data, Ext, TransparentColor);
}

// The SVG counter belongs to the document, so numbering runs on across slides instead of starting
// again in each one.
String TPowerPointSlide::ShapeHTML(TOfficeArtShape* Shape, const String& Style, bool WithText) {
  if (WithText) return Shape->AsHTML(this, FDocument->FSVGCounter, Style, nullptr);
  TTextAside aside(Shape);
  return Shape->AsHTML(this, FDocument->FSVGCounter, Style, nullptr);
}

// Elements are written from back to front: the master's backgrounds, the master's other shapes,
// the slide's backgrounds, then the slide's other shapes. Only the direct master is drawn, not a
// master of that master. Hidden shapes are left out everywhere.
String TPowerPointSlide::AsHTML() {
  String out;
  out.reserve(131072);
  out += u"<div class=\"slide part\" slide-id=\"" + rtl::IntToStr(int64_t(FSlideId)) +
         u"\" style=\"position:relative;width:" + rtl::IntToStr(FDocument->SlideWidth()) +
         u"px;height:" + rtl::IntToStr(FDocument->SlideHeight()) + u"px;\">";
  // A master shape is left out when a shape of this slide names its id as master shape, since the
  // slide's version then takes its place.
  auto overridden = [this](const TOfficeArtShape* M) {
    const uint32_t id = M->FFSP.spid;
    for (int32_t i = 0; i < FShapes.Count(); ++i)
      if (ShapeMasterId(FShapes.GetItem(i)) == id) return true;
    return false;
  };
  if (FMaster && FMaster != this) {
    TOfficeArtShapes& ms = FMaster->FShapes;
    const String style = u"position:absolute;master:true;";
    // Backgrounds go out last to first, so the first in the list is written last and lies on top.
    for (int32_t i = ms.Count() - 1; i >= 0; --i) {
      TOfficeArtShape* s = ms.GetItem(i);
      if (s && ShapeIsBackground(s) && !ShapeIsHidden(s) && !overridden(s)) out += ShapeHTML(s, style, true);
    }
    for (int32_t i = 0; i < ms.Count(); ++i) {
      TOfficeArtShape* s = ms.GetItem(i);
      // Only user-drawn master shapes show their text on the slide; the others keep their graphics
      // but are rendered with the text set aside.
      if (s && !ShapeIsBackground(s) && !ShapeIsHidden(s) && !overridden(s))
        out += ShapeHTML(s, style, ShapeIsUserDrawn(s));
    }
  }
  const String style = u"position:absolute;";
  // Pass 0 writes the backgrounds and pass 1 the rest, each in stored order, so a background that
  // stands late in the list still lies behind the other shapes.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < FShapes.Count(); ++i) {
      TOfficeArtShape* s = FShapes.GetItem(i);
      if (!s || ShapeIsBackground(s) != (pass == 0) || ShapeIsHidden(s)) continue;
      out += ShapeHTML(s, style, true);
    }
  out += u"</div>";
  return out;
}

// ---- document ----

TPowerPointDocument::TPowerPointDocument() = default;
// Slides hold plain pointers to masters, so they are destroyed before them.
TPowerPointDocument::~TPowerPointDocument() {
  FSlides.clear();
  FMasters.clear();
}

String TPowerPointDocument::FontNamebyIndex(int32_t Index) {
  if (Index < 0 || size_t(Index) >= FFonts.size()) return u"Arial";
  return FFonts[size_t(Index)];
}

// Null means only that the index is out of range. A picture that failed to decode is still an
// object, but an empty one.
TOfficeBlip* TPowerPointDocument::BlipbyIndex(int32_t Index) {
  if (Index < 0 || size_t(Index) >= FPictures.size()) return nullptr;
  return FPictures[size_t(Index)].get();
}

// The slides are rendered on the first call and kept in FHTML; later calls return the same text,
// so changes made to shapes after that do not show.
String TPowerPointDocument::AsHTML() {
  if (FHTML->TotalLength() == 0)
    for (auto& s : FSlides) FHTML->Add(s->AsHTML());
  String r;
  FHTML->ToString(r);
  return r;
}

// Throws on a bad index, whereas GetSlide and GetMaster answer null.
TOfficeObject* TPowerPointDocument::Parts(int32_t Index) {
  if (Index < 0 || Index >= PartCount()) throw EHtOfficeException(u"Slide index out of range");
  return FSlides[size_t(Index)].get();
}

TPowerPointSlide* TPowerPointDocument::GetSlide(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FSlides.size() ? FSlides[size_t(Index)].get() : nullptr;
}

TPowerPointSlide* TPowerPointDocument::GetMaster(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FMasters.size() ? FMasters[size_t(Index)].get() : nullptr;
}

String TPowerPointDocument::GetCSS() {
  return u".slide {background: white; page-break-inside: avoid; page-break-before: always; } .slide ul "
         u"{padding-left: 10px} @media screen {.slide {margin: 10px 10px; } }@page {size: landscape}";
}

// The document atom begins with width and height in units of 1/576 inch; dividing by 6 gives
// pixels at 96 per inch, so 5760 becomes 960. Both sizes are valid only after
// ReadDocumentContainer has filled the atom.
int32_t TPowerPointDocument::SlideWidth() const { return int32_t(LE32(FDocumentAtom)) / 6; }
int32_t TPowerPointDocument::SlideHeight() const { return int32_t(LE32(FDocumentAtom + 4)) / 6; }

// The first entry that covers the id wins. Entries are stored newest edit first, so an object
// saved again is found at its latest offset and older ones stay hidden. An entry with StartId 5
// and Count 3 covers ids 5, 6 and 7.
const TPowerPointDocument::TPersistEntry* TPowerPointDocument::FindPersistEntry(uint32_t PersistId) const {
  for (const TPersistEntry& e : FPersistDirectory)
    if (PersistId >= e.StartId && PersistId - e.StartId < e.Count) return &e;
  return nullptr;
}

bool TPowerPointDocument::PersistOffset(uint32_t PersistId, uint32_t& Offset) const {
  const TPersistEntry* e = FindPersistEntry(PersistId);
  if (!e || PersistId - e->StartId >= e->Offsets.size()) return false;
  Offset = e->Offsets[PersistId - e->StartId];
  return true;
}

// The steps depend on each other: the current user gives the newest edit, the edits give the
// directory and the document's persist id, and the directory gives the container's offset.
// Failures up to that point end the load with an error; a single master or slide that cannot be
// read is merely dropped.
void TPowerPointDocument::LoadDocument() {
  THtOfficeBinaryDocument::LoadDocument();
  ReadCurrentUser();
  FDocumentStream = FContainer->StreambyName(u"PowerPoint Document");
  ReadUserEdits(FCurrentEdit);
  uint32_t offset;
  if (!PersistOffset(FDocumentPersistId, offset)) Corrupted();
  int64_t end;
  RequireRecord(*FDocumentStream, int64_t(offset), rtDocument, end);
  ReadDocumentContainer(end);

  // The document's default styles with their derived text types.
  TPowerPointStyleTable paragraphs, characters;
  // FParagraphStyles and FCharacterStyles are working tables that are reused for each master
  // below, so the document's own defaults are saved here first.
  CopyTextStyles(FParagraphStyles, paragraphs);
  CopyTextStyles(FCharacterStyles, characters);
  InheritDerivedTypes(paragraphs);
  InheritDerivedTypes(characters);

  // Masters first, so that slides find theirs; a master or slide that cannot be read is left out.
  std::vector<std::unique_ptr<TPowerPointSlide>> kept;
  for (auto& m : FMasters) {
    // Each master starts from the document defaults again, so that the styles of the one before do
    // not carry over.
    CopyTextStyles(paragraphs, FParagraphStyles);
    CopyTextStyles(characters, FCharacterStyles);
    if (!LoadSlide(m.get())) continue;
    // A master's own style records refine the defaults.
    m->FParagraphStyles = std::move(FParagraphStyles);
    m->FCharacterStyles = std::move(FCharacterStyles);
    FParagraphStyles.clear();
    FCharacterStyles.clear();
    kept.push_back(std::move(m));
  }
  FMasters = std::move(kept);
  // Runs over the kept masters only, once each has its own style tables in place.
  for (auto& m : FMasters) {
    ResolveShapeStyles(m.get());
    InheritDerivedTypes(m->FParagraphStyles);
    InheritDerivedTypes(m->FCharacterStyles);
  }
  // After the move the vector's content is unspecified, so it is cleared before it collects the
  // slides.
  kept.clear();
  // Slides beyond the page limit stay in the list but are not read. With FMaxPages 2 and five
  // slides, slides 0 and 1 are loaded and 2 to 4 remain without shapes. A negative limit counts as
  // 0.
  const size_t limit = size_t(std::max(FMaxPages, 0));
  for (size_t i = 0; i < FSlides.size(); ++i) {
    TPowerPointSlide* slide = FSlides[i].get();
    if (i < limit) {
      if (!LoadSlide(slide)) continue;
      CopyTextStyles(paragraphs, slide->FParagraphStyles);
      CopyTextStyles(characters, slide->FCharacterStyles);
      ResolveShapeStyles(slide);
      FParagraphStyles.clear();
      FCharacterStyles.clear();
    }
    kept.push_back(std::move(FSlides[i]));
  }
  FSlides = std::move(kept);
}

// Checks for encryption before the document stream is touched, and leaves in FCurrentEdit the
// offset at which ReadUserEdits starts.
void TPowerPointDocument::ReadCurrentUser() {
  std::unique_ptr<rtl::TBytesStream> s = FContainer->StreambyName(u"Current User");
  int64_t end;
  RequireRecord(*s, 0, rtCurrentUserAtom, end);
  uint8_t b[20];
  ReadBytes(*s, b, sizeof b);
  if (LE32(b + 4) == EncryptedToken) throw EHtOfficeFileEncrypted(u"File is encrypted");
  FCurrentEdit = LE32(b + 8);
}

// Walks from the newest edit to the oldest. Of each record, the value at 8 is the offset of the
// previous edit (0 ends the chain), the one at 12 the offset of its persist directory and, for the
// newest edit alone, the one at 16 the document's persist id. Directories are appended in this
// order, on which FindPersistEntry relies.
void TPowerPointDocument::ReadUserEdits(uint32_t FirstEdit) {
  rtl::TStream& s = *FDocumentStream;
  std::unordered_set<uint32_t> visited;
  uint32_t edit = FirstEdit;
  bool looped = false;
  for (int32_t n = 0; n < MaxUserEdits; ++n) {
    // An offset seen before means that the chain runs in a circle. Only this case leads to the
    // search below; a chain that ends with 0 or reaches MaxUserEdits returns without it.
    if (!visited.insert(edit).second) {
      looped = true;
      break;
    }
    int64_t end;
    const TOfficeArtRecordHeader h = RequireRecord(s, int64_t(edit), rtUserEditAtom, end);
    uint8_t b[28];
    ReadBytes(s, b, sizeof b);
    if (n == 0) {
      FDocumentPersistId = LE32(b + 16);
      // An edit that names an encryption session belongs to an encrypted presentation.
      if (h.recLen >= 32) throw EHtOfficeFileEncrypted(u"File is encrypted");
    }
    int64_t dirEnd;
    // The jump to the directory moves the shared stream, which does no harm because the edit's
    // fields are already in b.
    RequireRecord(s, int64_t(LE32(b + 12)), rtPersistDirectoryAtom, dirEnd);
    ReadPersistDirectory(dirEnd);
    edit = LE32(b + 8);
    if (edit == 0) break;
  }
  if (!looped) return;
  // A chain that comes back to an edit it has read has lost its older edits: the stream's
  // top-level records are searched for the edits not reached, whose directories follow the
  // reached ones, newest (furthest into the stream) first.
  std::vector<int64_t> lost;
  TOfficeArtRecordHeader h;
  int64_t end;
  s.Seek(0, soBeginning);
  while (ReadHeader(s, s.Size(), h, end) && int32_t(lost.size()) < MaxUserEdits) {
    // ReadHeader has passed the 8-byte header, so this is the record's start, the same kind of
    // offset that visited holds.
    const int64_t at = s.Position() - 8;
    if (h.recType == rtUserEditAtom && !visited.count(uint32_t(at))) lost.push_back(at);
    if (end <= at) break;
    s.Seek(end, soBeginning);
  }
  for (auto it = lost.rbegin(); it != lost.rend(); ++it) {
    s.Seek(*it + 8, soBeginning);
    uint8_t b[28];
    ReadBytes(s, b, sizeof b);
    const int64_t dirAt = int64_t(LE32(b + 12));
    TOfficeArtRecordHeader d;
    int64_t dirEnd;
    // Edits found by searching are handled more leniently than those of the chain: one whose
    // directory is missing or of another type is skipped instead of failing the load.
    if (dirAt + 8 > s.Size()) continue;
    s.Seek(dirAt, soBeginning);
    if (ReadHeader(s, s.Size(), d, dirEnd) && d.recType == rtPersistDirectoryAtom) ReadPersistDirectory(dirEnd);
  }
}

// The directory is a series of runs: a 32-bit word with the first id in its low 20 bits and the
// count in its high 12, then one offset per id. 0x00300005 announces three offsets, for ids 5, 6
// and 7. The stream must already stand at the record's data.
void TPowerPointDocument::ReadPersistDirectory(int64_t EndPos) {
  rtl::TStream& s = *FDocumentStream;
  while (s.Position() + 4 <= EndPos) {
    const uint32_t w = ReadLE32(s);
    TPersistEntry e;
    e.StartId = w & 0xFFFFF;
    e.Count = w >> 20;
    // Only the offsets the record holds.
    const uint32_t room = uint32_t((EndPos - s.Position()) / 4);
    const uint32_t n = std::min(e.Count, room);
    e.Offsets.resize(n);
    for (uint32_t i = 0; i < n; ++i) e.Offsets[i] = ReadLE32(s);
    // The count is lowered to the offsets actually read, so that an id cut off here can still be
    // found in an older entry.
    e.Count = n;
    FPersistDirectory.push_back(std::move(e));
  }
}

// Passes each child of interest to its reader together with its end. The seek after the switch
// puts the stream right however much that reader consumed.
void TPowerPointDocument::ReadDocumentContainer(int64_t EndPos) {
  rtl::TStream& s = *FDocumentStream;
  TOfficeArtRecordHeader h;
  int64_t end;
  while (ReadHeader(s, EndPos, h, end)) {
    switch (h.recType) {
      case rtDocumentAtom:
        ReadBytes(s, FDocumentAtom, size_t(std::min<int64_t>(40, end - s.Position())));
        break;
      case rtEnvironment:
        ReadEnvironment(end);
        break;
      case rtExObjList:
        ReadExObjList(end);
        break;
      case rtDrawingGroup:
        ReadDrawingGroup(end);
        break;
      case rtSlideListWithText:
        // The instance tells the lists apart: 0 holds the slides, 1 the masters, and others are
        // ignored.
        if (h.recInstance == 0)
          ReadSlideList(end, FSlides);
        else if (h.recInstance == 1)
          ReadSlideList(end, FMasters);
        break;
      default:
        break;
    }
    s.Seek(end, soBeginning);
  }
}

void TPowerPointDocument::ReadEnvironment(int64_t EndPos) {
  rtl::TStream& s = *FDocumentStream;
  TOfficeArtRecordHeader h, f;
  int64_t end, fend;
  while (ReadHeader(s, EndPos, h, end)) {
    if (h.recType == 0x0FA3) {
      ReadTextMasterStyle(end, h.recInstance);
    } else if (h.recType == 0x0FA4) {
      ReadDefaultCharacterStyle(end);
    } else if (h.recType == rtFontCollection) {
      while (ReadHeader(s, end, f, fend)) {
        if (f.recType == rtFontEntityAtom) {
          uint8_t b[64];
          ReadBytes(s, b, size_t(std::min<int64_t>(64, fend - s.Position())));
          String name;
          // The name ends at the first zero character, or after 32 characters when there is none.
          for (int i = 0; i < 32; ++i) {
            const char16_t c = char16_t(b[2 * i] | b[2 * i + 1] << 8);
            if (c == 0) break;
            name.push_back(c);
          }
          // Text refers to fonts by their position in this list, so an empty name is added as well
          // to keep later indexes right.
          FFonts.push_back(name);
        } else if (f.recType != 0x0FB8) {
          Corrupted();
        }
        s.Seek(fend, soBeginning);
      }
    }
    s.Seek(end, soBeginning);
  }
}

void TPowerPointDocument::ReadExObjList(int64_t EndPos) {
  rtl::TStream& s = *FDocumentStream;
  TOfficeArtRecordHeader h;
  int64_t end;
  while (ReadHeader(s, EndPos, h, end)) {
    if (h.recType == rtExEmbed && s.Position() + 48 <= end) {
      uint8_t b[48];
      ReadBytes(s, b, sizeof b);
      // The 24 skips two record headers and the 8 data bytes of the first record (8 + 8 + 8); the
      // two values stand 8 and 16 bytes into the second record's data.
      FEmbeddedObjects.push_back({LE32(b + 24 + 8), LE32(b + 24 + 16)});
    }
    s.Seek(end, soBeginning);
  }
}

void TPowerPointDocument::ReadDrawingGroup(int64_t EndPos) {
  rtl::TStream& s = *FDocumentStream;
  // The stream is optional, so its presence is checked first. Without it, only pictures stored
  // within the document stream can be read.
  if (FContainer->IndexbyName(u"Pictures") >= 0) FPicturesStream = FContainer->StreambyName(u"Pictures");
  TOfficeArtRecordHeader dgg, h;
  int64_t dggEnd, end;
  if (!ReadHeader(s, EndPos, dgg, dggEnd) || dgg.recType != rtDggContainer) return;
  while (ReadHeader(s, dggEnd, h, end)) {
    if (h.recType == rtBStoreContainer) {
      TOfficeArtRecordHeader e;
      int64_t eEnd;
      while (ReadHeader(s, end, e, eEnd)) {
        if (e.recType == rtBSE) {
          uint8_t bse[36];
          ReadBytes(s, bse, size_t(std::min<int64_t>(36, std::max<int64_t>(0, eEnd - s.Position()))));
          auto pic = std::make_unique<TOfficeArtPicture>();
          // Normally an offset into the "Pictures" stream; all ones means that there is none, and
          // the picture data, if any, follows right here.
          const uint32_t delay = LE32(bse + 28);
          try {
            if (delay == 0xFFFFFFFFu) {
              if (s.Position() < eEnd) ReadBSEBlip(bse, s, *pic);
            } else if (FPicturesStream && int64_t(delay) < FPicturesStream->Size()) {
              FPicturesStream->Seek(int64_t(delay), soBeginning);
              ReadBSEBlip(bse, *FPicturesStream, *pic);
            }
          } catch (const rtl::Exception&) {
            // A picture that does not decode stays empty; the store keeps its place.
            *pic = TOfficeArtPicture();
          }
          // Added even when no data was found, since shapes refer to pictures by their position
          // among these entries.
          FPictures.push_back(std::move(pic));
        }
        s.Seek(eEnd, soBeginning);
      }
    }
    s.Seek(end, soBeginning);
  }
}

// The list is flat and its order carries the meaning: a persist atom opens a slide, a text header
// sets the type of the texts after it, and a style atom belongs to the text just before it.
// Records ahead of the first persist atom are ignored.
void TPowerPointDocument::ReadSlideList(int64_t EndPos, std::vector<std::unique_ptr<TPowerPointSlide>>& Target) {
  rtl::TStream& s = *FDocumentStream;
  TOfficeArtRecordHeader h;
  int64_t end;
  TPowerPointSlide* current = nullptr;
  uint32_t textType = 0;
  while (ReadHeader(s, EndPos, h, end)) {
    const int64_t len = end - s.Position();
    switch (h.recType) {
      case rtSlidePersistAtom: {
        Target.push_back(std::make_unique<TPowerPointSlide>(this));
        current = Target.back().get();
        uint8_t b[20];
        ReadBytes(s, b, size_t(std::min<int64_t>(20, len)));
        current->FPersistId = LE32(b);
        current->FSlideId = LE32(b + 12);
        break;
      }
      case rtTextHeaderAtom:
        if (current) textType = ReadLE32(s);
        break;
      case rtTextCharsAtom:
        if (current) current->FOutlineTexts.push_back({ReadStreamWideString(s, int32_t(len)), {}, {}, textType});
        break;
      case rtTextBytesAtom:
        if (current) current->FOutlineTexts.push_back({ReadLowBytes(s, len), {}, {}, textType});
        break;
      case rtStyleTextPropAtom:
        if (current && !current->FOutlineTexts.empty()) {
          TPowerPointOutlineText& t = current->FOutlineTexts.back();
          // A throwaway shape lends its run readers; the runs are then moved into the outline
          // text. Paragraph runs must be read first, as the character runs follow them in the same
          // record.
          TOfficeArtShape tmp(current, false);
          tmp.ReadParagraphRuns(s, end, int32_t(t.Text.size()));
          tmp.ReadCharacterRuns(s, end, int32_t(t.Text.size()));
          t.ParagraphRuns = std::move(tmp.FParagraphRuns);
          t.CharacterRuns = std::move(tmp.FCharacterRuns);
          if (t.TextType == Tx_TYPE_CENTERBODY || t.TextType == Tx_TYPE_CENTERTITLE)
            for (TOfficeTextRun& r : t.ParagraphRuns) r.Style.SetValue(u"text-align", u"center");
        }
        break;
      default:
        break;
    }
    s.Seek(end, soBeginning);
  }
}

// False makes LoadDocument drop the slide. A notes record counts as loaded but leaves the slide
// without shapes, master or size.
bool TPowerPointDocument::LoadSlide(TPowerPointSlide* Slide) {
  rtl::TStream& s = *FDocumentStream;
  uint32_t offset;
  if (!PersistOffset(Slide->FPersistId, offset) || int64_t(offset) + 8 > s.Size()) return false;
  s.Seek(int64_t(offset), soBeginning);
  TOfficeArtRecordHeader h, a;
  int64_t end, aEnd;
  if (!ReadHeader(s, s.Size(), h, end)) return false;
  if (h.recType == rtNotes) return true;
  if (h.recType != rtSlide && h.recType != rtMainMaster) return false;
  if (!ReadHeader(s, end, a, aEnd) || a.recType != rtSlideAtom) return false;
  // Cleared first so that an atom shorter than 24 bytes leaves zeros; a missing master id then
  // reads as 0, which means no master.
  std::memset(Slide->FSlideAtom, 0, sizeof Slide->FSlideAtom);
  s.Read(Slide->FSlideAtom, std::min<int64_t>(24, aEnd - s.Position()));
  Slide->FMasterId = LE32(Slide->FSlideAtom + 12);
  s.Seek(aEnd, soBeginning);
  Slide->FMaster = nullptr;
  // Masters are matched by slide id, not by persist id. A slide is never its own master, but
  // longer circles remain possible, which is why ResolveColor counts its depth.
  if (Slide->FMasterId != 0)
    for (auto& m : FMasters)
      if (m.get() != Slide && m->FSlideId == Slide->FMasterId) {
        Slide->FMaster = m.get();
        break;
      }
  TOfficeArtRecordHeader c;
  int64_t cEnd;
  while (ReadHeader(s, end, c, cEnd)) {
    if (c.recType == rtDrawing) {
      ReadPPDrawing(cEnd, Slide);
    } else if (c.recType == rtColorSchemeAtom && cEnd - s.Position() >= 32) {
      for (uint32_t& v : Slide->FColorScheme) v = ReadLE32(s);
      Slide->FHasColorScheme = true;
    } else if (c.recType == 0x0FA3 && h.recType == rtMainMaster) {
      // These styles go into the document's working tables, from which LoadDocument moves them to
      // the master right after this call.
      ReadTextMasterStyle(cEnd, c.recInstance);
    }
    s.Seek(cEnd, soBeginning);
  }
  Slide->FWidth = SlideWidth();
  Slide->FHeight = SlideHeight();
  Slide->FPageWidth = float(Slide->FWidth);
  Slide->FPageHeight = float(Slide->FHeight);
  return true;
}

// The drawing must open with its container and the drawing record; otherwise the slide simply gets
// no shapes and no error is raised.
void TPowerPointDocument::ReadPPDrawing(int64_t EndPos, TPowerPointSlide* Slide) {
  rtl::TStream& s = *FDocumentStream;
  TOfficeArtRecordHeader dg, d;
  int64_t dgEnd, dEnd;
  if (!ReadHeader(s, EndPos, dg, dgEnd) || dg.recType != rtDgContainer) return;
  if (!ReadHeader(s, dgEnd, d, dEnd) || d.recType != rtDg) return;
  s.Seek(dEnd, soBeginning);
  ReadDrawingChildren(dgEnd, Slide, nullptr, 0);
}

// Adds shapes of all levels to one flat list in file order; nesting survives only in FParent.
// Depth 0 is the drawing itself and depth 1 its outermost group, whose members get no parent. A
// group inside that runs at depth 2: its own shape has no parent, while its members point to that
// shape. At depth 3, the group's own shape points to the depth 2 one.
void TPowerPointDocument::ReadDrawingChildren(int64_t EndPos, TPowerPointSlide* Slide, TOfficeArtShape* Group,
                                              int32_t Depth) {
  rtl::TStream& s = *FDocumentStream;
  TOfficeArtRecordHeader h;
  int64_t end;
  TOfficeArtShape* groupShape = nullptr;
  bool first = true;
  // The outermost group (the drawing's own) encloses nothing: its members stand at top level.
  auto enclosing = [&] { return Depth >= 2 ? groupShape : nullptr; };
  while (ReadHeader(s, EndPos, h, end)) {
    if (h.recType == rtSpgrContainer) {
      // Groups deeper than the bound are not read.
      if (Depth < MaxNesting) ReadDrawingChildren(end, Slide, Depth == 0 ? nullptr : enclosing(), Depth + 1);
    } else if (h.recType == rtSpContainer) {
      auto* shape = new TOfficeArtShape(Slide, false);
      // In a group container, the first shape is the group's own shape; the rest are its members.
      const bool isGroupShape = Depth > 0 && first;
      shape->FParent = isGroupShape ? Group : enclosing();
      Slide->FShapes.Add(shape);
      shape->LoadfromStream(s, end);
      if (isGroupShape) groupShape = shape;
    }
    // Cleared after any record, so a group that does not begin with a shape has no shape of its
    // own, and its members get no parent.
    first = false;
    s.Seek(end, soBeginning);
  }
}

}  // namespace qv
