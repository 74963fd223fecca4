// Reading and writing GIF files: the block structure, data sub-blocks, the extension
// registries, the LZW decoder and encoder and interlaced row order.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "canvas/gif_image.h"
#include "fmx/image_limits.h"
#include "foundation/parallel.h"

namespace qv {

namespace {

[[noreturn]] void Raise(const char* Message) { throw EHtGIFException(Message); }

int ReadByte(TStream& S) {
  uint8_t b;
  return S.Read(&b, 1) == 1 ? b : -1;
}

void ReadExact(TStream& S, void* Buffer, int64_t Count) {
  if (S.Read(Buffer, Count) != Count) Raise(sOutOfData);
}

void WriteByte(TStream& S, uint8_t b) { S.WriteBuffer(&b, 1); }

void WriteWord(TStream& S, uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  S.WriteBuffer(b, 2);
}

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads data sub-blocks until the terminator (or the end of the stream) into one array; a
// sub-block cut off by the end delivers what is there.
void ReadSubBlocks(TStream& S, TBytes& Out) {
  for (;;) {
    int n = ReadByte(S);
    if (n <= 0) return;
    size_t at = Out.size();
    Out.resize(at + size_t(n));
    int64_t got = S.Read(Out.data() + at, n);
    Out.resize(at + size_t(std::max<int64_t>(got, 0)));
    if (got < n) return;
  }
}

// Turns a byte stream into data sub-blocks of up to 255 bytes.
class TGIFWriter {
 public:
  explicit TGIFWriter(TStream& S) : FStream(S) {}
  ~TGIFWriter() { FlushBuffer(); }
  void Write(const uint8_t* p, size_t n) {
    while (n > 0) {
      size_t k = std::min(n, size_t(256 - FBufferCount));
      std::memcpy(FBuffer + FBufferCount, p, k);
      FBufferCount += int32_t(k);
      p += k;
      n -= k;
      if (FBufferCount == 256) FlushBuffer();
    }
  }
  void WriteByte(uint8_t b) {
    FBuffer[FBufferCount++] = b;
    if (FBufferCount == 256) FlushBuffer();
  }
  void FlushBuffer() {
    if (FBufferCount <= 1) return;
    FBuffer[0] = uint8_t(FBufferCount - 1);
    FStream.WriteBuffer(FBuffer, FBufferCount);
    FBufferCount = 1;
  }

 private:
  TStream& FStream;
  uint8_t FBuffer[256] = {};
  int32_t FBufferCount = 1;
};

void WriteText(TStream& S, const rtl::TStringList& Text) {
  TGIFWriter w(S);
  for (int32_t i = 0; i < Text.Count(); ++i) {
    for (char16_t c : Text[i]) w.WriteByte(uint8_t(c));
    w.WriteByte('\n');
  }
  w.FlushBuffer();
  WriteByte(S, 0);
}

void ReadText(TStream& S, rtl::TStringList& Text) {
  Text.Clear();
  TBytes b;
  ReadSubBlocks(S, b);
  String s;
  s.reserve(b.size());
  for (uint8_t c : b) s += char16_t(c);
  Text.SetText(s);
}

// --- registries --------------------------------------------------------------------------

struct TRegistries {
  std::mutex Lock;
  std::vector<std::pair<uint8_t, TGIFExtensionClass>> Extensions;
  std::vector<std::pair<TGIFApplicationRec, TGIFExtensionClass>> Applications;
  TRegistries() {
    Extensions = {{0x01, &TGIFTextExtension::ClassDesc},
                  {0xF9, &TGIFGraphicControlExtension::ClassDesc},
                  {0xFE, &TGIFCommentExtension::ClassDesc},
                  {0xFF, &TGIFApplicationExtension::ClassDesc}};
    TGIFApplicationRec ns, anim;
    std::memcpy(&ns, "NETSCAPE2.0", 11);
    std::memcpy(&anim, "ANIMEXTS1.0", 11);
    Applications = {{ns, &TGIFAppExtNSLoop::ClassDesc}, {anim, &TGIFAppExtNSLoop::ClassDesc}};
  }
};

// Made on first use; a function-local static is created once even when two threads meet
// their first extension together.
TRegistries& Registries() {
  static TRegistries r;
  return r;
}

TGIFExtensionClass SameClass(TGIFExtensionClass Self, TStream&) { return Self; }

}  // namespace

// --- class descriptors --------------------------------------------------------------------

#define QV_GIF_EXTENSION_DESC(Cls, Find)                                                              \
  const TGIFExtensionClassDesc Cls::ClassDesc = {                                                       \
      #Cls, [](THtGIFFrame* f) -> TGIFExtension* { return new Cls(f); }, Find};

QV_GIF_EXTENSION_DESC(TGIFGraphicControlExtension, [](TStream& s) { return SameClass(&TGIFGraphicControlExtension::ClassDesc, s); })
QV_GIF_EXTENSION_DESC(TGIFTextExtension, [](TStream& s) { return SameClass(&TGIFTextExtension::ClassDesc, s); })
QV_GIF_EXTENSION_DESC(TGIFCommentExtension, [](TStream& s) { return SameClass(&TGIFCommentExtension::ClassDesc, s); })
QV_GIF_EXTENSION_DESC(TGIFUnknownAppExtension, [](TStream& s) { return SameClass(&TGIFUnknownAppExtension::ClassDesc, s); })
QV_GIF_EXTENSION_DESC(TGIFAppExtNSLoop, [](TStream& s) { return SameClass(&TGIFAppExtNSLoop::ClassDesc, s); })
const TGIFExtensionClassDesc TGIFApplicationExtension::ClassDesc = {
    "TGIFApplicationExtension",
    [](THtGIFFrame* f) -> TGIFExtension* { return new TGIFApplicationExtension(f, TGIFApplicationRec{}); },
    &TGIFApplicationExtension::FindSubExtension};

void TGIFExtension::RegisterExtension(uint8_t elabel, TGIFExtensionClass eClass) {
  TRegistries& r = Registries();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Extensions.push_back({elabel, eClass});
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass) {
  TRegistries& r = Registries();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Applications.push_back({eIdent, eClass});
}

TGIFExtensionClass TGIFExtension::FindExtension(TStream& Stream) {
  int64_t p = Stream.Position();
  int label = ReadByte(Stream);
  if (label < 0) return nullptr;
  TGIFExtensionClass cls = nullptr;
  {
    TRegistries& r = Registries();
    std::lock_guard<std::mutex> g(r.Lock);
    for (auto it = r.Extensions.rbegin(); it != r.Extensions.rend(); ++it)
      if (it->first == label) {
        cls = it->second;
        break;
      }
  }
  // Each kind may refine the class from the bytes that follow; a kind without refinement
  // answers itself, which ends the search.
  while (cls) {
    TGIFExtensionClass next = cls->FindSubExtension(Stream);
    if (next == cls) break;
    cls = next;
  }
  Stream.SetPosition(p);
  return cls;
}

TGIFExtensionClass TGIFApplicationExtension::FindSubExtension(TStream& Stream) {
  int64_t p = Stream.Position();
  int s = ReadByte(Stream);
  if (s < 0) return nullptr;
  if (s == 10) {
    uint8_t b[10];
    if (Stream.Read(b, 10) != 10) return nullptr;
    return &TGIFUnknownAppExtension::ClassDesc;
  }
  if (s == 11) {
    TGIFApplicationRec id;
    if (Stream.Read(&id, 11) != 11) {
      Stream.SetPosition(p);
      return &ClassDesc;
    }
    TRegistries& r = Registries();
    std::lock_guard<std::mutex> g(r.Lock);
    for (auto it = r.Applications.rbegin(); it != r.Applications.rend(); ++it)
      if (std::memcmp(&it->first, &id, 11) == 0) return it->second;
    return &TGIFUnknownAppExtension::ClassDesc;
  }
  if (s > 11) return &TGIFUnknownAppExtension::ClassDesc;
  Stream.SetPosition(p);
  return &ClassDesc;
}

// --- extension blocks --------------------------------------------------------------------

void TGIFExtension::LoadIntroducer(TStream& Stream) {
  uint8_t b[2];
  ReadExact(Stream, b, 2);
  if (b[0] != '!') Raise(sBadExtensionLabel);
  if (b[1] != ExtensionType()) Raise(sBadExtensionInstance);
}

void TGIFExtension::SaveIntroducer(TStream& Stream) {
  uint8_t b[2] = {'!', ExtensionType()};
  Stream.WriteBuffer(b, 2);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
  LoadIntroducer(Stream);
  uint8_t b[6];
  int64_t n = Stream.Read(b, 6);
  // A short block leaves the fields it does not reach unchanged.
  if (n > 0) FGCExtension.BlockSize = b[0];
  if (n > 1) FGCExtension.PackedFields = b[1];
  if (n > 3) FGCExtension.DelayTime = Word(b + 2);
  if (n > 4) FGCExtension.TransparentColorIndex = b[4];
  if (n > 5) FGCExtension.Terminator = b[5];
}

void TGIFGraphicControlExtension::SaveToStream(TStream& Stream) {
  SaveIntroducer(Stream);
  uint8_t b[6] = {FGCExtension.BlockSize, FGCExtension.PackedFields, uint8_t(FGCExtension.DelayTime),
                  uint8_t(FGCExtension.DelayTime >> 8), FGCExtension.TransparentColorIndex, FGCExtension.Terminator};
  Stream.WriteBuffer(b, 6);
}

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
  LoadIntroducer(Stream);
  uint8_t b[13];
  ReadExact(Stream, b, 13);
  TGIFPlainTextExtensionRec& r = FPlainTextExtension;
  r.BlockSize = b[0];
  r.Left = Word(b + 1), r.Top = Word(b + 3), r.Width = Word(b + 5), r.Height = Word(b + 7);
  r.CellWidth = b[9], r.CellHeight = b[10], r.TextFGColorIndex = b[11], r.TextBGColorIndex = b[12];
  ReadText(Stream, FText);
}

void TGIFTextExtension::SaveToStream(TStream& Stream) {
  SaveIntroducer(Stream);
  const TGIFPlainTextExtensionRec& r = FPlainTextExtension;
  WriteByte(Stream, r.BlockSize);
  WriteWord(Stream, r.Left), WriteWord(Stream, r.Top), WriteWord(Stream, r.Width), WriteWord(Stream, r.Height);
  uint8_t b[4] = {r.CellWidth, r.CellHeight, r.TextFGColorIndex, r.TextBGColorIndex};
  Stream.WriteBuffer(b, 4);
  WriteText(Stream, FText);
}

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
  LoadIntroducer(Stream);
  ReadText(Stream, FText);
}

void TGIFCommentExtension::SaveToStream(TStream& Stream) {
  SaveIntroducer(Stream);
  WriteText(Stream, FText);
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
  LoadIntroducer(Stream);
  int s = ReadByte(Stream);
  if (s < 0) s = 0;
  if (s < 10) Raise(sBadBlockSize);
  if (s == 10) FIdent = TGIFApplicationRec{};
  ReadExact(Stream, &FIdent, 11);
  // A 10-byte block: its last identifier byte is the next size byte, read again.
  Stream.Seek(s - 11, rtl::soCurrent);
  LoadData(Stream);
}

void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
  SaveIntroducer(Stream);
  WriteByte(Stream, 11);
  Stream.WriteBuffer(&FIdent, 11);
  SaveData(Stream);
}

void TGIFApplicationExtension::SaveData(TStream& Stream) { WriteByte(Stream, 0); }

void TGIFApplicationExtension::LoadData(TStream& Stream) {
  TBytes skip;
  ReadSubBlocks(Stream, skip);
}

void TGIFBlock::SaveToStream(TStream& Stream) {
  WriteByte(Stream, FSize);
  Stream.WriteBuffer(FData.data(), FSize);
}

void TGIFBlock::LoadFromStream(TStream& Stream) { ReadExact(Stream, FData.data(), FSize); }

void TGIFUnknownAppExtension::LoadData(TStream& Stream) {
  ClearBlocks();
  for (;;) {
    int n = ReadByte(Stream);
    if (n <= 0) return;
    auto* b = new TGIFBlock(uint8_t(n));
    FBlocks.push_back(b);
    b->LoadFromStream(Stream);
  }
}

void TGIFUnknownAppExtension::SaveData(TStream& Stream) {
  for (TGIFBlock* b : FBlocks) b->SaveToStream(Stream);
  WriteByte(Stream, 0);
}

void TGIFAppExtNSLoop::LoadData(TStream& Stream) {
  auto byte = [&Stream]() {
    int b = ReadByte(Stream);
    return b < 0 ? 0 : b;
  };
  int n = byte();
  while (n != 0) {
    int id = byte();
    --n;
    if ((id & 7) == 1) {
      if (n < 2) Raise(sInvalidData);
      int lo = byte(), hi = byte();
      FLoops = uint16_t(lo | (hi << 8));
      n -= 2;
    } else if ((id & 7) == 2) {
      if (n < 4) Raise(sInvalidData);
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
      FBufferSize = v;
      n -= 4;
    }
    if (n > 0) Stream.Seek(n, rtl::soCurrent);
    n = byte();
  }
}

void TGIFAppExtNSLoop::SaveData(TStream& Stream) {
  uint8_t loop[4] = {3, 1, uint8_t(FLoops), uint8_t(FLoops >> 8)};
  Stream.WriteBuffer(loop, 4);
  if (FBufferSize != 0) {
    uint8_t buf[6] = {5, 2, uint8_t(FBufferSize), uint8_t(FBufferSize >> 8), uint8_t(FBufferSize >> 16),
                      uint8_t(FBufferSize >> 24)};
    Stream.WriteBuffer(buf, 6);
  }
  WriteByte(Stream, 0);
}

void TGIFExtensionList::LoadFromStream(TStream& Stream) {
  for (;;) {
    int b = ReadByte(Stream);
    if (b < 0) return;
    if (b != '!') {
      Stream.Seek(-1, rtl::soCurrent);
      return;
    }
    TGIFExtensionClass cls = TGIFExtension::FindExtension(Stream);
    if (!cls) Raise(sUnknownExtension);
    Stream.Seek(-1, rtl::soCurrent);
    TGIFExtension* e = cls->Create(FFrame);
    e->LoadFromStream(Stream);
  }
}

// --- colour tables and header --------------------------------------------------------------

void TGIFColorTable::LoadFromStream(TStream& Stream, int32_t ACount) {
  Clear();
  Reserve(ACount);
  uint8_t b[768];
  ReadExact(Stream, b, int64_t(ACount) * 3);
  for (int32_t i = 0; i < ACount; ++i) (*FPalette)[size_t(i)] = TGIFColor{b[i * 3], b[i * 3 + 1], b[i * 3 + 2]};
  FCount = ACount;
  Changed();
}

void TGIFColorTable::SaveToStream(TStream& Stream) const {
  if (FCount == 0) return;
  int32_t total = 1 << BitsPerPixel();
  std::vector<uint8_t> b(size_t(total) * 3, 0);
  for (int32_t i = 0; i < FCount; ++i) {
    const TGIFColor& c = (*FPalette)[size_t(i)];
    b[size_t(i) * 3] = c.Red, b[size_t(i) * 3 + 1] = c.Green, b[size_t(i) * 3 + 2] = c.Blue;
  }
  Stream.WriteBuffer(b.data(), int64_t(b.size()));
}

void TGIFHeader::LoadFromStream(TStream& Stream) {
  int64_t p = Stream.Position();
  uint8_t sig[6];
  ReadExact(Stream, sig, 6);
  if (std::memcmp(sig, "GIF", 3) != 0) {
    // Four bytes of anything may stand before the signature.
    Stream.SetPosition(p + 4);
    ReadExact(Stream, sig, 6);
    if (std::memcmp(sig, "GIF", 3) != 0) Raise(sBadSignature);
  }
  uint8_t d[7];
  ReadExact(Stream, d, 7);
  FScreenDescriptor.ScreenWidth = Word(d);
  FScreenDescriptor.ScreenHeight = Word(d + 2);
  FScreenDescriptor.PackedFields = d[4];
  FScreenDescriptor.BackgroundColorIndex = d[5];
  FScreenDescriptor.AspectRatio = d[6];
  if (int64_t(Width()) * Height() > fmx::ImagePixelBudget()) Raise(sPixelBudget);
  if (d[4] & 0x80) FColorTable->LoadFromStream(Stream, 2 << (d[4] & 7));
  else FColorTable->Clear();
}

void TGIFHeader::SaveToStream(TStream& Stream) {
  THtGIFVersion v = FImage->Version();
  if (v == gvUnknown) Raise(sGIFErrorSaveEmpty);
  Stream.WriteBuffer(v == gv89a ? "GIF89a" : "GIF87a", 6);
  Prepare();
  WriteWord(Stream, Width());
  WriteWord(Stream, Height());
  uint8_t b[3] = {FScreenDescriptor.PackedFields, FScreenDescriptor.BackgroundColorIndex, FScreenDescriptor.AspectRatio};
  Stream.WriteBuffer(b, 3);
  if (FScreenDescriptor.PackedFields & 0x80) FColorTable->SaveToStream(Stream);
}

// --- LZW decoding ---------------------------------------------------------------------------

namespace {

// The decoder's tables, one per frame being decoded. Suffixes keep only their low byte, which
// is all a pixel takes of them.
struct TLZWDecoder {
  uint16_t Prefix[4096];
  uint8_t Suffix[4096];
  uint8_t Stack[8192];
};

// Decodes Count pixels in stream order into Out (which holds the fill value). Returns when the
// pixels are complete, the data ends or an end code arrives.
void DecodeLZW(int MinCodeSize, const uint8_t* Data, size_t DataLen, uint8_t* Out, size_t Count) {
  auto st = std::make_unique<TLZWDecoder>();
  TLZWDecoder& D = *st;
  std::memset(D.Suffix, 0, sizeof D.Suffix);
  const int clearCode = 1 << MinCodeSize, eofCode = clearCode + 1;
  int w = MinCodeSize + 1, limit = clearCode * 2, next = clearCode + 2;
  int prev = 0, first = 0;
  const uint64_t totalBits = uint64_t(DataLen) * 8;
  uint64_t bitPos = 0;
  // Codes read from a copy padded so that eight bytes can always be loaded at once.
  auto readCode = [&](int bits) -> int {
    if (bitPos + uint64_t(bits) > totalBits) return -1;  // a code ending exactly at the end is delivered
    uint64_t v;
    std::memcpy(&v, Data + (bitPos >> 3), 8);
    int code = int((v >> (bitPos & 7)) & ((1u << bits) - 1));
    bitPos += uint64_t(bits);
    return code;
  };
  uint8_t* out = Out;
  uint8_t* const end = Out + Count;
  bool firstCode = true;
  while (out < end) {
    int code;
    if (firstCode) {
      firstCode = false;
      code = clearCode;  // data that does not start with a clear code decodes as if it did
    } else {
      code = readCode(w);
      if (code < 0) return;
    }
    if (code == clearCode) {
      std::memset(D.Prefix, 0, sizeof D.Prefix);
      for (int i = 0; i < clearCode; ++i) D.Suffix[i] = uint8_t(i);
      w = MinCodeSize + 1;
      limit = clearCode * 2;
      next = clearCode + 2;
      do code = readCode(w);
      while (code == clearCode);
      if (code < 0) return;
      prev = first = code;
      *out++ = uint8_t(code);
      continue;
    }
    if (code == eofCode) return;
    int c = code, sp = 0;
    if (code >= next) {
      // The code being defined (or one beyond): the previous string and its first character.
      D.Stack[sp++] = uint8_t(first);
      code = prev;
    }
    while (code >= clearCode) {
      if (sp >= 8192) Raise(sInvalidData);
      D.Stack[sp++] = D.Suffix[code];
      if (D.Prefix[code] == code) Raise(sDecodeCircular);
      code = D.Prefix[code];
    }
    if (sp >= 8192) Raise(sInvalidData);
    first = D.Suffix[code];
    D.Stack[sp++] = uint8_t(first);
    if (next <= 4095) {
      D.Prefix[next] = uint16_t(prev);
      D.Suffix[next] = uint8_t(first);
      ++next;
      if (next >= limit && limit <= 4095) {
        limit *= 2;
        ++w;
      }
    }
    prev = c;
    size_t n = std::min<size_t>(size_t(sp), size_t(end - out));
    const uint8_t* s = D.Stack + sp;
    for (size_t i = 0; i < n; ++i) out[i] = *--s;
    out += n;
  }
}

}  // namespace

void THtGIFFrame::LoadFromStream(TStream& Stream) {
  Clear();
  FExtensions->LoadFromStream(Stream);
  int c = ReadByte(Stream);
  if (c < 0) return;
  Stream.Seek(-1, rtl::soCurrent);
  if (c == ';' || c == 0) return;
  uint8_t d[10];
  ReadExact(Stream, d, 10);
  if (d[0] != ',') Raise(sInvalidData);
  TGIFImageDescriptor& id = FImageDescriptor;
  id.Left = Word(d + 1), id.Top = Word(d + 3), id.Width = Word(d + 5), id.Height = Word(d + 7);
  id.PackedFields = d[9];
  int32_t w = id.Width, h = id.Height;
  if (w == 0 || h == 0) w = FImage->Width(), h = FImage->Height();
  // A frame reaching past 65535 is clipped there; its data is still decoded at the stored size.
  int32_t keepW = std::min(w, 65535 - id.Left), keepH = std::min(h, 65535 - id.Top);
  id.Width = uint16_t(keepW), id.Height = uint16_t(keepH);
  if (d[9] & 0x80) FColorTable->LoadFromStream(Stream, 2 << (d[9] & 7));
  int64_t pixels = int64_t(w) * h;
  if (pixels > fmx::ImagePixelBudget() - FImage->FLoadedPixels) Raise(sPixelBudget);
  int m = ReadByte(Stream);
  if (m < 0) {
    id.Left = id.Top = id.Width = id.Height = 0;  // a frame without pixels has no place
    return;
  }
  TBytes data;
  ReadSubBlocks(Stream, data);
  if (m > 11) {
    // No pixels; the data sub-blocks are stepped over so the next block is read in step.
    id.Left = id.Top = id.Width = id.Height = 0;  // a frame without pixels has no place
    return;
  }
  FImage->FLoadedPixels += pixels;
  uint8_t fill = Transparent() ? FGCE->TransparentColorIndex() : 0;
  data.resize(data.size() + 8, 0);
  bool clipped = keepW != w || keepH != h;
  bool interlaced = Interlaced();
  TBytes linear;
  uint8_t* target;
  if (interlaced || clipped) {
    linear.assign(size_t(pixels), fill);
    target = linear.data();
  } else {
    FData.assign(size_t(pixels), fill);
    target = FData.data();
  }
  DecodeLZW(m, data.data(), data.size() - 8, target, size_t(pixels));
  if (interlaced || clipped) {
    FData.assign(size_t(keepW) * keepH, fill);
    // Row r of the stream order lands on row y of the picture.
    int32_t r = 0;
    auto place = [&](int32_t y) {
      if (y < keepH && keepW > 0) std::memcpy(FData.data() + size_t(y) * keepW, linear.data() + size_t(r) * w, size_t(keepW));
      ++r;
    };
    if (interlaced) {
      static const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = start[pass]; y < h; y += step[pass]) place(y);
    } else {
      for (int32_t y = 0; y < h; ++y) place(y);
    }
  }
  if (!Empty()) {
    // The screen grows to hold the frame; checked before it grows.
    int64_t sw = std::max<int64_t>(FImage->Width(), int64_t(id.Left) + id.Width);
    int64_t sh = std::max<int64_t>(FImage->Height(), int64_t(id.Top) + id.Height);
    if (sw * sh > fmx::ImagePixelBudget()) Raise(sPixelBudget);
    SetBounds(id.Left, id.Top, id.Width, id.Height);
  } else {
    id.Left = id.Top = id.Width = id.Height = 0;  // a frame without pixels has no place
  }
}

void TGIFImageList::LoadFromStream(TStream& Stream) {
  auto nextByte = [&Stream]() {
    int c;
    do c = ReadByte(Stream);
    while (c == 0);
    return c;
  };
  int c = nextByte();
  int32_t pictures = 0;
  while (c >= 0 && c != ';') {
    if (c != '!' && c != ',') {
      Stream.Seek(-2, rtl::soCurrent);
      return;
    }
    if (pictures >= FImage->FPictureLimit) {
      // Stopped before a further block: the frames from here on are not read.
      Stream.Seek(-1, rtl::soCurrent);
      FImage->FFramesLeft = true;
      return;
    }
    Stream.Seek(-1, rtl::soCurrent);
    if (Count() >= fmx::ImageFrameLimit()) Raise(sTooManyFrames);
    auto* f = new THtGIFFrame(FImage);
    try {
      f->LoadFromStream(Stream);
    } catch (...) {
      delete f;
      throw;
    }
    if (f->Empty() && f->Extensions()->Count() == 0) delete f;
    else if (!f->Empty()) ++pictures;
    c = nextByte();
  }
  if (c == ';') Stream.Seek(-1, rtl::soCurrent);
}

void THtGifImage::LoadFromStream(TStream& Stream) { LoadFromStream(Stream, INT32_MAX); }

void THtGifImage::LoadFromStream(TStream& Stream, int32_t PictureFrames) {
  Reset();
  FPictureLimit = std::max(PictureFrames, 1);
  try {
    FHeader->LoadFromStream(Stream);
    FFrames->LoadFromStream(Stream);
  } catch (...) {
    FPictureLimit = INT32_MAX;
    throw;
  }
  FPictureLimit = INT32_MAX;
  if (!FFramesLeft) ReadByte(Stream);
}

// --- LZW encoding ---------------------------------------------------------------------------

namespace {

class TLZWEncoder {
 public:
  TLZWEncoder(TStream& S, int BitsPerPixel, int MaxColor) : FWriter(S), FMaxColor(uint32_t(std::max(MaxColor, 0))) {
    FBitsPerPixel = std::max(BitsPerPixel, 2);
    FInitialBitsPerCode = FBitsPerPixel + 1;
    FCodes.Width = uint32_t(FInitialBitsPerCode);
    FCodes.MaxCode = (1u << FCodes.Width) - 1;
    FCodes.Out = FBytes;
    FClearCode = 1u << FBitsPerPixel;
    FEOFCode = FClearCode + 1;
    FFreeEntry = FClearCode + 2;
  }
  // Bytes still held here reach the sub-blocks, also when encoding stops with an error.
  ~TLZWEncoder() {
    try {
      Hand(FCodes.Out);
    } catch (...) {
    }
  }
  int MinCodeSize() const { return FBitsPerPixel; }

  void Compress(const uint8_t* Pixels, size_t Count) {
    if (Count > 0 && Pixels) {
      Begin(Pixels[0]);
      Extend(Pixels + 1, Count - 1);
    }
    Finish();
  }

  // The same in pieces: the first pixel, then the others in any number of runs.
  void Begin(uint8_t First) {
    // One row per pixel value the table allows.
    if (!FRunCodes) FRunCodes = std::make_unique_for_overwrite<uint16_t[]>(std::min<size_t>(FMaxColor, 256) * kRunCodes);
    Clear(FCodes);
    FFreeEntry = FClearCode + 2;
    if (First >= FMaxColor) Raise(sInvalidColor);
    FPrefix = First;
    FStarted = true;
  }
  void Extend(const uint8_t* Pixels, size_t Count) {
    // The loop's state lives in locals, so that the byte stores of the code output cannot
    // touch it and it stays in registers.
    TCodeStream codes = FCodes;
    uint32_t prefix = FPrefix, free = FFreeEntry;
    const uint32_t maxColor = FMaxColor;
    for (size_t i = 0; i < Count; ++i) {
      const uint32_t s = Pixels[i];
      if (s >= maxColor) [[unlikely]] {
        FCodes = codes;
        Raise(sInvalidColor);
      }
      // The string last found or added after this prefix, when it ends with the same pixel.
      const uint32_t last = FLastChild[prefix];
      if ((last >> 12) == s) [[likely]] {
        prefix = last & 0xFFF;
        continue;
      }
      // One probe finds the string's code or the free slot where it goes.
      const uint32_t key = prefix << 8 | s;
      uint32_t slot = Slot(key), e;
      while ((e = FTable[slot]) != Empty && (e >> 12) != key) slot = (slot + 1) & (HashSize - 1);
      if (e != Empty) {
        FLastChild[prefix] = s << 12 | (e & 0xFFF);
        prefix = e & 0xFFF;
        continue;
      }
      codes.Put(prefix);
      if (free > codes.MaxCode) codes.Widen();
      if (free > 4094) {
        Clear(codes);
        free = FClearCode + 2;
      } else {
        FTable[slot] = key << 12 | free;
        FLastChild[prefix] = s << 12 | free;
        // The string of s alone one pixel longer than any so far.
        if (prefix == FRunTop[s]) AddRun(s, free);
        ++free;
      }
      if (codes.Out >= FBytes + kBytes) [[unlikely]] codes.Out = Hand(codes.Out);
      prefix = s;
      // A run of the pixel just begun goes through the strings of that pixel alone at once.
      if (i + 1 < Count && Pixels[i + 1] == s) {
        const size_t n = RunLength(Pixels + i + 1, Count - i - 1, uint8_t(s));
        prefix = Run(codes, free, s, n);
        i += n;
      }
    }
    FCodes = codes;
    FPrefix = prefix, FFreeEntry = free;
  }
  void Finish() {
    if (FStarted) {
      FCodes.Put(FPrefix);
      if (FFreeEntry > FCodes.MaxCode) FCodes.Widen();
    }
    FStarted = false;
    FCodes.Put(FEOFCode);
    FCodes.Flush();
    FCodes.Out = Hand(FCodes.Out);
    FWriter.FlushBuffer();
  }

 private:
  static constexpr uint32_t HashSize = 8192;
  static constexpr uint32_t Empty = 0xFFFFFFFFu;
  // Code bytes gathered before they go to the sub-blocks.
  static constexpr size_t kBytes = 4096;

  // Codes packed low bit first into bytes.
  struct TCodeStream {
    uint64_t Bucket = 0;
    uint32_t Bits = 0, Width = 0, MaxCode = 0;
    uint8_t* Out = nullptr;  // at least 8 bytes free

    void Put(uint32_t Code) {
      Bucket |= uint64_t(Code) << Bits;
      Bits += Width;
      // Eight bytes are stored, the whole ones among them kept.
      const uint64_t v = Bucket;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(Out, &v, 8);
      } else {
        for (int k = 0; k < 8; ++k) Out[k] = uint8_t(v >> (8 * k));
      }
      const uint32_t whole = Bits >> 3;
      Out += whole;
      Bucket >>= 8 * whole;
      Bits &= 7;
    }
    void Widen() {
      ++Width;
      MaxCode = Width == 12 ? 4096 : (1u << Width) - 1;
    }
    // The last partial byte.
    void Flush() {
      if (Bits > 0) *Out++ = uint8_t(Bucket);
      Bucket = 0;
      Bits = 0;
    }
  };

  uint32_t Slot(uint32_t key) const { return (key * 2654435761u) >> 19; }

  // How many of the N pixels from P on equal S, before the first that does not.
  static size_t RunLength(const uint8_t* P, size_t N, uint8_t S) {
    const uint64_t pattern = 0x0101010101010101ull * S;
    size_t n = 0;
    for (; n + 8 <= N; n += 8) {
      uint64_t w;
      std::memcpy(&w, P + n, 8);
      if (const uint64_t d = w ^ pattern) {
        const int zero = std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d);
        return n + size_t(zero >> 3);
      }
    }
    while (n < N && P[n] == S) ++n;
    return n;
  }
  // Code is the string of S one pixel longer than the longest of S alone so far.
  void AddRun(uint32_t S, uint32_t Code) {
    const uint32_t length = ++FRunLength[S];
    FRunCodes[S * kRunCodes + length] = uint16_t(Code);
    FRunTop[S] = uint16_t(Code);
  }
  // N more pixels S follow the prefix S. The strings of S alone that the table holds are the
  // first FRunLength[S] lengths, so the plain loop would go through the longest of them, put
  // out its code and add the one a pixel longer, then start again at S; this does the same
  // without a look-up per pixel. Returns the prefix after the last pixel.
  uint32_t Run(TCodeStream& Codes, uint32_t& Free, uint32_t S, size_t N) {
    uint32_t free = Free;
    for (;;) {
      const uint32_t length = FRunLength[S];
      if (N < length) {
        Free = free;
        return FRunCodes[S * kRunCodes + 1 + N];
      }
      N -= length;
      const uint32_t top = FRunTop[S];
      Codes.Put(top);
      if (free > Codes.MaxCode) Codes.Widen();
      if (free > 4094) {
        Clear(Codes);
        free = FClearCode + 2;
      } else {
        const uint32_t key = top << 8 | S;
        uint32_t slot = Slot(key);
        while (FTable[slot] != Empty) slot = (slot + 1) & (HashSize - 1);
        FTable[slot] = key << 12 | free;
        FLastChild[top] = S << 12 | free;
        AddRun(S, free);
        ++free;
      }
      if (Codes.Out >= FBytes + kBytes) [[unlikely]] Codes.Out = Hand(Codes.Out);
      if (N == 0) {
        Free = free;
        return S;
      }
    }
  }
  // The clear code, at the width of the codes before it, then codes restart at the first width.
  void Clear(TCodeStream& Codes) {
    Codes.Put(FClearCode);
    Codes.Width = uint32_t(FInitialBitsPerCode);
    Codes.MaxCode = (1u << Codes.Width) - 1;
    std::fill(std::begin(FTable), std::end(FTable), Empty);
    std::fill(std::begin(FLastChild), std::end(FLastChild), Empty);
    for (uint32_t k = 0; k < 256; ++k) FRunTop[k] = uint16_t(k), FRunLength[k] = 1;
  }
  // Hands the gathered bytes up to End to the sub-blocks; returns where the next go.
  uint8_t* Hand(uint8_t* End) {
    FWriter.Write(FBytes, size_t(End - FBytes));
    return FBytes;
  }

  TGIFWriter FWriter;
  uint32_t FMaxColor;
  uint32_t FPrefix = 0;
  bool FStarted = false;
  int FBitsPerPixel, FInitialBitsPerCode;
  uint32_t FClearCode, FEOFCode, FFreeEntry;
  TCodeStream FCodes;
  uint8_t FBytes[kBytes + 16];
  // The string table: (prefix code << 8 | pixel) << 12 | code per used slot, in one word so
  // that the whole table stays in the first-level cache. Codes stop at 4094, so no entry is
  // Empty.
  uint32_t FTable[HashSize];
  // Per code, pixel << 12 | code of one string that extends it by that pixel (Empty: none):
  // runs of strings that repeat find their code with one read.
  uint32_t FLastChild[4096];
  // Per pixel, the code of its longest string of that pixel alone and that string's length;
  // FRunCodes[pixel * kRunCodes + length] the code of each of them from length 2 on. Only the
  // rows of pixels that run are ever touched, so most of those (2 MB for 256 colours) are
  // never paged in.
  static constexpr size_t kRunCodes = 4096;
  uint16_t FRunTop[256];
  uint16_t FRunLength[256];
  std::unique_ptr<uint16_t[]> FRunCodes;
};

// Encodes the rows of a colour reduction on the thread that calls Encode, as they are made on
// another: the rows handed on are final, and the reduction's bitmap is not touched otherwise
// until it is done. Every row the encoder reads was written before its count was stored
// (release) and read (acquire). Rows go on in batches, so the encoder, which is faster, is not
// woken for each; in the last two batches every row goes on at once and the encoder, close to
// the end, polls for a while before it sleeps, so that little is left to encode, and no thread
// is still to be woken, when the last row is made.
class TRasterFollower final : public TRowFollower {
 public:
  void Start(const TGIFPalette& Palette, const uint8_t* Rows, int32_t Width, int32_t Height) override {
    FHeight = Height;
    FBatch = std::max<int32_t>(1, int32_t(kBatchPixels / std::max<int64_t>(Width, 1)));
    FEachRowFrom = std::max(0, Height - 2 * FBatch);
    {
      std::lock_guard<std::mutex> hold(FLock);
      // Only a full table is copied into the frame row for row as it is.
      FRowData = PaletteLength(Palette) >= 256 ? Rows : nullptr;
      FWidth = Width;
      FStarted = true;
    }
    FWake.notify_one();
  }
  void RowsDone(int32_t Rows) override {
    if (Rows - FHandedOn < FBatch && Rows < FEachRowFrom) return;
    FHandedOn = Rows;
    FRows.store(Rows);
    Wake();
  }
  // After the last row: polls for a while for the encoder to end, so that joining its thread
  // seldom has to wait for it to be woken.
  void AwaitEncoder() {
    Poll([this] { return FEncoded.load(); });
  }
  // No more rows will come: the reduction ended or failed (maybe before Start).
  void Stop() {
    FStopped.store(true);
    { std::lock_guard<std::mutex> hold(FLock); }
    FWake.notify_one();
  }
  // The whole raster, or nothing when the reduction stopped short or the encoding failed.
  std::unique_ptr<TGIFEncodedRaster> Encode() {
    struct TDone {
      std::atomic<bool>& Flag;
      ~TDone() { Flag.store(true); }
    } done{FEncoded};
    const uint8_t* pixels;
    int32_t w;
    {
      std::unique_lock<std::mutex> hold(FLock);
      FWake.wait(hold, [this] { return FStarted || FStopped.load(); });
      if (!FStarted || !FRowData) return nullptr;
      pixels = FRowData, w = FWidth;
    }
    try {
      const int32_t h = FHeight;
      auto raster = std::make_unique<TGIFEncodedRaster>();
      raster->Bits = 8, raster->Colors = 256, raster->Pixels = size_t(w) * size_t(h);
      raster->Bytes.reserve(raster->Pixels / 4 + 1024);
      TGIFByteSink out(raster->Bytes);
      WriteByte(out, 8);
      {
        // On the heap, so that the thread's stack stays small to free.
        auto enc = std::make_unique<TLZWEncoder>(out, 8, 256);
        int32_t row = 0;
        while (row < h) {
          const int32_t rows = WaitForRows(row);
          if (rows <= row) return nullptr;
          const uint8_t* p = pixels + size_t(row) * size_t(w);
          size_t n = size_t(rows - row) * size_t(w);
          if (row == 0) {
            enc->Begin(*p++);
            --n;
          }
          enc->Extend(p, n);
          row = rows;
        }
        enc->Finish();
      }
      WriteByte(out, 0);
      return raster;
    } catch (...) {
      // Saving encodes the frame again and meets the same error there.
      return nullptr;
    }
  }

 private:
  static constexpr int64_t kBatchPixels = 64 * 1024;
  // How long the encoder polls, near the end, before it sleeps.
  static constexpr std::chrono::microseconds kPoll{200};

  // Spins until Done() holds or kPoll has passed, looking at the clock every 64 turns.
  template <class F>
  static void Poll(F&& Done) {
    if (Done()) return;
    const auto until = std::chrono::steady_clock::now() + kPoll;
    for (int k = 1; !Done(); ++k) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      if (k % 64 == 0 && std::chrono::steady_clock::now() > until) return;
    }
  }
  // The encoder sleeps only under the lock with FSleeping set, and a count or stop is stored
  // before FSleeping is read (both sequentially consistent): either the sleeper sees the new
  // value, or the writer sees the sleeper and wakes it under the lock.
  void Wake() {
    if (!FSleeping.load()) return;
    { std::lock_guard<std::mutex> hold(FLock); }
    FWake.notify_one();
  }
  // More rows than Row, or Row again when the reduction stopped.
  int32_t WaitForRows(int32_t Row) {
    auto ready = [&] { return FRows.load() > Row || FStopped.load(); };
    if (Row >= FEachRowFrom - FBatch) Poll(ready);
    if (!ready()) {
      std::unique_lock<std::mutex> hold(FLock);
      FSleeping.store(true);
      FWake.wait(hold, ready);
      FSleeping.store(false);
    }
    const int32_t rows = FRows.load();
    return rows > Row ? rows : Row;
  }

  // Set by Start before the encoder reads them.
  int32_t FHeight = 0, FBatch = 1, FEachRowFrom = 0;
  // The reducing thread's own.
  int32_t FHandedOn = 0;
  std::mutex FLock;
  std::condition_variable FWake;
  const uint8_t* FRowData = nullptr;
  int32_t FWidth = 0;
  bool FStarted = false;
  std::atomic<int32_t> FRows{0};
  std::atomic<bool> FStopped{false}, FSleeping{false}, FEncoded{false};
};

// Below this many pixels a second thread costs more than it saves.
constexpr int64_t kEncodeAlongsidePixels = 64 * 1024;

}  // namespace

std::unique_ptr<TGifBitmap> ReduceAndEncode(TGifBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                            int32_t ReductionBits, const TGIFPalette& Palette,
                                            std::unique_ptr<TGIFEncodedRaster>& Raster) {
  Raster.reset();
  const int64_t pixels = int64_t(std::max(Bitmap->Width(), 0)) * std::max(Bitmap->Height(), 0);
  if (WorkThreads() < 2 || pixels < kEncodeAlongsidePixels)
    return ReduceToPalette(Bitmap, ColorReduction, DitherMode, ReductionBits, Palette);
  TRasterFollower follower;
  std::unique_ptr<TGifBitmap> result;
  std::unique_ptr<TGIFEncodedRaster> raster;
  RunOnThreads(2, [&](size_t k) {
    if (k == 1) {
      raster = follower.Encode();
      return;
    }
    try {
      result = ReduceToPalette(Bitmap, ColorReduction, DitherMode, ReductionBits, Palette, &follower);
    } catch (...) {
      follower.Stop();
      throw;
    }
    follower.Stop();
    follower.AwaitEncoder();
  });
  Raster = std::move(raster);
  return result;
}

void THtGIFFrame::Compress(TStream& Stream) {
  int b, count;
  if (FColorTable->Count() > 0) {
    b = FColorTable->BitsPerPixel();
    count = FColorTable->Count();
  } else {
    b = FImage->BitsPerPixel();
    count = 1 << b;
  }
  const std::unique_ptr<TGIFEncodedRaster> raster = std::move(FEncodedRaster);
  if (raster && raster->Bits == b && raster->Colors == count && raster->Pixels == FData.size()) {
    if (auto* sink = dynamic_cast<TGIFByteSink*>(&Stream)) sink->Adopt(raster->Bytes);
    else Stream.WriteBuffer(raster->Bytes.data(), int64_t(raster->Bytes.size()));
    return;
  }
  auto enc = std::make_unique<TLZWEncoder>(Stream, b, count);
  WriteByte(Stream, uint8_t(enc->MinCodeSize()));
  enc->Compress(FData.empty() || Width() == 0 || Height() == 0 ? nullptr : FData.data(), FData.size());
  enc.reset();
  WriteByte(Stream, 0);
}

void THtGIFFrame::SaveToStream(TStream& Stream) {
  FExtensions->SaveToStream(Stream);
  if (Empty()) return;
  // The rows are written top to bottom, so the interlace bit is cleared.
  uint8_t packed = FImageDescriptor.PackedFields & 0x10;
  if (FColorTable->Count() > 0) {
    packed |= 0x80;
    if (FColorTable->Optimized()) packed |= 0x20;
    packed |= uint8_t((FColorTable->BitsPerPixel() - 1) & 7);
  }
  WriteByte(Stream, ',');
  WriteWord(Stream, Left()), WriteWord(Stream, Top()), WriteWord(Stream, Width()), WriteWord(Stream, Height());
  WriteByte(Stream, packed);
  FColorTable->SaveToStream(Stream);
  Compress(Stream);
}

void THtGifImage::SaveToStream(TStream& Stream) {
  FHeader->SaveToStream(Stream);
  FFrames->SaveToStream(Stream);
  WriteByte(Stream, ';');
  Modified = false;
}

int64_t TGIFByteSink::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(Buffer);
  FOut.insert(FOut.end(), p, p + Count);
  return Count;
}

void TGIFByteSink::Adopt(TBytes& Bytes) {
  // What follows (the end of the file) needs a little room too.
  constexpr size_t kRoom = 64;
  if (FOut.size() < Bytes.size() && Bytes.capacity() - Bytes.size() >= FOut.size() + kRoom) {
    Bytes.insert(Bytes.begin(), FOut.begin(), FOut.end());
    FOut.swap(Bytes);
    Bytes.clear();
  } else {
    Write(Bytes.data(), int64_t(Bytes.size()));
  }
}

int64_t TGIFByteSink::Seek(int64_t Offset, rtl::TSeekOrigin Origin) {
  const int64_t end = int64_t(FOut.size());
  const int64_t to = Origin == rtl::soBeginning ? Offset : end + Offset;
  if (to != end) throw rtl::EStreamError("A byte sink is written at its end only");
  return end;
}

}  // namespace qv
