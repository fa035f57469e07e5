#include "cardctl/report/ReportPage.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "cardctl/report/Embedded.h"
#include "sim/files/Words.h"

namespace {

using cardsim::replay::AxisMark;
using cardsim::replay::CardReport;
using cardsim::replay::SessionReport;

std::string Html(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A JSON string that no '<' in it can end the script element it stands in.
std::string Json(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string SecondsOf(std::int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(us) / 1e6);
  return text;
}

std::string_view KindName(AxisMark::Kind kind) {
  switch (kind) {
    case AxisMark::Kind::Call:
      return "call";
    case AxisMark::Kind::FailedWait:
      return "failed";
    case AxisMark::Kind::Pet:
      return "pet";
    case AxisMark::Kind::TimeOut:
      return "timeout";
    case AxisMark::Kind::Note:
      return "note";
  }
  return "note";
}

// A JSON array of arrays, each of the numbers and strings given, built up in place (GCC 12 sees
// a false overlap in "[" + text + ","; -Wrestrict).
class JsonRows {
 public:
  void Row() {
    json_ += json_.size() == 1 ? "[" : ",[";
    first_ = true;
  }
  void Number(std::string_view number) {
    Next();
    json_ += number;
  }
  void Number(std::int64_t number) { Number(std::to_string(number)); }
  void Text(std::string_view text) {
    Next();
    json_ += Json(text);
  }
  void End() { json_ += ']'; }
  std::string Done() { return json_ + "]"; }

 private:
  void Next() {
    if (!first_) json_ += ',';
    first_ = false;
  }

  std::string json_ = "[";
  bool first_ = true;
};

// [[seconds, "kind", "text"], ...]
std::string MarksJson(const std::vector<AxisMark>& marks) {
  JsonRows rows;
  for (const AxisMark& mark : marks) {
    rows.Row();
    rows.Number(SecondsOf(mark.atUs));
    rows.Text(KindName(mark.kind));
    rows.Text(mark.text);
    rows.End();
  }
  return rows.Done();
}

std::string CardJson(const CardReport& card, const std::string& kind) {
  JsonRows rate;
  for (const auto& bucket : card.interruptTimes.All()) {
    rate.Row();
    rate.Number(SecondsOf(bucket.startUs));
    rate.Number(static_cast<std::int64_t>(bucket.count));
    rate.End();
  }
  JsonRows gaps;
  for (const auto& bucket : card.rearmGaps.Filled()) {
    gaps.Row();
    gaps.Number(SecondsOf(bucket.startUs));
    gaps.Number(bucket.longestUs);
    gaps.Number(static_cast<std::int64_t>(bucket.count));
    gaps.End();
  }
  JsonRows histogram;
  for (const auto& bin : card.gaps.Filled()) {
    histogram.Row();
    histogram.Number(bin.topUs);
    histogram.Number(static_cast<std::int64_t>(bin.count));
    histogram.End();
  }
  std::string json = "{\"card\":";
  const auto field = [&](std::string_view name, const std::string& value) {
    json += ",\"";
    json += name;
    json += "\":";
    json += value;
  };
  json += std::to_string(card.card);
  field("kind", Json(kind));
  field("rateWidthS", std::to_string(card.interruptTimes.WidthUs() / 1'000'000));
  field("rate", rate.Done());
  field("gapWidthUs", std::to_string(card.rearmGaps.WidthUs()));
  field("gaps", gaps.Done());
  field("histogram", histogram.Done());
  field("gapCount", std::to_string(card.gaps.Count()));
  field("median", std::to_string(card.gaps.Quantile(0.5)));
  field("p99", std::to_string(card.gaps.Quantile(0.99)));
  field("worst", std::to_string(card.gaps.Worst()));
  field("marks", MarksJson(card.marks));
  field("marksLeftOut", std::to_string(card.marksLeftOut));
  return json + "}";
}

std::string DataJson(const SessionReport& report) {
  std::string json = "{\"endS\":" + SecondsOf(report.endUs) + ",\"cards\":[";
  for (std::size_t i = 0; i < report.cards.size(); ++i) {
    if (i > 0) json += ',';
    const CardReport& card = report.cards[i];
    std::string kind;
    for (const auto& row : report.summary)
      if (row.card == card.card) kind = row.kind;
    json += CardJson(card, kind);
  }
  return json + "],\"notes\":" + MarksJson(report.notes) +
         ",\"notesLeftOut\":" + std::to_string(report.notesLeftOut) + "}";
}

// The header's texts as a person reads them, in the order that matters to an engineer.
std::string HeaderWords(const SessionReport& report) {
  const auto text = [&](std::string_view name) -> const std::string* {
    for (const auto& [field, value] : report.header.texts)
      if (field == name) return &value;
    return nullptr;
  };
  const std::pair<std::string_view, std::string_view> kShown[] = {
      {"Started (UTC)", "started"},
      {"Program", "panel"},
      {"Its version", "panelVersion"},
      {"Recorder's version", "recorderVersion"},
      {"Windows", "windows"},
      {"TALWDM library", "TALWDM"},
      {"Its version", "TALWDMVersion"},
      {"KEVRA32 library", "KEVRA32"},
      {"Its version", "KEVRA32Version"},
      {"Clock", "clock"}};
  std::string words = "<dl class=\"header\">\n";
  for (const auto& [label, name] : kShown) {
    const std::string* value = text(name);
    if (value == nullptr) continue;
    const std::string shown = value->empty() ? "none" : cardsim::Printable(*value);
    words += "<dt>" + std::string(label) + "</dt><dd>" + Html(shown) + "</dd>\n";
  }
  return words + "</dl>\n";
}

std::string SummaryTable(const SessionReport& report) {
  std::string table =
      "<table class=\"summary\">\n<tr><th>card</th><th>kind</th><th>received</th>"
      "<th>failed waits</th><th>calls</th></tr>\n";
  for (const auto& row : report.summary) {
    table += "<tr><td>" + std::to_string(row.card) + "</td><td>" + Html(row.kind) + "</td><td>" +
             Html(row.received) + "</td><td>" + Html(row.failures) + "</td><td>" + Html(row.calls) +
             "</td></tr>\n";
  }
  table += "</table>\n<pre class=\"summary-lines\">";
  for (const std::string& line : report.summaryLines) table += Html(line) + "\n";
  return table + "</pre>\n";
}

}  // namespace

std::string ReportPage(const std::string& path, const SessionReport& report) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing from anywhere: the page holds all it shows.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src 'unsafe-inline'; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n<title>";
  page += Html("IrqPanel recording " + cardsim::Printable(path));
  page += "</title>\n<style>\n";
  page += kDygraphsStyle;
  page += "\n</style>\n<style>\n";
  page += kReportStyle;
  page += "\n</style>\n</head>\n<body>\n<h1>IrqPanel recording</h1>\n<p class=\"file\">";
  page += Html(cardsim::Printable(path)) + "</p>\n";
  page += HeaderWords(report);
  page += "<h2>Summary</h2>\n" + SummaryTable(report);
  page +=
      "<p class=\"key\">Marked on the time axes: <span class=\"call\">the window's calls, and "
      "waits begun</span><span class=\"failed\">failed waits</span><span class=\"pet\">the "
      "watchdog's pets</span><span class=\"timeout\">its time-outs</span><span class=\"note\">"
      "the recorder's notes and marks</span></p>\n"
      "<p><button id=\"whole\">The whole session</button> Drag across a plot to zoom, "
      "shift-drag to pan, double-click for the whole session: every plot shows the same "
      "window. A mark's line in a list zooms to it.</p>\n"
      "<div id=\"cards\"></div>\n"
      "<h2>The recorder's notes, and the calls of no card</h2>\n<div id=\"notes\"></div>\n"
      "<script type=\"application/json\" id=\"report-data\">";
  page += DataJson(report);
  page += "</script>\n<script>\n";
  page += kDygraphsScript;
  page += "\n</script>\n<script>\n";
  page += kReportScript;
  page += "\n</script>\n</body>\n</html>\n";
  return page;
}
