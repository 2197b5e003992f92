/*
 * Pins down the values the webview shell starts from: identity, policy, windows, page permissions
 * and icon. The first tests go through generated_context, the later ones call the window,
 * permission and icon functions directly. Most expectations are literals, so a deliberate change
 * to a window, a grant or the version has to be made here too. ASSERT checks stand before values
 * that are then dereferenced or indexed, because the test must stop there rather than read
 * something absent.
 */
#include "app/web/app_context.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/base/read_file.h"

namespace pivra {
namespace {

TEST(AppContext, IdentityAndPolicy) {
  AppContext context = generated_context(embedded_assets());
  EXPECT_EQ(context.identity.product_name, "Pivra");
  EXPECT_EQ(context.identity.version, "0.5.2");
  EXPECT_EQ(context.identity.semantic_version.major, 0);
  EXPECT_EQ(context.identity.semantic_version.minor, 5);
  EXPECT_EQ(context.identity.semantic_version.patch, 2);
  EXPECT_EQ(context.identity.identifier, "app.pivra.desktop");
  EXPECT_EQ(context.identity.description, "Pivra - the dynamic island any app can talk to");
  EXPECT_EQ(context.identity.package_name, "pivra-app");
  EXPECT_EQ(context.content_security_policy,
            "default-src 'self'; img-src 'self' data: asset:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: http://ipc.localhost");
  // Addresses are compared, so both calls of embedded_assets() have to return the same object, not
  // an equal copy.
  EXPECT_EQ(context.assets, &embedded_assets());
  EXPECT_EQ(context.bundle_icons.front(), "icons/32x32.png");
  ASSERT_TRUE(context.default_window_icon.has_value());
}

// The pages show the version of their package, so it must be the application's.
TEST(AppContext, PagesCarryTheApplicationsVersion) {
  auto text = read_whole_file(PIVRA_WEB_PACKAGE, 1 << 16);
  ASSERT_TRUE(text) << PIVRA_WEB_PACKAGE;
  // Malformed JSON throws here, as a missing "version" does in at() below; the test framework
  // reports either as a failure.
  const nlohmann::json package = nlohmann::json::parse(*text);
  EXPECT_EQ(package.at("version").get<std::string>(), generated_context(embedded_assets()).identity.version);
}

TEST(AppContext, FourWindowsAllHiddenAtStart) {
  struct Expected {
    std::string_view label, page, title;
    double width, height;
    std::optional<double> min_width, min_height;
    bool resizable, closable, focusable, decorations, always_on_top, skip_taskbar, shadow, centred;
  };
  const Expected expected[] = {
      {"island", "index.html", "Pivra", 760, 340, {}, {}, false, false, false, false, true, true, false, false},
      {"settings", "settings.html", "Pivra Settings", 820, 600, 680, 480, true, true, true, true, false, false, true, true},
      {"tray-menu", "tray.html", "Pivra", 268, 300, {}, {}, false, true, true, false, true, true, true, false},
      {"draw", "draw.html", "Pivra Draw", 800, 600, {}, {}, false, true, true, false, true, true, false, false},
  };
  auto windows = window_defs();
  // The loop indexes both tables with one counter, so a differing count must stop the test before
  // it reads past the expected rows. The order of the windows matters for the same reason.
  ASSERT_EQ(windows.size(), 4u);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const WindowDef& w = windows[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(std::string(e.label));
    EXPECT_EQ(w.label, e.label);
    EXPECT_EQ(w.page, e.page);
    EXPECT_EQ(w.title, e.title);
    EXPECT_EQ(w.width, e.width);
    EXPECT_EQ(w.height, e.height);
    EXPECT_EQ(w.min_width, e.min_width);
    EXPECT_EQ(w.min_height, e.min_height);
    EXPECT_EQ(w.flags.resizable, e.resizable);
    // The resizable column also stands for maximizable and minimizable: the three flags go
    // together, and only the settings window has them.
    EXPECT_EQ(w.flags.maximizable, e.resizable);
    EXPECT_EQ(w.flags.minimizable, e.resizable);
    EXPECT_EQ(w.flags.closable, e.closable);
    EXPECT_EQ(w.flags.focusable, e.focusable);
    // A window that cannot take focus must not ask for it at start, so one column serves both
    // flags.
    EXPECT_EQ(w.flags.initially_focused, e.focusable);
    EXPECT_EQ(w.flags.decorations, e.decorations);
    EXPECT_EQ(w.flags.always_on_top, e.always_on_top);
    EXPECT_EQ(w.flags.skip_taskbar, e.skip_taskbar);
    EXPECT_EQ(w.flags.shadow, e.shadow);
    EXPECT_EQ(w.flags.centred, e.centred);
    EXPECT_EQ(w.flags.on_all_desktops, e.label == "island");
    EXPECT_TRUE(w.flags.created_at_start);
    EXPECT_TRUE(w.flags.transparent);
    EXPECT_FALSE(w.flags.visible_at_start);
    EXPECT_FALSE(w.flags.full_screen);
    EXPECT_FALSE(w.flags.content_protected);
    // Only the island comes with a fixed starting x; for the others the position must be left
    // unset.
    EXPECT_EQ(w.x.has_value(), e.label == "island");
  }
}

// Three things decide a call: the command, the window's label and whether the page is local.
// Resizing "tray-menu" is allowed while moving it is not, an unknown label is refused even a
// granted command, and a page that is not local is refused both kinds of command.
TEST(PermissionTable, PagesReachOnlyTheGrantedShellCommands) {
  const PermissionTable table = page_permissions();
  struct Case {
    std::string_view command, window;
    bool local, allowed;
  };
  const Case cases[] = {
      {"window:set_size", "tray-menu", true, true},
      {"window:hide", "island", true, true},
      {"window:close", "settings", true, true},
      {"event:listen", "draw", true, true},
      {"window:set_position", "tray-menu", true, false},
      {"opener:open_url", "settings", true, false},
      {"autostart:enable", "settings", true, false},
      {"window:set_size", "some-other-window", true, false},
      // The application's own commands are open to every window's local page.
      {"get_settings", "island", true, true},
      {"save_settings", "draw", true, true},
      {"get_settings", "island", false, false},
      {"window:set_size", "tray-menu", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_invoke(table, c.command, c.window, c.local), c.allowed) << c.command << " from " << c.window;
  }
  for (const PermissionEntry& entry : table.commands) {
    ASSERT_EQ(entry.grants.size(), 1u) << entry.command;
    // The vectors are compared in order, so the labels must be listed alphabetically as well as be
    // complete.
    EXPECT_EQ(entry.grants[0].windows, (std::vector<std::string>{"draw", "island", "settings", "tray-menu"}));
    EXPECT_TRUE(entry.grants[0].webviews.empty());
    EXPECT_FALSE(entry.grants[0].scope.has_value());
  }
}

// Covers the fallback size, the built-in icon and the conversion from bitmaps. A requested size of
// zero or less becomes 32, while a positive one such as 48 is kept.
TEST(WindowIcon, SizesAndAlphaRules) {
  EXPECT_EQ(large_icon_size(0), 32);
  EXPECT_EQ(large_icon_size(-4), 32);
  EXPECT_EQ(large_icon_size(48), 48);

  auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  EXPECT_EQ(icon->pixels.size(), 32u * 32u * 4u);
  // Pixels take four bytes with alpha last, so index 3 is the alpha of the very first pixel.
  EXPECT_EQ(icon->pixels[3], 0) << "the corner lies outside the pill";
  // Row 16, column 8 of a 32-wide image is pixel 520, whose alpha byte is at 520 * 4 + 3 = 2083.
  EXPECT_EQ(icon->pixels[(16 * 32 + 8) * 4 + 3], 255) << "the pill is opaque";

  // Two pixels without any alpha: the mask decides, and blue-green-red becomes red-green-blue.
  IconBitmaps no_alpha{2, 1, std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}, {0, 0, 0, 0, 255, 255, 255, 0}};
  auto opaque_then_clear = icon_image_from_bitmaps(no_alpha);
  ASSERT_TRUE(opaque_then_clear.has_value());
  // A mask of 0 gives alpha 255 and a mask of 255 gives alpha 0, so the first pixel turns opaque
  // and the second clear.
  EXPECT_EQ(opaque_then_clear->pixels, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 0}));

  // Any alpha present: the mask is not read.
  IconBitmaps with_alpha{2, 1, std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 9}, {}};
  auto kept = icon_image_from_bitmaps(with_alpha);
  ASSERT_TRUE(kept.has_value());
  // The 9 in the second pixel is enough to keep the alpha of both, so the first stays at 0 instead
  // of being made opaque.
  EXPECT_EQ(kept->pixels, (std::vector<std::uint8_t>{3, 2, 1, 0, 6, 5, 4, 9}));

  EXPECT_FALSE(icon_image_from_bitmaps(IconBitmaps{2, 1, std::nullopt, {0, 0, 0, 0}})) << "monochrome";
  // Four pixels need 16 bytes and only 8 are given, so no image may come back.
  EXPECT_FALSE(icon_image_from_bitmaps(IconBitmaps{2, 2, std::vector<std::uint8_t>(8, 1), {}})) << "short read";
}

}  // namespace
}  // namespace pivra
