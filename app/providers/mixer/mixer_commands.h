#pragma once
// The pages' mixer and sound commands: mixer_list, mixer_set_volume,
// mixer_set_muted, set_brightness and set_system_volume, each run on the
// blocking pool; and the set-up step that gives them the system's sound and
// backlight.

#include <filesystem>
#include <string_view>

#include "app/providers/mixer/backlight.h"
#include "app/providers/mixer/mixer.h"
#include "app/shell/app.h"
#include "app/shell/command_table.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kSoundSetupStep = "sound";

// What the commands work on (a managed state).
struct MixerService {
  MixerContext mixer;
  std::filesystem::path backlights;
  BrightnessSetter set_brightness;
};

void register_mixer_commands(CommandTable& table);

// Registers the system's MixerService. Never fails; the sound server is
// connected to in the background.
Status start_sound_step(const AppHandle& app, const ShellRecords& records);

} // namespace pivra
