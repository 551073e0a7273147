// A 32-bit word of independent on/off bits.
#pragma once

#include <cstdint>

class FlagSet {
public:
    constexpr FlagSet() = default;
    constexpr explicit FlagSet(std::uint32_t value) : word_(value) {}

    constexpr void Set(std::uint32_t mask) { word_ |= mask; }
    constexpr void Clear(std::uint32_t mask) { word_ &= ~mask; }
    constexpr void SetTo(std::uint32_t mask, bool on) { on ? Set(mask) : Clear(mask); }
    // Any bit of the mask set; a mask of 0 gives false.
    constexpr bool IsSet(std::uint32_t mask) const { return (word_ & mask) != 0; }
    // Every bit of the mask set; a mask of 0 gives true.
    constexpr bool AllSet(std::uint32_t mask) const { return (word_ & mask) == mask; }
    constexpr std::uint32_t Value() const { return word_; }
    constexpr void SetValue(std::uint32_t value) { word_ = value; }
    constexpr void ClearAll() { word_ = 0; }

    constexpr bool operator==(const FlagSet&) const = default;

private:
    std::uint32_t word_ = 0;
};
