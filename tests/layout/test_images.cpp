// Pictures of documents: data: URLs, the per-document cache, built-in sources, the host's
// handlers and the one resolver that confines local references to the document's folder or
// package. Pictures are decoded by the screen canvas's picture class.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/image_cache.h"
#include "layout/replaced_elements.h"
#include "layout/resource_loader.h"
#include "rtl/base64.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;

namespace {

// Encodes a W x H bitmap in the format that Ext selects. Nothing is drawn into it, so tests can
// tell these pictures apart only by size and format.
TBytes PictureBytes(int32_t W, int32_t H, const char16_t* Ext = u".png") {
  fmx::TBitmap B(W, H);
  rtl::TBytesStream S;
  B.SaveToStream(S, Ext);
  return S.Bytes();
}

// Type is just a label written into the URL and is not checked against B, which lets a test send
// PNG bytes under another media type.
String DataUrl(const TBytes& B, const char16_t* Type = u"image/png") {
  return String(u"data:") + Type + u";base64," + rtl::EncodeBase64(B);
}

// A temporary folder removed at the end.
struct TTempDir {
  std::string Path;
  TTempDir() {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char t[] = "/tmp/qv_images_XXXXXX";
    Path = mkdtemp(t);
  }
  // The removal is recursive because tests create subfolders. Symbolic links inside are removed as
  // links, without following them to their targets.
  ~TTempDir() { (void)std::system(("rm -rf '" + Path + "'").c_str()); }
  String Sub(const std::string& Rel) const { return rtl::UTF8ToUTF16(Path + "/" + Rel); }
  void Write(const std::string& Rel, const TBytes& B) const {
    // The parent folders must exist before the file is written: "doc/img/a.png" first needs doc
    // and doc/img.
    rtl::ForceDirectories(rtl::ExtractFileDir(Sub(Rel)));
    rtl::WriteAllBytes(Sub(Rel), B);
  }
};

class ImagesTest : public ::testing::Test {
 protected:
  // The sizes and states expected below depend on this canvas class being the default one. A fatal
  // failure in SetUp keeps the test body from running, so a wrong class shows up here and not as a
  // row of odd picture errors.
  void SetUp() override { ASSERT_EQ(DefaultLayoutCanvasClass(), THtCanvasFMX::ClassRef()); }
};

TEST_F(ImagesTest, DataUrlsOfEveryKind) {
  THtDocument doc;
  TBytes png = PictureBytes(4, 3), jpeg = PictureBytes(5, 2, u".jpg");
  struct {
    String Url;
    THtImageFormat Format;
    int32_t W, H;
  } cases[] = {
      {DataUrl(png), hifPNG, 4, 3},
      {DataUrl(jpeg, u"image/jpeg"), hifJPEG, 5, 2},
      // The media type does not decide: the bytes do.
      {DataUrl(png, u"image/gif"), hifPNG, 4, 3},
      {u"data:;base64," + rtl::EncodeBase64(png), hifPNG, 4, 3},
  };
  for (const auto& c : cases) {
    THtImage* I = doc.GetImage(c.Url, nullptr);
    // Only the first 40 characters go into the message, since the rest of the URL is a long base64
    // payload.
    ASSERT_NE(I, nullptr) << rtl::UTF16ToUTF8(c.Url.substr(0, 40));
    EXPECT_EQ(I->Format, c.Format);
    EXPECT_TRUE(I->Prepare());
    EXPECT_EQ(I->State, hisLoaded);
    EXPECT_EQ(I->Width, c.W);
    EXPECT_EQ(I->Height, c.H);
  }
  // Damaged data is a failed picture, not an error.
  THtImage* bad = doc.GetImage(u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA", nullptr);
  ASSERT_NE(bad, nullptr);
  // The state is read without a call to Prepare, so the failure must already be known when
  // GetImage returns. The caller still gets an object, unlike a missing resource, which gives
  // null.
  EXPECT_EQ(bad->State, hisFailed);
}

TEST_F(ImagesTest, DataUrlPayloadsAreCutOnlyAtTheHeadersComma) {
  // The header ends at the first comma and later commas belong to the payload: "data:,a%2Cb,c" has
  // an empty header and leaves "a%2Cb,c", which unescapes to "a,b,c". A plus sign becomes a space
  // only in the row with the utf8 marker.
  struct {
    const char16_t* Url;
    const char* Payload;
  } cases[] = {
      {u"data:image/svg+xml,%3Csvg%20viewBox='0,0,4,4'%3E%3C/svg%3E", "<svg viewBox='0,0,4,4'></svg>"},
      {u"data:image/svg+xml;charset=utf-8,<svg fill='rgb(1,2,3)'/>", "<svg fill='rgb(1,2,3)'/>"},
      // A utf8 marker reads the payload form-encoded.
      {u"data:image/svg+xml;utf8,<svg%20a='1+2,3'/>", "<svg a='1 2,3'/>"},
      {u"data:text/plain;base64,YSxi", "a,b"},
      {u"data:,a%2Cb,c", "a,b,c"},
  };
  for (const auto& c : cases) {
    TDataURL d;
    ASSERT_TRUE(ParseDataURL(c.Url, d)) << rtl::UTF16ToUTF8(c.Url);
    TBytes b = DataURLBytes(d);
    EXPECT_EQ(std::string(b.begin(), b.end()), c.Payload) << rtl::UTF16ToUTF8(c.Url);
  }
  TDataURL d;
  // Without a comma there is no end of the header, so the address is refused even though its type
  // and encoding are readable.
  EXPECT_FALSE(ParseDataURL(u"data:image/png;base64", d));
  // The scheme is matched by case: "Data:" is not accepted.
  EXPECT_FALSE(ParseDataURL(u"Data:,x", d));
}

TEST_F(ImagesTest, MarkupPicturesAreRecordedDrawings) {
  THtDocument doc;
  // The svg element holds an HTML div with a style, so this picture has to pass through markup
  // layout and cannot be handled as a bitmap.
  THtImage* I = doc.GetImage(u"data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%3E"
                             u"%3Cdiv%20style='width:30px;height:20px;background:rgb(0,128,0)'%3E%3C/div%3E%3C/svg%3E",
                             nullptr);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Format, hifSVG);
  EXPECT_TRUE(I->IsMeta);
  ASSERT_NE(I->Meta, nullptr);
  EXPECT_EQ(I->State, hisLoaded);
  // Content without a width is recorded 1000 wide.
  THtImage* E = doc.GetImage(u"data:image/svg+xml;utf8,<svg></svg>", nullptr);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->Width, 1000);
}

TEST_F(ImagesTest, OneObjectPerAddressConfirmedAgainstTheWholePayload) {
  THtDocument doc;
  String a = DataUrl(PictureBytes(4, 3));
  // String(a) is a separate copy, so the match has to come from the text and not from a shared
  // buffer.
  EXPECT_EQ(doc.GetImage(a, nullptr), doc.GetImage(String(a), nullptr));
  // Two payloads whose first 4096 characters agree and that differ only later.
  String head = u"data:image/svg+xml;utf8,<svg>" + String(5000, u' ');
  // The common head is 29 + 5000 = 5029 characters long, which puts the first difference well past
  // character 4096.
  THtImage* x = doc.GetImage(head + u"<rect/></svg>", nullptr);
  THtImage* y = doc.GetImage(head + u"<line/></svg>", nullptr);
  ASSERT_NE(x, nullptr);
  EXPECT_NE(x, y);
  // Asked again after y was added: an entry with the same beginning must not push x out or be
  // returned in its place.
  EXPECT_EQ(x, doc.GetImage(head + u"<rect/></svg>", nullptr));
  // Two img elements with one source share the picture.
  THtDocument d2;
  // The URL can stand between single quotes because neither its header nor the base64 alphabet
  // contains a quote.
  d2.Parse(u"<!doctype html><body><img id=a src='" + a + u"'><img id=b src='" + a + u"'></body>");
  d2.CalcSize(400, 300);
  auto* ia = dynamic_cast<TImageElement*>(d2.FindNodebyAttr(u"img", u"id", u"a"));
  auto* ib = dynamic_cast<TImageElement*>(d2.FindNodebyAttr(u"img", u"id", u"b"));
  ASSERT_TRUE(ia && ib);
  // Without this check two pointers that were never set would compare equal below.
  ASSERT_NE(ia->HI, nullptr);
  EXPECT_EQ(ia->HI, ib->HI);
}

TEST_F(ImagesTest, BuiltInResourcesByNameWithOrWithoutType) {
  THtDocument doc;
  // The prefix is matched without regard to case, and a type after the colon, given as a number or
  // a name, leads to the same 2 x 2 picture.
  for (const char16_t* url : {u"_resource/pixel.png", u"_RESOURCE/pixel.png:10", u"_resource/pixel.png:RCDATA"}) {
    THtImage* I = doc.GetImage(url, nullptr);
    ASSERT_NE(I, nullptr) << rtl::UTF16ToUTF8(url);
    EXPECT_TRUE(I->Prepare());
    EXPECT_EQ(I->Width, 2);
    EXPECT_EQ(I->Height, 2);
  }
  EXPECT_EQ(doc.GetImage(u"_resource/no-such.png", nullptr), nullptr);
}

TEST_F(ImagesTest, MissingFilesAreRememberedAsNothing) {
  TTempDir dir;
  THtDocument doc;
  doc.ResourceBase = dir.Sub("");
  EXPECT_EQ(doc.GetImage(u"late.png", nullptr), nullptr);
  dir.Write("late.png", PictureBytes(2, 2));
  // Not tried again until the cache is cleared.
  EXPECT_EQ(doc.GetImage(u"late.png", nullptr), nullptr);
  // Clearing the cache also drops the remembered miss, so the file written in the meantime is now
  // found.
  doc.ResetImageCache();
  EXPECT_NE(doc.GetImage(u"late.png", nullptr), nullptr);
}

TEST_F(ImagesTest, LocalReferencesStayInsideTheBase) {
  TTempDir dir;
  dir.Write("doc/img/a.png", PictureBytes(2, 2));
  dir.Write("doc/img b.png", PictureBytes(2, 2));
  dir.Write("outside.png", PictureBytes(2, 2));
  // Both links have names inside doc, but this one leads to a file outside it and the next one to
  // a file within. The names alone cannot separate them; the resolver has to look at where a link
  // ends.
  ASSERT_EQ(symlink((dir.Path + "/outside.png").c_str(), (dir.Path + "/doc/link.png").c_str()), 0);
  ASSERT_EQ(symlink((dir.Path + "/doc/img/a.png").c_str(), (dir.Path + "/doc/inner.png").c_str()), 0);
  const String base = dir.Sub("doc");
  // Kept so that the working directory, which belongs to the whole process, can be put back after
  // the chdir below.
  const String cwd = rtl::GetCurrentDir();
  // The row with an embedded NUL passes its length, 9 + 1 + 1 = 11, because a String built from
  // the bare literal would end at the NUL and look like the valid "img/a.png".
  struct {
    String Ref;
    bool Accepted;
  } cases[] = {
      {u"img/a.png", true},
      {u"./img/../img/a.png", true},
      {u"img%20b.png", true},
      {u"img\\a.png", true},
      {u"img/a.png?v=2#top", true},
      {u"inner.png", true},  // a link that stays inside
      {u"../outside.png", false},
      {u"%2e%2e/outside.png", false},
      {u"img/../../outside.png", false},
      {dir.Sub("outside.png"), false},  // absolute
      {u"file://" + dir.Sub("outside.png"), false},
      {u"\\\\server\\share\\a.png", false},
      {u"//server/share/a.png", false},
      {u"C:\\doc\\img\\a.png", false},
      {u"img/a.png%00.txt", false},
      {String(u"img/a.png\0x", 11), false},
      {u"link.png", false},  // a link that points out
      {u"img", false},       // a folder
      {u"http://example.com/a.png", false},
  };
  for (const auto& c : cases) {
    String path;
    EXPECT_EQ(ResolveInFolder(base, c.Ref, path), c.Accepted) << rtl::UTF16ToUTF8(c.Ref);
    if (c.Accepted) {
      // rfind with position 0 can match only at the start, so this tests that the resolved path
      // begins with the base.
      EXPECT_EQ(path.rfind(base, 0), 0u) << rtl::UTF16ToUTF8(path);
    }
  }
  // No base, no local files: a document parsed from text never reads the program's folder.
  String path;
  EXPECT_FALSE(ResolveInFolder(u"", u"img/a.png", path));
  THtDocument doc;
  // From this folder "img/a.png" does exist relative to the working directory, so the null below
  // shows that the directory is not consulted, not that the file is missing.
  ASSERT_EQ(chdir(rtl::ToSysPath(base).c_str()), 0);
  doc.Parse(u"<body><img src='img/a.png'></body>");
  EXPECT_EQ(doc.GetImage(u"img/a.png", nullptr), nullptr);
  ASSERT_EQ(chdir(rtl::ToSysPath(cwd).c_str()), 0);
  // A document read from the folder finds it.
  dir.Write("doc/page.html", TBytes{'<', 'p', '>', 'x'});
  THtDocument fromFile;
  // No ResourceBase is assigned here: loading from a file is what gives the document its folder.
  fromFile.LoadfromFile(dir.Sub("doc/page.html"));
  EXPECT_NE(fromFile.GetImage(u"img/a.png", nullptr), nullptr);
  // outside.png was written above, so null means refused and not absent.
  EXPECT_EQ(fromFile.GetImage(u"../outside.png", nullptr), nullptr);
}

TEST_F(ImagesTest, PackageNamesMayClimbOnlyInsideThePackage) {
  // Ref is taken relative to the folder of Entry: from "OEBPS/text/ch1.xhtml", "../images/a.png"
  // climbs from OEBPS/text to OEBPS and gives "OEBPS/images/a.png". Three climbs from a folder two
  // levels deep would leave the package. A null Name marks a reference that must be refused.
  struct {
    const char16_t *Entry, *Ref, *Name;
  } cases[] = {
      {u"OEBPS/text/ch1.xhtml", u"../images/a.png", u"OEBPS/images/a.png"},
      {u"OEBPS/text/ch1.xhtml", u"a%20b.png", u"OEBPS/text/a b.png"},
      {u"ch1.xhtml", u"img/./a.png", u"img/a.png"},
      {u"OEBPS/text/ch1.xhtml", u"../../../etc/passwd", nullptr},
      {u"OEBPS/ch1.xhtml", u"/etc/passwd", nullptr},
      {u"OEBPS/ch1.xhtml", u"file:///etc/passwd", nullptr},
  };
  for (const auto& c : cases) {
    String name;
    bool ok = ResolveInPackage(c.Entry, c.Ref, name);
    EXPECT_EQ(ok, c.Name != nullptr) << rtl::UTF16ToUTF8(c.Ref);
    // The test of c.Name keeps a wrongly accepted reference from building a String out of null;
    // the mismatch is already reported above.
    if (ok && c.Name) {
      EXPECT_EQ(name, String(c.Name));
    }
  }
}

TEST_F(ImagesTest, HostHandlersAnswerBeforeLocalFilesAndSeeWebAddresses) {
  THtDocument doc;
  std::vector<String> asked;
  TBytes png = PictureBytes(3, 3);
  // Empty bytes are the handler's way of saying it has no picture, and GetImage then returns null
  // for the web address.
  doc.OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    asked.push_back(Url);
    return Url == u"https://example.com/p.png" ? png : TBytes();
  };
  THtImage* I = doc.GetImage(u"https://example.com/p.png", nullptr);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width, 3);
  EXPECT_EQ(I->Url, u"https://example.com/p.png");
  EXPECT_EQ(doc.GetImage(u"//example.com/q.png", nullptr), nullptr);
  // Each address reaches the handler once, in order and as written: the one without a scheme is
  // not completed first.
  EXPECT_EQ(asked, (std::vector<String>{u"https://example.com/p.png", u"//example.com/q.png"}));
}

}  // namespace

TEST(DocumentPixelBudget, DeclaredSizesOfHeaders) {
  // Ten bytes are enough for a GIF: after the six signature characters come width and height, low
  // byte first, so 0x2C 0x01 is 300 and 0x10 0x00 is 16.
  const TBytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0x10, 0x00};
  struct {
    TBytes Bytes;
    int64_t W, H;
  } cases[] = {{PictureBytes(40, 30), 40, 30}, {PictureBytes(7, 300, u".jpg"), 7, 300},
               {PictureBytes(9, 5, u".bmp"), 9, 5}, {gif, 300, 16}};
  for (const auto& c : cases) {
    int64_t w = 0, h = 0;
    ASSERT_TRUE(DeclaredPictureSize(c.Bytes, w, h)) << c.W;
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
  }
  int64_t w = 0, h = 0;
  TBytes cut = PictureBytes(40, 30);
  // In a PNG the width occupies bytes 16 to 19 and the height bytes 20 to 23, so a cut at 20
  // leaves the width whole and removes the height. Half a size must count as none.
  cut.resize(20);
  EXPECT_FALSE(DeclaredPictureSize(cut, w, h));
  EXPECT_FALSE(DeclaredPictureSize(TBytes{'<', 's', 'v', 'g', '>', ' '}, w, h));
}

TEST(DocumentPixelBudget, PicturesBeyondItKeepTheirBoxUndecoded) {
  // The pictures need 1600, 600, 400 and 100 pixels. The first two bring the total to 2200; c
  // would make it 2600 and is left out; d makes it 2300 and still fits, so a refused picture
  // neither uses up budget nor stops later ones.
  SetDocumentPixelBudget(2500);
  THtDocument doc;
  doc.Parse(u"<!doctype html><body style='margin:0'><img id=a src='" + DataUrl(PictureBytes(40, 40)) +
            u"'><img id=b src='" + DataUrl(PictureBytes(30, 20, u".jpg"), u"image/jpeg") + u"'><img id=c src='" +
            DataUrl(PictureBytes(20, 20, u".bmp"), u"image/bmp") + u"'><img id=d src='" +
            DataUrl(PictureBytes(10, 10)) + u"'></body>");
  doc.CalcSize(800, 600);
  // The budget is shared beyond this document, so it is restored before the first assertion that
  // could leave the test early.
  SetDocumentPixelBudget(DefaultDocumentPixelBudget);
  struct {
    const char16_t* Id;
    bool Decoded;
    float W, H;
  } cases[] = {{u"a", true, 40, 40}, {u"b", true, 30, 20}, {u"c", false, 20, 20}, {u"d", true, 10, 10}};
  for (const auto& c : cases) {
    auto* e = dynamic_cast<TImageElement*>(doc.GetElementbyId(c.Id));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->HI, nullptr);
    EXPECT_EQ(e->HI->State == hisLoaded, c.Decoded) << rtl::UTF16ToUTF8(c.Id);
    // The undecoded c must still measure 20 x 20, a size that can come only from its header since
    // the markup gives none.
    EXPECT_EQ(e->CalcWidth(), c.W) << rtl::UTF16ToUTF8(c.Id);
    EXPECT_EQ(e->CalcHeight(), c.H) << rtl::UTF16ToUTF8(c.Id);
  }
  EXPECT_EQ(doc.SharedImages->DecodedPixels, 1600 + 600 + 100);
}
