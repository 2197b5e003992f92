/*
 * Connects to the session or system message bus through GLib, makes calls with a time limit,
 * subscribes to signals and reads the values that come back. Both ways of opening end in
 * DbusConnection::open, which runs the given main context until the asynchronous connect finishes
 * or the limit passes. Calls block their thread, while signals arrive through the main context of
 * the thread that subscribed. The DbusValue readers check the type before reading and give an
 * empty result on a mismatch, so lookups can be chained without checks between them.
 */
#include "app/platform/dbus_connection.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

#include <gio/gunixfdlist.h>

#include <fmt/format.h>

namespace pivra {
namespace {

// Takes the error: the caller's pointer is cleared with it.
std::string take_error_text(GError*& error, const char* fallback) {
  // Copied before the error is freed, since the message belongs to it.
  std::string text = error && error->message ? error->message : fallback;
  g_clear_error(&error);
  return text;
}

// A call that ran out of time names the service that did not answer.
std::string call_error_text(GError*& error, const std::string& destination, std::chrono::milliseconds limit) {
  // A limit of 2500 ms reads as "did not answer within 2.5 s".
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    g_clear_error(&error);
    return fmt::format("{} did not answer within {:.1f} s", destination, static_cast<double>(limit.count()) / 1000.0);
  }
  return take_error_text(error, "the call failed");
}

// The connection attempt outlives the caller that gave up on it: the reply
// then only frees what it brought.
struct Connecting {
  GDBusConnection* connection = nullptr;
  std::string error;
  bool done = false;
  // Set by open when it stops waiting; from then on on_connected owns this object.
  bool abandoned = false;
};

// Runs in the main context, with one of two endings: open is still waiting and picks up the
// result, or it has given up and everything is released here.
void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* connecting = static_cast<Connecting*>(data);
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
  if (connecting->abandoned) {
    if (connection) {
      // A connection that came too late has no owner, so it is closed and its reference dropped.
      g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_clear_error(&error);
    delete connecting;
    return;
  }
  connecting->connection = connection;
  if (!connection) connecting->error = take_error_text(error, "could not connect to the bus");
  connecting->done = true;
}

// GLib lends the parameters for the length of this call, so the value handed to the handler takes
// a reference of its own. Missing names become empty strings.
void on_signal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
               const gchar* member, GVariant* parameters, gpointer data) {
  const auto* handler = static_cast<const DbusConnection::SignalHandler*>(data);
  (*handler)(DbusSignal{sender ? sender : "", path ? path : "", interface ? interface : "", member ? member : "",
                        DbusValue(g_variant_ref(parameters))});
}

// GLib calls this once the subscription is gone and no longer needs the handler.
void free_handler(gpointer data) { delete static_cast<DbusConnection::SignalHandler*>(data); }

// In a subscription null matches everything, while an empty string would be taken as a name to
// match.
const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

} // namespace

// Strings and numbers have no children and count as 0.
std::size_t DbusValue::count() const {
  if (!value_ || !g_variant_is_container(value_)) return 0;
  return g_variant_n_children(value_);
}

std::optional<bool> DbusValue::boolean() const {
  if (!value_ || !g_variant_is_of_type(value_, G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
  return g_variant_get_boolean(value_) != FALSE;
}

// GLib treats an index past the end as a programming error, so it is checked first and gives an
// empty value.
DbusValue DbusValue::child(std::size_t index) const {
  if (!value_ || !g_variant_is_container(value_) || index >= g_variant_n_children(value_)) return {};
  return DbusValue(g_variant_get_child_value(value_, index));
}

// Opens one layer: a variant inside a variant stays boxed. Other values come back as they are.
DbusValue DbusValue::unboxed() const {
  if (value_ && g_variant_is_of_type(value_, G_VARIANT_TYPE_VARIANT)) return DbusValue(g_variant_get_variant(value_));
  return *this;
}

// Works on dictionaries from strings to variants (a{sv}). The value found is already out of its
// variant, and a missing key gives an empty value.
DbusValue DbusValue::lookup(const char* key) const {
  if (!value_ || !g_variant_is_of_type(value_, G_VARIANT_TYPE_VARDICT)) return {};
  return DbusValue(g_variant_lookup_value(value_, key, nullptr));
}

// Object paths and signatures are read by the same GLib call as strings. The text is copied, so it
// may outlive the value.
std::optional<std::string> DbusValue::text() const {
  if (!value_) return std::nullopt;
  if (!g_variant_is_of_type(value_, G_VARIANT_TYPE_STRING) && !g_variant_is_of_type(value_, G_VARIANT_TYPE_OBJECT_PATH) &&
      !g_variant_is_of_type(value_, G_VARIANT_TYPE_SIGNATURE)) {
    return std::nullopt;
  }
  gsize length = 0;
  const gchar* text = g_variant_get_string(value_, &length);
  return std::string(text, length);
}

// An empty array gives an empty list, which differs from nothing, the answer for another type.
std::optional<std::vector<std::string>> DbusValue::texts() const {
  if (!value_ || !g_variant_is_of_type(value_, G_VARIANT_TYPE_STRING_ARRAY)) return std::nullopt;
  std::vector<std::string> out;
  const gsize count = g_variant_n_children(value_);
  for (gsize i = 0; i < count; ++i) {
    if (auto one = child(i).text()) out.push_back(std::move(*one));
  }
  return out;
}

// Accepts every integer width, so callers need not know which one a service chose.
std::optional<std::int64_t> DbusValue::integer() const {
  if (!value_) return std::nullopt;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  switch (g_variant_classify(value_)) {
    case G_VARIANT_CLASS_BYTE: return g_variant_get_byte(value_);
    case G_VARIANT_CLASS_INT16: return g_variant_get_int16(value_);
    case G_VARIANT_CLASS_UINT16: return g_variant_get_uint16(value_);
    case G_VARIANT_CLASS_INT32: return g_variant_get_int32(value_);
    case G_VARIANT_CLASS_UINT32: return g_variant_get_uint32(value_);
    case G_VARIANT_CLASS_INT64: return g_variant_get_int64(value_);
    case G_VARIANT_CLASS_UINT64: {
      const guint64 value = g_variant_get_uint64(value_);
      // Values above the signed maximum are held at it instead of turning negative.
      return value > static_cast<guint64>(kMax) ? kMax : static_cast<std::int64_t>(value);
    }
    case G_VARIANT_CLASS_DOUBLE: {
      const double value = g_variant_get_double(value_);
      // 3.0 reads as 3, while 3.5, infinities and NaN give nothing.
      if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
      // The bounds lie just inside the 64-bit range of about 9.22e18, because converting a double
      // outside that range is undefined.
      if (value >= 9.2e18) return kMax;
      if (value <= -9.2e18) return -kMax;
      return static_cast<std::int64_t>(value);
    }
    default: return std::nullopt;
  }
}

bool DbusValue::is_type(const char* type) const {
  return value_ && g_variant_is_of_type(value_, G_VARIANT_TYPE(type));
}

// The environment variable wins, and an empty one counts as unset. Otherwise "bus" in the runtime
// folder is used, provided it is a socket.
std::optional<std::string> session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
  struct stat info {};
  if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + socket.string();
  return std::nullopt;
}

// Gives an address in every case; whether a bus listens there shows when connecting.
std::string system_bus_address() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (address && *address) return address;
  return "unix:path=/var/run/dbus/system_bus_socket";
}

Result<std::unique_ptr<DbusConnection>> DbusConnection::open_session(ThreadMainContext& context,
                                                                     std::chrono::milliseconds limit) {
  std::optional<std::string> address = session_bus_address();
  if (!address) return Error{"no session bus"};
  return open(context, *address, "the session bus", limit);
}

Result<std::unique_ptr<DbusConnection>> DbusConnection::open_system(ThreadMainContext& context,
                                                                    std::chrono::milliseconds limit) {
  return open(context, system_bus_address(), "the system bus", limit);
}

// Turns the asynchronous connect into a wait with a limit. The context must be the one that
// on_connected is delivered to, or the wait would run out each time.
Result<std::unique_ptr<DbusConnection>> DbusConnection::open(ThreadMainContext& context, const std::string& address,
                                                             std::string_view bus, std::chrono::milliseconds limit) {
  // Held by a plain pointer because either this function or the late callback frees it, depending
  // on who finishes last.
  auto* connecting = new Connecting;
  GCancellable* cancellable = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, on_connected, connecting);
  bool done = context.run_until([connecting] { return connecting->done; }, std::chrono::steady_clock::now() + limit);
  if (!done) {
    connecting->abandoned = true;  // the late reply frees it
    // Cancelling ends the attempt early, but its callback still comes, in a later run of the
    // context.
    g_cancellable_cancel(cancellable);
  }
  g_object_unref(cancellable);
  if (!done) return Error{fmt::format("{} did not answer", bus)};
  // The callback has run and will not come again, so the state is freed here on success and
  // failure alike.
  std::unique_ptr<Connecting> finished(connecting);
  if (!finished->connection) return Error{fmt::format("could not connect to {}: {}", bus, finished->error)};
  // With this setting on, GLib would end the whole process when the bus goes away.
  g_dbus_connection_set_exit_on_close(finished->connection, FALSE);
  return std::unique_ptr<DbusConnection>(new DbusConnection(finished->connection));
}

DbusConnection::~DbusConnection() {
  // Subscriptions go first, so that GLib can let go of the handlers. The close then runs on its
  // own and keeps the connection alive for as long as it needs it.
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
  g_dbus_connection_close(connection_, nullptr, nullptr, nullptr);
  g_object_unref(connection_);
}

bool DbusConnection::closed() const { return g_dbus_connection_is_closed(connection_); }

// Blocks until the reply, an error or the limit. Floating parameters are consumed by GLib, so the
// caller must not free them. No reply type is demanded, which leaves the checking to the DbusValue
// readers.
Result<DbusValue> DbusConnection::call(const std::string& destination, const std::string& path,
                                       const std::string& interface, const std::string& method, GVariant* parameters,
                                       std::chrono::milliseconds limit, DbusStart start) {
  GError* error = nullptr;
  // DbusStart::never keeps the bus from launching a service that is not running.
  const GDBusCallFlags flags = start == DbusStart::never ? G_DBUS_CALL_FLAGS_NO_AUTO_START : G_DBUS_CALL_FLAGS_NONE;
  GVariant* reply = g_dbus_connection_call_sync(connection_, destination.c_str(), path.c_str(), interface.c_str(),
                                                method.c_str(), parameters, nullptr, flags,
                                                static_cast<gint>(limit.count()), nullptr, &error);
  if (!reply) return Error{call_error_text(error, destination, limit)};
  return DbusValue(reply);
}

// Like call, but also collects the file descriptors sent along with the reply, and does not start
// the service.
Result<DbusConnection::ReplyWithDescriptors> DbusConnection::call_taking_descriptors(
    const std::string& destination, const std::string& path, const std::string& interface, const std::string& method,
    GVariant* parameters, std::chrono::milliseconds limit) {
  GError* error = nullptr;
  GUnixFDList* received = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      connection_, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(limit.count()), nullptr, &received, nullptr, &error);
  if (!reply) return Error{call_error_text(error, destination, limit)};
  ReplyWithDescriptors result{DbusValue(reply), {}};
  if (received) {
    gint count = 0;
    // Stealing takes the descriptors out of the list, so releasing the list below does not close
    // them. The array itself still has to be freed.
    gint* fds = g_unix_fd_list_steal_fds(received, &count);
    for (gint i = 0; i < count; ++i) result.descriptors.push_back(fds[i]);
    g_free(fds);
    g_object_unref(received);
  }
  return result;
}

void DbusConnection::subscribe(const DbusMatch& match, SignalHandler handler) {
  // With the namespace flag an arg0 of "org.example" also matches "org.example.Player".
  auto flags = match.arg0_is_namespace ? G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE : G_DBUS_SIGNAL_FLAGS_NONE;
  // The handler moves to the heap because it must live as long as the subscription, and
  // free_handler deletes it afterwards.
  guint id = g_dbus_connection_signal_subscribe(connection_, or_null(match.sender), or_null(match.interface),
                                                or_null(match.member), or_null(match.path), or_null(match.arg0), flags,
                                                on_signal, new SignalHandler(std::move(handler)), free_handler);
  // Kept so that the destructor can unsubscribe.
  subscriptions_.push_back(id);
}

} // namespace pivra
