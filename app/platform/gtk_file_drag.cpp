/*
 * Connects GTK's drag signals on a widget to a drop target and to drags that start there. For an
 * incoming drag, motion asks the target whether it accepts, a drop requests the URI list, and the
 * data handler passes the list on and finishes the drag. For an outgoing one, begin_gtk_file_drag
 * allocates an OutgoingDrag that its signal handlers share until on_drag_end reports the outcome
 * and frees it. A drag that fails to start is freed on the spot and reported through the return
 * value, without calling `ended`.
 */
#include "app/platform/gtk_file_drag.h"

#include <optional>
#include <string>

namespace pivra {
namespace {

std::vector<std::string> offered_targets(GdkDragContext* context) {
  std::vector<std::string> names;
  for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(item->data));
    if (name) names.emplace_back(name);
    g_free(name);
  }
  return names;
}

// The web view handles drags itself; its class handlers run after ours and
// are kept out: the boolean signals end at our TRUE, the others are stopped.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* site = static_cast<GtkDropSite*>(data);
  const bool accept = site->target && site->target->drag_motion(offered_targets(context));
  // An action of 0 tells the source that a drop here would be refused, which is also the answer
  // while the site has no target.
  gdk_drag_status(context, accept ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* site = static_cast<GtkDropSite*>(data);
  if (site->target) site->target->drag_leave();
  g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* site = static_cast<GtkDropSite*>(data);
  if (site->target && site->target->drag_drop(offered_targets(context))) {
    // This just asks for the data. It arrives in on_drag_data_received, which then has to finish
    // the drag; a refused drop is finished here instead, since no data will follow.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  } else {
    gtk_drag_finish(context, FALSE, FALSE, time);
  }
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
  auto* site = static_cast<GtkDropSite*>(data);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::optional<std::string> uri_list;
  // A negative length means the source delivered nothing, and the target then gets no value. A
  // length of 0 is still an answer and becomes an empty string.
  const gint length = selection ? gtk_selection_data_get_length(selection) : -1;
  if (length >= 0) {
    const guchar* bytes = gtk_selection_data_get_data(selection);
    uri_list = std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
  const bool taken = site->target && site->target->drop_data(std::move(uri_list));
  // The second flag stays FALSE so that the source is not asked to delete its files: drops are
  // copies.
  gtk_drag_finish(context, taken, FALSE, time);
}

// One drag out of a widget, from its start to its end.
struct OutgoingDrag {
  GtkWidget* widget = nullptr;
  std::vector<DragTarget> targets;
  FileDragEnded ended;
  guint button = 1;
  bool answered = false;
  gulong handlers[3] = {0, 0, 0};

  // A failed drag reaches this twice, from on_drag_failed and then from on_drag_end. The first
  // outcome counts, so `ended` runs at most once.
  void answer(FileDragEnd end) {
    if (answered) return;
    answered = true;
    if (ended) ended(end);
  }
};

void on_drag_data_get(GtkWidget* widget, GdkDragContext*, GtkSelectionData* selection, guint info, guint,
                      gpointer data) {
  auto* drag = static_cast<OutgoingDrag*>(data);
  g_signal_stop_emission_by_name(widget, "drag-data-get");
  // `info` is the index given to gtk_target_list_add, so with two targets the second is asked for
  // as 1 and read from targets[1].
  if (info >= drag->targets.size()) return;
  const std::string& bytes = drag->targets[info].bytes;
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
}

gboolean on_drag_failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer data) {
  // The drag is not freed here, because drag-end still follows and its handler uses the same
  // object.
  static_cast<OutgoingDrag*>(data)->answer(FileDragEnd::cancelled);
  return TRUE;  // no snap-back animation: the drag ends at once
}

// The widget saw the button press that began the drag but never its release,
// which went to the drag: without one it would take the next press for the
// second half of a double click.
void release_button(GtkWidget* widget, guint button) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  double x = 0;
  double y = 0;
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  if (pointer) gdk_window_get_device_position_double(window, pointer, &x, &y, &mask);
  GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.button = button;
  // A release event carries the button state from just before it, so the button still counts as
  // held.
  event->button.state = static_cast<guint>(button == 3 ? GDK_BUTTON3_MASK : GDK_BUTTON1_MASK);
  if (pointer) gdk_event_set_device(event, pointer);
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

void on_drag_end(GtkWidget* widget, GdkDragContext* context, gpointer data) {
  auto* drag = static_cast<OutgoingDrag*>(data);
  g_signal_stop_emission_by_name(widget, "drag-end");
  // These handlers belong to one drag. Left connected, they would be called with freed data during
  // the widget's next drag.
  for (gulong handler : drag->handlers) g_signal_handler_disconnect(widget, handler);
  // Both tests are needed: a copy action may have been selected for a drop that then failed.
  const bool copied = gdk_drag_context_get_selected_action(context) == GDK_ACTION_COPY &&
                      gdk_drag_drop_succeeded(context);
  release_button(widget, drag->button);
  drag->answer(copied ? FileDragEnd::copied : FileDragEnd::cancelled);
  // Freed last, since `answer` runs the callback stored inside the object.
  delete drag;
}

} // namespace

// The handlers keep the pointer to the site and read its target at each signal, so replacing the
// target needs no reconnecting.
void connect_drop_site(GtkWidget* widget, GtkDropSite* site) {
  g_signal_connect(widget, "drag-motion", G_CALLBACK(on_drag_motion), site);
  g_signal_connect(widget, "drag-leave", G_CALLBACK(on_drag_leave), site);
  g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drag_drop), site);
  g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_drag_data_received), site);
}

Result<DragStart> begin_gtk_file_drag(GtkWidget* widget, std::vector<DragTarget> targets, FileDragEnded ended) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  if (!window || !pointer) return Error{"the island cannot start a drag"};
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
  // The state is read from the pointer now, so a button released before this call gives no_button
  // and nothing has been allocated yet.
  if (!(mask & (GDK_BUTTON1_MASK | GDK_BUTTON3_MASK))) return DragStart::no_button;

  // Button 1 wins when both are held; button 3 is used when it is the only one of the two.
  auto* drag = new OutgoingDrag{widget, std::move(targets), std::move(ended), (mask & GDK_BUTTON1_MASK) ? 1u : 3u};
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  for (guint i = 0; i < drag->targets.size(); ++i) {
    const DragTarget& target = drag->targets[i];
    gtk_target_list_add(list, gdk_atom_intern(target.name.c_str(), FALSE), target.same_app ? GTK_TARGET_SAME_APP : 0,
                        i);
  }
  drag->handlers[0] = g_signal_connect(widget, "drag-data-get", G_CALLBACK(on_drag_data_get), drag);
  drag->handlers[1] = g_signal_connect(widget, "drag-failed", G_CALLBACK(on_drag_failed), drag);
  drag->handlers[2] = g_signal_connect(widget, "drag-end", G_CALLBACK(on_drag_end), drag);
  // With no event and -1 for both coordinates, GTK takes the start point from the pointer's
  // current position.
  GdkDragContext* context = gtk_drag_begin_with_coordinates(widget, list, GDK_ACTION_COPY,
                                                            static_cast<gint>(drag->button), nullptr, -1, -1);
  gtk_target_list_unref(list);
  // Without a context no drag-end will come to clean up, so the handlers and the object go here.
  if (!context) {
    for (gulong handler : drag->handlers) g_signal_handler_disconnect(widget, handler);
    delete drag;
    return Error{"the island cannot start a drag"};
  }
  return DragStart::started;
}

} // namespace pivra
