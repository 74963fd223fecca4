// THtTemplateStorage: the editor's catalogue of the variables a template document's placeholders
// may name ("{{customer.name}}", also inside function sections "{{#upper}}...{{/upper}}"). The
// catalogue is an XML tree under a root "varibles": each element below it is a variable or a
// group, its tag the name, its "caption" attribute the readable caption and its "sample"
// attribute a sample value. A placeholder's path is the chain of tags below the root joined by
// ".".
//
// Names are looked up segment by segment through an index of each node's children by tag, so a
// lookup costs the segments of its name whatever the size of the catalogue; the index is built on
// the first lookup after the catalogue changed. The catalogue changes only through
// RegisterVariable and Clear.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/editor_types.h"
#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace fmx {
class TMenuItem;
class TPopupMenu;
}  // namespace fmx

namespace qv {

class THtmlEditor;

class THtTemplateStorage {
 public:
  explicit THtTemplateStorage(THtmlEditor* AEditor);
  ~THtTemplateStorage();
  THtTemplateStorage(const THtTemplateStorage&) = delete;
  THtTemplateStorage& operator=(const THtTemplateStorage&) = delete;

  // The root of the catalogue (tag "varibles").
  const THtXMLNode* Vars() const { return FVars.get(); }
  THtmlEditor* Editor;

  // Moves Node with its subtree under the root: a node of another tree leaves that tree, a node
  // without a parent is owned by the catalogue from now on.
  void RegisterVariable(THtXMLNode* Node);
  void RegisterVariable(std::unique_ptr<THtXMLNode> Node);
  // Every child element of the root of XML text (a catalogue file's content) registered in
  // order; raises the XML reader's errors for text that is not well-formed.
  void RegisterVariables(const String& XML);
  // The catalogue node a placeholder names, or null: everything from the first "(" on is
  // dropped, the rest split at "."; each segment must be an XML name and is looked up among the
  // children of the nodes found for the segments before it; the first match in document order
  // is answered.
  const THtXMLNode* FindVariable(const String& Name) const;
  // Empties the catalogue (its root stays "varibles").
  void Clear();

  // The text the document shows for a parameter: a placeholder inside any number of function
  // sections, by name, caption or sample value; a registered function wraps it as "name(...)".
  // Empty when the placeholder names no catalogue node (the caller then shows the parameter
  // itself).
  String ParamText(const String& Param, THtTemplateMode Mode) const;

  // ---- Menus (the editor's windows library) ----
  // Empties Menu and adds one item per child of the root (CreateVariableMenuItems).
  void CreateMenu(fmx::TPopupMenu& Menu);
  // Adds one item per registered template function, captioned with its name, whose click wraps
  // the variable at the editor's caret in a section of that function; nothing without a
  // registry.
  void CreateFunctionMenu(fmx::TPopupMenu& Menu);
  // The catalogue node an item made by CreateMenu stands for, or null (an item of another menu,
  // or one whose node left the catalogue).
  const THtXMLNode* VariableOfItem(const fmx::TMenuItem* Item) const;

 private:
  struct TKey {
    const THtXMLNode* Parent;
    String Name;
    bool operator==(const TKey& O) const { return Parent == O.Parent && Name == O.Name; }
  };
  struct TKeyHash {
    size_t operator()(const TKey& K) const {
      return std::hash<const void*>()(K.Parent) ^ (std::hash<String>()(K.Name) * 31);
    }
  };
  void BuildIndex() const;
  std::unique_ptr<THtXMLNode> FVars;
  mutable bool FIndexed = false;
  mutable std::unordered_map<TKey, std::vector<const THtXMLNode*>, TKeyHash> FChildren;
  mutable std::unordered_set<const THtXMLNode*> FNodes;  // every element of the catalogue
};

// For each child of Variables, in order, an item under Menu: its tag holds the child node (see
// THtTemplateStorage::VariableOfItem) and its text is the child's "caption" (empty without one).
void CreateVariableMenuItems(THtTemplateStorage& Storage, fmx::TPopupMenu& Menu, const THtXMLNode* Variables);
// The click of a template function item: the item's text names the function
// (THtmlEditor::WrapInTemplateFunction).
void WrapInTemplateFunction(THtTemplateStorage& Storage, fmx::TMenuItem* Item);

}  // namespace qv
