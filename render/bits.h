#pragma once

#include <type_traits>

// std::bit_cast for every standard library the tree is built with: the web
// page's (Debian's Emscripten ships libc++ 13) has none yet. GCC and clang
// both have the builtin that std::bit_cast is made of.
template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To sr_bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
