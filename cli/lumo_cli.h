#pragma once
// The lumo command-line tool: the program's core without windows.

#include <iosfwd>
#include <string>
#include <vector>

namespace lumo::cli {

// The exit status of every command.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitUsage = 1,        // a usage error or a refused option
  kExitFailed = 2,       // the operation failed
  kExitCheckErrors = 3,  // lumo check: a file has an error
  kExitInterrupted = 130,
};

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int PictureInfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int InfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int MakeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// kExitCheckErrors when a file has an error.
int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int PrintersCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int TransferCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ComposeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int MakerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumo::cli
