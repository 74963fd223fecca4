#include "editor/windows/editor_toolbar.h"

namespace qv {

namespace {
// An item name as an attribute value: only plain characters are kept.
String AttributeText(const String& S) {
  String r;
  for (char16_t c : S)
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')
      r += c;
  return r;
}
}  // namespace

String THtEditorToolbar::ItemsHTML() const {
  String h = u"<body style=\"margin:2px;white-space:nowrap\">";
  for (const TItem& i : Items) {
    h += u"<span class=\"ecbutton";
    if (!i.Enabled) h += u" disabled";
    if (i.Down) h += u" down";
    h += u"\" name=\"" + AttributeText(i.Name) + u"\" style=\"display:inline-block;padding:4px 6px\">";
    h += i.Content + u"</span>";
  }
  return h + u"</body>";
}

}  // namespace qv
