#pragma once
// The dialogs of Export Proof and Print Proof: the photos and the fit, and the system's print
// dialog for the composed page.

#include <optional>
#include <string>
#include <vector>

#include "compose/proof.h"

class QWidget;

namespace lumo::ui {

// A photo for each of `groups` (1-4), or one for all of them, and the fit; nothing on Cancel.
// `title` is the command's, localised.
std::optional<ProofChoice> AskProofChoice(QWidget* parent, const std::vector<uint32_t>& groups,
                                          const std::string& title);

// The system's print dialog, then the page scaled to the paper with its aspect kept; false when
// the dialog was cancelled or the printer refused the job.
bool PrintProofPage(QWidget* parent, const RasterImage& page, const std::string& name);

}  // namespace lumo::ui
