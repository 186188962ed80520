// What the PIM layer needs from the window system, as small interfaces.
//
// CPimNotifyTarget: where a store change is announced (the main window with
// its message 0x8001). Post must not block: it queues the message.
// CPimPrompt: the questions the item wrappers ask (occurrence, exceptions,
// meeting update); the wrappers ask only through PimAsk. Without a prompt set
// for the process, questions go to ShowMessage of base/Message.h (the
// presenter the frame installs).
// CPimCategorySink: the category registry, told about the categories of items
// the store reports as created.
// CPimChangeObserver: the long-lived item lists, patched per change.
#pragma once

#include <cstdint>
#include <string_view>

// Opaque owner window of the window system (null: none).
using PimWindow = void*;

// Language string ids of the questions.
namespace pimtext {
constexpr int kOccurrenceQuestion = 5001;  // open only this occurrence?
constexpr int kOccurrenceCaption = 811;
constexpr int kExceptionsQuestion = 5002;  // changing the series drops its exceptions
constexpr int kMeetingQuestion = 5004;     // send the update to the attendees?
constexpr int kSaveCaption = 1002;
}  // namespace pimtext

class CPimNotifyTarget {
 public:
  virtual ~CPimNotifyTarget() = default;
  virtual void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

class CPimPrompt {
 public:
  virtual ~CPimPrompt() = default;
  // Shows a message box (text id, caption id, a style of
  // platform/controls/MessageBoxStyle.h) and returns the answer
  // (plat::ui::answer::Yes ...).
  virtual int ShowMessage(PimWindow owner, int textId, int captionId, unsigned style) = 0;
  // A keypad device offers Yes/No where a touch device offers Yes/No/Cancel.
  virtual bool IsSmartphone() const { return false; }
};

// The process's prompt (null: the application's ShowMessage, and the device
// kind of the device profile). Set at start-up and by tests.
void SetPimPrompt(CPimPrompt* prompt);
CPimPrompt* GetPimPrompt();
// Asks through the process's prompt.
int PimAsk(PimWindow owner, int textId, int captionId, unsigned style);
bool PimIsSmartphone();

class CPimCategorySink {
 public:
  virtual ~CPimCategorySink() = default;
  // Registers a category met on a new item (not written to the store).
  virtual void RegisterCategory(std::u16string_view name) = 0;
};

class CPimChangeObserver {
 public:
  virtual ~CPimChangeObserver() = default;
  // One of the six change messages for an item.
  virtual void OnStoreChange(std::uint32_t id, std::uint32_t message) = 0;
};
