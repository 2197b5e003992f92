/*
 * Keeps a success value or an error in one variant whose index alone tells which it is, so callers
 * ask ok() before they take value() or error().
 */
#pragma once
// A value or a PhoneLinkError: what every fallible operation of the phone
// link library returns.

#include "phone/phone_link_error.h"

#include <cassert>
#include <utility>
#include <variant>

namespace pivra {

template <typename T>
class LinkResult {
public:
    // Both constructors are implicit, so a function can return a plain T or a bare PhoneLinkError.
    LinkResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    LinkResult(PhoneLinkError error) : state_(std::in_place_index<1>, error) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        // Under NDEBUG the assert is gone and std::get throws std::bad_variant_access.
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    PhoneLinkError error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, PhoneLinkError> state_;
};

} // namespace pivra
