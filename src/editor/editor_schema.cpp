/*
 * Decides from a schema's content models whether a child tag may be put under an element. The
 * constructor indexes the named top-level definitions; CanAddTag finds the one for the element and
 * hands its model to Choice, Group or Sequence, which work on one TQuery that lasts for that call.
 * The two maps hold bare pointers into the tree that fSchema owns, so their nodes must stay in
 * that tree as long as the maps are used. A gap in an element's definition allows the tag, while a
 * model that is read without finding it refuses.
 */
#include "editor/editor_schema.h"

#include <climits>
#include <unordered_set>
#include <vector>

namespace qv {

namespace {

// The name after the prefix ("xs:choice" -> "choice").
StringView LocalName(const String& Name) {
  // The view points into Name, so Name must outlive the result.
  const size_t p = Name.find(u':');
  return p == String::npos ? StringView(Name) : StringView(Name).substr(p + 1);
}

// The first child that is an element (no text, comment or declaration).
THtNode* FirstElementChild(THtNode* N) { return N ? N->FirstChildTag() : nullptr; }

bool IsElementNode(THtNode* N) { return N && !N->Tag().empty() && N->Tag() != u"!"; }

}  // namespace

struct THtEditorSchema::TQuery {
  THtNode* Element;
  const String& Tag;
  // The groups entered so far by this query.
  std::unordered_set<THtNode*> Entered;
  // -1 means not counted yet; the first bounded choice makes the count and later ones reuse it.
  int64_t ElementChildren = -1;
  int64_t CountElementChildren() {
    if (ElementChildren < 0) {
      ElementChildren = 0;
      for (THtNode* c = Element->GetCount() > 0 ? Element->GetNode(0) : nullptr; c; c = c->NextSibling())
        if (!c->Tag().empty()) ++ElementChildren;
    }
    return ElementChildren;
  }
};

THtEditorSchema::THtEditorSchema(const String& SchemaText)
    : fSchema(std::make_unique<THtXMLNode>(SchemaText)), fNS(u"xs:") {
  // The prefix is compared as plain text: a schema written with "xsd:" indexes nothing, and
  // CanAddTag then allows every tag.
  const String elementName = fNS + u"element", groupName = fNS + u"group";
  for (THtNode* c = fSchema->GetCount() > 0 ? fSchema->GetNode(0) : nullptr; c; c = c->NextSibling()) {
    if (c->Tag() == elementName && c->HasAttribute(u"name"))
      fElements.emplace(c->GetAttribute(u"name"), c);
    else if (c->Tag() == groupName && c->HasAttribute(u"name"))
      fGroups.emplace(c->GetAttribute(u"name"), c);
  }
}

THtEditorSchema::~THtEditorSchema() = default;

int64_t THtEditorSchema::MaxOccurs(const String& Value) {
  if (Value.empty() || Value == u"unbounded") return -1;
  int64_t n = 0;
  for (char16_t ch : Value) {
    if (ch < u'0' || ch > u'9') return -1;
    // Clamping at each digit keeps n * 10 + 9 within 64 bits however long the text is:
    // "99999999999" ends as 2147483647.
    n = std::min<int64_t>(n * 10 + (ch - u'0'), INT32_MAX);
  }
  return n;
}

bool THtEditorSchema::CanAddTag(THtNode* Element, const String& Tag) {
  if (!Element) return true;
  auto it = fElements.find(Element->Tag());
  if (it == fElements.end()) return true;
  THtNode* type = FirstElementChild(it->second);
  if (!type || type->Tag() != fNS + u"complexType") return true;
  THtNode* model = FirstElementChild(type);
  if (!model) return true;
  TQuery q{Element, Tag, {}};
  const StringView name = LocalName(model->Tag());
  if (name == u"choice") return Choice(model, q);
  if (name == u"group") return Group(model, q);
  if (name == u"sequence") return Sequence(model, q);
  // A model of another kind, such as "xs:all", sets no limit.
  return true;
}

bool THtEditorSchema::Choice(THtNode* ChoiceNode, TQuery& Q) {
  // The choices still to scan: a group's choice is scanned once, after the one that named it,
  // without recursion, so long chains of groups cannot exhaust the stack.
  std::vector<THtNode*> pending{ChoiceNode};
  while (!pending.empty()) {
    THtNode* choice = pending.back();
    pending.pop_back();
    const int64_t max = MaxOccurs(choice->GetAttribute(u"maxOccurs"));
    // A full choice is skipped together with the groups it names, which are collected only below.
    // With maxOccurs "2" and two element children it adds nothing, but choices already pending are
    // still tried.
    if (max >= 0 && Q.CountElementChildren() >= max) continue;
    std::vector<THtNode*> groups;
    for (THtNode* c = choice->GetCount() > 0 ? choice->GetNode(0) : nullptr; c; c = c->NextSibling()) {
      if (!IsElementNode(c)) continue;
      const StringView name = LocalName(c->Tag());
      if (name == u"element") {
        if (c->GetAttribute(u"ref") == Q.Tag) return true;
      } else if (name == u"group") {
        if (THtNode* g = GroupChoice(c, Q)) groups.push_back(g);
      }
    }
    // Scanned in their order: the first named is taken next.
    pending.insert(pending.end(), groups.rbegin(), groups.rend());
  }
  return false;
}

// Gives null for an unknown group, for one already entered and for one whose first element is not
// a choice; the callers take null as naming no tag.
THtNode* THtEditorSchema::GroupChoice(THtNode* GroupRef, TQuery& Q) {
  auto it = fGroups.find(GroupRef->GetAttribute(u"ref"));
  if (it == fGroups.end()) return nullptr;
  // A group already entered by this query adds nothing new (and would never end).
  if (!Q.Entered.insert(it->second).second) return nullptr;
  THtNode* first = FirstElementChild(it->second);
  return first && LocalName(first->Tag()) == u"choice" ? first : nullptr;
}

bool THtEditorSchema::Group(THtNode* GroupRef, TQuery& Q) {
  THtNode* choice = GroupChoice(GroupRef, Q);
  return choice && Choice(choice, Q);
}

// Position is not checked, only how many children carry the tag. The first matching reference
// decides: with maxOccurs "1" and one such child, n reaches 1 and 1 < 1 refuses another.
bool THtEditorSchema::Sequence(THtNode* SequenceNode, TQuery& Q) {
  for (THtNode* c = SequenceNode->GetCount() > 0 ? SequenceNode->GetNode(0) : nullptr; c; c = c->NextSibling()) {
    if (!IsElementNode(c) || LocalName(c->Tag()) != u"element" || c->GetAttribute(u"ref") != Q.Tag) continue;
    const int64_t max = MaxOccurs(c->GetAttribute(u"maxOccurs"));
    if (max < 0) return true;
    int64_t n = 0;
    for (THtNode* k = Q.Element->GetCount() > 0 ? Q.Element->GetNode(0) : nullptr; k && n < max; k = k->NextSibling())
      if (k->Tag() == Q.Tag) ++n;
    return n < max;
  }
  return false;
}

}  // namespace qv
