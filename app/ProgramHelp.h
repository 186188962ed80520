// The program's own command-line help (`daymire --help`): the options, the
// verbs a line can carry, the view keys and the device profiles, for people
// reading a terminal.
#pragma once

#include <string>

// The whole help text, lines ending in '\n'.
std::string ProgramHelpText();
// "  ppc-480x640  Pocket PC, ...\n" for every built-in device profile.
std::string DeviceProfileList();
