/*
 * Packs small workbooks into memory as zip packages, loads them through TXLSXDocument and compares
 * the CSS that comes out with literal strings. TStyledWorkbook joins the steps: it wraps the given
 * style children in a styles part, adds a fixed theme, loads the document, and then turns a cell
 * format index into declarations. Two tests share the Base style sheet and address its entries by
 * position, so its order is part of their data. The palette test checks the built-in colours
 * directly, then a workbook that replaces some of them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../rtl/zip_writer.h"
#include "css/css_style_set.h"
#include "formats/spreadsheet/excel_palette.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "office/theme_colors.h"
#include "rtl/stream.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Theme colour numbers do not simply follow the order of these elements: theme="1" in Base is
// expected to give #000000, which is dk1, the first entry. theme="4" gives accent1, #4F81BD.
const char* const Theme =
    "<a:theme><a:themeElements><a:clrScheme><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2>"
    "<a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
    "</a:clrScheme></a:themeElements></a:theme>";

// A workbook whose styles part has the given children; the cell formats are read from it.
class TStyledWorkbook {
 public:
  // The stream is built over the bytes of FBytes, so the string is kept as a member and left
  // unchanged after this point. The stream and its size must both be set on the document before
  // LoadDocument runs.
  explicit TStyledWorkbook(const std::string& StyleChildren) {
    FBytes = qvtest::MakeZip(
        {{"xl/workbook.xml", "<workbook><sheets/></workbook>"},
         {"xl/styles.xml", "<styleSheet>" + StyleChildren + "</styleSheet>"},
         {"xl/theme/theme1.xml", Theme}});
    FStream = std::make_unique<rtl::TPointerStream>(FBytes.data(), int64_t(FBytes.size()));
    Doc.FStream = FStream.get();
    Doc.FStreamSize = int64_t(FBytes.size());
    Doc.LoadDocument();
  }
  std::string Css(int32_t Index) {
    // A new style set for each call keeps declarations of one format out of the next result.
    TCSSStyleSet s;
    Doc.CellFormatCSS(Index, s);
    return U8(s.AsString());
  }
  TXLSXDocument Doc;

 private:
  std::string FBytes;
  std::unique_ptr<rtl::TPointerStream> FStream;
};

// Fonts, fills and borders are referred to by their position, and the trailing numbers are the xf
// indexes that the tests pass to Css, so a new xf belongs at the end. Fill 0 has a colour but
// pattern "none", fill 2 has a foreground index with no palette colour, and font 2 carries text
// that would break out of a declaration. Format 14 points at a font that does not exist and at a
// border id that is not a number.
const std::string Base =
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/><numFmt numFmtId=\"165\" formatCode=\"0.00%\"/></numFmts>"
    "<fonts><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b val=\"0\"/><i/>"
    "<color theme=\"1\"/></font><font><name val=\"A';}</style>\"/><sz val=\"9;x:y\"/><color rgb=\"FF12;x\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor theme=\"4\" tint=\"0.5\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"64\"/><bgColor indexed=\"10\"/></patternFill></fill></fills>"
    "<borders><border><left style=\"thin\"><color rgb=\"FFFF0000\"/></left><right style=\"dashed\"><color theme=\"4\"/></right>"
    "<top style=\"double\"><color indexed=\"12\"/></top><bottom style=\"hair\"/><diagonal style=\"thin\"/></border></borders>"
    "<cellStyleXfs><xf/></cellStyleXfs>"
    "<cellXfs>"
    "<xf numFmtId=\"4\" applyNumberFormat=\"1\"/>"                                            // 0
    "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"                                           // 1
    "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"                                          // 2
    "<xf numFmtId=\"165\" applyNumberFormat=\"1\"/>"                                          // 3
    "<xf numFmtId=\"17\" applyNumberFormat=\"1\"/>"                                           // 4
    "<xf applyAlignment=\"0\"/>"                                                              // 5
    "<xf><alignment horizontal=\"center\" vertical=\"center\" wrapText=\"1\" indent=\"2\"/></xf>"  // 6
    "<xf fontId=\"0\" applyFont=\"1\"/><xf fontId=\"1\" applyFont=\"1\"/>"                    // 7, 8
    "<xf borderId=\"0\" applyBorder=\"1\"/>"                                                  // 9
    "<xf fillId=\"1\" applyFill=\"1\"/><xf fillId=\"0\" applyFill=\"1\"/><xf fillId=\"2\" applyFill=\"1\"/>"  // 10-12
    "<xf fontId=\"2\" applyFont=\"1\"/>"                                                      // 13
    "<xf fontId=\"99\" applyFont=\"1\" borderId=\"x\" applyBorder=\"1\"/>"                    // 14
    "<xf numFmtId=\"4\"/><xf numFmtId=\"4\" applyNumberFormat=\"0\"/>"                        // 15, 16
    "</cellXfs>";

TEST(XLSXStyles, CellFormatsAsDeclarations) {
  TStyledWorkbook w(Base);
  // Strings are compared whole, so the alphabetical order of the declarations counts too. In
  // format 6 an indent of 2 becomes 20px, ten pixels a step. In format 8 an explicit b val="0"
  // yields font-weight:normal, where a missing element would yield nothing. In format 9 the hair
  // border has no colour and falls back to black, and the diagonal leaves no trace. Format 12
  // takes its background colour, index 10, because foreground index 64 has none.
  const struct {
    int32_t Index;
    const char* Css;
  } cases[] = {
      {0, "text-align:right;"},
      {1, ""},
      {2, ""},
      {3, "text-align:right;"},
      {4, "text-align:right;"},
      {5, "vertical-align:bottom;white-space:pre;"},
      {6, "padding-left:20px;text-align:center;vertical-align:middle;white-space:pre-wrap;"},
      {7, "font-family:'Calibri';font-size:11pt;font-weight:bold;"},
      {8, "color:#000000;font-style:italic;font-weight:normal;"},
      {9, "border-bottom:1px solid black;border-left:1px solid #FF0000;border-right:1px dashed #4F81BD;"
          "border-top:3px double #0000FF;"},
      {11, ""},
      {12, "background-color:#FF0000;"},
      {14, ""},
  };
  // Formats 10, 13, 15 and 16 are not in the table: 10, 15 and 16 are checked below, and 13 in the
  // next test.
  for (const auto& c : cases) EXPECT_EQ(w.Css(c.Index), c.Css) << c.Index;
  // A tinted theme fill is the accent lightened.
  EXPECT_EQ(w.Css(10), "background-color:" + U8(XLSXTintColor(u"#4F81BD", 0.5)) + ";");
  // The check above would also pass if XLSXTintColor returned its input, so this one makes sure
  // that the tint has an effect.
  EXPECT_NE(w.Css(10), "background-color:#4F81BD;");
  // A missing applyNumberFormat counts as applied, so format 15 keeps 4; an explicit "0" drops the
  // number format back to 0.
  EXPECT_EQ(w.Doc.CellNumFmtId(15), 4);
  EXPECT_EQ(w.Doc.CellNumFmtId(16), 0);
  EXPECT_EQ(w.Doc.CellNumFmtId(1), 14);
  // IsDateFormat takes a numFmtId, not a cell format index: 164 is yyyy-mm-dd and 165 is 0.00%.
  EXPECT_TRUE(w.Doc.IsDateFormat(164));
  EXPECT_FALSE(w.Doc.IsDateFormat(165));
}

TEST(XLSXStyles, WorkbookTextReachesCSSOnlyChecked) {
  TStyledWorkbook w(Base);
  // Format 13 uses font 2. The searches cover its name, size and colour in turn; "#12;" is what
  // "FF12;x" would become if its first two digits were merely cut off as alpha.
  const std::string css = w.Css(13);
  EXPECT_EQ(css.find("</style>"), std::string::npos) << css;
  EXPECT_EQ(css.find("x:y"), std::string::npos) << css;
  EXPECT_EQ(css.find("A';"), std::string::npos) << css;
  EXPECT_EQ(css.find("#12;"), std::string::npos) << css;
  const std::string sheet = U8(w.Doc.GetCSS());
  // Base holds 17 formats, so x16 is the last one. It gets a rule even though it has no
  // declarations.
  EXPECT_NE(sheet.find(".sheettable .x0{text-align:right;}\n"), std::string::npos);
  EXPECT_NE(sheet.find(".sheettable .x16{}\n"), std::string::npos);
}

TEST(XLSXStyles, Palette) {
  EXPECT_EQ(U8(DefaultPaletteColorCSS(10)), "#FF0000");
  // Indexes 2 and 10 give the same red. The palette ends at 63, and an index outside it gives an
  // empty string instead of some default colour.
  EXPECT_EQ(U8(DefaultPaletteColorCSS(2)), "#FF0000");
  EXPECT_EQ(U8(DefaultPaletteColorCSS(63)), "#333333");
  EXPECT_EQ(U8(DefaultPaletteColorCSS(16)), "#800000");
  EXPECT_TRUE(DefaultPaletteColorCSS(64).empty());
  EXPECT_TRUE(DefaultPaletteColorCSS(-1).empty());
  // The workbook lists two entries. The first loses its alpha byte, FF010203 becoming #010203; the
  // second has no rgb and gives #FFFFFF; index 12 lies past the list and keeps its built-in blue.
  TStyledWorkbook w("<colors><indexedColors><rgbColor rgb=\"FF010203\"/><rgbColor/></indexedColors></colors>");
  EXPECT_EQ(U8(w.Doc.IndexedColor(0)), "#010203");
  EXPECT_EQ(U8(w.Doc.IndexedColor(1)), "#FFFFFF");
  EXPECT_EQ(U8(w.Doc.IndexedColor(12)), "#0000FF");
}

}  // namespace
}  // namespace qv
