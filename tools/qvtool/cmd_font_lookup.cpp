// qvtool font-lookup: how the system font lookup finds the file of a family and style: the
// configured folders, each path tried, the font configuration library's answer, its stand-in
// when no file of the family was found, the result.
#include "canvas/font_manager.h"
#include "qvtool.h"
#include "rtl/files.h"

namespace {

using rtl::String;
using rtl::TBytes;

int RunFontLookup(const qvtool::Args& args) {
  qv::THtFontStyles style;
  std::string family;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--bold") style.Include(qv::hfsBold);
    else if (args[i] == "--italic") style.Include(qv::hfsItalic);
    else if (args[i] == "--config" && i + 1 < args.size()) qv::THtFontManager::SetConfigFile(rtl::UTF8ToUTF16(args[++i]));
    else if (family.empty()) family = args[i];
    else throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (family.empty()) throw qvtool::UsageError("missing FAMILY");
  String name = rtl::UTF8ToUTF16(family);
  if (!qv::THtFontManager::IsSafeFamilyName(name)) {
    qvtool::PrintLine(u"refused: the family name could leave the font folders");
    return 1;
  }
  for (const String& folder : qv::THtFontManager::FontFolders()) {
    qvtool::PrintLine(u"folder " + folder);
    for (const String& path : qv::THtFontManager::CandidatePaths(folder, name, style))
      qvtool::PrintLine((rtl::FileExists(path) ? u"  found " : u"  -     ") + path);
  }
  String match = qv::THtFontManager::FontConfigMatch(name, style);
  qvtool::PrintLine(u"fontconfig " + (match.empty() ? String(u"(none of this family)") : match));
  // Without a file of the family, the face the library substitutes: the one the screen and the
  // PDF output draw the family in.
  TBytes font = qv::THtFontManager::GetFont(name, style);
  if (font.empty()) {
    String standIn = qv::THtFontManager::FontConfigStandIn(name, style);
    qvtool::PrintLine(u"stand-in " + (standIn.empty() ? String(u"(none)") : standIn));
    font = qv::THtFontManager::GetFontOrStandIn(name, style);
  }
  qvtool::PrintLine(u"result " + rtl::UTF8ToUTF16(std::to_string(font.size())) + u" bytes");
  return font.empty() ? 1 : 0;
}

}  // namespace

QVTOOL_COMMAND("font-lookup", "FAMILY [--bold] [--italic] [--config FILE]: the paths tried for a font and the result",
               RunFontLookup);
