// RTF pictures and shapes: pictures become img elements (data URLs or references into the
// document's picture list) or, for metafiles, inline SVG; shape properties gather in
// ShapeStyle, from which text boxes take their box and the page its background colour.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "canvas/document_converter.h"
#include "formats/word/rtf_document.h"
#include "formats/word/rtf_processor.h"
#include "formats/word/rtf_text_routines.h"
#include "markup/html_tree_builder.h"
#include "office/office_conversions.h"
#include "rtl/base64.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// Twips, kept within what the engine lays out once they become pixels.
constexpr int64_t kMaxTwips = int64_t(rtl::kMaxLength) * 15;
int64_t ClampTwips(int64_t V) { return std::clamp<int64_t>(V, -kMaxTwips, kMaxTwips); }

// A shape value as it may stand in a style declaration: characters that could end the value,
// the declaration or the attribute are left out.
String ShapeValueText(const String& V) {
  String r;
  for (Char c : V)
    if (c >= u' ' && c != u';' && c != u'"' && c != u'\'' && c != u'<' && c != u'>' && c != u'\\' && c != u'{' &&
        c != u'}' && c != u'&')
      r += c;
  return r;
}

bool IsShapeName(const String& N) {
  if (N.empty() || N.size() > 64) return false;
  for (Char c : N)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
  return true;
}

}  // namespace

// At a "{": reads the group's first word, and the one after a "*".
void TRTFProcessor::StepIntoGroup() {
  Tokenizer.NextToken();
  if (Tokenizer.TokenType == rtControlSymbol && Tokenizer.Token == u"*") Tokenizer.NextToken();
}

void TRTFProcessor::DoPicture() {
  // Text is all that text-only mode wants. A picture inside \nonshppict is the copy for readers
  // that do not read \shppict, which stands just before it: shown once, not twice.
  const bool copy = NameCount > 0 && DestinationNames[size_t(NameCount - 1)] == u"nonshppict";
  if (TextOnly || copy || (Document && !Document->FDrawGraphics)) {
    DoSkipWholeGroup();
    return;
  }
  ShapeStyle.Clear();
  TRTFPicture pic;
  ReadPictureGroup(pic, false);
  if (pic.Data.empty()) return;
  if (pic.Extension.empty()) pic.Extension = u".bmp";
  // Scales and sizes from the file are multiplied in 64 bits and kept within the length limit.
  if (pic.ScaleX != 0) {
    pic.GoalWidth = ClampTwips(pic.GoalWidth * std::clamp<int64_t>(pic.ScaleX, -1 << 20, 1 << 20) / 100);
    pic.Width = ClampTwips(pic.Width * std::clamp<int64_t>(pic.ScaleX, -1 << 20, 1 << 20) / 100);
  }
  if (pic.ScaleY != 0) {
    pic.GoalHeight = ClampTwips(pic.GoalHeight * std::clamp<int64_t>(pic.ScaleY, -1 << 20, 1 << 20) / 100);
    pic.Height = ClampTwips(pic.Height * std::clamp<int64_t>(pic.ScaleY, -1 << 20, 1 << 20) / 100);
  }
  if (pic.Width == 0) pic.Width = pic.GoalWidth;
  if (pic.Height == 0) pic.Height = pic.GoalHeight;
  if (pic.GoalWidth == 0 && pic.Left != -1 && pic.Right != -1) pic.GoalWidth = ClampTwips(pic.Right - pic.Left);
  if (pic.GoalHeight == 0 && pic.Top != -1 && pic.Bottom != -1) pic.GoalHeight = ClampTwips(pic.Bottom - pic.Top);
  const String markup = PictureMarkup(pic);
  if (pic.BehindDocument || markup.empty()) return;
  FlushRun();
  CurrentPara().HTML += markup;
}

String TRTFProcessor::PictureMarkup(TRTFPicture& Pic) {
  String position;
  if (Pic.Left != -1 && Pic.Top != -1)
    position = u"position: absolute; left: " + RTFDecimal((Pic.Left - Pic.GoalWidth / 2) / 15) + u"px; top: " +
               RTFDecimal((Pic.Top - Pic.GoalHeight / 2) / 15) + u"px;";
  if (Pic.Extension == u".emf" || Pic.Extension == u".wmf")
    if (IHtImageConverterRef converter = THtDocumentConverter::ImageConverter())
      return converter->EMFtoSVG(Document, Pic.Data, int32_t(Pic.Width / 15), int32_t(Pic.Height / 15), position, false);
  String m;
  if (!Document || Document->FEmbedImages) {
    String b64 = rtl::EncodeBase64(Pic.Data);
    std::erase_if(b64, [](Char c) { return c == u'\r' || c == u'\n'; });
    m = u"<img src=\"data:image/bitmap;base64," + b64 + u"\" ";
  } else {
    Document->Pictures.push_back(std::move(Pic.Data));
    m = u"<img src=\"" + EscapeHTMLText(Document->FImageURLPrefix) + RTFDecimal(int64_t(Document->Pictures.size()) - 1) +
        u"\"";
  }
  if (Pic.GoalWidth != 0 && Pic.GoalHeight != 0)
    m += u" width=\"" + RTFDecimal(Pic.GoalWidth / 15) + u"\" height=\"" + RTFDecimal(Pic.GoalHeight / 15) + u"\"";
  if (!position.empty()) m += u" style=\"" + position + u"\"";
  return m + u"/>";
}

// At the group's word ("pict", "shppict", or "shp" of a background): reads the picture and the
// shape properties; the group's "}" stays the current token.
void TRTFProcessor::ReadPictureGroup(TRTFPicture& Pic, bool Background) {
  if (!Background && Tokenizer.Token == u"pict") {
    ReadPicture(Pic);
    return;
  }
  Tokenizer.NextToken();
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType != rtGroupStart) {
      Tokenizer.NextToken();
      continue;
    }
    StepIntoGroup();
    if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"shpinst") {
      ReadShapeInstructions(Pic);
      Tokenizer.NextToken();
    } else if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"pict") {
      ReadPicture(Pic);
      Tokenizer.NextToken();
      break;
    } else {
      SkipRest();
    }
  }
}

void TRTFProcessor::ReadPicture(TRTFPicture& Pic) {
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    switch (Tokenizer.TokenType) {
      case rtGroupStart:
        SkipGroup();
        continue;
      case rtString:
      case rtUString: {
        const String text = RTFTrim(Tokenizer.Token);
        Pic.Data.reserve(Pic.Data.size() + text.size() / 2);
        int hi = -1;
        for (Char c : text) {
          const int v = RTFHexValue(c);
          if (v < 0) continue;
          if (hi < 0) {
            hi = v;
          } else {
            Pic.Data.push_back(uint8_t(hi * 16 + v));
            hi = -1;
          }
        }
        break;
      }
      case rtControlword: {
        const String& w = Tokenizer.Token;
        const int64_t n = Tokenizer.Param;
        if (w == u"bin") Pic.Data.assign(Tokenizer.Data + Tokenizer.BinStart, Tokenizer.Data + Tokenizer.BinStart + Tokenizer.BinLength);
        else if (w == u"picwgoal") Pic.GoalWidth = n;
        else if (w == u"pichgoal") Pic.GoalHeight = n;
        else if (w == u"picw") Pic.Width = n;
        else if (w == u"pich") Pic.Height = n;
        else if (w == u"picscalex") Pic.ScaleX = n;
        else if (w == u"picscaley") Pic.ScaleY = n;
        else if (w == u"emfblip") Pic.Extension = u".emf";
        else if (w == u"pngblip") Pic.Extension = u".png";
        else if (w == u"jpegblip") Pic.Extension = u".jpg";
        else if (w == u"dibitmap" || w == u"wbitmap") Pic.Extension = u".bmp";
        else if (w == u"wmetafile") Pic.Extension = u".wmf";
        break;
      }
      default:
        break;
    }
    Tokenizer.NextToken();
  }
}

void TRTFProcessor::ReadShapeInstructions(TRTFPicture& Pic) {
  Tokenizer.NextToken();
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtGroupStart) {
      StepIntoGroup();
      if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"sp") {
        ReadShapeProperty(Pic);
        Tokenizer.NextToken();
      } else {
        SkipRest();
      }
      continue;
    }
    if (Tokenizer.TokenType == rtControlword) {
      const String& w = Tokenizer.Token;
      if (w == u"shpleft") Pic.Left = Tokenizer.Param;
      else if (w == u"shptop") Pic.Top = Tokenizer.Param;
      else if (w == u"shpright") Pic.Right = Tokenizer.Param;
      else if (w == u"shpbottom") Pic.Bottom = Tokenizer.Param;
    }
    Tokenizer.NextToken();
  }
}

void TRTFProcessor::ReadShapeProperty(TRTFPicture& Pic) {
  String name;
  Tokenizer.NextToken();
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType != rtGroupStart) {
      Tokenizer.NextToken();
      continue;
    }
    StepIntoGroup();
    if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"sn") {
      Tokenizer.NextToken();
      name = Tokenizer.TokenType == rtString ? RTFTrim(Tokenizer.Token) : String();
      SkipRest();
    } else if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"sv") {
      const String value = ReadShapeValue(Pic);
      Tokenizer.NextToken();
      if (name == u"fBehindDocument") Pic.BehindDocument = value == u"1";
      if (IsShapeName(name)) ShapeStyle.SetValue(name, ShapeValueText(value));
    } else {
      SkipRest();
    }
  }
}

String TRTFProcessor::ReadShapeValue(TRTFPicture& Pic) {
  String value;
  Tokenizer.NextToken();
  while (!Tokenizer.AtEnd && Tokenizer.TokenType != rtGroupEnd) {
    if (Tokenizer.TokenType == rtGroupStart) {
      StepIntoGroup();
      if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"pict") {
        ReadPicture(Pic);
        Tokenizer.NextToken();
      } else {
        if (Tokenizer.TokenType == rtControlword) value = Tokenizer.Token;
        SkipRest();
      }
      continue;
    }
    if (Tokenizer.TokenType == rtString || Tokenizer.TokenType == rtUString) value = RTFTrim(Tokenizer.Token);
    Tokenizer.NextToken();
  }
  return value;
}

// ---- Text boxes in the body ----

void TRTFProcessor::DoShapeInstructions() {
  // The paragraph that anchors the shape stays open for the text after it; the box's text
  // gathers in paragraphs of its own.
  // (Balanced groups never hold more anchors than groups nest deep.)
  FlushRun();
  if (ShapeAnchors.size() < size_t(kRTFMaxDepth)) ShapeAnchors.push_back(OpenPara);
  OpenPara = nullptr;
  Destination = &ShapeDestination;
  ShapeStyle.Clear();
  Tokenizer.NextToken();
}

void TRTFProcessor::DoShapePosition() {
  const int32_t px = TwipstoPixels(Param32());
  const String& w = Tokenizer.Token;
  if (w == u"shpleft") ShapeStyle.SetValue(u"left", RTFDecimal(px) + u"px");
  else if (w == u"shptop") ShapeStyle.SetValue(u"top", RTFDecimal(px) + u"px");
  else if (w == u"shpright") ShapeStyle.SetValue(u"width", RTFDecimal(int64_t(px) - int64_t(ShapeStyle.GetPx(u"left"))) + u"px");
  else ShapeStyle.SetValue(u"height", RTFDecimal(int64_t(px) - int64_t(ShapeStyle.GetPx(u"top"))) + u"px");
}

void TRTFProcessor::DoShapeProperty() {
  // Within this property's group only: its name, then its value; the rest of the value group
  // is skipped, and the group's "}" stays for the walk to end it.
  String name, value;
  bool haveName = false, haveValue = false, again = false;
  int64_t depth = 0;  // groups open inside the property's group
  for (;;) {
    if (!again && !Tokenizer.NextToken()) break;
    again = false;
    const TRTFTokenType t = Tokenizer.TokenType;
    if (t == rtGroupStart) {
      ++depth;
    } else if (t == rtGroupEnd) {
      if (depth == 0) break;
      --depth;
    } else if (t == rtControlword && Tokenizer.Token == u"sn" && !haveName) {
      haveName = true;
      if (!Tokenizer.NextToken()) break;
      if (Tokenizer.TokenType == rtString) name = RTFTrim(Tokenizer.Token);
      else again = true;
    } else if (t == rtControlword && Tokenizer.Token == u"sv" && haveName && !haveValue) {
      haveValue = true;
      const int64_t valueDepth = depth;
      if (!Tokenizer.NextToken()) break;
      if (Tokenizer.TokenType == rtString) value = RTFTrim(Tokenizer.Token);
      if (Tokenizer.TokenType == rtGroupStart) ++depth;
      if (Tokenizer.TokenType == rtGroupEnd) {
        if (depth == 0) break;
        --depth;
      }
      while (depth >= valueDepth && Tokenizer.NextToken()) {
        if (Tokenizer.TokenType == rtGroupStart) ++depth;
        else if (Tokenizer.TokenType == rtGroupEnd) --depth;
      }
      if (depth < 0) break;
    }
  }
  if (name == u"fLine" && value == u"1") ShapeStyle.SetValue(u"border", u"solid black 1px");
}

void TRTFShapeDestination::EndGroup(TRTFProcessor& P) {
  TRTFDestination::EndGroup(P);
  if (P.DestinationName != u"shpinst") return;
  P.ClosePara();
  // The anchoring paragraph opens again once the group has ended (PopState).
  if (!P.ShapeAnchors.empty()) {
    P.ResumePara = P.ShapeAnchors.back();
    P.ResumePending = true;
    P.ShapeAnchors.pop_back();
  }
  String box;
  if (P.TextOnly) {
    for (const auto& p : Paras) {
      if (p->RowMarker) continue;
      if (!box.empty()) box += u'\n';
      box += p->HTML;
    }
  } else {
    P.ParaListToHTML(Paras, box);
    box = u"<div class=\"textbox\" style=\"position:absolute; " + EscapeHTMLText(P.ShapeStyle.AsString()) + u"\">" + box +
          u"</div>";
  }
  auto para = std::make_unique<TRTFPara>();
  para->State = std::make_unique<TRTFState>();
  para->HTML = std::move(box);
  P.MainDestination.AddPara(std::move(para));
  P.ShapeStyle.Clear();
  // Nothing may point into the box's paragraphs once they are gone: a row begun inside the box,
  // or the anchor of a box inside it whose group never ended.
  P.ForgetParas(Paras);
  Paras.clear();
}

// ---- The page background ----

void TRTFProcessor::DoBackground() {
  Tokenizer.NextToken();
  if (Tokenizer.TokenType == rtGroupStart) {
    Tokenizer.NextToken();
    if (Tokenizer.TokenType == rtControlword && Tokenizer.Token == u"shp") {
      ShapeStyle.Clear();
      TRTFPicture pic;  // the background's picture is not shown
      ReadPictureGroup(pic, true);
      if (!Tokenizer.AtEnd) Tokenizer.NextToken();
      const String fill = ShapeStyle.GetValue(u"fillColor");
      if (!fill.empty()) {
        int64_t v = 0;
        bool digits = true;
        for (Char c : fill) {
          if (c < u'0' || c > u'9') {
            digits = false;
            break;
          }
          v = std::min<int64_t>(v * 10 + (c - u'0'), 0xFFFFFFFF);
        }
        if (digits) {
          const uint32_t bgr = uint32_t(v);
          char hex[8];
          std::snprintf(hex, sizeof hex, "#%02X%02X%02X", unsigned(bgr & 0xFF), unsigned((bgr >> 8) & 0xFF),
                        unsigned((bgr >> 16) & 0xFF));
          Background = String(hex, hex + 7);
        }
      }
    } else {
      SkipRest();
    }
  }
  // Whatever else the group holds is skipped.
  int64_t depth = 1;
  while (!Tokenizer.AtEnd) {
    if (Tokenizer.TokenType == rtGroupStart) ++depth;
    else if (Tokenizer.TokenType == rtGroupEnd && --depth == 0) break;
    Tokenizer.NextToken();
  }
  if (!Tokenizer.AtEnd) EndHeaderGroup();
}

}  // namespace qv
