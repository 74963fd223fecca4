/*
 * Exercises the base document class through small subclasses that turn each byte of their source
 * into a character of the body. Loading from a stream, a file or bytes ends in the subclass's
 * LoadDocument, and the HTML, text and saving calls work from what it stored. The image converter
 * is registered for the whole process, so the fixture removes it before and after each test.
 * Static members carry CSS and body into documents that the class-level helpers create themselves.
 * Converter objects and the windowed stream are checked at the end.
 */
#include "office/office_document.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "cfb_writer.h"
#include "office/cdf_container.h"
#include "office/converters.h"
#include "rtl/files.h"
#include "test_image_converter.h"

namespace qv {
namespace {

using qvtest::TTestImageConverter;

// A document of given CSS and body. Loading reads the whole source into the body, after the
// body text it was given, so tests see what the stream held.
class TTestDocument : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TTestDocument)
 public:
  // These are static because StreamtoHTML and its relatives create the document from its class,
  // and the test has no instance to fill beforehand. They must be set before loading, or before
  // GetHTML in the case of the CSS.
  static String NextCSS, NextBody;
  // Counts living documents, so that TearDown finds one that a helper created and did not free.
  static int Alive;
  TTestDocument() { ++Alive; }
  ~TTestDocument() override { --Alive; }
  void LoadDocument() override {
    FHTML->Add(NextBody);
    // Reads from the current position to the end. A test that loads the same stream twice must
    // therefore rewind it in between.
    TBytes rest = FStream->ReadRemaining();
    for (uint8_t b : rest) FHTML->AddChar(char16_t(b));
    SeenDrawGraphics = GetDrawGraphics();
    SeenTextOnly = FTextOnly;
  }
  String GetCSS() override { return NextCSS; }
  // The blip belongs to the document, so the pointer is good only as long as the document lives.
  // Index 2 is the one picture; others give null.
  TOfficeBlip* BlipbyIndex(int32_t Index) override { return Index == 2 ? &Blip : nullptr; }
  bool SeenDrawGraphics = true, SeenTextOnly = false;
  TOfficeBlip Blip;
};
String TTestDocument::NextCSS, TTestDocument::NextBody;
int TTestDocument::Alive = 0;
QV_DEFINE_OFFICE_DOCUMENT_CLASS(TTestDocument, THtOfficeDocument)

// The same, for a reader that extracts text without pictures and flows.
class TTextDocument : public TTestDocument {
  QV_OFFICE_DOCUMENT_CLASS(TTextDocument)
 public:
  // With this override StreamtoText runs without an image converter; TTestDocument lacks it and
  // gets the assertion error.
  bool CanExtractText() const override { return true; }
  // A flowing document is rendered in one go, without asking for its parts.
  bool FixedLayout() const override { return false; }
};
QV_DEFINE_OFFICE_DOCUMENT_CLASS(TTextDocument, TTestDocument)

class OfficeDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // A converter left over from elsewhere would make the tests that expect the assertion error or
    // an unchanged picture fail.
    THtDocumentConverter::UnRegisterImageConverter();
    TTestDocument::NextCSS.clear();
    TTestDocument::NextBody.clear();
  }
  void TearDown() override {
    THtDocumentConverter::UnRegisterImageConverter();
    EXPECT_EQ(TTestDocument::Alive, 0);
  }
  // Returns a plain pointer so that a test can look at what the converter recorded. The registry
  // holds the reference, so the pointer must not be used after the converter is unregistered.
  TTestImageConverter* RegisterImages() {
    auto c = MakeRef<TTestImageConverter>();
    TTestImageConverter* p = c.get();
    THtDocumentConverter::RegisterImageConverter(c);
    return p;
  }
};

TEST_F(OfficeDocument, HTMLIsTheStyleBlockThenTheBody) {
  struct {
    const char16_t *CSS, *Body, *HTML;
  } cases[] = {{u"", u"<p>x</p>", u"<p>x</p>"}, {u"p{}", u"<p>x</p>", u"<style>p{}</style><p>x</p>"}};
  for (const auto& c : cases) {
    TTestDocument d;
    d.FHTML->Add(String(c.Body));
    TTestDocument::NextCSS = c.CSS;
    // GetHTML puts the style block in front only when there is CSS, while AsHTML returns the body
    // alone in both cases.
    EXPECT_TRUE(d.GetHTML() == c.HTML);
    EXPECT_TRUE(d.AsHTML() == c.Body);
  }
}

TEST_F(OfficeDocument, SaveToStreamWritesUTF16WithoutAMark) {
  TTestDocument d;
  d.FHTML->Add(String(u"b"));
  TTestDocument::NextCSS = u"a";
  TBytesStream s;
  d.SaveToStream(s);
  const TBytes got = s.Bytes();
  // The text has 7 + 1 + 8 + 1 = 17 characters of 2 bytes each. A byte order mark would make it 36
  // bytes.
  ASSERT_EQ(got.size(), 34u);
  const std::u16string want = u"<style>a</style>b";
  for (size_t i = 0; i < want.size(); ++i) {
    // The low byte comes first, and the high byte is 0 for these ASCII characters.
    EXPECT_EQ(got[2 * i], uint8_t(want[i]));
    EXPECT_EQ(got[2 * i + 1], 0);
  }
}

TEST_F(OfficeDocument, GetImageTakesNumbersOfThePictureStore) {
  TTestDocument d;
  d.Blip.Data = {1, 2, 3};
  // A name that is no number and a number without a picture both give an empty result, not an
  // exception.
  EXPECT_TRUE(d.GetImage(u"two").empty());
  EXPECT_TRUE(d.GetImage(u"5").empty());
  EXPECT_EQ(d.GetImage(u"2"), (TBytes{1, 2, 3}));
  THtOfficeBinaryDocument plain;
  EXPECT_TRUE(plain.GetImage(u"0").empty());
  EXPECT_TRUE(plain.ClassType()->InheritsFrom(&THtOfficeDocument::ClassRef));
}

TEST_F(OfficeDocument, TextExtractionNeedsNoImageConverterWhereTheClassCanExtractText) {
  TTestDocument::NextBody = u"<p>Hello <b>world</b></p>";
  const std::string raw = "!";
  rtl::TPointerStream s(raw.data(), int64_t(raw.size()));
  EXPECT_TRUE(THtOfficeDocument::StreamtoText(&TTextDocument::ClassRef, s, nullptr, nullptr) == u"Hello world!");
  // The call before read the stream to its end; without the rewind the next document would find no
  // "!".
  s.SetPosition(0);
  try {
    THtOfficeDocument::StreamtoHTML(&TTextDocument::ClassRef, s, nullptr);
    ADD_FAILURE() << "no assertion error";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Please add htimage or fmx.htimage to uses list");
  }
  s.SetPosition(0);
  // Same stream and same call as the one that worked above, but for a class that does not say it
  // can extract text.
  EXPECT_THROW(THtOfficeDocument::StreamtoText(&TTestDocument::ClassRef, s, nullptr, nullptr), rtl::EAssertionFailed);
  RegisterImages();
  s.SetPosition(0);
  EXPECT_TRUE(THtOfficeDocument::StreamtoHTML(&TTextDocument::ClassRef, s, nullptr) ==
              u"<p>Hello <b>world</b></p>!");
}

TEST_F(OfficeDocument, TextOnlyLoadingSwitchesGraphicsOffAndAsTextRestoresTheFlags) {
  RegisterImages();
  auto d = std::make_unique<TTextDocument>();
  d->SetTextOnly(true);
  EXPECT_FALSE(d->FDrawGraphics);
  EXPECT_FALSE(d->FFontFaces);
  TTestDocument plain;
  plain.FHTML->Add(String(u"<p>a</p><p>b</p>"));
  // AsText may switch graphics and embedding off for its own run, so the three flags are checked
  // afterwards to be on again.
  const String text = plain.AsText(nullptr);
  EXPECT_EQ(rtl::UTF16ToUTF8(text), "a\nb");
  EXPECT_TRUE(plain.GetDrawGraphics());
  EXPECT_TRUE(plain.FEmbedImages);
  EXPECT_TRUE(plain.FEmbedFonts);
}

TEST_F(OfficeDocument, TheCallersStreamOutlivesTheDocument) {
  RegisterImages();
  auto s = std::make_unique<TBytesStream>(TBytes{'x', 'y'});
  {
    TTestDocument d;
    d.LoadFromStream(*s);
    EXPECT_TRUE(d.FStreamNotOwned);
    // The size is that of the caller's stream, 2 bytes.
    EXPECT_EQ(d.FStreamSize, 2);
  }
  s->SetPosition(0);
  uint8_t b[2];
  // Reading after the document is gone shows that its destructor left the stream alone.
  EXPECT_EQ(s->Read(b, 2), 2);
  EXPECT_EQ(b[1], 'y');
}

TEST_F(OfficeDocument, LoadFromFileKeepsTheShortName) {
  RegisterImages();
  std::string tmpl = rtl::ToSysPath(rtl::GetTempPath()) + "/qv_office_XXXXXX";
  // mkdtemp replaces the X characters inside the string itself, so tmpl holds the real directory
  // name from here on and the file path must be built after this call.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const String file = rtl::UTF8ToUTF16(tmpl + "/report.doc");
  rtl::WriteAllBytes(file, TBytes{'h', 'i'});
  // Without a directory part, the short name is the whole name and the file lands in the current
  // directory.
  const String bare = u"qv_office_bare_name.doc";
  rtl::WriteAllBytes(bare, TBytes{'o'});
  {
    TTestDocument d;
    d.LoadFromFile(file);
    EXPECT_TRUE(d.FShortFileName == u"report.doc");
    EXPECT_TRUE(d.FFileName == file);
    EXPECT_TRUE(d.AsHTML() == u"hi");
    TTestDocument b;
    b.LoadFromFile(bare);
    EXPECT_TRUE(b.FShortFileName == bare);
  }
  EXPECT_TRUE(THtOfficeDocument::FiletoHTML(&TTestDocument::ClassRef, file, nullptr) == u"hi");
  EXPECT_THROW(THtOfficeDocument::FiletoHTML(&TTestDocument::ClassRef, file + u"-missing", nullptr), rtl::EFOpenError);
  // Saved as UTF-16 code units.
  {
    TTestDocument d;
    d.LoadFromFile(file);
    // Saving goes over the very file the document was loaded from, turning its 2 bytes into 4.
    d.SaveToFile(file);
  }
  EXPECT_EQ(rtl::ReadAllBytes(file), (TBytes{'h', 0, 'i', 0}));
  // The files go first, because rmdir removes only an empty directory.
  rtl::DeleteFile(file);
  rtl::DeleteFile(bare);
  rmdir(tmpl.c_str());
}

TEST_F(OfficeDocument, LoadFromBytesNeedsNoImageConverter) {
  TTestDocument d;
  d.LoadFromBytes(TBytes{'o', 'k'});
  EXPECT_TRUE(d.AsHTML() == u"ok");
  // Here the document made the stream from the bytes and owns it, the opposite of LoadFromStream.
  EXPECT_FALSE(d.FStreamNotOwned);
}

TEST_F(OfficeDocument, BinaryDocumentsOpenTheirCompoundFile) {
  const std::string cfb = qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""}, {u"WordDocument", 2, -1, -1, -1, "w"}}).Bytes;
  THtOfficeBinaryDocument d;
  d.LoadFromBytes(TBytes(cfb.begin(), cfb.end()));
  ASSERT_TRUE(d.FContainer);
  // Entries are numbered in the order given to MakeCfb, with the root at 0.
  EXPECT_EQ(d.FContainer->IndexbyName(u"WordDocument"), 1);
  THtOfficeBinaryDocument bad;
  try {
    // 600 bytes are more than the format's 512-byte header, so there is a full header to read, but
    // its signature is wrong.
    bad.LoadFromBytes(TBytes(600, 'x'));
    ADD_FAILURE() << "no error";
  } catch (const EHtOfficeException& e) {
    EXPECT_STREQ(e.what(), "Office container file is corrupted");
  }
}

TEST_F(OfficeDocument, PartsErrorNamesTheClass) {
  TTextDocument d;
  try {
    d.Parts(0);
    ADD_FAILURE() << "no parts error";
  } catch (const EHtOfficeException& e) {
    // The name is that of the object's own class, although the error comes from the base class.
    EXPECT_STREQ(e.what(), "TTextDocument do not support parts");
  }
  TBytes png;
  // With no image converter registered, rendering reports false instead of raising.
  EXPECT_FALSE(d.RenderPNG(png, 100, 100));
  TTestImageConverter* images = RegisterImages();
  // A flowing document renders without pages; a fixed one needs its first part.
  EXPECT_TRUE(d.RenderPNG(png, 100, 100));
  EXPECT_EQ(png, TBytes{0x89});
  EXPECT_FALSE(images->LastPaged);
  EXPECT_EQ(images->LastPageWidth, 0);
  TTestDocument fixed;
  // This class keeps the fixed layout and has no parts, so asking for the first one raises.
  EXPECT_THROW(fixed.RenderPNG(png, 100, 100), EHtOfficeException);
}

TEST_F(OfficeDocument, MakeTransparentGoesToTheImageConverter) {
  TTestDocument d;
  TBytes data{1};
  String ext = u"png";
  // Without a converter the data stays as it was. The test converter appends 0xEE, which shows
  // that the call reached it and that the change is made in place.
  d.MakeTransparent(data, ext, 0);
  EXPECT_EQ(data, TBytes{1});
  RegisterImages();
  d.MakeTransparent(data, ext, 0);
  EXPECT_EQ(data, (TBytes{1, 0xEE}));
}

TEST_F(OfficeDocument, DocumentOfAPartlessObjectIsAnInvalidCast) {
  TOfficeObject part;
  // An object that belongs to no document cannot return one, while a document is its own.
  EXPECT_THROW(part.Document(), rtl::EInvalidCast);
  TTestDocument d;
  EXPECT_EQ(d.Document(), &d);
}

// ---- Converter objects ----

class TTestConverterInt : public TBaseConverterInt {
 public:
  // Naming the class is the one thing a converter has to add; the base class does the loading and
  // converting.
  THtOfficeDocumentClass OfficeDocumentClass() override { return &TTextDocument::ClassRef; }
};

TEST_F(OfficeDocument, ConvertersForwardToTheirDocumentClass) {
  RegisterImages();
  TTestDocument::NextBody = u"<i>doc</i>";
  TTestConverterInt conv;
  const std::string raw;
  // The stream is empty, so the output consists of NextBody alone.
  rtl::TPointerStream s(raw.data(), 0);
  EXPECT_TRUE(conv.StreamtoHTML(s, nullptr) == u"<i>doc</i>");
  bool called = false;
  const THtPasswordRequestEvent pw = [&](TObject*, String&) { return called = true; };
  EXPECT_TRUE(conv.StreamtoText(s, pw, nullptr) == u"doc");
  EXPECT_EQ(conv.DocumentClass(), DocumentClassToken(&TTextDocument::ClassRef));

  TBaseConverterInt bare;
  for (int call = 0; call < 3; ++call) {
    try {
      if (call == 0) bare.StreamtoHTML(s, nullptr);
      // No such file is needed: the missing class is reported before the name is used.
      if (call == 1) bare.FiletoHTML(u"x.doc", nullptr);
      if (call == 2) bare.DocumentClass();
      ADD_FAILURE() << call;
    } catch (const rtl::Exception& e) {
      EXPECT_STREQ(e.what(), "DocumentClass not implemented") << call;
    }
  }
}

TEST(StreamClone, ReadsStayInsideTheWindow) {
  std::string data(200, '\0');
  for (int i = 0; i < 200; ++i) data[size_t(i)] = char(i);
  rtl::TPointerStream src(data.data(), 200);
  // The window covers bytes 100 to 109 of the source, and each source byte holds its own index.
  TStreamClone w(src, 100, 10);
  EXPECT_EQ(w.Size(), 10);
  uint8_t buf[50];
  EXPECT_EQ(w.Seek(4, rtl::soBeginning), 4);
  // From offset 4, 10 - 4 = 6 bytes are left, and the first is source byte 104.
  EXPECT_EQ(w.Read(buf, 50), 6);
  EXPECT_EQ(buf[0], 104);
  // From the end, the offset is added as other streams take it.
  EXPECT_EQ(w.Seek(-3, rtl::soEnd), 7);
  EXPECT_EQ(w.Read(buf, 50), 3);
  EXPECT_EQ(buf[0], 107);
  // Back past the window's start: nothing of the bytes before it is read.
  w.Seek(2, rtl::soBeginning);
  // 2 - 5 = -3 is returned as it is and not raised to 0, so it is Read that has to refuse a
  // negative position.
  EXPECT_EQ(w.Seek(-5, rtl::soCurrent), -3);
  EXPECT_EQ(w.Read(buf, 50), 0);
  EXPECT_THROW(w.Write(buf, 1), rtl::EWriteError);
}

}  // namespace
}  // namespace qv
