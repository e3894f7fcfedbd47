// The commands of the game binary that need SDL: the window (play) and --screenshot.
// main() hands over here once the command line is parsed. Both run the real level
// scene through the headless driver's session, so a screenshot shows exactly what a
// scripted run reaches.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "app/headless/Driver.h"
#include "app/headless/Options.h"

namespace app {

// The window, or the screenshot when options.screenshot is set. Returns the exit code.
int RunFrontEnd(const driver::DriverOptions& options, std::ostream& err);

// --screenshot FILE: plays the script (if any) and --after seconds headless, then draws
// the frame with the software renderer and writes the PNG. 0 when written, 1 when a
// script command or the picture failed, 2 for a refused level, script or font.
int RunScreenshotCommand(const driver::DriverOptions& options, std::ostream& err);
// Play in a window on the stored level (or the one the options name).
int RunPlayCommand(const driver::DriverOptions& options, std::ostream& err);

// Runs a session to the moment of the picture; empty on success, else what failed.
std::string PlayToPicture(driver::Session& session, const driver::DriverOptions& options);

}  // namespace app
