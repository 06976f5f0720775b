#pragma once
// The question before Save: a document whose check finds errors is saved only when the user says
// so, and is asked once about the same errors.

#include <string>
#include <vector>

#include "check/finding.h"
#include "document/template_document.h"

namespace lumo {

// English keys in the checker's section.
inline constexpr const char* kCheckTemplateTitle = "Check Template";
inline constexpr const char* kSaveAnyway = "Save anyway";
inline constexpr const char* kCancelSave = "Cancel";

class SaveWarningHost {
 public:
  virtual ~SaveWarningHost() = default;
  // A modal box with two buttons; true when the first is chosen. Every text is localised.
  virtual bool AskSaveAnyway(const std::string& text, const std::string& caption,
                             const std::string& save_anyway, const std::string& cancel) = 0;
};

// The errors a document window's user chose to save anyway.
struct AcceptedErrors {
  std::vector<Finding> findings;
};

// The box's text for these errors: how many, the first few, the question.
std::string SaveWarningText(const std::vector<Finding>& errors);

// Runs before the Save command; true when the save goes on. A document that Save refuses anyway
// goes on without a question, so that Save shows its own message. Errors the user accepted before
// are not asked about again; an error that is new asks again, about all of them.
bool ConfirmSave(const TemplateDocument& document, SaveWarningHost& host, AcceptedErrors& accepted);

}  // namespace lumo
