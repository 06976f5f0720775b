#pragma once
// What the converter's window tells the user after a run, finished or cancelled: the counts in one
// line, then each file that failed with its reason, in a form the user can copy.

#include <string>
#include <vector>

#include "convert/folder_conversion.h"

namespace lumo {

// English keys in the converter's section; %1, %2, %3 stand for the numbers.
inline constexpr const char* kConvertSummaryText = "converted %1, passed over %2, failed %3";
inline constexpr const char* kConvertCancelledText =
    "Cancelled: the files not yet started were left out.";
inline constexpr const char* kConvertFailedFilesText = "Files that failed:";
inline constexpr const char* kConvertCopyText = "Copy";
inline constexpr const char* kConvertCloseText = "OK";

// "converted 3, passed over 2, failed 1", localised.
std::string ConvertSummaryLine(const ConvertSummary& summary);
// "NAME: reason" for each failed file, in listing order.
std::vector<std::string> ConvertFailureLines(const ConvertSummary& summary);
// Everything the window shows, one line each: the counts, the cancel note when the run was
// cancelled, and the failed files under their heading.
std::string ConvertReportText(const ConvertSummary& summary);

}  // namespace lumo
