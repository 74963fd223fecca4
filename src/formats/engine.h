// The engine's front door: the one place that starts the engine and knows every format the
// viewer reads. The program, the developer tool and the tests open a file here and paint it
// here; a new format reader plugs in by registering its converter in StartEngine.
//
//   StartEngine();                                  // once per process, from any thread
//   auto doc = OpenDocument(u"page.html");          // parsed, ready to lay out
//   auto png = RenderToBitmap(*doc, TRenderOptions()); // laid out and painted
#pragma once

#include <cstdint>
#include <memory>

#include "canvas/canvas_fmx.h"
#include "canvas/document_converter.h"
#include "layout/document.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// A file that cannot be opened as a document: missing, a folder, unreadable, or of a format no
// converter reads yet. The message is one line that names the file.
RTL_DECLARE_EXCEPTION(EOpenDocumentError, rtl::Exception)

// Registers the element kinds, the font service, the screen canvas as the canvas that measures
// text, the document converters and the "PDF" paged exporter. It runs once; later calls (from
// any thread) return when the first has finished.
void StartEngine();
// Frees the engine's shared objects (the preset shape library) at the program's or the tests'
// end. Safe to call more than once and before StartEngine; a later document builds them again.
// No document may be loading while it runs.
void FinishEngine();

struct TOpenOptions {
  // Asks for the password of an encrypted document; handed to the converter as it is.
  THtPasswordRequestEvent OnPassword;
};

// What a file opens as: the markup a document parses, and how it was reached.
struct TDocumentSource {
  String FileName;
  // "HTML" and "SVG" for files read as they are, else the file type of the converter that made
  // the markup ("TXT").
  String Format;
  String HTML;
};

// The markup of a file: HTML and XHTML (and markup named by its content) with the text the HTML
// converter reads from them (decoded by mark, meta charset, UTF-8 or Windows-1252; base elements,
// meta refresh and file: URLs confined) but without its white-page style, a standalone SVG picture
// on a page of its own, any other format through the converter registered for it (by extension,
// or by content when the extension is unknown or does not fit the bytes). Raises
// EOpenDocumentError.
TDocumentSource ReadDocumentSource(const String& FileName, const TOpenOptions& Options = TOpenOptions());
// Parses the file into Doc (which the caller may have set up: events, an animation clock). The
// file's folder is the root that local references resolve inside.
void LoadDocument(THtDocument& Doc, const String& FileName, const TOpenOptions& Options = TOpenOptions());
std::unique_ptr<THtDocument> OpenDocument(const String& FileName, const TOpenOptions& Options = TOpenOptions());

struct TConvertOptions {
  // The file type whose converter is used ("TXT"); empty: the extension's, else the content's.
  String FileType;
  THtPasswordRequestEvent OnPassword;
};

// The HTML (an optional style block, then the body) that the registered converter makes of a
// file, and its text. Raises EOpenDocumentError for a file that cannot be read, a type without
// a converter ("... is not supported yet") and a converter's failure, with one line.
String ConvertFile(const String& FileName, const TConvertOptions& Options = TConvertOptions());
String ConvertFileToText(const String& FileName, const TConvertOptions& Options = TConvertOptions(),
                         const THtTextCallback& OnText = nullptr);
// The message of EOpenDocumentError for a file's name: printable ASCII and UTF-8 as they are,
// every other byte and control character as \xHH.
std::string PrintableFileName(const std::string& Name);

// ---- Rendering ----

// The largest side of a rendered picture, in device pixels.
inline constexpr int32_t MaxRenderSide = 16384;

struct TRenderOptions {
  // The layout width in CSS px; 0: 800, or a standalone SVG picture's own size.
  int32_t Width = 0;
  // The height of the view in CSS px; 0: the whole document (at most MaxRenderSide device px).
  int32_t Height = 0;
  float Scale = 1;
  // The picture keeps what the document does not paint transparent instead of white.
  bool Transparent = false;
  // With a Height: only the part of the document that the view shows is laid out
  // (THtDocument::LayOutFirstScreen), the picture staying the same; the rest of the document
  // then waits outside its tree.
  bool FirstScreenOnly = false;
};

// The part of a laid-out document that a render paints: Width x Height CSS px from its top left,
// DeviceWidth x DeviceHeight pixels at Scale.
struct TRenderView {
  int32_t Width = 0, Height = 0;
  int32_t DeviceWidth = 0, DeviceHeight = 0;
  float Scale = 1;
  // The document is taller than the largest picture and no height was asked for: the picture
  // shows its top part only.
  bool HeightCapped = false;
};

// Lays Doc out for Options and answers the view a render paints.
TRenderView LayOutForRender(THtDocument& Doc, const TRenderOptions& Options);
// The view of a document already laid out Width CSS px wide: its whole height (or Options.Height).
TRenderView WholeDocumentView(const THtDocument& Doc, int32_t Width, const TRenderOptions& Options);

// Paints the view through the screen canvas onto a new bitmap.
std::unique_ptr<THtBitmapFMX> PaintToBitmap(THtDocument& Doc, const TRenderView& View, bool Transparent = false);
// Paints the view through the SVG canvas; the SVG file's text.
String PaintToSVG(THtDocument& Doc, const TRenderView& View);

// Lay out and paint in one step. View, when given, receives what was painted.
std::unique_ptr<THtBitmapFMX> RenderToBitmap(THtDocument& Doc, const TRenderOptions& Options,
                                             TRenderView* View = nullptr);
String RenderToSVG(THtDocument& Doc, const TRenderOptions& Options, TRenderView* View = nullptr);
// Pages the document (A4 unless its @page rule or first section says otherwise, with its
// running headers, footers and footnotes) and writes the pages through the "PDF" exporter. The
// document is left paged, laid out as its last page.
void RenderToPDF(THtDocument& Doc, rtl::TStream& Out);

}  // namespace qv
