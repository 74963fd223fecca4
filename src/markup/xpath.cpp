/*
 * Compiles a path string into a linked chain of steps and runs it against a node tree in three
 * ways: gathering matches or a value, calling back per match, or writing a value. The constructor
 * splits the path at slashes and hands bracket contents to a term parser; the evaluators share one
 * test for name and terms. Each evaluator drives a stack of frames, where a phase number says what
 * is left to do for the current child. Terms that hold paths of their own build a nested
 * processor, which inherits the node "current" stands for.
 */
#include "markup/xpath.h"

#include <optional>

#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/string_scanner.h"
#include "markup/xml_node.h"

namespace qv {

namespace {

// How many processors are being evaluated inside predicates on this thread.
thread_local int32_t tNesting = 0;

// The counter goes up even when the nesting is refused, and the destructor takes it down either
// way, so early returns and exceptions keep it balanced. A caller must test Allowed before it
// evaluates anything.
struct NestingGuard {
  bool Allowed;
  NestingGuard() : Allowed(++tNesting <= MaxXPathNesting) {}
  ~NestingGuard() { --tNesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

inline bool IsQuote(Char c) { return c == u'"' || c == u'\''; }

// A connective word (lower case) at p, in any letter case, followed by a blank.
bool AtConnective(const Char* p, const Char* pend, StringView word) {
  // At least one character must follow the word, so a trailing "and" is read as an operand;
  // "android" is no connective because its fourth character is not a blank.
  if (pend - p <= ptrdiff_t(word.size())) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (rtl::AsciiLower(p[i]) != word[i]) return false;
  Char after = p[word.size()];
  return after != 0 && after <= 32;
}

const Char* SkipBlanks(const Char* p, const Char* pend) {
  while (p < pend && *p <= 32) ++p;
  return p;
}

// Reads an operand: up to a blank, '!', '<', '=' or '>' outside quotes and brackets.
const Char* ReadOperand(const Char* p, const Char* pend, String& out, bool& isLiteral, bool& isAttr) {
  const Char* start = p;
  bool inQuote = false;
  int32_t depth = 0;
  for (; p < pend; ++p) {
    Char c = *p;
    if (IsQuote(c)) {
      inQuote = !inQuote;
    } else if (!inQuote) {
      // Brackets are counted so that an operand such as x[@n=1]/@v stays whole: its '=' is met at
      // depth 1 and does not end it.
      if (c == u'[') ++depth;
      else if (c == u']') --depth;
      else if (depth <= 0 && (c <= 32 || c == u'!' || c == u'<' || c == u'=' || c == u'>')) break;
    }
  }
  out = rtl::Trim(StringView(start, size_t(p - start)));
  // A literal loses its first and last character, so '' becomes an empty string with isLiteral
  // set; that flag later tells it from an operand that was not given. The flags are only ever set
  // here, so the caller passes them in as false.
  if (!out.empty() && IsQuote(out[0])) {
    isLiteral = true;
    out = out.size() >= 2 ? out.substr(1, out.size() - 2) : String();
  } else if (!out.empty() && out[0] == u'@') {
    isAttr = true;
    out.erase(0, 1);
  }
  return p;
}

// A 32-bit integer written as an optional sign and decimal digits, nothing else.
bool ReadInteger(StringView s, int64_t& v) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  if (i >= s.size()) return false;
  v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + (s[i] - u'0');
    // Stopping once the value passes 2147483648 keeps v from overflowing however long the digits
    // run. That one value is let through because it is valid after a minus sign; the range test at
    // the end rejects it without one.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (neg) v = -v;
  return v >= INT32_MIN && v <= INT32_MAX;
}

// A number written without quotes (an optional sign, digits, an optional fraction): in a
// comparison it stands for itself, as in x[@n>=10], not for a path to elements named so.
bool IsNumber(StringView s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i, ++digits;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i, ++digits;
  }
  return digits > 0 && i == s.size();
}

void SetValueOf(THtNode* n, const String& v) {
  if (auto* x = dynamic_cast<THtXMLNode*>(n)) x->SetValue(v);
  else n->SetContent(v);
}

}  // namespace

// ---- Compiling ----

TXPathProcessor::TXPathProcessor(const String& xpath) {
  const Char* p = xpath.data();
  const Char* pend = p + xpath.size();
  // For "//a" the first slash sets Root here and the second is left for ExtractPathPart, which
  // turns it into All. For ".//a" only "./" is dropped, so the step gets All without Root.
  if (p < pend && *p == u'/') {
    Root = true;
    ++p;
  }
  if (pend - p >= 2 && p[0] == u'.' && p[1] == u'/') p += 2;
  while (p < pend) {
    Nodes.emplace_back();
    ExtractPathPart(p, pend, &Nodes.back());
  }
  // The links are set in a second pass because they point into the vector, whose elements may move
  // while it grows. Nodes must not change size afterwards.
  for (size_t i = 0; i < Nodes.size(); ++i) {
    Nodes[i].Next = i + 1 < Nodes.size() ? &Nodes[i + 1] : nullptr;
    Nodes[i].Processor = this;
  }
}

void TXPathProcessor::ExtractPathPart(const Char*& p, const Char* pend, PXPathNode PN) {
  if (p < pend && *p == u'/') {
    PN->All = true;
    ++p;
  }
  const Char* start = p;
  const Char* bracket = nullptr;
  bool inQuote = false;
  int32_t depth = 0;
  for (; p < pend; ++p) {
    Char c = *p;
    if (IsQuote(c)) {
      inQuote = !inQuote;
    } else if (!inQuote) {
      if (c == u'[') {
        if (!bracket) bracket = p;
        ++depth;
      } else if (c == u']') {
        --depth;
      } else if (c == u'/' && depth <= 0) {
        break;
      }
    }
  }
  const Char* stop = p;
  String tag;
  if (bracket) {
    tag.assign(start, bracket);
    // The terms run to the step's last character, which should be the closing ']'.
    const Char* condEnd = stop - 1;
    if (condEnd > bracket + 1) ParseConditions(String(bracket + 1, condEnd), PN);
  } else {
    tag.assign(start, stop);
  }
  if (tag == u"*") {
    PN->Kind = xkAsterisk;
  } else if (tag == u"..") {
    PN->Kind = xkParent;
  } else if (rtl::SameText(tag, u"current")) {
    PN->Kind = xkCurrent;
  } else if (tag == u"text()") {
    PN->Kind = xkTag;
    tag.clear();
  } else if (!tag.empty() && tag[0] == u'@') {
    PN->Kind = xkAttr;
    tag.erase(0, 1);
  } else {
    PN->Kind = xkTag;
  }
  PN->Tag = std::move(tag);
  // The separator belongs to the step it follows, so "a/" compiles to one step, and in "a//b" the
  // second slash is left to mark b as a descendant search.
  if (p < pend && *p == u'/') ++p;
}

void TXPathProcessor::ParseConditions(const String& s, PXPathNode PN) {
  if (s.empty()) return;
  // Only text that is an integer from end to end is a position: "10" becomes index 10, while
  // "1=@n" fails ReadInteger and goes on to the term parser.
  if (s[0] >= u'0' && s[0] <= u'9') {
    int64_t v;
    if (ReadInteger(s, v)) {
      TXCondition c;
      c.ctype = ctIndex;
      c.index = int32_t(v);
      PN->Conditions.push_back(c);
      return;
    }
  }
  if (rtl::SameText(s, u"last()")) {
    TXCondition c;
    c.ctype = ctIndex;
    c.index = -1;
    PN->Conditions.push_back(c);
    return;
  }
  const Char* p = s.data();
  const Char* pend = p + s.size();
  p = SkipBlanks(p, pend);
  // For "@n>=10 and not @b" the first pass stores left "n" as an attribute, ctAboveEQ and right
  // "10"; the second reads "and" and "not" together as boNot and stores left "b" without an
  // operator.
  while (p < pend) {
    const Char* before = p;
    TXCondition c;
    p = SkipBlanks(p, pend);
    if (AtConnective(p, pend, u"and")) {
      p = SkipBlanks(p + 3, pend);
      if (AtConnective(p, pend, u"not")) {
        p += 3;
        c.Op = boNot;
      } else {
        c.Op = boAnd;
      }
    } else if (AtConnective(p, pend, u"not")) {
      p += 3;
      c.Op = boNot;
    } else if (AtConnective(p, pend, u"or")) {
      p += 2;
      c.Op = boOr;
    }
    p = SkipBlanks(p, pend);
    p = ReadOperand(p, pend, c.left, c.leftstr, c.leftattr);
    p = SkipBlanks(p, pend);
    bool hasOp = true;
    Char op = p < pend ? *p : Char(0);
    switch (op) {
      case u'=': c.ctype = ctEQ; ++p; break;
      case u'!': c.ctype = ctNotEQ; p += pend - p >= 2 ? 2 : 1; break;
      case u'<':
        if (pend - p >= 2 && p[1] == u'=') c.ctype = ctLessEQ, p += 2;
        else c.ctype = ctLess, ++p;
        break;
      case u'>':
        if (pend - p >= 2 && p[1] == u'=') c.ctype = ctAboveEQ, p += 2;
        else c.ctype = ctAbove, ++p;
        break;
      default: hasOp = false; break;
    }
    if (hasOp) {
      p = SkipBlanks(p, pend);
      p = ReadOperand(p, pend, c.right, c.rightstr, c.rightattr);
      p = SkipBlanks(p, pend);
    }
    PN->Conditions.push_back(std::move(c));
    if (p == before) ++p;  // never stand still on a character no rule takes
  }
}

// ---- Evaluation ----

bool TXPathProcessor::Matches(THtNode* C, TXPathNode* Step) {
  switch (Step->Kind) {
    case xkAsterisk: break;
    case xkTag:
    case xkCurrent:
      if (Step->Tag != C->FTag) return false;
      break;
    default: return false;
  }
  // The terms come after the name test, so predicates, which may run whole paths, are evaluated
  // only for nodes that passed it.
  return Step->Conditions.empty() || XPathTestConditions(C, Step);
}

void TXPathProcessor::XPathCollect(THtNode* Node, TXPathNode* Step, THtNodeList* List, bool FirstOnly) {
  // The walk keeps its own stack: one frame per node whose children are being examined.
  struct Frame {
    THtNode* Node;
    TXPathNode* Step;
    int32_t Next;   // index of the next child
    int32_t Phase;  // 0 examine the next child, 1 search below it, 2 test for the end
    THtNode* C;     // the child being handled
  };
  std::vector<Frame> stack;
  // Starts the evaluation of Step at n: steps that do not look at children finish at once,
  // others push a frame.
  auto enter = [&](THtNode* n, TXPathNode* s) {
    // Parent and current steps are followed in this loop without a frame, since each leads to a
    // single node. A missing parent or current node ends the branch without a match.
    while (true) {
      switch (s->Kind) {
        // An attribute is read from n itself and ends the chain: Next is not looked at. With a
        // list, the node that owns the attribute is added.
        case xkAttr:
          if (List) {
            if (n->HasAttribute(s->Tag)) List->Add(n);
          } else {
            Value = n->GetAttribute(s->Tag);
          }
          return;
        case xkParent:
          n = n->FParent;
          break;
        case xkCurrent:
          n = Current;
          break;
        default:
          if (n->FNodes && n->FNodes->Count() > 0) stack.push_back({n, s, 0, 0, nullptr});
          return;
      }
      if (!n) return;
      if (s->Next) {
        s = s->Next;
        continue;
      }
      if (List) List->Add(n);
      else Value = n->TextContent();
      return;
    }
  };
  enter(Node, Step);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.Phase == 0) {
      if (!f.Node->FNodes || f.Next >= f.Node->FNodes->Count()) {
        stack.pop_back();
        continue;
      }
      THtNode* C = f.Node->FNodes->GetNode(f.Next++);
      f.C = C;
      // The phase moves on before enter runs, because a push may reallocate the stack and leave f
      // dangling. For the same reason nothing in this loop reads f after a call to enter.
      f.Phase = 1;
      if (!Matches(C, f.Step)) continue;
      TXPathNode* s = f.Step;
      if (s->Next) {
        enter(C, s->Next);
        continue;
      }
      if (List) {
        List->Add(C);
        if (FirstOnly) stack.pop_back();
      } else {
        // The first match in document order gives the value: a descendant's text is part of
        // the match's own text, so nothing below it is searched.
        Value = C->TextContent();
        stack.pop_back();
      }
    } else if (f.Phase == 1) {
      f.Phase = 2;
      if (f.Step->All) enter(f.C, f.Step);
    } else {
      f.Phase = 0;
      // A result found deeper ends this frame too, so the stack unwinds frame by frame. An empty
      // Value does not count as a result, and the search goes on with the next child.
      if ((List && FirstOnly && List->Count() > 0) || (!List && !Value.empty())) stack.pop_back();
    }
  }
}

// Walks like XPathCollect but reports in another order: below a double-slash step, a node's
// descendants come before the node itself. ret carries the outcome of the frame or call that just
// finished to the frame beneath it on the stack.
bool TXPathProcessor::XPathVisit(THtNode* Node, TXPathNode* Step, const THtNodeProcRef& Proc) {
  struct Frame {
    THtNode* Node;
    TXPathNode* Step;
    int32_t Next;
    int32_t Phase;  // 0 take the next child, 1 after the descendants of C, 2 after the next step
    THtNode* C;
  };
  std::vector<Frame> stack;
  // An immediate result, or nothing when a frame was pushed.
  auto enter = [&](THtNode* n, TXPathNode* s) -> std::optional<bool> {
    while (s->Kind == xkParent) {
      if (!n->FParent) return true;
      n = n->FParent;
      if (!s->Next) {
        bool flag = true;
        Proc(n, flag);
        return flag;
      }
      s = s->Next;
    }
    if (s->Kind == xkAttr || !n->FNodes || n->FNodes->Count() == 0) return true;
    stack.push_back({n, s, 0, 0, nullptr});
    return std::nullopt;
  };
  if (auto r = enter(Node, Step)) return *r;
  bool ret = true;
  while (!stack.empty()) {
    Frame& f = stack.back();
    switch (f.Phase) {
      case 0: {
        // The count is read again for each child, so a callback that removes nodes cannot carry
        // the index past the end of the list.
        if (!f.Node->FNodes || f.Next >= f.Node->FNodes->Count()) {
          ret = true;
          stack.pop_back();
          break;
        }
        f.C = f.Node->FNodes->GetNode(f.Next++);
        f.Phase = 1;
        ret = true;
        // Descendants of C are visited before C itself.
        if (f.Step->All)
          if (auto r = enter(f.C, f.Step)) ret = *r;
        break;
      }
      case 1: {
        // False means that a callback asked to stop. The frame is dropped with ret still false, so
        // the frames beneath it do the same.
        if (!ret) {
          stack.pop_back();
          break;
        }
        f.Phase = 0;
        if (!Matches(f.C, f.Step)) break;
        if (!f.Step->Next) {
          bool flag = true;
          Proc(f.C, flag);
          if (!flag) {
            ret = false;
            stack.pop_back();
          }
          break;
        }
        f.Phase = 2;
        ret = true;
        if (auto r = enter(f.C, f.Step->Next)) ret = *r;
        break;
      }
      default: {
        f.Phase = 0;
        if (!ret) stack.pop_back();
        break;
      }
    }
  }
  return ret;
}

String TXPathProcessor::OperandValue(THtNode* Node, const String& Operand, bool IsLiteral, bool IsAttr) {
  if (IsLiteral || IsNumber(Operand)) return Operand;
  if (IsAttr) return Node->GetAttribute(Operand);
  if (Operand == u"text()") return Node->TextContent();
  // The guard starts only here, so literals, numbers, attributes and text() use up no nesting
  // level. A path beyond the limit reads as an empty string.
  NestingGuard guard;
  if (!guard.Allowed) return String();
  TXPathProcessor sub(Operand);
  // Inherited so that "current" in a nested predicate still means the node given to the outer
  // query, not the node under test.
  sub.Current = Current ? Current : Node;
  if (TXPathNode* s = sub.FirstStep()) sub.XPathCollect(sub.Root ? Node->Root() : Node, s, nullptr, true);
  return sub.Value;
}

bool TXPathProcessor::XPathTestConditions(THtNode* Node, TXPathNode* Step) {
  // Terms are folded from left to right without precedence: "a or b and c" is (a or b) and c, so
  // with a true and c false it gives false. Starting at true lets a first term without a
  // connective set the result alone.
  bool Result = true;
  for (const TXCondition& c : Step->Conditions) {
    bool R = false;
    if (c.ctype == ctIndex) {
      if (Node->FParent) R = c.index == -1 ? Node->FParent->LastChildTag() == Node : Node->ChildIndex() == c.index;
    } else if (c.leftstr || c.rightstr || !c.right.empty()) {
      // A comparison; a right operand written as an empty literal ('') is compared too.
      String L = OperandValue(Node, c.left, c.leftstr, c.leftattr);
      if (!c.rightstr && c.right.empty()) {
        R = !L.empty();
      } else {
        String Rv = OperandValue(Node, c.right, c.rightstr, c.rightattr);
        switch (c.ctype) {
          case ctEQ: R = L == Rv; break;
          case ctNotEQ: R = L != Rv; break;
          default: {
            // Ordering is defined for integers only; if either side is not one, R stays false.
            // With n="9", @n<10 compares 9 with 10 and holds, where comparing the texts would not.
            int64_t a, b;
            if (!ReadInteger(L, a) || !ReadInteger(Rv, b)) break;
            if (c.ctype == ctLess) R = a < b;
            else if (c.ctype == ctAbove) R = a > b;
            else if (c.ctype == ctLessEQ) R = a <= b;
            else R = a >= b;
            break;
          }
        }
      }
    } else if (c.leftattr) {
      R = Node->HasAttribute(c.left);
    } else if (c.left == u"text()") {
      R = !Node->TextContent().empty();
    } else {
      NestingGuard guard;
      if (guard.Allowed) {
        TXPathProcessor sub(c.left);
        sub.Current = Current ? Current : Node;
        if (TXPathNode* s = sub.FirstStep()) {
          THtNodeList list(false, false);
          sub.XPathCollect(Node, s, &list, true);
          R = list.Count() > 0;
        }
      }
    }
    switch (c.Op) {
      case boAnd: Result = Result && R; break;
      case boOr: Result = Result || R; break;
      case boNot: Result = Result && !R; break;
    }
  }
  return Result;
}

// Follows existing nodes and fills in what is missing. For "a/b/@c" below a node without children,
// the frame for a ends unmatched and adds a, the frame for b adds b below it, and the attribute
// step sets c there.
void TXPathProcessor::XPathSetStep(THtNode* Node, TXPathNode* Step, const String& AValue) {
  struct Frame {
    THtNode* Node;
    TXPathNode* Step;
    int32_t Next;
    int32_t Phase;  // 0 take the next child, 1 test it
    THtNode* C;
    bool Matched;
  };
  std::vector<Frame> stack;
  auto enter = [&](THtNode* n, TXPathNode* s) {
    while (true) {
      switch (s->Kind) {
        case xkAttr: n->SetAttr(s->Tag, AValue); return;
        case xkParent: n = n->FParent; break;
        case xkCurrent: n = dynamic_cast<THtXMLNode*>(Current); break;
        // A frame is pushed even for a node without children, unlike in XPathCollect, because
        // missing elements are created when the frame ends.
        default: stack.push_back({n, s, 0, 0, nullptr, false}); return;
      }
      if (!n) return;
      if (!s->Next) {
        SetValueOf(n, AValue);
        return;
      }
      s = s->Next;
    }
  };
  enter(Node, Step);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.Phase == 0) {
      if (f.Node->FNodes && f.Next < f.Node->FNodes->Count()) {
        f.C = f.Node->FNodes->GetNode(f.Next++);
        f.Phase = 1;
        if (f.Step->All) enter(f.C, f.Step);
        continue;
      }
      // No child matched: a plain name step creates its element.
      Frame done = f;
      stack.pop_back();
      // Only a bare name says what to create; an asterisk or a step with terms that found nothing
      // adds nothing.
      if (!done.Matched && done.Step->Kind == xkTag && done.Step->Conditions.empty())
        if (auto* x = dynamic_cast<THtXMLNode*>(done.Node)) {
          THtXMLNode* n = x->Add(done.Step->Tag);
          if (done.Step->Next) enter(n, done.Step->Next);
          else n->SetValue(AValue);
        }
      continue;
    }
    f.Phase = 0;
    if (!Matches(f.C, f.Step)) continue;
    f.Matched = true;
    // An inner step goes on to the next child afterwards: with two a children, "a/b" is written
    // below both.
    if (f.Step->Next) {
      enter(f.C, f.Step->Next);
      continue;
    }
    SetValueOf(f.C, AValue);
    if (!f.Step->All) stack.pop_back();  // only the first match is written
  }
}

// ---- Entry points ----

TRef<IHtNodeList> THtNode::XPath(const String& Path, bool FirstOnly, THtNode* Current) {
  // The list is handed to result before the walk starts. A path without steps returns it empty,
  // not null.
  auto* list = new THtNodeList(false, true);
  TRef<IHtNodeList> result(static_cast<IHtNodeList*>(list));
  TXPathProcessor p(Path);
  p.Current = Current ? Current : this;
  if (TXPathNode* s = p.FirstStep()) p.XPathCollect(this, s, list, FirstOnly);
  return result;
}

bool THtNode::XPath(const String& Path, const THtNodeProcRef& Proc) {
  TXPathProcessor p(Path);
  TXPathNode* s = p.FirstStep();
  if (!s) return true;
  return p.XPathVisit(p.Root ? Root() : this, s, Proc);
}

String THtNode::XPathValue(const String& Path, THtNode* Current) {
  TXPathProcessor p(Path);
  p.Current = Current ? Current : this;
  // "//a" starts at the root of the tree and ".//a" at this node, since only the first sets Root.
  // Without a match Value is still the empty string it began as.
  if (TXPathNode* s = p.FirstStep()) p.XPathCollect(p.Root ? Root() : this, s, nullptr, true);
  return p.Value;
}

void THtXMLNode::XPathSet(const String& APath, const String& AValue) {
  TXPathProcessor p(APath);
  if (TXPathNode* s = p.FirstStep()) p.XPathSetStep(this, s, AValue);
}

}  // namespace qv
