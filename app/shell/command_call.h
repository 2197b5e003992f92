#pragma once
// One call of a native command as its handler sees it: the application, the
// calling window and typed readers of the arguments.
//
// Handlers read their shared states first, then their arguments in the order
// the command lists them. Readers never throw: the first state or argument
// that cannot be had is remembered, later reads give empty values, and the
// handler returns `refusal()` before doing any work:
//
//   auto id = call.text("id");
//   if (call.failed()) return call.refusal();

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/shell/app.h"
#include "app/shell/command_result.h"
#include "core/base/result.h"

namespace pivra {

class CommandCall {
 public:
  CommandCall(AppHandle app, std::string command, nlohmann::ordered_json args, std::string window);

  App& app() { return *app_; }
  const AppHandle& app_handle() const { return app_; }
  const std::string& command() const { return command_; }
  // Label of the calling page's window.
  const std::string& window() const { return window_; }

  // A managed state by type; null (and the call refused) when none is held.
  template <class T>
  std::shared_ptr<T> state() {
    std::shared_ptr<T> record = app_->states().get<T>();
    if (!record) refuse_state(typeid(T).name());
    return record;
  }

  std::string text(std::string_view key);
  bool boolean(std::string_view key);
  double number(std::string_view key);
  std::uint32_t whole_u32(std::string_view key);
  std::uint64_t whole_u64(std::string_view key);
  std::uint8_t percent(std::string_view key);  // 0 to 255
  std::vector<std::string> texts(std::string_view key);

  // Absent and null both give nullopt.
  std::optional<std::string> optional_text(std::string_view key);
  std::optional<bool> optional_boolean(std::string_view key);
  std::optional<std::uint32_t> optional_u32(std::string_view key);
  std::optional<std::uint64_t> optional_u64(std::string_view key);
  std::optional<std::vector<double>> optional_numbers(std::string_view key);

  // An object read as a record by `read` (Result<T>(const ordered_json&));
  // the reader's error message becomes the reason of the refusal.
  template <class T, class Reader>
  std::optional<T> record(std::string_view key, Reader&& read) {
    const nlohmann::ordered_json* value = required(key);
    if (!value) return std::nullopt;
    if (!value->is_object()) {
      refuse(key, "expected an object");
      return std::nullopt;
    }
    Result<T> read_value = read(*value);
    if (!read_value) {
      refuse(key, read_value.error().message);
      return std::nullopt;
    }
    return std::move(read_value).value();
  }

  bool failed() const { return refusal_.has_value(); }
  // The first failure, in the shell's words.
  CommandResult refusal() const { return *refusal_; }

 private:
  // The value under `key`, or null after refusing it as missing (absent or null).
  const nlohmann::ordered_json* required(std::string_view key);
  // The value under `key`; null when absent or JSON null.
  const nlohmann::ordered_json* optional(std::string_view key);
  void refuse(std::string_view key, std::string_view reason);
  void refuse_state(std::string_view type);

  AppHandle app_;
  std::string command_;
  nlohmann::ordered_json args_;
  std::string window_;
  std::optional<CommandError> refusal_;
};

// "invalid argument "id" for command "dismiss_activity": missing required key"
std::string argument_refusal(std::string_view command, std::string_view key, std::string_view reason);

} // namespace pivra
