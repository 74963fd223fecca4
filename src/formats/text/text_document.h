// Plain text and CSV files as documents. TTextDocument reads its stream in chunks, decodes each
// with one encoding chosen from the first chunk (byte-order mark, UTF-16 by its zero bytes, UTF-8,
// else the 8-bit default code page) and shows the text as one pre-wrapped block. TCSVDocument
// parses a comma- or semicolon-separated file through a sliding window of decoded text and writes
// its rows as tables of at most 1000 rows.
#pragma once

#include <cstdint>

#include "office/office_document.h"

namespace qv {

class TTextDocument : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TTextDocument)
 public:
  enum TTextEncoding : uint8_t { teNone, teUTF8, teUTF16LE, teUTF16BE, teSystem };

  // Bytes per read. Tests set it small to force many chunks; 0 restores the default.
  static int32_t ChunkSizeOverride;
  static int32_t ChunkSize();

  TTextDocument();

  void LoadDocument() override;
  String AsHTML() override;
  // The style block and the body, the body copied once from its builder.
  String GetHTML() override;
  // The whole text; the callback receives it too.
  String AsText(const THtTextCallback& Callback) override;
  bool CanExtractText() const override { return true; }
  bool FixedLayout() const override { return false; }
  String GetCSS() override;

  TTextEncoding Encoding() const { return FEncoding; }
  // The decoded text so far (the sliding window for CSV).
  const String& Text() const { return FText; }

 protected:
  // Reads the next chunk from the saved position and appends its decoded text; false when the
  // stream gave nothing.
  bool ReadNextChunk();
  void ReadRest();
  // Writes the body into the HTML builder, once.
  virtual void BuildBody();

  String FText;
  TBytes FBuffer;
  int32_t FCount = 0;
  uint32_t FCodePage = 0;
  bool FShortRead = false;
  int64_t FSavedPosition = 0;
  TTextEncoding FEncoding = teNone;

 private:
  void ChooseEncoding(size_t& MarkLength);
  // Decodes FCount bytes of the buffer from Skip on, keeping back a character cut by the chunk end.
  void DecodeChunk(size_t Skip);
  bool FBuilt = false;
};

class TCSVDocument : public TTextDocument {
  QV_OFFICE_DOCUMENT_CLASS(TCSVDocument)
 public:
  static constexpr int32_t MaxRows = 1000;
  // A refill happens when this many characters or fewer are left ahead of the cursor; a quoted
  // value runs over line ends only while its closing quote lies within this many characters.
  static constexpr int32_t RefillLimit = 15999;

  TCSVDocument();
  void LoadDocument() override;

  Char Separator() const { return FSeparator; }

 protected:
  virtual void BeginRow();
  virtual void AddCell(StringView Value);
  virtual void EndRow();

  void BuildBody() override;
  void DetectSeparator();
  bool ReadRow();
  void WriteTables(int32_t Rows);

  size_t FCursor = 0;
  Char FSeparator = u',';

 private:
  void Refill();
  // Whether a quoted value whose text has reached From has its closing quote before Limit.
  bool ClosesWithin(size_t From, size_t Limit);
  // The value being parsed, kept to reuse its room.
  String FValue;
  // Below this position no quote was found by an earlier look-ahead that stopped there.
  size_t FNoQuoteBefore = 0;
};

}  // namespace qv
