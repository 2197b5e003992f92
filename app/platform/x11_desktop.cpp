/*
 * Looks up monitors, work areas, the active window and direct rendering on an X11 desktop, turning
 * missing data into a fallback or an empty answer. The functions taking GDK objects first check
 * that these belong to the X11 backend. Root window properties go through one reader, which hands
 * back plain longs for the callers to interpret. The monitor list combines that data with
 * XRandR's: the desktop's work area is read once and then clipped to each monitor. Memory obtained
 * from Xlib or XRandR is copied and released within the function that asked for it.
 */
#include "app/platform/x11_desktop.h"

#include "app/platform/edid.h"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace pivra {
namespace {

// A property of the root window as 32-bit items (longs in Xlib's format).
std::vector<long> root_cardinals(Display* display, const char* name, Atom type) {
  // With True the atom is looked up but not created. None means that no client has ever interned
  // the name, so no window can carry such a property.
  Atom property = XInternAtom(display, name, True);
  if (property == None) return {};
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 1024 items are read. When the property has another
  // type than asked for, the call still succeeds but reports zero items, which gives an empty
  // vector.
  int status = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, type, &actual_type,
                                  &format, &count, &after, &data);
  std::vector<long> values;
  // Xlib stores format 32 items as C longs, which take 8 bytes on 64-bit Linux. The cast to long
  // depends on this format check.
  if (status == Success && data && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

// The property holds x, y, width and height for each virtual desktop in turn. Desktop 1 therefore
// uses items 4 to 7 and needs at least 8 items.
std::optional<ScreenRect> desktop_work_area(Display* display) {
  std::vector<long> areas = root_cardinals(display, "_NET_WORKAREA", XA_CARDINAL);
  if (areas.size() < 4) return std::nullopt;
  std::vector<long> current = root_cardinals(display, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  std::size_t desktop = current.empty() ? 0 : static_cast<std::size_t>(std::max(0L, current[0]));
  // A window manager may publish fewer areas than it has desktops; the first one then stands in,
  // which the size check above guarantees to exist.
  if ((desktop + 1) * 4 > areas.size()) desktop = 0;
  const long* a = &areas[desktop * 4];
  // Must come before the casts to unsigned below, where a negative size would turn into a huge
  // one.
  if (a[2] <= 0 || a[3] <= 0) return std::nullopt;
  return ScreenRect{static_cast<std::int32_t>(a[0]), static_cast<std::int32_t>(a[1]), static_cast<std::uint32_t>(a[2]),
                    static_cast<std::uint32_t>(a[3])};
}

std::optional<std::string> atom_text(Display* display, Atom atom) {
  if (atom == None) return std::nullopt;
  char* name = XGetAtomName(display, atom);
  if (!name) return std::nullopt;
  std::string text(name);
  XFree(name);
  return text;
}

// The X connection under a GDK display; null on another backend.
Display* xdisplay(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return gdk_x11_display_get_xdisplay(display);
}

} // namespace

// Edges are compared rather than sizes. A monitor at 1920,0 of 2560x1440 and a work area at 0,32
// of 4480x1408 give left 1920, top 32, right 4480 and bottom 1440, so the result is 1920,32 of
// 2560x1408.
ScreenRect work_area_on(const ScreenRect& monitor, const std::optional<ScreenRect>& desktop_work_area) {
  if (!desktop_work_area) return monitor;
  // The sums are made in 64 bits because a 32-bit position plus an unsigned 32-bit size may not
  // fit in 32 bits.
  std::int64_t left = std::max<std::int64_t>(monitor.x, desktop_work_area->x);
  std::int64_t top = std::max<std::int64_t>(monitor.y, desktop_work_area->y);
  std::int64_t right = std::min<std::int64_t>(std::int64_t{monitor.x} + monitor.width,
                                              std::int64_t{desktop_work_area->x} + desktop_work_area->width);
  std::int64_t bottom = std::min<std::int64_t>(std::int64_t{monitor.y} + monitor.height,
                                               std::int64_t{desktop_work_area->y} + desktop_work_area->height);
  // Rectangles that merely touch count as not overlapping, so the result never has a zero width or
  // height unless the monitor itself has.
  if (right <= left || bottom <= top) return monitor;
  return ScreenRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                    static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

// The EDID block RandR keeps as a property of the output; empty without one.
static std::string output_edid(Display* display, RROutput output) {
  const Atom edid = XInternAtom(display, "EDID", True);
  if (edid == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string bytes;
  // The length is again in 4-byte units, so up to 1024 bytes are read. Only with format 8 does
  // count equal the number of bytes, as the copy below needs.
  if (XRRGetOutputProperty(display, output, edid, 0, 256, False, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
      format == 8 && data) {
    bytes.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return bytes;
}

std::optional<X11Monitors> x11_monitors(GdkDisplay* gdk_display, double scale) {
  Display* display = xdisplay(gdk_display);
  if (!display) return std::nullopt;
  std::optional<ScreenRect> desktop = desktop_work_area(display);
  X11Monitors result;
  int event_base = 0;
  int error_base = 0;
  int count = 0;
  XRRMonitorInfo* infos = nullptr;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    // True asks for active monitors only. The returned array also holds each monitor's output
    // list, so it is freed only after the loop.
    infos = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  }
  if (infos && count > 0) {
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& info = infos[i];
      Monitor monitor;
      monitor.name = atom_text(display, info.name);
      monitor.area = ScreenRect{info.x, info.y, static_cast<std::uint32_t>(std::max(0, info.width)),
                                static_cast<std::uint32_t>(std::max(0, info.height))};
      monitor.work_area = work_area_on(monitor.area, desktop);
      monitor.scale = scale;
      // The description is built from the name, so a nameless monitor gets none. A monitor may
      // span several outputs; the EDID of the first one speaks for it.
      if (monitor.name) {
        const std::string edid = info.noutput > 0 ? output_edid(display, info.outputs[0]) : std::string();
        monitor.description = monitor_description(*monitor.name, read_edid(edid), monitor.area);
      }
      // Taken before the push, the size is the index this monitor is about to get. If several
      // claim to be primary, the first wins.
      if (info.primary && !result.primary) result.primary = result.monitors.size();
      result.monitors.push_back(std::move(monitor));
    }
  } else {
    // Also reached when XRandR is present but lists no monitors. The primary index stays unset
    // here.
    Monitor screen;
    int number = DefaultScreen(display);
    screen.area = ScreenRect{0, 0, static_cast<std::uint32_t>(DisplayWidth(display, number)),
                             static_cast<std::uint32_t>(DisplayHeight(display, number))};
    screen.work_area = work_area_on(screen.area, desktop);
    screen.scale = scale;
    result.monitors.push_back(std::move(screen));
  }
  if (infos) XRRFreeMonitors(infos);
  return result;
}

std::uint64_t x11_active_window(GdkDisplay* gdk_display) {
  Display* display = xdisplay(gdk_display);
  if (!display) return 0;
  std::vector<long> active = root_cardinals(display, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (active.empty()) return 0;
  return static_cast<std::uint64_t>(static_cast<unsigned long>(active[0]));
}

// A true result means only that the request was sent; the window manager may still ignore it, so
// x11_active_window need not report the window afterwards.
bool x11_activate_window(GdkDisplay* gdk_display, std::uint64_t window) {
  Display* display = xdisplay(gdk_display);
  if (!display || window == 0) return false;
  Atom message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.serial = 0;
  event.xclient.send_event = True;
  event.xclient.display = display;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = message_type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // a request on the user's behalf, as a pager sends it
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = 0;
  // The event goes to the root window with the substructure masks, since that is where a window
  // manager listens for such requests.
  Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Xlib buffers requests and no reply is awaited here, so without the flush the message could
  // stay in the queue.
  XFlush(display);
  return sent != 0;
}

} // namespace pivra

namespace pivra {

std::uint64_t x11_window_id(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  return static_cast<std::uint64_t>(gdk_x11_window_get_xid(window));
}

namespace {

// Either extension is enough for direct rendering, so both have to be missing for a true result.
bool without_direct_rendering(Display* x) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  return !XQueryExtension(x, "DRI3", &opcode, &event, &error) && !XQueryExtension(x, "DRI2", &opcode, &event, &error);
}

} // namespace

bool x11_without_direct_rendering(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  return without_direct_rendering(gdk_x11_display_get_xdisplay(display));
}

// An unreachable server gives the same false as one with direct rendering, so callers cannot tell
// the two apart.
bool x11_server_without_direct_rendering() {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  const bool without = without_direct_rendering(x);
  XCloseDisplay(x);
  return without;
}

} // namespace pivra
