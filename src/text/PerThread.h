#pragma once

namespace text {

/// One object of type T for each thread that asks, made on its first use there. Keeps
/// per-thread caches (conversion tables, reusable buffers).
///
/// With MinGW-w64 (GCC, winpthreads) a thread_local object with a destructor can be destroyed
/// after its storage has been released when the thread ends, which crashes the program at the
/// end of a worker thread. There each thread's object is made on the heap and left to the end
/// of the process instead; elsewhere it is a plain thread_local.
template <typename T> T& perThread() {
#ifdef __MINGW32__
    thread_local T* object = new T();
    return *object;
#else
    thread_local T object;
    return object;
#endif
}

} // namespace text
