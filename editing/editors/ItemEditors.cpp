/*
 * Runs the appointment or task editor modally and returns its result code, for a new item or an
 * existing one. It also holds one process-wide EditorServices value that the frame sets and the
 * editors read back.
 */
#include "editing/editors/ItemEditors.h"

#include "base/Log.h"
#include "editing/editors/AppointmentEditor.h"
#include "editing/editors/TaskEditor.h"

namespace {
EditorServices& Services() {
  static EditorServices services;  // window thread only
  return services;
}
}  // namespace

void SetEditorServices(const EditorServices& services) { Services() = services; }
const EditorServices& CurrentEditorServices() { return Services(); }

int EditNewAppointment(plat::ui::WindowId parent, double start, double end,
                       const std::u16string& categories) {
  CPIMDlg_AppointmentEditor editor;
  return editor.EditNew(parent, start, end, categories);
}

int EditNewTask(plat::ui::WindowId parent, double start, double due, const std::u16string& categories) {
  CPIMDlg_TaskEditor editor;
  return editor.EditNew(parent, start, due, categories);
}

// Only appointments and tasks have an editor here. Any other kind, such as a contact, is logged
// and gets kEditorNotOpened without making a window.
int EditExistingItem(plat::ui::WindowId parent, plat::store::ItemKind kind, std::uint32_t id, double date) {
  switch (kind) {
    case plat::store::ItemKind::kAppointment: {
      CPIMDlg_AppointmentEditor editor;
      return editor.EditExisting(parent, id, date);
    }
    case plat::store::ItemKind::kTask: {
      CPIMDlg_TaskEditor editor;
      return editor.EditExisting(parent, id, date);
    }
    default:
      LogFormat(u"Item %u is neither an appointment nor a task: no editor", id);
      return kEditorNotOpened;
  }
}
