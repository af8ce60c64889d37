#pragma once

// Qt
#include <QMutex>
#include <QSet>
#include <QString>

// STL
#include <mutex>

// Full paths, as the image list holds them, whose image a thumbnail job is
// decoding right now. The rename run waits while its source is in the set.
// Guarded by thumbnail_files_mutex, held only for one insert, remove or test.
extern QMutex thumbnail_files_mutex;
extern QSet<QString> thumbnail_files_in_use;

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

// Holds thumbnail_files_mutex for one insert, remove or look-up. Qt's QMutex
// lives in a library not built with ThreadSanitizer, which therefore cannot
// see it; in such builds the guard tells it about the hand-over.
class thumbnail_files_guard
{
public:
    thumbnail_files_guard()
    {
        thumbnail_files_mutex.lock();
        acquired();
    }
    // For a mutex already locked (by tryLock).
    explicit thumbnail_files_guard(std::adopt_lock_t) { acquired(); }
    ~thumbnail_files_guard()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(&thumbnail_files_mutex);
#endif
        thumbnail_files_mutex.unlock();
    }
    thumbnail_files_guard(const thumbnail_files_guard&) = delete;
    thumbnail_files_guard& operator=(const thumbnail_files_guard&) = delete;

private:
    static void acquired()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(&thumbnail_files_mutex);
#endif
    }
};
