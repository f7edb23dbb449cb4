#pragma once
// Qt keeps per-user runtime files in XDG_RUNTIME_DIR. A program started outside a desktop
// session (as root, from cron, in CI) has none, and Qt then prints a warning on every start.

namespace r5::session {

// When XDG_RUNTIME_DIR is unset, points it at Qt's own fallback folder, <temp>/runtime-<user>,
// created private (mode 0700) and checked to be ours. A variable already set is kept. When
// the folder cannot be made safe the variable stays unset, so Qt's own warning still shows.
// Call before the Qt application object is created.
void providePrivateRuntimeFolder();

}  // namespace r5::session
