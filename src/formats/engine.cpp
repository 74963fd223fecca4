#include "formats/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "canvas/meta_canvas.h"
#include "canvas/paged_exporters.h"
#include "canvas/svg_canvas.h"
#include "elements/element_kinds.h"
#include "elements/svg_root.h"
#include "fonts/font_service.h"
#include "formats/pdf/pdf_export.h"
#include "formats/ebook/epub_document.h"
#include "formats/ebook/fb2_document.h"
#include "formats/help/chm_container.h"
#include "formats/mail/outlook_message.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_tokenizer.h"
#include "formats/presentation/ppt_document.h"
#include "formats/presentation/pptx_document.h"
#include "formats/spreadsheet/xls_document.h"
#include "formats/spreadsheet/sxc_document.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "formats/text/html_container.h"
#include "formats/text/markdown_document.h"
#include "formats/text/text_converter.h"
#include "formats/word/doc_converter.h"
#include "formats/word/rtf_document.h"
#include "formats/word/docx_converter.h"
#include "layout/document_pager.h"
#include "layout/element_paint.h"
#include "office/format_qualifier.h"
#include "office/charts/report_unit.h"
#include "office/drawing/shape_library.h"
#include "office/image_converter.h"
#include "office/office_document.h"
#include "office/metafile/metafile_image.h"
#include "office/metafile/pict_image.h"
#include "office/tiff_image.h"
#include "rtl/codepage.h"
#include "rtl/files.h"

namespace qv {

namespace {

// ---- Start-up ----

void RegisterConverters() {
  THtDocumentConverter::RegisterConverter(u"DOC", u"*.doc", u"Word 97-2003", MakeRef<TWordConverterInt>());
  THtDocumentConverter::RegisterConverter(u"DOCX", u"*.docx", u"Word", MakeRef<TDOCXConverterInt>());
  THtDocumentConverter::RegisterConverter(u"XLS", u"*.xls", u"Excel 97-2003", MakeRef<TXLSConverterInt>());
  THtDocumentConverter::RegisterConverter(u"XLSX", u"*.xlsx", u"Excel", MakeRef<TXLSXConverterInt>());
  THtDocumentConverter::RegisterConverter(u"XLSB", u"*.xlsb", u"Excel Binary", MakeRef<TXLSXConverterInt>());
  THtDocumentConverter::RegisterConverter(u"PPT", u"*.ppt", u"PowerPoint 97-2003", MakeRef<TPPTConverterInt>());
  THtDocumentConverter::RegisterConverter(u"PPTX", u"*.pptx", u"PowerPoint", MakeRef<TPPTXConverterInt>());
  THtDocumentConverter::RegisterConverter(u"EPUB", u"*.epub", u"EPub", MakeRef<TEPUBConverterInt>());
  THtDocumentConverter::RegisterConverter(u"PDF", u"*.pdf", u"PDF", MakeRef<TPDFConverterInt>());
  THtDocumentConverter::RegisterConverter(u"RTF", u"*.rtf", u"Rich Text Format", MakeRef<TRTFConverterInt>());
  THtDocumentConverter::RegisterConverter(u"HTML", u"*.html", u"HTML", MakeRef<THTMLConverterInt>());
  THtDocumentConverter::RegisterConverter(u"HTM", u"*.htm", u"HTML", MakeRef<THTMLConverterInt>());
  THtDocumentConverter::RegisterConverter(u"TXT", u"*.txt", u"Text", MakeRef<TTextConverterInt>());
  THtDocumentConverter::RegisterConverter(u"CSV", u"*.csv", u"Comma Separated", MakeRef<TCSVConverterInt>());
  THtDocumentConverter::RegisterConverter(u"CFG", u"*.cfg", u"Config", MakeRef<TTextConverterInt>());
  THtDocumentConverter::RegisterConverter(u"MD", u"*.md", u"Markdown", MakeRef<TMarkDownConverterInt>());
  THtDocumentConverter::RegisterConverter(u"MSG", u"*.msg", u"Message", MakeRef<TOutlookOfficeMessageConverterInt>());
  THtDocumentConverter::RegisterConverter(u"FB2", u"*.fb2", u"FB2", MakeRef<TFB2ConverterInt>());
  THtDocumentConverter::RegisterConverter(u"PICT", u"*.pict", u"PICT", MakeRef<TPictConverterInt>());
  THtDocumentConverter::RegisterConverter(u"PCT", u"*.pct", u"PICT", MakeRef<TPictConverterInt>());
  THtDocumentConverter::RegisterConverter(u"SXC", u"*.sxc", u"SXC", MakeRef<TSXCConverterInt>());
  THtDocumentConverter::RegisterConverter(u"CHM", u"*.chm", u"CHM", MakeRef<TCHMConverterInt>());
  THtDocumentConverter::RegisterConverter(u"CHML", u"*.chml", u"CHM", MakeRef<TCHMConverterInt>());
  THtDocumentConverter::RegisterConverter(u"TIFF", u"*.tiff", u"TIFF", MakeRef<TTiffConverterInt>());
  THtDocumentConverter::RegisterConverter(u"TIF", u"*.tif", u"TIF", MakeRef<TTiffConverterInt>());
  // Files converted by their content are named by the office format qualifier.
  THtDocumentConverter::RegisterFormatQualifier(MakeRef<THtFormatQualifier>());
}

// The format the content of the bytes names, when a converter reads it; empty otherwise (also
// for a container too damaged to tell, which the extension or the bytes then decide).
String ContentFormat(const TBytes& Bytes) {
  rtl::TPointerStream s(Bytes.data(), int64_t(Bytes.size()));
  String format;
  try {
    format = THtDocumentConverter::GetStreamFormat(s);
  } catch (const rtl::Exception&) {
    return String();
  }
  if (!format.empty() && !THtDocumentConverter::GetConverter(format)) format.clear();
  return format;
}

// ---- Formats ----

// Every format of the viewer's table by extension, read by a registered converter or not yet.
// Binary: the format's files are never plain text, so a text file of that name is named wrongly
// and its content decides.
struct TPlannedFormat {
  const char16_t* FileType;
  bool Binary;
};

constexpr TPlannedFormat PlannedFormats[] = {
    {u"DOC", true},   {u"DOCX", true}, {u"XLS", true},  {u"XLSX", true}, {u"XLSB", true},  {u"PPT", true},
    {u"PPTX", true},  {u"EPUB", true}, {u"PDF", true},  {u"RTF", false},
    {u"MSG", true},   {u"FB2", false}, {u"PICT", true}, {u"PCT", true},  {u"SXC", true},   {u"CHM", true},
    {u"CHML", true},  {u"TIFF", true}, {u"TIF", true},  {u"XML", false}, {u"EMF", true},   {u"WMF", true},
};

const TPlannedFormat* PlannedFormat(const String& FileType) {
  for (const TPlannedFormat& f : PlannedFormats)
    if (FileType == f.FileType) return &f;
  return nullptr;
}

String UpperExtension(const String& FileName) {
  String e = rtl::ExtractFileExt(FileName);
  if (!e.empty() && e[0] == u'.') e.erase(0, 1);
  for (char16_t& c : e)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return e;
}

bool StartsWith(const TBytes& B, const char* Sig, size_t N, size_t At = 0) {
  return B.size() >= At + N && std::memcmp(B.data() + At, Sig, N) == 0;
}

// ckSigned: the signature of a binary format (archives, PDF, compound files, help files, TIFF,
// metafiles) or of RTF; ckBinary: NUL bytes in anything but UTF-16 text with its byte-order mark.
enum TContentKind : uint8_t { ckText, ckMarkup, ckBinary, ckSigned };

// What the bytes are, as far as the front door needs to know: a first character '<' is markup,
// the rest is text.
TContentKind SniffContent(const TBytes& B) {
  static const struct {
    const char* Sig;
    size_t Len, At;
  } binary[] = {{"PK\x03\x04", 4, 0},         {"PK\x05\x06", 4, 0},
                {"%PDF", 4, 0},               {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, 0},
                {"ITSF", 4, 0},               {"II*\0", 4, 0},
                {"MM\0*", 4, 0},              {"{\\rtf", 5, 0},
                {"\xD7\xCD\xC6\x9A", 4, 0},   {" EMF", 4, 40}};
  for (const auto& s : binary)
    if (StartsWith(B, s.Sig, s.Len, s.At)) return ckSigned;
  const bool utf16 = StartsWith(B, "\xFF\xFE", 2) || StartsWith(B, "\xFE\xFF", 2);
  if (!utf16 && !B.empty() && std::memchr(B.data(), 0, B.size())) return ckBinary;
  size_t i = 0;
  while (i < B.size() && (B[i] == ' ' || B[i] == '\t' || B[i] == '\r' || B[i] == '\n' || B[i] == 0xEF ||
                          B[i] == 0xBB || B[i] == 0xBF))
    ++i;
  return i < B.size() && B[i] == '<' ? ckMarkup : ckText;
}

[[noreturn]] void Fail(const String& FileName, const char* Before, const char* After) {
  const std::string name = PrintableFileName(rtl::ToSysPath(FileName));
  throw EOpenDocumentError((std::string(Before) + name + After).c_str());
}

// The file's bytes, with one message for each way a path is not a readable document.
TBytes ReadDocumentFile(const String& FileName) {
  const std::string path = rtl::ToSysPath(FileName);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    if (path.empty() || errno == ENOENT || errno == ENOTDIR) Fail(FileName, "no such file: ", "");
    Fail(FileName, "cannot read file: ", "");
  }
  if (S_ISDIR(st.st_mode)) Fail(FileName, "", " is a folder");
  TBytes bytes;
  if (rtl::TryReadFile(path, bytes) != rtl::frOk) Fail(FileName, "cannot read file: ", "");
  return bytes;
}

// A converter's failure (a damaged file, "File is encrypted") as one line naming the file.
template <typename F>
String Converting(const String& FileName, F Run) {
  try {
    return Run();
  } catch (const EOpenDocumentError&) {
    throw;
  } catch (const rtl::Exception& e) {
    Fail(FileName, "", (std::string(": ") + e.what()).c_str());
  }
}

TDocumentSource Converted(const String& FileName, const String& Format, IHtDocumentConverter& C, const TBytes& Bytes,
                          const TOpenOptions& Options) {
  TFileBytesStream s(Bytes.data(), int64_t(Bytes.size()), FileName);
  return TDocumentSource{FileName, Format, Converting(FileName, [&] { return C.StreamtoHTML(s, Options.OnPassword); })};
}

bool IsSVGFile(const String& FileName) { return UpperExtension(FileName) == u"SVG"; }

// A markup file shown as itself: its text as the registered HTML converter's document reads it
// (decoded by byte-order mark, meta charset, UTF-8, else Windows-1252; base elements, meta
// refresh and file: URLs confined), without the converter's white-page style. What the page
// leaves unpainted is the render's to fill (white, or clear when asked for), and a style block
// in front of the page's doctype would lay a standards page out in quirks mode.
TDocumentSource MarkupSource(const String& FileName, const TBytes& Bytes) {
  IHtDocumentConverterRef c = THtDocumentConverter::GetConverter(u"HTML");
  auto* base = dynamic_cast<TBaseConverterInt*>(c.get());
  THtOfficeDocumentClass cls = base ? base->OfficeDocumentClass() : &THTMLContainer::ClassRef;
  std::unique_ptr<THtOfficeDocument> doc(cls->Create());
  TFileBytesStream s(Bytes.data(), int64_t(Bytes.size()), FileName);
  return TDocumentSource{FileName, u"HTML", Converting(FileName, [&] {
                           doc->LoadFromStream(s);
                           return doc->AsHTML();
                         })};
}

}  // namespace

void StartEngine() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterElementKinds();
    StartFontService();
    // Text is measured by the screen canvas, headless too: the layout matches what a window shows.
    UseScreenCanvasClass();
    // Pictures are decoded and encoded, and documents rendered, through the one image converter.
    RegisterImageConverter();
    SetMetafileRenderer(&THtEMFImage::MetafiletoSVG);
    // The report unit: report elements, data adapters and the chart types of chart parts.
    InitializeReportUnit();
    // The office library's start, in its order: the lock that guards the preset shape library's
    // creation, the PDF tokenizer's character classes, the DOCX tag map, the converters with the
    // format qualifier, and the "PDF" paged exporter.
    StartShapeLibrary();
    InitPDFCharClasses();
    StartDOCXConverter();
    RegisterConverters();
    THtPagedExporter::RegisterExporter(u"PDF", THtPDFExport::ClassRef());
  });
}

void FinishEngine() {
  // The shape library is freed; a new lock takes the old one's place, so a document opened after
  // this (the engine is not started twice) builds the library again instead of reaching freed
  // memory. The converters stay registered: the registry holds them to its own end.
  FinishShapeLibrary();
  StartShapeLibrary();
}

std::string PrintableFileName(const std::string& Name) {
  std::string out;
  const auto* b = reinterpret_cast<const uint8_t*>(Name.data());
  const size_t n = Name.size();
  for (size_t i = 0; i < n;) {
    // The length of a valid UTF-8 sequence at i (shortest form, no surrogates), else 0.
    size_t len = 0;
    const uint8_t c = b[i];
    if (c >= 0x20 && c < 0x7F) {
      len = 1;
    } else if (c >= 0xC2 && c <= 0xF4) {
      const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      const uint8_t lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
      const uint8_t hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
      if (i + need <= n && b[i + 1] >= lo && b[i + 1] <= hi) {
        len = need;
        for (size_t k = 2; k < need; ++k)
          if (b[i + k] < 0x80 || b[i + k] > 0xBF) len = 0;
      }
      // C1 control characters (U+0080..U+009F) are escaped like the others.
      if (len == 2 && c == 0xC2 && b[i + 1] < 0xA0) len = 0;
    }
    if (len) {
      out.append(Name, i, len);
      i += len;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
      ++i;
    }
  }
  return out;
}

namespace {

// The source of a file; for a standalone SVG picture the file's own text goes to SVGText.
TDocumentSource ReadSource(const String& FileName, const TOpenOptions& Options, String* SVGText) {
  StartEngine();
  const TBytes bytes = ReadDocumentFile(FileName);
  const String ext = UpperExtension(FileName);
  if (ext == u"HTML" || ext == u"HTM" || ext == u"XHTML") return MarkupSource(FileName, bytes);
  if (ext == u"SVG") {
    String text = rtl::DecodeText(bytes.data(), bytes.size());
    if (SVGText) {
      *SVGText = std::move(text);
      return TDocumentSource{FileName, u"SVG", String()};
    }
    return TDocumentSource{FileName, u"SVG", SVGDocumentHTML(text)};
  }

  const TContentKind kind = SniffContent(bytes);
  // Metafiles and text go by their extension; other files by what their content is, then by
  // their extension, unless the name promises a binary format that the bytes are not.
  String format;
  if (ext != u"EMF" && ext != u"WMF" && ext != u"TXT") format = ContentFormat(bytes);
  // Markup named by its content opens as it is, as .html files do.
  if (format == u"HTML" || format == u"HTM") format.clear();
  if (format.empty() && !ext.empty()) {
    const TPlannedFormat* planned = PlannedFormat(ext);
    const bool wrongName = planned && planned->Binary && kind != ckBinary && kind != ckSigned;
    if (!wrongName && (planned || THtDocumentConverter::GetConverter(ext))) format = ext;
  }
  if (!format.empty()) {
    IHtDocumentConverterRef c = THtDocumentConverter::GetConverter(format);
    // A file of a binary format is never shown as text, whatever its name says (NUL bytes alone
    // may be text in a wide encoding without a byte-order mark).
    if (!c || (kind == ckSigned && (dynamic_cast<TTextConverterInt*>(c.get()) ||
                                    dynamic_cast<TCSVConverterInt*>(c.get()))))
      Fail(FileName, "", " is not supported yet");
    return Converted(FileName, format, *c, bytes, Options);
  }
  if (kind == ckBinary || kind == ckSigned) Fail(FileName, "", " is not supported yet");
  if (kind == ckMarkup) return MarkupSource(FileName, bytes);
  IHtDocumentConverterRef text = THtDocumentConverter::GetConverter(u"TXT");
  if (!text) Fail(FileName, "", " is not supported yet");
  return Converted(FileName, u"TXT", *text, bytes, Options);
}

}  // namespace

TDocumentSource ReadDocumentSource(const String& FileName, const TOpenOptions& Options) {
  return ReadSource(FileName, Options, nullptr);
}

void LoadDocument(THtDocument& Doc, const String& FileName, const TOpenOptions& Options) {
  String svg;
  TDocumentSource src = ReadSource(FileName, Options, &svg);
  Doc.CurrentFile = FileName;
  if (src.Format == u"SVG") {
    // A picture's document resolves no local references, as LoadSVGDocument reads it.
    ParseSVGDocument(Doc, std::move(svg));
    return;
  }
  Doc.ResourceBase = rtl::ExtractFileDir(FileName);
  if (Doc.ResourceBase.empty()) Doc.ResourceBase.assign(1, u'.');
  Doc.ParseText(std::move(src.HTML));
}

namespace {

// The converter of Options.FileType, else of the file's extension, else of what its content is.
IHtDocumentConverterRef ConverterFor(const String& FileName, const TBytes& Bytes, const TConvertOptions& Options) {
  if (!Options.FileType.empty()) {
    if (IHtDocumentConverterRef c = THtDocumentConverter::GetConverter(Options.FileType)) return c;
    Fail(FileName, "", (" is not supported yet (no converter for " + rtl::UTF16ToUTF8(Options.FileType) + ")").c_str());
  }
  if (IHtDocumentConverterRef c = THtDocumentConverter::GetConverter(UpperExtension(FileName))) return c;
  const String format = ContentFormat(Bytes);
  if (!format.empty()) return THtDocumentConverter::GetConverter(format);
  Fail(FileName, "", " is not supported yet");
}

}  // namespace

String ConvertFile(const String& FileName, const TConvertOptions& Options) {
  StartEngine();
  const TBytes bytes = ReadDocumentFile(FileName);
  IHtDocumentConverterRef c = ConverterFor(FileName, bytes, Options);
  return Converting(FileName, [&] {
    TFileBytesStream s(bytes.data(), int64_t(bytes.size()), FileName);
    return c->StreamtoHTML(s, Options.OnPassword);
  });
}

String ConvertFileToText(const String& FileName, const TConvertOptions& Options, const THtTextCallback& OnText) {
  StartEngine();
  const TBytes bytes = ReadDocumentFile(FileName);
  IHtDocumentConverterRef c = ConverterFor(FileName, bytes, Options);
  return Converting(FileName, [&] {
    TFileBytesStream s(bytes.data(), int64_t(bytes.size()), FileName);
    return c->StreamtoText(s, Options.OnPassword, OnText);
  });
}

std::unique_ptr<THtDocument> OpenDocument(const String& FileName, const TOpenOptions& Options) {
  auto doc = std::make_unique<THtDocument>();
  LoadDocument(*doc, FileName, Options);
  return doc;
}

// ---- Rendering ----

TRenderView WholeDocumentView(const THtDocument& Doc, int32_t Width, const TRenderOptions& Options) {
  TRenderView v;
  v.Width = std::max(Width, 1);
  v.Scale = Options.Scale > 0 && std::isfinite(Options.Scale) ? Options.Scale : 1;
  if (Options.Height > 0) {
    v.Height = Options.Height;
  } else {
    const float docH = std::ceil(std::max({Doc.OuterRect.Bottom, float(Doc.DocumentHeight), 1.0f}));
    v.Height = int32_t(std::min<float>(docH, float(MaxRenderSide)));
    v.HeightCapped = docH * v.Scale > float(MaxRenderSide) + 0.5f;
  }
  v.DeviceWidth = std::max(std::min(int32_t(std::lround(float(v.Width) * v.Scale)), MaxRenderSide), 1);
  v.DeviceHeight = std::max(std::min(int32_t(std::lround(float(v.Height) * v.Scale)), MaxRenderSide), 1);
  return v;
}

TRenderView LayOutForRender(THtDocument& Doc, const TRenderOptions& Options) {
  int32_t w = Options.Width > 0 ? Options.Width : 800;
  TRenderOptions o = Options;
  if (o.FirstScreenOnly && o.Height > 0) {
    Doc.LayOutFirstScreen(TRect(0, 0, w, o.Height), float(o.Height));
    return WholeDocumentView(Doc, w, o);
  }
  Doc.CalcSize(w, o.Height > 0 ? o.Height : 600);
  // A standalone SVG picture is shown at the size of its svg element unless a size is given.
  if (IsSVGFile(Doc.CurrentFile) && Options.Width <= 0 && Options.Height <= 0)
    if (TElement* e = FirstSVGElement(Doc)) {
      w = std::clamp(int32_t(std::ceil(e->GetRealLeft() + e->OuterRect.Right)), 1, MaxRenderSide);
      o.Height = std::clamp(int32_t(std::ceil(e->GetRealTop() + e->OuterRect.Bottom)), 1, MaxRenderSide);
      Doc.CalcSize(w, o.Height);
    }
  return WholeDocumentView(Doc, w, o);
}

namespace {

THtCanvasScene ViewScene(const TRenderView& V) {
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, V.DeviceWidth, V.DeviceHeight), nullptr);
  scene.Scale = V.Scale;
  return scene;
}

TPaintOptions ViewPaintOptions(const TRenderView& V) {
  TPaintOptions opt;
  opt.View = rtl::TRectF(0, 0, float(V.Width), float(V.Height));
  return opt;
}

}  // namespace

std::unique_ptr<THtBitmapFMX> PaintToBitmap(THtDocument& Doc, const TRenderView& View, bool Transparent) {
  auto bmp = std::make_unique<THtBitmapFMX>(View.DeviceWidth, View.DeviceHeight, false);
  THtCanvasScene scene = ViewScene(View);
  scene.Bitmap = bmp.get();
  THtCanvasFMX c;
  // The scene's scale is the zoom: BeginScene applies it. The scene starts clear; what the
  // document leaves unpainted shows the default canvas colour.
  c.BeginScene(scene);
  if (!Transparent) c.Clear(0xFFFFFFFFu);
  PaintDocument(Doc, c, ViewPaintOptions(View));
  c.EndScene();
  return bmp;
}

String PaintToSVG(THtDocument& Doc, const TRenderView& View) {
  THtSVGCanvas c;
  c.BeginPaging(float(View.DeviceWidth) * 25.4f / 96, float(View.DeviceHeight) * 25.4f / 96, 96, coPortrait);
  THtCanvasScene scene = ViewScene(View);
  c.BeginScene(scene);
  PaintDocument(Doc, c, ViewPaintOptions(View));
  c.EndScene();
  c.EndPaging();
  return c.SVGPage(0)->SVG;
}

std::unique_ptr<THtBitmapFMX> RenderToBitmap(THtDocument& Doc, const TRenderOptions& Options, TRenderView* View) {
  const TRenderView v = LayOutForRender(Doc, Options);
  if (View) *View = v;
  return PaintToBitmap(Doc, v, Options.Transparent);
}

String RenderToSVG(THtDocument& Doc, const TRenderOptions& Options, TRenderView* View) {
  const TRenderView v = LayOutForRender(Doc, Options);
  if (View) *View = v;
  return PaintToSVG(Doc, v);
}

void RenderToPDF(THtDocument& Doc, rtl::TStream& Out) {
  StartEngine();
  THtMetaCanvas meta;
  TDocumentPager pager(Doc);
  // Only the recorded pages are written: the document is not laid out whole again afterwards.
  pager.LayOutWholeAfterPaging = false;
  pager.GeneratePagesForPrint(meta, 0, 0, false);
  meta.SavetoPDFStream(Out);
}

}  // namespace qv
