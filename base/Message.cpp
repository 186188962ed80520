/*
 * Routes message boxes to a presenter the user interface installs. With no presenter, it writes
 * the caption and text to standard error and returns the default answer, so code without windows
 * can still report. Texts and captions are looked up in the language module by id.
 */
#include "base/Message.h"

#include <atomic>
#include <cstdio>

#include "base/Language.h"
#include "base/Version.h"
#include "platform/text/Utf.h"

namespace {

// Atomic, so any thread may install or read the presenter.
std::atomic<MessagePresenter> g_presenter{nullptr};

int DefaultAnswer(unsigned style) {
  // The low four bits select the button set: Yes for the yes/no sets, OK for every other set.
  switch (style & 0xF) {
    case plat::ui::mbstyle::YesNo:
    case plat::ui::mbstyle::YesNoCancel:
      return plat::ui::answer::Yes;
    default:
      return plat::ui::answer::Ok;
  }
}

std::u16string Caption(std::uint32_t captionId) {
  // Caption id 0 gives the program title.
  return captionId == 0 ? std::u16string(kProgramTitle) : std::u16string(LoadText(captionId).View());
}

}  // namespace

void SetMessagePresenter(MessagePresenter presenter) { g_presenter.store(presenter); }

int ShowMessageText(MessageOwner owner, const std::u16string& text, const std::u16string& caption,
                    unsigned style) {
  if (MessagePresenter presenter = g_presenter.load()) return presenter(owner, text, caption, style);
  std::fprintf(stderr, "%s: %s\n", plat::ToUtf8(caption).c_str(), plat::ToUtf8(text).c_str());
  std::fflush(stderr);
  return DefaultAnswer(style);
}

int ShowMessage(MessageOwner owner, std::uint32_t textId, std::uint32_t captionId, unsigned style) {
  return ShowMessageText(owner, std::u16string(LoadText(textId).View()), Caption(captionId), style);
}

int ShowMessage(MessageOwner owner, std::uint32_t textId, std::uint32_t secondTextId,
                std::uint32_t captionId, unsigned style) {
  // The two texts are joined by a line break; an id with no text reads as empty.
  std::u16string text(LoadText(textId).View());
  text += u"\n";
  text += LoadText(secondTextId).View();
  return ShowMessageText(owner, text, Caption(captionId), style);
}
