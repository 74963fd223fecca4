// The Markdown peer of bench_markdown: cmark-gfm with its table, strikethrough and autolink
// extensions, text in, HTML out.
#pragma once

#include <cstdlib>
#include <string>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

// Parses Markdown into a cmark node tree and renders that to an HTML string, with the extensions
// registered once per process and attached to a new parser on each call.
inline std::string CmarkGfmToHTML(const std::string& Text) {
  static const bool registered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)registered;
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
  for (const char* name : {"table", "strikethrough", "autolink"})
    if (cmark_syntax_extension* e = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser, e);
  cmark_parser_feed(parser, Text.data(), Text.size());
  cmark_node* doc = cmark_parser_finish(parser);
  // Rendering takes the extension list from the parser, so the parser is freed only after this;
  // the returned buffer is the caller's to free.
  char* html = cmark_render_html(doc, CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser));
  std::string r(html);
  free(html);
  cmark_node_free(doc);
  cmark_parser_free(parser);
  return r;
}
