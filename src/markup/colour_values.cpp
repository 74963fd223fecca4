/*
 * Converts between colour texts and 32-bit ARGB values. Named colours are copied once into a
 * vector and indexed by a hash dictionary; system names are found by binary search and yield an
 * index that the theme hook turns into a colour. That hook is the only state here that can change
 * after it is set up. Both parsers try the special words first, then '#', then names, and finally
 * read the text again with '#' in front. The name lookups report a miss as 0, which no named
 * colour can produce because its alpha is forced to 0xFF.
 */
#include "markup/colour_values.h"

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/robin_hood_dictionary.h"

#include "markup/string_scanner.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Holds a literal pointer instead of a String, so the two arrays below are constants that need no
// construction at run time; MakePairs produces the String form.
struct TRawColor {
  const char16_t* Name;
  uint32_t Value;
};

// Names are the dictionary keys and must differ, but values may repeat: aqua and cyan are both
// 0x00FFFF. The alpha byte is left at 0 here and added by ColorFromName.
const TRawColor kNamedColors[] = {
    {u"aliceblue", 0xF0F8FF},
    {u"antiquewhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},
    {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},
    {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD},
    {u"blue", 0x0000FF},
    {u"blueviolet", 0x8A2BE2},
    {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887},
    {u"cadetblue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},
    {u"cornflowerblue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},
    {u"darkblue", 0x00008B},
    {u"darkcyan", 0x008B8B},
    {u"darkgoldenrod", 0xB8860B},
    {u"darkgray", 0xA9A9A9},
    {u"darkgreen", 0x006400},
    {u"darkkhaki", 0xBDB76B},
    {u"darkmagenta", 0x8B008B},
    {u"darkolivegreen", 0x556B2F},
    {u"darkorange", 0xFF8C00},
    {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000},
    {u"darksalmon", 0xE9967A},
    {u"darkseagreen", 0x8FBC8F},
    {u"darkslateblue", 0x483D8B},
    {u"darkslategray", 0x2F4F4F},
    {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3},
    {u"deeppink", 0xFF1493},
    {u"deepskyblue", 0x00BFFF},
    {u"dimgray", 0x696969},
    {u"dodgerblue", 0x1E90FF},
    {u"firebrick", 0xB22222},
    {u"floralwhite", 0xFFFAF0},
    {u"forestgreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},
    {u"ghostwhite", 0xF8F8FF},
    {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},
    {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F},
    {u"grey", 0x808080},
    {u"honeydew", 0xF0FFF0},
    {u"hotpink", 0xFF69B4},
    {u"indianred", 0xCD5C5C},
    {u"indigo", 0x4B0082},
    {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},
    {u"lavenderblush", 0xFFF0F5},
    {u"lawngreen", 0x7CFC00},
    {u"lemonchiffon", 0xFFFACD},
    {u"lightblue", 0xADD8E6},
    {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF},
    {u"lightgoldenrodyellow", 0xFAFAD2},
    {u"lightgray", 0xD3D3D3},
    {u"lightgrey", 0xD3D3D3},
    {u"lightgreen", 0x90EE90},
    {u"lightpink", 0xFFB6C1},
    {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA},
    {u"lightskyblue", 0x87CEFA},
    {u"lightslategray", 0x778899},
    {u"lightsteelblue", 0xB0C4DE},
    {u"lightyellow", 0xFFFFE0},
    {u"lime", 0x00FF00},
    {u"limegreen", 0x32CD32},
    {u"linen", 0xFAF0E6},
    {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},
    {u"mediumaquamarine", 0x66CDAA},
    {u"mediumblue", 0x0000CD},
    {u"mediumorchid", 0xBA55D3},
    {u"mediumpurple", 0x9370DB},
    {u"mediumseagreen", 0x3CB371},
    {u"mediumslateblue", 0x7B68EE},
    {u"mediumspringgreen", 0x00FA9A},
    {u"mediumturquoise", 0x48D1CC},
    {u"mediumvioletred", 0xC71585},
    {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA},
    {u"mistyrose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},
    {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080},
    {u"oldlace", 0xFDF5E6},
    {u"olive", 0x808000},
    {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500},
    {u"orangered", 0xFF4500},
    {u"orchid", 0xDA70D6},
    {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98},
    {u"paleturquoise", 0xAFEEEE},
    {u"palevioletred", 0xDB7093},
    {u"papayawhip", 0xFFEFD5},
    {u"peachpuff", 0xFFDAB9},
    {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},
    {u"powderblue", 0xB0E0E6},
    {u"purple", 0x800080},
    {u"red", 0xFF0000},
    {u"rosybrown", 0xBC8F8F},
    {u"royalblue", 0x4169E1},
    {u"saddlebrown", 0x8B4513},
    {u"salmon", 0xFA8072},
    {u"sandybrown", 0xF4A460},
    {u"seagreen", 0x2E8B57},
    {u"seashell", 0xFFF5EE},
    {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},
    {u"skyblue", 0x87CEEB},
    {u"slateblue", 0x6A5ACD},
    {u"slategray", 0x708090},
    {u"snow", 0xFFFAFA},
    {u"springgreen", 0x00FF7F},
    {u"steelblue", 0x4682B4},
    {u"tan", 0xD2B48C},
    {u"teal", 0x008080},
    {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},
    {u"whitesmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},
    {u"yellowgreen", 0x9ACD32},
};

// Sorted by name in code-unit order (binary search).
const TRawColor kSystemColors[] = {
    {u"activeborder", 10},
    {u"activecaption", 2},
    {u"appworkspace", 12},
    {u"background", 1},
    {u"btnface", 15},
    {u"btnhighlight", 20},
    {u"btnshadow", 16},
    {u"btntext", 18},
    {u"buttonface", 15},
    {u"buttontext", 18},
    {u"c3ddkshadow", 21},
    {u"c3dface", 15},
    {u"c3dhighlight", 20},
    {u"c3dhilight", 20},
    {u"c3dlight", 22},
    {u"c3dshadow", 16},
    {u"canvas", 5},
    {u"canvastext", 8},
    {u"captiontext", 9},
    {u"desktop", 1},
    {u"field", 5},
    {u"fieldtext", 8},
    {u"gradientactivecaption", 27},
    {u"gradientinactivecaption", 28},
    {u"graytext", 17},
    {u"highlight", 13},
    {u"highlight2", 130},
    {u"highlighttext", 14},
    {u"hotlight", 26},
    {u"inactiveborder", 11},
    {u"inactivecaption", 3},
    {u"inactivecaptiontext", 19},
    {u"infobk", 24},
    {u"infotext", 23},
    {u"menu", 4},
    {u"menubar", 30},
    {u"menuhighlight", 29},
    {u"menutext", 7},
    {u"scrollbar", 0},
    {u"window", 5},
    {u"windowframe", 6},
    {u"windowtext", 8},
};

std::vector<TColorPair> MakePairs(std::span<const TRawColor> raw) {
  std::vector<TColorPair> r;
  r.reserve(raw.size());
  for (const TRawColor& c : raw) r.push_back(TColorPair{String(c.Name), c.Value});
  return r;
}

// Built on the first call and never resized afterwards, so pointers to its pairs stay valid;
// TNamedColorDictionary stores such pointers.
const std::vector<TColorPair>& NamedColorTable() {
  static const std::vector<TColorPair> table = MakePairs(kNamedColors);
  return table;
}

// Serves the public listing only; SystemColorFromName searches kSystemColors directly.
const std::vector<TColorPair>& SystemColorTable() {
  static const std::vector<TColorPair> table = MakePairs(kSystemColors);
  return table;
}

// Insertion and lookup have to hash a name the same way, so this one function is used for both the
// precomputed hash and the dictionary's callback.
int32_t HashCharsKey(const Char* P, int32_t Len) { return int32_t(HashChars(P, Len)); }

// The named colours by lower-case name.
class TNamedColorDictionary {
 public:
  // Calling NamedColorTable here completes the table before the dictionary, so at exit the table
  // is destroyed after it. The const_cast only fits the dictionary's untyped pointers; Find hands
  // the pair back as const.
  TNamedColorDictionary() {
    for (const TColorPair& c : NamedColorTable())
      FDict.AddWithHash(HashCharsKey(c.Name.data(), int32_t(c.Name.size())), c.Name, const_cast<TColorPair*>(&c));
  }
  // The caller must fold the name first, since the stored keys are lower case. Gives null for an
  // empty or unknown name.
  const TColorPair* Find(StringView lowerName) const {
    void* v = nullptr;
    if (lowerName.empty() || !FDict.TryGetValue(lowerName, v)) return nullptr;
    return static_cast<const TColorPair*>(v);
  }

 private:
  THtPointerDictionary FDict{142, FieldOffset(&TColorPair::Name), &HashCharsKey};
};

const TNamedColorDictionary& NamedColorDictionary() {
  static const TNamedColorDictionary dict;
  return dict;
}

// Atomic, so the hook can be replaced while other threads look up colours. It never holds null,
// because SetThemeColorProc substitutes the default.
std::atomic<TThemeColorProc> gThemeColorProc{&DefaultThemeColor};

// Accepts both letter cases; -1 marks any other character, which ParseHashColor uses as its
// validity test.
inline int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Two hexadecimal digits at s[i], s[i + 1].
inline uint32_t HexByte(StringView s, size_t i) { return uint32_t(HexValue(s[i]) * 16 + HexValue(s[i + 1])); }

// "rgba(" may name a colour inside itself ("rgba(red,0.5)"); nested notations are never
// meaningful, so the depth is bounded to keep hostile texts from exhausting the stack.
constexpr int kMaxRGBADepth = 4;

// The '#' notations. AllowFour: whether "#rgba" is accepted (ParseColorEx rejects it).
uint32_t ParseHashColor(StringView s, bool AllowFour) {
  // Every character after '#' is checked before any value is computed, so the -1 of HexValue never
  // reaches the arithmetic below.
  for (size_t i = 1; i < s.size(); ++i)
    if (HexValue(s[i]) < 0) return clInvalidColor;
  size_t len = s.size();
  if (len == 4 || (len == 5 && AllowFour)) {
    // Multiplying by 17 doubles a digit: 8 becomes 136, which is 0x88. So "#f80" gives 0xFFFF8800.
    uint32_t r = uint32_t(HexValue(s[1])) * 17, g = uint32_t(HexValue(s[2])) * 17, b = uint32_t(HexValue(s[3])) * 17;
    uint32_t a = len == 5 ? uint32_t(HexValue(s[4])) * 17 : 0xFF;
    return (a << 24) | (r << 16) | (g << 8) | b;
  }
  // With seven digits the last one is ignored and the colour is opaque, as with six.
  if (len == 7 || len == 8) return 0xFF000000u | (HexByte(s, 1) << 16) | (HexByte(s, 3) << 8) | HexByte(s, 5);
  // Alpha is written last in the text but goes into the high byte: "#11223380" gives 0x80112233.
  // Digits after the eighth are ignored.
  if (len >= 9) return (HexByte(s, 7) << 24) | (HexByte(s, 1) << 16) | (HexByte(s, 3) << 8) | HexByte(s, 5);
  return clInvalidColor;
}

uint32_t ParseColorDepth(const String& S, int depth);

// Reads the components in sequence through one scanner, so each Skipto and Skip pair must leave it
// just past the comma. For example "rgba(255,128,0,0.2)" gives rgb 0xFF8000 and alpha 0.2 * 255 =
// 51, together 0x33FF8000.
uint32_t ColorFromRGBADepth(const String& S, int depth) {
  TStringParser sp(S);
  sp.Skipto(u'(');
  sp.Skip(1);
  uint32_t rgb;
  // A digit selects the form with three decimal components; anything else is taken as a colour
  // text up to the comma.
  if (*sp.p >= u'0' && *sp.p <= u'9') {
    int32_t r = sp.ReadInt();
    sp.Skipto(u',');
    sp.Skip(1);
    int32_t g = sp.ReadInt();
    sp.Skipto(u',');
    sp.Skip(1);
    int32_t b = sp.ReadInt();
    sp.Skipto(u',');
    sp.Skip(1);
    rgb = (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  } else {
    String text;
    sp.ReadtoChar(u',', text, true);
    // Public calls start at depth 0 and each nested notation adds 1, so a notation reached at
    // depth 4 no longer parses the text inside it.
    uint32_t inner = depth < kMaxRGBADepth ? ParseColorDepth(text, depth + 1) : clInvalidColor;
    // The inner colour's own alpha is dropped; the number after the comma replaces it. In
    // "rgba(red,0.2)" the inner 0xFFFF0000 is reduced to 0xFF0000 and then gets alpha 0x33.
    rgb = inner & 0xFFFFFF;
  }
  double alpha = sp.ReadNum();
  return rgb | (uint32_t(rtl::Round(alpha * 255.0)) << 24);
}

// Named colour, then system colour, then the two fixed system words.
uint32_t NameOrSystemColor(const String& S, int32_t* IsSystemColor) {
  uint32_t c = ColorFromName(S);
  // Black arrives as 0xFF000000, not 0, so it does not fall through to the system colours.
  if (c == 0) {
    c = SystemColorFromName(S);
    if (c != 0 && IsSystemColor) *IsSystemColor = 1;
  }
  // Both words are also in kSystemColors, so this is reached for them only when the theme hook
  // returned 0. The flag stays unset then, and the comparison is case-sensitive.
  if (c == 0) {
    if (S == u"window") c = 0xFFFFFFFF;
    else if (S == u"windowtext") c = 0xFF000000;
  }
  return c;
}

// The special words and the "rgba(" prefix match in lower case only, while colour names are folded
// by their lookups. The empty test must come first because S[0] is read below.
uint32_t ParseColorDepth(const String& S, int depth) {
  if (S.empty()) return clEmptyColor;
  if (S == u"transparent") return clTransparentColor;
  if (S == u"none") return clNoneColor;
  if (S[0] == u'#') return ParseHashColor(S, true);
  if (StringView(S).substr(0, 5) == u"rgba(") return ColorFromRGBADepth(S, depth);
  uint32_t c = NameOrSystemColor(S, nullptr);
  if (c != 0) return c;
  // Names take precedence over bare hexadecimal. A text such as "ff8000" is read as "#ff8000", and
  // one with any non-hexadecimal character ends as clInvalidColor.
  return ParseHashColor(u"#" + S, true);
}

}  // namespace

std::span<const TColorPair> NamedColors() { return NamedColorTable(); }
std::span<const TColorPair> SystemColors() { return SystemColorTable(); }

// Works on the indices of kSystemColors: menu (4) and menubar (30) share a grey, the text colours
// 7, 8, 9 and 18 are black. Indices without a case, such as 130 of highlight2, give opaque white,
// so the result is never 0.
uint32_t DefaultThemeColor(int32_t SysColor) {
  switch (SysColor) {
    case 4:
    case 30:
      return 0xFFAAAAAA;
    case 7:
    case 8:
    case 9:
    case 18:
      return 0xFF000000;
    case 13:
      return 0xFFAAAAFF;
    case 15:
      return 0xFFDDDDDD;
    case 20:
      return 0xFFAAAADD;
    case 24:
      return 0xFFFFFFAA;
    default:
      return 0xFFFFFFFF;
  }
}

// Replacing null here lets SystemColorFromName call the hook without a test.
void SetThemeColorProc(TThemeColorProc Proc) { gThemeColorProc.store(Proc ? Proc : &DefaultThemeColor); }
TThemeColorProc GetThemeColorProc() { return gThemeColorProc.load(); }

uint32_t ColorFromName(StringView Name) {
  const TColorPair* pair = NamedColorDictionary().Find(rtl::AsciiLowerCase(Name));
  return pair ? (pair->Value | 0xFF000000u) : 0;
}

uint32_t SystemColorFromName(StringView Name) {
  String lower = rtl::AsciiLowerCase(Name);
  size_t lo = 0, hi = std::size(kSystemColors);
  // The candidates are the half-open range from lo to hi, so an unknown name ends with both equal.
  // For "infobk" the first probe is 21 (fieldtext), the next 32, which matches; its index 24 goes
  // to the hook. A row out of order would make names unreachable.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int cmp = StringView(lower).compare(kSystemColors[mid].Name);
    // The hook is loaded on each lookup and its result is not cached, so a newly installed hook
    // takes effect at once.
    if (cmp == 0) return GetThemeColorProc()(int32_t(kSystemColors[mid].Value));
    if (cmp < 0) hi = mid;
    else lo = mid + 1;
  }
  return 0;
}

uint32_t ColorFromRGBA(const String& S) { return ColorFromRGBADepth(S, 0); }

uint32_t ParseColor(const String& S) { return ParseColorDepth(S, 0); }

uint32_t ParseColorEx(const String& S, int32_t& IsSystemColor) {
  // Cleared before the early returns, so the caller's old value never survives a text that is not
  // a system colour.
  IsSystemColor = 0;
  if (S.empty()) return clEmptyColor;
  if (S == u"transparent") return clTransparentColor;
  if (S == u"none") return clNoneColor;
  if (S[0] == u'#') return ParseHashColor(S, false);
  uint32_t c = NameOrSystemColor(S, &IsSystemColor);
  if (c != 0) return c;
  // The text now starts with '#', so ParseColor goes straight to the hexadecimal branch;
  // "rgba(...)" fails there on its first non-hexadecimal character.
  return ParseColor(u"#" + S);
}

String ColorToHex(uint32_t Color) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  String r(6, u'0');
  // The shift runs from 20 down to 0 in steps of 4, so the high digit of red comes first and the
  // alpha bits are never reached.
  for (int i = 0; i < 6; ++i) r[size_t(i)] = kDigits[(Color >> (20 - 4 * i)) & 0xF];
  return r;
}

String ColorToHTML(uint32_t Color) {
  String r = u"#" + ColorToHex(Color);
  // True exactly when the alpha byte is below 0xFF. The two digits are appended high first, so
  // 0x80112233 becomes "#11223380", which ParseColor reads back to the same value.
  if (Color < 0xFF000000u) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    r += kDigits[(Color >> 28) & 0xF];
    r += kDigits[(Color >> 24) & 0xF];
  }
  return r;
}

}  // namespace qv
