/*
 * Builds the product's host configuration: a single window, "main", showing the remote portal,
 * security settings that add nothing, and a build section that points both the development address
 * and the front end at that same portal. The portal text comes from the inputs and is parsed three
 * times, once for the window's page and twice for the build section, each parse giving its own
 * value. A parse error is handed to runtime::panic_on_error with the caller's location. Name,
 * version and identifier are copied from the product constants, not from the inputs.
 */
#include "context/host_configuration.h"

#include <utility>

#include "runtime/panic.h"

namespace context {
namespace {

// The portal address is parsed anew for each place that holds it: the three
// are separate values with equal content.
shell::WebAddress parse_portal_url(std::string_view text, std::source_location where) {
    // The text's only check is WebAddress::parse.
    shell::WebAddressResult parsed = shell::WebAddress::parse(text);
    // The error's debug text goes out with the caller's location, not this function's.
    if (auto* error = std::get_if<shell::WebAddressError>(&parsed)) runtime::panic_on_error(error->debug(), where);
    return std::get<shell::WebAddress>(std::move(parsed));
}

// The window "main", field by field in the order of WindowSettings.
shell::WindowSettings main_window(const ContextInputs& inputs, std::source_location where) {
    // Fixed at 1280 by 800, no smaller than 960 by 600, with no upper limit and no set position;
    // its title is the product name.
    return shell::WindowSettings{
        .label = "main",
        .create_at_start = true,
        .page = shell::RemotePage{parse_portal_url(inputs.portal_url, where)},
        .user_agent = std::nullopt,
        .drag_and_drop = true,
        .centred = false,
        .x = std::nullopt,
        .y = std::nullopt,
        .width = 1280.0,
        .height = 800.0,
        .min_width = 960.0,
        .min_height = 600.0,
        .max_width = std::nullopt,
        .max_height = std::nullopt,
        .overflow_prevention = std::nullopt,
        .resizable = true,
        .maximizable = true,
        .minimizable = true,
        .closable = true,
        .title = std::string(product::kProductName),
        .full_screen = false,
        .focus = true,
        .focusable = true,
        .transparent = false,
        .maximized = false,
        .visible = true,
        .decorations = true,
        .always_below = false,
        .always_on_top = false,
        .on_every_virtual_desktop = false,
        .content_protected = false,
        .skip_taskbar = false,
        .window_class_name = std::nullopt,
        .theme = std::nullopt,
        .title_bar_style = shell::TitleBarStyle::Visible,
        .title_bar_button_position = std::nullopt,
        .hidden_title = false,
        .accept_first_mouse = false,
        .tabbing_identifier = std::nullopt,
        .additional_browser_arguments = std::nullopt,
        .shadow = true,
        .window_effects = std::nullopt,
        .private_browsing = false,
        .parent = std::nullopt,
        .proxy_address = std::nullopt,
        .zoom_shortcuts = false,
        .browser_extensions = false,
        .https_for_shell_schemes = false,
        .developer_tools = std::nullopt,
        .background_colour = std::nullopt,
        .background_throttling = std::nullopt,
        .scripts_disabled = false,
        .link_preview = true,
        .input_accessory_view_disabled = false,
        .data_folder = std::nullopt,  // derived from the identifier
        .data_store_identifier = std::nullopt,
        .scroll_bar_style = shell::ScrollBarStyle::Default,
        .activity_name = std::nullopt,
        .created_by_activity_name = std::nullopt,
        .requested_by_scene_identifier = std::nullopt,
        .general_autofill = true,
    };
}

// Adds nothing and enables nothing.
shell::SecuritySettings security_settings() {
    // No content security policy, the file access scheme off with an empty path scope, and no
    // capabilities or extra headers.
    return shell::SecuritySettings{
        .content_security_policy = std::nullopt,
        .development_content_security_policy = std::nullopt,
        .page_freezing = false,
        .policy_modification = false,
        .file_access_scheme = shell::FileAccessScheme{.enabled = false, .scope = shell::AllowedPaths{}},
        .pattern = shell::PlainPattern{},
        .capabilities = {},
        .extra_response_headers = std::nullopt,
    };
}

}  // namespace

shell::HostConfiguration build_host_configuration(const ContextInputs& inputs, std::source_location where) {
    std::string product_name(product::kProductName);
    // This is product::kVersion as plain text, unparsed; inputs.version is parsed only by the
    // product identity.
    std::string version(product::kVersion);
    std::string identifier(product::kIdentifier);

    // The window's page holds the first of the three portal parses.
    shell::WindowSettings main = main_window(inputs, where);

    std::vector<shell::WindowSettings> windows;
    // Exactly one window is added.
    windows.reserve(1);
    shell::ApplicationSection application{
        .windows = {},
        .security = security_settings(),
        .tray_icon = std::nullopt,
        .private_window_interfaces = false,
        .global_script_interface = false,
        .identifier_as_toolkit_identity = false,
    };
    // The list is filled only after the application section exists, then moved into it whole.
    windows.push_back(std::move(main));
    application.windows = std::move(windows);

    // The development and front-end addresses each come from a separate parse of the same text.
    shell::BuildSection build{
        .runner = std::nullopt,
        .development_url = parse_portal_url(inputs.portal_url, where),
        .front_end_location = shell::FrontEndLocation(parse_portal_url(inputs.portal_url, where)),
        .before_development = std::nullopt,
        .before_building = std::nullopt,
        .before_packaging = std::nullopt,
        .features = std::nullopt,
        .remove_unused_commands = false,
        .additional_watch_folders = {},
    };

    // A single Windows icon file path.
    shell::BundleSection bundle{.icons = {"icons/icon.ico"}};

    // No schema and no main executable name; plugin settings are default-constructed.
    return shell::HostConfiguration{
        .schema = std::nullopt,
        .product_name = std::move(product_name),
        .main_executable_name = std::nullopt,
        .version = std::move(version),
        .identifier = std::move(identifier),
        .application = std::move(application),
        .build = std::move(build),
        .bundle = std::move(bundle),
        .plugins = shell::PluginSettings{},
    };
}

}  // namespace context
