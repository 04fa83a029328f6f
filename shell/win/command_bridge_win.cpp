#include "shell/win/command_bridge_win.h"

#include <cwchar>
#include <mutex>
#include <optional>
#include <string_view>

#include "runtime/wide_text.h"
#include "shell/application.h"
#include "shell/command_bridge.h"
#include "shell/local_page.h"
#include "shell/web_message.h"

namespace shell::win32 {
namespace {

// A string the runtime handed over, freed with CoTaskMemFree.
class TaskString {
public:
    TaskString() = default;
    TaskString(const TaskString&) = delete;
    TaskString& operator=(const TaskString&) = delete;
    ~TaskString() { CoTaskMemFree(text_); }
    LPWSTR* put() { return &text_; }
    std::wstring_view view() const { return text_ != nullptr ? std::wstring_view(text_) : std::wstring_view(); }

private:
    LPWSTR text_ = nullptr;
};

}  // namespace

void answer_web_message(const BridgeEndpoint& endpoint, ICoreWebView2* webview,
                        ICoreWebView2WebMessageReceivedEventArgs* message) {
    TaskString json;
    if (FAILED(message->get_WebMessageAsJson(json.put()))) return;
    // Every UTF-16 unit is at least one byte of UTF-8: a message longer than
    // that in units is too large without being converted.
    if (json.view().size() > kMaxRequestBytes) return;
    std::optional<WebMessageRequest> read = read_web_message(runtime::narrow(json.view()));
    if (!read) return;

    TaskString source;
    if (FAILED(message->get_Source(source.put()))) return;
    Application& application = *endpoint.application;
    CommandRequest request{
        .command = std::move(read->command),
        .command_well_formed = read->command_well_formed,
        .key = std::move(read->key),
        .window = endpoint.window_label,
        .webview = endpoint.webview_label,
        .origin = page_origin(runtime::narrow(source.view()), application.context().configuration.build.front_end_location),
        .oversize = read->oversize,
    };
    std::optional<CommandAnswer> answer;
    {
        std::lock_guard<std::mutex> hold(application.access_lock());
        answer = handle_command_request(application.context().access_authority, application.bridge_key(), request);
    }
    // A request without the key gets no answer at all.
    if (!answer) return;
    std::wstring reply = runtime::widen(web_message_answer(read->id, *answer));
    webview->PostWebMessageAsJson(reply.c_str());
}

}  // namespace shell::win32
