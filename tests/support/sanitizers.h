#pragma once
// TAVRIN_ASAN is defined when the program is built with AddressSanitizer (gcc says so with
// __SANITIZE_ADDRESS__, clang through __has_feature): its allocator and shadow memory change what
// memory figures and allocation failures look like.
#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_ASAN 1
#endif
#endif
