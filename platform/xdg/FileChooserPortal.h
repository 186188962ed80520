// The desktop's file chooser portal (org.freedesktop.portal.FileChooser on
// the session bus): the desktop's own dialog for a file to open or to save,
// outside the program's sandbox and in the desktop's style.
//
// Threads: a call blocks its thread until the user has answered; it runs the
// portal's reply on a context of its own and calls `idle` about every 20 ms
// meanwhile (the caller keeps its windows painted there). One call at a time
// per thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plat::xdg {

struct FileFilter {
  std::string label;                  // "Calendar files"
  std::vector<std::string> patterns;  // "*.ics", "*.vcf"
};

struct FileChoiceRequest {
  bool save = false;          // a file to write (SaveFile) or to read (OpenFile)
  std::string title;          // the dialog's title
  std::string currentName;    // save: the proposed file name
  std::string currentFolder;  // save: the folder to start in (Linux path; "" the portal's choice)
  std::vector<FileFilter> filters;
};

enum class PortalAnswer {
  kUnavailable,  // no session bus or no portal runs: use a chooser of your own
  kCancelled,    // the user closed the dialog
  kChosen,       // path holds the file
};

struct FileChoice {
  PortalAnswer answer = PortalAnswer::kUnavailable;
  std::string path;   // kChosen: a local Linux path
  std::string error;  // kUnavailable: why
};

// Whether the session bus has a portal for file choices (a quick look, no dialog).
bool FileChooserPortalRuns();
// Shows the portal's dialog and waits for the answer.
FileChoice ChooseFileThroughPortal(const FileChoiceRequest& request, const std::function<void()>& idle = {});

}  // namespace plat::xdg
