#pragma once
// Internal to the embedded engine: a thread that runs a connection's queued writes, one after
// the other, while the thread that queued them goes on (a scan reads its next lines while the
// rows of the last ones are stored). The connection is never used by both at once: the
// connection waits for the queue to be done before it calls the library itself, or, for a
// look-up that no queued write can change, takes the connection between two statements of
// the writes (ConnectionLock).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

class EmbeddedWriteThread
{
public:
    // Held by a write while it runs one statement of the library's: a look-up waiting for the
    // connection goes first.
    class Statement
    {
    public:
        explicit Statement(EmbeddedWriteThread& thread);
        ~Statement() { m_thread.m_connection.unlock(); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

    private:
        EmbeddedWriteThread& m_thread;
    };
    // A write gives the library's result code of its failure, or 0; it holds a Statement while
    // it runs one, and only then.
    using Write = std::function<int(sqlite3*, EmbeddedWriteThread&)>;

    explicit EmbeddedWriteThread(sqlite3* db) : m_db(db) {}
    ~EmbeddedWriteThread();
    EmbeddedWriteThread(const EmbeddedWriteThread&) = delete;
    EmbeddedWriteThread& operator=(const EmbeddedWriteThread&) = delete;

    // Queues a write, waiting while the queue is full (so that a scan that reads faster than
    // its rows are stored holds a few blocks of rows, not its log). Once a write has failed,
    // those queued after it are dropped until Wait reports the failure.
    void Queue(Write write);
    // Waits until every queued write is done; the result code of the one that failed (0 when
    // none did), which it then forgets.
    int Wait();
    // The same, keeping the failure for the next Wait to report.
    void WaitIdle();
    bool IsIdle() const { return m_inFlight.load(std::memory_order_acquire) == 0; }
    // The connection between two statements of the writes.
    std::unique_lock<std::mutex> ConnectionLock();
    // A write has failed, and Wait has not reported it yet.
    bool HasFailed() const { return m_failed.load(std::memory_order_acquire); }
    // One statement of a write (step gives the library's result code of its failure, or 0),
    // holding a Statement meanwhile. It runs only in the transaction the write was queued in:
    // once SQLite has given that up, the write's rows go into no other (SQLITE_ABORT).
    template <class Step>
    int RunStatement(sqlite3* db, Step step)
    {
        const Statement statement(*this);
        if (const int gone = TransactionGone(db))
            return gone;
        return step();
    }

private:
    // SQLITE_ABORT when the connection has no transaction open, else 0.
    static int TransactionGone(sqlite3* db);
    void Run();
    int RunOne(Write& write);

    static constexpr size_t kMaxQueued = 2;

    sqlite3* m_db;
    std::mutex m_mutex;      // the queue
    std::mutex m_connection; // a statement of the writes under way
    std::atomic<int> m_lookupsWaiting{0};
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<Write> m_queue;
    std::atomic<int> m_inFlight{0}; // queued or running
    std::atomic<bool> m_failed{false};
    bool m_stopping = false;
    int m_failure = 0;
    std::thread m_thread;
};
