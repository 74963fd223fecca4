// Fuzz target of pasting: the first two bytes are editor options (the paste options among
// them) and the mode, the bytes up to the next zero are clipboard HTML (UTF-8, with or without
// fragment markers and "SourceURL:"), the rest is plain text.
//
// In one input of four the HTML goes through PrepareClipboardHTML of an editor holding a page;
// in one of four it is pasted (PastefromClipboard from the in-memory clipboard, the text beside
// it or alone) or dropped, HTML or text, at a place the bytes choose in an editable page of
// paragraphs, a list and a table, tracking on or off; the other inputs go through the cleaning
// steps alone. The text always goes through TextToPasteHTML. Afterwards nothing of the cleaning
// list is in the fragments, the page or its style elements (no dropped element, no "on..."
// attribute, no script or foreign data URL in a link or source, style text unchanged by a second
// cleaning), the plain text gave no markup of its own, the panel was never asked to load anything
// while preparing (in a page, pictures it shows are asked for, and what it answers is never
// written into the document; no address is resolved), web loading stayed off, the current element is one of the page's, and undo gives back the page
// as it was before the paste. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/web/inet_client.h"
#include "canvas/windows/clipboard.h"
#include "editor/clipboard_fragments.h"
#include "foundation/checksums.h"
#include "editor/windows/editor_clipboard_fragments.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "fmx/windows/drag_drop.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/html_node.h"
#include "markup/node_list.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

const char16_t* const kDropped[] = {u"script", u"iframe", u"frame", u"frameset", u"object", u"embed",
                                    u"applet", u"base",   u"meta",  u"link",     u"control"};
const char16_t* const kUrlAttributes[] = {u"href",     u"src",  u"xlink:href", u"action", u"formaction",
                                          u"background", u"poster", u"lowsrc",  u"dynsrc", u"longdesc",
                                          u"cite",     u"data", u"codebase",   u"srcset"};

void Check(bool Ok) {
  if (!Ok) std::abort();
}

// Whether a style text is as the cleaning leaves it.
void CheckStyle(const String& CSS) { Check(CleanPastedStyleText(CSS) == CSS); }

void CheckTree(THtNode& Root) {
  for (THtNode* n = Root.NextNode(); n; n = n->NextNode()) {
    const String& tag = n->Tag();
    if (tag.empty() || tag[0] == u'!') continue;
    const size_t colon = tag.rfind(u':');
    const StringView local = colon == String::npos ? StringView(tag) : StringView(tag).substr(colon + 1);
    for (const char16_t* d : kDropped) Check(!rtl::SameText(local, d));
    if (rtl::SameText(tag, u"style")) {
      CheckStyle(n->Content());
      if (n->ChildNodeList())
        for (THtNode* c : *n->ChildNodeList())
          if (c->Tag().empty()) CheckStyle(c->Content());
    }
    THtAttributes* a = n->Attributes();
    if (!a) continue;
    for (int32_t i = 0; i < a->Count; ++i) {
      const String& name = a->GetName(i);
      Check(!(name.size() >= 2 && rtl::AsciiLower(name[0]) == u'o' && rtl::AsciiLower(name[1]) == u'n'));
      for (const char16_t* u : kUrlAttributes)
        if (rtl::SameText(name, u)) Check(!IsUnsafeFragmentURL(a->GetValue(i)));
      if (rtl::SameText(name, u"style")) CheckStyle(a->GetValue(i));
    }
  }
}

// The fragment read as the editor will read it.
void CheckFragment(const String& HTML) {
  THtmlNode root;
  root.Parse(HTML);
  CheckTree(root);
}

// The page's element that is E, or null.
TElement* InPage(THtDocument* D, TElement* E) {
  for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement())
    if (e == E) return e;
  return nullptr;
}

// A paste or a drop of the input into an editable page.
void PasteIntoPage(const String& HTML, const String& Text, const THtEditorOptions& Options, uint8_t Mode,
                   uint8_t Place) {
  fmx::TControl host;
  THtmlEditor editor;
  editor.SetParent(&host);
  editor.SetBounds(0, 0, 400, 300);
  // Pictures the page shows are asked of the host as its rules say; what the host answers is
  // never written into the document. Nothing else is asked.
  static const std::string kPicture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0qvfuzz", 32);
  static const String kPictureBase64 = EncodeBase64NoBreaks(TBytes(kPicture.begin(), kPicture.end()));
  int32_t fetches = 0;
  editor.OnGetImage = [&](THtDocument*, const String&, TElement*) { return TBytes(kPicture.begin(), kPicture.end()); };
  editor.OnGetURL = [&](THtDocument*, const String&, TElement*) {
    ++fetches;
    return String();
  };
  editor.HTML().SetText(
      u"<html><head><style>p {color: red}</style></head><body><p>one two three</p><ul><li>item one</li>"
      u"<li>item two</li></ul><table><tr><td>cell one</td><td>cell two</td></tr></table><p>four five</p></body></html>");
  editor.Resize();
  editor.FocusGained();
  editor.SetOptions(Options);
  editor.TrackChanges = Mode & 0x10;
  editor.Author = u"A";
  THtDocument* doc = editor.Doc();
  if (!doc) return;
  // The caret in one of the page's texts, at a place of it.
  std::vector<TTextElement*> texts;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement())
    if (e->IsText() && !static_cast<TTextElement*>(e)->Content().empty() && !rtl::Trim(e->Content()).empty())
      texts.push_back(static_cast<TTextElement*>(e));
  if (texts.empty()) return;
  TTextElement* t = texts[Place % texts.size()];
  editor.CarettoElement(t, 1 + int32_t(Place >> 3) % int32_t(t->Content().size() + 1), true, false);
  const String before = doc->OuterHTML();
  const int32_t undo = editor.History->Count();
  if (Mode & 0x20) {
    fmx::TDragObject drop;
    drop.DataIsHTML = !HTML.empty() && !(Mode & 0x40);
    drop.Data = drop.DataIsHTML ? HTML : Text;
    editor.DragDrop(drop, rtl::TPointF(float(Place) * 1.5f, float(Place % 64) * 4));
    editor.DragEnd();
  } else {
    THtClipboard::SetHTML((Mode & 0x40) ? String() : HTML, Text, String());
    editor.PastefromClipboard();
  }
  doc = editor.Doc();
  Check(doc != nullptr);
  CheckTree(*doc);
  Check(fetches == 0);
  Check(doc->OuterHTML().find(kPictureBase64.substr(0, 24)) == String::npos);
  Check(!THtInetClient::WebLoadingAllowed());
  Check(!editor.Current() || InPage(doc, editor.Current()));
  // Undo writes its snapshot's markup back through the parser, which does not give every markup
  // back as it was: both sides are compared as the parser gives them.
  if (editor.History->Count() > undo) {
    while (editor.History->Count() > undo) editor.Undo();
    auto parsed = [&](const String& Html) {
      std::unique_ptr<THtDocument> scratch = editor.CreateDocument();
      scratch->Parse(Html);
      return scratch->OuterHTML();
    };
    const String undone = editor.Doc()->OuterHTML();
    if (undone != before && parsed(undone) != parsed(before)) {
      std::fprintf(stderr, "paste undone:\n%s\nexpected:\n%s\n", rtl::UTF16ToUTF8(undone).c_str(),
                   rtl::UTF16ToUTF8(before).c_str());
      std::abort();
    }
    Check(!editor.Current() || InPage(editor.Doc(), editor.Current()));
  }
}

struct TSetup {
  TSetup() {
    RegisterElementKinds();
    UseScreenCanvasClass();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  static const bool memory = (THtClipboard::UseMemoryStore(true), true);
  (void)memory;
  if (Size < 2 || Size > (1u << 20)) return 0;
  const uint32_t bits = uint32_t(Data[0]) | uint32_t(Data[1]) << 8;
  size_t zero = 2;
  while (zero < Size && Data[zero]) ++zero;
  const String html = rtl::UTF8ToUTF16(Data + 2, zero - 2);
  String text = zero < Size ? rtl::UTF8ToUTF16(Data + zero + 1, Size - zero - 1) : String();

  const THtEditorOptions options = EditorOptionsFromBits(bits);
  // The editor's whole preparation for one input in four (making the editor and loading its
  // page cost most of a run); the window-free steps for every input.
  if ((Data[0] & 3) == 0) {
    fmx::TControl host;
    THtmlEditor editor;
    editor.SetParent(&host);
    editor.SetBounds(0, 0, 400, 300);
    int32_t loads = 0;
    editor.OnGetImage = [&](THtDocument*, const String&, TElement*) {
      ++loads;
      return TBytes();
    };
    editor.OnGetURL = [&](THtDocument*, const String&, TElement*) {
      ++loads;
      return String();
    };
    editor.HTML().SetText(u"<html><head><style>p {color: red}</style></head><body><p>page</p></body></html>");
    editor.Resize();
    editor.SetOptions(options);
    const int32_t loadsBefore = loads;
    String pasted = html;
    PrepareClipboardHTML(editor, pasted);
    CheckFragment(pasted);
    if (THtDocument* d = editor.Doc()) CheckTree(*d);
    Check(loads == loadsBefore);
  } else if ((Data[0] & 3) == 1) {
    PasteIntoPage(html, text, options, Data[0], Data[1]);
  } else {
    String pasted = html;
    CutClipboardFragment(pasted);
    PrepareFragmentTree(pasted, ClipboardSourceBase(html), options.Contains(eoClearPastedFormatting));
    CheckFragment(pasted);
    CheckStyle(CleanPastedStyleText(CollectClipboardStyles(html)));
  }
  CheckFragment(CleanOutsideFragmentHTML(html));

  String t = text;
  TextToPasteHTML(t, options);
  // Only the paragraph and line-break tags are markup.
  String rest = rtl::StringReplaceAll(t, u"</p><p>", u"");
  rest = rtl::StringReplaceAll(rest, u"<br/>", u"");
  if (rest.rfind(u"<p>", 0) == 0) rest = rest.substr(3);
  if (rest.size() >= 4 && rest.compare(rest.size() - 4, 4, u"</p>") == 0) rest.resize(rest.size() - 4);
  Check(rest.find(u'<') == String::npos);

  return 0;
}
