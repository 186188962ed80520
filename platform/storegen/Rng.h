// The store generator's random numbers: splitmix64, small, fast and the same
// everywhere (the same seed gives the same items on every machine).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::store {

class GenRng {
 public:
  explicit GenRng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t n) { return n ? static_cast<std::uint32_t>(Next() % n) : 0; }
  bool Chance(double p) { return static_cast<double>(Next() >> 11) / 9007199254740992.0 < p; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&a)[N]) { return a[Below(N)]; }

 private:
  std::uint64_t s_;
};

}  // namespace plat::store
