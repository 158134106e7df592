#pragma once

#include "shell/channel.hpp"

namespace brindle {

// The one capability of the main window: every method the compiled-in page may call.
PermissionSet mainCapability();

}  // namespace brindle
