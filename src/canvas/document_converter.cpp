// The converter registry: three process-wide slots filled during start-up.
#include "canvas/document_converter.h"

#include <memory>

#include "foundation/fast_string_list.h"
#include "foundation/object_list.h"
#include "rtl/files.h"

namespace qv {

namespace {

// The converter entries in registration order, and the one format qualifier.
class TConverterList : public THtObjectList {
 public:
  // The true makes the list own its entries, which is what lets UnRegisterConverter and Finalize
  // free records by dropping them from the list or deleting it.
  TConverterList() : THtObjectList(true) {}
  IHtDocumentFormatQualifierRef Qualifier;

  // The cast is unchecked, so nothing but THtDocumentConverterRec may ever be added to this list.
  THtDocumentConverterRec* Rec(int32_t i) const { return static_cast<THtDocumentConverterRec*>(Get(i)); }
};

// Decoder procedures keyed by file type. Keys are stored in upper case, and each attached object
// is a TImageDecoderRec, which the lookups cast to without checking.
class TDecoderTable : public TFastStringList {
 public:
  TDecoderTable() { OwnsObjects = true; }
};

// The list is freed by Finalize only, never at exit: the converters of every format would be
// destroyed one by one (each reaching code of its own) when a short command ends.
TConverterList* GConverters = nullptr;
IHtImageConverterRef GImageConverter;
std::unique_ptr<TDecoderTable> GDecoders;

// Creates the list on first use. Registration and Converters come through here, while the other
// lookups test GConverters themselves, so that asking for a converter before any registration
// builds nothing.
TConverterList& ConverterList() {
  if (!GConverters) GConverters = new TConverterList;
  return *GConverters;
}

// Case-insensitive in the system's fixed Unicode case mapping.
bool SameFileType(const String& a, const String& b) { return rtl::UpperCase(a) == rtl::UpperCase(b); }

// The extension with its dot, upper case; empty when there is none.
String UpperExt(const String& AFileName) { return rtl::UpperCase(rtl::ExtractFileExt(AFileName)); }

}  // namespace

// Registering a file type again replaces only the converter: the entry keeps its place, file mask
// and display name from the first registration. The type is compared exactly here, case included.
void THtDocumentConverter::RegisterConverter(const String& AFileType, const String& AFileExt, const String& AName,
                                             IHtDocumentConverterRef AConverter) {
  TConverterList& list = ConverterList();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.Rec(i)->FileType == AFileType) {
      list.Rec(i)->Converter = std::move(AConverter);
      return;
    }
  auto rec = std::make_unique<THtDocumentConverterRec>();
  rec->FileType = AFileType;
  rec->FileExt = AFileExt;
  rec->Name = AName;
  rec->Converter = std::move(AConverter);
  // The record stays in the unique_ptr until Add has returned, so an exception from Add frees it;
  // only then does release leave it to the list.
  list.Add(rec.get());
  rec.release();
}

// Removes the first entry whose converter reports this document class and stops there, so a class
// registered under several file types needs one call for each. Entries without a converter are
// passed over.
void THtDocumentConverter::UnRegisterConverter(THtDocumentClass ADocumentClass) {
  if (!GConverters) return;
  for (int32_t i = 0; i < GConverters->Count(); ++i) {
    THtDocumentConverterRec* r = GConverters->Rec(i);
    if (r->Converter && r->Converter->DocumentClass() == ADocumentClass) {
      GConverters->Delete(i);  // the owning list frees the entry
      return;
    }
  }
}

// Accepts the type with or without one leading dot and in either case, so ".pdf" finds the entry
// "PDF". The result is a counted reference and stays usable after the entry is removed.
IHtDocumentConverterRef THtDocumentConverter::GetConverter(const String& AFileFormat) {
  String format = AFileFormat;
  if (!format.empty() && format[0] == u'.') format.erase(0, 1);
  if (!GConverters) return nullptr;
  for (int32_t i = 0; i < GConverters->Count(); ++i)
    if (SameFileType(GConverters->Rec(i)->FileType, format)) return GConverters->Rec(i)->Converter;
  return nullptr;
}

int32_t THtDocumentConverter::ConverterCount() { return GConverters ? GConverters->Count() : 0; }

// The record still belongs to the list; the pointer is good only until its entry is unregistered
// or Finalize runs.
THtDocumentConverterRec* THtDocumentConverter::Converters(int32_t Index) {
  // An empty list raises the index error like any other out-of-range index.
  return ConverterList().Rec(Index);
}

void THtDocumentConverter::RegisterFormatQualifier(IHtDocumentFormatQualifierRef AQualifier) {
  ConverterList().Qualifier = std::move(AQualifier);
}

String THtDocumentConverter::GetStreamFormat(rtl::TStream& ADocument) {
  if (!GConverters || !GConverters->Qualifier) return String();
  // A reference of its own keeps the qualifier alive during the call, even if another one is
  // registered meanwhile.
  IHtDocumentFormatQualifierRef q = GConverters->Qualifier;
  const int64_t at = ADocument.Position();
  String format;
  try {
    format = q->GetFormat(ADocument);
  } catch (...) {
    ADocument.SetPosition(at);
    throw;
  }
  ADocument.SetPosition(at);
  return format;
}

String THtDocumentConverter::GetFileFormat(const String& AFileName) {
  rtl::TFileStream f(AFileName, rtl::fmOpenRead);
  return GetStreamFormat(f);
}

void THtDocumentConverter::RegisterImageConverter(IHtImageConverterRef AConverter) {
  GImageConverter = std::move(AConverter);
}

void THtDocumentConverter::UnRegisterImageConverter() { GImageConverter.reset(); }

IHtImageConverterRef THtDocumentConverter::ImageConverter() { return GImageConverter; }

// A second registration for a type swaps the procedure inside the existing record, so the table
// holds one entry per upper-case type.
void THtDocumentConverter::RegisterDecoder(const String& AFileType, THtImageDecodeProc AProc) {
  if (!GDecoders) GDecoders = std::make_unique<TDecoderTable>();
  const String key = rtl::UpperCase(AFileType);
  const int32_t i = GDecoders->IndexOf(key);
  if (i >= 0) {
    static_cast<TImageDecoderRec*>(GDecoders->Objects(i))->Proc = AProc;
    return;
  }
  auto rec = std::make_unique<TImageDecoderRec>();
  rec->Proc = AProc;
  GDecoders->AddObject(key, rec.get());
  rec.release();
}

THtImageDecodeProc THtDocumentConverter::GetDecoder(const String& AFileType) {
  if (!GDecoders) return nullptr;
  const int32_t i = GDecoders->IndexOf(rtl::UpperCase(AFileType));
  return i < 0 ? nullptr : static_cast<TImageDecoderRec*>(GDecoders->Objects(i))->Proc;
}

// Four extensions, and .htm as another spelling of HTML, decide the format without opening the
// file; anything else, PDF included, is named by its content. An empty result means that no format
// or no converter was found.
String THtDocumentConverter::FiletoHTML(const String& AFileName) {
  const String ext = UpperExt(AFileName);
  String format;
  if (ext == u".EMF" || ext == u".WMF" || ext == u".HTML" || ext == u".TXT")
    format = ext.substr(1);
  else if (ext == u".HTM")
    format = u"HTML";
  else
    format = GetFileFormat(AFileName);
  // Content that was not recognised falls back to the file's own extension: "report.Doc" gives
  // "Doc", which GetConverter matches whatever its case.
  if (format.empty()) {
    const String own = rtl::ExtractFileExt(AFileName);
    if (!own.empty()) format = own.substr(1);
  }
  if (format.empty()) return String();
  IHtDocumentConverterRef c = GetConverter(format);
  if (!c) return String();
  return c->FiletoHTML(AFileName, THtPasswordRequestEvent());
}

// A format given by the caller wins over detection. Detection puts the stream back, so the
// converter starts reading at the same position either way.
String THtDocumentConverter::StreamtoHTML(rtl::TStream& AStream, const String& AFormat) {
  String format = AFormat;
  if (format.empty()) format = GetStreamFormat(AStream);
  if (format.empty()) return String();
  IHtDocumentConverterRef c = GetConverter(format);
  if (!c) return String();
  return c->StreamtoHTML(AStream, THtPasswordRequestEvent());
}

// More extensions are taken at their word here than in FiletoHTML (EPUB, PDF and FB2 too), and
// there is no fallback to the extension when the content is not recognised.
String THtDocumentConverter::FiletoText(const String& AFileName, const THtTextCallback& AOnText) {
  const String ext = UpperExt(AFileName);
  String format;
  if (ext == u".EMF" || ext == u".WMF" || ext == u".HTML" || ext == u".TXT" || ext == u".EPUB" || ext == u".PDF" ||
      ext == u".FB2")
    format = ext.substr(1);
  else if (ext == u".HTM")
    format = u"HTML";
  else
    format = GetFileFormat(AFileName);
  if (format.empty()) return String();
  IHtDocumentConverterRef c = GetConverter(format);
  if (!c) return String();
  // The converter interface extracts text from streams only, so the file is opened here, once a
  // converter is known to exist.
  rtl::TFileStream f(AFileName, rtl::fmOpenRead);
  return c->StreamtoText(f, THtPasswordRequestEvent(), AOnText);
}

String THtDocumentConverter::StreamtoText(rtl::TStream& AStream, const THtTextCallback& AOnText) {
  const String format = GetStreamFormat(AStream);
  if (format.empty()) return String();
  IHtDocumentConverterRef c = GetConverter(format);
  if (!c) return String();
  return c->StreamtoText(AStream, THtPasswordRequestEvent(), AOnText);
}

void THtDocumentConverter::Finalize() {
  // Clearing the pointer after the delete matters: the lookups test it, and the next registration
  // then builds a new list.
  delete GConverters;
  GConverters = nullptr;
  GImageConverter.reset();
  GDecoders.reset();
}

}  // namespace qv
