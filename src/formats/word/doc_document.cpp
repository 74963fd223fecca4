/*
 * Loads a binary Word file into text blocks and an HTML tree, and serves CSS, pictures and plain
 * text from them. LoadDocument drives the work: the header block read by ReadFIB gives the
 * positions of the tables, the piece table fills Text, and later steps use Text to turn file
 * positions into character positions. A text-only load ends there. Otherwise fonts, styles and
 * sections are read, nodes are built below CurrentNode inside Root, and the tree is written to
 * FHTML. Word 2 files leave at the start, and Word 95 files take shorter branches with their own
 * header block.
 */
#include "formats/word/doc_document.h"

#include <algorithm>
#include <cstring>

#include "formats/word/docx_shared_routines.h"
#include "office/cdf_container.h"
#include "office/office_conversions.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Bytes of an 8-bit code page, one character per byte, so that character positions and file
// positions stay in step even where a code page would compose two bytes into one character.
String DecodeAnsi(const uint8_t* Data, size_t Len, int32_t CodePage) {
  // The whole range is decoded in one call first. Only if the length differs, say 9 characters
  // from 10 bytes, is it decoded again byte by byte.
  String s = rtl::DecodeCodePage(Data, Len, uint32_t(CodePage));
  if (s.size() == Len) return s;
  s.clear();
  s.reserve(Len);
  for (size_t i = 0; i < Len; ++i) {
    const String c = rtl::DecodeCodePage(Data + i, 1, uint32_t(CodePage));
    // A byte that does not decode to exactly one character on its own still takes one place, so
    // the positions after it do not shift.
    s.push_back(c.size() == 1 ? c[0] : u'\uFFFD');
  }
  return s;
}

// Joins bytes low first, one unit per pair; a surrogate pair stays two units, so the length is
// exactly Chars. The caller must make sure that 2 * Chars bytes are there.
String DecodeUTF16(const uint8_t* Data, size_t Chars) {
  String s(Chars, u'\0');
  for (size_t i = 0; i < Chars; ++i) s[i] = char16_t(Data[2 * i] | Data[2 * i + 1] << 8);
  return s;
}

}  // namespace

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TWordDocument, THtOfficeBinaryDocument)

TWordDocument::TWordDocument() : ParaStyles(std::make_unique<THtObjectList>(true)) {}

TWordDocument::~TWordDocument() {
  TableStream.reset();
  FDataStream.reset();
  Root.reset();
  StyleIndexer.reset();
  Headers.Clear();
  Footers.Clear();
  ParaStyles.reset();
  Text.Clear();
}

// ---- Tree building ----

THtmlNode* TWordDocument::AddElement(const String& Tag) {
  // The node is held by the smart pointer until the tree has it, so an exception in between does
  // not leak it. The returned pointer belongs to the tree, and CurrentNode stays where it was: a
  // caller that wants to go inside must move it.
  auto n = std::make_unique<THtmlNode>(Tag);
  CurrentNode->AddNode(n.get());
  return n.release();
}

void TWordDocument::AddTextNode(THtmlNode* Parent, const String& S) {
  auto n = std::make_unique<THtmlNode>();
  n->SetContent(S);
  Parent->AddNode(n.get());
  n.release();
}

void TWordDocument::AddText(const String& S) {
  String t;
  t.reserve(S.size());
  // Control characters other than tab, line feed and carriage return are dropped, and a string
  // made only of them adds no node.
  for (Char c : S)
    if (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D) t.push_back(c);
  if (!t.empty()) AddTextNode(CurrentNode, t);
}

// ---- Loading ----

TBytes TWordDocument::ReadRange(rtl::TStream& Stream, int64_t Fc, int64_t Lcb) {
  // The length is compared with size - Fc rather than adding Fc and Lcb, which could overflow. A
  // range running past the end gives an empty result, not its first part; a short read gives fewer
  // bytes, so callers must go by the returned size.
  const int64_t size = Stream.Size();
  if (Fc < 0 || Lcb <= 0 || Fc > size || Lcb > size - Fc) return TBytes();
  TBytes b(static_cast<size_t>(Lcb));
  Stream.SetPosition(Fc);
  const int64_t got = std::max<int64_t>(Stream.Read(b.data(), Lcb), 0);
  b.resize(size_t(got));
  return b;
}

void TWordDocument::ReadFIB() {
  const TWordBytes s(MainStream->Memory(), MainStream->Size());
  // An empty stream has no memory to copy from; its FIB stays all zero.
  if (s.Size > 0) std::memcpy(Fib.Base.Raw, s.Data, size_t(std::min<int64_t>(32, s.Size)));
  // Set before the Word 95 branch returns, because 8-bit text is decoded with this code page in
  // both formats.
  CodePage = CodePageOfLid(Fib.Base.lid());
  if (Fib.Base.IsWord95()) {
    if (s.Size > 0) std::memcpy(Fib95.Raw, s.Data, size_t(std::min<int64_t>(392, s.Size)));
    return;
  }
  int64_t pos = 32;
  Fib.csw = s.U16(pos);
  pos += 2;
  // The loop runs over the stated count even though at most 14 values are kept, so that pos ends
  // behind the whole array. With csw at 14 it goes from 34 to 62, where the next count stands.
  for (int32_t i = 0; i < Fib.csw; ++i, pos += 2)
    if (i < 14) Fib.fibRgW[i] = s.U16(pos);
  Fib.cslw = s.U16(pos);
  pos += 2;
  for (int32_t i = 0; i < Fib.cslw; ++i, pos += 4)
    if (i < 22) Fib.fibRgLw[i] = s.U32(pos);
  Fib.cbRgFcLcb = s.U16(pos);
  pos += 2;
  const int32_t pairs = std::min<int32_t>(Fib.cbRgFcLcb, 93);
  for (int32_t i = 0; i < 2 * pairs; ++i, pos += 4) Fib.FcLcb[i] = s.U32(pos);
  Fib.cswNew = s.U16(pos);
}

void TWordDocument::ReadPieceTable() {
  int64_t fc, lcb;
  if (IsWord95()) {
    fc = uint32_t(Fib95.FcClx());
    lcb = uint32_t(Fib95.LcbClx());
    // With no table stated, the range of the text itself is read in its place. Text whose first
    // byte is neither 1 nor 2 then ends up in ReadUnformattedText.
    if (lcb == 0) {
      fc = uint32_t(Fib95.FcMin());
      lcb = uint32_t(Fib95.ccpText());
    }
  } else {
    fc = Fib.Fc(fibClx);
    lcb = Fib.Lcb(fibClx);
  }
  if (lcb == 0) return;
  const TBytes clx = ReadRange(*TableStream, fc, lcb);
  const TWordBytes c(clx);
  if (c.Size == 0) return;
  int64_t pos = 0;
  // Property blocks ahead of the piece table are read into a scratch list and dropped. Each step
  // moves at least 3 bytes, so the loop ends even when a block states zero length.
  while (pos < c.Size && c.U8(pos) == 1) {
    TWordPropertyList scratch;
    const int64_t cb = c.U16(pos + 1);
    int64_t at = pos + 3;
    TWordPropertyList::Read(scratch, c, at, cb, false);
    pos += 3 + cb;
  }
  if (pos >= c.Size) return;
  if (c.U8(pos) != 2) {
    ReadUnformattedText();
    return;
  }
  const int64_t lcbPcd = c.U32(pos + 1);
  pos += 5;
  // The pieces that fit both the stated size and the bytes present.
  const int64_t avail = c.Size - pos;
  // n pieces take n + 1 positions of 4 bytes and n records of 8, or 12n + 4 bytes: 28 bytes hold 2
  // pieces. The max turns a table too short for one piece into none.
  const int64_t n = std::max<int64_t>((std::min(lcbPcd, avail) - 4) / 12, 0);
  const TWordBytes m(MainStream->Memory(), MainStream->Size());
  // Each character is stored once: the pieces together never hold more text than the stream.
  int64_t budget = m.Size;
  for (int64_t i = 0; i < n && budget > 0; ++i) {
    const int32_t cpStart = c.I32(pos + 4 * i);
    // Computed in 64 bits, since the difference of two 32-bit positions from the file can
    // overflow. Empty and reversed pieces are skipped below.
    const int64_t count = int64_t(c.I32(pos + 4 * (i + 1))) - cpStart;
    const int64_t pcd = pos + 4 * (n + 1) + 8 * i;
    const uint32_t fcRaw = c.U32(pcd + 2);
    const uint16_t prm = c.U16(pcd + 6);
    if (count <= 0) continue;
    // The low 30 bits are the position and bit 0x40000000 marks 8-bit text, whose position is
    // stored doubled: 0x40000800 means byte 0x400. Word 95 text is 8-bit too, but its position is
    // used as it stands.
    int64_t start = fcRaw & 0x3FFFFFFF;
    const bool ansi = IsWord95() || (fcRaw & 0x40000000) != 0;
    if (ansi && !IsWord95()) start /= 2;
    if (start >= m.Size) continue;
    const int64_t unit = ansi ? 1 : 2;
    // Clipped to the whole characters left in the stream and in the budget, so the decoders never
    // read past the end. The block's end position below is worked out from this clipped count.
    const int64_t chars = std::min({count, (m.Size - start) / unit, budget / unit});
    if (chars <= 0) continue;
    budget -= chars * unit;
    const String s = ansi ? DecodeAnsi(m.Data + start, size_t(chars), CodePage) : DecodeUTF16(m.Data + start, size_t(chars));
    Text.AddBlock(int32_t(start), int32_t(start + chars * unit), cpStart, s, ansi, prm);
  }
}

// Stores the bytes from FcMin up to FcMac as a single 8-bit block starting at character 0. The end
// is cut to the stream size; an empty range or a start past the end adds nothing.
void TWordDocument::ReadUnformattedText() {
  const int64_t a = uint32_t(Fib.Base.FcMin()), b = uint32_t(Fib.Base.FcMac());
  const int64_t size = MainStream->Size();
  if (b <= a || a >= size) return;
  const int64_t count = std::min(b, size) - a;
  Text.AddBlock(int32_t(a), int32_t(a + count), 0, DecodeAnsi(MainStream->Memory() + a, size_t(count), CodePage), true, 0);
}

rtl::TStream& TWordDocument::DataStream() {
  // A file without a Data stream keeps its text: what points into the missing stream reads from
  // an empty one and finds nothing.
  if (!FDataStream) {
    // The stream is opened on first use and then kept, so the container must already be loaded
    // when this is called.
    if (FContainer->IndexbyName(u"Data") >= 0)
      FDataStream = FContainer->StreambyName(u"Data");
    else
      FDataStream = std::make_unique<rtl::TBytesStream>();
  }
  return *FDataStream;
}

void TWordDocument::ReadSections(int64_t Fc, int64_t Lcb) {
  if (Fc == 0 || Lcb == 0) {
    Margins = {16, 16, 16, 16};
    return;
  }
  const TBytes plc = ReadRange(*TableStream, Fc, Lcb);
  const TWordBytes p(plc);
  // Sections take n + 1 positions of 4 bytes and n records of 12, or 16n + 4 bytes: 36 bytes hold
  // 2 sections.
  const int64_t n = p.Size >= 4 ? (p.Size - 4) / 16 : 0;
  // Section properties are stored once each: sections that point at them over and over read
  // no more than the stream holds (twice over) before the rest keep their defaults.
  const TWordBytes m(MainStream->Memory(), MainStream->Size());
  int64_t budget = 2 * m.Size + 65536;
  for (int64_t i = 0; i < n; ++i) {
    TWordPropertyList scratch;
    const int64_t sed = 4 * (n + 1) + 12 * i;
    const int64_t fcSepx = p.U32(sed + 2);
    if (m.Holds(fcSepx, 2)) {
      // The charge is the stated length, cut to the bytes that follow it. The budget only falls,
      // so once it is negative no later section is read.
      budget -= std::min<int64_t>(m.U16(fcSepx), m.Size - fcSepx - 2);
      if (budget >= 0) TWordPropertyList::ReadAt(scratch, fcSepx, *MainStream);
    }
    TWordSection s = DecodeSection(scratch);
    s.CpStart = p.I32(4 * i);
    s.CpEnd = p.I32(4 * (i + 1));
    Sections.push_back(s);
  }
  if (!Sections.empty()) {
    // The first section sets the page size and margins for the whole document, as GetCSS writes a
    // single page rule.
    const TWordSection& s = Sections.front();
    FPageWidth = float(s.PageWidth);
    FPageHeight = float(s.PageHeight);
    Margins = {s.Left, s.Top, s.Right, s.Bottom};
  }
}

void TWordDocument::ResolveParaProperties(int32_t Index, TWordPropertyList& Out) {
  auto* p = static_cast<TWordParaStyle*>(ParaStyles->Get(Index));
  TWordPropertyList::Prepend(Out, p->Sprms);
  // The style chain, at most six styles deep.
  // What copies cost: their operand bytes and a fixed share for each property.
  auto cost = [](const TWordPropertyList& L) {
    int64_t c = 0;
    for (const TWordProperty& q : L.Properties) c += int64_t(q.Operand.size()) + 32;
    return c;
  };
  const TWordStyleItem* chain[6];
  int32_t n = 0;
  int64_t count = 0;
  // Style 0 adds no chain. The walk ends at base 4095, at base 0 or at a style based on itself;
  // longer circles are stopped by the six-level limit.
  uint32_t a = p->Sprms.Istd;
  if (a != 0) {
    for (int32_t k = 0; k < 6; ++k) {
      if (a >= StyleSheet.Styles.size()) break;
      const TWordStyleItem& st = StyleSheet.Styles[a];
      chain[n++] = &st;
      count += cost(st.Sprms);
      const uint32_t b = st.IstdBase();
      if (b == 4095 || b == 0 || b == a) break;
      a = b;
    }
  }
  // Every paragraph style holds a copy of its chain: a file whose many paragraph styles point to
  // huge styles would ask for copies without end, so past the budget paragraphs keep their own
  // properties only.
  if (count <= PropertyBudget) {
    PropertyBudget -= count;
    // The nearest style goes in front of the paragraph's own properties and its base in front of
    // that. For style 5 based on style 2 the order is 2, 5, own, so the more specific value comes
    // later.
    for (int32_t k = 0; k < n; ++k) TWordPropertyList::Prepend(Out, chain[k]->Sprms);
  }
  if (const TWordProperty* huge = Out.Find(0x6646)) {
    if (PropertyBudget <= 0) return;
    // The operand is a position in the Data stream where more properties are stored. It is taken
    // out before ReadAt, because adding to Out may move the property that huge points to.
    const int64_t at = uint32_t(huge->AsInteger());
    TWordPropertyList::ReadAt(Out, at, DataStream());
    PropertyBudget -= cost(Out);
  }
}

// The reference positions ascend as the file lists them, so the first one in a range is found
// by binary search: the walk asks once per run.
int32_t TWordDocument::FootnoteIndex(int32_t FcFirst, int32_t FcLast) const {
  if (Footnotes.empty()) return -1;
  // File positions are turned into character positions first. With references at 10, 40 and 90, a
  // range of 30 to 50 finds index 1; a range of 50 to 80 lands on 90, which is past its end, and
  // gives -1.
  const int32_t a = Text.FctoCp(FcFirst), b = Text.FctoCpPart(FcLast, false);
  const auto it = std::lower_bound(Footnotes.begin(), Footnotes.end(), a,
                                   [](const TWordFootnote& f, int32_t v) { return f.RefCp < v; });
  return it != Footnotes.end() && it->RefCp <= b ? int32_t(it - Footnotes.begin()) : -1;
}

int32_t TWordDocument::FloatPicIndex(int32_t CpFirst, int32_t CpLast) const {
  // Works like FootnoteIndex but takes character positions directly, both ends included. FloatPics
  // must be in ascending order of Cp for the search to hold.
  const auto it = std::lower_bound(FloatPics.begin(), FloatPics.end(), CpFirst,
                                   [](const TWordFloatPic& f, int32_t v) { return f.Cp < v; });
  return it != FloatPics.end() && it->Cp <= CpLast ? int32_t(it - FloatPics.begin()) : -1;
}

void TWordDocument::LoadDocument() {
  rtl::TStream& src = *FStream;
  uint8_t sig[2] = {};
  const int64_t got = src.Read(sig, 2);
  // Seeks back by the number of bytes really read, so the next reader starts at the same place
  // even if only one byte was there.
  if (got > 0) src.Seek(-got, rtl::soCurrent);
  // Tested before the base class loads the file, since that step expects a container and this
  // format goes to its own converter.
  if (got == 2 && (sig[0] | sig[1] << 8) == 0xA5DB) {
    ConvertWord2Text();
    return;
  }
  THtOfficeBinaryDocument::LoadDocument();
  MainStream = FContainer->StreambyName(u"WordDocument");
  ReadFIB();
  // Must come before any table is read: the positions and lengths in encrypted data would be
  // meaningless.
  if (Fib.Base.IsEncrypted()) throw EHtOfficeFileEncrypted(u"File is encrypted");
  // Files up to this identifier keep their tables in the main stream, so TableStream becomes a
  // second stream over the same bytes. Later ones name 0Table or 1Table, and a missing 0Table
  // falls back to 1Table.
  if (Fib.Base.wIdent() <= 0xA5EB)
    TableStream = std::make_unique<rtl::TBytesStream>(MainStream->Bytes());
  else if (Fib.Base.UsesTable1())
    TableStream = FContainer->StreambyName(u"1Table");
  else if (FContainer->IndexbyName(u"0Table") >= 0)
    TableStream = FContainer->StreambyName(u"0Table");
  else
    TableStream = FContainer->StreambyName(u"1Table");
  ReadPieceTable();
  // AsText needs nothing beyond the text blocks. StyleIndexer stays null on this path, and GetCSS
  // tests for that.
  if (FTextOnly) return;

  StyleIndexer = std::make_unique<TStyleIndexer>();
  ReadFonts();
  ReadFootnotes();
  ReadLists();
  ReadTextBoxes();
  ReadDrawingGroup();
  if (!IsWord95()) {
    ReadStyleSheet(Fib.Fc(fibStshf), Fib.Lcb(fibStshf));
    ReadParagraphBins(Fib.Fc(fibPlcfBtePapx), Fib.Lcb(fibPlcfBtePapx));
    ReadSections(Fib.Fc(fibPlcfSed), Fib.Lcb(fibPlcfSed));
  } else {
    ReadStyleSheet(uint32_t(Fib95.FcStshf()), uint32_t(Fib95.LcbStshf()));
    ReadSections(uint32_t(Fib95.FcPlcfSed()), uint32_t(Fib95.LcbPlcfSed()));
  }
  ReadCharacterBins();
  ReadHeadersFooters();

  DocumentCSS = u".docbody, .part, div {";
  const int32_t font = Fib.Base.IsFarEast() ? DefaultFontFarEast : DefaultFont;
  if (font >= 0 && size_t(font) < Fonts.size())
    DocumentCSS += u"font-family:" + CSSFontFamily(Fonts[size_t(font)].Name) + u";font-size: 14px;";
  DocumentCSS +=
      u" } p {margin: 0px} table {border-collapse: collapse} a:link {text-decoration: none; color: inherit} td "
      u"{padding: 3px 3px}"
      u"ol, ul {padding-left:0; margin:0} li {margin-left: 40px} "
      u"h1,h2,h3,h4,h5 {font-size:initial;}";

  Root = std::make_unique<THtmlNode>();
  Root->Parse(u"<div class=\"part docbody\"></div>");
  // CurrentNode points into the tree that Root owns, so it is valid only as long as Root is.
  CurrentNode = static_cast<THtmlNode*>(Root->NodebyName(u"div"));

  // Word 95 text gets no paragraph conversion: its blocks go into one pre-wrapped paragraph, which
  // keeps their line breaks and spaces.
  if (IsWord95()) {
    CurrentNode = AddElement(u"p");
    CurrentNode->SetAttr(u"style", u"white-space: pre-wrap");
    for (TWordTextBlock* b = Text.First(); b; b = b->Next) AddText(b->Text);
    FHTML->Add(Root->InnerHTML());
    return;
  }

  // Steps back over trailing paragraphs that end beyond the main text. With ccpText at 100 and
  // ends at 60, 100 and 140, i becomes 1. Without paragraphs it is -1.
  int32_t i = int32_t(Paras.size()) - 1;
  while (i > 0 && Text.FctoCp(Paras[size_t(i)].FcLast) > Fib.ccpText()) --i;
  ConvertParagraphs(0, std::min(FMaxElements, i));
  if (Title.empty()) FindTitle();
  AppendBody();
}

void TWordDocument::AppendBody() {
  // Headers and footers go ahead of the body because GetCSS makes them running elements, which
  // take effect from the page where they occur.
  for (int32_t k = 0; k < Headers.Count(); ++k) FHTML->Add(static_cast<THtPageHeaderFooter*>(Headers[k])->AsHTML());
  for (int32_t k = 0; k < Footers.Count(); ++k) FHTML->Add(static_cast<THtPageHeaderFooter*>(Footers[k])->AsHTML());
  if (Root) FHTML->Add(Root->InnerHTML());
}

void TWordDocument::FindTitle() {
  // The paragraphs' parent: a body when the tree has one, else the document's body div.
  auto* body = static_cast<THtmlNode*>(Root->FindNode(u"body"));
  if (!body) body = static_cast<THtmlNode*>(Root->NodebyName(u"div"));
  if (!body || body->Count() < 2) return;
  for (int32_t k = 0; k < body->Count(); ++k) {
    auto* c = static_cast<THtmlNode*>(body->GetNode(k));
    const String& tag = c->Tag();
    if (!tag.empty() && (tag[0] == u'h' || tag[0] == u'H')) {
      Title = c->InnerText();
      return;
    }
    // Real text ahead of a heading ends the search without a title. Tables, blank elements and
    // bare text nodes are passed over, so an empty paragraph followed by an h1 still gives the
    // h1's text.
    if (!tag.empty() && tag != u"table" && !rtl::Trim(c->InnerText()).empty()) return;
  }
}

// ---- Output ----

String TWordDocument::GetCSS() {
  String css = u"@page {size: " + PageSizeCSS(float(rtl::Round(double(FPageWidth))), float(rtl::Round(double(FPageHeight)))) +
               u"; margin: " + rtl::IntToStr(Margins.Top) + u" " + rtl::IntToStr(Margins.Right) + u" " +
               rtl::IntToStr(Margins.Bottom) + u" " + rtl::IntToStr(Margins.Left) + u"}";
  css +=
      u".pageheader {position: running(heading); font-size: 10px; left: 0%; width: 100%; box-sizing:border-box }\n"
      u".pagefooter {position: running(footer); font-size: 10px; left: 0%; width: 100%; box-sizing:border-box}\n";
  css +=
      u"@media print {.docheader, .docfooter {display: none}}@media screen {.pageheader, .pagefooter {display: "
      u"none}}  div {tab-interval: 48px} span {white-space: pre-wrap} h1,h2,h3,h4,h5 {margin:0}";
  if (StyleIndexer) {
    css += u"\n";
    css += DocumentCSS;
    css += StyleIndexer->GetCSS();
    css += ListMarkerCSS();
  }
  return css;
}

TBytes TWordDocument::GetImage(const String& Name) {
  // Inline pictures are named P and their index in Pictures, so P3 is entry 3. Other names go to
  // the base class.
  if (!Name.empty() && Name[0] == u'P') {
    // Inline pictures are decoded by the picture reader; a name outside them gives nothing.
    int32_t n = -1;
    if (!rtl::TryStrToInt(Name.substr(1), n) || n < 0 || size_t(n) >= Pictures.size()) return TBytes();
    const TWordPicture& p = Pictures[size_t(n)];
    if (!p.Stream) return TBytes();
    // The stream position must be set for each request. ReadBSEBlip then goes on from right behind
    // the 36 header bytes.
    p.Stream->Seek(p.Offset, rtl::soBeginning);
    TOfficeArtBSE bse = {};
    if (p.Stream->Read(bse, 36) != 36) return TBytes();
    TOfficeArtPicture picture;
    try {
      ReadBSEBlip(bse, *p.Stream, picture);
    } catch (const rtl::EZLibError&) {
      return TBytes();  // a compressed picture that does not inflate gives nothing
    }
    return picture.Data;
  }
  return THtOfficeBinaryDocument::GetImage(Name);
}

String TWordDocument::AsText(const THtTextCallback& Callback) {
  TFastString fs(65536);
  // Loading must come first, as this only joins the stored blocks with a space after each. The
  // callback sees all text gathered so far; when it returns false the loop stops and that text is
  // still returned.
  for (TWordTextBlock* b : Text.Blocks()) {
    fs.Add(b->Text);
    fs.AddChar(u' ');
    if (Callback && !Callback(this, fs)) break;
  }
  String s;
  fs.ToString(s);
  return s;
}

String TWordDocument::GetFontName(int32_t Index) const {
  if (Index < 0 || size_t(Index) >= Fonts.size()) return String();
  return Fonts[size_t(Index)].Name;
}

TOfficeTextRecord TWordDocument::GetShapeText(int32_t TextId) const {
  TOfficeTextRecord r;
  // The upper 16 bits are a text box number counted from 1: 0x00020000 gives TextBoxes[1]. The
  // cast keeps a negative id from shifting in sign bits. Number 0 or one past the end gives an
  // empty record.
  const uint32_t k = uint32_t(TextId) >> 16;
  if (k == 0 || k > TextBoxes.size()) return r;
  r.Text = TextBoxes[k - 1].Text;
  return r;
}

}  // namespace qv
