// THtSAXXMLParser, the streaming XML reader for parts too large to hold as node trees
// (worksheets, shared strings, word-processing parts, e-book and help documents): it hands out
// start tags, end tags and text as events, one Next at a time, without building a tree. It scans
// raw bytes in one fixed buffer that is refilled in place, and decodes only the names, values
// and texts it hands out.
//
// Markup that is not an element gives no event and leaves Level alone: comments, processing
// instructions (the XML declaration among them, whose encoding is applied) and DOCTYPE or other
// "<!" declarations are skipped; a CDATA section is text, merged with the text around it. No
// entity or document type is ever resolved beyond the fixed HTML entity names.
//
// Input in UTF-16 (a byte-order mark, or heUTF16 from the caller, little-endian then) is
// converted to UTF-8 on the way into the buffer, so Position counts bytes of that UTF-8 form.
// Malformed markup raises nothing but "Incorrect XML": unterminated tags, comments and sections
// run to the end of the input, unknown references stay as '&' text, invalid byte sequences
// become U+FFFD.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/object.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class TFastString;

enum THtSAXEventType : uint8_t { seTagStart, seTagEnd, seText };

// Called by ExtractText after each text run with the reader and the builder; false stops.
using THtTextCallback = std::function<bool(TObject* Sender, TFastString& AText)>;

inline constexpr int32_t SAXBufferSize = 262144;
inline constexpr const char16_t* SIncorrectXML = u"Incorrect XML";

class THtSAXXMLParser : public TObject {
 public:
  // Reads from the stream's current position; the stream stays the caller's and must outlive
  // the reader.
  THtSAXXMLParser(TStream& ASourceStream, THtmlEncoding AEncoding = heDefault);
  // Opens the file for reading (the runtime's file errors when it cannot be opened).
  static std::unique_ptr<THtSAXXMLParser> CreateFromFile(const String& AFileName,
                                                         THtmlEncoding AEncoding = heDefault);
  ~THtSAXXMLParser() override;
  THtSAXXMLParser(const THtSAXXMLParser&) = delete;
  THtSAXXMLParser& operator=(const THtSAXXMLParser&) = delete;

  // Reads the next event; false when the input is exhausted (the fields stay as they were).
  bool Next();
  // Reads events until Level drops below its value at the call: called at a start tag, it
  // returns after that element's end tag; at the end of the input it returns.
  void SkipLevel();
  // Appends the plain text of the rest of the input to FS: the text of the head element is
  // left out; elements whose names begin with p, td, div or li are set off by carriage returns;
  // runs of blanks shrink. AOnText, when set, is called after each text run.
  void ExtractText(TFastString& FS, const THtTextCallback& AOnText = nullptr);

  // The stream offset of the reading position.
  int64_t Position() const { return FBufPosition + FBufStart; }
  // The attribute of the last start tag (names compared without ASCII case); empty when absent.
  String GetAttr(const String& AttrName) const { return FAttributes.GetAttribute(AttrName); }

  // The name of the last start or end tag as written, and the part after its first ':'.
  const String& Tag() const { return FTag; }
  const String& TagNS() const { return FTagNS; }
  // The attributes of the last start tag (names lower-cased).
  const THtAttributes& Attributes() const { return FAttributes; }
  // The text of the last text event, references decoded.
  const String& Text() const { return FText; }
  THtSAXEventType EventType() const { return FLastEvent; }
  THtmlEncoding Encoding() const { return FEncoding; }

  // The element depth: raised by every start tag, lowered by every end.
  int32_t Level = 0;

 private:
  String FAttrName, FAttrValue;
  bool FDeclarationDone = false;
  TStream* FStream = nullptr;
  std::unique_ptr<TStream> FOwnStream;
  // The UTF-8 view of a UTF-16 source, read in its place.
  std::unique_ptr<TStream> FUTF16Stream;
  THtmlEncoding FEncoding = heDefault;
  String FTag;
  String FTagNS;
  THtAttributes FAttributes{false};
  String FText;
  std::unique_ptr<uint8_t[]> FBuf;
  int32_t FBufStart = 0;
  int32_t FBufEnd = 0;
  int64_t FBufPosition = 0;
  THtSAXEventType FLastEvent = seTagEnd;
  uint32_t FCodePage = 0;
  // Bytes of a run that a refill of the buffer cut, decoded once the run is complete.
  std::string FRaw;
  // The bytes of FTag, so that a repeated name is not decoded again.
  std::string FTagRaw;
  bool FTagCached = false;

  THtSAXXMLParser(std::unique_ptr<TStream> AOwnStream, THtmlEncoding AEncoding);
  void Init(THtmlEncoding AEncoding);

  // Moves the unread bytes to the front and fills the rest from the stream; the bytes read.
  int32_t ReadBlock();
  // Refills until N unread bytes are buffered or the stream ends; true when they are.
  bool Fill(int32_t N);
  int32_t Avail() const { return FBufEnd - FBufStart; }
  bool AtEnd();
  // True when the buffered bytes at the reading position start with S (Fill first).
  bool LookingAt(const char* S, int32_t N);

  void AppendDecoded(String& Out, const uint8_t* P, size_t N) const;
  // Reads up to the first byte of the Stop class (not consumed) or the end, decoding into Out
  // (appended); with Refs, '&' starts a reference.
  void ReadRun(String& Out, uint8_t Stop, bool Refs);
  // Collects the raw bytes up to a byte of the Stop class into Raw, undecoded.
  void ReadRawRun(std::string& Raw, uint8_t Stop);
  void SkipBlanks();
  // Consumes bytes up to and including the first C, or to the end.
  void SkipPast(uint8_t C);
  // Consumes bytes up to and including the pattern, or to the end.
  void SkipPastPattern(const char* Pattern, int32_t N);

  void ReadTagName();
  void ReadAttribute();
  void SkipAttribute();
  // At the byte after '&': appends the referenced character (or '&') to Out.
  void ReadReference(String& Out);
  // The text up to the next tag; comments, instructions and declarations inside are passed over,
  // CDATA sections taken as they stand.
  void ReadText(String& Out);
  // At "<!" (not a comment or CDATA section): the declaration up to its closing '>'.
  void SkipDeclaration();
  // At "<?": the instruction up to "?>"; the first XML declaration is applied.
  void SkipInstruction();
  // At a '<' followed by c1: passes over a comment, declaration or processing instruction
  // (CDATA is not skipped: it is text). False when the markup there is none of these.
  bool SkipNonElementMarkup(uint8_t c1);
  void ApplyDeclaration(const std::string& EncodingName);
  // The text run of ExtractText, appended to FS unless InHead.
  void ExtractTextRun(TFastString& FS, bool InHead);
  [[noreturn]] void RaiseXMLError(const String& Msg) const;
  void IncLevel();
  void DecLevel();
};

}  // namespace qv
