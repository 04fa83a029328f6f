/*
 * Drives the asynchronous creation of one window's WebView2 web view as a chain of runtime
 * completions. start asks for the environment, on_environment asks for the controller, and
 * on_controller fits and configures it in set_up. The completion of the document-created script
 * then starts the navigation. Each handler object is kept in a member so the runtime can still
 * call it later. Every callback first checks closed_, which fail, close and a lost browser process
 * set. Failures are reported through events_.failed and success through events_.created.
 */
#include "shell/win/web_view_win.h"

#include <cstdio>
#include <utility>

#include "runtime/wide_text.h"
#include "shell/application.h"
#include "shell/host_configuration.h"
#include "shell/win/bridge_script_win.h"
#include "shell/win/environment_options_win.h"

namespace shell::win32 {
namespace {

// The page's address as the web view loads it, or nothing for a page the
// shell would have to serve itself.
const WebAddress* page_address(const PageLocation& page) {
    // Only remote and custom-scheme pages have an address the web view can load directly.
    if (const auto* remote = std::get_if<RemotePage>(&page)) return &remote->address;
    if (const auto* custom = std::get_if<CustomSchemePage>(&page)) return &custom->address;
    return nullptr;
}

}  // namespace

// application and settings are kept by reference and must outlive the web view. The bridge gets
// the window's label as both its window label and its web view label.
WebView::WebView(HWND parent, Application& application, const WindowSettings& settings,
                 std::filesystem::path data_folder, WebViewEvents events)
    : parent_(parent),
      application_(application),
      settings_(settings),
      data_folder_(std::move(data_folder)),
      events_(std::move(events)),
      bridge_{&application, settings.label, settings.label} {}

std::optional<ShellError> WebView::start(const InstalledRuntime& runtime) {
    // Refused before anything starts, which also guarantees that on_script_added has a page
    // address to navigate to.
    if (page_address(settings_.page) == nullptr) {
        return ShellError{ShellErrorKind::WebView, "the window \"" + settings_.label +
                                                       "\": this shell serves no pages of the application's own"};
    }
    options_ = make_environment_options();
    // Only a configured value replaces the options' empty default.
    if (settings_.additional_browser_arguments) {
        options_->put_AdditionalBrowserArguments(runtime::widen(*settings_.additional_browser_arguments).c_str());
    }
    // Kept in a member so the handler object lives as long as the WebView; its lambda reaches the
    // WebView through this.
    environment_completed_ =
        ComHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>::make(
            [this](HRESULT result, ICoreWebView2Environment* environment) {
                on_environment(result, environment);
                return S_OK;
            });
    return start_environment_creation(runtime, data_folder_, options_.get(), environment_completed_.get());
}

void WebView::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    // A close while the environment was being made leaves nothing more to do.
    if (closed_) return;
    if (FAILED(result) || environment == nullptr) {
        // A success that comes without an environment is reported as E_POINTER, so the message
        // always carries a failing code.
        return fail("could not create the WebView2 environment", FAILED(result) ? result : E_POINTER);
    }
    // Asked for by its id, as the vendor's loader does before it hands the
    // environment on.
    if (HRESULT asked = environment->QueryInterface(__uuidof(ICoreWebView2Environment),
                                                    reinterpret_cast<void**>(environment_.put()));
        FAILED(asked) || !environment_) {
        // Also reached when the query succeeds yet leaves environment_ empty; that case is
        // reported as E_POINTER.
        return fail("could not create the WebView2 environment", FAILED(asked) ? asked : E_POINTER);
    }
    controller_completed_ =
        ComHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>::make(
            [this](HRESULT created, ICoreWebView2Controller* controller) {
                on_controller(created, controller);
                return S_OK;
            });
    // A refused request is reported at once; a failure to create the controller arrives later, in
    // on_controller.
    HRESULT asked = environment_->CreateCoreWebView2Controller(parent_, controller_completed_.get());
    if (FAILED(asked)) fail("could not create the WebView2 controller", asked);
}

void WebView::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (closed_) {
        // The window went while the controller was being made.
        if (SUCCEEDED(result) && controller != nullptr) controller->Close();
        return;
    }
    if (FAILED(result) || controller == nullptr) {
        return fail("could not create the WebView2 controller", FAILED(result) ? result : E_POINTER);
    }
    // share adds the WebView's own reference, because the controller passed in is only borrowed
    // for the call.
    controller_ = ComRef<ICoreWebView2Controller>::share(controller);
    if (HRESULT set = set_up(); FAILED(set)) fail("could not set up the WebView2 web view", set);
}

HRESULT WebView::set_up() {
    // Over the whole client area, in the raw pixels GetClientRect gives.
    RECT client{};
    GetClientRect(parent_, &client);
    // Each step runs only while every earlier one has succeeded, so the first failure is the one
    // returned.
    HRESULT result = controller_->put_Bounds(client);
    if (SUCCEEDED(result)) result = controller_->put_IsVisible(TRUE);
    if (SUCCEEDED(result)) result = controller_->get_CoreWebView2(webview_.put());
    // A success that hands back no web view is turned into a failure.
    if (SUCCEEDED(result) && !webview_) result = E_POINTER;
    if (FAILED(result)) return result;

    ComRef<ICoreWebView2Settings> settings;
    result = webview_->get_Settings(settings.put());
    if (SUCCEEDED(result) && !settings) result = E_POINTER;
    if (SUCCEEDED(result)) result = settings->put_IsScriptEnabled(settings_.scripts_disabled ? FALSE : TRUE);
    if (SUCCEEDED(result)) result = settings->put_IsWebMessageEnabled(TRUE);  // the command bridge
    // Developer tools stay off unless the settings turn them on.
    if (SUCCEEDED(result)) result = settings->put_AreDevToolsEnabled(settings_.developer_tools.value_or(false));
    if (SUCCEEDED(result)) result = settings->put_IsZoomControlEnabled(settings_.zoom_shortcuts ? TRUE : FALSE);
    if (FAILED(result)) return result;
    // General autofill lives in a later settings interface; a runtime
    // without it keeps its own default.
    ComRef<ICoreWebView2Settings4> later;
    // A failed query, or one that succeeds without an object, leaves autofill at the runtime's
    // default; only a failing put stops set-up.
    if (SUCCEEDED(settings->QueryInterface(__uuidof(ICoreWebView2Settings4), reinterpret_cast<void**>(later.put()))) &&
        later) {
        result = later->put_IsGeneralAutofillEnabled(settings_.general_autofill ? TRUE : FALSE);
        if (FAILED(result)) return result;
    }

    message_received_ =
        ComHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                   ICoreWebView2WebMessageReceivedEventArgs*>::make([this](ICoreWebView2*,
                                                                           ICoreWebView2WebMessageReceivedEventArgs* args) {
            // Messages that arrive after a close are dropped without an answer.
            if (!closed_ && webview_ && args != nullptr) answer_web_message(bridge_, webview_.get(), args);
            return S_OK;
        });
    EventRegistrationToken token{};
    result = webview_->add_WebMessageReceived(message_received_.get(), &token);
    if (FAILED(result)) return result;

    process_failed_ =
        ComHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>::make(
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                if (!closed_ && args != nullptr) on_process_failed(args);
                return S_OK;
            });
    result = webview_->add_ProcessFailed(process_failed_.get(), &token);
    if (FAILED(result)) return result;

    // The page is loaded only once the script is in place for every new
    // document: its completion starts the navigation.
    script_added_ = ComHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                               LPCWSTR>::make([this](HRESULT added, LPCWSTR) {
        on_script_added(added);
        return S_OK;
    });
    // The per-process key is built into the script's text, converted to UTF-16 for the runtime.
    std::wstring script = runtime::widen(windows_bridge_script(application_.bridge_key().text()));
    // The completion, not this return value, decides whether navigation starts; a failing return
    // reaches fail through on_controller.
    return webview_->AddScriptToExecuteOnDocumentCreated(script.c_str(), script_added_.get());
}

void WebView::on_script_added(HRESULT result) {
    // created_ stops a second completion from navigating again.
    if (closed_ || created_) return;
    if (FAILED(result)) return fail("could not add the shell's script to the WebView2 web view", result);
    // start has refused any page without an address, so page_address is not null here.
    std::wstring address = runtime::widen(page_address(settings_.page)->text());
    if (HRESULT navigated = webview_->Navigate(address.c_str()); FAILED(navigated)) {
        return fail("could not navigate the WebView2 web view", navigated);
    }
    // Set only after Navigate has been accepted, so take_focus does nothing until then.
    created_ = true;
    events_.created();
    // The focus may have reached the parent before the web view existed, so it is passed on now.
    if (GetFocus() == parent_) take_focus();
}

void WebView::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    // A kind that cannot be read is ignored.
    if (FAILED(args->get_ProcessFailedKind(&kind))) return;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        // Nothing of the web view is left to show or to recover.
        closed_ = true;
        // fail is not used here because there is no HRESULT to report.
        events_.failed(ShellError{ShellErrorKind::WebView, "the WebView2 browser process exited"});
        return;
    }
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
        kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
        return;  // a frame's, a helper's or the GPU's process: the page itself goes on
    }
    // The page's own process is gone or hangs: load the page again, but not
    // in a loop for a page that keeps failing.
    if (!reloads_.take(ReloadBudget::Clock::now())) {
        std::fprintf(stderr, "the page's process failed again after %d reloads within a minute: the page is not reloaded\n",
                     ReloadBudget::kReloads);
        std::fflush(stderr);
        return;
    }
    webview_->Reload();
}

void WebView::fail(std::string what, HRESULT result) {
    // Setting closed_ first makes every later completion, message and process event return early.
    closed_ = true;
    events_.failed(ShellError{ShellErrorKind::WebView, std::move(what) + ": " + hresult_text(result)});
}

void WebView::fit_to_parent() {
    if (closed_ || !controller_) return;
    RECT client{};
    GetClientRect(parent_, &client);
    // Also called before the controller exists; in that case set_up's own put_Bounds fits it
    // later.
    controller_->put_Bounds(client);
}

void WebView::parent_moved() {
    if (!closed_ && controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebView::take_focus() {
    // Also needs created_: until the navigation starts there is nothing to focus, and
    // on_script_added passes the focus on instead.
    if (!closed_ && controller_ && created_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView::close() {
    // closed_ is set first so that completions still in flight return without touching the
    // released objects.
    closed_ = true;
    // The controller is closed before the references are dropped. The handler members stay until
    // the WebView itself goes, so a late call from the runtime still reaches a handler that sees
    // closed_.
    if (controller_) controller_->Close();
    webview_.reset();
    controller_.reset();
    environment_.reset();
}

}  // namespace shell::win32
