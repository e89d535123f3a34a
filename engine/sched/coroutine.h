/** @file
 * The standard coroutine names, wherever the standard library keeps them: `<coroutine>`, or
 * `<experimental/coroutine>` in the libc++ of the browser build's toolchain (clang 14 accepts
 * that one in C++20 too). The code says `std::coroutine_handle` either way.
 */
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std
{
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
