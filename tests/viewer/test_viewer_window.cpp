// The program's window end to end, under a virtual X server: quorvel shows a page, keys, Page
// Down and wheel notches sent with xdotool scroll it and Ctrl + zooms it, and each time the
// screen's document area matches qvtool's render of the same view (same width, the zoom as
// scale, cut at the scroll offsets) by structural similarity. The window reports its client
// size, offsets and zoom through QV_VIEWER_STATE.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string Fixture = std::string(QV_TEST_DIR) + "/fixtures/viewer_page.html";

std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string Shell(const std::string& Cmd, int* Status = nullptr) {
  std::string out;
  FILE* p = popen(Cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (Status) *Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

bool Have(const char* Tool) { return Shell(std::string("command -v ") + Tool + " >/dev/null 2>&1 && echo y") == "y\n"; }

struct TState {
  int W = 0, H = 0, X = 0, Y = 0;
  double Scale = 0;
  int DocW = 0, DocH = 0;
  bool Read(const std::string& File) {
    std::ifstream f(File);
    std::string k1, k2, k3, k4;
    return bool(f >> k1 >> W >> H >> k2 >> X >> Y >> k3 >> Scale >> k4 >> DocW >> DocH);
  }
};

class ViewerWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (const char* t : {"xdotool", "import"})
      if (!Have(t)) GTEST_SKIP() << t << " is not installed";
    Dir = testing::TempDir() + "qv_viewer_" + std::to_string(getpid());
    std::system(("mkdir -p " + Dir).c_str());
    StateFile = Dir + "/state";
  }
  void TearDown() override {
    Stop();
    if (!Dir.empty()) std::system(("rm -rf " + Dir).c_str());
  }

  void Start(const std::string& File) {
    Pid = fork();
    if (Pid == 0) {
      setenv("QV_VIEWER_STATE", StateFile.c_str(), 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execl(QUORVEL_PATH, QUORVEL_PATH, File.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(Pid, 0);
    Window = Shell("xdotool search --sync --onlyvisible --name '^Dateibetrachter$' 2>/dev/null | head -1");
    while (!Window.empty() && Window.back() == '\n') Window.pop_back();
    ASSERT_FALSE(Window.empty()) << "no window";
    ASSERT_TRUE(WaitFor([](const TState& S) { return S.W > 0 && S.DocH > 0; })) << "no state";
    // Keys go to the focused window (xdotool types through the XTEST extension).
    Shell("xdotool windowfocus --sync " + Window + " 2>&1");
  }
  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      int st = 0;
      waitpid(Pid, &st, 0);
      Pid = -1;
    }
  }
  // Waits up to 30 s (a loaded machine) until the window's state satisfies Pred; the state is
  // then in S.
  template <class F>
  bool WaitFor(F Pred) {
    for (int i = 0; i < 600; ++i) {
      if (S.Read(StateFile) && Pred(S)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Send(const std::string& Args) {
    Shell("xdotool " + Args + " 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // The structural similarity of the screen's document area and qvtool's render of that view.
  // The best of a few looks: on a loaded machine the window may not have repainted yet.
  double Matches(const std::string& Name) {
    double best = 0;
    for (int i = 0; i < 4 && best < 0.99; ++i) best = std::max(best, Similarity(Name + std::to_string(i)));
    return best;
  }
  // DY moves the cut of the render (a control: a view 40 px off must not match).
  double Similarity(const std::string& Name, int DY = 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the paint after the last change
    S.Read(StateFile);
    const std::string shot = Dir + "/" + Name + "_screen.png", render = Dir + "/" + Name + "_render.png";
    Shell("import -window " + Window + " " + shot);
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.4f", S.Scale);
    int st = 0;
    Shell(std::string(QVTOOL_PATH) + " render " + Fixture + " --width " + std::to_string(S.W) + " --scale " + scale +
            " --png " + render,
        &st);
    EXPECT_EQ(st, 0);
    const std::string crop = std::to_string(S.W) + "," + std::to_string(S.H);
    std::string out = Shell(Python() + " " + QV_SOURCE_DIR "/tools/ssim.py " + shot + " " + render + " --crop-a 0,0," +
                          crop + " --crop-b " + std::to_string(S.X) + "," + std::to_string(S.Y + DY) + "," + crop);
    return out.empty() ? 0 : std::atof(out.c_str());
  }

  std::string Dir, StateFile, Window;
  pid_t Pid = -1;
  TState S;
};

TEST_F(ViewerWindow, MissingFileIsOneLineAndStatusTwo) {
  int st = 0;
  std::string err = Shell(std::string(QUORVEL_PATH) + " " + Dir + "/missing.html 2>&1 >/dev/null", &st);
  EXPECT_EQ(st, 2);
  EXPECT_NE(err.find("missing.html"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(ViewerWindow, FilesThatDoNotOpenAndHelp) {
  std::system(("printf 'PK\\003\\004\\024\\000' > " + Dir + "/report.docx").c_str());
  std::system(("printf '{\\\\rtf1 x}' > " + Dir + "/letter.rtf").c_str());
  // Each its own line, never the usage text.
  const struct {
    std::string Arg, Message;
  } cases[] = {
      {Dir, "quorvel: " + Dir + " is a folder\n"},
      {Dir + "/report.docx", "quorvel: " + Dir + "/report.docx: Invalid Zip File: no end of central directory\n"},
      {Dir + "/letter.rtf", "quorvel: " + Dir + "/letter.rtf is not supported yet\n"},
      {Dir + "/missing.html", "quorvel: no such file: " + Dir + "/missing.html\n"},
  };
  for (const auto& c : cases) {
    int st = 0;
    EXPECT_EQ(Shell(std::string(QUORVEL_PATH) + " '" + c.Arg + "' 2>&1 >/dev/null", &st), c.Message);
    EXPECT_EQ(st, 2);
  }
  for (const char* help : {"--help", "-h"}) {
    int st = 0;
    const std::string out = Shell(std::string(QUORVEL_PATH) + " " + help + " 2>/dev/null", &st);
    EXPECT_EQ(st, 0) << help;
    EXPECT_EQ(out.rfind("usage: quorvel FILE\n", 0), 0u) << out;
  }
}

TEST_F(ViewerWindow, ScrollsAndZoomsAsRendered) {
  Start(Fixture);
  ASSERT_GT(S.DocH, 2 * S.H) << "the page must be taller than the window";
  EXPECT_EQ(S.X, 0);
  EXPECT_EQ(S.Y, 0);
  EXPECT_GE(Matches("top"), 0.99);

  Send("key Down Down Down");
  ASSERT_TRUE(WaitFor([](const TState& S) { return S.Y == 30; })) << S.Y;
  Send("key Next");
  const int page = 30 + 750;  // Page Down moves by the control's height
  ASSERT_TRUE(WaitFor([&](const TState& S) { return S.Y == page; })) << S.Y;
  EXPECT_GE(Matches("page"), 0.99);
  EXPECT_LT(Similarity("page_off", 40), 0.99);

  // Three notches down: 40 px each, smoothly.
  Send("mousemove --window " + Window + " 200 200");
  Send("click --repeat 3 --delay 30 5");
  ASSERT_TRUE(WaitFor([&](const TState& S) { return S.Y == page + 120; })) << S.Y;
  EXPECT_GE(Matches("wheel"), 0.99);

  Send("key ctrl+plus");
  ASSERT_TRUE(WaitFor([](const TState& S) { return S.Scale > 1.09 && S.Scale < 1.11; })) << S.Scale;
  EXPECT_GE(Matches("zoom"), 0.99);
  Send("key ctrl+0");
  ASSERT_TRUE(WaitFor([](const TState& S) { return S.Scale == 1; })) << S.Scale;

  // Ctrl End: the last view of the page.
  Send("key ctrl+End");
  ASSERT_TRUE(WaitFor([](const TState& S) { return S.Y > 0 && S.Y == S.DocH - S.H; })) << S.Y;
  EXPECT_GE(Matches("end"), 0.99);
}


TEST_F(ViewerWindow, DragSelectsASentenceAndCtrlCCopiesIt) {
  if (!Have("xclip")) GTEST_SKIP() << "xclip is not installed";
  Start(Fixture);
  // Where the first sentence lies, from the layout of the same width.
  std::string layout = Shell(std::string(QVTOOL_PATH) + " layout " + Fixture + " --width " + std::to_string(S.W));
  const std::string sentence = "Der erste Satz steht hier.";
  size_t at = layout.find("\"" + sentence + "\"");
  ASSERT_NE(at, std::string::npos) << layout.substr(0, 2000);
  size_t line = layout.rfind('\n', at);
  std::istringstream fields(layout.substr(line + 1, at - line - 1));
  std::string tag;
  double x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(bool(fields >> tag >> x >> y >> w >> h));
  const int row = int(y + h / 2);
  Send("mousemove --window " + Window + " " + std::to_string(int(x) + 1) + " " + std::to_string(row));
  Send("mousedown 1");
  Send("mousemove --window " + Window + " " + std::to_string(int(x + w / 2)) + " " + std::to_string(row));
  Send("mousemove --window " + Window + " " + std::to_string(int(x + w) + 40) + " " + std::to_string(row));
  Send("mouseup 1");
  Send("key ctrl+c");
  std::string text, html;
  for (int i = 0; i < 20 && text.empty(); ++i) {
    text = Shell("timeout 5 xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null");
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  html = Shell("timeout 5 xclip -selection clipboard -o -t text/html 2>/dev/null");
  EXPECT_EQ(text, sentence);
  EXPECT_NE(html.find(sentence), std::string::npos) << html;
  EXPECT_NE(html.find('<'), std::string::npos) << html;
}

}  // namespace
