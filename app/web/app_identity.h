/*
 * Gives the application's fixed identity as default member values, so a plain AppIdentity{} is
 * already complete.
 */
#pragma once

#include <string_view>

#include "core/base/app_version.h"

namespace pivra {

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  std::string_view pre_release;  // empty: none
  std::string_view build;        // empty: none
};

struct AppIdentity {
  std::string_view product_name = "Pivra";
  std::string_view main_executable_name = "Pivra";  // the program file's name once packaged
  std::string_view version = kAppVersion;
  // Written out as numbers, not parsed from kAppVersion, so a new version has to be entered in
  // both places.
  SemanticVersion semantic_version{0, 5, 2, {}, {}};
  std::string_view identifier = "app.pivra.desktop";
  std::string_view description = "Pivra - the dynamic island any app can talk to";
  std::string_view package_name = "pivra-app";
  std::string_view authors;
};

}  // namespace pivra
