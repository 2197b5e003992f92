#pragma once
// The card that tells the clipboard history stopped being saved (a full
// disk, a folder that cannot be written): one card for the whole trouble,
// not one per copied text, gone again once a copied text is saved.

#include <optional>
#include <string>
#include <string_view>

#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::string_view kClipboardSaveCardId = "pivra-clipboard-save";

// Shows `trouble` (the store's sentence) on the card, or takes the card away
// with nothing.
void show_clipboard_save_trouble(ActivityStore& store, const std::optional<std::string>& trouble);

} // namespace pivra
