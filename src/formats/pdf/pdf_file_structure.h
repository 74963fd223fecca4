// Finding the objects of a PDF file: the header, the cross-reference sections (classic tables
// and cross-reference streams, along their "Prev" chain, with the cross-reference stream of a
// hybrid trailer), the trailer entries, and the objects themselves, parsed at their offsets on
// first use or expanded from the object stream that holds them. It also decodes stream data:
// the decryption hook, the filter chain and the expansion of object streams.
//
// A file whose cross-reference cannot be read is scanned for object headers and trailers.
// Every answer is bounded: a "Prev" chain that returns to a section read, an object asked for
// while it is being read, an object stream inside an object stream and offsets outside the file
// give nothing instead of looping, and the streams of one document decode to at most
// PDFDocumentOutputLimit bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "formats/pdf/pdf_filters.h"
#include "formats/pdf/pdf_objects.h"
#include "formats/pdf/pdf_tokenizer.h"

namespace qv {

class TPDFFileStructure : public TPDFObjectLookup {
 public:
  explicit TPDFFileStructure(std::shared_ptr<const TBytes> AData);
  explicit TPDFFileStructure(const TBytes& AData) : TPDFFileStructure(std::make_shared<const TBytes>(AData)) {}
  ~TPDFFileStructure() override;
  TPDFFileStructure(const TPDFFileStructure&) = delete;
  TPDFFileStructure& operator=(const TPDFFileStructure&) = delete;

  // Finds the header and reads the cross-reference sections; when none reads (or none names
  // the document's root), scans the file. False when the file has neither a cross-reference
  // section nor a trailer nor any object.
  bool Load();
  // Reads the sections from StartXRef along the "Prev" chain; true when at least one section
  // with its trailer was read.
  bool LoadXRef();
  // Enters every "N G obj" header of the file (the last offset of a number wins), the objects
  // of the object streams found, and the trailers from the last one back.
  bool ScanFile();
  // Whether a classic table held an entry of the wrong form; such a file is scanned too.
  bool Damaged() const { return FDamaged; }

  // The indirect object numbered Number, or nil; owned by this structure.
  TPDFObject* GetObject(int32_t Number, int32_t Generation = 0) override;
  // Loads that object stream and expands it once.
  void LoadObjectStream(int32_t Number);
  void ReadFileID(TPDFDictionary& Trailer);
  int32_t NextObjectNumber() { return FNextObjectNumber++; }

  void DecodeStream(TPDFStreamObject& Stream) override;

  std::unique_ptr<TPDFTokenizer> Tokenizer;
  // Every top-level object read: trailers and indirect objects.
  std::vector<std::unique_ptr<TPDFObject>> Objects;
  std::unordered_map<int32_t, TPDFIndirectObject*> ObjectIndex;
  // Object number to location: a byte offset from the header, or minus the number of the
  // object stream that holds it.
  std::unordered_map<int32_t, int64_t> XRefMap;
  std::unordered_set<int32_t> FreeObjects;
  TPDFDictionary* EncryptTrailer = nullptr;
  TPDFDictionary* InfoTrailer = nullptr;
  TPDFDictionary* RootTrailer = nullptr;
  TPDFDictionary* FallbackTrailer = nullptr;
  TBytes FileID;
  // Decoded bytes the document may still produce.
  int64_t OutputBudget = PDFDocumentOutputLimit;

  // How deep object lookups may nest (a stream's Length read while another object is read).
  static constexpr int32_t MaxLookupDepth = 32;

 private:
  struct TSavedPosition;
  // Reads the section at the offset: a classic table with its trailer or a cross-reference
  // stream. The trailer dictionary, or nil when no section stands there.
  TPDFDictionary* ReadSection(int64_t Offset, bool EntriesOnly, bool* Classic = nullptr);
  void ReadClassicTable();
  void ReadXRefStream(TPDFStreamObject& Stream);
  void UseTrailer(TPDFDictionary& Trailer);
  void StoreLocation(int64_t Number, int64_t Location);
  void ExpandObjectStream(TPDFStreamObject& Stream, bool Claim);
  void DecodeFilters(TPDFStreamObject& Stream);
  // The indirect object numbered Number at the offset, or nil.
  std::unique_ptr<TPDFObject> ReadObjectAt(int64_t Location);
  // Finds every object header of the file once.
  void ScanHeaders();

  int32_t FNextObjectNumber = 1;
  int32_t FDepth = 0;
  std::unordered_set<int32_t> FInProgress;
  std::unordered_set<int32_t> FExpanded;
  // The object streams' objects that no cross-reference names are taken (after a scan).
  bool FClaim = false;
  // Set while an object stream is expanded: one found inside it is not expanded in turn.
  bool FExpanding = false;
  bool FDamaged = false;
  bool FHeadersScanned = false;
  // Object headers found by the scan: each number's last offset, and all in file order.
  std::unordered_map<int32_t, int64_t> FScanOffsets;
  std::vector<std::pair<int32_t, int64_t>> FScanOrder;
};

}  // namespace qv
