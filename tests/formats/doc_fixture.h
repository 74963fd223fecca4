// A small writer of binary Word files for the DOC reader's tests: a FIB, text pieces, a piece
// table, paragraph and character property pages, a style sheet and a section table, put into
// the WordDocument and 1Table (or 0Table) streams of a compound file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "office/cfb_writer.h"

namespace qvtest {

inline void PutLE16(std::string& S, uint32_t V) {
  S.push_back(char(V & 0xFF));
  S.push_back(char((V >> 8) & 0xFF));
}
inline void PutLE32(std::string& S, uint32_t V) {
  PutLE16(S, V & 0xFFFF);
  PutLE16(S, V >> 16);
}

inline uint32_t TWordLE32(const std::string& S, size_t At) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(S[At + size_t(i)]);
  return v;
}

// One grpprl built from sprms.
struct TSprms {
  std::string Bytes;
  TSprms& Op(uint16_t Code, std::initializer_list<uint8_t> Operand) {
    PutLE16(Bytes, Code);
    for (uint8_t b : Operand) Bytes.push_back(char(b));
    return *this;
  }
};

struct TDocRun {
  uint32_t FcFirst, FcEnd;  // FcEnd after the last byte
  std::string Props;        // PAPX: istd and grpprl; CHPX: grpprl
};

class TDocBuilder {
 public:
  static constexpr uint32_t kText = 1024;  // where the first piece goes
  std::string Word = std::string(kText, '\0');
  std::string Table = std::string(8, '\0');  // no structure at position 0, which means none
  std::string Data;  // a "Data" stream when not empty
  bool Table0 = false;
  uint16_t Lid = 1033;
  uint16_t Flags = 0;
  uint16_t Ident = 0xA5EC;

  struct TPiece {
    uint32_t Fc;  // as stored in the descriptor (doubled and flagged for 8-bit pieces)
    uint32_t Cp;
    uint32_t Count;
  };
  std::vector<TPiece> Pieces;
  uint32_t Cp = 0;
  std::vector<std::string> Prcs;
  std::vector<TDocRun> Paras, Chars;
  std::string StyleSheet;
  std::string Sections;  // a PlcfSed when not empty
  uint32_t Pairs[186] = {};

  // Appends 8-bit text at the end of the WordDocument stream as one compressed piece; answers the
  // file position of its first byte.
  uint32_t AddAnsi(const std::string& Bytes) {
    const uint32_t fc = uint32_t(Word.size());
    Word += Bytes;
    Pieces.push_back({(fc * 2) | 0x40000000u, Cp, uint32_t(Bytes.size())});
    Cp += uint32_t(Bytes.size());
    return fc;
  }
  uint32_t AddUnicode(const std::u16string& S) {
    const uint32_t fc = uint32_t(Word.size());
    for (char16_t c : S) PutLE16(Word, c);
    Pieces.push_back({fc, Cp, uint32_t(S.size())});
    Cp += uint32_t(S.size());
    return fc;
  }
  void SetPair(int32_t Offset, uint32_t Fc, uint32_t Lcb) {
    Pairs[Offset / 4] = Fc;
    Pairs[Offset / 4 + 1] = Lcb;
  }

  std::string Clx() const {
    std::string c;
    for (const std::string& g : Prcs) {
      c.push_back(1);
      PutLE16(c, uint32_t(g.size()));
      c += g;
    }
    c.push_back(2);
    PutLE32(c, uint32_t(4 + 12 * Pieces.size()));
    for (const TPiece& p : Pieces) PutLE32(c, p.Cp);
    PutLE32(c, Cp);
    for (const TPiece& p : Pieces) {
      PutLE16(c, 0);
      PutLE32(c, p.Fc);
      PutLE16(c, 0);
    }
    return c;
  }

  // One FKP page per call; the runs' property bytes from the page's end backwards.
  std::string Fkp(const std::vector<TDocRun>& Runs, bool Papx) const {
    std::string page(512, '\0');
    const size_t n = Runs.size();
    for (size_t r = 0; r < n; ++r) SetLE32(page, 4 * r, Runs[r].FcFirst);
    SetLE32(page, 4 * n, Runs.empty() ? 0 : Runs.back().FcEnd);
    size_t top = 511;
    const size_t entry = Papx ? 13 : 1;
    for (size_t r = 0; r < n; ++r) {
      const std::string& p = Runs[r].Props;
      if (p.empty()) continue;
      // Runs with the same bytes share one copy, as Word stores them.
      bool shared = false;
      for (size_t k = 0; k < r && !shared; ++k)
        if (Runs[k].Props == p) {
          page[4 * (n + 1) + entry * r] = page[4 * (n + 1) + entry * k];
          shared = true;
        }
      if (shared) continue;
      std::string stored;
      if (Papx) {
        if (p.size() % 2) {
          stored.push_back(char((p.size() + 1) / 2));
        } else {
          stored.push_back(0);
          stored.push_back(char(p.size() / 2));
        }
      } else {
        stored.push_back(char(p.size()));
      }
      stored += p;
      top -= stored.size();
      top &= ~size_t(1);
      page.replace(top, stored.size(), stored);
      page[4 * (n + 1) + entry * r] = char(top / 2);
    }
    page[511] = char(n);
    return page;
  }

  // Puts the runs of Runs in one FKP page at the next 512-byte boundary of the WordDocument
  // stream, and its bin table into the table stream; answers the table's pair.
  std::pair<uint32_t, uint32_t> Bins(const std::vector<TDocRun>& Runs, bool Papx) {
    Word.resize((Word.size() + 511) / 512 * 512, '\0');
    const uint32_t pn = uint32_t(Word.size() / 512);
    Word += Fkp(Runs, Papx);
    const uint32_t fc = uint32_t(Table.size());
    PutLE32(Table, Runs.front().FcFirst);
    PutLE32(Table, Runs.back().FcEnd);
    PutLE32(Table, pn);
    return {fc, 12};
  }

  // Writes the structures into the streams and answers the compound file; tests may then change
  // Word or Table and call Compound again.
  std::string Build() {
    // Text and property pages first, then the table stream's structures, then the FIB.
    if (!Paras.empty()) {
      auto p = Bins(Paras, true);
      SetPair(104, p.first, p.second);
    }
    if (!Chars.empty()) {
      auto p = Bins(Chars, false);
      SetPair(96, p.first, p.second);
    }
    if (!StyleSheet.empty()) {
      SetPair(8, uint32_t(Table.size()), uint32_t(StyleSheet.size()));
      Table += StyleSheet;
    }
    if (!Sections.empty()) {
      SetPair(48, uint32_t(Table.size()), uint32_t(Sections.size()));
      Table += Sections;
    }
    const std::string clx = Clx();
    SetPair(264, uint32_t(Table.size()), uint32_t(clx.size()));
    Table += clx;
    std::string fib;
    PutLE16(fib, Ident);
    PutLE16(fib, 0xC1);
    PutLE16(fib, 0);
    PutLE16(fib, Lid);
    PutLE16(fib, 0);
    PutLE16(fib, Flags | (Table0 ? 0 : 0x0200));
    fib.resize(32, '\0');
    PutLE16(fib, 14);
    fib.resize(fib.size() + 28, '\0');
    PutLE16(fib, 22);
    for (int i = 0; i < 22; ++i) PutLE32(fib, i == 3 ? Cp : 0);
    PutLE16(fib, 93);
    for (uint32_t v : Pairs) PutLE32(fib, v);
    PutLE16(fib, 0);
    Word.replace(0, fib.size(), fib);
    return Compound();
  }

  std::string Compound() const {
    std::vector<TCfbEntry> e = {{u"Root Entry", 5, -1, -1, 1, ""}, {u"WordDocument", 2, -1, 2, -1, Word},
                                {Table0 ? u"0Table" : u"1Table", 2, -1, Data.empty() ? -1 : 3, -1, Table}};
    if (!Data.empty()) e.push_back({u"Data", 2, -1, -1, -1, Data});
    return MakeCfb(e).Bytes;
  }
};

// A style sheet: an 18-byte STSHI (cbSTDBaseInFile 10) and the given STDs (empty for a slot).
inline std::string StyleSheetOf(const std::vector<std::string>& Stds) {
  std::string s;
  PutLE16(s, 18);
  std::string stshi(18, '\0');
  SetLE16(stshi, 0, uint32_t(Stds.size()));
  SetLE16(stshi, 2, 10);
  s += stshi;
  for (const std::string& d : Stds) {
    PutLE16(s, uint32_t(d.size()));
    s += d;
    if (d.size() % 2) s.push_back(0);
  }
  return s;
}

// A Word 97 STD: kind (1 paragraph, 2 character), base style, name and UPXs (each with its own
// bytes; a paragraph style's first UPX starts with the style index).
inline std::string StdOf(int Kind, uint32_t Base, const std::u16string& Name, const std::vector<std::string>& Upxs) {
  std::string d;
  PutLE16(d, 0);
  PutLE16(d, uint32_t(Kind) | (Base << 4));
  PutLE16(d, uint32_t(Upxs.size()));
  PutLE16(d, 0);
  PutLE16(d, 0);
  PutLE16(d, uint32_t(Name.size()));
  for (char16_t c : Name) PutLE16(d, c);
  PutLE16(d, 0);
  for (const std::string& u : Upxs) {
    PutLE16(d, uint32_t(u.size()));
    d += u;
    if (u.size() % 2) d.push_back(0);
  }
  return d;
}

}  // namespace qvtest
