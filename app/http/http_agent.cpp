/*
 * Runs outbound GET requests on libcurl, one easy handle per client. http_agent checks that the CA
 * bundle opens and then builds the client; get_text is a capped collector on top of get_stream,
 * which vets the scheme, sets the options afresh and performs the transfer. During the transfer
 * the callbacks on_progress and on_body share one Transfer record with get_stream. They note there
 * why they ended it, and get_stream reads those notes first, because libcurl's own code does not
 * tell the reasons apart.
 */
#include "app/http/http_agent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

#include "core/base/app_version.h"

namespace pivra {
namespace {

constexpr const char* kFallbackCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// A libcurl built without a default bundle reports null or an empty path here; the fixed path then
// stands in.
std::filesystem::path system_ca_bundle() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info && info->cainfo && *info->cainfo) return info->cainfo;
  return kFallbackCaBundle;
}

// 0 when `path` opens as a regular file for reading, else the errno value.
int open_error(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  // A directory opens for reading too, so the type is checked; whatever is not a regular file
  // reports EISDIR. The errno is saved before close can change it.
  int error = ::fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EISDIR);
  ::close(fd);
  return error;
}

// Owns a header list for the duration of one request.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

using Clock = std::chrono::steady_clock;

// State of one request. It lives on get_stream's stack and reaches the callbacks as libcurl's user
// pointer; they run inside curl_easy_perform on the same thread, so it needs no lock.
struct Transfer {
  CURL* easy = nullptr;
  const HttpBodySink* sink = nullptr;
  bool stopped = false;  // the sink asked to stop

  std::optional<std::uint64_t> expected_length;
  std::optional<std::uint64_t> other_length;  // announced, and not the expected one
  bool length_checked = false;

  std::optional<std::chrono::milliseconds> stall_limit;
  // No real count equals -1, so the first progress call counts as movement and restarts the stall
  // clock, even at 0 bytes.
  curl_off_t bytes_seen = -1;
  Clock::time_point moved_at = Clock::now();
  bool stalled = false;

  std::optional<SpeedWatch> speed;
  std::optional<HttpSpeedFloor> speed_floor;
  std::optional<MeasuredSpeed> too_slow;
  const std::function<bool()>* cancelled = nullptr;
  bool was_cancelled = false;

  // Compares the announced Content-Length once, when the head has been
  // read; false when it differs from the expected one.
  bool length_as_expected() {
    // After the first check the stored verdict answers, so later pieces of the body cost no new
    // query.
    if (length_checked || !expected_length) return !other_length;
    length_checked = true;
    curl_off_t announced = -1;
    // An answer without a Content-Length gives -1 and passes. With 1000 expected, an announced 900
    // is kept in other_length and the result is false.
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0 &&
        static_cast<std::uint64_t>(announced) != *expected_length) {
      other_length = static_cast<std::uint64_t>(announced);
    }
    return !other_length;
  }
};

// Called by libcurl at least once a second: ends a transfer that was
// cancelled, fell under its speed floor, or whose body has not moved for the
// stall limit.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  const Clock::time_point now = Clock::now();
  // Both the pointer and the function are tested, because calling an empty std::function throws.
  // Cancelling comes first, so it wins when several limits are hit in the same call.
  if (transfer->cancelled && *transfer->cancelled && (*transfer->cancelled)()) {
    transfer->was_cancelled = true;
    return 1;
  }
  if (transfer->speed) {
    transfer->too_slow = transfer->speed->too_slow(now, static_cast<std::uint64_t>(std::max<curl_off_t>(received, 0)));
    if (transfer->too_slow) return 1;
  }
  if (!transfer->stall_limit) return 0;
  // Any change counts as movement, a smaller count as well.
  if (received != transfer->bytes_seen) {
    transfer->bytes_seen = received;
    transfer->moved_at = now;
    return 0;
  }
  // With a limit of 5 s and the last change at 2 s, a call at 6.9 s lets the transfer go on and
  // one at 7 s ends it.
  if (now - transfer->moved_at < *transfer->stall_limit) return 0;
  transfer->stalled = true;
  return 1;
}

// Returning anything but the full byte count makes libcurl end with CURLE_WRITE_ERROR;
// other_length or stopped then says which of the two exits was taken.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (!transfer->length_as_expected()) return 0;
  std::string_view bytes(data, size * count);
  // Holds the sink's limit whatever libcurl delivers: 150000 bytes would go out as 65536, 65536
  // and 18928.
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, kHttpPieceBytes);
    if (!(*transfer->sink)(piece)) {
      transfer->stopped = true;
      return 0;
    }
    bytes.remove_prefix(piece.size());
  }
  return size * count;
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// The address's scheme, or the failure to read the address.
Result<std::string, HttpError> url_scheme(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return HttpError{"out of memory", std::nullopt};
  // Without flags libcurl guesses no missing scheme, so an address that lacks one is an error
  // here.
  CURLUcode code = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
  char* scheme = nullptr;
  if (code == CURLUE_OK) code = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
  // The text belongs to libcurl and is copied before curl_free. It is still null after a failure,
  // and the error return below then takes the place of the empty result.
  std::string result = scheme ? lower_ascii(scheme) : std::string();
  curl_free(scheme);
  curl_url_cleanup(parsed);
  if (code != CURLUE_OK) return HttpError{fmt::format("invalid address {}: {}", url, curl_url_strerror(code)), std::nullopt};
  return result;
}

std::string_view allowed_schemes_text(HttpSchemes schemes) {
  return schemes == HttpSchemes::https_only ? "https" : "http and https";
}

class CurlClient final : public HttpClient {
 public:
  CurlClient(CURL* easy, HttpAgentOptions options, std::string ca_bundle)
      : easy_(easy), options_(std::move(options)), ca_bundle_(std::move(ca_bundle)) {}
  ~CurlClient() override { curl_easy_cleanup(easy_); }

  Result<HttpText, HttpError> get_text(const HttpRequest& request, std::size_t max_bytes) override {
    std::string body;
    bool too_long = false;
    HttpBodySink sink = [&](std::string_view piece) {
      // The body never outgrows max_bytes, so the subtraction cannot wrap. With a cap of 1000 and
      // 990 bytes held, a piece of 10 fits and one of 11 stops the reading.
      if (piece.size() > max_bytes - body.size()) {
        too_long = true;
        return false;
      }
      body.append(piece);
      return true;
    };
    Result<int, HttpError> status = get_stream(request, sink);
    if (!status) return status.take_error();
    // get_stream reports a stopped sink as success, so only this flag tells a cut body from a
    // whole one.
    if (too_long) return http_reply_too_long(max_bytes);
    return HttpText{*status, std::move(body)};
  }

  Result<int, HttpError> get_stream(const HttpRequest& request, const HttpBodySink& sink) override {
    Result<std::string, HttpError> scheme = url_scheme(request.url);
    if (!scheme) return scheme.take_error();
    bool https_only = request.schemes == HttpSchemes::https_only;
    if (*scheme != "https" && (https_only || *scheme != "http")) {
      return HttpError{fmt::format("only {} addresses are allowed, not {}", allowed_schemes_text(request.schemes),
                                   request.url),
                       std::nullopt};
    }

    // Held for the whole transfer, so calls from several threads queue up. A sink or cancelled
    // function must not call the same client, as the mutex is not recursive.
    std::lock_guard lock(mutex_);
    // Resetting keeps the handle's connections, so a batch of requests on one
    // client reuses them.
    curl_easy_reset(easy_);
    // libcurl keeps a pointer to this list and no copy, so it has to outlive curl_easy_perform.
    HeaderList headers;
    for (const auto& [name, value] : request.headers) {
      headers.list = curl_slist_append(headers.list, (name + ": " + value).c_str());
    }
    const std::string user_agent = http_user_agent();
    const char* protocols = https_only ? "https" : "http,https";
    // libcurl takes 0 as no limit at all, so zero or less is raised to 1 ms.
    std::chrono::milliseconds limit = std::max(request.time_limit.value_or(options_.request_limit),
                                               std::chrono::milliseconds(1));
    Transfer transfer;
    transfer.easy = easy_;
    transfer.sink = &sink;
    transfer.expected_length = request.expected_length;
    transfer.stall_limit = request.stall_limit;
    transfer.cancelled = &request.cancelled;
    if (request.speed_floor) transfer.speed.emplace(*request.speed_floor, Clock::now());
    transfer.speed_floor = request.speed_floor;
    char error_text[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_limit.count()));
    // A stall limit switches the whole-request limit off and leaves the timing to on_progress; the
    // connect limit still holds.
    if (request.stall_limit) {
      curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, 0L);
    } else {
      curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    }
    // libcurl calls on_progress only once NOPROGRESS is 0, so each limit that depends on it must
    // be in this condition.
    if (request.stall_limit || request.speed_floor || request.cancelled) {
      curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, on_progress);
      curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, &transfer);
    }
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kHttpMaxRedirects);
    // url_scheme vets only the first address; the second of these options holds redirects to the
    // same schemes.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy_, CURLOPT_CAINFO, ca_bundle_.c_str());
    // Clears libcurl's built-in certificate directory, which would otherwise be trusted beside the
    // bundle.
    curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    // A status of 400 or more ends the transfer before its body reaches on_body, and so the sink.
    curl_easy_setopt(easy_, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, static_cast<long>(kHttpPieceBytes));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text);

    CURLcode code = curl_easy_perform(easy_);
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    // The buffer is local while the handle lives on, so the handle must let go of it before this
    // function returns.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.was_cancelled) return http_cancelled();
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.too_slow) return http_too_slow(*transfer.speed_floor, *transfer.too_slow);
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.stalled) return http_stalled(*transfer.stall_limit);
    // on_body does not run for an empty body, so the length is checked here: with 500 expected,
    // "Content-Length: 0" fails.
    if (code == CURLE_OK && status < 400 && !transfer.length_as_expected()) {
      return http_length_differs(*transfer.other_length, *transfer.expected_length);  // an empty body
    }
    if (code == CURLE_WRITE_ERROR && transfer.other_length) {
      return http_length_differs(*transfer.other_length, *transfer.expected_length);
    }
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped)) return static_cast<int>(status);
    if (code == CURLE_HTTP_RETURNED_ERROR) return http_status_error(static_cast<int>(status));
    // The first address has passed the scheme check, so this code means a redirect, and the
    // effective URL is its target.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
      char* refused = nullptr;
      curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &refused);
      return HttpError{fmt::format("refused a redirect to {}: only {} addresses are allowed", refused ? refused : "",
                                   allowed_schemes_text(request.schemes)),
                       std::nullopt};
    }
    // The buffer holds the more exact text, but stays empty for some failures; the code's general
    // text then serves.
    return HttpError{*error_text ? std::string(error_text) : std::string(curl_easy_strerror(code)), std::nullopt};
  }

 private:
  std::mutex mutex_;  // one request at a time on the handle
  CURL* easy_;
  HttpAgentOptions options_;
  std::string ca_bundle_;
};

} // namespace

std::string http_user_agent() { return fmt::format("Pivra/{}", kAppVersion); }

void init_http_agent() {
  static std::once_flag once;
  // Threads that arrive during the first call wait until it has finished, so none of them uses
  // libcurl half set up.
  std::call_once(once, [] {
    // libcurl leaves signals alone on every handle (CURLOPT_NOSIGNAL); a TLS
    // write to a server that hung up must then not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

Result<std::unique_ptr<HttpClient>> http_agent(const HttpAgentOptions& options) {
  init_http_agent();
  std::filesystem::path ca_bundle = options.trusted_ca_file.value_or(system_ca_bundle());
  // Checked before the handle exists, so this failure has nothing to free.
  if (int error = open_error(ca_bundle)) {
    return Error{fmt::format(fmt::runtime(kTlsUnavailable), std::strerror(error))};
  }
  CURL* easy = curl_easy_init();
  if (!easy) return Error{fmt::format(fmt::runtime(kTlsUnavailable), "the HTTP library could not start")};
  return std::unique_ptr<HttpClient>(std::make_unique<CurlClient>(easy, options, ca_bundle.string()));
}

HttpClientMaker http_agent_maker(HttpAgentOptions options) {
  // The lambda keeps its own copy of the options, so the maker may outlive the caller's.
  return [options = std::move(options)] { return http_agent(options); };
}

} // namespace pivra
