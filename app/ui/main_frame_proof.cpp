// Export Proof and Print Proof: the active document's print with the user's photos in its frames,
// written to a picture file or handed to the system's print dialog.

#include <filesystem>

#include "app/ui/main_frame.h"
#include "app/ui/proof_dialog.h"
#include "editor/commands.h"
#include "editor/editor_window.h"
#include "platform/library.h"
#include "settings/localisation.h"

namespace lumo::ui {
namespace {

// JPEG comes first, in step with the "-proof.jpg" name that MakeProof proposes and the ".jpg" it
// adds to a name of unknown type.
std::vector<FileFilter> ProofFilters() {
  return {{LookupText("Proof", "JPEG picture"), "*.jpg;*.jpeg"},
          {LookupText("Proof", "PNG picture"), "*.png"},
          {LookupText("Proof", "BMP picture"), "*.bmp"},
          {LookupText("Proof", "TIFF picture"), "*.tif;*.tiff"}};
}

// A document opened from a file has no name of its own: its file's stands in.
std::string ProofName(const EditorWindow& editor) {
  // The title is read as a path, and its folder and last extension are dropped: "cards/party.vpg"
  // gives "party", from which MakeProof proposes "party-proof.jpg".
  if (!editor.name().empty()) return editor.name();
  const std::string stem = std::filesystem::path(editor.title()).stem().string();
  return stem.empty() ? "proof" : stem;
}

}  // namespace

// MakeProof calls both members without testing them, so they must be set before a proof command
// runs.
void AddProofDialogs(FrameDialogs& dialogs) {
  dialogs.proof_choice = AskProofChoice;
  dialogs.print_proof = PrintProofPage;
}

// Both items are there exactly when a document window is: they follow Close.
void MainFrame::ProofCommandsFollow(int command, bool enabled) {
  if (command != command::kClose) return;
  // A command may have several entries in actions_, so the whole range is switched and not just
  // the first match.
  for (int proof : {command::kExportProof, command::kPrintProof})
    for (auto [it, end] = actions_.equal_range(proof); it != end; ++it)
      it->second->setEnabled(enabled);
}

// The template is read before the questions, because the choice dialog needs its groups. The page
// is then composed in memory and either written to the chosen path or printed. Cancelling a dialog
// ends the command without a message.
void MainFrame::MakeProof(bool print) {
  EditorWindow* editor = ActiveEditor();
  if (editor == nullptr || editor->document() == nullptr) return;
  const auto failed = [this](const std::string& reason) {
    dialogs_.message(this, LookupText("Error", "The proof cannot be made.") + "\n" + reason,
                     LookupText("Error", "Error"), MessageButtons::kOk);
  };
  SetBusy(true);
  Result<ProofTemplate> proof = ProofTemplate::FromDocument(*editor->document());
  // Busy ends before the result is tested, so neither the error box nor the choice dialog opens
  // under it.
  SetBusy(false);
  if (!proof) return failed(proof.error());
  const std::string title = LookupText("Proof", print ? "Print Proof" : "Export Proof");
  std::optional<ProofChoice> choice = dialogs_.proof_choice(this, proof->Groups(), title);
  if (!choice) return;
  std::optional<std::string> path;
  if (!print) {
    path = dialogs_.file(this, {.title = title,
                                .filters = ProofFilters(),
                                .save = true,
                                .proposed_name = ProofName(*editor) + "-proof.jpg"});
    if (!path) return;
    if (ProofFileTypeFromName(*path) == ProofFileType::kUnknown) *path += ".jpg";
  }

  SetBusy(true);
  // The lambda lets a failed photo assignment leave early while SetBusy(false) below still runs.
  Result<PlainPicture> page = [&]() -> Result<PlainPicture> {
    Result<std::vector<std::string>> photos = AssignPhotos(*proof, SlotPhotosOf(*proof, *choice));
    if (!photos) return photos.failure();
    LibraryObjectPtr<ScalerObject> scaler = LoadComponent<ScalerObject>(kScalerLibrary);
    return ComposeProof(*proof, *photos, choice->fit, scaler.get());
  }();
  // When printing, path is empty, so a composed page leaves this Ok. Past the test below, page is
  // known to hold a picture.
  Status written = page ? Status::Ok() : page.status();
  if (page && path) {
    written = WriteProof(*path, page->image());
    if (!written) written = Status::Fail(*path + ": " + written.message());
  }
  SetBusy(false);
  if (!written) return failed(written.message());
  if (print) (void)dialogs_.print_proof(this, page->image(), ProofName(*editor));
}

}  // namespace lumo::ui
