/*
 * Builds the two document-start scripts by filling placeholder marks in fixed JavaScript text.
 * Page code calls invoke, which dispatches a request event with a fresh numeric id. The bridge
 * script parses that request, adds the key, measures sizes and posts to the host handler. It then
 * dispatches the answer as a response event, and that event settles the pending promise with the
 * same id.
 */
#include "shell/bridge_scripts.h"

#include <string>

#include "shell/command_bridge.h"

namespace shell {
namespace {

// Runs in the shell's world. Requests arrive as JSON text in the detail of a
// "vandri-ipc-request" event; answers go back the same way. Before a request
// leaves the page's side, its sizes are measured and its command is checked
// for well-formed UTF-16: the host is sent neither an oversized text nor an
// ill-formed one (the engine's conversion would cut it short), only the mark
// of what was found, so that the host answers with the fixed refusal.
constexpr std::string_view kBridgeScript = R"JS((function () {
  'use strict';
  const key = '@KEY@';
  const handler = window.webkit.messageHandlers['@HANDLER@'];
  const maxCommandBytes = @MAX_COMMAND_BYTES@;
  const maxRequestBytes = @MAX_REQUEST_BYTES@;
  function isPair(text, i) {
    return i + 1 < text.length && (text.charCodeAt(i) & 0xFC00) === 0xD800 &&
           (text.charCodeAt(i + 1) & 0xFC00) === 0xDC00;
  }
  // The size of `text` in UTF-8, counted no further than just past `limit`.
  function utf8Bytes(text, limit) {
    if (text.length > limit) return text.length;
    let bytes = 0;
    for (let i = 0; i < text.length && bytes <= limit; i++) {
      const unit = text.charCodeAt(i);
      if (unit < 0x80) bytes += 1;
      else if (unit < 0x800) bytes += 2;
      else if (isPair(text, i)) { bytes += 4; i++; }
      else bytes += 3;
    }
    return bytes;
  }
  function isWellFormed(text) {
    for (let i = 0; i < text.length; i++) {
      if ((text.charCodeAt(i) & 0xF800) !== 0xD800) continue;
      if (!isPair(text, i)) return false;
      i++;
    }
    return true;
  }
  function message(cmd, payload) {
    const commandBytes = utf8Bytes(cmd, maxCommandBytes);
    if (commandBytes > maxCommandBytes) return { key: key, oversize: 'command' };
    if (commandBytes + key.length + utf8Bytes(payload, maxRequestBytes) > maxRequestBytes) {
      return { key: key, oversize: 'request' };
    }
    const wellFormed = isWellFormed(cmd);
    return { key: key, cmd: wellFormed ? cmd : '', wellFormed: wellFormed, payload: payload, oversize: '' };
  }
  window.addEventListener('vandri-ipc-request', function (event) {
    let request;
    try { request = JSON.parse(event.detail); } catch (e) { return; }
    if (!request || typeof request.cmd !== 'string' || typeof request.id !== 'number') return;
    const payload = JSON.stringify(request.payload === undefined ? null : request.payload);
    handler.postMessage(message(request.cmd, payload))
      .then(function (answer) {
        // A request the host dropped settles with nothing: no answer.
        if (typeof answer !== 'string') return;
        window.dispatchEvent(new CustomEvent('vandri-ipc-response', {
          detail: JSON.stringify({ id: request.id, answer: JSON.parse(answer) })
        }));
      }, function () {});
  }, true);
})();
)JS";

// A second run returns early because __VANDRI_INTERNALS__ is already set, and the property is
// frozen and non-configurable, so page code cannot swap invoke. A response whose id has no pending
// entry is ignored, and answer.ok picks resolve or reject. In a drag region, a left press with
// detail 2 toggles maximize and detail 1 starts dragging. Later clicks send nothing, and failed
// commands are swallowed.
constexpr std::string_view kPageScript = R"JS((function () {
  'use strict';
  if (window.__VANDRI_INTERNALS__) return;
  let next = 1;
  const pending = new Map();
  window.addEventListener('vandri-ipc-response', function (event) {
    let response;
    try { response = JSON.parse(event.detail); } catch (e) { return; }
    const waiting = pending.get(response.id);
    if (!waiting) return;
    pending.delete(response.id);
    if (response.answer.ok) waiting.resolve(response.answer.value);
    else waiting.reject(response.answer.value);
  }, true);
  function invoke(cmd, payload) {
    return new Promise(function (resolve, reject) {
      const id = next++;
      pending.set(id, { resolve: resolve, reject: reject });
      window.dispatchEvent(new CustomEvent('vandri-ipc-request', {
        detail: JSON.stringify({ id: id, cmd: String(cmd), payload: payload })
      }));
    });
  }
  Object.defineProperty(window, '__VANDRI_INTERNALS__', {
    value: Object.freeze({ invoke: invoke }), writable: false, configurable: false
  });
  document.addEventListener('mousedown', function (event) {
    if (event.button !== 0) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || !target.closest('[@DRAG@]')) return;
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize'
                  : event.detail === 1 ? 'plugin:window|start_dragging' : null;
    if (command) invoke(command).catch(function () {});
  }, true);
})();
)JS";

// Replaces every occurrence of mark and resumes the search just past each inserted value, so a
// value holding the mark is not expanded again. Example: "@K@-@K@" with value "ab" is found at 0,
// then at 3, and becomes "ab-ab".
std::string replace_all(std::string text, std::string_view mark, std::string_view value) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

}  // namespace

// The key goes in last, so no later pass searches the key's text for a mark. It lands inside
// single quotes in the script, and a hex key holds no quote to close them.
std::string bridge_script(std::string_view key) {
    std::string script = replace_all(std::string(kBridgeScript), "@HANDLER@", kBridgeHandler);
    // The numbers come from the same constants that handle_command_request checks, so the script
    // refuses at the host's bounds.
    script = replace_all(std::move(script), "@MAX_COMMAND_BYTES@", std::to_string(kMaxCommandBytes));
    script = replace_all(std::move(script), "@MAX_REQUEST_BYTES@", std::to_string(kMaxRequestBytes));
    return replace_all(std::move(script), "@KEY@", key);
}

// The attribute is filled into a closest('[...]') selector, so a press on any element inside a
// marked one also starts a drag.
std::string page_script() { return replace_all(std::string(kPageScript), "@DRAG@", kDragRegionAttribute); }

}  // namespace shell
