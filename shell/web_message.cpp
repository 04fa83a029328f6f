#include "shell/web_message.h"

#include <nlohmann/json.hpp>

namespace shell {
namespace {

using Json = nlohmann::json;

// Parsed without exceptions: a text that is not JSON is discarded.
Json parse(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

}  // namespace

std::optional<WebMessageRequest> read_web_message(std::string_view json) {
    if (json.size() > kMaxRequestBytes) return std::nullopt;
    // Only an object, or a string holding one, can be a request: anything
    // else is not parsed at all.
    std::size_t start = json.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || (json[start] != '"' && json[start] != '{')) return std::nullopt;
    Json request = parse(json);
    if (request.is_string()) request = parse(request.get_ref<const std::string&>());
    if (!request.is_object()) return std::nullopt;

    auto key = request.find("key");
    auto id = request.find("id");
    if (key == request.end() || !key->is_string() || id == request.end() || !id->is_number_unsigned()) {
        return std::nullopt;
    }
    WebMessageRequest read;
    read.id = id->get<std::uint64_t>();
    read.key = key->get<std::string>();

    if (auto oversize = request.find("oversize"); oversize != request.end()) {
        if (*oversize == "command") {
            read.oversize = RequestOversize::Command;
        } else if (*oversize == "request") {
            read.oversize = RequestOversize::Request;
        } else {
            return std::nullopt;
        }
        return read;
    }
    auto command = request.find("cmd");
    auto well_formed = request.find("wellFormed");
    if (command == request.end() || !command->is_string() ||
        (well_formed != request.end() && !well_formed->is_boolean())) {
        return std::nullopt;
    }
    read.command = command->get<std::string>();
    // A command that came through JSON is well-formed unless the sender
    // says that it was not.
    read.command_well_formed = well_formed == request.end() || well_formed->get<bool>();
    return read;
}

std::string web_message_answer(std::uint64_t id, const CommandAnswer& answer) {
    return "{\"id\":" + std::to_string(id) + ",\"ok\":" + (answer.ok ? "true" : "false") + ",\"value\":" +
           answer.json + "}";
}

}  // namespace shell
