/*
 * Serves and reads the X11 clipboard from one loop thread. offer, read and hand_over_to_manager
 * post a job, wake the loop through an eventfd and block on a future that the loop fulfils. Each
 * turn of the loop runs the jobs, handles X events, ends what has passed its deadline, starts the
 * next read and sleeps until there is more to do. Offers, reads and transfers belong to that
 * thread and take no lock; jobs, atoms and the change callback have one each. The blocking calls
 * must not be made on the loop thread, which would wait for itself.
 */
#include "app/clipboard/x11_clipboard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/base/named_thread.h"


namespace pivra {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kUnavailable = "the clipboard is not available: the X display closed";
constexpr std::string_view kNoAnswer = "the clipboard did not answer in time";
constexpr std::string_view kTaken = "another program took the clipboard";

// Owns one xcb reply, which the caller has to release with free. The pointer is null when the
// request failed, so test it before using ->. Do not copy it: two copies would free the same
// reply.
template <class Reply>
struct Freed {
  Reply* reply = nullptr;
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

} // namespace

struct X11Clipboard::Loop {
  X11ClipboardOptions options;
  xcb_connection_t* conn = nullptr;
  xcb_window_t window = XCB_NONE;  // owns our offers
  // Receives our reads. An owner whose INCR transfer we abandoned keeps
  // waiting on it (GTK even holds back later transfers to the same window),
  // so every abandon moves reads to a new window.
  xcb_window_t read_window = XCB_NONE;
  xcb_window_t root = XCB_NONE;
  // The server assigns extension event codes for the session, so handle() adds the XFixes offset
  // to this base.
  std::uint8_t xfixes_first_event = 0;
  // Largest answer sent whole and also the size of one INCR piece. open() lowers it to what one
  // request can carry.
  std::size_t piece_bytes = 0;
  int wake_fd = -1;

  xcb_atom_t clipboard = XCB_NONE, targets_atom = XCB_NONE, timestamp = XCB_NONE, incr = XCB_NONE,
             clipboard_manager = XCB_NONE, save_targets = XCB_NONE, stamp_property = XCB_NONE,
             save_property = XCB_NONE, read_property = XCB_NONE;

  // Grows by one for each XFixes notice about the clipboard, our own offers included.
  std::atomic<std::uint64_t> changes{0};
  // Counts reads ended by their deadline or turned away by a full queue, not those the owner
  // refused.
  std::atomic<std::uint64_t> unanswered{0};
  std::mutex changed_lock;
  std::function<void()> changed;
  std::atomic<bool> broken{false};

  std::mutex jobs_lock;
  std::deque<std::function<void()>> jobs;
  // Guarded by jobs_lock, like the queue itself.
  bool stopping = false;
  std::thread thread;

  std::mutex atoms_lock;
  std::unordered_map<std::string, xcb_atom_t> atoms;

  // --- owned by the loop thread ---
  struct Offer {
    // Server time of our ownership: it answers TIMESTAMP and marks older requests as not meant for
    // us.
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // The bytes are shared so that a running Transfer keeps them alive after the offer is replaced
    // or cleared.
    std::vector<std::pair<xcb_atom_t, std::shared_ptr<const std::string>>> entries;
  };
  std::optional<Offer> offer;

  // An offer waiting for the server time that take_ownership needs. All of them get the same
  // reply_limit, so the front one expires first, and wait_ms and expire look no further.
  struct PendingOffer {
    std::vector<ClipboardEntry> entries;
    std::promise<Status> done;
    SteadyClock::time_point deadline;
  };
  std::deque<PendingOffer> pending_offers;

  // Reads share one window and one property, so they run one at a time: only the front one leaves
  // `queued`.
  enum class ReadPhase { queued, waiting, incremental };
  struct Read {
    xcb_atom_t target = XCB_NONE;
    ReadLimit limit;
    std::function<void(std::optional<std::string>)> done;
    ReadPhase phase = ReadPhase::queued;
    SteadyClock::time_point deadline;
    std::string data;
  };
  std::deque<Read> reads;

  // One INCR send. It moves on when the requestor deletes `property`; `sent` is the offset of the
  // next piece.
  struct Transfer {
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    std::shared_ptr<const std::string> data;
    std::size_t sent = 0;
    SteadyClock::time_point deadline;
  };
  std::vector<Transfer> transfers;

  struct HandOver {
    std::promise<bool> done;
    SteadyClock::time_point deadline;
  };
  std::optional<HandOver> hand_over;

  // The thread uses the eventfd and the connection until it ends, so it is joined before either is
  // closed. When open() fails early there is no thread and wake_fd may still be -1; the failed
  // write is ignored.
  ~Loop() {
    {
      std::lock_guard lock(jobs_lock);
      stopping = true;
    }
    wake();
    if (thread.joinable()) thread.join();
    if (wake_fd >= 0) ::close(wake_fd);
    if (conn != nullptr) xcb_disconnect(conn);
  }

  // Several wakes before the loop looks add up in one counter. Nothing is lost, because each turn
  // takes the whole job queue.
  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd, &one, sizeof one);
  }

  // Runs `job` on the loop thread; false when the loop has ended.
  bool post(std::function<void()> job) {
    {
      std::lock_guard lock(jobs_lock);
      if (stopping || broken) return false;
      jobs.push_back(std::move(job));
    }
    wake();
    return true;
  }

  // Callable from any thread. The lock is not held during the round trip, so two threads may ask
  // for the same name; the server gives both the same atom. A failed request yields XCB_NONE and
  // is not cached, so a later call tries again.
  xcb_atom_t atom(std::string_view name) {
    {
      std::lock_guard lock(atoms_lock);
      auto found = atoms.find(std::string(name));
      if (found != atoms.end()) return found->second;
    }
    Freed<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr)};
    if (!reply) return XCB_NONE;
    std::lock_guard lock(atoms_lock);
    atoms.emplace(std::string(name), reply->atom);
    return reply->atom;
  }

  // Sends all requests before taking the first reply, so a long list costs about one round trip
  // instead of one per atom. Atoms without a name are left out, so positions in the result need
  // not match `list`.
  std::vector<std::string> atom_names(const std::vector<xcb_atom_t>& list) {
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (xcb_atom_t a : list) cookies.push_back(xcb_get_atom_name(conn, a));
    std::vector<std::string> names;
    for (auto cookie : cookies) {
      Freed<xcb_get_atom_name_reply_t> reply{xcb_get_atom_name_reply(conn, cookie, nullptr)};
      if (reply) names.emplace_back(xcb_get_atom_name_name(reply.reply), xcb_get_atom_name_name_length(reply.reply));
    }
    return names;
  }

  xcb_window_t make_window(xcb_window_t root) {
    const xcb_window_t made = xcb_generate_id(conn);
    // Both windows depend on PropertyNotify: one for the server time of an offer, the other for
    // arriving INCR pieces.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, made, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return made;
  }

  xcb_window_t owner_of(xcb_atom_t selection) {
    Freed<xcb_get_selection_owner_reply_t> reply{
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr)};
    return reply ? reply->owner : XCB_NONE;
  }

  // --- the loop ---

  void run() {
    set_thread_name("pivra-clip-x11");
    for (;;) {
      std::deque<std::function<void()>> ready;
      {
        std::lock_guard lock(jobs_lock);
        if (stopping) break;
        // Taking the queue out lets the jobs run without the lock, so callers can keep posting
        // meanwhile.
        ready.swap(jobs);
      }
      for (auto& job : ready) job();
      while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
        handle(*event);
        std::free(event);
      }
      // Comes before start_next_read so that a read that ran out of time makes room for the next
      // one in the same turn.
      expire(SteadyClock::now());
      start_next_read();
      // Requests sit in xcb's buffer until flushed; sleeping without this could mean waiting for
      // answers to requests that were not sent.
      xcb_flush(conn);
      if (xcb_connection_has_error(conn)) {
        fail_everything();
        break;
      }
      // Replies taken above may have queued events without the socket
      // becoming readable again.
      if (xcb_generic_event_t* event = xcb_poll_for_queued_event(conn)) {
        handle(*event);
        std::free(event);
        continue;
      }
      pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {wake_fd, POLLIN, 0}};
      ::poll(fds, 2, wait_ms());
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        // Resets the counter to 0; otherwise poll would return at once on every turn.
        [[maybe_unused]] auto taken = ::read(wake_fd, &count, sizeof count);
      }
    }
    // After a lost connection this is the second call, and it finds nothing left, since post()
    // refuses jobs once `broken` is set.
    fail_everything();
  }

  // Time until the nearest deadline, or -1 to sleep until an event when nothing is pending.
  // Rounding up matters: 0.4 ms left gives 1, where 0 would make the loop spin until the deadline.
  // An overdue deadline gives 0, and waits over a minute are cut to 60000 and worked out again on
  // the next turn.
  int wait_ms() const {
    std::optional<SteadyClock::time_point> next;
    auto consider = [&](SteadyClock::time_point at) {
      if (!next || at < *next) next = at;
    };
    if (!pending_offers.empty()) consider(pending_offers.front().deadline);
    for (const Read& read : reads) consider(read.deadline);
    for (const Transfer& t : transfers) consider(t.deadline);
    if (hand_over) consider(hand_over->deadline);
    if (!next) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
  }

  // Answers every caller still blocked on a future. `broken` is set under jobs_lock first, so a
  // job is either refused by post() or already in the queue emptied below.
  void fail_everything() {
    {
      std::lock_guard lock(jobs_lock);
      broken = true;
    }
    transfers.clear();
    offer.reset();
    // Jobs that arrived after the last turn still expect an answer.
    std::deque<std::function<void()>> left;
    {
      std::lock_guard lock(jobs_lock);
      left.swap(jobs);
    }
    // Must run before the lists are answered, because these jobs may add to them. A hand-over job
    // answers false by itself, as the offer is already gone.
    for (auto& job : left) job();
    for (auto& pending : pending_offers) pending.done.set_value(Error{std::string(kUnavailable)});
    pending_offers.clear();
    for (auto& read : reads) read.done(std::nullopt);
    reads.clear();
    if (hand_over) hand_over->done.set_value(false);
    hand_over.reset();
  }

  void expire(SteadyClock::time_point now) {
    while (!pending_offers.empty() && pending_offers.front().deadline <= now) {
      pending_offers.front().done.set_value(Error{std::string(kNoAnswer)});
      pending_offers.pop_front();
    }
    // The front read has been sent to the owner, so its window must be replaced too. Queued reads,
    // handled below, have touched nothing on the server.
    if (!reads.empty() && reads.front().phase != ReadPhase::queued && reads.front().deadline <= now) {
      abandon_read_window();  // a late answer must not land in the next read
      unanswered.fetch_add(1);
      finish_read(std::nullopt);
    }
    // Reads still waiting for their turn end at their own deadline too.
    for (auto read = reads.begin(); read != reads.end();) {
      if (read->phase != ReadPhase::queued || read->deadline > now) {
        ++read;
        continue;
      }
      // Taken out first, because erase destroys the element that holds it.
      auto done = std::move(read->done);
      read = reads.erase(read);
      unanswered.fetch_add(1);
      done(std::nullopt);
    }
    std::erase_if(transfers, [&](const Transfer& t) { return t.deadline <= now; });
    if (hand_over && hand_over->deadline <= now) {
      hand_over->done.set_value(false);
      hand_over.reset();
    }
  }

  void handle(const xcb_generic_event_t& event) {
    // The top bit marks events sent by another client, as selection answers are: SelectionNotify
    // is 31 and arrives as 159, and 159 & 0x7F is 31 again.
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == xfixes_first_event + XCB_XFIXES_SELECTION_NOTIFY) {
      const auto& notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
      if (notice.selection == clipboard) {
        changes.fetch_add(1);
        std::lock_guard lock(changed_lock);
        // Runs on the loop thread with changed_lock held. The callback must therefore not call
        // on_change or any of the blocking clipboard calls.
        if (changed) changed();
      }
      return;
    }
    switch (type) {
      case XCB_SELECTION_REQUEST:
        serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
      case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        // Another owner took over. Transfers already under way continue, since they hold the bytes
        // themselves.
        if (clear.selection == clipboard) offer.reset();
        break;
      }
      case XCB_SELECTION_NOTIFY:
        on_selection_notify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
        break;
      case XCB_PROPERTY_NOTIFY:
        on_property_notify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        break;
      default:
        break;  // errors of requests whose window went away, and the like
    }
  }

  // --- offering ---

  void begin_offer(std::vector<ClipboardEntry> entries, std::promise<Status> done) {
    // A zero-length append makes the server tell us the current time, which
    // the ownership must carry.
    xcb_change_property(conn, XCB_PROP_MODE_APPEND, window, stamp_property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    pending_offers.push_back({std::move(entries), std::move(done), SteadyClock::now() + options.reply_limit});
  }

  // Second half of an offer, run when the server time asked for in begin_offer arrives. It
  // resolves the target names, claims the selection and answers the caller.
  void take_ownership(xcb_timestamp_t time) {
    if (pending_offers.empty()) return;
    PendingOffer pending = std::move(pending_offers.front());
    pending_offers.pop_front();
    Offer next{time, {}};
    for (ClipboardEntry& entry : pending.entries) {
      const xcb_atom_t target = atom(entry.target);
      // An entry whose name got no atom is skipped; the rest are still offered.
      if (target == XCB_NONE) continue;
      const bool repeated = std::any_of(next.entries.begin(), next.entries.end(),
                                        [&](const auto& held) { return held.first == target; });
      // The first entry for a target wins, so TARGETS lists no duplicates.
      if (!repeated) next.entries.emplace_back(target, std::make_shared<const std::string>(std::move(entry.bytes)));
    }
    xcb_set_selection_owner(conn, window, clipboard, time);
    // Claiming a selection has no reply, and the server ignores a claim older than the current
    // ownership. Asking for the owner is how success is known.
    if (owner_of(clipboard) != window) {
      pending.done.set_value(Error{std::string(kTaken)});
      return;
    }
    offer = std::move(next);
    pending.done.set_value(Status{});
  }

  // Answers one request from a program that wants to paste. The data goes into the requestor's
  // property first and the notify follows, because the notify tells it to look there.
  void serve(const xcb_selection_request_event_t& request) {
    // Older clients may send no property; the convention is to use the target atom in its place.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool answered = false;
    // A request stamped before our ownership was meant for the previous owner and is refused.
    if (request.selection == clipboard && offer &&
        (request.time == XCB_CURRENT_TIME || request.time >= offer->time)) {
      if (request.target == targets_atom) {
        std::vector<xcb_atom_t> list{targets_atom, timestamp};
        for (const auto& [target, bytes] : offer->entries) list.push_back(target);
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(list.size()), list.data());
        answered = true;
      } else if (request.target == timestamp) {
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &offer->time);
        answered = true;
      } else {
        for (const auto& [target, bytes] : offer->entries) {
          if (target != request.target) continue;
          send_data(request.requestor, property, target, bytes);
          answered = true;
          break;
        }
      }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // Refusals are sent too, with no property, so that the requestor does not wait for an answer.
    notify.property = answered ? property : static_cast<xcb_atom_t>(XCB_NONE);
    xcb_send_event(conn, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  void send_data(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                 const std::shared_ptr<const std::string>& bytes) {
    // With pieces of 262144 bytes, an entry of that size goes out whole. One byte more makes an
    // INCR transfer of 262144 bytes, then 1 byte, then an empty piece.
    if (bytes->size() <= piece_bytes) {
      xcb_change_property(conn, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<std::uint32_t>(bytes->size()), bytes->data());
      return;
    }
    // The requestor deletes the INCR property to ask for each piece.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the INCR property is written, so that its deletion cannot be missed. Event
    // masks are kept per client, so the other program's own selection on its window is unaffected.
    xcb_change_window_attributes(conn, requestor, XCB_CW_EVENT_MASK, &mask);
    // The announced size is a lower bound by convention, so capping it at 32 bits is allowed.
    const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes->size(), UINT32_MAX));
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, requestor, property, incr, 32, 1, &size);
    // A new request for the same window and property replaces an unfinished transfer; two would
    // both react to one deletion.
    std::erase_if(transfers, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    transfers.push_back({requestor, property, type, bytes, 0, SteadyClock::now() + options.send_limit});
  }

  void send_next_piece(Transfer& transfer) {
    // Becomes 0 once everything is sent. That empty write is still made, since it tells the
    // requestor the data is complete.
    const std::size_t length = std::min(piece_bytes, transfer.data->size() - transfer.sent);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type, 8,
                        static_cast<std::uint32_t>(length), transfer.data->data() + transfer.sent);
    transfer.deadline = SteadyClock::now() + options.send_limit;
    if (length == 0) {
      // Copied because the erase below leaves `transfer` referring to a removed or shifted
      // element.
      const xcb_window_t requestor = transfer.requestor;
      std::erase_if(transfers, [&](const Transfer& t) { return &t == &transfer; });
      // Another transfer to the same window still needs its deletion events, so the mask is
      // cleared after the last one.
      const bool more = std::any_of(transfers.begin(), transfers.end(),
                                    [&](const Transfer& t) { return t.requestor == requestor; });
      if (!more) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(conn, requestor, XCB_CW_EVENT_MASK, &none);
      }
      return;
    }
    transfer.sent += length;
  }

  void on_property_notify(const xcb_property_notify_event_t& notice) {
    if (notice.window == window) {
      // The zero-length append from begin_offer comes back here with the server's time.
      if (notice.atom == stamp_property && notice.state == XCB_PROPERTY_NEW_VALUE) take_ownership(notice.time);
      return;
    }
    if (notice.window == read_window) {
      // Our own deletions of the property are reported as well, with the other state, and must not
      // be taken for a piece.
      if (!reads.empty() && reads.front().phase == ReadPhase::incremental && notice.atom == read_property &&
          notice.state == XCB_PROPERTY_NEW_VALUE) {
        take_piece();
      }
      return;
    }
    // On any other window only a deletion counts: it is the requestor asking for the next piece.
    if (notice.state != XCB_PROPERTY_DELETE) return;
    for (Transfer& transfer : transfers) {
      if (transfer.requestor == notice.window && transfer.property == notice.atom) {
        send_next_piece(transfer);
        // Must leave the loop here, as send_next_piece may have erased from the vector being
        // walked.
        return;
      }
    }
  }

  // --- reading ---

  void queue_read(xcb_atom_t target, ReadLimit limit, SteadyClock::time_point deadline,
                  std::function<void(std::optional<std::string>)> done) {
    // The read under way counts too: with a limit of 8, the ninth is turned away at once.
    if (reads.size() >= options.most_waiting_reads) {
      unanswered.fetch_add(1);
      done(std::nullopt);
      return;
    }
    Read read;
    read.target = target;
    read.limit = limit;
    // Set by the caller before posting, so time spent in the job queue counts as well.
    read.deadline = deadline;
    read.done = std::move(done);
    reads.push_back(std::move(read));
  }

  // Starts the front read unless one is already running. Reads that cannot succeed, for want of an
  // atom or an owner, end with nothing straight away, and the loop tries the one behind them.
  void start_next_read() {
    while (!reads.empty() && reads.front().phase == ReadPhase::queued) {
      Read& read = reads.front();
      if (read.target == XCB_NONE || owner_of(clipboard) == XCB_NONE) {
        finish_read(std::nullopt);
        continue;
      }
      read.phase = ReadPhase::waiting;
      // Removes anything left over, so that what is found after the notify belongs to this
      // conversion.
      xcb_delete_property(conn, read_window, read_property);
      xcb_convert_selection(conn, read_window, clipboard, read.target, read_property, XCB_CURRENT_TIME);
    }
  }

  // Removes the read from the queue before calling back. Any reference to the front read is dead
  // afterwards, so callers return without touching it.
  void finish_read(std::optional<std::string> result) {
    Read read = std::move(reads.front());
    reads.pop_front();
    read.done(std::move(result));
  }

  // A late SelectionNotify for the old window no longer matches read_window and is ignored.
  void abandon_read_window() {
    xcb_destroy_window(conn, read_window);
    read_window = make_window(root);
  }

  // A TARGETS answer is a list of 32-bit atoms, accepted under either type name. Any other target
  // must come back as bytes of exactly the type asked for; a converted type is refused.
  bool type_fits(const Read& read, xcb_atom_t type, std::uint8_t format) const {
    if (read.target == targets_atom) return (type == XCB_ATOM_ATOM || type == targets_atom) && format == 32;
    return type == read.target && format == 8;
  }

  // Appends what the property holds, within the read's limit. False when
  // the read must end with nothing.
  enum class Took { more, full, refused };
  Took append_property(Read& read, bool& empty) {
    // The inner min keeps the subtraction from wrapping below zero.
    const std::size_t room = read.limit.max_bytes - std::min(read.limit.max_bytes, read.data.size());
    // Lengths are asked for in 4-byte units, with one more than fits so that an overrun shows.
    // With room for 10 bytes it asks for 3 units; an 11-byte property then returns 11, which is
    // over.
    const std::uint32_t words = static_cast<std::uint32_t>(std::min<std::size_t>(room / 4 + 1, UINT32_MAX / 4));
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, read_window, read_property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr)};
    if (!reply || !type_fits(read, reply->type, reply->format)) return Took::refused;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.reply));
    // A property that exists but holds nothing is how an INCR owner marks the end.
    empty = length == 0 && reply->bytes_after == 0;
    const bool over = length > room || reply->bytes_after > 0;
    if (over && read.limit.over == OverLimit::refuse) return Took::refused;
    // Under the other policy the data is cut to the room left, and `full` tells the caller to
    // stop.
    read.data.append(static_cast<const char*>(xcb_get_property_value(reply.reply)), std::min(length, room));
    return over ? Took::full : Took::more;
  }

  void on_selection_notify(const xcb_selection_notify_event_t& notice) {
    // Hand-over answers come to `window` and read answers to read_window, which keeps the two
    // apart.
    if (notice.requestor == window && notice.selection == clipboard_manager && hand_over) {
      hand_over->done.set_value(notice.property != XCB_NONE);
      hand_over.reset();
      return;
    }
    if (notice.requestor != read_window || notice.selection != clipboard || reads.empty() || reads.front().phase != ReadPhase::waiting ||
        notice.target != reads.front().target) {
      return;
    }
    Read& read = reads.front();
    // The owner cannot supply this target.
    if (notice.property == XCB_NONE) {
      finish_read(std::nullopt);
      return;
    }
    // Reads one unit without deleting: enough to learn the type and, for INCR, the announced size,
    // while the data stays in place for append_property.
    Freed<xcb_get_property_reply_t> head{
        xcb_get_property_reply(conn, xcb_get_property(conn, 0, read_window, read_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr)};
    if (!head) {
      finish_read(std::nullopt);
      return;
    }
    if (head->type == incr) {
      std::uint32_t announced = 0;
      if (xcb_get_property_value_length(head.reply) >= 4) {
        std::memcpy(&announced, xcb_get_property_value(head.reply), 4);
      }
      // The announced size is a minimum, so exceeding the limit here already settles the outcome.
      // When cutting is allowed, the read goes on.
      if (read.limit.over == OverLimit::refuse && announced > read.limit.max_bytes) {
        // The owner now waits for the property's deletion: any later one
        // would start its transfer.
        abandon_read_window();
        finish_read(std::nullopt);
        return;
      }
      // The deletion below asks the owner for the first piece, which on_property_notify accepts in
      // this phase alone.
      read.phase = ReadPhase::incremental;
      xcb_delete_property(conn, read_window, read_property);
      return;
    }
    bool empty = false;
    const Took took = append_property(read, empty);
    xcb_delete_property(conn, read_window, read_property);
    if (took == Took::refused) {
      finish_read(std::nullopt);
    } else {
      // Reached with complete data and with data cut at the limit alike.
      finish_read(std::move(read.data));
    }
  }

  // Takes one INCR piece. Deleting the property asks for the next, so that is done after the piece
  // has been copied.
  void take_piece() {
    Read& read = reads.front();
    bool empty = false;
    const Took took = append_property(read, empty);
    if (took == Took::refused) {
      // The piece stays, so the owner never sends the next one.
      abandon_read_window();
      finish_read(std::nullopt);
      return;
    }
    if (took == Took::full) {
      // The owner still has data to send, so the window is given up rather than the rest being
      // received.
      abandon_read_window();
      finish_read(std::move(read.data));
      return;
    }
    xcb_delete_property(conn, read_window, read_property);
    // The empty end piece is deleted as well, which tells the owner the transfer is finished.
    if (empty) finish_read(std::move(read.data));
  }

  // --- exit ---

  void begin_hand_over(std::promise<bool> done) {
    // There is nothing to save unless we still own the clipboard, and no one to save it without a
    // manager.
    if (!offer || owner_of(clipboard) != window || owner_of(clipboard_manager) == XCB_NONE) {
      done.set_value(false);
      return;
    }
    // The manager fetches the data through ordinary requests that serve() answers, so the loop
    // must keep running until its notify arrives or the time limit ends the wait.
    xcb_convert_selection(conn, window, clipboard_manager, save_targets, save_property, XCB_CURRENT_TIME);
    hand_over.emplace(HandOver{std::move(done), SteadyClock::now() + options.send_limit});
  }
};

// Does the setup on the calling thread and starts the loop last. On an early return the unique_ptr
// destroys the Loop, which releases whatever was opened so far.
Result<std::shared_ptr<X11Clipboard>> X11Clipboard::open(X11ClipboardOptions options) {
  auto loop = std::make_unique<Loop>();
  loop->options = options;
  const char* display = options.display.empty() ? nullptr : options.display.c_str();
  // Yields a connection object even on failure, so the error has to be asked for and the object
  // still disconnected.
  loop->conn = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(loop->conn)) {
    return Error{"the clipboard is not available: cannot open the X display"};
  }
  // This block belongs to the connection and must not be freed, unlike ordinary replies.
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(loop->conn, &xcb_xfixes_id);
  if (xfixes == nullptr || !xfixes->present) {
    return Error{"the clipboard is not available: the X server lacks the XFIXES extension"};
  }
  loop->xfixes_first_event = xfixes->first_event;
  // XFIXES requires the version exchange before its other requests; the answer itself is not used.
  std::free(xcb_xfixes_query_version_reply(loop->conn, xcb_xfixes_query_version(loop->conn, 5, 0), nullptr));

  const xcb_setup_t* setup = xcb_get_setup(loop->conn);
  loop->root = xcb_setup_roots_iterator(setup).data->root;
  loop->window = loop->make_window(loop->root);
  loop->read_window = loop->make_window(loop->root);
  const std::size_t largest = static_cast<std::size_t>(xcb_get_maximum_request_length(loop->conn)) * 4;
  // The server's limit counts 4-byte units, and 1024 bytes are kept for the request header. A
  // limit of 65535 units is 262140 bytes, so pieces shrink from 262144 to 261116.
  loop->piece_bytes = std::max<std::size_t>(1024, std::min(options.piece_bytes, largest - 1024));

  loop->clipboard = loop->atom("CLIPBOARD");
  loop->targets_atom = loop->atom("TARGETS");
  loop->timestamp = loop->atom("TIMESTAMP");
  loop->incr = loop->atom("INCR");
  loop->clipboard_manager = loop->atom("CLIPBOARD_MANAGER");
  loop->save_targets = loop->atom("SAVE_TARGETS");
  loop->stamp_property = loop->atom("PIVRA_CLIPBOARD_TIME");
  loop->save_property = loop->atom("PIVRA_CLIPBOARD_SAVE");
  loop->read_property = loop->atom("PIVRA_CLIPBOARD_READ");
  // Besides a new owner, this reports the owner's window or client going away, so the sequence
  // also moves when the clipboard becomes empty.
  xcb_xfixes_select_selection_input(loop->conn, loop->window, loop->clipboard,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_flush(loop->conn);
  if (xcb_connection_has_error(loop->conn)) return Error{std::string(kUnavailable)};

  loop->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (loop->wake_fd < 0) return Error{"the clipboard is not available: no event descriptor"};
  Loop* raw = loop.get();
  try {
    // Fields the loop uses without a lock are all set by now. The raw pointer stays valid when the
    // unique_ptr moves, and ~Loop joins the thread.
    loop->thread = std::thread([raw] { raw->run(); });
  } catch (const std::system_error&) {
    return Error{"the clipboard is not available: could not start its thread"};
  }
  return std::make_shared<X11Clipboard>(std::move(loop));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}
// Defined here because Loop is incomplete in the header.
X11Clipboard::~X11Clipboard() = default;

Status X11Clipboard::offer(std::vector<ClipboardEntry> entries) {
  // std::function needs a copyable job and a promise can only be moved, so the job holds it
  // through a shared_ptr.
  auto done = std::make_shared<std::promise<Status>>();
  auto answer = done->get_future();
  Loop* loop = loop_.get();
  auto job = [loop, done, entries = std::move(entries)]() mutable {
    loop->begin_offer(std::move(entries), std::move(*done));
  };
  if (!loop->post(std::move(job))) return Error{std::string(kUnavailable)};
  return answer.get();
}

std::optional<std::string> X11Clipboard::read(std::string_view target, ReadLimit limit) {
  auto done = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = done->get_future();
  Loop* loop = loop_.get();
  const auto deadline = SteadyClock::now() + loop->options.reply_limit;
  // Resolved on the calling thread, so that a new name does not cost the loop a round trip.
  const xcb_atom_t atom = loop->atom(target);
  auto job = [loop, done, atom, limit, deadline] {
    loop->queue_read(atom, limit, deadline,
                     [done](std::optional<std::string> bytes) { done->set_value(std::move(bytes)); });
  };
  if (atom == XCB_NONE || !loop->post(std::move(job))) return std::nullopt;
  return answer.get();
}

std::optional<std::vector<std::string>> X11Clipboard::targets() {
  // A long list of targets is a few kilobytes; more is not a real owner.
  auto bytes = read("TARGETS", ReadLimit{64 * 1024, OverLimit::refuse});
  if (!bytes) return std::nullopt;
  // Four bytes per atom: an answer of 20 bytes gives 5.
  std::vector<xcb_atom_t> list(bytes->size() / 4);
  std::memcpy(list.data(), bytes->data(), list.size() * 4);
  return loop_->atom_names(list);
}

std::uint64_t X11Clipboard::sequence() { return loop_->changes.load(); }

std::uint64_t X11Clipboard::unanswered_reads() { return loop_->unanswered.load(); }

void X11Clipboard::on_change(std::function<void()> changed) {
  // Waits for a running callback, so the old one is not called after this returns.
  std::lock_guard lock(loop_->changed_lock);
  loop_->changed = std::move(changed);
}

bool X11Clipboard::hand_over_to_manager() {
  auto done = std::make_shared<std::promise<bool>>();
  auto answer = done->get_future();
  Loop* loop = loop_.get();
  if (!loop->post([loop, done] { loop->begin_hand_over(std::move(*done)); })) return false;
  // True when the manager reported success; false when there was nothing to save, no manager, a
  // refusal, a timeout or a lost connection.
  return answer.get();
}

} // namespace pivra
