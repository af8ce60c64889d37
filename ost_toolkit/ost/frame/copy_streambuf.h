#pragma once

// STL
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>

namespace ost
{
// Tees a standard stream: installs itself as the stream's buffer and passes
// everything written on to the stream's previous (console) buffer and, while
// one is attached, to a capture stream. Any thread may write. Each thread
// collects its text in a line of its own; complete lines go on whole, under
// `lock`, so a line written by one thread is never split by another's in the
// capture, unless it runs past 1022 bytes: then it goes on in pieces. The
// console buffers what it receives as it would without the tee; a flush of the
// stream also gives the console the unfinished line and flushes it. The capture
// receives an unfinished line once the line ends, when the thread ends, when the
// capture is detached or at exit. Detaching and exit hand on the unfinished
// lines of every thread, not only the caller's, as stdio writes out a shared
// buffer.
// A tee stays in place once made: a thread may be inside it at any moment,
// so its user detaches the capture rather than destroying the tee.
// A fork takes none of its locks: a printf holds its FILE while it writes
// here, fflush(NULL) holds stdio's list of FILEs while it takes each FILE,
// and fork takes the list after its prepare handlers, so a lock of ours held
// across fork would close that circle. Instead its user calls
// after_fork_in_child in the child, where the tees then leave their shared
// state alone (a thread the child lacks may have been changing it) and pass
// everything straight to the consoles.
template <class CharT, class Traits = std::char_traits<CharT>>
class copy_streambuf : public std::basic_streambuf<CharT, Traits>
{
public:
    using int_type = typename Traits::int_type;
    using string_type = std::basic_string<CharT, Traits>;
    using buffer_type = std::basic_streambuf<CharT, Traits>;
    using stream_type = std::basic_ostream<CharT, Traits>;

    copy_streambuf(stream_type& stream, std::mutex& lock) : console_buffer(stream.rdbuf()), stream(stream), lock(lock)
    {
        registry& tees = living_tees();
        {
            std::lock_guard<std::mutex> guard(tees.mutex);
            id = tees.next_id++;
            tees.living[id] = this;
            if (!tees.exit_handler_set)
                tees.exit_handler_set = std::atexit(write_out_all) == 0;
        }
        std::lock_guard<std::mutex> guard(lock);
        stream.rdbuf(this);
    }

    // Only for a tee that no thread can reach any more.
    ~copy_streambuf() override
    {
        {
            registry& tees = living_tees();
            std::lock_guard<std::mutex> guard(tees.mutex);
            tees.living.erase(id);
        }
        attach(nullptr);
        std::lock_guard<std::mutex> guard(lock);
        stream.rdbuf(console_buffer);
    }

    copy_streambuf(const copy_streambuf&) = delete;
    copy_streambuf& operator=(const copy_streambuf&) = delete;

    // Sets the stream that receives the copy; null detaches it, after every
    // thread's unfinished line went to the capture and the console.
    void attach(stream_type* capture_stream)
    {
        if (forked_child.load(std::memory_order_relaxed)) {
            capture = capture_stream;
            return;
        }
        std::lock_guard<std::mutex> guard(lock);
        if (!capture_stream) {
            pass_on_unfinished_lines();
            console_buffer->pubsync();
        }
        capture = capture_stream;
    }

    // What exit does, and the end after a fatal message: every living
    // thread's unfinished lines go to the capture and the console of every
    // tee, and from then on each write goes on and is flushed at once, since
    // nothing may wait for a later flush any more.
    static void write_out_all()
    {
        if (forked_child.load(std::memory_order_relaxed))
            return;
        registry& tees = living_tees();
        std::lock_guard<std::mutex> registry_guard(tees.mutex);
        for (auto& [tee_id, tee] : tees.living) {
            std::lock_guard<std::mutex> guard(tee->lock);
            tee->ending = true;
            // A console nobody wrote to is not touched: a test's may be gone.
            if (tee->pass_on_unfinished_lines())
                tee->console_buffer->pubsync();
        }
    }

    // The child step of fork. The forking thread's unfinished lines go to
    // their consoles first, as from a stdio buffer the child inherits; the
    // other threads' lines stay the parent's to write. Skipped when another
    // thread was handing every line on at the fork: the lines may be torn.
    static void after_fork_in_child()
    {
        forked_child.store(true, std::memory_order_relaxed);
        if (lines_gone || handing_on_all.load() != 0)
            return;
        for (auto& [tee_id, line] : pending.lines) {
            if (line.console && line.console_sent < line.text.size()) {
                line.console->sputn(line.text.data() + line.console_sent,
                                    static_cast<std::streamsize>(line.text.size() - line.console_sent));
            }
        }
    }

    buffer_type* const console_buffer;
    stream_type& stream;

    // Tests only: runs as a write enters the tee, before it takes its lock.
    static inline std::atomic<void (*)()> write_hook{nullptr};

protected:
    std::streamsize xsputn(const CharT* text, std::streamsize count) override
    {
        if (count <= 0)
            return 0;
        if (forked_child.load(std::memory_order_relaxed))
            return console_buffer->sputn(text, count);
        if (void (*hook)() = write_hook.load(std::memory_order_relaxed))
            hook();
        // The line is appended under the lock too: detaching and exit read
        // every thread's line.
        std::lock_guard<std::mutex> guard(lock);
        if (lines_gone || ending) {
            if (capture)
                capture->write(text, count);
            console_buffer->sputn(text, count);
            if (ending)
                console_buffer->pubsync();
            return count;
        }
        pending_line& line = own_line();
        const std::size_t old_size = line.text.size();
        line.text.append(text, static_cast<std::size_t>(count));
        // Only the new bytes can hold a new line break.
        std::size_t pass_length = 0;
        for (std::size_t at = line.text.size(); at > old_size; --at) {
            if (Traits::eq(line.text[at - 1], Traits::to_char_type('\n'))) {
                pass_length = at;
                break;
            }
        }
        // A line without end goes on in pieces, as a full put area would.
        if (line.text.size() - pass_length > line_piece)
            pass_length = line.text.size();
        if (pass_length > 0)
            pass_on(line, pass_length);
        return count;
    }

    int_type overflow(int_type c) override
    {
        if (Traits::eq_int_type(c, Traits::eof()))
            return Traits::not_eof(c);
        const CharT ch = Traits::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

    int sync() override
    {
        if (forked_child.load(std::memory_order_relaxed))
            return console_buffer->pubsync();
        std::lock_guard<std::mutex> guard(lock);
        if (!lines_gone && !ending) {
            pending_line& line = own_line();
            if (line.console_sent < line.text.size()) {
                console_buffer->sputn(line.text.data() + line.console_sent,
                                      static_cast<std::streamsize>(line.text.size() - line.console_sent));
                line.console_sent = line.text.size();
            }
        }
        console_buffer->pubsync();
        return 0;
    }

private:
    struct pending_line
    {
        string_type text;
        std::size_t console_sent = 0; // leading bytes of text the console already has
        buffer_type* console = nullptr;
    };

    struct registry
    {
        std::mutex mutex;
        std::map<std::uint64_t, copy_streambuf*> living;
        std::uint64_t next_id = 1;
        bool exit_handler_set = false;
    };

    // Never destroyed: threads that end during static destruction still look here.
    static registry& living_tees()
    {
        static registry* tees = new registry;
        return *tees;
    }

    // One thread's unfinished lines, by tee. When the thread ends its lines
    // go to their tee, or straight to the console once the tee is gone.
    struct thread_lines
    {
        std::map<std::uint64_t, pending_line> lines;

        ~thread_lines()
        {
            lines_gone = true;
            if (lines.empty() || forked_child.load(std::memory_order_relaxed))
                return;
            registry& tees = living_tees();
            std::lock_guard<std::mutex> registry_guard(tees.mutex);
            for (auto& [tee_id, line] : lines) {
                auto tee = tees.living.find(tee_id);
                if (tee != tees.living.end()) {
                    std::lock_guard<std::mutex> guard(tee->second->lock);
                    if (!line.text.empty())
                        tee->second->pass_on(line, line.text.size());
                    tee->second->living_lines.erase(&line);
                } else if (line.console && line.console_sent < line.text.size()) {
                    line.console->sputn(line.text.data() + line.console_sent,
                                        static_cast<std::streamsize>(line.text.size() - line.console_sent));
                    line.console->pubsync();
                }
            }
        }
    };

    // The calling thread's line; called with `lock` held.
    pending_line& own_line()
    {
        auto [found, added] = pending.lines.try_emplace(id);
        if (added) {
            found->second.console = console_buffer;
            living_lines.insert(&found->second);
        }
        return found->second;
    }

    // Hands every thread's unfinished line on; tells whether there was any.
    // Called with `lock` held.
    bool pass_on_unfinished_lines()
    {
        // Other threads' lines change here; a child forked meanwhile must not read its own.
        handing_on_all.fetch_add(1);
        bool passed = false;
        for (pending_line* line : living_lines) {
            if (!line->text.empty()) {
                pass_on(*line, line->text.size());
                passed = true;
            }
        }
        handing_on_all.fetch_sub(1);
        return passed;
    }

    // Hands the first `length` bytes of the line to the capture and what the
    // console has not seen yet to the console, without a flush: to a file or a
    // pipe the console then writes blocks, not a write(2) per line. Called
    // with `lock` held.
    void pass_on(pending_line& line, std::size_t length)
    {
        if (capture)
            capture->write(line.text.data(), static_cast<std::streamsize>(length));
        if (line.console_sent < length) {
            console_buffer->sputn(line.text.data() + line.console_sent,
                                  static_cast<std::streamsize>(length - line.console_sent));
        }
        line.text.erase(0, length);
        line.console_sent = line.console_sent > length ? line.console_sent - length : 0;
    }

    static constexpr std::size_t line_piece = 1022;

    std::mutex& lock;
    stream_type* capture = nullptr; // guarded by lock
    // The lines of the living threads that wrote here; guarded by lock.
    std::set<pending_line*> living_lines;
    // Set at exit; guarded by lock.
    bool ending = false;
    std::uint64_t id = 0;
    static inline thread_local thread_lines pending;
    // Set as the thread's lines go: later writes of the thread, such as the
    // flush of std::cout at exit, go on at once. Has no destructor, so it
    // stays readable to the end.
    static inline thread_local bool lines_gone = false;
    // Set in a forked child only, while it has one thread.
    static inline std::atomic<bool> forked_child{false};
    static inline std::atomic<int> handing_on_all{0};
};
}
