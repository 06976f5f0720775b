// Where Help looks for the user manual, and Help and F1 opening it.

#include "app/ui/help_manual.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <set>

#include "editor/commands.h"
#include "tests/app/frame_fixture.h"

namespace lumo {
namespace {

using namespace lumo::command;
using test::FrameTest;

// Checks the order of preference on made-up program folders. FindManual takes the presence test as
// a function, so each case names the pages that exist and no file is needed on disk.
TEST(HelpManualTest, TheBuildTreeComesFirstThenTheInstalledDocumentation) {
  EXPECT_EQ(ui::ManualPages("/opt/lumo/bin"),
            (std::vector<std::string>{"/opt/lumo/bin/manual/index.html",
                                      "/opt/lumo/bin/../share/doc/lumo/manual/index.html"}));
  const std::vector<std::string> pages = ui::ManualPages("/usr/bin");
  struct Case {
    const char* name;
    std::set<std::string> present;
    std::optional<std::string> found;
  } cases[] = {
      {"both", {pages[0], pages[1]}, pages[0]},
      {"installed only", {pages[1]}, pages[1]},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With both pages present the first in the list wins, and with neither the answer is empty
    // rather than a path that does not exist.
    EXPECT_EQ(ui::FindManual("/usr/bin",
                             [&](const std::string& path) { return c.present.count(path) > 0; }),
              c.found);
  }
}

TEST_F(FrameTest, HelpAndF1OpenTheManualBuiltBesideTheProgram) {
  ui::MainFrame& frame = MakeFrame();
  const std::string manual =
      QCoreApplication::applicationDirPath().toStdString() + "/manual/index.html";
  frame.HandleCommand(kHelp);
  // The fixture's open_help records the path instead of opening it, so one entry means one
  // opening.
  EXPECT_EQ(help_paths_, std::vector<std::string>{manual});
  const std::vector<QAction*> help = frame.ActionsFor(kHelp);
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.front()->shortcut(), QKeySequence(Qt::Key_F1));
  // Qt delivers a shortcut only in an active window, so the frame is shown and activated before F1
  // is pressed.
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QTest::keyClick(&frame, Qt::Key_F1);
  EXPECT_EQ(help_paths_, (std::vector<std::string>{manual, manual}));
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace lumo
