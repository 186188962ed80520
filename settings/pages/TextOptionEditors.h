// The editors of the text option kinds in the option lists: a text option
// opens the text editor (one line) titled with the option's name; a
// location-style text option opens the subject and location editor in
// location mode. Called once by the frame at start-up.
#pragma once

void RegisterTextOptionEditors();
