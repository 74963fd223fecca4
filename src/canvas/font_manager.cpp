#include "canvas/font_manager.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "fmx/text.h"
#include "markup/xml_node.h"
#include "rtl/files.h"

namespace qv {

namespace {

struct TFontManagerState {
  std::mutex Lock;
  String ConfigFile = DefaultFontConfigFile;
  bool UseFontConfig = true;
  // One font configuration per configuration file, built on first use and kept for the process.
  std::map<String, FcConfig*> Configs;
  // What the library matched for a configuration file, family and style (a key of MatchKey): the
  // file of that very family and the stand-in, both from one match. A configuration never changes
  // once built, so neither does its answer.
  struct TMatchFiles {
    String SameFamily, StandIn;
  };
  std::map<String, TMatchFiles> Matches;
  static constexpr size_t MaxMatches = 4096;
  ~TFontManagerState() {
    for (auto& [path, config] : Configs) FcConfigDestroy(config);
  }
};

TFontManagerState& State() {
  static TFontManagerState state;
  return state;
}

String CurrentConfigFile() {
  std::lock_guard<std::mutex> guard(State().Lock);
  return State().ConfigFile;
}

// The suffix of the file name: only the exact sets bold, italic and bold-italic have their own
// files; every other set (bold with underline among them) gives the regular file.
const char16_t* StyleSuffix(THtFontStyles style) {
  if (style == THtFontStyles{hfsBold, hfsItalic}) return u"-BoldItalic";
  if (style == THtFontStyles{hfsBold}) return u"-Bold";
  if (style == THtFontStyles{hfsItalic}) return u"-Italic";
  return u"-Regular";
}

// A folder of the configuration as a path: a leading "~" is the user's home folder; a folder
// that stays relative (no home folder known, or written relative) would be looked for in the
// working directory and is left out.
String FolderPath(const String& D) {
  String path = D;
  if (path == u"~" || path.rfind(u"~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return String();
    path = rtl::UTF8ToUTF16(home) + path.substr(1);
  }
  return !path.empty() && path[0] == u'/' ? path : String();
}

std::vector<String> FoldersOf(const THtXMLNode& root) {
  std::vector<String> out;
  for (int32_t i = 0; i < root.Count(); i++) {
    THtNode* child = root.GetNode(i);
    if (child->Tag() != u"dir" || !child->GetAttribute(u"prefix").empty()) continue;
    String path = FolderPath(child->TextContent());
    if (!path.empty()) out.push_back(path);
  }
  return out;
}

// fontconfig's default configuration when it was read from the file sysPath (the text screen's
// map uses it too), else nil. A file fontconfig would not read by default is never looked up
// this way, so no other file makes the default load.
FcConfig* SystemConfigReadFrom(const std::string& sysPath) {
  if (std::getenv("FONTCONFIG_SYSROOT")) return nullptr;
  const char* own = std::getenv("FONTCONFIG_FILE");
  std::string_view name(sysPath);
  if (own && own[0] ? name != own : name.substr(name.rfind('/') + 1) != "fonts.conf") return nullptr;
  FcConfig* config = fmx::TFontMap::SystemConfig();
  if (!config) return nullptr;
  FcChar8* file = FcConfigGetFilename(config, nullptr);
  bool same = file && sysPath == reinterpret_cast<const char*>(file);
  if (file) FcStrFree(file);
  // A default file that could not be read left fontconfig's built-in fallback, which answers
  // otherwise than this manager's own fallback: that file is read as any other.
  bool read = false;
  if (FcStrList* files = same ? FcConfigGetConfigFiles(config) : nullptr) {
    while (FcChar8* f = FcStrListNext(files))
      if (sysPath == reinterpret_cast<const char*>(f)) read = true;
    FcStrListDone(files);
  }
  return read ? FcConfigReference(config) : nullptr;
}

// The font configuration built from the configuration file; when the file is missing or not
// well-formed, one that knows only the default folder. The file fontconfig reads by default is
// not read twice: its configuration is the default one.
FcConfig* ConfigFor(const String& path) {
  TFontManagerState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  auto it = state.Configs.find(path);
  if (it != state.Configs.end()) return it->second;
  std::string sysPath = rtl::ToSysPath(path);
  if (FcConfig* shared = rtl::FileExists(path) ? SystemConfigReadFrom(sysPath) : nullptr) {
    state.Configs.emplace(path, shared);
    return shared;
  }
  FcConfig* config = FcConfigCreate();
  if (!config) return nullptr;
  bool loaded = rtl::FileExists(path) &&
                FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(sysPath.c_str()), FcFalse);
  if (loaded) {
    FcConfigBuildFonts(config);
  } else {
    FcConfigDestroy(config);
    config = FcConfigCreate();
    if (!config) return nullptr;
    std::string folder = rtl::UTF16ToUTF8(DefaultFontFolder);
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
  }
  state.Configs.emplace(path, config);
  return config;
}

}  // namespace

String THtFontManager::ConfigFile() { return CurrentConfigFile(); }

void THtFontManager::SetConfigFile(const String& APath) {
  std::lock_guard<std::mutex> guard(State().Lock);
  State().ConfigFile = APath;
}

bool THtFontManager::UseFontConfig() {
  std::lock_guard<std::mutex> guard(State().Lock);
  return State().UseFontConfig;
}

void THtFontManager::SetUseFontConfig(bool AValue) {
  std::lock_guard<std::mutex> guard(State().Lock);
  State().UseFontConfig = AValue;
}

bool THtFontManager::IsSafeFamilyName(const String& FontFamily) {
  for (Char c : FontFamily) {
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') return false;
  }
  return FontFamily.find(u"..") == String::npos;
}

std::vector<String> THtFontManager::FontFolders() {
  String path = CurrentConfigFile();
  if (rtl::FileExists(path)) {
    try {
      std::unique_ptr<THtXMLNode> root = THtXMLNode::CreateFromFile(path);
      return FoldersOf(*root);
    } catch (const rtl::Exception&) {
      // A configuration that cannot be read is treated as missing, not raised on every lookup.
    }
  }
  return {DefaultFontFolder};
}

std::vector<String> THtFontManager::CandidatePaths(const String& Folder, const String& FontFamily,
                                                   THtFontStyles FontStyle) {
  size_t blank = FontFamily.find(u' ');
  String word = blank == String::npos ? String() : rtl::LowerCase(StringView(FontFamily).substr(0, blank));
  String base;
  for (Char c : FontFamily)
    if (c != u' ') base += c;
  base += StyleSuffix(FontStyle);
  return {Folder + u"/" + word + u"/" + base + u".ttf",
          Folder + u"/truetype/" + word + u"/" + base + u".ttf",
          Folder + u"/opentype/" + word + u"/" + base + u".otf"};
}

namespace {

// The pattern of a family in a style (bold, italic or both; other styles count as regular),
// with the configuration's substitutions applied; nil when it cannot be made.
FcPattern* StylePattern(FcConfig* config, const std::string& family, THtFontStyles FontStyle) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  bool bold = FontStyle == THtFontStyles{hfsBold, hfsItalic} || FontStyle == THtFontStyles{hfsBold};
  bool italic = FontStyle == THtFontStyles{hfsBold, hfsItalic} || FontStyle == THtFontStyles{hfsItalic};
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// The key of a match: configuration file, family and the style the pattern uses.
String MatchKey(const String& ConfigPath, const String& FontFamily, THtFontStyles FontStyle) {
  String key = ConfigPath;
  key += u'\0';
  key += FontFamily;
  key += u'\0';
  key += StyleSuffix(FontStyle);
  return key;
}

// The file of fontconfig's match for the family and style. SameFamily: only a match of that very
// family counts; otherwise whatever the configuration substitutes (metric-compatible aliases,
// generic families, the default face), the first font of a collection file only.
String MatchFile(const String& FontFamily, THtFontStyles FontStyle, bool SameFamily) {
  const String configPath = CurrentConfigFile();
  FcConfig* config = ConfigFor(configPath);
  if (!config || FontFamily.empty()) return String();
  TFontManagerState& state = State();
  const String key = MatchKey(configPath, FontFamily, FontStyle);
  {
    std::lock_guard<std::mutex> guard(state.Lock);
    auto it = state.Matches.find(key);
    if (it != state.Matches.end()) return SameFamily ? it->second.SameFamily : it->second.StandIn;
  }
  std::string family = rtl::UTF16ToUTF8(FontFamily);
  FcPattern* pattern = StylePattern(config, family, FontStyle);
  if (!pattern) return String();
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return String();
  bool sameFamily = false;
  FcChar8* value = nullptr;
  for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; i++) {
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) sameFamily = true;
  }
  int index = 0;
  bool firstFont = FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch || index == 0;
  String file;
  if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
    file = rtl::UTF8ToUTF16(reinterpret_cast<const char*>(value));
  FcPatternDestroy(match);
  TFontManagerState::TMatchFiles found{sameFamily ? file : String(), firstFont ? file : String()};
  {
    std::lock_guard<std::mutex> guard(state.Lock);
    if (state.Matches.size() < TFontManagerState::MaxMatches) state.Matches.emplace(key, found);
  }
  return SameFamily ? found.SameFamily : found.StandIn;
}

}  // namespace

String THtFontManager::FontConfigMatch(const String& FontFamily, THtFontStyles FontStyle) {
  return MatchFile(FontFamily, FontStyle, true);
}

String THtFontManager::FontConfigStandIn(const String& FontFamily, THtFontStyles FontStyle) {
  return MatchFile(FontFamily, FontStyle, false);
}

String THtFontManager::FontConfigFamilyForCharacter(const String& FontFamily, THtFontStyles FontStyle,
                                                    uint32_t Character) {
  FcConfig* config = UseFontConfig() ? ConfigFor(CurrentConfigFile()) : nullptr;
  if (!config || Character == 0 || Character > 0x10FFFF) return String();
  const std::string family = rtl::UTF16ToUTF8(FontFamily.empty() ? String(u"sans-serif") : FontFamily);
  FcPattern* pattern = StylePattern(config, family, FontStyle);
  if (!pattern) return String();
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!set) return String();
  String found;
  for (int i = 0; i < set->nfont && found.empty(); ++i) {
    FcCharSet* chars = nullptr;
    FcChar8* name = nullptr;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, Character) &&
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
      found = rtl::UTF8ToUTF16(reinterpret_cast<const char*>(name));
  }
  FcFontSetDestroy(set);
  return found;
}

TBytes THtFontManager::GetFontOrStandIn(const String& FontFamily, THtFontStyles FontStyle) {
  TBytes font = GetFont(FontFamily, FontStyle);
  if (!font.empty() || !IsSafeFamilyName(FontFamily) || !UseFontConfig()) return font;
  String file = FontConfigStandIn(FontFamily, FontStyle);
  if (file.empty() || !rtl::FileExists(file)) return {};
  return rtl::ReadAllBytes(file);
}

TBytes THtFontManager::GetFont(const String& FontFamily, THtFontStyles FontStyle) {
  if (!IsSafeFamilyName(FontFamily)) return {};
  for (const String& folder : FontFolders()) {
    for (const String& path : CandidatePaths(folder, FontFamily, FontStyle)) {
      if (rtl::FileExists(path)) return rtl::ReadAllBytes(path);
    }
  }
  if (!UseFontConfig()) return {};
  String file = FontConfigMatch(FontFamily, FontStyle);
  if (file.empty() || !rtl::FileExists(file)) return {};
  return rtl::ReadAllBytes(file);
}

}  // namespace qv
