// Fuzzes the web-address parser: whatever the text, no crash and no hang;
// an address reads back from its serialised text as itself; and domain-name
// processing of the text agrees with ICU's (the system's ICU, on the same
// Unicode version, with the flags of web addresses).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "shell/idna.h"
#include "shell/utf8.h"
#include "shell/web_address.h"
#include "tests/icu_idna_reference.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& input, const std::string& detail) {
    std::fprintf(stderr, "%s\ninput: %s\n%s\n", what, input.c_str(), detail.c_str());
    std::abort();
}

std::string parts(const shell::WebAddress& a) {
    std::string port = a.port() ? std::to_string(*a.port()) : "-";
    return std::string(a.scheme()) + " | " + std::string(a.username()) + " | " +
           std::string(a.password().value_or("-")) + " | " + std::string(a.host()) + " | " + port + " | " +
           std::string(a.path()) + " | " + std::string(a.query().value_or("-")) + " | " +
           std::string(a.fragment().value_or("-")) + " | " + (a.has_authority() ? "host" : "no host");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);

    auto first = shell::WebAddress::parse(input);
    if (const auto* address = std::get_if<shell::WebAddress>(&first)) {
        auto again = shell::WebAddress::parse(address->text());
        const auto* reread = std::get_if<shell::WebAddress>(&again);
        if (reread == nullptr) {
            fail("the serialised text does not parse", input,
                 address->text() + ": " + std::get<shell::WebAddressError>(again).debug());
        }
        if (reread->text() != address->text() || parts(*reread) != parts(*address)) {
            fail("the serialised text parses otherwise", input,
                 address->text() + "\n  " + parts(*address) + "\n  " + reread->text() + "\n  " + parts(*reread));
        }
    }

    // ICU takes well-formed text only; ill-formed UTF-8 is decoded first.
    std::string domain = shell::utf8_encode(shell::utf8_decode(input));
    if (domain.size() <= 256) {
        std::optional<std::string> ours = shell::idna::to_ascii(shell::utf8_decode(domain));
        std::optional<std::string> icu = testing_support::icu_to_ascii(domain);
        if (ours != icu) {
            fail("domain to ASCII differs from ICU", input,
                 "ours: " + ours.value_or("(failure)") + "\nICU:  " + icu.value_or("(failure)"));
        }
    }
    return 0;
}
