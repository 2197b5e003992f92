/*
 * Merges the playback streams into one row per key for reading, and fans a change to one row out
 * to its streams. Both directions start from a new list_audio_sessions call and match on the entry
 * key, which serves as the row's id. Reading merges first, then names the rows, then sorts them,
 * because the order depends on the names. Setting a volume above 0 makes two passes, one for the
 * level and one to unmute.
 */
#include "app/providers/mixer/mixer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/foreground/app_display_name.h"
#include "app/foreground/process_image_path.h"
#include "app/providers/mixer/backlight.h"
#include "app/providers/sound/pulse_sound_devices.h"
#include "core/json/json_writer.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// NaN passes through std::clamp unchanged, so non-finite values become 0 first; JSON has no way to
// write them.
float clamped_volume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

// A 32-bit volume as its shortest text ("0.7", not 0.699999988...).
std::string volume_text(float volume) {
  std::string text = fmt::format("{}", volume);
  // A whole number gets a fraction, so 1 is written as "1.0"; a text such as "1e-05" is left
  // alone.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string row_name(const MixerApp& row, const std::vector<AudioSessionEntry>& entries, const MixerContext& mixer) {
  if (row.id == "system") return "System sounds";
  if (row.id.starts_with("pid:")) {
    for (const AudioSessionEntry& entry : entries) {
      if (entry.key != row.id || !entry.display_name || entry.display_name->empty()) continue;
      const std::string_view name = trim_white_space(*entry.display_name);
      // The first non-empty name decides: if it is blank or starts with '@', the answer is
      // "Unknown app" even when a later stream has a better one.
      if (name.empty() || name.starts_with('@')) break;
      return sanitize_utf8(name);
    }
    return "Unknown app";
  }
  for (const AudioSessionEntry& entry : entries) {
    // The id is lower-cased, so the name is taken from the entry's path, which keeps its case.
    if (entry.key == row.id) return mixer.display_name(entry.path);
  }
  return mixer.display_name(row.id);
}

// Each matching stream is changed; the last failure is the answer.
Status change_streams(const MixerContext& mixer, std::string_view id,
                      const std::function<Status(std::uint32_t stream)>& change) {
  // Listed anew for every change, so stream numbers are current and a program that has stopped
  // playing is reported as gone.
  Result<std::vector<AudioSessionEntry>> entries = list_audio_sessions(mixer.sound, mixer.image);
  if (!entries) return entries.take_error();
  bool matched = false;
  std::optional<Error> failure;
  for (const AudioSessionEntry& entry : *entries) {
    if (entry.key != id) continue;
    matched = true;
    Status changed = change(entry.stream);
    // The loop goes on after a failure, so one stream that can't be changed doesn't hold back the
    // program's others.
    if (!changed) failure = changed.error();
  }
  if (!matched) return Error{std::string(kAppHasNoSound)};
  if (failure) return *failure;
  return {};
}

} // namespace

std::string write_mixer_snapshot(const MixerSnapshot& snapshot) {
  JsonWriter out;
  out.begin_object();
  out.key("apps");
  out.begin_array();
  for (const MixerApp& app : snapshot.apps) {
    out.begin_object();
    out.key("id");
    out.string(app.id);
    out.key("name");
    out.string(app.name);
    out.key("volume");
    out.raw(volume_text(app.volume));
    out.key("muted");
    out.boolean(app.muted);
    out.key("active");
    out.boolean(app.active);
    out.end_object();
  }
  out.end_array();
  out.key("brightness");
  if (snapshot.brightness) {
    out.unsigned_integer(*snapshot.brightness);
  } else {
    out.null();
  }
  out.end_object();
  return out.take();
}

bool compare_mixer_apps(const MixerApp& a, const MixerApp& b) {
  if (a.active != b.active) return a.active;
  const std::string a_name = to_lower(a.name);
  const std::string b_name = to_lower(b.name);
  if (a_name != b_name) return a_name < b_name;
  // Ids differ within a snapshot, so two programs of the same name still have a fixed order.
  return a.id < b.id;
}

Result<MixerSnapshot> read_mixer_snapshot(const MixerContext& mixer) {
  Result<std::vector<AudioSessionEntry>> entries = list_audio_sessions(mixer.sound, mixer.image);
  if (!entries) return entries.take_error();
  MixerSnapshot snapshot;
  for (const AudioSessionEntry& entry : *entries) {
    // This process's own streams are left out, except its event sounds, which count towards the
    // system row.
    if (entry.pid == mixer.own_pid && entry.key != "system") continue;
    const float volume = clamped_volume(entry.volume);
    auto row = std::find_if(snapshot.apps.begin(), snapshot.apps.end(),
                            [&](const MixerApp& app) { return app.id == entry.key; });
    if (row != snapshot.apps.end()) {
      // The row shows the loudest stream, is muted only if all its streams are, and is active if
      // one is. A muted stream at 0.4 and an unmuted one at 0.9 give 0.9, not muted.
      row->volume = std::max(row->volume, volume);
      row->muted = row->muted && entry.muted;
      row->active = row->active || entry.active;
    } else {
      snapshot.apps.push_back(MixerApp{entry.key, "", volume, entry.muted, entry.active});
    }
  }
  for (MixerApp& row : snapshot.apps) row.name = row_name(row, *entries, mixer);
  std::stable_sort(snapshot.apps.begin(), snapshot.apps.end(), compare_mixer_apps);
  // Calling an empty std::function would throw, so a mixer without a brightness source leaves the
  // value unset.
  if (mixer.brightness) snapshot.brightness = mixer.brightness();
  return snapshot;
}

Status set_app_volume(const MixerContext& mixer, std::string_view id, float volume) {
  // Infinity is refused here, because the clamp below would turn it into full volume.
  if (!std::isfinite(volume)) return Error{std::string(kInvalidVolume)};
  const float level = std::clamp(volume, 0.0f, 1.0f);
  Status changed = change_streams(mixer, id, [&](std::uint32_t stream) { return mixer.sound.set_stream_volume(stream, level); });
  // Stops after a failed change, so the program isn't unmuted at a level that wasn't fully
  // applied.
  if (!changed || !(volume > 0)) return changed;
  return set_app_muted(mixer, id, false);
}

Status set_app_muted(const MixerContext& mixer, std::string_view id, bool muted) {
  return change_streams(mixer, id, [&](std::uint32_t stream) { return mixer.sound.set_stream_muted(stream, muted); });
}

MixerContext system_mixer() {
  // Holds a reference to the shared sound devices, so they must outlive the context. The backlight
  // is passed as a function and so is read again for each snapshot.
  return MixerContext{shared_sound_devices(), process_image_path, static_cast<std::uint32_t>(::getpid()),
                      [](std::string_view path) { return app_display_name(path); },
                      [] { return read_backlight_percent(sys_backlights()); }};
}

} // namespace pivra
