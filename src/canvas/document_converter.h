// The process-wide converter registry: the document converters by file type, the one format
// qualifier that names a stream's format from its content, the one image converter, and a
// table of image decoder procedures. Higher layers register their implementations at start-up;
// the viewer and the converters look them up.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/object.h"
#include "rtl/classref.h"
#include "rtl/refcount.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class TFastString;
class THtBitmapData;
class THtDocument;

using THtDocumentClass = const rtl::TClassRef<THtDocument>*;
using THtImageDecodeProc = bool (*)(const TBytes& AData, TBytes& Res);
// Receives extracted text piece by piece; False stops the extraction.
using THtTextCallback = std::function<bool(TObject* Sender, TFastString& AText)>;
// Asks for the password of an encrypted document; every call of the registry passes none.
using THtPasswordRequestEvent = std::function<bool(TObject* Sender, String& Password)>;
// Fetches the bytes of a picture the HTML refers to.
using THtGetImageData = std::function<TBytes(const String& URL)>;

class IHtDocumentConverter : public TRefCounted {
 public:
  virtual String FiletoHTML(const String& AFileName, const THtPasswordRequestEvent& APassword) = 0;
  // The stream stands at the document's first byte.
  virtual String StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) = 0;
  virtual String StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                              const THtTextCallback& AOnText) = 0;
  virtual THtDocumentClass DocumentClass() = 0;
};

class IHtDocumentFormatQualifier : public TRefCounted {
 public:
  // The file type word of the stream's content ("DOC", "PDF"), empty when unknown.
  virtual String GetFormat(rtl::TStream& AStream) = 0;
};

class IHtImageConverter : public TRefCounted {
 public:
  virtual String EMFtoSVG(TObject* Sender, TBytes& PictData, int32_t Width, int32_t Height, const String& AStyle,
                          bool ATextOnly) = 0;
  virtual void MakeTransparent(TObject* Sender, TBytes& Data, String& Ext, uint32_t TransparentColor) = 0;
  virtual bool DecodeJPEG(const TBytes& Data, THtBitmapData& Res) = 0;
  virtual bool DecodeJPEG2000(TBytes& Data) = 0;
  virtual bool DecodePNG(const TBytes& Data, THtBitmapData& Res) = 0;
  virtual bool DecodeGIF(const TBytes& Data, THtBitmapData& Res) = 0;
  virtual bool EncodePNG(THtBitmapData& ABitmap, TBytes& Res) = 0;
  virtual bool EncodeJPEG(THtBitmapData& ABitmap, TBytes& Res) = 0;
  virtual bool HTMLtoPNG(TObject* Sender, const String& HTML, int32_t MaxWidth, int32_t MaxHeight, int32_t PageWidth,
                         int32_t PageHeight, const THtGetImageData& OnGetImage, TBytes& Res, bool PagedMedia) = 0;
  virtual String WMZtoSVG(TObject* Sender, TBytes& PictData, int32_t Width, int32_t Height,
                          const String& AStyle) = 0;
  virtual TBytes SVGtoEMF(TObject* Sender, const String& SVG, int32_t& Width, int32_t& Height) = 0;
  virtual String HTMLtoSVG(const String& HTML, const String& Style, int32_t Width, int32_t Height, bool Paged) = 0;
  virtual bool DecodeTiff(rtl::TStream& Data, std::vector<TBytes>& Res) = 0;
  virtual TBytes FileIcon(const String& Ext, int32_t Height) = 0;
};

using IHtDocumentConverterRef = TRef<IHtDocumentConverter>;
using IHtDocumentFormatQualifierRef = TRef<IHtDocumentFormatQualifier>;
using IHtImageConverterRef = TRef<IHtImageConverter>;

class THtDocumentConverterRec : public TObject {
 public:
  String FileType;  // without a leading dot
  String FileExt;   // open-dialog filter mask, handed out as it is
  String Name;      // display name
  IHtDocumentConverterRef Converter;
};

class TImageDecoderRec : public TObject {
 public:
  THtImageDecodeProc Proc = nullptr;
};

// Class-level only; there are no instances.
class THtDocumentConverter {
 public:
  THtDocumentConverter() = delete;

  static void RegisterConverter(const String& AFileType, const String& AFileExt, const String& AName,
                                IHtDocumentConverterRef AConverter);
  static void UnRegisterConverter(THtDocumentClass ADocumentClass);
  static IHtDocumentConverterRef GetConverter(const String& AFileFormat);
  static int32_t ConverterCount();
  // Raises the list's index error outside 0 .. ConverterCount - 1.
  static THtDocumentConverterRec* Converters(int32_t Index);

  static void RegisterFormatQualifier(IHtDocumentFormatQualifierRef AQualifier);
  // The qualifier reads the stream's leading bytes; the stream is put back where it stood,
  // so that a converter given the same stream next reads it from there.
  static String GetStreamFormat(rtl::TStream& ADocument);
  static String GetFileFormat(const String& AFileName);

  static void RegisterImageConverter(IHtImageConverterRef AConverter);
  static void UnRegisterImageConverter();
  static IHtImageConverterRef ImageConverter();

  static void RegisterDecoder(const String& AFileType, THtImageDecodeProc AProc);
  static THtImageDecodeProc GetDecoder(const String& AFileType);

  static String FiletoHTML(const String& AFileName);
  static String StreamtoHTML(rtl::TStream& AStream, const String& AFormat);
  static String FiletoText(const String& AFileName, const THtTextCallback& AOnText);
  static String StreamtoText(rtl::TStream& AStream, const THtTextCallback& AOnText);

  // Frees every registration: the converter list with its entries and the qualifier, the
  // image converter and the decoder table (the program's end; tests start afresh with it).
  static void Finalize();
};

}  // namespace qv
