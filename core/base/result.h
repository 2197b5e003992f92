#pragma once
// Operations that can fail return a Result: either the value or an Error with
// a readable message. Nothing here throws; asking a Result for the side it
// does not hold is a programming error (checked by assert).

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace pivra {

struct Error {
    std::string message;
};

template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result(T value) : content_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : content_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(content_); }
    const T& value() const& { assert(ok()); return std::get<0>(content_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(content_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { assert(!ok()); return std::get<1>(content_); }
    E&& take_error() { assert(!ok()); return std::get<1>(std::move(content_)); }

private:
    std::variant<T, E> content_;
};

// Success without a value: default-constructed means success.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const { assert(!ok()); return *error_; }
    E&& take_error() { assert(!ok()); return std::move(*error_); }

private:
    std::optional<E> error_;
};

using Status = Result<void>;

} // namespace pivra
