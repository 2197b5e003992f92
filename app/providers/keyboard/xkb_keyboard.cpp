/*
 * Reads the lock keys, the layout and the active window from the X server over XCB and reports
 * when any of them may have changed. read() connects when needed, sends its main requests together
 * and builds one KeyboardState from the replies. take_events() empties the event queue and drops a
 * broken connection, which the next read() tries to open again. The connection, the atom of the
 * rules property and the cache of atom names belong together and are renewed together in open().
 */
#include "app/providers/keyboard/xkb_keyboard.h"

// The XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit

#include <bit>
#include <string_view>
#include <vector>

namespace pivra {
namespace {

constexpr std::uint32_t kRulesNamesLimit = 4096;

// Keeps empty parts, so positions stay meaningful: ",intl" gives an empty part and "intl". An
// empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The layout the rules names give `group`: "de", "us(intl)"; empty when
// they name none.
std::string rules_layout(const std::string& rules_names, std::size_t group) {
  // rules, model, layouts, variants, options; each ends in a zero byte.
  const std::vector<std::string> fields = split(rules_names, '\0');
  if (fields.size() < 3) return {};
  const std::vector<std::string> layouts = split(fields[2], ',');
  // Variants belong to layouts by position: "de,us" with ",intl" gives "de" for group 0 and
  // "us(intl)" for group 1.
  const std::vector<std::string> variants = fields.size() > 3 ? split(fields[3], ',') : std::vector<std::string>{};
  if (group >= layouts.size() || layouts[group].empty()) return {};
  std::string layout = layouts[group];
  if (group < variants.size() && !variants[group].empty()) layout += "(" + variants[group] + ")";
  return layout;
}

} // namespace

// Works on a local connection and hands it to x_ only after every check has passed, so a failure
// on the way closes it and leaves the members as they were.
bool XkbKeyboard::open() {
  Result<std::unique_ptr<XcbConnection>> opened = XcbConnection::open(display_);
  if (!opened) return false;
  std::unique_ptr<XcbConnection> x = std::move(*opened);
  xcb_connection_t* c = x->get();
  // The server refuses other XKB requests from a client that has not asked for the extension
  // first.
  XcbReply<xcb_xkb_use_extension_reply_t> use(
      xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
  // This data belongs to the connection and is not freed here, unlike the replies.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);
  if (!use || !use->supported || !extension || !extension->present) return false;

  const std::uint16_t map_parts = 0xff;  // every part of the key map
  // In each pair the affect mask picks the bits to change and the details give their new value;
  // the same value in both switches exactly those bits on.
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = details.stateDetails = XCB_XKB_STATE_PART_GROUP_STATE;
  details.affectIndicatorState = details.indicatorStateDetails = 0xffffffff;
  details.affectNames = details.namesDetails = XCB_XKB_NAME_DETAIL_SYMBOLS | XCB_XKB_NAME_DETAIL_INDICATOR_NAMES |
                                               XCB_XKB_NAME_DETAIL_GROUP_NAMES;
  const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                               XCB_XKB_EVENT_TYPE_STATE_NOTIFY | XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY |
                               XCB_XKB_EVENT_TYPE_NAMES_NOTIFY;
  if (request_error(*x, xcb_xkb_select_events_aux_checked(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, 0, map_parts,
                                                          map_parts, &details))) {
    return false;
  }
  // Brings the property changes of the root window, among them the active window and the rules
  // names that take_events() looks for.
  const std::uint32_t property_changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
  if (request_error(*x, xcb_change_window_attributes_checked(c, x->root(), XCB_CW_EVENT_MASK, &property_changes))) {
    return false;
  }
  // XKB events all arrive under this one code, so a single comparison recognises them.
  xkb_event_ = extension->first_event;
  rules_names_ = x->intern_atoms({"_XKB_RULES_NAMES"}).at(0);
  // Atom numbers hold only for one run of the server, so names from an earlier connection may be
  // wrong on this one.
  atom_names_.clear();
  x_ = std::move(x);
  return true;
}

// Lets go of a broken connection and tries to open a new one. After a failed try, calls within the
// reconnect pause return false at once, so frequent reads do not hammer a missing display.
bool XkbKeyboard::connected() {
  if (x_ && !x_->broken()) return true;
  x_.reset();
  const auto now = std::chrono::steady_clock::now();
  if (now < retry_at_) return false;
  if (open()) return true;
  retry_at_ = now + kKeyboardReconnectPause;
  return false;
}

std::string XkbKeyboard::atom_name(xcb_atom_t atom) {
  if (atom == XCB_ATOM_NONE) return {};
  if (auto known = atom_names_.find(atom); known != atom_names_.end()) return known->second;
  XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(x_->get(), xcb_get_atom_name(x_->get(), atom), nullptr));
  // A failed request is not cached, so the name is asked for again next time.
  if (!reply) return {};
  // The name in the reply has no terminating zero, so its length has to be passed along.
  std::string name(xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
  atom_names_.emplace(atom, name);
  return name;
}

std::optional<KeyboardState> XkbKeyboard::read() {
  if (!connected()) return std::nullopt;
  xcb_connection_t* c = x_->get();
  // Everything asked at once, then the replies.
  auto state_cookie = xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD);
  auto controls_cookie = xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD);
  auto indicators_cookie = xcb_xkb_get_indicator_state(c, XCB_XKB_ID_USE_CORE_KBD);
  auto names_cookie = xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD,
                                        XCB_XKB_NAME_DETAIL_INDICATOR_NAMES | XCB_XKB_NAME_DETAIL_GROUP_NAMES);
  PendingProperty rules = ask_property(*x_, x_->root(), rules_names_, kRulesNamesLimit);
  XcbReply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(c, state_cookie, nullptr));
  XcbReply<xcb_xkb_get_controls_reply_t> controls(xcb_xkb_get_controls_reply(c, controls_cookie, nullptr));
  XcbReply<xcb_xkb_get_indicator_state_reply_t> indicators(
      xcb_xkb_get_indicator_state_reply(c, indicators_cookie, nullptr));
  XcbReply<xcb_xkb_get_names_reply_t> names(xcb_xkb_get_names_reply(c, names_cookie, nullptr));
  Result<std::optional<XcbProperty>, XcbError> rules_names = take_property(*x_, rules);
  // Checked only after every reply has been fetched, so that none is left waiting in XCB's queue.
  // Missing rules names are no failure; the group's name stands in for them below.
  if (!state || !controls || !indicators || !names) return std::nullopt;

  KeyboardState reading;
  std::size_t group = state->group;
  // Brings the group into the range of those that exist: group 3 of 2 becomes 1. The test for zero
  // avoids a division by zero.
  if (controls->numGroups > 0) group %= controls->numGroups;

  // The list's pointers lead into the names reply, which has to live as long as they are used.
  xcb_xkb_get_names_value_list_t list{};
  xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes, names->indicators,
                                      names->virtualMods, names->groupNames, names->nKeys, names->nKeyAliases,
                                      names->nRadioGroups, names->which, &list);
  // Names are listed for the set bits of their mask, lowest first.
  std::size_t named = 0;
  // With the mask 0b101, bit 0 has the name at position 0 and bit 2 the one at position 1. The lit
  // state is looked up by bit, not by position, so the two counters must not be mixed.
  for (unsigned bit = 0; bit < 32; ++bit) {
    if (!(names->indicators & (1u << bit))) continue;
    const std::string name = list.indicatorNames ? atom_name(list.indicatorNames[named]) : std::string();
    ++named;
    const bool lit = (indicators->state & (1u << bit)) != 0;
    if (name == "Caps Lock") reading.caps = lit;
    if (name == "Num Lock") reading.num = lit;
  }
  named = 0;
  // XKB knows at most four groups. The position moves on for each named group, even those that are
  // not active, or the wrong name would be taken.
  for (unsigned bit = 0; bit < 4; ++bit) {
    if (!(names->groupNames & (1u << bit))) continue;
    if (bit == group && list.groups) reading.layout_name = atom_name(list.groups[named]);
    ++named;
  }
  if (rules_names && *rules_names) reading.layout = rules_layout((*rules_names)->bytes, group);
  // Without rules the group's name stands for the layout.
  if (reading.layout.empty() && !reading.layout_name.empty()) reading.layout = "(" + reading.layout_name + ")";
  reading.window = read_active_window(*x_).value_or(0);
  return reading;
}

// Never blocks, and reads to the end of the queue instead of stopping at the first change, so a
// burst is taken in one call. Other events and other properties are dropped without counting as a
// change.
bool XkbKeyboard::take_events() {
  if (!x_) return false;
  bool changed = false;
  while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x_->get())}) {
    // The top bit only marks events that another client sent; without the mask those would match
    // no type.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == xkb_event_) {
      changed = true;
      // The names of a new keymap are other atoms only when it says so; the
      // cache is cheap to fill again.
      atom_names_.clear();
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (property->atom == x_->ewmh()->_NET_ACTIVE_WINDOW || property->atom == rules_names_) changed = true;
    }
  }
  // A broken connection is news too, and its descriptor is let go at once
  // (it would stay readable).
  if (x_->broken()) {
    // Reporting a change makes the caller read again, and that read tries to connect anew.
    x_.reset();
    changed = true;
  }
  return changed;
}

} // namespace pivra
