// The game binary. The platform calls the game: this file only reads the command line
// and hands over to one of the three ways of running it.
#include <iostream>

#include "app/headless/Driver.h"
#include "app/headless/Options.h"
#if defined(TRUCKLOAD_HAS_SDL)
#include "app/sdl/FrontEnd.h"
#endif

int main(int argc, char** argv) {
    driver::ParseOutcome parsed = driver::ParseOptions(argc, argv);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.exitCode;
    }
    driver::DriverOptions options = *parsed.options;
    // A player at a terminal, or a script's log, must see what went wrong with the save
    // or a level even when no window or report shows it.
    options.echoWarnings = true;

    if (options.headless) return driver::RunHeadless(options, std::cout, std::cerr);

#if defined(TRUCKLOAD_HAS_SDL)
    // --screenshot FILE, or else the window.
    return app::RunFrontEnd(options, std::cerr);
#else
    std::cerr << "truckload: this build has no window (built without SDL); use --headless\n";
    return 2;
#endif
}
