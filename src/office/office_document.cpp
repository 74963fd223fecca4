#include "office/office_document.h"

#include "markup/html_node.h"
#include "office/cdf_container.h"
#include "rtl/buffered_file_stream.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr int32_t kHTMLChunk = 1048576;

std::unique_ptr<THtOfficeDocument> NewDocument(THtOfficeDocumentClass AClass) {
  if (!AClass || !AClass->Create) throw EHtOfficeException("Document class cannot be created");
  return std::unique_ptr<THtOfficeDocument>(AClass->Create());
}

void WriteUTF16(rtl::TStream& Stream, const String& S) {
  TBytes b(S.size() * 2);
  for (size_t i = 0; i < S.size(); ++i) {
    b[2 * i] = uint8_t(S[i]);
    b[2 * i + 1] = uint8_t(S[i] >> 8);
  }
  if (!b.empty()) Stream.WriteBuffer(b.data(), int64_t(b.size()));
}

}  // namespace

// ---- TOfficeObject ----

String TOfficeObject::AsText(const THtTextCallback& Callback) {
  THtmlNode node;
  node.Parse(AsHTML());
  return node.GetInnerText();
}

THtOfficeDocument* TOfficeObject::Document() {
  auto* d = dynamic_cast<THtOfficeDocument*>(this);
  if (!d) throw rtl::EInvalidCast("Invalid class typecast");
  return d;
}

// ---- THtOfficeDocument ----

const THtOfficeDocumentClassRef THtOfficeDocument::ClassRef{u"THtOfficeDocument", nullptr, nullptr};

THtOfficeDocument::THtOfficeDocument() : FHTML(std::make_unique<TFastString>(kHTMLChunk)) { FDrawGraphics = true; }

THtOfficeDocument::~THtOfficeDocument() = default;

namespace {

// One document of the class, with the password event, loaded by Load; freed on every way out.
template <typename TLoad>
std::unique_ptr<THtOfficeDocument> Loaded(THtOfficeDocumentClass AClass, const THtPasswordRequestEvent& OnPassword,
                                          TLoad Load) {
  std::unique_ptr<THtOfficeDocument> d = NewDocument(AClass);
  d->FOnPasswordRequest = OnPassword;
  Load(*d);
  return d;
}

}  // namespace

String THtOfficeDocument::FiletoHTML(THtOfficeDocumentClass AClass, const String& FileName,
                                     const THtPasswordRequestEvent& OnPassword) {
  return Loaded(AClass, OnPassword, [&](THtOfficeDocument& d) { d.LoadFromFile(FileName); })->GetHTML();
}

String THtOfficeDocument::StreamtoHTML(THtOfficeDocumentClass AClass, rtl::TStream& Stream,
                                       const THtPasswordRequestEvent& OnPassword) {
  return Loaded(AClass, OnPassword, [&](THtOfficeDocument& d) { d.LoadFromStream(Stream); })->GetHTML();
}

String THtOfficeDocument::StreamtoText(THtOfficeDocumentClass AClass, rtl::TStream& Stream,
                                       const THtPasswordRequestEvent& OnPassword, const THtTextCallback& Callback) {
  return Loaded(AClass, OnPassword, [&](THtOfficeDocument& d) {
           if (d.CanExtractText()) d.SetTextOnly(true);
           d.SetDrawGraphics(false);
           d.FFontFaces = false;
           d.LoadFromStream(Stream);
         })->AsText(Callback);
}

void THtOfficeDocument::MakeTransparent(TBytes& Data, String& Ext, uint32_t TransparentColor) {
  if (IHtImageConverterRef c = THtDocumentConverter::ImageConverter()) c->MakeTransparent(this, Data, Ext, TransparentColor);
}

String THtOfficeDocument::AsHTML() {
  String s;
  if (FHTML) FHTML->ToString(s);
  return s;
}

String THtOfficeDocument::AsText(const THtTextCallback& Callback) {
  const bool draw = GetDrawGraphics(), embedImages = FEmbedImages, embedFonts = FEmbedFonts;
  struct TRestore {
    THtOfficeDocument& D;
    bool Draw, Images, Fonts;
    ~TRestore() {
      D.SetDrawGraphics(Draw);
      D.FEmbedImages = Images;
      D.FEmbedFonts = Fonts;
    }
  } restore{*this, draw, embedImages, embedFonts};
  SetDrawGraphics(false);
  FEmbedImages = false;
  FEmbedFonts = false;
  return TOfficeObject::AsText(Callback);
}

TOfficeObject* THtOfficeDocument::Parts(int32_t Index) {
  throw EHtOfficeException(String(ClassType()->ClassName) + u" do not support parts");
}

void THtOfficeDocument::CheckImageConverter() const {
  if (!FTextOnly && !THtDocumentConverter::ImageConverter())
    throw rtl::EAssertionFailed("Please add htimage or fmx.htimage to uses list");
}

void THtOfficeDocument::LoadFromFile(const String& FileName) {
  CheckImageConverter();
  FFileName = FileName;
  const size_t slash = FileName.rfind(u'/');
  FShortFileName = slash == String::npos ? FileName : FileName.substr(slash + 1);
  FOwnedStream = std::make_unique<rtl::TBufferedFileStream>(FileName, rtl::fmOpenReadShared,
                                                            rtl::TBufferedFileStream::DefaultBufferSize);
  FStream = FOwnedStream.get();
  FStreamNotOwned = false;
  FStreamSize = FStream->Size();
  LoadDocument();
}

void THtOfficeDocument::LoadFromBytes(const TBytes& Bytes) {
  FOwnedStream = std::make_unique<rtl::TBytesStream>(Bytes);
  FStream = FOwnedStream.get();
  FStreamNotOwned = false;
  FStreamSize = FStream->Size();
  LoadDocument();
}

void THtOfficeDocument::LoadFromStream(rtl::TStream& Stream) {
  CheckImageConverter();
  if (const auto* named = dynamic_cast<const TFileBytesStream*>(&Stream)) {
    FFileName = named->FileName;
    const size_t slash = FFileName.rfind(u'/');
    FShortFileName = slash == String::npos ? FFileName : FFileName.substr(slash + 1);
  }
  FOwnedStream.reset();
  FStream = &Stream;
  FStreamNotOwned = true;
  FStreamSize = Stream.Size();
  LoadDocument();
}

TBytes THtOfficeDocument::GetImage(const String& Name) {
  int32_t n = 0;
  if (!rtl::TryStrToInt(Name, n)) return TBytes();
  if (TOfficeBlip* b = BlipbyIndex(n)) return b->Data;
  return TBytes();
}

String THtOfficeDocument::GetHTML() {
  String html = AsHTML();
  const String css = GetCSS();
  if (css.empty()) return html;
  return u"<style>" + css + u"</style>" + html;
}

bool THtOfficeDocument::RenderPNG(TBytes& Res, int32_t MaxWidth, int32_t MaxHeight) {
  IHtImageConverterRef c = THtDocumentConverter::ImageConverter();
  if (!c) return false;
  String html;
  if (PartCount() > 0)
    html = u"<style>" + GetCSS() + u"</style>" + Parts(0)->AsHTML();
  else
    html = GetHTML();
  const THtGetImageData images = [this](const String& URL) { return GetImage(URL); };
  if (FixedLayout()) {
    TOfficeObject* first = Parts(0);
    return c->HTMLtoPNG(this, html, MaxWidth, MaxHeight, int32_t(rtl::Round(double(first->FPageWidth))),
                        int32_t(rtl::Round(double(first->FPageHeight))), images, Res, true);
  }
  return c->HTMLtoPNG(this, html, MaxWidth, MaxHeight, 0, 0, images, Res, false);
}

void THtOfficeDocument::SaveToStream(rtl::TStream& Stream) {
  const String css = GetCSS();
  if (!css.empty()) WriteUTF16(Stream, u"<style>" + css + u"</style>");
  if (FHTML) FHTML->SavetoStream(Stream);
}

void THtOfficeDocument::SaveToFile(const String& FileName) {
  rtl::TBufferedFileStream f(FileName, rtl::fmCreateWrite, rtl::TBufferedFileStream::DefaultBufferSize);
  SaveToStream(f);
  f.FlushBuffer();
}

void THtOfficeDocument::SetTextOnly(bool Value) {
  FTextOnly = Value;
  if (Value) {
    FDrawGraphics = false;
    FFontFaces = false;
  }
}

// ---- THtOfficeBinaryDocument ----

QV_DEFINE_OFFICE_DOCUMENT_CLASS(THtOfficeBinaryDocument, THtOfficeDocument)

THtOfficeBinaryDocument::THtOfficeBinaryDocument() = default;

THtOfficeBinaryDocument::~THtOfficeBinaryDocument() {
  FExtra.reset();
  FContainer.reset();
}

void THtOfficeBinaryDocument::LoadDocument() { FContainer = std::make_unique<TCDFContainer>(*FStream); }

}  // namespace qv
