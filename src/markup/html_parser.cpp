#include "markup/html_parser.h"

#include <memory>

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/object_list.h"
#include "foundation/robin_hood_dictionary.h"
#include "foundation/string_routines.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/node_tree.h"
#include "markup/string_scanner.h"
#include "markup/text_scan.h"
#include "rtl/codepage.h"
#include "rtl/numbers.h"
#include "rtl/stream.h"

namespace qv {

namespace {

bool IsSkippedInTag(THTMLTokenType t) { return t == htSpace || t == htComment || t == htDirective; }

bool SameAsciiText(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (rtl::AsciiLower(a[i]) != rtl::AsciiLower(b[i])) return false;
  return true;
}

// How a text relates to the default 8-bit code page.
enum TByteReading { brNotByteRead, brAscii, brBytes };

// The bytes of a text that was read byte for byte in the default 8-bit code page. brAscii when
// the text is ASCII (every decoding this parser switches to reads it the same); brNotByteRead
// when it holds characters that no such reading gives (it was decoded some other way already).
TByteReading ReadBytesOf(StringView s, RawByteString& bytes) {
  // The characters the code page gives for the bytes 0x80 to 0x9F.
  static const String high = [] {
    std::string b;
    for (int i = 0x80; i < 0xA0; ++i) b += char(i);
    return rtl::AnsiToString(b);
  }();
  size_t i = 0;
  while (i < s.size() && s[i] < 0x80) ++i;
  if (i == s.size()) return brAscii;
  bytes.assign(s.size(), '\0');
  for (size_t k = 0; k < i; ++k) bytes[k] = char(s[k]);
  for (; i < s.size(); ++i) {
    Char c = s[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      bytes[i] = char(c);
      continue;
    }
    size_t h = high.find(c);
    if (h == String::npos) return brNotByteRead;
    bytes[i] = char(0x80 + h);
  }
  return brBytes;
}

bool Redecode(String& s, THtmlEncoding enc, uint32_t cp) {
  RawByteString bytes;
  if (ReadBytesOf(s, bytes) != brBytes) return false;
  s = enc == heUTF8 ? rtl::UTF8ToUTF16(bytes) : rtl::DecodeCodePage(bytes, cp);
  return true;
}

}  // namespace

// ---- Construction ----

THtmlParser::THtmlParser(const String& s, bool AXMLMode) : FXMLMode(AXMLMode) {
  Tokenizer = new THTMLTokenizer(s, AXMLMode);
  Setup();
}

THtmlParser::THtmlParser(String&& s, bool AXMLMode) : FXMLMode(AXMLMode) {
  Tokenizer = new THTMLTokenizer(std::move(s), AXMLMode);
  Setup();
}

void THtmlParser::FreeParts() noexcept {
  delete Tokenizer;
  delete Attributes;
  delete AttrList;
  delete TagList;
  delete IncorrectStack;
}

void THtmlParser::Setup() {
  // A constructor that raises runs no destructor: what was made so far is freed here.
  try {
    SetupParts();
  } catch (...) {
    FreeParts();
    throw;
  }
}

void THtmlParser::SetupParts() {
  const bool AXMLMode = FXMLMode;
  const String& s = Tokenizer->FParser->s;
  IncorrectStack = new THtObjectList(false);
  TagList = new THtObjectDictionary(255, true, FieldOffset(&THtStringRec::Value), nullptr);
  AttrList = new THtObjectDictionary(511, true, FieldOffset(&THtStringRec::Value), nullptr);
  TStringParser& sp = *Tokenizer->FParser;
  if (s.size() >= 4 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
    // A UTF-8 byte-order mark read as 8-bit characters: the rest is UTF-8.
    sp.Skip(3);
    ChangeEncoding(heUTF8, 0);
  } else if (s.size() >= 2 && s[0] == 0xFEFF) {
    sp.Skip(1);
  }
  Tokenizer->FXMLMode = AXMLMode;
  Tokenizer->FTagList = TagList;
  if (!AXMLMode) {
    std::unique_ptr<THtStringRec> star(new THtStringRec(u"*"));
    TagList->AddObject(star.get());
    star.release();
  }
}

THtmlParser::~THtmlParser() { FreeParts(); }

void THtmlParser::SetCaseSensitive(bool Value) {
  FCaseSensitive = Value;
  Tokenizer->FCaseSensitive = Value;
}

void THtmlParser::SetXMLMode(bool Value) {
  FXMLMode = Value;
  Tokenizer->FXMLMode = Value;
}

void THtmlParser::RestartOn(const String& Text) { Tokenizer->FParser->Init(Text); }

// ---- Items ----

bool THtmlParser::NextItem() {
  if (RepeatCurrent) {
    RepeatCurrent = false;
    return !Tokenizer->FEof;
  }
  THTMLTokenizer& T = *Tokenizer;
  bool ok = T.NextToken(true);
  if (Attributes) Attributes->Clear();
  FReadAttributes.clear();
  Tag.clear();
  TagClosed = false;
  IsCloseTag = false;
  while (ok) {
    THTMLTokenType t = T.FTokenType;
    if (t == htString || t == htScript || t == htStyle || t == htComment || t == htDirective || t == htCData ||
        t == htCustom) {
      TagType = t;
      // The token's text is not read again: it moves into the item, and the buffer of the
      // item before goes back to the tokenizer, so that text runs reuse their buffers.
      Value.swap(T.FText);
      T.FText.clear();
      TagClosed = true;
      // "</" that led to no tag name does not make the text an end tag.
      IsCloseTag = false;
      StartPos = T.FStartPos;
      return !T.FEof;
    }
    if (t != htTagStart) {
      ok = T.NextToken(true);
      continue;
    }
    ok = T.NextToken(false);
    if (!ok) break;
    if (T.FTokenType == htTagClose) {
      IsCloseTag = true;
      ok = T.NextToken(false);
      if (!ok) break;
    }
    if (T.FTokenType == htIdent) {
      // The token's text moves into the item, as above (lowered in place when case is ignored).
      if (!FCaseSensitive)
        for (Char& ch : T.FText) ch = rtl::AsciiLower(ch);
      Tag.swap(T.FText);
      T.FText.clear();
      TagType = htIdent;
      Value.clear();
      if (!ReadTag()) return false;
      StartPos = T.FStartPos;
      return !T.FEof;
    }
    // Anything else is examined again under the same rules.
  }
  return false;
}

THtAttributes* THtmlParser::TakeAttributes() {
  if (!Attributes || Attributes->Count == 0) return nullptr;
  auto* taken = THtAttributes::CreateFilled(Attributes->List.begin(), Attributes->Count, Attributes->CaseSensitive,
                                            nullptr);
  Attributes->Clear();
  return taken;
}

// Reads the rest of a tag after its name. False when the text ends inside the tag.
bool THtmlParser::ReadTag() {
  THTMLTokenizer& T = *Tokenizer;
  bool ok = T.NextToken(false);
  bool ended = false;
  while (!ended) {
    if (!ok) return false;
    switch (T.FTokenType) {
      case htIdent:
        if (IsCloseTag) {
          ok = T.NextToken(false);
        } else {
          ReadAttribute(false);
          ok = !T.FEof;
        }
        break;
      case htTagStart:
        // A '<' inside a tag ends it; the next item starts with that '<'.
        --T.FParser->p;
        ended = true;
        break;
      case htTagEnd:
        ended = true;
        break;
      case htTagClose:
        TagClosed = true;
        ok = T.NextToken(false);
        break;
      case htScript:
      case htStyle:
        Value = T.FText;
        TagType = T.FTokenType;
        ended = true;
        break;
      default:
        ok = T.NextToken(false);
        break;
    }
  }
  if (Attributes) Attributes->AssignRead(FReadAttributes);
  if (!FXMLMode && !IsCloseTag) {
    if (!TagClosed && Tag == u"style") ReadRawElement(u"style");
    if (!TagClosed && Tag == u"script") ReadRawElement(u"script");
    if (T.FEof) return false;
    if (Tag == u"meta" && !IgnoreMetaEncoding) ApplyMetaEncoding();
  }
  return true;
}

// One attribute: the tokenizer stands on its name. Leaves the tokenizer on the token after the
// attribute, which the tag loop examines next.
void THtmlParser::ReadAttribute(bool) {
  THTMLTokenizer& T = *Tokenizer;
  // The name is copied: the tokenizer's text stays what an error message below reports. The
  // value's text moves (see NextItem), and both strings then move into the list.
  FAttrname = T.FText;
  if (!FCaseSensitive && FAttrname.find(u'{') == String::npos)
    for (Char& c : FAttrname) c = rtl::AsciiLower(c);
  bool ok = T.NextToken(false);
  while (ok && IsSkippedInTag(T.FTokenType)) ok = T.NextToken(false);
  if (!ok) return;
  if (!Attributes) Attributes = new THtAttributes(FCaseSensitive);
  if (T.FTokenType != htEq) {
    // A bare attribute takes its own name as value.
    if (!FAttrname.empty()) FReadAttributes.push_back({FAttrname, FAttrname, true});
    return;
  }
  ok = T.NextToken(true);
  while (ok && (T.FTokenType == htSpace || T.FTokenType == htComment)) ok = T.NextToken(true);
  if (!ok) return;
  if (FXMLMode && T.FTokenType != htString) {
    TStringParser& sp = *T.FParser;
    throw EHtmlParserException(rtl::Format(
        SAttributeValueExpected, {PrintableForMessage(FAttrname), PrintableForMessage(T.FText), int64_t(sp.Line()), int64_t(sp.Pos())}));
  }
  String prefix;
  if (T.FTokenType == htTagClose) {
    prefix = u"/";
    ok = T.NextToken(false);
  } else {
    while (ok && IsSkippedInTag(T.FTokenType)) ok = T.NextToken(true);
  }
  if (!ok) return;
  if (T.FTokenType != htIdent && T.FTokenType != htString) return;  // no usable value: dropped
  bool unquoted = T.FTokenType == htIdent;
  FAttrvalue.swap(T.FText);
  T.FText.clear();
  if (!prefix.empty()) FAttrvalue.insert(0, prefix);
  ok = T.NextToken(false);
  if (unquoted) {
    // An unquoted value runs on up to a blank or the end of the tag ("x.php?a=1&b=2").
    while (ok) {
      THTMLTokenType t = T.FTokenType;
      if (t == htSpace || t == htTagEnd || t == htScript || t == htStyle) break;
      if (t == htTagClose) FAttrvalue += u'/';
      else if (t == htEq) FAttrvalue += u'=';
      else if (t == htTagStart) FAttrvalue += u'<';
      else FAttrvalue += T.FText;
      ok = T.NextToken(false);
    }
  }
  // The strings move into the list at the end of the tag, where the first of equal names counts.
  if (!FAttrname.empty()) {
    // Token buffers are reused: one that once held a long text (a style or script) is not
    // handed to the list with all its room, the list keeps a copy of the value's size.
    for (String* s : {&FAttrname, &FAttrvalue})
      if (s->capacity() > s->size() + s->size() / 2 + 16) String(*s).swap(*s);
    FReadAttributes.push_back({std::move(FAttrname), std::move(FAttrvalue), false});
  }
}

// The content of a style or script element up to its end tag, which is consumed.
void THtmlParser::ReadRawElement(StringView Name) {
  THTMLTokenizer& T = *Tokenizer;
  TagClosed = true;
  while (T.NextToken(true)) {
    if (T.FTokenType == htIdent && SameAsciiText(T.FText, Name)) break;
    if (T.FTokenType == htString || T.FTokenType == htStyle || T.FTokenType == htCData) Value += T.FText;
  }
  while (!T.FEof && T.FTokenType != htTagEnd) T.NextToken(true);
}

// ---- Encodings ----

void THtmlParser::ApplyMetaEncoding() {
  if (!Attributes || Attributes->Count == 0 || FEncodingProcessed) return;
  String candidate;
  if (SameAsciiText(Attributes->GetAttribute(u"http-equiv"), u"content-type"))
    candidate = rtl::AsciiLowerCase(Attributes->GetAttribute(u"content"));
  if (candidate.empty()) candidate = rtl::AsciiLowerCase(Attributes->GetAttribute(u"charset"));
  if (candidate.empty()) return;
  FEncodingProcessed = true;
  if (candidate.find(u"utf-8") != String::npos) {
    ChangeEncoding(heUTF8, 0);
    return;
  }
  int32_t cp = CharsettoCodepage(candidate);
  if (cp == 0 || Encoding != heDefault || !rtl::IsCodePageSupported(uint32_t(cp))) return;
  TStringParser& sp = *Tokenizer->FParser;
  RawByteString bytes;
  if (ReadBytesOf(StringView(sp.p, size_t(sp.pend - sp.p)), bytes) == brBytes) {
    String text = rtl::DecodeCodePage(bytes, uint32_t(cp));
    if (!text.empty()) RestartOn(text);
  }
  Encoding = heANSI;
  Codepage = uint32_t(cp);
  if (Root) RedecodeNodes(Root, heANSI, Codepage);
}

void THtmlParser::ChangeEncoding(THtmlEncoding NewEncoding, uint32_t) {
  if (NewEncoding != heUTF8 || NewEncoding == Encoding) return;
  TStringParser& sp = *Tokenizer->FParser;
  RawByteString bytes;
  // Text that was not read byte for byte is decoded already and stays as it is; ASCII text
  // holds no multi-byte sequence.
  if (ReadBytesOf(StringView(sp.p, size_t(sp.pend - sp.p)), bytes) == brBytes) {
    size_t n = bytes.find('\0');
    if (n == RawByteString::npos) n = bytes.size();
    if (IsUTF8Buffer(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(std::min<size_t>(n, INT32_MAX)))) {
      RestartOn(rtl::UTF8ToUTF16(bytes));
      Encoding = heUTF8;
      if (Root) RedecodeNodes(Root, heUTF8, 0);
      return;
    }
  }
  Encoding = heUTF8;
}

void RedecodeNodes(THtNode* Node, THtmlEncoding AEncoding, uint32_t ACodePage) {
  if (!Node) return;
  // Pre-order over the subtree, without recursion.
  THtNode* n = Node;
  while (n) {
    if (!n->FContent.empty()) Redecode(n->FContent.Edit(), AEncoding, ACodePage);
    if (THtAttributes* a = n->FAttributes)
      for (int32_t i = 0; i < a->Count; ++i) {
        String v = a->GetValue(i);
        if (Redecode(v, AEncoding, ACodePage)) a->SetValue(i, v);
      }
    if (n->FNodes && n->FNodes->Count() > 0) {
      n = static_cast<THtNode*>(n->FNodes->Get(0));
      continue;
    }
    while (n && n != Node && !n->FNextSibling) n = n->FParent;
    n = (n && n != Node) ? n->FNextSibling : nullptr;
  }
}

THtmlEncoding THtmlParser::GetFileEncoding(const String& AFileName, int32_t& ACodePage) {
  ACodePage = 0;
  rtl::TFileStream f(AFileName, rtl::fmOpenRead);
  uint8_t buf[4096];
  int64_t n = f.Read(buf, sizeof buf);
  return GetBufferEncoding(buf, size_t(std::max<int64_t>(n, 0)), ACodePage);
}

THtmlEncoding THtmlParser::GetBufferEncoding(const uint8_t* Data, size_t Len, int32_t& ACodePage) {
  ACodePage = 0;
  size_t n = std::min<size_t>(Len, 4096);
  if (n == 0) return heDefault;
  if (n >= 3 && Data[0] == 0xEF && Data[1] == 0xBB && Data[2] == 0xBF) return heUTF8;
  if (n >= 2 && Data[0] == 0xFF && Data[1] == 0xFE) return heUTF16;
  for (size_t i = 0; i + 1 < n; ++i)
    if (Data[i] == 0 && Data[i + 1] == '<') return heUTF16;
  if (IsUTF8Buffer(Data, int32_t(n))) return heUTF8;
  String text = rtl::AsciiLowerCase(rtl::DecodeCodePage(Data, n, rtl::CP_ACP));
  size_t p = text.find(u"charset");
  if (p == String::npos) return heDefault;
  p = text.find(u'=', p + 7);
  if (p == String::npos) return heDefault;
  ++p;
  while (p < text.size() && (text[p] <= 32 || text[p] == u'"')) ++p;
  size_t e = p;
  while (e < text.size() && text[e] != 0 && text[e] != u'"' && text[e] != u'>') ++e;
  ACodePage = CharsettoCodepage(StringView(text).substr(p, e - p));
  return heDefault;
}

int32_t THtmlParser::CharsettoCodepage(StringView ACharset) {
  static const struct {
    const char16_t* Name;
    int32_t CodePage;
  } kNames[] = {{u"iso-8859-1", 1252},  {u"iso-8859-2", 28592}, {u"iso-8859-5", 28595}, {u"iso-8859-6", 28596},
                {u"iso-8859-7", 28597}, {u"iso-8859-9", 1254},  {u"iso-8859-8", 1255},  {u"koi8", 20866}};
  for (const auto& e : kNames)
    if (ACharset.find(e.Name) != StringView::npos) return e.CodePage;
  size_t w = ACharset.find(u"windows-");
  if (w != StringView::npos) {
    StringView digits = ACharset.substr(w + 8, 4);
    int32_t v = 0;
    if (digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](Char c) { return c >= u'0' && c <= u'9'; }))
      v = rtl::StrToIntDef(digits, 0);
    return v;
  }
  if (ACharset.find(u"gb2312") != StringView::npos) return 936;
  if (ACharset.find(u"utf-8") != StringView::npos) return 65001;
  if (ACharset.find(u"big5") != StringView::npos) return 950;
  return 0;
}

int32_t THtmlParser::GetMetaCharsetCodepage(const uint8_t* Buffer, int32_t Len) {
  if (!Buffer || Len < 20) return 0;
  const int32_t limit = std::min(Len - 20, 1000);
  auto at = [&](int32_t i, const char* s) {
    for (int32_t k = 0; s[k]; ++k)
      if (i + k >= limit || Buffer[i + k] != uint8_t(s[k])) return false;
    return true;
  };
  for (int32_t i = 0; i < limit; ++i) {
    if (!at(i, "<met") && !at(i, "<MET")) continue;
    int32_t j = i + 5;
    int32_t end = j;
    while (end < limit && Buffer[end] != '>') ++end;
    int32_t c = -1;
    for (int32_t k = j; k + 4 <= end; ++k)
      if (at(k, "char")) {
        c = k;
        break;
      }
    if (c < 0) {
      i = end;
      continue;
    }
    int32_t q = c + 7;
    while (q < limit && Buffer[q] != '=') ++q;
    if (q >= limit) return 0;
    ++q;
    while (q < limit && Buffer[q] == ' ') ++q;
    if (q < limit && (Buffer[q] == '"' || Buffer[q] == '\'')) ++q;
    String name;
    while (q < limit && Buffer[q] != ' ' && Buffer[q] != '"' && Buffer[q] != '\'' && Buffer[q] != '>')
      name += rtl::AsciiLower(Char(Buffer[q++]));
    return CharsettoCodepage(name);
  }
  return 0;
}

bool THtmlParser::IsUTF8Buffer(const uint8_t* Data, int32_t Len) {
  if (!Data) return false;
  bool seen = false;
  int32_t i = 0;
  auto cont = [&](int32_t k, uint8_t lo = 0x80, uint8_t hi = 0xBF) {
    return k < Len && Data[k] >= lo && Data[k] <= hi;
  };
  while (i < Len) {
    uint8_t b = Data[i];
    if (b < 0x80) {
      // Whole files are judged this way: ASCII runs are skipped in blocks.
      i += int32_t(AsciiPrefixLength(Data + i, size_t(Len - i)));
    } else if (b == 0xC0 || b == 0xC1) {
      return false;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!cont(i + 1)) return false;
      seen = true;
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      uint8_t lo = 0x80, hi = 0xBF;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
      if (!cont(i + 1, lo, hi) || !cont(i + 2)) break;
      seen = true;
      i += 3;
    } else {
      break;  // a stray continuation byte or a four-byte lead ends the walk
    }
  }
  return seen;
}

}  // namespace qv
