/*
 * Rebuilds the argument list from /proc/self/cmdline and replaces the process image, with the
 * environment variable itself as the mark that stops a second restart.
 */
#include "app/ocr/one_openmp_thread.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pivra {

void ensure_one_openmp_thread() {
  if (std::getenv("OMP_THREAD_LIMIT") != nullptr) return;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (line.empty()) return;
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends in a zero byte, so "a\0\0b\0" gives "a", "" and "b": empty arguments
  // survive and the last terminator adds none.
  while (start < line.size()) {
    const std::size_t end = line.find('\0', start);
    args.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<char*> argv;
  // These pointers lead into args, which must stay unchanged until execv.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (::setenv("OMP_THREAD_LIMIT", "1", 0) != 0) return;
  ::execv("/proc/self/exe", argv.data());
  // Not started again: the runtime already runs with its defaults, so the
  // variable would only mislead child programs.
  ::unsetenv("OMP_THREAD_LIMIT");
}

} // namespace pivra
