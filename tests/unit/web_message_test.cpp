// The bridge's web messages as the host reads and answers them.
#include "shell/web_message.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>
#include <string>

#include "shell/win/bridge_script_win.h"

namespace shell {
namespace {

using namespace std::string_literals;

// The JSON text of a string holding `inner`, as a web view reports a string
// message.
std::string as_message(const std::string& inner) {
    std::string out = "\"";
    for (char c : inner) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string request_text(const std::string& command_json, const std::string& well_formed = "true") {
    return R"({"key":"k3y","id":7,"cmd":)" + command_json + R"(,"wellFormed":)" + well_formed +
           R"(,"payload":"null"})";
}

TEST(WebMessage, ReadsTheRequestTheBridgeScriptPosts) {
    struct Case {
        const char* name;
        std::string command_json;
        std::string well_formed;
        std::string command;
        bool command_well_formed;
    };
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
        for (const std::string& message : {as_message(request), request}) {
            auto read = read_web_message(message);
            ASSERT_TRUE(read.has_value()) << c.name << ": " << message;
            EXPECT_EQ(read->id, 7u) << c.name;
            EXPECT_EQ(read->key, "k3y") << c.name;
            EXPECT_EQ(read->command, c.command) << c.name;
            EXPECT_EQ(read->command.size(), c.command.size()) << c.name;
            EXPECT_EQ(read->command_well_formed, c.command_well_formed) << c.name;
        }
    }
    // A sender that does not say otherwise sent a well-formed command.
    auto read = read_web_message(R"({"key":"k3y","id":1,"cmd":"x","payload":null})");
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->command_well_formed);
}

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
        as_message("not json"),
        "\"unterminated",
        "",
        "[" + as_message(request_text(R"("x")")) + "]",
    };
    for (const std::string& text : cases) EXPECT_FALSE(read_web_message(text).has_value()) << text;
}

TEST(WebMessage, AMessageAboveTheBoundIsNotRead) {
    // A well-formed request padded with white space to just past the bound.
    std::string message = as_message(request_text(R"("x")"));
    std::string at_bound = message + std::string(kMaxRequestBytes - message.size(), ' ');
    EXPECT_TRUE(read_web_message(at_bound).has_value());
    EXPECT_FALSE(read_web_message(at_bound + " ").has_value());
}

TEST(WebMessage, TheAnswerCarriesTheRequestsNumberAndTheCoresValue) {
    EXPECT_EQ(web_message_answer(7, CommandAnswer{false, json_string("Command x not found")}),
              R"({"id":7,"ok":false,"value":"Command x not found"})");
    EXPECT_EQ(web_message_answer(18446744073709551615u, CommandAnswer{true, "null"}),
              R"({"id":18446744073709551615,"ok":true,"value":null})");
}

// --- The Windows bridge script, run in a JavaScript engine -------------------
//
// A document as WebView2 gives it to the script: `chrome.webview` with
// postMessage and addEventListener, Element and MessageEvent. Then a page
// that replaces every built-in the script might touch, and records whatever
// its replacements see, calls invoke; the test checks what was posted, what
// the page saw, and how the answers arrive.

constexpr const char* kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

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
  postMessage(m) { __test.posted.length; Reflect.defineProperty(__test.posted, __test.posted.length, { __proto__: null, value: m, enumerable: true }); },
  addEventListener(type, f) { if (type === 'message') Reflect.defineProperty(__test.listeners, __test.listeners.length, { __proto__: null, value: f }); },
} };
__test.observe = function (promise, i) {
  Reflect.apply(__test.then, promise, [
    function (v) { Reflect.defineProperty(__test.outcomes, i, { __proto__: null, value: 'resolved ' + v, enumerable: true }); },
    function (e) { Reflect.defineProperty(__test.outcomes, i, { __proto__: null, value: 'rejected ' + e, enumerable: true }); }]);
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
  define(owner, name, { __proto__: null, value: function () { see(this); see(arguments); for (const a of arguments) see(a); },
                        writable: true, configurable: true });
}
for (const name of ['key', 'id', 'cmd', 'resolve', 'reject', 'value', 'toJSON', '0', '1', '2', 'length', 'detail'])
  define(Object.prototype, name, { __proto__: null, get() { see(this); return undefined; }, set(v) { see(this); see(v); }, configurable: true });
for (const name of ['push', 'join', 'map', 'concat', 'slice', 'indexOf']) spy(Array.prototype, name);
for (const name of ['charCodeAt', 'slice', 'concat', 'isWellFormed', 'toWellFormed', 'replace', 'split', 'toString'])
  spy(String.prototype, name);
for (const name of ['get', 'set', 'delete', 'has']) spy(Map.prototype, name);
for (const name of ['then', 'catch', 'finally']) spy(Promise.prototype, name);
for (const name of ['call', 'apply', 'bind', 'toString']) spy(Function.prototype, name);
spy(JSON, 'stringify'); spy(JSON, 'parse');
spy(window.chrome.webview, 'postMessage'); spy(window.chrome.webview, 'addEventListener');
define(MessageEvent.prototype, 'data', { __proto__: null, get() { see(this); return { id: 1, ok: true, value: 'forged' }; } });
globalThis.String = function (v) { see(v); return 'forged'; };
globalThis.Promise = function () { see(arguments); };
globalThis.Map = function () { see(arguments); };
globalThis.JSON = { stringify: function (v) { see(v); return '"forged"'; }, parse: function (v) { see(v); } };
spy(Object, 'freeze'); spy(Object, 'defineProperty');

const api = window.__VANDRI_INTERNALS__;
if (api) {
  see(api);
  __test.observe(api.invoke('plugin:window|set_title', { title: 'x', toJSON() { see(this); return this; } }), 0);
  __test.observe(api.invoke('bad\uD800cmd\u0000end'), 1);
  __test.observe(api.invoke('x'.repeat(@TOO_LONG@)), 2);
}
)JS";

// The web view's answers to the first two requests.
constexpr const char* kAnswers = R"JS(
for (const listener of __test.listeners) {
  listener(new MessageEvent({ id: 2, ok: false, value: 'Command bad\uFFFDcmd\u0000end not found' }));
  listener(new MessageEvent({ id: 1, ok: false, value: 'Command plugin:window|set_title not allowed by ACL' }));
  listener(new MessageEvent({ id: 1, ok: true, value: 'a second answer to the same request' }));
}
)JS";

constexpr const char* kReport = R"JS(
Reflect.apply(__test.stringify, undefined, [{
  defined: Reflect.getOwnPropertyDescriptor(window, '__VANDRI_INTERNALS__') !== undefined,
  writable: !!(Reflect.getOwnPropertyDescriptor(window, '__VANDRI_INTERNALS__') || {}).writable,
  listeners: __test.listeners.length,
  posted: Array.from(__test.posted), outcomes: Array.from(__test.outcomes), seen: Array.from(seen) }])
)JS";

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    return text.replace(text.find(mark), mark.size(), value);
}

nlohmann::json run_bridge_script(bool top_level, bool native_check) {
    JSCContext* context = jsc_context_new();
    std::string report_text;
    auto evaluate = [&](const std::string& code) {
        JSCValue* value = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
        if (JSCException* exception = jsc_context_get_exception(context)) {
            ADD_FAILURE() << jsc_exception_report(exception);
            jsc_context_clear_exception(context);
        }
        std::string text;
        if (value != nullptr && jsc_value_is_string(value)) {
            char* raw = jsc_value_to_string(value);
            text = raw;
            g_free(raw);
        }
        if (value != nullptr) g_object_unref(value);
        return text;
    };
    std::string document = replaced(kDocument, "@TOP@", top_level ? "globalThis" : "{}");
    evaluate(replaced(std::move(document), "@NO_NATIVE_CHECK@", native_check ? "false" : "true"));
    evaluate(win32::windows_bridge_script(kKey));
    evaluate(replaced(kPage, "@TOO_LONG@", std::to_string(win32::kMaxRequestUnits)));
    evaluate(kAnswers);
    report_text = evaluate(kReport);
    g_object_unref(context);
    auto report = nlohmann::json::parse(report_text, nullptr, false);
    EXPECT_TRUE(report.is_object()) << report_text;
    return report;
}

TEST(WindowsBridgeScript, PostsRequestsWithTheKeyThatAPageThatReplacedItsBuiltInsNeverSees) {
    for (bool native_check : {true, false}) {
        SCOPED_TRACE(native_check ? "with String.prototype.isWellFormed" : "without String.prototype.isWellFormed");
        nlohmann::json report = run_bridge_script(true, native_check);
        ASSERT_TRUE(report.is_object());
        EXPECT_TRUE(report["defined"]);
        EXPECT_FALSE(report["writable"]);

        // Two requests went out, as strings; the third was too long to send.
        ASSERT_EQ(report["posted"].size(), 2u) << report.dump();
        struct Expected {
            std::string command;
            bool well_formed;
        } expected[] = {{"plugin:window|set_title", true}, {"bad\xef\xbf\xbd" "cmd\0end"s, false}};
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(report["posted"][i].is_string());
            // The web view reports a posted string as its JSON text.
            auto read = read_web_message(report["posted"][i].dump());
            ASSERT_TRUE(read.has_value()) << report["posted"][i];
            EXPECT_EQ(read->key, kKey);
            EXPECT_EQ(read->id, i + 1);
            EXPECT_EQ(read->command, expected[i].command);
            EXPECT_EQ(read->command_well_formed, expected[i].well_formed);
        }

        // Whatever the page's replacements were handed, the key was not in it.
        ASSERT_FALSE(report["seen"].empty());
        for (const auto& text : report["seen"]) {
            EXPECT_EQ(text.get<std::string>().find(kKey), std::string::npos) << text;
        }

        // Each answer settles its own request once; a forged data getter
        // does not take part.
        EXPECT_EQ(report["outcomes"][0], "rejected Command plugin:window|set_title not allowed by ACL");
        EXPECT_EQ(report["outcomes"][1], "rejected Command bad\xef\xbf\xbd" "cmd\0end not found"s);
        EXPECT_EQ(report["outcomes"][2], "rejected " + std::string(win32::kRequestTooLarge));
    }
}

TEST(WindowsBridgeScript, DoesNothingInAChildFrame) {
    nlohmann::json report = run_bridge_script(false, true);
    ASSERT_TRUE(report.is_object());
    EXPECT_FALSE(report["defined"]);
    EXPECT_EQ(report["listeners"], 0);
    EXPECT_TRUE(report["posted"].empty());
}

}  // namespace
}  // namespace shell
