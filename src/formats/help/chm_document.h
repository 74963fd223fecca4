// A compiled HTML help file read as a small file system: the file and directory headers, the
// listing chunks of the directory giving every internal file by name, and the bytes of each file
// from the uncompressed section or from an LZX-compressed section decoded block by block.
// Internal names are keys only: nothing here turns a name into a path on disk.
#pragma once

#include <cstdint>
#include <functional>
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

// One topic of the table of contents: its title and the internal page it opens.
struct TCHMTOCItem {
  String Name;
  String Local;
};

// Makes the key a contents entry is filed under from its name, the titles of the levels above
// it (Levels[1] .. Levels[Level - 1]; Levels[Level] is the name) and its level.
using TCHMTOCCallback = std::function<String(const String& Name, const std::vector<String>& Levels, int32_t Level)>;

// Adds the segments of an internal name (separated by '/' or '\') to Segments: empty and "."
// segments go, ".." takes the last one back. False when ".." would climb above the start.
bool AddNameSegments(std::vector<String>& Segments, StringView Path);

class TCHMDocument {
 public:
  // Opens a help file; a file that is not one raises ECHMException.
  explicit TCHMDocument(const String& AFileName);
  // Reads a help file from a stream it then owns.
  explicit TCHMDocument(std::unique_ptr<TStream> AStream);
  ~TCHMDocument();
  TCHMDocument(const TCHMDocument&) = delete;
  TCHMDocument& operator=(const TCHMDocument&) = delete;

  // Reads the directory, then the help system's own files: #SYSTEM, #WINDOWS with #STRINGS and
  // the table of contents.
  void LoadDirectory();
  // The entry whose key equals the lower-cased Name; nullptr when none.
  const TCHMContentObject* FindEntry(StringView Name);
  // The bytes of an internal file; none for nullptr or an entry that cannot be read.
  TBytes ReadEntry(const TCHMContentObject* Entry);
  TBytes ReadFile(StringView Name);
  // The bytes as text in the code page a meta charset declaration of the first 1000 bytes names,
  // else in the code page of the help file's language (DecodeText).
  String ReadText(const TCHMContentObject* Entry);
  String DecodeText(const TBytes& Bytes) const;

  // The entries in directory order.
  const std::vector<TCHMContentObject>& Entries();
  const std::vector<String>& SectionNames() {
    LoadDirectory();
    return FSectionNames;
  }
  const String& FileName() const { return FFileName; }
  // The path the file was opened from, for a document read from a stream.
  void SetFileName(const String& Value) { FFileName = Value; }

  // ---- What the help system's own files say (after LoadDirectory) ----
  const String& ContentsFile() const { return FContentsFile; }
  const String& IndexFile() const { return FIndexFile; }
  const String& Title() const { return FTitle; }
  // The page #SYSTEM names as the default topic, and the default file of the #WINDOWS entries.
  const String& DefaultTopic() const { return FDefaultTopic; }
  const String& WindowsDefaultFile() const { return FWindowsDefault; }
  // The language of the help file (#SYSTEM), 0 when not stated; its ANSI code page, 1252 when
  // the language is not known.
  uint32_t LanguageId() const { return FLanguageId; }
  uint32_t CodePage() const;
  // The table of contents by key, and its items in the order of the contents file (an item filed
  // again under the same key replaces the earlier one in place).
  const std::unordered_map<String, size_t>& TableOfContents() const { return FTOCIndex; }
  const std::vector<TCHMTOCItem>& TOCItems() const { return FTOCItems; }
  // The page of the first topic of the contents file; empty when there is none.
  const String& FirstTopic() const { return FFirstTopic; }
  // The page a viewer opens first: the default topic of #SYSTEM, else the default file of
  // #WINDOWS, else the first topic of the contents, else the first .htm or .html page, each
  // only when the file holds it. Empty when none is there.
  String StartPage();
  TCHMTOCCallback OnTOC;
  // The entry a reference written in the internal file From names: from the root for a leading
  // separator, else from From's folder; "." and ".." resolved (none when it climbs above the
  // root), query and fragment dropped, a %-escaped name also tried unescaped.
  const TCHMContentObject* FindTopic(StringView Ref, StringView From = StringView());

  // The deepest nesting of contents lists that gives levels of their own.
  static constexpr int32_t MaxTOCDepth = 64;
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
  void ReadSystem();
  void ReadWindows();
  void ReadTOC();
  void ClearSystem();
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
  String FContentsFile, FIndexFile, FTitle, FDefaultTopic, FWindowsDefault, FFirstTopic;
  uint32_t FLanguageId = 0;
  std::unordered_map<String, size_t> FTOCIndex;
  std::vector<TCHMTOCItem> FTOCItems;
};

}  // namespace qv
