// The double-brace template language of the program's own markup. A template is text with value
// tags ("{{name}}", escaped on output), raw tags ("{{{name}}}" and "{{&name}}"), comments
// ("{{!...}}") and sections ("{{#name}}...{{/name}}", inverted "{{^name}}", non-empty tests
// "{{@name}}" and "{{@!name}}"), filled from XML data nodes and named variables. A section over a
// list repeats its body once per node; a section named after a registered template function
// hands its rendered body to the function.
//
// Template text is written by the program: text that comes from a converted document reaches a
// template only as data, never as template markup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "markup/xml_node.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {

class TFastString;

RTL_DECLARE_EXCEPTION(EHtTemplate, rtl::Exception)

enum THtTemplateTokenKind : uint8_t { ttkVariable, ttkVarHTML, ttkText, ttkTemplate };
enum THtTemplateItemKind : uint8_t { tiSection, tiVariable, tiText, tiComment };

// Sections nest at most this deep; a section tag deeper down stays text.
inline constexpr int32_t TemplateMaxSectionDepth = 256;
// One rendering writes at most this many characters, and renders at most TemplateMaxSteps
// items, before it stops with EHtTemplate.
inline constexpr int64_t TemplateMaxOutput = int64_t(64) << 20;
inline constexpr int64_t TemplateMaxSteps = int64_t(64) << 20;

struct THtTemplateToken {
  THtTemplateTokenKind Kind = ttkText;
  String Name;
  int32_t StartPos = 0;  // 1-based position of the token's first character
  int32_t EndPos = 0;    // 1-based position of its last character
};

class THtTemplateTokenizer {
 public:
  THtTemplateTokenizer(const String& AText, bool AProcessScript);
  // Reads the next token into Token; false (and Empty) at the end of the text.
  bool NextToken();
  // The template text of the current token as it stands.
  String TokenText() const;

  THtTemplateToken Token;
  bool Empty = false;
  bool ProcessScript = false;

 private:
  const String& FText;
  size_t FPos = 0;
};

using THtTemplateFunction = String (*)(const String& Text);

class THtTemplate;
class THtTemplateContext;

struct THtTemplateItem {
  THtTemplateItemKind Kind = tiText;
  bool Escape = false;
  bool Inverted = false;
  bool Nested = false;
  bool NonEmpty = false;
  String Name;
  THtTemplateFunction func = nullptr;
  std::vector<std::unique_ptr<THtTemplateItem>> Items;  // children of a section

  void Clear();
  // Builds the item from the tokenizer's current token; a section reads its children from the
  // tokens that follow. Depth is the number of sections around this item.
  void Parse(THtTemplateTokenizer& Tokenizer, int32_t Depth = 0);
  void Render(const THtTemplate& Template, THtTemplateContext& Context, TFastString& Output) const;
  void RenderChildItems(const THtTemplate& Template, THtTemplateContext& Context, TFastString& Output) const;
  static THtTemplateFunction GetFunction(const String& Name);
};

struct THtContext {
  int32_t IndexVar = 0;    // 0-based index of the current iteration
  int32_t IndexCount = 0;  // number of iterations
  THtXMLNode* Context = nullptr;  // the current data node; not owned
};

class THtContextStack {
 public:
  void Push(std::unique_ptr<THtContext>& Context);
  void Pop(std::unique_ptr<THtContext>& Context);
  THtContext* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  int32_t Count() const { return int32_t(FItems.size()); }
  THtContext* Get(int32_t Index) const { return FItems[size_t(Index)].get(); }

 private:
  std::vector<std::unique_ptr<THtContext>> FItems;
};

// Answers a variable's value before the template looks it up itself: true when Res holds it.
using THtGetVarEvent =
    std::function<bool(THtTemplate& Sender, THtTemplateContext& Context, const String& AVarName, String& Res)>;
using THtUpdateSectionEvent = std::function<void(THtTemplate& Sender, const String& SectionName)>;

class THtTemplateContext {
 public:
  THtTemplateContext();
  ~THtTemplateContext();
  THtTemplateContext(const THtTemplateContext&) = delete;
  THtTemplateContext& operator=(const THtTemplateContext&) = delete;

  // Stores Value under Name, replacing an earlier one; with FreeafterUse the context frees it.
  void SetVariable(const String& Name, THtXMLNode* Value, bool FreeafterUse = false);
  THtXMLNode* Variable(const String& Name) const;

  THtGetVarEvent FOnGetVar;
  std::vector<std::unique_ptr<THtXMLNode>> FObjects;
  std::unordered_map<String, THtXMLNode*> Vars;
  THtContextStack Stack;
  std::unique_ptr<THtContext> Context;
  void* TagObject = nullptr;
  // The rendering's budget: characters written and items rendered so far.
  int64_t Steps = 0;
};

class THtTemplate {
 public:
  THtTemplate(const String& ATemplate, bool AProcessScript);
  ~THtTemplate();
  THtTemplate(const THtTemplate&) = delete;
  THtTemplate& operator=(const THtTemplate&) = delete;

  String Render(THtXMLNode* AContext = nullptr);
  // Renders with a context of its own for this call; the template is only read, so several
  // threads may render one parsed template at once, each with its own data.
  String ThreadSafeRender(THtXMLNode* AContext, void* ATagObject, const THtGetVarEvent& AOnGetVar) const;
  String ThreadSafeRender(const std::vector<std::pair<String, String>>& AValues, void* ATagObject,
                          const THtGetVarEvent& AOnGetVar) const;
  static String RenderTemplate(const String& ATemplate, THtXMLNode* AContext, bool JSONMode = false,
                               void* ATagObject = nullptr);
  static String RenderTemplate(const String& ATemplate, const std::vector<std::pair<String, String>>& AValues);

  void SetVariable(const String& Name, THtXMLNode* Value) { FTemplateContext->SetVariable(Name, Value); }
  THtContext* Context() const { return FTemplateContext->Context.get(); }
  void SetOnGetVariable(const THtGetVarEvent& Event) { FTemplateContext->FOnGetVar = Event; }
  const THtUpdateSectionEvent& OnUpdateSection() const { return FOnUpdateSection; }
  void SetOnUpdateSection(const THtUpdateSectionEvent& Event) { FOnUpdateSection = Event; }
  bool JSONMode() const { return FJSONMode; }
  void SetJSONMode(bool Value) { FJSONMode = Value; }

  // The text value of a name, and the node list of a section name (none: std::nullopt).
  String GetValue(THtTemplateContext& Context, const String& Name) const;
  std::optional<std::vector<THtXMLNode*>> GetNodeList(THtTemplateContext& Context, const String& Name) const;

  bool NoTemplate = false;
  std::vector<std::unique_ptr<THtTemplateItem>> Items;
  int32_t TemplateSize = 0;
  int64_t Tag = 0;
  void* TagObject = nullptr;
  bool IgnoreLogicalSections = false;
  bool ProcessScript = false;

 private:
  friend struct THtTemplateItem;
  String RenderItems(THtTemplateContext& Context, int32_t Delta) const;

  THtUpdateSectionEvent FOnUpdateSection;
  bool FJSONMode = false;
  String FTemplate;
  std::unique_ptr<THtTemplateContext> FTemplateContext;
};

// Enters Function under Name in lower case, replacing a function of that name. The functions of
// the engine itself are registered before the first use of the registry.
void RegisterTemplateFunction(const String& Name, THtTemplateFunction Function);
// The names of the registered functions as they were registered, in no particular order.
std::vector<String> TemplateFunctionNames();

// The folder "include" may read from; empty (the default) lets it read nothing. Only regular
// files inside the folder are read.
void SetTemplateIncludeFolder(const String& Folder);

}  // namespace qv
