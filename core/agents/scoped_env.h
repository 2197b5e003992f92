#pragma once
// For tests: sets or clears environment variables and restores them when the
// test ends, so no test reads the real home folder or agent settings.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pivra {

// Sets or clears environment variables for one test and restores them after.
class ScopedEnv {
public:
    void set(const char* name, const char* value) {
        remember(name);
        ::setenv(name, value, 1);
    }
    void unset(const char* name) {
        remember(name);
        ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    void remember(const char* name) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace pivra
