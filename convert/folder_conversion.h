#pragma once
// Converting every legacy template of one folder into another folder. The folder is listed once,
// then its files are converted by one or more workers; each worker holds one file's pictures at
// a time and touches nothing but the two files of its conversion. The files written do not depend
// on the number of workers.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure_injection.h"
#include "platform/file_io.h"
#include "platform/result.h"

namespace lumo {

// Every name of the folder in listing order, "." and ".." included where the listing has them.
// A listing that breaks off fails as a whole: a part of a folder is not converted.
Result<std::vector<std::string>> ListFolderNames(const std::string& folder);
// For tests: reads of the listing that fail as a broken-off listing does.
FailureSchedule& ListingReadFailures();

// The number of workers when none is asked for: one per core.
int DefaultConvertJobs();

struct ConvertProgress {
  int done = 0;         // files finished
  int total = 0;        // legacy names found
  std::string current;  // the name most recently started
};

struct ConvertOptions {
  bool rotate_half = false;
  int jobs = 1;
  FileSystem* files = nullptr;  // null: the real file system
  // Checked before each file: once set, no further file is started; files in progress finish.
  const std::atomic<bool>* cancel = nullptr;
  // Called from the workers, one call at a time, when a file starts and when it ends.
  std::function<void(const ConvertProgress&)> progress;
};

struct ConvertFailure {
  std::string name;
  std::string reason;
};

struct ConvertSummary {
  int converted = 0;
  int passed_over = 0;  // names that are not legacy templates, "." and ".." among them
  int failed = 0;
  bool cancelled = false;                // some legacy files were not started
  std::vector<ConvertFailure> failures;  // in listing order
};

// Fails only when the source folder cannot be listed; single files fail into the summary.
Result<ConvertSummary> ConvertFolder(const std::string& source, const std::string& destination,
                                     const ConvertOptions& options);

}  // namespace lumo
