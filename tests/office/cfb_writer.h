// A small compound-file writer for the container tests: entries with their tree links as given,
// streams below the cutoff in the mini stream, the rest in regular sectors, and the sector
// numbers of every structure handed back so that tests can break them on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

// Lays out a compound file in memory, stream data first and the header last. MakeCfb cuts the data
// of each stream entry into regular or 64-byte mini sectors, then places the mini stream, the
// directory, the mini FAT and the FAT, so that the directory and the FAT can record sector numbers
// that are already fixed. TCfbImage returns the bytes with those numbers, and its offset methods
// turn them into byte positions. SetLE32 and SetLE16 can then overwrite a field at such a
// position.
struct TCfbEntry {
  std::u16string Name;
  uint8_t Type = 2;  // 1 storage, 2 stream, 5 root
  int32_t Left = -1, Right = -1, Child = -1;
  std::string Data;
};

struct TCfbImage {
  std::string Bytes;
  int32_t SectorSize = 512;
  std::vector<int32_t> FATSectors;
  int32_t DirStart = -2;
  // Counts in mini sectors if the data is shorter than Cutoff, in regular sectors otherwise. Empty
  // streams get no element.
  std::map<size_t, int32_t> StreamStart;  // entry index -> first (mini) sector
  // The + 1 skips the header's sector: with 512-byte sectors, sector 2 starts at byte 1536.
  size_t SectorOffset(int32_t s) const { return size_t(s + 1) * size_t(SectorSize); }
  // Relies on alloc giving the directory consecutive sectors. With 512-byte sectors four entries
  // fit in each, so entry 5 lies 128 bytes into sector DirStart + 1.
  size_t EntryOffset(size_t i) const {
    const size_t per = size_t(SectorSize) / 128;
    return SectorOffset(DirStart + int32_t(i / per)) + (i % per) * 128;
  }
  size_t FATEntryOffset(int32_t s) const {
    const size_t per = size_t(SectorSize) / 4;
    return SectorOffset(FATSectors[size_t(s) / per]) + (size_t(s) % per) * 4;
  }
};

inline void SetLE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}
inline void SetLE16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}

// Entry 0 must be the root; its Data is ignored (the mini stream is written there).
inline TCfbImage MakeCfb(std::vector<TCfbEntry> Entries, int Shift = 9, uint32_t Cutoff = 4096) {
  TCfbImage img;
  const int32_t b = 1 << Shift;
  img.SectorSize = b;
  std::vector<std::string> sectors;
  std::vector<int32_t> fat;
  // Sectors smaller than the 512-byte header: the first ones lie inside it and stay unused.
  for (int32_t k = 0; k + 1 < 512 / b; ++k) {
    sectors.push_back(std::string(size_t(b), '\0'));
    fat.push_back(-1);
  }
  // Keeps sectors and fat the same length, so that one index serves both. Each link names the
  // following sector and the last is set to -2: 1100 bytes placed at sector 0 give the links 1, 2,
  // -2. Empty data takes no sector and returns -2.
  auto alloc = [&](const std::string& data) {
    if (data.empty()) return int32_t(-2);
    const int32_t first = int32_t(sectors.size());
    for (size_t at = 0; at < data.size(); at += size_t(b)) {
      std::string s = data.substr(at, size_t(b));
      s.resize(size_t(b), '\0');
      sectors.push_back(s);
      fat.push_back(int32_t(sectors.size()));
    }
    fat.back() = -2;
    return first;
  };
  std::string mini;
  std::vector<int32_t> minifat;
  for (size_t i = 1; i < Entries.size(); ++i) {
    const TCfbEntry& e = Entries[i];
    if (e.Type != 2 || e.Data.empty()) continue;
    if (e.Data.size() < Cutoff) {
      const int32_t first = int32_t(minifat.size());
      for (size_t at = 0; at < e.Data.size(); at += 64) {
        std::string s = e.Data.substr(at, 64);
        s.resize(64, '\0');
        mini += s;
        minifat.push_back(int32_t(minifat.size() + 1));
      }
      minifat.back() = -2;
      img.StreamStart[i] = first;
    } else {
      img.StreamStart[i] = alloc(e.Data);
    }
  }
  const int32_t miniStart = alloc(mini);
  std::string dir;
  for (size_t i = 0; i < Entries.size(); ++i) {
    const TCfbEntry& e = Entries[i];
    std::string d(128, '\0');
    for (size_t k = 0; k < e.Name.size() && k < 32; ++k) SetLE16(d, 2 * k, e.Name[k]);
    // The length is in bytes and counts the terminating zero: a 10-character name gives 22, and
    // the cap is 64.
    SetLE16(d, 64, uint32_t(std::min<size_t>(e.Name.size() + 1, 32) * 2));
    d[66] = char(e.Type);
    SetLE32(d, 68, uint32_t(e.Left));
    SetLE32(d, 72, uint32_t(e.Right));
    SetLE32(d, 76, uint32_t(e.Child));
    if (i == 0) {
      SetLE32(d, 116, uint32_t(miniStart));
      SetLE32(d, 120, uint32_t(mini.size()));
    } else if (e.Type == 2) {
      SetLE32(d, 116, uint32_t(e.Data.empty() ? -2 : img.StreamStart[i]));
      SetLE32(d, 120, uint32_t(e.Data.size()));
    }
    dir += d;
  }
  img.DirStart = alloc(dir);
  std::string mf;
  for (int32_t v : minifat) {
    mf.resize(mf.size() + 4);
    SetLE32(mf, mf.size() - 4, uint32_t(v));
  }
  const int32_t miniFatStart = alloc(mf);
  const int32_t miniFatCount = int32_t((mf.size() + size_t(b) - 1) / size_t(b));
  // The allocation table covers itself.
  const size_t per = size_t(b) / 4;
  // Each added table sector needs an entry of its own. With 128 entries per sector, 127 sectors
  // fit one table sector, but 128 sectors need two.
  size_t nfat = 1;
  while ((sectors.size() + nfat) > nfat * per) ++nfat;
  for (size_t k = 0; k < nfat; ++k) {
    img.FATSectors.push_back(int32_t(sectors.size()));
    sectors.push_back(std::string(size_t(b), '\0'));
    fat.push_back(-3);
  }
  fat.resize(nfat * per, -1);
  for (size_t k = 0; k < fat.size(); ++k) SetLE32(sectors[size_t(img.FATSectors[k / per])], (k % per) * 4, uint32_t(fat[k]));

  std::string h(512, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int k = 0; k < 8; ++k) h[size_t(k)] = char(sig[k]);
  SetLE16(h, 24, 0x3E);
  SetLE16(h, 26, Shift >= 12 ? 4 : 3);
  SetLE16(h, 28, 0xFFFE);
  SetLE16(h, 30, uint32_t(Shift));
  SetLE16(h, 32, 6);
  SetLE32(h, 44, uint32_t(nfat));
  SetLE32(h, 48, uint32_t(img.DirStart));
  SetLE32(h, 56, Cutoff);
  SetLE32(h, 60, uint32_t(miniFatStart));
  SetLE32(h, 64, uint32_t(miniFatCount));
  SetLE32(h, 68, uint32_t(-2));
  // The header holds at most 109 table sector numbers and chains no further list, which limits a
  // file with 512-byte sectors to 109 * 128 = 13952 sectors.
  for (int k = 0; k < 109; ++k) SetLE32(h, 76 + 4 * size_t(k), k < int(nfat) ? uint32_t(img.FATSectors[size_t(k)]) : 0xFFFFFFFF);
  // The blank first sector makes the positions agree with SectorOffset. The header then overwrites
  // the first 512 bytes, including any small sectors reserved there.
  img.Bytes.assign(size_t(b), '\0');
  for (const std::string& s : sectors) img.Bytes += s;
  if (img.Bytes.size() < 512) img.Bytes.resize(512, '\0');
  img.Bytes.replace(0, 512, h);
  return img;
}

}  // namespace qvtest
