#pragma once
// Closing a document that holds work nobody saved: the question, what each answer does, and where
// Save proposes to write.

#include <string>
#include <string_view>

namespace lumo {

// English keys for LookupText, section "File"; %s is the document's name.
inline constexpr const char* kSaveChangesQuestion = "Save changes to %s?";
inline constexpr const char* kSaveChangesCaption = "Lumo Converter";

enum class UnsavedAnswer { kSave, kDiscard, kCancel };

class UnsavedChangesHost {
 public:
  virtual ~UnsavedChangesHost() = default;
  // Save, Discard and Cancel; both texts are already localised.
  virtual UnsavedAnswer AskSaveChanges(const std::string& text, const std::string& caption) = 0;
  // The document's own Save; false when nothing was written (its dialog cancelled, a failure).
  virtual bool SaveDocument() = 0;
};

// The question for a document called `name`, localised.
std::string SaveChangesQuestion(const std::string& name);

// True when the document may go: it has no changes, the user discarded them, or Save wrote them.
// Cancel, and a Save that wrote nothing, keep it.
bool ConfirmClose(bool changed, const std::string& name, UnsavedChangesHost& host);

// The name a document is known by: its file's name once it has one, else the name it was made
// with.
std::string DocumentDisplayName(std::string_view path, std::string_view name);

// What Save proposes: the document's name (its file's stem once it has one) with the extension of
// its kind, in the folder of that file; without a file the bare name, so the dialog's own folder
// holds.
std::string ProposedSavePath(std::string_view path, std::string_view name,
                             std::string_view extension);

}  // namespace lumo
