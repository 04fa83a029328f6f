#include "shell/gtk/command_bridge_gtk.h"

#include <memory>
#include <string>

#include "shell/application.h"
#include "shell/bridge_scripts.h"
#include "shell/command_bridge.h"

namespace shell {
namespace {

// The key is 64 characters; a longer text is not converted, and so not the key.
constexpr std::size_t kMaxKeyUnits = 256;
// "command" or "request", as the bridge script marks an oversized request.
constexpr std::size_t kMaxOversizeMarkUnits = 16;

struct Bridge {
    BridgeEndpoint endpoint;
    WebKitWebView* webview;  // not owned: the bridge lives as long as the manager
};

// A property of the message, held as the web engine's value, so that a
// string's length is known before any of it is converted.
class Property {
public:
    Property(JSCValue* message, const char* name)
        : value_(jsc_value_is_object(message) ? jsc_value_object_get_property(message, name) : nullptr) {}
    ~Property() {
        if (value_ != nullptr) g_object_unref(value_);
    }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    bool is_string() const { return value_ != nullptr && jsc_value_is_string(value_); }
    bool is_true() const { return value_ != nullptr && jsc_value_is_boolean(value_) && jsc_value_to_boolean(value_); }

    // The string's length in UTF-16 code units (0 for anything else). Each
    // unit becomes at least one byte of UTF-8.
    std::size_t units() const {
        if (!is_string()) return 0;
        JSCValue* length = jsc_value_object_get_property(value_, "length");
        double units = length != nullptr && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
        if (length != nullptr) g_object_unref(length);
        return units > 0 ? static_cast<std::size_t>(units) : 0;
    }

    // The string's UTF-8 bytes, all of them, NUL included; empty for
    // anything else, and for a string longer than `max_units`, which is
    // left unconverted.
    std::string bytes(std::size_t max_units) const {
        if (!is_string() || units() > max_units) return {};
        GBytes* converted = jsc_value_to_string_as_bytes(value_);
        if (converted == nullptr) return {};
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(converted, &size));
        std::string text(data != nullptr ? data : "", size);
        g_bytes_unref(converted);
        return text;
    }

private:
    JSCValue* value_;
};

// The request as the bridge script posted it: {key, cmd, wellFormed,
// payload, oversize}. The sizes are checked here again before anything is
// converted; the payload is never converted, since no handler reads it.
CommandRequest read_request(JSCValue* message) {
    Property key(message, "key"), command(message, "cmd"), well_formed(message, "wellFormed"),
        payload(message, "payload"), oversize(message, "oversize");
    CommandRequest request{.key = key.bytes(kMaxKeyUnits)};
    std::string mark = oversize.bytes(kMaxOversizeMarkUnits);
    std::size_t command_units = command.units();
    if (mark == "command" || command_units > kMaxCommandBytes) {
        request.oversize = RequestOversize::Command;
    } else if (mark == "request" || key.units() + command_units + payload.units() > kMaxRequestBytes) {
        request.oversize = RequestOversize::Request;
    } else {
        // An ill-formed text is never converted: the engine's conversion
        // would stop at its first unpaired surrogate.
        request.command_well_formed = well_formed.is_true();
        if (request.command_well_formed) request.command = command.bytes(kMaxCommandBytes);
    }
    return request;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* bridge = static_cast<Bridge*>(data);
    Application& application = *bridge->endpoint.application;

    CommandRequest request = read_request(message);
    request.window = bridge->endpoint.window_label;
    request.webview = bridge->endpoint.webview_label;
    // The origin is what the web view shows, never what the page says.
    const char* uri = webkit_web_view_get_uri(bridge->webview);
    request.origin = bridge->endpoint.settle_origin(uri != nullptr ? uri : "");
    std::optional<CommandAnswer> answer;
    {
        std::lock_guard<std::mutex> hold(application.access_lock());
        answer = handle_command_request(application.context().access_authority, application.bridge_key(), request);
    }
    // A request without the key gets no answer at all.
    if (!answer) return TRUE;

    std::string envelope = std::string("{\"ok\":") + (answer->ok ? "true" : "false") + ",\"value\":" + answer->json + "}";
    GBytes* bytes = g_bytes_new(envelope.data(), envelope.size());
    JSCValue* value = jsc_value_new_string_from_bytes(jsc_value_get_context(message), bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

void install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* webview, BridgeEndpoint endpoint,
                            const std::string& extra_bridge_world_script) {
    const std::string world(kBridgeWorld);
    const std::string handler(kBridgeHandler);
    auto* bridge = new Bridge{std::move(endpoint), webview};
    g_object_set_data_full(G_OBJECT(manager), "vandri-command-bridge", bridge,
                           [](gpointer data) { delete static_cast<Bridge*>(data); });
    std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), bridge);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), world.c_str());

    add_script(manager, bridge_script(bridge->endpoint.application->bridge_key().text()), world.c_str());
    if (!extra_bridge_world_script.empty()) add_script(manager, extra_bridge_world_script, world.c_str());
    add_script(manager, page_script(), nullptr);
}

}  // namespace shell
