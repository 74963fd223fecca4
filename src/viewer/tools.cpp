/*
 * Small stateless helpers for text, colours, host names, attachments, bitmaps and the desktop; the
 * one lasting state is a private temporary folder, made on first use and kept in a function-local
 * static. An attachment goes from Base64 text through decoding and name cleaning into a fresh file
 * of that folder, and the caller gets the path. Text fields and lines are cut with index scans
 * that return copies, so no result refers to the caller's buffer. Failures show in different ways:
 * lookups give an empty text or 0, file and encoding routines raise, and the desktop launch stays
 * silent.
 */
#include "viewer/tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "rtl/base64.h"
#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/resources.h"

extern char** environ;

namespace qv {

using rtl::Char;
using rtl::String;
using rtl::StringView;

String GetToken(Char Sep, StringView Text, int64_t N) {
  if (N < 1) return String();
  int64_t count = 0;
  // fieldStart is the index just after the last separator seen, so a field is the span from there
  // to the next separator. For "a#b" and N = 2 the loop ends with count 1 and fieldStart 2, and
  // the line after the loop returns "b".
  size_t fieldStart = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != Sep) continue;
    if (++count == N) return String(Text.substr(fieldStart, i - fieldStart));
    fieldStart = i + 1;
  }
  if (!Text.empty() && Text.back() != Sep && count + 1 == N) return String(Text.substr(fieldStart));
  return String();
}

String LineBreaks(int64_t N) { return N > 0 ? String(size_t(N), u'\n') : String(); }

bool IsDarkStyleName(StringView Name) {
  String l = rtl::LowerCase(Name);
  return l.find(u"dark") != String::npos || l.find(u"charcoal") != String::npos;
}

String IncludeTrailingSlash(StringView Path) {
  if (Path.empty() || Path.back() == u'/') return String(Path);
  return String(Path) + u"/";
}

uint32_t ColorToAlphaColor(uint32_t Color) {
  // The addition sets the alpha byte to FF only when the top byte of Color is zero. The next line
  // keeps alpha and green and swaps the two outer channels: 0x000000FF becomes 0xFFFF0000, opaque
  // red.
  uint32_t v = Color + 0xFF000000u;
  return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

namespace {

// Letters are looked up in a fixed list, so the result does not depend on the locale. Digits, the
// underscore and letters outside the list count as word boundaries: "cat" in "cat2" is a whole
// word.
bool IsWordLetter(Char c) {
  static constexpr StringView kLetters =
      u"abcdefghijklmnopqrstuvwxyz\u00fc\u00e4\u00f6ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00d6\u00c4\u00dc\u00df"
      u"\u00e9\u00ed\u00fa\u00e1\u00f3\u00e8\u00ec\u00f9\u00e0\u00f2\u00e2\u00ea\u00f4\u00ee\u00fb"
      u"\u00c2\u00ca\u00d4\u00ce\u00db\u00f1\u00d1\u00e7\u00c7";
  return kLetters.find(c) != StringView::npos;
}

}  // namespace

int64_t PosWholeWord(StringView Word, StringView Text) {
  if (Word.empty()) return 0;
  String w = rtl::UpperCase(Word), t = rtl::UpperCase(Text);
  size_t at = t.find(w);
  if (at == String::npos) return 0;
  // The search runs on the upper-cased copies, the neighbours are read from Text itself. "cat" in
  // "The Cat sat" is found at index 4, has spaces on both sides and gives 5.
  size_t end = at + w.size();
  if (at > 0 && IsWordLetter(Text[at - 1])) return 0;
  if (end < Text.size() && IsWordLetter(Text[end])) return 0;
  return int64_t(at) + 1;
}

String ShortenTextWithEllipsis(const std::function<double(StringView)>& TextWidth, StringView Text, double MaxWidth) {
  // Only the first characters are ever measured: no line of a window shows more of a text.
  constexpr size_t MeasuredChars = 2000;
  // A text over the measuring limit is never returned whole, even if it would fit; it goes
  // straight to the search.
  if (Text.size() <= MeasuredChars && TextWidth(Text) <= MaxWidth - 6) return String(Text);
  // The shortest prefix whose "prefix..." reaches MaxWidth - 8, found by halving the range of
  // lengths (widths grow with the prefix): log n measurements instead of one per character.
  size_t lo = 0, hi = std::min(Text.size(), MeasuredChars);
  String probe;
  // lo ends at the shortest prefix that reaches the limit, or at hi when none does. With 10 pixels
  // per character, 50 characters and MaxWidth 108 the limit is 100, so lo ends at 7 and the result
  // is 10 characters wide. A MaxWidth of 8 or less leaves just "...".
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    probe.assign(Text.substr(0, mid));
    probe += u"...";
    if (TextWidth(probe) < MaxWidth - 8) lo = mid + 1;
    else hi = mid;
  }
  return String(Text.substr(0, lo)) + u"...";
}

std::vector<String> SplitLines(StringView Text) {
  std::vector<String> lines;
  size_t pos = 0;
  while (pos < Text.size()) {
    // A plain scan: the generic search for either of two characters tests each one in a loop.
    size_t end = pos;
    while (end < Text.size() && Text[end] != u'\n' && Text[end] != u'\r') ++end;
    lines.emplace_back(Text.substr(pos, end - pos));
    // CR LF is one break: stepping onto the LF here makes the next line start after both.
    // "a\r\n\nb" gives "a", "" and "b".
    if (end < Text.size() && Text[end] == u'\r' && end + 1 < Text.size() && Text[end + 1] == u'\n') ++end;
    pos = end + 1;
  }
  return lines;
}

std::unique_ptr<rtl::TStringList> StringListFromResource(StringView Name) {
  const std::string name = rtl::UTF16ToUTF8(Name);
  const rtl::ResourceEntry* e = rtl::FindResource(name);
  if (!e) throw rtl::EResNotFound(u"Resource " + String(Name) + u" not found");
  const String text = rtl::DecodeText(e->Data, e->Size, rtl::CP_UTF8);
  auto list = std::make_unique<rtl::TStringList>();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == String::npos) end = text.size();
    list->Add(text.substr(pos, end - pos));
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    pos = end + 1;
  }
  return list;
}

String HostNameFrom(StringView SystemName, const String& HostnameFile) {
  if (!SystemName.empty()) return String(SystemName);
  rtl::TBytes bytes;
  if (rtl::TryReadFile(HostnameFile, bytes, 64 * 1024) != rtl::frOk) return String();
  String text = rtl::UTF8ToUTF16(bytes.data(), bytes.size());
  std::vector<String> lines;
  size_t pos = 0;
  // Two lines are enough, because the choice below looks no further. Empty lines are kept, so that
  // a blank first line can be told from a missing one.
  while (pos < text.size() && lines.size() < 2) {
    size_t e = text.find_first_of(u"\r\n", pos);
    if (e == String::npos) e = text.size();
    lines.emplace_back(text, pos, e - pos);
    if (e < text.size() && text[e] == u'\r' && e + 1 < text.size() && text[e + 1] == u'\n') ++e;
    pos = e + 1;
  }
  if (lines.empty()) return String();
  if (lines.size() >= 2 && rtl::Trim(lines[0]).empty()) return lines[1];
  return lines[0];
}

String GetHostName() {
  char buf[256] = {};
  String sys;
  // The buffer starts zeroed and its last byte is withheld from the call, so the text is
  // terminated even when a long name is cut.
  if (::gethostname(buf, sizeof buf - 1) == 0) sys = rtl::UTF8ToUTF16(std::string_view(buf));
  return HostNameFrom(sys, u"/etc/hostname");
}

String GetComputerName() { return GetHostName(); }

// The trailing delimiter has to go first, since the part after it would be an empty name:
// "/home/user/" gives "user".
String GetUserName() { return rtl::ExtractFileName(rtl::ExcludeTrailingPathDelimiter(rtl::GetHomePath())); }

namespace {

// The process's private folder for attachments, removed with its files at exit.
class TPrivateTempDir {
 public:
  // Makes the folder on the first call, under the lock so that two threads cannot each make one. A
  // failure leaves FPath empty, so the caller gets an empty path and the next call tries again.
  // Once set, FPath is not assigned again.
  const std::string& Path() {
    std::lock_guard<std::mutex> lock(FLock);
    if (FPath.empty()) {
      std::string tmpl = rtl::ToSysPath(rtl::GetTempPath()) + "/quorvel-XXXXXX";
      // mkdtemp replaces the X characters in tmpl itself, so tmpl holds the real path only after
      // this call succeeds.
      if (::mkdtemp(tmpl.data())) {
        ::chmod(tmpl.c_str(), 0700);
        FPath = tmpl;
      }
    }
    return FPath;
  }
  ~TPrivateTempDir() {
    if (FPath.empty()) return;
    std::error_code ec;
    // The overload with an error code reports a failed removal without throwing, which matters
    // because an exception leaving a destructor would end the program.
    std::filesystem::remove_all(FPath, ec);
  }

 private:
  std::mutex FLock;
  std::string FPath;
};

TPrivateTempDir& PrivateTempDir() {
  // Constructed at the first call and destroyed at normal program exit, which is when the folder
  // is removed.
  static TPrivateTempDir dir;
  return dir;
}

}  // namespace

void Base64ToFile(StringView Text, const String& Path) {
  // Decoding is finished before the file is touched, so an exception from it leaves an existing
  // file as it was.
  rtl::TBytes data = rtl::DecodeBase64(Text);
  rtl::WriteAllBytes(Path, data);
}

String CleanAttachmentName(StringView Name) {
  // Both separators count on every platform, so a Windows path is reduced to its last part too:
  // "docs\new/a.pdf" gives "a.pdf".
  size_t cut = Name.find_last_of(u"/\\");
  StringView last = cut == StringView::npos ? Name : Name.substr(cut + 1);
  String out;
  for (Char c : last)
    if (c >= 0x20 && c != 0x7F) out.push_back(c);
  if (out.size() > 200) out.resize(200);
  // Tested after the filtering, because removing control characters can itself leave an empty name
  // or a dot name, which would stand for a folder.
  if (out.empty() || out == u"." || out == u"..") out = u"attachment";
  return out;
}

String WriteTempFile(StringView Name, const void* Data, size_t Size) {
  const std::string& dir = PrivateTempDir().Path();
  String name = CleanAttachmentName(Name);
  if (dir.empty()) throw rtl::EFCreateError(u"Cannot create file \"" + name + u"\"");
  String path = rtl::UTF8ToUTF16(dir) + u"/" + name;
  std::string sys = rtl::ToSysPath(path);
  // The folder is ours alone: an earlier file of the same name is replaced by a fresh one.
  ::unlink(sys.c_str());
  // O_EXCL makes the open fail if anything exists at the path, which is why the unlink comes
  // before it. A path returned earlier for the same name therefore leads to the new content
  // afterwards.
  int fd = ::open(sys.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || !rtl::WriteAllAndClose(fd, Data, Size)) {
    // Removes a partly written file, and only if this call created it. The descriptor is not
    // closed here, as WriteAllAndClose has taken that over.
    if (fd >= 0) ::unlink(sys.c_str());
    throw rtl::EFCreateError(u"Cannot create file \"" + path + u"\"");
  }
  return path;
}

String Base64ToTempFile(StringView Text, StringView Name) {
  const rtl::TBytes data = rtl::DecodeBase64(Text);
  return WriteTempFile(Name, data.data(), data.size());
}

bool SaveBitmapToStream(const fmx::TBitmap& Bitmap, StringView Ext, rtl::TStream& Stream, int32_t Quality) {
  const bool jpeg = StringView(u".jpg.jpeg").find(Ext) != StringView::npos;
  // Encoding goes into memory first, so Stream receives either the complete image or nothing.
  rtl::TMemoryStream encoded;
  try {
    Bitmap.SaveToStream(encoded, jpeg ? u".jpg" : u".png", Quality);
  } catch (const rtl::Exception&) {
    throw EBitmapSavingFailed(jpeg ? "Fehler beim speichern des Bitmaps als jpg" : "Fehler beim speichern des Bitmaps als png");
  }
  // An encoder that ends without an exception but produces no bytes is treated as a failure as
  // well.
  if (encoded.Size() == 0)
    throw EBitmapSavingFailed(jpeg ? "Fehler beim speichern des Bitmaps als jpg" : "Fehler beim speichern des Bitmaps als png");
  Stream.Write(encoded.Memory(), encoded.Size());
  Stream.SetPosition(0);
  return Stream.Size() > 0;
}

void OpenWithDesktop(StringView Target) {
  if (Target.empty()) return;
  std::string arg = rtl::UTF16ToUTF8(Target);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child gets a session of its own and so does not share the viewer's controlling terminal.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawnp returns the error number directly. Without a started child there is nothing to
  // reap, so a failure ends the function before the thread is made.
  int rc = ::posix_spawnp(&pid, prog, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return;
  // Not waited for by the caller: a detached thread reaps the child when it ends.
  std::thread([pid] {
    int status = 0;
    // Without this wait the ended child would remain as a zombie while the viewer runs. A wait
    // interrupted by a signal is repeated. The thread holds its own copy of pid, since the
    // function returns before it ends.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

namespace {

void ClearRect(fmx::TCanvas& C, const rtl::TRectF& R, uint32_t Color) {
  fmx::TCanvasSaveState* st = C.SaveState();
  // Clear takes no rectangle, so the clip is what limits it to R. The saved state brings the
  // caller's clip back afterwards.
  C.IntersectClipRect(R);
  C.Clear(Color);
  C.RestoreState(st);
}

}  // namespace

void DrawSplitterGrip(fmx::TCanvas& Canvas, const rtl::TRectF& R, uint32_t Background, bool Grip) {
  ClearRect(Canvas, R, Background);
  if (!Grip) return;
  rtl::TRectF g = R;
  if (R.Height() > R.Width()) {
    g.Top = R.Height() / 2;
    g.Bottom = g.Top + 10;
  } else {
    g.Left = (R.Width() + 10) / 2;
    g.Right = g.Left + 10;
  }
  // Drawn over the background cleared above and before the outline, which would otherwise be wiped
  // out.
  ClearRect(Canvas, g, 0xFFFFFFFFu);
  fmx::TStrokeBrush black(fmx::TBrushKind::Solid, 0xFF000000u);
  Canvas.DrawRect(g, 0, 0, 0, 1, &black);
}

}  // namespace qv
