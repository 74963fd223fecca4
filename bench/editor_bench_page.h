// The page the editor benchmarks edit, as their Chromium peer (tools/browser_edit.py) builds it:
// the words of the corpus' HTML pages (letters only, two to fifteen of them, tags skipped, files
// in name order), twelve to a paragraph, and a headless editable editor of 800 x 600 holding it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "rtl/strings.h"

namespace bench_editor {

inline std::vector<std::string> CorpusWords(size_t Want) {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "html";
  std::vector<std::string> words;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return words;
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == ".html") files.push_back(f.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    std::string w;
    bool tag = false;
    for (char c : t) {
      if (c == '<') tag = true;
      if (!tag && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        w += c;
      } else if (!w.empty()) {
        if (w.size() > 1 && w.size() < 16) words.push_back(w);
        w.clear();
        if (words.size() >= Want) return words;
      }
      if (c == '>') tag = false;
    }
  }
  return words;
}

// The corpus Wikipedia page's body (between its body tags), Copies times over; empty without
// the corpus.
inline std::string WikipediaBody(int Copies) {
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path file =
      std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "html" / "wikipedia.html";
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string page = s.str();
  size_t b = page.find("<body");
  b = b == std::string::npos ? 0 : page.find('>', b) + 1;
  size_t e = page.rfind("</body>");
  if (e == std::string::npos || e < b) e = page.size();
  std::string body;
  for (int i = 0; i < Copies && b <= e; ++i) body += page.substr(b, e - b);
  return body;
}

// 1,000 paragraphs "p0" ... "p999" of twelve corpus words; empty without the corpus.
inline std::string ParagraphsHtml() {
  const std::vector<std::string> words = CorpusWords(12000);
  if (words.size() < 12000) return std::string();
  std::string html;
  for (int p = 0; p < 1000; ++p) {
    html += "<p id=p" + std::to_string(p) + ">";
    for (int w = 0; w < 12; ++w) html += (w ? " " : "") + words[size_t(p * 12 + w)];
    html += "</p>";
  }
  return html;
}

struct TEditorPage {
  fmx::TControl Host;
  qv::THtmlEditor Editor;
  explicit TEditorPage(const std::string& Html) {
    qv::RegisterElementKinds();
    Editor.SetParent(&Host);
    Editor.SetBounds(0, 0, 800, 600);
    Editor.HTML().SetText(rtl::UTF8ToUTF16(Html));
    Editor.Resize();
  }
  qv::TElement* Para(int I) { return Editor.Doc()->GetElementbyId(rtl::UTF8ToUTF16("p" + std::to_string(I))); }
};

}  // namespace bench_editor
