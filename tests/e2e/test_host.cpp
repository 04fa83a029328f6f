// A test program built from the product's sources: the same context and
// shell, with the portal page on a local test server (the address is fixed
// when the build is configured, TEST_PORTAL_URL) and a builder that trusts
// the test servers' certificates, each for its one host:
//
//   test_host [--trust HOST CERTIFICATE.pem]...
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
    explicit TestHostSteps(std::vector<Trust> trusted) : trusted_(std::move(trusted)) {}

    shell::ShellBuilder make_builder() override {
        shell::ShellBuilder builder = StartupSteps::make_builder();
        for (Trust& t : trusted_) builder = std::move(builder).trusting_certificate(t.host, t.pem);
        return builder;
    }

    shell::AppContext build_context(context::AssetTable assets, std::source_location where) override {
        return context::build_app_context(std::move(assets), {TEST_PORTAL_URL, product::kVersion}, where);
    }

private:
    std::vector<Trust> trusted_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<Trust> trusted;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--trust" && i + 2 < argc) {
            std::ifstream in(argv[i + 2]);
            std::ostringstream pem;
            pem << in.rdbuf();
            if (!in) {
                std::fprintf(stderr, "test_host: cannot read %s\n", argv[i + 2]);
                return 2;
            }
            trusted.push_back({argv[i + 1], pem.str()});
            i += 2;
        } else {
            std::fprintf(stderr, "usage: test_host [--trust HOST CERTIFICATE.pem]...\n");
            return 2;
        }
    }
    TestHostSteps steps(std::move(trusted));
    run_app(steps);
    return 0;
}
