/*
 * Checks the text made from a ConvertSummary by running a table of summaries through the summary
 * line, the full report and the failure lines. The report is the summary line, then the cancel
 * note if the run was cancelled, then a heading and one line for each failure.
 */
#include "convert/convert_report.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

TEST(ConvertReportTest, CountsThenTheCancelNoteThenEachFailedFile) {
  struct Case {
    const char* name;
    // The braces fill converted, passed over, failed, cancelled and the failures, so {1, 4, 2,
    // false, ...} reads as converted 1, passed over 4, failed 2.
    ConvertSummary summary;
    std::string line;
    std::string report;
  } cases[] = {
      {"a clean run",
       {3, 2, 0, false, {}},
       "converted 3, passed over 2, failed 0",
       "converted 3, passed over 2, failed 0\n"},
      {"failures in listing order",
       {1, 4, 2, false, {{"b.v4a", "the header gives 0 frames"}, {"a.v4a", "cannot open"}}},
       "converted 1, passed over 4, failed 2",
       "converted 1, passed over 4, failed 2\nFiles that failed:\nb.v4a: the header gives 0 "
       "frames\na.v4a: cannot open\n"},
      {"a cancelled run",
       {12, 2, 1, true, {{"x.v4a", "no frames"}}},
       "converted 12, passed over 2, failed 1",
       "converted 12, passed over 2, failed 1\nCancelled: the files not yet started were left "
       "out.\nFiles that failed:\nx.v4a: no frames\n"},
      {"a name that looks like a mark",
       {0, 0, 1, false, {{"%1.v4a", "%2"}}},
       "converted 0, passed over 0, failed 1",
       "converted 0, passed over 0, failed 1\nFiles that failed:\n%1.v4a: %2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertSummaryLine(c.summary), c.line);
    EXPECT_EQ(ConvertReportText(c.summary), c.report);
    EXPECT_EQ(ConvertFailureLines(c.summary).size(), c.summary.failures.size());
  }
}

}  // namespace
}  // namespace lumo
