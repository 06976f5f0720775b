#include "convert/folder_conversion.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "convert/format_converter.h"
#include "platform/side_by_side.h"

namespace lumo {
namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

enum class Outcome { kNotStarted, kConverted, kFailed };

struct FileTask {
  std::string name;
  std::string source;
  std::string target;
  Outcome outcome = Outcome::kNotStarted;
  std::string reason;
  std::unique_ptr<ReplacingFile> written;  // complete, not yet committed
};

// Targets are committed a batch of files at a time: every temporary of the batch written, one
// pass that flushes them, the renames in listing order, one flush of the folder. A crash at any
// point leaves each target either as it was or complete.
constexpr size_t kBatchUnits = 32;
constexpr size_t kFlushThreads = 8;

// Reports progress one call at a time, whichever worker calls.
class ProgressReporter {
 public:
  ProgressReporter(const ConvertOptions& options, int total) : options_(options) {
    state_.total = total;
  }
  void Started(const std::string& name) {
    std::lock_guard lock(mutex_);
    state_.current = name;
    Report();
  }
  void Finished() {
    std::lock_guard lock(mutex_);
    ++state_.done;
    Report();
  }

 private:
  void Report() {
    if (options_.progress) options_.progress(state_);
  }
  const ConvertOptions& options_;
  std::mutex mutex_;
  ConvertProgress state_;
};

void RunTask(FileTask& task, const ConvertOptions& options) {
  Status done;
  try {
    auto written =
        ConvertLegacyFileUncommitted(task.source, task.target, options.rotate_half, options.files);
    done = written.status();
    if (written) {
      task.written = std::move(*written);
      // The disk works on it while the next file converts; the commit's flush then waits less.
      task.written->StartWriteback();
    }
  } catch (const std::bad_alloc&) {
    // An allocation the core does not check: this file fails, the others go on.
    done = OutOfMemory("converting this file");
  } catch (const std::exception& e) {
    done = Status::Fail(std::string("the conversion stopped: ") + e.what());
  }
  if (!done) {
    task.outcome = Outcome::kFailed;
    task.reason = done.message();
  }
}

void Fail(FileTask& task, const Status& why) {
  task.outcome = Outcome::kFailed;
  task.reason = why.message();
  task.written.reset();  // removes the temporary
}

// Tasks in listing order, so of two names with one target the later one wins. True when a file
// was renamed, so that the folder is to be flushed.
bool CommitBatch(std::vector<FileTask*>& batch) {
  // The flushes go side by side: the file system joins flushes that wait at the same time into
  // one journal commit, where one after another each waits for a commit of its own.
  std::atomic<size_t> next{0};
  const auto flush = [&] {
    for (size_t i = next.fetch_add(1); i < batch.size(); i = next.fetch_add(1))
      if (FileTask* task = batch[i]; task->written)
        if (Status s = task->written->SyncData(); !s) Fail(*task, s);
  };
  RunOnThreads(std::min<size_t>(batch.size(), kFlushThreads), flush);
  bool renamed = false;
  for (FileTask* task : batch) {
    if (!task->written) continue;
    if (Status s = task->written->PutInPlace(); !s) {
      Fail(*task, s);
      continue;
    }
    task->written.reset();
    task->outcome = Outcome::kConverted;
    renamed = true;
  }
  return renamed;
}

}  // namespace

FailureSchedule& ListingReadFailures() {
  static FailureSchedule schedule;
  return schedule;
}

Result<std::vector<std::string>> ListFolderNames(const std::string& folder) {
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return SystemFailure(errno, "cannot list " + folder);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = nullptr;
    if (ListingReadFailures().Next())
      errno = EIO;  // a listing that breaks off
    else
      entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) return SystemFailure(errno, "cannot list " + folder);
  return names;
}

int DefaultConvertJobs() {
  return std::max(1, int(std::thread::hardware_concurrency()));
}

Result<ConvertSummary> ConvertFolder(const std::string& source, const std::string& destination,
                                     const ConvertOptions& options) {
  auto names = ListFolderNames(source);
  if (!names) return names.failure();

  ConvertSummary summary;
  std::vector<FileTask> tasks;
  for (const std::string& name : *names) {
    if (name == "." || name == ".." || !IsLegacyTemplateName(name)) {
      ++summary.passed_over;
      continue;
    }
    FileTask task;
    task.name = name;
    task.source = Join(source, name);
    task.target = Join(destination, ConvertedTemplateName(name));
    tasks.push_back(std::move(task));
  }

  // Names that differ only in the case of "v4a" share a target: one worker converts them in
  // listing order, so the last one wins as it would with a single worker.
  std::vector<std::vector<size_t>> units;
  std::map<std::string, size_t> unit_of_target;
  for (size_t i = 0; i < tasks.size(); ++i) {
    auto [at, added] = unit_of_target.try_emplace(tasks[i].target, units.size());
    if (added) units.emplace_back();
    units[at->second].push_back(i);
  }

  ProgressReporter reporter(options, int(tasks.size()));
  FileSystem& files = options.files != nullptr ? *options.files : PosixFileSystem();
  // A batch is committed on a thread of its own while the next one converts: the flushes wait on
  // the disk, the conversion on the processor. Batches commit one after another, in order, and
  // each batch's tasks are touched by its committer alone once its workers are done.
  std::vector<FileTask*> committing;
  std::thread committer;
  // The new names are only durable once the folder is; a failure there loses nothing written.
  // A batch's folder flush goes on while the next batch's files are flushed, so the two share a
  // journal commit; it is the last thing to wait for.
  std::thread folder_flush;
  const auto commit_and_flush_folder = [&] {
    if (!CommitBatch(committing)) return;
    if (folder_flush.joinable()) folder_flush.join();
    const auto flush_folder = [&] { (void)files.SyncFolder(Join(destination, ".")); };
    try {
      folder_flush = std::thread(flush_folder);
    } catch (const std::exception&) {
      flush_folder();
    }
  };
  const auto commit = [&](std::vector<FileTask*> batch) {
    if (committer.joinable()) committer.join();
    committing = std::move(batch);
    try {
      committer = std::thread(commit_and_flush_folder);
    } catch (const std::exception&) {
      commit_and_flush_folder();  // no thread to be had: committed here
    }
  };
  for (size_t first = 0; first < units.size(); first += kBatchUnits) {
    if (options.cancel != nullptr && options.cancel->load()) break;
    const size_t end = std::min(units.size(), first + kBatchUnits);
    std::atomic<size_t> next_unit{first};
    auto work = [&] {
      for (;;) {
        const size_t u = next_unit.fetch_add(1);
        if (u >= end) return;
        for (size_t i : units[u]) {
          if (options.cancel != nullptr && options.cancel->load()) return;
          reporter.Started(tasks[i].name);
          RunTask(tasks[i], options);
          reporter.Finished();
        }
      }
    };
    const size_t wanted = std::min(size_t(std::max(options.jobs, 1)), end - first);
    RunOnThreads(wanted, work);

    std::vector<FileTask*> batch;
    for (size_t u = first; u < end; ++u)
      for (size_t i : units[u]) batch.push_back(&tasks[i]);
    std::sort(batch.begin(), batch.end());  // listing order: tasks are in it
    commit(std::move(batch));
  }
  if (committer.joinable()) committer.join();
  if (folder_flush.joinable()) folder_flush.join();

  for (const FileTask& task : tasks) {
    if (task.outcome == Outcome::kConverted) ++summary.converted;
    if (task.outcome == Outcome::kNotStarted) summary.cancelled = true;
    if (task.outcome == Outcome::kFailed) {
      ++summary.failed;
      summary.failures.push_back({task.name, task.reason});
    }
  }
  return summary;
}

}  // namespace lumo
