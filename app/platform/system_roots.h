#pragma once
// Where the kernel's device folders are: /sys and /dev, which tests move to
// folders of their own with PIVRA_TEST_SYS_ROOT and PIVRA_TEST_DEV_ROOT.

#include <filesystem>

#include "core/base/data_dir.h"

namespace pivra {

std::filesystem::path sys_root(const EnvLookup& env = process_env);
std::filesystem::path dev_root(const EnvLookup& env = process_env);

} // namespace pivra
