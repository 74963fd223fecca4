/*
 * Checks a process-wide registry that maps format words to converters and decoders, using stubs
 * whose replies record what they were handed. A converter reply joins its tag, a separator for the
 * method called, and the file name or stream position, so one string comparison shows both which
 * converter was chosen and the state it was called in. The format qualifier moves the stream by
 * reading it, which lets the tests see whether the registry puts the position back before
 * converting. As the registry outlives each test, the fixture empties it on both sides.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "canvas/document_converter.h"
#include "foundation/fast_string.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"

using namespace qv;

namespace {

// Two distinct classes, so that unregistering by class can hit one converter and spare those
// answering with the other. Converters keep only the pointer, which stays valid because these
// objects have static storage.
const rtl::TClassRef<THtDocument> kDocA{u"TDocA", nullptr, nullptr};
const rtl::TClassRef<THtDocument> kDocB{u"TDocB", nullptr, nullptr};

// Answers with its tag and where the stream stood, so tests see what the registry handed over.
class TTagConverter : public IHtDocumentConverter {
 public:
  TTagConverter(std::u16string tag, THtDocumentClass cls) : FTag(std::move(tag)), FClass(cls) {}
  // Never opens the file, so a path that does not exist still gets an answer: tag "html" with
  // /no/such/page.htm gives "html:page.htm".
  String FiletoHTML(const String& AFileName, const THtPasswordRequestEvent& APassword) override {
    return FTag + u":" + rtl::ExtractFileName(AFileName) + (APassword ? u"+pw" : u"");
  }
  // Reports the position without reading, so "pdf@1" means that the stream stood at 1 when the
  // converter received it.
  String StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent&) override {
    return FTag + u"@" + rtl::ToString(std::to_string(AStream.Position()));
  }
  // Sends one piece and ignores what the callback returns. An empty callback is skipped, which the
  // FiletoText calls passing nullptr depend on.
  String StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent&, const THtTextCallback& cb) override {
    TFastString piece(16);
    piece.Add(u"piece");
    if (cb) cb(nullptr, piece);
    return FTag + u"#" + rtl::ToString(std::to_string(AStream.Position()));
  }
  THtDocumentClass DocumentClass() override { return FClass; }

 private:
  String FTag;
  THtDocumentClass FClass;
};

// Names "PDF" for content starting with %PDF, reading the leading bytes.
class TQualifier : public IHtDocumentFormatQualifier {
 public:
  // Leaves the stream up to four bytes further on and does not rewind, so restoring the position
  // falls to the caller. Fewer than four bytes give an empty name.
  String GetFormat(rtl::TStream& s) override {
    char b[4] = {};
    const int64_t n = s.Read(b, 4);
    return n == 4 && std::string(b, 4) == "%PDF" ? String(u"PDF") : String();
  }
};

class Registry : public ::testing::Test {
 protected:
  // Entries left by earlier code in the same process would change the counts and indexes that the
  // tests expect.
  void SetUp() override { THtDocumentConverter::Finalize(); }
  void TearDown() override { THtDocumentConverter::Finalize(); }

  // The temporary stream is destroyed at the end of its statement, so the content is flushed and
  // the file closed before the path is returned. Binary mode keeps the bytes as given.
  static String File(const std::string& name, const std::string& content) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return rtl::ToString(path);
  }
};

// An image converter that can do nothing.
class TNoImages : public IHtImageConverter {
 public:
  String EMFtoSVG(TObject*, TBytes&, int32_t, int32_t, const String&, bool) override { return {}; }
  void MakeTransparent(TObject*, TBytes&, String&, uint32_t) override {}
  bool DecodeJPEG(const TBytes&, THtBitmapData&) override { return false; }
  bool DecodeJPEG2000(TBytes&) override { return false; }
  bool DecodePNG(const TBytes&, THtBitmapData&) override { return false; }
  bool DecodeGIF(const TBytes&, THtBitmapData&) override { return false; }
  bool EncodePNG(THtBitmapData&, TBytes&) override { return false; }
  bool EncodeJPEG(THtBitmapData&, TBytes&) override { return false; }
  bool HTMLtoPNG(TObject*, const String&, int32_t, int32_t, int32_t, int32_t, const THtGetImageData&, TBytes&,
                 bool) override {
    return false;
  }
  String WMZtoSVG(TObject*, TBytes&, int32_t, int32_t, const String&) override { return {}; }
  TBytes SVGtoEMF(TObject*, const String&, int32_t&, int32_t&) override { return {}; }
  String HTMLtoSVG(const String&, const String&, int32_t, int32_t, bool) override { return {}; }
  bool DecodeTiff(rtl::TStream&, std::vector<TBytes>&) override { return false; }
  TBytes FileIcon(const String&, int32_t) override { return {}; }
};

// The tests compare these two by address and never call them.
bool DecodeNothing(const TBytes&, TBytes&) { return true; }
bool DecodeOther(const TBytes&, TBytes&) { return false; }

}  // namespace

TEST_F(Registry, LookupsIgnoreCaseAndOneDot) {
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 0);
  EXPECT_FALSE(THtDocumentConverter::GetConverter(u"DOCX"));
  EXPECT_THROW(THtDocumentConverter::Converters(0), rtl::EListError);
  auto a = MakeRef<TTagConverter>(u"a", &kDocA);
  THtDocumentConverter::RegisterConverter(u"DOCX", u"*.docx", u"Word", a);
  for (const char16_t* q : {u"DOCX", u"docx", u".DocX"}) EXPECT_EQ(THtDocumentConverter::GetConverter(q).get(), a.get());
  // Just one leading dot is dropped, so "..docx" is looked up as ".docx" and matches nothing.
  EXPECT_FALSE(THtDocumentConverter::GetConverter(u"..docx"));
  EXPECT_FALSE(THtDocumentConverter::GetConverter(u"DOC"));

  // The same word again replaces the converter in place; in lower case it adds an entry
  // that lookups never reach.
  auto b = MakeRef<TTagConverter>(u"b", &kDocB);
  THtDocumentConverter::RegisterConverter(u"PDF", u"*.pdf", u"PDF", a);
  THtDocumentConverter::RegisterConverter(u"DOCX", u"x", u"y", b);
  ASSERT_EQ(THtDocumentConverter::ConverterCount(), 2);
  // Replacing swaps the converter but keeps the first registration's file pattern, so "x" is not
  // taken over.
  EXPECT_EQ(THtDocumentConverter::Converters(0)->FileExt, u"*.docx");
  EXPECT_EQ(THtDocumentConverter::Converters(0)->Converter.get(), b.get());
  THtDocumentConverter::RegisterConverter(u"docx", u"", u"", a);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 3);
  // Registration compares words exactly, while lookup ignores case and takes the first match, here
  // the older DOCX entry holding b.
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"docx").get(), b.get());

  // Removes by document class rather than by word: b's entry at index 0 goes, both entries holding
  // a stay, and PDF moves up to index 0.
  THtDocumentConverter::UnRegisterConverter(&kDocB);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 2);
  EXPECT_EQ(THtDocumentConverter::Converters(0)->FileType, u"PDF");
}

TEST_F(Registry, StreamGoesBackBeforeTheConverter) {
  // The leading 'x' puts the signature at offset 1, so detection succeeds only if it starts at the
  // current position and not at the beginning.
  rtl::TBytesStream s(TBytes{'x', '%', 'P', 'D', 'F', '-', '1'});
  s.SetPosition(1);
  // Without a qualifier nothing is named, even with converters registered.
  THtDocumentConverter::RegisterConverter(u"PDF", u"", u"", MakeRef<TTagConverter>(u"pdf", &kDocA));
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(s), u"");
  THtDocumentConverter::RegisterFormatQualifier(MakeRef<TQualifier>());
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(s), u"PDF");
  EXPECT_EQ(s.Position(), 1);
  // An empty format word asks for detection. The reply ends in 1 and not 5, so the four bytes read
  // by the qualifier were given back first.
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u""), u"pdf@1");
  std::u16string pieces;
  const THtTextCallback cb = [&pieces](TObject*, TFastString& t) {
    pieces += t.AsString();
    return true;
  };
  EXPECT_EQ(THtDocumentConverter::StreamtoText(s, cb), u"pdf#1");
  EXPECT_EQ(pieces, u"piece");
  // A word that is given but not registered yields an empty result; the content is not examined as
  // a fallback, although it would name PDF here.
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u"DOC"), u"");
  // From 0 the qualifier reads "x%PD", which names no format.
  s.SetPosition(0);
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u""), u"");
}

TEST_F(Registry, FilesByExtensionAndContent) {
  THtDocumentConverter::RegisterFormatQualifier(MakeRef<TQualifier>());
  THtDocumentConverter::RegisterConverter(u"HTML", u"", u"", MakeRef<TTagConverter>(u"html", &kDocA));
  THtDocumentConverter::RegisterConverter(u"PDF", u"", u"", MakeRef<TTagConverter>(u"pdf", &kDocA));
  THtDocumentConverter::RegisterConverter(u"EPUB", u"", u"", MakeRef<TTagConverter>(u"epub", &kDocA));
  THtDocumentConverter::RegisterConverter(u"Xyz", u"", u"", MakeRef<TTagConverter>(u"xyz", &kDocA));

  // .htm goes to HTML without reading the file (there is none).
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(u"/no/such/page.htm"), u"html:page.htm");
  // Content first, then the extension word.
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(File("a.epub", "%PDF-1.4")), u"pdf:a.epub");
  // The qualifier names nothing for "plain", so the extension decides, and XYZ finds the entry
  // registered as Xyz.
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(File("b.XYZ", "plain")), u"xyz:b.XYZ");
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(File("c.none", "plain")), u"");
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(File("noext", "plain")), u"");
  // Unlike .htm, this extension needs the content examined, so a missing file surfaces as an open
  // error instead of an empty result.
  EXPECT_THROW(THtDocumentConverter::FiletoHTML(u"/no/such/file.bin"), rtl::EFOpenError);
  // Text extraction trusts .epub, and has no extension fallback.
  EXPECT_EQ(THtDocumentConverter::FiletoText(File("d.epub", "%PDF"), nullptr), u"epub#0");
  EXPECT_EQ(THtDocumentConverter::FiletoText(File("e.xyz", "plain"), nullptr), u"");
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(File("f.bin", "%PDF")), u"PDF");
}

TEST_F(Registry, ImageConverterAndDecoders) {
  EXPECT_FALSE(THtDocumentConverter::ImageConverter());
  auto first = MakeRef<TNoImages>(), second = MakeRef<TNoImages>();
  THtDocumentConverter::RegisterImageConverter(first);
  THtDocumentConverter::RegisterImageConverter(second);
  EXPECT_EQ(THtDocumentConverter::ImageConverter().get(), second.get());
  // The one remaining reference is the local variable's own.
  EXPECT_EQ(first->RefCount(), 1);  // the registry let the first one go
  THtDocumentConverter::UnRegisterImageConverter();
  EXPECT_FALSE(THtDocumentConverter::ImageConverter());
  EXPECT_EQ(THtDocumentConverter::GetDecoder(u"JP2"), nullptr);
  THtDocumentConverter::RegisterDecoder(u"JP2", DecodeNothing);
  EXPECT_EQ(THtDocumentConverter::GetDecoder(u"jp2"), &DecodeNothing);
  // In contrast to converters, a decoder registered under the same word in another case takes over
  // from the earlier one.
  THtDocumentConverter::RegisterDecoder(u"jp2", DecodeOther);
  EXPECT_EQ(THtDocumentConverter::GetDecoder(u"JP2"), &DecodeOther);
  EXPECT_EQ(THtDocumentConverter::GetDecoder(u"PNG"), nullptr);
}
