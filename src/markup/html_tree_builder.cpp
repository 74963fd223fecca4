#include "markup/html_tree_builder.h"

#include "foundation/object_list.h"
#include "markup/attributes.h"
#include "markup/html_elements.h"
#include "markup/node_list.h"

namespace qv {

QV_DEFINE_NODE_CLASS(THtmlNode, THtNode)

namespace {

using Tags = THtmlTags;

const Tags kFormattingTags = {u"a",    u"b",     u"big",   u"code",   u"em", u"font", u"i",
                              u"nobr", u"s",     u"small", u"strike", u"strong", u"tt", u"u"};
const Tags kTrContentTags = {u"tr", u"tbody", u"thead", u"tfoot", u"caption", u"td", u"th", u"font"};
const Tags kHeadTags = {u"base",  u"basefont", u"bgsound", u"link",    u"meta",
                        u"script", u"style",   u"title",   u"noscript"};
const Tags kBlockTags = {u"address", u"article", u"aside",  u"blockquote", u"center", u"details", u"dir",
                         u"div",     u"dl",      u"fieldset", u"figcaption", u"figure", u"footer", u"header",
                         u"hgroup",  u"menu",    u"nav",    u"ol",         u"p",      u"pre",     u"section",
                         u"summary", u"ul",      u"h1",     u"h2",         u"h3",     u"h4",      u"h5",
                         u"h6"};
const Tags kTableBoundaryTags = {u"td", u"th", u"tr", u"table", u"tbody", u"thead"};

bool IsHtmlClass(THtNodeClass c) { return c && c->InheritsFrom(&THtmlNode::ClassRef); }

// The number of entries of the reopen list with the tag.
int32_t CountWithTag(const THtObjectList& list, const String& tag) {
  int32_t n = 0;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (static_cast<THtNode*>(list.Get(i))->FTag == tag) ++n;
  return n;
}

}  // namespace

THtNode* ChildBelowAncestor(THtNode* Node, Tags ATags, const THtNode* ARoot) {
  THtNode* before = nullptr;
  for (THtNode* p = Node; p && p != p->FParent && p != ARoot; p = p->FParent) {
    if (TagIn(p->FTag, ATags)) return before;
    before = p;
  }
  return nullptr;
}

THtNode* AncestorWithTag(THtNode* Node, Tags ATags, const THtNode* ARoot, bool CrossTables) {
  for (THtNode* q = Node; q && q != q->FParent && q != ARoot; q = q->FParent) {
    if (!CrossTables && TagIn(q->FTag, kTableBoundaryTags)) return nullptr;
    if (TagIn(q->FTag, ATags)) return q;
  }
  return nullptr;
}

THtmlNode::THtmlNode(const String& ATag) {
  SetTag(ATag);
  if (!ATag.empty()) TagType = htIdent;
}

void THtmlNode::AfterParse() {}

bool THtmlNode::QuirksMode() { return true; }

THtmlNode* THtmlNode::Parent() const { return dynamic_cast<THtmlNode*>(FParent); }

String THtmlNode::StyleClass() const { return GetAttribute(u"class"); }

void THtmlNode::ParseAttributes(THtmlParser& HP) {
  if (!HP.Attributes || HP.Attributes->Count == 0) return;
  delete FAttributes;
  FAttributes = HP.TakeAttributes();
}

void THtmlNode::ParseAttributes(const String& s) {
  THtmlParser hp(u"<x " + s + u"/>", false);
  if (hp.NextItem()) ParseAttributes(hp);
}

void THtmlNode::Parse(const String& HTML) { ParseText(String(HTML)); }

void THtmlNode::ParseText(String&& HTML) {
  DeleteAllChildren();
  {
    THtmlParser hp(std::move(HTML), false);
    hp.GlobalRoot = Root();
    InternalParse(hp);
  }
  if (!FParent && Countof(u"body") == 0 && Countof(u"html") == 0) SetTag(u"body");
}

THtNode* THtmlNode::FindAutoClosed(const String& ATag, THtNode* ARoot) {
  if (FTag == u"tr" && !TagIn(ATag, kTrContentTags)) return AncestorWithTag(this, {u"table"}, ARoot, true);
  if (!ATag.empty() && ATag[0] == u't') {
    if (ATag == u"thead" || ATag == u"tbody") return ChildBelowAncestor(this, {u"table"}, ARoot);
    if (ATag == u"tr") {
      if (THtNode* c = ChildBelowAncestor(this, {u"thead", u"tbody", u"tfoot", u"table"}, ARoot)) return c;
      if (TagIn(FTag, {u"thead", u"tbody", u"tfoot", u"table"})) return nullptr;
      return AncestorWithTag(this, {u"tr"}, ARoot, true);
    }
    if (ATag == u"td" || ATag == u"th") return ChildBelowAncestor(this, {u"tr"}, ARoot);
    if (ATag == u"table") return FTag == u"table" ? this : nullptr;
    return nullptr;
  }
  if (ATag == u"li") return ChildBelowAncestor(this, {u"ul", u"ol"}, ARoot);
  if (ATag == u"dt") return ChildBelowAncestor(this, {u"dl"}, ARoot);
  if (ATag == u"dd") {
    if (THtNode* c = ChildBelowAncestor(this, {u"dl"}, ARoot)) return c;
    return AncestorWithTag(this, {u"dd"}, ARoot, false);
  }
  if (ATag == u"body") return AncestorWithTag(this, {u"head"}, ARoot, false);
  if (ATag == u"a") return AncestorWithTag(this, {u"a"}, ARoot, false);
  if (FTag == u"head" && !TagIn(ATag, kHeadTags)) return AncestorWithTag(this, {u"head"}, ARoot, false);
  if (TagIn(ATag, kBlockTags)) return AncestorWithTag(this, {u"p"}, ARoot, false);
  return nullptr;
}

// The tree builder. Each call parses one node's content; its recursion depth is bounded by
// MaxHtmlNestingLevel (start tags deeper than that are opened higher up) plus the few levels
// of implied rows and reopened formatting elements.
THtNode* THtmlNode::InternalParse(THtmlParser& HP) {
  ++HP.FStackLevel;
  if (!HP.RepeatCurrent) {
    if (!HP.Tag.empty() && FTag.empty()) SetTag(HP.Tag);
    TagType = HP.TagType;
    ParseAttributes(HP);
    if (HP.TagClosed) return nullptr;
  }
  THtObjectList& incorrect = *HP.IncorrectStack;

  // A node of the class the document's registry gives for ATag, appended to Parent; null when
  // the registry has none (or, for elements, one that cannot build its content).
  auto createIn = [&](THtNode* Parent, const String& ATag, bool element) -> THtNode* {
    THtNodeClass cls = GetElementClass(ATag, HP.GlobalRoot);
    if (!cls || (element && !IsHtmlClass(cls))) return nullptr;
    return Parent->CreateChild(cls);
  };
  // The nested-result rule: true when this node must end too and pass R upward.
  auto passUp = [&](THtNode* R) {
    --HP.FStackLevel;
    return R && R->FParent != this;
  };

  while (true) {
    if (!HP.NextItem()) {
      AfterParse();
      return nullptr;
    }
    const bool isEndTag = HP.IsCloseTag && HP.TagType == htIdent;

    if (isEndTag && HP.Tag == FTag) {
      // Our own end tag.
      for (int32_t i = incorrect.Count() - 1; i >= 0; --i)
        if (static_cast<THtNode*>(incorrect.Get(i))->HasAsParent(this)) incorrect.Delete(i);
      THtNode* p = FParent;
      if (p && p->FTag == u"table" && p->FParent &&
          !TagIn(FTag, {u"tbody", u"thead", u"tfoot", u"tr", u"td", u"th", u"caption", u"colgroup"})) {
        // Stray content of a table goes after the table. The caption and the column groups are
        // the table's own: the table reads them as its children.
        p->FParent->AddNode(this);
      } else if (p && p->FTag == u"tr" && FTag != u"td" && FTag != u"th") {
        THtNode* table = p;
        while (table && table->FTag != u"table") table = table->FParent;
        if (table && table->FParent) table->FParent->AddNode(this);
      }
      AfterParse();
      return nullptr;
    }

    if (isEndTag) {
      const String& t = HP.Tag;
      for (int32_t i = incorrect.Count() - 1; i >= 0; --i)
        if (static_cast<THtNode*>(incorrect.Get(i))->FTag == t) incorrect.Delete(i);
      const int32_t remembered = incorrect.Count();
      const bool cellOrP = TagIn(t, {u"tr", u"td", u"th", u"p"});
      const bool tablePart = TagIn(t, {u"table", u"tr", u"td", u"th"});
      THtNode* match = nullptr;
      for (THtNode* m = this; m;) {
        if (cellOrP && m->FTag == u"table") break;
        if (!tablePart && TagIn(m->FTag, {u"table", u"tr", u"td", u"th"})) break;
        if ((t == u"span" && m->FTag == u"div") || m->FTag == u"body" || m->FTag == u"html") break;
        if (t == u"table") {
          if (m->FTag == u"tr" && m->FParent) m = m->FParent;
          if (m->FTag == u"tbody" && m->FParent) m = m->FParent;
        }
        if (m->FTag == t) {
          match = m;
          break;
        }
        // A formatting element closed early is reopened for the content that follows; a few
        // of each tag are enough, and more would let misnested markup multiply the nodes.
        if (TagIn(m->FTag, kFormattingTags) && CountWithTag(incorrect, m->FTag) < MaxReopenedPerTag)
          incorrect.Add(m);
        m = m->FParent;
      }
      if (match) {
        AfterParse();
        return match;
      }
      while (incorrect.Count() > remembered) incorrect.Delete(incorrect.Count() - 1);
      continue;  // an end tag that closes nothing is ignored
    }

    if (incorrect.Count() > 0) {
      // Reopen the outermost remembered formatting element; the current item goes into it.
      THtNode* e = static_cast<THtNode*>(incorrect.Get(incorrect.Count() - 1));
      incorrect.Delete(incorrect.Count() - 1);
      if (THtNode* c = createIn(this, e->FTag, true)) {
        c->SetTag(e->FTag);
        c->TagType = htIdent;
        c->CopyAttributesFrom(e);
        HP.RepeatCurrent = true;
        THtNode* r = static_cast<THtmlNode*>(c)->InternalParse(HP);
        if (passUp(r)) {
          AfterParse();
          return r;
        }
      } else {
        HP.RepeatCurrent = true;
      }
      continue;
    }

    switch (HP.TagType) {
      case htScript:
      case htStyle:
      case htComment:
      case htDirective:
      case htCData: {
        String tag;
        String cls;
        if (HP.TagType == htScript || HP.TagType == htStyle) {
          tag = HP.Tag;
          cls = HP.Tag;
        } else if (HP.TagType == htComment) {
          tag = cls = u"!";
        } else if (HP.TagType == htDirective) {
          tag = cls = u"?";
        } else {
          cls = u"!";
        }
        if (THtNode* n = createIn(this, cls, false)) {
          n->SetTag(tag);
          n->TagType = HP.TagType;
          n->FContent = HP.Value;
          if (HP.TagType != htCData && HP.Attributes && HP.Attributes->Count > 0) {
            delete n->FAttributes;
            n->FAttributes = HP.TakeAttributes();
          }
        }
        continue;
      }
      case htIdent:
      case htString:
        break;
      default:
        continue;  // declarations and the rest make no node
    }

    const bool isText = HP.TagType == htString;
    const String tag = isText ? String() : HP.Tag;
    if (!isText) {
      if (IsVoidTag(tag)) HP.TagClosed = true;
      if (!HP.TagClosed || !IsVoidTag(tag)) {
        const bool tableLike = TagIn(FTag, {u"table", u"thead", u"tbody"});
        if (tableLike && (tag == u"td" || tag == u"th" || tag == u"p")) {
          // A cell (or a paragraph) directly in a table gets an implied row, and a paragraph an
          // implied cell in it. The row reads the item again, so that it also handles whatever
          // closes the cell.
          THtNode* row = createIn(this, u"tr", true);
          if (row) {
            row->SetTag(u"tr");
            row->TagType = htIdent;
            if (tag == u"p") {
              if (THtNode* cell = createIn(row, u"td", true)) {
                cell->SetTag(u"td");
                cell->TagType = htIdent;
              }
            }
            HP.RepeatCurrent = true;
            THtNode* r = static_cast<THtmlNode*>(row)->InternalParse(HP);
            if (passUp(r)) {
              AfterParse();
              return r;
            }
            continue;
          }
        }
        THtNode* closed = nullptr;
        bool handled = false;
        if (tag == u"td") {
          closed = ChildBelowAncestor(this, {u"tr"}, HP.Root);
        } else if (tag == u"tr" && FTag == u"tr") {
          closed = AncestorWithTag(this, {u"tr"}, HP.Root, true);
        } else if (FTag == u"tr" && TagIn(tag, {u"p", u"span", u"ul", u"div"})) {
          THtNode* cell = nullptr;
          if (FNodes)
            for (int32_t i = FNodes->Count() - 1; i >= 0 && !cell; --i) {
              THtNode* k = FNodes->GetNode(i);
              if ((k->FTag == u"td" || k->FTag == u"th") && dynamic_cast<THtmlNode*>(k)) cell = k;
            }
          if (cell) {
            HP.RepeatCurrent = true;
            THtNode* r = static_cast<THtmlNode*>(cell)->InternalParse(HP);
            if (passUp(r)) {
              AfterParse();
              return r;
            }
            handled = true;
          }
        } else {
          closed = FindAutoClosed(tag, HP.Root);
        }
        if (handled) continue;
        if (!closed && HP.FStackLevel > MaxHtmlNestingLevel) closed = FParent;
        if (closed) {
          HP.RepeatCurrent = true;
          return closed;
        }
      }
    }

    THtNode* n = nullptr;
    if (!isText && HP.TagClosed && tag != u"tr" && FTag == u"tbody" && FParent && FParent->FParent) {
      // A self-closed element directly in a table part is placed before the table.
      THtNode* p = FParent->FParent;
      n = createIn(p, tag, true);
      if (n && p->FNodes->Count() >= 2) {
        p->FNodes->RemoveItem(n);
        p->FNodes->Insert(p->FNodes->Count() - 1, n);
      }
    } else {
      n = createIn(this, tag, !isText);
    }
    if (!n) continue;  // no class for the item: skipped
    if (isText) {
      n->SetContent(HP.Value);
      continue;
    }
    n->SetTag(tag);
    THtNode* r = static_cast<THtmlNode*>(n)->InternalParse(HP);
    if (passUp(r)) {
      AfterParse();
      return r;
    }
  }
}

// ---- Class-list and style hooks, given their meaning by the styled node ----

void THtmlNode::CSS(const String&) {}
void THtmlNode::AddClass(const String&) {}
void THtmlNode::RemoveClass(const String&) {}
bool THtmlNode::HasClass(const String&) { return false; }

void THtmlNode::ToggleClass(const String& CSSClass) {
  if (HasClass(CSSClass)) RemoveClass(CSSClass);
  else AddClass(CSSClass);
}

void THtmlNode::SetThemeColorPrc(TThemeColorProc Proc) { SetThemeColorProc(Proc); }

}  // namespace qv
