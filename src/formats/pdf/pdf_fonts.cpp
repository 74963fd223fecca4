#include "formats/pdf/pdf_fonts.h"

#include <string>

namespace qv {

namespace {

#include "formats/pdf/pdf_standard_widths.inc"

bool StartsWith(const String& S, StringView P) { return S.size() >= P.size() && S.compare(0, P.size(), P) == 0; }
bool EndsWith(const String& S, StringView P) {
  return S.size() >= P.size() && S.compare(S.size() - P.size(), P.size(), P) == 0;
}
bool Has(const String& S, StringView P) { return S.find(P) != String::npos; }

String TrimBlanks(const String& S) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] <= u' ') ++B;
  while (E > B && S[E - 1] <= u' ') --E;
  return S.substr(B, E - B);
}

String Decimal(int32_t N) {
  std::string A = std::to_string(N);
  return String(A.begin(), A.end());
}

String SystemFamily(const String& Name) {
  if (StartsWith(Name, u"Helvetica") || Name == u"ArialMT") return u"Arial";
  if (StartsWith(Name, u"Times") || StartsWith(Name, u"Roman")) return u"Times New Roman";
  if (Has(Name, u"Verdana")) return u"Verdana";
  if (Has(Name, u"Cambria")) return u"Cambria";
  if (Has(Name, u"Wingdings")) return u"Wingdings";
  if (Has(Name, u"TrebuchetMS")) return u"Trebuchet MS";
  if (Has(Name, u"LucidaConsole")) return u"Lucida Console";
  if (Has(Name, u"OpenSans")) return u"Lucida Sans";
  if (StartsWith(Name, u"Courier")) return u"Courier New";
  return Name;
}

}  // namespace

bool SetStandardWidths(const String& BaseFont, std::vector<int32_t>& Widths, int32_t& FirstChar,
                       int32_t& LastChar) {
  const int16_t* Table = nullptr;
  if (BaseFont == u"Helvetica" || BaseFont == u"Arial" || BaseFont == u"Helvetica-Oblique")
    Table = kHelveticaWidths;
  else if (BaseFont == u"Helvetica-Bold" || BaseFont == u"Helvetica-BoldOblique")
    Table = kHelveticaBoldWidths;
  else if (BaseFont == u"Times" || BaseFont == u"Times-Roman")
    Table = kTimesWidths;
  else if (BaseFont == u"Times-Bold")
    Table = kTimesBoldWidths;
  else if (BaseFont == u"Times-Oblique" || BaseFont == u"Times-Italic")
    Table = kTimesItalicWidths;
  else if (BaseFont == u"Times-BoldOblique" || BaseFont == u"Times-BoldItalic")
    Table = kTimesBoldItalicWidths;
  else if (BaseFont != u"Courier")
    return false;
  Widths.assign(226, 600);  // Courier: every code is 600 wide
  if (Table)
    for (size_t I = 0; I < 226; ++I) Widths[I] = Table[I];
  FirstChar = 30;
  LastChar = 255;
  return true;
}

String SanitizeFontName(const String& Name) {
  String R = Name;
  for (auto& C : R)
    if (C < 32) C = u'_';
  return R;
}

void ApplyDescriptorStyle(double ItalicAngle, int32_t Flags, int32_t FontWeight, THtFontStyles& Style) {
  // Italic faces lean right, which the descriptor writes as a negative angle.
  if (ItalicAngle != 0 || (Flags & (1 << 6)) != 0) Style.Include(hfsItalic);
  if (FontWeight > 400) Style.Include(hfsBold);
}

void ResolvePDFFontName(String& FontName, String& FamilyName, THtFontStyles& Style, bool HasProgram,
                        int32_t ObjectNumber) {
  size_t Comma = FontName.find(u',');
  if (Comma != String::npos) {
    String Suffix = TrimBlanks(FontName.substr(Comma + 1));
    if (Suffix == u"Bold" || Suffix == u"BoldMT") Style.Include(hfsBold);
    if (Suffix == u"Italic") Style.Include(hfsItalic);
    if (Suffix == u"BoldItalic") Style.Include(hfsBold).Include(hfsItalic);
    if (!HasProgram) FontName.resize(Comma);
  }
  if (HasProgram) {
    Style.Exclude(hfsBold);
    size_t Dash = FontName.find(u'-');
    if (Dash != String::npos) FontName.resize(Dash);
    FontName += Decimal(ObjectNumber);
    FamilyName = FontName;
    return;
  }
  for (auto& C : FontName)
    if (C == u'-') C = u' ';
  if (EndsWith(FontName, u" Bold") || EndsWith(FontName, u" BoldMT")) {
    Style.Include(hfsBold);
    FontName.resize(FontName.rfind(u" Bold"));
  }
  if (FontName.empty()) FontName = u"Arial";
  FamilyName = SystemFamily(FontName);
}

String CSSFontFamilyString(const String& Name) {
  static const char16_t* Hex = u"0123456789ABCDEF";
  String R = u"\"";
  for (char16_t C : Name) {
    if (C == u'"' || C == u'\\' || C == u'<' || C < 32 || C == 127) {
      // A hexadecimal escape ends at the blank after it.
      R += u'\\';
      if (C >= 16) R += Hex[(C >> 4) & 15];
      R += Hex[C & 15];
      R += u' ';
    } else {
      R += C;
    }
  }
  R += u'"';
  return R;
}

}  // namespace qv
