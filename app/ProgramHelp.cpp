/*
 * Builds the command-line help from a fixed options block, one line per verb from VerbNames with
 * its arguments and meaning taken from kVerbHelp, the view keys for goto, and the device profile
 * list.
 */
#include "app/ProgramHelp.h"

#include <cstdio>
#include <string_view>

#include "app/CommandLine.h"
#include "platform/device/Device.h"
#include "platform/text/Utf.h"

namespace {

struct VerbHelp {
  std::u16string_view verb;
  const char* arguments;
  const char* meaning;
};

// The verbs without help fall back to the bare name, so a new verb is listed
// before anyone writes its line.
constexpr VerbHelp kVerbHelp[] = {
    {u"goto", "VIEW [DAY]", "show a view (DAY: the day number of the date)"},
    {u"next", "", "the next view"},
    {u"prev", "", "the previous view"},
    {u"viewsel", "", "accepted, no action"},
    {u"about", "", "the About page"},
    {u"ver", "", "accepted, no action"},
    {u"open", "ID [DAY]", "the preview of a stored item, without the main window"},
    {u"edit", "ID [DAY]", "the editor of a stored item (in the running program when one runs)"},
    {u"new", "KIND [DAY]", "a new item in its editor (KIND: appointment, task, contact)"},
    {u"config", "", "accepted, no action"},
    {u"exit", "", "close the running program"},
    {u"find", "TEXT", "accepted, no action"},
    {u"tdays", "", "accepted, no action"},
    {u"refresh", "", "the running program reloads its colours"},
    {u"save", "", "the running program writes its settings and colours"},
    {u"load", "", "the running program reads its settings again"},
};

std::string Pad(std::string text, std::size_t width) {
  // Pads with spaces but never cuts: a text as long as the width or longer stays as it is and runs
  // into the next column. Example: ppc-480x640 padded to 13 gains two spaces.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string DeviceProfileList() {
  std::string out;
  // Each profile gets one line: two spaces, its name in a 13-wide column, then its summary.
  for (const plat::device::Profile& p : plat::device::All()) out += "  " + Pad(p.name, 13) + p.summary + "\n";
  return out;
}

std::string ProgramHelpText() {
  std::string out =
      "usage: daymire [OPTION ...] [VERB [ARGUMENT ...]] [FILE.ics|FILE.vcf ...]\n"
      "\n"
      "Options:\n"
      "  --root DIR     the device root (default: $XDG_DATA_HOME/daymire/device); a missing\n"
      "                 folder is made, and the program says so\n"
      "  --device NAME  a fixed device profile (below); without it the window takes any\n"
      "                 size and the desktop's scale (default profile ppc-480x640)\n"
      "  --clock YYYY-MM-DDTHH:MM\n"
      "                 a fixed clock that moves only as the program advances it\n"
      "  --headless     draw into a framebuffer instead of a window; without --script the\n"
      "                 program keeps running until 'daymire --root DIR exit' or a signal\n"
      "  --script FILE  drive the program with a script (tap, key, type, answer, screenshot ...)\n"
      "  --trace        start-up and loading events on standard error\n"
      "  --reminders    start the reminder service in a headless run too\n"
      "  --version      the version\n"
      "  --help         this text\n"
      "\n"
      "Verbs (carried out by the running program when one runs for the device root):\n";
  // VerbNames decides which verbs are listed and in what order; kVerbHelp only adds text, and an
  // entry whose verb VerbNames does not return is never printed.
  for (const std::u16string_view name : VerbNames()) {
    std::string arguments, meaning;
    for (const VerbHelp& h : kVerbHelp) {
      // The loop has no break, so a verb listed twice takes its last entry; a verb with no entry
      // keeps empty arguments and meaning and shows as its bare name.
      if (h.verb == name) {
        arguments = h.arguments;
        meaning = h.meaning;
      }
    }
    // The arguments follow the verb after one space, and the pair is padded to 19: "goto VIEW
    // [DAY]" is 15 characters and gains 4 spaces.
    out += "  " + Pad(plat::ToUtf8(name) + (arguments.empty() ? "" : " " + arguments), 19) + meaning + "\n";
  }
  // This leading space plus the space before each key gives a two-space indent.
  out += "\nViews (for goto):\n ";
  for (const char16_t* key : ShortcutViewKeys()) out += " " + plat::ToUtf8(key);
  out += "\n\nDevice profiles (--device):\n";
  out += DeviceProfileList();
  out +=
      "\nFiles ending in .ics, .ical, .ifb, .vcs or .vcf are imported into the store (by the\n"
      "running program when one runs).\n";
  return out;
}
