/*
 * Checks the host configuration that context::build_host_configuration makes from product_inputs.
 * The tests cover the identity fields, the one main window, the security and build sections, the
 * bundle icon, and the portal address that appears in three places. The source_location passed in
 * is where a failure is reported. A portal text that does not parse makes the builder write a
 * report with that place and the parser's error to stderr and then throw runtime::Panic.
 */
#include "context/host_configuration.h"

#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "runtime/panic.h"

namespace {

shell::HostConfiguration product_configuration() {
    // The location is taken here, so any failure report names this test file.
    return context::build_host_configuration(context::product_inputs(), std::source_location::current());
}

TEST(HostConfiguration, IdentityAndSections) {
    shell::HostConfiguration c = product_configuration();
    // Absent optional fields are checked as nullopt, not as empty values; the two are distinct
    // states.
    EXPECT_EQ(c.schema, std::nullopt);
    EXPECT_EQ(c.product_name, "QuorVel Vandri");
    EXPECT_EQ(c.main_executable_name, std::nullopt);
    EXPECT_EQ(c.version, "0.1.0");
    EXPECT_EQ(c.identifier, product::kIdentifier);

    ASSERT_EQ(c.application.windows.size(), 1u);
    // Capacity equal to size means the windows vector holds its one entry with no spare room.
    EXPECT_EQ(c.application.windows.capacity(), 1u);
    EXPECT_FALSE(c.application.tray_icon);
    EXPECT_FALSE(c.application.private_window_interfaces);
    EXPECT_FALSE(c.application.global_script_interface);
    EXPECT_FALSE(c.application.identifier_as_toolkit_identity);

    const shell::SecuritySettings& s = c.application.security;
    EXPECT_FALSE(s.content_security_policy);
    EXPECT_FALSE(s.development_content_security_policy);
    EXPECT_FALSE(s.page_freezing);
    // policy_modification is a variant; here it holds the bool alternative, set to false.
    ASSERT_TRUE(std::holds_alternative<bool>(s.policy_modification));
    EXPECT_FALSE(std::get<bool>(s.policy_modification));
    EXPECT_FALSE(s.file_access_scheme.enabled);
    ASSERT_TRUE(std::holds_alternative<shell::AllowedPaths>(s.file_access_scheme.scope));
    EXPECT_TRUE(std::get<shell::AllowedPaths>(s.file_access_scheme.scope).allow.empty());
    EXPECT_TRUE(std::holds_alternative<shell::PlainPattern>(s.pattern));
    EXPECT_TRUE(s.capabilities.empty());
    EXPECT_FALSE(s.extra_response_headers);

    const shell::BuildSection& b = c.build;
    EXPECT_FALSE(b.runner);
    EXPECT_FALSE(b.before_development);
    EXPECT_FALSE(b.before_building);
    EXPECT_FALSE(b.before_packaging);
    EXPECT_FALSE(b.features);  // absent, not an empty list
    EXPECT_FALSE(b.remove_unused_commands);
    EXPECT_TRUE(b.additional_watch_folders.empty());

    // The bundle lists exactly one icon path.
    EXPECT_EQ(c.bundle.icons, std::vector<std::string>{"icons/icon.ico"});
    EXPECT_TRUE(c.plugins.empty());
}

// Window page, development URL and front-end location: each is the portal
// address exactly as written.
TEST(HostConfiguration, ThePortalAddressThreeTimes) {
    shell::HostConfiguration c = product_configuration();
    // std::get throws if the page is not a RemotePage, which fails the test.
    const auto& page = std::get<shell::RemotePage>(c.application.windows[0].page).address;
    ASSERT_TRUE(c.build.development_url);
    ASSERT_TRUE(c.build.front_end_location);
    const auto& front_end = std::get<shell::WebAddress>(*c.build.front_end_location);
    const shell::WebAddress& development = *c.build.development_url;
    // Pointers let one loop check the window page, the development URL and the front-end location
    // alike.
    for (const shell::WebAddress* address : {&page, &development, &front_end}) {
        EXPECT_EQ(address->text(), product::kPortalUrl);
        EXPECT_EQ(address->scheme(), "https");
        EXPECT_EQ(address->path(), "/portal/");
        // The port is nullopt because the address carries no explicit port.
        EXPECT_EQ(address->port(), std::nullopt);
    }
}

TEST(HostConfiguration, TheMainWindow) {
    shell::HostConfiguration c = product_configuration();
    const shell::WindowSettings& w = c.application.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_TRUE(w.create_at_start);
    EXPECT_EQ(w.title, "QuorVel Vandri");
    // Window sizes are doubles compared exactly; these values are exactly representable.
    EXPECT_EQ(w.width, 1280.0);
    EXPECT_EQ(w.height, 800.0);
    EXPECT_EQ(w.min_width, 960.0);
    EXPECT_EQ(w.min_height, 600.0);
    EXPECT_EQ(w.max_width, std::nullopt);
    EXPECT_EQ(w.max_height, std::nullopt);
    EXPECT_EQ(w.x, std::nullopt);
    EXPECT_EQ(w.y, std::nullopt);
    EXPECT_FALSE(w.centred);
    EXPECT_FALSE(w.overflow_prevention);
    // What the user sees and may do.
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
    EXPECT_TRUE(w.visible && w.focus && w.focusable && w.decorations && w.shadow);
    EXPECT_FALSE(w.full_screen || w.maximized || w.transparent || w.always_on_top || w.always_below ||
                 w.on_every_virtual_desktop || w.skip_taskbar || w.content_protected);
    // The web view.
    EXPECT_FALSE(w.user_agent);
    EXPECT_FALSE(w.scripts_disabled);
    EXPECT_FALSE(w.zoom_shortcuts);
    EXPECT_FALSE(w.private_browsing);
    EXPECT_FALSE(w.developer_tools);  // not requested: absent, not "no"
    EXPECT_FALSE(w.data_folder);
    EXPECT_FALSE(w.proxy_address);
    EXPECT_FALSE(w.additional_browser_arguments);
    EXPECT_FALSE(w.background_colour);
    // background_throttling is left absent rather than set.
    EXPECT_FALSE(w.background_throttling);
    EXPECT_FALSE(w.parent);
    EXPECT_TRUE(w.drag_and_drop);
    EXPECT_TRUE(w.general_autofill);
    EXPECT_TRUE(w.link_preview);
    EXPECT_FALSE(w.browser_extensions || w.https_for_shell_schemes || w.input_accessory_view_disabled ||
                 w.hidden_title || w.accept_first_mouse);
    EXPECT_EQ(w.title_bar_style, shell::TitleBarStyle::Visible);
    EXPECT_EQ(w.scroll_bar_style, shell::ScrollBarStyle::Default);
}

// A portal text the parser rejects fails where the caller says, with the
// parser's error.
TEST(HostConfiguration, RejectedPortalAddressIsAFailureReport) {
    // Captures stderr so the panic report can be read after the throw.
    testing::internal::CaptureStderr();
    // The space inside the host name makes the parser reject the address with
    // InvalidDomainCharacter.
    EXPECT_THROW(context::build_host_configuration({"https://exa mple.com/portal/", "0.1.0"},
                                                   std::source_location::current()),
                 runtime::Panic);
    std::string report = testing::internal::GetCapturedStderr();
    // The report names the file from the caller's source_location, here this test.
    EXPECT_NE(report.find("host_configuration_test.cpp:"), std::string::npos) << report;
    // The message is matched with a newline on each side, so it must stand on a line of its own.
    EXPECT_NE(report.find("\na result expected to succeed held an error: InvalidDomainCharacter\n"),
              std::string::npos)
        << report;
}

}  // namespace
