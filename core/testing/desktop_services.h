#pragma once
// Test support, header-only: private desktop services for tests, never the
// machine's own. Each is started on construction, answers before the
// constructor returns, and is killed with its whole process group when it
// goes (or when the test process dies first).
//
//   XServer        Xvfb -noreset (keymap and lock state survive its last
//                  client) with openbox as window manager: DISPLAY
//   Compositor     xcompmgr on an XServer: transparent windows blended
//   MessageBus     a dbus-daemon; as the session bus or, through
//                  DBUS_SYSTEM_BUS_ADDRESS, as the system bus
//   DbusMock       a python3-dbusmock template served on a MessageBus
//   SoundServer    pulseaudio with a private socket, a null sink and a null
//                  source: PULSE_SERVER
//   MediaPlayer    mpv with its MPRIS plug-in on a MessageBus, playing a
//                  tagged track of silence with a cover beside it
//
// Each gives `env()`, the variables that point a child program (or, through
// `apply_to_process()`, this test process) at it. `run_tool` runs a command
// line tool (xdotool, xprop, pactl, dbus-send, ...) against them; a
// `TestWindow` is another program's window in front.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/child_process.h"
#include "core/testing/temp_folder.h"

namespace pivra::test {

// Applies `changes` to this process's own environment.
inline void apply_env(const EnvChanges& changes) {
  for (const auto& [name, value] : changes) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

inline EnvChanges merge_env(EnvChanges base, const EnvChanges& more) {
  for (const auto& [name, value] : more) base[name] = value;
  return base;
}

// Runs a tool to its end (killed after `limit`) and gives what it printed.
inline ChildProcess::Finished run_tool(const std::vector<std::string>& argv, const EnvChanges& env,
                                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::string path = argv.at(0);
  if (path.find('/') == std::string::npos) {
    const char* search = std::getenv("PATH");
    std::string dirs = search ? search : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
      const std::size_t end = dirs.find(':', start);
      const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + argv[0];
      if (::access(candidate.c_str(), X_OK) == 0) {
        path = candidate;
        break;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  ChildProcess child(path, std::vector<std::string>(argv.begin() + 1, argv.end()), env);
  return child.finish(limit);
}

// How long a private service may take to start. Generous: on a machine busy
// with other builds and test runs an X server or sound server can take tens
// of seconds to come up, and a slow start is not what any test looks at.
inline constexpr std::chrono::seconds kServiceStartLimit{120};

// Polls `ready` every 20 ms until it holds or `limit` passes. The default
// limit is long: on two cores beside other work a page of the application can
// take half a minute to show what a test waits for, and only a fault waits
// that long.
template <typename Ready>
bool wait_until(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A service program in a process group of its own. Its output goes to a log
// file (shown by `log()` when a test needs to say why a start failed). When
// `report` is set, descriptor 3 of the program is the write end of a pipe
// whose first line `first_report_line` gives (Xvfb's -displayfd, dbus-daemon's
// --print-address).
class ServiceProcess {
 public:
  ServiceProcess(const std::vector<std::string>& argv, const EnvChanges& env, bool report,
                 const std::filesystem::path& log_path)
      : log_path_(log_path) {
    int pipe_fds[2] = {-1, -1};
    if (report && ::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> env_text;
    {
      std::map<std::string, std::string> vars;
      for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
      }
      for (const auto& [name, value] : env) {
        if (value) {
          vars[name] = *value;
        } else {
          vars.erase(name);
        }
      }
      for (const auto& [name, value] : vars) env_text.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int null_fd = ::open("/dev/null", O_RDONLY);
      ::dup2(null_fd, 0);
      if (log_fd >= 0) {
        ::dup2(log_fd, 1);
        ::dup2(log_fd, 2);
      }
      if (report) ::dup2(pipe_fds[1], 3);  // dup2 clears close-on-exec
      ::execvpe(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    if (log_fd >= 0) ::close(log_fd);
    if (report) {
      ::close(pipe_fds[1]);
      report_fd_ = pipe_fds[0];
    }
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess() { stop(); }

  void stop() {
    if (report_fd_ >= 0) ::close(report_fd_);
    report_fd_ = -1;
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  std::optional<std::string> first_report_line(std::chrono::milliseconds limit) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (text.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{report_fd_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(report_fd_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
  }

  std::string log() const { return read_test_file(log_path_); }

 private:
  pid_t pid_ = -1;
  int report_fd_ = -1;
  std::filesystem::path log_path_;
};

// A virtual X display with a window manager (openbox honours struts, the
// active window, full screen, dock windows, iconify and the work area).
class XServer {
 public:
  struct Options {
    int width = 1280;
    int height = 800;
    bool window_manager = true;
  };

  XServer() : XServer(Options{}) {}
  explicit XServer(Options options) {
    const std::string screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp",
                                             "-screen", "0", screen},
                    EnvChanges{}, true, folder_ / "xvfb.log");
    const auto number = server_->first_report_line(kServiceStartLimit);
    if (!number || number->empty()) throw std::runtime_error("Xvfb did not start: " + server_->log());
    display_ = ":" + *number;
    if (options.window_manager) {
      window_manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, env(), false,
                              folder_ / "openbox.log");
      const bool ready = wait_until([&] {
        // openbox publishes the work area last of its start-up properties
        const auto answer = run_tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}, env());
        return answer.out.find("window id") != std::string::npos &&
               answer.out.find("_NET_WORKAREA(CARDINAL)") != std::string::npos;
      }, kServiceStartLimit);
      if (!ready) throw std::runtime_error("openbox did not start: " + window_manager_->log());
    }
  }

  const std::string& display() const { return display_; }
  EnvChanges env() const { return {{"DISPLAY", display_}, {"XAUTHORITY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}; }
  void apply_to_process() const { apply_env(env()); }

 private:
  TempFolder folder_;
  std::optional<ServiceProcess> server_;
  std::optional<ServiceProcess> window_manager_;
  std::string display_;
};

// A compositing manager (xcompmgr) on `display`: windows with transparent
// pixels are blended with what lies beneath while it runs. Ready once it owns
// the compositing manager selection of screen 0, as GDK sees it; `stop()`
// ends it and waits until nobody owns the selection.
class Compositor {
 public:
  explicit Compositor(const XServer& display) : env_(display.env()) {
    process_.emplace(std::vector<std::string>{"xcompmgr"}, env_, false, folder_ / "xcompmgr.log");
    if (!wait_until([&] { return composited(); }, kServiceStartLimit)) {
      throw std::runtime_error("xcompmgr did not start: " + process_->log());
    }
  }
  ~Compositor() { stop(); }

  void stop() {
    if (!process_) return;
    process_.reset();
    if (!wait_until([&] { return !composited(); }, kServiceStartLimit)) {
      throw std::runtime_error("the compositing manager selection was not given up");
    }
  }

  // What a GTK program on the display is told.
  bool composited() const {
    const auto answer = run_tool({"/usr/bin/python3", "-c",
                                  "import gi; gi.require_version('Gdk', '3.0'); from gi.repository import Gdk; "
                                  "print(Gdk.Screen.get_default().is_composited())"},
                                 env_);
    return answer.out.find("True") != std::string::npos;
  }

 private:
  EnvChanges env_;
  TempFolder folder_;
  std::optional<ServiceProcess> process_;
};

// One display with a window manager for every test of this process that
// asks (started on first use, gone when the process ends), applied to the
// process on each call.
inline XServer& shared_x_server() {
  static XServer server;
  server.apply_to_process();
  return server;
}

// "Another program" on a test display: a window of the test X client (the
// PIVRA_TEST_X_CLIENT of a program built with pivra_use_test_x_client) made
// with `args` ("--window", title, ...) and brought to the front. It stays open
// while this object lives.
class TestWindow {
 public:
  TestWindow(const std::string& client, const EnvChanges& display_env, const std::vector<std::string>& args)
      : process_(std::make_unique<ChildProcess>(client, args, display_env)) {
    const std::optional<std::string> ready = process_->read_stdout_line();
    if (!ready || ready->rfind("window ", 0) != 0) throw std::runtime_error("the test window did not open");
    id_ = ready->substr(7);
    if (run_tool({"xdotool", "windowactivate", "--sync", id_}, display_env).exit_code != 0) {
      throw std::runtime_error("the test window could not be activated");
    }
  }

  // The window's id in decimal, as xdotool and xprop take it.
  const std::string& id() const { return id_; }
  ChildProcess& process() { return *process_; }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string id_;
};

// A private message bus. As the session bus: `session_env()`; standing in
// for the system bus: `system_env()`.
class MessageBus {
 public:
  MessageBus() {
    daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf",
                                             "--nofork", "--nopidfile", "--print-address=3",
                                             "--address=unix:dir=" + folder_.path().string()},
                    EnvChanges{}, true, folder_ / "dbus.log");
    const auto address = daemon_->first_report_line(kServiceStartLimit);
    if (!address || address->empty()) throw std::runtime_error("dbus-daemon did not start: " + daemon_->log());
    address_ = *address;
  }

  const std::string& address() const { return address_; }
  EnvChanges session_env() const { return {{"DBUS_SESSION_BUS_ADDRESS", address_}}; }
  EnvChanges system_env() const { return {{"DBUS_SYSTEM_BUS_ADDRESS", address_}}; }

  // dbus-send on this bus with `args` (e.g. "--dest=org.bluez", "/org/bluez",
  // "org.bluez.Mock.AddAdapter", "string:hci0", "string:my-computer").
  ChildProcess::Finished send(std::vector<std::string> args) const {
    std::vector<std::string> argv{"dbus-send", "--bus=" + address_, "--print-reply"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv, {});
  }

  // gdbus call on this bus: `args` are GVariant texts, so dictionaries of
  // variants can be passed ("{'Class': <uint32 2360324>}").
  ChildProcess::Finished call(const std::string& destination, const std::string& path, const std::string& method,
                              std::vector<std::string> args = {}) const {
    std::vector<std::string> argv{"gdbus", "call", "--address", address_, "--dest", destination,
                                  "--object-path", path, "--method", method};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv, {});
  }

  bool has_owner(const std::string& name) const {
    const auto answer = send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    return answer.exit_code == 0 && answer.out.find("boolean true") != std::string::npos;
  }

 private:
  TempFolder folder_;
  std::optional<ServiceProcess> daemon_;
  std::string address_;
};

// A python3-dbusmock template (logind, bluez5, ...) served on `bus`, which
// stands for the system bus when `system` is set. Waits until `bus_name`
// (the template's well-known name) is owned.
class DbusMock {
 public:
  DbusMock(const MessageBus& bus, const std::string& template_name, const std::string& bus_name,
           bool system = true, const std::vector<std::string>& extra_args = {}) {
    std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock"};
    if (system) argv.push_back("--system");
    argv.push_back("--template");
    argv.push_back(template_name);
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    EnvChanges env = system ? bus.system_env() : bus.session_env();
    mock_.emplace(argv, env, false, folder_ / "dbusmock.log");
    if (!wait_until([&] { return bus.has_owner(bus_name); }, kServiceStartLimit)) {
      throw std::runtime_error("dbusmock " + template_name + " did not start: " + mock_->log());
    }
  }

  std::string log() const { return mock_->log(); }
  // The mock's process (a test may stop it to play a service that hangs).
  pid_t pid() const { return mock_->pid(); }

 private:
  TempFolder folder_;
  std::optional<ServiceProcess> mock_;
};

// A private sound server with a null sink and a null source as defaults.
class SoundServer {
 public:
  struct Options {
    bool null_devices = true;
    // Where its socket goes (a server started again at the same place looks
    // like the same server restarted); a folder of its own when empty.
    std::filesystem::path socket;
  };

  SoundServer() : SoundServer(Options{}) {}
  explicit SoundServer(Options options) {
    socket_ = options.socket.empty() ? (folder_ / "native").string() : options.socket.string();
    std::filesystem::create_directories(folder_ / "runtime");
    std::filesystem::create_directories(folder_ / "home");
    std::vector<std::string> argv{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                  "--disable-shm=yes", "--use-pid-file=no", "--log-target=stderr",
                                  "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    if (options.null_devices) {
      argv.insert(argv.end(), {"-L", "module-null-sink sink_name=test_sink", "-L",
                               "module-null-source source_name=test_source"});
    }
    const EnvChanges server_env{{"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
                                {"HOME", (folder_ / "home").string()},
                                {"PULSE_SERVER", std::nullopt},
                                {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                {"DISPLAY", std::nullopt}};
    server_.emplace(argv, server_env, false, folder_ / "pulseaudio.log");
    if (!wait_until([&] { return pactl({"info"}).exit_code == 0; }, kServiceStartLimit)) {
      throw std::runtime_error("pulseaudio did not start: " + server_->log());
    }
    if (options.null_devices) {
      pactl({"set-default-sink", "test_sink"});
      pactl({"set-default-source", "test_source"});
    }
  }

  std::string server() const { return "unix:" + socket_; }
  EnvChanges env() const { return {{"PULSE_SERVER", server()}}; }
  void apply_to_process() const { apply_env(env()); }

  // pactl against this server (load-module, set-sink-volume, list, ...).
  ChildProcess::Finished pactl(std::vector<std::string> args) const {
    std::vector<std::string> argv{"pactl", "--server=" + server()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv, {{"HOME", (folder_ / "home").string()}});
  }

  // Loads a module ("module-null-source", "source_name=mic", ...) and gives
  // its index for unload-module; empty when it did not load.
  std::string load_module(std::vector<std::string> args) const {
    args.insert(args.begin(), "load-module");
    ChildProcess::Finished loaded = pactl(std::move(args));
    if (loaded.exit_code != 0) return "";
    while (!loaded.out.empty() && std::isspace(static_cast<unsigned char>(loaded.out.back()))) loaded.out.pop_back();
    return loaded.out;
  }

  // paplay of silence on `device` (the default sink when empty): a playback
  // stream until it is stopped.
  ServiceProcess play(const std::string& device = "") const {
    const std::filesystem::path track = folder_ / "silence.wav";
    if (!std::filesystem::exists(track)) write_silence(track, 600);
    std::vector<std::string> argv{"paplay", "--server=" + server()};
    if (!device.empty()) argv.push_back("--device=" + device);
    argv.push_back(track.string());
    return ServiceProcess(argv, client_env(), false, folder_ / "paplay.log");
  }
  // parec from `device` (the default source when empty) into nothing: a
  // recording stream until it is stopped.
  ServiceProcess record(const std::string& device = "") const {
    std::string command = "exec parec --server=" + server();
    if (!device.empty()) command += " --device=" + device;
    return ServiceProcess({"/bin/sh", "-c", command + " >/dev/null"}, client_env(), false, folder_ / "parec.log");
  }

  std::string log() const { return server_->log(); }
  void stop() { server_->stop(); }

 private:
  EnvChanges client_env() const { return {{"HOME", (folder_ / "home").string()}, {"PULSE_SERVER", server()}}; }
  // 8 kHz mono 16-bit silence.
  static void write_silence(const std::filesystem::path& path, std::uint32_t seconds) {
    auto u32 = [](std::string& out, std::uint32_t value) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const std::uint32_t data = seconds * 16000;
    std::string wav = "RIFF";
    u32(wav, 36 + data);
    wav += "WAVEfmt ";
    for (std::uint32_t value : {16u, 0x00010001u, 8000u, 16000u, 0x00100002u, 0x61746164u, data}) u32(wav, value);
    wav.append(data, '\0');
    write_test_file(path, wav);
  }

  TempFolder folder_;
  std::string socket_;
  std::optional<ServiceProcess> server_;
};

// A media player on a MessageBus standing for the session bus: mpv with its
// MPRIS plug-in, no video and no sound device, playing a WAV of silence whose
// LIST/INFO chunk names the title, artist and album, with cover.png beside it
// (which the plug-in offers as the art). Ready once its bus name is owned.
class MediaPlayer {
 public:
  struct Options {
    std::string title = "Test Song";
    std::string artist = "Test Artist";
    std::string album = "Test Album";
    int seconds = 300;
    bool paused = false;  // starts paused
  };

  static constexpr const char* kBusName = "org.mpris.MediaPlayer2.mpv";

  explicit MediaPlayer(const MessageBus& bus) : MediaPlayer(bus, Options{}) {}
  MediaPlayer(const MessageBus& bus, Options options) : bus_(bus) {
    write_test_file(folder_ / "cover.png", cover_png());
    write_test_file(track(), tagged_silence(options));
    std::vector<std::string> argv{"mpv", "--no-config", "--script=/usr/lib/mpv-mpris/mpris.so", "--no-video",
                                  "--ao=null", "--no-terminal"};
    if (options.paused) argv.push_back("--pause");
    argv.push_back(track().string());
    player_.emplace(argv, bus.session_env(), false, folder_ / "mpv.log");
    if (!wait_until([&] { return bus.has_owner(kBusName); }, kServiceStartLimit)) {
      throw std::runtime_error("mpv did not appear on the bus: " + player_->log());
    }
  }

  std::filesystem::path track() const { return folder_ / "track.wav"; }
  std::filesystem::path cover() const { return folder_ / "cover.png"; }

  // "Playing", "Paused" or "Stopped"; empty when the player does not answer.
  std::string playback_status() const {
    const auto answer = bus_.send({std::string("--dest=") + kBusName, "/org/mpris/MediaPlayer2",
                                   "org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                                   "string:PlaybackStatus"});
    for (const char* status : {"Playing", "Paused", "Stopped"}) {
      if (answer.out.find(std::string("\"") + status + "\"") != std::string::npos) return status;
    }
    return "";
  }
  // Calls a method of org.mpris.MediaPlayer2.Player ("PlayPause", "Pause").
  void player_method(const std::string& method) const {
    bus_.send({std::string("--dest=") + kBusName, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player." + method});
  }
  // Ends the player at once, as a crash would.
  void quit() { player_->stop(); }
  std::string log() const { return player_->log(); }

  // A 1x1 PNG.
  static std::string cover_png() {
    return std::string(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
        "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x02\x00\x00\x05\x00\x01\x7a\x5e"
        "\xab\x3f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        68);
  }

 private:
  static void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
  static void put_chunk(std::string& out, const std::string& id, std::string body) {
    out += id;
    put_u32(out, static_cast<std::uint32_t>(body.size()));
    if (body.size() % 2) body.push_back('\0');
    out += body;
  }
  // 8 kHz mono 16-bit silence.
  static std::string tagged_silence(const Options& options) {
    std::string info = "INFO";
    put_chunk(info, "INAM", options.title + '\0');
    put_chunk(info, "IART", options.artist + '\0');
    put_chunk(info, "IPRD", options.album + '\0');
    std::string format;
    for (std::uint32_t value : {0x00010001u, 8000u, 16000u, 0x00100002u}) put_u32(format, value);
    std::string body = "WAVE";
    put_chunk(body, "fmt ", format);
    put_chunk(body, "LIST", info);
    put_chunk(body, "data", std::string(static_cast<std::size_t>(options.seconds) * 16000, '\0'));
    std::string wav = "RIFF";
    put_u32(wav, static_cast<std::uint32_t>(body.size()));
    return wav + body;
  }

  const MessageBus& bus_;
  TempFolder folder_;
  std::optional<ServiceProcess> player_;
};

} // namespace pivra::test
