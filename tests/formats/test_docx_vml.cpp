// Legacy VML shapes of the DOCX reader: groups and their coordinate systems, colours, strokes,
// corners, lines, text paths and image data.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"

namespace {

using qv::String;

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Declared on the w:pict element itself, directly after its name, hence the leading space.
const std::string kNS =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Puts the shape markup into a run of a single paragraph and returns the whole HTML. Extra adds
// package parts such as relationships and pictures; AsData chooses between embedded pictures and a
// lazily loaded source.
String Convert(const std::string& Pict, std::vector<qvtest::TZipEntryDesc> Extra = {}, bool AsData = true) {
  qv::StartEngine();
  auto d = std::make_unique<qv::TDOCXDocument>();
  // Set before the document is loaded and converted, so it holds for the whole conversion.
  d->FEmbedImages = AsData;
  const std::string zip = docxfix::Package(docxfix::DocumentXML("<w:p><w:r><w:pict" + kNS + ">" + Pict + "</w:pict></w:r></w:p>"), Extra);
  d->LoadFromBytes(qv::TBytes(zip.begin(), zip.end()));
  return d->AsHTML();
}

// The style attribute text of the n-th div after the body's paragraph div (0: the first VML div).
String DivStyle(const String& Html, int N = 0) {
  // Starting at the paragraph keeps any styled div before it out of the count. The paragraph's own
  // tag begins with a class and is not counted either.
  size_t at = Html.find(u"<div class=\"docpara");
  if (at == String::npos) return u"(no paragraph)";
  // Runs N + 1 times, so N = 1 gives the first child of a group whose own div is 0.
  for (int i = 0; i <= N; ++i) {
    at = Html.find(u"<div style=\"", at + 1);
    if (at == String::npos) return u"(no div)";
  }
  const size_t from = at + 12;
  // The text ends at the first plain quote. A quote that was not escaped would cut the style
  // short, which the escaping test makes use of.
  return Html.substr(from, Html.find(u'"', from) - from);
}

bool Has(const String& S, const char16_t* Part) { return S.find(Part) != String::npos; }

// The group is 200pt, or 266.67px, wide and high for 1000 units, so one unit is 0.2667px. Left 100
// gives 26.7, top 300 gives 80, width 500 gives 133.3 and height 250 gives 66.7.
TEST(DOCXVML, GroupCoordinatesMapChildBoxesToPixels) {
  const String html = Convert(
      "<v:group style=\"position:absolute;width:200pt;height:200pt\" coordsize=\"1000,1000\">"
      "<v:rect style=\"position:absolute;left:100;top:300;width:500;height:250\"/></v:group>");
  const String rect = DivStyle(html, 1);
  EXPECT_TRUE(Has(rect, u"left:26.7px;")) << U8(rect);
  EXPECT_TRUE(Has(rect, u"width:133.3px;")) << U8(rect);
  EXPECT_TRUE(Has(rect, u"top:80px;")) << U8(rect);
  EXPECT_TRUE(Has(rect, u"height:66.7px;")) << U8(rect);
  // A search backwards from position 0 is a test for the prefix: the group gets a left and top of
  // zero though its style names neither.
  EXPECT_EQ(DivStyle(html, 0).rfind(u"left:0px;top:0px;", 0), 0u) << U8(DivStyle(html, 0));
  // With an origin the child coordinates are counted from it.
  const String shifted = DivStyle(Convert("<v:group style=\"width:100px;height:100px\" coordsize=\"100,100\" coordorigin=\"50,20\">"
                                          "<v:rect style=\"left:60;top:30;width:10;height:10\"/></v:group>"),
                                  1);
  // The scale is 1 here, so only the origin acts: 60 - 50 and 30 - 20 both give 10.
  EXPECT_TRUE(Has(shifted, u"left:10px;top:10px;")) << U8(shifted);
}

TEST(DOCXVML, CoordinateSystemsThatAreNoNumbersKeepTheIdentity) {
  // Words, a single number, zeros, and a bad origin beside a good size. The last one is well
  // formed but extreme, and is here for the markup to stay whole.
  for (const char* attrs : {"coordsize=\"ten,10\"", "coordsize=\"10\"", "coordsize=\"0,0\"", "coordsize=\"100,100\" coordorigin=\"x,y\"",
                            "coordsize=\"2147483647,1\""}) {
    const String html = Convert(std::string("<v:group style=\"width:100px;height:100px\" ") + attrs +
                                "><v:rect style=\"left:10px;top:10px;width:30px;height:30px\"/></v:group>");
    const String rect = DivStyle(html, 1);
    EXPECT_TRUE(Has(html, u"<div style=\"position: absolute;")) << attrs;
    // Both the rectangle and the group have to be closed, whatever the attributes were.
    EXPECT_TRUE(Has(html, u"</div></div>")) << attrs << " " << U8(html);
    // With the identity 10px stays 10px. The extreme size is a usable coordinate system and really
    // scales, so it is left out of this check.
    if (std::string(attrs).find("2147483647") == std::string::npos) EXPECT_TRUE(Has(rect, u"left:10px;")) << attrs << " " << U8(rect);
  }
}

TEST(DOCXVML, FillAndStrokeColoursAreParsedColours) {
  struct TCase {
    std::string Attrs;
    // Has must be in the style and Lacks must not; null skips that check. The cases cover a colour
    // with an index in brackets behind it, the defaults of a white fill and a black 1px border,
    // and values with CSS smuggled in or too large for a finite width.
    const char16_t* Has;
    const char16_t* Lacks;
  } cases[] = {
      {"fillcolor=\"#4f81bd [3204]\"", u"background-color:#4f81bd;", nullptr},
      {"", u"background-color:white;", nullptr},
      {"filled=\"f\" fillcolor=\"red\"", nullptr, u"background-color"},
      {"filled=\"false\" fillcolor=\"red\"", u"background-color:#ff0000;", nullptr},
      {"fillcolor=\"red;x:url(evil)\"", nullptr, u"url("},
      {"strokecolor=\"#00FF00 [1]\"", u"border-color:#00ff00;", nullptr},
      {"", u"border-color:black;", nullptr},
      {"stroked=\"f\"", nullptr, u"border-color"},
      {"strokeweight=\"1pt\"", u"border-width:1.3;", nullptr},
      {"strokeweight=\"50%\"", u"border-width:1px;", nullptr},
      {"", u"border-width:1px;", nullptr},
      {"strokeweight=\"1e308pt\"", u"border-width:", u"inf"},
  };
  for (const TCase& c : cases) {
    const String style = DivStyle(Convert("<v:rect style=\"width:10px;height:10px\" " + c.Attrs + "/>"));
    if (c.Has) {
      EXPECT_TRUE(Has(style, c.Has)) << c.Attrs << " -> " << U8(style);
    }
    if (c.Lacks) {
      EXPECT_FALSE(Has(style, c.Lacks)) << c.Attrs << " -> " << U8(style);
    }
  }
  // The fill's opacity is a number or nothing.
  EXPECT_TRUE(Has(DivStyle(Convert("<v:rect><v:fill opacity=\"32768f\"/></v:rect>")), u"opacity:.5;"));
  // The f suffix counts in 65536ths, so 32768f above is one half. A number with other text behind
  // it is dropped as a whole, and the text never gets into the style.
  EXPECT_FALSE(Has(DivStyle(Convert("<v:rect><v:fill opacity=\"1;color:red\"/></v:rect>")), u"opacity"));
}

TEST(DOCXVML, PageAnchorsAndRotation) {
  struct TCase {
    std::string Rect;
    const char16_t* Has;
    const char16_t* Lacks;
  } cases[] = {
      {"<v:rect style=\"width:10px;rotation:30\"/>", u"transform:translate(50%, 50%) rotate(30deg) translate(-50%, -50%);", nullptr},
      {"<v:rect style=\"width:10px;rotation:x)\"/>", nullptr, u"transform"},
      {"<v:rect style=\"width:10px;mso-position-vertical-relative:page\"/>", u"position:fixed;", nullptr},
      {"<v:rect style=\"width:10px\"><w10:wrap anchory=\"page\"/></v:rect>", u"position:fixed;", nullptr},
      {"<v:rect style=\"width:10px;mso-position-vertical-relative:margin\"/>", nullptr, u"position:fixed"},
  };
  for (const TCase& c : cases) {
    const String style = DivStyle(Convert(c.Rect));
    if (c.Has) {
      EXPECT_TRUE(Has(style, c.Has)) << c.Rect << " -> " << U8(style);
    }
    if (c.Lacks) {
      EXPECT_FALSE(Has(style, c.Lacks)) << c.Rect << " -> " << U8(style);
    }
  }
  // A shape without a text path keeps its fill; a text box's paragraphs are written inside it.
  const String html = Convert("<v:shape style=\"width:10px\" fillcolor=\"red\"><v:textbox><w:txbxContent><w:p><w:r><w:t>inside</w:t></w:r></w:p>"
                              "</w:txbxContent></v:textbox></v:shape>");
  EXPECT_TRUE(Has(DivStyle(html), u"background-color:#ff0000;"));
  const size_t open = html.find(u"background-color:#ff0000;"), text = html.find(u"inside");
  ASSERT_NE(text, String::npos);
  // The fill belongs to the opening tag, so text found after it was written within or behind the
  // shape's start, not ahead of it.
  EXPECT_LT(open, text);
}

TEST(DOCXVML, StyleAttributesAreEscaped) {
  // The XML parser turns the entities into a real quote and brackets, so the converter has to
  // escape them again when it writes the style.
  const String html = Convert("<v:rect style=\"width:10px;font-family:'a&quot;&gt;&lt;b'\"/>");
  // The family's quotes stay inside the attribute: the style ends where the div's tag does.
  const String style = DivStyle(html);
  EXPECT_TRUE(Has(style, u"font-family:&quot;a")) << U8(style);
  EXPECT_TRUE(Has(style, u"width:10px;")) << U8(style);
  // Searched in the whole output, not only in the style, since a tag that broke out would stand
  // behind the attribute.
  EXPECT_FALSE(Has(html, u"<b")) << U8(html);
}

TEST(DOCXVML, RoundRectCornerFromTheArcSize) {
  // The arc size is a fraction of the shorter side, here 50px: 0.2 gives 10px, and 6554f is
  // 6554/65536, about 0.1, and gives 5px. Text and a fraction far out of range give no radius.
  struct TCase {
    const char* Arc;
    const char16_t* Radius;  // null: no radius
  } cases[] = {{"0.2", u"border-radius:10px;"}, {"6554f", u"border-radius:5px;"}, {"junk", nullptr}, {"99999999999f", nullptr}};
  for (const TCase& c : cases) {
    const String style = DivStyle(Convert(std::string("<v:roundrect style=\"width:100px;height:50px\" arcsize=\"") + c.Arc + "\"/>"));
    if (c.Radius) {
      EXPECT_TRUE(Has(style, c.Radius)) << c.Arc << " -> " << U8(style);
    } else {
      EXPECT_FALSE(Has(style, u"border-radius")) << c.Arc << " -> " << U8(style);
    }
  }
}

TEST(DOCXVML, LineIsDrawnFromItsStartToItsEnd) {
  const String html = Convert("<v:line from=\"0,0\" to=\"100pt,50pt\" strokecolor=\"red\" strokeweight=\"2px\"/>");
  const String style = DivStyle(html);
  EXPECT_TRUE(Has(style, u"left:0px;")) << U8(style);
  EXPECT_TRUE(Has(style, u"top:0px;")) << U8(style);
  // 100pt by 50pt are 133.33 by 66.67 pixels. The box takes the extent of the line, and the
  // drawing inside repeats the same numbers.
  EXPECT_TRUE(Has(style, u"width:133.33px;")) << U8(style);
  EXPECT_TRUE(Has(style, u"height:66.67px;")) << U8(style);
  EXPECT_TRUE(Has(html, u"<line x1=\"0\" y1=\"0\" x2=\"133.33\" y2=\"66.67\" stroke=\"#ff0000\" stroke-width=\"2\"/>")) << U8(html);
  // A line drawn upwards keeps its direction inside a box above its start.
  const String up = Convert("<v:line from=\"0,100\" to=\"50,0\"/>");
  // From 100 up to 0: the box starts at the smaller y, and the line begins at its lower edge with
  // y1 = 100.
  EXPECT_TRUE(Has(up, u"<line x1=\"0\" y1=\"100\" x2=\"50\" y2=\"0\"")) << U8(up);
}

TEST(DOCXVML, TextPathIsAnSVGTextOfItsStringLength) {
  // The shape has a fill colour, but with a text path it becomes the colour of the text and no
  // background is written. The box height of 17 is the font size.
  const String html = Convert("<v:shape style=\"width:100px;height:20px\" fillcolor=\"blue\"><v:textpath style=\"font-family:&quot;Arial&quot;;font-size:17px\" "
                              "string=\"A&lt;C\"/></v:shape>");
  EXPECT_TRUE(Has(html, u"viewBox=\"0 0 30 17\"")) << U8(html);
  EXPECT_TRUE(Has(html, u"<text x=\"0\" y=\"0\">A&lt;C</text>")) << U8(html);
  const String shape = DivStyle(html);
  EXPECT_TRUE(Has(shape, u"color:#0000ff;")) << U8(shape);
  EXPECT_FALSE(Has(shape, u"background-color")) << U8(shape);
  // A million characters give a finite box.
  const String longText = Convert("<v:shape><v:textpath string=\"" + std::string(1000000, 'x') + "\"/></v:shape>");
  const size_t box = longText.find(u"viewBox=\"0 0 ");
  ASSERT_NE(box, String::npos);
  // The 13 skips the attribute name, the quote and the two zeros, which leaves the width and the
  // height.
  const String size = longText.substr(box + 13, longText.find(u'"', box + 13) - box - 13);
  // Only digits, dots and blanks are accepted, which rules out inf, nan, a minus sign and an
  // exponent.
  EXPECT_EQ(size.find_first_not_of(u"0123456789. "), String::npos) << U8(size);
  // 13 is the height used when the text path names no font size.
  EXPECT_TRUE(size.ends_with(u" 13")) << U8(size);
}

TEST(DOCXVML, CentredOnTheMarginBox) {
  // The page is 793 whole pixels wide and each side margin 96, which leaves 601. Centring 200px
  // gives (601 - 200) / 2 = 200.5, counted from the margin and not from the page edge.
  const std::string sect = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>";
  qv::StartEngine();
  auto d = std::make_unique<qv::TDOCXDocument>();
  // Built by hand because the section properties must stand behind the paragraph, while Convert
  // puts everything into the w:pict.
  const std::string body = "<w:p><w:r><w:pict" + kNS +
                           "><v:rect style=\"position:absolute;width:200px;height:100px;mso-position-horizontal:center;"
                           "mso-position-horizontal-relative:margin\"/></w:pict></w:r></w:p>" + sect;
  const std::string zip = docxfix::Package(docxfix::DocumentXML(body));
  d->LoadFromBytes(qv::TBytes(zip.begin(), zip.end()));
  const String style = DivStyle(d->AsHTML());
  EXPECT_TRUE(Has(style, u"left:200.5px;")) << U8(style);
}

TEST(DOCXVML, GroupsNestedDeepStayBounded) {
  std::string pict;
  // Each group fits 200 units into 100px, a scale of one half. A thousand halves multiplied are
  // about 9e-302, so the scales can get extremely small.
  for (int i = 0; i < 1000; ++i) pict += "<v:group style=\"width:100px;height:100px\" coordsize=\"200,200\">";
  pict += "<v:rect style=\"left:10;top:10;width:10;height:10\"/>";
  for (int i = 0; i < 1000; ++i) pict += "</v:group>";
  const String html = Convert(pict);
  EXPECT_TRUE(Has(html, u"<div style=\"position: absolute;")) << U8(html.substr(0, 300));
  EXPECT_FALSE(Has(html, u"nan")) << "every scale stays a number";
}

// Target goes into the XML as it is, so a quote in a file name must already be an entity.
std::string Rels(const std::string& Target) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"t\" Target=\"" + Target + "\"/></Relationships>";
}

TEST(DOCXVML, ImageDataAsDataOrEscapedLazySource) {
  // The relationship has the quote as an entity and the package entry has it plain; the picture is
  // found only if the target is decoded before the lookup.
  const std::vector<qvtest::TZipEntryDesc> files = {{"word/_rels/document.xml.rels", Rels("media/a&quot;b.png"), true},
                                                    {"word/media/a\"b.png", "PICTURE", false}};
  const std::string shape = "<v:shape style=\"width:10px;height:10px\"><v:imagedata r:id=\"rId1\"/></v:shape>";
  // The payload is the base64 form of the seven bytes PICTURE.
  EXPECT_TRUE(Has(Convert(shape, files, true), u"<img style=\"width:100%;height:100%;\" src=\"data:image/bitmap;base64,UElDVFVSRQ==\">"));
  const String lazy = Convert(shape, files, false);
  // The target is relative to the word folder, so the source gets that folder in front, and the
  // quote is escaped again for the attribute.
  EXPECT_TRUE(Has(lazy, u" loading=\"lazy\" src=\"word/media/a&quot;b.png\">")) << U8(lazy);
  // A missing relationship gives a picture without a source.
  EXPECT_TRUE(Has(Convert("<v:shape><v:imagedata r:id=\"rId9\"/></v:shape>", files, true), u"src=\"data:image/bitmap;base64,\">"));
}

}  // namespace
