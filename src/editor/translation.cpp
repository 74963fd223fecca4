/*
 * Keeps one translation tree per code page in a global sorted string list and looks up interface
 * texts in the tree of the system code page. Registration creates the list, lookups only read it,
 * and FreeTranslationTables returns everything to the initial null state, after which registration
 * may start again. No lock guards the list, so callers must keep registration and freeing apart
 * from lookups on other threads.
 */
#include "editor/translation.h"

#include <memory>

#include "rtl/codepage.h"

namespace qv {

rtl::TStringList* TranslationTable = nullptr;

namespace {

String CodePageKey(uint32_t ACodePage) { return rtl::UTF8ToUTF16(std::to_string(ACodePage)); }

}  // namespace

THtXMLNode* GetTranslationTable(uint32_t ACodePage) {
  if (!TranslationTable) return nullptr;
  int32_t index = 0;
  if (!TranslationTable->Find(CodePageKey(ACodePage), index)) return nullptr;
  return static_cast<THtXMLNode*>(TranslationTable->Objects(index));
}

void RegisterTranslationTable(uint32_t ACodePage, THtXMLNode* ANode) {
  std::unique_ptr<THtXMLNode> node(ANode);
  if (!TranslationTable) {
    auto list = std::make_unique<rtl::TStringList>();
    list->SetSorted(true);
    TranslationTable = list.release();
  }
  const String key = CodePageKey(ACodePage);
  int32_t index = 0;
  if (TranslationTable->Find(key, index)) {
    delete static_cast<THtXMLNode*>(TranslationTable->Objects(index));
    TranslationTable->SetObjects(index, node.release());
  } else {
    // Ownership is given up only after the entry exists; if AddObject throws, node still frees the
    // tree.
    TranslationTable->AddObject(key, node.get());
    node.release();
  }
}

String TranslateText(const String& S) {
  THtXMLNode* table = GetTranslationTable(rtl::DefaultSystemCodePage);
  if (!table) return S;
  String key = S;
  // Only A to Z are lowered, so "Save As" is sought as "save as" while accented letters must match
  // the table exactly.
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  THtXMLNode* entry = table->NodebyAttr(u"name", key);
  // An entry must name the text: with an empty key a child without "name" would match.
  if (!entry || !entry->HasAttribute(u"name")) return S;
  if (!entry->HasAttribute(u"value")) return S;
  return entry->GetAttribute(u"value");
}

void FreeTranslationTables() {
  if (!TranslationTable) return;
  for (int32_t i = 0; i < TranslationTable->Count(); i++)
    delete static_cast<THtXMLNode*>(TranslationTable->Objects(i));
  delete TranslationTable;
  TranslationTable = nullptr;
}

}  // namespace qv
