/*
 * Serves scripted HTTP answers from one script, shared by the fake, its makers and their clients.
 * A client passes each request to a closure that records it and copies the matching answer under
 * the mutex; the client then applies the failure, status and length checks without the lock.
 * Shared ownership lets makers and clients outlive the fake.
 */
#include "app/http/fake_http.h"

#include <functional>
#include <map>

namespace pivra {

struct FakeHttp::Script {
  mutable std::mutex mutex;
  std::map<std::string, FakeHttpAnswer> answers;
  std::optional<std::string> make_failure;
  std::vector<HttpRequest> requests;
};

namespace {

class FakeClient final : public HttpClient {
 public:
  using Answerer = std::function<FakeHttpAnswer(const HttpRequest&)>;
  explicit FakeClient(Answerer answer_for) : answer_for_(std::move(answer_for)) {}

  Result<HttpText, HttpError> get_text(const HttpRequest& request, std::size_t max_bytes) override {
    FakeHttpAnswer answer = answer_for_(request);
    // Comes before the status check because an unscripted URL yields status 0 with a failure text.
    if (answer.failure) return HttpError{*answer.failure, std::nullopt};
    if (answer.status >= 400) return http_status_error(answer.status);
    // A body of exactly max_bytes still passes.
    if (answer.body.size() > max_bytes) return http_reply_too_long(max_bytes);
    return HttpText{answer.status, std::move(answer.body)};
  }

  Result<int, HttpError> get_stream(const HttpRequest& request, const HttpBodySink& sink) override {
    FakeHttpAnswer answer = answer_for_(request);
    if (answer.failure) return HttpError{*answer.failure, std::nullopt};
    if (answer.status >= 400) return http_status_error(answer.status);
    // Checked before streaming, so on a mismatch the sink receives nothing.
    if (request.expected_length && *request.expected_length != answer.body.size())
      return http_length_differs(answer.body.size(), *request.expected_length);
    std::string_view body = answer.body;
    while (!body.empty()) {
      // The last piece may be shorter: a body one byte over two pieces arrives as two full pieces
      // and one byte. An empty body never reaches the sink.
      std::string_view piece = body.substr(0, kHttpPieceBytes);
      // A sink that returns false ends the stream early, yet the caller still gets the status, not
      // an error.
      if (!sink(piece)) break;
      body.remove_prefix(piece.size());
    }
    return answer.status;
  }

 private:
  Answerer answer_for_;
};

} // namespace

FakeHttp::FakeHttp() : script_(std::make_shared<Script>()) {}

void FakeHttp::answer(const std::string& url, FakeHttpAnswer answer) {
  std::lock_guard lock(script_->mutex);
  // Replaces an earlier answer for the URL, also for clients already made.
  script_->answers[url] = std::move(answer);
}

void FakeHttp::fail_to_make(std::string message) {
  std::lock_guard lock(script_->mutex);
  script_->make_failure = std::move(message);
}

std::vector<HttpRequest> FakeHttp::requests() const {
  std::lock_guard lock(script_->mutex);
  return script_->requests;
}

HttpClientMaker FakeHttp::maker() {
  return [script = script_]() -> Result<std::unique_ptr<HttpClient>> {
    {
      std::lock_guard lock(script->mutex);
      // Read at each making, so makers handed out earlier fail too, while existing clients keep
      // working.
      if (script->make_failure) return Error{*script->make_failure};
    }
    return std::unique_ptr<HttpClient>(std::make_unique<FakeClient>([script](const HttpRequest& request) {
      std::lock_guard lock(script->mutex);
      // Recorded before the lookup, so requests without a scripted answer are listed as well.
      script->requests.push_back(request);
      auto found = script->answers.find(request.url);
      if (found == script->answers.end()) return FakeHttpAnswer{0, {}, "no answer scripted for " + request.url};
      return found->second;
    }));
  };
}

} // namespace pivra
