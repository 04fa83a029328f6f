#include "shell/win/bridge_script_win.h"

#include "shell/bridge_scripts.h"

namespace shell::win32 {
namespace {

// Every built-in is taken before any page script can replace it; calls go
// through bound copies (`call.bind(f)` and `bind.call(f, this)` made now), so
// nothing is looked up on a prototype later. The key appears in no function
// a page can reach (`invoke` is handed out bound, so its text is not
// readable either), and the request goes out as a string built by
// concatenation: a page's toJSON, getters or setters never see it.
constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (window !== window.top) return;
  const webview = window.chrome && window.chrome.webview;
  if (!webview || Object.prototype.hasOwnProperty.call(window, '__VANDRI_INTERNALS__')) return;

  const call = Function.prototype.call;
  const bind = Function.prototype.bind;
  const method = call.bind(bind, call);
  const bound = call.bind(bind);
  const post = bound(webview.postMessage, webview);
  const listen = bound(webview.addEventListener, webview);
  const listenOnWindow = bound(window.addEventListener, window);
  const stringify = JSON.stringify;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const getDescriptor = Object.getOwnPropertyDescriptor;
  const PromiseCtor = Promise;
  const MapCtor = Map;
  const StringCtor = String;
  const ElementCtor = Element;
  const mapGet = method(Map.prototype.get);
  const mapSet = method(Map.prototype.set);
  const mapDelete = method(Map.prototype.delete);
  const charCodeAt = method(String.prototype.charCodeAt);
  const slice = method(String.prototype.slice);
  const closest = method(Element.prototype.closest);
  const nativeIsWellFormed = String.prototype.isWellFormed ? method(String.prototype.isWellFormed) : null;
  const dataDescriptor = typeof MessageEvent === 'function' ? getDescriptor(MessageEvent.prototype, 'data') : undefined;
  const messageData = dataDescriptor && dataDescriptor.get ? method(dataDescriptor.get) : null;

  const key = '@KEY@';
  const maxUnits = @MAX_UNITS@;
  const pending = new MapCtor();
  let next = 1;

  // Whether `text` is well-formed UTF-16, and a copy with every lone
  // surrogate replaced by U+FFFD.
  function lone(text, fix) {
    let out = '';
    let from = 0;
    for (let i = 0; i < text.length; i++) {
      const c = charCodeAt(text, i);
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length) {
        const d = charCodeAt(text, i + 1);
        if (d >= 0xDC00 && d <= 0xDFFF) { i++; continue; }
      }
      if (c < 0xD800 || c > 0xDFFF) continue;
      if (!fix) return false;
      out = out + slice(text, from, i) + '\uFFFD';
      from = i + 1;
    }
    return fix ? out + slice(text, from) : true;
  }
  function isWellFormed(text) { return nativeIsWellFormed ? nativeIsWellFormed(text) : lone(text, false); }

  listen('message', function (event) {
    const answer = messageData ? messageData(event) : event.data;
    if (typeof answer !== 'object' || answer === null || typeof answer.id !== 'number') return;
    const waiting = mapGet(pending, answer.id);
    if (!waiting) return;
    mapDelete(pending, answer.id);
    if (answer.ok === true) waiting.resolve(answer.value);
    else waiting.reject(answer.value);
  });

  function invoke(command, payload) {
    return new PromiseCtor(function (resolve, reject) {
      // Page code may run here (toString, toJSON, getters); the key is not
      // in reach of it.
      let text = StringCtor(command);
      let payloadText = stringify(payload === undefined ? null : payload);
      if (typeof payloadText !== 'string') payloadText = 'null';
      const wellFormed = isWellFormed(text);
      if (!wellFormed) text = lone(text, true);
      const id = next++;
      const request = '{"key":"' + key + '","id":' + id + ',"cmd":' + stringify(text) +
                      ',"wellFormed":' + (wellFormed ? 'true' : 'false') + ',"payload":' + stringify(payloadText) + '}';
      if (request.length > maxUnits) { reject('@TOO_LARGE@'); return; }
      mapSet(pending, id, freeze({ __proto__: null, resolve: resolve, reject: reject }));
      post(request);
    });
  }

  defineProperty(window, '__VANDRI_INTERNALS__', {
    __proto__: null,
    value: freeze({ invoke: bound(invoke, undefined) }),
    writable: false, enumerable: false, configurable: false
  });

  listenOnWindow('mousedown', function (event) {
    if (event.button !== 0) return;
    const target = event.target;
    if (!(target instanceof ElementCtor) || !closest(target, '[@DRAG@]')) return;
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize'
                  : event.detail === 1 ? 'plugin:window|start_dragging' : null;
    if (command) invoke(command).then(undefined, function () {});
  }, true);
})();
)JS";

std::string replace(std::string text, std::string_view mark, std::string_view value) {
    std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
}

}  // namespace

std::string windows_bridge_script(std::string_view key) {
    std::string script = replace(std::string(kScript), "@KEY@", key);
    script = replace(std::move(script), "@MAX_UNITS@", std::to_string(kMaxRequestUnits));
    script = replace(std::move(script), "@TOO_LARGE@", kRequestTooLarge);
    return replace(std::move(script), "@DRAG@", kDragRegionAttribute);
}

}  // namespace shell::win32
