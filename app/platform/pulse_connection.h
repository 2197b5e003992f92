#pragma once
// The one connection to the sound server (PulseAudio, or PipeWire's PulseAudio
// service): a context on a threaded main loop of its own, subscribed to
// changes of the server, its devices and its streams, connecting again
// quietly whenever the server goes away (it may be missing at start, or
// restart later). Any thread may query through it; listeners hear what
// changed. While a server on this machine is missing, the folder of its
// socket is watched, so it is tried again as soon as the socket appears and
// otherwise only once a minute; a server elsewhere is tried every 8 s.
//
//   auto sound = PulseConnection::start("Pivra");
//   sound->listen([wake](unsigned events) { if (events & kPulseSinkEvents) wake->notify(...); });
//   bool done = sound->run([&](pa_context* c) { return pa_context_get_server_info(c, on_info, &reply); });

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct pa_context;
struct pa_io_event;
struct pa_operation;
struct pa_threaded_mainloop;
struct pa_time_event;

namespace pivra {

// What changed; several may come together.
enum PulseEvents : unsigned {
  kPulseServerEvents = 1u << 0,        // the default devices, among others
  kPulseSinkEvents = 1u << 1,          // playback devices
  kPulseSourceEvents = 1u << 2,        // capture devices
  kPulseSinkInputEvents = 1u << 3,     // playback streams
  kPulseSourceOutputEvents = 1u << 4,  // capture streams
  kPulseConnectionEvents = 1u << 5,    // connected, or lost
};

inline constexpr std::chrono::milliseconds kPulseCallLimit = std::chrono::seconds(2);

class PulseConnection {
 public:
  // Runs on the sound server's loop thread with the loop locked: it must only
  // note what happened (wake a thread), never query.
  using Listener = std::function<void(unsigned events)>;

  // Starts the loop and the first attempt to connect; never fails (without a
  // server the connection keeps trying, every few seconds at most).
  static std::unique_ptr<PulseConnection> start(const std::string& client_name);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  std::uint64_t listen(Listener listener);
  void unlisten(std::uint64_t id);

  // Starts an operation with the loop locked and waits, the lock released,
  // until it has finished (its callbacks have run) or `limit` has passed. A
  // connection still being made is waited for within the same limit. False
  // when there is no server, the operation did not start or did not finish
  // in time (it is then cancelled: its callbacks never run afterwards).
  bool run(const std::function<pa_operation*(pa_context*)>& start, std::chrono::milliseconds limit = kPulseCallLimit);

  // Whether the server answers now.
  bool connected();

 private:
  explicit PulseConnection(std::string client_name);
  // With the loop locked.
  void connect();
  void drop_context();
  void on_state(pa_context* context);
  void on_subscription(unsigned facility);
  void schedule_reconnect();
  void notify(unsigned events);
  // Watches the local socket's folder (or the folder it goes in, until it
  // exists); false when the server's socket is not a local path.
  bool watch_socket();
  void on_socket_folder_change();
  // Once connected, the folder's changes are of no interest.
  void forget_socket_watch();

  friend struct PulseCallbacks;

  std::string client_name_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;  // context_ got through
  pa_time_event* reconnect_ = nullptr;
  int socket_watch_ = -1;  // inotify descriptor
  pa_io_event* socket_watch_event_ = nullptr;
  std::string socket_folder_;
  std::chrono::milliseconds retry_after_{250};
  std::mutex listeners_mutex_;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t next_listener_ = 1;
};

// The process's connection, made on first use and kept to the end (provider
// threads are never joined, so it is never torn down).
PulseConnection& shared_pulse_connection();

} // namespace pivra
