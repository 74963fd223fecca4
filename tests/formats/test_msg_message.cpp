// The Outlook message reader over messages built in memory: the header block, the choice of
// body, pictures by content id, attachments through the registry, code pages, attached
// messages, and the order of a storage's streams.
#include <gtest/gtest.h>

#include <string>

#include "formats/engine.h"
#include "formats/mail/compressed_rtf.h"
#include "formats/mail/outlook_message.h"
#include "foundation/checksums.h"
#include "msg_fixture.h"
#include "pdf_page_fixture.h"
#include "rtl/stream.h"
#include "rtl/zip_writer.h"

using namespace qv;
using qvtest::Prop;
using qvtest::Props;
using qvtest::TMsgBuilder;
using qvtest::U16;

// Pango and fontconfig keep their caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const std::string Top = "__properties_version1.0";
const std::string Recip0 = "__recip_version1.0_#00000000/";
const std::string Attach0 = "__attach_version1.0_#00000000/";
const std::string Attach1 = "__attach_version1.0_#00000001/";

class MsgMessage : public testing::Test {
 protected:
  void SetUp() override { StartEngine(); }
  // A message whose strings are UTF-16 (the store-support mask says so).
  static TMsgBuilder Unicode() {
    TMsgBuilder b;
    b.Add(Top, Props(32, {qvtest::UnicodeMask()}));
    return b;
  }
  static std::unique_ptr<TOutlookMessage> Load(const TMsgBuilder& B) {
    const std::string file = B.Build();
    auto m = std::make_unique<TOutlookMessage>();
    m->LoadFromBytes(TBytes(file.begin(), file.end()));
    return m;
  }
  static std::string Html(const TMsgBuilder& B) { return rtl::UTF16ToUTF8(Load(B)->AsHTML()); }
  static std::string Body(const TMsgBuilder& B) { return rtl::UTF16ToUTF8(Load(B)->FBody); }
  // What the registered converter of Type makes of the bytes.
  static std::string Converted(const String& Type, const std::string& Bytes) {
    rtl::TPointerStream s(Bytes.data(), int64_t(Bytes.size()));
    return rtl::UTF16ToUTF8(THtDocumentConverter::GetConverter(Type)->StreamtoHTML(s, THtPasswordRequestEvent()));
  }
  static std::string Head(const std::string& Name) { return "<div class=\"msg_attachment_head\">" + Name + "</div>"; }
};

// A compressed RTF body stored as it is.
std::string StoredRTF(const std::string& Rtf) { return std::string(8, '\0') + "MELA" + std::string(4, '\0') + Rtf; }

size_t Count(const std::string& S, const std::string& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != std::string::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

TEST_F(MsgMessage, HeaderBlockAndPlainBody) {
  TMsgBuilder b = Unicode();
  b.Text("", "0037", u"Re: a < b").Text("", "0042", u"Ann").Text("", "5D01", u"ann@example.org");
  b.Text("", "1000", u"one & two\n<three>");
  b.Text(Recip0, "3001", u"Bob");
  EXPECT_EQ(Html(b),
            "<div class=\"msg_head\"><div class=\"msg_from\">Ann &lt;ann@example.org&gt;</div><div class=\"msg_to\">"
            "Bob &lt;&gt; </div><div class=\"msg_subject\">Re: a &lt; b</div></div><div class=\"doc_body part\">"
            "<pre>one &amp; two\n&lt;three&gt;</pre></div>");

  // No sender at all: a blank and the two brackets; the sender's fallbacks fill in one by one.
  EXPECT_NE(Html(Unicode()).find("<div class=\"msg_from\"> &lt;&gt;</div>"), std::string::npos);
  TMsgBuilder fallback = Unicode();
  fallback.Text("", "0C1A", u"Sender").Text("", "0065", u"EX:/o=org");
  EXPECT_NE(Html(fallback).find("<div class=\"msg_from\">Sender &lt;EX:/o=org&gt;</div>"), std::string::npos);
}

TEST_F(MsgMessage, RicherBodiesWin) {
  struct {
    bool Plain, HTML, RTF;
    const char* Expected;
  } cases[] = {
      {true, false, false, "<pre>plain</pre>"},
      {true, true, false, "<b>html</b>"},
      {false, true, false, "<b>html</b>"},
      {true, true, true, "rtf text"},
      {true, false, true, "rtf text"},
  };
  for (const auto& c : cases) {
    TMsgBuilder b = Unicode();
    if (c.Plain) b.Text("", "1000", u"plain");
    if (c.HTML) b.Add("__substg1.0_10130102", "<b>html</b>");
    if (c.RTF) b.Add("__substg1.0_10090102", StoredRTF("{\\rtf1\\ansi rtf text}"));
    const std::string body = Body(b);
    EXPECT_NE(body.find(c.Expected), std::string::npos) << c.Plain << c.HTML << c.RTF << ": " << body;
    if (c.RTF) {
      EXPECT_EQ(body.find("plain"), std::string::npos);
    }
  }
  // An empty HTML stream, and compressed RTF that is no RTF, leave the body before them.
  TMsgBuilder empty = Unicode();
  empty.Text("", "1000", u"plain").Add("__substg1.0_10130102", "").Add("__substg1.0_10090102", StoredRTF("not rtf"));
  EXPECT_EQ(Body(empty), "<pre>plain</pre>");
  // NUL bytes of the RTF are blanks.
  TMsgBuilder nul = Unicode();
  nul.Add("__substg1.0_10090102", StoredRTF(std::string("{\\rtf1\\ansi left\0right}", 23)));
  EXPECT_NE(Body(nul).find("left right"), std::string::npos);
}

TEST_F(MsgMessage, HtmlBodyIsConfined) {
  TMsgBuilder b = Unicode();
  b.Add("__substg1.0_10130102",
        "<p onclick=\"steal()\">hi</p><script>steal()</script><iframe src=\"http://x\"></iframe>"
        "<a href=\"file:///etc/passwd\">f</a><a href=\"https://example.org/\">w</a>");
  const std::string body = Body(b);
  for (const char* gone : {"onclick", "<script", "steal()", "<iframe", "file:"})
    EXPECT_EQ(body.find(gone), std::string::npos) << gone << " in " << body;
  EXPECT_NE(body.find("https://example.org/"), std::string::npos);
  EXPECT_NE(body.find(">hi</p>"), std::string::npos);
}

TEST_F(MsgMessage, PicturesByContentId) {
  TMsgBuilder b = Unicode();
  b.Add("__substg1.0_10130102", "<p><img src=\"cid:pic1@x\"><img src=\"cid:other\"><img src=\"cid:pic1@x\"></p>");
  b.Text(Attach0, "3712", u"pic1@x").Add(Attach0 + "__substg1.0_37010102", "GIF89a-bytes");
  const std::string body = Body(b);
  const std::string url = "data:image/bitmap;base64," + rtl::UTF16ToUTF8(EncodeBase64(TBytes{'G', 'I', 'F', '8', '9', 'a', '-', 'b', 'y', 't', 'e', 's'}));
  EXPECT_EQ(Count(body, "src=\"" + url + "\""), 2u) << body;
  EXPECT_NE(body.find("src=\"cid:other\""), std::string::npos) << body;
}

TEST_F(MsgMessage, RtfPlaceholdersTakeTheRenderedAttachments) {
  // Two attachments; only the second has a rendering position, so the first placeholder takes
  // it and the second finds none left.
  TMsgBuilder b = Unicode();
  b.Add(Attach0 + "__substg1.0_37010102", "first").Add(Attach1 + Top, Props(8, {Prop(0x370B0003, 5)}));
  b.Add(Attach1 + "__substg1.0_37010102", "second");
  b.Add("__substg1.0_10130102", "<img src=\"_embedded\"><img src=\"_embedded\">");
  auto m = Load(b);
  ASSERT_EQ(m->FRenderedAttachments, std::vector<int32_t>{1});
  const std::string body = rtl::UTF16ToUTF8(m->FBody);
  EXPECT_NE(body.find("base64," + rtl::UTF16ToUTF8(EncodeBase64(TBytes{'s', 'e', 'c', 'o', 'n', 'd'}))), std::string::npos)
      << body;
  EXPECT_NE(body.find("<img src=\"\"/>"), std::string::npos) << body;
}

TEST_F(MsgMessage, RecipientsUntilTheFirstMissingNumber) {
  TMsgBuilder b = Unicode();
  for (const char* n : {"00000000", "00000001", "00000003"})
    b.Text(std::string("__recip_version1.0_#") + n + "/", "3001", std::u16string(u"R") + char16_t(n[7]));
  // The SMTP address wins over the e-mail address whatever their order.
  b.Text("__recip_version1.0_#00000001/", "39FE", u"r1@smtp").Text("__recip_version1.0_#00000001/", "3003", u"EX:r1");
  auto m = Load(b);
  ASSERT_EQ(m->FRecipients.size(), 2u);
  EXPECT_EQ(m->FRecipients[0].Name, u"R0");
  EXPECT_EQ(m->FRecipients[1].Name, u"R1");
  EXPECT_EQ(m->FRecipients[1].Address, u"r1@smtp");
}

TEST_F(MsgMessage, EachStorageSizesItsOwnStrings) {
  // Recipient 0 names its string before its property stream, whose size cuts the name to
  // "Alice"; recipient 1 has no property stream, so its name is read to its end.
  TMsgBuilder b = Unicode();
  b.Text(Recip0, "3001", u"Alice Smith").Add(Recip0 + Top, Props(8, {Prop(0x3001001F, 12)}));
  b.Text("__recip_version1.0_#00000001/", "3001", u"Bob Jones");
  auto m = Load(b);
  ASSERT_EQ(m->FRecipients.size(), 2u);
  EXPECT_EQ(m->FRecipients[0].Name, u"Alice");
  EXPECT_EQ(m->FRecipients[1].Name, u"Bob Jones");
  // A size past the stream, or one the file makes negative, reads what is there.
  TMsgBuilder big = Unicode();
  big.Text(Recip0, "3001", u"Carol").Add(Recip0 + Top, Props(8, {Prop(0x3001001F, 0x7FFFFFFF)}));
  big.Text("__recip_version1.0_#00000001/", "3001", u"Dan").Add("__recip_version1.0_#00000001/" + Top,
                                                                  Props(8, {Prop(0x3001001F, 0x80000000)}));
  m = Load(big);
  ASSERT_EQ(m->FRecipients.size(), 2u);
  EXPECT_EQ(m->FRecipients[0].Name, u"Carol");
  EXPECT_EQ(m->FRecipients[1].Name, u"Dan");
}

TEST_F(MsgMessage, CodePagesOfEightBitStrings) {
  const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
  struct {
    const char* What;
    std::vector<std::string> Records;
    std::string Subject;
    std::u16string Expected;
  } cases[] = {
      {"the message code page", {Prop(0x3FFD0003, 1251)}, cyrillic, u"Привет"},
      {"the internet code page without a message code page", {Prop(0x3FDE0003, 1251)}, cyrillic, u"Привет"},
      {"the message code page before the internet one", {Prop(0x3FDE0003, 1252), Prop(0x3FFD0003, 1251)}, cyrillic,
       u"Привет"},
      {"Windows-1252 without either", {}, "caf\xE9", u"café"},
      {"UTF-8 named for bytes that are not", {Prop(0x3FDE0003, 65001)}, "caf\xE9", u"café"},
      {"a code page the runtime lacks", {Prop(0x3FFD0003, 4242)}, "caf\xE9", u"café"},
      // Without a store-support mask each stream's type decides.
      {"a UTF-16 stream", {}, "", u"wide"},
  };
  for (const auto& c : cases) {
    TMsgBuilder b;
    b.Add(Top, Props(32, c.Records));
    if (c.Subject.empty())
      b.Text("", "0037", c.Expected);
    else
      b.Add("__substg1.0_0037001E", c.Subject);
    EXPECT_EQ(Load(b)->FSubject, c.Expected) << c.What;
  }
  // A mask without the Unicode bit reads even a UTF-16 stream as 8-bit text.
  TMsgBuilder masked;
  masked.Add(Top, Props(32, {Prop(0x340D0003, 0)})).Add("__substg1.0_0037001F", "ab");
  EXPECT_EQ(Load(masked)->FSubject, u"ab");
}

TEST_F(MsgMessage, CodePageOfTheHtmlBody) {
  const std::string word = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Windows-1251
  struct {
    const char* What;
    std::vector<std::string> Records;
    std::string Html;
    const char* Expected;
  } cases[] = {
      {"its meta charset first", {Prop(0x3FDE0003, 1252)},
       "<meta charset=\"windows-1251\"><p>" + word + "</p><p>and the rest of the page</p>", "Привет"},
      {"the internet code page", {Prop(0x3FDE0003, 1251), Prop(0x3FFD0003, 1252)}, "<p>" + word + "</p>", "Привет"},
      {"the message code page", {Prop(0x3FFD0003, 1251)}, "<p>" + word + "</p>", "Привет"},
      {"Windows-1252 without either", {}, "<p>caf\xE9</p>", "café"},
      {"a UTF-8 byte-order mark", {Prop(0x3FFD0003, 1251)}, "\xEF\xBB\xBF<p>caf\xC3\xA9</p>", "café"},
  };
  for (const auto& c : cases) {
    TMsgBuilder b;
    b.Add(Top, Props(32, c.Records)).Add("__substg1.0_10130102", c.Html);
    EXPECT_NE(Body(b).find(c.Expected), std::string::npos) << c.What << ": " << Body(b);
  }
}

TEST_F(MsgMessage, AttachmentsThroughTheRegistry) {
  qv::TPdfFixture pdf = qv::PageFixture("0 0 1 rg 10 10 50 50 re f\n%" + std::string(600, 'p'));
  const std::string pdfBytes = pdf.Text();
  const std::string zip = qvtest::MakeZip({{"readme.txt", std::string(900, 'z')}});
  TMsgBuilder b = Unicode();
  b.Text(Attach0, "3707", u"report.pdf").Add(Attach0 + "__substg1.0_37010102", pdfBytes);
  b.Text(Attach1, "3707", u"bundle.zip").Add(Attach1 + "__substg1.0_37010102", zip);
  b.Text("__attach_version1.0_#00000002/", "3707", u"note.txt")
      .Add("__attach_version1.0_#00000002/__substg1.0_37010102", "short & sweet");
  // An 8-bit name, read in the message's code page; no data: not shown.
  b.Add("__attach_version1.0_#00000003/__substg1.0_3707001E", "empty.txt");
  const std::string html = Html(b);
  const std::string pdfPart = Head("report.pdf") + Converted(u"PDF", pdfBytes);
  EXPECT_NE(html.find(pdfPart), std::string::npos) << html.substr(0, 2000);
  EXPECT_NE(pdfPart.find("<style>"), std::string::npos);
  EXPECT_EQ(html.find("bundle.zip"), std::string::npos);
  EXPECT_NE(html.find(Head("note.txt") + Converted(u"TXT", "short & sweet")), std::string::npos) << html;
  EXPECT_EQ(html.find("empty.txt"), std::string::npos);
}

TEST_F(MsgMessage, AFailingAttachmentShowsItsError) {
  TMsgBuilder b = Unicode();
  b.Text(Attach0, "3707", u"broken.rtf").Add(Attach0 + "__substg1.0_37010102", "no rtf at all");
  b.Add(Attach1 + "__substg1.0_3707001E", "after.txt").Add(Attach1 + "__substg1.0_37010102", "still here");
  // A name is only shown, escaped.
  b.Text("__attach_version1.0_#00000002/", "3707", u"../<b>x</b>.txt")
      .Add("__attach_version1.0_#00000002/__substg1.0_37010102", "named");
  const std::string html = Html(b);
  EXPECT_NE(html.find(Head("../&lt;b&gt;x&lt;/b&gt;.txt")), std::string::npos) << html;
  EXPECT_NE(html.find(Head("broken.rtf") + "<div class=\"msg_attachment_error\">Not an RTF file</div>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find(Head("after.txt")), std::string::npos) << html;
  EXPECT_NE(html.find("still here"), std::string::npos);
}

// A message attached Depth storages deep: each level's subject is "Level N", its property
// stream's size record cuts "Level N and more" to "Level N".
TMsgBuilder Nested(int Depth) {
  TMsgBuilder b;
  b.Add(Top, Props(32, {qvtest::UnicodeMask()}));
  std::string prefix;
  b.Text("", "0037", u"Level 1");
  for (int level = 2; level <= Depth; ++level) {
    const std::string attachment = prefix + Attach0;
    b.Text(attachment, "3001", u"Attached " + std::u16string(1, char16_t(u'0' + level)));
    prefix = attachment + "__substg1.0_3701000D/";
    // An attached message's property stream has a 24-byte header.
    b.Add(prefix + Top, Props(24, {qvtest::UnicodeMask(), Prop(0x0037001F, 2 * 7 + 2)}));
    b.Text(prefix, "0037", u"Level " + std::u16string(1, char16_t(u'0' + level)) + u" and more");
  }
  return b;
}

TEST_F(MsgMessage, AttachedMessagesAreReadToTheirBound) {
  const std::string two = Html(Nested(2));
  EXPECT_NE(two.find(Head("Attached 2") + "<div class=\"msg_head\">"), std::string::npos) << two;
  EXPECT_NE(two.find("<div class=\"msg_subject\">Level 2</div>"), std::string::npos) << two;

  const std::string six = Html(Nested(6));
  EXPECT_EQ(Count(six, "<div class=\"msg_head\">"), size_t(kMaxMessageDepth));
  EXPECT_NE(six.find("Level 4</div>"), std::string::npos);
  EXPECT_EQ(six.find("Level 5"), std::string::npos);
  // The message beyond the bound shows its heading, and nothing below it does.
  EXPECT_NE(six.find(Head("Attached 5")), std::string::npos);
  EXPECT_EQ(six.find("Attached 6"), std::string::npos);

  // A message file attached as bytes is read the same way.
  const std::string inner = Nested(1).Build();
  TMsgBuilder outer = Unicode();
  outer.Text(Attach0, "3707", u"inner.msg").Add(Attach0 + "__substg1.0_37010102", inner);
  const std::string html = Html(outer);
  EXPECT_NE(html.find(Head("inner.msg") + "<div class=\"msg_head\">"), std::string::npos) << html;
}

TEST_F(MsgMessage, GetImageByAttachmentNumber) {
  TMsgBuilder b = Unicode();
  for (const char* n : {"0", "1", "2"})
    b.Add(std::string("__attach_version1.0_#0000000") + n + "/__substg1.0_37010102", std::string("data") + n);
  auto m = Load(b);
  struct {
    const char16_t* Name;
    std::string Expected;
  } cases[] = {{u"2", "data2"}, {u"x", "data0"}, {u"-1", ""}, {u"3", ""}, {u"0", "data0"}};
  for (const auto& c : cases) {
    const TBytes got = m->GetImage(c.Name);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.Expected) << rtl::UTF16ToUTF8(c.Name);
  }
}

TEST_F(MsgMessage, ThroughTheRegistry) {
  TMsgBuilder b = Unicode();
  b.Text("", "0037", u"Registered");
  const std::string file = b.Build();
  const std::string html = Converted(u"MSG", file);
  EXPECT_EQ(html.rfind("<style>" + rtl::UTF16ToUTF8(TOutlookMessage().GetCSS()) + "</style><div class=\"msg_head\">", 0),
            0u);
  EXPECT_NE(html.find("Registered"), std::string::npos);
  // Not a compound file: the document base's error reaches the caller.
  TOutlookMessage m;
  EXPECT_THROW(m.LoadFromBytes(TBytes(600, 'x')), rtl::Exception);
}

}  // namespace
