// An Outlook message file (.msg): a compound file whose streams hold the message's properties.
// TOutlookMessage reads the sender, the recipients, the subject, the body (plain text, HTML or
// compressed RTF, the richest one winning) and the attachments once, and writes a header block,
// the body, and each attachment the registry's converters read after a small heading.
//
// An attachment that is itself a message, as a storage of the file or as the bytes of a message
// file, is read by this class again, at most kMaxMessageDepth messages deep. A damaged attachment
// shows its heading and its error; the rest of the message still shows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "office/converters.h"
#include "office/office_document.h"

namespace qv {

class TCDFContainer;
class TOutlookMessage;

// Messages inside messages: the file's own is the first; deeper ones show their heading only.
constexpr int32_t kMaxMessageDepth = 4;
// The attachment bytes one message hands to converters; attachments past it show their heading.
constexpr int64_t kMaxConvertedAttachmentBytes = int64_t(256) << 20;

struct TOutlookRecipient {
  String Name;
  String Address;
};

struct TOutlookAttachment {
  String LongFileName;  // PidTagAttachLongFilename
  String FileName;      // PidTagAttachFilename
  String ContentId;     // PidTagAttachContentId
  String DisplayName;   // PidTagDisplayName
  String MimeType;      // PidTagAttachMimeTag
  TBytes Data;          // PidTagAttachDataBinary, or the CONTENTS stream of an object storage
  int32_t RenderIndex = -1;  // PidTagRenderingPosition - 1, or -1
  // An attached message kept as a storage of the file.
  std::unique_ptr<TOutlookMessage> Message;
  // A storage of an attached message lies deeper than messages are read.
  bool TooDeep = false;
  // Why an attached message's storage could not be read.
  String Error;
};

// One 16-byte record of a property stream.
struct TPropertyRecord {
  uint32_t Tag;  // identifier in the high 16 bits, type in the low 16
  uint32_t Flags;
  uint8_t Value[8];
  int32_t I32() const {
    return int32_t(uint32_t(Value[0]) | uint32_t(Value[1]) << 8 | uint32_t(Value[2]) << 16 | uint32_t(Value[3]) << 24);
  }
};
using TPropertyRecords = std::vector<TPropertyRecord>;

class TOutlookMessage : public THtOfficeBinaryDocument {
  QV_OFFICE_DOCUMENT_CLASS(TOutlookMessage)
 public:
  TOutlookMessage();
  ~TOutlookMessage() override;

  bool FUnicodeStrings = false;
  std::vector<TOutlookRecipient> FRecipients;
  String FBody;
  String FSubject;
  String FSenderName;
  String FSenderAddress;
  std::vector<TOutlookAttachment> FAttachments;
  // The attachments with a render index of 0 or more, in storage order.
  std::vector<int32_t> FRenderedAttachments;
  // The code page of the message's 8-bit strings (PidTagMessageCodepage, else
  // PidTagInternetCodepage, else Windows-1252) and the one its HTML body is written in when the
  // HTML does not say (PidTagInternetCodepage first).
  uint32_t FStringCodePage = 1252;
  uint32_t FHTMLCodePage = 1252;
  // 1 for the file's own message, one more for each message it is attached to.
  int32_t FDepth = 1;

  void LoadDocument() override;
  String AsHTML() override;
  int32_t PartCount() override { return 0; }
  TBytes GetImage(const String& Name) override;
  String GetCSS() override;
  bool FixedLayout() const override { return false; }

  // The records of Entry's property stream from byte HeaderSize to its end.
  TPropertyRecords ReadPropertyRecords(int32_t Entry, int32_t HeaderSize);
  // The size in bytes, without the terminator, of the variable-length property Tag; -1 when the
  // records have no such tag.
  static int32_t PropertySize(uint32_t Tag, const TPropertyRecords& Records);
  // A string stream: UTF-16 when Unicode, else 8-bit text in the message's code page; Size 0
  // gives nothing, a negative Size cuts the text at its first NUL, any other keeps that many bytes.
  String ReadStringStream(int32_t Entry, int32_t Size, bool Unicode);
  // The string property Identifier of the message's own storage, "001F" or "001E".
  String ReadTopString(uint16_t Identifier, const TPropertyRecords& Records);

 private:
  struct TDirectory;

  // Reads the message whose properties are the children of Storage of a container another
  // message owns.
  void LoadFromStorage(std::shared_ptr<TDirectory> Directory, int32_t Storage, int32_t Depth);
  void ReadMessage();
  void ReadMessageProperties();
  void ReadRecipients();
  void ReadAttachments();
  void ReadAttachment(int32_t Storage, TOutlookAttachment& A);
  void ReadBody();
  void ResolveImages();
  // The entries whose parent is the message's storage, in directory order.
  const std::vector<int32_t>& Children(int32_t Storage) const;
  // The child of Storage named Name, -1 when there is none.
  int32_t ChildNamed(int32_t Storage, const String& Name) const;
  TBytes StreamBytes(int32_t Entry);
  // Whether a string stream of the type ("001F" or "001E") holds UTF-16.
  bool UnicodeFor(uint16_t Type) const;
  String AttachmentHTML(TOutlookAttachment& A, int64_t& Converted);

  std::shared_ptr<TDirectory> FDirectory;
  int32_t FStorage = 0;  // 0 for the file's own message
  TPropertyRecords FProperties;
  // The message's properties carry a store-support mask, which then decides every string.
  bool FHasMask = false;
};

class TOutlookOfficeMessageConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
