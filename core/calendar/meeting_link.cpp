#include "core/calendar/meeting_link.h"

#include "core/calendar/ascii_text.h"
#include "core/text/unicode.h"

namespace pivra {

namespace {

enum class HostMatch { exact, exact_or_subdomain };

enum class PathShape { teams_work, teams_personal, teams_government, meet_code, zoom, zoom_government, webex, room };

struct ProviderRule {
  MeetingProvider provider;
  std::string_view host;
  HostMatch match;
  PathShape path;
};

constexpr ProviderRule kRules[] = {
    {MeetingProvider::teams, "teams.microsoft.com", HostMatch::exact, PathShape::teams_work},
    {MeetingProvider::teams, "teams.live.com", HostMatch::exact, PathShape::teams_personal},
    {MeetingProvider::teams, "teams.microsoft.us", HostMatch::exact_or_subdomain, PathShape::teams_government},
    {MeetingProvider::google_meet, "meet.google.com", HostMatch::exact, PathShape::meet_code},
    {MeetingProvider::zoom, "zoom.us", HostMatch::exact_or_subdomain, PathShape::zoom},
    {MeetingProvider::zoom, "zoomgov.com", HostMatch::exact_or_subdomain, PathShape::zoom_government},
    {MeetingProvider::webex, "webex.com", HostMatch::exact_or_subdomain, PathShape::webex},
    {MeetingProvider::whereby, "whereby.com", HostMatch::exact, PathShape::room},
    {MeetingProvider::jitsi, "meet.jit.si", HostMatch::exact, PathShape::room},
};

constexpr std::string_view kCandidateProperties[] = {
    "X-GOOGLE-CONFERENCE", "X-MICROSOFT-SKYPETEAMSMEETINGURL", "X-MICROSOFT-ONLINEMEETINGCONFLINK",
    "URL",                 "LOCATION",                         "DESCRIPTION",
};

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool host_matches(std::string_view host, const ProviderRule& rule) {
  if (host == rule.host) return true;
  if (rule.match != HostMatch::exact_or_subdomain) return false;
  return host.size() > rule.host.size() && ends_with(host, rule.host) &&
         host[host.size() - rule.host.size() - 1] == '.';
}

bool is_meet_code_group(std::string_view group, std::size_t length) {
  if (group.size() != length) return false;
  for (char c : group) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

bool is_meet_code(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const std::string_view code = path.substr(0, path.find_first_of("/?#"));
  const std::size_t first = code.find('-');
  if (first == std::string_view::npos) return false;
  const std::size_t second = code.find('-', first + 1);
  if (second == std::string_view::npos || code.find('-', second + 1) != std::string_view::npos) return false;
  return is_meet_code_group(code.substr(0, first), 3) && is_meet_code_group(code.substr(first + 1, second - first - 1), 4) &&
         is_meet_code_group(code.substr(second + 1), 3);
}

bool path_matches(std::string_view path, PathShape shape) {
  switch (shape) {
    case PathShape::teams_work: return starts_with(path, "/l/meetup-join") || starts_with(path, "/meet");
    case PathShape::teams_personal: return starts_with(path, "/meet");
    case PathShape::teams_government: return starts_with(path, "/l/meetup-join");
    case PathShape::meet_code: return is_meet_code(path);
    case PathShape::zoom: return starts_with(path, "/j/") || starts_with(path, "/my/") || starts_with(path, "/w/");
    case PathShape::zoom_government: return starts_with(path, "/j/");
    case PathShape::webex:
      return starts_with(path, "/meet/") || starts_with(path, "/join/") || path.find("j.php") != std::string_view::npos;
    case PathShape::room: return path.size() >= 2;
  }
  return false;
}

bool is_link_stop_ascii(char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == '"' || c == '\'' || c == ')' || c == '<' || c == '>';
}

// Length of the UTF-8 sequence at `i` when it is a white-space character, else 0.
std::size_t white_space_length_at(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (i + length > text.size()) return 0;
  auto decoded = decode_utf8(text.substr(i, length));
  if (!decoded || decoded->size() != 1 || !is_white_space((*decoded)[0])) return 0;
  return length;
}

std::size_t link_end(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (is_link_stop_ascii(c)) return i;
    } else if (white_space_length_at(text, i) > 0) {
      return i;
    }
  }
  return text.size();
}

bool matches_ignoring_case_at(std::string_view text, std::size_t at, std::string_view lower) {
  if (text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (ascii_lower(text[at + i]) != lower[i]) return false;
  }
  return true;
}

} // namespace

std::string_view provider_display_name(MeetingProvider provider) {
  switch (provider) {
    case MeetingProvider::teams: return "Teams";
    case MeetingProvider::google_meet: return "Google Meet";
    case MeetingProvider::zoom: return "Zoom";
    case MeetingProvider::webex: return "Webex";
    case MeetingProvider::whereby: return "Whereby";
    case MeetingProvider::jitsi: return "Jitsi";
  }
  return "";
}

int provider_priority(MeetingProvider provider) { return static_cast<int>(provider); }

std::vector<std::string_view> extract_urls(std::string_view text) {
  std::vector<std::string_view> links;
  std::size_t position = 0;
  while (position + 4 <= text.size()) {
    std::size_t match = std::string_view::npos;
    for (std::size_t i = position; i + 4 <= text.size(); ++i) {
      if (matches_ignoring_case_at(text, i, "http")) {
        match = i;
        break;
      }
    }
    if (match == std::string_view::npos) break;
    std::size_t scheme_length = 0;
    if (matches_ignoring_case_at(text, match, "https://")) {
      scheme_length = 8;
    } else if (matches_ignoring_case_at(text, match, "http://")) {
      scheme_length = 7;
    } else {
      position = match + 4;
      continue;
    }
    const std::size_t end = link_end(text, match);
    std::string_view link = text.substr(match, end - match);
    while (!link.empty() && (link.back() == '.' || link.back() == ',' || link.back() == ';')) link.remove_suffix(1);
    if (link.size() > scheme_length) links.push_back(link);
    position = std::max(end, match + scheme_length);
  }
  return links;
}

std::optional<MeetingProvider> classify_meeting_url(std::string_view url) {
  const std::string lower = to_ascii_lower(url);
  const std::size_t separator = lower.find("://");
  if (separator == std::string::npos) return std::nullopt;
  const std::string_view rest = std::string_view(lower).substr(separator + 3);
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view path = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (authority.find('\\') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  host = host.substr(0, host.find(':'));
  for (const ProviderRule& rule : kRules) {
    if (host_matches(host, rule) && path_matches(path, rule.path)) return rule.provider;
  }
  return std::nullopt;
}

std::optional<MeetingLink> find_meeting_link(const std::vector<CalendarProperty>& properties) {
  std::optional<std::string> chosen_url;
  std::optional<MeetingProvider> chosen_provider;
  for (std::string_view name : kCandidateProperties) {
    for (const CalendarProperty& property : properties) {
      if (property.name != name) continue;
      const std::string text = unescape_text(property.value);
      for (std::string_view link : extract_urls(text)) {
        if (link.size() > kMaxMeetingLinkBytes) continue;
        auto provider = classify_meeting_url(link);
        if (!provider) continue;
        if (!chosen_provider || provider_priority(*provider) < provider_priority(*chosen_provider)) {
          chosen_provider = provider;
          chosen_url = std::string(link);
        }
      }
    }
  }
  if (!chosen_provider) return std::nullopt;
  return MeetingLink{std::move(*chosen_url), std::string(provider_display_name(*chosen_provider))};
}

} // namespace pivra
