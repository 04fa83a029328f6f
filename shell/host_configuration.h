// The host configuration: identity, the windows, security settings, where
// the front end comes from, packaging and plug-in settings. Built once and
// never changed; the shell reads it on the main thread.
//
// Absent and empty are different things here: every optional field is a
// std::optional. Sizes and positions are logical units (one unit is one
// physical pixel at a scale factor of 1).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "shell/json_value.h"
#include "shell/web_address.h"

namespace shell {

// ---------------------------------------------------------------------------
// One window

// The page a web view loads.
struct RemotePage {  // loaded unchanged
    WebAddress address;
};
struct AppPage {  // a path among the application's own pages
    std::filesystem::path path;
};
struct CustomSchemePage {  // an address on a scheme of the application's own
    WebAddress address;
};
using PageLocation = std::variant<RemotePage, AppPage, CustomSchemePage>;

// Keeps the window inside the monitor's work area, optionally with a margin.
struct OverflowMargin {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
using OverflowPrevention = std::variant<bool, OverflowMargin>;

enum class Theme : std::uint8_t { Light, Dark };
enum class TitleBarStyle : std::uint8_t { Visible, Transparent, Overlay };
enum class ScrollBarStyle : std::uint8_t { Default, FluentOverlay };
enum class BackgroundThrottling : std::uint8_t { Disabled, Suspend, Throttle };

struct LogicalPosition {
    double x = 0;
    double y = 0;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
};

// Backdrop effects such as blur or acrylic, by name.
struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<double> radius;
    std::optional<Colour> colour;
};

// The definition of one window and its web view, in the order the shell
// documents them.
struct WindowSettings {
    std::string label;                                      // 1
    bool create_at_start = true;                            // 2
    PageLocation page = AppPage{"index.html"};              // 3
    std::optional<std::string> user_agent;                  // 4
    bool drag_and_drop = true;                              // 5
    bool centred = false;                                   // 6
    std::optional<double> x;                                // 7
    std::optional<double> y;                                // 8
    double width = 800;                                     // 9   client area
    double height = 600;                                    // 10  client area
    std::optional<double> min_width;                        // 11
    std::optional<double> min_height;                       // 12
    std::optional<double> max_width;                        // 13
    std::optional<double> max_height;                       // 14
    std::optional<OverflowPrevention> overflow_prevention;  // 15
    bool resizable = true;                                  // 16
    bool maximizable = true;                                // 17
    bool minimizable = true;                                // 18
    bool closable = true;                                   // 19
    std::string title;                                      // 20
    bool full_screen = false;                               // 21
    bool focus = true;                                      // 22
    bool focusable = true;                                  // 23
    bool transparent = false;                               // 24
    bool maximized = false;                                 // 25
    bool visible = true;                                    // 26
    bool decorations = true;                                // 27
    bool always_below = false;                              // 28
    bool always_on_top = false;                             // 29
    bool on_every_virtual_desktop = false;                  // 30
    bool content_protected = false;                         // 31
    bool skip_taskbar = false;                              // 32
    std::optional<std::string> window_class_name;           // 33
    std::optional<Theme> theme;                             // 34
    TitleBarStyle title_bar_style = TitleBarStyle::Visible; // 35
    std::optional<LogicalPosition> title_bar_button_position;  // 36
    bool hidden_title = false;                              // 37
    bool accept_first_mouse = false;                        // 38
    std::optional<std::string> tabbing_identifier;          // 39
    std::optional<std::string> additional_browser_arguments;   // 40
    bool shadow = true;                                     // 41
    std::optional<WindowEffects> window_effects;            // 42
    bool private_browsing = false;                          // 43
    std::optional<std::string> parent;                      // 44  a window label
    std::optional<WebAddress> proxy_address;                // 45
    bool zoom_shortcuts = false;                            // 46
    bool browser_extensions = false;                        // 47
    bool https_for_shell_schemes = false;                   // 48
    std::optional<bool> developer_tools;                    // 49
    std::optional<Colour> background_colour;                // 50
    std::optional<BackgroundThrottling> background_throttling;  // 51
    bool scripts_disabled = false;                          // 52
    bool link_preview = true;                               // 53
    bool input_accessory_view_disabled = false;             // 54
    std::optional<std::filesystem::path> data_folder;       // 55
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;  // 56
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;  // 57
    std::optional<std::string> activity_name;               // 58
    std::optional<std::string> created_by_activity_name;    // 59
    std::optional<std::string> requested_by_scene_identifier;  // 60
    bool general_autofill = true;                           // 61
};

// ---------------------------------------------------------------------------
// Security

// A directive name and its sources.
using PolicyDirectives = std::map<std::string, std::vector<std::string>>;
// One policy text, or directive by directive.
using ContentSecurityPolicy = std::variant<std::string, PolicyDirectives>;

// The switch form (true: no additions at all), or the directives to leave
// alone.
using PolicyModification = std::variant<bool, std::vector<std::string>>;

struct AllowedPaths {
    std::vector<std::filesystem::path> allow;
};
struct AllowedAndDeniedPaths {
    std::vector<std::filesystem::path> allow;
    std::vector<std::filesystem::path> deny;
};
using PathScope = std::variant<AllowedPaths, AllowedAndDeniedPaths>;

// The shell's scheme for reading local files.
struct FileAccessScheme {
    bool enabled = false;
    PathScope scope = AllowedPaths{};
};

// Page scripts talk to the host directly, or through an isolating page
// served from `folder`.
struct PlainPattern {};
struct IsolationPattern {
    std::filesystem::path folder;
};
using SecurityPattern = std::variant<PlainPattern, IsolationPattern>;

// Header name to value.
using ResponseHeaders = std::map<std::string, std::string>;

struct SecuritySettings {
    std::optional<ContentSecurityPolicy> content_security_policy;
    std::optional<ContentSecurityPolicy> development_content_security_policy;
    bool page_freezing = false;
    PolicyModification policy_modification = false;
    FileAccessScheme file_access_scheme;
    SecurityPattern pattern = PlainPattern{};
    std::vector<std::string> capabilities;
    std::optional<ResponseHeaders> extra_response_headers;
};

// ---------------------------------------------------------------------------
// Sections

// A notification-area icon.
struct TrayIconSettings {
    std::filesystem::path icon_path;
    std::optional<std::string> tooltip;
};

struct ApplicationSection {
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    std::optional<TrayIconSettings> tray_icon;
    bool private_window_interfaces = false;      // another system's private window API
    bool global_script_interface = false;        // the script interface object on every page's global scope
    bool identifier_as_toolkit_identity = false;  // the identifier as another system's toolkit app identity
};

// A command the build runs, and where.
struct BuildCommand {
    std::string script;
    std::optional<std::filesystem::path> working_folder;
};

// Where the front end comes from: an address, a folder, or a list of files.
using FrontEndLocation = std::variant<WebAddress, std::filesystem::path, std::vector<std::filesystem::path>>;

struct BuildSection {
    std::optional<BuildCommand> runner;
    std::optional<WebAddress> development_url;
    std::optional<FrontEndLocation> front_end_location;
    std::optional<BuildCommand> before_development;
    std::optional<BuildCommand> before_building;
    std::optional<BuildCommand> before_packaging;
    std::optional<std::vector<std::string>> features;
    bool remove_unused_commands = false;
    std::vector<std::filesystem::path> additional_watch_folders;
};

// Packaging settings. Only the icon list is kept: nothing in the running
// program reads the rest.
struct BundleSection {
    std::vector<std::string> icons;
};

// Plug-in name to its configuration.
using PluginSettings = std::unordered_map<std::string, JsonValue>;

// ---------------------------------------------------------------------------

struct HostConfiguration {
    std::optional<std::string> schema;
    std::optional<std::string> product_name;
    std::optional<std::string> main_executable_name;
    std::optional<std::string> version;
    std::string identifier;
    ApplicationSection application;
    BuildSection build;
    BundleSection bundle;
    PluginSettings plugins;
};

}  // namespace shell
