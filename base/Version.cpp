/*
 * Formats the version constants into one text, such as "1.00.3688" without a suffix.
 */
#include "base/Version.h"

CeString VersionText() {
  CeString text;
  text.Format(u"%d.%02d.%d", kVersionMajor, kVersionMinor, kVersionBuild);
  if (kVersionSuffix[0] != 0) {
    text.Append(u" ");
    text.Append(kVersionSuffix);
  }
  return text;
}
