#pragma once

#include <QString>

namespace platform
{

// The folder of the program's local sockets and lock files. When
// XDG_RUNTIME_DIR is unset or empty (root or remote shells), sets it to the
// folder Qt would fall back to, runtime-<user> in the temporary folder, made
// or kept as the user's own with mode 0700, so that every copy of the program
// meets in the same place and Qt does not warn at each look-up. A path there
// that is not such a folder (a link, another owner's) is left alone: the
// variable stays unset and an empty string comes back. Call before the
// application object.
QString EnsureRuntimeFolder();

} // namespace platform
