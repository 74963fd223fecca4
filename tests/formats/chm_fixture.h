// Writers for the tests of compiled help files: an LZX bit-stream writer (verbatim, aligned and
// uncompressed blocks from explicit tokens, with trees given as code lengths) and a builder of
// whole help files (header, directory chunks, an uncompressed and an LZX section with its reset
// table), so each test states the stream or file it reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace chmfix {

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bits most significant first into 16-bit little-endian words.
class TBitWriter {
 public:
  void Put(uint32_t Value, int32_t N) {
    for (int32_t i = N - 1; i >= 0; --i) {
      FWord = uint16_t(FWord << 1 | ((Value >> i) & 1));
      if (++FBits == 16) FlushWord();
    }
  }
  // Pads the current word with zero bits.
  void Align() {
    if (FBits) Put(0, 16 - FBits);
  }
  // Raw bytes (uncompressed block contents) after aligning.
  void Raw(const Bytes& b) { Out.insert(Out.end(), b.begin(), b.end()); }
  void Raw32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Out.push_back(uint8_t(v >> (8 * i)));
  }
  int32_t PendingBits() const { return FBits; }
  Bytes Out;

 private:
  void FlushWord() {
    Out.push_back(uint8_t(FWord));
    Out.push_back(uint8_t(FWord >> 8));
    FWord = 0;
    FBits = 0;
  }
  uint16_t FWord = 0;
  int32_t FBits = 0;
};

// Lengths of a complete prefix code over N symbols (N >= 2): short codes first.
inline std::vector<uint8_t> CompleteLengths(int32_t N) {
  int32_t k = 1;
  while ((1 << k) < N) ++k;
  const int32_t shorter = (1 << k) - N;
  std::vector<uint8_t> l(static_cast<size_t>(N), static_cast<uint8_t>(k));
  for (int32_t i = 0; i < shorter; ++i) l[size_t(i)] = uint8_t(k - 1);
  return l;
}

// Canonical codes of a set of lengths (shorter first, equal lengths in symbol order).
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& Lengths) {
  uint32_t count[17] = {}, next[17] = {};
  for (uint8_t l : Lengths) ++count[l];
  count[0] = 0;
  uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    next[len] = code;
    code = (code + count[len]) << 1;
  }
  std::vector<uint32_t> codes(Lengths.size(), 0);
  for (size_t s = 0; s < Lengths.size(); ++s)
    if (Lengths[s]) codes[s] = next[Lengths[s]]++;
  return codes;
}

struct TToken {
  int32_t Literal = -1;  // a byte, or -1 for a match
  int32_t Length = 0;
  uint32_t Offset = 0;  // distance back, for slots from 3 on
  int32_t Repeat = -1;  // 0, 1, 2: the repeated-offset slot instead of Offset
};
inline TToken Lit(uint8_t b) { return TToken{b, 0, 0, -1}; }
inline TToken Match(int32_t len, uint32_t off) { return TToken{-1, len, off, -1}; }
inline TToken Rep(int32_t len, int32_t r) { return TToken{-1, len, 0, r}; }

class TLZXWriter {
 public:
  explicit TLZXWriter(int32_t WindowBits) {
    FSlots = WindowBits == 20 ? 42 : WindowBits == 21 ? 50 : WindowBits * 2;
    MainElements = 256 + 8 * FSlots;
    for (int s = 0; s < 51; ++s) FExtra[s] = s < 2 ? 0 : s < 38 ? s / 2 - 1 : 17;
    FBase[0] = 0;
    for (int s = 1; s < 51; ++s) FBase[s] = FBase[s - 1] + (1u << FExtra[s - 1]);
    Reset();
  }
  void Reset() {
    FMainOld.assign(801, 0);
    FLenOld.assign(801, 0);
  }
  // The stream header of the first frame after a reset.
  void Header(bool E8, uint32_t FileSize = 0) {
    W.Put(E8 ? 1 : 0, 1);
    if (E8) {
      W.Put(FileSize >> 16, 16);
      W.Put(FileSize & 0xFFFF, 16);
    }
  }
  void BlockHeader(int32_t Type, uint32_t Length) {
    W.Put(uint32_t(Type), 3);
    W.Put(Length >> 8, 16);
    W.Put(Length & 0xFF, 8);
  }
  // Pre-tree of 20 lengths (a complete code), then each position as a difference symbol.
  void Lengths(std::vector<uint8_t>& Old, const std::vector<uint8_t>& New, int32_t First, int32_t Last) {
    const auto pre = CompleteLengths(20);
    const auto codes = CanonicalCodes(pre);
    for (int i = 0; i < 20; ++i) W.Put(pre[size_t(i)], 4);
    for (int32_t x = First; x < Last; ++x) {
      const int32_t z = ((Old[size_t(x)] - New[size_t(x)]) % 17 + 17) % 17;
      W.Put(codes[size_t(z)], pre[size_t(z)]);
      Old[size_t(x)] = New[size_t(x)];
    }
  }
  // A verbatim (Aligned false) or aligned block header with its trees; lengths default to
  // complete codes over every symbol.
  void TreeBlock(bool Aligned, uint32_t Length, std::vector<uint8_t> Main = {}, std::vector<uint8_t> Len = {}) {
    if (Main.empty()) Main = CompleteLengths(MainElements);
    if (Len.empty()) Len = CompleteLengths(249);
    Main.resize(801, 0);
    Len.resize(801, 0);
    BlockHeader(Aligned ? 2 : 1, Length);
    if (Aligned)
      for (int i = 0; i < 8; ++i) W.Put(3, 3);
    Lengths(FMainOld, Main, 0, 256);
    Lengths(FMainOld, Main, 256, MainElements);
    Lengths(FLenOld, Len, 0, 249);
    UseTrees(Main, Len, Aligned);
  }
  // The trees the following tokens are coded with.
  void UseTrees(std::vector<uint8_t> Main, std::vector<uint8_t> Len, bool Aligned = false) {
    FAligned = Aligned;
    Main.resize(size_t(MainElements));
    Len.resize(250);
    FMainLen = Main;
    FMainCodes = CanonicalCodes(Main);
    FLenLen = Len;
    FLenCodes = CanonicalCodes(Len);
  }
  void Token(const TToken& t) {
    if (t.Literal >= 0) {
      Sym(FMainCodes, FMainLen, t.Literal);
      return;
    }
    int32_t slot;
    uint32_t extra = 0;
    if (t.Repeat >= 0) {
      slot = t.Repeat;
    } else {
      const uint32_t f = t.Offset + 2;
      slot = 3;
      while (slot + 1 < FSlots && FBase[slot + 1] <= f) ++slot;
      extra = f - FBase[slot];
    }
    const int32_t l = t.Length - 2;
    Sym(FMainCodes, FMainLen, 256 + slot * 8 + (l < 7 ? l : 7));
    if (l >= 7) Sym(FLenCodes, FLenLen, l - 7);
    if (slot < 3) return;
    const int32_t e = FExtra[slot];
    if (!FAligned) {
      if (e) W.Put(extra, e);
    } else if (e > 3) {
      W.Put(extra >> 3, e - 3);
      W.Put(extra & 7, 3);  // aligned tree of eight 3-bit codes
    } else if (e == 3) {
      W.Put(extra & 7, 3);
    } else if (e > 0) {
      W.Put(extra, e);
    }
  }
  void Tokens(const std::vector<TToken>& ts) {
    for (const auto& t : ts) Token(t);
  }
  // An uncompressed block: header, alignment (16 padding bits when already aligned), R0-R2,
  // the bytes and a pad byte for an odd length.
  void Uncompressed(const Bytes& Data, uint32_t R0 = 1, uint32_t R1 = 1, uint32_t R2 = 1, bool Pad = true) {
    BlockHeader(3, uint32_t(Data.size()));
    if (W.PendingBits() == 0)
      W.Put(0, 16);
    else
      W.Align();
    W.Raw32(R0);
    W.Raw32(R1);
    W.Raw32(R2);
    W.Raw(Data);
    if (Pad && (Data.size() & 1)) W.Out.push_back(0);
  }
  // Ends a frame: pads to a word; answers the frame's bytes and starts the next.
  Bytes EndFrame() {
    W.Align();
    Bytes r = std::move(W.Out);
    W.Out.clear();
    return r;
  }

  TBitWriter W;
  int32_t MainElements = 0;

 private:
  void Sym(const std::vector<uint32_t>& Codes, const std::vector<uint8_t>& Lens, int32_t s) {
    W.Put(Codes[size_t(s)], Lens[size_t(s)]);
  }
  int32_t FSlots = 0;
  int32_t FExtra[51] = {};
  uint32_t FBase[51] = {};
  bool FAligned = false;
  std::vector<uint8_t> FMainOld, FLenOld, FMainLen, FLenLen;
  std::vector<uint32_t> FMainCodes, FLenCodes;
};

// Compresses Data as a help file's LZX section: frames of FrameSize bytes, one verbatim (or
// aligned) block per reset interval, a greedy matcher that reaches back into earlier frames of
// the same interval. Answers the compressed bytes and each frame's offset in them.
struct TCompressed {
  Bytes Data;
  std::vector<uint64_t> FrameOffsets;
};
inline TCompressed CompressSection(const Bytes& Data, int32_t WindowBits, uint32_t FrameSize, uint32_t ResetFrames,
                                   bool Aligned = false) {
  TCompressed r;
  TLZXWriter w(WindowBits);
  const uint32_t window = 1u << WindowBits;
  const size_t n = Data.size();
  const size_t frames = (n + FrameSize - 1) / FrameSize;
  std::unordered_map<uint32_t, size_t> last;
  size_t intervalStart = 0;
  for (size_t f = 0; f < frames; ++f) {
    const size_t start = f * FrameSize;
    const size_t end = std::min(n, start + FrameSize);
    if (f % ResetFrames == 0) {
      w.Reset();
      last.clear();
      intervalStart = start;
      w.Header(false);
      const size_t ilen = std::min(n, start + size_t(ResetFrames) * FrameSize) - start;
      w.TreeBlock(Aligned, uint32_t(ilen));
    }
    r.FrameOffsets.push_back(r.Data.size());
    size_t i = start;
    while (i < end) {
      size_t bestLen = 0, bestOff = 0;
      if (i + 4 <= end) {
        uint32_t key;
        std::memcpy(&key, &Data[i], 4);
        auto it = last.find(key);
        if (it != last.end() && it->second >= intervalStart && i - it->second < window - 3) {
          size_t p = it->second, len = 0;
          while (i + len < end && len < 257 && Data[p + len] == Data[i + len]) ++len;
          if (len >= 3) {
            bestLen = len;
            bestOff = i - p;
          }
        }
        last[key] = i;
      }
      if (bestLen) {
        w.Token(Match(int32_t(bestLen), uint32_t(bestOff)));
        for (size_t k = 1; k < bestLen && i + k + 4 <= end; ++k) {
          uint32_t key;
          std::memcpy(&key, &Data[i + k], 4);
          last[key] = i + k;
        }
        i += bestLen;
      } else {
        w.Token(Lit(Data[i]));
        ++i;
      }
    }
    const Bytes fb = w.EndFrame();
    r.Data.insert(r.Data.end(), fb.begin(), fb.end());
  }
  return r;
}

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void Put64(Bytes& b, size_t at, uint64_t v) {
  if (b.size() < at + 8) b.resize(at + 8);
  for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void PutEncInt(Bytes& b, uint64_t v) {
  uint8_t tmp[10];
  int n = 0;
  do {
    tmp[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v);
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(tmp[i] | (i ? 0x80 : 0)));
}

struct TDirEntry {
  std::string Name;
  uint64_t Section = 0, Offset = 0, Length = 0;
};

// Writes a help file from directory entries and the bytes of section 0: a version 3 file
// header, the directory header, listing chunks of ChunkSize bytes, then section 0.
inline Bytes WriteChm(const std::vector<TDirEntry>& Entries, const Bytes& Section0, uint32_t ChunkSize = 4096) {
  std::vector<Bytes> chunks;
  Bytes cur;
  auto close = [&] {
    Bytes c(ChunkSize, 0);
    std::memcpy(c.data(), "PMGL", 4);
    Put32(c, 4, uint32_t(ChunkSize - 20 - cur.size()));
    Put32(c, 12, 0xFFFFFFFF);
    Put32(c, 16, 0xFFFFFFFF);
    std::memcpy(c.data() + 20, cur.data(), cur.size());
    chunks.push_back(std::move(c));
    cur.clear();
  };
  for (const auto& e : Entries) {
    Bytes one;
    PutEncInt(one, e.Name.size());
    one.insert(one.end(), e.Name.begin(), e.Name.end());
    PutEncInt(one, e.Section);
    PutEncInt(one, e.Offset);
    PutEncInt(one, e.Length);
    if (20 + cur.size() + one.size() > ChunkSize) close();
    cur.insert(cur.end(), one.begin(), one.end());
  }
  close();
  const uint32_t itsfLen = 0x60, sect0Len = 0x18, itspLen = 0x54;
  const uint64_t dirOffset = itsfLen + sect0Len;
  const uint64_t chunksAt = dirOffset + itspLen;
  const uint64_t contentAt = chunksAt + uint64_t(chunks.size()) * ChunkSize;
  Bytes f(itsfLen, 0);
  std::memcpy(f.data(), "ITSF", 4);
  Put32(f, 4, 3);
  Put32(f, 8, itsfLen);
  Put32(f, 12, 1);
  Put64(f, 0x38, itsfLen);
  Put64(f, 0x40, sect0Len);
  Put64(f, 0x48, dirOffset);
  Put64(f, 0x50, itspLen + uint64_t(chunks.size()) * ChunkSize);
  Put64(f, 0x58, contentAt);
  Bytes s0(sect0Len, 0);
  Put32(s0, 0, 0x01FE);
  const uint64_t total = contentAt + Section0.size();
  Put64(s0, 8, total);
  f.insert(f.end(), s0.begin(), s0.end());
  Bytes sp(itspLen, 0);
  std::memcpy(sp.data(), "ITSP", 4);
  Put32(sp, 4, 1);
  Put32(sp, 8, itspLen);
  Put32(sp, 12, 10);
  Put32(sp, 16, ChunkSize);
  Put32(sp, 20, 2);
  Put32(sp, 24, 1);
  Put32(sp, 28, 0xFFFFFFFF);
  Put32(sp, 32, 0);
  Put32(sp, 36, uint32_t(chunks.size() - 1));
  Put32(sp, 40, 0xFFFFFFFF);
  Put32(sp, 44, uint32_t(chunks.size()));
  f.insert(f.end(), sp.begin(), sp.end());
  for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
  f.insert(f.end(), Section0.begin(), Section0.end());
  return f;
}

// A help file of plain files in section 0 and compressed files in an LZX section.
struct TChmBuilder {
  std::vector<std::pair<std::string, Bytes>> Plain, Compressed;
  int32_t WindowBits = 16;
  uint32_t FrameSize = 0x8000;
  uint32_t ResetFrames = 2;
  bool Aligned = false;
  uint32_t ControlVersion = 2;
  // Overrides of what ControlData says (in its own units); 0 keeps the true values.
  uint32_t ControlWindow = 0, ControlReset = 0;

  std::vector<TDirEntry> Entries;  // as written, for tests that alter them
  Bytes Section0;
  TCompressed Packed;
  Bytes Uncompressed;  // the LZX section's content before compression

  void AddSection0(const std::string& Name, const Bytes& Data) {
    Entries.push_back(TDirEntry{Name, 0, Section0.size(), Data.size()});
    Section0.insert(Section0.end(), Data.begin(), Data.end());
  }

  Bytes Build() {
    Entries.clear();
    Section0.clear();
    Uncompressed.clear();
    std::vector<TDirEntry> comp;
    for (const auto& [name, data] : Compressed) {
      comp.push_back(TDirEntry{name, 1, Uncompressed.size(), data.size()});
      Uncompressed.insert(Uncompressed.end(), data.begin(), data.end());
    }
    for (const auto& [name, data] : Plain) AddSection0(name, data);
    // The name list: its length in words, the count, then each name with its NUL.
    Bytes nl;
    std::vector<std::u16string> names = {u"Uncompressed", u"MSCompressed"};
    Put16(nl, 0, 0);
    Put16(nl, 2, uint32_t(names.size()));
    for (const auto& n : names) {
      size_t at = nl.size();
      Put16(nl, at, uint32_t(n.size()));
      for (char16_t c : n) Put16(nl, nl.size(), c);
      Put16(nl, nl.size(), 0);
    }
    Put16(nl, 0, uint32_t(nl.size() / 2));
    AddSection0("::DataSpace/NameList", nl);
    if (!Compressed.empty()) {
      Packed = CompressSection(Uncompressed, WindowBits, FrameSize, ResetFrames, Aligned);
      const std::string base = "::DataSpace/Storage/MSCompressed/";
      AddSection0(base + "Content", Packed.Data);
      Bytes cd(28, 0);
      Put32(cd, 0, 6);
      std::memcpy(cd.data() + 4, "LZXC", 4);
      Put32(cd, 8, ControlVersion);
      const uint32_t unit = ControlVersion == 2 ? 0x8000 : 1;
      Put32(cd, 12, ControlReset ? ControlReset : ResetFrames * FrameSize / unit);
      Put32(cd, 16, ControlWindow ? ControlWindow : (1u << WindowBits) / unit);
      Put32(cd, 20, ControlVersion == 2 ? 2 : 0x10000);
      AddSection0(base + "ControlData", cd);
      Bytes rt(40, 0);
      Put32(rt, 0, 2);
      Put32(rt, 4, uint32_t(Packed.FrameOffsets.size()));
      Put32(rt, 8, 8);
      Put32(rt, 12, 40);
      Put64(rt, 16, Uncompressed.size());
      Put64(rt, 24, Packed.Data.size());
      Put64(rt, 32, FrameSize);
      for (uint64_t o : Packed.FrameOffsets) Put64(rt, rt.size(), o);
      AddSection0(base + "Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable", rt);
    }
    Entries.push_back(TDirEntry{"/", 0, 0, 0});
    for (auto& e : comp) Entries.push_back(e);
    return WriteChm(Entries, Section0);
  }
};

}  // namespace chmfix
