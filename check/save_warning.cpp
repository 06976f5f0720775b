/*
 * Asks before saving a document that has errors. ConfirmSave compares the current errors with
 * those in accepted, which the caller must keep between saves, and shows SaveWarningText through
 * the host only when at least one is new.
 */
#include "check/save_warning.h"

#include <algorithm>

#include "check/check_document.h"
#include "check/template_check.h"
#include "editor/save_template.h"
#include "settings/localisation.h"

namespace lumo {
namespace {

constexpr size_t kListedErrors = 5;

}  // namespace

std::string SaveWarningText(const std::vector<Finding>& errors) {
  std::string text = errors.size() == 1
                         ? CheckText("This template has an error that would print wrong:")
                         : CheckText("This template has %1 errors that would print wrong:",
                                     {std::to_string(errors.size())});
  text += "\n";
  // appended piece by piece: GCC 12 at -O3 warns falsely of "literal" + string temporaries
  for (size_t i = 0; i < errors.size() && i < kListedErrors; ++i) {
    text += "\n- ";
    text += errors[i].text;
  }
  // With seven errors, five are listed and this line counts the other 2.
  if (errors.size() > kListedErrors) {
    text += '\n';
    text += CheckText("... and %1 more.", {std::to_string(errors.size() - kListedErrors)});
  }
  text += "\n\n";
  text += CheckText("Save it anyway?");
  return text;
}

bool ConfirmSave(const TemplateDocument& document, SaveWarningHost& host,
                 AcceptedErrors& accepted) {
  if (SaveCheckMessage(document) != nullptr) return true;
  std::vector<Finding> errors = CheckDocument(document);
  std::erase_if(errors, [](const Finding& f) { return f.level != FindingLevel::kError; });
  // Findings compare by every field, so an error that carries a frame counts as new once that
  // frame's rectangle changes. An empty list passes too, which lets a document without errors
  // through.
  const bool all_accepted = std::all_of(errors.begin(), errors.end(), [&](const Finding& f) {
    return std::find(accepted.findings.begin(), accepted.findings.end(), f) !=
           accepted.findings.end();
  });
  if (all_accepted) return true;
  if (!host.AskSaveAnyway(SaveWarningText(errors), LookupText(kCheckSection, kCheckTemplateTitle),
                          LookupText(kCheckSection, kSaveAnyway),
                          LookupText(kCheckSection, kCancelSave)))
    return false;
  // Replaces the list instead of adding to it, so an earlier error missing from this one would be
  // asked about again. A refusal leaves the list as it was.
  accepted.findings = std::move(errors);
  return true;
}

}  // namespace lumo
