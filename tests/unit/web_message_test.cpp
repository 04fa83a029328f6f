// The bridge's web messages as the host reads and answers them.
#include "shell/web_message.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>
#include <string>

#include "context/access_data.h"
#include "shell/win/bridge_script_win.h"

namespace shell {
namespace {

using namespace std::string_literals;

// The JSON text of a string holding `inner`, as a web view reports a string
// message.
std::string as_message(const std::string& inner) {
    // Wraps `inner` in quotes, escaping only quote and backslash and passing every other byte
    // through as is. For example `{"a":1}` becomes `"{\"a\":1}"`. Wrapping twice gives a string
    // whose content is itself a string.
    std::string out = "\"";
    for (char c : inner) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Builds a request object with key "k3y" and id 7, inserting `command_json` verbatim as the cmd
// value. The payload is the JSON string "null", not JSON null, and `well_formed` is pasted in as
// raw JSON text.
std::string request_text(const std::string& command_json, const std::string& well_formed = "true") {
    return R"({"key":"k3y","id":7,"cmd":)" + command_json + R"(,"wellFormed":)" + well_formed +
           R"(,"payload":"null"})";
}

// Each request must read the same whether the web view reports it as a JSON string or as the
// object itself, and commands must keep NUL bytes, non-ASCII text and the page's well-formed flag.
TEST(WebMessage, ReadsTheRequestTheBridgeScriptPosts) {
    struct Case {
        const char* name;
        std::string command_json;
        std::string well_formed;
        std::string command;
        bool command_well_formed;
    };
    // The command_json column holds JSON escapes, and the command column holds the decoded UTF-8
    // bytes. The `s` suffix builds a std::string that keeps bytes after an embedded NUL, which a
    // plain literal would cut off.
    const Case cases[] = {
        {"plain", R"("plugin:window|set_title")", "true", "plugin:window|set_title", true},
        // NUL bytes are part of the command, not its end.
        {"nul inside", R"("ab\u0000cd")", "true", "ab\0cd"s, true},
        {"nul first", R"("\u0000plugin:window|set_title")", "true", "\0plugin:window|set_title"s, true},
        {"non-ascii", R"("\u00e9\ud83d\ude00")", "true", "\xc3\xa9\xf0\x9f\x98\x80", true},
        // The page replaced a lone surrogate and says so.
        {"not well-formed", R"("a\ufffd")", "false", "a\xef\xbf\xbd", false},
        {"empty", R"("")", "true", "", true},
    };
    for (const Case& c : cases) {
        // As the shell's script posts it (a string), and as an object.
        const std::string request = request_text(c.command_json, c.well_formed);
        // The first form is the object wrapped once as a JSON string, the way the shell's script
        // posts it; the second is the bare object.
        for (const std::string& message : {as_message(request), request}) {
            auto read = read_web_message(message);
            ASSERT_TRUE(read.has_value()) << c.name << ": " << message;
            EXPECT_EQ(read->id, 7u) << c.name;
            EXPECT_EQ(read->key, "k3y") << c.name;
            EXPECT_EQ(read->command, c.command) << c.name;
            // For the NUL cases this checks that the read command was not cut off at its first NUL
            // byte.
            EXPECT_EQ(read->command.size(), c.command.size()) << c.name;
            EXPECT_EQ(read->command_well_formed, c.command_well_formed) << c.name;
        }
    }
    // A request the page's side found above a bound carries only its mark.
    for (auto [mark, oversize] : {std::pair{"command", RequestOversize::Command},
                                  std::pair{"request", RequestOversize::Request}}) {
        // A marked request has no cmd field at all, yet it still reads, with the mark set and an
        // empty command.
        auto marked = read_web_message(as_message(R"({"key":"k3y","id":7,"oversize":")" + std::string(mark) + "\"}"));
        ASSERT_TRUE(marked.has_value()) << mark;
        EXPECT_EQ(marked->oversize, oversize);
        EXPECT_EQ(marked->command, "");
    }
    // A sender that does not say otherwise sent a well-formed command.
    auto read = read_web_message(R"({"key":"k3y","id":1,"cmd":"x","payload":null})");
    // This message has no wellFormed field and a JSON null payload, and it still reads, with
    // command_well_formed defaulting to true.
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->command_well_formed);
}

// The cases are rejected for the following reasons: a string holding a string; a missing key or
// id; a negative or fractional id; an array cmd; a numeric key; a string wellFormed; a lone
// surrogate even when flagged false; an unknown or non-string oversize mark; text that is not
// JSON; an unterminated string; empty text; and a request inside an array.
TEST(WebMessage, AnythingElseIsNoRequest) {
    const std::string cases[] = {
        as_message(as_message(request_text(R"("x")"))),             // a string of a string
        as_message(R"({"id":7,"cmd":"x","wellFormed":true})"),      // no key
        as_message(R"({"key":"k3y","cmd":"x","wellFormed":true})"),  // no id
        as_message(R"({"key":"k3y","id":-1,"cmd":"x","wellFormed":true})"),
        as_message(R"({"key":"k3y","id":1.5,"cmd":"x","wellFormed":true})"),
        as_message(R"({"key":"k3y","id":7,"cmd":["x"],"wellFormed":true})"),
        as_message(R"({"key":7,"id":7,"cmd":"x","wellFormed":true})"),
        as_message(R"({"key":"k3y","id":7,"cmd":"x","wellFormed":"yes"})"),
        as_message(R"({"key":"k3y","id":7,"cmd":"\ud800","wellFormed":false})"),  // a lone surrogate
        as_message(R"({"key":"k3y","id":7,"oversize":"payload"})"),
        as_message(R"({"key":"k3y","id":7,"oversize":true})"),
        as_message("not json"),
        "\"unterminated",
        "",
        "[" + as_message(request_text(R"("x")")) + "]",
    };
    // Every case must give no value at all, not a request with empty fields.
    for (const std::string& text : cases) EXPECT_FALSE(read_web_message(text).has_value()) << text;
}

TEST(WebMessage, AMessageAboveTheBoundIsNotRead) {
    // A well-formed request padded with white space to just past the bound.
    std::string message = as_message(request_text(R"("x")"));
    // The padding brings the message to exactly kMaxRequestBytes. This needs the unpadded message
    // to be shorter than the bound, or the subtraction wraps around. Trailing white space after
    // the JSON string still parses, so only the length decides the outcome of these two reads.
    std::string at_bound = message + std::string(kMaxRequestBytes - message.size(), ' ');
    EXPECT_TRUE(read_web_message(at_bound).has_value());
    EXPECT_FALSE(read_web_message(at_bound + " ").has_value());
}

TEST(WebMessage, TheAnswerCarriesTheRequestsNumberAndTheCoresValue) {
    // The value part is inserted as ready-made JSON, so an error text must first be encoded with
    // json_string.
    EXPECT_EQ(web_message_answer(7, CommandAnswer{false, json_string("Command x not found")}),
              R"({"id":7,"ok":false,"value":"Command x not found"})");
    // The largest 64-bit id must come out with all its digits, not in a rounded or floating-point
    // form.
    EXPECT_EQ(web_message_answer(18446744073709551615u, CommandAnswer{true, "null"}),
              R"({"id":18446744073709551615,"ok":true,"value":null})");
}

// --- The Windows bridge script, run in a JavaScript engine -------------------
//
// A document as WebView2 gives it to the script: `chrome.webview` with
// postMessage and addEventListener, Element and MessageEvent. Then a page
// that replaces every built-in the script might touch, and records whatever
// its replacements see, calls invoke. The requests it posted are read and
// answered by the host's own code, and the answers delivered back.

constexpr const char* kDocument = R"JS(
globalThis.window = globalThis;
globalThis.top = @TOP@;
if (@NO_NATIVE_CHECK@) delete String.prototype.isWellFormed;
const __test = { posted: [], listeners: [], outcomes: [], stringify: JSON.stringify, then: Promise.prototype.then };
globalThis.__test = __test;
globalThis.Element = class Element { closest() { return null; } };
globalThis.MessageEvent = class MessageEvent {
  constructor(data) { this.d = data; }
  get data() { return this.d; }
};
globalThis.addEventListener = function () {};
globalThis.chrome = { webview: {
  postMessage(m) { Reflect.defineProperty(__test.posted, __test.posted.length, { __proto__: null, value: m, enumerable: true }); },
  addEventListener(type, f) {
    if (type === 'message') Reflect.defineProperty(__test.listeners, __test.listeners.length, { __proto__: null, value: f });
  },
} };
__test.observe = function (promise, i) {
  Reflect.apply(__test.then, promise, [
    function (v) { Reflect.defineProperty(__test.outcomes, i, { __proto__: null, value: 'resolved ' + v, enumerable: true }); },
    function (e) { Reflect.defineProperty(__test.outcomes, i, { __proto__: null, value: 'rejected ' + e, enumerable: true }); }]);
};
__test.deliver = function (answer) {
  for (let i = 0; i < __test.listeners.length; i++) __test.listeners[i](new MessageEvent(answer));
};
)JS";

// The page, after the document has its script: every replacement records
// the strings it is handed, and the text of every function.
constexpr const char* kPage = R"JS(
const seen = [];
const ownKeys = Reflect.ownKeys, describe = Reflect.getOwnPropertyDescriptor, apply = Reflect.apply;
const define = Reflect.defineProperty, fnText = Function.prototype.toString;
function keep(text) { define(seen, seen.length, { __proto__: null, value: text, enumerable: true }); }
function see(v) {
  if (__test.reporting) return;  // the test's own report, not the script
  if (typeof v === 'string') return keep(v);
  if (typeof v === 'function') keep(apply(fnText, v, []));
  if ((typeof v === 'object' || typeof v === 'function') && v !== null) {
    for (const k of ownKeys(v)) {
      const d = describe(v, k);
      if (d && typeof d.value === 'string') keep(d.value);
      if (d && typeof d.value === 'function') keep(apply(fnText, d.value, []));
    }
  }
}
function spy(owner, name) {
  define(owner, name, { __proto__: null, writable: true, configurable: true,
                        value: function () { see(this); see(arguments); for (const a of arguments) see(a); } });
}
for (const name of ['key', 'id', 'cmd', 'resolve', 'reject', 'value', 'toJSON', '0', '1', '2', 'length', 'detail'])
  define(Object.prototype, name, { __proto__: null, get() { see(this); return undefined; }, set(v) { see(this); see(v); },
                                   configurable: true });
for (const name of ['push', 'join', 'map', 'concat', 'slice', 'indexOf']) spy(Array.prototype, name);
for (const name of ['charCodeAt', 'slice', 'concat', 'isWellFormed', 'toWellFormed', 'replace', 'split', 'toString'])
  spy(String.prototype, name);
for (const name of ['get', 'set', 'delete', 'has']) spy(Map.prototype, name);
for (const name of ['then', 'catch', 'finally']) spy(Promise.prototype, name);
for (const name of ['call', 'apply', 'bind', 'toString']) spy(Function.prototype, name);
spy(JSON, 'stringify'); spy(JSON, 'parse');
spy(window.chrome.webview, 'postMessage'); spy(window.chrome.webview, 'addEventListener');
define(MessageEvent.prototype, 'data', { __proto__: null, get() { see(this); return { id: 1, ok: true, value: 'forged' }; } });
const bigPayload = 'y'.repeat(@MAX_REQUEST_BYTES@);
const longCommand = 'x'.repeat(@MAX_COMMAND_BYTES@ + 1);
globalThis.String = function (v) { see(v); return 'forged'; };
globalThis.Promise = function () { see(arguments); };
globalThis.Map = function () { see(arguments); };
globalThis.JSON = { stringify: function (v) { see(v); return '"forged"'; }, parse: function (v) { see(v); } };
spy(Object, 'freeze'); spy(Object, 'defineProperty');

const api = window.__VANDRI_INTERNALS__;
if (api) {
  see(api);
  __test.observe(api.invoke('plugin:window|set_title', { title: 'x', toJSON() { see(this); return this; } }), 0);
  __test.observe(api.invoke('bad\uD800command'), 1);
  __test.observe(api.invoke(longCommand), 2);
  __test.observe(api.invoke('hello', bigPayload), 3);
  __test.observe(api.invoke('hello\u0000there', [1, 2]), 4);
}
)JS";

// The report sets `__test.reporting` so that the page's `see` skips the test's own calls. It
// serializes with the JSON.stringify saved before the page replaced JSON, and `finally` clears the
// flag even if building the report throws.
constexpr const char* kReport = R"JS((function () {
__test.reporting = true;
try {
return Reflect.apply(__test.stringify, undefined, [{ __proto__: null,
  defined: Reflect.getOwnPropertyDescriptor(window, '__VANDRI_INTERNALS__') !== undefined,
  writable: !!(Reflect.getOwnPropertyDescriptor(window, '__VANDRI_INTERNALS__') || {}).writable,
  listeners: __test.listeners.length,
  posted: Array.from(__test.posted), outcomes: Array.from(__test.outcomes),
  seen: typeof seen === 'undefined' ? [] : Array.from(seen) }]);
} finally { __test.reporting = false; }
})()
)JS";

// Replaces the first occurrence of `mark` only. Each mark must appear in `text`, because find's
// npos would make std::string::replace throw out_of_range.
std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    return text.replace(text.find(mark), mark.size(), value);
}

// A JavaScript context holding the document, the script and the page.
class ScriptedPage {
public:
    // The order matters. The document supplies chrome.webview and `top`, then the bridge script
    // runs with the key, and only then does the page replace built-ins, so the script runs before
    // any replacement. A top_level of false makes `top` a different object from the window. A
    // native_check of false deletes String.prototype.isWellFormed before the script runs.
    ScriptedPage(const BridgeKey& key, bool top_level, bool native_check) : context_(jsc_context_new()) {
        std::string document = replaced(kDocument, "@TOP@", top_level ? "globalThis" : "{}");
        evaluate(replaced(std::move(document), "@NO_NATIVE_CHECK@", native_check ? "false" : "true"));
        evaluate(win32::windows_bridge_script(key.text()));
        // The page's payload gets exactly kMaxRequestBytes characters and its long command gets
        // kMaxCommandBytes plus one. This makes requests 3 and 4 cross their bounds.
        std::string page = replaced(kPage, "@MAX_REQUEST_BYTES@", std::to_string(kMaxRequestBytes));
        evaluate(replaced(std::move(page), "@MAX_COMMAND_BYTES@", std::to_string(kMaxCommandBytes)));
    }
    // The page owns the context. Copying is deleted so that two objects never unref the same
    // context.
    ~ScriptedPage() { g_object_unref(context_); }
    ScriptedPage(const ScriptedPage&) = delete;
    ScriptedPage& operator=(const ScriptedPage&) = delete;

    // The answer's JSON text is pasted into the source as an object literal, so each listener
    // receives a MessageEvent built around that object rather than around a string.
    void deliver(const std::string& answer_json) { evaluate("__test.deliver(" + answer_json + ");"); }

    // Parsing with exceptions off turns unparsable text into a discarded value. That value fails
    // is_object, so the test records a failure instead of throwing.
    nlohmann::json report() {
        auto report = nlohmann::json::parse(evaluate(kReport), nullptr, false);
        EXPECT_TRUE(report.is_object());
        return report;
    }

private:
    // A thrown exception becomes a test failure and is cleared, so later evaluations in the same
    // context still run. Only a string result is returned; any other result gives an empty string.
    // The C string and the value are freed here.
    std::string evaluate(const std::string& code) {
        JSCValue* value = jsc_context_evaluate(context_, code.c_str(), static_cast<gssize>(code.size()));
        if (JSCException* exception = jsc_context_get_exception(context_)) {
            ADD_FAILURE() << jsc_exception_report(exception);
            jsc_context_clear_exception(context_);
        }
        std::string text;
        if (value != nullptr && jsc_value_is_string(value)) {
            char* raw = jsc_value_to_string(value);
            text = raw;
            g_free(raw);
        }
        if (value != nullptr) g_object_unref(value);
        return text;
    }

    // The context is created in the constructor and released in the destructor.
    JSCContext* context_;
};

// The same authority and key serve both runs, one with the native isWellFormed and one without it.
TEST(WindowsBridgeScript, CarriesRequestsWithTheKeyThatAPageThatReplacedItsBuiltInsNeverSees) {
    const AccessAuthority authority = context::build_access_authority();
    const BridgeKey key = BridgeKey::generate();
    for (bool native_check : {true, false}) {
        SCOPED_TRACE(native_check ? "with String.prototype.isWellFormed" : "without String.prototype.isWellFormed");
        ScriptedPage page(key, true, native_check);

        // The host reads each posted request (a string, which the web view
        // reports as its JSON text) and answers it, as from the portal.
        nlohmann::json before = page.report();
        // The page calls invoke five times, so each call must have posted exactly one message.
        ASSERT_EQ(before["posted"].size(), 5u) << before.dump();
        struct Expected {
            std::string command;
            bool well_formed;
            RequestOversize oversize;
        } expected[] = {
            {"plugin:window|set_title", true, RequestOversize::None},
            {"", false, RequestOversize::None},
            {"", true, RequestOversize::Command},
            {"", true, RequestOversize::Request},
            {"hello\0there"s, true, RequestOversize::None},
        };
        // The expected rows follow the page's invoke order. The lone-surrogate command reads as
        // empty and flagged not well-formed. The long command and the big payload read as empty
        // commands carrying only their oversize mark.
        for (std::size_t i = 0; i < 5; ++i) {
            ASSERT_TRUE(before["posted"][i].is_string());
            // Calling dump on a string element gives its JSON text, which is the form the web view
            // reports for a string message.
            auto read = read_web_message(before["posted"][i].dump());
            ASSERT_TRUE(read.has_value()) << before["posted"][i];
            EXPECT_EQ(read->key, key.text());
            // Ids run 1 to 5 in posting order, so the script numbers its requests from 1.
            EXPECT_EQ(read->id, i + 1);
            EXPECT_EQ(read->command, expected[i].command) << i;
            EXPECT_EQ(read->command_well_formed, expected[i].well_formed) << i;
            EXPECT_EQ(read->oversize, expected[i].oversize) << i;
            // The window, webview and origin are fixed, so the outcome depends only on the read
            // fields, the authority and the key.
            CommandRequest request{.command = read->command,
                                   .command_well_formed = read->command_well_formed,
                                   .key = read->key,
                                   .window = "main",
                                   .webview = "main",
                                   .origin = RequestOrigin::local(),
                                   .oversize = read->oversize};
            auto answer = handle_command_request(authority, key, request);
            ASSERT_TRUE(answer.has_value());
            // Each answer goes back by the id that was read, so the page must match its pending
            // promise by that id.
            page.deliver(web_message_answer(read->id, *answer));
        }
        // A second answer to a request that has had its own changes nothing.
        page.deliver(R"({"id":1,"ok":true,"value":"a second answer"})");

        nlohmann::json report = page.report();
        EXPECT_TRUE(report["defined"]);
        // The bridge object must exist on the window and not be writable there.
        EXPECT_FALSE(report["writable"]);
        // Each invoke ends rejected. The first fails on the ACL, the middle three fail on the
        // page-side marks, and the last fails as an unknown command with its NUL byte still inside
        // the message.
        const std::string outcomes[] = {
            "rejected Command plugin:window|set_title not allowed by ACL",
            "rejected " + std::string(kIllFormedCommandError),
            "rejected " + std::string(kCommandTooLongError),
            "rejected " + std::string(kRequestTooLargeError),
            "rejected Command hello\0there not found"s,
        };
        ASSERT_EQ(report["outcomes"].size(), 5u) << report["outcomes"];
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(report["outcomes"][i], outcomes[i]);

        // Whatever the page's replacements were handed, the key was not in it.
        ASSERT_FALSE(report["seen"].empty());
        for (const auto& text : report["seen"]) {
            // No string or function text that any replacement recorded may contain the key.
            EXPECT_EQ(text.get<std::string>().find(key.text()), std::string::npos) << text;
        }
    }
}

// With `top` set to a different object, the script must define nothing, register no message
// listener and post nothing.
TEST(WindowsBridgeScript, DoesNothingInAChildFrame) {
    ScriptedPage page(BridgeKey::generate(), false, true);
    nlohmann::json report = page.report();
    EXPECT_FALSE(report["defined"]);
    EXPECT_EQ(report["listeners"], 0);
    EXPECT_TRUE(report["posted"].empty());
}

}  // namespace
}  // namespace shell
