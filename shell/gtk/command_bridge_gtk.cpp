#include "shell/gtk/command_bridge_gtk.h"

#include <memory>
#include <string>

#include "shell/application.h"
#include "shell/bridge_scripts.h"
#include "shell/command_bridge.h"

namespace shell {
namespace {

struct Bridge {
    BridgeEndpoint endpoint;
    WebKitWebView* webview;  // not owned: the bridge lives as long as the manager
};

std::string string_property(JSCValue* object, const char* name) {
    if (!jsc_value_is_object(object)) return {};
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (value != nullptr && jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw;
        g_free(raw);
    }
    if (value != nullptr) g_object_unref(value);
    return text;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* bridge = static_cast<Bridge*>(data);
    Application& application = *bridge->endpoint.application;

    // The origin is what the web view shows, never what the page says.
    const char* uri = webkit_web_view_get_uri(bridge->webview);
    CommandRequest request{
        .command = string_property(message, "cmd"),
        .key = string_property(message, "key"),
        .window = bridge->endpoint.window_label,
        .webview = bridge->endpoint.webview_label,
        .origin = bridge->endpoint.settle_origin(uri != nullptr ? uri : ""),
    };
    std::optional<CommandAnswer> answer;
    {
        std::lock_guard<std::mutex> hold(application.access_lock());
        answer = handle_command_request(application.context().access_authority, application.bridge_key(), request);
    }
    // A request without the key gets no answer at all.
    if (!answer) return TRUE;

    std::string envelope = std::string("{\"ok\":") + (answer->ok ? "true" : "false") + ",\"value\":" + answer->json + "}";
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), envelope.c_str());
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
