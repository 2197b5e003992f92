/*
 * Appends to the fixed policy a script-src directive holding 'self' and then the page's hashes,
 * one space before each.
 */
#include "app/web/content_security_policy.h"

namespace pivra {

std::string page_content_security_policy(const EmbeddedAssets& assets, std::string_view page_key) {
  std::string policy(CONTENT_SECURITY_POLICY);
  policy += "; script-src 'self'";
  for (std::string_view hash : page_script_hashes(assets, page_key)) {
    policy += ' ';
    policy += hash;
  }
  return policy;
}

}  // namespace pivra
