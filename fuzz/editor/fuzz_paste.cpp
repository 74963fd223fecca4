// Fuzz target of the preparation of pasted content: the first two bytes are editor options (the
// paste options among them), the bytes up to the next zero are clipboard HTML (UTF-8, with or
// without fragment markers and "SourceURL:"), the rest is plain text. The HTML goes through
// PrepareClipboardHTML of an editor holding a page and through the cleaning pass alone; the text
// through TextToPasteHTML. Afterwards nothing of the cleaning list is in the fragments or in the
// page's style elements (no dropped element, no "on..." attribute, no script or foreign data URL
// in a link or source, style text unchanged by a second cleaning), the plain text gave no markup
// of its own, and the panel was never asked to load anything. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "editor/clipboard_fragments.h"
#include "editor/windows/editor_clipboard_fragments.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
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

struct TSetup {
  TSetup() {
    RegisterElementKinds();
    UseScreenCanvasClass();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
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
