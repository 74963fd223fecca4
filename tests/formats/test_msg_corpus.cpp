// Every message of the corpus converts through the front door, to HTML and to text, and shows
// what its file holds: subjects in their code pages, bodies, attachments and attached messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/engine.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Converts each .msg file of a directory to HTML and to text and checks general properties of
// both; a map from file name to fragments adds content checks for some of them. The engine is
// started before the first conversion, and a missing directory skips the test. An exception is
// accepted just from files whose names begin with "clusterfuzz", and ends the checks for that
// file.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

std::filesystem::path CorpusDir() {
  if (const char* c = std::getenv("QV_CORPUS")) return std::filesystem::path(c) / "msg";
  return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus" / "msg";
}

// Followed by the opening of a "msg_head" block, this shows that an attached message was rendered
// right under its heading.
std::string Head(const std::string& Name) { return "<div class=\"msg_attachment_head\">" + Name + "</div>"; }

TEST(MsgCorpus, EveryMessageConvertsAndShowsWhatItHolds) {
  const std::filesystem::path dir = CorpusDir();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  // Parts of the HTML each file shows, in this order.
  const std::map<std::string, std::vector<std::string>> shows = {
      {"simple_test_msg.msg",
       {"<div class=\"msg_subject\">test message</div>", "<pre>This is a test message.</pre>"}},
      {"cyrillic_message.msg", {"<div class=\"msg_subject\">Автоматический ответ подсистемы", "Ваше сообщение"}},
      {"chinese-traditional.msg", {"Tests Chang@FT (張毓倫)", "( MSG 格式測試 )</div>"}},
      {"HTMLBodyBinary_UTF-8.msg", {"Subject öäü Subject</div>", "HTML öäü"}},
      {"attachment_test_msg.msg", {Head("test-unicode.doc"), Head("pj1.txt")}},
      {"58214_with_attachment.msg",
       {"Master mail</div>", Head("Untitled Attachment") + "<div class=\"msg_head\">", "Test mail attachment</div>"}},
      {"EmailWithMsgAttachment.msg",
       {"FW: Msg Attachment Test</div>", Head("Msg Attachment Test") + "<div class=\"msg_head\">",
        "<div class=\"msg_subject\">Msg Attachment Test</div>"}},
      {"attachment_msg_inlineImg.msg", {"id=\"Picture_x0020_1\" src=\"data:image/bitmap;base64,"}},
      {"outlook_30_msg.msg", {"Bohn, Shawn J &lt;shawn.bohn@pnl.gov&gt; ", "IN-SPIRE servers"}},
  };
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".msg") continue;
    const std::string name = f.path().filename().string();
    const String file = rtl::UTF8ToUTF16(f.path().string());
    // Counted before the conversion, so files that fail are part of the total below.
    ++files;
    std::string html, text;
    try {
      html = U8(ConvertFile(file));
      text = U8(ConvertFileToText(file));
    } catch (const rtl::Exception& e) {
      // A damaged message fails with one line naming the file.
      EXPECT_EQ(U8(e.Message()).find('\n'), std::string::npos) << name;
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(U8(e.Message()).rfind(f.path().string() + ": ", 0), 0u) << name;
      EXPECT_EQ(name.rfind("clusterfuzz", 0), 0u) << name << ": " << e.what();
      continue;
    }
    EXPECT_EQ(html.rfind("<style>.msg_head, .msg_attachment_head {", 0), 0u) << name;
    EXPECT_NE(html.find("<div class=\"doc_body part\">"), std::string::npos) << name;
    // A "cid:" left over would be a picture whose attachment was not put in its place.
    EXPECT_EQ(html.find("cid:"), std::string::npos) << name;
    EXPECT_EQ(text.find("<div"), std::string::npos) << name;
    EXPECT_FALSE(text.empty()) << name;
    auto s = shows.find(name);
    if (s == shows.end()) continue;
    size_t at = 0;
    for (const std::string& part : s->second) {
      const size_t found = html.find(part, at);
      EXPECT_NE(found, std::string::npos) << name << ": " << part;
      // The next search starts behind this match, which enforces the order. After a miss the
      // position stays, so later parts are still looked for.
      if (found != std::string::npos) at = found + part.size();
    }
  }
  // An exact count, to be changed whenever a message is added to the corpus or removed.
  EXPECT_EQ(files, 14);
}

}  // namespace
}  // namespace qv
