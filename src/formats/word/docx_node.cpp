/*
 * Turns the parser's items into the node tree of a DOCX part and presents that tree as HTML or
 * plain text. RegisterDOCXNodeClasses fills one shared tag map, which GetElementClass consults for
 * each child that Parse creates, so it must run first or every child becomes a plain TDOCXNode.
 * Parse keeps the open elements on its own stack, links each child to its parent before reading
 * further, and calls Parsed once an element is complete. Nodes reach their document through the
 * root; it supplies the parse limits. The output methods recurse through the children and append
 * to one buffer.
 */
#include "formats/word/docx_node.h"

#include <memory>
#include <vector>

#include "foundation/string_routines.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_fields.h"
#include "formats/word/docx_math.h"
#include "formats/word/docx_paragraph.h"
#include "formats/word/docx_pictures.h"
#include "formats/word/docx_runs.h"
#include "formats/word/docx_sections.h"
#include "formats/word/docx_shared_routines.h"
#include "formats/word/docx_tables.h"
#include "formats/word/docx_vml.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXNode, THtXMLNode)
QV_DEFINE_NODE_CLASS(TDOCXRootNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXSDTNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXAlternateNode, TDOCXNode)

// ---- The tag map ----

namespace {

// Holds the owning pointer in a function-local static, so it exists from the first call on,
// whichever source file makes that call. It stays null until registration has finished.
std::unique_ptr<TElementClasses>& TagMap() {
  static std::unique_ptr<TElementClasses> map;
  return map;
}

}  // namespace

TElementClasses* DOCXNodeClasses() { return TagMap().get(); }

void RegisterDOCXNodeClasses() {
  if (TagMap()) return;
  auto map = std::make_unique<TElementClasses>(&TDOCXNode::ClassRef);
  struct TEntry {
    const char16_t* Tag;
    THtNodeClass Class;
  };
  // The keys are in lower case even where the document's tag is not, as with w:instrText, and a
  // new entry should follow suit. w:document has no entry: created through the map it would be a
  // plain TDOCXNode without limits.
  const TEntry entries[] = {
      {u"w:r", &TDOCXRNode::ClassRef},
      {u"w:p", &TDOCXPNode::ClassRef},
      {u"w:sdt", &TDOCXSDTNode::ClassRef},
      {u"w:t", &TDOCXTNode::ClassRef},
      {u"w:tab", &TDOCXTNode::ClassRef},
      {u"w:sym", &TDOCXTNode::ClassRef},
      {u"w14:checkbox", &TDOCXTNode::ClassRef},
      {u"w:checkbox", &TDOCXTNode::ClassRef},
      {u"w:instrtext", &TDOCXInstrNode::ClassRef},
      {u"mc:alternatecontent", &TDOCXAlternateNode::ClassRef},
      {u"w:sectpr", &TDOCXSectionNode::ClassRef},
      {u"w:headerreference", &TDOCXHeaderFooterNode::ClassRef},
      {u"w:footerreference", &TDOCXHeaderFooterNode::ClassRef},
      {u"w:body", &TDOCXRootNode::ClassRef},
      {u"w:tbl", &TDOCXTableNode::ClassRef},
      {u"w:tr", &TDOCXTableRowNode::ClassRef},
      {u"w:tc", &TDOCXTableCellNode::ClassRef},
      {u"w:fldchar", &TDOCXFieldNode::ClassRef},
      {u"w:textinput", &TDOCXTextInputNode::ClassRef},
      {u"w:hyperlink", &TDOCXHyperlinkNode::ClassRef},
      {u"w:br", &TDOCXBrNode::ClassRef},
      {u"w:cr", &TDOCXBrNode::ClassRef},
      {u"w:bookmarkstart", &TDOCXBookmarkNode::ClassRef},
      {u"w:commentrangestart", &TDOCXCommentNode::ClassRef},
      {u"w:commentrangeend", &TDOCXCommentNode::ClassRef},
      {u"w:object", &TDOCXShapeNode::ClassRef},
      {u"c:chart", &TDOCXChartNode::ClassRef},
      {u"pic:pic", &TDOCXPicNode::ClassRef},
      {u"w:drawing", &TDOCXDrawingNode::ClassRef},
      {u"wps:wsp", &TDOCXWordShapeNode::ClassRef},
      {u"w:pict", &TDOCXPictNode::ClassRef},
      {u"v:group", &TDOCXVGroupNode::ClassRef},
      {u"v:rect", &TDOCXRectNode::ClassRef},
      {u"v:roundrect", &TDOCXRoundRectNode::ClassRef},
      {u"v:line", &TDOCXLineNode::ClassRef},
      {u"v:shape", &TDOCXVShapeNode::ClassRef},
      {u"v:textpath", &TDOCXVTextPath::ClassRef},
      {u"v:imagedata", &TDOCXVImageNode::ClassRef},
      {u"m:omath", &TDOCXMathNode::ClassRef},
      {u"m:ssub", &TDOCXMSsubNode::ClassRef},
      {u"m:ssup", &TDOCXMSsupNode::ClassRef},
      {u"m:sub", &TDOCXMSubNode::ClassRef},
      {u"m:e", &TDOCXMENode::ClassRef},
      {u"m:num", &TDOCXMRowNode::ClassRef},
      {u"m:den", &TDOCXMRowNode::ClassRef},
      {u"m:f", &TDOCXMFNode::ClassRef},
      {u"m:r", &TDOCXMRNode::ClassRef},
      {u"m:t", &TDOCXMTNode::ClassRef},
  };
  for (const TEntry& e : entries) map->RegisterClass(e.Tag, e.Class);
  // The map is published only after every entry is in, so an exception on the way leaves the
  // pointer null and registration can be tried again.
  TagMap() = std::move(map);
}

String ChildChildAttr(const THtNode* Node, StringView Outer, StringView Inner, const String& Attr) {
  if (!Node) return String();
  for (int32_t i = 0, n = Node->Count(); i < n; ++i) {
    const THtNode* o = Node->GetNode(i);
    if (o->Tag() != Outer) continue;
    for (int32_t j = 0, m = o->Count(); j < m; ++j) {
      const THtNode* c = o->GetNode(j);
      if (c->Tag() != Inner) continue;
      String v = c->GetAttribute(Attr);
      // An empty value does not end the search; a later Inner, even under another Outer, can still
      // supply one.
      if (!v.empty()) return v;
    }
  }
  return String();
}

// ---- TDOCXNode ----

THtNodeClass TDOCXNode::GetElementClass(const String& ATag, THtNode* ARoot) {
  // Never returns null, so Parse can call Create on the result unchecked. Text items with an empty
  // tag, unknown tags and a map not yet registered all give TDOCXNode.
  const TElementClasses* map = DOCXNodeClasses();
  THtNodeClass c = map && !ATag.empty() ? map->GetElementClass(ATag) : nullptr;
  return c ? c : &TDOCXNode::ClassRef;
}

String TDOCXNode::StyleName() { return String(); }

void TDOCXNode::SetStyleName(const String& Value) {}

TDOCXDocument* TDOCXNode::Document() {
  THtNode* root = Root();
  // The cast is unchecked: a root's TagObject must be a TDOCXDocument or null.
  return root ? static_cast<TDOCXDocument*>(root->TagObject) : nullptr;
}

void TDOCXNode::ChildrenAsHTML(TFastString& Output) {
  // FNodes is null in a node that never had a child. Children of a class outside TDOCXNode are
  // passed over.
  if (!FNodes) return;
  for (THtNode* c : *FNodes)
    if (TDOCXNode* n = AsDOCXNode(c)) n->AsHTML(Output);
}

void TDOCXNode::ChildrenAsText(TFastString& Output) {
  if (!FNodes) return;
  for (THtNode* c : *FNodes)
    if (TDOCXNode* n = AsDOCXNode(c)) n->AsText(Output);
}

void TDOCXNode::AsHTML(TFastString& Output) { ChildrenAsHTML(Output); }

void TDOCXNode::AsText(TFastString& Output) { ChildrenAsText(Output); }

void TDOCXNode::Delete() {
  // The node is gone after this call, so the caller must not touch it again. A node without a
  // parent is left as it is.
  if (FParent) FParent->DeleteChild(this);
}

// ---- Parsing ----

namespace {

struct TOpenNode {
  TDOCXNode* Node;
  bool Limits;  // a root node: the document's limits apply after each child element
};

// Compares the exact class, so a class derived from TDOCXRootNode would get neither the limits nor
// the whitespace rule.
bool IsRootClass(const TDOCXNode* N) { return N->ClassType() == &TDOCXRootNode::ClassRef; }

bool IsBlankText(StringView s) {
  // Everything up to code 32 counts as blank, and so does empty text. A no-break space (160) is
  // content.
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

}  // namespace

// Expects the parser to stand on this node's own start item, and returns once that element is
// closed, a limit ends it or the input runs out.
void TDOCXNode::Parse(THtmlParser& Parser) {
  TDOCXDocument* doc = Document();
  const int32_t maxItems = doc ? doc->FMaxElements : 2147483647;
  const int32_t maxParts = doc ? doc->FMaxPages : 2147483647;
  const int64_t maxNodes = doc ? doc->FMaxPartNodes : MaxDOCXPartNodes;
  // Counts the nodes created by this call, text children included, but not the node it was called
  // on.
  int64_t nodes = 0;

  StartElement(Parser);
  // Set after StartElement so that it overrides whatever the element's start has put there.
  if (IsRootClass(this)) FPreserveSpace = false;
  if (Parser.TagClosed) {
    Parsed();
    return;
  }
  std::vector<TOpenNode> open;
  open.push_back({this, IsRootClass(this)});

  // After Child has been read whole under the open node at the top: the limits of a root node
  // may end its parse too, which then counts as its own end for the node above it.
  auto childDone = [&](TDOCXNode* Child) {
    // Example: when w:body reaches maxItems children it is popped and becomes Child; w:document,
    // now on top, sees a child that full and stops as well. The stack is then empty and the main
    // loop ends. Any other element on top returns at once, so limits are tested only directly
    // below a root node.
    while (!open.empty()) {
      TOpenNode& top = open.back();
      if (!top.Limits) return;
      TDOCXNode* n = top.Node;
      bool stop = n->Count() >= maxItems;
      if (!stop && Child->Count() >= maxItems && n->Tag() == u"w:document") stop = true;
      if (!stop && maxParts <= 1 && doc && doc->FSectionCount > 0) stop = true;
      if (!stop) return;
      open.pop_back();
      n->Parsed();
      Child = n;
    }
  };

  while (!open.empty() && Parser.NextItem()) {
    TOpenNode& top = open.back();
    TDOCXNode* cur = top.Node;
    if (Parser.TagType == htIdent && Parser.IsCloseTag) {
      if (Parser.Tag != cur->Tag()) {
        if (top.Limits) RaiseTagOrderError(*cur, Parser);
        throw EHtXML(rtl::Format(SXMLTagOrder, {PrintableForMessage(cur->Tag()), PrintableForMessage(Parser.Tag), int64_t(Parser.StartPos)}));
      }
      // Popped before childDone runs, because that expects the parent at the top of the stack.
      open.pop_back();
      cur->Parsed();
      childDone(cur);
      continue;
    }
    const bool isText = Parser.Tag.empty() &&
                        (Parser.TagType == htIdent || Parser.TagType == htSpace || Parser.TagType == htString);
    // For "<w:t>Hello</w:t>" the text becomes the FContent of w:t and no child is made. Blank text
    // is appended to FContent unless space is preserved, in which case it is handled like other
    // text. Text that arrives after a child, or when FContent is already filled, becomes a child
    // of its own to keep its place.
    if (isText) {
      if (Parser.TagType == htSpace || IsBlankText(Parser.Value)) {
        if (!cur->FPreserveSpace) {
          cur->FContent += Parser.Value;
          continue;
        }
      }
      if (!cur->FNodes && cur->FContent.empty()) {
        cur->FContent = std::move(Parser.Value);
        continue;
      }
    }
    if (++nodes > maxNodes) throw EHtOfficeException(SDocumentTooLarge);
    // The cast relies on the tag map holding only classes derived from TDOCXNode.
    auto* child = static_cast<TDOCXNode*>(cur->GetElementClass(Parser.Tag, nullptr)->Create());
    child->TagType = Parser.TagType;
    // Linked before StartElement, so the child can reach its document and already belongs to the
    // tree if something below throws.
    child->FParent = cur;
    cur->GetNodes()->Add(child);
    // Has to look at Parser.Value before it is moved out below. The space after "xml" keeps out
    // targets such as "xml-stylesheet".
    if (Parser.TagType == htDirective && rtl::StartsStr(u"xml ", Parser.Value)) ApplyUTF8Declaration(Parser);
    if (Parser.Tag.empty()) {
      child->FContent = std::move(Parser.Value);
      continue;
    }
    // The stack holds the child's open ancestors, starting with the node Parse was called on. The
    // test also covers elements that close themselves.
    if (open.size() >= size_t(MaxXMLNestingLevel))
      throw EHtXML(rtl::Format(SXMLTooDeep, {int64_t(MaxXMLNestingLevel), int64_t(Parser.StartPos)}));
    child->StartElement(Parser);
    const bool limits = IsRootClass(child);
    if (limits) child->FPreserveSpace = false;
    if (Parser.TagClosed) {
      child->Parsed();
      childDone(child);
    } else {
      open.push_back({child, limits});
    }
  }
  // The end of the input closes every open element.
  while (!open.empty()) {
    // Innermost first, so a parent's Parsed finds its children finished.
    open.back().Node->Parsed();
    open.pop_back();
  }
}

// ---- TDOCXSDTNode ----

void TDOCXSDTNode::AsHTML(TFastString& Output) {
  Output.Add(u"<div class=\"sdt\" sd-id=\"");
  // The id attribute is written even when it is empty, unlike sd-tag. Both values come from the
  // document and are escaped for use inside quotes.
  Output.Add(EscapeAttributeValue(XPathValue(u"w:sdtPr/w:id/@w:val")));
  Output.Add(u"\"");
  const String tag = XPathValue(u"w:sdtPr/w:tag/@w:val");
  if (!tag.empty()) {
    Output.Add(u" sd-tag=\"");
    Output.Add(EscapeAttributeValue(tag));
    Output.Add(u"\"");
  }
  Output.AddChar(u'>');
  ChildrenAsHTML(Output);
  Output.Add(u"</div>");
}

// ---- TDOCXAlternateNode ----

TDOCXNode* TDOCXAlternateNode::Choice() { return AsDOCXNode(NodebyName(u"mc:Choice")); }

TDOCXNode* TDOCXAlternateNode::Fallback() { return AsDOCXNode(NodebyName(u"mc:Fallback")); }

void TDOCXAlternateNode::AsHTML(TFastString& Output) {
  TDOCXNode* choice = Choice();
  if (choice) {
    const String req = choice->GetAttribute(u"Requires");
    if (req == u"wps" || req == u"wpg") {
      choice->AsHTML(Output);
      return;
    }
  }
  // Reached when there is no Choice or its Requires is neither of the two values. Without a
  // Fallback the Choice is used after all, and without either the element's own children are.
  if (TDOCXNode* fb = Fallback()) {
    fb->AsHTML(Output);
    return;
  }
  if (choice) choice->AsHTML(Output);
  else ChildrenAsHTML(Output);
}

}  // namespace qv
