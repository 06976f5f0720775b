// Which documents hold unsaved work, what the question before closing one does with each answer,
// and where Save proposes to write.

#include "editor/unsaved_changes.h"

#include <gtest/gtest.h>

#include <deque>

#include "editor/commands.h"
#include "tests/editor/editor_fixture.h"

namespace lumo {
namespace {

// Tests the rules for unsaved work with tables of cases: whether a document may close, which path
// and name Save proposes, and which edits mark an editor as changed. RecordingClose plays the
// user: a test sets answer and save_writes first, calls ConfirmClose, then reads asked and saves.
// The closing cases each get a new host, while the editing steps share one editor and depend on
// their order.
class RecordingClose : public UnsavedChangesHost {
 public:
  UnsavedAnswer AskSaveChanges(const std::string& text, const std::string& caption) override {
    asked.push_back(text + " / " + caption);
    return answer;
  }
  bool SaveDocument() override {
    ++saves;
    return save_writes;
  }
  UnsavedAnswer answer = UnsavedAnswer::kCancel;
  // False plays a save that wrote nothing, such as a cancelled dialog; ConfirmClose must then keep
  // the document open.
  bool save_writes = true;
  std::vector<std::string> asked;
  // Counts attempts, not files written, so the cancelled save still expects 1.
  int saves = 0;
};

TEST(ConfirmCloseTest, EachAnswerKeepsOrDropsTheDocument) {
  const struct {
    const char* name;
    bool changed;
    UnsavedAnswer answer;
    bool save_writes;
    bool may_close;
    int saves;
  } cases[] = {
      {"unchanged: nobody is asked", false, UnsavedAnswer::kCancel, true, true, 0},
      {"Save that writes", true, UnsavedAnswer::kSave, true, true, 1},
      {"Save whose dialog was cancelled", true, UnsavedAnswer::kSave, false, false, 1},
      {"Discard", true, UnsavedAnswer::kDiscard, true, true, 0},
      {"Cancel", true, UnsavedAnswer::kCancel, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingClose host;
    host.answer = c.answer;
    host.save_writes = c.save_writes;
    EXPECT_EQ(ConfirmClose(c.changed, "Card.w4a", host), c.may_close);
    EXPECT_EQ(host.saves, c.saves);
    if (c.changed)
      EXPECT_EQ(host.asked, std::vector<std::string>{"Save changes to Card.w4a? / Lumo Converter"});
    else
      EXPECT_TRUE(host.asked.empty());
  }
}

TEST(ProposedSavePathTest, NameAndKindInTheFolderTheDocumentCameFrom) {
  // The name is used when the path is empty; otherwise folder and stem come from the path. Just
  // the last extension is replaced, so my.best.card.v5a keeps its inner dots, and an empty
  // extension adds no dot. The shown name keeps the file's own ending, as in old.V4A.
  const struct {
    const char* path;
    const char* name;
    const char* extension;
    const char* proposed;
    const char* shown;
  } cases[] = {
      {"", "Unknown 1", "w4a", "Unknown 1.w4a", "Unknown 1"},
      {"/photos/spring/card.w4b", "Unknown 3", "w4b", "/photos/spring/card.w4b", "card.w4b"},
      // A legacy file is saved as a current one beside it.
      {"/photos/old.V4A", "Unknown 1", "w4a", "/photos/old.w4a", "old.V4A"},
      {"/photos/my.best.card.v5a", "x", "v5a", "/photos/my.best.card.v5a", "my.best.card.v5a"},
      {"", "Card", "", "Card", "Card"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ProposedSavePath(c.path, c.name, c.extension), c.proposed);
    EXPECT_EQ(DocumentDisplayName(c.path, c.name), c.shown);
  }
}

class EditorChangesTest : public test::EditorTest {};

// Every edit counts, undo and redo included, and what only shows or picks a layer does not.
TEST_F(EditorChangesTest, EditsUndoAndRedoChangeTheDocumentShowingAndPickingDoNot) {
  Open(0, 0, 1);
  EXPECT_FALSE(editor().changed());
  // The order matters: undo takes back the frame added first, redo returns it, and the later steps
  // need it to exist.
  const struct {
    const char* step;
    std::function<void()> act;
    bool changes;
  } steps[] = {
      {"a frame added",
       [&] {
         // ASSERT_TRUE leaves just this lambda, so the loop still goes on to the next steps after
         // a failure.
         ASSERT_TRUE(editor().AddPhotoFrame({10, 10, 200, 300}, 1));
       },
       true},
      {"a pick", [&] { doc().SelectEntry(doc().FindLayer(kFrameName)); }, false},
      {"hidden in the Layer window",
       [&] { editor().VisibilityChanged(doc().FindLayer(kFrameName), false); }, false},
      {"undo", [&] { editor().Undo(); }, true},
      {"redo", [&] { editor().Redo(); }, true},
      {"locked",
       [&] {
         doc().SelectEntry(doc().FindLayer(kFrameName));
         editor().LockSelected(LayerLock::kLocked);
       },
       true},
      {"moved to group B", [&] { editor().MoveToGroup(2); }, true},
      {"an arrow key", [&] { editor().ArrowKey(command::kRightKey); }, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    // Resets the flag before each step, so an earlier edit cannot make a pick or a visibility
    // change look like a change.
    editor().MarkUnchanged();
    s.act();
    EXPECT_EQ(editor().changed(), s.changes);
  }
}

}  // namespace
}  // namespace lumo
