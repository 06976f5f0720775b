#include "convert/convert_report.h"

#include "convert/format_converter.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

std::string Text(const char* english) {
  return LookupText(kConvertSection, english);
}

// From the highest mark down, so that %1 never eats the start of a longer mark; the numbers put in
// are never read as marks.
std::string WithNumbers(std::string text, const std::vector<int>& numbers) {
  for (size_t i = numbers.size(); i > 0; --i) {
    std::string mark = "%";  // not "%" + string: GCC 12 at -O3 warns falsely of that temporary
    mark += std::to_string(i);
    const std::string value = std::to_string(numbers[i - 1]);
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

}  // namespace

std::string ConvertSummaryLine(const ConvertSummary& summary) {
  return WithNumbers(Text(kConvertSummaryText),
                     {summary.converted, summary.passed_over, summary.failed});
}

std::vector<std::string> ConvertFailureLines(const ConvertSummary& summary) {
  std::vector<std::string> lines;
  for (const ConvertFailure& f : summary.failures) lines.push_back(f.name + ": " + f.reason);
  return lines;
}

std::string ConvertReportText(const ConvertSummary& summary) {
  std::string text = ConvertSummaryLine(summary) + "\n";
  if (summary.cancelled) text += Text(kConvertCancelledText) + "\n";
  const std::vector<std::string> failed = ConvertFailureLines(summary);
  if (!failed.empty()) {
    text += Text(kConvertFailedFilesText) + "\n";
    for (const std::string& line : failed) text += line + "\n";
  }
  return text;
}

}  // namespace lumo
