#include "markup/element_classes.h"

#include <gtest/gtest.h>

#include "markup/html_tree_builder.h"

namespace qv {
namespace {

// Class references that the registry only hands back; it never instantiates them.
const rtl::TClassRef<THtNode> kTableCell{u"TTableCell", nullptr, nullptr};
const rtl::TClassRef<THtNode> kAnyTag{u"TAnyTag", nullptr, nullptr};
const rtl::TClassRef<THtNode> kText{u"TText", nullptr, nullptr};
const rtl::TClassRef<THtNode> kBreak1{u"TBreak1", nullptr, nullptr};
const rtl::TClassRef<THtNode> kBreak2{u"TBreak2", nullptr, nullptr};
const rtl::TClassRef<THtNode> kBase{u"TBase", nullptr, nullptr};

TEST(ElementClasses, DefaultsToHtmlNode) {
  TElementClasses r;
  EXPECT_EQ(r.GetElementClass(u"p"), &THtmlNode::ClassRef);
  EXPECT_EQ(r.GetElementClass(u""), nullptr);  // no text class registered
  EXPECT_EQ(r.Count(), 0);
}

TEST(ElementClasses, Lookup) {
  TElementClasses r(&kBase);
  r.RegisterClass(u"TD", &kTableCell);
  EXPECT_EQ(r.GetElementClass(u"TD"), &kTableCell);
  EXPECT_EQ(r.GetElementClass(u"td"), &kTableCell);
  EXPECT_EQ(r.GetElementClass(u"tr"), &kBase);
  r.RegisterClass(u"*", &kAnyTag);
  EXPECT_EQ(r.GetElementClass(u"tr"), &kAnyTag);
  EXPECT_EQ(r.GetElementClass(u"td"), &kTableCell);
  r.RegisterClass(u"", &kText);
  EXPECT_EQ(r.GetElementClass(u""), &kText);
  EXPECT_EQ(r.FAnyTagClass, &kAnyTag);
  EXPECT_EQ(r.FTextClass, &kText);
}

TEST(ElementClasses, ReRegisteringReplaces) {
  TElementClasses r(&kBase);
  r.RegisterClass(u"br", &kBreak1);
  r.RegisterClass(u"BR", &kBreak2);  // the first entry is freed (checked by LeakSanitizer)
  EXPECT_EQ(r.Count(), 1);
  EXPECT_EQ(r.GetElementClass(u"br"), &kBreak2);
  // A container whose tag was changed after construction is still stored lower-cased.
  auto* c = new THtElementClassContainer(u"x", &kBreak1);
  c->FTag = u"MiXed";
  r.AddObject(c);
  EXPECT_EQ(r.GetElementClass(u"mixed"), &kBreak1);
}

}  // namespace
}  // namespace qv
