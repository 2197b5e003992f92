/*
 * Connects the pages' commands to the mixer, the backlight and the default playback device. The
 * handlers share one order: fetch the service and the arguments, check failed() once, and only
 * then use them. Results go back as JSON, with an error's message as the reply on failure. The
 * service they fetch is the one start_sound_step puts into the app's states, so that step must
 * come before the first command.
 */
#include "app/providers/mixer/mixer_commands.h"

#include <algorithm>
#include <cmath>

namespace pivra {
namespace {

// A change has nothing to return, so success is answered with JSON null.
CommandResult reply_status(const Status& status) {
  if (!status) return command_failed(status.error().message);
  return reply_json_text("null");
}

CommandResult mixer_list(CommandCall& call) {
  auto service = call.state<MixerService>();
  if (call.failed()) return call.refusal();
  Result<MixerSnapshot> snapshot = read_mixer_snapshot(service->mixer);
  if (!snapshot) return command_failed(snapshot.error().message);
  return reply_json_text(write_mixer_snapshot(*snapshot));
}

CommandResult mixer_set_volume(CommandCall& call) {
  auto service = call.state<MixerService>();
  std::string id = call.text("id");
  const auto volume = static_cast<float>(call.number("volume"));
  if (call.failed()) return call.refusal();
  return reply_status(set_app_volume(service->mixer, id, volume));
}

CommandResult mixer_set_muted(CommandCall& call) {
  auto service = call.state<MixerService>();
  std::string id = call.text("id");
  const bool muted = call.boolean("muted");
  if (call.failed()) return call.refusal();
  return reply_status(set_app_muted(service->mixer, id, muted));
}

CommandResult set_brightness(CommandCall& call) {
  auto service = call.state<MixerService>();
  const std::uint8_t percent = call.percent("percent");
  if (call.failed()) return call.refusal();
  return reply_status(set_screen_brightness(percent, service->backlights, service->set_brightness));
}

// The default playback device's level; a level above 0 also unmutes it.
CommandResult set_system_volume(CommandCall& call) {
  auto service = call.state<MixerService>();
  const double level = call.number("level");
  if (call.failed()) return call.refusal();
  // Must come before the clamp, which would turn infinity into 1.0 and let NaN through.
  if (!std::isfinite(level)) return command_failed(std::string(kInvalidLevel));
  SoundDevices& sound = service->mixer.sound;
  Status set = sound.set_endpoint_volume(SoundFlow::playback, static_cast<float>(std::clamp(level, 0.0, 1.0)));
  // Unmutes only once the level has been set. A level of 1.5 sets 1.0 and unmutes; -0.2 sets 0 and
  // leaves the mute state alone.
  if (set && level > 0) set = sound.set_endpoint_muted(SoundFlow::playback, false);
  return reply_status(set);
}

// The levels come from sliders, one call per step: behind a slow sound
// server only the newest level of each is sent.
std::string one_level(const nlohmann::ordered_json&) { return {}; }
// The key is the id, so a newer level replaces only waiting levels of the same program. The checks
// come first because indexing a const JSON value needs an object that has the key.
std::string level_of_app(const nlohmann::ordered_json& args) {
  return args.is_object() && args.contains("id") ? args["id"].dump() : std::string();
}

} // namespace

void register_mixer_commands(CommandTable& table) {
  table.add("mixer_list", CommandKind::async, mixer_list);
  table.add_queued("mixer_set_volume", "app sound", mixer_set_volume, level_of_app);
  // Shares the "app sound" queue with the volume but passes no key function, since a mute change
  // is not a slider step.
  table.add_queued("mixer_set_muted", "app sound", mixer_set_muted);
  table.add_queued("set_brightness", "brightness", set_brightness, one_level);
  table.add_queued("set_system_volume", "system volume", set_system_volume, one_level);
}

Status start_sound_step(const AppHandle& app, const ShellRecords&) {
  app->states().manage(std::make_shared<MixerService>(MixerService{system_mixer(), sys_backlights(), logind_set_brightness}));
  return {};
}

} // namespace pivra
