/*
 * Loads a PDF and turns its pages into HTML, plain text, an outline and a style sheet.
 * LoadDocument reads the bytes, unlocks the encryption before the title and names are decoded,
 * builds the page list from the page tree, and then resolves the outline, whose targets depend on
 * that list. The page constructor works out size, rotation and the matrix from PDF points to
 * pixels, and WriteHTML puts these around the drawn content. The pages share the document's
 * current matrix and its style sheet, so they are written one after another and the CSS is built
 * after them. The walks over trees and sibling chains remember visited dictionaries, so cyclic
 * files still end.
 */
#include "formats/pdf/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "fonts/pdf_encodings.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_image.h"
#include "formats/pdf/pdf_webfonts.h"
#include "markup/html_tree_builder.h"
#include "office/office_conversions.h"
#include "office/office_exceptions.h"
#include "rtl/stream.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TPDFDocument, THtOfficeDocument)

namespace {

// Page pixels per point.
constexpr double PixelsPerPoint = 96.0 / 72.0;
constexpr float MatrixFactor = 1.333333f;
// Coordinates beyond this many points are taken as this many.
constexpr double MaxCoordinate = 1.0e6;

// Edges in PDF points. ReadBox fills it with X1 <= X2 and Y1 <= Y2, and a box of zero width or
// height counts as no box.
struct TBox {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  double Width() const { return X2 - X1; }
  double Height() const { return Y2 - Y1; }
};

// A rectangle of four finite numbers, its corners ordered and clamped; false otherwise.
bool ReadBox(TPDFObject* Obj, TBox& Box) {
  // The cast of a null object gives null, so a missing entry takes the same path as one of the
  // wrong type.
  auto* A = dynamic_cast<TPDFArray*>(Obj);
  if (!A || A->Count() < 4) return false;
  double v[4];
  for (int32_t i = 0; i < 4; ++i) {
    TPDFObject* It = A->Items(i);
    if (!dynamic_cast<TPDFNumberObject*>(It)) return false;
    v[i] = It->GetAsNumber();
    // NaN passes through clamp unchanged, so this test has to come before it.
    if (!std::isfinite(v[i])) return false;
    v[i] = std::clamp(v[i], -MaxCoordinate, MaxCoordinate);
  }
  // The corners may come in either order: [612 792 0 0] gives 0, 0, 612, 792. Box is written even
  // when the area turns out to be zero, so callers go by the result and not by the contents.
  Box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return Box.Width() > 0 && Box.Height() > 0;
}

// Degrees to the nearest multiple of 90 in 0 .. 270.
int32_t NormalRotation(double Degrees) {
  if (!std::isfinite(Degrees)) return 0;
  // Taking the remainder first keeps the quotient within -4..4, so the integer conversion cannot
  // overflow. For example 450 leaves 90, which gives 1 and then 90; 350 rounds to 4, and 360 % 360
  // is 0; -90 gives -1 and comes back as 270.
  double q = std::nearbyint(std::fmod(Degrees, 360.0) / 90.0);
  int32_t r = int32_t(q) * 90 % 360;
  return r < 0 ? r + 360 : r;
}

// Compares byte by byte, and a key that is a prefix of another sorts first. LookupNameTree tests a
// node's limits with this order.
bool BytesLess(const TBytes& A, const TBytes& B) {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end());
}

String DecimalText(int64_t N) { return rtl::UTF8ToUTF16(std::to_string(N)); }

}  // namespace

// ---- decryption through the document's handler ----

int32_t TPDFDocumentStructure::StoredGeneration(int32_t ObjectNumber, int32_t Generation) const {
  // The result is the generation to decrypt with, or -1 when the bytes must stay as they are. Both
  // decrypting callers skip their work on a negative result.
  if (ObjectNumber <= 0) return -1;
  auto Where = XRefMap.find(ObjectNumber);
  if (Where != XRefMap.end() && Where->second < 0) return -1;
  // Generation 0 may also mean that the caller did not know it, as in PlainBytes. The object
  // already loaded under this number then supplies the real one; without such an object 0 stands.
  if (Generation == 0) {
    auto I = ObjectIndex.find(ObjectNumber);
    if (I != ObjectIndex.end()) return I->second->Generation;
  }
  return Generation;
}

void TPDFDocumentStructure::DecryptString(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) {
  if (!Encrypted()) return;
  const int32_t G = StoredGeneration(ObjectNumber, Generation);
  if (G >= 0) Encryption->DecryptString(Bytes, ObjectNumber, G);
}

void TPDFDocumentStructure::DecodeStream(TPDFStreamObject& Stream) {
  // When the file leaves its metadata unencrypted, a stream of Type Metadata must not be
  // decrypted. The decision is made here, where the dictionary is at hand, and reaches
  // DecryptStream through FPlainStream.
  const bool Plain = Encrypted() && !Encryption->EncryptMetadata && !Stream.Decoded && Stream.Dictionary &&
                     Stream.Dictionary->GetString(u"Type") == u"Metadata";
  // Streams decoded while this one is (a Length looked up) keep their own decision.
  const bool Saved = FPlainStream;
  FPlainStream = Plain;
  // The destructor puts the flag back on every way out, an exception included. Otherwise the next
  // stream would inherit this one's decision.
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } Restore{FPlainStream, Saved};
  TPDFFileStructure::DecodeStream(Stream);
}

void TPDFDocumentStructure::DecryptStream(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) {
  if (!Encrypted() || FPlainStream) return;
  const int32_t G = StoredGeneration(ObjectNumber, Generation);
  if (G >= 0) Encryption->DecryptStream(Bytes, ObjectNumber, G);
}

// ---- pages ----

TPDFPage::TPDFPage(TPDFDocument* ADocument, TPDFDictionary* APageDict) : FDocument(ADocument), PageDict(APageDict) {
  // Contents is read from the page itself, while the boxes and the rotation may come from a parent
  // node.
  Contents = PageDict->GetValue(u"Contents");
  TBox Media;
  const bool HasMedia = ReadBox(TPDFDocument::InheritedValue(PageDict, u"MediaBox"), Media);
  TBox Box = Media;
  if (HasMedia) {
    MediaBox = dynamic_cast<TPDFArray*>(TPDFDocument::InheritedValue(PageDict, u"MediaBox"));
    TBox Crop;
    if (ReadBox(TPDFDocument::InheritedValue(PageDict, u"CropBox"), Crop)) {
      // The visible area is the overlap of both boxes. A media box of 0 0 612 792 with a crop box
      // of 100 100 700 500 leaves 100 100 612 500. When they do not overlap, the media box stays
      // in use.
      TBox Clipped{std::max(Crop.X1, Media.X1), std::max(Crop.Y1, Media.Y1), std::min(Crop.X2, Media.X2),
                   std::min(Crop.Y2, Media.Y2)};
      if (Clipped.Width() > 0 && Clipped.Height() > 0) Box = Clipped;
    }
    BoxWidth = Box.Width();
    BoxHeight = Box.Height();
    // BoxWidth and BoxHeight stay in points and unrotated, while Width and Height are pixels: 612
    // x 792 points become 816 x 1056.
    Width = float(BoxWidth * PixelsPerPoint);
    Height = float(BoxHeight * PixelsPerPoint);
  }
  TPDFObject* Rot = TPDFDocument::InheritedValue(PageDict, u"Rotate");
  Rotate = NormalRotation(Rot ? Rot->GetAsNumber() : 0);
  // PDF's y axis runs upwards and the page's runs downwards, hence the negative y scale. The
  // offsets move the box's lower left corner to x 0 and y Height: with Y1 = 100 a point at y = 100
  // lands on the bottom edge. Without a usable media box, Width and Height keep the values they
  // had before this constructor body.
  if (HasMedia)
    PageMatrix.Init(MatrixFactor, 0, 0, -MatrixFactor, float(-Box.X1 * MatrixFactor),
                    float(Box.Y1 * MatrixFactor + Height));
  else
    PageMatrix.Init(MatrixFactor, 0, 0, -MatrixFactor, 0, Height);
  PageMatrix.UpdateFlags();
  if (Rotate != 0) {
    // The page turns about its centre, so the old size is needed after the swap. At 90 degrees an
    // 816 x 1056 page has its centre moved to the origin by -408, -528, is rotated, and is then
    // moved by 528, 408 into the new 1056 x 816 page. At 180 degrees the size does not change.
    const float OldWidth = Width, OldHeight = Height;
    if (Rotate != 180) std::swap(Width, Height);
    PageMatrix.Translate(-OldWidth / 2, -OldHeight / 2);
    PageMatrix.Rotate(float(Rotate));
    PageMatrix.Translate(Width / 2, Height / 2);
  }
  FPageWidth = Width;
  FPageHeight = Height;
}

THtOfficeDocument* TPDFPage::Document() { return FDocument; }

void TPDFPage::WriteHTML(TFastString& Out) {
  // The document has one current matrix for all pages, so it must be this page's before RenderSVG
  // runs.
  FDocument->CurrentPageMatrix = PageMatrix;
  // The rotated size decides, and a square page counts as portrait.
  const bool Landscape = Width > Height;
  Out.Add(u"<doc-section size=\"").Add(double(Width), 2, false).Add(u"px ").Add(double(Height), 2, false);
  Out.Add(Landscape ? u"px landscape\"/>" : u"px portrait\"/>");
  Out.Add(u"<div class=\"part pdfpage\" ").Add(Landscape ? u"orientation=\"landscape\"" : u"orientation=\"portrait\"");
  Out.Add(u" _toc_id=\"pdfpage").Add(int64_t(PageIndex)).Add(u"\" index=\"").Add(int64_t(PageIndex));
  Out.Add(u"\" id=\"pdfpage").Add(int64_t(PageIndex)).Add(u"\" style=\"width:");
  Out.Add(int64_t(std::lround(Width))).Add(u"px;height:").Add(int64_t(std::lround(Height))).Add(u"px;\">\n");
  RenderSVG(Out);
  Out.Add(u"\n</div></doc-section>");
  // A page written on its own needs the style sheet brought up to date. AsHTML and GetHTML set
  // FLastCSSPage to the last index first, which makes this test false for their pages and leaves
  // them one build at the end. After loading the mark is -1, so even page 0 passes.
  if (PageIndex > FDocument->FLastCSSPage) FDocument->BuildCSS();
}

String TPDFPage::AsHTML() {
  TFastString Out(65535);
  WriteHTML(Out);
  return Out.AsString();
}

// ---- the document ----

TPDFDocument::TPDFDocument() { CurrentPageMatrix.Reset(); }

TPDFDocument::~TPDFDocument() = default;

TOfficeObject* TPDFDocument::Parts(int32_t Index) {
  if (Index < 0 || Index >= PartCount()) throw EHtOfficeException("PDF page index out of range");
  return Pages[size_t(Index)].get();
}

// Looks in the dictionary itself and then up its Parent chain, where the nearest value wins. A
// null dictionary, a cycle of parents, or a chain longer than MaxTreeDepth without the key gives
// null.
TPDFObject* TPDFDocument::InheritedValue(TPDFDictionary* Dict, StringView Key) {
  std::unordered_set<const TPDFDictionary*> Seen;
  for (int32_t Depth = 0; Dict && Depth <= MaxTreeDepth && Seen.insert(Dict).second; ++Depth) {
    if (TPDFObject* V = Dict->GetValue(Key)) return V;
    Dict = dynamic_cast<TPDFDictionary*>(Dict->GetValue(u"Parent"));
  }
  return nullptr;
}

void TPDFDocument::LoadDocument() {
  auto Data = std::make_shared<TBytes>();
  // A memory stream at its start is copied whole. Any other stream, or a memory stream already
  // partly read, gives the bytes from its current position on.
  if (auto* BS = dynamic_cast<rtl::TBytesStream*>(FStream); BS && BS->Position() == 0)
    *Data = BS->Bytes();
  else if (FStream) {
    const int64_t Size = FStream->Size() - FStream->Position();
    if (Size > 0) {
      Data->resize(size_t(Size));
      FStream->ReadBuffer(Data->data(), Size);
    }
  }
  Structure = std::make_unique<TPDFDocumentStructure>(std::shared_ptr<const TBytes>(Data));
  Structure->FDrawGraphics = GetDrawGraphics() || !FTextOnly;
  Structure->OutputBudget = FOutputBudget;
  FLastCSSPage = -1;
  // Empty input is no error: the document then has a structure but no pages.
  if (Data->empty()) return;
  Structure->Load();
  TPDFDocumentStructure& S = *Structure;
  // This must come before the title, the names and the outline are read, because their strings are
  // decrypted through S.Encryption. Unlock throws when no password fits, which ends the loading
  // here.
  if (S.EncryptTrailer)
    if (auto* E = dynamic_cast<TPDFDictionary*>(S.EncryptTrailer->GetValue(u"Encrypt"))) {
      S.Encryption = std::make_unique<TPDFEncryption>(*E, S.FileID);
      Unlock();
    }
  if (S.RootTrailer) Catalog = dynamic_cast<TPDFDictionary*>(S.RootTrailer->GetValue(u"Root"));
  if (S.InfoTrailer) InfoDict = dynamic_cast<TPDFDictionary*>(S.InfoTrailer->GetValue(u"Info"));
  if (InfoDict) FTitle = DecodeTextString(InfoDict->GetValue(u"Title"));
  if (Catalog) {
    // A structure tree of another kind is no structure tree.
    StructTreeRoot = dynamic_cast<TPDFDictionary*>(Catalog->GetValue(u"StructTreeRoot"));
    PagesRoot = dynamic_cast<TPDFDictionary*>(Catalog->GetValue(u"Pages"));
    WalkPageTree();
  }
  if (Pages.empty()) {
    // Without a page tree the page dictionaries read so far are the pages, in load order.
    std::vector<TPDFDictionary*> Found;
    for (const auto& O : S.Objects)
      if (auto* I = dynamic_cast<TPDFIndirectObject*>(O.get()))
        if (auto* D = dynamic_cast<TPDFDictionary*>(I->Value.get()))
          if (D->GetString(u"Type") == u"Page") Found.push_back(D);
    // Making a page looks up further values, so it waits until the scan of the object list is
    // over.
    for (TPDFDictionary* D : Found) {
      if (FPageIndexes.count(D)) continue;
      const int32_t Index = int32_t(Pages.size());
      FPageIndexes.emplace(D, Index);
      // The page dictionary carries its page index in Generation, and FPageIndexes maps the same
      // dictionary to the same index. WalkPageTree stores both in the same way.
      D->Generation = Index;
      Pages.push_back(std::make_unique<TPDFPage>(this, D));
      Pages.back()->PageIndex = Index;
    }
  }
  if (Catalog) {
    // NamedDests and NameTree must be set before WalkOutline, since TargetOf resolves named
    // targets through them. The page list must be complete by then too, or the targets would come
    // out as -1.
    NamedDests = Catalog->GetValue(u"Dests");
    if (auto* Names = dynamic_cast<TPDFDictionary*>(Catalog->GetValue(u"Names")))
      NameTree = dynamic_cast<TPDFDictionary*>(Names->GetValue(u"Dests"));
    if (auto* Outlines = dynamic_cast<TPDFDictionary*>(Catalog->GetValue(u"Outlines"))) WalkOutline(Outlines);
  }
  FLastCSSPage = -1;
}

void TPDFDocument::Unlock() {
  TPDFEncryption& E = *Structure->Encryption;
  // The cheapest way in comes first: no encryption method at all, then the empty password, then
  // the one already held, and last a single question to the caller. An answer that fits is kept in
  // FPassword. Without a callback, or after a wrong answer, the exception follows.
  if (E.StringMethod == pcmNone && E.StreamMethod == pcmNone) return;
  if (E.Authenticate(String())) return;
  if (!FPassword.empty() && E.Authenticate(FPassword)) return;
  String Password;
  if (FOnPasswordRequest && FOnPasswordRequest(this, Password) && E.Authenticate(Password)) {
    FPassword = Password;
    return;
  }
  throw EHtOfficeFileEncrypted("File is encrypted");
}

void TPDFDocument::WalkPageTree() {
  if (!PagesRoot) return;
  // Depth-first in tree order, without recursion: each level keeps its node and next kid.
  struct TLevel {
    TPDFArray* Kids;
    int32_t Next;
  };
  // The root is entered beforehand, so a node that lists it as a kid does not start the walk
  // again.
  std::unordered_set<const TPDFDictionary*> Seen{PagesRoot};
  std::vector<TLevel> Stack;
  if (auto* K = dynamic_cast<TPDFArray*>(PagesRoot->GetValue(u"Kids"))) Stack.push_back({K, 0});
  while (!Stack.empty()) {
    TLevel& L = Stack.back();
    if (L.Next >= L.Kids->Count()) {
      Stack.pop_back();
      continue;
    }
    // Next moves on before anything is pushed, because push_back may relocate the stack and leave
    // L dangling. L is not used after this line.
    auto* D = dynamic_cast<TPDFDictionary*>(L.Kids->Items(L.Next++));
    // A dictionary listed twice yields one page, at its first place in the tree.
    if (!D || !Seen.insert(D).second) continue;
    // A dictionary of any other Type is treated as an inner node and adds nothing unless it has a
    // Kids array. Nodes below MaxTreeDepth levels are skipped with all their pages.
    if (D->GetString(u"Type") != u"Page") {
      auto* K = dynamic_cast<TPDFArray*>(D->GetValue(u"Kids"));
      if (K && int32_t(Stack.size()) < MaxTreeDepth) Stack.push_back({K, 0});
      continue;
    }
    const int32_t Index = int32_t(Pages.size());
    D->Generation = Index;
    FPageIndexes.emplace(D, Index);
    Pages.push_back(std::make_unique<TPDFPage>(this, D));
    Pages.back()->PageIndex = Index;
  }
}

// The lookup goes by the dictionary's address, not its content. Anything that is not a listed
// page, null included, gives -1.
int32_t TPDFDocument::PageIndexOf(const TPDFObject* Dict) const {
  auto Where = FPageIndexes.find(Dict);
  return Where == FPageIndexes.end() ? -1 : Where->second;
}

// ---- text strings ----

String PDFDocEncodingText(const TBytes& B) {
  const THtCMap& Map = PDFDocMap();
  String Text;
  Text.reserve(B.size());
  for (uint8_t b : B) {
    const uint32_t u = Map.Decode(b);
    // A byte the map has no character for decodes to 0 and keeps its own value as the character
    // code.
    Text.push_back(char16_t(u ? u : b));
  }
  return Text;
}

TBytes TPDFDocument::PlainBytes(TPDFObject* Obj) {
  if (auto* S = dynamic_cast<TPDFStringObject*>(Obj)) return S->GetAsBytes();
  if (auto* H = dynamic_cast<TPDFHexString*>(Obj)) {
    // B is a copy, so the object keeps its raw bytes and a second call does not decrypt them
    // twice. The 0 lets StoredGeneration find the object's real generation.
    TBytes B = H->RawBytes();
    if (Structure) Structure->DecryptString(B, H->ObjectNumber, 0);
    return B;
  }
  return TBytes();
}

String TPDFDocument::DecodeTextString(TPDFObject* Obj) {
  if (!Obj) return String();
  if (!dynamic_cast<TPDFStringObject*>(Obj) && !dynamic_cast<TPDFHexString*>(Obj)) return Obj->GetAsText();
  const TBytes B = PlainBytes(Obj);
  String Text;
  // The bytes FE FF mark big-endian UTF-16: FE FF 00 41 gives "A". An odd byte at the end is
  // dropped. Without the mark each byte is one character of PDFDocEncoding.
  if (B.size() >= 2 && B[0] == 0xFE && B[1] == 0xFF) {
    Text.reserve((B.size() - 2) / 2);
    for (size_t i = 2; i + 1 < B.size(); i += 2) Text.push_back(char16_t((B[i] << 8) | B[i + 1]));
  } else {
    Text = PDFDocEncodingText(B);
  }
  std::replace(Text.begin(), Text.end(), u'\0', u' ');
  return Text;
}

// ---- destinations and the outline ----

int32_t TPDFDocument::DestinationPage(TPDFObject* Dest) {
  // A destination may be wrapped in a dictionary, whose D entry then holds the array. The array's
  // first element has to be one of the listed page dictionaries; a plain page number there gives
  // -1.
  if (auto* D = dynamic_cast<TPDFDictionary*>(Dest)) Dest = D->GetValue(u"D");
  auto* A = dynamic_cast<TPDFArray*>(Dest);
  if (!A || A->Count() < 1) return -1;
  return PageIndexOf(A->Items(0));
}

TPDFObject* TPDFDocument::LookupNameTree(const TBytes& Key) {
  if (!NameTree) return nullptr;
  std::unordered_set<const TPDFDictionary*> Seen;
  struct TLevel {
    TPDFDictionary* Node;
    int32_t Depth;
  };
  std::vector<TLevel> Stack{{NameTree, 0}};
  while (!Stack.empty()) {
    TLevel L = Stack.back();
    Stack.pop_back();
    if (!Seen.insert(L.Node).second) continue;
    // The limits are the lowest and highest key below a node, so a key outside them rules out the
    // whole branch: with limits "b" and "f", "g" is not searched for here. A null bound rules out
    // nothing.
    if (auto* Limits = dynamic_cast<TPDFArray*>(L.Node->GetValue(u"Limits")); Limits && Limits->Count() >= 2) {
      TPDFObject* Low = Limits->Items(0);
      TPDFObject* High = Limits->Items(1);
      if ((Low && BytesLess(Key, PlainBytes(Low))) || (High && BytesLess(PlainBytes(High), Key))) continue;
    }
    if (auto* Names = dynamic_cast<TPDFArray*>(L.Node->GetValue(u"Names"))) {
      // Keys and values alternate, and a last key without a value is ignored. The scan is linear,
      // so a leaf with unsorted keys still gives its match.
      for (int32_t i = 0; i + 1 < Names->Count(); i += 2)
        if (PlainBytes(Names->Items(i)) == Key) return Names->Items(i + 1);
    }
    // The kids are pushed in reverse so that the first is popped first. With duplicate keys the
    // first in tree order therefore wins.
    if (auto* Kids = dynamic_cast<TPDFArray*>(L.Node->GetValue(u"Kids")); Kids && L.Depth < MaxTreeDepth)
      for (int32_t i = Kids->Count() - 1; i >= 0; --i)
        if (auto* K = dynamic_cast<TPDFDictionary*>(Kids->Items(i))) Stack.push_back({K, L.Depth + 1});
  }
  return nullptr;
}

// The item's own Dest goes before the D of its action. The result is a page index, or -1 when the
// target is missing or leads to no listed page.
int32_t TPDFDocument::TargetOf(TPDFDictionary* Item) {
  TPDFObject* Dest = Item->GetValue(u"Dest");
  if (!Dest)
    if (auto* A = dynamic_cast<TPDFDictionary*>(Item->GetValue(u"A"))) Dest = A->GetValue(u"D");
  int32_t Page = -1;
  if (dynamic_cast<TPDFArray*>(Dest)) {
    Page = DestinationPage(Dest);
  } else if (auto* Name = dynamic_cast<TPDFNameObject*>(Dest); Name && !dynamic_cast<TPDFBooleanObject*>(Dest)) {
    // A name stands for an entry of the catalog's "Dests" dictionary.
    if (auto* Dests = dynamic_cast<TPDFDictionary*>(NamedDests)) Page = DestinationPage(Dests->GetValue(Name->GetAsText()));
  } else if (dynamic_cast<TPDFStringObject*>(Dest) || dynamic_cast<TPDFHexString*>(Dest)) {
    // The name tree is searched by plain bytes, the Dests dictionary by decoded text. The
    // dictionary is tried only when the tree has no entry, not when the entry found leads to no
    // page.
    if (TPDFObject* Found = LookupNameTree(PlainBytes(Dest)))
      Page = DestinationPage(Found);
    else if (auto* Dests = dynamic_cast<TPDFDictionary*>(NamedDests))
      Page = DestinationPage(Dests->GetValue(DecodeTextString(Dest)));
  }
  return Page;
}

void TPDFDocument::WalkOutline(TPDFDictionary* Outlines) {
  std::unordered_set<const TPDFDictionary*> Seen{Outlines};
  // Each level holds the next sibling to visit.
  struct TLevel {
    TPDFDictionary* Item;
    int32_t Level;
  };
  std::vector<TLevel> Stack;
  if (auto* First = dynamic_cast<TPDFDictionary*>(Outlines->GetValue(u"First"))) Stack.push_back({First, 1});
  while (!Stack.empty()) {
    TLevel& L = Stack.back();
    TPDFDictionary* Item = L.Item;
    const int32_t Level = L.Level;
    // A level ends at the last sibling or at an item already visited, so a Next or First that
    // points back cannot loop.
    if (!Item || !Seen.insert(Item).second) {
      Stack.pop_back();
      continue;
    }
    // The next sibling is stored before the children are pushed, as the push may relocate the
    // stack. The children then lie on top and are listed before that sibling, which gives the
    // order of a table of contents.
    L.Item = dynamic_cast<TPDFDictionary*>(Item->GetValue(u"Next"));
    TPDFTOCRec Rec;
    Rec.Text = DecodeTextString(Item->GetValue(u"Title"));
    Rec.Title = EscapeHTMLText(Rec.Text);
    Rec.Level = Level;
    Rec.Page = TargetOf(Item);
    // This matches the id WriteHTML gives the page block, so index 3 becomes "pdfpage3". An
    // unresolved target becomes "pdfpage-1", which no page carries.
    Rec.Target = u"pdfpage" + DecimalText(Rec.Page);
    FTOC.push_back(std::move(Rec));
    if (Level < MaxTreeDepth)
      if (auto* First = dynamic_cast<TPDFDictionary*>(Item->GetValue(u"First"))) Stack.push_back({First, Level + 1});
  }
}

// ---- output ----

void TPDFDocument::BuildCSS() {
  // The sheet is composed anew and replaces CSSText as a whole, so repeated calls do not pile up
  // rules.
  TFastString Out(512000);
  if (!Pages.empty()) {
    // The page box of the printed page is the page block's: a rotated page is printed rotated.
    const TPDFPage& P = *Pages[0];
    Out.Add(u"@page {size:").Add(PageSizeCSS(P.Width, P.Height)).Add(u"; margin:0}\r\n");
  }
  Out.Add(u"@media screen {.pdfpage{margin:10px;}}");
  Out.Add(
      u".pdfpage{position:relative;background:white;overflow:hidden;transform-origin:50% 50%;} .pdfpage p "
      u"{position:absolute;white-space:pre;transform-origin:0 0;margin:0 0;}\r\n");
  Out.Add(
      u".pdfpage .ce {shape-rendering: crispEdges;} .pdfpage .ann p {margin:0} .pdfpage a {color:inherit; "
      u"text-decoration:inherit;} .pdfpage .pdfformfield {white-space: pre-wrap}");
  Out.Add(
      u".pdfpage image {position:absolute;left:0px;top:0px;width:1px;height:1px;transform-origin:0 0} .pdfpage svg "
      u"{position:absolute;stroke:none;fill:none;white-space:pre}");
  StyleIndexer.WriteCSS(Out);
  if (FFontFaces) BuildWebFonts(*this, Out);
  CSSText = Out.AsString();
}

String TPDFDocument::AsHTML() {
  // Marking the last page as covered keeps WriteHTML from building the sheet once per page.
  FLastCSSPage = PartCount() - 1;
  TFastString Out(65535);
  for (auto& P : Pages) Out.Add(P->AsHTML());
  BuildCSS();
  return Out.AsString();
}

String TPDFDocument::GetHTML() {
  FLastCSSPage = PartCount() - 1;
  TFastString Out(65535);
  for (auto& P : Pages) P->WriteHTML(Out);
  BuildCSS();
  // The style block stands before the pages but is finished after them, which is why the pages are
  // gathered in a buffer of their own.
  return u"<style>" + GetCSS() + u"</style>" + Out.AsString();
}

String TPDFDocument::AsText(const THtTextCallback& Callback) {
  // Outside text-only mode the base class produces the text, and the sheet is built afterwards
  // only when font faces are wanted.
  if (!FTextOnly) {
    String Res = THtOfficeDocument::AsText(Callback);
    if (FFontFaces) BuildCSS();
    return Res;
  }
  FLastCSSPage = PartCount() - 1;
  TFastString Out(256000);
  for (auto& P : Pages) {
    Out.Add(P->AsText(Callback));
    // The callback sees all the text gathered so far, not just the last page. When it answers
    // false the remaining pages are skipped and the text up to there is returned.
    if (Callback && !Callback(this, Out)) break;
  }
  return Out.AsString();
}

TBytes TPDFDocument::GetImage(const String& Name) {
  // Image streams drawn by name are prepared here, when the HTML engine first shows them.
  return PDFImageBytes(this, Name);
}

// Pages are counted from 1 here, so the internal -1 of an unresolved outline target is printed as
// page 0. Width and height are in points, before rotation.
std::string PDFInfoText(TPDFDocument& Document) {
  auto Number = [](double V) {
    TFastString S(32);
    S.Add(V, 2, true);
    return rtl::UTF16ToUTF8(S.AsString());
  };
  std::string Out = "pages=" + std::to_string(Document.PartCount()) + "\n";
  Out += "encrypted=" + (Document.Encryption() ? rtl::UTF16ToUTF8(Document.Encryption()->MethodName()) : "none") + "\n";
  for (const auto& P : Document.Pages)
    Out += "page " + std::to_string(P->PageIndex + 1) + ": width=" + Number(P->BoxWidth) + " height=" +
           Number(P->BoxHeight) + " rotate=" + std::to_string(P->Rotate) + "\n";
  for (const TPDFTOCRec& T : Document.FTOC) {
    // Line breaks inside a title would start a line of their own.
    String Title = T.Text;
    std::replace_if(Title.begin(), Title.end(), [](char16_t c) { return c < 32; }, u' ');
    Out += "outline " + std::to_string(T.Level) + " " + rtl::UTF16ToUTF8(Title) + " -> page " +
           std::to_string(T.Page + 1) + "\n";
  }
  return Out;
}

// ---- the converter ----

String TPDFConverterInt::FiletoHTML(const String& AFileName, const THtPasswordRequestEvent& APassword) {
  // The converter keeps no document of its own: it passes the class token to the base class's
  // shared routines, as the stream variants below do.
  return THtOfficeDocument::FiletoHTML(&TPDFDocument::ClassRef, AFileName, APassword);
}

String TPDFConverterInt::StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) {
  return THtOfficeDocument::StreamtoHTML(&TPDFDocument::ClassRef, AStream, APassword);
}

String TPDFConverterInt::StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                                      const THtTextCallback& AOnText) {
  return THtOfficeDocument::StreamtoText(&TPDFDocument::ClassRef, AStream, APassword, AOnText);
}

THtDocumentClass TPDFConverterInt::DocumentClass() { return DocumentClassToken(&TPDFDocument::ClassRef); }

}  // namespace qv
