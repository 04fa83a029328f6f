#include "context/permission_catalogue.h"

namespace context {

shell::PermissionCatalogue build_permission_catalogue() { return {}; }

}  // namespace context
