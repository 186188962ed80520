// The program's event sounds, played through the desktop's sound theme
// (libcanberra) under the theme's own names, unless the desktop has event
// sounds turned off (GSettings org.gnome.desktop.sound event-sounds, where
// that schema is installed). A headless run hands them to a sink instead
// (the trace), so a script can see which sounds a run made.
#pragma once

#include <functional>
#include <string_view>

namespace plat::sound {

enum class Event {
  Information,  // "dialog-information": settings or colours reloaded
  Question,     // "dialog-question": a tap-and-hold recognised
  Exclamation,  // "dialog-warning": a warning with no box of its own
  Error,        // "dialog-error": the program cannot go on
  Completion,   // "complete": a task marked complete
};

// The sound theme's name of an event.
std::string_view ThemeName(Event event);

// Plays the event's sound (or hands it to the sink). Any thread; returns at
// once, the sound plays on.
void Play(Event event);

// The sink: when set, every event goes to it and none to the desktop
// (headless runs, tests). Empty: the desktop plays them.
using Sink = std::function<void(Event)>;
void SetSink(Sink sink);

// Whether the desktop lets programs play event sounds: false when its
// setting turns them off; true where there is no such setting.
bool DesktopAllowsEventSounds();

}  // namespace plat::sound
