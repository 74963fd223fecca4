// The lookup that turns a built-in English interface text into the user's language. A host that
// has translations registers, per code page, an XML node whose children carry "name" (the English
// text in lower case) and "value" (the translation); without a table every text comes back as it
// was passed in. The editor's dialog texts and the office readers go through TranslateText.
#pragma once

#include <cstdint>

#include "markup/xml_node.h"
#include "rtl/list.h"
#include "rtl/strings.h"

namespace qv {

// The process-wide table: code pages as decimal text (sorted), each with its THtXMLNode as
// object (owned by the list's entries). Null until a host creates it.
extern rtl::TStringList* TranslationTable;

// The node registered for ACodePage; null without a list or an entry.
THtXMLNode* GetTranslationTable(uint32_t ACodePage);
// Takes ANode over as the translations of ACodePage (the list is made on first use; an earlier
// node of that code page is freed).
void RegisterTranslationTable(uint32_t ACodePage, THtXMLNode* ANode);
// S in the language of the process's code page; S itself when nothing translates it. A matching
// entry without a "value" gives S too, never an empty caption.
String TranslateText(const String& S);
// Frees every node and the list; a second call finds nothing to free.
void FreeTranslationTables();

}  // namespace qv
