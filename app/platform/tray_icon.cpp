/*
 * Puts the application's icon in the system tray and turns clicks on it into handler events.
 * create() makes a status icon, connects its signals and starts a timer. When the timer fires,
 * check_embedded() either settles on the status icon or calls use_indicator(), which builds an
 * indicator with a two-item menu. If a host embeds the status icon later, on_embedded() takes the
 * indicator down again. The signals and the timer hold a raw pointer to the Impl, so it has to
 * stay at one address for as long as they can fire.
 */
#include "app/platform/tray_icon.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

namespace pivra {
namespace {

// How long a tray host may take to embed the icon before the indicator is used.
constexpr guint kEmbedWaitMs = 3000;

// Both routes report a finished click: the status icon speaks at the button's release, and a menu
// item has no separate press to tell of.
TrayIconEvent click(TrayIconEvent::Button button, double x, double y) {
  TrayIconEvent event;
  event.kind = TrayIconEvent::Kind::click;
  event.button = button;
  event.button_up = true;
  event.x = x;
  event.y = y;
  return event;
}

// Indicators are reached over the session bus; without one they only warn.
bool has_session_bus() {
  // An address that is set but empty counts as unset, and the check goes on to the socket in the
  // runtime directory.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  // With an error_code a path that cannot be examined does not throw; it counts as no bus.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(g_get_user_runtime_dir()) / "bus", error);
}

} // namespace

struct TrayIcon::Impl {
  TrayIconOptions options;
  // A reference of its own, taken in create() and dropped in the destructor; null when no icon was
  // given.
  GdkPixbuf* icon = nullptr;
  TrayIconHandler handler;
  std::function<void(const std::string&)> trace;
  GtkStatusIcon* status_icon = nullptr;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  // The running timer's source id, 0 once it has fired. Non-zero also means that the choice
  // between status icon and indicator is still open.
  guint embed_check = 0;
  // Set at the first embedding and not reset, so later notifications do nothing.
  bool shown_embedded = false;

  ~Impl() {
    // A timer left running would call check_embedded() with a pointer to a destroyed Impl.
    if (embed_check) g_source_remove(embed_check);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (status_icon) g_object_unref(status_icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (indicator) g_object_unref(indicator);
    if (menu) gtk_widget_destroy(menu);
    if (icon) g_object_unref(icon);
  }


  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (event->type != GDK_BUTTON_RELEASE) return FALSE;
    // GDK numbers the buttons 1 left, 2 middle, 3 right; an extra button, such as 8, is reported
    // as middle too.
    TrayIconEvent::Button button = event->button == 1   ? TrayIconEvent::Button::left
                                   : event->button == 3 ? TrayIconEvent::Button::right
                                                        : TrayIconEvent::Button::middle;
    // GDK's root positions are in logical pixels. At scale 2 a release at 500, 12 reaches the
    // handler as 1000, 24.
    int scale = event->window ? gdk_window_get_scale_factor(event->window) : 1;
    self->handler(click(button, event->x_root * scale, event->y_root * scale));
    return TRUE;
  }

  // No host has embedded the icon in time: the indicator stands in. The
  // status icon stays shown, which costs nothing while no host is there
  // (nothing of it is on screen), so that it follows the system tray's
  // manager selection: a host that starts later (a panel started after
  // Pivra at login) embeds it, and then it takes over from the indicator.
  static gboolean check_embedded(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The source ends with this call, so its id is cleared first: the destructor must not remove a
    // dead source, and on_embedded_changed() acts only while the id is 0.
    self->embed_check = 0;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    bool embedded = gtk_status_icon_is_embedded(self->status_icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (embedded) {
      self->on_embedded();
    } else {
      self->use_indicator();
    }
    return G_SOURCE_REMOVE;
  }

  static void on_embedded_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    bool embedded = gtk_status_icon_is_embedded(self->status_icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Before the first check the check itself decides.
    if (embedded && !self->embed_check) self->on_embedded();
  }

  void on_embedded() {
    if (shown_embedded) return;
    shown_embedded = true;
    // There is an indicator only if the wait ran out first. Both pointers go back to null so that
    // the destructor does not release them a second time.
    if (indicator) {
      app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator);
      indicator = nullptr;
      gtk_widget_destroy(menu);
      menu = nullptr;
      trace("tray icon: a system tray host arrived, the indicator is gone");
    }
    trace("tray icon: embedded");
  }

  void add_item(const char* label, void (*activate)(GtkMenuItem*, gpointer)) {
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    // The Impl travels as the callback's data, so the lambdas passed in capture nothing and
    // convert to plain function pointers.
    g_signal_connect(item, "activate", G_CALLBACK(activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
  }

  // The pointer's position stands for the click's.
  void pointer_click(TrayIconEvent::Button button) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0;
    int y = 0;
    // Without a display, seat or pointer the position stays 0, 0 and the click is still delivered.
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    int scale = 1;
    if (GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr) {
      scale = gdk_monitor_get_scale_factor(monitor);
    }
    handler(click(button, static_cast<double>(x) * scale, static_cast<double>(y) * scale));
  }

  void use_indicator() {
    // Without a bus no indicator is made, but the status icon stays, so a later host can still
    // embed it.
    if (!has_session_bus()) {
      trace("tray icon: no tray host");
      return;
    }
    std::string icon_name = "pivra";
    if (icon) {
      std::filesystem::path file = std::filesystem::path(g_get_user_runtime_dir()) / "pivra-tray-icon.png";
      // An indicator takes its icon as a name or a file path, not as pixels, so the pixbuf is
      // written out. If saving fails, the name set above stays.
      if (gdk_pixbuf_save(icon, file.c_str(), "png", nullptr, nullptr)) icon_name = file.string();
    }
    indicator = app_indicator_new(options.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(indicator, options.tooltip.c_str());
    menu = gtk_menu_new();
    // A new menu has only a floating reference; sinking it gives the Impl one of its own.
    g_object_ref_sink(menu);
    add_item("Settings", [](GtkMenuItem*, gpointer data) {
      static_cast<Impl*>(data)->pointer_click(TrayIconEvent::Button::left);
    });
    add_item("Menu", [](GtkMenuItem*, gpointer data) {
      static_cast<Impl*>(data)->pointer_click(TrayIconEvent::Button::right);
    });
    // The menu is set before the status turns active, because an indicator without a menu is not
    // shown.
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    trace("tray icon: no system tray host, using an indicator");
  }
};

TrayIcon::TrayIcon(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TrayIcon::~TrayIcon() = default;

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const TrayIconOptions& options, GdkPixbuf* icon,
                                                   TrayIconHandler handler,
                                                   std::function<void(const std::string&)> trace) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  // Held for use_indicator(), which needs the pixels after the caller may have let go of them.
  impl->icon = icon ? GDK_PIXBUF(g_object_ref(icon)) : nullptr;
  impl->handler = std::move(handler);
  impl->trace = std::move(trace);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  impl->status_icon = icon ? gtk_status_icon_new_from_pixbuf(icon) : gtk_status_icon_new();
  if (!impl->status_icon) return Error{"could not create the tray icon"};
  gtk_status_icon_set_name(impl->status_icon, options.id.c_str());
  gtk_status_icon_set_title(impl->status_icon, options.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(impl->status_icon, options.tooltip.c_str());
  gtk_status_icon_set_visible(impl->status_icon, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_connect(impl->status_icon, "button-release-event", G_CALLBACK(Impl::on_release), impl.get());
  g_signal_connect(impl->status_icon, "notify::embedded", G_CALLBACK(Impl::on_embedded_changed), impl.get());
  // Moving the unique_ptr below leaves the Impl where it is, so the address given to the signals
  // and the timer stays valid.
  impl->embed_check = g_timeout_add(kEmbedWaitMs, Impl::check_embedded, impl.get());
  return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(impl)));
}

} // namespace pivra
