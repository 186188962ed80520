// What the desktop's shortcuts do (see DesktopKeys.h): CApplication's part.
#include "app/Application.h"

#include "base/CommandIds.h"
#include "base/Message.h"
#include "base/StringIds.h"
#include "base/WindowMessages.h"
#include "platform/controls/MessageBoxStyle.h"
#include "views/ItemCommands.h"
#include "views/KeysHelpDlg.h"
#include "views/MessageBoxes.h"

namespace ui = plat::ui;

// Carries out a shortcut that CDesktopKeys posted as kMsgDesktopKey. Item-level actions go to the
// current view's window when there is one; application-level ones go through OnAppCommand or are
// posted to the main window.
void CApplication::OnDesktopKey(DesktopShortcut shortcut) {
  const ui::WindowId main = MainWindow();
  CView* view = viewManager_.CurrentView();
  const ui::WindowId viewWindow = view ? view->Handle() : ui::WindowId{};
  switch (shortcut) {
    case DesktopShortcut::kNewItem:
      // A contacts view gets its own new-contact command; a tasks view gets a new task; any other
      // view, or none, gets a new appointment.
      if (view && view->PrimaryKind() == kKindContacts)
        ui::Post(viewWindow, ui::msg::Command, ui::MakeParam(kCmdNewContact, 0), 0);
      else
        OnAppCommand(view && view->PrimaryKind() == kKindTasks ? kCmdNewTask : kCmdNewAppointment);
      break;
    case DesktopShortcut::kSearch:
      // Search is a plain view switch with day 0.
      ui::Post(main, kMsgSwitchView, static_cast<std::uintptr_t>(ViewNumber(ViewId::kSearch)), 0);
      break;
    case DesktopShortcut::kDelete:
      // The views that list items delete the selected one (with their question).
      if (viewWindow) ui::Post(viewWindow, ui::msg::Command, ui::MakeParam(kCmdDeleteItem, 0), 0);
      break;
    case DesktopShortcut::kQuit:
      // Quit uses a posted Close, the same path as closing the window.
      ui::Post(main, ui::msg::Close);
      break;
    case DesktopShortcut::kOptions:
      OnAppCommand(kCmdOptions);
      break;
    case DesktopShortcut::kHelp:
      CKeysHelpDlg::Show(main, viewManager_.CurrentId(), ui::SoftKeyTarget(main));
      break;
    case DesktopShortcut::kUndo:
      UndoLastChange();
      break;
    case DesktopShortcut::kNone:
      break;
  }
}

void CApplication::UndoLastChange() {
  // With nothing to undo the user is told so and nothing changes; a failed undo is traced with the
  // store's message and shown as a warning.
  if (!undo_.CanUndo()) {
    ShowMessage(MessageOwnerOf(MainWindow()), kStrUndoNothing, 0, ui::mbstyle::Ok | ui::mbstyle::IconInformation);
    return;
  }
  const plat::store::Status status = undo_.Undo();
  Trace(status ? "undo" : "undo failed: " + status.message);
  if (!status)
    ShowMessage(MessageOwnerOf(MainWindow()), kStrUndoFailed, 0, ui::mbstyle::Ok | ui::mbstyle::IconWarning);
}
