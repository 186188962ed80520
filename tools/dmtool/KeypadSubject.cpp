// dmtool keypad: how typed keys match texts, for a reviewer of the keypad
// letter matching.
//
//   keypad --keys KEYS [--lang XXXX] TEXT...
//
// The keys are typed as the Contacts view types them (digits as they are;
// letters as their key's digit in digit mode, else in upper case with accents
// folded). Without --lang the tables are the device's (the --device profile
// and the registry of the root); --lang gives a keypad device the key table
// of a language (0409 English, 0407 German, 0419 Russian).
//
// Output, one fact per line (tab-separated):
//   table <builtin|registry|lang XXXX>, mode <digits|letters>, typed <sequence>,
//   text <text> <reduced, "|" for a separator> <match POSITION MATCHED|none>
// (one text line for each TEXT, reduced as a name).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/Utf.h"
#include "tools/dmtool/Subcommand.h"
#include "views/KeypadMatch.h"

namespace {

// The key tables of a few languages, as those devices keep them.
bool LanguageTable(const std::string& lang, std::vector<KeypadValue>& out) {
  const std::vector<KeypadValue> latin = {{u"2", u"41,42,43"}, {u"3", u"44,45,46"},   {u"4", u"47,48,49"},
                                          {u"5", u"4A,4B,4C"}, {u"6", u"4D,4E,4F"},   {u"7", u"50,51,52,53"},
                                          {u"8", u"54,55,56"}, {u"9", u"57,58,59,5A"}};
  if (lang == "0409") {
    out = latin;
  } else if (lang == "0407") {
    out = latin;
    out[0].second += u",C4";  // Ä
    out[4].second += u",D6";  // Ö
    out[5].second += u",DF";  // ß
    out[6].second += u",DC";  // Ü
  } else if (lang == "0419") {
    out = {{u"2", u"410,411,412,413,41,42,43"}, {u"3", u"414,415,416,417,401,44,45,46"},
           {u"4", u"418,419,41A,41B,47,48,49"}, {u"5", u"41C,41D,41E,41F,4A,4B,4C"},
           {u"6", u"420,421,422,423,4D,4E,4F"}, {u"7", u"424,425,426,427,50,51,52,53"},
           {u"8", u"428,429,42A,42B,54,55,56"}, {u"9", u"42C,42D,42E,42F,57,58,59,5A"}};
  } else {
    return false;
  }
  return true;
}

std::string Shown(const std::u16string& reduced) {
  std::u16string s = reduced;
  for (char16_t& c : s) {
    if (c == kKeypadSeparator) c = u'|';
  }
  return plat::ToUtf8(s);
}

int RunKeypad(const dmtool::GlobalOptions&, const dmtool::Args& args) {
  const char* usage = "keypad --keys KEYS [--lang XXXX] TEXT...";
  std::string keys, lang;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--keys") {
      if (!dmtool::TakeValue(args, i, keys)) return dmtool::UsageError(usage);
    } else if (a == "--lang") {
      if (!dmtool::TakeValue(args, i, lang)) return dmtool::UsageError(usage);
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return dmtool::UsageError(usage);
    } else {
      texts.push_back(a);
    }
  }
  if (keys.empty() || texts.empty()) return dmtool::UsageError(usage);

  CKeypadMap local;
  const CKeypadMap* map = &KeypadMap();
  std::string table = map->DeviceTableLoaded() ? "registry" : "builtin";
  if (!lang.empty()) {
    std::vector<KeypadValue> values;
    if (!LanguageTable(lang, values))
      return dmtool::UsageError("keypad: no key table for language '" + lang + "' (0407, 0409, 0419)");
    local = CKeypadMap::ForDevice(true, &values);
    map = &local;
    table = "lang " + lang;
  }
  std::u16string typed;
  for (char16_t k : plat::FromUtf8(keys)) {
    if (typed.size() >= kTypedMax) break;
    if (const char16_t c = map->ReduceTyped(k)) typed += c;
  }
  std::printf("table\t%s\nmode\t%s\ntyped\t%s\n", table.c_str(), map->DigitMode() ? "digits" : "letters",
              plat::ToUtf8(typed).c_str());
  for (const std::string& t : texts) {
    const std::u16string text = plat::FromUtf8(t);
    const std::u16string reduced = map->ReduceText(text, true);
    std::u16string copy;
    int offset = 0;
    std::string how = "none";
    if (map->FindAndCopyMatch(text, reduced, typed, typed.size(), copy, offset))
      how = "match\t" + std::to_string(offset) + "\t" + plat::ToUtf8(copy);
    std::printf("text\t%s\t%s\t%s\n", t.c_str(), Shown(reduced).c_str(), how.c_str());
  }
  return 0;
}

}  // namespace

DMTOOL_SUBJECT("keypad", "--keys KEYS [--lang XXXX] TEXT...: how typed keys match texts", RunKeypad);
