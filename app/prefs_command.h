/** @file
 * `kelvaro prefs ...`: reads and edits the stored settings of a data folder from the shell.
 */
#pragma once

#include "app/command_line.h"

#include <iosfwd>

namespace app
{

/// Runs the prefs action of `options`; output goes to `out`, errors to `err`. Returns the exit code.
int RunPrefsCommand(const Options& options, std::ostream& out, std::ostream& err);

} // namespace app
