// The application builder: the shell's settings for one run, taken over
// unchanged by run_shell. A product uses the defaults.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

// A certificate the web view accepts for one host in place of a chain to a
// trusted authority.
struct TrustedCertificate {
    std::string host;
    std::string certificate_pem;
};

class ShellBuilder {
public:
    // The shell's defaults: nothing added, nothing switched on.
    static ShellBuilder with_defaults() { return ShellBuilder(); }

    ShellBuilder(ShellBuilder&&) noexcept = default;
    ShellBuilder& operator=(ShellBuilder&&) noexcept = default;
    ShellBuilder(const ShellBuilder&) = delete;
    ShellBuilder& operator=(const ShellBuilder&) = delete;

    // Makes the web views accept exactly this certificate (PEM) for exactly
    // this host, and nothing else in addition. For test servers with a
    // certificate of their own; each call adds one pair.
    ShellBuilder trusting_certificate(std::string host, std::string certificate_pem) && {
        trusted_certificates_.push_back({std::move(host), std::move(certificate_pem)});
        return std::move(*this);
    }
    const std::vector<TrustedCertificate>& trusted_certificates() const { return trusted_certificates_; }

private:
    ShellBuilder() = default;

    std::vector<TrustedCertificate> trusted_certificates_;
};

}  // namespace shell
