// qvtool convert and render of an Outlook message through the registry: the HTML the reader
// writes, its text, a picture of it, and one line for a message that is no compound file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "msg_fixture.h"
#include "qvtool_run.h"

namespace {

using qvtest::RunQvtool;
using qvtest::TRun;

// The process id in the name keeps parallel test runs from overwriting each other's files. The
// stream is a temporary, so it is flushed and closed when its statement ends, before the path is
// returned and another process opens the file. Removing the file is left to the caller.
std::string WriteTemp(const std::string& Bytes, const char* Name) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + Name;
  std::ofstream(path, std::ios::binary) << Bytes;
  return path;
}

TEST(MsgQvtool, ConvertsAndRendersAMessage) {
  qvtest::TMsgBuilder b;
  b.Add("__properties_version1.0", qvtest::Props(32, {qvtest::UnicodeMask()}));
  b.Text("", "0037", u"Quarterly figures").Text("", "0042", u"Ann").Text("", "1000", u"See the numbers & smile");
  b.Text("__recip_version1.0_#00000000/", "3001", u"Bob").Text("__recip_version1.0_#00000000/", "39FE", u"bob@x.org");
  const std::string path = WriteTemp(b.Build(), "_qv_message.msg");

  const TRun html = RunQvtool({"convert", path});
  EXPECT_EQ(html.Status, 0) << html.Out;
  // rfind with position 0 can match only at the very start, so the style block must be the first
  // output, with nothing ahead of it.
  EXPECT_EQ(html.Out.rfind("<style>.msg_head, .msg_attachment_head {", 0), 0u) << html.Out;
  EXPECT_NE(html.Out.find("<div class=\"msg_to\">Bob &lt;bob@x.org&gt; </div>"), std::string::npos) << html.Out;
  EXPECT_NE(html.Out.find("<pre>See the numbers &amp; smile</pre>"), std::string::npos) << html.Out;

  const TRun text = RunQvtool({"convert", path, "--text"});
  EXPECT_EQ(text.Status, 0) << text.Out;
  // Plain text carries the brackets and the ampersand unescaped. The sender was given a name but
  // no address, hence the empty pair after Ann.
  for (const char* part : {"Ann <>", "Bob <bob@x.org>", "Quarterly figures", "See the numbers & smile"})
    EXPECT_NE(text.Out.find(part), std::string::npos) << part << " in\n" << text.Out;

  const std::string png = path + ".png";
  const TRun render = RunQvtool({"render", path, "--png", png, "--width", "400"});
  EXPECT_EQ(render.Status, 0) << render.Out;
  std::ifstream in(png, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.rfind("\x89PNG", 0), 0u);

  // The explicit length matters: a literal of zero bytes would give an empty string.
  const std::string bad = WriteTemp(std::string(700, '\0'), "_qv_broken.msg");
  const TRun fails = RunQvtool({"convert", bad});
  EXPECT_NE(fails.Status, 0);
  // Exactly one newline means that the whole failure report is a single line.
  EXPECT_EQ(std::count(fails.Out.begin(), fails.Out.end(), '\n'), 1) << fails.Out;
  // The checks are EXPECT, not ASSERT, so a failed one still lets the run reach this cleanup.
  for (const std::string& p : {path, png, bad}) std::remove(p.c_str());
}

}  // namespace
