#include "formats/mail/outlook_message.h"

#include <algorithm>
#include <unordered_map>

#include "formats/mail/compressed_rtf.h"
#include "foundation/checksums.h"
#include "markup/html_node.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "markup/untrusted_html.h"
#include "office/cdf_container.h"
#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TOutlookMessage, THtOfficeBinaryDocument)

namespace {

constexpr uint32_t kStoreSupportMask = 0x340D0003;
constexpr uint32_t kUnicodeStrings = 0x00040000;
constexpr uint32_t kMessageCodepage = 0x3FFD0003;
constexpr uint32_t kInternetCodepage = 0x3FDE0003;
constexpr uint32_t kRenderingPosition = 0x370B0003;
constexpr uint16_t kString8 = 0x001E;
constexpr uint16_t kString16 = 0x001F;

const char16_t* const kProperties = u"__properties_version1.0";
const char16_t* const kSubstg = u"__substg1.0_";
constexpr size_t kSubstgLength = 12;

// The top-level property stream of an attached message has a header 8 bytes shorter than the
// file's own: it lacks the counts of the recipients' and attachments' next identifiers.
constexpr int32_t kTopHeaderSize = 32;
constexpr int32_t kEmbeddedHeaderSize = 24;
constexpr int32_t kStorageHeaderSize = 8;

// Pictures that the body refers to more often than this in all are left as references.
constexpr int64_t kMaxPictureText = int64_t(256) << 20;
// A charset declaration of an HTML body is looked for this far into it.
constexpr int32_t kCharsetScan = 1000;

String StreamName(uint32_t Tag) { return kSubstg + rtl::IntToHex(Tag, 8); }

uint32_t TagOf(const String& Key) {
  uint32_t v = 0;
  for (char16_t c : Key) {
    v <<= 4;
    if (c >= u'0' && c <= u'9') v |= uint32_t(c - u'0');
    else if (c >= u'A' && c <= u'F') v |= uint32_t(c - u'A' + 10);
  }
  return v;
}

// A code page that 8-bit text can be read in: no wide encoding, one the runtime converts.
bool UsableCodePage(int64_t Cp) {
  if (Cp <= 0 || Cp > 0xFFFF) return false;
  if (Cp == rtl::CP_UTF16LE || Cp == rtl::CP_UTF16BE || Cp == 12000 || Cp == 12001) return false;
  return rtl::IsCodePageSupported(uint32_t(Cp));
}

String DecodeUTF16LE(const uint8_t* P, size_t Bytes) {
  String s(Bytes / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(P[2 * i] | P[2 * i + 1] << 8);
  return s;
}

// 8-bit text in a code page; text that claims UTF-8 without being it is read as Windows-1252
// (a message's internet code page names its body's encoding, not always its strings').
String Decode8Bit(const uint8_t* P, size_t N, uint32_t CodePage) {
  if (CodePage == rtl::CP_UTF8 && !THtmlParser::IsUTF8Buffer(P, int32_t(std::min<size_t>(N, 0x7FFFFFFF))))
    CodePage = rtl::CP_WINDOWS1252;
  return rtl::DecodeCodePage(P, N, CodePage);
}

// The HTML body's text: by its byte-order mark, else by the charset it declares, else in the
// message's code page.
String DecodeHTMLBody(const TBytes& B, uint32_t CodePage) {
  const uint8_t* p = B.data();
  const size_t n = B.size();
  size_t mark = 0;
  switch (rtl::DetectBOM(p, n, mark)) {
    case rtl::bomUTF8: return rtl::DecodeCodePage(p + mark, n - mark, rtl::CP_UTF8);
    case rtl::bomUTF16LE:
    case rtl::bomUTF32LE: return DecodeUTF16LE(p + 2, n - 2);
    case rtl::bomUTF16BE: return rtl::DecodeCodePage(p + mark, n - mark, rtl::CP_UTF16BE);
    default: break;
  }
  const int32_t declared = THtmlParser::GetMetaCharsetCodepage(p, int32_t(std::min<size_t>(n, kCharsetScan)));
  if (UsableCodePage(declared)) return rtl::DecodeCodePage(p, n, uint32_t(declared));
  return Decode8Bit(p, n, CodePage);
}

String ErrorLine(const String& Text) {
  return u"<div class=\"msg_attachment_error\">" + EscapeHTMLText(Text) + u"</div>";
}

}  // namespace

// The directory of the compound file, shared by a message and the messages attached to it as
// storages: each entry's children in directory order and, built on first use, their names.
struct TOutlookMessage::TDirectory {
  explicit TDirectory(TCDFContainer& C) : Container(C) {
    const int32_t n = int32_t(C.FEntries.size());
    Children.resize(size_t(n));
    // The root's children and the entries the tree walk did not reach are the top level.
    for (int32_t i = 1; i < n; ++i) {
      const int32_t p = C.FEntries[size_t(i)].Parent();
      Children[size_t(p <= 0 ? 0 : p)].push_back(i);
    }
  }
  TCDFContainer& Container;
  std::vector<std::vector<int32_t>> Children;
  std::unordered_map<int32_t, std::unordered_map<String, int32_t>> Names;
};

TOutlookMessage::TOutlookMessage() = default;
TOutlookMessage::~TOutlookMessage() = default;

void TOutlookMessage::LoadDocument() {
  THtOfficeBinaryDocument::LoadDocument();
  FDirectory = std::make_shared<TDirectory>(*FContainer);
  FStorage = 0;
  ReadMessage();
}

void TOutlookMessage::LoadFromStorage(std::shared_ptr<TDirectory> Directory, int32_t Storage, int32_t Depth) {
  FDirectory = std::move(Directory);
  FStorage = Storage;
  FDepth = Depth;
  ReadMessage();
}

void TOutlookMessage::ReadMessage() {
  ReadMessageProperties();
  ReadRecipients();
  ReadAttachments();
  ReadBody();
  ResolveImages();
}

const std::vector<int32_t>& TOutlookMessage::Children(int32_t Storage) const {
  static const std::vector<int32_t> none;
  if (Storage < 0 || size_t(Storage) >= FDirectory->Children.size()) return none;
  return FDirectory->Children[size_t(Storage)];
}

int32_t TOutlookMessage::ChildNamed(int32_t Storage, const String& Name) const {
  auto [it, fresh] = FDirectory->Names.try_emplace(Storage);
  if (fresh)
    for (int32_t c : Children(Storage)) it->second.try_emplace(FDirectory->Container.FEntries[size_t(c)].Name(), c);
  const auto found = it->second.find(Name);
  return found == it->second.end() ? -1 : found->second;
}

TBytes TOutlookMessage::StreamBytes(int32_t Entry) {
  TBytes b = FDirectory->Container.StreambyIndex(Entry)->Bytes();
  // The container rounds a short stream up to whole units; the entry knows its true size.
  const int32_t size = FDirectory->Container.FEntries[size_t(Entry)].StreamSize();
  if (size >= 0 && size_t(size) < b.size()) b.resize(size_t(size));
  return b;
}

TPropertyRecords TOutlookMessage::ReadPropertyRecords(int32_t Entry, int32_t HeaderSize) {
  const TBytes b = StreamBytes(Entry);
  TPropertyRecords r;
  if (b.size() <= size_t(HeaderSize)) return r;
  r.resize((b.size() - size_t(HeaderSize)) / 16);
  for (size_t i = 0; i < r.size(); ++i) {
    const uint8_t* p = b.data() + size_t(HeaderSize) + 16 * i;
    r[i].Tag = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    r[i].Flags = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    std::copy(p + 8, p + 16, r[i].Value);
  }
  return r;
}

int32_t TOutlookMessage::PropertySize(uint32_t Tag, const TPropertyRecords& Records) {
  for (const TPropertyRecord& r : Records)
    if (r.Tag == Tag) {
      // The stored size counts the terminator: one byte, or two for UTF-16. A size the file
      // makes negative means "unknown", which cuts the text at its first NUL.
      const int64_t size = int64_t(r.I32()) - 1 - ((Tag & 0xFFFF) == kString16 ? 1 : 0);
      return int32_t(std::max<int64_t>(size, -1));
    }
  return -1;
}

String TOutlookMessage::ReadStringStream(int32_t Entry, int32_t Size, bool Unicode) {
  if (Size == 0) return String();
  const TBytes b = StreamBytes(Entry);
  // A NUL ends the text also within the stored size: writers count the terminator in the
  // stream and in the size alike.
  if (Unicode) {
    String s = DecodeUTF16LE(b.data(), b.size());
    if (Size > 0 && size_t(Size / 2) < s.size()) s.resize(size_t(Size / 2));
    const size_t nul = s.find(u'\0');
    if (nul != String::npos) s.resize(nul);
    return s;
  }
  size_t n = b.size();
  if (Size > 0) n = std::min(n, size_t(Size));
  n = size_t(std::find(b.begin(), b.begin() + ptrdiff_t(n), uint8_t(0)) - b.begin());
  return Decode8Bit(b.data(), n, FStringCodePage);
}

// An 8-bit stream is 8-bit text in the message's code page. The store-support mask says how a
// "001F" stream is stored; without a mask (messages attached to others often lack it) the
// stream's type is believed.
bool TOutlookMessage::UnicodeFor(uint16_t Type) const {
  if (Type == kString8) return false;
  return FHasMask ? FUnicodeStrings : true;
}

String TOutlookMessage::ReadTopString(uint16_t Identifier, const TPropertyRecords& Records) {
  for (uint16_t type : {kString16, kString8}) {
    const uint32_t tag = uint32_t(Identifier) << 16 | type;
    const int32_t e = ChildNamed(FStorage, StreamName(tag));
    if (e >= 0) return ReadStringStream(e, PropertySize(tag, Records), UnicodeFor(type));
  }
  return String();
}

void TOutlookMessage::ReadMessageProperties() {
  const int32_t p = ChildNamed(FStorage, kProperties);
  if (p >= 0) FProperties = ReadPropertyRecords(p, FStorage == 0 ? kTopHeaderSize : kEmbeddedHeaderSize);
  int64_t messageCp = 0, internetCp = 0;
  for (const TPropertyRecord& r : FProperties) {
    if (r.Tag == kStoreSupportMask) {
      FHasMask = true;
      FUnicodeStrings = (uint32_t(r.I32()) & kUnicodeStrings) != 0;
    }
    if (r.Tag == kMessageCodepage) messageCp = r.I32();
    if (r.Tag == kInternetCodepage) internetCp = r.I32();
  }
  FStringCodePage = UsableCodePage(messageCp) ? uint32_t(messageCp) : UsableCodePage(internetCp) ? uint32_t(internetCp) : 1252;
  FHTMLCodePage = UsableCodePage(internetCp) ? uint32_t(internetCp) : FStringCodePage;

  FSubject = ReadTopString(0x0037, FProperties);
  FSenderName = ReadTopString(0x0042, FProperties);
  if (FSenderName.empty()) FSenderName = ReadTopString(0x0C1A, FProperties);
  FSenderAddress = ReadTopString(0x5D01, FProperties);
  if (FSenderAddress.empty()) FSenderAddress = ReadTopString(0x0065, FProperties);
}

void TOutlookMessage::ReadRecipients() {
  for (uint64_t n = 0; n <= 0xFFFFFFFFu; ++n) {
    const int32_t s = ChildNamed(FStorage, u"__recip_version1.0_#" + rtl::IntToHex(n, 8));
    if (s < 0) break;
    TOutlookRecipient& r = FRecipients.emplace_back();
    // The storage's own sizes, whatever the order of its entries.
    const int32_t p = ChildNamed(s, kProperties);
    const TPropertyRecords records = p >= 0 ? ReadPropertyRecords(p, kStorageHeaderSize) : TPropertyRecords();
    for (int32_t c : Children(s)) {
      const String name = FDirectory->Container.FEntries[size_t(c)].Name();
      if (name.size() != kSubstgLength + 8 || name.compare(0, kSubstgLength, kSubstg) != 0) continue;
      const uint32_t tag = TagOf(name.substr(kSubstgLength));
      const uint16_t type = uint16_t(tag & 0xFFFF);
      if (type != kString16 && type != kString8) continue;
      const bool unicode = UnicodeFor(type);
      switch (tag >> 16) {
        case 0x3001: r.Name = ReadStringStream(c, PropertySize(tag, records), unicode); break;
        case 0x39FE: r.Address = ReadStringStream(c, PropertySize(tag, records), unicode); break;
        case 0x3003:
          if (r.Address.empty()) r.Address = ReadStringStream(c, PropertySize(tag, records), unicode);
          break;
        default: break;
      }
    }
  }
}

void TOutlookMessage::ReadAttachments() {
  for (uint64_t n = 0; n <= 0xFFFFFFFFu; ++n) {
    const int32_t s = ChildNamed(FStorage, u"__attach_version1.0_#" + rtl::IntToHex(n, 8));
    if (s < 0) break;
    ReadAttachment(s, FAttachments.emplace_back());
  }
  for (size_t i = 0; i < FAttachments.size(); ++i)
    if (FAttachments[i].RenderIndex >= 0) FRenderedAttachments.push_back(int32_t(i));
}

void TOutlookMessage::ReadAttachment(int32_t Storage, TOutlookAttachment& A) {
  const int32_t p = ChildNamed(Storage, kProperties);
  const TPropertyRecords records = p >= 0 ? ReadPropertyRecords(p, kStorageHeaderSize) : TPropertyRecords();
  A.RenderIndex = PropertySize(kRenderingPosition, records);
  for (int32_t c : Children(Storage)) {
    const String name = FDirectory->Container.FEntries[size_t(c)].Name();
    if (name.size() != kSubstgLength + 8 || name.compare(0, kSubstgLength, kSubstg) != 0) continue;
    const uint32_t tag = TagOf(name.substr(kSubstgLength));
    const uint16_t type = uint16_t(tag & 0xFFFF);
    if (tag == 0x37010102) {
      A.Data = StreamBytes(c);
      continue;
    }
    if (tag == 0x3701000D) {
      const int32_t contents = ChildNamed(c, u"CONTENTS");
      if (contents >= 0) {
        A.Data = StreamBytes(contents);
      } else if (ChildNamed(c, kProperties) >= 0) {
        // A message attached as a storage of its own.
        if (FDepth >= kMaxMessageDepth) {
          A.TooDeep = true;
        } else {
          A.Message = std::make_unique<TOutlookMessage>();
          A.Message->FEmbedImages = FEmbedImages;
          A.Message->SetTextOnly(FTextOnly);
          try {
            A.Message->LoadFromStorage(FDirectory, c, FDepth + 1);
          } catch (const rtl::Exception& e) {
            A.Message.reset();
            A.Error = e.Message();
          }
        }
      }
      continue;
    }
    if (type != kString16 && type != kString8) continue;
    String* field = nullptr;
    switch (tag >> 16) {
      case 0x3001: field = &A.DisplayName; break;
      case 0x3704: field = &A.FileName; break;
      case 0x3707: field = &A.LongFileName; break;
      case 0x370E: field = &A.MimeType; break;
      case 0x3712: field = &A.ContentId; break;
      default: break;
    }
    if (field) *field = ReadStringStream(c, PropertySize(tag, records), UnicodeFor(type));
  }
}

void TOutlookMessage::ReadBody() {
  // The plain text, in its UTF-16 or its 8-bit form.
  int32_t e = ChildNamed(FStorage, StreamName(0x1000001F));
  if (e >= 0) {
    const TBytes b = StreamBytes(e);
    FBody = u"<pre>" + EscapeHTMLText(DecodeUTF16LE(b.data(), b.size())) + u"</pre>";
  } else if ((e = ChildNamed(FStorage, StreamName(0x1000001E))) >= 0) {
    FBody = u"<pre>" + EscapeHTMLText(ReadStringStream(e, -1, false)) + u"</pre>";
  }

  // The HTML, as binary bytes or as an 8-bit or UTF-16 string, confined like all markup that
  // comes with a file: no script, frames, forms or handlers, links only to the web and mail.
  // An empty stream is no body and leaves the plain text.
  String html;
  if ((e = ChildNamed(FStorage, StreamName(0x10130102))) >= 0 ||
      (e = ChildNamed(FStorage, StreamName(0x1013001E))) >= 0) {
    html = DecodeHTMLBody(StreamBytes(e), FHTMLCodePage);
  } else if ((e = ChildNamed(FStorage, StreamName(0x1013001F))) >= 0) {
    const TBytes b = StreamBytes(e);
    html = DecodeUTF16LE(b.data(), b.size());
  }
  if (!html.empty()) FBody = ConfineUntrustedHTML(html, umForeignWeb);

  e = ChildNamed(FStorage, StreamName(0x10090102));
  if (e < 0) return;
  IHtDocumentConverterRef rtf = THtDocumentConverter::GetConverter(u"RTF");
  auto* base = dynamic_cast<TBaseConverterInt*>(rtf.get());
  if (!base) return;
  const TBytes packed = StreamBytes(e);
  rtl::TPointerStream s(packed.data(), int64_t(packed.size()));
  TBytes bytes = DecompressRTF(s);
  std::replace(bytes.begin(), bytes.end(), uint8_t(0), uint8_t(' '));
  std::unique_ptr<THtOfficeDocument> doc(base->OfficeDocumentClass()->Create());
  doc->FEmbedImages = FEmbedImages;
  // A body that does not decode to RTF leaves the plain or HTML body in its place.
  try {
    doc->LoadFromBytes(bytes);
  } catch (const rtl::Exception&) {
    return;
  }
  FBody = doc->AsHTML();
}

void TOutlookMessage::ResolveImages() {
  if (FBody.empty() || FTextOnly) return;
  THtmlNode doc;
  doc.Parse(FBody);
  TRef<IHtNodeList> images = doc.XPath(u"//img");
  if (!images || images->GetCount() == 0) return;

  // The first attachment of each content id, and each attachment's picture text once.
  std::unordered_map<String, int32_t> byId;
  for (size_t i = 0; i < FAttachments.size(); ++i)
    if (!FAttachments[i].ContentId.empty()) byId.try_emplace(FAttachments[i].ContentId, int32_t(i));
  std::vector<String> urls(FAttachments.size());
  int64_t written = 0;
  auto pictureOf = [&](int32_t Index, THtNode* Node) {
    String& url = urls[size_t(Index)];
    if (url.empty()) url = u"data:image/bitmap;base64," + EncodeBase64(FAttachments[size_t(Index)].Data);
    if (written + int64_t(url.size()) > kMaxPictureText) return;
    written += int64_t(url.size());
    Node->SetAttribute(u"src", url);
  };
  size_t placeholders = 0;
  for (int32_t i = 0; i < images->GetCount(); ++i) {
    THtNode* img = images->GetNode(i);
    const String src = img->GetAttribute(u"src");
    if (src.compare(0, 4, u"cid:") == 0) {
      const auto found = byId.find(src.substr(4));
      if (found != byId.end()) pictureOf(found->second, img);
    } else if (src == u"_embedded") {
      const size_t k = placeholders++;
      if (k < FRenderedAttachments.size())
        pictureOf(FRenderedAttachments[k], img);
      else
        img->SetAttribute(u"src", String());
    }
  }
  FBody = doc.GetInnerHTML();
}

String TOutlookMessage::AttachmentHTML(TOutlookAttachment& A, int64_t& Converted) {
  String name = A.LongFileName;
  if (name.empty()) name = A.FileName;
  const bool message = A.Message || A.TooDeep || !A.Error.empty();
  // An attached message has no file name as a rule; its display name is its subject.
  if (name.empty() && message) name = A.DisplayName;
  const String head = u"<div class=\"msg_attachment_head\">" + EscapeHTMLText(name) + u"</div>";
  if (!A.Error.empty()) return head + ErrorLine(A.Error);
  if (A.TooDeep) return head;
  if (A.Message) return head + A.Message->AsHTML();
  if (A.Data.empty()) return String();

  rtl::TPointerStream s(A.Data.data(), int64_t(A.Data.size()));
  String format;
  try {
    format = THtDocumentConverter::GetStreamFormat(s);
  } catch (const rtl::Exception&) {
    format.clear();  // a container too damaged to name: the file name may still tell
  }
  IHtDocumentConverterRef c = format.empty() ? nullptr : THtDocumentConverter::GetConverter(format);
  if (!c) {
    // What the content does not name (short files, plain text) the file name may.
    String ext = rtl::ExtractFileExt(name);
    if (ext.size() > 1) {
      c = THtDocumentConverter::GetConverter(ext);
      if (c) format = rtl::UpperCase(ext.substr(1));
    }
  }
  if (!c) return String();
  if (Converted + int64_t(A.Data.size()) > kMaxConvertedAttachmentBytes)
    return head + ErrorLine(u"Not shown: the attachments of this message exceed 256 MiB");
  Converted += int64_t(A.Data.size());
  try {
    if (format == u"MSG") {
      if (FDepth >= kMaxMessageDepth) return head;
      TOutlookMessage m;
      m.FDepth = FDepth + 1;
      m.FEmbedImages = FEmbedImages;
      m.SetTextOnly(FTextOnly);
      m.LoadFromBytes(A.Data);
      return head + m.AsHTML();
    }
    return head + c->StreamtoHTML(s, THtPasswordRequestEvent());
  } catch (const rtl::Exception& e) {
    return head + ErrorLine(e.Message());
  }
}

String TOutlookMessage::AsHTML() {
  String out = u"<div class=\"msg_head\"><div class=\"msg_from\">" +
               EscapeHTMLText(FSenderName + u" <" + FSenderAddress + u">") + u"</div><div class=\"msg_to\">";
  for (const TOutlookRecipient& r : FRecipients) out += EscapeHTMLText(r.Name + u" <" + r.Address + u"> ");
  out += u"</div><div class=\"msg_subject\">" + EscapeHTMLText(FSubject) + u"</div></div>";
  out += u"<div class=\"doc_body part\">" + FBody + u"</div>";
  int64_t converted = 0;
  for (TOutlookAttachment& a : FAttachments) out += AttachmentHTML(a, converted);
  return out;
}

TBytes TOutlookMessage::GetImage(const String& Name) {
  int32_t n = 0;
  if (!rtl::TryStrToInt(Name, n)) n = 0;
  if (n < 0 || size_t(n) >= FAttachments.size()) return TBytes();
  return FAttachments[size_t(n)].Data;
}

String TOutlookMessage::GetCSS() {
  return u".msg_head, .msg_attachment_head {border-bottom: solid #ccc 1px; padding: 10px; font-family: Arial; "
         u"font-size: 11pt; color: gray} .msg_to {display: inline-block} .msg_subject {font-weight: bold} "
         u".MsoNormal {margin: 0 0} ";
}

THtOfficeDocumentClass TOutlookOfficeMessageConverterInt::OfficeDocumentClass() { return &TOutlookMessage::ClassRef; }

}  // namespace qv
