/*
 * Works out the program's paths from the executable name and home folder, and keeps window
 * placement in an ini file below them. StartViewerUnits has to run before loading or saving,
 * because both take the file name from the shared path record it fills. A placement is stored as
 * one text of five fields joined by "#"; loading parses it, corrects it for the current screen and
 * desktop and applies it to the form. Saving reads the form in its normal state and writes the
 * same text back.
 */
#include "viewer/window_pos.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "rtl/files.h"
#include "rtl/format_settings.h"
#include "rtl/inifile.h"
#include "rtl/numbers.h"
#include "viewer/tools.h"

namespace qv {

using rtl::String;
using rtl::StringView;

namespace {

TAppPaths& Paths() {
  // The single record behind AppPaths; its fields are empty until StartViewerUnits assigns it.
  // There is no lock, so that assignment belongs before other threads read it.
  static TAppPaths paths;
  return paths;
}

constexpr StringView kSection = u"Windowpos";

int32_t FieldOr(StringView Value, int N, int32_t Default) {
  int32_t v = 0;
  return rtl::TryStrToInt(rtl::Trim(GetToken(u'#', Value, N)), v) ? v : Default;
}

}  // namespace

TAppPaths ComputeAppPaths(StringView ExePath, StringView Home) {
  TAppPaths p;
  p.ExePath = String(ExePath);
  p.ExeDir = rtl::ExtractFileDir(ExePath);
  String file = rtl::ExtractFileName(ExePath);
  String ext = rtl::ExtractFileExt(file);
  // With "/opt/app/viewer.bin" the extension ".bin" is cut off and AppName is "viewer"; for the
  // home "/home/user" ConfigFile becomes "/home/user/.config/viewer/viewer.cfg".
  p.AppName = file.substr(0, file.size() - ext.size());
  p.ConfigDir = IncludeTrailingSlash(Home) + u".config/" + p.AppName;
  p.ConfigFile = p.ConfigDir + u"/" + p.AppName + u".cfg";
  return p;
}

bool MakePrivateDirectories(const String& Dir) {
  if (Dir.empty()) return false;
  std::string sys = rtl::ToSysPath(Dir);
  struct stat st {};
  // An existing folder is accepted with the mode it has; an existing file of that name gives
  // false.
  if (::stat(sys.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t cut = sys.find_last_of('/');
  // Parents are made first, by recursion that ends at an existing folder or at the root. The
  // result can be ignored, because mkdir below fails when the parent is missing.
  if (cut != std::string::npos && cut > 0) MakePrivateDirectories(rtl::UTF8ToUTF16(sys.substr(0, cut)));
  // EEXIST is tolerated since another process may have made the folder after the first stat; the
  // final stat decides whether it really is one.
  if (::mkdir(sys.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::stat(sys.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void StartViewerUnits(StringView ExePath) {
  Paths() = ComputeAppPaths(ExePath, rtl::GetHomePath());
  rtl::TFormatSettings& fs = rtl::UserFormatSettings();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  if (!Paths().ConfigDir.empty()) MakePrivateDirectories(Paths().ConfigDir);
}

const TAppPaths& AppPaths() { return Paths(); }

TStoredWindowPos ParseWindowPos(StringView Value, int32_t ScreenW, int32_t ScreenH, int32_t DesktopW,
                                int32_t DesktopH) {
  TStoredWindowPos r;
  // The state is passed on unchecked; LoadWindowPos ignores values it does not know.
  r.State = FieldOr(Value, 5, 0);
  TWindowBounds& b = r.Bounds;
  b.Left = FieldOr(Value, 1, 100);
  b.Top = FieldOr(Value, 2, 100);
  b.Width = FieldOr(Value, 3, 800);
  b.Height = FieldOr(Value, 4, 600);
  // On a 1920 x 1080 screen and desktop, "50#2000#5000#50#2" becomes left 50, top 100, width 1720,
  // height 880, state 2.
  if (b.Width >= 4001) b.Width = ScreenW - 200;
  if (b.Height <= 99) b.Height = ScreenH - 200;
  if (b.Left > DesktopW) b.Left = 100;
  if (b.Top > DesktopH) b.Top = 100;
  // Reachable: a size of at least 100 pixels, at least 100 pixels of it on the desktop across,
  // and the title bar neither above the desktop nor below its last 100 pixels.
  b.Width = std::max(b.Width, 100);
  b.Height = std::max(b.Height, 100);
  // Uses the final width, so it must follow the size corrections. A width of 800 on a desktop of
  // 1920 allows a left from -700 to 1820.
  const int64_t minLeft = int64_t(100) - b.Width, maxLeft = int64_t(DesktopW) - 100;
  // The inner min and max keep the lower bound at or below the upper one, as std::clamp requires,
  // even for a desktop reported as 0 wide.
  b.Left = int32_t(std::clamp<int64_t>(b.Left, std::min(minLeft, maxLeft), std::max<int64_t>(maxLeft, 0)));
  b.Top = int32_t(std::clamp<int64_t>(b.Top, 0, std::max<int64_t>(int64_t(DesktopH) - 100, 0)));
  return r;
}

String FormatWindowPos(const TWindowBounds& B, int32_t State) {
  return rtl::IntToStr(B.Left) + u"#" + rtl::IntToStr(B.Top) + u"#" + rtl::IntToStr(B.Width) + u"#" +
         rtl::IntToStr(B.Height) + u"#" + rtl::IntToStr(State);
}

bool LoadWindowPos(IWindowPosForm& Form, StringView Key) {
  rtl::TIniFile ini(AppPaths().ConfigFile);
  String value = ini.ReadString(kSection, Key, u"");
  if (value.empty()) return false;
  int32_t sw = 0, sh = 0, dw = 0, dh = 0;
  Form.ScreenSize(sw, sh);
  Form.DesktopSize(dw, dh);
  TStoredWindowPos p = ParseWindowPos(value, sw, sh, dw, dh);
  Form.SetBounds(p.Bounds);
  // Only these two states are applied; 0 and unknown numbers leave the form's state alone.
  if (p.State == int32_t(TWindowState::wsMinimized) || p.State == int32_t(TWindowState::wsMaximized)) Form.SetWindowState(TWindowState(p.State));
  return true;
}

void SaveWindowPos(IWindowPosForm& Form, StringView Key) {
  const TWindowState state = Form.WindowState();
  if (state == TWindowState::wsMinimized) return;
  // The form is switched to normal for a moment so that Bounds gives the restored size and not the
  // maximized one; its state is put back right after reading.
  Form.SetWindowState(TWindowState::wsNormal);
  const TWindowBounds b = Form.Bounds();
  Form.SetWindowState(state);
  MakePrivateDirectories(AppPaths().ConfigDir);
  rtl::TIniFile ini(AppPaths().ConfigFile);
  ini.WriteString(kSection, Key, FormatWindowPos(b, int32_t(state)));
  ini.UpdateFile();
}

}  // namespace qv
