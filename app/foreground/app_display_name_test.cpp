/*
 * Checks the naming chain from its parts up to the whole. Table tests cover the stem, the entry
 * parser and the folder list on plain strings. A fixture then builds real programs, links and
 * entry files in a temporary folder, loads them once per test and compares the displayed names.
 * Real files are needed because programs are matched by device and inode, not by path text.
 */
#include "app/foreground/app_display_name.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/foreground/exe_stem.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

TEST(ExeStem, LastComponentWithoutAFinalExe) {
  // "x.exe" has five characters, the shortest name that loses its suffix; ".exe" alone keeps it.
  // In "archive.exe.gz" the ".exe" is not at the end, so it stays.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Windows\\explorer.exe", "explorer"},
      {"/usr/bin/tool.EXE", "tool"},
      {"/opt/app/.exe", ".exe"},
      {"/opt/app/x.exe", "x"},
      {"C:/tools/forward/slashes", "slashes"},
      {"/usr/bin/", ""},
      {"plain", "plain"},
      {"mixed\\and/seps.Exe", "seps"},
      {"archive.exe.gz", "archive.exe.gz"},
      {"", ""},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(exe_stem(path), stem) << path;
}

TEST(DesktopEntry, NameAndProgramOfTheMainGroup) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> name;
    std::string program;
  };
  // An empty `name` means the text must be rejected as a whole. In the escapes case the file holds
  // four backslashes before the n: the string escapes halve them to two, and the quoting rules
  // halve those to one.
  const std::vector<Case> cases = {
      {"plain", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %F\n", "Editor", "editor"},
      {"comments, blanks, CRLF and spaces round =", "# made by hand\r\n\r\n[Desktop Entry]\r\nName = Spaced \r\nExec =  /opt/x/run --go\r\n",
       "Spaced", "/opt/x/run"},
      {"quoted program with escapes", "[Desktop Entry]\nName=Q\nExec=\"/opt/my app/ru\\\\\\\\n\" %u\n", "Q", "/opt/my app/ru\\n"},
      {"string escapes in Name", "[Desktop Entry]\nName=Two\\sWords\nExec=a\n", "Two Words", "a"},
      {"translations do not count", "[Desktop Entry]\nName[de]=Bearbeiter\nName=Editor\nExec=e\n", "Editor", "e"},
      {"other groups are read past", "[Desktop Entry]\nName=Main\nExec=m\n[Desktop Action new]\nName=New\nExec=other\n",
       "Main", "m"},
      {"hidden", "[Desktop Entry]\nName=Gone\nExec=g\nHidden=true\n", "Gone", "g"},
      {"no Exec", "[Desktop Entry]\nName=Link\nType=Link\nURL=https://x\n", std::nullopt, ""},
      {"no Name", "[Desktop Entry]\nExec=x\n", std::nullopt, ""},
      {"key before any group", "Name=X\n[Desktop Entry]\nName=X\nExec=x\n", std::nullopt, ""},
      {"line without =", "[Desktop Entry]\nName=X\nExec=x\ngarbage\n", std::nullopt, ""},
      {"unclosed group", "[Desktop Entry\nName=X\nExec=x\n", std::nullopt, ""},
      {"main group twice", "[Desktop Entry]\nName=X\nExec=x\n[Desktop Entry]\nName=Y\n", std::nullopt, ""},
      {"unclosed quote", "[Desktop Entry]\nName=X\nExec=\"/opt/x\n", std::nullopt, ""},
      {"empty Exec", "[Desktop Entry]\nName=X\nExec=  \n", std::nullopt, ""},
      {"invalid UTF-8", "[Desktop Entry]\nName=\xff\nExec=x\n", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::optional<DesktopEntry> entry = parse_desktop_entry(c.text);
    // This has to be an ASSERT: if an entry came back where none was expected, the checks below
    // would dereference an empty `c.name`.
    ASSERT_EQ(entry.has_value(), c.name.has_value()) << c.what;
    if (!entry) continue;
    EXPECT_EQ(entry->name, *c.name) << c.what;
    EXPECT_EQ(entry->program, c.program) << c.what;
    // The expected flag is taken from the case's label, so renaming the "hidden" case changes what
    // is checked.
    EXPECT_EQ(entry->hidden, std::string(c.what) == "hidden") << c.what;
  }
}

TEST(DesktopEntry, ApplicationFoldersFromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<fs::path> folders;
  };
  // The second case drops "relative" from the list because only absolute folders count. In the
  // third, a relative XDG_DATA_HOME with no HOME leaves no user folder at all, and an empty
  // XDG_DATA_DIRS brings in the defaults just as an unset one does.
  const std::vector<Case> cases = {
      {{{"HOME", "/home/u"}},
       {"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a/:relative:/b"}},
       {"/data/applications", "/a/applications", "/b/applications"}},
      {{{"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", ""}},
       {"/usr/local/share/applications", "/usr/share/applications"}},
  };
  for (const Case& c : cases) {
    // Stands in for the process environment, so the result does not depend on the machine. An
    // unset variable gives nullopt, which differs from one set to "".
    auto env = [&](const char* name) -> std::optional<std::string> {
      auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(application_folders(env), c.folders);
  }
}

// Installed programs with desktop entries in two applications folders (the
// user's and the system's), and a search path for bare program names.
class DisplayNames : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"short", "long", "dotexe", "aliased", "bare", "spaced name", "shadowed", "hidden",
                                "wide", "trimmed", "twice", "explorer", "tool.EXE"}) {
      install(program);
    }
    fs::create_directories(folder_ / "links");
    fs::create_symlink(bin("aliased"), folder_ / "links/alias");

    // Exactly kMaxDescriptionChars characters, the longest name still shown; the next entry has 41
    // and falls back to the stem.
    entry(system_, "short.desktop", "Name=" + std::string(40, 's') + "\nExec=" + bin("short") + " %U");
    entry(system_, "long.desktop", "Name=" + std::string(41, 'l') + "\nExec=" + bin("long"));
    entry(system_, "dotexe.desktop", "Name=Runs setup.exe for you\nExec=" + bin("dotexe"));
    // Exec names the link, but the key is that of the file behind it, so asking for either path
    // finds this name.
    entry(system_, "alias.desktop", "Name=Through A Link\nExec=" + (folder_ / "links/alias").string());
    // A bare program name in a subfolder: it tests both the recursive walk and the lookup through
    // the search path.
    entry(system_, "sub/bare.desktop", "Name=Found On Path\nExec=bare --new-window");
    entry(system_, "spaced.desktop", "Name=Quoted\nExec=\"" + bin("spaced name") + "\" %f");
    // Each of the 40 characters takes two bytes, so a limit counted in bytes would reject this
    // name.
    entry(system_, "wide.desktop", "Name=" + repeat("\xc3\xa9", 40) + "\nExec=" + bin("wide"));
    entry(system_, "trimmed.desktop", "Name=   Calm Editor\t\nExec=" + bin("trimmed"));
    // The entry is loaded and counts towards size(), yet the fixed name for "explorer" is what
    // gets shown.
    entry(system_, "explorer.desktop", "Name=Not This\nExec=" + bin("explorer"));
    entry(system_, "hidden.desktop", "Name=Removed By The User\nExec=" + bin("hidden") + "\nHidden=true");
    entry(system_, "a-twice.desktop", "Name=First Entry\nExec=" + bin("twice"));
    entry(system_, "b-twice.desktop", "Name=Second Entry\nExec=" + bin("twice"));
    // The same id in the user's folder hides the system's entry.
    entry(system_, "shadowed.desktop", "Name=System Copy\nExec=" + bin("shadowed"));
    entry(user_, "shadowed.desktop", "Name=User Copy\nExec=" + bin("shadowed"));
    // Entries that must be skipped, and must not hide anything else.
    entry(system_, "missing.desktop", "Name=Nowhere\nExec=" + bin("not-installed"));
    // This file and huge.desktop sort before long.desktop and name the same program. If either
    // were accepted, its short name would be shown instead of the stem "long".
    entry(system_, "broken.desktop", "Name=Broken\nthis line is no key\nExec=" + bin("long"));
    write_test_file(system_ / "huge.desktop", "[Desktop Entry]\nName=Huge\nExec=" + bin("long") + "\n#" +
                                                  std::string(kMaxDesktopEntryBytes, 'x') + "\n");
    // A blocking open of a FIFO with no writer waits for one, so the load finishing at all is part
    // of the test.
    ASSERT_EQ(::mkfifo((system_ / "fifo.desktop").c_str(), 0600), 0);
    // The user's folder goes first so that its entries win. "relative/bin" is in the search path
    // to show that folders that are not absolute are passed over.
    entries_ = DesktopEntries::load({user_, system_}, "relative/bin:" + (folder_ / "path").string());
  }

  // "bare" goes into a folder of its own, which is the only usable one on the search path. It
  // needs execute permission to be found there; programs named by absolute path need only be
  // regular files.
  void install(const std::string& program) {
    const fs::path target = program == "bare" ? folder_ / "path" / program : folder_ / "bin" / program;
    write_test_file(target, "#!/bin/sh\n");
    fs::permissions(target, fs::perms::owner_all);
  }
  std::string bin(const std::string& program) const { return (folder_ / "bin" / program).string(); }
  static std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  }
  static void entry(const fs::path& folder, const std::string& file, const std::string& body) {
    write_test_file(folder / file, "[Desktop Entry]\nType=Application\n" + body + "\n");
  }

  // Declared before `user_` and `system_` because members are initialised in declaration order and
  // both are built from it.
  TempFolder folder_;
  fs::path user_ = folder_ / "home/applications";
  fs::path system_ = folder_ / "usr/applications";
  DesktopEntries entries_;
};

TEST_F(DisplayNames, FixedNamesThenShortPlainEntryNamesThenTheStem) {
  // The Windows paths name no file here, so they show that fixed names need only the stem.
  // "/usr/bin/" is a folder with an empty stem, which leaves only the fallback text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Windows\\explorer.exe", "File Explorer"},
      {"C:\\Program Files\\WindowsApps\\WindowsTerminal.exe", "Terminal"},
      {"/opt/edge/MSEDGE.EXE", "Microsoft Edge"},
      {"C:\\Windows\\System32\\ApplicationFrameHost.exe", "Windows app"},
      {bin("explorer"), "File Explorer"},
      {bin("short"), std::string(40, 's')},
      {bin("long"), "long"},
      {bin("dotexe"), "dotexe"},
      {bin("aliased"), "Through A Link"},
      {(folder_ / "links/alias").string(), "Through A Link"},
      {(folder_ / "path/bare").string(), "Found On Path"},
      {bin("spaced name"), "Quoted"},
      {bin("wide"), repeat("\xc3\xa9", 40)},
      {bin("trimmed"), "Calm Editor"},
      {bin("shadowed"), "User Copy"},
      {bin("twice"), "First Entry"},
      {bin("hidden"), "hidden"},
      {bin("tool.EXE"), "tool"},
      {"/opt/app/.exe", ".exe"},
      {"/usr/lib/Some.Thing", "Some.Thing"},
      {"/usr/bin/", "Unknown app"},
      {"", "Unknown app"},
  };
  for (const auto& [exe, name] : cases) EXPECT_EQ(app_display_name(exe, entries_), name) << exe;
  // Thirteen programs are installed. "hidden" has only a hidden entry and "tool.EXE" has none,
  // which leaves eleven; the two entries for "twice" share one key.
  EXPECT_EQ(entries_.size(), 11u) << "one name per installed program; skipped files add none";
}

} // namespace
} // namespace pivra
