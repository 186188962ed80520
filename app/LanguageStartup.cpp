/*
 * Loads the device's language module, and when that fails shows an English error box that names an
 * unreadable program folder where one is found.
 */
#include "app/LanguageStartup.h"

#include "base/Language.h"
#include "base/Message.h"
#include "base/Version.h"
#include "platform/fs/DeviceFs.h"
#include "platform/text/Utf.h"

bool LoadLanguageResources(const CeString& programFolder) {
  if (LoadDeviceLanguageModule(programFolder)) return true;
  // No language is loaded: the texts are English.
  std::u16string text = u"Unable to load language resources.  Please re-install.";
  // A non-empty access problem replaces the re-install advice with the folder's reason.
  if (const std::string problem = plat::fs::AccessProblem(programFolder.View()); !problem.empty())
    text = u"Unable to load language resources: the program's folder cannot be read (" +
           plat::FromUtf8(problem) + u").  Please check the folder's permissions.";
  ShowMessageText(nullptr, text, kProgramTitle, plat::ui::mbstyle::Ok | plat::ui::mbstyle::IconError);
  return false;
}
