/*
 * Starts an X server, points the process at it and opens an XCB connection for the test's own
 * requests. The helpers use checked requests, so a refused one fails the test at once, and their
 * effect is visible to other connections when they return.
 */
#pragma once
// Test support: a private X server without a window manager, where the test
// itself makes windows, sets their properties and says which is active.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/platform/xcb_connection.h"
#include "core/testing/desktop_services.h"

namespace pivra {

struct BareXDesktop {
  // Declared before the connection, so it is destroyed after it and the server outlives its
  // client.
  test::XServer display{test::XServer::Options{1280, 800, false}};
  std::unique_ptr<XcbConnection> x;

  BareXDesktop() {
    // Must precede the open below, which is given no display name and so relies on the
    // environment.
    display.apply_to_process();
    Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open();
    if (!opened) throw std::runtime_error(opened.error().message);
    x = std::move(*opened);
  }

  void set_atoms(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::vector<xcb_atom_t>& values) {
    EXPECT_FALSE(request_error(*x, xcb_change_property_checked(x->get(), XCB_PROP_MODE_REPLACE, window, property,
                                                               type, 32, static_cast<std::uint32_t>(values.size()),
                                                               values.data())));
  }

  // An empty list leaves its property unset rather than set to nothing, so tests can cover windows
  // that lack it. The window is never mapped.
  xcb_window_t make_window(const std::vector<xcb_atom_t>& types = {}, const std::vector<xcb_atom_t>& states = {}) {
    xcb_window_t window = xcb_generate_id(x->get());
    EXPECT_FALSE(request_error(*x, xcb_create_window_checked(x->get(), XCB_COPY_FROM_PARENT, window, x->root(), 0, 0,
                                                             10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                                             x->screen()->root_visual, 0, nullptr)));
    if (!types.empty()) set_atoms(window, x->ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, types);
    if (!states.empty()) set_atoms(window, x->ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM, states);
    return window;
  }
};

} // namespace pivra
