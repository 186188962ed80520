/*
 * Keeps the process's prompt in an atomic pointer and routes questions and the device-kind query
 * through it, falling back to the application's ShowMessage and the device profile when none is
 * set.
 */
#include "pim/PimHost.h"

#include <atomic>

#include "base/Message.h"
#include "platform/device/Device.h"

namespace {
std::atomic<CPimPrompt*> g_prompt{nullptr};
}

void SetPimPrompt(CPimPrompt* prompt) { g_prompt.store(prompt); }
CPimPrompt* GetPimPrompt() { return g_prompt.load(); }

int PimAsk(PimWindow owner, int textId, int captionId, unsigned style) {
  if (CPimPrompt* p = g_prompt.load()) return p->ShowMessage(owner, textId, captionId, style);
  return ::ShowMessage(owner, static_cast<std::uint32_t>(textId), static_cast<std::uint32_t>(captionId), style);
}

bool PimIsSmartphone() {
  if (CPimPrompt* p = g_prompt.load()) return p->IsSmartphone();
  return plat::device::Current().IsSmartphone();
}
