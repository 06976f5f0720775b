#pragma once
// The Open command's steps after the file is chosen, without windows: a page-layout file is left
// to the page-layout import; a template file is read, and a new editor is filled from it through
// the add operations. The GUI and the command-line tool both open files this way.

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_host.h"
#include "editor/editor_window.h"
#include "fileformat/template_file.h"
#include "platform/memory_manager.h"

namespace lumo {

struct OpenIntoEditorOutcome {
  // The filled editor, titled with the path; null on failure (its message was shown).
  std::unique_ptr<EditorWindow> editor;
  // A "vpg" file: nothing was read or shown; the page-layout import opens it.
  bool page_layout = false;
  // What exactly was wrong, for logs and the command-line tool.
  std::string detail;
  // The frames as the file lists them, those Open leaves out included: the order the checker
  // numbers a file's frames in.
  std::vector<FrameRecord> listed_frames;
};

// The box of a refused file: the program's message, then the path and what was wrong with it, as
// the command-line tool prints them.
std::string OpenFailureText(const char* message, const std::string& path,
                            const std::string& detail);

// `fixed_zoom` (when positive) replaces the zoom that fits the document area. The frame counts
// the document on success.
OpenIntoEditorOutcome OpenIntoEditor(EditorHost& host, MemoryManager* memory,
                                     const std::string& path, double fixed_zoom = 0.0);

}  // namespace lumo
