// The HTML report's palette, style sheet and table-sorting script.
#include <cmath>
#include <string>

#include "report/html_parts.h"

namespace {

// The two backgrounds the palette pairs its colours with. As named constants, the page and panel
// entries and the background of every other entry share one value, so changing either colour
// changes both the variable and every pairing measured against it.
constexpr const char* kWhite = "#ffffff";
constexpr const char* kPanel = "#f6f8fa";

// Every colour here is a var() reference. The values come from the :root block that HtmlStyle puts
// in front of this text, so any variable used here needs an entry in HtmlPalette. The header
// arrows appear only through the aria-sort attribute the script sets, and the print rules drop
// them.
constexpr std::string_view kStyle = R"css(
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;background:var(--page);color:var(--ink);
  font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Liberation Sans",sans-serif}
main{max-width:72rem;margin:0 auto;padding:1.25rem 1.25rem 3rem}
h1{font-size:1.6rem;line-height:1.2;margin:.25rem 0 .35rem}
h2{font-size:1.25rem;margin:2.25rem 0 .6rem;padding-bottom:.25rem;border-bottom:1px solid var(--rule)}
p{margin:.5rem 0}
.sub,.note,figcaption{color:var(--muted)}
.sub{margin:0}
.lead{font-size:1.15rem;max-width:48rem}
.num{font-variant-numeric:tabular-nums}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(10.5rem,1fr));gap:.75rem;margin:1rem 0}
.card{border:1px solid var(--rule);border-radius:.5rem;padding:.6rem .8rem;background:var(--panel)}
.card .label{display:block;font-size:.85rem;color:var(--muted)}
.card .value{display:block;font-size:1.45rem;font-weight:650;font-variant-numeric:tabular-nums;line-height:1.3}
.card .note{display:block;font-size:.85rem}
.card.key{border:2px solid var(--saved)}
.card .estimate{display:block;margin-top:.35rem;padding-top:.3rem;border-top:1px dashed var(--estimate);
  font-size:.9rem;color:var(--estimate-text)}
.badge{display:inline-block;font-size:.75rem;font-weight:650;letter-spacing:.02em;color:#fff;
  background:var(--estimate);border-radius:.25rem;padding:0 .35rem;vertical-align:.1em}
.estimate-box{border:2px dashed var(--estimate);border-radius:.5rem;padding:.5rem .9rem;margin:1rem 0;max-width:48rem}
figure{margin:1rem 0}
.split svg{width:100%;height:2.5rem;display:block;border-radius:.25rem}
.legend{display:flex;flex-wrap:wrap;gap:.35rem 1.25rem;list-style:none;padding:0;margin:.5rem 0}
.legend li{display:flex;align-items:center;gap:.4rem}
.swatch{display:inline-block;width:.9rem;height:.9rem;border-radius:2px;flex:none}
.chart-wrap{overflow-x:auto}
.chart-wrap svg{display:block;width:100%;max-width:50rem;min-width:30rem;height:auto}
svg text{font-family:inherit;font-size:13px;fill:var(--ink)}
svg .axis{stroke:var(--muted);stroke-width:1}
svg .grid{stroke:var(--rule);stroke-width:1}
svg .small{font-size:12px;fill:var(--muted)}
.table-wrap{overflow-x:auto;border:1px solid var(--rule);border-radius:.5rem;margin:.75rem 0}
table{border-collapse:collapse;width:100%;font-size:.9rem;font-variant-numeric:tabular-nums}
caption{text-align:left;padding:.5rem .6rem;color:var(--muted)}
th,td{padding:.35rem .45rem;border-top:1px solid var(--rule);text-align:right;white-space:nowrap}
th{background:var(--panel);font-weight:600;vertical-align:bottom;white-space:normal;min-width:4rem}
th.name,td.name{text-align:left;white-space:normal;overflow-wrap:break-word;min-width:8rem;max-width:24rem}
th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer;text-align:inherit}
th button:focus-visible{outline:2px solid var(--store);outline-offset:2px}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
tr.passed td{color:var(--muted);font-style:italic}
.track{display:inline-block;width:3.5rem;height:.75rem;background:var(--panel);border:1px solid var(--rule);
  border-radius:2px;vertical-align:middle;margin-left:.45rem;overflow:hidden}
.bar{display:block;height:100%;background:var(--saved)}
dl.run{display:grid;grid-template-columns:max-content 1fr;gap:.3rem 1.25rem;margin:.75rem 0}
dl.run dt{color:var(--muted)}
dl.run dd{margin:0;overflow-wrap:anywhere}
.sr-only{position:absolute;width:1px;height:1px;margin:-1px;padding:0;overflow:hidden;
  clip:rect(0 0 0 0);white-space:nowrap;border:0}
@media (max-width:40rem){
  main{padding:.75rem .75rem 2rem}
  h1{font-size:1.35rem}
  .cards{grid-template-columns:repeat(2,minmax(0,1fr));gap:.5rem}
  .card .value{font-size:1.2rem}
  dl.run{grid-template-columns:1fr}
  dl.run dd{margin-bottom:.4rem}
}
@media print{
  *{-webkit-print-color-adjust:exact;print-color-adjust:exact}
  body{font-size:10.5pt}
  main{max-width:none;padding:0}
  h2{break-after:avoid}
  figure,.cards,.estimate-box{break-inside:avoid}
  .table-wrap,.chart-wrap{overflow:visible;border:0}
  .chart-wrap svg{min-width:0}
  th button::after{content:""!important}
  tr{break-inside:avoid}
}
)css";

// Sorting keeps equal values in the order they had, in either direction. No comments in
// the script: the page must not contain "//" (the self-containment test looks for it).
constexpr std::string_view kScript = R"js(
(function () {
  "use strict";
  function sortKey(row, index, numeric) {
    var cell = row.cells[index];
    if (!cell) return numeric ? -1 : "";
    if (numeric) {
      var value = cell.getAttribute("data-value");
      return value === null ? -1 : Number(value);
    }
    return cell.textContent.toLowerCase();
  }
  function sortTable(table, header, index) {
    var numeric = header.getAttribute("data-type") === "number";
    var current = header.getAttribute("aria-sort");
    var descending = current ? current === "ascending" : numeric;
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.forEach(function (row, position) { row.velkestPosition = position; });
    rows.sort(function (a, b) {
      var x = sortKey(a, index, numeric), y = sortKey(b, index, numeric);
      var order = numeric ? x - y : x.localeCompare(y);
      if (descending) order = -order;
      return order !== 0 ? order : a.velkestPosition - b.velkestPosition;
    });
    rows.forEach(function (row) { body.appendChild(row); });
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (cell) {
      cell.removeAttribute("aria-sort");
    });
    header.setAttribute("aria-sort", descending ? "descending" : "ascending");
  }
  Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), function (table) {
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (header, index) {
      var button = header.querySelector("button");
      if (button) button.addEventListener("click", function () { sortTable(table, header, index); });
    });
  });
  document.documentElement.setAttribute("data-velkest-ready", "1");
})();
)js";

// Linearises one 8-bit sRGB channel. Values up to 0.04045 of full scale are divided by 12.92, and
// brighter ones are raised to the power 2.4. For example, 10 gives 0.0392, below the knee, so
// 0.0392 / 12.92 ≈ 0.0030; 255 gives exactly 1.
double channel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of a colour written exactly as "#rrggbb", weighting red, green and blue by
// 0.2126, 0.7152 and 0.0722. Shorthand such as "#fff", colour names, var() references or any
// non-hex character make it return false and leave *out unwritten.
bool luminance(std::string_view colour, double* out) {
  if (colour.size() != 7 || colour[0] != '#') return false;
  int rgb[3];
  // Channel i sits in characters 2i+1 and 2i+2, high digit first. For "#1b1f24", red is "1b" =
  // 1×16 + 11 = 27, green is 31 and blue is 36.
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    for (int j = 1; j <= 2; ++j) {
      const char c = colour[static_cast<size_t>(2 * i + j)];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    rgb[i] = value;
  }
  *out = 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2]);
  return true;
}

}  // namespace

// Each entry gives a CSS variable name, its colour, the background it is paired with, and a figure
// on ContrastRatio's scale. HtmlStyle emits the variables in this order. Page and panel are the
// backgrounds themselves, paired with white at 1.0, the lowest ratio any pair can have.
std::vector<HtmlColour> HtmlPalette() {
  return {
      {"page", kWhite, kWhite, 1.0},
      {"panel", kPanel, kWhite, 1.0},
      {"rule", "#d0d7de", kWhite, 1.0},  // decoration only: every line also has text or space
      {"ink", "#1b1f24", kPanel, 7.0},
      {"muted", "#4b5563", kPanel, 4.5},
      {"estimate-text", "#8a3b00", kPanel, 4.5},
      {"estimate", "#b45309", kWhite, 4.5},  // also the badge's background under white text
      {"stays", "#6b7280", kWhite, 3.0},
      {"store", "#0b5cad", kWhite, 4.5},
      {"saved", "#1a7f37", kWhite, 4.5},
      {"space", "#b45309", kWhite, 3.0},
  };
}

// Swaps so the lighter luminance is on top, which makes the argument order irrelevant. The result
// lies between 1 for equal colours and 21 for black on white (1.05 / 0.05). A colour that
// luminance cannot parse gives 0.0, a value no parsed pair can reach.
double ContrastRatio(std::string_view first, std::string_view second) {
  double a = 0.0;
  double b = 0.0;
  if (!luminance(first, &a) || !luminance(second, &b)) return 0.0;
  if (a < b) std::swap(a, b);
  return (a + 0.05) / (b + 0.05);
}

// Puts the palette's custom properties ahead of the sheet, so the result begins
// ":root{--page:#ffffff;--panel:#f6f8fa;" and every var() in kStyle resolves against these
// declarations.
std::string HtmlStyle() {
  std::string css = ":root{";
  for (const HtmlColour& colour : HtmlPalette()) {
    css += "--";
    css += colour.variable;
    css += ':';
    css += colour.colour;
    css += ';';
  }
  css += '}';
  css += kStyle;
  return css;
}

// The view refers to a constant with static storage, so it stays valid for the whole run. In
// tables of class sortable, a first click sorts a number column descending by data-value and a
// text column ascending. Later clicks reverse the order, and ties keep the order the rows had
// before.
std::string_view HtmlScript() { return kScript; }
