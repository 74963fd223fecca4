// The menus of the template storage: its variables, and the functions of the template engine.
#include <cstdint>

#include "editor/template_functions.h"
#include "editor/template_storage.h"
#include "editor/windows/html_editor.h"
#include "fmx/windows/menus.h"

namespace qv {

void CreateVariableMenuItems(THtTemplateStorage& Storage, fmx::TPopupMenu& Menu, const THtXMLNode* Variables) {
  if (!Variables || !Variables->ChildNodeList()) return;
  for (THtNode* c : *Variables->ChildNodeList()) {
    const String& tag = c->Tag();
    if (tag.empty() || tag[0] == u'!' || tag[0] == u'?') continue;
    fmx::TMenuItem* item = Menu.AddItem();
    // The item's tag holds the node; VariableOfItem gives it back while it is in the catalogue.
    item->Tag = int64_t(reinterpret_cast<intptr_t>(c));
    item->Text = c->GetAttribute(u"caption");
  }
}

void THtTemplateStorage::CreateMenu(fmx::TPopupMenu& Menu) {
  while (Menu.ItemsCount() > 0) Menu.DeleteItem(Menu.ItemsCount() - 1);
  CreateVariableMenuItems(*this, Menu, FVars.get());
}

void THtTemplateStorage::CreateFunctionMenu(fmx::TPopupMenu& Menu) {
  const THtTemplateFunctionRegistry* registry = TemplateFunctionRegistry();
  if (!registry) return;
  String name;
  for (int32_t pos = 0; registry->GetNext(pos, name);) {
    fmx::TMenuItem* item = Menu.AddItem();
    item->Text = name;
    item->OnClick = [this](fmx::TMenuItem* Sender) { WrapInTemplateFunction(*this, Sender); };
  }
}

const THtXMLNode* THtTemplateStorage::VariableOfItem(const fmx::TMenuItem* Item) const {
  if (!Item || Item->Tag == 0) return nullptr;
  if (!FIndexed) BuildIndex();
  // Compared as an address only: a node that left the catalogue is never touched.
  const auto* node = reinterpret_cast<const THtXMLNode*>(intptr_t(Item->Tag));
  return FNodes.count(node) ? node : nullptr;
}

}  // namespace qv
