#pragma once
// A private connection to the session bus for one worker thread, made on
// that thread's own main context (thread_main_context.h): its signals are
// dispatched there while the thread waits. Every method call has a time
// limit, so a peer that never answers costs its caller at most that long.
// The bus is found from DBUS_SESSION_BUS_ADDRESS, else the "bus" socket in
// the user's runtime folder; one is never started.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/platform/thread_main_context.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kDbusCallLimit = std::chrono::seconds(2);

// Holds one reference to a GVariant.
class DbusValue {
 public:
  DbusValue() = default;
  // Takes over a reference (a floating one is sunk).
  explicit DbusValue(GVariant* value) : value_(value ? g_variant_ref_sink(value) : nullptr) {}
  DbusValue(const DbusValue& other) : value_(other.value_ ? g_variant_ref(other.value_) : nullptr) {}
  DbusValue(DbusValue&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  DbusValue& operator=(DbusValue other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~DbusValue() {
    if (value_) g_variant_unref(value_);
  }

  GVariant* get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

  // The number of children of a tuple, array or dictionary entry; 0 for
  // anything else.
  std::size_t count() const;
  // The child at `index` of a tuple or array; empty when there is none.
  DbusValue child(std::size_t index) const;
  // The value inside a variant ("v"); itself otherwise.
  DbusValue unboxed() const;
  // The value of `key` in a dictionary "a{sv}", unboxed; empty when absent.
  DbusValue lookup(const char* key) const;
  // The text of a string, object path or signature; none for other types.
  std::optional<std::string> text() const;
  // The texts of an "as"; none for other types.
  std::optional<std::vector<std::string>> texts() const;
  // A boolean's value; none for other types.
  std::optional<bool> boolean() const;
  // Any integer type, or a double that is a whole number; none otherwise.
  std::optional<std::int64_t> integer() const;
  bool is_type(const char* type) const;

 private:
  GVariant* value_ = nullptr;
};

struct DbusSignal {
  std::string sender;
  std::string path;
  std::string interface;
  std::string member;
  DbusValue parameters;
};

// Which signals a subscription receives; an empty field matches anything.
struct DbusMatch {
  std::string sender;
  std::string interface;
  std::string member;
  std::string path;
  std::string arg0;
  bool arg0_is_namespace = false;  // arg0 names a bus-name namespace
};

// Whether a call may start the service it names when none owns the name.
enum class DbusStart { never, when_absent };

class DbusConnection {
 public:
  using SignalHandler = std::function<void(const DbusSignal& signal)>;

  // Connects within `limit`, dispatching on `context`, which must be the
  // calling thread's. An error when there is no bus or it does not answer.
  static Result<std::unique_ptr<DbusConnection>> open_session(ThreadMainContext& context,
                                                               std::chrono::milliseconds limit = kDbusCallLimit);
  // The same for the system bus: DBUS_SYSTEM_BUS_ADDRESS, else the usual socket.
  static Result<std::unique_ptr<DbusConnection>> open_system(ThreadMainContext& context,
                                                              std::chrono::milliseconds limit = kDbusCallLimit);
  ~DbusConnection();
  DbusConnection(const DbusConnection&) = delete;
  DbusConnection& operator=(const DbusConnection&) = delete;

  // Whether the bus has gone away (nothing more will work).
  bool closed() const;

  // A method call; `parameters` may be null or floating (it is consumed).
  // The reply's body, or the error (a time-out after `limit`, naming the
  // destination).
  Result<DbusValue> call(const std::string& destination, const std::string& path, const std::string& interface,
                         const std::string& method, GVariant* parameters = nullptr,
                         std::chrono::milliseconds limit = kDbusCallLimit, DbusStart start = DbusStart::never);

  // The same for a reply that carries file descriptors (a logind
  // inhibitor): the body and the descriptors, which the caller then owns.
  struct ReplyWithDescriptors {
    DbusValue body;
    std::vector<int> descriptors;
  };
  Result<ReplyWithDescriptors> call_taking_descriptors(const std::string& destination, const std::string& path,
                                                       const std::string& interface, const std::string& method,
                                                       GVariant* parameters,
                                                       std::chrono::milliseconds limit = kDbusCallLimit);

  // The handler runs on the context's thread while it waits; until the
  // connection goes.
  void subscribe(const DbusMatch& match, SignalHandler handler);

 private:
  // `bus` names it in errors ("the session bus").
  static Result<std::unique_ptr<DbusConnection>> open(ThreadMainContext& context, const std::string& address,
                                                      std::string_view bus, std::chrono::milliseconds limit);
  explicit DbusConnection(GDBusConnection* connection) : connection_(connection) {}

  GDBusConnection* connection_;
  std::vector<guint> subscriptions_;
};

// The session bus's address, or none when there is none to reach.
std::optional<std::string> session_bus_address();
std::string system_bus_address();

} // namespace pivra
