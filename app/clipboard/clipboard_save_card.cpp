/*
 * Turns the watcher's save trouble into one activity card: a sentence puts it up, an empty
 * optional takes it down.
 */
#include "app/clipboard/clipboard_save_card.h"

#include <cstdio>

#include <fmt/format.h>

namespace pivra {

void show_clipboard_save_trouble(ActivityStore& store, const std::optional<std::string>& trouble) {
  if (!trouble) {
    store.remove(kClipboardSaveCardId, RemovalReason::deleted);
    return;
  }
  ActivityInput card;
  card.id = std::string(kClipboardSaveCardId);
  card.source = "pivra.clipboard";
  card.title = "Copied texts are not kept";
  card.subtitle = *trouble;
  card.icon = "builtin:alert";
  card.template_ = ActivityTemplate::alert;
  card.state = ActivityState::error;
  card.priority = ActivityPriority::high;
  // The fixed id makes a second call update the same card. A refusal goes to stderr, since the
  // caller gets no result.
  auto shown = store.upsert(card, /*from_api=*/false);
  if (!shown) std::fputs(fmt::format("[pivra] could not show the clipboard card: {}\n", shown.error().message).c_str(), stderr);
}

} // namespace pivra
