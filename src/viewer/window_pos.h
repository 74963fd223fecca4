// The program's paths and the one piece of state it keeps between runs: the position, size and
// state of its main window, in the ini file $HOME/.config/<AppName>/<AppName>.cfg, section
// "Windowpos", one key per form, the value "left#top#width#height#state".
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

struct TAppPaths {
  rtl::String ExePath;     // the executable as the command line names it
  rtl::String ExeDir;      // its folder, without a trailing "/"
  rtl::String AppName;     // its file name without the extension
  rtl::String ConfigDir;   // home + "/.config/" + AppName
  rtl::String ConfigFile;  // ConfigDir + "/" + AppName + ".cfg"
};

// The paths of an executable for a home folder.
TAppPaths ComputeAppPaths(rtl::StringView ExePath, rtl::StringView Home);
// Start-up of the viewer's units: fills AppPaths for ExePath and the user's home folder (HOME,
// else the account's), gives the user-facing number format "," as decimal and "." as thousands
// separator (documents, HTML and CSS keep their own fixed format) and makes ConfigDir (mode 0700)
// when it is missing; a folder that cannot be made is left missing.
void StartViewerUnits(rtl::StringView ExePath);
const TAppPaths& AppPaths();
// Makes Dir and its missing parents, each new one with mode 0700; true when it exists after.
bool MakePrivateDirectories(const rtl::String& Dir);

// Scoped: the css layer has a white-space value of the same short name.
enum class TWindowState : int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

struct TWindowBounds {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TWindowBounds&) const = default;
};

// What the window position routines need of a form.
class IWindowPosForm {
 public:
  virtual ~IWindowPosForm() = default;
  virtual TWindowBounds Bounds() const = 0;
  virtual void SetBounds(const TWindowBounds& B) = 0;
  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState S) = 0;
  // The primary screen's size and the desktop's (every monitor's work area together).
  virtual void ScreenSize(int32_t& Width, int32_t& Height) const = 0;
  virtual void DesktopSize(int32_t& Width, int32_t& Height) const = 0;
};

// The bounds and state a stored value gives on a screen and desktop of the given sizes: fields
// missing or not a number take their defaults (100, 100, 800, 600, state 0); a width of 4001 or
// more becomes the screen's width less 200, a height of 99 or less the screen's height less 200,
// a left beyond the desktop's width or a top beyond its height 100. Then the window is kept
// reachable: at least 100 pixels of it and its title bar (top 0 or more) stay on the desktop.
struct TStoredWindowPos {
  TWindowBounds Bounds;
  int32_t State = 0;
};
TStoredWindowPos ParseWindowPos(rtl::StringView Value, int32_t ScreenW, int32_t ScreenH, int32_t DesktopW,
                                int32_t DesktopH);
rtl::String FormatWindowPos(const TWindowBounds& B, int32_t State);

// Applies the value stored under Key to Form; false (Form untouched) when there is none.
bool LoadWindowPos(IWindowPosForm& Form, rtl::StringView Key);
// Stores Form's normal bounds and state under Key, keeping every other section and key; a
// minimized form stores nothing. EFCreateError when the file cannot be written.
void SaveWindowPos(IWindowPosForm& Form, rtl::StringView Key);

}  // namespace qv
