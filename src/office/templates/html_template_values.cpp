// The values and lists of template names, and the registry of template functions with the
// functions the engine brings.
#include <filesystem>
#include <mutex>
#include <system_error>

#include "editor/template_functions.h"
#include "foundation/date_parsing.h"
#include "foundation/number_routines.h"
#include "foundation/text_files.h"
#include "markup/node_list.h"
#include "office/templates/html_templates.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Searches direct children only and returns the first match. A null Node gives null, so look-ups
// can be chained without a test between them.
THtXMLNode* ChildByTag(const THtXMLNode* Node, StringView Tag) {
  if (!Node) return nullptr;
  for (int32_t i = 0, n = Node->GetCount(); i < n; ++i) {
    THtXMLNode* c = Node->GetNode(i);
    if (c && c->Tag() == Tag) return c;
  }
  return nullptr;
}

// Children with an empty tag do not count, here and in ElementChildren. Node must not be null.
bool HasElementChildren(const THtXMLNode* Node) {
  for (int32_t i = 0, n = Node->GetCount(); i < n; ++i)
    if (THtXMLNode* c = Node->GetNode(i); c && !c->Tag().empty()) return true;
  return false;
}

std::vector<THtXMLNode*> ElementChildren(const THtXMLNode* Node) {
  std::vector<THtXMLNode*> r;
  for (int32_t i = 0, n = Node->GetCount(); i < n; ++i)
    if (THtXMLNode* c = Node->GetNode(i); c && !c->Tag().empty()) r.push_back(c);
  return r;
}

// A data packet stands for its rows.
THtXMLNode* RowsOf(THtXMLNode* Node) {
  if (Node && Node->Tag() == u"DATAPACKET")
    if (THtXMLNode* rows = ChildByTag(Node, u"ROWDATA")) return rows;
  return Node;
}

// The first character of Format chooses the kind: "0.00" formats a number, "dd.mm.yyyy" a date.
// GetValue calls this only with a non-empty Format.
String FormatValue(const String& Value, const String& Format) {
  const Char c = Format[0];
  if (c == u'#' || c == u',' || c == u'.' || (c >= u'0' && c <= u'9'))
    return rtl::FormatFloat(Format, FastStrToFloat(Value));
  return rtl::FormatDateTime(Format, StrToDateTimeMask(Value, u""));
}

}  // namespace

// The order of the tests is the precedence: the host's handler, the special names, a variable
// whose name has no dot, and last the walk along a dotted name from the current node.
String THtTemplate::GetValue(THtTemplateContext& Context, const String& AName) const {
  String res;
  if (Context.FOnGetVar && Context.FOnGetVar(const_cast<THtTemplate&>(*this), Context, AName, res)) return res;
  // A handler that declined may still have written to res.
  res.clear();
  THtXMLNode* cur = Context.Context->Context;
  // Yields a tag instead of a value: "%name" comes out as "{{name}}".
  if (!AName.empty() && AName[0] == u'%') return u"{{" + AName.substr(1) + u"}}";
  if (AName == u"-index") return rtl::IntToStr(int64_t(Context.Context->IndexVar) + 1);
  if (AName == u".") {
    if (!cur) return String();
    return HasElementChildren(cur) ? cur->Code() : cur->GetValue();
  }
  // A plain name that is a variable yields the node's markup and hides a child or attribute of the
  // same name.
  if (AName.find(u'.') == String::npos)
    if (THtXMLNode* v = Context.Variable(AName)) return v->Code();
  if (AName == u"-tag") return cur ? cur->Tag() : String();

  String name = AName;
  String format;
  // Splits off a trailing format: "price(0.00)" becomes the name "price" and the format "0.00".
  // This must come before the loop, which would otherwise take the dot in the format for a step.
  if (!name.empty() && name.back() == u')') {
    size_t open = name.find(u'(');
    if (open != String::npos) {
      format = name.substr(open + 1, name.size() - open - 2);
      name.erase(open);
    }
  }
  THtXMLNode* d = cur;
  bool first = true;
  int32_t outer = Context.Stack.Count();
  while (name.find(u'.') != String::npos) {
    // Each ".." moves to the context saved by the next enclosing Push, so "..title" reads title
    // one level out and "....title" two levels out.
    if (rtl::StartsStr(u"..", name)) {
      while (rtl::StartsStr(u"..", name)) {
        // Get does not check its index, so climbing past the outermost saved context has to stop
        // here.
        if (outer <= 0) throw rtl::EListError(u"List index out of bounds");
        d = Context.Stack.Get(--outer)->Context;
        name.erase(0, 2);
      }
      continue;
    }
    // The dot in ".name" already bypassed the variable test above, so this form reads the current
    // node even when a variable has that name.
    if (name[0] == u'.') {
      name.erase(0, 1);
      continue;
    }
    const size_t dot = name.find(u'.');
    const String step = name.substr(0, dot);
    name.erase(0, dot + 1);
    THtXMLNode* next = d ? ChildByTag(d, step) : nullptr;
    if (!next) {
      // Only the first step may fall back to a variable; a later step that is missing makes the
      // whole value empty.
      if (!first) return String();
      next = Context.Variable(step);
      if (!next) return String();
    } else if (name.empty()) {
      return String();
    }
    d = next;
    first = false;
  }
  if (!d) return String();
  String s = name;
  // The name itself comes from an attribute of the current node, not of d: for "row.@field", where
  // the current node has field="price", price is looked up in row.
  if (!s.empty() && s[0] == u'@') s = cur ? cur->GetAttribute(s.substr(1)) : String();
  if (THtXMLNode* c = ChildByTag(d, s)) {
    res = c->GetValue();
  } else if (s.find(u'/') == String::npos) {
    res = d->GetAttribute(s);
  } else {
    res = d->GetNode1(s);
  }
  if (!format.empty()) res = FormatValue(res, format);
  return res;
}

// No value means there is no such list, while a vector without nodes is a list that was found but
// is empty. Render treats the two differently. The pointers returned are not owned by the vector.
std::optional<std::vector<THtXMLNode*>> THtTemplate::GetNodeList(THtTemplateContext& Context,
                                                                 const String& Name) const {
  THtXMLNode* cur = Context.Context->Context;
  const size_t slash = Name.find(u'/');
  if (slash != String::npos) {
    const String step = Name.substr(0, slash);
    THtXMLNode* base = nullptr;
    // An empty step, "." or the current node's own tag all mean the current node; otherwise a
    // child is tried, then a variable. The text after the first "/" goes to XPath, so "orders/row"
    // evaluates "row" on orders.
    if (cur && (step.empty() || step == u"." || step == cur->Tag()))
      base = cur;
    else
      base = ChildByTag(cur, step);
    if (!base) base = Context.Variable(step);
    if (!base) return std::nullopt;
    std::vector<THtXMLNode*> r;
    TRef<IHtNodeList> found = base->XPath(Name.substr(slash + 1));
    if (found)
      for (int32_t i = 0, n = found->GetCount(); i < n; ++i)
        if (auto* x = dynamic_cast<THtXMLNode*>(found->GetNode(i))) r.push_back(x);
    return r;
  }
  const size_t open = Name.find(u'(');
  if (open != String::npos && FOnUpdateSection) {
    // The handler gets the whole name, such as "rows(5)", and runs before the look-up, so that
    // "rows" is read as the handler left it.
    FOnUpdateSection(const_cast<THtTemplate&>(*this), Name);
    THtXMLNode* v = RowsOf(Context.Variable(Name.substr(0, open)));
    if (!v) return std::nullopt;
    // Here a node without element children is itself the single row; the dotted look-up below
    // returns no list in that case.
    if (!HasElementChildren(v)) return std::vector<THtXMLNode*>{v};
    return ElementChildren(v);
  }
  THtXMLNode* d = nullptr;
  size_t start = 0;
  bool firstStep = true;
  while (true) {
    const size_t dot = Name.find(u'.', start);
    const String step = Name.substr(start, dot == String::npos ? String::npos : dot - start);
    if (firstStep) {
      // The first step may name the current node itself, a child of it or a variable, in that
      // order. Later steps go through children only.
      if (cur && step == cur->Tag())
        d = cur;
      else
        d = ChildByTag(cur, step);
      if (!d) d = Context.Variable(step);
      firstStep = false;
    } else {
      d = ChildByTag(d, step);
    }
    if (!d) return std::nullopt;
    if (dot == String::npos) break;
    start = dot + 1;
  }
  // Only the end of the path is unwrapped, so a data packet in the middle has to be stepped
  // through by name.
  d = RowsOf(d);
  if (!HasElementChildren(d)) return std::nullopt;
  return ElementChildren(d);
}

// ---- Functions ----

namespace {

struct THtTemplateFunctionContainer {
  String Name;  // lower case: the key
  THtTemplateFunction F = nullptr;
  String Caption;  // as registered
};

// Function-local statics are built on first use, so static initialisers in other source files can
// call this in any order.
std::mutex& IncludeLock() {
  static std::mutex m;
  return m;
}
String& IncludeFolder() {
  static String folder;
  return folder;
}

String FnUpper(const String& T) { return rtl::UpperCase(T); }
String FnLower(const String& T) { return rtl::LowerCase(T); }
String FnTrim(const String& T) { return rtl::Trim(T); }

// Reads the file T only inside the folder a host allowed, and only a regular file.
String FnInclude(const String& T) {
  String folder;
  {
    // The folder is copied under the lock, and the file work then runs without holding it.
    std::lock_guard<std::mutex> g(IncludeLock());
    folder = IncludeFolder();
  }
  if (folder.empty() || T.empty()) return String();
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are resolved first, so ".." and symbolic links are gone before they are compared.
  const fs::path base = fs::weakly_canonical(fs::path(rtl::UTF16ToUTF8(folder)), ec);
  if (ec) return String();
  fs::path target = fs::path(rtl::UTF16ToUTF8(T));
  if (target.is_relative()) target = base / target;
  target = fs::weakly_canonical(target, ec);
  if (ec) return String();
  // Compares whole path components: a folder "/data/inc" does not admit "/data/include/x", as a
  // comparison of text prefixes would. An empty component, left by a trailing separator, ends the
  // comparison.
  auto b = base.begin();
  auto t = target.begin();
  for (; b != base.end() && !b->empty(); ++b, ++t)
    if (t == target.end() || *b != *t) return String();
  if (!fs::is_regular_file(target, ec) || ec) return String();
  if (fs::file_size(target, ec) > uint64_t(TemplateMaxOutput) || ec) return String();
  return LoadStringFromFile(rtl::UTF8ToUTF16(target.string()));
}

String FnCharsToRects(const String& T) {
  String r;
  for (size_t i = 0; i < T.size(); ++i) {
    r += u"<div class=\"charrect\">";
    r += T[i];
    // Keeps a surrogate pair in one box, since half a pair is not a character.
    if (T[i] >= 0xD800 && T[i] < 0xDC00 && i + 1 < T.size() && T[i + 1] >= 0xDC00 && T[i + 1] < 0xE000) r += T[++i];
    r += u"</div>";
  }
  return r;
}

// Widths beyond this leave the text as it is.
constexpr int32_t MaxPadWidth = 10000;

// Takes the width, a blank and the text: "5 abc" gives two blanks and "abc". Without a blank it
// throws.
String FnPadLeft(const String& T) {
  const size_t blank = T.find(u' ');
  if (blank == String::npos) throw rtl::EConvertError(u"'" + T + u"' is not a valid integer value");
  const int32_t width = rtl::StrToInt(StringView(T).substr(0, blank));
  String text = T.substr(blank + 1);
  // The comparison is signed, so a zero or negative width also returns the text unchanged and the
  // subtraction below cannot wrap.
  if (width > MaxPadWidth || int64_t(text.size()) >= width) return text;
  return String(size_t(width) - text.size(), u' ') + text;
}

String FnDate(const String& T) { return rtl::FormatDateTime(T, rtl::Now()); }

String FnFormatMoney(const String& T) { return rtl::FormatFloat(u"# ### ### ##0.##", FastStrToFloat(T)); }

// Takes a value and a format. "|" is preferred as separator so that the value may contain blanks;
// with neither separator the whole text is the format, applied to date value 0.
String FnFormatDate(const String& T) {
  size_t sep = T.find(u'|');
  if (sep == String::npos) sep = T.find(u' ');
  if (sep == String::npos) return rtl::FormatDateTime(T, 0.0);
  return rtl::FormatDateTime(StringView(T).substr(sep + 1), StrToDateTimeMask(StringView(T).substr(0, sep), u""));
}

// Takes "left=right:result" and splits at the first "=" and the first ":" after it: "x=x:a:b"
// gives "a:b", "x=y:a" gives nothing.
String FnEq(const String& T) {
  const size_t eq = T.find(u'=');
  if (eq == String::npos) return String();
  const size_t colon = T.find(u':', eq + 1);
  if (colon == String::npos) return String();
  if (StringView(T).substr(0, eq) != StringView(T).substr(eq + 1, colon - eq - 1)) return String();
  return T.substr(colon + 1);
}

struct TRegistry {
  std::mutex Lock;
  std::unordered_map<String, THtTemplateFunctionContainer> Map;
  TRegistry() {
    Map.reserve(16);
    const std::pair<const char16_t*, THtTemplateFunction> builtins[] = {
        {u"upper", FnUpper},       {u"lower", FnLower},           {u"trim", FnTrim},
        {u"include", FnInclude},   {u"charstorects", FnCharsToRects}, {u"padleft", FnPadLeft},
        {u"date", FnDate},         {u"formatmoney", FnFormatMoney}, {u"formatdate", FnFormatDate},
        {u"eq", FnEq}};
    for (const auto& [name, f] : builtins) {
      Map[name] = {name, f, name};
      RegisterTemplateFunctionName(name);
    }
  }
};

// The constructor enters the built-in functions before any caller gets the registry, so a host
// registering "upper" replaces the built-in one and is not overwritten later.
TRegistry& Registry() {
  static TRegistry r;
  return r;
}

}  // namespace

void RegisterTemplateFunction(const String& Name, THtTemplateFunction Function) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  const String key = rtl::LowerCase(Name);
  r.Map[key] = {key, Function, Name};
  // The editor lists the functions it may wrap a variable in.
  RegisterTemplateFunctionName(Name);
}

std::vector<String> TemplateFunctionNames() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  std::vector<String> names;
  for (const auto& [key, c] : r.Map) names.push_back(c.Caption);
  return names;
}

// Name must already be in lower case, as Parse passes it. Parse keeps the pointer, so a function
// registered later does not affect templates already parsed.
THtTemplateFunction THtTemplateItem::GetFunction(const String& Name) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Map.find(Name);
  return it == r.Map.end() ? nullptr : it->second.F;
}

// An include already running goes on with the folder it copied.
void SetTemplateIncludeFolder(const String& Folder) {
  std::lock_guard<std::mutex> g(IncludeLock());
  IncludeFolder() = Folder;
}

}  // namespace qv
