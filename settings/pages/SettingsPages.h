// The entry points of the settings pages.
#pragma once

#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "views/ViewIds.h"

// Runs a page by its short name: "general", "global", "vieworder",
// "calendar", "caltasks", "icons", "hourly", "reminders", "previews" and the
// view pages "agenda", "today", "week", "month", "tasks", "contacts",
// "search". What the page ended with (9600: further options); 0 when there
// is no such page or it could not be prepared.
int ShowSettingsPage(const std::string& name, plat::ui::WindowId parent);
// The short names ShowSettingsPage knows.
std::vector<std::string> SettingsPageNames();
// The page of a view; 9600 (the general page) when the view has none.
int ShowViewSettingsPage(ViewId view, plat::ui::WindowId parent);
// The page name of a view ("" when none).
std::string ViewPageName(ViewId view);
// The general page.
int ShowGeneralSettings(plat::ui::WindowId parent);
// Makes every view's options command open its page (the views' ShowOptions
// hook). Called by the frame once the page services are set.
void InstallViewSettingsPages();
