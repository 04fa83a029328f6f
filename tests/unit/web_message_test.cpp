// The bridge's web messages as the host reads and answers them.
#include "shell/web_message.h"

#include <gtest/gtest.h>

#include <string>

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
        auto read = read_web_message(as_message(request_text(c.command_json, c.well_formed)));
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->id, 7u) << c.name;
        EXPECT_EQ(read->key, "k3y") << c.name;
        EXPECT_EQ(read->command, c.command) << c.name;
        EXPECT_EQ(read->command.size(), c.command.size()) << c.name;
        EXPECT_EQ(read->command_well_formed, c.command_well_formed) << c.name;
    }
}

TEST(WebMessage, AnythingElseIsNoRequest) {
    const std::string cases[] = {
        request_text(R"("x")"),                                     // an object, not the string of one
        as_message(R"({"key":"k3y","id":7,"cmd":"x"})"),            // no wellFormed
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

}  // namespace
}  // namespace shell
