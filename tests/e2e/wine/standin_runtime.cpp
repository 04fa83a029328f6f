// A stand-in for the web-view runtime's client DLL (EmbeddedBrowserWebView.dll),
// for the tests under Wine. It exports the environment-creation entry point
// and hands out environment, controller, web-view, settings and event-argument
// objects whose vtables are built here, slot by slot, from this file's own
// tables of the interfaces: a caller that reaches the wrong slot is seen in
// the log calling the wrong method.
//
// Everything happens in the folder of the DLL itself:
//   standin-log.txt      one line for every call, appended as it happens;
//                        fields separated by tabs:
//                          call <interface> <slot> <method> ui=<0|1> <name=value>...
//                          host <interface> <slot> <method> ui=<0|1> <name=value>...
//                                (a call this DLL makes into the program's objects)
//                          returned <interface> <slot> <method> hr=<HRESULT> [<name=value>...]
//                          note <what> <name=value>...
//                        ui=1: on the thread that created the environment.
//                        Strings are JSON string literals (UTF-8), rectangles
//                        {left,top,right,bottom}, HRESULTs 0x%08X.
//   standin-control.txt  read once, when the environment is created; lines
//                        name=value:
//                          environment_failure=<HRESULT>  creation completes with it
//                          controller_failure=<HRESULT>   controller creation completes with it
//                          settings4=off                  no later settings interface
//   inbox-*.txt          read while the program runs (name order, each file
//                        once, then deleted); lines, fields separated by tabs:
//                          message <source URI> <JSON>    a web message from the page
//                          process_failed <kind>          a ProcessFailed event
//                        Messages wait for the first navigation.
//
// Completions and events are posted to the message queue of the thread that
// created the environment and run from its message loop, never inside the
// call that started them.
#include <windows.h>

#include <eventtoken.h>
#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// --- The interfaces, slot by slot ------------------------------------------

constexpr const char* kEnvironmentSlots[] = {
    "QueryInterface", "AddRef", "Release", "CreateCoreWebView2Controller", "CreateWebResourceResponse",
    "get_BrowserVersionString", "add_NewBrowserVersionAvailable", "remove_NewBrowserVersionAvailable"};

// Names in vtable order: the index is the slot number, and VtableBuilder checks each implemented
// slot against this name, so the order must match the interface exactly.
constexpr const char* kControllerSlots[] = {
    "QueryInterface", "AddRef", "Release", "get_IsVisible", "put_IsVisible", "get_Bounds", "put_Bounds",
    "get_ZoomFactor", "put_ZoomFactor", "add_ZoomFactorChanged", "remove_ZoomFactorChanged",
    "SetBoundsAndZoomFactor", "MoveFocus", "add_MoveFocusRequested", "remove_MoveFocusRequested",
    "add_GotFocus", "remove_GotFocus", "add_LostFocus", "remove_LostFocus", "add_AcceleratorKeyPressed",
    "remove_AcceleratorKeyPressed", "get_ParentWindow", "put_ParentWindow", "NotifyParentWindowPositionChanged",
    "Close", "get_CoreWebView2"};

// Events are raised from the add_ slots at 7, 25 and 34; adding or removing a name here shifts
// those slots and the constants that name them below.
constexpr const char* kWebViewSlots[] = {
    "QueryInterface", "AddRef", "Release", "get_Settings", "get_Source", "Navigate", "NavigateToString",
    "add_NavigationStarting", "remove_NavigationStarting", "add_ContentLoading", "remove_ContentLoading",
    "add_SourceChanged", "remove_SourceChanged", "add_HistoryChanged", "remove_HistoryChanged",
    "add_NavigationCompleted", "remove_NavigationCompleted", "add_FrameNavigationStarting",
    "remove_FrameNavigationStarting", "add_FrameNavigationCompleted", "remove_FrameNavigationCompleted",
    "add_ScriptDialogOpening", "remove_ScriptDialogOpening", "add_PermissionRequested",
    "remove_PermissionRequested", "add_ProcessFailed", "remove_ProcessFailed",
    "AddScriptToExecuteOnDocumentCreated", "RemoveScriptToExecuteOnDocumentCreated", "ExecuteScript",
    "CapturePreview", "Reload", "PostWebMessageAsJson", "PostWebMessageAsString", "add_WebMessageReceived",
    "remove_WebMessageReceived", "CallDevToolsProtocolMethod", "get_BrowserProcessId", "get_CanGoBack",
    "get_CanGoForward", "GoBack", "GoForward", "GetDevToolsProtocolEventReceiver", "Stop",
    "add_NewWindowRequested", "remove_NewWindowRequested", "add_DocumentTitleChanged",
    "remove_DocumentTitleChanged", "get_DocumentTitle", "AddHostObjectToScript", "RemoveHostObjectFromScript",
    "OpenDevToolsWindow", "add_ContainsFullScreenElementChanged", "remove_ContainsFullScreenElementChanged",
    "get_ContainsFullScreenElement", "add_WebResourceRequested", "remove_WebResourceRequested",
    "AddWebResourceRequestedFilter", "RemoveWebResourceRequestedFilter", "add_WindowCloseRequested",
    "remove_WindowCloseRequested"};

// ICoreWebView2Settings (0–20) and what Settings2, 3 and 4 append (21–28).
constexpr const char* kSettingsSlots[] = {
    "QueryInterface", "AddRef", "Release", "get_IsScriptEnabled", "put_IsScriptEnabled",
    "get_IsWebMessageEnabled", "put_IsWebMessageEnabled", "get_AreDefaultScriptDialogsEnabled",
    "put_AreDefaultScriptDialogsEnabled", "get_IsStatusBarEnabled", "put_IsStatusBarEnabled",
    "get_AreDevToolsEnabled", "put_AreDevToolsEnabled", "get_AreDefaultContextMenusEnabled",
    "put_AreDefaultContextMenusEnabled", "get_AreHostObjectsAllowed", "put_AreHostObjectsAllowed",
    "get_IsZoomControlEnabled", "put_IsZoomControlEnabled", "get_IsBuiltInErrorPageEnabled",
    "put_IsBuiltInErrorPageEnabled", "get_UserAgent", "put_UserAgent", "get_AreBrowserAcceleratorKeysEnabled",
    "put_AreBrowserAcceleratorKeysEnabled", "get_IsPasswordAutosaveEnabled", "put_IsPasswordAutosaveEnabled",
    "get_IsGeneralAutofillEnabled", "put_IsGeneralAutofillEnabled"};

// TryGetWebMessageAsString at slot 5 is answered by parsing the held JSON as a string literal.
constexpr const char* kMessageArgsSlots[] = {"QueryInterface", "AddRef", "Release",
                                             "get_Source", "get_WebMessageAsJson", "TryGetWebMessageAsString"};

constexpr const char* kProcessFailedArgsSlots[] = {"QueryInterface", "AddRef", "Release", "get_ProcessFailedKind"};

// Slot 6, get_RequestHeaders, gets no method of its own and so answers E_NOTIMPL through the
// generic slot.
constexpr const char* kNavigationStartingArgsSlots[] = {
    "QueryInterface", "AddRef", "Release", "get_Uri", "get_IsUserInitiated", "get_IsRedirected",
    "get_RequestHeaders", "get_Cancel", "put_Cancel", "get_NavigationId"};

// The program's own objects that this DLL calls.
constexpr const char* kOptionsSlots[] = {
    "QueryInterface", "AddRef", "Release", "get_AdditionalBrowserArguments", "put_AdditionalBrowserArguments",
    "get_Language", "put_Language", "get_TargetCompatibleBrowserVersion", "put_TargetCompatibleBrowserVersion",
    "get_AllowSingleSignOnUsingOSPrimaryAccount", "put_AllowSingleSignOnUsingOSPrimaryAccount"};

// Every object answers this interface as well as its own, in answers().
constexpr GUID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// One interface as this DLL knows it: a name for the log, its IID, and count slot names where
// slots[i] names vtable slot i.
struct Interface {
    const char* name;
    GUID iid;
    const char* const* slots;
    int count;
};

// The slot count comes from the array's length at compile time, so count can never drift from the
// table it describes.
template <std::size_t N>
constexpr Interface describe(const char* name, GUID iid, const char* const (&slots)[N]) {
    return {name, iid, slots, static_cast<int>(N)};
}

// Each value is an index into kInterfaces, looked up directly as kInterfaces[kind], so this order
// must follow that array's order.
enum Kind : int {
    kEnvironment,
    kController,
    kWebView,
    kSettings,
    kMessageArgs,
    kProcessFailedArgs,
    kNavigationStartingArgs,
    kOptions,
};

// constexpr so that templates can read slot names and counts at compile time when they build the
// generic vtables.
constexpr Interface kInterfaces[] = {
    describe("ICoreWebView2Environment",
              {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}}, kEnvironmentSlots),
    describe("ICoreWebView2Controller",
              {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}}, kControllerSlots),
    describe("ICoreWebView2", {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}},
              kWebViewSlots),
    describe("ICoreWebView2Settings",
              {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}}, kSettingsSlots),
    describe("ICoreWebView2WebMessageReceivedEventArgs",
              {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}}, kMessageArgsSlots),
    describe("ICoreWebView2ProcessFailedEventArgs",
              {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}},
              kProcessFailedArgsSlots),
    describe("ICoreWebView2NavigationStartingEventArgs",
              {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}},
              kNavigationStartingArgsSlots),
    describe("ICoreWebView2EnvironmentOptions",
              {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}}, kOptionsSlots),
};

constexpr int kSettingsBaseSlots = 21;  // ICoreWebView2Settings alone

// Interfaces that are only asked for, by name, for the log.
struct NamedIid {
    const char* name;
    GUID iid;
};
// Only iid_text and answers use these; the references below take entries by position, so
// reordering this array changes which IID each of them means.
constexpr NamedIid kOtherIids[] = {
    {"IUnknown", kIUnknown},
    {"ICoreWebView2Settings2", {0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}}},
    {"ICoreWebView2Settings3", {0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}}},
    {"ICoreWebView2Settings4", {0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}}},
    {"ICoreWebView2EnvironmentOptions2",
     {0xff85c98a, 0x1ba7, 0x4a6b, {0x90, 0xc8, 0x2b, 0x75, 0x2c, 0x89, 0xe9, 0xe2}}},
    {"ICoreWebView2ProcessFailedEventArgs2",
     {0x4dab9422, 0x46fa, 0x4c3e, {0xa5, 0xd2, 0x41, 0xd2, 0x07, 0x1d, 0x36, 0x80}}},
};
// Positions 1 to 4 of kOtherIids; position 0 is IUnknown.
const GUID& kSettings2 = kOtherIids[1].iid;
const GUID& kSettings3 = kOtherIids[2].iid;
const GUID& kSettings4 = kOtherIids[3].iid;
const GUID& kOptions2 = kOtherIids[4].iid;

// The handlers the program implements: each has Invoke in slot 3.
constexpr const char* kEnvironmentCompleted = "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler";
constexpr const char* kControllerCompleted = "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler";
constexpr const char* kScriptAdded = "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler";
constexpr const char* kMessageReceived = "ICoreWebView2WebMessageReceivedEventHandler";
constexpr const char* kNavigationStarting = "ICoreWebView2NavigationStartingEventHandler";
constexpr const char* kProcessFailed = "ICoreWebView2ProcessFailedEventHandler";
// Every handler's Invoke sits right after the three IUnknown slots, so all completions and events
// are called through slot 3.
constexpr int kInvoke = 3;

// Slots this DLL raises events from (the add_ slot that registered them).
constexpr int kAddNavigationStarting = 7;
// Registrations are stored under the add_ slot number, so raise finds the handlers of an event by
// these values; they match kWebViewSlots at 7, 25 and 34.
constexpr int kAddProcessFailed = 25;
constexpr int kAddWebMessageReceived = 34;

// --- Text and the log ------------------------------------------------------

std::string utf8(std::wstring_view text) {
    // Empty text returns at once, so the two-pass conversion below always has characters to count.
    if (text.empty()) return {};
    // First pass with no buffer returns the byte count needed; an explicit length is passed, so no
    // terminator is counted or written.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    // Second pass fills the string sized by the first.
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(std::string_view text) {
    // Same two-pass scheme as utf8, counting UTF-16 units instead of bytes.
    if (text.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A null pointer logs as bare null, distinct from the quoted empty string "".
std::string str(LPCWSTR text) { return text == nullptr ? "null" : quoted(utf8(text)); }

// Fixed width: e.g. S_OK logs as 0x00000000, so lines can be matched with one pattern.
std::string hr(HRESULT value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// Values other than TRUE and FALSE are logged as their number, so a caller passing e.g. 2 shows up
// as 2.
std::string boolean(BOOL value) { return value == TRUE ? "TRUE" : value == FALSE ? "FALSE" : std::to_string(value); }

std::string rect(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// Only whether a pointer was given is logged, not its address, so logs of different runs can be
// compared line by line.
std::string object(const void* p) { return p == nullptr ? "null" : "object"; }

// Known interfaces log by name; any other IID in the braced form StringFromGUID2 writes, which
// fits the 40-character buffer with its terminator.
std::string iid_text(REFIID iid) {
    for (const Interface& i : kInterfaces) {
        if (IsEqualGUID(iid, i.iid)) return i.name;
    }
    for (const NamedIid& i : kOtherIids) {
        if (IsEqualGUID(iid, i.iid)) return i.name;
    }
    wchar_t text[40] = {};
    StringFromGUID2(iid, text, 40);
    return utf8(text);
}

// A window as the log shows it: its title, and whether it is top-level.
std::string window(HWND h) {
    // null for no handle, invalid for one that no longer names a window; titles longer than 127
    // characters are cut.
    if (h == nullptr) return "null";
    if (!IsWindow(h)) return "invalid";
    wchar_t title[128] = {};
    GetWindowTextW(h, title, 128);
    // GetAncestor with GA_ROOT returns the window itself only for a top-level window.
    return quoted(utf8(title)) + (GetAncestor(h, GA_ROOT) == h ? "(top-level)" : "(child)");
}

// Process-wide state; the lock serialises only the appends to the log file, since calls and posted
// tasks can log from more than one thread.
struct State {
    CRITICAL_SECTION lock;
    // Set in DllMain; every file this DLL reads or writes is named relative to it.
    std::wstring folder;  // of this DLL, with a trailing backslash
    // Set by the export; ui() compares the calling thread against it.
    DWORD ui_thread = 0;
    // A message-only window whose queue runs posted tasks and the inbox timer, so all of them run
    // on the thread that created it.
    HWND tasks = nullptr;
    HRESULT environment_failure = S_OK;
    HRESULT controller_failure = S_OK;
    bool settings4 = true;
    // Objects made and not yet released to zero; DllCanUnloadNow answers S_FALSE while it is above
    // zero.
    int live_objects = 0;
};
State g;

// Opens, appends and closes for each line, so every line is on disk as soon as the call returns;
// the share flags let a test read the log while the program runs.
void append_log(const std::string& line) {
    EnterCriticalSection(&g.lock);
    HANDLE file = CreateFileW((g.folder + L"standin-log.txt").c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        std::string text = line + "\n";
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    LeaveCriticalSection(&g.lock);
}

// ui=1 only on the thread that called the export; before any call of it, ui_thread is 0 and every
// line shows ui=0.
std::string ui() { return GetCurrentThreadId() == g.ui_thread ? "ui=1" : "ui=0"; }

using Args = std::vector<std::pair<const char*, std::string>>;

// Each pair becomes a tab and name=value, e.g. {{"hr", "0x00000000"}} gives "\thr=0x00000000".
std::string joined(const Args& args) {
    std::string out;
    for (const auto& [name, value] : args) out += std::string("\t") + name + "=" + value;
    return out;
}

void note(const std::string& what, const Args& args = {}) { append_log("note\t" + what + joined(args)); }

// --- Posted work -----------------------------------------------------------

constexpr UINT kRunTask = WM_APP + 1;
// Id of the timer that polls the inbox on the task window.
constexpr UINT_PTR kInboxTimer = 1;

// The task is moved to the heap and its pointer sent in lParam; task_window_proc runs and deletes
// it. If posting fails, the copy is deleted here and the task never runs.
void post(std::function<void()> task) {
    auto* copy = new std::function<void()>(std::move(task));
    if (!PostMessageW(g.tasks, kRunTask, 0, reinterpret_cast<LPARAM>(copy))) {
        note("could not post a task", {{"error", std::to_string(GetLastError())}});
        delete copy;
    }
}

// --- Objects ---------------------------------------------------------------

struct Object {
    // First member, so an Object pointer is usable as an interface pointer: callers read the
    // vtable at offset 0.
    void* const* vtable;
    Kind kind;
    // Starts at 1 for this DLL's own reference, which drop gives up without a log line.
    LONG refs = 1;
    // Objects are never freed, so a call after the final Release still reaches a valid object and
    // its log line gets after-final-release=1.
    bool released = false;  // its count reached zero once; it is kept, to log late calls
};

// Slot names come from the interface's table, so a call reaching the wrong slot is logged under
// that slot's name.
std::string call_line(const Object* self, int slot) {
    const Interface& i = kInterfaces[self->kind];
    return "call\t" + std::string(i.name) + "\t" + std::to_string(slot) + "\t" + i.slots[slot] + "\t" + ui() +
           (self->released ? "\tafter-final-release=1" : "");
}

void log_call(const Object* self, int slot, const Args& args = {}) { append_log(call_line(self, slot) + joined(args)); }

// A call into one of the program's objects, by slot.
template <typename Result, typename... Params>
Result call_slot(void* target, int slot, Params... params) {
    using Fn = Result(STDMETHODCALLTYPE*)(void*, Params...);
    auto* vtable = *static_cast<void* const* const*>(target);
    return reinterpret_cast<Fn>(vtable[slot])(target, params...);
}

// AddRef and Release on the program's objects, through slots 1 and 2, without a log line.
void add_ref(void* target) { call_slot<ULONG>(target, 1); }
void release(void* target) { call_slot<ULONG>(target, 2); }

// A kept event handler; slot is the add_ slot, so the remove_ slot S looks for S - 1, and handler
// holds the reference taken when it was added.
struct Registration {
    int slot;  // the add_ slot
    INT64 token;
    IUnknown* handler;
};

struct Settings;
struct WebView;

struct Environment : Object {};

// Holds the window state the controller slots read and write; child is this DLL's own window,
// placed by bounds and shown or hidden by visible.
struct Controller : Object {
    HWND parent = nullptr;
    HWND child = nullptr;
    BOOL visible = TRUE;
    RECT bounds{0, 0, 0, 0};
    double zoom = 1.0;
    // Set by Close; posted navigations and message deliveries check it and do nothing once it is
    // set.
    bool closed = false;
    // Owned with the controller; get_CoreWebView2 hands it out and Close releases its handlers
    // too.
    WebView* web_view = nullptr;
    std::vector<Registration> events;
};

struct Settings : Object {
    // Indexed by the getter's slot, so the 29 entries cover slots up to 28; each setter at S
    // writes values[S - 1].
    BOOL values[29] = {};  // at the slot of each property's getter
    std::wstring user_agent = L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) StandIn/1.0";
};

struct WebView : Object {
    Settings* settings = nullptr;
    Controller* controller = nullptr;
    std::wstring source = L"about:blank";
    // False until the first navigation finishes uncancelled; inbox messages that come before then
    // wait in held_messages.
    bool navigated = false;
    // Navigation ids begin at 1 and go up by one for each navigation that is raised.
    UINT64 next_navigation = 1;
    // Id is the 1-based position of the script, as text.
    std::vector<std::pair<std::wstring, std::wstring>> scripts;  // id, text
    std::vector<Registration> events;
    std::vector<std::pair<std::wstring, std::wstring>> held_messages;  // source, JSON
};

struct MessageArgs : Object {
    std::wstring source;
    std::wstring json;
};

struct ProcessFailedArgs : Object {
    int failed_kind = 0;
};

struct NavigationStartingArgs : Object {
    std::wstring uri;
    UINT64 id = 0;
    BOOL cancel = FALSE;
};

// One counter for every object, so tokens are unique across all interfaces; the first is 1.
INT64 g_next_token = 1;

// Only the controller and the web view keep registrations; for any other kind add_ still hands out
// a token but keeps nothing.
std::vector<Registration>* events_of(Object* self) {
    if (self->kind == kController) return &static_cast<Controller*>(self)->events;
    if (self->kind == kWebView) return &static_cast<WebView*>(self)->events;
    return nullptr;
}

// Every object answers IUnknown and its own interface; settings also answer Settings2, 3 and 4
// unless the control file set settings4=off. The same pointer serves all of them because one
// vtable holds every slot.
bool answers(const Object* self, REFIID iid) {
    if (IsEqualGUID(iid, kIUnknown) || IsEqualGUID(iid, kInterfaces[self->kind].iid)) return true;
    if (self->kind == kSettings && g.settings4) {
        return IsEqualGUID(iid, kSettings2) || IsEqualGUID(iid, kSettings3) || IsEqualGUID(iid, kSettings4);
    }
    return false;
}

// The stand-in's own reference, given up without a call in the log.
void drop(Object* self) {
    // Like release_slot, but with no log line; released keeps live_objects from going down twice
    // for one object.
    if (--self->refs == 0 && !self->released) {
        self->released = true;
        --g.live_objects;
    }
}

// --- Slots every object has ------------------------------------------------

HRESULT STDMETHODCALLTYPE query_interface(Object* self, REFIID iid, void** out) {
    // A null out pointer gives E_POINTER and leaves the count alone; an unknown IID gives
    // E_NOINTERFACE with *out cleared.
    HRESULT result = E_NOINTERFACE;
    if (out == nullptr) {
        result = E_POINTER;
    } else if (answers(self, iid)) {
        // A successful QueryInterface takes a reference, as COM requires of it.
        ++self->refs;
        *out = self;
        result = S_OK;
    } else {
        *out = nullptr;
    }
    // Logged after the answer is known, so the line carries the IID and the result.
    log_call(self, 0, {{"iid", iid_text(iid)}, {"hr", hr(result)}});
    return result;
}

ULONG STDMETHODCALLTYPE add_ref_slot(Object* self) {
    // The log shows the count after the increment, e.g. refs=2 for the first AddRef on a new
    // object.
    ULONG refs = static_cast<ULONG>(++self->refs);
    log_call(self, 1, {{"refs", std::to_string(refs)}});
    return refs;
}

ULONG STDMETHODCALLTYPE release_slot(Object* self) {
    // Logged after the decrement; released makes sure live_objects goes down at most once, even if
    // the count reaches zero again after a later AddRef.
    ULONG refs = static_cast<ULONG>(--self->refs);
    log_call(self, 2, {{"refs", std::to_string(refs)}});
    if (refs == 0 && !self->released) {
        self->released = true;
        --g.live_objects;
    }
    return refs;
}

// Any add_ slot: the handler is kept (and raised, for the events this DLL
// raises) until its remove_ slot or Close.
template <Kind K, int S>
HRESULT STDMETHODCALLTYPE add_event_slot(Object* self, IUnknown* handler, EventRegistrationToken* token) {
    // A null handler or token gives E_POINTER and keeps nothing; otherwise the handler gets a
    // reference and a token from the shared counter.
    HRESULT result = S_OK;
    if (handler == nullptr || token == nullptr) {
        result = E_POINTER;
    } else {
        add_ref(handler);
        token->value = g_next_token++;
        // Kept under the add_ slot S, which is what raise and remove_event_slot look for.
        if (auto* events = events_of(self)) events->push_back({S, token->value, handler});
    }
    // The token is logged only when a token pointer was given.
    log_call(self, S, {{"handler", object(handler)},
                       {"token", token != nullptr ? std::to_string(token->value) : "null"},
                       {"hr", hr(result)}});
    return result;
}

template <Kind K, int S>
HRESULT STDMETHODCALLTYPE remove_event_slot(Object* self, EventRegistrationToken token) {
    // Matches the add_ slot S - 1 and the token; an unknown token still returns S_OK, with found=0
    // in the log.
    bool found = false;
    if (auto* events = events_of(self)) {
        for (auto it = events->begin(); it != events->end(); ++it) {
            if (it->slot == S - 1 && it->token == token.value) {
                // Gives back the reference taken when the handler was added.
                release(it->handler);
                events->erase(it);
                found = true;
                break;
            }
        }
    }
    log_call(self, S, {{"token", std::to_string(token.value)}, {"found", found ? "1" : "0"}});
    return S_OK;
}

// Every slot this stand-in does not implement: logged, and refused.
template <Kind K, int S>
HRESULT STDMETHODCALLTYPE unimplemented_slot(Object* self) {
    // Reads only self; any further arguments the caller passed are not looked at.
    log_call(self, S, {{"hr", hr(E_NOTIMPL)}});
    return E_NOTIMPL;
}

// constexpr so generic_slot can choose a slot's function from its name at compile time.
constexpr bool starts_with(const char* text, std::string_view prefix) {
    return std::string_view(text).substr(0, prefix.size()) == prefix;
}

template <Kind K, int S>
void* generic_slot() {
    // The name is read from kInterfaces at compile time, which is why that table and the slot
    // tables are constexpr.
    constexpr const char* name = kInterfaces[K].slots[S];
    // Slots 0 to 2 are the IUnknown methods for every interface; then add_ and remove_ slots by
    // name prefix; all others refuse with E_NOTIMPL.
    if constexpr (S == 0) {
        return reinterpret_cast<void*>(&query_interface);
    } else if constexpr (S == 1) {
        return reinterpret_cast<void*>(&add_ref_slot);
    } else if constexpr (S == 2) {
        return reinterpret_cast<void*>(&release_slot);
    } else if constexpr (starts_with(name, "add_")) {
        return reinterpret_cast<void*>(&add_event_slot<K, S>);
    } else if constexpr (starts_with(name, "remove_")) {
        // remove_event_slot looks for registrations under S - 1, so the table must list each
        // remove_ straight after its add_.
        static_assert(starts_with(kInterfaces[K].slots[S - 1], "add_"), "remove_ follows its add_");
        return reinterpret_cast<void*>(&remove_event_slot<K, S>);
    } else {
        return reinterpret_cast<void*>(&unimplemented_slot<K, S>);
    }
}

// Expands once per slot index, one generic_slot instantiation each, in slot order.
template <Kind K, std::size_t... S>
std::vector<void*> generic_vtable(std::index_sequence<S...>) {
    return {generic_slot<K, static_cast<int>(S)>()...};
}

// A vtable for interface K: the generic slots, then the implemented ones.
// Each implemented slot is named here as the table names it.
template <Kind K>
class VtableBuilder {
public:
    // Every slot starts generic; slot() then replaces the ones this DLL implements.
    VtableBuilder() {
        constexpr std::size_t count = static_cast<std::size_t>(kInterfaces[K].count);
        slots_ = generic_vtable<K>(std::make_index_sequence<count>{});
    }
    template <typename Fn>
    VtableBuilder& slot(int index, std::string_view name, Fn* fn) {
        // An index past the table or a name that differs leaves the generic entry in place and
        // logs a note, so a misplaced method shows in the log instead of sitting in the wrong
        // slot.
        if (index >= kInterfaces[K].count || name != kInterfaces[K].slots[index]) {
            note("stand-in table fault", {{"interface", kInterfaces[K].name}, {"slot", std::to_string(index)}});
            return *this;
        }
        slots_[static_cast<std::size_t>(index)] = reinterpret_cast<void*>(fn);
        return *this;
    }
    // The vector moves to the heap and is never freed, so the returned pointer stays valid for
    // every object sharing this vtable; each vtable function builds once, through a function-local
    // static.
    void* const* build() { return (new std::vector<void*>(std::move(slots_)))->data(); }

private:
    std::vector<void*> slots_;
};

template <typename T>
T* make(Kind kind, void* const* vtable) {
    // One reference, this DLL's own, and counted live; the caller fills in the other fields.
    auto* o = new T();
    o->vtable = vtable;
    o->kind = kind;
    ++g.live_objects;
    return o;
}

LPWSTR task_memory_copy(std::wstring_view text) {
    // CoTaskMemAlloc, because callers free returned strings with CoTaskMemFree; the size includes
    // the terminator, e.g. "abc" takes 4 wchar_t.
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out == nullptr) return nullptr;
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    return out;
}

HRESULT give_string(std::wstring_view text, LPWSTR* out) {
    // A null out gives E_POINTER; a failed allocation leaves *out null and gives E_OUTOFMEMORY.
    if (out == nullptr) return E_POINTER;
    *out = task_memory_copy(text);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// --- Web messages: what a page's postMessage gives -------------------------

// The string a JSON string literal stands for; false for any other JSON.
bool json_string_value(std::wstring_view json, std::wstring& out) {
    // Surrounding JSON whitespace is skipped; the value must open and close with quotes at two
    // different positions, so a lone " is refused. E.g. "a\nb" gives a, newline, b; 42 or {"a":1}
    // give false.
    auto first = json.find_first_not_of(L" \t\r\n");
    auto last = json.find_last_not_of(L" \t\r\n");
    if (first == std::wstring_view::npos || json[first] != L'"' || last == first || json[last] != L'"') return false;
    out.clear();
    for (std::size_t i = first + 1; i < last; ++i) {
        wchar_t c = json[i];
        // An unescaped quote inside means the text is more than one string literal.
        if (c == L'"') return false;
        if (c != L'\\') {
            out += c;
            continue;
        }
        // A backslash directly before the closing quote has no escape letter.
        if (++i >= last) return false;
        switch (json[i]) {
            case L'"': out += L'"'; break;
            case L'\\': out += L'\\'; break;
            case L'/': out += L'/'; break;
            case L'b': out += L'\b'; break;
            case L'f': out += L'\f'; break;
            case L'n': out += L'\n'; break;
            case L'r': out += L'\r'; break;
            case L't': out += L'\t'; break;
            case L'u': {
                if (i + 4 >= last) return false;
                out += static_cast<wchar_t>(std::stoul(std::wstring(json.substr(i + 1, 4)), nullptr, 16));
                i += 4;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// --- ICoreWebView2WebMessageReceivedEventArgs ------------------------------

HRESULT STDMETHODCALLTYPE message_get_source(MessageArgs* self, LPWSTR* out) {
    HRESULT result = give_string(self->source, out);
    // The source is logged as well as returned, so tests can check which page a message claimed to
    // come from.
    log_call(self, 3, {{"hr", hr(result)}, {"value", quoted(utf8(self->source))}});
    return result;
}

HRESULT STDMETHODCALLTYPE message_get_json(MessageArgs* self, LPWSTR* out) {
    HRESULT result = give_string(self->json, out);
    log_call(self, 4, {{"hr", hr(result)}});
    return result;
}

HRESULT STDMETHODCALLTYPE message_try_get_string(MessageArgs* self, LPWSTR* out) {
    std::wstring value;
    HRESULT result = E_INVALIDARG;
    // JSON that is not a single string literal gives E_INVALIDARG with *out cleared, when a
    // pointer was given.
    if (json_string_value(self->json, value)) {
        result = give_string(value, out);
    } else if (out != nullptr) {
        *out = nullptr;
    }
    log_call(self, 5, {{"hr", hr(result)}});
    return result;
}

void* const* message_args_vtable() {
    // Built once; every message-arguments object shares this vtable.
    static void* const* vtable = VtableBuilder<kMessageArgs>()
                                     .slot(3, "get_Source", &message_get_source)
                                     .slot(4, "get_WebMessageAsJson", &message_get_json)
                                     .slot(5, "TryGetWebMessageAsString", &message_try_get_string)
                                     .build();
    return vtable;
}

// --- ICoreWebView2ProcessFailedEventArgs -----------------------------------

HRESULT STDMETHODCALLTYPE process_failed_get_kind(ProcessFailedArgs* self, int* out) {
    // The kind is logged even when out is null.
    if (out != nullptr) *out = self->failed_kind;
    log_call(self, 3, {{"value", std::to_string(self->failed_kind)}});
    return out == nullptr ? E_POINTER : S_OK;
}

void* const* process_failed_args_vtable() {
    static void* const* vtable =
        VtableBuilder<kProcessFailedArgs>().slot(3, "get_ProcessFailedKind", &process_failed_get_kind).build();
    return vtable;
}

// --- ICoreWebView2NavigationStartingEventArgs ------------------------------

HRESULT STDMETHODCALLTYPE navigation_get_uri(NavigationStartingArgs* self, LPWSTR* out) {
    HRESULT result = give_string(self->uri, out);
    log_call(self, 3, {{"hr", hr(result)}});
    return result;
}

// Used for get_IsUserInitiated and get_IsRedirected, which always answer FALSE; S is only the slot
// for the log.
template <int S>
HRESULT STDMETHODCALLTYPE navigation_get_false(NavigationStartingArgs* self, BOOL* out) {
    if (out != nullptr) *out = FALSE;
    log_call(self, S);
    return out == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE navigation_get_cancel(NavigationStartingArgs* self, BOOL* out) {
    // Whatever a handler put here is what start_navigation reads back after all handlers have run.
    if (out != nullptr) *out = self->cancel;
    log_call(self, 7);
    return out == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE navigation_put_cancel(NavigationStartingArgs* self, BOOL cancel) {
    self->cancel = cancel;
    log_call(self, 8, {{"value", boolean(cancel)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE navigation_get_id(NavigationStartingArgs* self, UINT64* out) {
    if (out != nullptr) *out = self->id;
    log_call(self, 9);
    return out == nullptr ? E_POINTER : S_OK;
}

void* const* navigation_args_vtable() {
    static void* const* vtable = VtableBuilder<kNavigationStartingArgs>()
                                     .slot(3, "get_Uri", &navigation_get_uri)
                                     .slot(4, "get_IsUserInitiated", &navigation_get_false<4>)
                                     .slot(5, "get_IsRedirected", &navigation_get_false<5>)
                                     .slot(7, "get_Cancel", &navigation_get_cancel)
                                     .slot(8, "put_Cancel", &navigation_put_cancel)
                                     .slot(9, "get_NavigationId", &navigation_get_id)
                                     .build();
    return vtable;
}

// --- Raising events --------------------------------------------------------

// Calls Invoke on every handler registered at `add_slot`, as the event
// `handler_name` with (web view, args).
void raise(WebView* view, int add_slot, const char* handler_name, Object* args, const Args& details) {
    // Collected before any Invoke, so a handler that adds or removes handlers during its call
    // cannot disturb this loop.
    std::vector<IUnknown*> handlers;
    for (const Registration& r : view->events) {
        if (r.slot == add_slot) handlers.push_back(r.handler);
    }
    if (handlers.empty()) note("no handler", {{"event", handler_name}});
    for (IUnknown* handler : handlers) {
        // An extra reference around the call keeps the handler alive even if it removes itself
        // inside Invoke.
        add_ref(handler);
        append_log("host\t" + std::string(handler_name) + "\t3\tInvoke\t" + ui() + joined(details));
        // Invoke gets the web view as sender and the arguments object, both as raw pointers.
        HRESULT result = call_slot<HRESULT>(handler, kInvoke, static_cast<void*>(view), static_cast<void*>(args));
        append_log("returned\t" + std::string(handler_name) + "\t3\tInvoke\thr=" + hr(result));
        release(handler);
    }
}

void deliver_message(WebView* view, const std::wstring& source, const std::wstring& json) {
    // Checked when the message is delivered, not when it was read from the inbox, so a Close in
    // between drops it.
    if (view->controller == nullptr || view->controller->closed) {
        note("message dropped: the web view is closed");
        return;
    }
    // values[5] is get_IsWebMessageEnabled; with no settings object the message goes through.
    if (view->settings != nullptr && view->settings->values[5] != TRUE) {
        note("message dropped: web messages are disabled");
        return;
    }
    // The arguments start with this DLL's one reference, dropped after raise; a handler that keeps
    // them must AddRef.
    auto* args = make<MessageArgs>(kMessageArgs, message_args_vtable());
    args->source = source;
    args->json = json;
    raise(view, kAddWebMessageReceived, kMessageReceived, args,
          {{"source", quoted(utf8(source))}, {"json", quoted(utf8(json))}});
    drop(args);
}

void start_navigation(WebView* view, std::wstring uri) {
    // The whole navigation runs later from the message loop, so Navigate returns before
    // NavigationStarting is raised.
    post([view, uri = std::move(uri)] {
        // A controller closed since posting means the navigation simply does not happen, with no
        // log line.
        if (view->controller == nullptr || view->controller->closed) return;
        auto* args = make<NavigationStartingArgs>(kNavigationStartingArgs, navigation_args_vtable());
        args->uri = uri;
        // E.g. the first navigation of a view gets id 1 and a reload after it id 2.
        args->id = view->next_navigation++;
        raise(view, kAddNavigationStarting, kNavigationStarting, args, {{"uri", quoted(utf8(uri))}});
        // Read after every handler ran; any one of them setting TRUE cancels.
        bool cancelled = args->cancel == TRUE;
        drop(args);
        note(cancelled ? "navigation cancelled" : "navigated", {{"uri", quoted(utf8(uri))}});
        if (cancelled) return;
        // Only an uncancelled navigation changes the source, marks the view navigated and frees
        // the held messages.
        view->source = uri;
        view->navigated = true;
        // Moving out and clearing leaves the list empty for later arrivals; each held message is
        // posted as its own task, in arrival order, after this one.
        auto held = std::move(view->held_messages);
        view->held_messages.clear();
        for (auto& [source, json] : held) {
            post([view, source, json] { deliver_message(view, source, json); });
        }
    });
}

// --- ICoreWebView2Settings (and 2, 3, 4) -----------------------------------

template <int S>
HRESULT STDMETHODCALLTYPE settings_get(Settings* self, BOOL* out) {
    // S is the getter's slot, which is also where its value is kept.
    if (out != nullptr) *out = self->values[S];
    log_call(self, S, {{"value", boolean(self->values[S])}});
    return out == nullptr ? E_POINTER : S_OK;
}

template <int S>
HRESULT STDMETHODCALLTYPE settings_put(Settings* self, BOOL value) {
    // The value lives at the getter's slot, just before the setter, e.g. put_IsScriptEnabled at 4
    // writes values[3].
    self->values[S - 1] = value;
    log_call(self, S, {{"value", boolean(value)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE settings_get_user_agent(Settings* self, LPWSTR* out) {
    HRESULT result = give_string(self->user_agent, out);
    log_call(self, 21, {{"hr", hr(result)}});
    return result;
}

HRESULT STDMETHODCALLTYPE settings_put_user_agent(Settings* self, LPCWSTR value) {
    // A null user agent is stored as the empty string but logged as null.
    self->user_agent = value != nullptr ? value : L"";
    log_call(self, 22, {{"value", str(value)}});
    return S_OK;
}

// For each getter slot S, registers the getter at S and its setter at S + 1, with names taken from
// kSettingsSlots.
template <int... S>
void boolean_properties(VtableBuilder<kSettings>& builder, std::integer_sequence<int, S...>) {
    (builder.slot(S, kSettingsSlots[S], &settings_get<S>), ...);
    (builder.slot(S + 1, kSettingsSlots[S + 1], &settings_put<S + 1>), ...);
}

void* const* settings_vtable() {
    static void* const* vtable = [] {
        VtableBuilder<kSettings> builder;
        // The getters of the yes/no properties, each followed by its setter.
        boolean_properties(builder, std::integer_sequence<int, 3, 5, 7, 9, 11, 13, 15, 17, 19, 23, 25, 27>{});
        builder.slot(21, "get_UserAgent", &settings_get_user_agent)
            .slot(22, "put_UserAgent", &settings_put_user_agent);
        return builder.build();
    }();
    return vtable;
}

Settings* make_settings() {
    auto* s = make<Settings>(kSettings, settings_vtable());
    // Every yes/no property starts TRUE except password autosave at slot 25, which starts FALSE.
    for (int slot : {3, 5, 7, 9, 11, 13, 15, 17, 19, 23, 27}) s->values[slot] = TRUE;
    s->values[25] = FALSE;  // password autosave
    return s;
}

// --- ICoreWebView2 ---------------------------------------------------------

HRESULT STDMETHODCALLTYPE view_get_settings(WebView* self, void** out) {
    if (out != nullptr) {
        // Hands out the web view's one settings object with an added reference, so every caller
        // sees the same values.
        ++self->settings->refs;
        *out = self->settings;
    }
    log_call(self, 3);
    return out == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE view_get_source(WebView* self, LPWSTR* out) {
    HRESULT result = give_string(self->source, out);
    log_call(self, 4, {{"hr", hr(result)}});
    return result;
}

HRESULT STDMETHODCALLTYPE view_navigate(WebView* self, LPCWSTR uri) {
    // Logged before the check, so a null URI shows in the log; a non-null one starts a posted
    // navigation and returns S_OK at once.
    log_call(self, 5, {{"uri", str(uri)}});
    if (uri == nullptr) return E_INVALIDARG;
    start_navigation(self, uri);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE view_navigate_to_string(WebView* self, LPCWSTR html) {
    log_call(self, 6, {{"html", str(html)}});
    if (html == nullptr) return E_INVALIDARG;
    // The HTML is only logged; the page source becomes about:blank.
    start_navigation(self, L"about:blank");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE view_add_script(WebView* self, LPCWSTR script, IUnknown* handler) {
    log_call(self, 27, {{"script", str(script)}, {"handler", object(handler)}});
    if (script == nullptr) return E_INVALIDARG;
    // E.g. the first script gets id "1", the second "2".
    std::wstring id = std::to_wstring(self->scripts.size() + 1);
    self->scripts.emplace_back(id, script);
    if (handler != nullptr) {
        // The completion is posted: the handler is AddRef'd now, invoked later from the message
        // loop with S_OK and the id, then released.
        add_ref(handler);
        post([handler, id] {
            append_log("host\t" + std::string(kScriptAdded) + "\t3\tInvoke\t" + ui() + "\tresult=" + hr(S_OK) +
                       "\tid=" + quoted(utf8(id)));
            // The lambda owns id, so its characters stay valid during the call.
            HRESULT result = call_slot<HRESULT>(handler, kInvoke, S_OK, id.c_str());
            append_log("returned\t" + std::string(kScriptAdded) + "\t3\tInvoke\thr=" + hr(result));
            release(handler);
        });
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE view_remove_script(WebView* self, LPCWSTR id) {
    log_call(self, 28, {{"id", str(id)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE view_reload(WebView* self) {
    log_call(self, 31);
    // Raises NavigationStarting again for the current source, with a new navigation id.
    start_navigation(self, self->source);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE view_post_json(WebView* self, LPCWSTR json) {
    // Accepted only while web messages are enabled; nothing reaches a page, the text is only
    // logged.
    HRESULT result = self->settings->values[5] == TRUE ? S_OK : E_ACCESSDENIED;
    log_call(self, 32, {{"json", str(json)}, {"hr", hr(result)}});
    return result;
}

HRESULT STDMETHODCALLTYPE view_post_string(WebView* self, LPCWSTR text) {
    HRESULT result = self->settings->values[5] == TRUE ? S_OK : E_ACCESSDENIED;
    log_call(self, 33, {{"text", str(text)}, {"hr", hr(result)}});
    return result;
}

HRESULT STDMETHODCALLTYPE view_get_process_id(WebView* self, UINT32* out) {
    // The program's own process id is given, as there is no separate browser process.
    if (out != nullptr) *out = GetCurrentProcessId();
    log_call(self, 37);
    return out == nullptr ? E_POINTER : S_OK;
}

template <int S>
HRESULT STDMETHODCALLTYPE view_get_false(WebView* self, BOOL* out) {
    if (out != nullptr) *out = FALSE;
    log_call(self, S);
    return out == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE view_stop(WebView* self) {
    log_call(self, 43);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE view_get_title(WebView* self, LPWSTR* out) {
    HRESULT result = give_string(L"", out);
    log_call(self, 48, {{"hr", hr(result)}});
    return result;
}

void* const* web_view_vtable() {
    static void* const* vtable = VtableBuilder<kWebView>()
                                     .slot(3, "get_Settings", &view_get_settings)
                                     .slot(4, "get_Source", &view_get_source)
                                     .slot(5, "Navigate", &view_navigate)
                                     .slot(6, "NavigateToString", &view_navigate_to_string)
                                     .slot(27, "AddScriptToExecuteOnDocumentCreated", &view_add_script)
                                     .slot(28, "RemoveScriptToExecuteOnDocumentCreated", &view_remove_script)
                                     .slot(31, "Reload", &view_reload)
                                     .slot(32, "PostWebMessageAsJson", &view_post_json)
                                     .slot(33, "PostWebMessageAsString", &view_post_string)
                                     .slot(37, "get_BrowserProcessId", &view_get_process_id)
                                     .slot(38, "get_CanGoBack", &view_get_false<38>)
                                     .slot(39, "get_CanGoForward", &view_get_false<39>)
                                     .slot(43, "Stop", &view_stop)
                                     .slot(48, "get_DocumentTitle", &view_get_title)
                                     .slot(54, "get_ContainsFullScreenElement", &view_get_false<54>)
                                     .build();
    return vtable;
}

// --- ICoreWebView2Controller -----------------------------------------------

void release_handlers(std::vector<Registration>& events) {
    // Gives back every kept handler reference and empties the list, so later raises find no
    // handler.
    for (Registration& r : events) release(r.handler);
    events.clear();
}

HRESULT STDMETHODCALLTYPE controller_get_visible(Controller* self, BOOL* out) {
    if (out != nullptr) *out = self->visible;
    log_call(self, 3, {{"value", boolean(self->visible)}});
    return out == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE controller_put_visible(Controller* self, BOOL visible) {
    self->visible = visible;
    // SW_SHOWNA shows the child without activating it.
    if (self->child != nullptr) ShowWindow(self->child, visible ? SW_SHOWNA : SW_HIDE);
    log_call(self, 4, {{"value", boolean(visible)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_get_bounds(Controller* self, RECT* out) {
    if (out != nullptr) *out = self->bounds;
    log_call(self, 5, {{"value", rect(self->bounds)}});
    return out == nullptr ? E_POINTER : S_OK;
}

void place_child(Controller* self) {
    // Bounds become position and size, e.g. {10,20,110,220} puts the child at (10,20), 100 by 200.
    if (self->child == nullptr) return;
    MoveWindow(self->child, self->bounds.left, self->bounds.top, self->bounds.right - self->bounds.left,
               self->bounds.bottom - self->bounds.top, TRUE);
}

// RECT by value: on x64 the caller passes a pointer to its copy.
HRESULT STDMETHODCALLTYPE controller_put_bounds(Controller* self, RECT bounds) {
    self->bounds = bounds;
    place_child(self);
    RECT client{};
    // The parent's client rectangle is logged beside the bounds so tests can compare them; with no
    // parent it logs {0,0,0,0}.
    if (self->parent != nullptr) GetClientRect(self->parent, &client);
    log_call(self, 6, {{"value", rect(bounds)}, {"parent_client", rect(client)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_get_zoom(Controller* self, double* out) {
    if (out != nullptr) *out = self->zoom;
    log_call(self, 7);
    return out == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE controller_put_zoom(Controller* self, double zoom) {
    self->zoom = zoom;
    log_call(self, 8, {{"value", std::to_string(zoom)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_set_bounds_and_zoom(Controller* self, RECT bounds, double zoom) {
    self->bounds = bounds;
    self->zoom = zoom;
    place_child(self);
    log_call(self, 11, {{"value", rect(bounds)}, {"zoom", std::to_string(zoom)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_move_focus(Controller* self, int reason) {
    log_call(self, 12, {{"reason", std::to_string(reason)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_get_parent(Controller* self, HWND* out) {
    if (out != nullptr) *out = self->parent;
    log_call(self, 21);
    return out == nullptr ? E_POINTER : S_OK;
}

HRESULT STDMETHODCALLTYPE controller_put_parent(Controller* self, HWND parent) {
    self->parent = parent;
    // Moves the child window under the new parent as well, so it follows the program's window.
    if (self->child != nullptr) SetParent(self->child, parent);
    log_call(self, 22, {{"value", window(parent)}});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_notify_moved(Controller* self) {
    log_call(self, 23);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_close(Controller* self) {
    // A second Close logs already_closed=1 and changes nothing.
    log_call(self, 24, {{"already_closed", self->closed ? "1" : "0"}});
    if (self->closed) return S_OK;
    self->closed = true;
    // Handlers of both the controller and its web view are released; the objects themselves stay,
    // and posted tasks see closed.
    release_handlers(self->events);
    if (self->web_view != nullptr) release_handlers(self->web_view->events);
    if (self->child != nullptr && IsWindow(self->child)) DestroyWindow(self->child);
    self->child = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE controller_get_web_view(Controller* self, void** out) {
    if (out != nullptr) {
        // Hands out the controller's web view with an added reference.
        ++self->web_view->refs;
        *out = self->web_view;
    }
    log_call(self, 25);
    return out == nullptr ? E_POINTER : S_OK;
}

void* const* controller_vtable() {
    static void* const* vtable = VtableBuilder<kController>()
                                     .slot(3, "get_IsVisible", &controller_get_visible)
                                     .slot(4, "put_IsVisible", &controller_put_visible)
                                     .slot(5, "get_Bounds", &controller_get_bounds)
                                     .slot(6, "put_Bounds", &controller_put_bounds)
                                     .slot(7, "get_ZoomFactor", &controller_get_zoom)
                                     .slot(8, "put_ZoomFactor", &controller_put_zoom)
                                     .slot(11, "SetBoundsAndZoomFactor", &controller_set_bounds_and_zoom)
                                     .slot(12, "MoveFocus", &controller_move_focus)
                                     .slot(21, "get_ParentWindow", &controller_get_parent)
                                     .slot(22, "put_ParentWindow", &controller_put_parent)
                                     .slot(23, "NotifyParentWindowPositionChanged", &controller_notify_moved)
                                     .slot(24, "Close", &controller_close)
                                     .slot(25, "get_CoreWebView2", &controller_get_web_view)
                                     .build();
    return vtable;
}

// The web view's own child window, as the runtime adds one to the parent.
HWND make_child_window(HWND parent) {
    // The class is registered once per process; if that failed, controllers go without a child
    // window.
    static const ATOM registered = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        c.lpszClassName = L"VandriStandInWebView";
        return RegisterClassW(&c);
    }();
    if (registered == 0) return nullptr;
    // Zero size until the program puts bounds.
    return CreateWindowExW(0, L"VandriStandInWebView", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                           parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Replaced by each new controller, so inbox messages go to the latest web view only.
WebView* g_view = nullptr;  // the latest web view, where inbox messages go

// --- ICoreWebView2Environment ----------------------------------------------

HRESULT STDMETHODCALLTYPE environment_create_controller(Environment* self, HWND parent, IUnknown* handler) {
    // Logged before the checks; a null handler or a parent that is not a window fails right here,
    // with no completion posted.
    log_call(self, 3, {{"parent", window(parent)}, {"handler", object(handler)}});
    if (handler == nullptr) return E_POINTER;
    if (parent == nullptr || !IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    Controller* controller = nullptr;
    // With controller_failure set, no objects are made; the completion still comes, carrying that
    // failure.
    if (SUCCEEDED(g.controller_failure)) {
        controller = make<Controller>(kController, controller_vtable());
        controller->parent = parent;
        controller->child = make_child_window(parent);
        auto* view = make<WebView>(kWebView, web_view_vtable());
        view->controller = controller;
        view->settings = make_settings();
        controller->web_view = view;
        g_view = view;
    }
    add_ref(handler);
    // When the completion runs, the parent is checked again: if it was destroyed meanwhile the
    // result is E_ABORT and no controller is given.
    post([handler, controller, parent] {
        HRESULT result = g.controller_failure;
        Object* given = controller;
        if (SUCCEEDED(result) && !IsWindow(parent)) result = E_ABORT;
        if (FAILED(result)) given = nullptr;
        append_log("host\t" + std::string(kControllerCompleted) + "\t3\tInvoke\t" + ui() + "\tresult=" + hr(result) +
                   "\tcontroller=" + object(given));
        HRESULT returned = call_slot<HRESULT>(handler, kInvoke, result, static_cast<void*>(given));
        append_log("returned\t" + std::string(kControllerCompleted) + "\t3\tInvoke\thr=" + hr(returned));
        release(handler);
        // This DLL's own reference goes after the handler ran; a handler that keeps the controller
        // must AddRef it.
        if (controller != nullptr) drop(controller);
    });
    return S_OK;
}

std::wstring version_folder_name() {
    // <version>\EBWebView\x64\ : the version is two folders up.
    std::wstring path = g.folder;
    for (int i = 0; i < 3 && !path.empty(); ++i) {
        path.pop_back();
        path.erase(path.find_last_of(L'\\') + 1);
    }
    std::wstring folder = g.folder.substr(path.size());
    return folder.substr(0, folder.find(L'\\'));
}

HRESULT STDMETHODCALLTYPE environment_get_version(Environment* self, LPWSTR* out) {
    // The version string is the name of the folder this DLL was loaded from, two levels up.
    HRESULT result = give_string(version_folder_name(), out);
    log_call(self, 5, {{"hr", hr(result)}});
    return result;
}

void* const* environment_vtable() {
    static void* const* vtable = VtableBuilder<kEnvironment>()
                                     .slot(3, "CreateCoreWebView2Controller", &environment_create_controller)
                                     .slot(5, "get_BrowserVersionString", &environment_get_version)
                                     .build();
    return vtable;
}

// --- The inbox -------------------------------------------------------------

std::vector<std::string> split(const std::string& text, char separator) {
    // Always at least one part: empty text gives {""}, and a trailing separator gives an empty
    // last part, e.g. "a\tb\t" gives {"a", "b", ""}.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string read_file(const std::wstring& path, bool& found) {
    // found is false when the file cannot be opened; the share flags let a test write or delete it
    // at the same time.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    found = file != INVALID_HANDLE_VALUE;
    if (!found) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

void take_inbox_line(const std::string& line) {
    std::vector<std::string> fields = split(line, '\t');
    // split always returns one field, so fields[0] exists; a message needs exactly three fields.
    if (fields[0] == "message" && fields.size() == 3) {
        std::wstring source = wide(fields[1]);
        std::wstring json = wide(fields[2]);
        note("inbox message", {{"source", quoted(fields[1])}});
        // Before the first navigation a message waits on the latest web view; with no web view at
        // all it is dropped.
        if (g_view == nullptr || !g_view->navigated) {
            if (g_view != nullptr) g_view->held_messages.emplace_back(source, json);
            if (g_view == nullptr) note("message dropped: no web view");
            return;
        }
        WebView* view = g_view;
        // After the first navigation each message goes out as its own posted task.
        post([view, source, json] { deliver_message(view, source, json); });
    } else if (fields[0] == "process_failed" && fields.size() == 2) {
        // atoi gives 0 for text that is not a number.
        int failed_kind = std::atoi(fields[1].c_str());
        note("inbox process_failed", {{"kind", std::to_string(failed_kind)}});
        if (g_view == nullptr) return;
        WebView* view = g_view;
        // Raised from a posted task with fresh arguments, dropped once the handlers have run.
        post([view, failed_kind] {
            auto* args = make<ProcessFailedArgs>(kProcessFailedArgs, process_failed_args_vtable());
            args->failed_kind = failed_kind;
            raise(view, kAddProcessFailed, kProcessFailed, args, {{"kind", std::to_string(failed_kind)}});
            drop(args);
        });
    } else if (!line.empty()) {
        note("inbox line not understood", {{"line", quoted(line)}});
    }
}

void poll_inbox() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((g.folder + L"inbox-*.txt").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // Every file matching the pattern is collected first, then handled in sorted order.
    do names.emplace_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    // Sorted by character value, so inbox-10.txt comes before inbox-2.txt.
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        bool exists = false;
        std::string text = read_file(g.folder + name, exists);
        // Deleted right after reading, even when it could not be read, so each file is taken once.
        DeleteFileW((g.folder + name).c_str());
        if (!exists) continue;
        note("inbox", {{"file", quoted(utf8(name))}});
        for (std::string& line : split(text, '\n')) {
            // Lines ending in CRLF are accepted by dropping the return.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            take_inbox_line(line);
        }
    }
}

LRESULT CALLBACK task_window_proc(HWND window_handle, UINT message, WPARAM wparam, LPARAM lparam) {
    // Runs the posted task on this window's thread, then frees it as post() expects.
    if (message == kRunTask) {
        auto* task = reinterpret_cast<std::function<void()>*>(lparam);
        (*task)();
        delete task;
        return 0;
    }
    // The inbox is polled on every tick of the timer set in make_task_window.
    if (message == WM_TIMER && wparam == kInboxTimer) {
        poll_inbox();
        return 0;
    }
    return DefWindowProcW(window_handle, message, wparam, lparam);
}

bool make_task_window() {
    // Made once per process; later environments reuse the same window and timer.
    if (g.tasks != nullptr) return true;
    WNDCLASSW c{};
    c.lpfnWndProc = task_window_proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"VandriStandInTasks";
    RegisterClassW(&c);
    // HWND_MESSAGE makes a message-only window: nothing is shown, but its queue belongs to the
    // creating thread.
    g.tasks = CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
    if (g.tasks == nullptr) return false;
    // Polls the inbox every 50 ms from now on; no task or poll runs unless the thread pumps
    // messages.
    SetTimer(g.tasks, kInboxTimer, 50, nullptr);
    return true;
}

// --- Start ----------------------------------------------------------------

void read_control() {
    bool exists = false;
    // A missing file gives empty text, so the current values stay; fields are never reset, so a
    // later call keeps values read earlier.
    std::string text = read_file(g.folder + L"standin-control.txt", exists);
    for (std::string& line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string name = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (name == "environment_failure") {
            // Base 0 accepts hexadecimal with 0x as well as decimal.
            g.environment_failure = static_cast<HRESULT>(std::stoul(value, nullptr, 0));
        } else if (name == "controller_failure") {
            g.controller_failure = static_cast<HRESULT>(std::stoul(value, nullptr, 0));
        } else if (name == "settings4") {
            // Any value other than off turns the later settings interfaces on.
            g.settings4 = value != "off";
        }
    }
    note("control", {{"environment_failure", hr(g.environment_failure)},
                     {"controller_failure", hr(g.controller_failure)},
                     {"settings4", g.settings4 ? "on" : "off"}});
}

// Reads a string getter of the program's options object and logs it.
void read_option_string(void* options, int slot) {
    LPWSTR value = nullptr;
    // The getter's string is logged, then whether the COM task allocator owns it (DidAlloc gives
    // 1, 0 or -1), then freed with CoTaskMemFree as a getter's caller must.
    HRESULT result = call_slot<HRESULT>(options, slot, &value);
    Args args = {{"hr", hr(result)}, {"value", str(value)}};
    if (value != nullptr) {
        IMalloc* allocator = nullptr;
        if (SUCCEEDED(CoGetMalloc(1, &allocator))) {
            args.emplace_back("task_memory", std::to_string(allocator->DidAlloc(value)));
            allocator->Release();
        }
        CoTaskMemFree(value);
    }
    append_log("host\tICoreWebView2EnvironmentOptions\t" + std::to_string(slot) + "\t" + kOptionsSlots[slot] + "\t" +
               ui() + joined(args));
}

void read_options(IUnknown* options) {
    // Asks for both options interfaces only to log the answers; any pointer given is released at
    // once.
    for (const GUID* iid : {&kInterfaces[kOptions].iid, &kOptions2}) {
        void* answer = nullptr;
        HRESULT result = call_slot<HRESULT>(options, 0, static_cast<const GUID*>(iid), &answer);
        append_log("host\tICoreWebView2EnvironmentOptions\t0\tQueryInterface\t" + ui() + "\tiid=" + iid_text(*iid) +
                   "\thr=" + hr(result));
        if (SUCCEEDED(result) && answer != nullptr) release(answer);
    }
    // Slots 3, 5 and 7 are the three string getters.
    read_option_string(options, 3);
    read_option_string(options, 5);
    read_option_string(options, 7);
    // 2 is neither TRUE nor FALSE, so a getter that does not write its result shows as 2 in the
    // log.
    BOOL single_sign_on = 2;
    HRESULT result = call_slot<HRESULT>(options, 9, &single_sign_on);
    append_log("host\tICoreWebView2EnvironmentOptions\t9\t" + std::string(kOptionsSlots[9]) + "\t" + ui() +
               "\thr=" + hr(result) + "\tvalue=" + boolean(single_sign_on));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The lock and the folder must exist before any export runs, since every log line needs
        // both.
        InitializeCriticalSection(&g.lock);
        wchar_t path[MAX_PATH] = {};
        DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
        g.folder.assign(path, length);
        // Keeps the trailing backslash, so file names are appended directly.
        g.folder.erase(g.folder.find_last_of(L'\\') + 1);
    }
    return TRUE;
}

// The runtime's entry point: (unknown flag, runtime type, user-data folder,
// options, completion handler).
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool flag, int runtime_type, PCWSTR user_data_folder, IUnknown* options, IUnknown* handler) {
    // The thread calling the export is the one whose calls log ui=1; the task window made below
    // ties posted work to it too.
    g.ui_thread = GetCurrentThreadId();
    append_log("call\texport\t-\tCreateWebViewEnvironmentWithOptionsInternal\t" + ui() +
               "\tflag=" + std::to_string(flag ? 1 : 0) + "\truntime_type=" + std::to_string(runtime_type) +
               "\tuser_data_folder=" + str(user_data_folder) + "\toptions=" + object(options) +
               "\thandler=" + object(handler));
    // The control file is read on each call of the export.
    read_control();
    APTTYPE apartment{};
    APTTYPEQUALIFIER qualifier{};
    // The caller's COM apartment is only noted, never acted on.
    HRESULT apartment_known = CoGetApartmentType(&apartment, &qualifier);
    note("apartment", {{"hr", hr(apartment_known)},
                       {"type", SUCCEEDED(apartment_known) ? std::to_string(static_cast<int>(apartment)) : "none"}});
    // A null handler gives E_POINTER after the call and the control values are logged; no
    // environment is made.
    if (handler == nullptr) return E_POINTER;
    if (!make_task_window()) return HRESULT_FROM_WIN32(GetLastError());
    if (options != nullptr) read_options(options);

    // Made before the completion is known; it is handed out only if environment_failure is a
    // success code.
    auto* environment = make<Environment>(kEnvironment, environment_vtable());
    add_ref(handler);
    // The completion runs from the message loop after the export returns, so its log lines follow
    // "export returns".
    post([handler, environment] {
        HRESULT result = g.environment_failure;
        Object* given = SUCCEEDED(result) ? environment : nullptr;
        append_log("host\t" + std::string(kEnvironmentCompleted) + "\t3\tInvoke\t" + ui() + "\tresult=" + hr(result) +
                   "\tenvironment=" + object(given));
        HRESULT returned = call_slot<HRESULT>(handler, kInvoke, result, static_cast<void*>(given));
        append_log("returned\t" + std::string(kEnvironmentCompleted) + "\t3\tInvoke\thr=" + hr(returned));
        release(handler);
        // This DLL's own reference is given up after the handler ran; a handler that keeps the
        // environment must AddRef it.
        drop(environment);
    });
    note("export returns", {{"hr", hr(S_OK)}});
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    // Its windows run code of this DLL for as long as they exist.
    HRESULT result = g.live_objects > 0 || g.tasks != nullptr ? S_FALSE : S_OK;
    append_log("call\texport\t-\tDllCanUnloadNow\t" + ui() + "\thr=" + hr(result));
    return result;
}
