// The small node kinds of a DOCX body that present fields, links, breaks and marks: complex
// fields ("w:fldChar" with their instruction text), form text fields, hyperlinks to bookmarks,
// breaks, bookmarks, comment ranges, embedded objects and charts.
//
// Complex fields nest (a contents line is a HYPERLINK field holding a PAGEREF field), so the
// document keeps a stack of open fields twice: while the part is read, so that instruction text
// reaches the field it belongs to, and while HTML is written, so that text nodes see the field
// they belong to and every HYPERLINK end closes its own link. The stack holds at most
// MaxFieldNesting fields; begins deeper than that are ignored with their instructions and ends.
#pragma once

#include <cstdint>

#include "formats/word/docx_node.h"

namespace qv {

// A "w:fldChar": begin, separate or end of a complex field.
class TDOCXFieldNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXFieldNode)
  TDOCXFieldNode() = default;

  // The instruction text, trimmed; set when the begin character writes itself.
  String FieldCode;
  // Set while the part is read: the field has its separate character, and text after it.
  bool FSeparated = false;
  bool FHasResult = false;

  String FieldCharType() const { return GetAttribute(u"w:fldCharType"); }
  void Parsed() override;
  void AsHTML(TFastString& Output) override;
};

// A form text field's properties ("w:textInput"): its default text.
class TDOCXTextInputNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXTextInputNode)
  TDOCXTextInputNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "w:hyperlink": a link to the bookmark of its w:anchor around its runs.
class TDOCXHyperlinkNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXHyperlinkNode)
  TDOCXHyperlinkNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "w:br" and "w:cr": a page break block or a line break.
class TDOCXBrNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXBrNode)
  TDOCXBrNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "w:bookmarkStart": an anchor named by the bookmark (inside a row the next cell writes it).
class TDOCXBookmarkNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXBookmarkNode)
  TDOCXBookmarkNode() = default;
  void AsHTML(TFastString& Output) override;
  // The text from the start to the w:bookmarkEnd of the same id (or the document's end): w:t
  // text and a line feed for every w:br.
  String Text();
};

// "w:commentRangeStart" and "w:commentRangeEnd": the runs between them carry the comment's
// text as their tooltip.
class TDOCXCommentNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXCommentNode)
  TDOCXCommentNode() = default;
  void AsHTML(TFastString& Output) override;
  // The text of the comment of the mark's id; empty when the comments part has none.
  String Text();
};

// "w:object": the picture of an embedded object.
class TDOCXShapeNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXShapeNode)
  TDOCXShapeNode() = default;
  void AsHTML(TFastString& Output) override;
};

// "c:chart": the chart part of its relationship, laid out at 640 x 480 pixels.
class TDOCXChartNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXChartNode)
  TDOCXChartNode() = default;
  void AsHTML(TFastString& Output) override;
};

inline constexpr int32_t MaxFieldNesting = 64;

// The w:name of a bookmark, the w:id of a bookmark or comment mark.
String BookmarkName(THtNode* Node);
String BookmarkId(THtNode* Node);
String CommentId(THtNode* Node);
// The anchor of a bookmark start: an empty "bookmark" link carrying the escaped name as its id
// and contents target.
void WriteBookmarkAnchor(TFastString& Output, THtNode* Bookmark);

// What a HYPERLINK field's instruction links to.
struct THyperlinkFieldTarget {
  String Href;   // the target, "#" + the \l bookmark (after a target, target#bookmark)
  String Title;  // the \o tip
};
// Parses the instruction of a HYPERLINK field (the text after the keyword): a target, quoted or
// not, and the switches \l (bookmark), \o (tip); \t takes an argument and \n, \m none, all
// three ignored.
THyperlinkFieldTarget ParseHyperlinkField(StringView Code);
// The href written for a link target: http, https and mailto addresses and "#" fragments as
// they are; anything else "#", so a file cannot link to scripts or local files.
String SafeHyperlinkHref(const String& Target);

}  // namespace qv
