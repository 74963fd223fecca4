// The program's window end to end, under a virtual X server: quorvel shows a page, keys, Page
// Down and wheel notches sent with xdotool scroll its page view and Ctrl + zooms it, and each
// time the screen's document area matches qvtool's render of the page view's HTML (same width,
// the zoom as scale, cut at the scroll offsets) by structural similarity. Files that cannot be
// shown name the reason and end with status 2 once the window is closed. The window reports the
// shown panel's client size, offsets, zoom and place, the tabs' centres and both tabs' HTML
// through QV_VIEWER_STATE.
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
  int OX = 0, OY = 0;           // the panel's place in the window
  int T1X = 0, T1Y = 0, T2X = 0, T2Y = 0;  // the tabs' centres
  int Tab = -1;
  long long Painted = 0, Preview = 0, Loaded = 0;
  bool Read(const std::string& File) {
    std::ifstream f(File);
    std::string k1, k2, k3, k4, k5, k6, k7, k8, k9, k10;
    return bool(f >> k1 >> W >> H >> k2 >> X >> Y >> k3 >> Scale >> k4 >> DocW >> DocH >> k5 >> OX >> OY >> k6 >>
                T1X >> T1Y >> T2X >> T2Y >> k7 >> Tab >> k8 >> Painted >> k9 >> Preview >> k10 >> Loaded);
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

  // Runs quorvel on File (its stderr into Dir/stderr) and waits for its window and the shown
  // document.
  void Start(const std::string& File, bool WaitForDocument = true) {
    Pid = fork();
    if (Pid == 0) {
      setenv("QV_VIEWER_STATE", StateFile.c_str(), 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      setenv("HOME", Dir.c_str(), 1);
      setenv("NO_AT_BRIDGE", "1", 1);
      if (!freopen((Dir + "/stderr").c_str(), "w", stderr)) _exit(126);
      execl(QUORVEL_PATH, QUORVEL_PATH, File.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(Pid, 0);
    Window = Shell("xdotool search --sync --onlyvisible --name '^Dateibetrachter$' 2>/dev/null | head -1");
    while (!Window.empty() && Window.back() == '\n') Window.pop_back();
    ASSERT_FALSE(Window.empty()) << "no window";
    if (WaitForDocument) {
      ASSERT_TRUE(WaitFor([](const TState& S) { return S.W > 0 && S.DocH > 0 && S.Painted > 0 && S.Loaded > 0; }))
          << "no state";
    }
    // Keys go to the focused window (xdotool types through the XTEST extension).
    Shell("xdotool windowfocus --sync " + Window + " 2>&1");
  }
  // Closes the window as the display does and answers the exit status.
  int Close() {
    Shell("xdotool windowclose " + Window + " 2>&1");
    int st = 0;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(Pid, &st, WNOHANG) == Pid) {
        Pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -2;  // still running
  }
  std::string Stderr() {
    std::ifstream f(Dir + "/stderr");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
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
    Shell(std::string(QVTOOL_PATH) + " render " + StateFile + ".page.html --width " + std::to_string(S.W) +
              " --scale " + scale + " --png " + render,
          &st);
    EXPECT_EQ(st, 0);
    const std::string crop = std::to_string(S.W) + "," + std::to_string(S.H);
    std::string out = Shell(Python() + " " + QV_SOURCE_DIR "/tools/ssim.py " + shot + " " + render + " --crop-a " +
                            std::to_string(S.OX) + "," + std::to_string(S.OY) + "," + crop + " --crop-b " +
                            std::to_string(S.X) + "," + std::to_string(S.Y + DY) + "," + crop);
    return out.empty() ? 0 : std::atof(out.c_str());
  }

  std::string Dir, StateFile, Window;
  pid_t Pid = -1;
  TState S;
};

TEST_F(ViewerWindow, FilesThatCannotBeShownNameTheReasonAndStatusTwo) {
  std::system(("mkdir -p " + Dir + "/folder.html").c_str());
  // A compound file named as a kind of file no reader takes.
  std::system(("printf '\\320\\317\\021\\340\\241\\261\\032\\341\\000\\000' > " + Dir + "/slides.key").c_str());
  // The window opens with the reason in the page view; the same line on stderr.
  const struct {
    std::string Arg, Line;
    int Status;
  } cases[] = {
      {Dir + "/missing.html", "quorvel: Datei nicht gefunden: " + Dir + "/missing.html\n", 2},
      {Dir + "/folder.html", "quorvel: Kein lesbares Dokument: " + Dir + "/folder.html\n", 2},
      {Dir + "/slides.key", "quorvel: " + Dir + "/slides.key is not supported yet\n", 0},
  };
  for (const auto& c : cases) {
    Start(c.Arg, false);
    ASSERT_TRUE(WaitFor([](const TState& S) { return S.W > 0; })) << c.Arg;
    for (int i = 0; i < 100 && Stderr().find(c.Line) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string err = Stderr();
    EXPECT_NE(err.find(c.Line), std::string::npos) << err;
    if (c.Status == 2) {
      std::ifstream page(StateFile + ".page.html");
      std::stringstream html;
      html << page.rdbuf();
      EXPECT_NE(html.str().find(c.Line.substr(9, c.Line.size() - 10)), std::string::npos) << html.str();
    }
    EXPECT_EQ(Close(), c.Status) << c.Arg;
    std::remove(StateFile.c_str());
    std::remove((StateFile + ".page.html").c_str());
  }
  // The window position is kept for the next start.
  std::ifstream cfg(Dir + "/.config/quorvel/quorvel.cfg");
  std::stringstream text;
  text << cfg.rdbuf();
  EXPECT_NE(text.str().find("[Windowpos]\nFilePreviewForm="), std::string::npos) << text.str();
  for (const char* help : {"--help", "-h"}) {
    int st = 0;
    const std::string out = Shell(std::string(QUORVEL_PATH) + " " + help + " 2>/dev/null", &st);
    EXPECT_EQ(st, 0) << help;
    EXPECT_EQ(out.rfind("usage: quorvel [FILE [CAPTION]]\n", 0), 0u) << out;
  }
}

TEST_F(ViewerWindow, ScrollsAndZoomsAsRendered) {
  // XHTML has no converter: the page view shows the markup as the engine reads it.
  const std::string page = Dir + "/viewer_page.xhtml";
  std::system(("cp " + Fixture + " " + page).c_str());
  Start(page);
  ASSERT_GT(S.DocH, 2 * S.H) << "the page must be taller than the window";
  EXPECT_EQ(S.X, 0);
  EXPECT_EQ(S.Y, 0);
  EXPECT_GE(Matches("top"), 0.99);

  Send("key Down Down Down");
  ASSERT_TRUE(WaitFor([](const TState& S) { return S.Y == 30; })) << S.Y;
  Send("key Next");
  const int down = 30 + S.H;  // Page Down moves by the control's height
  ASSERT_TRUE(WaitFor([&](const TState& S) { return S.Y == down; })) << S.Y;
  EXPECT_GE(Matches("page"), 0.99);
  EXPECT_LT(Similarity("page_off", 40), 0.99);

  // Three notches down: 40 px each, smoothly.
  Send("mousemove --window " + Window + " 200 200");
  Send("click --repeat 3 --delay 30 5");
  ASSERT_TRUE(WaitFor([&](const TState& S) { return S.Y == down + 120; })) << S.Y;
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
  // The text tab: the read-only editor shows the converted page as a picture of its lines.
  Send("mousemove --window " + Window + " " + std::to_string(S.T2X) + " " + std::to_string(S.T2Y));
  Send("click 1");
  ASSERT_TRUE(WaitFor([](const TState& S) { return S.Tab == 1 && S.W > 0; })) << S.Tab;
  // Where the picture of the page lies, from the layout of the same width; the sentence is the
  // line the page draws at x 15, at the baseline its text element names inside it.
  std::string page = Shell("cat " + StateFile + ".editor.html");
  size_t first = page.find("id=\"first\"");
  ASSERT_NE(first, std::string::npos) << page.substr(0, 2000);
  size_t ypos = page.rfind(" y=\"", first);
  ASSERT_NE(ypos, std::string::npos);
  const double baseline = std::stod(page.substr(ypos + 4, 20));
  std::string layout = Shell(std::string(QVTOOL_PATH) + " layout " + StateFile + ".editor.html --width " +
                             std::to_string(S.W));
  size_t at = layout.find("\n      svg ");
  ASSERT_NE(at, std::string::npos) << layout.substr(0, 2000);
  std::istringstream fields(layout.substr(at + 1, 200));
  std::string tag;
  double x = 0, y = 0;
  ASSERT_TRUE(bool(fields >> tag >> x >> y));
  const int row = S.OY + int(y + baseline - 5) - S.Y, left = S.OX + int(x + 15 + 2) - S.X;
  const std::string sentence = "Der erste Satz steht hier.";
  Send("mousemove --window " + Window + " " + std::to_string(left) + " " + std::to_string(row));
  Send("mousedown 1");
  Send("mousemove --window " + Window + " " + std::to_string(left + 100) + " " + std::to_string(row));
  Send("mousemove --window " + Window + " " + std::to_string(left + 600) + " " + std::to_string(row));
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
  // A click before the sentence and Shift Down three times select the three lines down to the
  // start of the fourth.
  Send("mousemove --window " + Window + " " + std::to_string(left - 2) + " " + std::to_string(row));
  Send("click 1");
  Send("key shift+Down shift+Down shift+Down");
  Send("key ctrl+c");
  const std::string lines = sentence + "\nThe second sentence follows it.\nAbschnitt 1";
  for (int i = 0; i < 20 && text != lines; ++i) {
    text = Shell("timeout 5 xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null");
    if (text != lines) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(text, lines);
  html = Shell("timeout 5 xclip -selection clipboard -o -t text/html 2>/dev/null");
  EXPECT_NE(html.find("The second sentence follows it."), std::string::npos) << html;
}

}  // namespace
