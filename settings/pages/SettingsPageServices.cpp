/*
 * Holds one program-wide SettingsPageServices in a function-local static; the setter replaces it
 * by move, the getter returns it.
 */
#include "settings/pages/SettingsPageServices.h"

namespace {
SettingsPageServices& Slot() {
  static SettingsPageServices services;  // window thread only
  return services;
}
}  // namespace

void SetSettingsPageServices(SettingsPageServices services) { Slot() = std::move(services); }
const SettingsPageServices& PageServices() { return Slot(); }
