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

    std::optional<shell::CommandAnswer> send(std::string command, RequestOrigin origin,
                                             std::optional<std::string> with_key = std::nullopt) {
        CommandRequest request{std::move(command), with_key.value_or(key.text()), "main", "main", std::move(origin)};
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
    for (const Case& c : cases) EXPECT_EQ(shell::is_plugin_command(c.command), c.plugin) << c.command;
}

TEST_F(CommandBridge, PluginCommandsAreNotAllowedFromEveryPage) {
    for (const RequestOrigin& origin : {RequestOrigin::local(), RequestOrigin::remote("https://other.test/")}) {
        for (const char* command : {"plugin:window|set_title", "plugin:event|listen", "plugin:nope|nothing",
                                    "plugin:window|", "plugin:", "plugin:|"}) {
            auto answer = send(command, origin);
            ASSERT_TRUE(answer.has_value());
            EXPECT_FALSE(answer->ok);
            EXPECT_EQ(answer->json, "\"Command " + std::string(command) + " not allowed by ACL\"");
        }
    }
}

TEST_F(CommandBridge, ApplicationCommandsAreNotFoundLocallyAndNotAllowedRemotely) {
    for (const char* command : {"greet", "Plugin:window|set_title", "plugin", ""}) {
        auto local = send(command, RequestOrigin::local());
        ASSERT_TRUE(local.has_value());
        EXPECT_FALSE(local->ok);
        EXPECT_EQ(local->json, "\"Command " + std::string(command) + " not found\"");
        auto remote = send(command, RequestOrigin::remote("https://other.test/"));
        ASSERT_TRUE(remote.has_value());
        EXPECT_EQ(remote->json, "\"Command " + std::string(command) + " not allowed by ACL\"");
    }
}

TEST_F(CommandBridge, ApplicationCommandCheckPutsLocalPagesUnderTheTable) {
    authority.application_command_check = true;
    auto answer = send("greet", RequestOrigin::local());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->json, "\"Command greet not allowed by ACL\"");
}

TEST_F(CommandBridge, ChannelFetchPassesUncheckedAndFindsNoChannel) {
    auto answer = send(std::string(shell::kChannelFetchCommand), RequestOrigin::remote("https://other.test/"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->json, "\"channel data fetch: no channel is open\"");
}

TEST_F(CommandBridge, RequestWithoutTheKeyIsDroppedUnanswered) {
    std::string wrong = key.text();
    wrong.back() = wrong.back() == '0' ? '1' : '0';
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

TEST(BridgeKeyTest, IsLongRandomHexAndComparesExactly) {
    BridgeKey a = BridgeKey::generate();
    BridgeKey b = BridgeKey::generate();
    EXPECT_EQ(a.text().size(), 64u);  // 256 bits
    EXPECT_EQ(a.text().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a.text(), b.text());
    EXPECT_TRUE(a.matches(a.text()));
    EXPECT_FALSE(a.matches(b.text()));
    EXPECT_FALSE(a.matches(""));
}

}  // namespace
