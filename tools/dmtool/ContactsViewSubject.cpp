// dmtool view contacts: the Contacts view's rows for the store after typed
// keys, laid out and painted as the view shows them (pictures in the strip).
//
//   view contacts [--keys KEYS] [--size WxH] [--device NAME] [--select N] [--png FILE]
//
// The keys are typed as on the device (digits on a keypad device filter by
// their letters). Output, one fact per line (tab-separated):
//   size <width> <height>, device <profile>, mode <digits|letters>, typed <sequence>,
//   rows <shown> <total>, pictures <count>, selected <index>,
//   row <index> <item id> <name> <label> <second line> <match: name|detail|extra OFFSET TEXT, or ->
//   png <file> when a picture was written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/SettingsEnvironment.h"
#include "appearance/ColorScheme.h"
#include "base/DataFolders.h"
#include "base/Version.h"
#include "integration/DeviceInfo.h"
#include "pim/CategoryItems.h"
#include "pim/PimLists.h"
#include "platform/device/Device.h"
#include "platform/fs/DeviceFs.h"
#include "platform/gdi/Gdi.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"
#include "settings/SettingsStore.h"
#include "tools/dmtool/Subcommand.h"
#include "views/ContactListPainter.h"
#include "views/ContactPictureStrip.h"
#include "views/ContactQuery.h"
#include "views/ContactRows.h"
#include "views/KeypadMatch.h"
#include "views/TasksSupport.h"
#include "views/ViewResources.h"

namespace {

// Writes the message to standard error under the "view contacts" prefix and returns 1 for use as
// the exit code.
int Fail(const std::string& message) {
  std::fprintf(stderr, "dmtool: view contacts: %s\n", message.c_str());
  return 1;
}

// Names where a contact's typed keys matched; kNone and any other value give "-".
const char* WhereName(ContactMatch::Where where) {
  switch (where) {
    case ContactMatch::Where::kName:
      return "name";
    case ContactMatch::Where::kDetail:
      return "detail";
    case ContactMatch::Where::kExtra:
      return "extra";
    default:
      return "-";
  }
}

// Loads the contacts, filters them by the view's category settings, builds the rows, applies the
// typed keys, gathers each shown contact's picture into the strip, then lays out and paints the
// list and prints its facts.
int RunContactsView(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const char* usage = "view contacts [--keys KEYS] [--size WxH] [--device NAME] [--select N] [--png FILE]";
  std::string keys, png, device;
  // A width or height of 0 means "take the device profile's screen size", which happens after the
  // profile is chosen.
  int width = 0, height = 0, select = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    auto value = [&](std::string& out) { return dmtool::TakeValue(args, i, out); };
    if (a == "--keys" && value(v)) {
      keys = v;
    } else if (a == "--size" && value(v)) {
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2) return dmtool::UsageError(usage);
    } else if (a == "--device" && value(v)) {
      device = v;
    } else if (a == "--select" && value(v)) {
      select = std::atoi(v.c_str());
    } else if (a == "--png" && value(v)) {
      png = v;
    } else {
      return dmtool::UsageError(usage);
    }
  }
  // The profile is chosen before Current() is read, so the screen size, dpi and keypad mode all
  // follow --device.
  if (!device.empty() && !plat::device::Select(device))
    return dmtool::UsageError("unknown device profile '" + device + "'");
  const auto& profile = plat::device::Current();
  if (width == 0) width = profile.screenWidth;
  if (height == 0) height = profile.screenHeight;
  if (width < 16 || height < 16 || width > 4096 || height > 4096) return dmtool::UsageError("sizes 16-4096");

  CPimConnection c;
  if (!c.Logon(nullptr, false, nullptr, 0, nullptr))
    return Fail("cannot open the store: " + c.LogonStatus().message);
  CPimLists lists(&c);
  lists.Contacts().SetPauses(false);
  if (lists.Contacts().Load(false, nullptr, 0) < 0) return Fail("the contacts could not be loaded");

  CDataFolders folders;
  folders.BuildPaths(plat::fs::ProgramFilePath().c_str());
  CSettingsStore settings;
  settings.SetUp(std::u16string(folders.DataFile(CDataFolders::kSettingsFile).View()),
                 std::u16string(VersionText().View()), MakeSettingsEnvironment(CDeviceInfo(), folders));
  settings.Load();
  CColorScheme colours;
  colours.SetUp(u"");
  CViewResources res;
  res.settings = &settings;
  res.colours = &colours;
  // A profile that gives no dpi (0 or less) falls back to 96.
  res.dpiX = profile.dpiX > 0 ? profile.dpiX : 96;
  res.dpiY = profile.dpiY > 0 ? profile.dpiY : 96;

  // The view's category filter and smart search, as the settings have them.
  CCategoryItemsVariable categories;
  // The category list and the no-categories choice come from the settings; MarkFiltered records
  // which contacts pass, and the row rebuild below keeps only those through IsShown.
  categories.Parse(res.TextOption(u"Contacts.Categories"));
  const TasksFilter filter = ChooseTasksFilter(nullptr, categories, res.YesNo(u"Contacts.NoCategories", false));
  lists.Contacts().MarkFiltered(filter.set, filter.mode, nullptr, true);
  const auto items = lists.Contacts().Snapshot();
  // The same labels array goes to the row options and later to the painter, so rows and painter
  // agree on the extra-field labels.
  std::uint32_t labels[kContactExtraFields] = {0, 0, 0};
  ContactRowOptions options = ContactRowOptionsOf(res, labels);
  CContactExtras extras;
  // The extra fields are read once from the store for the snapshot; the lambda below holds extras
  // by reference, so extras must outlive every use of the row options.
  extras.Read(*c.GetStore(), items, options);
  options.extraText = [&extras](std::uint32_t id, int field) { return extras.Text(id, field); };

  const CKeypadMap& keypad = KeypadMap();
  CContactRows rows(&keypad);
  rows.Rebuild(items, options, [&](const COutlookMobilePIMItem& item) { return lists.Contacts().IsShown(item.id); });
  // Each typed character is reduced through the keypad map before it reaches the rows; a character
  // that reduces to 0 is skipped.
  for (char16_t k : plat::FromUtf8(keys)) {
    if (const char16_t reduced = keypad.ReduceTyped(k)) rows.Type(reduced);
  }

  CContactPictureStrip strip;
  const int cell = CContactPictureStrip::CellSize(res.dpiX);
  std::vector<std::uint32_t> order;
  // Every shown contact is added to the order in row order; one whose picture cannot be read or is
  // absent still gets a place in the order but no picture.
  for (int i = 0; i < rows.ShownCount(); ++i) {
    const std::uint32_t id = rows.Shown(i).id;
    order.push_back(id);
    std::vector<plat::store::PropValue> values;
    if (c.GetStore()->GetProps(id, {plat::store::tag::kPicture}, values).ok() && !values.empty() &&
        values[0].found)
      strip.SetPicture(id, values[0].bytes, cell);
  }
  strip.Order(order);

  CContactListPainter painter(&res);
  painter.SetStyle(ContactListStyleFrom(res));
  painter.SetExtraLabels(labels);
  const plat::gdi::Rect area{0, 0, width, height};
  // The strip is laid out only when the "Contacts.PictureBar" setting is on (default yes) and at
  // least one picture was found; otherwise the painter lays out with no strip cells.
  const bool stripOn = res.YesNo(u"Contacts.PictureBar", true) && strip.Count() > 0;
  painter.Layout(area, rows.ShownCount(), stripOn ? strip.Count() : 0);
  painter.Select(select);
  // The strip's layout uses the geometry that painter.Layout computed, so it must come after it.
  strip.Layout(painter.Geometry().strip, painter.Geometry().stripVertical, res);
  plat::gdi::Bitmap bitmap(width, height);
  {
    // The device context is released at the end of this block, before the bitmap is written.
    plat::gdi::Dc dc(bitmap);
    painter.Paint(dc, rows, &strip, false);
  }

  std::printf("size\t%d\t%d\ndevice\t%s\nmode\t%s\ntyped\t%s\nrows\t%d\t%d\npictures\t%d\nselected\t%d\n",
              width, height, profile.name.c_str(), keypad.DigitMode() ? "digits" : "letters",
              plat::ToUtf8(rows.Typed()).c_str(), rows.ShownCount(), rows.TotalCount(), strip.Count(),
              painter.Selected());
  for (int i = 0; i < rows.ShownCount(); ++i) {
    const ContactRow& row = rows.Shown(i);
    // The match says where the typed keys were found in this row: a where, an offset and the
    // matched text, or none.
    const ContactMatch m = rows.MatchOf(row);
    std::string match = "-";
    if (m.where != ContactMatch::Where::kNone)
      match = std::string(WhereName(m.where)) + " " + std::to_string(m.offset) + " " + plat::ToUtf8(m.text);
    // A row without a field gets an empty label.
    const std::u16string label = row.field ? res.Text(row.field->labelId, row.field->fallback) : u"";
    std::printf("row\t%d\t0x%08x\t%s\t%s\t%s\t%s\n", i, row.id, plat::ToUtf8(row.name).c_str(),
                plat::ToUtf8(label).c_str(), plat::ToUtf8(row.detail).c_str(), match.c_str());
  }
  // The PNG is written only on request and after all the lines are printed.
  if (!png.empty()) {
    if (!bitmap.WritePng(png)) return Fail("cannot write " + png);
    std::printf("png\t%s\n", png.c_str());
  }
  return 0;
}

}  // namespace

DMTOOL_VIEW("contacts",
            "[--keys KEYS] [--size WxH] [--device NAME] [--select N] [--png FILE]: the Contacts list",
            RunContactsView);
