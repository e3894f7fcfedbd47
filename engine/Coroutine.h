// The library half of C++20 coroutines. The browser build's standard library (clang 14's
// of 2022) ships it only as <experimental/coroutine>; the compiler takes those types as
// the standard ones once they are also named in std, so the engine writes std:: alone.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
