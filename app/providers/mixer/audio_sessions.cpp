/*
 * Turns the sound server's playback streams into mixer entries without merging them, so two
 * streams of one program come back with the same key. The key is chosen in order: event sounds
 * first, then a path that program_path accepts, then the pid. Callers group and match on that key.
 */
#include "app/providers/mixer/audio_sessions.h"

#include "core/text/unicode.h"

namespace pivra {
namespace {

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The stream's program file, when its pid is a process here running the
// program the stream names.
std::optional<std::string> program_path(const PlaybackStream& stream, const ProcessImage& image) {
  if (stream.pid == 0) return std::nullopt;
  std::optional<std::string> path = image(stream.pid);
  if (!path || trim_white_space(*path).empty()) return std::nullopt;
  // A stream naming "foo" accepts /usr/bin/foo but not /usr/bin/bar. A stream that names no
  // program accepts the path as it is.
  if (!stream.binary.empty() && file_name(*path) != stream.binary) return std::nullopt;
  return path;
}

} // namespace

Result<std::vector<AudioSessionEntry>> list_audio_sessions(SoundDevices& sound, const ProcessImage& image) {
  Result<std::vector<PlaybackStream>> streams = sound.playback_streams();
  if (!streams) return streams.take_error();
  std::vector<AudioSessionEntry> entries;
  for (const PlaybackStream& stream : *streams) {
    AudioSessionEntry entry;
    entry.pid = stream.pid;
    entry.stream = stream.index;
    entry.volume = stream.volume;
    entry.muted = stream.muted;
    entry.active = !stream.corked;
    entry.display_name = stream.name;
    if (stream.event_sound) {
      entry.key = "system";
    } else if (std::optional<std::string> path = program_path(stream, image)) {
      // The key is made before the path is moved away on the next line.
      entry.key = to_lower(trim_white_space(*path));
      entry.path = std::move(*path);
    } else {
      entry.key = "pid:" + std::to_string(stream.pid);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

} // namespace pivra
