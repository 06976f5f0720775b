#pragma once
// The lumo command-line tool: the program's core without windows.

#include <iosfwd>
#include <string>
#include <vector>

namespace lumo::cli {

// Exit status: 0 success, 1 usage error, 2 the operation failed.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int PictureInfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int InfoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int MakeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Exit 3 when a file has an error.
int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int PrintersCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int TransferCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ComposeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int MakerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumo::cli
