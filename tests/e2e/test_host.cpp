// A test program built from the product's sources: the same context and
// shell, with the portal page on a local test server (the address is fixed
// when the build is configured, TEST_PORTAL_URL) and a builder that trusts
// the test servers' certificates, each for its one host:
//
//   test_host [--trust HOST CERTIFICATE.pem]... [--bridge-world-script FILE]
//
// A bridge-world script runs in the command bridge's own script world, where
// it can speak to the host's message handler directly, as no page can.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "context/build_app_context.h"
#include "src/lib.h"

namespace {

struct Trust {
    std::string host;
    std::string pem;
};

class TestHostSteps final : public StartupSteps {
public:
    TestHostSteps(std::vector<Trust> trusted, std::string bridge_world_script)
        : trusted_(std::move(trusted)), bridge_world_script_(std::move(bridge_world_script)) {}

    shell::ShellBuilder make_builder() override {
        shell::ShellBuilder builder = StartupSteps::make_builder();
        for (Trust& t : trusted_) builder = std::move(builder).trusting_certificate(t.host, t.pem);
        if (!bridge_world_script_.empty()) builder = std::move(builder).with_bridge_world_script(bridge_world_script_);
        return builder;
    }

    shell::AppContext build_context(context::AssetTable assets, std::source_location where) override {
        return context::build_app_context(std::move(assets), {TEST_PORTAL_URL, product::kVersion}, where);
    }

private:
    std::vector<Trust> trusted_;
    std::string bridge_world_script_;
};

bool read_file(const char* path, std::string& text) {
    std::ifstream in(path);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "test_host: cannot read %s\n", path);
        return false;
    }
    text = content.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Trust> trusted;
    std::string bridge_world_script;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--trust" && i + 2 < argc) {
            Trust trust{argv[i + 1], {}};
            if (!read_file(argv[i + 2], trust.pem)) return 2;
            trusted.push_back(std::move(trust));
            i += 2;
        } else if (std::string(argv[i]) == "--bridge-world-script" && i + 1 < argc) {
            if (!read_file(argv[i + 1], bridge_world_script)) return 2;
            i += 1;
        } else {
            std::fprintf(stderr, "usage: test_host [--trust HOST CERTIFICATE.pem]...\n");
            return 2;
        }
    }
    TestHostSteps steps(std::move(trusted), std::move(bridge_world_script));
    run_app(steps);
    return 0;
}
