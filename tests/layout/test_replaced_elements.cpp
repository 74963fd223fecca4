// Pictures, frames, hosted controls and form inputs as replaced boxes: their sizes in the
// layout dump and what they paint on the recording canvas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../canvas/recording_canvas.h"
#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/element_registry.h"
#include "layout/layout_dump.h"
#include "layout/replaced_elements.h"
#include "markup/attributes.h"
#include "rtl/base64.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using namespace qv::test;

namespace {

// Linked for its picture class: documents decode pictures with the screen canvas's.
const THtCanvasClass* const ScreenClass = THtCanvasFMX::ClassRef();

String PngUrl(int32_t W, int32_t H) {
  fmx::TBitmap B(W, H);
  rtl::TBytesStream S;
  B.SaveToStream(S, u".png");
  return u"data:image/png;base64," + rtl::EncodeBase64(S.Bytes());
}

// The recording canvas, with the pen's dash style in the log.
class TDashCanvas : public TRecCanvas {
 public:
  void DrawPath(THtPen* Pen, const THtPath* Path) override {
    Log(std::string(Pen->Style() == hpsDash ? "dashed " : "") + "DrawPath " + Hex(Pen->Color()) + " w" +
        Num(Pen->Width()) + " " + PathText(Path));
  }
};

std::string Line(const std::string& Dump, const std::string& Prefix) {
  size_t pos = 0;
  while (pos < Dump.size()) {
    size_t end = Dump.find('\n', pos);
    std::string l = Dump.substr(pos, end - pos);
    size_t s = l.find_first_not_of(' ');
    if (s != std::string::npos && l.compare(s, Prefix.size(), Prefix) == 0) return l.substr(s);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return "";
}

String Page(const String& Body) {
  return u"<!doctype html><html><head><style>body{margin:0;font-size:10px}</style></head><body>" + Body +
         u"</body></html>";
}

std::string Layout(const String& Body) {
  THtDocument doc;
  doc.Parse(Page(Body));
  doc.CalcSize(400, 300);
  return rtl::UTF16ToUTF8(LayoutBoxTree(doc));
}

std::string Paint(THtDocument& Doc) {
  Doc.CalcSize(400, 300);
  RecLog().clear();
  TDashCanvas C;
  TPaintOptions O;
  PaintDocument(Doc, C, O);
  std::string all;
  for (const auto& l : RecLog()) all += l + "\n";
  RecLog().clear();
  return all;
}

TEST(ReplacedElements, PictureBoxSizes) {
  const String pic = PngUrl(400, 300);
  struct {
    String Body;
    const char* Box;  // the start of the img line: tag and border box
  } cases[] = {
      {u"<img>", "img 0.00 0.00 16.00 16.00"},  // no source, no width: the placeholder's size
      {u"<img src='" + pic + u"'>", "img 0.00 0.00 400.00 300.00"},
      {u"<img width=100 src='" + pic + u"'>", "img 0.00 0.00 100.00 75.00"},
      {u"<img style='height:30px' src='" + pic + u"'>", "img 0.00 0.00 40.00 30.00"},
      {u"<img hspace=5 vspace=2 src='" + pic + u"'>", "img 5.00 2.00 400.00 300.00"},
      // Only a plain non-negative number becomes margins.
      {u"<img hspace='-5' src='" + pic + u"'>", "img 0.00 0.00 400.00 300.00"},
      {u"<img hspace='5px;color:red' src='" + pic + u"'>", "img 0.00 0.00 400.00 300.00"},
      {u"<img width=200 height=100 src='missing.png'>", "img 0.00 0.00 200.00 100.00"},
      {u"<iframe></iframe>", "iframe 0.00 0.00 300.00 150.00"},
  };
  for (const auto& c : cases) {
    std::string d = Layout(c.Body);
    std::string tag = std::string(c.Box).substr(0, std::string(c.Box).find(' '));
    EXPECT_EQ(Line(d, tag).rfind(c.Box, 0), 0u) << rtl::UTF16ToUTF8(c.Body.substr(0, 60)) << "\n" << d;
  }
}

TEST(ReplacedElements, PicturesPaintTheirPictureOrAPlaceholder) {
  THtDocument doc;
  doc.Parse(Page(u"<img src='" + PngUrl(20, 10) + u"'><img width=200 height=100 src='missing.png'>"
                 u"<img width=10 height=10 src='missing.png'>"));
  std::string all = Paint(doc);
  // On the baseline of the line the 100 px frame beside it makes.
  EXPECT_NE(all.find("DrawImage 0,90,20,100"), std::string::npos) << all;
  // A missing picture: a dashed light grey frame of its size, solid when small.
  EXPECT_NE(all.find("dashed DrawPath FFDDDDDD w1 M20,0 L220,0 L220,100 L20,100 Z"), std::string::npos) << all;
  EXPECT_NE(all.find("\nDrawPath FFDDDDDD w1 M220,"), std::string::npos) << all;
  // Not shown at all while the document hides its pictures.
  doc.ShowImages = false;
  all = Paint(doc);
  EXPECT_EQ(all.find("DrawImage"), std::string::npos) << all;
  EXPECT_EQ(all.find("FFDDDDDD"), std::string::npos) << all;
}

TEST(ReplacedElements, FramesWithoutContentShowTheirSize) {
  THtDocument doc;
  doc.Parse(Page(u"<iframe src='nowhere.html' style='border:0'></iframe>"));
  std::string all = Paint(doc);
  EXPECT_NE(all.find("DrawPath FF909090 w1 M0,0 L300,0 L300,150 L0,150 Z"), std::string::npos) << all;
  EXPECT_NE(all.find("DrawString IFRAME 300x150"), std::string::npos) << all;
  EXPECT_NE(all.find("FF4040F0"), std::string::npos) << all;
  doc.Paged = true;
  all = Paint(doc);
  EXPECT_EQ(all.find("IFRAME"), std::string::npos) << all;
}

TEST(ReplacedElements, FramesShowTheirDocument) {
  THtDocument doc;
  doc.OnGetUrl = [](const String& Url, String& Text) {
    if (Url != u"inner.html") return false;
    Text = u"<body style='margin:0'><div style='width:50px;height:20px;background:#00ff00'></div></body>";
    return true;
  };
  doc.Parse(Page(u"<iframe src='inner.html' style='border:0;width:100px;height:40px'></iframe>"));
  std::string all = Paint(doc);
  EXPECT_NE(all.find("FF00FF00"), std::string::npos) << all;
  EXPECT_EQ(all.find("IFRAME"), std::string::npos) << all;
}

TEST(ReplacedElements, FramesFromFilesResolveInsideTheirFolder) {
  char t[] = "/tmp/qv_frames_XXXXXX";
  const std::string dir = mkdtemp(t);
  auto write = [&](const std::string& rel, const std::string& text) {
    rtl::ForceDirectories(rtl::ExtractFileDir(rtl::UTF8ToUTF16(dir + "/" + rel)));
    rtl::WriteAllBytes(rtl::UTF8ToUTF16(dir + "/" + rel), text.data(), text.size());
  };
  fmx::TBitmap B(5, 5);
  rtl::TBytesStream S;
  B.SaveToStream(S, u".png");
  TBytes png = S.Bytes();
  write("doc/sub/p.png", std::string(png.begin(), png.end()));
  write("doc/q.png", std::string(png.begin(), png.end()));
  write("doc/sub/frame.html", "<body><img id=in src='p.png'><img id=up src='../q.png'></body>");
  write("doc/page.html", "<body><iframe src='sub/frame.html'></iframe><iframe src='../outside.html'></iframe></body>");
  write("outside.html", "<body>outside</body>");
  THtDocument doc;
  doc.LoadfromFile(rtl::UTF8ToUTF16(dir + "/doc/page.html"));
  Paint(doc);
  std::vector<TIFrameElement*> frames;
  for (THtNode* n = &doc; n; n = n->NextNode())
    if (auto* f = dynamic_cast<TIFrameElement*>(n)) frames.push_back(f);
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_NE(frames[0]->NestedDocument(), nullptr);
  EXPECT_EQ(frames[1]->NestedDocument(), nullptr);  // outside the document's folder
  THtDocument& inner = *frames[0]->NestedDocument();
  THtImage* in = inner.GetImage(u"p.png", nullptr);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Width, 5);
  // The frame's references stay inside its own folder.
  EXPECT_EQ(inner.GetImage(u"../q.png", nullptr), nullptr);
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(ReplacedElements, FramesNestAtMostFourDeep) {
  // A frame that shows its own page: each level parses one more document, down to the bound.
  int32_t fetched = 0;
  THtDocument doc;
  std::function<bool(const String&, String&)> self = [&](const String&, String& Text) {
    ++fetched;
    Text = u"<body><iframe src='self.html'></iframe></body>";
    return true;
  };
  doc.OnGetUrl = self;
  doc.Parse(Page(u"<iframe src='self.html'></iframe>"));
  Paint(doc);
  std::vector<THtDocument*> chain{&doc};
  for (int32_t guard = 0; guard < 10; ++guard) {
    auto* f = dynamic_cast<TIFrameElement*>(chain.back()->FindNode(u"iframe"));
    if (!f || !f->NestedDocument()) break;
    chain.push_back(f->NestedDocument());
  }
  EXPECT_EQ(chain.size(), 5u);
  EXPECT_EQ(fetched, 4);
}

TEST(ReplacedElements, EmbeddedPicturesKeepTheirDataOutOfTheAttribute) {
  const String url = PngUrl(3, 2);
  THtDocument doc;
  doc.Parse(Page(u"<img id=p src='" + url + u"'><img id=q src='missing.png'>"));
  doc.CalcSize(400, 300);
  auto* p = dynamic_cast<TImageElement*>(doc.FindNodebyAttr(u"img", u"id", u"p"));
  auto* q = dynamic_cast<TImageElement*>(doc.FindNodebyAttr(u"img", u"id", u"q"));
  ASSERT_TRUE(p && q);
  ASSERT_NE(p->HI, nullptr);
  EXPECT_TRUE(p->Embedded());
  EXPECT_EQ(p->InlinePrefix, u"data:image/png;base64,");
  EXPECT_EQ(p->GetAttribute(u"src"), u"");
  // The markup written back holds the whole data URL again; the attribute stays empty.
  String html = doc.GetOuterHTML();
  String b64;
  for (char16_t ch : url.substr(22))
    if (ch != u'\r' && ch != u'\n') b64 += ch;
  String written;
  size_t at = html.find(u"data:image/png;base64,");
  ASSERT_NE(at, String::npos);
  for (size_t i = at + 22; i < html.size() && html[i] != u'"' && html[i] != u'\''; ++i)
    if (html[i] != u'\r' && html[i] != u'\n') written += html[i];
  EXPECT_EQ(written, b64);
  EXPECT_EQ(p->GetAttribute(u"src"), u"");
  EXPECT_EQ(q->HI, nullptr);
  // A restyle keeps the picture.
  doc.RecalcStyles();
  doc.Recalc();
  EXPECT_NE(p->HI, nullptr);
  // Percent escapes of an address are decoded (before the picture is looked for).
  THtDocument d2;
  d2.Parse(Page(u"<img src='a%20b.png'>"));
  d2.RecalcStyles();
  auto* r = dynamic_cast<TImageElement*>(d2.FindNode(u"img"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Url(), u"a b.png");
}

TEST(ReplacedElements, InlinePicturesKeepOneCopyOfTheirAddress) {
  const String url = PngUrl(40, 30), other = PngUrl(4, 3);
  ASSERT_GT(url.size(), 150u);
  THtDocument doc;
  doc.Parse(Page(u"<img id=p src='" + url + u"'><img id=q src='" + url + u"'><img id=r src='" + other + u"'>"));
  doc.CalcSize(400, 300);
  auto* p = dynamic_cast<TImageElement*>(doc.FindNodebyAttr(u"img", u"id", u"p"));
  auto* q = dynamic_cast<TImageElement*>(doc.FindNodebyAttr(u"img", u"id", u"q"));
  auto* r = dynamic_cast<TImageElement*>(doc.FindNodebyAttr(u"img", u"id", u"r"));
  ASSERT_TRUE(p && q && r && p->HI && r->HI);
  EXPECT_EQ(p->HI, q->HI);
  // Both elements read the address the picture cache keeps: one buffer for the three holders.
  EXPECT_EQ(p->Url(), url);
  EXPECT_EQ(p->Url().data(), q->Url().data());
  EXPECT_EQ(r->Url(), other);
  EXPECT_NE(r->Url().data(), p->Url().data());
  // The emptied src attribute gives its storage back.
  THtAttributes* a = p->Attributes();
  int32_t i = -1;
  ASSERT_TRUE(a && a->Find(u"src", i));
  EXPECT_EQ(a->GetValue(i), u"");
  EXPECT_LT(a->GetValue(i).capacity(), 100u);
  // A restyle keeps the picture; a new source replaces the address.
  doc.RecalcStyles();
  doc.Recalc();
  EXPECT_EQ(p->HI, q->HI);
  EXPECT_EQ(p->Url(), url);
  p->SetSrc(other);
  doc.Recalc();
  EXPECT_EQ(p->Url(), other);
  EXPECT_EQ(p->HI, r->HI);
  EXPECT_EQ(q->Url(), url);
}

TEST(ReplacedElements, CorpusDataUrlPicturesArePainted) {
  const char* corpus = std::getenv("QV_CORPUS");
  std::string file = std::string(corpus ? corpus : "") + "/html/readability-data-url-image.html";
  if (!corpus || !rtl::FileExists(rtl::UTF8ToUTF16(file))) GTEST_SKIP() << "QV_CORPUS html folder not available";
  THtDocument doc;
  doc.LoadfromFile(rtl::UTF8ToUTF16(file));
  std::string all = Paint(doc);
  // The JPEG of the article, decoded and drawn at its natural size.
  int32_t jpegs = 0;
  for (THtNode* n = &doc; n; n = n->NextNode())
    if (auto* img = dynamic_cast<TImageElement*>(n); img && img->HI && img->HI->Format == hifJPEG) {
      ++jpegs;
      EXPECT_TRUE(img->HI->Prepare());
      EXPECT_GT(img->HI->Width, 100);
      EXPECT_EQ(img->InlinePrefix, u"data:image/jpeg;base64,");
    }
  EXPECT_EQ(jpegs, 1);
  EXPECT_NE(all.find("DrawImage "), std::string::npos);
}

class TFakeControl : public THostedControl {
 public:
  float W = 80, H = 24;
  bool Shown = false;
  String Caption, Secret = u"unset";
  float Width() const override { return W; }
  float Height() const override { return H; }
  void SetBounds(float, float, float AWidth, float AHeight) override { W = AWidth, H = AHeight; }
  void SetVisible(bool Value) override { Shown = Value; }
  bool Visible() const override { return Shown; }
  std::vector<String> PropertyNames() const override { return {u"Caption"}; }
  bool SetProperty(const String& Name, const String& Value) override {
    if (Name != u"Caption") return false;
    Caption = Value;
    return true;
  }
  String GetProperty(const String& Name) const override { return Name == u"Caption" ? Caption : String(); }
};

TEST(ReplacedElements, ControlsComeOnlyFromTheHost) {
  const String body = u"<control type='TButton' caption='OK' secret='x'>object TButton\n end<p>inner</p></control>";
  {
    // No host: the type and the object text choose nothing.
    THtDocument doc;
    doc.Parse(Page(body));
    doc.CalcSize(400, 300);
    auto* c = dynamic_cast<TControlElement*>(doc.FindNode(u"control"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Control, nullptr);
  }
  THtDocument doc;
  TFakeControl* made = nullptr;
  int32_t after = 0;
  doc.OnCreateControl = [&](THtDocument*, TElement*) -> THostedControl* { return made = new TFakeControl(); };
  doc.AfterControlCreated = [&](TElement*, THostedControl* C) { after += C == made; };
  doc.Parse(Page(body));
  doc.CalcSize(400, 300);
  std::string d = rtl::UTF16ToUTF8(LayoutBoxTree(doc));
  auto* c = dynamic_cast<TControlElement*>(doc.FindNode(u"control"));
  ASSERT_TRUE(c && made);
  EXPECT_EQ(c->Control, made);
  EXPECT_TRUE(c->OwnsControl);
  EXPECT_EQ(after, 1);
  // Only the properties the control lists take attribute values.
  EXPECT_EQ(made->Caption, u"OK");
  EXPECT_EQ(made->Secret, u"unset");
  // Sized by the control; its content takes no part in the layout.
  EXPECT_EQ(Line(d, "control").rfind("control 0.00 0.00 80.00 24.00", 0), 0u) << d;
  EXPECT_EQ(Line(d, "#text").find("inner"), std::string::npos) << d;
  // Painting puts the control over the element's box and shows it.
  Paint(doc);
  EXPECT_TRUE(made->Shown);
  EXPECT_EQ(made->W, 80);
  // The control's state goes back into the markup.
  made->Caption = u"Weiter";
  EXPECT_NE(doc.GetOuterHTML().find(u"caption=\"Weiter\""), String::npos) << rtl::UTF16ToUTF8(doc.GetOuterHTML());
}

class TTestInput : public TBaseInputElement {
  QV_NODE_CLASS(TTestInput)
  String V;
  String GetValue() override { return V; }
  void SetValue(const String& Value) override { V = Value; }
};
QV_DEFINE_NODE_CLASS(TTestInput, TBaseInputElement)

TEST(ReplacedElements, FormValuesWriteIntoTheNamedInputs) {
  RegisterElementClass(u"x-input", &TTestInput::ClassRef);
  THtDocument doc;
  doc.Parse(Page(u"<x-input name=city></x-input><x-input name=zip></x-input><x-input name=city></x-input>"));
  TFormValuesList values(&doc);
  values.Fill();
  ASSERT_EQ(values.Count(), 3);
  values.Put(0, u"city=Berlin");
  std::vector<String> got;
  for (THtNode* n = &doc; n; n = n->NextNode())
    if (auto* in = dynamic_cast<TTestInput*>(n)) got.push_back(in->V);
  EXPECT_EQ(got, (std::vector<String>{u"Berlin", u"", u"Berlin"}));
}

}  // namespace
