/*
 * Resolves relationship ids to targets and converts targets between package paths and paths
 * relative to the owning part. Target, GenRelID and AddRelation first call CheckIndex, which
 * rebuilds the id map and the number set when the child count or last child differs from those
 * recorded. GetFileName chains Target and RelativetoAbsolute; both path conversions start from
 * FBasePath, which must be set beforehand.
 */
#include "office/oo_relations.h"

#include "markup/node_list.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TOORelations, THtXMLNode)

namespace {

// N for the text "rId" + N in decimal without leading zeros (N from 1); 0 for anything else.
uint32_t RelIdNumber(const String& Id) {
  // Thirteen characters leave ten digits after "rId", enough for 2147483647 and too few to
  // overflow the 64-bit sum.
  if (Id.size() < 4 || Id.size() > 13 || Id.compare(0, 3, u"rId") != 0 || Id[3] == u'0') return 0;
  uint64_t n = 0;
  for (size_t i = 3; i < Id.size(); ++i) {
    if (Id[i] < u'0' || Id[i] > u'9') return 0;
    n = n * 10 + uint64_t(Id[i] - u'0');
  }
  return n <= 0x7FFFFFFF ? uint32_t(n) : 0;
}

// The base path without its trailing "/".
String BaseFolder(const String& BasePath) {
  String b = BasePath;
  if (!b.empty() && b.back() == u'/') b.pop_back();
  return b;
}

void DropLastSegment(String& Folder) {
  const size_t p = Folder.rfind(u'/');
  Folder.erase(p == String::npos ? 0 : p);
}

}  // namespace

void TOORelations::Index(THtNode* Child) {
  if (!Child->Attributes()) return;
  const String id = Child->GetAttribute(u"Id");
  // emplace keeps an existing entry, so the first of several children with one id wins.
  FIds.emplace(id, Child);
  if (const uint32_t n = RelIdNumber(id)) FUsed.insert(n);
}

void TOORelations::CheckIndex() {
  if (FIndexedCount == GetCount() && FIndexedLast == LastChild()) return;
  FIds.clear();
  FUsed.clear();
  FFreeFrom = 1;
  if (FNodes)
    for (THtNode* c : *FNodes) Index(c);
  FIndexedCount = GetCount();
  FIndexedLast = LastChild();
}

String TOORelations::Target(const String& Id) {
  CheckIndex();
  auto it = FIds.find(Id);
  if (it == FIds.end()) return String();
  // A child edited since it was indexed is looked up again.
  if (it->second->GetAttribute(u"Id") != Id) {
    // No child list has a count of -1, so this forces the rebuild.
    FIndexedCount = -1;
    CheckIndex();
    it = FIds.find(Id);
    if (it == FIds.end()) return String();
  }
  return it->second->GetAttribute(u"Target");
}

String TOORelations::RelativetoAbsolute(const String& ATarget) const {
  if (!ATarget.empty() && ATarget[0] == u'/') return ATarget.substr(1);
  String base = BaseFolder(FBasePath);
  size_t at = 0;
  // With base "ppt/slides", "../media/a.png" drops one segment and gives "ppt/media/a.png".
  while (ATarget.compare(at, 3, u"../") == 0) {
    at += 3;
    DropLastSegment(base);
  }
  String result = ATarget.substr(at);
  if (!base.empty()) result = base + u"/" + result;
  return result;
}

String TOORelations::AbsolutetoRelative(const String& Path) const {
  String base = BaseFolder(FBasePath);
  String prefix;
  // The "/" in the comparison keeps base "ppt/slides" from matching "ppt/slides2/a.xml".
  while (!base.empty() && Path.compare(0, base.size() + 1, base + u"/") != 0) {
    DropLastSegment(base);
    prefix += u"../";
  }
  if (!base.empty()) return prefix + Path.substr(base.size() + 1);
  return prefix + Path;
}

String TOORelations::GetFileName(const String& Id) {
  const String t = Target(Id);
  return t.empty() ? t : RelativetoAbsolute(t);
}

// Reserves nothing: until a child carries the returned id, another call returns it again.
String TOORelations::GenRelID() {
  CheckIndex();
  while (FUsed.count(FFreeFrom)) ++FFreeFrom;
  return u"rId" + rtl::IntToStr(int64_t(FFreeFrom));
}

THtXMLNode* TOORelations::AddRelation(const String& RelType, const String& ATarget, const String& Id) {
  CheckIndex();
  THtXMLNode* r = Add(u"Relationship");
  r->SetAttribute(u"Type", RelType);
  r->SetAttribute(u"Target", ATarget);
  r->SetAttribute(u"Id", Id);
  // Must follow the setting of "Id", which Index reads.
  Index(r);
  FIndexedCount = GetCount();
  FIndexedLast = LastChild();
  return r;
}

}  // namespace qv
