// The page is built in one string: a few hundred KiB at most whatever the data, since the
// figures are the plots' binned SVG and the tables hold per-trait rows only.
#include "outputs/report_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/file_names.h"
#include "outputs/svg_writer.h"
#include "textio/format.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// Print-friendly and readable on a phone: one column, tables that scroll sideways.
constexpr const char* kStyle =
    "body{font-family:'DejaVu Sans',Verdana,Arial,sans-serif;color:#222222;margin:1.5em auto;max-width:62em;"
    "padding:0 1em;line-height:1.4}"
    "h1{font-size:1.6em;margin-bottom:0.2em}h2{border-bottom:2px solid #1f4e8c;padding-bottom:0.2em;margin-top:1.8em}"
    "h3{margin-bottom:0.4em}p.note{color:#666666}"
    "table{border-collapse:collapse;margin:0.6em 0 1em}caption{text-align:left;font-weight:bold;padding:0.3em 0}"
    "th,td{border:1px solid #cccccc;padding:0.2em 0.6em;text-align:left;vertical-align:top}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}th{background:#eef2f8}"
    "figure{margin:0.6em 0}svg{max-width:100%;height:auto}figcaption{color:#666666;font-size:0.9em}"
    "div.figures{display:flex;flex-wrap:wrap;gap:1em}div.figures figure{flex:1 1 24em;min-width:0}"
    "ul.warnings li{color:#8a4b00}"
    "@media print{body{margin:0;max-width:none}section{break-inside:avoid-page}h2{break-after:avoid}}";

// Text from the run (file names, variant IDs, messages) as HTML text.
std::string html_text(std::string_view text) {
  // The input's size is only a first guess at the room needed, because an escaped character grows
  // to between four and six. Each character is looked at once, so the ampersand an escape brings
  // in is not escaped again.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
      // count as negative and turn into question marks. Real control characters, tabs and line
      // breaks included, do become question marks.
      default: out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
  }
  return out;
}

// A number through one descriptor of the console's own formats, without its padding, so
// that the page shows the digits standard output shows.
std::string console_number(double value, const char* descriptor) {
  const Format format = Format::parse(descriptor);
  std::string text;
  const std::array<WriteItem, 1> items{value};
  append_formatted(text, format, items);
  // With (F10.6) the value 0.98 is edited to ten characters, two blanks and then 0.980000, and the
  // blanks are dropped here. A text of blanks alone has no first character to cut at and is
  // returned whole.
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? text : text.substr(first);
}

// Significant digits, not decimals: with the default of six, 0.0123456789 gives 0.0123457 and
// 1234567 gives 1.23457e+06.
std::string short_number(double value, int digits = 6) {
  return printf_text("%.*g", digits, value);
}

// The text goes in unescaped, so that callers can pass character references such as the dash
// between two loci. Text that comes from the run has to pass through html_text first.
void cell(std::string& html, const std::string& text, bool number = false) {
  html += number ? "<td class=\"n\">" : "<td>";
  html += text;
  html += "</td>";
}

// Leaves the table body open: the caller adds its rows and then closes both the body and the
// table. The names are put in unescaped, so they must be literals fit for HTML.
void head_row(std::string& html, std::initializer_list<const char*> names) {
  html += "<thead><tr>";
  for (const char* name : names) {
    html += "<th scope=\"col\">";
    html += name;
    html += "</th>";
  }
  html += "</tr></thead>\n<tbody>\n";
}

// A table with no head row, the name of each pair serving as its row's heading. Names and values
// are escaped here, so callers pass them raw; the caption is not.
void pairs_table(std::string& html, const char* caption, const std::vector<ReportPair>& rows) {
  html += "<table><caption>";
  html += caption;
  html += "</caption>\n<tbody>\n";
  for (const ReportPair& row : rows) {
    html += "<tr><th scope=\"row\">" + html_text(row.name) + "</th>";
    cell(html, html_text(row.value));
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
}

// All figures share one HTML document, so each call needs a prefix of its own, such as
// "variance2-", or the ids inside two drawings would clash. The caption is inserted as it stands.
void figure(std::string& html, const std::string& svg, const std::string& prefix, const std::string& caption) {
  html += "<figure>\n" + inline_svg(svg, prefix) + "<figcaption>" + caption + "</figcaption>\n</figure>\n";
}

std::string bytes_text(std::int64_t bytes) {
  // A negative size stands for one that is not known. It has to be caught first, since it would
  // also pass the test for fewer than 1024 bytes.
  if (bytes < 0) return "unknown";
  if (bytes < 1024) return grouped(bytes) + " bytes";
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int u = 0;
  // For 5242880 bytes the value starts at 5120.0 KiB, is divided once and ends as 5.0 MiB. The
  // limit on u keeps the index inside the four units, so sizes beyond 1024 TiB stay in TiB.
  while (value >= 1024.0 && u < 3) {
    value /= 1024.0;
    ++u;
  }
  return printf_text("%.1f %s (%s bytes)", value, units[u], grouped(bytes).c_str());
}

void run_section(std::string& html, const ReportData& data) {
  html += "<section id=\"run\">\n<h2>The run</h2>\n";
  html += "<table><caption>Inputs</caption>\n";
  head_row(html, {"File", "Size"});
  for (const ReportInput& input : data.inputs) {
    html += "<tr>";
    cell(html, html_text(input.name));
    cell(html, bytes_text(input.bytes), true);
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  // An empty list gets a sentence in place of a table with no rows; the warnings below are handled
  // the same way.
  if (data.options.empty()) {
    html += "<p>Options: none.</p>\n";
  } else {
    pairs_table(html, "Options", data.options);
  }
  pairs_table(html, "Counts", data.counts);
  html += "<table><caption>Steps (seconds)</caption>\n";
  head_row(html, {"Step", "CPU", "Wall clock"});
  for (const ReportStep& step : data.steps) {
    html += "<tr>";
    cell(html, html_text(step.name));
    cell(html, printf_text("%.3f", step.cpu_seconds), true);
    cell(html, printf_text("%.3f", step.wall_seconds), true);
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  html += "<h3>Warnings</h3>\n";
  if (data.warnings.empty()) {
    html += "<p>None.</p>\n";
  } else {
    html += "<ul class=\"warnings\">\n";
    for (const std::string& warning : data.warnings) html += "<li>" + html_text(warning) + "</li>\n";
    html += "</ul>\n";
  }
  // With no log lines the note is left out altogether, so the page does not point to a log that
  // has nothing to show.
  if (data.log_lines > 0) {
    html += "<p class=\"note\">" + std::string(files::kLog.name) + " holds " + grouped(data.log_lines) +
            (data.log_lines == 1 ? " line.</p>\n" : " lines.</p>\n");
  }
  html += "</section>\n";
}

void validation_section(std::string& html, const ReportData& data) {
  html += "<section id=\"validation\">\n<h2>Validation</h2>\n";
  // The section closes its own tag before the early return. Each way out of a section function has
  // to do so, because the next section is appended straight after it.
  if (data.fits.empty()) {
    html += "<p>No validation report in this run.</p>\n</section>\n";
    return;
  }
  html += "<p>Initial DGV against the breeding value recomputed from the back-solved SNP effects, " +
          grouped(data.n_paired) + " animals paired by ID. The correlation should be very close to 1.0.</p>\n";
  html += "<table><caption>Validation per trait</caption>\n";
  head_row(html, {"Trait", "Correlation", "Slope", "Intercept"});
  for (std::size_t t = 0; t < data.fits.size(); ++t) {
    const TraitFit& fit = data.fits[t];
    html += "<tr>";
    // Traits are counted from 0 in the data and from 1 on the page, here and in the captions and
    // prefixes of the figures.
    cell(html, std::to_string(t + 1));
    cell(html, console_number(fit.correlation, "(F10.6)"), true);
    cell(html, console_number(fit.slope, "(F10.6)"), true);
    cell(html, console_number(fit.intercept, "(F10.6)"), true);
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  // The drawings can be absent although there are fits, so the wrapper is opened, and closed again
  // after the loop, only when there is something to put in it.
  if (!data.validation_svgs.empty()) html += "<div class=\"figures\">\n";
  for (std::size_t t = 0; t < data.validation_svgs.size(); ++t) {
    figure(html, data.validation_svgs[t], "validation" + std::to_string(t + 1) + "-",
           "Trait " + std::to_string(t + 1) + ": initial DGV against recomputed breeding value.");
  }
  if (!data.validation_svgs.empty()) html += "</div>\n";
  html += "</section>\n";
}

void genome_section(std::string& html, const ReportData& data) {
  html += "<section id=\"genome\">\n<h2>The genome</h2>\n";
  if (!data.genome) {
    html += "<p>No SNP effects to place on the genome in this run.</p>\n</section>\n";
    return;
  }
  html += "<p>Share of each trait's variance per locus (SD&#178; &#215; effect&#178;, covariance between loci "
          "ignored). " + html_text(data.region_rule) + "</p>\n";
  for (std::int64_t t = 0; t < data.n_traits; ++t) {
    html += "<h3>Trait " + std::to_string(t + 1) + "</h3>\n";
    // Drawings are matched to traits by position. A list that is shorter than the number of
    // traits, or empty, leaves those traits with their heading and table only.
    if (static_cast<std::size_t>(t) < data.variance_svgs.size()) {
      figure(html, data.variance_svgs[static_cast<std::size_t>(t)], "variance" + std::to_string(t + 1) + "-",
             "Trait " + std::to_string(t + 1) + ": percent of the variance along the genome, candidate regions "
             "shaded.");
    }
    // Pointers into data.regions, which stays unchanged while the page is built, so sorting and
    // cutting this list neither copies a region nor disturbs the caller's order.
    std::vector<const CandidateRegion*> top;
    for (const CandidateRegion& region : data.regions)
      if (region.trait == t) top.push_back(&region);
    // Counted before the list is cut, so that the caption can give the number of rows shown out of
    // all regions found for the trait.
    const std::size_t n_regions = top.size();
    // The largest share first; the first in genome order of equal ones.
    std::stable_sort(top.begin(), top.end(),
                     [](const CandidateRegion* a, const CandidateRegion* b) { return a->percent > b->percent; });
    if (top.size() > kReportTopRegions) top.resize(kReportTopRegions);
    if (top.empty()) {
      html += "<p>No candidate region for trait " + std::to_string(t + 1) + ".</p>\n";
      continue;
    }
    html += "<table><caption>Trait " + std::to_string(t + 1) + ": top regions (" + std::to_string(top.size()) +
            " of " + std::to_string(n_regions) + ")</caption>\n";
    head_row(html, {"Chromosome", "First position", "Last position", "Loci", "Lead variant", "Share (%)"});
    for (const CandidateRegion* region : top) {
      html += "<tr>";
      // Without a map, chromosome and positions read NA and the lead variant is given by its locus
      // number. With one, the region's loci index the map directly, so the map has to cover every
      // locus the regions name.
      if (data.map.empty()) {
        cell(html, "NA");
        cell(html, "NA", true);
        cell(html, "NA", true);
      } else {
        cell(html, html_text(data.map[static_cast<std::size_t>(region->first)].chromosome));
        cell(html, grouped(data.map[static_cast<std::size_t>(region->first)].position), true);
        cell(html, grouped(data.map[static_cast<std::size_t>(region->last)].position), true);
      }
      // Both ends belong to the region and count from 0 in the data: first 0 and last 9 are shown
      // as loci 1 to 10.
      cell(html, std::to_string(region->first + 1) + "&#8211;" + std::to_string(region->last + 1), true);
      cell(html, data.map.empty() ? "locus " + std::to_string(region->lead + 1)
                                  : html_text(data.map[static_cast<std::size_t>(region->lead)].name));
      cell(html, short_number(region->percent), true);
      html += "</tr>\n";
    }
    html += "</tbody></table>\n";
  }
  html += "</section>\n";
}

// The value at fraction q of sorted values, interpolated between neighbours.
double quantile(const std::vector<double>& sorted, double q) {
  // The values must be in ascending order and not empty, since the size less one would wrap around
  // at zero. With five values and q = 0.95, at is 3.8, and the result lies 0.8 of the way from the
  // fourth value to the fifth.
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  // At the last value there is no neighbour above. The limit makes both indices the same, the
  // difference becomes zero and the last value itself is returned; a list of one value works the
  // same way.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

void animals_section(std::string& html, const ReportData& data) {
  // Without breeding values the section is absent from the page, heading included, unlike the
  // validation and genome sections, which say that they have nothing to show.
  if (data.gebv == nullptr) return;
  const Array2<double>& gebv = *data.gebv;
  const std::int64_t n = gebv.cols();
  html += "<section id=\"animals\">\n<h2>Young animals</h2>\n";
  html += "<p>Breeding values of the " + grouped(n) + " animals of the genotype file (" +
          std::string(files::kGebv.name) + ").</p>\n";
  // Everything below needs at least one animal: the mean divides by n, and the quantiles and both
  // extremes read elements of the list.
  if (n == 0) {
    html += "</section>\n";
    return;
  }
  html += "<table><caption>Distribution per trait</caption>\n";
  head_row(html, {"Trait", "Animals", "Mean", "SD", "Minimum", "5 %", "Median", "95 %", "Maximum"});
  // One buffer serves all traits. It is filled again from the start for each, so the order left by
  // the previous trait's sort does not matter, and the breeding values themselves are never
  // reordered.
  std::vector<double> values(static_cast<std::size_t>(n));
  for (std::int64_t t = 0; t < gebv.rows(); ++t) {
    double sum = 0.0;
    for (std::int64_t a = 0; a < n; ++a) {
      values[static_cast<std::size_t>(a)] = gebv.at(t, a);
      sum += gebv.at(t, a);
    }
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    // The sample standard deviation, with n - 1 as divisor: 1, 2 and 3 have squares summing to 2,
    // which over 2 gives an SD of 1. A single animal would divide by zero, so its SD is set to 0.
    const double sd = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
    // Has to come before the row is written, because the minimum, the maximum and the three
    // quantiles are read by their place in the sorted list.
    std::sort(values.begin(), values.end());
    html += "<tr>";
    cell(html, std::to_string(t + 1));
    cell(html, grouped(n), true);
    for (const double v : {mean, sd, values.front(), quantile(values, 0.05), quantile(values, 0.5),
                           quantile(values, 0.95), values.back()})
      cell(html, short_number(v), true);
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  if (data.plots) {
    html += "<div class=\"figures\">\n";
    for (std::int64_t t = 0; t < gebv.rows(); ++t) {
      // The values of one animal lie side by side, so those of trait t start at offset t and
      // follow at steps of rows(), the number of traits. That step is passed as the stride, which
      // saves a copy.
      figure(html, breeding_value_histogram_svg(gebv.data() + t, gebv.rows(), n, t),
             "animals" + std::to_string(t + 1) + "-",
             "Trait " + std::to_string(t + 1) + ": distribution of the breeding values.");
    }
    html += "</div>\n";
  }
  html += "</section>\n";
}

// Locus numbers, the first few of them named.
std::string loci_text(const std::vector<std::int64_t>& loci, std::span<const MapLocus> map) {
  constexpr std::size_t kNamed = 20;
  std::string text;
  // With 23 loci the first 20 are written and the rest become "3 more". A locus past the end of
  // the map, as every locus is when the map is empty, is given by number alone.
  for (std::size_t k = 0; k < loci.size() && k < kNamed; ++k) {
    const std::int64_t locus = loci[k];
    text += k > 0 ? ", " : "";
    text += std::to_string(locus + 1);
    if (static_cast<std::size_t>(locus) < map.size()) text += " (" + html_text(map[static_cast<std::size_t>(locus)].name) + ")";
  }
  if (loci.size() > kNamed) text += ", &#8230; (" + grouped(static_cast<std::int64_t>(loci.size()) - kNamed) + " more)";
  return text;
}

void changes_section(std::string& html, const ReportData& data) {
  // Changes are optional too: with no earlier evaluation to compare with, nothing is added to the
  // page.
  if (data.changes == nullptr) return;
  const EffectChanges& changes = *data.changes;
  html += "<section id=\"changes\">\n<h2>Beside the earlier evaluation</h2>\n";
  // The wording follows the data: an empty previous_map means the loci were matched by number, and
  // a negative young_animals means that no breeding values were compared, so the sentence about
  // them is dropped.
  html += "<p>This evaluation's SNP effects beside those of " + html_text(data.previous_file) +
          (data.previous_map.empty() ? ", loci matched by number" : ", loci matched by variant ID") + " (also in " +
          files::kSnpChanges.name + ")" +
          (changes.young_animals >= 0 ? "; the breeding values' correlation is over the " +
                                            grouped(changes.young_animals) + " animals of the genotype file, scored "
                                            "under both sets of effects"
                                      : std::string()) + ".</p>\n";
  html += "<table><caption>Effects per trait</caption>\n";
  head_row(html, {"Trait", "Loci in both", "Correlation", "Slope", "Intercept change", "Loci changed",
                  "Breeding values' correlation"});
  for (std::size_t t = 0; t < changes.traits.size(); ++t) {
    const TraitChanges& trait = changes.traits[t];
    html += "<tr>";
    cell(html, std::to_string(t + 1));
    cell(html, grouped(trait.n_compared), true);
    // A correlation or slope that is not finite is shown as NA, so that no "nan" or "inf" reaches
    // the table.
    cell(html, std::isfinite(trait.correlation) ? printf_text("%.6f", trait.correlation) : "NA", true);
    cell(html, std::isfinite(trait.slope) ? printf_text("%.6f", trait.slope) : "NA", true);
    cell(html, printf_text("%.8f", trait.intercept_change), true);
    cell(html, grouped(trait.n_changed), true);
    // NA for either of two reasons: no animals were scored under both sets of effects, or they
    // were but the correlation is not a finite number.
    cell(html, changes.young_animals < 0 || !std::isfinite(trait.young_correlation)
                   ? "NA" : printf_text("%.6f", trait.young_correlation), true);
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  // The two lists number their loci in different evaluations. Those found only now are named from
  // this run's map, those found only before from the earlier one; swapping the maps would put
  // wrong names beside right numbers.
  html += "<p>Loci in this evaluation only: " + grouped(static_cast<std::int64_t>(changes.only_now.size())) +
          (changes.only_now.empty() ? "" : ": " + loci_text(changes.only_now, data.map)) +
          ". In the earlier one only: " + grouped(static_cast<std::int64_t>(changes.only_before.size())) +
          (changes.only_before.empty() ? "" : ": " + loci_text(changes.only_before, data.previous_map)) + ".</p>\n";
  for (std::size_t t = 0; t < changes.traits.size(); ++t) {
    const TraitChanges& trait = changes.traits[t];
    // A trait with no moved windows gets a sentence in place of an empty table, and the loop goes
    // on to the next trait.
    if (trait.moved.empty()) {
      html += "<p>Trait " + std::to_string(t + 1) + ": no window's share of the variance moved.</p>\n";
      continue;
    }
    html += "<table><caption>Trait " + std::to_string(t + 1) + ": windows whose share moved most</caption>\n";
    head_row(html, {"Loci", "First variant", "Share before (%)", "Share now (%)"});
    for (const WindowMove& move : trait.moved) {
      html += "<tr>";
      cell(html, std::to_string(move.first + 1) + "&#8211;" + std::to_string(move.last + 1), true);
      cell(html, static_cast<std::size_t>(move.first) < data.map.size()
                     ? html_text(data.map[static_cast<std::size_t>(move.first)].name)
                     : "NA");
      cell(html, short_number(move.before), true);
      cell(html, short_number(move.now), true);
      html += "</tr>\n";
    }
    html += "</tbody></table>\n";
  }
  html += "</section>\n";
}

}  // namespace

// Makes a standalone SVG document fit to stand inside the page, in three steps: drop the XML
// declaration, move the root's text attributes into a style, then put the prefix before its ids
// and the references to them.
std::string inline_svg(const std::string& svg, const std::string& prefix) {
  std::size_t start = 0;
  // An XML declaration has no place inside HTML. It is skipped together with the line breaks after
  // it; if its end is not found, the text is kept from the beginning.
  if (svg.starts_with("<?xml")) {
    start = svg.find("?>");
    start = start == std::string::npos ? 0 : start + 2;
    while (start < svg.size() && (svg[start] == '\n' || svg[start] == '\r')) ++start;
  }
  std::string out;
  out.reserve(svg.size() - start + 64);
  // The root's text attributes become its style: HTML checkers know them only there.
  const std::size_t root_end = svg.find('>', start);
  if (svg.compare(start, 5, "<svg ") == 0 && root_end != std::string::npos) {
    std::string style;
    std::size_t i = start;
    // Copies the root tag one character at a time, except where one of the three attributes
    // begins, which is taken out whole and added to the style. The closing bracket at root_end is
    // not copied here.
    while (i < root_end) {
      bool moved = false;
      for (const std::string_view name : {"font-family", "font-size", "fill"}) {
        // The leading blank is part of the match, so a longer attribute name that merely ends in
        // one of these is left alone.
        const std::string attribute = " " + std::string(name) + "=\"";
        const std::size_t value_end = svg.find('"', i + attribute.size());
        // The closing quote must lie inside the root tag. This also covers a search that found
        // none, because npos is larger than any position.
        if (svg.compare(i, attribute.size(), attribute) == 0 && value_end < root_end) {
          const std::string value = svg.substr(i + attribute.size(), value_end - i - attribute.size());
          // A size in an SVG attribute may be a bare number, but CSS wants a unit: font-size 12
          // becomes font-size:12px.
          style += std::string(name) + ':' + value + (name == "font-size" ? "px;" : ";");
          i = value_end + 1;
          moved = true;
          break;
        }
      }
      if (!moved) out += svg[i++];
    }
    if (!style.empty()) out += " style=\"" + style + "\"";
    // The second pass starts at the root's closing bracket, so the style just added lands inside
    // the tag and nothing is copied twice.
    start = root_end;
  }
  constexpr std::string_view kId = "id=\"";
  constexpr std::string_view kUrl = "url(#";
  // With the prefix "variance2-", an id "clip" becomes "variance2-clip" and url(#clip) becomes
  // url(#variance2-clip). Both forms must get the same prefix, or a reference would no longer find
  // its target.
  for (std::size_t i = start; i < svg.size();) {
    const std::string_view rest(svg.data() + i, svg.size() - i);
    // An attribute named id (after a blank), or a reference to one.
    if (rest.starts_with(kId) && i > 0 && svg[i - 1] == ' ') {
      out += kId;
      out += prefix;
      i += kId.size();
    } else if (rest.starts_with(kUrl)) {
      out += kUrl;
      out += prefix;
      i += kUrl.size();
    } else {
      out += svg[i++];
    }
  }
  // Puts the figure's caption on a line of its own; an empty drawing stays empty.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

// Reads the n values at steps of stride, once for their range and once to count them into bins,
// then draws grid, bars, ticks and frame in that order, later shapes lying over earlier ones.
std::string breeding_value_histogram_svg(const double* values, std::int64_t stride, std::int64_t n, std::int64_t trait) {
  constexpr int kWidth = 640, kHeight = 300;
  constexpr double kLeft = 64, kTop = 36, kPlotWidth = 540, kPlotHeight = 200;
  constexpr int kBins = 40;
  double low = 0.0, high = 0.0;
  for (std::int64_t a = 0; a < n; ++a) {
    const double v = values[a * stride];
    if (a == 0 || v < low) low = v;
    if (a == 0 || v > high) high = v;
  }
  // Keeps the range above zero for the divisions below. If all values are 2.0 the axis runs from
  // 1.5 to 2.5 and every animal falls in bin 20, the middle of the plot.
  if (!(high > low)) {  // one value, or none: a bin around it
    low -= 0.5;
    high += 0.5;
  }
  std::array<std::int64_t, kBins> count{};
  for (std::int64_t a = 0; a < n; ++a) {
    // From 0 to 10, the value 2.5 gives 0.25 x 40, bin 10. The highest value gives 40, one past
    // the end, and is counted in the last bin.
    const int bin = std::min(kBins - 1, static_cast<int>((values[a * stride] - low) / (high - low) * kBins));
    ++count[static_cast<std::size_t>(std::max(0, bin))];
  }
  // At least 1, because the heights of grid lines and bars are divided by it and all bins are
  // empty when there are no animals.
  const std::int64_t most = std::max<std::int64_t>(1, *std::max_element(count.begin(), count.end()));
  const std::string trait_name = "Trait " + std::to_string(trait + 1);
  SvgWriter svg(kWidth, kHeight, trait_name + ": distribution of the breeding values");
  svg.text(kLeft, 22, "start", trait_name + ": breeding values of " + grouped(n) + " animals", "font-weight=\"bold\"");
  const double count_step = nice_step(static_cast<double>(most), 4);
  // The small allowance keeps the top line when repeated addition lands a hair above the count.
  // SVG's y grows downwards, so a count of 0 is drawn at 236 and the largest count at 36.
  for (double c = 0; c <= static_cast<double>(most) + 1e-9; c += count_step) {
    const double y = kTop + kPlotHeight - c / static_cast<double>(most) * kPlotHeight;
    svg.line(kLeft, y, kLeft + kPlotWidth, y, kSvgGrid);
    svg.text(kLeft - 6, y + 4, "end", tick_label(c, count_step));
  }
  const double bin_width = kPlotWidth / kBins;
  for (int b = 0; b < kBins; ++b) {
    if (count[static_cast<std::size_t>(b)] == 0) continue;
    const double height = static_cast<double>(count[static_cast<std::size_t>(b)]) / static_cast<double>(most) * kPlotHeight;
    // Each bin is 13.5 units wide. Its bar starts half a unit in and is one unit narrower, which
    // leaves a gap of one unit between neighbours.
    svg.add("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", kLeft + b * bin_width + 0.5,
            kTop + kPlotHeight - height, bin_width - 1.0, height, kSvgPointColour[0]);
  }
  const double value_step = nice_step(high - low, 6);
  // Starts at the first multiple of the step not below the lowest value: with low -1.3 and a step
  // of 0.5, the ceiling of -2.6 is -2 and the first tick stands at -1.0.
  for (double v = std::ceil(low / value_step) * value_step; v <= high + value_step * 1e-9; v += value_step) {
    const double x = kLeft + (v - low) / (high - low) * kPlotWidth;
    svg.line(x, kTop + kPlotHeight, x, kTop + kPlotHeight + 5, kSvgGrey);
    svg.text(x, kTop + kPlotHeight + 18, "middle", tick_label(v, value_step));
  }
  svg.frame(kLeft, kTop, kPlotWidth, kPlotHeight, kSvgGrey);
  svg.text(kLeft + kPlotWidth / 2, kHeight - 12, "middle", "breeding value", "fill=\"#666666\"");
  svg.vertical_text(18, kTop + kPlotHeight / 2, "animals", kSvgGrey);
  return svg.finish();
}

// The sections append to one string in the order they appear on the page, each closing the tags it
// opens, so they can be reordered or left out without touching the others.
std::string report_html(const ReportData& data) {
  std::string html;
  html.reserve(256 * 1024);
  html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<title>marker_backsolve report</title>\n<style>";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n";
  html += "<h1>marker_backsolve report</h1>\n<p class=\"note\">Run of " + html_text(data.date) + ", " +
          std::to_string(data.n_traits) + (data.n_traits == 1 ? " trait" : " traits") + ".</p>\n";
  run_section(html, data);
  validation_section(html, data);
  genome_section(html, data);
  animals_section(html, data);
  changes_section(html, data);
  html += "</body>\n</html>";
  return html;
}

void write_report_file(const ReportData& data) {
  OutputUnit unit(files::kReport.unit, files::kReport.name);
  unit.write_line(report_html(data));
  unit.close();
}

}  // namespace mbs
