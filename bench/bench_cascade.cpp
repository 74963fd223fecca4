// Selector matching and the cascade for a large real document against bootstrap.css and the
// user-agent sheet, side by side with litehtml's document creation (parse, match, style; no
// render) on the same text.
//
// The document is the file named by QV_BENCH_CASCADE_HTML when set, else the Node.js API
// reference of the system (/usr/share/doc/nodejs/api/all.html, ~180,000 elements), else (or
// with QV_BENCH_CASCADE_HTML=corpus) the bodies of the UTF-8 pages in $QV_CORPUS/html
// repeated inside one body until it holds at least 10,000 elements. A
// <link rel="stylesheet" href="bootstrap.css"> is put at the start of its head, so that both
// engines take bootstrap.css in as the document's first sheet; the document's own <style>
// elements follow it. bootstrap.css comes from $QV_BENCH_BOOTSTRAP,
// else from the npm package in bench/peers (scripts/bench.sh and scripts/bench_css.sh install it).
//
// Quorvel, styled as the layout engine styles a document: the HTML becomes styled nodes whose
// presentational attributes become their own declarations; for every element, parents first,
// its style is reset and inherits from the parent's, the user-agent sheet, the document sheet
// (media for a screen 1024 px wide) and the element's own sheet are matched into a weight list,
// the winning declarations are stored into its computed style (AssignProps, which also applies
// the eager values) and its font size in pixels becomes the em base of its children.
//   BM_Quorvel_Cascade          matching + cascade over a document parsed and styled once
//                               (a restyle: the elements' own sheets are built already);
//   BM_Quorvel_ParseAndCascade  UTF-8 decoding, HTML parse, styled nodes, CSS parse, cascade
//                               and freeing the document: what litehtml's figure covers.
// litehtml (0.6): document::createFromString with a container that draws nothing, measures
// every text at a fixed width and answers bootstrap.css for the link; its master sheet is our
// user-agent sheet, so both engines read the same CSS. Its figure includes gumbo's parse, the
// splitting of text into word elements, the styling of every element and freeing the document.
//
// Rates are elements per second (items_per_second), counting the elements of our tree (tags
// other than comments and processing instructions) for both engines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_media.h"
#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "css/css_user_agent_sheet.h"
#include "css/styled_node.h"
#include "markup/attributes.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

#ifdef QV_HAVE_LITEHTML
#include <litehtml/litehtml.h>

#include "litehtml_null_container.h"
#include "quick.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
constexpr float kDocumentFontSize = 16;
constexpr size_t kMinElements = 10000;
const char kBootstrapHref[] = "bootstrap.css";

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// A rough count of start tags, to size the corpus document.
size_t CountStartTags(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '<' && ((s[i + 1] | 0x20) >= 'a' && (s[i + 1] | 0x20) <= 'z')) ++n;
  return n;
}

// Position of the first case-insensitive occurrence of Needle, or npos.
size_t FindNoCase(const std::string& s, const std::string& Needle, size_t From = 0) {
  auto it = std::search(s.begin() + std::min(From, s.size()), s.end(), Needle.begin(), Needle.end(),
                        [](char a, char b) { return (a | 0x20) == (b | 0x20); });
  return it == s.end() ? std::string::npos : size_t(it - s.begin());
}

// The content of the body element of a page (the whole page when it has none).
std::string BodyOf(const std::string& page) {
  size_t open = FindNoCase(page, "<body");
  if (open == std::string::npos) return page;
  size_t start = page.find('>', open);
  if (start == std::string::npos) return std::string();
  size_t end = FindNoCase(page, "</body", start);
  return page.substr(start + 1, (end == std::string::npos ? page.size() : end) - start - 1);
}

struct TInput {
  std::string Source;     // where the HTML came from
  std::string Html;       // UTF-8, with the bootstrap link in its head
  std::string Bootstrap;  // UTF-8
  std::string Problem;    // why there is no input
};

std::string CorpusDocument(std::string& Source) {
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus || !*corpus) return std::string();
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(corpus) / "html", ec))
    if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string once;
  for (const auto& p : files) {
    std::string s = ReadFile(p);
    int32_t cp = 0;
    qv::THtmlEncoding enc =
        qv::THtmlParser::GetBufferEncoding(reinterpret_cast<const uint8_t*>(s.data()), s.size(), cp);
    if (enc == qv::heUTF8 || cp == 65001) once += BodyOf(s);
  }
  size_t tags = CountStartTags(once);
  if (tags == 0) return std::string();
  std::string body;
  size_t copies = 0;
  while (CountStartTags(body) < kMinElements) {
    body += once;
    ++copies;
  }
  Source = "bodies of the UTF-8 pages of $QV_CORPUS/html, " + std::to_string(copies) + " times";
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

const TInput& Input() {
  static const TInput input = [] {
    TInput in;
    std::string html;
    const char* f = std::getenv("QV_BENCH_CASCADE_HTML");
    if (f && std::string(f) == "corpus") {
      html = CorpusDocument(in.Source);
    } else if (f && *f) {
      html = ReadFile(f);
      in.Source = f;
    } else if (const fs::path node = "/usr/share/doc/nodejs/api/all.html"; IsFile(node)) {
      html = ReadFile(node);
      in.Source = node.string();
    } else {
      html = CorpusDocument(in.Source);
    }
    if (html.empty()) {
      in.Problem = "no document: set QV_BENCH_CASCADE_HTML or QV_CORPUS";
      return in;
    }
    fs::path bootstrap;
    if (const char* f = std::getenv("QV_BENCH_BOOTSTRAP"); f && *f)
      bootstrap = f;
    else
      bootstrap = fs::path(QV_SOURCE_DIR) / "bench/peers/node_modules/bootstrap/dist/css/bootstrap.css";
    if (!IsFile(bootstrap)) {
      in.Problem = "no bootstrap.css: run scripts/bench.sh (it installs bench/peers) or set QV_BENCH_BOOTSTRAP";
      return in;
    }
    in.Bootstrap = ReadFile(bootstrap);
    std::string link = std::string("<link rel=\"stylesheet\" href=\"") + kBootstrapHref + "\">";
    size_t head = FindNoCase(html, "<head");
    size_t at = head == std::string::npos ? std::string::npos : html.find('>', head);
    if (at == std::string::npos)
      html.insert(0, "<head>" + link + "</head>");
    else
      html.insert(at + 1, link);
    in.Html = std::move(html);
    return in;
  }();
  return input;
}

bool HaveInput(benchmark::State& state) {
  if (Input().Problem.empty()) return true;
  state.SkipWithError(Input().Problem.c_str());
  return false;
}

// ---- Quorvel ---------------------------------------------------------------------------------

using namespace qv;

bool IsElement(const THtNode* n) {
  return n && n->TagType == htIdent && !n->FTag.empty() && n->FTag != u"!" && n->FTag != u"?";
}

String TextOf(const THtNode* n) {
  String s;
  if (n->FNodes)
    for (THtNode* c : *n->FNodes)
      if (c->FTag.empty()) s += c->Content();
  return s;
}

// A styled document: the sheet is declared before the tree, whose styles borrow its values.
class TStyledDocument {
 public:
  // Parses the HTML into styled nodes and every sheet it names into Sheet.
  void Build(const std::string& Html, const std::string& Bootstrap) {
    Root.Parse(rtl::UTF8ToUTF16(Html));
    Root.CreateStyle();
    Root.FStyle->FDisplay = dsBlock;
    Root.FStyle->IntFontSize = kDocumentFontSize;
    for (THtNode* n = Root.NextNode(); n; n = n->NextNode()) {
      auto* e = dynamic_cast<TStyledHTMLNode*>(n);
      if (!e || !IsElement(e)) continue;
      Elements.push_back(e);
      e->CreateStyle();
      if (THtAttributes* a = e->Attributes())
        for (int32_t i = 0; i < a->Count; ++i) e->ParseAttribute(a->GetName(i), a->GetValue(i));
      try {
        if (rtl::SameText(e->FTag, u"style")) {
          Sheet.Parse(TextOf(e));
        } else if (rtl::SameText(e->FTag, u"link") &&
                   rtl::SameText(e->GetAttribute(u"rel"), u"stylesheet") &&
                   e->GetAttribute(u"href") == rtl::UTF8ToUTF16(kBootstrapHref)) {
          Sheet.Parse(rtl::UTF8ToUTF16(Bootstrap));
        }
      } catch (const rtl::Exception&) {
        // A sheet the parser gives up on keeps the rules read before the error.
      }
    }
    Sheet.TestMediaSets(cmScreen, kScreenWidth, kScreenWidth);
  }

  // The cascade for every element, parents before children.
  void Cascade() {
    const TCSSStyleSheet& ua = DefaultStyleSheet();
    TCSSWeightList wl;
    for (TStyledHTMLNode* n : Elements) {
      TBaseElementStyle& s = *n->FStyle;
      n->ResetStyle(false);
      TStyledHTMLNode* parent = n->StyledParent();
      if (parent && parent->FStyle) s.Inherit(*parent->FStyle);
      if (!n->Flags.Contains(efSelfStyleProcessed)) {
        n->FreeSelfStyleSheet();
        n->BuildSelfStyleSheet();
      }
      wl.Clear();
      if (ua.Main)
        ua.GetElementSelectors(n, wl, ua.Main.get(), TCSSPseudo(), cmScreen, kScreenWidth,
                               kScreenWidth);
      if (Sheet.Main)
        Sheet.GetElementSelectors(n, wl, Sheet.Main.get(), TCSSPseudo(), cmScreen, kScreenWidth,
                                  kScreenWidth);
      if (n->SelfStyleSheet) n->SelfStyleSheet->GetAllSelectors(wl);
      s.AssignProps(wl, false);
      float px = FontSize(s).Px();
      s.IntFontSize = s.Zoom != 0 ? px / s.Zoom : px;
      Declarations += wl.Count();
    }
  }

  TCSSStyleSheet Sheet;
  TStyledHTMLNode Root;
  std::vector<TStyledHTMLNode*> Elements;
  int64_t Declarations = 0;  // weight-list entries of the last cascade, to check the work
};

// The document parsed once for the cascade-only benchmark (and the element count of both),
// styled once so that the elements' own sheets exist as they do for a restyle.
TStyledDocument& ParsedDocument() {
  static TStyledDocument* doc = [] {
    auto* d = new TStyledDocument;
    d->Build(Input().Html, Input().Bootstrap);
    d->Cascade();
    return d;
  }();
  return *doc;
}

void SetCounters(benchmark::State& state, size_t Elements) {
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Elements));
  state.counters["elements"] = double(Elements);
}

void BM_Quorvel_Cascade(benchmark::State& state) {
  if (!HaveInput(state)) return;
  TStyledDocument& doc = ParsedDocument();
  DefaultStyleSheet();
  for (auto _ : state) {
    doc.Declarations = 0;
    doc.Cascade();
    benchmark::DoNotOptimize(doc.Declarations);
  }
  SetCounters(state, doc.Elements.size());
  state.counters["rules"] = double(doc.Sheet.SectionCount());
  state.counters["decls_per_element"] =
      double(doc.Declarations) / double(std::max<size_t>(1, doc.Elements.size()));
}

void BM_Quorvel_ParseAndCascade(benchmark::State& state) {
  if (!HaveInput(state)) return;
  DefaultStyleSheet();
  size_t elements = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<TStyledDocument>();
    doc->Build(Input().Html, Input().Bootstrap);
    doc->Cascade();
    elements = doc->Elements.size();
    benchmark::DoNotOptimize(doc->Declarations);
  }
  SetCounters(state, elements);
}

// ---- litehtml --------------------------------------------------------------------------------

#ifdef QV_HAVE_LITEHTML

// The null container of the other benchmarks, at this benchmark's screen size and font size,
// loading bootstrap.css as its only style sheet.
class TCascadeContainer final : public TNullContainer {
 public:
  TCascadeContainer() : TNullContainer(kScreenWidth, kScreenHeight) {}
  int get_default_font_size() const override { return int(kDocumentFontSize); }
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) override {
    if (url == kBootstrapHref) text = Input().Bootstrap;
  }
};


// The nodes of litehtml's tree: elements and the word and space pieces it splits text into.
size_t CountLitehtmlNodes(const litehtml::element::ptr& e) {
  if (!e) return 0;
  size_t n = 1;
  for (size_t i = 0; i < e->get_children_count(); ++i) n += CountLitehtmlNodes(e->get_child(int(i)));
  return n;
}

void BM_Litehtml_CreateDocument(benchmark::State& state) {
  if (!HaveInput(state)) return;
  TCascadeContainer container;
  litehtml::context& ctx = LitehtmlContext();
  size_t nodes = 0;
  for (auto _ : state) {
    litehtml::document::ptr doc =
        litehtml::document::createFromString(Input().Html.c_str(), &container, &ctx);
    benchmark::DoNotOptimize(doc.get());
    if (nodes == 0) {
      state.PauseTiming();
      nodes = CountLitehtmlNodes(doc->root());
      state.ResumeTiming();
    }
  }
  SetCounters(state, ParsedDocument().Elements.size());
  state.counters["litehtml_nodes"] = double(nodes);
  // One iteration is a figure without a second to compare it with.
  if (state.iterations() < 2) state.SetLabel("one iteration only: raise --benchmark_min_time");
}

#endif

}  // namespace

BENCHMARK(BM_Quorvel_Cascade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quorvel_ParseAndCascade)->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_LITEHTML
// A document takes litehtml a second or more: the time is long enough for several runs.
BENCHMARK(BM_Litehtml_CreateDocument)->Unit(benchmark::kMillisecond)->MinTime(qvbench::MinTime(5.0));
#endif

int main(int argc, char** argv) {
  const TInput& in = Input();
  if (in.Problem.empty())
    std::fprintf(stderr, "bench_cascade: %s (%zu bytes), bootstrap.css %zu bytes, %zu elements\n",
                 in.Source.c_str(), in.Html.size(), in.Bootstrap.size(), ParsedDocument().Elements.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
