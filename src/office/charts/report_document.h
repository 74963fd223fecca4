// The report document: HTML text with double-brace template tags (office/templates) and a few
// elements that render themselves, above all "chart". Render expands the text as a template,
// parses the result into the document's own children, drops the "report-objects" element and
// writes the children out, each chart replacing itself by its picture on the way.
//
// The data side of reports (data adapters, report objects, parameters) is here as far as its
// calls go: the adapters the program registers read no file and no network and answer no rows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "markup/html_node.h"
#include "markup/xml_node.h"
#include "office/charts/chart_processor.h"
#include "office/templates/html_templates.h"
#include "rtl/strings.h"

namespace qv {

inline constexpr const char16_t* SReportRequiresParameters = u"Report requires %s parameters";
inline constexpr const char16_t* SNoSQLAdapterForType = u"No SQL adapter found for type %s";

// A data adapter of reports. The base answers no rows to every query.
class THtSQLAdapter {
 public:
  explicit THtSQLAdapter(const String& AParams) : Params(AParams) {}
  virtual ~THtSQLAdapter() = default;
  // The data packet a query gives, or null for none. Parameters are name=value pairs.
  virtual std::unique_ptr<THtXMLNode> Query(const String& SQL, const std::vector<std::pair<String, String>>& Params);
  String Params;
};

// The adapter of "xml" and "json" data: it reads nothing and answers no rows.
class THtXMLAdapter : public THtSQLAdapter {
 public:
  using THtSQLAdapter::THtSQLAdapter;
};

using THtSQLAdapterFactory = std::function<std::unique_ptr<THtSQLAdapter>(const String& Params)>;
void RegisterDataAdapter(const String& Name, THtSQLAdapterFactory Factory);
bool HasDataAdapter(const String& Name);
void ClearDataAdapters();

class THtReportDocument : public THtmlNode {
  QV_NODE_CLASS(THtReportDocument)
  THtReportDocument();
  ~THtReportDocument() override;
  static std::unique_ptr<THtReportDocument> CreatefromString(const String& AText);
  static std::unique_ptr<THtReportDocument> CreatefromFile(const String& FileName);

  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  // Stores the template text; nothing is parsed until Render.
  void Parse(const String& html) override;
  String Render();
  String ProcessTemplate(const String& ATemplate);
  void RegisterVariable(const String& Name, THtXMLNode* V, bool FreeAfterUse);
  void RegisterScriptObject(const String& Name, void* AObject);
  // The adapter of a name ("type(params)"); owned by the document; null when none is registered.
  THtSQLAdapter* GetAdapter(const String& AdapterName);
  void CalcReportObjects();
  void ApplyParameters(const std::vector<std::pair<String, String>>& ParamList);

  const String& Text() const { return fText; }
  THtXMLNode* Variable(const String& Name) const;

  String FName;
  THtGetVarEvent FGetTemplateVar;
  std::vector<std::unique_ptr<THtXMLNode>> ReportObjects;
  std::vector<std::unique_ptr<THtSQLAdapter>> ReportAdapters;
  std::map<String, void*> ReportScriptObjects;
  std::map<String, THtXMLNode*> Vars;
  THtSQLAdapter* SQLAdapter = nullptr;
  std::unique_ptr<THtXMLNode> ReportContext;
  int32_t RowLimit = 0;
  bool DesignerMode = false;
  bool ProcessTemplateScript = false;

 private:
  String fText;
};

// Enters a tag (folded to lower case) in the report element registry; "*" also becomes the
// class of every tag not registered.
void RegisterReportElementClass(const String& Tag, THtNodeClass NodeClass);
THtNodeClass FindReportElementClass(const String& Tag);
void ClearReportElementClasses();

// The built-in report style text, the context node's "defaultstyle".
const String& DefaultReportStyle();

// The names that follow a ":" in a query text, each once, in order.
std::vector<String> ExtractParamNames(const String& SQL);

}  // namespace qv
