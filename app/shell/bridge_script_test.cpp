/*
 * Runs the bridge script in a real JavaScript engine and compares the native reply texts with
 * their exact JSON. The harness replaces the page's message handler and console, so messages sent
 * and errors logged can be counted. Its checks collect PASS and FAIL lines and print them together
 * at the end, and the C++ side searches that output. An error that escapes the checks becomes a
 * FAIL line too.
 */
#include "app/shell/bridge_script.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/settings/temp_folder_for_test.h"

namespace pivra {
namespace {

// Runs the injected script in Node with a stand-in for the web view's message
// handler, which answers as the native side does (the envelope as the reply's
// error message, so the page's promise is rejected with an Error carrying
// it), and checks what a page sees.
constexpr const char* kHarness = R"JS(
const sent = [];
let listenFails = false;
globalThis.window = globalThis;
const errors = [];
globalThis.console = { error: (e) => errors.push(String(e)) };
window.webkit = { messageHandlers: { pivra: { postMessage(message) {
  sent.push(JSON.parse(JSON.stringify(message)));
  let reply;
  if (message.cmd === "fail") reply = { error: "no luck" };
  else if (message.cmd === "event:listen" && listenFails) reply = { error: "listen refused" };
  else if (message.cmd === "echo") reply = { ok: message.args };
  else reply = { ok: null };
  return Promise.reject(new Error(JSON.stringify(reply)));
} } } };

const results = [];
const check = (name, ok) => results.push((ok ? "PASS " : "FAIL ") + name);

// The native side calls the delivery body as a function of `event` and `payload`.
const fire = (event, payload) => new Function("event", "payload", DELIVERY)(event, payload);

(async () => {
  eval(SCRIPT);
  const bridge = window.__PIVRA__;
  check("bridge defined", typeof bridge === "object" && Object.isFrozen(bridge));
  window.__PIVRA__ = {};
  check("bridge cannot be replaced", window.__PIVRA__ === bridge);

  check("invoke resolves with the value", JSON.stringify(await bridge.invoke("echo", { a: 1 })) === '{"a":1}');
  await bridge.invoke("echo");
  check("missing args are sent as {}", JSON.stringify(sent[sent.length - 1]) === '{"cmd":"echo","args":{}}');
  try {
    await bridge.invoke("fail", {});
    check("failure rejects", false);
  } catch (sentence) {
    check("failure rejects with the sentence", sentence === "no luck");
  }

  const heard = [];
  const stop = await bridge.listen("tick", (p) => heard.push(p));
  await bridge.listen("tick", () => { throw new Error("broken handler"); });
  check("listen registers natively", JSON.stringify(sent[sent.length - 1]) === '{"cmd":"event:listen","args":{"event":"tick"}}');
  fire("tick", "5");
  fire("tick", "null");
  fire("other", "9");
  check("events reach handlers, null when empty", JSON.stringify(heard) === "[5,null]");
  check("a throwing handler is reported", errors.length === 2);
  const awkward = { text: "quote \" apostrophe ' backslash \\ \n \r\n \u2028 \u2029 </script> ${x} \ud83d\ude00",
                    long: "\u00e9".repeat(300000), list: [null, true, -0.5, { nested: [] }] };
  fire("tick", JSON.stringify(awkward));
  check("a payload arrives as the value it was", JSON.stringify(heard[2]) === JSON.stringify(awkward));
  const reported = errors.length;
  fire("tick", "{broken");
  check("a payload that is not JSON reaches no handler", heard.length === 3 && errors.length === reported + 1);
  const before = sent.length;
  stop();
  stop();
  fire("tick", "6");
  check("unlisten stops delivery once", heard.length === 3 && sent.length === before + 1 &&
        sent[before].cmd === "event:unlisten");

  listenFails = true;
  const lost = [];
  try {
    await bridge.listen("gone", (p) => lost.push(p));
    check("refused listen rejects", false);
  } catch (sentence) {
    check("refused listen rejects with the sentence", sentence === "listen refused");
  }
  fire("gone", "1");
  check("refused listen keeps no handler", lost.length === 0);

  const size = await bridge.window.setSize(300, 200);
  check("setSize sends the size and resolves empty",
        size === undefined && JSON.stringify(sent[sent.length - 1]) === '{"cmd":"window:set_size","args":{"width":300,"height":200}}');
  await bridge.window.hide();
  await bridge.window.close();
  check("hide and close", sent.slice(-2).map((m) => m.cmd).join() === "window:hide,window:close");

  const emitted = await bridge.emit("note-opened", { id: 7 });
  await bridge.emitTo("settings", "navigate");
  check("emit and emitTo send the event, its target and payload, and resolve empty",
        emitted === undefined && JSON.stringify(sent.slice(-2)) ===
          '[{"cmd":"event:emit","args":{"event":"note-opened","payload":{"id":7}}},' +
          '{"cmd":"event:emit_to","args":{"target":"settings","event":"navigate"}}]');
})().catch((e) => results.push("FAIL harness: " + e)).finally(() => {
  process.stdout.write(results.join("\n") + "\n");
});
)JS";

// Returns what Node printed, errors included, so that a failed expectation can show it. The exit
// status is not looked at; the caller judges by the text.
std::string run_node(const std::filesystem::path& script) {
  // The quotes keep a path with spaces whole; the path itself must hold no single quote.
  std::string command = "node '" + script.string() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  // This text has no PASS line, so the test fails on it.
  if (!pipe) return "could not start node";
  std::string out;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The counts in the harness follow from its two tick listeners, one of which throws on every
// delivery. Ticks 5 and null log 2 errors, the awkward payload a third; the broken payload logs
// just 1 more, as parsing fails before a handler is called. The second stop() sends nothing, so
// sent grows by one.
TEST(BridgeScript, PagesGetTheInterfaceTheyExpect) {
  // The shell returns a nonzero status when it cannot find node, which skips the test.
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  TempFolder folder;
  std::string harness = kHarness;
  // Dumped as a JSON string, the script becomes a valid JavaScript literal with its quotes and
  // line breaks escaped.
  std::string literal = nlohmann::json(std::string(bridge_script())).dump();
  // 12 is the length of the text eval(SCRIPT), parentheses included.
  harness.replace(harness.find("eval(SCRIPT)"), 12, "eval(" + literal + ")");
  // Takes the first match, which is the one in fire; that stands before the eval, so the script
  // just inserted cannot be hit instead.
  harness.replace(harness.find("DELIVERY"), 8, nlohmann::json(std::string(kEventDeliveryBody)).dump());
  write_test_file(folder / "harness.js", harness);
  std::string out = run_node(folder / "harness.js");
  EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
  // Output without FAIL could also mean that Node stopped early, so two late checks must have
  // passed; the emit check is the last one to run.
  EXPECT_NE(out.find("PASS hide and close"), std::string::npos) << out;
  EXPECT_NE(out.find("PASS emit and emitTo"), std::string::npos) << out;
}

TEST(BridgeScript, RepliesAreTextThePageCanParse) {
  EXPECT_EQ(reply_envelope(reply_json_text("{\"a\":[1]}")), "{\"ok\":{\"a\":[1]}}");
  // The quotes and the line break must come back escaped: a raw line break inside a JSON string
  // would make the page's parse throw.
  EXPECT_EQ(reply_envelope(command_failed("bad \"quote\"\n")), "{\"error\":\"bad \\\"quote\\\"\\n\"}");
}

} // namespace
} // namespace pivra
