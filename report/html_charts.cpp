// The two charts of the HTML report: the size distribution and the minimum-size
// trade-off, as inline SVG with a text description of every figure they show.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "report/html_parts.h"
#include "report/html_text.h"

namespace {

// Coordinates and percentages are written with one decimal in fixed notation, so 12.345 becomes
// "12.3" and nothing appears in exponent form.
std::string number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Content is inserted without escaping, which is what lets the chart titles pass <tspan> markup.
// cls, when given, picks a style class such as "small".
std::string text(double x, double y, const std::string& content, const char* anchor,
                 const char* cls = nullptr) {
  std::string html =
      "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" + anchor + "\"";
  if (cls != nullptr) html += std::string(" class=\"") + cls + "\"";
  return html + ">" + content + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const char* cls) {
  return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
         "\" y2=\"" + number(y2) + "\" class=\"" + cls + "\"/>";
}

std::string rect(double x, double y, double width, double height, const char* fill) {
  return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) +
         "\" height=\"" + number(height) + "\" fill=\"" + fill + "\"/>";
}

// NaN, infinities, zero and negative shares all become 0.0. No bar then gets a negative or
// non-finite height, and the label reads "0.0%" rather than "nan%".
double share(float percent) { return std::isfinite(percent) && percent > 0.0f ? percent : 0.0; }

}  // namespace

// Gives each bucket one slot across the 720-unit width, with a count bar in the upper band and a
// space-share bar in the lower band. Each band is scaled to its own largest value. The same
// figures go into the <desc> text.
std::string HtmlSizeChart(const std::array<ReportBucket, kReportBucketCount>& buckets) {
  constexpr double kWidth = 720.0;
  constexpr double kLeft = 14.0;
  constexpr double kSlot = (kWidth - 2 * kLeft) / kReportBucketCount;
  constexpr double kBarWidth = kSlot * 0.62;
  constexpr double kCountTop = 52.0;
  constexpr double kCountHeight = 150.0;
  constexpr double kShareTop = 262.0;
  constexpr double kShareHeight = 90.0;
  constexpr double kLabelY = kShareTop + kShareHeight + 22.0;

  // Starting both maxima at 1 keeps the divisions away from zero, so with no attachments every bar
  // is 0 tall. The share floor also draws shares below one percent against 1%: a largest share of
  // 0.5% fills half its band.
  uint64_t maxCount = 1;
  double maxShare = 1.0;
  for (const ReportBucket& bucket : buckets) {
    maxCount = std::max(maxCount, bucket.count);
    maxShare = std::max(maxShare, share(bucket.spacePercent));
  }

  std::string description =
      "For each size bucket, the number of attachments and the share "
      "of all attachment space: ";
  std::string marks;
  for (size_t i = 0; i < kReportBucketCount; ++i) {
    const ReportBucket& bucket = buckets[i];
    const double x = kLeft + kSlot * static_cast<double>(i);
    const double centre = x + kSlot / 2.0;
    // The first bucket reads "under" its limit, and middle buckets run from the previous limit to
    // their own. The last bucket has no upper bound, so it reuses the previous limit with "and
    // more".
    const std::string label =
        i + 1 < kReportBucketCount
            ? (i == 0 ? "under " : LimitText(buckets[i - 1].limitBytes) + " to ") +
                  LimitText(bucket.limitBytes)
            : LimitText(buckets[i - 1].limitBytes) + " and more";
    const std::string percent = number(share(bucket.spacePercent)) + "%";

    // Bars rise from the baseline at 202. A count of 30 against a largest count of 120 is 150 × 30
    // / 120 = 37.5 tall, topped at 164.5, with its number at 159.5.
    const double countHeight =
        kCountHeight * static_cast<double>(bucket.count) / static_cast<double>(maxCount);
    const double countY = kCountTop + kCountHeight - countHeight;
    marks += rect(centre - kBarWidth / 2.0, countY, kBarWidth, countHeight, "var(--store)");
    marks += text(centre, countY - 5.0, Grouped(bucket.count), "middle");

    // A share of 12.5% against a largest of 25% is 90 × 12.5 / 25 = 45 tall, topped at 262 + 90 −
    // 45 = 307.
    const double shareHeight = kShareHeight * share(bucket.spacePercent) / maxShare;
    const double shareY = kShareTop + kShareHeight - shareHeight;
    marks += rect(centre - kBarWidth / 2.0, shareY, kBarWidth, shareHeight, "var(--space)");
    marks += text(centre, shareY - 5.0, percent, "middle");
    // Each boundary is labelled once, under the tick between two bars.
    if (i > 0) {
      // x is the left edge of bucket i's slot, its boundary with bucket i−1, so it carries bucket
      // i−1's limit. The leftmost edge gets its tick and "0" after the loop.
      marks += line(x, kShareTop + kShareHeight, x, kShareTop + kShareHeight + 6.0, "axis");
      marks += text(x, kLabelY, LimitText(buckets[i - 1].limitBytes), "middle", "small");
    }

    if (i > 0) description += "; ";
    description += label + ": " + Grouped(bucket.count) + " attachments, " + percent +
                   " of the space (" + KbText(bucket.kb) + ")";
  }
  description += ".";

  std::string html = "<figure class=\"chart-wrap\" id=\"size-chart\">";
  // The view box is kLabelY + 30 = 262 + 90 + 22 + 30 = 404 tall, leaving room for the axis
  // caption 22 below the limit labels.
  html += "<svg viewBox=\"0 0 720 " + number(kLabelY + 30.0) +
          "\" role=\"img\" aria-labelledby=\"size-title size-desc\">";
  html += "<title id=\"size-title\">Size distribution of the attachments</title>";
  html += "<desc id=\"size-desc\">" + description + "</desc>";
  html += text(kLeft, 20.0, "<tspan font-weight=\"600\">Attachments</tspan> per size bucket",
               "start");
  html += text(kLeft, kShareTop - 32.0,
               "<tspan font-weight=\"600\">Share of attachment space</tspan> per size bucket",
               "start");
  html +=
      line(kLeft, kCountTop + kCountHeight, kWidth - kLeft, kCountTop + kCountHeight, "axis");
  html +=
      line(kLeft, kShareTop + kShareHeight, kWidth - kLeft, kShareTop + kShareHeight, "axis");
  // SVG paints in document order, so placing the marks after the baselines draws the bars and
  // ticks over the axes.
  html += marks;
  html += line(kLeft, kShareTop + kShareHeight, kLeft, kShareTop + kShareHeight + 6.0, "axis");
  html += text(kLeft, kLabelY, "0", "middle", "small");
  html +=
      text(kWidth / 2.0, kLabelY + 22.0, "stored size of the attachment", "middle", "small");
  html += "</svg>";
  html +=
      "<figcaption>Attachments by stored size, in the buckets whose limits are marked "
      "between the bars. Blue: how many attachments; orange: how much of the attachment "
      "space.</figcaption></figure>";
  return html;
}

// Plots store files and store space for each minimum size as shares of row 0's values, which the
// description presents as the store with no minimum. A dashed line and square markers tell the
// space series apart from the files series.
std::string HtmlMinimumSizeChart(
    const std::array<ReportMinimumSize, kReportMinimumSizeCount>& rows) {
  constexpr double kWidth = 720.0;
  constexpr double kLeft = 58.0;
  constexpr double kRight = 24.0;
  constexpr double kTop = 48.0;
  constexpr double kHeight = 200.0;
  constexpr double kStep = (kWidth - kLeft - kRight) / (kReportMinimumSizeCount - 1);

  const double files0 = static_cast<double>(rows[0].storeFiles);
  const double space0 = static_cast<double>(rows[0].storeKb);
  // Maps a value to a height as its share of whole, capped at 1 so a row above the baseline stays
  // at the top. A zero baseline puts every point on the bottom axis. For example, 250 of 1000
  // gives 48 + 200 − 50 = 198.
  const auto y = [&](double value, double whole) {
    const double part = whole > 0.0 ? std::min(value / whole, 1.0) : 0.0;
    return kTop + kHeight - kHeight * part;
  };

  std::string html = "<figure class=\"chart-wrap\" id=\"minimum-chart\">";
  html += "<svg viewBox=\"0 0 720 " + number(kTop + kHeight + 58.0) +
          "\" role=\"img\" aria-labelledby=\"minimum-title minimum-desc\" "
          "aria-describedby=\"minimum-table\">";
  html +=
      "<title id=\"minimum-title\">Store files and store space against the minimum "
      "attachment size</title>";
  html += "<desc id=\"minimum-desc\">Both as a share of the store with no minimum (" +
          Grouped(rows[0].storeFiles) + " files, " + KbText(rows[0].storeKb) +
          "). The table after the chart gives every value.</desc>";

  // Gridlines at 0, 25, 50, 75 and 100%. The 0% line at y = 248 uses the axis style.
  for (int percent = 0; percent <= 100; percent += 25) {
    const double gy = kTop + kHeight - kHeight * percent / 100.0;
    html += line(kLeft, gy, kWidth - kRight, gy, percent == 0 ? "axis" : "grid");
    html += text(kLeft - 8.0, gy + 4.0, std::to_string(percent) + "%", "end", "small");
  }

  std::string filesPoints;
  std::string spacePoints;
  std::string markers;
  // Each row adds one point to each polyline, plus markers whose <title> children give the exact
  // figures on hover.
  for (size_t i = 0; i < kReportMinimumSizeCount; ++i) {
    const ReportMinimumSize& row = rows[i];
    const double x = kLeft + kStep * static_cast<double>(i);
    const double fy = y(static_cast<double>(row.storeFiles), files0);
    const double sy = y(static_cast<double>(row.storeKb), space0);
    filesPoints += number(x) + "," + number(fy) + " ";
    spacePoints += number(x) + "," + number(sy) + " ";
    const std::string at = "minimum " + LimitText(row.minimumBytes) + ": ";
    markers += "<circle cx=\"" + number(x) + "\" cy=\"" + number(fy) +
               "\" r=\"5\" fill=\"var(--store)\"><title>" + at + Grouped(row.storeFiles) +
               " store files</title></circle>";
    markers += "<rect x=\"" + number(x - 4.5) + "\" y=\"" + number(sy - 4.5) +
               "\" width=\"9\" height=\"9\" fill=\"var(--space)\"><title>" + at +
               KbText(row.storeKb) + " store space</title></rect>";
    html += text(x, kTop + kHeight + 20.0, LimitText(row.minimumBytes), "middle", "small");
  }
  html += "<polyline fill=\"none\" stroke=\"var(--store)\" stroke-width=\"2.5\" points=\"" +
          filesPoints + "\"/>";
  html +=
      "<polyline fill=\"none\" stroke=\"var(--space)\" stroke-width=\"2.5\" "
      "stroke-dasharray=\"7 4\" points=\"" +
      spacePoints + "\"/>";
  html += markers;
  html += text((kLeft + kWidth - kRight) / 2.0, kTop + kHeight + 44.0,
               "minimum attachment size for the store", "middle", "small");
  // Legend: the line style and the marker tell the series apart without colour.
  html +=
      "<circle cx=\"" + number(kLeft + 6.0) + "\" cy=\"20\" r=\"5\" fill=\"var(--store)\"/>";
  html += text(kLeft + 18.0, 24.0, "store files", "start");
  // The square at kLeft + 141.5, 15.5 is centred at (kLeft + 146, 20), level with the legend
  // circle.
  html += "<rect x=\"" + number(kLeft + 141.5) +
          "\" y=\"15.5\" width=\"9\" height=\"9\" fill=\"var(--space)\"/>";
  html += text(kLeft + 158.0, 24.0, "store space (dashed)", "start");
  html += "</svg></figure>";

  // aria-describedby on the svg names this table's id, so the table describes the chart. Its
  // shares use the same row-0 baselines as the chart.
  html +=
      "<div class=\"table-wrap\"><table id=\"minimum-table\"><caption>What the store "
      "would hold for each minimum size: the attachments of at least that size, and the "
      "distinct ones among them, which are its files</caption><thead><tr><th class=\"name\" "
      "scope=\"col\">Minimum size</th><th scope=\"col\">Attachments</th><th "
      "scope=\"col\">Store files</th><th "
      "scope=\"col\">Share of files</th><th scope=\"col\">Store space</th><th "
      "scope=\"col\">Share of space</th></tr></thead><tbody>";
  for (const ReportMinimumSize& row : rows) {
    html += "<tr><td class=\"name\">" + LimitText(row.minimumBytes) + "</td><td>" +
            Grouped(row.attachments) + "</td><td>" + Grouped(row.storeFiles) + "</td><td>" +
            PercentText(static_cast<double>(row.storeFiles), files0) + "</td><td>" +
            KbText(row.storeKb) + "</td><td>" +
            PercentText(static_cast<double>(row.storeKb), space0) + "</td></tr>";
  }
  html += "</tbody></table></div>";
  return html;
}
