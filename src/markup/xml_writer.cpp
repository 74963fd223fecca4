#include "markup/xml_writer.h"

#include <vector>

#include "foundation/fast_string.h"
#include "foundation/text_files.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "rtl/codepage.h"

namespace qv {

namespace {

inline bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsBlank(StringView s) {
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

// The replacement of one character that needs escaping, as ASCII, written to buf; its length.
// i points at the character and is advanced past a surrogate pair's low half.
int EscapeOne(StringView s, size_t& i, char* buf) {
  Char c = s[i];
  if (c <= 0xFF) return EscapeReference(c, false, buf);
  // A surrogate pair: "&#x" and the code point in six upper-case hexadecimal digits.
  uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
  ++i;
  static const char hex[] = "0123456789ABCDEF";
  buf[0] = '&';
  buf[1] = '#';
  buf[2] = 'x';
  for (int k = 0; k < 6; ++k) buf[3 + k] = hex[(cp >> (4 * (5 - k))) & 0xF];
  buf[9] = ';';
  return 10;
}

// Whether the character at i needs escaping (a high surrogate only as the start of a pair).
inline bool NeedsEscape(StringView s, size_t i) {
  Char c = s[i];
  if (c <= 0xFF) return XMLEscapeExtra[c] != 0;
  return IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]);
}

// The two output forms of the writers.
struct UTF16Out {
  TFastString& FS;
  void Add(StringView s) { FS.Add(s); }
  void AddAscii(const char* s) {
    while (*s) FS.AddChar(Char(*s++));
  }
  void AddEscaped(StringView s) { AddEscapedXMLText(FS, s); }
  void AddAttributes(const THtAttributes* a) {
    if (a) a->FastAsString(FS);
  }
  void AddBreak(int32_t Level) {
    FS.Add2Char(u'\r', u'\n');
    if (Level > 0) FS.AddSpaces(Level * 2);
  }
  static constexpr bool UTF8 = false;
};

struct UTF8Out {
  TFastRawString& FS;
  void Add(StringView s) { FS.AddUTF8(s); }
  void AddAscii(const char* s) { FS.Add(std::string_view(s)); }
  void AddEscaped(StringView s) { AddEscapedXMLTextUTF8(FS, s); }
  void AddAttributes(const THtAttributes* a) {
    if (a) a->FastAsUTF8String(FS);
  }
  void AddBreak(int32_t Level) {
    FS.Add2Char('\r', '\n');
    if (Level > 0) FS.AddSpaces(Level * 2);
  }
  static constexpr bool UTF8 = true;
};

// The markup of a comment, instruction or CDATA node; false for any other node.
template <typename Out>
bool WriteSpecial(Out& out, const THtNode* n) {
  switch (n->TagType) {
    case htComment: out.AddAscii("<!--"); out.Add(n->FContent); out.AddAscii("-->"); return true;
    case htDirective: out.AddAscii("<?"); out.Add(n->FContent); out.AddAscii("?>"); return true;
    case htCData: out.AddAscii("<![CDATA["); out.Add(n->FContent); out.AddAscii("]]>"); return true;
    default: return false;
  }
}

// The content of an element with the tag already open: UTF-16 leaves blank content out when the
// element has a child list (Formatted: always), UTF-8 writes whatever is not empty.
template <typename Out>
void WriteElementContent(Out& out, const THtNode* n, bool Formatted) {
  if (n->FContent.empty()) return;
  if constexpr (!Out::UTF8) {
    if ((Formatted || n->FNodes) && IsBlank(n->FContent)) return;
  }
  out.AddEscaped(n->FContent);
}

// One walk for both writers. A frame is an element whose children are being written.
template <typename Out>
void WriteTree(Out& out, const THtNode* top, bool Formatted) {
  struct Frame {
    const THtNode* Node;
    int32_t Level;
    int32_t Next;  // index of the next child to write
  };
  std::vector<Frame> stack;
  // Writes the node's opening part; true when its children follow (a frame was pushed).
  auto open = [&](const THtNode* n, int32_t level) -> bool {
    if (WriteSpecial(out, n)) return false;
    if (n->FTag.empty()) {
      out.AddEscaped(n->FContent);
      return false;
    }
    if (Formatted && (Out::UTF8 || (n != top && n->FParent))) out.AddBreak(level);
    out.AddAscii("<");
    out.Add(n->FTag);
    out.AddAttributes(n->FAttributes);
    if (!n->FNodes && n->FContent.empty()) {
      out.AddAscii("/>");
      return false;
    }
    out.AddAscii(">");
    WriteElementContent(out, n, Formatted);
    stack.push_back({n, level, 0});
    return true;
  };
  open(top, 0);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const THtNode* n = f.Node;
    int32_t count = n->FNodes ? n->FNodes->Count() : 0;
    if (f.Next < count) {
      const THtNode* c = n->FNodes->GetNode(f.Next++);
      open(c, f.Level + 1);  // may grow the stack; f is not used after this
      continue;
    }
    if (Formatted && n->FNodes) {
      bool elementChild = false;
      for (THtNode* c : *n->FNodes)
        if (c->TagType == htIdent) {
          elementChild = true;
          break;
        }
      if (elementChild) out.AddBreak(f.Level);
    }
    out.AddAscii("</");
    out.Add(n->FTag);
    out.AddAscii(">");
    stack.pop_back();
  }
}

void AddInstructions(TFastString& FS, const THtXMLNode* n) {
  if (const TStringList* pis = n->ProcessingInstructins())
    for (int32_t i = 0; i < pis->Count(); ++i) {
      FS.Add2Char(u'<', u'?');
      FS.Add(pis->Strings(i));
      FS.Add2Char(u'?', u'>');
      FS.Add2Char(u'\r', u'\n');
    }
}

}  // namespace


int32_t XMLEscapeLength(StringView S) {
  int64_t r = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    Char c = S[i];
    if (c <= 0xFF) {
      r += XMLEscapeExtra[c];
    } else if (IsHighSurrogate(c) && i + 1 < S.size() && IsLowSurrogate(S[i + 1])) {
      r += 8;
      ++i;
    }
  }
  return r > INT32_MAX ? INT32_MAX : int32_t(r);
}

String EscapeXMLText(const String& S, int32_t Extra) {
  if (S.empty()) return String();
  if (Extra < 0) Extra = XMLEscapeLength(S);
  if (Extra == 0) return S;
  String r;
  r.reserve(S.size() + size_t(Extra));
  char buf[12];
  StringView v(S);
  for (size_t i = 0; i < v.size(); ++i) {
    if (!NeedsEscape(v, i)) {
      r.push_back(v[i]);
      continue;
    }
    int len = EscapeOne(v, i, buf);
    for (int k = 0; k < len; ++k) r.push_back(Char(buf[k]));
  }
  return r;
}

void AddEscapedXMLText(TFastString& FS, StringView S) {
  size_t run = 0;
  char buf[12];
  for (size_t i = 0; i < S.size(); ++i) {
    if (!NeedsEscape(S, i)) continue;
    if (i > run) FS.Add(S.data() + run, int64_t(i - run));
    int len = EscapeOne(S, i, buf);
    for (int k = 0; k < len; ++k) FS.AddChar(Char(buf[k]));
    run = i + 1;
  }
  if (S.size() > run) FS.Add(S.data() + run, int64_t(S.size() - run));
}

void AddEscapedXMLTextUTF8(TFastRawString& FS, StringView S) {
  size_t run = 0;
  char buf[12];
  for (size_t i = 0; i < S.size(); ++i) {
    if (!NeedsEscape(S, i)) continue;
    if (i > run) FS.AddUTF8(S.substr(run, i - run));
    int len = EscapeOne(S, i, buf);
    FS.Add(buf, len);
    run = i + 1;
  }
  if (S.size() > run) FS.AddUTF8(S.substr(run));
}

void WriteXMLCompact(TFastString& FS, const THtNode* Node) {
  UTF16Out out{FS};
  WriteTree(out, Node, false);
}

void WriteXMLCompactUTF8(TFastRawString& FS, const THtNode* Node) {
  UTF8Out out{FS};
  WriteTree(out, Node, false);
}

void WriteXMLFormatted(TFastString& FS, const THtNode* Node) {
  UTF16Out out{FS};
  WriteTree(out, Node, true);
}

void WriteXMLFormattedUTF8(TFastRawString& FS, const THtNode* Node) {
  UTF8Out out{FS};
  WriteTree(out, Node, true);
}

String XMLNodeCode(const THtNode* Node) {
  TFastString fs(65531);
  WriteXMLCompact(fs, Node);
  return fs.AsString();
}

// ---- Methods of THtXMLNode ----

String THtXMLNode::Code() const {
  TFastString fs(65531);
  AddInstructions(fs, this);
  WriteXMLCompact(fs, this);
  return fs.AsString();
}

String THtXMLNode::FormattedCode() const {
  TFastString fs(65535);
  AddInstructions(fs, this);
  WriteXMLFormatted(fs, this);
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8Code(bool AddHeader) const {
  TFastRawString fs(65530);
  if (AddHeader) fs.Add(std::string_view(XMLUTF8Header)).AddChar('\n');
  WriteXMLCompactUTF8(fs, this);
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8FormattedCode(bool AddHeader) const {
  TFastRawString fs(65535);
  if (AddHeader) fs.Add(std::string_view(XMLUTF8Header));
  WriteXMLFormattedUTF8(fs, this);
  return fs.AsString();
}

String THtXMLNode::InnerCode() const {
  if (FTag.empty()) return String();
  TFastString fs(65535);
  AddEscapedXMLText(fs, FContent);
  if (FNodes)
    for (THtNode* c : *FNodes) WriteXMLCompact(fs, c);
  return fs.AsString();
}

void THtXMLNode::SaveToFileANSI(const String& FileName) const {
  SaveAnsiStringToFile(rtl::StringToAnsi(Code()), FileName);
}

void THtXMLNode::SaveToFileUTF8(const String& FileName) const {
  SaveRawStringToFile("\xEF\xBB\xBF" + UTF8Code(true), FileName);
}

void THtXMLNode::SaveToFileUTF8Format(const String& FileName) const {
  SaveRawStringToFile("\xEF\xBB\xBF" + UTF8FormattedCode(true), FileName);
}

}  // namespace qv
