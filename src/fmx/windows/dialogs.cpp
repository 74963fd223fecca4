/*
 * Runs two modal GTK dialogs and carries values between the public fields and the widgets. Each
 * Execute builds a fresh dialog from the fields, blocks in gtk_dialog_run, and writes the user's
 * choices back only after a confirming answer. The dialog is destroyed last, because the results
 * are read out of it. A cancelled dialog leaves the fields as they were, and the fields seed the
 * next call. Texts cross to GTK as UTF-8 and lengths as millimetres.
 */
#include "fmx/windows/dialogs.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fmx/windows/forms.h"

namespace fmx {

namespace {

std::string U8(const rtl::String& S) { return rtl::UTF16ToUTF8(S); }

}  // namespace

// Splits at the bars first, then pairs neighbours: "PNG|*.png|All" gives three parts and one pair.
// An empty Filter gives one empty part and so no pair.
std::vector<std::pair<rtl::String, rtl::String>> TSaveDialog::FilterPairs(const rtl::String& Filter) {
  std::vector<rtl::String> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = Filter.find(u'|', start);
    parts.push_back(Filter.substr(start, bar == rtl::String::npos ? rtl::String::npos : bar - start));
    if (bar == rtl::String::npos) break;
    start = bar + 1;
  }
  std::vector<std::pair<rtl::String, rtl::String>> r;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) r.emplace_back(parts[i], parts[i + 1]);
  return r;
}

bool TSaveDialog::Execute() {
  if (!TApplication::Initialized()) return false;
  GtkWidget* d = gtk_file_chooser_dialog_new(U8(Title).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Abbrechen",
                                             GTK_RESPONSE_CANCEL, "_Speichern", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
  // GTK itself asks about an existing file, before gtk_dialog_run returns the accept answer.
  gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  const auto pairs = FilterPairs(Filter);
  for (size_t i = 0; i < pairs.size(); ++i) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, U8(pairs[i].first).c_str());
    // A pattern may list several globs separated by ";".
    const std::string pat = U8(pairs[i].second);
    size_t s = 0;
    for (;;) {
      const size_t semi = pat.find(';', s);
      // "*.jpg;*.jpeg" adds two patterns to the one filter; empty pieces, as after a closing ";",
      // are skipped.
      const std::string one = pat.substr(s, semi == std::string::npos ? std::string::npos : semi - s);
      if (!one.empty()) gtk_file_filter_add_pattern(f, one.c_str());
      if (semi == std::string::npos) break;
      s = semi + 1;
    }
    gtk_file_chooser_add_filter(fc, f);  // the chooser takes the floating reference
    // FilterIndex counts from 1, so 2 selects pairs[1]; an index outside the list selects nothing
    // here.
    if (int32_t(i) + 1 == FilterIndex) gtk_file_chooser_set_filter(fc, f);
  }
  if (!FileName.empty()) gtk_file_chooser_set_current_name(fc, U8(FileName).c_str());
  const bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT;
  if (ok) {
    if (gchar* name = gtk_file_chooser_get_filename(fc)) {
      FileName = rtl::UTF8ToUTF16(name);
      g_free(name);
    }
    if (GtkFileFilter* chosen = gtk_file_chooser_get_filter(fc)) {
      // The list is ours but the filters in it belong to the chooser, so only the links are freed.
      GSList* all = gtk_file_chooser_list_filters(fc);
      const int idx = g_slist_index(all, chosen);
      g_slist_free(all);
      if (idx >= 0) FilterIndex = idx + 1;
    }
  }
  gtk_widget_destroy(d);
  return ok && !FileName.empty();
}

bool TPageSetupDialog::Execute() {
  if (!TApplication::Initialized()) return false;
  GtkWidget* d = gtk_page_setup_unix_dialog_new(nullptr, nullptr);
  GtkPageSetup* setup = gtk_page_setup_new();
  // 21000 becomes 210.0 mm; a zero or negative size is first raised to a hundredth of a
  // millimetre.
  const double w = std::max(1, PageWidth) / 100.0, h = std::max(1, PageHeight) / 100.0;
  const bool landscape = w > h;
  // The paper is described upright and turned by the orientation: 29700 x 21000 becomes 210 x 297
  // mm plus landscape.
  GtkPaperSize* paper =
      gtk_paper_size_new_custom("custom", "custom", std::min(w, h), std::max(w, h), GTK_UNIT_MM);
  // A named paper of the same size is shown by its name.
  GList* papers = gtk_paper_size_get_paper_sizes(FALSE);
  for (GList* l = papers; l; l = l->next) {
    auto* p = static_cast<GtkPaperSize*>(l->data);
    if (std::fabs(gtk_paper_size_get_width(p, GTK_UNIT_MM) - std::min(w, h)) < 0.6 &&
        std::fabs(gtk_paper_size_get_height(p, GTK_UNIT_MM) - std::max(w, h)) < 0.6) {
      gtk_paper_size_free(paper);
      // A copy, since the list is freed below together with its papers.
      paper = gtk_paper_size_copy(p);
      break;
    }
  }
  g_list_free_full(papers, reinterpret_cast<GDestroyNotify>(gtk_paper_size_free));
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_left_margin(setup, std::max(Margin.Left, MinMargin.Left) / 100.0, GTK_UNIT_MM);
  gtk_page_setup_set_top_margin(setup, std::max(Margin.Top, MinMargin.Top) / 100.0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, std::max(Margin.Right, MinMargin.Right) / 100.0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, std::max(Margin.Bottom, MinMargin.Bottom) / 100.0, GTK_UNIT_MM);
  gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(d), setup);
  g_object_unref(setup);
  const bool ok = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_OK;
  if (ok) {
    // Borrowed from the dialog: it is not unreferenced here and is valid only until the dialog is
    // destroyed.
    GtkPageSetup* s = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(d));
    // Oriented sizes: a landscape setup is wider than tall.
    const double pw = gtk_page_setup_get_paper_width(s, GTK_UNIT_MM);
    const double ph = gtk_page_setup_get_paper_height(s, GTK_UNIT_MM);
    // The upper clamp keeps the result within int32_t: 1e6 mm gives 100000000.
    auto hundredths = [](double mm) { return int32_t(std::lround(std::clamp(mm, 0.0, 1e6) * 100)); };
    PageWidth = hundredths(pw);
    PageHeight = hundredths(ph);
    Margin = rtl::TRect(hundredths(gtk_page_setup_get_left_margin(s, GTK_UNIT_MM)),
                        hundredths(gtk_page_setup_get_top_margin(s, GTK_UNIT_MM)),
                        hundredths(gtk_page_setup_get_right_margin(s, GTK_UNIT_MM)),
                        hundredths(gtk_page_setup_get_bottom_margin(s, GTK_UNIT_MM)));
  }
  gtk_widget_destroy(d);
  return ok;
}

}  // namespace fmx
