#include "formats/text/text_document.h"

#include <algorithm>
#include <cstring>

#include "markup/escape_tables.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "markup/text_scan.h"
#include "rtl/codepage.h"

namespace qv {

namespace {

constexpr int32_t kDefaultChunk = 512000;
// Text is escaped into the HTML in pieces of about this many characters.
constexpr size_t kEscapePiece = 65536;

bool IsUTF16ByZeros(const uint8_t* B, size_t N, size_t ZeroLane) {
  // Most texts have no zero byte at all, which one fast search tells.
  if (N < 2 || !std::memchr(B, 0, N)) return false;
  size_t lane = 0, zeros = 0;
  for (size_t i = 0; i + 1 < N; i += 2) {
    ++lane;
    if (B[i + ZeroLane] == 0) ++zeros;
    if (B[i + 1 - ZeroLane] == 0) return false;
  }
  return zeros * 3 >= lane && zeros > 0;
}

// The bytes of a UTF-8 sequence that the end of B[From, N) cuts short; 0 when none is cut.
size_t CutUTF8Tail(const uint8_t* B, size_t From, size_t N) {
  if (N <= From || !(B[N - 1] & 0x80)) return 0;
  size_t i = N;
  while (i > From && (B[i - 1] & 0xC0) == 0x80 && N - i < 3) --i;
  if (i == From || B[i - 1] < 0xC0) return 0;
  const uint8_t lead = B[i - 1];
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return N - (i - 1) < need ? N - (i - 1) : 0;
}

void AppendEscaped(TFastString& Out, const String& Text) {
  for (size_t i = 0; i < Text.size();) {
    size_t n = std::min(kEscapePiece, Text.size() - i);
    // A surrogate pair stays in one piece.
    if (i + n < Text.size() && Text[i + n - 1] >= 0xD800 && Text[i + n - 1] <= 0xDBFF) ++n;
    const String piece = EscapeHTMLText(Text.substr(i, n));
    Out.Add(piece);
    i += n;
  }
}

}  // namespace

// ---- TTextDocument ----

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TTextDocument, THtOfficeDocument)

int32_t TTextDocument::ChunkSizeOverride = 0;

int32_t TTextDocument::ChunkSize() { return ChunkSizeOverride > 0 ? ChunkSizeOverride : kDefaultChunk; }

// A text has no pictures: it loads without an image converter.
TTextDocument::TTextDocument() { SetTextOnly(true); }

String TTextDocument::GetCSS() {
  return u"a {text-decoration: none; color: inherit} a:link:hover {text-decoration:underline} .cres "
         u"{color:navy;font-weight:bold} .cstr {color:blue} .ccom {color:green;font-weight:italic}";
}

void TTextDocument::ChooseEncoding(size_t& MarkLength) {
  const uint8_t* b = FBuffer.data();
  const size_t n = size_t(FCount);
  MarkLength = 0;
  rtl::TBOMKind bom = rtl::DetectBOM(b, n, MarkLength);
  if (bom == rtl::bomUTF8) {
    FEncoding = teUTF8;
  } else if (bom == rtl::bomUTF16LE || bom == rtl::bomUTF32LE) {
    // FF FE is the mark of UTF-16 little-endian, whatever follows it.
    MarkLength = 2;
    FEncoding = teUTF16LE;
  } else if (bom == rtl::bomUTF16BE) {
    FEncoding = teUTF16BE;
  } else {
    MarkLength = 0;
    if (IsUTF16ByZeros(b, n, 1))
      FEncoding = teUTF16LE;
    else if (IsUTF16ByZeros(b, n, 0))
      FEncoding = teUTF16BE;
    // A character cut by the end of the chunk is judged with the next one.
    else if (THtmlParser::IsUTF8Buffer(b, int32_t(n - (FShortRead ? 0 : CutUTF8Tail(b, 0, n)))))
      FEncoding = teUTF8;
    else {
      FEncoding = teSystem;
      FCodePage = rtl::DefaultSystemCodePage;
    }
  }
}

void TTextDocument::DecodeChunk(size_t Skip) {
  const uint8_t* b = FBuffer.data();
  size_t n = size_t(FCount);
  size_t keep = 0;  // bytes handed back to the next read
  if (!FShortRead && n > Skip) {
    if (FEncoding == teUTF8) {
      keep = CutUTF8Tail(b, Skip, n);
    } else if (FEncoding == teUTF16LE || FEncoding == teUTF16BE) {
      // Units are copied as they are, so only a cut unit waits for the next read.
      keep = (n - Skip) % 2;
    }
    // Reads are long enough for one whole character; this guards malformed bytes.
    if (keep >= n - Skip) keep = 0;
  }
  n -= keep;
  FSavedPosition -= int64_t(keep);
  const uint8_t* p = b + Skip;
  const size_t len = n - std::min(n, Skip);
  switch (FEncoding) {
    case teUTF8: AppendUTF8Text(FText, p, len); break;
    case teUTF16LE:
    case teUTF16BE: {
      const size_t units = len / 2;
      const size_t at = FText.size();
      FText.resize(at + units + len % 2);
      for (size_t k = 0; k < units; ++k)
        FText[at + k] = FEncoding == teUTF16LE ? Char(p[2 * k] | p[2 * k + 1] << 8) : Char(p[2 * k] << 8 | p[2 * k + 1]);
      // An odd byte at the very end is no character.
      if (len % 2) FText[at + units] = 0xFFFD;
      break;
    }
    default: {
      const size_t at = FText.size();
      FText += rtl::DecodeCodePage(p, len, FCodePage);
      // The five bytes Windows-1252 leaves without a character.
      for (size_t k = at; k < FText.size(); ++k)
        if (FText[k] == 0x81 || FText[k] == 0x8D || FText[k] == 0x8F || FText[k] == 0x90 || FText[k] == 0x9D)
          FText[k] = 0xFFFD;
      break;
    }
  }
}

bool TTextDocument::ReadNextChunk() {
  if (FStream->Position() != FSavedPosition) FStream->Seek(FSavedPosition, rtl::soBeginning);
  // The encoding is judged on a whole first chunk, whatever size later reads have.
  const int64_t chunk = FEncoding == teNone ? kDefaultChunk : ChunkSize();
  int64_t request = std::min<int64_t>(chunk, std::max<int64_t>(0, FStreamSize - FSavedPosition));
  // At least one whole character; whole code units of UTF-16 unless only one byte is left.
  request = std::min(std::max<int64_t>(request, 4), std::max<int64_t>(0, FStreamSize - FSavedPosition));
  if ((FEncoding == teUTF16LE || FEncoding == teUTF16BE) && request > 1) request &= ~int64_t(1);
  if (request <= 0) {
    FShortRead = true;
    FCount = 0;
    return false;
  }
  if (int64_t(FBuffer.size()) < request) FBuffer.resize(size_t(request));
  FCount = int32_t(FStream->Read(FBuffer.data(), request));
  if (FCount < 0) FCount = 0;
  FSavedPosition = FStream->Position();
  FShortRead = FCount < request || FSavedPosition >= FStreamSize;
  if (FCount == 0) {
    FShortRead = true;
    return false;
  }
  size_t mark = 0;
  if (FEncoding == teNone) {
    ChooseEncoding(mark);
    // Smaller reads from here on: the bytes behind the first of them are read again.
    int64_t first = std::max<int64_t>(ChunkSize(), int64_t(mark) + 4);
    if (FEncoding == teUTF16LE || FEncoding == teUTF16BE) first += (first - int64_t(mark)) % 2;
    if (FCount > first) {
      FSavedPosition -= FCount - first;
      FCount = int32_t(first);
      FShortRead = false;
    }
  }
  DecodeChunk(mark);
  return true;
}

void TTextDocument::LoadDocument() {
  FText.clear();
  FShortRead = false;
  FEncoding = teNone;
  FSavedPosition = FStream->Position();
  FBuffer.resize(size_t(std::clamp<int64_t>(FStreamSize - FSavedPosition, 0, kDefaultChunk)));
  ReadNextChunk();
}

void TTextDocument::ReadRest() {
  while (!FShortRead && ReadNextChunk()) {
  }
}

String TTextDocument::AsText(const THtTextCallback& Callback) {
  ReadRest();
  if (Callback) {
    TFastString piece(4096);
    piece.Add(FText);
    Callback(this, piece);
  }
  return FText;
}

void TTextDocument::BuildBody() {
  ReadRest();
  FHTML->Add(u"<div class=\"part docbody\" style=\"white-space: pre-wrap\">");
  AppendEscaped(*FHTML, FText);
  FHTML->Add(u"</div>");
}

String TTextDocument::AsHTML() {
  if (!FBuilt) {
    BuildBody();
    FBuilt = true;
  }
  return THtOfficeDocument::AsHTML();
}

String TTextDocument::GetHTML() {
  if (!FBuilt) {
    BuildBody();
    FBuilt = true;
  }
  const String css = GetCSS();
  constexpr StringView open = u"<style>", close = u"</style>";
  const size_t head = open.size() + css.size() + close.size();
  // The body of a large file is most of the result: it goes straight from the builder's chunks
  // into the string, reserved whole and not cleared first, which a concatenation would copy a
  // second time.
  String html;
  html.reserve(head + size_t(FHTML->TotalLength()));
  html.append(open).append(css).append(close);
  for (const TFSNode* c = &FHTML->FFirst; c; c = c->Next)
    if (c->Len > 0) html.append(c->Data, size_t(c->Len));
  return html;
}

// ---- TCSVDocument ----

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TCSVDocument, TTextDocument)

TCSVDocument::TCSVDocument() = default;

void TCSVDocument::LoadDocument() {
  TTextDocument::LoadDocument();
  // The window starts as full as a refill leaves it (smaller reads than a first chunk only fill
  // it so far).
  while (!FShortRead && FText.size() <= size_t(RefillLimit) && ReadNextChunk()) {
  }
  DetectSeparator();
}

void TCSVDocument::DetectSeparator() {
  FSeparator = u',';
  size_t commas = 0, semicolons = 0;
  bool quoted = false;
  for (Char c : FText) {
    if (c < 32 && commas + semicolons > 0) break;
    if (c == u'"')
      quoted = !quoted;
    else if (!quoted && c == u',')
      ++commas;
    else if (!quoted && c == u';')
      ++semicolons;
  }
  if (commas < semicolons) FSeparator = u';';
  FCursor = 0;
}

void TCSVDocument::Refill() {
  if (FShortRead || FText.size() - FCursor > size_t(RefillLimit)) return;
  FText.erase(0, FCursor);
  FNoQuoteBefore = FNoQuoteBefore > FCursor ? FNoQuoteBefore - FCursor : 0;
  FCursor = 0;
  while (!FShortRead && FText.size() <= size_t(RefillLimit)) ReadNextChunk();
  // One chunk beyond the limit keeps reads whole.
  if (!FShortRead) ReadNextChunk();
}

bool TCSVDocument::ClosesWithin(size_t From, size_t Limit) {
  const size_t end = std::min(FText.size(), Limit);
  size_t i = std::max(From, FNoQuoteBefore);
  bool quoteSeen = false;
  for (; i < end; ++i) {
    const Char c = FText[i];
    if (c == u'"') {
      if (i + 1 < FText.size() && FText[i + 1] == u'"') {
        quoteSeen = true;
        ++i;
        continue;
      }
      return true;
    }
  }
  if (!quoteSeen) FNoQuoteBefore = std::max(FNoQuoteBefore, i);
  return false;
}

bool TCSVDocument::ReadRow() {
  Refill();
  const String& t = FText;
  const StringView text(t);
  // Line ends and blank lines before a row belong to no row.
  while (FCursor < t.size() && t[FCursor] < 32 && t[FCursor] != u'\t') ++FCursor;
  if (FCursor >= t.size()) return false;
  BeginRow();
  String& value = FValue;
  auto isStop = [](Char c) { return c < 32 && c != u'\t'; };
  const Char sep = FSeparator;
  while (FCursor < t.size() && !isStop(t[FCursor])) {
    const Char c = t[FCursor];
    if (c == sep) {
      AddCell(StringView());
    } else if (c == u'"') {
      const size_t start = ++FCursor;
      // A value without doubled quotes and line breaks is passed as it stands in the window.
      size_t run = start;
      while (run < t.size() && t[run] != u'"' && t[run] >= 32) ++run;
      if (run < t.size() && t[run] == u'"' && (run + 1 >= t.size() || t[run + 1] != u'"')) {
        AddCell(text.substr(start, run - start));
        FCursor = run + 1;
        if (FCursor < t.size() && t[FCursor] == sep) ++FCursor;
        continue;
      }
      value.clear();
      bool spansLines = false;
      while (FCursor < t.size()) {
        // A run of ordinary characters at once.
        run = FCursor;
        while (run < t.size() && t[run] != u'"' && t[run] >= 32) ++run;
        if (run > FCursor) {
          value.append(t, FCursor, run - FCursor);
          FCursor = run;
          continue;
        }
        const Char d = t[FCursor];
        if (d == u'"') {
          if (FCursor + 1 < t.size() && t[FCursor + 1] == u'"') {
            value += u'"';
            FCursor += 2;
            continue;
          }
          break;
        }
        if (isStop(d)) {
          if (!spansLines && !ClosesWithin(FCursor, start + size_t(RefillLimit) + 1)) break;
          spansLines = true;
        }
        value += d;
        ++FCursor;
      }
      AddCell(value);
      if (FCursor < t.size() && t[FCursor] == u'"') ++FCursor;
    } else {
      const size_t start = FCursor;
      while (FCursor < t.size() && t[FCursor] != sep && !isStop(t[FCursor])) ++FCursor;
      AddCell(text.substr(start, FCursor - start));
    }
    if (FCursor < t.size() && t[FCursor] == sep) ++FCursor;
  }
  while (FCursor < t.size() && t[FCursor] < 32) ++FCursor;
  EndRow();
  return true;
}

void TCSVDocument::WriteTables(int32_t Rows) {
  DetectSeparator();
  Refill();
  while (FCursor < FText.size()) {
    FHTML->Add(u"<table class=\"csv\">");
    for (int32_t i = 0; i < Rows && ReadRow(); ++i) {
    }
    FHTML->Add(u"</table>");
    Refill();
    while (FCursor < FText.size() && FText[FCursor] < 32) ++FCursor;
  }
}

void TCSVDocument::BeginRow() { FHTML->Add(u"<tr>"); }

void TCSVDocument::AddCell(StringView Value) {
  constexpr StringView open = u"<td>", close = u"</td>";
  const size_t n = Value.size();
  // Most cells need no reference: "<td>", the value and "</td>" are written straight into the
  // builder's chunk while the value is checked.
  TFastString& out = *FHTML;
  const int64_t need = int64_t(open.size() + n + close.size());
  if (need <= INT32_MAX - out.TotalLength()) {
    Char* d = out.FCurrent->Size - out.FCurrent->Len >= need ? out.FCurrent->Data + out.FCurrent->Len
                                                             : out.AddNode(int32_t(need));
    Char* p = std::copy(open.begin(), open.end(), d);
    size_t i = 0;
    for (; i < n; ++i) {
      const Char c = Value[i];
      if (c >= 0x100 || TextEscapeExtra[c] != 0) break;
      p[i] = c;
    }
    if (i == n) {
      std::copy(close.begin(), close.end(), p + n);
      out.FCurrent->Len += int32_t(need);
      return;
    }
  }
  out.Add(open);
  out.Add(EscapeHTMLText(String(Value)));
  out.Add(close);
}

void TCSVDocument::EndRow() { FHTML->Add(u"</tr>"); }

void TCSVDocument::BuildBody() {
  FHTML->Add(u"<style>.csv {border-collapse:collapse} .csv td {padding: 3px; border: solid #eee 1px}</style>");
  FHTML->Add(u"<div class=\"part docbody\">");
  WriteTables(MaxRows);
  FHTML->Add(u"</div>");
}

}  // namespace qv
