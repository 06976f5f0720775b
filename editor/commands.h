#pragma once
// Command numbers. They are the contract between menus, accelerator keys, tool-window buttons,
// context menus and the windows that act on them; the numbers never change.

namespace lumo::command {

// File
inline constexpr int kNew = 40001, kNewKey = 40006;
inline constexpr int kOpen = 40007, kOpenKey = 40037;
inline constexpr int kSave = 40008, kSaveKey = 40012, kSaveButton = 30010;
inline constexpr int kClose = 40009, kCloseKey = 40010;
inline constexpr int kTemplateMaker = 40054;
inline constexpr int kDownload = 40038, kDownloadButton = 30011;
inline constexpr int kExit = 40036;
// Added with proofs, outside every older range.
inline constexpr int kExportProof = 42001, kPrintProof = 42002;
// Edit
inline constexpr int kUndo = 40029, kUndoKey = 40030;
inline constexpr int kRedo = 40031, kRedoKey = 40032;
// View
inline constexpr int kAddTools = 40002, kImageTools = 40003, kStatusBar = 40004, kLayers = 40005;
inline constexpr int kPreview = 40034, kPreviewKey = 40033, kPreviewButton = 30009;
// Added with the template checker, outside every older range.
inline constexpr int kCheckTemplate = 41001, kCheckTemplateKey = 41002;
// Add
inline constexpr int kAddTemplate = 40011, kAddTemplateKey = 40013, kAddTemplateButton = 30001;
inline constexpr int kAddMask = 40014, kAddMaskKey = 40018, kAddMaskButton = 30002;
inline constexpr int kAddWatermark = 40015, kAddWatermarkKey = 40027, kAddWatermarkButton = 30004;
inline constexpr int kAddGold = 40016, kAddGoldKey = 40026, kAddGoldButton = 30003;
inline constexpr int kAddGroupA = 40022;        // +1 for B, C, D
inline constexpr int kAddGroupAButton = 30005;  // +1 for B, C, D
// Image
inline constexpr int kFitWidth = 40019, kFitWidthButton = 20001;
inline constexpr int kFitHeight = 40020, kFitHeightButton = 20002;
inline constexpr int kFitPage = 40028, kFitPageButton = 20003;
inline constexpr int kOneToOne = 40021, kOneToOneButton = 20004;
inline constexpr int kRotate180 = 40049, kRotate180Button = 20005;
inline constexpr int kTemporaryPath = 40017;
inline constexpr int kFormatConverter = 40048;
// Help
inline constexpr int kHelp = 40047, kAbout = 40035;
// Keys routed to the editor
inline constexpr int kDeleteKey = 40042;
inline constexpr int kLeftKey = 40043, kRightKey = 40044, kUpKey = 40045, kDownKey = 40046;
// Template Maker menu
inline constexpr int kBrowser = 40050, kSaveTemplatePicture = 40052, kSaveMaskPicture = 40053;
// Context menus
inline constexpr int kContextDelete = 55001, kContextCopy = 55002;
inline constexpr int kContextRotate90 = 55003, kContextRotateMinus90 = 55004;
inline constexpr int kContextLock = 55006, kContextUnlock = 55007;
inline constexpr int kContextGroupA = 55008;  // +1 for B, C, D
inline constexpr int kContextTemplateMaker = 55055;
// Frame messages
inline constexpr int kMessageVisibilityChanged = 60001;
inline constexpr int kMessageDeleteLayer = 60002;

// A command's other numbers (its accelerator key, its tool-window button, its context-menu item)
// and the command each stands for, so that a command is routed by one number.
struct CommandAlias {
  int alias;
  int command;
};
inline constexpr CommandAlias kCommandAliases[] = {
    {kNewKey, kNew},
    {kOpenKey, kOpen},
    {kSaveKey, kSave},
    {kSaveButton, kSave},
    {kCloseKey, kClose},
    {kDownloadButton, kDownload},
    {kUndoKey, kUndo},
    {kRedoKey, kRedo},
    {kPreviewKey, kPreview},
    {kPreviewButton, kPreview},
    {kCheckTemplateKey, kCheckTemplate},
    {kAddTemplateKey, kAddTemplate},
    {kAddTemplateButton, kAddTemplate},
    {kAddMaskKey, kAddMask},
    {kAddMaskButton, kAddMask},
    {kAddWatermarkKey, kAddWatermark},
    {kAddWatermarkButton, kAddWatermark},
    {kAddGoldKey, kAddGold},
    {kAddGoldButton, kAddGold},
    {kAddGroupAButton, kAddGroupA},
    {kAddGroupAButton + 1, kAddGroupA + 1},
    {kAddGroupAButton + 2, kAddGroupA + 2},
    {kAddGroupAButton + 3, kAddGroupA + 3},
    {kFitWidthButton, kFitWidth},
    {kFitHeightButton, kFitHeight},
    {kFitPageButton, kFitPage},
    {kOneToOneButton, kOneToOne},
    {kRotate180Button, kRotate180},
    {kContextDelete, kDeleteKey},
    {kContextTemplateMaker, kTemplateMaker},
};

// The command a number stands for: itself unless it is an alias.
constexpr int CommandOf(int id) {
  for (const CommandAlias& a : kCommandAliases)
    if (a.alias == id) return a.command;
  return id;
}

// Calls `f` with the command a number stands for and then with each of that command's aliases, so
// that its menu item, key and button are switched together.
template <class F>
constexpr void ForEachNumberOf(int id, F&& f) {
  const int command = CommandOf(id);
  f(command);
  for (const CommandAlias& a : kCommandAliases)
    if (a.command == command) f(a.alias);
}

// An alias stands for a command, never for another alias.
constexpr bool AliasesEndAtCommands() {
  for (const CommandAlias& a : kCommandAliases)
    if (CommandOf(a.command) != a.command) return false;
  return true;
}
static_assert(AliasesEndAtCommands());

}  // namespace lumo::command
