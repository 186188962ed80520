#include "app/LanguageStartup.h"

#include "base/Language.h"
#include "base/Message.h"
#include "base/Version.h"

bool LoadLanguageResources(const CeString& programFolder) {
  if (LoadDeviceLanguageModule(programFolder)) return true;
  ShowMessageText(nullptr, u"Unable to load language resources.  Please re-install.", kProgramTitle,
                  plat::ui::mbstyle::Ok | plat::ui::mbstyle::IconError);
  return false;
}
