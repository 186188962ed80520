// The one way into the appointment and task editors for the frame, the views'
// New commands and the item preview: a new appointment or task, or an
// existing item (for one occurrence of a series when the user says so).
//
// Threads: the window thread only; the editors run modally on it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/store/StoreTypes.h"
#include "platform/window/Window.h"

class CPimConnection;
class COptionStore;

// What an editor run ended with.
enum EditorResult : int {
  kEditorNotOpened = -1,  // no such item, the open was refused, or no window could be made
  kEditorCancelled = 0,   // Cancel: nothing written
  kEditorSaved = 1,       // the item was written to the store
  kEditorUnchanged = 2,   // accepted (OK or Back) with nothing changed: nothing written
};

// What the editors use of the frame: the store connection (null: a
// connection of their own for each save) and the settings ("Rmd.*",
// null: the current settings store).
struct EditorServices {
  CPimConnection* connection = nullptr;
  const COptionStore* settings = nullptr;
};
void SetEditorServices(const EditorServices& services);
const EditorServices& CurrentEditorServices();

int EditNewAppointment(plat::ui::WindowId parent, double start, double end, const std::u16string& categories);
int EditNewTask(plat::ui::WindowId parent, double start, double due, const std::u16string& categories);
int EditExistingItem(plat::ui::WindowId parent, plat::store::ItemKind kind, std::uint32_t id, double date);
