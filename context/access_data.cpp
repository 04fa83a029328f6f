#include "context/access_data.h"

namespace context {

shell::AccessAuthority build_access_authority() { return shell::AccessAuthority{}; }

}  // namespace context
