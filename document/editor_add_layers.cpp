/*
 * Defines the editor's functions for adding layers and setting their pictures with fixed results.
 * The void ones return at once and the bool ones report false, so callers are told that nothing
 * was added, and the document stays as it was.
 */
#include "document/editor_window.h"

// Bodies still to be written.
namespace lumo {
void EditorWindow::AddTemplateCommand() {}
void EditorWindow::AddMaskCommand() {}
void EditorWindow::AddWatermarkCommand() {}
void EditorWindow::AddGoldCommand() {}
void EditorWindow::AddPhotoGroupCommand(uint32_t) {}
bool EditorWindow::AddTemplateFromFile(const std::string&) { return false; }
bool EditorWindow::AddMaskFromFile(const std::string&) { return false; }
bool EditorWindow::SetTemplatePictures(const RasterImage*, const RasterImage*) { return false; }
bool EditorWindow::SetWatermarkPicture(const RasterImage&) { return false; }
bool EditorWindow::SetGoldPicture(const RasterImage&) { return false; }
bool EditorWindow::AddPhotoFrame(const Rect&, uint32_t, bool) { return false; }
void EditorWindow::CopyPhotoFrame(LayerEntry*) {}
void EditorWindow::EnableNextGroup(uint32_t) {}
}  // namespace lumo
