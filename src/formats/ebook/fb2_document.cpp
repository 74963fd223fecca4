#include "formats/ebook/fb2_document.h"

#include <algorithm>
#include <cstring>

#include "css/css_style_sheet.h"
#include "formats/ebook/book_loading.h"
#include "foundation/checksums.h"
#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "markup/sax_reader.h"
#include "office/office_conversions.h"
#include "rtl/stream.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TFB2Document, TOODocument)

void TFB2Document::LoadFromFile(const String& FileName) { LoadBookFromFile(*this, FileName); }

void TFB2Document::LoadFromStream(rtl::TStream& Stream) { LoadBookFromStream(*this, Stream); }

namespace {

const char16_t* const kFixedCSS =
    u".docbody {font-family:Garamond;font-size:12pt;max-width:210mm;padding:16px}.docbody img {display:block; "
    u"margin:10px}div.title {font-size:18pt;}";

// The HTML written for a FictionBook element. Inline: the element holds running text, so an
// element without a meaning of its own inside it becomes a span.
struct TFB2Element {
  const char16_t* Name;
  const char16_t* Tag;
  const char16_t* Attributes;
  bool Inline;
};

constexpr TFB2Element kElements[] = {
    {u"body", u"div", u"class=\"docbody part\"", false},
    {u"empty-line", u"br", nullptr, false},
    {u"emphasis", u"em", nullptr, true},
    {u"cite", u"blockquote", u"type=\"cite\"", false},
    {u"epigraph", u"blockquote", nullptr, false},
    {u"text-author", u"p", u"style=\"font-style:italic\"", true},
    {u"title", u"div", u"class=\"title\"", false},
    {u"image", u"img", nullptr, false},
    {u"stanza", u"p", nullptr, false},
    {u"p", u"p", nullptr, true},
    {u"section", u"section", nullptr, false},
    {u"strong", u"strong", nullptr, true},
    {u"strikethrough", u"strikethrough", nullptr, true},
    {u"poem", u"poem", nullptr, false},
    {u"v", u"v", nullptr, true},
    {u"subtitle", u"subtitle", nullptr, true},
    {u"a", u"a", nullptr, true},
    {u"sup", u"sup", nullptr, true},
    {u"sub", u"sub", nullptr, true},
    {u"code", u"code", nullptr, true},
    {u"table", u"table", nullptr, false},
    {u"tr", u"tr", nullptr, false},
    {u"td", u"td", nullptr, true},
    {u"th", u"th", nullptr, true},
};

const TFB2Element* FindElement(const String& Name) {
  for (const TFB2Element& e : kElements)
    if (Name == e.Name) return &e;
  return nullptr;
}

// A link of the book: "xlink:href", else "l:href".
String LinkOf(THtXMLNode* Node) {
  String ref = Node->GetAttribute(u"xlink:href");
  if (ref.empty()) ref = Node->GetAttribute(u"l:href");
  return ref;
}

// The media type of a binary when it names a picture type plainly; image/jpeg otherwise.
String PictureType(const String& ContentType) {
  const String t = rtl::AsciiLowerCase(rtl::Trim(ContentType));
  if (t.size() <= 6 || t.compare(0, 6, u"image/") != 0) return u"image/jpeg";
  for (size_t i = 6; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-'))
      return u"image/jpeg";
  }
  return t;
}

bool IsText(const THtNode* N) { return N->TagType == htString || N->TagType == htSpace || N->TagType == htCData; }

}  // namespace

int32_t TFB2Document::DeclaredCodePage(const TBytes& Bytes) {
  const size_t n = std::min<size_t>(Bytes.size(), 100);
  const std::string head(reinterpret_cast<const char*>(Bytes.data()), n);
  const size_t at = head.find("encoding=");
  if (at == std::string::npos || at + 9 >= head.size()) return 65001;
  const char quote = head[at + 9];
  if (quote != '"' && quote != '\'') return 65001;
  const size_t end = head.find(quote, at + 10);
  if (end == std::string::npos) return 65001;
  const String name = rtl::AsciiLowerCase(rtl::UTF8ToUTF16(head.substr(at + 10, end - at - 10)));
  return THtmlParser::CharsettoCodepage(name);
}

THtXMLNode* TFB2Document::Binary(const String& Id) {
  if (!Root()) return nullptr;
  if (!FBinariesIndexed) {
    FBinariesIndexed = true;
    for (int32_t i = 0; i < Root()->Count(); ++i) {
      THtXMLNode* c = Root()->GetNode(i);
      if (c->Tag().empty()) continue;
      const String id = c->GetAttribute(u"id");
      if (!id.empty()) FBinaries.emplace(id, c);
    }
  }
  const auto it = FBinaries.find(Id);
  return it == FBinaries.end() ? nullptr : it->second;
}

void TFB2Document::LoadDocument() {
  if (FTextOnly) {
    ExtractText();
    return;
  }
  FCSS = kFixedCSS;
  TBytes bytes;
  const int64_t size = std::max<int64_t>(FStream->Size() - FStream->Position(), 0);
  bytes.resize(size_t(size));
  if (size > 0) bytes.resize(size_t(FStream->Read(bytes.data(), size)));
  const int32_t codePage = DeclaredCodePage(bytes);
  String text = BytestoString(bytes, codePage, 0, -1);
  bytes = TBytes();
  FMainPart = std::make_unique<THtXMLNode>(std::move(text));
  // The book's style sheets stand beside its bodies. The text comes first, then the further
  // bodies (notes, comments), so that note marks lead to them.
  for (int32_t i = 0; i < Root()->Count(); ++i) {
    THtXMLNode* c = Root()->GetNode(i);
    if (c->Tag() == u"body" || c->Tag() == u"stylesheet") ConvertNode(c, false, 0);
  }
}

void TFB2Document::ConvertNode(THtXMLNode* Node, bool InParagraph, int32_t Depth) {
  if (Node->Tag().empty()) {
    if (IsText(Node)) FHTML->Add(EscapeHTMLText(Node->Content()));
    return;
  }
  // The tree builder refuses deeper nesting; the bound keeps this walk within it in any case.
  if (Depth > MaxXMLNestingLevel) return;
  const String& name = Node->Tag();
  if (name == u"stylesheet") {
    // Written re-serialised, so that nothing in it can end the style block.
    TCSSStyleSheet sheet;
    sheet.Parse(Node->GetValue());
    FCSS += sheet.AsString();
    return;
  }
  const TFB2Element* e = FindElement(name);
  const String tag = e ? String(e->Tag) : String(InParagraph ? u"span" : u"div");
  String attrs = e && e->Attributes ? String(e->Attributes) : String();
  auto addAttr = [&attrs](const String& A) {
    if (!attrs.empty()) attrs += u' ';
    attrs += A;
  };
  if (name == u"image") {
    if (GetDrawGraphics()) {
      const String ref = LinkOf(Node);
      if (!ref.empty() && ref[0] == u'#') {
        const String id = ref.substr(1);
        if (FEmbedImages) {
          if (THtXMLNode* b = Binary(id))
            addAttr(u"src=\"data:" + PictureType(b->GetAttribute(u"content-type")) + u";base64," +
                    EscapeAttributeValue(b->GetValue()) + u"\"");
        } else {
          addAttr(u"src=\"" + EscapeAttributeValue(FImageURLPrefix + id) + u"\"");
        }
      }
    }
  } else {
    // Ids and links inside the book stay, so that note marks lead to their notes.
    const String id = Node->GetAttribute(u"id");
    if (!id.empty()) addAttr(u"id=\"" + EscapeAttributeValue(id) + u"\"");
    if (name == u"a") {
      const String ref = LinkOf(Node);
      if (!ref.empty() && ref[0] == u'#') addAttr(u"href=\"" + EscapeAttributeValue(ref) + u"\"");
    }
  }
  FHTML->Add(u"<");
  FHTML->Add(tag);
  if (!attrs.empty()) {
    FHTML->Add(u" ");
    FHTML->Add(attrs);
  }
  const String& own = Node->Content();
  if (Node->Count() == 0 && own.empty()) {
    FHTML->Add(u"/>");
    return;
  }
  FHTML->Add(u">");
  if (!own.empty()) FHTML->Add(EscapeHTMLText(own));
  const bool inParagraph = InParagraph || (e && e->Inline);
  for (int32_t i = 0; i < Node->Count(); ++i) ConvertNode(Node->GetNode(i), inParagraph, Depth + 1);
  FHTML->Add(u"</");
  FHTML->Add(tag);
  FHTML->Add(u">");
}

void TFB2Document::ExtractText() {
  // UTF-8 unless a byte-order mark or the declaration says otherwise, as for the full load.
  THtSAXXMLParser sax(*FStream, heUTF8);
  auto quiet = [](const String& Tag) { return Tag == u"emphasis" || Tag == u"strikethrough" || Tag == u"strong"; };
  while (sax.Next()) {
    switch (sax.EventType()) {
      case seTagStart:
        if (sax.Tag() == u"binary") return;
        // The description (genres, ids, publisher data) is not shown in the document, so it is
        // no part of its text either.
        if (sax.Tag() == u"stylesheet" || sax.Tag() == u"description") {
          sax.SkipLevel();
        } else if (!quiet(sax.Tag())) {
          FHTML->Add(u" ");
        }
        break;
      case seTagEnd:
        if (sax.Tag() == u"p" || sax.Tag() == u"section") {
          FHTML->Add(u"\r\n");
        } else if (!quiet(sax.Tag())) {
          FHTML->Add(u" ");
        }
        break;
      case seText:
        FHTML->Add(sax.Text());
        break;
    }
  }
}

String TFB2Document::AsText(const THtTextCallback& Callback) {
  if (FTextOnly) return AsHTML();
  return THtOfficeDocument::AsText(Callback);
}

TBytes TFB2Document::GetImage(const String& Name) {
  THtXMLNode* b = Binary(Name);
  return b ? DecodeBase64(b->GetValue()) : TBytes();
}

}  // namespace qv
