#include "app/platform/software_gl.h"

#include <EGL/egl.h>

#include <cstdlib>
#include <string_view>

#include "app/platform/x11_desktop.h"

namespace pivra {
namespace {

// GTK picks Wayland first when a compositor is there; this is about X only.
bool gtk_opens_x11() {
  const char* backend = std::getenv("GDK_BACKEND");
  if (backend && *backend) return std::string_view(backend).substr(0, 3) == "x11";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !wayland || !*wayland;
}

} // namespace

SoftwareGlKeptOut::SoftwareGlKeptOut() {
  if (!gtk_opens_x11() || !x11_server_without_direct_rendering()) return;
  environment_.set("GDK_GL", "disable");
  // No vendor files: the EGL library finds no driver to load.
  environment_.set("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent");
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
}

} // namespace pivra
