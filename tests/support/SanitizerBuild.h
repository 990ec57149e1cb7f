#pragma once

// KVX_SANITIZER_BUILD is 1 when the program is built with AddressSanitizer or
// ThreadSanitizer. g++ says so with __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__;
// clang, before version 18, only through __has_feature. Code that replaces the
// C library's allocator or lock functions must know, since the sanitizers own them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KVX_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KVX_SANITIZER_BUILD 1
#endif
#endif
#ifndef KVX_SANITIZER_BUILD
#define KVX_SANITIZER_BUILD 0
#endif
