/*
 * Turns template text into a tree of items and renders that tree against data nodes. The
 * THtTemplate constructor drives the tokenizer and Parse, where a section consumes tokens up to
 * its own closing tag; text without "{{" skips both and is returned unchanged. Rendering walks the
 * tree, asks GetValue and GetNodeList for data and saves the current node and index on the context
 * stack around sections. Render uses the context kept in the template, ThreadSafeRender a fresh
 * one per call, and both run under limits on steps and length.
 */
#include "office/templates/html_templates.h"

#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/json.h"

namespace qv {

namespace {

bool StartsAt(const String& Text, size_t Pos, StringView What) {
  return Pos + What.size() <= Text.size() && StringView(Text).substr(Pos, What.size()) == What;
}

// Only the text is folded to lower case, so LowerWhat must be lower case already.
bool StartsAtLower(const String& Text, size_t Pos, StringView LowerWhat) {
  if (Pos + LowerWhat.size() > Text.size()) return false;
  for (size_t i = 0; i < LowerWhat.size(); ++i)
    if (rtl::AsciiLower(Text[Pos + i]) != LowerWhat[i]) return false;
  return true;
}

// The position of the next lower-cased match of LowerWhat at or after From, or npos.
size_t FindLower(const String& Text, size_t From, StringView LowerWhat) {
  if (LowerWhat.empty()) return From;
  for (size_t p = From; p + LowerWhat.size() <= Text.size(); ++p)
    if (rtl::AsciiLower(Text[p]) == LowerWhat[0] && StartsAtLower(Text, p, LowerWhat)) return p;
  return String::npos;
}

// Removes the marker character and surrounding blanks: "# rows " gives "rows". Name must not be
// empty.
String StripLeading(const String& Name) { return rtl::Trim(StringView(Name).substr(1)); }

}  // namespace

// ---- Tokenizer ----

THtTemplateTokenizer::THtTemplateTokenizer(const String& AText, bool AProcessScript)
    : ProcessScript(AProcessScript), FText(AText) {}

String THtTemplateTokenizer::TokenText() const {
  if (Token.StartPos < 1 || Token.EndPos < Token.StartPos) return String();
  // Positions are 1-based and inclusive: 3 to 6 means four characters from offset 2.
  return FText.substr(size_t(Token.StartPos - 1), size_t(Token.EndPos - Token.StartPos + 1));
}

bool THtTemplateTokenizer::NextToken() {
  const size_t n = FText.size();
  if (FPos >= n) {
    Empty = true;
    return false;
  }
  Token.StartPos = int32_t(FPos + 1);
  // Braces inside such an element are not seen as tags, because the whole element becomes one
  // token.
  if (FText[FPos] == u'<' && (StartsAtLower(FText, FPos, u"<template-") || (!ProcessScript && StartsAt(FText, FPos, u"<script")))) {
    // An element passed on whole: up to and past its closing tag (or the end of the text).
    size_t e = FPos + 1;
    while (e < n && FText[e] != u' ' && FText[e] != u'>') ++e;
    const String closing = u"</" + rtl::AsciiLowerCase(StringView(FText).substr(FPos + 1, e - FPos - 1)) + u">";
    size_t close = FindLower(FText, e, closing);
    size_t end = close == String::npos ? n : close + closing.size();
    Token.Kind = ttkTemplate;
    Token.Name = FText.substr(FPos, end - FPos);
    FPos = end;
  } else if (StartsAt(FText, FPos, u"{{")) {
    size_t p = FPos + 2;
    Token.Kind = ttkVariable;
    if (p < n && FText[p] == u'{') {
      ++p;
      Token.Kind = ttkVarHTML;
    }
    // A name ends at the first single "}". For "{{a}}" that is offset 3, and skipping two moves on
    // to 5; for "{{{a}}}" it is offset 4, and skipping three moves on to 7. An unclosed tag takes
    // the rest of the text.
    size_t close = FText.find(u'}', p);
    if (close == String::npos) close = n;
    Token.Name = FText.substr(p, close - p);
    // The closing braces are skipped without looking at them.
    FPos = std::min(n, close + (Token.Kind == ttkVarHTML ? 3 : 2));
  } else {
    size_t end = n;
    auto nearer = [&](size_t at) {
      if (at != String::npos && at < end) end = at;
    };
    // Searching from the next character gives each text token at least one character, so the
    // tokenizer always advances.
    nearer(FText.find(u"{{", FPos + 1));
    nearer(FText.find(u"<template-", FPos + 1));
    if (!ProcessScript) nearer(FText.find(u"<script", FPos + 1));
    Token.Kind = ttkText;
    Token.Name = FText.substr(FPos, end - FPos);
    FPos = end;
  }
  Token.EndPos = int32_t(FPos);
  return true;
}

// ---- Items ----

void THtTemplateItem::Clear() {
  // Children are freed level by level from a work list, so no depth of nesting recurses.
  std::vector<std::unique_ptr<THtTemplateItem>> pending = std::move(Items);
  Items.clear();
  while (!pending.empty()) {
    std::unique_ptr<THtTemplateItem> it = std::move(pending.back());
    pending.pop_back();
    for (auto& c : it->Items) pending.push_back(std::move(c));
    // The children were moved to the work list first, so destroying this item finds nothing below
    // it to recurse into.
    it->Items.clear();
  }
}

void THtTemplateItem::Parse(THtTemplateTokenizer& Tokenizer, int32_t Depth) {
  // This refers to the tokenizer's live token, which changes once children are read, so whatever
  // is needed from it is copied before the loop below.
  const THtTemplateToken& t = Tokenizer.Token;
  Escape = Inverted = Nested = NonEmpty = false;
  func = nullptr;
  Name = t.Name;
  switch (t.Kind) {
    case ttkVariable:
      // "{{}}" opens a section without a name, which "{{/}}" closes.
      if (Name.empty()) {
        Kind = tiSection;
        break;
      }
      Escape = true;
      switch (Name[0]) {
        case u'!':
          Kind = tiComment;
          break;
        case u'#':
          Kind = tiSection;
          Name = StripLeading(Name);
          // Only "#" sections can call functions. The look-up uses lower case, but Name keeps its
          // spelling because the closing tag must match it exactly.
          func = GetFunction(rtl::LowerCase(Name));
          break;
        case u'&':
          Kind = tiVariable;
          // A name starting with the entity "&lt;" keeps its "&" and stays escaped; any other
          // leading "&" asks for raw output.
          if (!rtl::StartsStr(u"&lt;", Name)) {
            Escape = false;
            Name = StripLeading(Name);
          }
          break;
        case u'@':
          Kind = tiSection;
          NonEmpty = true;
          Name = StripLeading(Name);
          if (!Name.empty() && Name[0] == u'!') {
            Inverted = true;
            Name.erase(0, 1);
          }
          break;
        case u'^':
          Kind = tiSection;
          Inverted = true;
          Name = StripLeading(Name);
          break;
        default:
          Kind = tiVariable;
      }
      break;
    case ttkVarHTML:
      Kind = tiVariable;
      break;
    case ttkText:
    case ttkTemplate:
      Kind = tiText;
      break;
  }
  // "{{@name}}" was taken as a section above, so this is reached by raw tags such as
  // "{{{@name}}}": the value of name is then itself looked up as a name.
  if (Kind == tiVariable && !Name.empty() && Name[0] == u'@') {
    Nested = true;
    Name.erase(0, 1);
  }
  if (Kind != tiSection) return;
  if (Depth >= TemplateMaxSectionDepth) {
    // Too deep: the tag stays as it was written.
    Kind = tiText;
    // Must be read before the next NextToken call, while the token is still this tag.
    Name = Tokenizer.TokenText();
    Escape = Inverted = NonEmpty = false;
    func = nullptr;
    return;
  }
  const String closing = u"/" + Name;
  while (Tokenizer.NextToken()) {
    // Nested sections consume their own closing tags inside the child's Parse, so a match here
    // belongs to this section. If none follows, the section runs to the end of the text.
    if (Tokenizer.Token.Kind == ttkVariable && Tokenizer.Token.Name == closing) return;
    auto child = std::make_unique<THtTemplateItem>();
    child->Parse(Tokenizer, Depth + 1);
    Items.push_back(std::move(child));
  }
}

namespace {

void Budget(THtTemplateContext& Context, const TFastString& Output) {
  // Counting items as well as characters also stops loops that write nothing.
  if (++Context.Steps > TemplateMaxSteps || Output.TotalLength() > TemplateMaxOutput)
    throw EHtTemplate(u"Template output too large");
}

void Append(THtTemplateContext& Context, TFastString& Output, const String& S) {
  // Checked in 64 bits before adding, so the buffer does not grow past the limit first.
  if (int64_t(Output.TotalLength()) + int64_t(S.size()) > TemplateMaxOutput)
    throw EHtTemplate(u"Template output too large");
  Output.Add(S);
}

}  // namespace

void THtTemplateItem::RenderChildItems(const THtTemplate& Template, THtTemplateContext& Context, TFastString& Output) const {
  for (const auto& c : Items) c->Render(Template, Context, Output);
}

void THtTemplateItem::Render(const THtTemplate& Template, THtTemplateContext& Context, TFastString& Output) const {
  Budget(Context, Output);
  switch (Kind) {
    case tiComment:
      return;
    case tiText:
      Append(Context, Output, Name);
      return;
    case tiVariable: {
      String v = Template.GetValue(Context, Name);
      if (Nested) v = Template.GetValue(Context, v);
      // Escaping comes last, on the final value, after a nested name has been resolved.
      if (Escape) v = Template.FJSONMode ? EscapeJSONString(v) : EscapeAttributeValue(v);
      Append(Context, Output, v);
      return;
    }
    case tiSection:
      break;
  }
  THtContext& cur = *Context.Context;
  // The pushed copy has the same node and index, so the body sees the same data but needs one more
  // ".." to reach an outer context.
  auto once = [&] {
    Context.Stack.Push(Context.Context);
    RenderChildItems(Template, Context, Output);
    Context.Stack.Pop(Context.Context);
  };
  if (func) {
    // The body goes to a buffer of its own, since the function needs the complete text. Its result
    // is added without escaping, and no context is pushed.
    TFastString inner(4096);
    RenderChildItems(Template, Context, inner);
    String text;
    inner.ToString(text);
    Append(Context, Output, func(text));
    return;
  }
  if (Name == u"-first") {
    // Comparing with Inverted covers both forms: "{{^-first}}" renders in every round but the
    // first. Outside a list index and count are both 0, so "-first" holds and "-last" does not.
    if ((cur.IndexVar == 0) != Inverted) once();
    return;
  }
  if (Name == u"-last") {
    if ((cur.IndexCount == cur.IndexVar + 1) != Inverted) once();
    return;
  }
  const String v = Template.GetValue(Context, Name);
  const String lv = rtl::AsciiLowerCase(v);
  if (NonEmpty) {
    // The plain test renders for a non-empty value, the inverted one for an empty value.
    if (v.empty() == Inverted) once();
    return;
  }
  const bool ignore = Template.IgnoreLogicalSections;
  if (lv == u"false" && !Inverted && !ignore) return;
  // Boolean and inverted sections render in the current context without a push, so they add no
  // ".." level for their body.
  const bool isBoolean = lv == u"true" || lv == u"false" || Inverted;
  // "{{#?row}}" renders its body only while the current node's tag is "row".
  if (!Name.empty() && Name[0] == u'?' && !ignore) {
    if (cur.Context && cur.Context->Tag() == StringView(Name).substr(1)) {
      if (isBoolean) {
        RenderChildItems(Template, Context, Output);
      } else {
        once();
      }
    }
    return;
  }
  const std::optional<std::vector<THtXMLNode*>> list = Template.GetNodeList(Context, Name);
  const bool vtrue = lv == u"true";
  if (!ignore) {
    // Without a list only the value "true" opens a plain section; a list, even an empty one, or
    // "true" closes an inverted one.
    if (!list && !vtrue && !Inverted) return;
    if ((list || vtrue) && Inverted) return;
  }
  int32_t n = list ? int32_t(list->size()) : 0;
  const bool iterating = n > 0;
  // A boolean section without nodes still renders its body once.
  if (isBoolean && n == 0) n = 1;
  if (!isBoolean) Context.Stack.Push(Context.Context);
  // Must be taken after the push, which puts a new object into Context.Context.
  THtContext& run = *Context.Context;
  const bool hasNodes = list && !list->empty();
  if (hasNodes) run.Context = (*list)[0];
  // Left alone when there are no nodes, so "-index" and "-last" in a boolean section still refer
  // to the enclosing loop.
  if (iterating) run.IndexCount = n;
  for (int32_t i = 0; i < n; ++i) {
    if (iterating) run.IndexVar = i;
    if (hasNodes) run.Context = (*list)[size_t(i)];
    RenderChildItems(Template, Context, Output);
  }
  if (!isBoolean) Context.Stack.Pop(Context.Context);
}

// ---- Contexts ----

void THtContextStack::Push(std::unique_ptr<THtContext>& Context) {
  // The original object moves to the stack and the caller goes on with a copy. References to the
  // original stay valid until it is popped and replaced.
  auto next = std::make_unique<THtContext>(*Context);
  FItems.push_back(std::move(Context));
  Context = std::move(next);
}

void THtContextStack::Pop(std::unique_ptr<THtContext>& Context) {
  if (FItems.empty()) throw EHtTemplate(u"Pop from empty stack");
  Context = std::move(FItems.back());
  FItems.pop_back();
}

THtTemplateContext::THtTemplateContext() : Context(std::make_unique<THtContext>()) { Vars.reserve(31); }

THtTemplateContext::~THtTemplateContext() = default;

void THtTemplateContext::SetVariable(const String& Name, THtXMLNode* Value, bool FreeafterUse) {
  Vars[Name] = Value;
  // Owned nodes live until the context is destroyed, even when the name is set again, so a node
  // must be handed over only once.
  if (FreeafterUse && Value) FObjects.emplace_back(Value);
}

THtXMLNode* THtTemplateContext::Variable(const String& Name) const {
  auto it = Vars.find(Name);
  return it == Vars.end() ? nullptr : it->second;
}

// ---- Template ----

THtTemplate::THtTemplate(const String& ATemplate, bool AProcessScript)
    : ProcessScript(AProcessScript), FTemplate(ATemplate), FTemplateContext(std::make_unique<THtTemplateContext>()) {
  if (FTemplate.find(u"{{") == String::npos) {
    NoTemplate = true;
    return;
  }
  // The cap leaves room to double the size in 32 bits when rendering.
  TemplateSize = int32_t(std::min<size_t>(FTemplate.size(), INT32_MAX / 4));
  // The tokenizer keeps a reference to the text, so it reads the member, which outlives it.
  THtTemplateTokenizer tokenizer(FTemplate, ProcessScript);
  while (tokenizer.NextToken()) {
    auto item = std::make_unique<THtTemplateItem>();
    item->Parse(tokenizer);
    Items.push_back(std::move(item));
  }
}

THtTemplate::~THtTemplate() {
  // Emptying each item first keeps the destructors from recursing through deeply nested sections.
  for (auto& it : Items) it->Clear();
}

String THtTemplate::RenderItems(THtTemplateContext& Context, int32_t Delta) const {
  TFastString fs(Delta);
  for (const auto& it : Items) it->Render(*this, Context, fs);
  String s;
  fs.ToString(s);
  return s;
}

String THtTemplate::Render(THtXMLNode* AContext) {
  if (NoTemplate) return FTemplate;
  THtTemplateContext& c = *FTemplateContext;
  if (AContext) {
    c.SetVariable(u".", AContext);
    c.Context->Context = AContext;
  } else {
    // Without an argument the node stored earlier under "." is used again; RenderTemplate relies
    // on this.
    c.Context->Context = c.Variable(u".");
  }
  c.SetVariable(u"context", c.Context->Context);
  // The context outlives the call, so each rendering has to start its budget afresh.
  c.Steps = 0;
  return RenderItems(c, std::max(4096, std::min(TemplateSize, INT32_MAX / 4) * 2));
}

String THtTemplate::ThreadSafeRender(THtXMLNode* AContext, void* ATagObject, const THtGetVarEvent& AOnGetVar) const {
  if (NoTemplate) return FTemplate;
  // Variables and the value handler set on the template are not seen here; only the arguments
  // count.
  THtTemplateContext c;
  c.TagObject = ATagObject;
  c.FOnGetVar = AOnGetVar;
  c.SetVariable(u".", AContext);
  c.SetVariable(u"context", AContext);
  c.Context->Context = AContext;
  const int32_t twice = std::min(TemplateSize, INT32_MAX / 4) * 2;
  return RenderItems(c, twice > 4094 ? twice : 4096);
}

namespace {

// The values become attributes of one node, where GetValue finds them by name. Pairs with an empty
// name are dropped.
std::unique_ptr<THtXMLNode> AttributeNode(const std::vector<std::pair<String, String>>& AValues) {
  auto node = THtXMLNode::CreateFromName(u"values");
  for (const auto& [name, value] : AValues)
    if (!name.empty()) node->SetAttribute(name, value);
  return node;
}

}  // namespace

String THtTemplate::ThreadSafeRender(const std::vector<std::pair<String, String>>& AValues, void* ATagObject,
                                     const THtGetVarEvent& AOnGetVar) const {
  // The context stores only a raw pointer, so the node is held here until rendering has finished.
  auto node = AttributeNode(AValues);
  return ThreadSafeRender(node.get(), ATagObject, AOnGetVar);
}

String THtTemplate::RenderTemplate(const String& ATemplate, THtXMLNode* AContext, bool JSONMode, void* ATagObject) {
  // With script processing off, "<script" elements pass through with their braces untouched.
  THtTemplate t(ATemplate, false);
  t.FJSONMode = JSONMode;
  t.SetVariable(u".", AContext);
  t.FTemplateContext->TagObject = ATagObject;
  return t.Render(nullptr);
}

String THtTemplate::RenderTemplate(const String& ATemplate, const std::vector<std::pair<String, String>>& AValues) {
  auto node = AttributeNode(AValues);
  return RenderTemplate(ATemplate, node.get());
}

}  // namespace qv
