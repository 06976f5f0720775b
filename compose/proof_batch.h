#pragma once
// Proofs of a whole folder of photos: one photo per group for each print, groups in order A-D
// among those with frames, photos in name order; a last incomplete set is passed over. Prints are
// made by several workers; each holds one print's photos and page at a time. The files written
// do not depend on the number of workers.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "compose/proof.h"

namespace lumo {

// The file names of the folder a batch takes (.jpg .jpeg .png .bmp .gif .tif .tiff in any case,
// regular files), in name order.
Result<std::vector<std::string>> ListBatchPhotos(const std::string& folder);
// "NAME-0001.jpg" for print 1.
std::string BatchPrintName(const std::string& template_name, int number);
// The workers when none is asked for: one per core.
int DefaultProofJobs();

struct ProofBatchOptions {
  PhotoFit fit = PhotoFit::kCover;
  int quality = kDefaultProofQuality;
  int jobs = 1;
  std::string template_name;  // the prints' names start with it
  // Called from the workers, one call at a time, after each print.
  std::function<void(int done, int total, const std::string& print)> progress;
  // Once set, no further print is started; prints in progress finish.
  const std::atomic<bool>* cancel = nullptr;
};

struct ProofBatchFailure {
  std::string name;  // the photo, or the print when writing it failed
  std::string reason;
};

struct ProofBatchSummary {
  int composed = 0;
  int photos = 0;       // pictures the folder holds
  int passed_over = 0;  // of the last incomplete set
  bool cancelled = false;
  std::vector<ProofBatchFailure> failures;  // in print order
};

// Fails only when the photo folder cannot be listed, the output folder cannot be made, or the
// template has no photo frames; single prints fail into the summary.
Result<ProofBatchSummary> ComposeBatch(const ProofTemplate& proof, const std::string& folder,
                                       const std::string& out_folder,
                                       const ProofBatchOptions& options);

}  // namespace lumo
