/*
 * Builds the bridge script for the Windows web view by filling the marks in a fixed script text
 * with the request key, the command and request byte bounds, and the drag-region attribute. The
 * script does nothing in a frame, where chrome.webview is missing, or where the window property
 * already exists. Otherwise it defines a frozen object holding a bound invoke on a non-writable,
 * non-configurable window property. It posts each request as JSON text built by concatenation, and
 * settles the waiting promise when a message event's data object carries a numeric id found in its
 * pending map.
 */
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
  const closest = method(Element.prototype.closest);
  const nativeIsWellFormed = String.prototype.isWellFormed ? method(String.prototype.isWellFormed) : null;
  const dataDescriptor = typeof MessageEvent === 'function' ? getDescriptor(MessageEvent.prototype, 'data') : undefined;
  const messageData = dataDescriptor && dataDescriptor.get ? method(dataDescriptor.get) : null;

  const key = '@KEY@';
  const maxCommandBytes = @MAX_COMMAND_BYTES@;
  const maxRequestBytes = @MAX_REQUEST_BYTES@;
  const pending = new MapCtor();
  let next = 1;

  function isPair(text, i) {
    return i + 1 < text.length && (charCodeAt(text, i) & 0xFC00) === 0xD800 &&
           (charCodeAt(text, i + 1) & 0xFC00) === 0xDC00;
  }
  function isWellFormed(text) {
    if (nativeIsWellFormed) return nativeIsWellFormed(text);
    for (let i = 0; i < text.length; i++) {
      if ((charCodeAt(text, i) & 0xF800) !== 0xD800) continue;
      if (!isPair(text, i)) return false;
      i++;
    }
    return true;
  }
  // The size of `text` in UTF-8 (a lone surrogate as U+FFFD), counted no
  // further than just past `limit`.
  function utf8Bytes(text, limit) {
    if (text.length > limit) return text.length;
    let bytes = 0;
    for (let i = 0; i < text.length && bytes <= limit; i++) {
      const unit = charCodeAt(text, i);
      if (unit < 0x80) bytes += 1;
      else if (unit < 0x800) bytes += 2;
      else if (isPair(text, i)) { bytes += 4; i++; }
      else bytes += 3;
    }
    return bytes;
  }
  // The request as the host reads it. A request above a bound carries only
  // the mark of that bound, an ill-formed command only the mark that it is:
  // the host answers those with their fixed refusals.
  function request(id, text, payloadText) {
    const head = '{"key":"' + key + '","id":' + id;
    const commandBytes = utf8Bytes(text, maxCommandBytes);
    if (commandBytes > maxCommandBytes) return head + ',"oversize":"command"}';
    if (commandBytes + key.length + utf8Bytes(payloadText, maxRequestBytes) > maxRequestBytes) {
      return head + ',"oversize":"request"}';
    }
    const wellFormed = isWellFormed(text);
    return head + ',"cmd":' + stringify(wellFormed ? text : '') + ',"wellFormed":' + (wellFormed ? 'true' : 'false') + '}';
  }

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
      const text = StringCtor(command);
      let payloadText = stringify(payload === undefined ? null : payload);
      if (typeof payloadText !== 'string') payloadText = 'null';
      const id = next++;
      const message = request(id, text, payloadText);
      mapSet(pending, id, freeze({ __proto__: null, resolve: resolve, reject: reject }));
      post(message);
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

// Only the first occurrence of `mark` is replaced, and each mark appears once in kScript. When the
// mark is absent, the text comes back unchanged.
std::string replace(std::string text, std::string_view mark, std::string_view value) {
    std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
}

}  // namespace

// Bounds are written as decimal literals into the script's constants. In the script, a command
// over the command bound gets only the "command" mark. If the command's bytes plus the key's
// length plus the payload's bytes exceed the request bound, it gets the "request" mark instead. An
// ill-formed command is sent empty with wellFormed false. utf8Bytes returns the length at once
// when there are more code units than the limit, and otherwise stops just past it. With limit 4,
// "ab" + U+00E9 + U+20AC counts 1, 1, 2 and 3 bytes for 7, so the command is oversize.
std::string windows_bridge_script(std::string_view key) {
    std::string script = replace(std::string(kScript), "@KEY@", key);
    script = replace(std::move(script), "@MAX_COMMAND_BYTES@", std::to_string(kMaxCommandBytes));
    script = replace(std::move(script), "@MAX_REQUEST_BYTES@", std::to_string(kMaxRequestBytes));
    // The drag attribute lands inside the selector '[…]', so it must be a bare attribute name for
    // closest() to accept it. The script sends start_dragging on a primary-button mousedown with
    // detail 1 and internal_toggle_maximize with detail 2, and it swallows any refusal.
    return replace(std::move(script), "@DRAG@", kDragRegionAttribute);
}

}  // namespace shell::win32
