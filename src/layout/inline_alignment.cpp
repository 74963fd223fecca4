#include "layout/inline_alignment.h"

#include "css/css_property_registry.h"
#include "css/css_style_getters.h"
#include "layout/element.h"

namespace qv {

namespace {
thread_local const TInlineAlignmentScope* tInnermost = nullptr;
}  // namespace

TInlineAlignmentScope::TInlineAlignmentScope(const TElement* E, TVAlign Own)
    : FElement(E), FOwn(Own), FHanded(vaBaseLine), FOuter(tInnermost) {
  // What VerticalAlign finds for a child without a value of its own: nothing past a box that is
  // not inline or is the root; sub and super of a box's own value; else the box's own result.
  TBaseElementStyle* s = E->FStyle.get();
  if (s && s->FDisplay == dsInline && s->ParentStyle())
    FHanded = !s->HasProp(cspVerticalAlign) || Own == vaSub || Own == vaSuper ? Own : vaBaseLine;
  tInnermost = this;
}

TInlineAlignmentScope::~TInlineAlignmentScope() { tInnermost = FOuter; }

TVAlign InlineVerticalAlign(const TElement* E) {
  TBaseElementStyle* s = E->FStyle.get();
  const TInlineAlignmentScope* scope = tInnermost;
  if (s->HasProp(cspVerticalAlign) || !scope) return VerticalAlign(*s);
  if (scope->FElement == E) return scope->FOwn;
  if (scope->FElement == E->GetParent()) return scope->FHanded;
  return VerticalAlign(*s);
}

}  // namespace qv
