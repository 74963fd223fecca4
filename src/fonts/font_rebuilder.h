// Font conversions for the HTML side: family names of a name table, WOFF to sfnt (web fonts a
// document brings), sfnt to WOFF, and the "@font-face" rules that carry a font as WOFF data.
#pragma once

#include "fonts/opentype_font.h"
#include "foundation/fast_string.h"
#include "rtl/strings.h"

namespace qv {

class TOTFNameTable;
class TOTFGSUBTable;
class TCFFFont;
class THtBaseFont;
class THtCMap;

// Gives Font TrueType outlines and all its tables from a CFF or Type 1 program: one quadratic
// glyph per charstring (an accented character of the seac form as a composite of its base and
// accent), the character map from CFF.FCMapEntries, metrics from the document's widths,
// ascent, descent and heights, names from the program's strings, PostScript glyph names, and a
// ligature per glyph whose record carries a text. CFF's missing strings are filled in.
// FromDocument False converts an OpenType font while it loads: its own character map, metrics,
// OS/2, name and post tables stay, only outlines, glyph metrics and missing tables are built.
void BuildFromCFF(TOTFFont& Font, TCFFFont& CFF, bool FromDocument = true);
// The cmap part of BuildFromCFF: a format 4 subtable, and a format 12 one after it when a range
// leaves the BMP, from the ranges of CFF.FCMapEntries that stand for no ligature.
void BuildCmapFromCFF(TOTFFont& Font, TCFFFont& CFF);
// Adds the ligature Components[0..ComponentCount] -> LigatureGlyph to the "liga" feature of the
// default language of script ScriptTag, creating what is missing.
void AddLigature(TOTFGSUBTable& GSUB, uint32_t ScriptTag, const uint16_t* Components, int32_t ComponentCount,
                 uint16_t LigatureGlyph);
// The index of Name among the 258 standard Macintosh glyph names, -1 when it is not one.
int32_t MacGlyphNameIndex(StringView Name);

// Sets the family-like names (1, 3, 4, 6, 16, 21) to Family, the style names (2, 17, 22) to
// "Regular" and the copyright (0) to "(c)"; a Windows record of encoding 0 becomes encoding 1;
// names 0 to 6 missing on the Macintosh or Windows platform are added. The records are kept
// sorted as the format asks.
void RenameFamily(TOTFNameTable& NameTable, const String& Family);

// Makes a TrueType font that a document embeds complete, from what the document says about it
// (BaseFont): a character map from Map (BaseFont's ToUnicode; may be null, then the cmap stays),
// the head, hhea, post, OS/2, name and maxp tables a system font needs, metrics and names from
// BaseFont; DSIG and CFF tables are dropped. When only some glyphs are used, the ligature glyphs
// of the GSUB table are kept used too.
void CompleteTables(TOTFFont& Font, THtBaseFont& BaseFont, const THtCMap* Map);
// The head, hhea, post and OS/2 tables a built or completed font gains when it lacks them, with
// the fields every such table starts with (version, magic number, weight and width classes,
// PANOSE family ...). True when the table was added, so the caller sets its own fields then.
bool AddDefaultHead(TOTFFont& Font);
bool AddDefaultHHea(TOTFFont& Font);
bool AddDefaultPost(TOTFFont& Font);
bool AddDefaultOS2(TOTFFont& Font);
// sfnt bytes of an embedded font -> WOFF bytes of the completed font.
TBytes CompleteFont(const TBytes& Bytes, THtBaseFont& BaseFont);

// WOFF bytes -> sfnt bytes, the family names set to Family when it is not empty and the font
// has a name table. WOFF 2.0 and other data raise EHtFontException (the font's loading errors).
TBytes DecodeWebFont(const TBytes& Bytes, const String& Family);
// sfnt bytes -> WOFF bytes, renamed in the same way.
TBytes ConvertFontToWOFF(const TBytes& Bytes, const String& Family);

// The text of Family inside a single-quoted CSS string that may stand in HTML: quote and
// backslash escaped, "<" and control characters as hexadecimal escapes.
String EscapeFontFamily(StringView Family);
// "@font-face {font-family: '<Family>'; src:url('data:font/woff;base64,...') format('woff');}"
String FontFaceCSS(TOTFFont& Font, const String& Family);
// The same rule without the blank after "';", appended to Text.
void AddFontFaceCSS(TOTFFont& Font, const String& Family, TFastString& Text);

}  // namespace qv
