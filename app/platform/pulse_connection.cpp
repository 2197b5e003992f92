/*
 * Keeps one PulseAudio context alive on a threaded main loop. The loop's lock guards the context,
 * the retry timer and the socket watch; public calls take it, and PulseAudio's callbacks run with
 * it already held. State changes drive everything: a ready context subscribes and resets the retry
 * delay, a failed one is dropped and tried again by timer or when the socket's folder changes.
 * Listeners have a mutex of their own, taken inside the loop's lock when events go out.
 */
#include "app/platform/pulse_connection.h"

#include <pulse/pulseaudio.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pivra {

// C entry points for the library, a friend so that they reach private members. The user pointer is
// the connection, except in the last two, where it is the loop.
struct PulseCallbacks {
  static void state(pa_context* context, void* self) { static_cast<PulseConnection*>(self)->on_state(context); }
  static void subscription(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self) {
    // The mask drops whether the object is new, changed or removed, so listeners learn only its
    // kind.
    static_cast<PulseConnection*>(self)->on_subscription(type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK);
  }
  static void socket_folder(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
    static_cast<PulseConnection*>(self)->on_socket_folder_change();
  }
  static void reconnect(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    api->time_free(event);
    // Cleared before connect(), because schedule_reconnect() does nothing while a timer is set and
    // a failure inside connect() must be able to set the next one.
    connection->reconnect_ = nullptr;
    connection->connect();
  }
  // Wakes whoever waits in run(): the operation finished, or time is up.
  static void operation_state(pa_operation*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
  // Only wakes the waiter; run() owns the timer and frees it.
  static void time_up(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
};

namespace {

// The waits run 1, 2, 4, 8, 8 s without a socket watch and 1, 2, 4, 8, 16, 32, 60 s with one.
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLastRetry{8000};
constexpr std::chrono::milliseconds kLastWatchedRetry{60000};

// Where a server on this machine has its socket, as the client library
// looks first: PULSE_SERVER when it names a local path, else the runtime
// folder's pulse/native. None for a server elsewhere.
std::optional<std::filesystem::path> local_socket() {
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
    std::string_view first(server);
    // Only the first entry of a list counts: "unix:/run/a/native tcp:host" gives /run/a/native,
    // while "tcp:host" has no leading slash and gives none.
    first = first.substr(0, first.find_first_of(" \t"));
    if (first.starts_with("unix:")) first.remove_prefix(5);
    if (!first.starts_with('/')) return std::nullopt;
    return std::filesystem::path(first);
  }
  if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime) {
    return std::filesystem::path(runtime) / "native";
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::filesystem::path(runtime) / "pulse" / "native";
  }
  return std::nullopt;
}

// A time `from_now` ahead, as the loop's timers take it (wall clock).
struct timeval time_in(std::chrono::microseconds from_now) {
  struct timeval when {};
  pa_gettimeofday(&when);
  // pa_usec_t is unsigned, so a negative wait is raised to 0 before the cast would make it huge.
  pa_timeval_add(&when, static_cast<pa_usec_t>(std::max<std::int64_t>(from_now.count(), 0)));
  return when;
}

// The states on the way to ready. Failed and terminated are not among them, so run() stops waiting
// on those.
bool connecting(pa_context_state_t state) {
  return state == PA_CONTEXT_UNCONNECTED || state == PA_CONTEXT_CONNECTING || state == PA_CONTEXT_AUTHORIZING ||
         state == PA_CONTEXT_SETTING_NAME;
}

// The loop's lock for a scope.
class Locked {
 public:
  // The library forbids taking this lock on the loop's own thread, so run() and connected() must
  // not be called from a callback.
  explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~Locked() { pa_threaded_mainloop_unlock(loop_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

} // namespace

PulseConnection::PulseConnection(std::string client_name)
    : client_name_(std::move(client_name)), loop_(pa_threaded_mainloop_new()), retry_after_(kFirstRetry) {
  // Without its loop the program could not reach the sound server at all.
  if (!loop_) std::abort();
  pa_threaded_mainloop_set_name(loop_, "pivra-sound");
  // For a server elsewhere the descriptor stays -1, which makes watch_socket() return false and
  // keeps the shorter retry ceiling.
  if (std::optional<std::filesystem::path> socket = local_socket()) {
    socket_folder_ = socket->parent_path().string();
    socket_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
}

std::unique_ptr<PulseConnection> PulseConnection::start(const std::string& client_name) {
  std::unique_ptr<PulseConnection> connection(new PulseConnection(client_name));
  {
    // The first attempt is set up before the loop's thread exists; its events are handled once the
    // thread runs.
    Locked locked(connection->loop_);
    connection->connect();
  }
  if (pa_threaded_mainloop_start(connection->loop_) < 0) std::abort();
  return connection;
}

// Everything attached to the loop is freed under its lock. The lock must be released before the
// stop, which waits for a thread that may need it, and the descriptor is closed once nothing polls
// it.
PulseConnection::~PulseConnection() {
  {
    Locked locked(loop_);
    if (reconnect_) pa_threaded_mainloop_get_api(loop_)->time_free(reconnect_);
    reconnect_ = nullptr;
    if (socket_watch_event_) pa_threaded_mainloop_get_api(loop_)->io_free(socket_watch_event_);
    socket_watch_event_ = nullptr;
    if (context_) drop_context();
  }
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  if (socket_watch_ >= 0) ::close(socket_watch_);
}

void PulseConnection::connect() {
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, client_name_.c_str());
  pa_context* context =
      pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), client_name_.c_str(), properties);
  pa_proplist_free(properties);
  if (!context) {
    schedule_reconnect();
    return;
  }
  // Set before connecting, because on_state() may run inside pa_context_connect() and ignores a
  // context that is not this one. If it handled a failure there, context_ is null again and the
  // check below skips a second drop.
  context_ = context;
  pa_context_set_state_callback(context, PulseCallbacks::state, this);
  // Never start a server of our own: the user's session decides whether
  // there is one. A failure may already have been reported to on_state.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && context_ == context) {
    drop_context();
    schedule_reconnect();
  }
}

// Needs a context. The callbacks go first, since disconnecting changes the state to terminated and
// would otherwise enter on_state() again and schedule a reconnect, even from the destructor.
void PulseConnection::drop_context() {
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

void PulseConnection::schedule_reconnect() {
  if (reconnect_) return;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  const struct timeval when = time_in(retry_after_);
  reconnect_ = api->time_new(api, &when, PulseCallbacks::reconnect, this);
  // Sets the wait after this one. Calling watch_socket() at each failure also moves the watch from
  // the parent to the socket's folder once that exists, and a socket that appeared before the
  // watch was in place is still found by the timer.
  retry_after_ = std::min(retry_after_ * 2, watch_socket() ? kLastWatchedRetry : kLastRetry);
}

bool PulseConnection::watch_socket() {
  if (socket_watch_ < 0) return false;
  constexpr std::uint32_t kArrivals = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
  // Adding a watch again for the same folder keeps the one it has.
  const std::filesystem::path folder(socket_folder_);
  // With neither folder there to watch, false keeps the retries at the shorter ceiling.
  if (inotify_add_watch(socket_watch_, folder.c_str(), kArrivals) < 0 &&
      inotify_add_watch(socket_watch_, folder.parent_path().c_str(), kArrivals) < 0) {
    return false;
  }
  if (!socket_watch_event_) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    socket_watch_event_ = api->io_new(api, socket_watch_, PA_IO_EVENT_INPUT, PulseCallbacks::socket_folder, this);
  }
  return socket_watch_event_ != nullptr;
}

void PulseConnection::forget_socket_watch() {
  if (!socket_watch_event_) return;
  // Freed before the descriptor is closed, so the loop never polls a closed one. If no new
  // descriptor can be had, later retries go by timer alone.
  pa_threaded_mainloop_get_api(loop_)->io_free(socket_watch_event_);
  socket_watch_event_ = nullptr;
  // A fresh descriptor drops every folder watched and every event waiting.
  ::close(socket_watch_);
  socket_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

void PulseConnection::on_socket_folder_change() {
  std::array<char, 4096> events{};
  // The events' contents do not matter, but left unread they would wake the loop again at once.
  // The descriptor is non-blocking, so the read fails when the queue is empty and ends the loop.
  while (::read(socket_watch_, events.data(), events.size()) > 0) {
  }
  // Connected, or an attempt under way: nothing to hurry.
  if (context_ || !reconnect_) return;
  // The attempt replaces the timer's. The grown delay is kept, so repeated changes in the folder
  // do not reset it if the attempt fails.
  pa_threaded_mainloop_get_api(loop_)->time_free(reconnect_);
  reconnect_ = nullptr;
  connect();
}

void PulseConnection::on_state(pa_context* context) {
  if (context != context_) return;
  const pa_context_state_t state = pa_context_get_state(context_);
  // Wakes threads in run() that wait for the connection. They need the loop's lock to go on, so
  // they see the state this callback leaves behind.
  pa_threaded_mainloop_signal(loop_, 0);
  if (state == PA_CONTEXT_READY) {
    ready_ = true;
    retry_after_ = kFirstRetry;
    forget_socket_watch();
    pa_context_set_subscribe_callback(context_, PulseCallbacks::subscription, this);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK |
                                                          PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                          PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
    // The unref gives up only this reference; the request still goes through.
    if (pa_operation* subscribed = pa_context_subscribe(context_, mask, nullptr, nullptr)) pa_operation_unref(subscribed);
    // Subscriptions report only later changes, so this event is the listeners' sign that anything
    // they knew may be out of date.
    notify(kPulseConnectionEvents);
    return;
  }
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    // An attempt that never got through changes nothing for the listeners.
    const bool lost = ready_;
    ready_ = false;
    drop_context();
    schedule_reconnect();
    if (lost) notify(kPulseConnectionEvents);
  }
}

void PulseConnection::on_subscription(unsigned facility) {
  switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SERVER: notify(kPulseServerEvents); break;
    case PA_SUBSCRIPTION_EVENT_SINK: notify(kPulseSinkEvents); break;
    case PA_SUBSCRIPTION_EVENT_SOURCE: notify(kPulseSourceEvents); break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT: notify(kPulseSinkInputEvents); break;
    case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT: notify(kPulseSourceOutputEvents); break;
    default: break;
  }
}

// Listeners run with the mutex held, so one that calls listen() or unlisten() would deadlock. In
// return, once unlisten() is back on another thread, that listener is not running and will not be
// called again.
void PulseConnection::notify(unsigned events) {
  std::lock_guard lock(listeners_mutex_);
  for (const auto& [id, listener] : listeners_) listener(events);
}

// A listener added after the connection is up gets no event for it; connected() tells.
std::uint64_t PulseConnection::listen(Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  // Ids are not reused, so a stale id cannot remove a newer listener.
  const std::uint64_t id = next_listener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void PulseConnection::unlisten(std::uint64_t id) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(id);
}

bool PulseConnection::run(const std::function<pa_operation*(pa_context*)>& start, std::chrono::milliseconds limit) {
  // Taken before the lock, so time spent waiting for the lock counts against the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto time_left = [&] { return std::chrono::steady_clock::now() < deadline; };
  Locked locked(loop_);
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  const struct timeval when = time_in(std::chrono::duration_cast<std::chrono::microseconds>(limit));
  // pa_threaded_mainloop_wait() has no timeout of its own; this timer wakes it, and time_left()
  // decides whether to go on.
  pa_time_event* timer = api->time_new(api, &when, PulseCallbacks::time_up, loop_);
  while (context_ && connecting(pa_context_get_state(context_)) && time_left()) pa_threaded_mainloop_wait(loop_);
  bool finished = false;
  if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
    if (pa_operation* operation = start(context_)) {
      // No completion is missed by setting this after the start: the lock is held, so the loop
      // cannot handle the reply until the wait below releases it.
      pa_operation_set_state_callback(operation, PulseCallbacks::operation_state, loop_);
      while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && time_left()) {
        pa_threaded_mainloop_wait(loop_);
      }
      // Callbacks often write to the caller's locals, which are gone once run() returns, so a late
      // reply must not reach them. A cancelled operation is not done, and the result is false.
      if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
      finished = pa_operation_get_state(operation) == PA_OPERATION_DONE;
      pa_operation_set_state_callback(operation, nullptr, nullptr);
      pa_operation_unref(operation);
    }
  }
  api->time_free(timer);
  return finished;
}

bool PulseConnection::connected() {
  Locked locked(loop_);
  return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

PulseConnection& shared_pulse_connection() {
  static PulseConnection* connection = PulseConnection::start("Pivra").release();
  return *connection;
}

} // namespace pivra
