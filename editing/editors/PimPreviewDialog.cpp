/*
 * Shows one appointment or task read-only in a modal dialog and carries out the menu's actions on
 * it; contacts go to the contact screens instead. Show stores the item's identity, then loops:
 * each pass makes a fresh preview object, runs the dialog, and releases the preview and menu.
 * OnInitDialog builds the soft-key bar and action menu, places the viewer and posts
 * kMsgPreviewBuild, whose handler calls BuildPage to read the item and render it. Each command
 * ends the dialog with a code that Show turns into its answer; a task marked complete ends it with
 * a code that starts another pass.
 */
#include "editing/editors/PimPreviewDialog.h"

#include "base/Language.h"
#include "base/Log.h"
#include "base/Message.h"
#include "editing/HtmlViewer.h"
#include "editing/PreviewContent.h"
#include "editing/editors/ContactScreens.h"
#include "pim/PimItem.h"
#include "platform/controls/Menu.h"
#include "platform/store/Item.h"
#include "platform/store/Tags.h"
#include "platform/time/Clock.h"
#include "views/ItemDelete.h"
#include "views/ItemLine.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;
namespace tag = plat::store::tag;
using plat::store::ItemKind;

namespace {

constexpr int kIconTask = 275;
constexpr int kIconAppointment = 276;

constexpr std::uint32_t kLabelCancel = 409;
constexpr std::uint32_t kLabelDone = 407;
constexpr std::uint32_t kLabelDelete = 419;
constexpr std::uint32_t kLabelEdit = 423;
constexpr std::uint32_t kLabelMenu = 462;
constexpr std::uint32_t kLabelBeamAppointment = 4700;
constexpr std::uint32_t kLabelBeamTask = 4701;
constexpr std::uint32_t kLabelCreateTask = 4702;
constexpr std::uint32_t kLabelCreateAppointment = 4703;
constexpr std::uint32_t kTextCounterpartMade = 4706;
constexpr std::uint32_t kLabelMarkComplete = 4707;
constexpr std::uint32_t kTextNotSaved = 5002;
constexpr std::uint32_t kTextNotBeamed = 14830;

std::u16string Label(std::uint32_t id) { return std::u16string(LoadText(id).View()); }

MessageOwner OwnerOf(ui::WindowId w) {
  return reinterpret_cast<MessageOwner>(static_cast<std::uintptr_t>(w.value));
}

}  // namespace

CPIMPreviewDialog::~CPIMPreviewDialog() = default;

bool CPIMPreviewDialog::Show(ui::WindowId parent, std::uint32_t id, ItemKind kind, double date, bool edit,
                             double occurrenceDate) {
  // These are stored before any branch because BuildPage, TaskIsOpen and OnCommand read them while
  // the dialog runs.
  id_ = id;
  kind_ = kind;
  date_ = date;
  occurrenceDate_ = occurrenceDate;
  // Contacts never reach the loop below. With edit set, any result other than kContactNotFound
  // counts as success.
  if (kind == ItemKind::kContact) {
    // A contact has no page of its own: its card, or its editor.
    if (edit) return EditContact(parent, services_, id) != kContactNotFound;
    return ShowContactCard(parent, services_, id);
  }
  if (kind != ItemKind::kAppointment && kind != ItemKind::kTask) return false;
  for (;;) {
    // This is reset on every pass, so a read failure in an earlier pass cannot carry over into the
    // page shown after marking complete.
    unreadable_ = false;
    if (kind == ItemKind::kTask)
      preview_ = std::make_unique<CHtmlTaskPreview>();
    else
      preview_ = std::make_unique<CHtmlApptPreview>();
    const int result = DoModal(parent, kDialogTemplateCaptioned, std::u16string(), true,
                               kind == ItemKind::kTask ? kIconTask : kIconAppointment);
    // Both are released after each run, so Preview() is null outside a run and every pass starts
    // with a new viewer and menu.
    preview_.reset();
    actions_.reset();
    // A task marked complete: shown again in its new state.
    if (result == static_cast<int>(kCmdPreviewMarkComplete)) continue;
    // The build handler ends an unreadable task with 2, which the check below would otherwise
    // count as success.
    if (unreadable_) return false;
    // In this class, 1 comes from Done, Cancel, OK, a delete or a saved edit, 0 comes from an edit
    // that did not save, and 2 comes only from the unreadable path handled above.
    return result == 1 || result == 2;
  }
}

bool CPIMPreviewDialog::TaskIsOpen() const {
  if (!services_.connection) return false;
  plat::store::Item item;
  if (!services_.connection->GetStoreItem(id_, item).ok() || item.Kind() != ItemKind::kTask) return false;
  // A task is open only when both hold: the complete flag is clear and there is no completion
  // date.
  return !item.BoolProp(tag::kComplete) && IsNoDate(item.Date(tag::kDateCompleted));
}

std::intptr_t CPIMPreviewDialog::OnInitDialog(ui::WindowId w, std::uintptr_t wparam, std::intptr_t lparam,
                                              unsigned) {
  CDialogWnd::OnInitDialog(w, wparam, lparam, 0);
  const bool task = kind_ == ItemKind::kTask;
  auto bar = ui::Menu::Make();
  actions_ = ui::Menu::Make();
  // With an edit callback, Edit takes the left soft key and the top of the menu. Without one, the
  // left key is Done, which closes the dialog like Cancel.
  if (services_.edit) {
    bar->Append(kCmdPreviewEdit, Label(kLabelEdit));
    actions_->Append(kCmdPreviewEdit, Label(kLabelEdit));
  } else {
    bar->Append(kCmdDialogDone, Label(kLabelDone));
  }
  // Mark Complete is offered only while the task is open, so after a successful mark the next pass
  // no longer shows it.
  if (task && TaskIsOpen()) actions_->Append(kCmdPreviewMarkComplete, Label(kLabelMarkComplete));
  actions_->Append(kCmdPreviewDelete, Label(kLabelDelete));
  actions_->Append(kCmdPreviewBeam, Label(task ? kLabelBeamTask : kLabelBeamAppointment));
  if (task)
    actions_->Append(kCmdPreviewCreateAppointment, Label(kLabelCreateAppointment));
  else
    actions_->Append(kCmdPreviewCreateTask, Label(kLabelCreateTask));
  actions_->Append(kCmdDialogCancel, Label(kLabelCancel));
  bar->AppendSubmenu(Label(kLabelMenu), actions_);
  CreateMenuBar(w, bar);
  OverrideBackKey();

  ui::Rect area = ui::ClientRect(w);
  // When the dialog has a title strip, the viewer starts below it so the strip's indicator icons
  // stay visible.
  if (strip_) area.top += CurrentTitleStripMetrics().height;
  if (preview_) {
    preview_->SetArea(area);
    if (preview_->CreateViewer(w)) ui::SetFocusTo(preview_->Viewer());
  }
  // The page is built later from the message queue, after this handler returns, by the
  // kMsgPreviewBuild handler in OnOtherMessage.
  ui::Post(w, kMsgPreviewBuild, 0, 0);
  return 1;
}

bool CPIMPreviewDialog::BuildPage() {
  // A missing viewer, whether creation failed or no run is active, counts as a read failure.
  if (!preview_ || !preview_->Viewer()) return false;
  const PreviewAppearance look = PreviewAppearanceFrom(services_.settings, services_.colours, services_.face,
                                                       services_.eastAsian, kind_ == ItemKind::kAppointment);
  preview_->SetAppearance(look);
  if (kind_ == ItemKind::kTask) {
    COutlookMobileTask item;
    // Tasks open with NoDate. Any result other than 1 is a read failure.
    if (item.Open(services_.connection, nullptr, id_, 0, kLoadRichNotes, NoDate) != 1) return false;
    const TaskPreviewContent content = TaskContentOf(item);
    SetTitle(content.subject);
    std::vector<std::u16string> names;
    ItemLineContext ctx;
    ctx.now = plat::Clock::NowOle();
    TaskTrailingIconNames(Resources(), item, ctx, names);
    ShowIndicatorIcons(names);
    // This cast depends on Show having made a CHtmlTaskPreview whenever kind_ is a task.
    return static_cast<CHtmlTaskPreview&>(*preview_).ShowTask(content);
  }
  // The occurrence asked for, without a question; a single appointment shows
  // its own times whatever date it was opened on.
  COutlookMobileAppointment item;
  item.openFlags = 0x100;
  // With occurrenceDate set, the occurrence at that date is read; with NoDate, date_ from the view
  // is used.
  const double when = IsNoDate(occurrenceDate_) ? date_ : occurrenceDate_;
  if (item.Open(services_.connection, nullptr, id_, 0, kLoadRichNotes, when) != 1) return false;
  const double start = item.isOccurrence ? item.occurrenceStart : item.start;
  const double end = item.isOccurrence ? item.occurrenceEnd : item.end;
  const ApptPreviewContent content = ApptContentOf(item, start, end, services_.settings);
  SetTitle(content.subject);
  std::vector<std::u16string> leading, trailing;
  ItemLineContext ctx;
  ctx.now = plat::Clock::NowOle();
  AppointmentIconNames(Resources(), item, ctx, leading, trailing);
  // Leading and trailing icons go to the title strip as one list, leading first.
  leading.insert(leading.end(), trailing.begin(), trailing.end());
  ShowIndicatorIcons(leading);
  return static_cast<CHtmlApptPreview&>(*preview_).ShowAppointment(content);
}

const CViewResources& CPIMPreviewDialog::Resources() const {
  return services_.resources ? *services_.resources : ViewResources();
}

void CPIMPreviewDialog::ShowIndicatorIcons(const std::vector<std::u16string>& names) {
  // At the strip's icon size (16, 22 or 32 pixels by the dots per inch), one
  // icon's width apart.
  const int size = CurrentTitleStripMetrics().iconSize;
  std::vector<plat::gdi::IconPtr> icons;
  for (const std::u16string& name : names) {
    // Names with no icon at that size are skipped, so the strip can show fewer icons than there
    // are names.
    if (plat::gdi::IconPtr icon = NamedIcon(Resources(), name, size, true)) icons.push_back(std::move(icon));
  }
  SetTitleIcons(size, std::move(icons));
}

void CPIMPreviewDialog::LayoutControls(ui::WindowId, const ui::Rect& client) {
  if (preview_ && preview_->Viewer()) ui::Place(preview_->Viewer(), client);
}

void CPIMPreviewDialog::OnSetFocus(ui::WindowId) {
  if (preview_ && preview_->Viewer()) ui::SetFocusTo(preview_->Viewer());
}

void CPIMPreviewDialog::MessageBox(std::uint32_t textId, unsigned style) {
  ShowMessage(OwnerOf(window_), textId, 0, style);
}

void CPIMPreviewDialog::CreateCounterpart() {
  // 0 means nothing was made; any nonzero id from CreateCounterpart counts as success.
  std::uint32_t made = 0;
  if (kind_ == ItemKind::kAppointment) {
    COutlookMobileAppointment item;
    item.openFlags = 0x100;  // the occurrence at the date, without asking
    const double when = IsNoDate(occurrenceDate_) ? date_ : occurrenceDate_;
    // The counterpart is made from the same occurrence the page shows, opened without rich notes.
    if (item.Open(services_.connection, nullptr, id_, 0, 0, when) == 1)
      made = item.CreateCounterpart(services_.connection, nullptr);
  } else {
    COutlookMobileTask item;
    if (item.Open(services_.connection, nullptr, id_, 0, 0, NoDate) == 1)
      made = item.CreateCounterpart(services_.connection, nullptr);
  }
  // Success is confirmed to the user, while failure is only logged. The dialog stays open either
  // way.
  if (made != 0) {
    MessageBox(kTextCounterpartMade, ui::mbstyle::Ok | ui::mbstyle::IconInformation);
  } else {
    LogFormat(u"Item preview: no counterpart was made for item %u.", id_);
  }
}

void CPIMPreviewDialog::OnCommand(ui::WindowId w, std::uint32_t id, ui::WindowId, std::uint32_t) {
  switch (id) {
    case kCmdPreviewEdit: {
      if (!services_.edit) break;
      // Only an appointment with an occurrence date passes that date. Tasks, and appointments
      // without one, pass date_.
      const double when =
          kind_ == ItemKind::kAppointment && !IsNoDate(occurrenceDate_) ? occurrenceDate_ : date_;
      const int result = services_.edit(w, kind_, id_, when);
      // The preview closes with the editor: shown again by whoever opens it next.
      EndDialogWith(result == 1 ? 1 : 0);
      break;
    }
    case kCmdPreviewCreateTask:
    case kCmdPreviewCreateAppointment:
      CreateCounterpart();
      break;
    case kCmdPreviewMarkComplete:
      if (kind_ != ItemKind::kTask) break;
      // On kSaved the dialog ends with the command id itself, which makes Show loop and rebuild
      // the page for the completed task.
      if (COutlookMobileTask::SetTaskComplete(services_.connection, id_, 1) == PimSaveResult::kSaved) {
        EndDialogWith(static_cast<int>(kCmdPreviewMarkComplete));
      } else {
        // Nothing changed: the preview stays as it is and says so.
        MessageBox(kTextNotSaved, ui::mbstyle::Ok | ui::mbstyle::IconError);
      }
      break;
    case kCmdPreviewDelete: {
      ItemDeleteRequest request;
      request.id = id_;
      // Only an appointment names an occurrence, so the delete targets the occurrence shown:
      // occurrenceDate when set, otherwise date_.
      if (kind_ == ItemKind::kAppointment)
        request.occurrenceStart = IsNoDate(occurrenceDate_) ? date_ : occurrenceDate_;
      request.owner = w;
      const CViewResources& res = Resources();
      // kNothingDeleted keeps the preview open; any other result closes it with 1.
      if (DeleteItemAsked(res, services_.connection, request) != ItemDeleteResult::kNothingDeleted)
        EndDialogWith(1);
      break;
    }
    case kCmdPreviewBeam:
      // A missing connection and a nonzero BeamItem result are both failures. The preview stays
      // open either way.
      if (!services_.connection || services_.connection->BeamItem(id_) != 0) {
        LogFormat(u"Item preview: item %u could not be beamed.", id_);
        MessageBox(kTextNotBeamed, ui::mbstyle::Ok | ui::mbstyle::IconError);
      }
      break;
    case ui::kCommandOk:
    case ui::kCommandCancel:
    case kCmdDialogDone:
    case kCmdDialogCancel:
      // Every closing command ends with 1, so a plain close counts as success for Show.
      EndDialogWith(1);
      break;
    default:
      break;
  }
}

std::intptr_t CPIMPreviewDialog::OnOtherMessage(ui::WindowId w, std::uint32_t message, std::uintptr_t,
                                                std::intptr_t lparam) {
  if (message == kMsgPreviewBuild) {
    if (!BuildPage()) {
      if (kind_ == ItemKind::kTask) {
        // A task that cannot be read has nothing to show or act on.
        LogFormat(u"Item preview: task %u cannot be read.", id_);
        unreadable_ = true;
        // Ending with 2 while unreadable_ is set makes Show return false instead of true.
        EndDialogWith(2);
      } else {
        LogFormat(u"Item preview: appointment %u cannot be read; the page stays empty.", id_);
      }
    }
    return 1;
  }
  if (message == kMsgOpenContact) {
    // The contact id travels in lparam, and 0 is ignored. The card opens with this dialog's window
    // as its parent.
    const auto contact = static_cast<std::uint32_t>(lparam);
    if (contact != 0) ShowContactCard(w, services_, contact);
    return 1;
  }
  return 0;
}

void CPIMPreviewDialog::OnDestroy(ui::WindowId) {
  // The viewer is destroyed with the window, before Show releases preview_ once DoModal returns.
  if (preview_) preview_->DestroyViewer();
}
