#pragma once
// Scripted answers in place of the real client, for tests of code that
// fetches from outside services. Clients made by maker() share the script
// and record every request. Bodies stream in pieces of kHttpPieceBytes; the
// byte cap of get_text and the failure for a status of 400 or more behave
// as the real client's.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/http/http_client.h"

namespace pivra {

struct FakeHttpAnswer {
  int status = 200;
  std::string body;
  // A failure before any answer (a refused connection, a time-out) with
  // this text, in place of status and body.
  std::optional<std::string> failure = std::nullopt;
};

class FakeHttp {
 public:
  FakeHttp();

  // The answer to every GET of exactly `url` (query included).
  void answer(const std::string& url, FakeHttpAnswer answer);
  // Making a client fails with `message`, as http_agent does without TLS.
  void fail_to_make(std::string message);
  // Every request made so far, in order.
  std::vector<HttpRequest> requests() const;

  HttpClientMaker maker();

 private:
  struct Script;
  std::shared_ptr<Script> script_;
};

} // namespace pivra
