// Generic status codes of the platform and the library. Kernel codes pass through unchanged.
#pragma once

#include <cstdint>

using TWStatus = int32_t;
inline constexpr TWStatus TW_OK = 0;
inline constexpr TWStatus TW_E_FAIL = static_cast<TWStatus>(0x80004005u);
inline constexpr TWStatus TW_E_INVALIDARG = static_cast<TWStatus>(0x80070057u);
inline constexpr TWStatus TW_E_OUTOFMEMORY = static_cast<TWStatus>(0x8007000Eu);
