#include "app/shell/setup_app.h"

#include "app/shell/emit.h"
#include "app/store/expiry_task.h"
#include "app/web/window_defs.h"

namespace pivra {

Status setup_app(const AppHandle& app, const SetupRecord& records) {
  // Before any producer runs, so that every published list reaches the pages.
  records.activities->set_change_hook(
      [app](const std::vector<Activity>& activities) { emit_activities(*app, activities); });
  // The expiry task lives as long as the application's state table.
  app->states().manage(std::make_shared<ExpiryTask>(records.activities));

  app->shell().window_op(ISLAND_WINDOW, WindowOp::show);
  return {};
}

} // namespace pivra
