// A compiled HTML help file read as a small file system: the file and directory headers, the
// listing chunks of the directory giving every internal file by name, and the bytes of each file
// from the uncompressed section or from an LZX-compressed section decoded block by block.
// Internal names are keys only: nothing here turns a name into a path on disk.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "formats/help/lzx_decoder.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

RTL_DECLARE_EXCEPTION(ECHMException, rtl::Exception)

// The file header ("ITSF"): where the directory and the uncompressed section lie.
struct TCHMHeader {
  uint32_t Version = 0;
  uint32_t HeaderLength = 0;
  uint64_t DirectoryOffset = 0;  // of the directory header
  uint64_t DirectoryLength = 0;
  uint64_t ContentOffset = 0;
};

// The directory header ("ITSP"): the size and number of the listing chunks behind it.
struct TCHMDirectoryHeader {
  uint32_t HeaderLength = 0;
  uint32_t ChunkSize = 0;
  uint32_t ChunkCount = 0;
};

// The header of one listing chunk; FreeSpace is the unused room at the chunk's end.
struct TCHMListingChunkHeader {
  char Signature[4] = {};
  uint32_t FreeSpace = 0;
};

enum TDirChunkType : uint8_t { ctPMGL, ctPMGI, ctAOLL, ctAOLI, ctUnknown };

struct TCHMContentObject {
  String Key;   // the name in lower case, without a leading "/"
  String Name;  // the name as stored, without a leading "/"
  uint32_t Section = 0;
  uint32_t Offset = 0;  // within the section
  uint32_t Length = 0;
};

class TCHMDocument {
 public:
  // Opens a help file; a file that is not one raises ECHMException.
  explicit TCHMDocument(const String& AFileName);
  // Reads a help file from a stream it then owns.
  explicit TCHMDocument(std::unique_ptr<TStream> AStream);
  ~TCHMDocument();
  TCHMDocument(const TCHMDocument&) = delete;
  TCHMDocument& operator=(const TCHMDocument&) = delete;

  void LoadDirectory();
  // The entry whose key equals the lower-cased Name; nullptr when none.
  const TCHMContentObject* FindEntry(StringView Name);
  // The bytes of an internal file; none for nullptr or an entry that cannot be read.
  TBytes ReadEntry(const TCHMContentObject* Entry);
  TBytes ReadFile(StringView Name);
  // The bytes as text in the code page a meta charset declaration of the first 1000 bytes names.
  String ReadText(const TCHMContentObject* Entry);

  // The entries in directory order.
  const std::vector<TCHMContentObject>& Entries();
  const std::vector<String>& SectionNames() {
    LoadDirectory();
    return FSectionNames;
  }
  const String& FileName() const { return FFileName; }
  const TCHMHeader& Header() const { return FHeader; }
  const TCHMDirectoryHeader& DirectoryHeader() const { return FDirectoryHeader; }
  int64_t FileSize() const { return FFileSize; }

  static TDirChunkType ChunkType(const uint8_t* Signature);

  // The most bytes one compressed internal file gives: the bound on what a few bytes of a
  // hostile file can make the decompressor produce.
  static inline uint64_t MaxEntryBytes = uint64_t(256) << 20;

 private:
  struct TLZXSection;

  void Open();
  void ReadDirectory();
  void ReadChunk(const uint8_t* Chunk, uint32_t Size);
  void ReadNameList();
  // Count bytes at Offset of the file, fewer where the file ends.
  TBytes ReadAt(uint64_t Offset, uint64_t Count);
  TBytes ReadSection0(const TCHMContentObject& Entry);
  // The bytes of a storage's own file (ControlData, the reset table), which lie in section 0.
  TBytes ReadEntryFromSection0(const String& Name);
  TLZXSection* CompressedSection(uint32_t Section, const String& Path);
  bool ReadSectionParameters(TLZXSection& S, const String& Path);
  TBytes ReadCompressed(TLZXSection& S, const TCHMContentObject& Entry);
  const std::vector<uint8_t>* DecodeBlock(TLZXSection& S, uint64_t Block);

  std::unique_ptr<TStream> FStream;
  String FFileName;
  int64_t FFileSize = 0;
  TCHMHeader FHeader;
  TCHMDirectoryHeader FDirectoryHeader;
  uint64_t FDirectoryOffset = 0;  // of the first listing chunk
  uint32_t FChunkSize = 0;
  uint32_t FChunkCount = 0;
  uint64_t FContentOffset = 0;
  bool FLoaded = false;
  std::vector<TCHMContentObject> FEntries;
  std::unordered_map<String, size_t> FIndex;
  std::vector<String> FSectionNames;
  std::unordered_map<uint32_t, std::unique_ptr<TLZXSection>> FSections;
  TLZXSection* FActiveSection = nullptr;  // the section that holds a decoder
};

}  // namespace qv
