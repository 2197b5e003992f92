#pragma once
// The one fixed record the webview shell is built from at start.

#include <array>
#include <optional>
#include <string_view>

#include "app/web/app_identity.h"
#include "app/web/content_security_policy.h"
#include "app/web/embedded_assets.h"
#include "app/web/permission_table.h"
#include "app/web/window_defs.h"
#include "app/web/window_icon.h"

namespace pivra {

// Used only while building and developing, never by the running program.
struct BuildSettings {
  std::string_view dev_url = "http://127.0.0.1:1430";
  std::string_view frontend_dist = "../dist";
};

inline constexpr std::array<std::string_view, 5> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
};

struct AppContext {
  AppIdentity identity;
  std::array<WindowDef, 4> windows;
  std::string_view content_security_policy;
  BuildSettings build;
  std::array<std::string_view, 5> bundle_icons;
  std::optional<RgbaImage> default_window_icon;
  const EmbeddedAssets* assets = nullptr;
  PermissionTable permissions;
};

AppContext generated_context(const EmbeddedAssets& assets);

}  // namespace pivra
