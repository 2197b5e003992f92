#include "app/platform/gtk_shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <variant>

#include <fmt/format.h>

#include "app/platform/app_url.h"
#include "app/platform/gtk_file_drag.h"
#include "app/platform/scoped_environment.h"
#include "app/platform/shape_rows.h"
#include "app/platform/single_instance.h"
#include "app/platform/software_gl.h"
#include "app/platform/tray_icon.h"
#include "app/platform/x11_desktop.h"
#include "app/platform/xdg_opener.h"
#include "app/shell/bridge_script.h"
#include "app/shell/fatal_error.h"
#include "app/shell/page_calls.h"
#include "app/web/serve_asset.h"

namespace pivra {
namespace {

bool tracing() {
  static const bool on = [] {
    const char* value = std::getenv("PIVRA_TRACE");
    return value && *value;
  }();
  return on;
}

void trace(std::string_view line) {
  if (tracing()) fmt::print(stderr, "[pivra] {}\n", line);
}

// Tests drive pages the way a user would, by having them call their own
// bridge: each line on standard input is "<window label> <script>".
bool page_scripts_from_stdin() {
  const char* value = std::getenv("PIVRA_TEST_PAGE_SCRIPTS");
  return value && *value;
}

// A GVariant string holds valid UTF-8 only; anything else would be dropped
// with a warning, so stray bytes become U+FFFD.
GVariant* utf8_string_variant(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return g_variant_new_string(std::string(text).c_str());
  }
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  return g_variant_new_take_string(valid);
}

class GtkShell;

struct WebWindow {
  GtkShell* shell = nullptr;
  WindowDef def;
  std::string label;
  GtkWidget* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkDropSite> drop_site;  // connected on first use
  std::optional<VisibleShape> shape;       // what shows of a transparent window; none: all of it
  bool click_through = false;
};

// A test answers a page's confirm() with a key press once it knows the
// dialog is there; WebKit's own handler, which runs next, shows it.
gboolean trace_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
  trace(fmt::format("script dialog in {}", static_cast<WebWindow*>(data)->label));
  return FALSE;
}

class GtkShell : public WindowShell {
 public:
  explicit GtkShell(const AppContext& context) : context_(context) {}

  void attach(AppHandle app, PageCalls* calls, WindowEventHandler on_window_event) {
    app_ = app;
    calls_ = calls;
    on_window_event_ = std::move(on_window_event);
  }

  void create_windows();
  int exit_code() const { return exit_code_; }

  void post(std::function<void()> task) override {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& w : windows_) {
      if (w->window) labels.push_back(w->label);
    }
    return labels;
  }

  WindowStatus window_status(std::string_view label) const override {
    const WebWindow* w = find(label);
    if (!w) return {};
    WindowStatus status;
    status.exists = true;
    status.visible = gtk_widget_get_visible(w->window);
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    status.minimized = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
    status.maximized = gtk_window_is_maximized(GTK_WINDOW(w->window));
    return status;
  }

  bool window_op(std::string_view label, WindowOp op) override;

  bool set_window_size(std::string_view label, double width, double height) override {
    WebWindow* w = find(label);
    if (!w || width < 1 || height < 1) return false;
    int x = static_cast<int>(width + 0.5);
    int y = static_cast<int>(height + 0.5);
    if (!w->def.flags.resizable) gtk_widget_set_size_request(w->window, x, y);
    gtk_window_resize(GTK_WINDOW(w->window), x, y);
    return true;
  }

  void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) override {
    WebWindow* w = find(label);
    if (!w) return;
    trace(fmt::format("event {} to {}", event, label));
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "event", utf8_string_variant(event));
    g_variant_dict_insert_value(&arguments, "payload", utf8_string_variant(payload_json));
    GVariant* held = g_variant_ref_sink(g_variant_dict_end(&arguments));
    webkit_web_view_call_async_javascript_function(w->view, kEventDeliveryBody.data(),
                                                   static_cast<gssize>(kEventDeliveryBody.size()), held, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(held);
  }

  void run_page_script(std::string_view label, const std::string& script) {
    WebWindow* w = find(label);
    if (!w) return;
    trace(fmt::format("page script for {}", label));
    run_script(w, script);
  }

  void exit(int code) override {
    exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  std::optional<std::vector<Monitor>> monitors(std::string_view label) const override {
    if (!find(label)) return std::nullopt;
    std::optional<X11Monitors> listed = x11_monitors(gdk_display_get_default(), gdk_scale());
    if (!listed) return std::nullopt;
    return listed->monitors;
  }

  std::optional<Monitor> primary_monitor(std::string_view) const override {
    std::optional<X11Monitors> listed = x11_monitors(gdk_display_get_default(), gdk_scale());
    if (!listed || !listed->primary) return std::nullopt;
    return listed->monitors[*listed->primary];
  }

  std::optional<Monitor> monitor_at(std::int32_t x, std::int32_t y) const override {
    std::optional<X11Monitors> listed = x11_monitors(gdk_display_get_default(), gdk_scale());
    if (!listed) return std::nullopt;
    for (const Monitor& m : listed->monitors) {
      if (rect_contains(m.area, ScreenPoint{x, y})) return m;
    }
    return std::nullopt;
  }

  // GTK places windows in its own units, the physical pixels divided by the
  // display's scale.
  bool set_window_position(std::string_view label, std::int32_t x, std::int32_t y) override {
    WebWindow* w = find(label);
    if (!w) return false;
    int scale = gdk_scale();
    gtk_window_move(GTK_WINDOW(w->window), x / scale, y / scale);
    return true;
  }

  bool set_window_physical_size(std::string_view label, std::uint32_t width, std::uint32_t height) override {
    WebWindow* w = find(label);
    if (!w || width == 0 || height == 0) return false;
    std::uint32_t scale = static_cast<std::uint32_t>(gdk_scale());
    int x = static_cast<int>(std::min<std::uint32_t>(width / scale, G_MAXINT16));
    int y = static_cast<int>(std::min<std::uint32_t>(height / scale, G_MAXINT16));
    if (!w->def.flags.resizable) gtk_widget_set_size_request(w->window, x, y);
    gtk_window_resize(GTK_WINDOW(w->window), x, y);
    return true;
  }

  // The window with its frame in logical pixels: the frame extents once the window is shown, before
  // that what the window manager was asked for.
  static GdkRectangle outer_frame(const WebWindow& w) {
    GdkRectangle frame{};
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    if (gdk && gtk_widget_get_visible(w.window)) {
      gdk_window_get_frame_extents(gdk, &frame);
      return frame;
    }
    gtk_window_get_position(GTK_WINDOW(w.window), &frame.x, &frame.y);
    gtk_window_get_size(GTK_WINDOW(w.window), &frame.width, &frame.height);
    return frame;
  }

  std::optional<ScreenSize> window_outer_size(std::string_view label) const override {
    const WebWindow* w = find(label);
    if (!w) return std::nullopt;
    int scale = gdk_scale();
    GdkRectangle frame = outer_frame(*w);
    return ScreenSize{static_cast<std::uint32_t>(std::max(0, frame.width * scale)),
                      static_cast<std::uint32_t>(std::max(0, frame.height * scale))};
  }

  std::optional<ScreenPoint> window_outer_position(std::string_view label) const override {
    const WebWindow* w = find(label);
    if (!w) return std::nullopt;
    int scale = gdk_scale();
    GdkRectangle frame = outer_frame(*w);
    return ScreenPoint{frame.x * scale, frame.y * scale};
  }

  std::optional<Monitor> current_monitor(std::string_view label) const override {
    std::optional<ScreenPoint> at = window_outer_position(label);
    std::optional<ScreenSize> size = window_outer_size(label);
    if (!at || !size) return std::nullopt;
    return monitor_at(static_cast<std::int32_t>(at->x + size->width / 2),
                      static_cast<std::int32_t>(at->y + size->height / 2));
  }

  bool set_window_focusable(std::string_view label, bool focusable) override {
    WebWindow* w = find(label);
    if (!w) return false;
    gtk_window_set_accept_focus(GTK_WINDOW(w->window), focusable);
    gtk_window_set_focus_on_map(GTK_WINDOW(w->window), focusable);
    return true;
  }

  // An empty input shape: the X server hands pointer events (and drags) to
  // the windows beneath. No shape at all is the whole window again.
  bool set_click_through(std::string_view label, bool through) override {
    WebWindow* w = find(label);
    if (!w) return false;
    if (through) {
      cairo_region_t* empty = cairo_region_create();
      gtk_widget_input_shape_combine_region(w->window, empty);
      cairo_region_destroy(empty);
    } else {
      gtk_widget_input_shape_combine_region(w->window, nullptr);
    }
    // At once, not at the loop's next turn: a click that follows the pointer
    // onto the pill must already find the island taking it.
    gdk_display_flush(gtk_widget_get_display(w->window));
    w->click_through = through;
    tell_page_where_the_pointer_is(*w, through);
    return true;
  }

  bool set_visible_shape(std::string_view label, std::optional<VisibleShape> shape) override {
    WebWindow* w = find(label);
    if (!w) return false;
    if (w->shape == shape) return true;
    w->shape = shape;
    apply_shape(*w);
    // What lies under a pointer that stays put changed with the shape.
    if (!w->click_through) tell_page_where_the_pointer_is(*w, false);
    return true;
  }

  NativeWindowId native_window(std::string_view label) const override {
    const WebWindow* w = find(label);
    return w ? x11_window_id(gtk_widget_get_window(w->window)) : 0;
  }

  NativeWindowId foreground_window() const override { return x11_active_window(gdk_display_get_default()); }

  bool activate_window(NativeWindowId window) override {
    return x11_activate_window(gdk_display_get_default(), window);
  }

  bool set_file_drop_target(std::string_view label, std::shared_ptr<FileDropTarget> target) override {
    WebWindow* w = find(label);
    if (!w) return false;
    if (!w->drop_site) {
      w->drop_site = std::make_unique<GtkDropSite>();
      connect_drop_site(GTK_WIDGET(w->view), w->drop_site.get());
    }
    w->drop_site->target = std::move(target);
    return true;
  }

  Result<DragStart> begin_file_drag(std::string_view label, std::vector<DragTarget> targets,
                                    FileDragEnded ended) override {
    WebWindow* w = find(label);
    if (!w) return Error{fmt::format("there is no {} window", label)};
    std::string name(label);
    auto traced = [name, ended = std::move(ended)](FileDragEnd end) {
      trace(fmt::format("file drag from {}: {}", name, end == FileDragEnd::copied ? "copied" : "cancelled"));
      if (ended) ended(end);
    };
    Result<DragStart> started = begin_gtk_file_drag(GTK_WIDGET(w->view), std::move(targets), std::move(traced));
    if (!started) {
      trace(fmt::format("file drag from {}: {}", name, started.error().message));
    } else {
      trace(fmt::format("file drag from {}: {}", name, *started == DragStart::started ? "started" : "no button"));
    }
    return started;
  }

  Status create_tray_icon(const TrayIconOptions& options, TrayIconHandler handler) override {
    auto created = TrayIcon::create(options, options.with_default_icon ? default_icon_ : nullptr, std::move(handler),
                                    [](const std::string& line) { trace(line); });
    if (!created) return created.take_error();
    tray_ = std::move(created).value();
    return {};
  }

 private:
  void run_script(WebWindow* w, const std::string& script) {
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // X11 has one scale for the whole screen: GDK's window scaling factor.
  static int gdk_scale() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr;
    int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return scale > 0 ? scale : 1;
  }

  WebWindow* find(std::string_view label) const {
    for (const auto& w : windows_) {
      if (w->label == label && w->window) return w.get();
    }
    return nullptr;
  }

  void build_window(const WindowDef& def);

  // WebKit looks again at what lies under the pointer only when the pointer
  // moves: while the island grows under a pointer that stays put, its
  // content slides by, and a card that passed under the pointer keeps its
  // hover look (its close "×" over its countdown). So whenever the window
  // starts taking the pointer or changes its shape, the page is told where
  // the pointer really is, and when it stops taking it, that it left.
  static void tell_page_where_the_pointer_is(WebWindow& w, bool left) {
    GtkWidget* view = GTK_WIDGET(w.view);
    GdkWindow* window = view ? gtk_widget_get_window(view) : nullptr;
    GdkSeat* seat = window ? gdk_display_get_default_seat(gdk_window_get_display(window)) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    double x = 0;
    double y = 0;
    GdkModifierType state{};
    gdk_window_get_device_position_double(window, pointer, &x, &y, &state);
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(window, &origin_x, &origin_y);
    GdkEvent* event = gdk_event_new(left ? GDK_LEAVE_NOTIFY : GDK_MOTION_NOTIFY);
    if (left) {
      event->crossing.window = GDK_WINDOW(g_object_ref(window));
      event->crossing.send_event = TRUE;
      event->crossing.time = GDK_CURRENT_TIME;
      // Outside the view, wherever the pointer is: a hit test there finds nothing.
      event->crossing.x = -1;
      event->crossing.y = -1;
      event->crossing.x_root = origin_x - 1;
      event->crossing.y_root = origin_y - 1;
      event->crossing.mode = GDK_CROSSING_NORMAL;
      event->crossing.detail = GDK_NOTIFY_ANCESTOR;
      event->crossing.state = state;
    } else {
      event->motion.window = GDK_WINDOW(g_object_ref(window));
      event->motion.send_event = TRUE;
      event->motion.time = GDK_CURRENT_TIME;
      event->motion.x = x;
      event->motion.y = y;
      event->motion.x_root = origin_x + x;
      event->motion.y_root = origin_y + y;
      event->motion.state = state;
    }
    gdk_event_set_device(event, pointer);
    gtk_widget_event(view, event);
    gdk_event_free(event);
  }

  // Cut to its visible shape, a window shows nothing of what its page no
  // longer draws there. Without a compositing manager the transparent pixels
  // would show black; with one, WebKit lays each changed part of a
  // transparent page over what it showed before instead of replacing it, so
  // a shrinking island would leave copies of its larger self. The pixels
  // inside the shape are still blended where a compositing manager runs.
  static void apply_shape(WebWindow& w) {
    if (!w.window) return;
    if (!w.shape) {
      gtk_widget_shape_combine_region(w.window, nullptr);
    } else {
      cairo_region_t* region = cairo_region_create();
      for (const ScreenRect& band : shape_rows(*w.shape)) {
        const cairo_rectangle_int_t rect{band.x, band.y, static_cast<int>(band.width), static_cast<int>(band.height)};
        cairo_region_union_rectangle(region, &rect);
      }
      gtk_widget_shape_combine_region(w.window, region);
      cairo_region_destroy(region);
    }
    gdk_display_flush(gtk_widget_get_display(w.window));
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);

  const AppContext& context_;
  AppHandle app_;
  PageCalls* calls_ = nullptr;
  WindowEventHandler on_window_event_;
  WebKitWebContext* web_context_ = nullptr;
  // Pages are painted without GL compositing when GL would run on the processor.
  bool paint_without_compositing_ = false;
  std::vector<std::unique_ptr<WebWindow>> windows_;
  GdkPixbuf* default_icon_ = nullptr;  // kept for the life of the process
  std::unique_ptr<TrayIcon> tray_;
  int exit_code_ = 0;
};

bool GtkShell::window_op(std::string_view label, WindowOp op) {
  WebWindow* w = find(label);
  if (!w) return false;
  GtkWindow* window = GTK_WINDOW(w->window);
  switch (op) {
    case WindowOp::show: gtk_widget_show(w->window); break;
    case WindowOp::hide: gtk_widget_hide(w->window); break;
    case WindowOp::focus: gtk_window_present(window); break;
    case WindowOp::raise: {
      GdkWindow* gdk = gtk_widget_get_window(w->window);
      if (!gdk) return false;
      gdk_window_raise(gdk);
      break;
    }
    case WindowOp::unminimize: gtk_window_deiconify(window); break;
    case WindowOp::unmaximize: gtk_window_unmaximize(window); break;
    case WindowOp::close: gtk_window_close(window); break;
    case WindowOp::center: {
      GdkDisplay* display = gtk_widget_get_display(w->window);
      GdkWindow* gdk = gtk_widget_get_window(w->window);
      GdkMonitor* monitor =
          gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
      if (!monitor) monitor = gdk_display_get_monitor(display, 0);
      if (!monitor) return false;
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      int width = 0, height = 0;
      gtk_window_get_size(window, &width, &height);
      gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
      break;
    }
  }
  return true;
}

void GtkShell::create_windows() {
  web_context_ = webkit_web_context_new_ephemeral();
  paint_without_compositing_ = x11_without_direct_rendering(gdk_display_get_default());
  webkit_web_context_register_uri_scheme(web_context_, std::string(kAppScheme).c_str(), on_scheme_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());

  if (context_.default_window_icon) {
    const RgbaImage& icon = *context_.default_window_icon;
    GBytes* pixels = g_bytes_new(icon.pixels.data(), icon.pixels.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    gtk_window_set_default_icon(pixbuf);
    default_icon_ = pixbuf;
    g_bytes_unref(pixels);
  }

  // The web process starts with the first page and takes this environment.
  // Our pages run script in short bursts (a render per update):
  // JavaScriptCore's optimising compilers cost more memory (~20 MiB) and
  // more time compiling than they save there; the baseline compiler stays.
  ScopedEnvironment web_process_environment;
  web_process_environment.set_unless_given("JSC_useDFGJIT", "0");
  for (const WindowDef& def : context_.windows) {
    if (def.flags.created_at_start) build_window(def);
  }
}

void GtkShell::build_window(const WindowDef& def) {
  auto owned = std::make_unique<WebWindow>();
  WebWindow* w = owned.get();
  w->shell = this;
  w->def = def;
  w->label = std::string(def.label);
  windows_.push_back(std::move(owned));

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  w->window = widget;
  gtk_window_set_title(window, std::string(def.title).c_str());
  const WindowFlags& flags = def.flags;
  int width = static_cast<int>(def.width + 0.5);
  int height = static_cast<int>(def.height + 0.5);
  gtk_window_set_resizable(window, flags.resizable);
  if (flags.resizable) {
    gtk_window_set_default_size(window, width, height);
  } else {
    // A window that cannot be resized takes the size it asks for.
    gtk_widget_set_size_request(widget, width, height);
  }
  if (def.min_width || def.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(def.min_width.value_or(0));
    hints.min_height = static_cast<int>(def.min_height.value_or(0));
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (def.x && def.y) gtk_window_move(window, static_cast<int>(*def.x), static_cast<int>(*def.y));
  if (flags.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window, flags.decorations);
  gtk_window_set_deletable(window, flags.closable);
  // GTK tells the window manager "every function but close" through the
  // Motif hints, which most window managers honour; openbox reads the other
  // functions there but never drops close for them. A dock window is one no
  // window manager lets the user close, move, resize, minimise or maximise,
  // and the only window that may not be closed (the island) may do none of
  // these. Set before the window is realized, when GTK writes its type.
  if (!flags.closable) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DOCK);
  gtk_window_set_keep_above(window, flags.always_on_top);
  gtk_window_set_keep_below(window, flags.always_below);
  gtk_window_set_skip_taskbar_hint(window, flags.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, flags.skip_taskbar);
  gtk_window_set_accept_focus(window, flags.focusable);
  gtk_window_set_focus_on_map(window, flags.initially_focused && flags.focusable);
  if (flags.on_all_desktops) gtk_window_stick(window);
  if (flags.maximized) gtk_window_maximize(window);
  if (flags.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(widget, visual);
    gtk_widget_set_app_paintable(widget, TRUE);
  }

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string_view script_text = bridge_script();
  std::string script_source(script_text);
  WebKitUserScript* script =
      webkit_user_script_new(script_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  std::string handler(kBridgeHandler);
  g_signal_connect(manager, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_script_message),
                   w);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);

  // Every page shares the first one's web process: one process serves all
  // windows, and a window that is never shown adds only its page to it.
  WebKitWebView* related = nullptr;
  for (const auto& other : windows_) {
    if (other.get() != w && other->view) {
      related = other->view;
      break;
    }
  }
  auto* view = WEBKIT_WEB_VIEW(
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", manager, nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", manager,
                             nullptr));
  g_object_unref(manager);
  w->view = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Software GL composites every frame of an animation at full size, many
  // times the cost of painting only what changed.
  if (paint_without_compositing_) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, tracing());
  if (flags.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), w);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), w);
  // The island's camera mirror is the one page that may use a camera.
  if (w->label == ISLAND_WINDOW) {
    webkit_settings_set_enable_media_stream(settings, TRUE);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), w);
  }
  if (tracing()) g_signal_connect(view, "script-dialog", G_CALLBACK(trace_script_dialog), w);
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), w);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus), w);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus), w);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), w);

  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  webkit_web_view_load_uri(view, app_page_url(def.page).c_str());
  if (flags.visible_at_start) gtk_widget_show(widget);
}

// Grants the camera (never the microphone or the screen) to the island's own page only.
gboolean GtkShell::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool camera_only = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
                           webkit_user_media_permission_is_for_video_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
                           !webkit_user_media_permission_is_for_audio_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
                           !webkit_user_media_permission_is_for_display_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  if (camera_only && uri && is_app_url(uri)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_app_url(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not an address of the application");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  auto served = serve_asset(*shell->context_.assets, app_url_path(uri));
  int status = 200;
  const char* reason = "OK";
  std::string body;
  std::string content_type = "text/plain; charset=utf-8";
  std::optional<std::string> policy;
  if (auto* asset = std::get_if<ServedAsset>(&served)) {
    body = std::move(asset->bytes);
    content_type = std::string(asset->content_type);
    policy = std::move(asset->content_security_policy);
  } else {
    const AssetError& error = std::get<AssetError>(served);
    status = error.kind == AssetErrorKind::not_found ? 404 : 500;
    reason = error.kind == AssetErrorKind::not_found ? "Not Found" : "Internal Server Error";
    body = error.message;
  }

  std::size_t size = body.size();
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  std::string mime = content_type.substr(0, content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  GtkShell* shell = w->shell;
  char* json = jsc_value_to_json(value, 0);
  std::string message = json ? json : "";
  g_free(json);
  const char* uri = w->view ? webkit_web_view_get_uri(w->view) : nullptr;
  bool local_page = uri && is_app_url(uri);

  // The message's value and its JavaScript context belong to WebKit, which
  // tears that context (and its virtual machine) down once the pages have
  // been quiet for some seconds; an answer that held it, or another context
  // of its own, tore a virtual machine down while another one lived and
  // brought the process down. So the answer holds no engine object: its
  // envelope travels as the reply's message text, which the bridge reads.
  webkit_script_message_reply_ref(reply);
  shell->calls_->handle(w->label, local_page, message, [reply](CommandResult result) {
    webkit_script_message_reply_return_error_message(reply, reply_envelope(result).c_str());
    webkit_script_message_reply_unref(reply);
  });
  return TRUE;
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* w = static_cast<WebWindow*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view url = uri ? uri : "";
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  bool wants_new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                          (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                           (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  if (wants_new_window) {
    // Links meant for a new window go to the desktop's browser or mail program.
    if (is_external_link(url)) static_cast<void>(w->shell->app_->opener().open(url));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (is_app_url(url)) {
    webkit_policy_decision_use(decision);
  } else {
    trace(fmt::format("refused navigation of {} to {}", w->label, url));
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void GtkShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) w->shell->calls_->page_loading(w->label);
  if (event == WEBKIT_LOAD_FINISHED) trace(fmt::format("page ready: {}", w->label));
}

gboolean GtkShell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (!w->shell->on_window_event_) return FALSE;
  WindowEvent event;
  event.kind = WindowEvent::Kind::close_requested;
  event.label = w->label;
  w->shell->on_window_event_(*w->shell->app_, event);
  return event.prevent_close ? TRUE : FALSE;
}

gboolean GtkShell::on_focus(GtkWidget*, GdkEventFocus* focus, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (w->shell->on_window_event_) {
    WindowEvent event;
    event.kind = WindowEvent::Kind::focus_changed;
    event.label = w->label;
    event.focused = focus->in != 0;
    w->shell->on_window_event_(*w->shell->app_, event);
  }
  return FALSE;
}

void GtkShell::on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  w->window = nullptr;
  w->view = nullptr;
  w->shell->calls_->page_loading(w->label);
}

// Without the opener facility, links and files stay where they are.
class NoOpener : public Opener {
 public:
  Status open(std::string_view) override { return Error{"opening links and files is not available"}; }
  Status reveal(const std::filesystem::path&) override { return Error{"revealing files is not available"}; }
};

void read_page_scripts(std::shared_ptr<GtkShell> shell) {
  GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
  auto* held = new std::shared_ptr<GtkShell>(std::move(shell));
  g_io_add_watch_full(
      input, G_PRIORITY_DEFAULT, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
        gchar* line = nullptr;
        gsize length = 0;
        GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
        if (status != G_IO_STATUS_NORMAL) return status == G_IO_STATUS_AGAIN ? TRUE : FALSE;
        std::string text(line ? line : "", length);
        g_free(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::size_t space = text.find(' ');
        if (space != std::string::npos) {
          (*static_cast<std::shared_ptr<GtkShell>*>(data))->run_page_script(text.substr(0, space),
                                                                             text.substr(space + 1));
        }
        return TRUE;
      },
      held, [](gpointer data) { delete static_cast<std::shared_ptr<GtkShell>*>(data); });
  g_io_channel_unref(input);
}

std::string current_folder() {
  std::error_code error;
  auto folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

} // namespace

InstanceClaim claim_single_instance(std::string_view identifier, const std::vector<std::string>& args) {
  InstanceClaim claim;
  Result<std::filesystem::path> folder = instance_folder();
  if (!folder) {
    fmt::print(stderr, "[pivra] single instance: {}\n", folder.error().message);
    return claim;
  }
  claim.instance = std::make_unique<SingleInstance>(*folder, identifier);
  Result<bool> acquired = claim.instance->acquire();
  if (!acquired) {
    fmt::print(stderr, "[pivra] single instance: {}\n", acquired.error().message);
    claim.instance.reset();
  } else if (!*acquired) {
    Status sent = claim.instance->notify_running({args, current_folder()}, std::chrono::seconds(5));
    if (!sent) fmt::print(stderr, "[pivra] single instance: {}\n", sent.error().message);
    claim.instance.reset();
    claim.handed_over = true;
  }
  return claim;
}

constexpr std::chrono::milliseconds kQuitBackgroundWait{500};

int run_gtk_shell(ShellConfig config, const AppContext& context, RunEventHandler on_run_event,
                  std::unique_ptr<SingleInstance> instance) {

  g_set_prgname("pivra");
  {
    SoftwareGlKeptOut software_gl;
    if (!gtk_init_check(nullptr, nullptr)) fatal_error("error while building Pivra: cannot open the display");
  }

  auto shell = std::make_shared<GtkShell>(context);
  std::shared_ptr<Opener> opener =
      config.opener ? std::shared_ptr<Opener>(std::make_shared<XdgOpener>()) : std::make_shared<NoOpener>();
  auto app = std::make_shared<App>(shell, std::move(opener));
  for (const auto& add : config.states) add(app->states());
  PageCalls calls(app, config.commands, [&context](std::string_view command, std::string_view window, bool local) {
    return may_invoke(context.permissions, command, window, local);
  });
  if (tracing()) calls.set_trace([](const std::string& line) { trace(line); });
  shell->attach(app, &calls, config.on_window_event);
  shell->create_windows();

  if (instance && config.second_start) {
    Status listening = instance->listen([shell, app, handler = config.second_start](SecondStart start) {
      shell->post([app, handler, start = std::move(start)] {
        trace("second start");
        handler(*app, start.args, start.cwd);
      });
    });
    if (!listening) fmt::print(stderr, "[pivra] single instance: {}\n", listening.error().message);
  }

  if (page_scripts_from_stdin()) read_page_scripts(shell);

  if (config.setup) {
    shell->post([&config, app] {
      Status ready = config.setup(app);
      if (!ready) fatal_error(ready.error().message);
    });
  }

  gtk_main();
  app->mark_event_loop_ended();

  int code = shell->exit_code();
  trace(fmt::format("event loop ended with exit code {}", code));
  if (on_run_event) on_run_event(*app, RunEvent{RunEvent::Kind::exit, code});
  instance.reset();
  // Quit is prompt whatever is out: work that does not end within a short
  // time is left to end with the process.
  if (!app->runtime().stop_within(kQuitBackgroundWait)) {
    fmt::print(stderr, "[pivra] quitting without waiting for background work that has not returned\n");
  }
  return code;
}

} // namespace pivra
