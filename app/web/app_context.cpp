/*
 * Fills the shell's start-up record; only the address of the assets is kept, so they must outlive
 * it.
 */
#include "app/web/app_context.h"

namespace pivra {

AppContext generated_context(const EmbeddedAssets& assets) {
  return AppContext{
      AppIdentity{}, window_defs(), CONTENT_SECURITY_POLICY, BuildSettings{}, BUNDLE_ICONS,
      load_default_window_icon(), &assets, page_permissions(),
  };
}

}  // namespace pivra
