/*
 * Exercises handle_command_request, which takes the access authority, the bridge key and a
 * CommandRequest and returns an optional answer. It returns nullopt when the carried key does not
 * match; otherwise it returns an ok flag and a JSON string. The CommandBridge fixture builds the
 * authority with context::build_access_authority and a fresh key per test, and its two send
 * overloads fill in key, origin, window and webview. The tests pin the exact error texts for
 * plugin commands, application commands, the channel-data fetch, size bounds and ill-formed
 * commands. They also check that each error is JSON-escaped over all bytes of the command, and
 * that BridgeKey has a fixed length and alphabet and matches exactly.
 */
#include "shell/command_bridge.h"

#include <gtest/gtest.h>

#include "context/access_data.h"

namespace {

using shell::BridgeKey;
using shell::CommandRequest;
using shell::RequestOrigin;

class CommandBridge : public ::testing::Test {
protected:
    shell::AccessAuthority authority = context::build_access_authority();
    BridgeKey key = BridgeKey::generate();

    // with_key replaces the fixture's key only when given; value_or falls back to the real key
    // text, so tests can carry an empty or altered key.
    std::optional<shell::CommandAnswer> send(std::string command, RequestOrigin origin,
                                             std::optional<std::string> with_key = std::nullopt) {
        return send(CommandRequest{.command = std::move(command), .key = with_key.value_or(key.text()),
                                   .origin = std::move(origin)});
    }
    std::optional<shell::CommandAnswer> send(CommandRequest request) {
        // Window and webview are stamped "main" here, over anything the caller set, so no test
        // varies them.
        request.window = request.webview = "main";
        return handle_command_request(authority, key, request);
    }
};

TEST(PluginPrefix, ExactlySevenCaseSensitiveBytes) {
    struct Case {
        const char* command;
        bool plugin;
    } cases[] = {
        {"plugin:window|set_title", true}, {"plugin:", true},   {"plugin:x", true},
        {"plugin;window|set_title", false}, {"Plugin:window|x", false}, {"PLUGIN:window|x", false},
        {"plugin", false},                  {"plugi", false},           {"", false},
        {" plugin:window|x", false},        {"plugins:x", false},
    };
    // is_plugin_command is a case-sensitive test for the exact prefix "plugin:". The cases show
    // that "plugin:" alone counts, while a leading space, "plugins:" or a changed colon does not.
    for (const Case& c : cases) EXPECT_EQ(shell::is_plugin_command(c.command), c.plugin) << c.command;
}

TEST_F(CommandBridge, PluginCommandsAreNotAllowedFromEveryPage) {
    for (const RequestOrigin& origin : {RequestOrigin::local(), RequestOrigin::remote("https://other.test/")}) {
        for (const char* command : {"plugin:window|set_title", "plugin:event|listen", "plugin:nope|nothing",
                                    "plugin:window|", "plugin:", "plugin:|"}) {
            auto answer = send(command, origin);
            ASSERT_TRUE(answer.has_value());
            EXPECT_FALSE(answer->ok);
            // With the authority from build_access_authority, each listed plugin command, even one
            // with nothing after the prefix, gets the same ACL refusal from both origins.
            EXPECT_EQ(answer->json, "\"Command " + std::string(command) + " not allowed by ACL\"");
        }
    }
}

TEST_F(CommandBridge, ApplicationCommandsAreNotFoundLocallyAndNotAllowedRemotely) {
    // Commands lacking the exact prefix, including "Plugin:..." and the empty string, are handled
    // as application commands.
    for (const char* command : {"greet", "Plugin:window|set_title", "plugin", ""}) {
        auto local = send(command, RequestOrigin::local());
        ASSERT_TRUE(local.has_value());
        EXPECT_FALSE(local->ok);
        // Locally an application command skips the ACL and fails lookup with "not found"; remotely
        // the ACL refuses it first.
        EXPECT_EQ(local->json, "\"Command " + std::string(command) + " not found\"");
        auto remote = send(command, RequestOrigin::remote("https://other.test/"));
        ASSERT_TRUE(remote.has_value());
        EXPECT_EQ(remote->json, "\"Command " + std::string(command) + " not allowed by ACL\"");
    }
}

TEST_F(CommandBridge, ApplicationCommandCheckPutsLocalPagesUnderTheTable) {
    // Setting application_command_check puts local application commands under the ACL too, so
    // "greet" gets the ACL refusal instead of "not found".
    authority.application_command_check = true;
    auto answer = send("greet", RequestOrigin::local());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->json, "\"Command greet not allowed by ACL\"");
}

TEST_F(CommandBridge, ChannelFetchPassesUncheckedAndFindsNoChannel) {
    // The fetch passes even from a remote origin; the error then comes from the fetch itself,
    // because no channel is open.
    auto answer = send(std::string(shell::kChannelFetchCommand), RequestOrigin::remote("https://other.test/"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->json, "\"channel data fetch: no channel is open\"");
}

TEST_F(CommandBridge, RequestWithoutTheKeyIsDroppedUnanswered) {
    std::string wrong = key.text();
    // Changing only the last hex digit gives a wrong key of the right length that differs in one
    // byte.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    // The four carried keys are empty, off by one byte, one byte too long and one byte too short.
    // Each mismatch yields no answer at all, for plugin and application commands alike.
    for (const std::string& carried : {std::string(), wrong, key.text() + "0", key.text().substr(1)}) {
        EXPECT_FALSE(send("plugin:window|set_title", RequestOrigin::local(), carried).has_value()) << carried;
        EXPECT_FALSE(send("greet", RequestOrigin::local(), carried).has_value()) << carried;
    }
}

TEST_F(CommandBridge, ErrorTextStaysValidJsonForAnyCommandText) {
    struct Case {
        std::string command;
        std::string json;
    } cases[] = {
        {"plugin:window|\"quoted\"", "\"Command plugin:window|\\\"quoted\\\" not allowed by ACL\""},
        {"plugin:a\\b", "\"Command plugin:a\\\\b not allowed by ACL\""},
        {"plugin:f\xC3\xBCr|\xE2\x9C\x93", "\"Command plugin:f\xC3\xBCr|\xE2\x9C\x93 not allowed by ACL\""},
        {std::string("plugin:x\n\t\x01", 11), "\"Command plugin:x\\n\\t\\u0001 not allowed by ACL\""},
    };
    for (const Case& c : cases) {
        auto answer = send(c.command, RequestOrigin::local());
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->json, c.json);
    }
}

const RequestOrigin kLocal = RequestOrigin::local();
const RequestOrigin kRemote = RequestOrigin::remote("https://other.test/");

// json only wraps text in quotes without escaping, so expectations that need escapes spell them
// out.
std::string json(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Commands are judged and echoed on all of their bytes: a NUL neither cuts
// the text short nor earns a shorter command's answer, the channel-data
// fetch's exemption included.
TEST_F(CommandBridge, CommandsHoldingNulAreJudgedAndEchoedWhole) {
    using namespace std::string_literals;
    struct Case {
        std::string command;
        std::string local, remote;  // the error values, as JSON text
    } cases[] = {
        {"plugin:window|set_title\0x"s, json("Command plugin:window|set_title\\u0000x not allowed by ACL"),
         json("Command plugin:window|set_title\\u0000x not allowed by ACL")},
        {"\0plugin:window|x"s, json("Command \\u0000plugin:window|x not found"),
         json("Command \\u0000plugin:window|x not allowed by ACL")},
        {"plugin:__shell|channel_payload\0X"s, json("Command plugin:__shell|channel_payload\\u0000X not allowed by ACL"),
         json("Command plugin:__shell|channel_payload\\u0000X not allowed by ACL")},
        {"plugin:__shell|channel_payload\0"s, json("Command plugin:__shell|channel_payload\\u0000 not allowed by ACL"),
         json("Command plugin:__shell|channel_payload\\u0000 not allowed by ACL")},
        {"\0"s, json("Command \\u0000 not found"), json("Command \\u0000 not allowed by ACL")},
    };
    for (const Case& c : cases) {
        auto local = send(c.command, kLocal);
        auto remote = send(c.command, kRemote);
        ASSERT_TRUE(local && remote);
        EXPECT_FALSE(local->ok || remote->ok);
        EXPECT_EQ(local->json, c.local);
        EXPECT_EQ(remote->json, c.remote);
    }
}

// A request over a bound, or whose command the page's side found not to be
// well-formed, gets its fixed refusal from every page, whatever it names;
// only the key is looked at first.
TEST_F(CommandBridge, OversizedAndIllFormedRequestsGetTheirFixedRefusal) {
    using shell::RequestOversize;
    // fetch copies the exempt command so the cases can show that the bounds and the well-formed
    // check apply to it as well.
    std::string fetch(shell::kChannelFetchCommand);
    // The cases cover a command one byte over kMaxCommandBytes and a prefix plus a full bound of
    // bytes. They also cover the fetch padded with NULs, and the oversize and command_well_formed
    // flags that the page's side sets, with or without a command.
    struct Case {
        CommandRequest request;
        std::string_view error;
    } cases[] = {
        {{.command = std::string(shell::kMaxCommandBytes + 1, 'x')}, shell::kCommandTooLongError},
        {{.command = "plugin:window|" + std::string(shell::kMaxCommandBytes, 'x')}, shell::kCommandTooLongError},
        {{.command = fetch + std::string(shell::kMaxCommandBytes, '\0')}, shell::kCommandTooLongError},
        {{.oversize = RequestOversize::Command}, shell::kCommandTooLongError},
        {{.command = fetch, .oversize = RequestOversize::Command}, shell::kCommandTooLongError},
        {{.command = "greet", .oversize = RequestOversize::Request}, shell::kRequestTooLargeError},
        {{.command = fetch, .oversize = RequestOversize::Request}, shell::kRequestTooLargeError},
        {{.command = "", .command_well_formed = false}, shell::kIllFormedCommandError},
        {{.command = fetch, .command_well_formed = false}, shell::kIllFormedCommandError},
        {{.command = "plugin:window|set_title", .command_well_formed = false}, shell::kIllFormedCommandError},
    };
    for (const Case& c : cases) {
        for (const RequestOrigin& origin : {kLocal, kRemote}) {
            CommandRequest request = c.request;
            // The key and origin go on a copy, so the case itself stays keyless for the send at
            // the end of the loop.
            request.key = key.text();
            request.origin = origin;
            auto answer = send(request);
            ASSERT_TRUE(answer.has_value());
            EXPECT_FALSE(answer->ok);
            EXPECT_EQ(answer->json, json(c.error)) << c.request.command.size();
        }
        // Sent as written the case has no key, and even an oversize request gets no answer,
        // because the key is checked before any size or form refusal.
        EXPECT_FALSE(send(c.request).has_value());  // it carries no key
    }
}

TEST_F(CommandBridge, CommandAtTheBoundIsAnsweredAsAnyOther) {
    // 14 is the length of "plugin:window|", so the command is exactly kMaxCommandBytes long; the
    // bound is inclusive and the answer is the ordinary ACL refusal.
    std::string longest = "plugin:window|" + std::string(shell::kMaxCommandBytes - 14, 'x');
    ASSERT_EQ(longest.size(), shell::kMaxCommandBytes);
    auto answer = send(longest, kLocal);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->json, json("Command " + longest + " not allowed by ACL"));
}

// The refusals name their bounds and can be told from every other answer.
TEST(CommandBridgeErrors, NameTheirBoundsAndBeginUnlikeACommandsError) {
    EXPECT_TRUE(shell::kCommandTooLongError.ends_with(" " + std::to_string(shell::kMaxCommandBytes) + " bytes"));
    EXPECT_TRUE(shell::kRequestTooLargeError.ends_with(" " + std::to_string(shell::kMaxRequestBytes) + " bytes"));
    for (std::string_view error : {shell::kCommandTooLongError, shell::kRequestTooLargeError, shell::kIllFormedCommandError}) {
        // None of these fixed refusals starts with "Command ", so a caller can tell them apart
        // from the per-command errors.
        EXPECT_FALSE(error.starts_with("Command ")) << error;
    }
}

TEST(BridgeKeyTest, IsLongRandomHexAndComparesExactly) {
    BridgeKey a = BridgeKey::generate();
    BridgeKey b = BridgeKey::generate();
    // 64 hex characters at 4 bits each encode 256 bits, the 32-byte key.
    EXPECT_EQ(a.text().size(), 64u);  // 256 bits
    EXPECT_EQ(a.text().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a.text(), b.text());
    EXPECT_TRUE(a.matches(a.text()));
    EXPECT_FALSE(a.matches(b.text()));
    // The empty string never matches a generated key.
    EXPECT_FALSE(a.matches(""));
}

}  // namespace
