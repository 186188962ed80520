/*
 * Keeps the window's size in two numbers under one current-user registry key. A size is used or
 * written only when both sides lie within 120 to 8192. Otherwise the caller's fallback is returned
 * and nothing is written.
 */
#include "app/WindowSize.h"

#include "platform/registry/Registry.h"

namespace reg = plat::registry;

namespace {

constexpr char16_t kKey[] = u"Software\\Quorvel\\Daymire";
constexpr char16_t kWidth[] = u"ScreenWidth";
constexpr char16_t kHeight[] = u"ScreenHeight";
constexpr int kSmallest = 120;
constexpr int kLargest = 8192;

bool InBounds(int side) { return side >= kSmallest && side <= kLargest; }

}  // namespace

plat::gdi::Size RememberedScreenSize(plat::gdi::Size fallback) {
  const auto width = reg::GetNumber(reg::Hive::CurrentUser, kKey, kWidth);
  const auto height = reg::GetNumber(reg::Hive::CurrentUser, kKey, kHeight);
  // A missing side gives the fallback even if the other is present.
  if (!width || !height) return fallback;
  const plat::gdi::Size size{static_cast<int>(*width), static_cast<int>(*height)};
  // For example, 9000 by 600 gives the fallback because 9000 exceeds 8192.
  return InBounds(size.cx) && InBounds(size.cy) ? size : fallback;
}

void RememberScreenSize(plat::gdi::Size size) {
  if (!InBounds(size.cx) || !InBounds(size.cy)) return;
  // The key is created first, since the values go under it.
  reg::CreateKey(reg::Hive::CurrentUser, kKey);
  reg::SetNumber(reg::Hive::CurrentUser, kKey, kWidth, static_cast<std::uint32_t>(size.cx));
  reg::SetNumber(reg::Hive::CurrentUser, kKey, kHeight, static_cast<std::uint32_t>(size.cy));
}
