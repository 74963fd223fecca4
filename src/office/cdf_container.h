// The compound file of the binary Office formats, Outlook messages and encrypted packages: a
// small file system of sectors, allocation tables and a directory of named streams inside one
// file. TCDFContainer reads the structures once and hands out a stream's bytes by name or index.
//
// Every structure is bounded by the file: a chain ends at a negative value, at a sector it has
// already visited, at a value outside its table or past the file's last sector, so each sector is
// read at most once per chain and no count read from the file sizes a buffer beyond the data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// One raw 128-byte directory entry. The first four bytes of its class id hold, once the directory
// is loaded, the index of the entry's parent (-1 for entries the tree walk did not reach).
struct TCDFDirEntry {
  uint8_t Raw[128];

  // The name: the code units before the first 0, at most 32.
  String Name() const;
  uint8_t ObjectType() const { return Raw[66]; }  // 1 storage, 2 stream, 5 root
  int32_t LeftSibling() const { return I32(68); }
  int32_t RightSibling() const { return I32(72); }
  int32_t Child() const { return I32(76); }
  int32_t Parent() const { return I32(80); }
  void SetParent(int32_t Value);
  int32_t StartSector() const { return I32(116); }
  // The low 32 bits of the stream size, as a signed number.
  int32_t StreamSize() const { return I32(120); }

 private:
  int32_t I32(int At) const {
    return int32_t(uint32_t(Raw[At]) | uint32_t(Raw[At + 1]) << 8 | uint32_t(Raw[At + 2]) << 16 |
                   uint32_t(Raw[At + 3]) << 24);
  }
};

class TCDFContainer {
 public:
  // Reads the header and every structure from the stream's position (0 for the callers). The
  // stream is not owned and must stay alive and unchanged while the container is used. Raises
  // EHtOfficeException "Office container file is corrupted" for a header that is no compound
  // file's, "CDF header is corrupted" for a sector number beyond any file.
  explicit TCDFContainer(rtl::TStream& AStream);
  TCDFContainer(const TCDFContainer&) = delete;
  TCDFContainer& operator=(const TCDFContainer&) = delete;
  ~TCDFContainer();

  // The first entry, in directory order, named Name exactly whose parent is below 1 (a child of
  // the root, the root itself, or an entry the walk did not reach); -1 when none.
  int32_t IndexbyName(const String& Name) const;
  // The first entry named Name whose parent is Parent; -1 when none.
  int32_t IndexbyNameInParent(const String& Name, int32_t Parent) const;
  // A new stream with the entry's contents: at least one unit (sector or mini sector) long when
  // the entry has data, never longer than its chain delivers. Raises EHtOfficeException for an
  // index outside the directory.
  std::unique_ptr<rtl::TBytesStream> StreambyIndex(int32_t Index);
  // Raises EHtOfficeException "DirEntry NAME not found" when no top-level entry has the name.
  std::unique_ptr<rtl::TBytesStream> StreambyName(const String& Name);

  // A stream the directory tree reaches: its storages' names and its own, joined by "/".
  struct TStreamPath {
    String Path;
    int32_t Index;
  };
  // Every stream below the root in tree order (left sibling, entry, right sibling; a storage's
  // streams after the storage itself), each entry once, at most 4097 entries visited.
  std::vector<TStreamPath> StreamPaths() const;

  int32_t SectorSize() const { return FSectorSize; }
  int32_t MiniSectorSize() const { return FMiniSectorSize; }
  uint32_t MiniStreamCutoff() const { return FMiniCutoff; }

  // The directory, up to the first free entry.
  std::vector<TCDFDirEntry> FEntries;

 private:
  int32_t HeaderI32(int At) const;
  void ReadHeader();
  // Reads sector S into Buffer (SectorSize bytes; what lies past the file's end reads as 0).
  void ReadSector(int32_t S, uint8_t* Buffer);
  void CheckSectorNumber(int32_t S) const;
  // The sectors of the regular chain from Start, bounded as the class comment says.
  std::vector<int32_t> Chain(int32_t Start);
  std::vector<int32_t> MiniChain(int32_t Start) const;
  // Reads the chain's sectors into Out (Len bytes at most), runs of adjacent sectors at once.
  void ReadSectors(const std::vector<int32_t>& Sectors, uint8_t* Out, int64_t Len);
  void LoadFAT();
  void LoadMiniFAT();
  void LoadDirectory();
  void SetParents();
  void LoadMiniStream();

  rtl::TStream& FStream;
  int64_t FBase = 0;      // the stream position of the header
  int64_t FFileSize = 0;  // bytes from FBase to the end
  uint8_t FHeader[512];
  int32_t FSectorSize = 512;
  int32_t FMiniSectorSize = 64;
  uint32_t FMiniCutoff = 4096;
  int32_t FSectorCount = 0;  // sectors the file holds after the header slot
  std::vector<int32_t> FDIFAT;
  std::vector<int32_t> FFAT;
  std::vector<int32_t> FMiniFAT;
  std::unique_ptr<rtl::TBytesStream> FMiniStream;
  std::vector<uint8_t> FVisited;  // per sector, reused by each chain walk
};

}  // namespace qv
