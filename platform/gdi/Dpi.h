// Design pixels: sizes are designed for a 96 dots-per-inch screen and scaled
// to the screen's resolution by the one formula below.
#pragma once

namespace plat::gdi {

inline constexpr int kDesignDpi = 96;

// n design pixels at dpi dots per inch: sign(n) * ((|n| * dpi + 48) / 96).
constexpr int ScaleForDpi(int n, int dpi) {
  const int magnitude = ((n < 0 ? -n : n) * dpi + kDesignDpi / 2) / kDesignDpi;
  return n < 0 ? -magnitude : magnitude;
}

}  // namespace plat::gdi
