/*
 * Brings together the rows, the painter and the picture strip of the Contacts view across its
 * threads. LoadData reads the store, the pictures and the extra fields outside DataLock, then
 * rebuilds the rows, the strip order, the style and the layout under it. The typed sequence lives
 * apart, under typedLock_, with a generation counter. Typing changes it at once, and ApplyTyped
 * carries it into the rows when DataLock is free; otherwise a posted refilter or the load's end
 * check applies it later. The category filter lives under filterLock_, is saved to the settings
 * and is read by each load. Input handlers move focus between list and strip, choose a contact and
 * run its action or menus.
 */
#include "views/ContactsView.h"

#include "views/CategoryChoice.h"

#include <algorithm>

#include "base/CommandIds.h"
#include "base/Log.h"
#include "base/WindowMessages.h"
#include "pim/CategoryRegistry.h"
#include "pim/PimItem.h"
#include "pim/PimLists.h"
#include "platform/controls/TapAndHold.h"
#include "platform/device/Device.h"
#include "platform/handoff/Handoff.h"
#include "platform/store/Tags.h"
#include "platform/threads/CriticalSection.h"
#include "platform/window/Messages.h"
#include "settings/SettingsStore.h"
#include "views/ContactQuery.h"
#include "views/ItemDelete.h"
#include "views/KeypadMatch.h"
#include "views/ServiceSlot.h"
#include "views/TasksSupport.h"
#include "views/ViewDataGuard.h"
#include "views/ViewManager.h"
#include "views/ViewResources.h"

namespace ui = plat::ui;

namespace {

ServiceSlot<ContactsServices> g_services;

// Each caller gets its own copy of the services, so a handler works with one consistent set even
// if SetServices runs meanwhile.
ContactsServices Services() { return g_services.Get(); }

// The process-wide resources, read only: the application fills them before
// any view runs (a view writing them here would race its own threads).
const CViewResources& Res() { return ViewResources(); }

std::u16string Str(std::uint32_t id, const char16_t* fallback) { return Res().Text(id, fallback); }

void SetOption(const char16_t* key, const std::u16string& value) {
  // Without a current settings store the change is dropped.
  if (CSettingsStore* s = CurrentSettings()) s->SetFromText(key, value);
}

// Commands of the view.
constexpr int kCmdClearTyped = 14005;
constexpr int kCmdContactCategories = 14016;
constexpr int kCmdNoContactSelection = 9999;  // its own "<>", not the other views' 14047
// The recent categories the filter menu offers.
constexpr std::size_t kMenuCategories = 5;

// The device can place calls: a keypad device, or a phone library.
bool CanCall() {
  // A keypad device is taken as able to call even without a phone library.
  const auto& device = plat::device::Current();
  return device.IsSmartphone() || device.hasPhone;
}

}  // namespace

CView_Contacts::CView_Contacts() : painter_(&ViewResources()) { InitIdentity(); }

CView_Contacts::~CView_Contacts() { Stop(); }

void CView_Contacts::SetServices(const ContactsServices& services) { g_services.Set(services); }

void CView_Contacts::InitIdentity() {
  SetIdentity(
      {ViewId::kContacts, kKindContacts, kKindContacts, 213, 1307, 1327, u"DM:Contacts", u"Contacts View"});
  // The generation is bumped on every change to typed_, so a load or ApplyTyped that already
  // applied an older sequence sees that it is stale.
  std::lock_guard lock(typedLock_);
  typed_.clear();
  ++typedGen_;
}

bool CView_Contacts::Activate(WindowId parent) {
  // Handle() is null before the first activation, so the scroll style and the saved filter are set
  // up only once.
  const bool first = !Handle();
  if (!CView::Activate(parent)) return false;
  if (first) {
    ui::SetStyle(Handle(), ui::Style(Handle()) | ui::style::VScroll);
    std::lock_guard lock(filterLock_);
    categoryFilter_.Parse(Res().TextOption(u"Contacts.Categories"));
  }
  ResetMenu(true);
  {
    // Each activation starts with nothing typed; the bump makes the next load or ApplyTyped apply
    // the empty sequence.
    std::lock_guard lock(typedLock_);
    typed_.clear();
    ++typedGen_;
  }
  // Focus goes back to the list on every activation.
  stripFocus_ = false;
  FitToParent(true);
  ui::Show(Handle(), true);
  ui::SetFocusTo(Handle());
  UpdateTitle();
  RequestLoad();
  return true;
}

void CView_Contacts::GetCategoryFilter(CCategoryItemsBase& out, bool& noCategories) {
  {
    std::lock_guard lock(filterLock_);
    out.AssignFrom(categoryFilter_);
  }
  // The no-category flag is read from the settings, not from the locked filter.
  noCategories = Res().YesNo(u"Contacts.NoCategories", false);
}

void CView_Contacts::SetCategoryFilter(const CCategoryItemsBase& set, bool noCategories) {
  {
    std::lock_guard lock(filterLock_);
    categoryFilter_.AssignFrom(set);
  }
  // Only the flag is written here; the category set itself reaches the settings through
  // WriteFilter.
  if (CSettingsStore* s = CurrentSettings())
    s->SetFromText(u"Contacts.NoCategories", noCategories ? u"1" : u"0");
}

void CView_Contacts::RequestLoadWhenVisible() {
  // A hidden view does not load; Activate requests a load when it is shown again.
  if (Handle() && ui::IsVisible(Handle())) RequestLoad();
}

void CView_Contacts::OnItemChanged(int, std::uint32_t itemId, std::uint32_t) {
  // Changed ids are queued for the next load, which decodes their pictures again; id 0 only
  // triggers the load.
  if (itemId != 0) {
    std::lock_guard lock(changedLock_);
    changedIds_.push_back(itemId);
  }
  RequestLoadWhenVisible();
}

void CView_Contacts::OnOptionsChanged(int) {
  // Options can change the keypad, smart search and extra fields, so the typed sequence is dropped
  // before the reload.
  ResetMenu(false);
  ClearTyped();
  Reload();
}

void CView_Contacts::OnEventsChanged() { RequestLoadWhenVisible(); }

void CView_Contacts::Reload() {
  UpdateTitle();
  RequestLoadWhenVisible();
  Redraw();
}

void CView_Contacts::OnFilterChanged() {
  // The filter is saved first so that the settings already hold it when the reload runs.
  WriteFilter();
  ClearTyped();
  ResetMenu(false);
  Reload();
}

void CView_Contacts::WriteFilter() {
  std::lock_guard lock(filterLock_);
  if (CSettingsStore* s = CurrentSettings()) s->SetFromText(u"Contacts.Categories", categoryFilter_.Join());
}

void CView_Contacts::Redraw() {
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

std::u16string CView_Contacts::Title() {
  return Typed().empty() ? Str(1307, u"Contacts") : Str(1331, u"Contacts (typing)");
}

void CView_Contacts::UpdateTitle() {
  const std::u16string title = Title();
  ShowTitle(title);
}

void CView_Contacts::ResetMenu(bool force) {
  CView::ResetMenu(force);
  // Back and Talk are taken over so that OnHotKey receives them.
  OverrideKeys(ui::key::Back, ui::key::Talk);
}

std::u16string CView_Contacts::Typed() {
  // A copy is returned under typedLock_, so callers on any thread read a whole sequence.
  std::lock_guard lock(typedLock_);
  return typed_;
}

// ---- Loading and painting ------------------------------------------------------

void CView_Contacts::LoadData() {
  // Paint draws nothing until SetDataReady(true) near the end of this load.
  SetDataReady(false);
  const CViewResources& res = Res();
  const ContactsServices services = Services();
  std::uint32_t labels[kContactExtraFields] = {0, 0, 0};
  // labels is filled here and handed to the painter under the lock below.
  const ContactRowOptions options = ContactRowOptionsOf(res, labels);
  bool timeFilter = false;
  {
    std::lock_guard lock(filterLock_);
    // The filter is copied under its lock so this load works on one snapshot while menus may
    // change it.
    filterCopy_.AssignFrom(categoryFilter_);
    timeFilter = timeFilterActive_;
  }
  // The time-based filter hides the categories outside their time window now.
  excluded_.Clear();
  if (timeFilter && services.categories) services.categories->ExcludedNow(excluded_);
  const TasksFilter filter = ChooseTasksFilter(timeFilter ? &excluded_ : nullptr, filterCopy_,
                                               res.YesNo(u"Contacts.NoCategories", false));

  std::vector<COutlookMobilePIMItemList::ItemPtr> items;
  // With no list service or an unloaded list, items stays empty and the rows are rebuilt empty.
  COutlookMobileContactList* list = services.lists ? &services.lists->Contacts() : nullptr;
  const bool loaded = list && list->IsLoaded();
  if (loaded) {
    // Marks the list's items by the filter; the Rebuild predicate below then asks list->IsShown
    // for each item.
    list->MarkFiltered(filter.set, filter.mode, nullptr, true);
    items = list->Snapshot();
  }

  // Pictures: decoded here, outside the view's lock, once per contact (again
  // only for contacts that changed).
  std::vector<std::uint32_t> changed;
  {
    std::lock_guard lock(changedLock_);
    // The swap takes every queued id and leaves the queue empty for changes that arrive during
    // this load.
    changed.swap(changedIds_);
  }
  plat::store::Store* store = services.connection ? services.connection->GetStore() : nullptr;
  // The first load shows the list without pictures, and its end sets picturesWanted_ and requests
  // another load. That load decodes every picture and sets picturesLoaded_, and later loads decode
  // only changed contacts.
  const bool picturePhase = loaded && store && picturesWanted_.load() && !picturesLoaded_.load();
  CContactPictureStrip fresh;
  std::vector<std::uint32_t> gone;
  const int cell = CContactPictureStrip::CellSize(res.dpiX);
  auto fetch = [&](std::uint32_t id) {
    std::uint32_t bytes = 0;
    // A contact with no picture, or whose size cannot be read, gives false.
    if (!store->GetPropSize(id, plat::store::tag::kPicture, bytes).ok() || bytes == 0) return false;
    std::vector<plat::store::PropValue> values;
    if (!store->GetProps(id, {plat::store::tag::kPicture}, values).ok() || values.empty()) return false;
    return fresh.SetPicture(id, values[0].bytes, cell);
  };
  if (picturePhase) {
    for (const auto& item : items) {
      if (item && !item->deleted) fetch(item->id);
    }
  } else if (picturesLoaded_.load() && store) {
    for (std::uint32_t id : changed) {
      // A changed contact whose picture is gone or cannot be decoded is removed from the strip.
      if (!fetch(id)) gone.push_back(id);
    }
  }

  // Smart search: the extra fields the list does not hold are read here,
  // outside the view's lock.
  ContactRowOptions rowOptions = options;
  CContactExtras extras;
  if (options.smartSearch && store) {
    extras.Read(*store, items, options);
    // The lambda refers to extras, a local, so it must not outlive this function; Rebuild clears
    // it once the rows are made.
    rowOptions.extraText = [&extras](std::uint32_t id, int field) { return extras.Text(id, field); };
  }

  std::uint64_t gen = 0;
  {
    plat::CriticalSectionGuard guard(DataLock());
    // The keypad can change between loads, so it is set before every rebuild.
    rows_.SetKeypad(services.keypad);
    rows_.Rebuild(items, rowOptions,
                  [&](const COutlookMobilePIMItem& item) { return list->IsShown(item.id); });
    std::u16string typed;
    {
      std::lock_guard lock(typedLock_);
      // The sequence and its generation are read together, and appliedGen_ records which
      // generation the rows now match.
      typed = typed_;
      gen = typedGen_;
    }
    rows_.SetTyped(typed);
    appliedGen_ = gen;
    painter_.SetStyle(ContactListStyleFrom(res));
    painter_.SetExtraLabels(labels);
    // Only the move of the decoded pictures happens under the lock; the decoding was done above.
    strip_.Adopt(std::move(fresh), gone);
    std::vector<std::uint32_t> order;
    order.reserve(static_cast<std::size_t>(rows_.TotalCount()));
    // The categories the shown contacts use, for the filter menu.
    CCategoryItemsVariable used;
    // The strip order follows every row that passed the filter, not only those matching the typed
    // sequence. Categories are gathered until the set is full.
    for (int i = 0; i < rows_.TotalCount(); ++i) {
      order.push_back(rows_.Row(i).id);
      const CCategoryItems& categories = rows_.Row(i).contact->categories;
      for (int c = 0; c < categories.Count() && used.Count() < used.Capacity(); ++c)
        used.Add(categories.Name(c));
    }
    used.SortByName();
    inUse_.clear();
    for (int i = 0; i < used.Count(); ++i) inUse_.emplace_back(used.Name(i));
    strip_.Order(order);
    // The selection follows the contact id across reloads; a contact no longer shown falls back to
    // the first row.
    const int index = rows_.ShownIndexOf(selectedId_);
    painter_.Select(index >= 0 ? index : 0);
    LayoutLocked();
    // totalRows_ lets TypeCharacter check for an empty list without taking DataLock.
    totalRows_.store(rows_.TotalCount());
    SetDataReady(true);
  }
  if (picturePhase) picturesLoaded_.store(true);
  {
    // A character typed while this load held the lock is matched now.
    std::lock_guard lock(typedLock_);
    // A different generation means typing happened while this load held the lock, so a refilter is
    // posted to apply it.
    if (typedGen_ != gen && Handle()) ui::Post(Handle(), kMsgContactsRefilter, 0, 0);
  }
  // exchange makes sure only one load requests the picture load.
  if (loaded && !picturesLoaded_.load() && !picturesWanted_.exchange(true)) RequestLoad();
  if (Handle()) ui::Invalidate(Handle(), nullptr, false);
}

void CView_Contacts::LayoutLocked() {
  const ui::Rect client = Handle() ? ui::ClientRect(Handle()) : ui::Rect{};
  // The strip is laid out only with the setting on and at least one shown picture.
  const bool stripOn = Res().YesNo(u"Contacts.PictureBar", true) && strip_.Count() > 0;
  painter_.Layout(client, rows_.ShownCount(), stripOn ? strip_.Count() : 0);
  const ContactListGeometry& g = painter_.Geometry();
  strip_.Layout(g.strip, g.stripVertical, Res());
  const int index = painter_.Selected();
  // The painter's selection is already clamped; selectedId_ is 0 when no row is shown.
  selectedId_ = index < rows_.ShownCount() ? rows_.Shown(index).id : 0;
  UpdateScrollBar();
}

void CView_Contacts::UpdateScrollBar() {
  if (!Handle() || !ui::Exists(Handle())) return;
  const ContactListGeometry& g = painter_.Geometry();
  ui::ScrollState state;
  // 30 rows with 8 per page give max 29 and page 8; when every row fits, max 0 leaves nothing to
  // scroll.
  state.max = g.count > g.rowsPerPage ? g.count - 1 : 0;
  state.page = g.rowsPerPage;
  state.pos = g.top;
  // The bar is set only when its state changed, which avoids needless bar updates.
  if (ui::GetScroll(Handle(), ui::Bar::Vertical) != state)
    ui::SetScroll(Handle(), ui::Bar::Vertical, state, true);
}

void CView_Contacts::OnVScroll(WindowId, int code, int position, const ui::ScrollState&) {
  SetHandled(0);
  // When the data is busy the scroll request is dropped.
  CViewDataGuard guard(DataLock());
  if (!guard) return;
  const ContactListGeometry& g = painter_.Geometry();
  int top = g.top;
  switch (static_cast<std::uint32_t>(code)) {
    case ui::scroll::LineUp:
      --top;
      break;
    case ui::scroll::LineDown:
      ++top;
      break;
    case ui::scroll::PageUp:
      top -= g.rowsPerPage;
      break;
    case ui::scroll::PageDown:
      top += g.rowsPerPage;
      break;
    case ui::scroll::ThumbTrack:
    case ui::scroll::ThumbPosition:
      top = position;
      break;
    case ui::scroll::Top:
      top = 0;
      break;
    case ui::scroll::Bottom:
      top = g.count;
      break;
    default:
      return;
  }
  painter_.Scroll(top);
  UpdateScrollBar();
  Redraw();
}

bool CView_Contacts::Paint(plat::gdi::Dc& dc) {
  // Until a load has made the data ready, or while the lock is busy, false is returned and nothing
  // is drawn.
  if (!DataReady()) return false;
  CViewDataGuard guard(DataLock());
  if (!guard) return false;
  painter_.Paint(dc, rows_, &strip_, stripFocus_);
  return true;
}

void CView_Contacts::OnSize(int, int, int) {
  CViewDataGuard guard(DataLock());
  // Before the first layout there is nothing to resize.
  if (guard && painter_.LaidOut()) LayoutLocked();
}

// ---- Typing ---------------------------------------------------------------------

void CView_Contacts::TypeCharacter(char16_t character) {
  // Typing is ignored while no contact is loaded.
  if (totalRows_.load() == 0) return;
  const ContactsServices s = Services();
  const char16_t reduced = (s.keypad ? *s.keypad : KeypadMap()).ReduceTyped(character);
  // A character the keypad map reduces to 0 is not typed.
  if (reduced == 0) return;
  {
    std::lock_guard lock(typedLock_);
    // A full sequence ignores more typing, the same limit CContactRows keeps.
    if (typed_.size() >= kTypedMax) return;
    typed_ += reduced;
    ++typedGen_;
  }
  ApplyTyped();
}

void CView_Contacts::RemoveLastTyped() {
  {
    std::lock_guard lock(typedLock_);
    if (typed_.empty()) return;
    typed_.pop_back();
    ++typedGen_;
  }
  ApplyTyped();
}

void CView_Contacts::ClearTyped() {
  {
    std::lock_guard lock(typedLock_);
    if (typed_.empty()) return;
    typed_.clear();
    ++typedGen_;
  }
  ApplyTyped();
}

void CView_Contacts::ApplyTyped() {
  UpdateTitle();
  CViewDataGuard guard(DataLock());
  // While a load holds the lock its end check applies the sequence; otherwise the lock is held by
  // a short paint, so a refilter is posted.
  if (!guard) {
    // The load holding the lock matches the sequence when it ends; a paint
    // holds it only briefly: try again after it.
    if (!IsLoading() && Handle()) ui::Post(Handle(), kMsgContactsRefilter, 0, 0);
    return;
  }
  std::u16string typed;
  std::uint64_t gen = 0;
  {
    std::lock_guard lock(typedLock_);
    typed = typed_;
    gen = typedGen_;
  }
  // An equal generation means this sequence was already applied, for example by a load.
  if (gen == appliedGen_) return;
  // A greater depth after SetTyped means a narrower list, which selects row 0; the same or a
  // smaller depth keeps selectedId_, or row 0 when that contact is no longer shown.
  const std::size_t before = rows_.Depth();
  rows_.SetTyped(typed);
  appliedGen_ = gen;
  // A narrower list starts at its first row; a wider one keeps the contact.
  if (rows_.Depth() > before)
    painter_.Select(0);
  else
    painter_.Select(std::max(0, rows_.ShownIndexOf(selectedId_)));
  LayoutLocked();
  Redraw();
}

// ---- Actions ----------------------------------------------------------------------

bool CView_Contacts::SelectedTarget(Target& out, bool fromStrip) {
  CViewDataGuard guard(DataLock());
  if (!guard) return false;
  int index = painter_.Selected();
  if (fromStrip) {
    // From the strip, the selected picture's contact must be among the shown rows; one hidden by
    // typing gives -1 and no target.
    index = rows_.ShownIndexOf(strip_.IdAt(strip_.Selected()));
  }
  if (index < 0 || index >= rows_.ShownCount()) return false;
  const ContactRow& row = rows_.Shown(index);
  out.id = row.id;
  out.field = row.field;
  out.detail = row.detail;
  return true;
}

void CView_Contacts::OpenContact(std::uint32_t id) {
  const ContactsServices s = Services();
  // Nothing opens for id 0 or without an openItem service.
  if (id != 0 && s.openItem) s.openItem(plat::store::ItemKind::kContact, id, NoDate, NoDate);
}

bool CView_Contacts::HandOn(const Target& target) {
  // Without a second-line field or text there is nothing to hand on, and false lets callers open
  // the contact instead.
  if (!target.field || target.detail.empty()) return false;
  namespace ho = plat::handoff;
  // A failed start is not shown to the user: the hand-off's trace has it.
  switch (target.field->kind) {
    case ContactFieldKind::kPhone:
      ho::Dial(target.detail);
      break;
    case ContactFieldKind::kTextMessage:
      ho::Message(target.detail);
      break;
    case ContactFieldKind::kMail:
      ho::Mail(target.detail);
      break;
    case ContactFieldKind::kWeb:
      ho::OpenWeb(target.detail);
      break;
  }
  return true;
}

void CView_Contacts::RunAction(const Target& target, bool explicitField) {
  if (target.id == 0) return;
  // Without an explicit field, the hand-off runs only when one-touch dial is on (by default when
  // the device can call) and the device can call; otherwise the contact opens.
  if (!explicitField && (!Res().YesNo(u"Contacts.OneTouchDial", CanCall()) || !CanCall())) {
    OpenContact(target.id);
    return;
  }
  HandOn(target);
}

void CView_Contacts::CallSelected() {
  Target t;
  if (SelectedTarget(t, stripFocus_)) RunAction(t, false);
}

// ---- Input ------------------------------------------------------------------------

char16_t CView_Contacts::LandscapeKeyCharacter(char16_t character) const {
  // Only a keypad device held wider than tall remaps keys.
  if (!plat::device::Current().IsSmartphone()) return 0;
  const ui::Size screen = ui::ScreenSize();
  if (screen.cx <= screen.cy) return 0;
  const char16_t lower =
      character == u'W' || character == u'X' ? static_cast<char16_t>(character + 0x20) : character;
  if (lower != u'w' && lower != u'x') return 0;
  const char16_t standsFor = lower == u'w' ? u'*' : u'#';
  const ContactsServices s = Services();
  std::u16string letters;
  // When the keypad map gives the w or x key more than one character and the second is not * or #,
  // that second character is typed; otherwise w stands for * and x for #.
  if ((s.keypad ? *s.keypad : KeypadMap()).KeyLetters(lower, letters, kTypedMax + 1) && letters.size() > 1 &&
      letters[1] != u'*' && letters[1] != u'#')
    return letters[1];
  return standsFor;
}

void CView_Contacts::OnChar(char16_t character, std::intptr_t) {
  SetHandled(0);
  // Control characters are ignored here.
  if (character < 0x20) return;  // Backspace and Enter act on their key's release
  // Typing moves focus from the strip back to the list.
  stripFocus_ = false;
  if (const char16_t key = LandscapeKeyCharacter(character)) character = key;
  TypeCharacter(character);
}

void CView_Contacts::OnKeyDown(std::uint32_t key, std::intptr_t keyData) {
  if (key == ui::key::Right && !stripFocus_) {
    // The data was busy (a load or a paint): the key comes again once it is free.
    if (!RereadSelected() && Handle()) ui::Post(Handle(), ui::msg::KeyDown, key, keyData);
    SetHandled(0);
    return;
  }
  CViewDataGuard guard(DataLock());
  if (!guard) return;
  const bool vertical = strip_.Vertical();
  const bool stripShown = !painter_.Geometry().strip.IsEmpty();
  if (stripFocus_) {
    // With the strip at the left, Right returns to the list and Up and Down move; with it on top,
    // Down returns and Left and Right move.
    const std::uint32_t back = vertical ? ui::key::Right : ui::key::Down;
    const std::uint32_t prev = vertical ? ui::key::Up : ui::key::Left;
    const std::uint32_t next = vertical ? ui::key::Down : ui::key::Right;
    if (key == back)
      stripFocus_ = false;
    else if (key == prev)
      strip_.MoveSelection(-1);
    else if (key == next)
      strip_.MoveSelection(1);
    else
      return;
    // The list selection follows the strip's picture when that contact is shown.
    const int index = rows_.ShownIndexOf(strip_.IdAt(strip_.Selected()));
    if (index >= 0) painter_.Select(index);
    LayoutLocked();
    Redraw();
    SetHandled(0);
    return;
  }
  switch (key) {
    case ui::key::Up:
      // Up on the first row enters a strip on top; otherwise Up moves up the list.
      if (stripShown && !vertical && painter_.Selected() == 0)
        stripFocus_ = true;
      else
        painter_.Select(painter_.Selected() - 1);
      break;
    case ui::key::Down:
      painter_.Select(painter_.Selected() + 1);
      break;
    case ui::key::Left:
      // Left enters only a strip at the left; otherwise it is left unhandled.
      if (stripShown && vertical)
        stripFocus_ = true;
      else
        return;
      break;
    default:
      return;
  }
  LayoutLocked();
  Redraw();
  SetHandled(0);
}

void CView_Contacts::OnKeyUp(std::uint32_t key, std::intptr_t) {
  switch (key) {
    case ui::key::Backspace:
      RemoveLastTyped();
      break;
    case ui::key::Return: {
      // The action key acts like Talk with one-touch dial, else opens the contact.
      Target t;
      if (SelectedTarget(t, stripFocus_)) RunAction(t, false);
      break;
    }
    default:
      // Other keys only refresh the menu and stay unhandled.
      ResetMenu(false);
      return;
  }
  SetHandled(0);
}

void CView_Contacts::OnHotKey(int id, std::uint32_t modifiers, std::uint32_t key) {
  // Talk acts on release; the press is consumed so it reaches nothing else.
  const bool up = (modifiers & ui::kHotKeyUp) != 0;
  if (key == ui::key::Talk) {
    if (up) CallSelected();
    SetHandled(0);
    return;
  }
  // Back removes a typed character only while something is typed; otherwise the base view handles
  // it.
  if (key == ui::key::Back && !Typed().empty()) {
    if (up) RemoveLastTyped();
    SetHandled(0);
    return;
  }
  CView::OnHotKey(id, modifiers, key);
}

bool CView_Contacts::RereadSelected() {
  std::uint32_t id = 0;
  {
    // The id is read under the lock and the store is read without it; false is returned only when
    // the lock is busy, which makes OnKeyDown repost the key.
    CViewDataGuard guard(DataLock());
    if (!guard) return false;
    const int index = painter_.Selected();
    if (index >= 0 && index < rows_.ShownCount()) id = rows_.Shown(index).id;
  }
  const ContactsServices services = Services();
  plat::store::Store* store = services.connection ? services.connection->GetStore() : nullptr;
  if (id == 0 || !store || !services.lists) return true;
  // A contact the store no longer has leaves with the store's change notice.
  plat::store::Item item;
  // A missing item or one that is not a contact is left for the store's change notice, and true is
  // returned so the key is not repeated.
  if (!store->GetItem(id, item).ok() || item.Kind() != plat::store::ItemKind::kContact) return true;
  const std::vector<std::uint32_t> tags = services.lists->Contacts().GetTags(false);
  auto contact = std::make_shared<COutlookMobileContact>();
  if (!contact->LoadFromStore(item, tags.data(), static_cast<int>(tags.size()), false, 0)) return true;
  std::uint32_t labels[kContactExtraFields] = {0, 0, 0};
  const ContactRowOptions options = ContactRowOptionsOf(Res(), labels);
  // The extra texts come from the item just read; the id argument is not needed.
  auto extraText = [&item, &options](std::uint32_t, int field) {
    const plat::store::PropValue* v = item.Find(options.extraTags[field]);
    return v && v->found ? v->text : std::u16string();
  };
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return false;
    // If the contact's row went away meanwhile, Refresh finds nothing and the row set stays as it
    // is.
    rows_.Refresh(std::move(contact), extraText);
  }
  Redraw();
  return true;
}

void CView_Contacts::OnLButtonDown(std::uintptr_t, int x, int y, int, int) {
  ResetMenu(false);
  SetHandled(0);
  ui::SetFocusTo(Handle());
  Target target;
  bool onDetail = false, open = false;
  {
    CViewDataGuard guard(DataLock());
    if (!guard) return;
    const int picture = strip_.HitTest(x, y);
    if (picture >= 0) {
      // A tap on the picture already selected in a focused strip opens its contact; the first tap
      // only selects it.
      open = stripFocus_ && picture == strip_.Selected();
      strip_.Select(picture);
      stripFocus_ = true;
      const int index = rows_.ShownIndexOf(strip_.IdAt(picture));
      if (index >= 0) painter_.Select(index);
      target.id = strip_.IdAt(picture);
    } else {
      const int index = painter_.HitTest(x, y, &onDetail);
      // A tap outside every row does nothing.
      if (index < 0) return;
      stripFocus_ = false;
      // A tap on the first line of the row already selected opens it; a tap on the second line
      // acts on that line.
      open = !onDetail && index == painter_.Selected();
      painter_.Select(index);
      const ContactRow& row = rows_.Shown(index);
      target.id = row.id;
      target.field = row.field;
      target.detail = row.detail;
    }
    LayoutLocked();
  }
  Redraw();
  // OnContextMenu uses holdMenu_ while it is set, so a hold during the recognition shows the menu
  // of the contact just tapped; holdMenu_ is reset afterwards.
  if (!plat::device::Current().IsSmartphone()) {
    // A hold opens the contact's menu instead of the tap's action. The menu
    // is made now, while the contact is at hand.
    holdMenu_ = BuildContactMenu();
    const int gesture = ui::RecognizeTapAndHold(Handle(), ui::Point{x, y}, ui::kHoldNotify);
    holdMenu_.reset();
    if (gesture == ui::kGestureHold) return;
  }
  // A tap on the second line acts on it (call, mail, message, web page); a
  // second tap on a selected contact opens it.
  if (onDetail) {
    if (!HandOn(target)) OpenContact(target.id);
  } else if (open) {
    OpenContact(target.id);
  }
}

std::intptr_t CView_Contacts::OnMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  const std::intptr_t result = CView::OnMessage(message, wparam, lparam);
  // Messages the base view handled are not looked at again.
  if (handled_) return result;
  switch (message) {
    case kMsgContactsRefilter:
      ApplyTyped();
      break;
    case kMsgViewContactsReady:
      RequestLoadWhenVisible();
      break;
    case kMsgColoursReloaded:
      Reload();
      break;
    default:
      // Unknown messages return 0 and stay unhandled.
      return 0;
  }
  SetHandled(0);
  return 0;
}

// ---- Menus and commands -------------------------------------------------------------

ui::MenuPtr CView_Contacts::BuildContactMenu() {
  auto menu = ui::Menu::Make();
  Target t;
  // With no selected contact the menu is empty; callers take Count() == 0 to mean that nothing is
  // selected.
  if (!SelectedTarget(t, stripFocus_)) return menu;
  menu->Append(kCmdDuplicateItem, Str(484, u"Duplicate"));
  menu->Append(kCmdBeamItem, Str(4708, u"Beam Contact"));
  menu->Append(kCmdDeleteItem, Str(492, u"Delete Contact"));
  menu->Append(kCmdContactCategories, Str(808, u"Categories..."));
  AppendAddInEntries(*menu, t.id, 30000, 2);
  return menu;
}

void CView_Contacts::OnContextMenu(WindowId, int x, int y, int, int, bool fromKeyboard) {
  SetHandled(0);
  // Keypad devices get no context menu.
  if (plat::device::Current().IsSmartphone()) return;
  auto menu = holdMenu_ ? holdMenu_ : BuildContactMenu();
  if (menu->Count() == 0) return;
  if (fromKeyboard && Handle()) {
    // From the keyboard: at the centre of the selected row.
    CViewDataGuard guard(DataLock());
    if (guard) {
      const ContactListGeometry& g = painter_.Geometry();
      // The centre of the selected row: list.top 40, selection 5, top 2 and rowHeight 30 give 40 +
      // 3 x 30 + 15 = 145.
      const ui::Point centre{(g.list.left + g.list.right) / 2,
                             g.list.top + (painter_.Selected() - g.top) * g.rowHeight + g.rowHeight / 2};
      const ui::Point screen = ui::ToScreen(Handle(), centre);
      x = screen.x;
      y = screen.y;
    }
  }
  ui::TrackPopup(menu, 0, x, y, Handle());
}

ui::MenuPtr CView_Contacts::BuildFullMenu() {
  const CViewResources& res = Res();
  auto menu = ui::Menu::Make();
  if (!Typed().empty()) menu->Append(kCmdClearTyped, Str(14503, u"Clear"));
  menu->Append(kCmdNewContact, Str(482, u"New Contact"));
  auto contact = BuildContactMenu();
  const bool selected = contact->Count() > 0;
  menu->Append(kCmdDuplicateItem, Str(484, u"Duplicate"), selected ? 0 : ui::menuflag::Grayed);
  if (selected) {
    // The contact menu's first entry is Duplicate, which the main menu already carries.
    contact->Remove(0);  // duplicate stands in the main menu
    menu->AppendSubmenu(Str(24001, u"Contact"), contact);
  } else {
    // The greyed submenu gets a placeholder entry so that it is not empty.
    contact->Append(kCmdNoContactSelection, u"<>");
    menu->AppendSubmenu(Str(24001, u"Contact"), contact, ui::menuflag::Grayed);
  }

  std::vector<std::u16string> inUse;
  {
    CViewDataGuard guard(DataLock());
    // The categories in use are copied under DataLock; when the data is busy the list stays empty.
    if (guard) inUse = inUse_;
  }
  const bool noCategories = res.YesNo(u"Contacts.NoCategories", false);
  const CCategoryRegistry* registry = Services().categories;
  const bool timeDefined = registry && registry->AnyTimeWindow();
  auto filter = ui::Menu::Make();
  // filterLock_ is held to the end, which also covers menuCategories_ and recent_.
  std::lock_guard lock(filterLock_);
  const bool timeOn = timeFilterActive_;
  const bool ownEmpty = categoryFilter_.Count() == 0;
  // "All" is checked only with no time filter, no no-category flag and an empty category set.
  filter->Append(kCmdAllCategories, Str(487, u"All Contacts"),
                 !timeOn && !noCategories && ownEmpty ? ui::menuflag::Checked : 0);
  filter->Append(kCmdNoCategories, Str(1402, u"No Category"),
                 !timeOn && noCategories ? ui::menuflag::Checked : 0);
  filter->Append(kCmdTimeFilter, Str(1050, u"Time-based Filter"),
                 (timeDefined ? 0 : ui::menuflag::Grayed) | (timeOn ? ui::menuflag::Checked : 0));
  // The offered names are kept so that FilterCommand can map kCmdFirstCategory + i back to a name.
  menuCategories_ = recent_.Offer(inUse, kMenuCategories);
  for (std::size_t i = 0; i < menuCategories_.size(); ++i) {
    const bool in = !timeOn && !noCategories && categoryFilter_.Contains(menuCategories_[i]);
    filter->Append(kCmdFirstCategory + static_cast<int>(i), menuCategories_[i],
                   in ? ui::menuflag::Checked : 0);
  }
  filter->Append(kCmdChooseCategories, Str(4003, u"Choose Categories"));
  const bool anyFilter = timeOn || noCategories || !ownEmpty;
  menu->AppendSubmenu(anyFilter ? Str(538, u"Filtered") : Str(485, u"Filter"), filter);
  return menu;
}

void CView_Contacts::FilterCommand(int commandId) {
  const bool noCategories = Res().YesNo(u"Contacts.NoCategories", false);
  {
    std::lock_guard lock(filterLock_);
    switch (commandId) {
      case kCmdAllCategories:
        categoryFilter_.Clear();
        SetOption(u"Contacts.NoCategories", u"0");
        timeFilterActive_ = false;
        break;
      case kCmdNoCategories:
        categoryFilter_.Clear();
        // No Category toggles the flag and empties the category set.
        SetOption(u"Contacts.NoCategories", noCategories ? u"0" : u"1");
        timeFilterActive_ = false;
        break;
      case kCmdTimeFilter:
        // The categories outside their time windows are worked out by each load.
        timeFilterActive_ = true;
        break;
      default: {
        // A command below kCmdFirstCategory wraps to a huge index through the size_t cast and,
        // like a stale one, fails the check.
        const std::size_t i = static_cast<std::size_t>(commandId - kCmdFirstCategory);
        if (i >= menuCategories_.size()) return;
        const std::u16string name = menuCategories_[i];
        // A chosen category becomes the only one in the filter and moves up the recent list.
        categoryFilter_.Clear();
        categoryFilter_.Add(name);
        recent_.Use(name);
        SetOption(u"Contacts.NoCategories", u"0");
        timeFilterActive_ = false;
        break;
      }
    }
  }
  OnFilterChanged();
}

void CView_Contacts::ChooseCategories() {
  CCategoryItemsVariable chosen;
  {
    std::lock_guard lock(filterLock_);
    chosen.AssignFrom(categoryFilter_);
  }
  // A cancelled dialog changes nothing.
  if (!ChooseViewCategories(Handle(), chosen, std::u16string(GetName().View()))) return;
  {
    std::lock_guard lock(filterLock_);
    categoryFilter_.AssignFrom(chosen);
    SetOption(u"Contacts.NoCategories", u"0");
    timeFilterActive_ = false;
  }
  OnFilterChanged();
}

void CView_Contacts::EditContactCategories() {
  Target t;
  const ContactsServices services = Services();
  if (!services.connection || !SelectedTarget(t, stripFocus_)) return;
  plat::store::Item item;
  if (!services.connection->GetStoreItem(t.id, item).ok()) return;
  std::u16string text = item.Text(plat::store::tag::kCategories);
  // Any result other than 1 leaves the contact's categories unchanged.
  if (ChooseItemCategoryText(Handle(), text) != 1) return;
  // The store's change notice updates the list; a failure is told in the log.
  if (COutlookMobilePIMItem::SetItemCategories(services.connection, t.id, text.c_str()) != PimSaveResult::kSaved)
    LogText(u"The contact's categories could not be saved.");
}

void CView_Contacts::OnCommand(int commandId, WindowId control, int code) {
  ResetMenu(false);
  CView::OnCommand(commandId, control, code);
  // Commands the base view handled are not looked at again.
  if (handled_) return;
  switch (commandId) {
    case kCmdClearTyped:
      ClearTyped();
      break;
    case kCmdDeleteItem:
    case kCmdDuplicateItem:
    case kCmdBeamItem: {
      Target t;
      const ContactsServices services = Services();
      if (!services.connection || !SelectedTarget(t, stripFocus_)) break;
      // Failures are logged by the connection; the store's change notice updates the list.
      if (commandId == kCmdDeleteItem) {
        ItemDeleteRequest request;
        request.id = t.id;
        request.owner = Handle();
        DeleteItemAsked(Res(), services.connection, request);
      } else if (commandId == kCmdDuplicateItem) {
        services.connection->DuplicateItem(t.id);
      } else {
        services.connection->BeamItem(t.id);
      }
      break;
    }
    case kCmdAllCategories:
    case kCmdNoCategories:
    case kCmdTimeFilter:
      FilterCommand(commandId);
      break;
    case kCmdNewContact:
      if (const ContactsServices cs = Services(); cs.newContact) cs.newContact();
      break;
    case kCmdContactCategories:
      EditContactCategories();
      break;
    case kCmdChooseCategories:
      ChooseCategories();
      break;
    default:
      // Commands in the category range come from the filter menu's recent categories.
      if (commandId >= kCmdFirstCategory && commandId <= kCmdLastCategory) {
        FilterCommand(commandId);
        break;
      }
      // Other commands stay unhandled.
      return;
  }
  SetHandled(0);
}
