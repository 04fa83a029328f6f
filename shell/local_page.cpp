/*
 * Classifies a page as local when its scheme is one of the shell's own or when it shares the
 * origin of a front end given as a web address. page_origin parses the reported address and passes
 * no own schemes. An address that does not parse is remote, carrying its text.
 */
#include "shell/local_page.h"

#include <algorithm>

namespace shell {

bool is_local_page(const WebAddress& page, const std::optional<FrontEndLocation>& front_end,
                   std::span<const std::string_view> own_schemes) {
    if (std::find(own_schemes.begin(), own_schemes.end(), page.scheme()) != own_schemes.end()) return true;
    if (!front_end) return false;
    // A front end that is a folder or file list never makes a page local here.
    const auto* address = std::get_if<WebAddress>(&*front_end);
    return address != nullptr && page.same_origin(*address);
}

RequestOrigin page_origin(std::string_view address, const std::optional<FrontEndLocation>& front_end) {
    std::span<const std::string_view> own_schemes;
    WebAddressResult parsed = WebAddress::parse(address);
    const WebAddress* page = std::get_if<WebAddress>(&parsed);
    if (page != nullptr && is_local_page(*page, front_end, own_schemes)) return RequestOrigin::local();
    return RequestOrigin::remote(std::string(address));
}

}  // namespace shell
