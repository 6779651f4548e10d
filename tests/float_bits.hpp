// A float's bit pattern and back: tests compare floats bit for bit, so that
// signed zeros and each rounding count.
#pragma once

#include <cstdint>
#include <cstring>

namespace price::testing {

inline std::uint32_t float_bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline float float_from_bits(std::uint32_t bits) {
  float value = 0.0F;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace price::testing
