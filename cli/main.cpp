/*
 * Passes the arguments after the program name to lumo::cli::Run.
 */
#include <iostream>

#include "cli/lumo_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return lumo::cli::Run(args, std::cout, std::cerr);
}
