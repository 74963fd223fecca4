#include "formats/pdf/pdf_file_structure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

bool IsKeyword(const TPDFTokenizer& Tk, const char* Word) {
  const TPDFToken& T = Tk.Current();
  if (Tk.AtEnd || T.Kind != pttCommand) return false;
  size_t n = std::strlen(Word);
  return T.EndPos - T.StartPos + 1 == int64_t(n) && std::memcmp(Tk.Bytes() + T.StartPos, Word, n) == 0;
}

bool IsLineEnd(uint8_t c) { return c == '\n' || c == '\r' || c == ' '; }

bool IsWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// The tokenizer's place while another object is read with it.
struct TPDFFileStructure::TSavedPosition {
  TPDFTokenizer& Tk;
  int64_t Position;
  bool AtEnd;
  int32_t CurrentObject;
  explicit TSavedPosition(TPDFTokenizer& ATk)
      : Tk(ATk), Position(ATk.Position()), AtEnd(ATk.AtEnd), CurrentObject(ATk.CurrentObject) {}
  ~TSavedPosition() {
    Tk.SetPosition(Position);
    Tk.AtEnd = AtEnd;
    Tk.CurrentObject = CurrentObject;
  }
};

TPDFFileStructure::TPDFFileStructure(std::shared_ptr<const TBytes> AData)
    : Tokenizer(std::make_unique<TPDFTokenizer>(std::move(AData))) {
  ObjectIndex.reserve(4095);
  XRefMap.reserve(1023);
}

TPDFFileStructure::~TPDFFileStructure() = default;

bool TPDFFileStructure::Load() {
  Tokenizer->FindHeader();
  bool Read = LoadXRef();
  if (!Read || !RootTrailer || FDamaged) Read = ScanFile() || Read;
  return Read;
}

// ---- cross-reference sections ----

void TPDFFileStructure::StoreLocation(int64_t Number, int64_t Location) {
  if (Number < 0 || Number > INT32_MAX || Location == 0) return;
  int32_t N = int32_t(Number);
  if (FreeObjects.count(N)) return;
  XRefMap.emplace(N, Location);
}

void TPDFFileStructure::ReadClassicTable() {
  TPDFTokenizer& Tk = *Tokenizer;
  const uint8_t* p = Tk.Bytes();
  const int64_t End = Tk.DataEnd();
  Tk.NextToken();
  while (!Tk.AtEnd && Tk.Current().Kind == pttNumber) {
    int64_t Number = Tk.Current().IntValue;
    if (!Tk.NextToken() || Tk.Current().Kind != pttNumber) break;
    int64_t Count = Tk.Current().IntValue;
    Tk.SkipSpaces();
    int64_t Pos = Tk.Position();
    for (int64_t i = 0; i < Count && Pos + 17 < End && Number <= INT32_MAX; ++i, ++Number) {
      uint8_t Type = p[Pos + 17];
      // "0000012345 00000 n": anything else means the table is damaged.
      bool Form = p[Pos + 10] == ' ' && p[Pos + 16] == ' ' && (Type == 'n' || Type == 'f');
      for (int k = 0; k < 16 && Form; ++k) Form = k == 10 || IsDigit(p[Pos + k]);
      if (!Form) {
        FDamaged = true;
        Tk.SetPosition(Pos);
        return;
      }
      // The offset: the number at the entry's start.
      int64_t q = Pos;
      while (q < End && IsWhite(p[q])) ++q;
      int64_t Offset = 0;
      while (q < End && IsDigit(p[q]) && Offset < (int64_t(1) << 48)) Offset = Offset * 10 + (p[q++] - '0');
      if (Type != 'n')
        FreeObjects.insert(int32_t(Number));
      else
        StoreLocation(Number, Offset);
      Pos = q + 8;
      if (Pos + 1 < End && IsLineEnd(p[Pos]) && IsLineEnd(p[Pos + 1]))
        Pos += 2;
      else
        Pos += 1;
    }
    Tk.SetPosition(Pos);
    Tk.AtEnd = Pos >= End;
    if (!Tk.NextToken()) break;
  }
}

void TPDFFileStructure::ReadXRefStream(TPDFStreamObject& Stream) {
  TPDFDictionary& D = *Stream.Dictionary;
  auto* W = dynamic_cast<TPDFArray*>(D.GetValue(u"W"));
  if (!W) return;
  int64_t Width[3] = {0, 0, 0};
  for (int32_t i = 0; i < 3; ++i) {
    TPDFObject* V = W->Items(i);
    double d = V ? V->GetAsNumber() : 0;
    if (!(d >= 0) || d > 1e9) return;  // a width no entry can have
    Width[i] = int64_t(d);
  }
  int64_t Size = Width[0] + Width[1] + Width[2];
  if (Size <= 0) return;
  // The subsections: pairs of start and count; without any, numbering from 0 to the end.
  std::vector<std::pair<int64_t, int64_t>> Ranges;
  if (auto* Index = dynamic_cast<TPDFArray*>(D.GetValue(u"Index"))) {
    for (int32_t i = 0; i + 1 < Index->Count(); i += 2) {
      TPDFObject* S = Index->Items(i);
      TPDFObject* C = Index->Items(i + 1);
      double s = S ? S->GetAsNumber() : 0, c = C ? C->GetAsNumber() : 0;
      if (!(s >= 0) || s > INT32_MAX) s = double(INT32_MAX) + 1;
      if (!(c >= 0)) c = 0;
      Ranges.emplace_back(int64_t(s), int64_t(std::min(c, 9e15)));
    }
  }
  if (Ranges.empty()) Ranges.emplace_back(0, INT64_MAX);
  const TBytes& Data = Stream.GetData();
  const uint8_t* p = Data.data();
  const int64_t n = int64_t(Data.size());
  // A field of any width, big-endian; values beyond 48 bits saturate (no file is that large).
  auto Field = [&](int64_t At, int64_t Len) {
    uint64_t V = 0;
    for (int64_t k = 0; k < Len; ++k) {
      V = V << 8 | p[At + k];
      if (V >= (uint64_t(1) << 48)) V = uint64_t(1) << 48;
    }
    return int64_t(V);
  };
  size_t Range = 0;
  int64_t Number = Ranges[0].first, Left = Ranges[0].second;
  for (int64_t Pos = 0; Pos + Size <= n; Pos += Size) {
    while (Left <= 0 && Range + 1 < Ranges.size()) {
      ++Range;
      Number = Ranges[Range].first;
      Left = Ranges[Range].second;
    }
    if (Left <= 0) Left = INT64_MAX;  // the numbering simply continues
    if (Number > INT32_MAX) break;
    // Without a type field every entry is an object at an offset.
    int64_t Type = Width[0] == 0 ? 1 : Field(Pos, Width[0]);
    int64_t Second = Field(Pos + Width[0], Width[1]);
    if (Type == 0)
      FreeObjects.insert(int32_t(Number));
    else if (Type == 1)
      StoreLocation(Number, Second);
    else if (Type == 2 && Second > 0 && Second <= INT32_MAX)
      StoreLocation(Number, -Second);
    ++Number;
    --Left;
  }
}

void TPDFFileStructure::UseTrailer(TPDFDictionary& Trailer) {
  if (!EncryptTrailer && Trailer.HasKey(u"Encrypt")) EncryptTrailer = &Trailer;
  if (!InfoTrailer && Trailer.HasKey(u"Info")) InfoTrailer = &Trailer;
  if (!RootTrailer && Trailer.HasKey(u"Root")) RootTrailer = &Trailer;
  ReadFileID(Trailer);
}

void TPDFFileStructure::ReadFileID(TPDFDictionary& Trailer) {
  if (!FileID.empty()) return;
  auto* ID = dynamic_cast<TPDFArray*>(Trailer.GetValue(u"ID"));
  if (!ID) return;
  for (int32_t i = 0; i < ID->Count(); ++i)
    if (TPDFObject* It = ID->Items(i)) {
      TBytes B = It->GetAsBytes();
      FileID.insert(FileID.end(), B.begin(), B.end());
    }
}

TPDFDictionary* TPDFFileStructure::ReadSection(int64_t Offset, bool EntriesOnly, bool* Classic) {
  TPDFTokenizer& Tk = *Tokenizer;
  if (Offset < 0 || Tk.HeaderStart + Offset >= Tk.DataEnd()) return nullptr;
  Tk.ClearHistory();
  Tk.SetPosition(Tk.HeaderStart + Offset);
  Tk.AtEnd = false;
  if (!Tk.NextToken()) return nullptr;
  if (IsKeyword(Tk, "xref")) {
    if (EntriesOnly) return nullptr;
    if (Classic) *Classic = true;
    ReadClassicTable();
    if (!IsKeyword(Tk, "trailer")) return nullptr;
    Tk.NextToken();
    auto O = TPDFObject::ReadObject(Tk, this);
    auto* D = dynamic_cast<TPDFDictionary*>(O.get());
    if (!D || dynamic_cast<TPDFStreamObject*>(O.get())) return nullptr;
    Objects.push_back(std::move(O));
    return D;
  }
  auto O = TPDFObject::ReadObject(Tk, this);
  auto* I = dynamic_cast<TPDFIndirectObject*>(O.get());
  auto* S = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
  if (!S || !S->Dictionary) return nullptr;
  Objects.push_back(std::move(O));
  if (I->ObjectNumber > 0) ObjectIndex.emplace(I->ObjectNumber, I);
  S->EnsureDecoded();
  ReadXRefStream(*S);
  return S->Dictionary.get();
}

bool TPDFFileStructure::LoadXRef() {
  TPDFTokenizer& Tk = *Tokenizer;
  if (!Tk.FindStartXRef()) return false;
  bool Any = false;
  std::unordered_set<int64_t> Visited;
  int64_t Offset = Tk.StartXRef;
  while (Visited.insert(Offset).second) {
    bool Classic = false;
    TPDFDictionary* Trailer = ReadSection(Offset, false, &Classic);
    if (!Trailer) break;
    Any = true;
    UseTrailer(*Trailer);
    // A hybrid file's cross-reference stream comes after its classic table and before the
    // older sections.
    if (Classic && Trailer->HasKey(u"XRefStm")) {
      if (auto* N = dynamic_cast<TPDFNumberObject*>(Trailer->GetValue(u"XRefStm"))) {
        double v = N->GetAsNumber();
        if (v >= 0 && v < 9e15 && Visited.insert(int64_t(std::llround(v))).second) ReadSection(int64_t(std::llround(v)), true);
      }
    }
    auto* Prev = dynamic_cast<TPDFNumberObject*>(Trailer->GetValue(u"Prev"));
    if (!Prev) break;
    double v = Prev->GetAsNumber();
    if (!(v >= 0) || v >= 9e15) break;
    Offset = int64_t(std::llround(v));
  }
  return Any;
}

// ---- the scan of a file without a readable cross-reference ----

void TPDFFileStructure::ScanHeaders() {
  if (FHeadersScanned) return;
  FHeadersScanned = true;
  TPDFTokenizer& Tk = *Tokenizer;
  const uint8_t* p = Tk.Bytes();
  const int64_t End = Tk.DataEnd();
  if (!p) return;
  for (int64_t At = 0; At + 3 <= End;) {
    const void* Hit = memmem(p + At, size_t(End - At), "obj", 3);
    if (!Hit) break;
    int64_t k = static_cast<const uint8_t*>(Hit) - p;
    At = k + 3;
    if (k + 3 < End && !IsWhite(p[k + 3]) && !std::strchr("<[(/%", p[k + 3])) continue;
    // Backwards: white space, the generation, white space, the number.
    int64_t q = k - 1;
    if (q < 0 || !IsWhite(p[q])) continue;
    while (q >= 0 && IsWhite(p[q])) --q;
    int64_t GenEnd = q;
    while (q >= 0 && IsDigit(p[q])) --q;
    if (q == GenEnd || q < 0 || !IsWhite(p[q])) continue;
    while (q >= 0 && IsWhite(p[q])) --q;
    int64_t NumEnd = q;
    while (q >= 0 && IsDigit(p[q]) && NumEnd - q < 11) --q;
    if (q == NumEnd || (q >= 0 && IsDigit(p[q]))) continue;
    int64_t Number = 0;
    for (int64_t d = q + 1; d <= NumEnd; ++d) Number = Number * 10 + (p[d] - '0');
    int64_t Offset = q + 1 - Tk.HeaderStart;
    if (Number > INT32_MAX || Offset <= 0) continue;
    FScanOrder.emplace_back(int32_t(Number), Offset);
    FScanOffsets[int32_t(Number)] = Offset;
  }
}

bool TPDFFileStructure::ScanFile() {
  TPDFTokenizer& Tk = *Tokenizer;
  const uint8_t* p = Tk.Bytes();
  const int64_t End = Tk.DataEnd();
  if (!p) return false;
  ScanHeaders();
  FClaim = true;
  for (const auto& [Number, Offset] : FScanOffsets)
    if (!ObjectIndex.count(Number)) {
      XRefMap[Number] = Offset;
      FreeObjects.erase(Number);
    }
  // Trailers from the last one back: the newest fills the entries first.
  {
    TSavedPosition Keep(Tk);
    for (bool Found = Tk.FindTrailer(); Found; Found = Tk.SearchBackward("trailer")) {
      int64_t At = Tk.Position();
      Tk.ClearHistory();
      Tk.SetPosition(At + 7);
      Tk.AtEnd = false;
      if (Tk.NextToken() && Tk.Current().Kind == pttDictionaryStart) {
        auto O = TPDFObject::ReadObject(Tk, this);
        auto* D = dynamic_cast<TPDFDictionary*>(O.get());
        if (D && !dynamic_cast<TPDFStreamObject*>(D)) {
          Objects.push_back(std::move(O));
          if (!FallbackTrailer) FallbackTrailer = D;
          UseTrailer(*D);
        }
      }
      if (At == 0) break;
      Tk.SetPosition(At - 1);
    }
  }
  // Object streams and cross-reference streams, told by their dictionaries.
  for (auto It = FScanOrder.rbegin(); It != FScanOrder.rend(); ++It) {
    if (FScanOffsets[It->first] != It->second) continue;
    int64_t Start = Tk.HeaderStart + It->second;
    int64_t Stop = std::min(End, Start + 4096);
    const void* S = memmem(p + Start, size_t(Stop - Start), "stream", 6);
    if (!S) continue;
    size_t Len = size_t(static_cast<const uint8_t*>(S) - (p + Start));
    bool ObjStm = memmem(p + Start, Len, "/ObjStm", 7) != nullptr;
    bool XRef = memmem(p + Start, Len, "/XRef", 5) != nullptr;
    if (!ObjStm && !XRef) continue;
    auto* I = dynamic_cast<TPDFIndirectObject*>(GetObject(It->first));
    auto* Stm = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
    if (!Stm || !Stm->Dictionary) continue;
    String Type = Stm->Dictionary->GetString(u"Type");
    if (Type == u"ObjStm") {
      LoadObjectStream(It->first);
    } else if (Type == u"XRef" && !RootTrailer) {
      UseTrailer(*Stm->Dictionary);
    }
  }
  if (!FallbackTrailer && RootTrailer) FallbackTrailer = RootTrailer;
  return !FScanOrder.empty() || FallbackTrailer;
}

// ---- objects ----

TPDFObject* TPDFFileStructure::GetObject(int32_t Number, int32_t Generation) {
  auto Loaded = ObjectIndex.find(Number);
  if (Loaded != ObjectIndex.end()) return Loaded->second;
  auto Where = XRefMap.find(Number);
  if (Where == XRefMap.end() || Where->second == 0) return nullptr;
  // An object asked for while it is read, or too deep a chain of lookups, has no value yet.
  if (FDepth >= MaxLookupDepth || !FInProgress.insert(Number).second) return nullptr;
  struct Leave {
    TPDFFileStructure& S;
    int32_t Number;
    ~Leave() {
      S.FInProgress.erase(Number);
      --S.FDepth;
    }
  } L{*this, Number};
  ++FDepth;
  int64_t Location = Where->second;
  if (Location < 0) {
    LoadObjectStream(int32_t(-Location));
    auto Found = ObjectIndex.find(Number);
    if (Found != ObjectIndex.end()) return Found->second;
    XRefMap.erase(Number);
    return nullptr;
  }
  std::unique_ptr<TPDFObject> O = ReadObjectAt(Location);
  auto* I = dynamic_cast<TPDFIndirectObject*>(O.get());
  // Only the object the cross-reference names counts: another one found at the offset is not
  // taken for it. A wrong offset is looked for among the object headers of the file.
  if ((!I || I->ObjectNumber != Number) && !ObjectIndex.count(Number)) {
    ScanHeaders();
    auto Alt = FScanOffsets.find(Number);
    if (Alt != FScanOffsets.end() && Alt->second != Location) {
      O = ReadObjectAt(Alt->second);
      I = dynamic_cast<TPDFIndirectObject*>(O.get());
    }
  }
  if (ObjectIndex.count(Number)) return ObjectIndex[Number];
  if (!I || I->ObjectNumber != Number) {
    XRefMap.erase(Number);
    return nullptr;
  }
  Objects.push_back(std::move(O));
  ObjectIndex.emplace(Number, I);
  return I;
}

std::unique_ptr<TPDFObject> TPDFFileStructure::ReadObjectAt(int64_t Location) {
  TPDFTokenizer& Tk = *Tokenizer;
  if (Location <= 0 || Location >= Tk.DataEnd() - Tk.HeaderStart) return nullptr;
  TSavedPosition Keep(Tk);
  Tk.ClearHistory();
  Tk.SetPosition(Tk.HeaderStart + Location);
  Tk.AtEnd = false;
  if (Tk.NextToken() && Tk.Current().Kind != pttNumber) Tk.NextToken();
  if (Tk.AtEnd) return nullptr;
  return TPDFObject::ReadObject(Tk, this);
}

void TPDFFileStructure::LoadObjectStream(int32_t Number) {
  // An object stream lies at a file offset; one named as compressed in another object stream
  // (or in itself) is not followed.
  auto Where = XRefMap.find(Number);
  if (!ObjectIndex.count(Number) && (Where == XRefMap.end() || Where->second <= 0)) return;
  if (!FExpanded.insert(Number).second) return;
  auto* I = dynamic_cast<TPDFIndirectObject*>(GetObject(Number));
  auto* S = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
  if (S && S->Dictionary && S->Dictionary->GetString(u"Type") == u"ObjStm") S->EnsureDecoded();
}

}  // namespace qv
