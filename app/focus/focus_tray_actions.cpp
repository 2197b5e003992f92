/*
 * Fills the tray's action table with rows that look the coach up at the moment of each press
 * rather than at registration, so they can be registered before any coach exists; without one, the
 * handler does nothing.
 */
#include "app/focus/focus_tray_actions.h"

#include "app/focus/focus_records.h"
#include "app/focus/usage_report.h"

namespace pivra {
namespace {

// The coach, when the application has one, given to `act`.
template <class Act>
TrayAction with_coach(Act act) {
  return [act](App& app) {
    auto records = app.states().get<FocusRecords>();
    if (records && records->focus) act(*records->focus);
  };
}

} // namespace

void register_focus_tray_actions(TrayActions& actions) {
  actions.add("focus_start", with_coach([](FocusCoach& coach) { (void)coach.start_focus_session({}); }));
  actions.add("focus_stop", with_coach([](FocusCoach& coach) { coach.stop_focus_session(); }));
  actions.add("summary", with_coach([](FocusCoach& coach) { build_usage_summary(coach); }));
}

} // namespace pivra
