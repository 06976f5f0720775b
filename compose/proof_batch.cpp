#include "compose/proof_batch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ascii.h"
#include "platform/library.h"
#include "platform/qk_scaler_kernels.h"
#include "platform/side_by_side.h"

namespace lumo {
namespace {

bool IsBatchPicture(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  for (const char* e : {"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff"})
    if (AsciiEqualIgnoringCase(ext, e)) return true;
  return false;
}

std::string Join(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// One print's photos and outcome. Its photos are decoded as separate pieces of work, so that a
// batch of few prints still keeps every worker busy; whoever decodes the last one composes it.
struct PrintTask {
  std::vector<std::string> photos;  // one per group, names in the folder
  std::vector<DecodedPhoto> decoded;
  std::vector<std::string> errors;  // per group, empty when decoded
  std::atomic<size_t> remaining{0};
  std::atomic<bool> skipped{false};  // a photo was not started: cancelled
  bool done = false;
  ProofBatchFailure failure;
};

}  // namespace

Result<std::vector<std::string>> ListBatchPhotos(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return Status::Fail("cannot list " + folder + ": " + error.message());
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    std::error_code kind_error;
    if (IsBatchPicture(name) && it->is_regular_file(kind_error)) names.push_back(name);
  }
  if (error) return Status::Fail("cannot list " + folder + ": " + error.message());
  std::sort(names.begin(), names.end());
  return names;
}

std::string BatchPrintName(const std::string& template_name, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", number);
  return template_name + "-" + digits + ".jpg";
}

int DefaultProofJobs() {
  return std::max(1, int(std::thread::hardware_concurrency()));
}

Result<ProofBatchSummary> ComposeBatch(const ProofTemplate& proof, const std::string& folder,
                                       const std::string& out_folder,
                                       const ProofBatchOptions& options) {
  const std::vector<uint32_t> groups = proof.Groups();
  if (groups.empty()) return Status::Fail("the template has no photo frames to fill");
  auto names = ListBatchPhotos(folder);
  if (!names) return names.failure();
  std::error_code error;
  std::filesystem::create_directories(out_folder, error);
  if (error || !std::filesystem::is_directory(out_folder, error))
    return Status::Fail("cannot make the folder " + out_folder +
                        (error ? ": " + error.message() : ""));

  ProofBatchSummary summary;
  summary.photos = int(names->size());
  const size_t sets = names->size() / groups.size();
  summary.passed_over = int(names->size() - sets * groups.size());
  std::vector<PrintTask> tasks(sets);
  for (size_t i = 0; i < sets; ++i) {
    for (size_t g = 0; g < groups.size(); ++g)
      tasks[i].photos.push_back((*names)[i * groups.size() + g]);
    tasks[i].decoded.resize(groups.size());
    tasks[i].errors.resize(groups.size());
    tasks[i].remaining = groups.size();
  }

  // Each group's frames, which its photo is decoded for.
  const std::vector<ProofFrame>& frames = proof.frames();
  std::vector<std::vector<Rect>> rects_of(groups.size());
  for (size_t g = 0; g < groups.size(); ++g)
    for (const ProofFrame& f : frames)
      if (f.group == groups[g]) rects_of[g].push_back(f.rect);

  const Rect page{0, 0, proof.width(), proof.height()};
  std::mutex progress_lock;
  int finished = 0;
  // The pieces in print order: print i's photo g is piece i x groups + g.
  const size_t pieces = sets * groups.size();
  std::atomic<size_t> next{0};
  const size_t wanted = std::min(size_t(std::max(options.jobs, 1)), std::max<size_t>(pieces, 1));
  // Enough for the pictures in flight: a photo's band and frames (or the photo, when it is not
  // scaled as it is decoded) for each worker, and a print's worth waiting for its last photo.
  PicturePool pool((wanted + 1) * (std::max(frames.size(), groups.size()) + 1));
  auto finish = [&](PrintTask& task, size_t i, ScalerObject* scaler, ProofPrint& made) {
    const std::string print = BatchPrintName(options.template_name, int(i) + 1);
    if (task.skipped) return;
    for (size_t g = 0; g < groups.size(); ++g) {
      if (!task.errors[g].empty()) {  // the first group's failure is the one told
        task.failure = {task.photos[g], task.errors[g]};
        break;
      }
    }
    if (task.failure.name.empty()) {
      std::vector<ProofPrint::FramePhoto> photos(frames.size());
      for (size_t g = 0; g < groups.size(); ++g) {
        size_t j = 0;  // the frame's place among its group's
        for (size_t k = 0; k < frames.size(); ++k)
          if (frames[k].group == groups[g]) photos[k] = FramePhotoOf(task.decoded[g], j++);
      }
      Status written = made.Prepare(proof, photos, options.fit, scaler);
      // The photos are scaled: their memory, and the scaled photos the print handed back, goes
      // back before the encoding.
      for (DecodedPhoto& photo : task.decoded) {
        pool.Give(std::move(photo.whole));
        for (ScaledPhoto& scaled : photo.scaled) pool.Give(std::move(scaled.picture));
      }
      if (written) written = WriteProof(Join(out_folder, print), made, options.quality);
      if (written)
        task.done = true;
      else
        task.failure = {print, written.message()};
    }
    task.decoded.clear();
    if (options.progress) {
      std::lock_guard hold(progress_lock);
      options.progress(++finished, int(tasks.size()), print);
    }
  };
  auto work = [&] {
    // The workers keep every core busy: a worker's print shares nothing more among threads.
    std::optional<scaling::ThisThreadOnly> alone;
    if (wanted > 1) alone.emplace();
    // The scaler keeps the state of one resampling: one per worker.
    LibraryObjectPtr<ScalerObject> scaler = LoadComponent<ScalerObject>(kScalerLibrary);
    ProofPrint made;  // its scaled photos serve every print this worker finishes
    std::vector<uint8_t> file_bytes;
    const DecodeMemory memory{&file_bytes, &pool};
    for (;;) {
      const size_t piece = next.fetch_add(1);
      if (piece >= pieces) return;
      const size_t i = piece / groups.size(), g = piece % groups.size();
      PrintTask& task = tasks[i];
      if (options.cancel != nullptr && options.cancel->load()) {
        task.skipped = true;
      } else if (!task.skipped) {
        Result<DecodedPhoto> photo = DecodePhotoOntoFrames(Join(folder, task.photos[g]),
                                                           rects_of[g], options.fit, page, memory);
        if (photo)
          task.decoded[g] = std::move(*photo);
        else
          task.errors[g] = photo.error();
      }
      // The last photo's worker sees every other photo's work through the counter.
      if (task.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
        finish(task, i, scaler.get(), made);
    }
  };
  RunOnThreads(wanted, work);

  for (const PrintTask& task : tasks) {
    if (task.skipped) summary.cancelled = true;
    if (task.done) ++summary.composed;
    if (!task.skipped && !task.done) summary.failures.push_back(task.failure);
  }
  return summary;
}

}  // namespace lumo
