// THtFontManager finds the font file of a family and style among the system's font folders, for
// fonts that a document names but does not carry. The folders are the <dir> entries of the font
// configuration file; each is searched by the file-name scheme of the common font packages, and
// where that finds nothing the font configuration library is asked, its answer being taken only
// when it is the family asked for, so GetFont never substitutes another family; GetFontOrStandIn
// then takes the library's substitute, as the screen's text layout does.
#pragma once

#include <vector>

#include "css/css_computed_style.h"
#include "rtl/strings.h"

namespace qv {

class THtFontManager {
 public:
  THtFontManager() = delete;

  // The whole content of the first matching font file; empty when none is found. A family that
  // could lead a path out of the font folders (path separators, "..", control characters) is
  // not looked up. A font file that exists but cannot be opened raises the open's error.
  static TBytes GetFont(const String& FontFamily, THtFontStyles FontStyle);
  // GetFont, and where that finds no file of the family, the face the font configuration
  // library substitutes for it (metric-compatible aliases such as Liberation Serif for Times New
  // Roman, generic families, its default face): the face the screen's text layout draws that
  // family in, for back ends that embed their fonts.
  static TBytes GetFontOrStandIn(const String& FontFamily, THtFontStyles FontStyle);

  // The configuration file whose <dir> entries are searched ("/etc/fonts/fonts.conf"). Missing
  // or not well-formed, only DefaultFontFolder is searched.
  static String ConfigFile();
  static void SetConfigFile(const String& APath);
  // Whether the font configuration library is asked when the file-name scheme finds nothing
  // (on by default). It reads the same configuration file.
  static bool UseFontConfig();
  static void SetUseFontConfig(bool AValue);

  // ---- The steps of a lookup, open for tests and tools ----
  // True when the family may become part of a path.
  static bool IsSafeFamilyName(const String& FontFamily);
  // The folders of the configuration file (see ConfigFile), in document order; "~" stands for
  // the home folder, and folders that would be relative to the working directory are left out.
  static std::vector<String> FontFolders();
  // The paths tried in one folder, in order.
  static std::vector<String> CandidatePaths(const String& Folder, const String& FontFamily,
                                            THtFontStyles FontStyle);
  // The file the font configuration library names for the family and style, empty when it knows
  // none of that family.
  static String FontConfigMatch(const String& FontFamily, THtFontStyles FontStyle);
  // The file the font configuration library substitutes for the family and style, whatever
  // family it is (the first font of a collection file only); empty when it names none.
  static String FontConfigStandIn(const String& FontFamily, THtFontStyles FontStyle);
  // The family of the face the font configuration library falls back to for a character the
  // family's own face lacks (the first face, in its order of substitutes for the family and
  // style, whose character set holds it), as the screen's text layout picks a face per
  // character; empty when no face holds it.
  static String FontConfigFamilyForCharacter(const String& FontFamily, THtFontStyles FontStyle, uint32_t Character);
};

inline constexpr const char16_t* DefaultFontConfigFile = u"/etc/fonts/fonts.conf";
inline constexpr const char16_t* DefaultFontFolder = u"/usr/share/fonts";

}  // namespace qv
