/*
 * Renders a report template to HTML. The text is only stored at first; rendering runs the report's
 * objects, whose queries and expressions fill the variables and the context, then expands the
 * whole text as a template, parses the result into this document and returns its markup.
 * Parameters go into the same context, so they have to be applied before rendering to have an
 * effect. Data adapters and element classes come from two process-wide registries, each guarded by
 * its own mutex.
 */
#include "office/charts/report_document.h"

#include <mutex>

#include "foundation/text_files.h"
#include "markup/html_parser.h"
#include "office/charts/script_expression.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace qv {

QV_DEFINE_NODE_CLASS(THtReportDocument, THtmlNode)

namespace {

// Puts Arg in place of each "%s" of the pattern.
String Formatted(const char16_t* Pattern, const String& Arg) {
  return rtl::StringReplaceAll(Pattern, u"%s", Arg);
}

struct TAdapterRegistry {
  std::mutex Lock;
  std::unordered_map<String, THtSQLAdapterFactory> Map;
};
// The registry is created at its first use, so it can be filled from static initialisers elsewhere
// whatever their order.
TAdapterRegistry& Adapters() {
  static TAdapterRegistry r;
  return r;
}

struct TElementRegistry {
  std::mutex Lock;
  std::unordered_map<String, THtNodeClass> Map;
  // The class for tags that have no entry of their own; null until "*" is registered.
  THtNodeClass Default = nullptr;
};
TElementRegistry& Elements() {
  static TElementRegistry r;
  return r;
}

// Walks the nodes after Root in document order and stops at the first one that is no longer below
// it. LowerTag must already be in lower case, since only the node's tag is converted. Returns null
// when nothing matches.
THtNode* FindDescendant(THtNode* Root, StringView LowerTag) {
  for (THtNode* n = Root->GetCount() > 0 ? Root->THtNode::GetNode(0) : nullptr; n; n = n->NextNode()) {
    if (!n->HasAsParent(Root)) break;
    if (rtl::AsciiLowerCase(n->Tag()) == LowerTag) return n;
  }
  return nullptr;
}

}  // namespace

// The base adapter has no data. CalcReportObjects takes the null as a query without a result and
// registers no variable for it.
std::unique_ptr<THtXMLNode> THtSQLAdapter::Query(const String&, const std::vector<std::pair<String, String>>&) {
  return nullptr;
}

void RegisterDataAdapter(const String& Name, THtSQLAdapterFactory Factory) {
  TAdapterRegistry& r = Adapters();
  std::lock_guard<std::mutex> g(r.Lock);
  // Names are kept in lower case, so lookups ignore case, and a second registration under a name
  // replaces the first.
  r.Map[rtl::LowerCase(Name)] = std::move(Factory);
}

bool HasDataAdapter(const String& Name) {
  TAdapterRegistry& r = Adapters();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Map.count(rtl::LowerCase(Name)) > 0;
}

// Adapters that a document has already created stay with that document; only later lookups find
// nothing.
void ClearDataAdapters() {
  TAdapterRegistry& r = Adapters();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Map.clear();
}

void RegisterReportElementClass(const String& Tag, THtNodeClass NodeClass) {
  TElementRegistry& r = Elements();
  std::lock_guard<std::mutex> g(r.Lock);
  // The first registration also ties the empty tag to the general node class, so that a later "*"
  // class does not take over nodes without a tag.
  if (r.Map.empty()) r.Map[String()] = &THtmlNode::ClassRef;
  r.Map[rtl::LowerCase(Tag)] = NodeClass;
  if (Tag == u"*") r.Default = NodeClass;
}

// An exact entry wins over the "*" class. The result is null when there is neither, which
// GetElementClass replaces with the general node class.
THtNodeClass FindReportElementClass(const String& Tag) {
  TElementRegistry& r = Elements();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Map.find(rtl::LowerCase(Tag));
  if (it != r.Map.end()) return it->second;
  return r.Default;
}

void ClearReportElementClasses() {
  TElementRegistry& r = Elements();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Map.clear();
  r.Default = nullptr;
}

// The string is built once and shared by all documents. The constructor places it in the context
// as "defaultstyle", where a report's template can pick it up.
const String& DefaultReportStyle() {
  static const String style =
      u"body {background: white}\n"
      u"@page {margin: 5mm 5mm}\n"
      u".page, .pagecount {display: inline}\n"
      u".page:before {content: counter(page)}\n"
      u".pagecount:before {content: counter(pagecount)}\n"
      u".float {text-align: right}\n"
      u".integer {text-align: center}\n"
      u".date {text-align: center}\n"
      u"table {border-collapse: collapse}\n"
      u".sort-up:after {content: \" \\25BC\"; text-decoration: none}\n"
      u".sort-down:after {content: \" \\25B2\"; text-decoration: none}\n"
      u"th a {color: inherit; text-decoration: none}\n"
      u"th a:hover {text-decoration: underline}\n"
      u".pageheader {position: running(heading); text-align: center}\n"
      u".pagefooter {position: running(footer); text-align: center}\n"
      u".group-tag {display: inline-block; background: #8a8; border: solid white 1px; border-radius: 3px; "
      u"box-shadow: 3 3 3 #444; draggable: true; color: white; margin: 1 4; padding: 2 4}\n"
      u".group-tag a {color: inherit; text-decoration: none}\n"
      u"pagebreak {display: block; page-break-after: always}\n"
      u".chartmenubutton {color: gray; position: absolute; margin-left: 5px; margin-top: 10px; display: none}\n"
      u".chartmenu {visibility: hidden; position: absolute; opacity: 0; transition: all 0.3s ease; top: 30px; "
      u"width: 100px; border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa}\n"
      u".chartsubmenu {display: none; position: absolute; color: gray; left: 80px; width: 150px; "
      u"border: solid silver 1px; background: white; box-shadow: 3px 3px 5px #aaa}\n"
      u".chartmenu-item {padding: 3px 3px}\n"
      u".chartmenu-item:hover .chartsubmenu {display: block; opacity: 0.95; top: 0px}\n"
      u".chartmenu-item:hover {background: highlight; color: white}\n"
      u".chart:hover .chartmenubutton {display: block}\n"
      u".chartmenubutton:hover .chartmenu {visibility: visible; opacity: 0.95; top: 20px}\n"
      u".sidebutton {display: none}\n"
      u"svg:hover .sidebutton {display: inline}\n"
      u".valuemark {font-size: 9px; color: navy}\n";
  return style;
}

// Splits the query at the separators and keeps the tokens that begin with a colon, without it: "a
// = :id and b > :from or c = :id" gives id and from, each once, in order of first appearance. Case
// counts when names are compared.
std::vector<String> ExtractParamNames(const String& SQL) {
  static const StringView separators = u" ,.+-*/<>=?()[]\r\n";
  std::vector<String> names;
  size_t start = 0;
  // The start may equal the size; that last round sees an empty token and ends the loop.
  while (start <= SQL.size()) {
    size_t end = start;
    while (end < SQL.size() && separators.find(SQL[end]) == StringView::npos) ++end;
    String token = rtl::Trim(StringView(SQL).substr(start, end - start));
    if (!token.empty() && token[0] == u':') {
      String name = rtl::Trim(StringView(token).substr(1));
      bool known = false;
      for (const String& n : names) known |= n == name;
      if (!name.empty() && !known) names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

// ---- The document ----

THtReportDocument::THtReportDocument() {
  // A single element whose attributes are the report's values: parameters, results of expressions
  // and the default style.
  ReportContext = std::make_unique<THtXMLNode>(u"<C/>");
  ReportContext->SetAttribute(u"defaultstyle", DefaultReportStyle());
}

THtReportDocument::~THtReportDocument() {
  // The children go first: a chart's processor may still refer to the variables.
  DeleteAllChildren();
}

std::unique_ptr<THtReportDocument> THtReportDocument::CreatefromString(const String& AText) {
  auto d = std::make_unique<THtReportDocument>();
  d->Parse(AText);
  return d;
}

std::unique_ptr<THtReportDocument> THtReportDocument::CreatefromFile(const String& FileName) {
  return CreatefromString(LoadStringFromFile(FileName));
}

// Only keeps the text. It cannot be parsed into nodes yet, because Render has to expand the
// templates in it first.
void THtReportDocument::Parse(const String& html) { fText = html; }

THtNodeClass THtReportDocument::GetElementClass(const String& ATag, THtNode* ARoot) {
  THtNodeClass cls = FindReportElementClass(ATag);
  if (!cls || cls == &THtNode::ClassRef) return &THtmlNode::ClassRef;
  return cls;
}

THtXMLNode* THtReportDocument::Variable(const String& Name) const {
  auto it = Vars.find(Name);
  return it == Vars.end() ? nullptr : it->second;
}

// The variable table holds plain pointers. With FreeAfterUse the document takes the node over;
// otherwise the caller has to keep it alive as long as the report may use it. Registering a name
// again redirects it and leaves the earlier node in the list of owned objects.
void THtReportDocument::RegisterVariable(const String& Name, THtXMLNode* V, bool FreeAfterUse) {
  Vars[Name] = V;
  if (FreeAfterUse && V) ReportObjects.emplace_back(V);
}

void THtReportDocument::RegisterScriptObject(const String& Name, void* AObject) {
  ReportScriptObjects[rtl::LowerCase(Name)] = AObject;
}

// Accepts a bare name or "name(params)": "abc(x=1)" looks up abc and hands "x=1" to its factory,
// the last character being dropped as the closing bracket. An empty name means the document's own
// adapter, which may be null, and an unknown name gives null, so callers have to check.
THtSQLAdapter* THtReportDocument::GetAdapter(const String& AdapterName) {
  if (AdapterName.empty()) return SQLAdapter;
  String name = AdapterName;
  String params;
  const size_t open = name.find(u'(');
  if (open != String::npos) {
    if (name.size() >= open + 2) params = name.substr(open + 1, name.size() - open - 2);
    name.erase(open);
  }
  THtSQLAdapterFactory factory;
  {
    // The lock covers only the copying of the factory. Calling it after the lock is released lets
    // a factory use the registry itself without a deadlock.
    TAdapterRegistry& r = Adapters();
    std::lock_guard<std::mutex> g(r.Lock);
    auto it = r.Map.find(rtl::LowerCase(name));
    if (it == r.Map.end()) return nullptr;
    factory = it->second;
  }
  std::unique_ptr<THtSQLAdapter> a = factory(params);
  if (!a) return nullptr;
  // Each call with a name creates a new adapter. The document keeps it, so the returned pointer
  // stays valid after this call.
  ReportAdapters.push_back(std::move(a));
  return ReportAdapters.back().get();
}

// Expands a text with the variables registered so far and the context, so the result depends on
// when it is called. Objects use it for their attributes and Render for the whole report.
String THtReportDocument::ProcessTemplate(const String& ATemplate) {
  THtTemplate t(ATemplate, ProcessTemplateScript);
  for (const auto& [name, node] : Vars) t.SetVariable(name, node);
  // Data packets load through their adapters when the report has them; none here.
  t.SetOnUpdateSection([](THtTemplate&, const String&) {});
  // The context goes in under the name "." after the report's variables, so it replaces a variable
  // of that name.
  t.SetVariable(u".", ReportContext.get());
  t.SetOnGetVariable(FGetTemplateVar);
  return t.Render(nullptr);
}

// Reads the object definitions from the raw text, before any template in it is expanded, and
// handles them in document order, so an object can build on the results of those before it. The
// plain text search spares reports without objects a full parse; it matches lower case only.
void THtReportDocument::CalcReportObjects() {
  if (fText.find(u"report-objects") == String::npos) return;
  THtmlNode tree;
  tree.Parse(fText);
  THtNode* objects = FindDescendant(&tree, u"report-objects");
  if (!objects) return;
  for (THtNode* o = objects->GetCount() > 0 ? objects->THtNode::GetNode(0) : nullptr; o; o = o->NextSibling()) {
    if (rtl::AsciiLowerCase(o->Tag()) != u"object") continue;
    const String name = o->GetAttribute(u"name");
    const String requires_ = o->GetAttribute(u"requires");
    // The "requires" attribute is a template too. If it expands to nothing but blanks, the
    // exception ends the rendering, with the object's own message when it has one.
    if (!requires_.empty() && rtl::Trim(ProcessTemplate(requires_)).empty()) {
      const String message = o->GetAttribute(u"requires-message");
      throw EHtReportException(message.empty() ? Formatted(SReportRequiresParameters, requires_) : message);
    }
    const String sqlText = o->GetAttribute(u"sql");
    if (!sqlText.empty()) {
      const String sql = ProcessTemplate(sqlText);
      const String type = o->GetAttribute(u"type");
      THtSQLAdapter* adapter = GetAdapter(type);
      if (!adapter) throw EHtReportException(Formatted(SNoSQLAdapterForType, type));
      std::vector<std::pair<String, String>> params;
      // An XML adapter gets the whole context as markup in one parameter. Other adapters get one
      // value for each name found in the expanded query.
      if (dynamic_cast<THtXMLAdapter*>(adapter)) {
        params.emplace_back(u"context", ReportContext->Code());
      } else {
        for (const String& p : ExtractParamNames(sql)) {
          String v = ReportContext->GetAttribute(p);
          // A parameter written as :id is looked up as "id" first and then as "ID".
          if (!ReportContext->HasAttribute(p)) v = ReportContext->GetAttribute(rtl::UpperCase(p));
          params.emplace_back(p, v);
        }
      }
      std::unique_ptr<THtXMLNode> packet = adapter->Query(sql, params);
      THtXMLNode* rows = packet ? packet->NodebyName(u"ROWDATA") : nullptr;
      // A query that returns no rows registers nothing, so its name keeps whatever it stood for
      // before.
      if (packet && rows && rows->GetCount() > 0) {
        THtXMLNode* first = rows->GetNode(0);
        if (rows->GetCount() == 1 && first->HasAttribute(u"XML")) {
          // A single row with an "XML" attribute is a wrapper, and its content becomes the packet.
          // The attribute belongs to the old packet, but the new node is built before the
          // assignment releases that one.
          packet = std::make_unique<THtXMLNode>(first->GetAttribute(u"XML"));
        } else {
          // The fields of the first row are copied to the packet itself, so a template can read
          // them without going through the rows.
          packet->CopyAttributesFrom(first);
        }
        RegisterVariable(name, packet.release(), true);
      }
    }
    const String value = o->GetAttribute(u"value");
    if (!value.empty()) {
      TScriptExpression e(value);
      // Expressions see the attributes of the context under lower-case names and nothing else;
      // false reports the name as unknown.
      e.OnGetVariable = [this](const String& N, rtl::Variant& V) {
        const String lower = rtl::LowerCase(N);
        if (ReportContext->HasAttribute(lower)) {
          V = rtl::Variant(ReportContext->GetAttribute(lower));
          return true;
        }
        return false;
      };
      String result = rtl::VarToStr(e.Evaluate());
      // The outcome of an expression may itself be a template, and is expanded before it is stored
      // for the objects after it.
      if (result.find(u"{{") != String::npos) result = ProcessTemplate(result);
      ReportContext->SetAttribute(name, result);
    }
    // Scripts run only under a host that runs them; the report itself has none. An object
    // without a query still gets its empty variable.
    if (sqlText.empty() && (!o->GetAttribute(u"script").empty() || FindDescendant(o, u"script")))
      RegisterVariable(name, new THtXMLNode(u"<Object/>"), true);
  }
}

// Goes by the parameters declared in the report, not by the list: an entry of ParamList without a
// declaration is ignored, and a declared one without a value is set to empty.
void THtReportDocument::ApplyParameters(const std::vector<std::pair<String, String>>& ParamList) {
  if (fText.find(u"report-params") == String::npos) return;
  THtmlNode tree;
  tree.Parse(fText);
  THtNode* params = FindDescendant(&tree, u"report-params");
  if (!params) return;
  for (THtNode* p = params->GetCount() > 0 ? params->THtNode::GetNode(0) : nullptr; p; p = p->NextSibling()) {
    if (rtl::AsciiLowerCase(p->Tag()) != u"param") continue;
    const String name = p->GetAttribute(u"name");
    String value;
    // The loop does not stop at a match, so of several entries with the same name the last one
    // counts.
    for (const auto& [n, v] : ParamList)
      if (n == name) value = v;
    if (value.empty()) {
      ReportContext->SetAttribute(name, String());
      continue;
    }
    // A temporary node carries the raw value as its "value" attribute for the parameter's
    // template. The rendered text is stored under the parameter's name and the raw value under the
    // name with "_value" added: for "city", as "city" and "city_value".
    THtXMLNode node(u"<p/>");
    node.SetAttribute(u"value", value);
    THtTemplate t(p->GetAttribute(u"template"), false);
    t.SetOnGetVariable(FGetTemplateVar);
    ReportContext->SetAttribute(name, t.Render(&node));
    ReportContext->SetAttribute(name + u"_value", value);
  }
}

String THtReportDocument::Render() {
  // The objects come first, since the expansion on the next line needs their variables and context
  // values.
  CalcReportObjects();
  String expanded = ProcessTemplate(fText);
  // Nodes of an earlier rendering are removed, so that a second call does not append to them.
  DeleteAllChildren();
  String prologue;
  {
    THtmlParser hp(std::move(expanded), false);
    hp.Root = this;
    hp.GlobalRoot = this;
    hp.IgnoreMetaEncoding = true;
    bool have = hp.NextItem();
    while (have && hp.TagType == htComment) have = hp.NextItem();
    // Declarations ("<!" ... ">") come as custom items.
    while (have && hp.TagType == htCustom) {
      // Leading declarations are collected as text and put before the document's markup at the
      // end; blank text between them is dropped, as are comments ahead of them.
      prologue += u"<!" + hp.Value + u">\n";
      have = hp.NextItem();
      while (have && hp.TagType == htString && rtl::Trim(hp.Value).empty()) have = hp.NextItem();
    }
    if (have) {
      // The loops above have already fetched the first item of the content. It has to be delivered
      // once more, or the tree would lose it.
      hp.RepeatCurrent = true;
      InternalParse(hp);
    }
  }
  // The definitions have done their work and are taken out of the tree, so that queries and
  // expressions do not appear in the output.
  if (THtNode* objects = FindDescendant(this, u"report-objects"))
    if (THtNode* parent = objects->Parent()) parent->DeleteChild(objects);
  return prologue + GetOuterHTML();
}

}  // namespace qv
