// pivra_embed <built front-end folder> <output .cpp>: turns the built front-end into the
// asset table compiled into the application. The output is rewritten only when it changes,
// so an unchanged front-end costs no recompilation.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "web/embed/embed_plan.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pivra_embed <built front-end folder> <output .cpp>\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path output = argv[2];
  std::vector<pivra::EmbedFile> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string key = "/" + fs::relative(it->path(), root).generic_string();
    // Dot files (build stamps) are not part of the front-end.
    if (it->path().filename().string().starts_with(".")) continue;
    auto bytes = read_file(it->path());
    if (!bytes) {
      std::cerr << "pivra_embed: cannot read " << it->path() << "\n";
      return 1;
    }
    files.push_back({std::move(key), std::move(*bytes)});
  }
  if (ec) {
    std::cerr << "pivra_embed: cannot list " << root << ": " << ec.message() << "\n";
    return 1;
  }
  if (files.empty()) {
    std::cerr << "pivra_embed: " << root << " holds no files\n";
    return 1;
  }
  auto planned = pivra::plan_embedding(std::move(files));
  for (const auto& error : planned.errors) std::cerr << "pivra_embed: " << error.message << "\n";
  if (!planned.errors.empty()) return 1;
  const std::string source = pivra::write_asset_table(planned.plan);
  if (read_file(output) == source) return 0;
  fs::create_directories(output.parent_path(), ec);
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) {
      std::cerr << "pivra_embed: cannot write " << temporary << "\n";
      return 1;
    }
  }
  fs::rename(temporary, output, ec);
  if (ec) {
    std::cerr << "pivra_embed: cannot write " << output << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
