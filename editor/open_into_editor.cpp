/*
 * Opens a chosen file into a new, filled editor window. OpenIntoEditor has OpenTemplate read the
 * whole file first, creates the window from the printer, paper and orientation found there, and
 * only then lets Fill hand over pictures and frames. A failing step ends in Refuse, which shows
 * the box and returns an outcome whose editor is null.
 */
#include "editor/open_into_editor.h"

#include <optional>

#include "editor/editor_support.h"
#include "editor/new_document.h"
#include "editor/open_template.h"
#include "fileformat/file_kind.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

OpenIntoEditorOutcome Refuse(EditorHost& host, const char* message, const std::string& path,
                             std::string detail) {
  host.ShowMessage(OpenFailureText(message, path, detail), LookupText("Error", "Error"),
                   MessageButtons::kOk);
  OpenIntoEditorOutcome outcome;
  outcome.detail = std::move(detail);
  return outcome;
}

// Step 10: the pictures, then the frames in file order.
Status Fill(EditorWindow& editor, const OpenedTemplate& opened) {
  if (Status set = editor.SetTemplatePictures(opened.template_picture.get(), opened.mask.get());
      !set)
    return set;
  // A layer needs both its flag and its picture; a flag without a picture is passed over and does
  // not fail the open.
  if ((opened.flags & kFlagWatermark) && opened.watermark)
    if (Status set = editor.SetWatermarkPicture(opened.watermark.image()); !set) return set;
  if ((opened.flags & kFlagGold) && opened.gold)
    if (Status set = editor.SetGoldPicture(opened.gold.image()); !set) return set;
  // A frame that no group lists cannot be added and is left out.
  for (const FrameRecord& f : opened.frames)
    (void)editor.AddPhotoFrame(Rect{f.left, f.top, f.right, f.bottom}, uint32_t(f.group));
  return Status::Ok();
}

}  // namespace

std::string OpenFailureText(const char* message, const std::string& path,
                            const std::string& detail) {
  std::string text = LookupText("Error", message);
  if (!detail.empty()) text += "\n" + path + ": " + detail;
  return text;
}

OpenIntoEditorOutcome OpenIntoEditor(EditorHost& host, MemoryManager* memory,
                                     const std::string& path, double fixed_zoom) {
  OpenIntoEditorOutcome outcome;
  // Decided by name before anything is read. The editor is null here too, so callers must test
  // page_layout before taking null for a failure.
  if (NameEndsWithKind(path, "vpg")) {
    outcome.page_layout = true;
    return outcome;
  }
  // The wait cursor is off again before any message box.
  std::optional<BusyCursor> busy;
  // Held in an optional so a failure can end it early with reset(); on success it lasts until the
  // return.
  busy.emplace(host);
  OpenTemplateOutcome read = OpenTemplate(path);
  if (!read.ok()) {
    busy.reset();
    return Refuse(host, read.message.c_str(), path, read.detail);
  }
  const OpenedTemplate& opened = *read.opened;
  Result<std::unique_ptr<EditorWindow>> made = OpenEditorWindow(
      host, memory, opened.printer, opened.paper, opened.orientation, path, fixed_zoom);
  if (!made) {
    busy.reset();
    return Refuse(host, kFormatErrorMessage, path, PagePicturesProblem(made.status()));
  }
  std::unique_ptr<EditorWindow> editor = std::move(*made);
  if (Status filled = Fill(*editor, opened); !filled) {
    // The partly filled editor is destroyed before the box appears.
    editor.reset();
    busy.reset();
    return Refuse(host, kFormatErrorMessage, path,
                  "the pictures read cannot be given to the editor: " + filled.message());
  }
  // Must come before the move below, which leaves the local pointer null.
  EnableAfterOpen(host, editor->printer());
  outcome.editor = std::move(editor);
  outcome.listed_frames = opened.frames;
  return outcome;
}

}  // namespace lumo
