/*
 * Builds the parts of a pairing offer: the PC's name, the link that carries it with the address,
 * port and secret, the QR drawing of that link, and the JSON record of the result. The functions
 * share no state; the caller passes the output of one to the next.
 */
#include "app/phone/pairing_link.h"

#include <unistd.h>

#include <climits>

#include <fmt/format.h>

#include "app/qr/qr_svg.h"
#include "core/base64/base64.h"
#include "core/json/json_writer.h"
#include "core/text/unicode.h"

namespace pivra {

void write_phone_pairing(JsonWriter& writer, const PhonePairing& pairing) {
  writer.begin_object();
  writer.key("uri");
  writer.string(pairing.uri);
  writer.key("svg");
  writer.string(pairing.svg);
  writer.key("expires_at");
  writer.unsigned_integer(pairing.expires_at);
  writer.end_object();
}

std::optional<std::string> system_host_name() {
  // One byte more than gethostname is told of: a name cut to fit may come without its end mark,
  // and the last zero then ends it.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
  if (!is_valid_utf8(name)) return std::nullopt;
  return std::string(name);
}

std::string pc_name(const EnvLookup& env, const std::function<std::optional<std::string>()>& host_name) {
  if (std::optional<std::string> set = env("COMPUTERNAME"); set && is_valid_utf8(*set)) return *set;
  if (std::optional<std::string> host = host_name()) return *host;
  return "Pivra PC";
}

std::string pairing_link(std::string_view name, std::string_view host, std::uint16_t port, const SymmetricKey& secret) {
  // Port and secret go in unencoded, since digits and URL-safe Base64 contain nothing that would
  // split the query.
  return fmt::format("pivra://pair?v=1&name={}&hosts={}&port={}&secret={}", percent_encode_component(name),
                     percent_encode_component(host), port, encode_base64url(secret));
}

std::string pairing_qr_svg(std::string_view link) {
  return qr_svg(link, QrSvgStyle{QrLevel::medium, 8, 220, "#000", "#fff"}).value_or(std::string());
}

} // namespace pivra
