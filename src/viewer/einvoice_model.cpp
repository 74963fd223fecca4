#include "viewer/einvoice_model.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "rtl/strings.h"
#include "rtl/text_blocks.h"
#include "viewer/tools.h"

namespace qv {

using rtl::Char;
using rtl::String;
using rtl::StringView;

namespace {

constexpr StringView UBLInvoiceNS = u"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr StringView UBLCreditNoteNS = u"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
constexpr StringView CIINS = u"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr StringView SkipNames =
    u"CustomizationID;ProfileID;BusinessProcessSpecifiedDocumentContextParameter;"
    u"GuidelineSpecifiedDocumentContextParameter";

Char LowerASCII(Char c) { return c >= u'A' && c <= u'Z' ? Char(c + 32) : c; }

bool SameTextASCII(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerASCII(a[i]) != LowerASCII(b[i])) return false;
  return true;
}

// Spaces and control characters off both ends.
StringView TrimView(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

constexpr StringView UBLBinaryObject = u"EmbeddedDocumentBinaryObject", CIIBinaryObject = u"AttachmentBinaryObject";

bool IsBinaryObjectName(StringView Name) {
  // Most names have neither length: no comparison of characters.
  if (Name.size() != UBLBinaryObject.size() && Name.size() != CIIBinaryObject.size()) return false;
  return Name == UBLBinaryObject || Name == CIIBinaryObject;
}

// Each step searches inside the node the step before found.
const TEBillXMLNode* FindPath(const TEBillXMLNode* From, std::initializer_list<StringView> Names) {
  for (StringView n : Names) {
    From = FindXMLNode(From, n);
    if (!From) return nullptr;
  }
  return From;
}

bool ParseDigits(StringView s, int32_t& Out) {
  Out = 0;
  for (Char c : s) {
    if (c < u'0' || c > u'9') return false;
    Out = Out * 10 + (c - u'0');
  }
  return true;
}

TEInvoiceDate CheckedDate(StringView Text, StringView Y, StringView M, StringView D) {
  TEInvoiceDate d;
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool ok = ParseDigits(Y, d.Year) && ParseDigits(M, d.Month) && ParseDigits(D, d.Day) && d.Year >= 1 &&
            d.Month >= 1 && d.Month <= 12 && d.Day >= 1 && d.Day <= days[d.Month - 1];
  if (ok && d.Month == 2 && d.Day == 29) ok = (d.Year % 4 == 0 && d.Year % 100 != 0) || d.Year % 400 == 0;
  if (!ok) {
    String msg(SEInvoiceBadDate);
    msg.replace(msg.find(u"%s"), 2, Text);
    throw rtl::EConvertError(msg);
  }
  return d;
}

}  // namespace

TEInvoiceFormat DetectInvoiceByMarkers(StringView Text) {
  if (Text.find(u"rsm:CrossIndustryInvoice") != StringView::npos && Text.find(u"</ram") != StringView::npos)
    return efCII;
  if (Text.find(u"ubl:Invoice") != StringView::npos && Text.find(u"</cac:") != StringView::npos) return efUBL;
  return efUnknown;
}

TEInvoiceFormat DetectInvoiceByRoot(const TEBillXMLNode& Root) {
  if (Root.NodeName == u"CrossIndustryInvoice" && Root.NamespaceURI == CIINS) return efCII;
  if ((Root.NodeName == u"Invoice" && Root.NamespaceURI == UBLInvoiceNS) ||
      (Root.NodeName == u"CreditNote" && Root.NamespaceURI == UBLCreditNoteNS))
    return efUBL;
  return efUnknown;
}

TEInvoiceFormat DetectInvoiceFormat(StringView Text, const TEBillXMLNode* Root) {
  if (Root)
    if (TEInvoiceFormat f = DetectInvoiceByRoot(*Root); f != efUnknown) return f;
  return DetectInvoiceByMarkers(Text);
}

TEInvoiceDate ParseCIIDate(StringView Text) {
  if (Text.size() != 8) CheckedDate(Text, u"x", u"", u"");
  return CheckedDate(Text, Text.substr(0, 4), Text.substr(4, 2), Text.substr(6, 2));
}

TEInvoiceDate ParseUBLDate(StringView Text) {
  if (Text.size() != 10 || Text[4] != u'-' || Text[7] != u'-') CheckedDate(Text, u"x", u"", u"");
  return CheckedDate(Text, Text.substr(0, 4), Text.substr(5, 2), Text.substr(8, 2));
}

String FormatInvoiceDate(const TEInvoiceDate& Date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", Date.Day, Date.Month, Date.Year);
  return rtl::UTF8ToUTF16(buf);
}

const TEBillXMLNode* FindXMLNode(const TEBillXMLNode* Node, StringView Name) {
  if (!Node) return nullptr;
  std::vector<const TEBillXMLNode*> stack{Node};
  while (!stack.empty()) {
    const TEBillXMLNode* n = stack.back();
    stack.pop_back();
    if (SameTextASCII(n->NodeName, Name)) return n;
    for (size_t i = n->ChildNodes.size(); i-- > 0;) stack.push_back(n->ChildNodes[i]);
  }
  return nullptr;
}

namespace {

// The first node of each name (ASCII case ignored) in document order, as FindXMLNode finds each:
// the nodes of a depth-first walk are shown to it one by one.
template <size_t N>
struct TFirstNodes {
  std::array<StringView, N> Names;
  std::array<const TEBillXMLNode*, N> Found{};
  size_t Left = N;
  void Visit(const TEBillXMLNode& Node) {
    if (Left == 0) return;
    for (size_t k = 0; k < N; ++k)
      if (!Found[k] && SameTextASCII(Node.NodeName, Names[k])) {
        Found[k] = &Node;
        --Left;
      }
  }
};

// Every path's first step searches the whole document.
constexpr std::array<StringView, 3> CIIFirstSteps = {u"ExchangedDocument", u"ApplicableHeaderTradeSettlement",
                                                     u"SupplyChainTradeTransaction"};
constexpr std::array<StringView, 5> UBLFirstSteps = {u"ID", u"IssueDate", u"LegalMonetaryTotal",
                                                     u"AccountingSupplierParty", u"AccountingCustomerParty"};

// The first nodes in one walk that ends when all are found.
template <size_t N>
std::array<const TEBillXMLNode*, N> FindXMLNodes(const TEBillXMLNode& Root, const std::array<StringView, N>& Names) {
  TFirstNodes<N> first{Names};
  std::vector<const TEBillXMLNode*> stack{&Root};
  while (!stack.empty() && first.Left > 0) {
    const TEBillXMLNode* n = stack.back();
    stack.pop_back();
    first.Visit(*n);
    // Texts and comments hold nothing and are named "#text" or "#comment": only elements are visited.
    for (size_t i = n->ChildNodes.size(); i-- > 0;)
      if (n->ChildNodes[i]->Kind == enElement) stack.push_back(n->ChildNodes[i]);
  }
  return first.Found;
}

// The steps after the first, each inside the node the step before found.
const TEBillXMLNode* FindRest(const TEBillXMLNode* From, std::initializer_list<StringView> Names) {
  return From ? FindPath(From, Names) : nullptr;
}

}  // namespace

namespace {

// The values from the first steps' nodes (CIIFirstSteps or UBLFirstSteps, in that order).
TEInvoiceKeyValues KeyValuesFrom(const TEBillXMLNode& Root, TEInvoiceFormat Format, const TEBillXMLNode* const* First) {
  TEInvoiceKeyValues v;
  auto set = [](String& Field, const TEBillXMLNode* n) {
    if (n) Field = n->Text();
  };
  const TEBillXMLNode* date = nullptr;
  if (Format == efCII) {
    set(v.Number, FindRest(First[0], {u"ID"}));
    date = FindRest(First[0], {u"IssueDateTime", u"DateTimeString"});
    set(v.Amount, FindRest(First[1], {u"SpecifiedTradeSettlementHeaderMonetarySummation", u"DuePayableAmount"}));
    set(v.Seller, FindRest(First[2], {u"ApplicableHeaderTradeAgreement", u"SellerTradeParty", u"Name"}));
    set(v.Buyer, FindRest(First[2], {u"ApplicableHeaderTradeAgreement", u"BuyerTradeParty", u"Name"}));
  } else if (Format == efUBL) {
    // The invoice's own ID child; an ID inside the extensions (signatures) would come first.
    const TEBillXMLNode* id = Root.ChildElement(u"ID");
    set(v.Number, id ? id : First[0]);
    date = First[1];
    set(v.Amount, FindRest(First[2], {u"PayableAmount"}));
    set(v.Seller, FindRest(First[3], {u"Party", u"PartyName", u"Name"}));
    set(v.Buyer, FindRest(First[4], {u"Party", u"PartyName", u"Name"}));
  } else {
    return v;
  }
  if (date) {
    try {
      const String t = date->Text();
      v.Date = FormatInvoiceDate(Format == efCII ? ParseCIIDate(t) : ParseUBLDate(t));
    } catch (const rtl::EConvertError&) {
      // The date alone stays "-".
    }
  }
  return v;
}

}  // namespace

TEInvoiceKeyValues InvoiceKeyValues(const TEBillXMLNode& Root, TEInvoiceFormat Format) {
  if (Format == efCII) return KeyValuesFrom(Root, Format, FindXMLNodes(Root, CIIFirstSteps).data());
  if (Format == efUBL) return KeyValuesFrom(Root, Format, FindXMLNodes(Root, UBLFirstSteps).data());
  return TEInvoiceKeyValues();
}

namespace {

// Writes the node and its subtree into Sink (Text: a run of characters, Break: one LF); Visit sees
// every node in document order.
template <typename TSink, typename TVisit>
void DumpNodes(const TEBillXMLNode& Node, TSink& Sink, TVisit&& Visit) {
  std::vector<const TEBillXMLNode*> stack{&Node};
  while (!stack.empty()) {
    const TEBillXMLNode* n = stack.back();
    stack.pop_back();
    Visit(*n);
    Sink.Break();
    Sink.Text(n->NodeName);
    if (n->IsTextElement()) {
      Sink.Text(u": ");
      const String& text = n->ChildNodes[0]->Value;
      if (n->Kind == enElement && IsBinaryObjectName(n->NodeName)) {
        // The grid shows no such line: where the lines are not kept, its content is left out.
        if (!Sink.KeepsBinaryText()) continue;
        // Base64 ignores its line breaks: the content stays one line of the dump, its pieces
        // holding no line break.
        Sink.Reserve(text.size());
        for (size_t i = 0, n = text.size(); i < n;) {
          size_t j = i;
          while (j < n && text[j] > u' ') ++j;
          Sink.PlainText(StringView(text).substr(i, j - i));
          while (j < n && text[j] <= u' ') ++j;
          i = j;
        }
      } else {
        Sink.Text(text);
      }
      continue;
    }
    Sink.Break();
    for (size_t i = n->ChildNodes.size(); i-- > 0;) stack.push_back(n->ChildNodes[i]);
  }
}

struct TStringSink {
  String& Out;
  void Text(StringView s) { Out += s; }
  void PlainText(StringView s) { Out += s; }
  void Reserve(size_t n) { Out.reserve(Out.size() + n); }
  bool KeepsBinaryText() const { return true; }
  void Break() { Out += u'\n'; }
};

// The dump's lines as they come, without the dump's text: every pair of consecutive LFs made one
// (a run of k LFs gives (k + 1) / 2), then lines cut at LF, CR and CR LF as SplitDumpLines cuts
// them. Each finished line goes to Line.
template <typename TLine>
class TDumpLineSink {
 public:
  // Without BinaryText the lines of binary objects end after the name's ": ".
  explicit TDumpLineSink(TLine& Line, bool BinaryText = true) : FLine(Line), FBinaryText(BinaryText) {}
  bool KeepsBinaryText() const { return FBinaryText; }
  void Break() { ++FBreaks; }
  void Text(StringView s) {
    if (s.empty()) return;
    Flush();
    bool plain = true;
    // One comparison for nearly every character: both breaks lie below the first printable one.
    for (Char c : s)
      if (c <= u'\r' && (c == u'\n' || c == u'\r')) {
        plain = false;
        break;
      }
    if (plain) {
      FAfterCR = false;
      FCurrent += s;
      return;
    }
    for (Char c : s) {
      if (c == u'\n') {
        ++FBreaks;
        continue;
      }
      Flush();
      if (c == u'\r') {
        EndLine();
        FAfterCR = true;
      } else {
        FAfterCR = false;
        FCurrent += c;
      }
    }
  }
  // A text that holds no CR and no LF.
  void PlainText(StringView s) {
    if (s.empty()) return;
    Flush();
    FAfterCR = false;
    FCurrent += s;
  }
  // Room for n more characters of the line being written.
  void Reserve(size_t n) { FCurrent.reserve(FCurrent.size() + n); }
  // The text's last line, when it does not end with a line break.
  void Finish() {
    Flush();
    if (!FCurrent.empty()) EndLine();
  }

 private:
  TLine& FLine;
  const bool FBinaryText;
  String FCurrent;
  size_t FBreaks = 0;
  bool FAfterCR = false;

  // Line may take the text of the line.
  void EndLine() {
    FLine(FCurrent);
    FCurrent.clear();
  }
  // The LFs of the run before the next character.
  void Flush() {
    for (size_t k = (FBreaks + 1) / 2; k > 0; --k) {
      // The LF of a CR LF ends no line of its own.
      if (!FAfterCR) EndLine();
      FAfterCR = false;
    }
    FBreaks = 0;
  }
};

StringView DumpTitle(TEInvoiceFormat Format) {
  return Format == efCII ? u"E-Rechnung Details (CII-Format)" : u"E-Rechnung Details (UBL-Format)";
}

// The dump of a document (title line and nodes) line by line into Line.
template <typename TLine, typename TVisit>
void WriteDumpLines(const TEBillXMLNode& Root, TEInvoiceFormat Format, TLine& Line, TVisit&& Visit,
                    bool BinaryText = true) {
  TDumpLineSink sink(Line, BinaryText);
  sink.Text(DumpTitle(Format));
  DumpNodes(Root, sink, Visit);
  sink.Finish();
}

void NoVisit(const TEBillXMLNode&) {}

}  // namespace

void DumpXMLNode(const TEBillXMLNode& Node, String& Out) {
  TStringSink sink{Out};
  DumpNodes(Node, sink, NoVisit);
}

namespace {

// At least as many characters as DumpXMLNode writes for Node, so that the dump is made in one
// allocation.
size_t DumpSizeBound(const TEBillXMLNode& Node) {
  size_t n = 0;
  std::vector<const TEBillXMLNode*> stack{&Node};
  while (!stack.empty()) {
    const TEBillXMLNode* e = stack.back();
    stack.pop_back();
    n += 1 + e->NodeName.size();
    if (e->IsTextElement()) {
      n += 2 + e->ChildNodes[0]->Value.size();
      continue;
    }
    ++n;
    for (const TEBillXMLNode* c : e->ChildNodes) stack.push_back(c);
  }
  return n;
}

}  // namespace

String InvoiceDumpText(const TEBillXMLNode& Root, TEInvoiceFormat Format) {
  String raw(DumpTitle(Format));
  raw.reserve(raw.size() + DumpSizeBound(Root));
  DumpXMLNode(Root, raw);
  // In place: the pass only ever writes behind where it reads.
  size_t w = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    raw[w++] = raw[i];
    if (raw[i] == u'\n' && i + 1 < raw.size() && raw[i + 1] == u'\n') ++i;
  }
  raw.resize(w);
  return raw;
}

std::vector<String> SplitDumpLines(StringView Text) { return SplitLines(Text); }

namespace {

// A long line (an attachment's Base64) is moved into the list, a short one copied: the writer's
// buffer keeps its room for the lines after it.
void KeepLine(std::vector<String>& Lines, String& Line) {
  if (Line.size() >= 4096) Lines.push_back(std::move(Line));
  else Lines.push_back(Line);
}

}  // namespace

std::vector<String> InvoiceDumpLines(const TEBillXMLNode& Root, TEInvoiceFormat Format) {
  std::vector<String> lines;
  auto line = [&](String& l) { KeepLine(lines, l); };
  WriteDumpLines(Root, Format, line, NoVisit);
  return lines;
}

bool IsSkippedGridName(StringView Text) {
  // A match is a whole name or names joined by ";", nine characters ("ProfileID") at the least,
  // and begins as a name does (with C, P, B or G, in either case; a ";" first follows a letter).
  if (Text.size() < 9) return false;
  if (Text[0] < 0x80) {
    const Char first = Char(Text[0] & ~0x20);
    if (first != u'C' && first != u'P' && first != u'B' && first != u'G') return false;
  }
  // The whole-word test on the skip names, without case mapping for the ASCII texts nearly every
  // line is (the same answer: the names are ASCII, and ASCII letters map to ASCII).
  if (Text.empty() || Text.size() > SkipNames.size()) return false;
  // The names hold letters and ";" only: a text with any other ASCII character (every pair line
  // has its ":") occurs nowhere in them.
  for (Char c : Text) {
    if (c >= 0x80) return PosWholeWord(Text, SkipNames) != 0;
    if (c != u';' && !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  }
  // Without a ";" the text can only be one whole name: a length none of them has is no match.
  static const std::vector<size_t> nameLengths = [] {
    std::vector<size_t> l;
    for (size_t at = 0; at <= SkipNames.size();) {
      size_t end = SkipNames.find(u';', at);
      if (end == StringView::npos) end = SkipNames.size();
      l.push_back(end - at);
      at = end + 1;
    }
    return l;
  }();
  if (Text.find(u';') == StringView::npos &&
      std::find(nameLengths.begin(), nameLengths.end(), Text.size()) == nameLengths.end())
    return false;
  static const String upperNames = [] {
    String u(SkipNames);
    for (Char& c : u)
      if (c >= u'a' && c <= u'z') c = Char(c - 32);
    return u;
  }();
  Char buf[SkipNames.size()];
  for (size_t i = 0; i < Text.size(); ++i) buf[i] = Text[i] >= u'a' && Text[i] <= u'z' ? Char(Text[i] - 32) : Text[i];
  const StringView upper(buf, Text.size());
  const size_t at = StringView(upperNames).find(upper);
  if (at == String::npos) return false;
  auto letter = [](Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  const size_t end = at + upper.size();
  return !(at > 0 && letter(SkipNames[at - 1])) && !(end < SkipNames.size() && letter(SkipNames[end]));
}

namespace {

// The grid rows of the dump's lines, a line at a time.
class TGridRowsBuilder {
 public:
  explicit TGridRowsBuilder(size_t Rows = 0) {
    FRows.reserve(Rows);
    // Many rows are megabytes, written once: huge pages spare a page fault each 4 KB.
    rtl::AdviseHugePages(FRows.data(), FRows.capacity() * sizeof(TEInvoiceGridRow));
  }
  void Add(const String& Line) {
    if (Line.empty() || Line == u"#text" || IsSkippedGridName(Line)) return;
    const size_t colon = Line.find(u':');
    if (colon == String::npos) {
      if (FCol == -1) {
        FCol = 0;
        ++FRow;
      }
      Cell(FRow, FCol) = Line;
      if (++FCol == 3) {
        ++FRow;
        FCol = 0;
      }
      return;
    }
    const StringView key = TrimView(StringView(Line).substr(0, colon));
    const StringView value = TrimView(StringView(Line).substr(colon + 1));
    if (IsSkippedGridName(key) || IsBinaryObjectName(key)) return;
    if (FCol >= 2) ++FRow;
    FCol = -1;
    Cell(FRow, 1) = key;
    Cell(FRow, 2) = value;
    ++FRow;
  }
  std::vector<TEInvoiceGridRow> Finish() {
    FRows.resize(FRow + ((FCol == 1 || FCol == 2) ? 1 : 0));
    return std::move(FRows);
  }

 private:
  std::vector<TEInvoiceGridRow> FRows;
  int FCol = 0;
  size_t FRow = 0;

  String& Cell(size_t R, int C) {
    while (FRows.size() <= R) FRows.emplace_back();
    return FRows[R][size_t(C)];
  }
};

}  // namespace

std::vector<TEInvoiceGridRow> FillGridRows(const std::vector<String>& Lines) {
  TGridRowsBuilder grid;
  for (const String& line : Lines) grid.Add(line);
  return grid.Finish();
}

namespace {

// The attachment of a document reference holding an embedded object, else nothing. With Objects
// the content is left for the caller, and the object goes to Objects.
void AddAttachment(const TEBillXMLNode& Node, std::vector<TEInvoiceAttachment>& Out,
                   std::vector<const TEBillXMLNode*>* Objects = nullptr) {
  constexpr StringView UBLReference = u"AdditionalDocumentReference", CIIReference = u"AdditionalReferencedDocument";
  const bool ubl = Node.NodeName == UBLReference;
  const bool cii = Node.NodeName == CIIReference;
  if (!ubl && !cii) return;
  const TEBillXMLNode* object = nullptr;
  if (cii) {
    object = Node.ChildElement(u"AttachmentBinaryObject");
  } else if (const TEBillXMLNode* a = Node.ChildElement(u"Attachment")) {
    object = a->ChildElement(u"EmbeddedDocumentBinaryObject");
  }
  if (!object) return;
  TEInvoiceAttachment att;
  if (const TEBillXMLNode* id = Node.ChildElement(ubl ? u"ID" : u"IssuerAssignedID")) att.Name = id->Text();
  if (Objects) Objects->push_back(object);
  else att.Base64 = object->Text();
  att.MimeCode = object->Attribute(u"mimeCode");
  att.FileName = object->Attribute(u"filename");
  Out.push_back(std::move(att));
}

}  // namespace

std::vector<TEInvoiceAttachment> InvoiceAttachments(const TEBillXMLNode& Root) {
  std::vector<TEInvoiceAttachment> out;
  std::vector<const TEBillXMLNode*> stack{&Root};
  while (!stack.empty()) {
    const TEBillXMLNode* n = stack.back();
    stack.pop_back();
    AddAttachment(*n, out);
    for (size_t i = n->ChildNodes.size(); i-- > 0;)
      if (n->ChildNodes[i]->Kind == enElement) stack.push_back(n->ChildNodes[i]);
  }
  return out;
}

String AttachmentTempName(const TEInvoiceAttachment& Attachment) {
  static const struct {
    StringView Mime, Ext;
  } types[] = {{u"application/pdf", u".pdf"},
               {u"image/png", u".png"},
               {u"image/jpeg", u".jpg"},
               {u"text/csv", u".csv"},
               {u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", u".xlsx"},
               {u"application/vnd.oasis.opendocument.spreadsheet", u".ods"},
               {u"application/xml", u".xml"},
               {u"text/xml", u".xml"}};
  StringView ext = u".bin";
  const StringView mime = TrimView(Attachment.MimeCode);
  for (const auto& t : types)
    if (SameTextASCII(mime, t.Mime)) ext = t.Ext;
  const String& source = TrimView(Attachment.FileName).empty() ? Attachment.Name : Attachment.FileName;
  String name;
  for (Char c : source) {
    const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'_' || c == u'-';
    name += ok ? c : u'_';
  }
  size_t lead = name.find_first_not_of(u'.');
  name.erase(0, lead == String::npos ? name.size() : lead);
  // The declared type's extension, unless the name ends with it already.
  const bool hasExt = name.size() >= ext.size() && SameTextASCII(StringView(name).substr(name.size() - ext.size()), ext);
  if (hasExt) name.resize(name.size() - ext.size());
  if (name.empty()) name = u"attachment";
  if (name.size() > 100 - ext.size()) name.resize(100 - ext.size());
  return name + String(ext);
}

String OpenEInvoiceAttachment(const TEInvoiceAttachment& Attachment) {
  const String path = Base64ToTempFile(Attachment.Base64, AttachmentTempName(Attachment));
  OpenWithDesktop(path);
  return path;
}

void SaveEInvoiceAttachment(const TEInvoiceAttachment& Attachment, const String& Path) {
  Base64ToFile(Attachment.Base64, Path);
}

TEInvoice LoadEInvoice(const uint8_t* Data, size_t Size, bool KeepDumpLines) {
  TEInvoice inv;
  std::unique_ptr<TEBillXMLDocument> doc;
  String reason;
  try {
    doc = std::make_unique<TEBillXMLDocument>(Data, Size);
  } catch (const rtl::Exception& e) {
    reason = e.Message();
  }
  if (!doc) {
    // Not XML: the markers, else the invoice namespaces, tell whether it meant to be an invoice
    // (a file cut short may end before the first marker).
    const String text = rtl::UTF8ToUTF16(Data, Size);
    inv.Format = DetectInvoiceByMarkers(text);
    if (inv.Format == efUnknown) {
      if (text.find(CIINS) != String::npos) inv.Format = efCII;
      else if (text.find(UBLInvoiceNS) != String::npos || text.find(UBLCreditNoteNS) != String::npos)
        inv.Format = efUBL;
    }
    if (inv.Format == efUnknown) {
      inv.DumpLines = {String(SEInvoiceUnknown)};
      inv.Rows = FillGridRows(inv.DumpLines);
      if (!KeepDumpLines) inv.DumpLines.clear();
    } else {
      inv.Error = String(SEInvoiceFailed) + reason;
    }
    return inv;
  }
  const TEBillXMLNode& root = *doc->DocumentElement();
  inv.Format = DetectInvoiceByRoot(root);
  if (inv.Format == efUnknown) {
    // The markers are ASCII: in UTF-8 they are found in the bytes as they stand.
    if (IsUTF16EBillText(Data, Size)) {
      inv.Format = DetectInvoiceByMarkers(DecodeEBillText(Data, Size));
    } else {
      const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
      if (bytes.find("rsm:CrossIndustryInvoice") != bytes.npos && bytes.find("</ram") != bytes.npos) inv.Format = efCII;
      else if (bytes.find("ubl:Invoice") != bytes.npos && bytes.find("</cac:") != bytes.npos) inv.Format = efUBL;
    }
  }
  if (inv.Format == efUnknown) {
    inv.DumpLines = {String(SEInvoiceUnknown)};
  } else {
    // The dump's lines, the grid rows, the key values' first steps and the attachments in one
    // walk over the tree (texts and comments match no name searched for).
    // About one line and at most one row a node: room reserved once (what stays unused is never
    // touched).
    TGridRowsBuilder grid(doc->NodeCount() + 1);
    if (KeepDumpLines) inv.DumpLines.reserve(doc->NodeCount() + 1);
    auto line = [&](String& l) {
      grid.Add(l);
      if (KeepDumpLines) KeepLine(inv.DumpLines, l);
    };
    std::vector<const TEBillXMLNode*> objects;
    TFirstNodes<5> first{UBLFirstSteps};
    if (inv.Format == efCII) first.Names = {CIIFirstSteps[0], CIIFirstSteps[1], CIIFirstSteps[2], u"", u""};
    WriteDumpLines(root, inv.Format, line, [&](const TEBillXMLNode& n) {
      if (n.Kind != enElement) return;
      first.Visit(n);
      AddAttachment(n, inv.Attachments, &objects);
    }, KeepDumpLines);
    // The dump has been written: the objects' texts move into the attachments.
    for (size_t i = 0; i < objects.size(); ++i) inv.Attachments[i].Base64 = doc->TakeText(*objects[i]);
    inv.Rows = grid.Finish();
    inv.Values = KeyValuesFrom(root, inv.Format, first.Found.data());
    return inv;
  }
  inv.Rows = FillGridRows(inv.DumpLines);
  if (!KeepDumpLines) inv.DumpLines.clear();
  return inv;
}

}  // namespace qv
