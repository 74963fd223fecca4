#include "formats/help/chm_sheet_text.h"

#include "css/css_style_sheet.h"

namespace qv {

String CHMSheetText(const String& Sheet) {
  TCSSStyleSheet css;
  try {
    css.Parse(Sheet);
  } catch (const rtl::EOutOfMemory&) {
    throw;
  } catch (const rtl::Exception&) {
    // The rules read before the error stay.
  }
  String r = css.AsString();
  // Addresses in url() are written as they stand: a "</" among them is escaped.
  for (size_t at = r.find(u"</"); at != String::npos; at = r.find(u"</", at + 3)) r.insert(at + 1, 1, u'\\');
  return r;
}

}  // namespace qv
