/*
 * Hands the process's arguments to cli_main and returns its exit code.
 */
#include "cli/main/entry.h"

int main(int argc, char** argv) { return pivra::cli::cli_main(argc, argv); }
