#include "platform/sqlserver/EmbeddedWriteThread.h"

#include <sqlite3.h>

#include <system_error>

EmbeddedWriteThread::~EmbeddedWriteThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

EmbeddedWriteThread::Statement::Statement(EmbeddedWriteThread& thread) : m_thread(thread)
{
    while (thread.m_lookupsWaiting.load(std::memory_order_acquire) > 0)
        std::this_thread::yield();
    thread.m_connection.lock();
}

int EmbeddedWriteThread::TransactionGone(sqlite3* db)
{
    return sqlite3_get_autocommit(db) ? SQLITE_ABORT : 0;
}

std::unique_lock<std::mutex> EmbeddedWriteThread::ConnectionLock()
{
    m_lookupsWaiting.fetch_add(1, std::memory_order_acq_rel);
    std::unique_lock<std::mutex> lock(m_connection);
    m_lookupsWaiting.fetch_sub(1, std::memory_order_acq_rel);
    return lock;
}

int EmbeddedWriteThread::RunOne(Write& write)
{
    try {
        return write(m_db, *this);
    } catch (...) {
        return SQLITE_NOMEM; // the only thing a write throws is running out of memory
    }
}

void EmbeddedWriteThread::Queue(Write write)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_failure != 0)
        return; // dropped: the failure before it is reported first
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: written here and now.
            lock.unlock();
            const int rc = RunOne(write);
            lock.lock();
            if (rc != 0) {
                m_failure = rc;
                m_failed.store(true, std::memory_order_release);
            }
            return;
        }
    }
    m_done.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
    m_queue.push_back(std::move(write));
    m_inFlight.fetch_add(1, std::memory_order_release);
    lock.unlock();
    m_queued.notify_one();
}

int EmbeddedWriteThread::Wait()
{
    // Asked before every step and every value a reader takes: with nothing queued and no
    // failure to report, without the lock. (A failure is stored before its write counts done.)
    if (IsIdle() && !HasFailed())
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_inFlight.load(std::memory_order_acquire) == 0; });
    const int failure = m_failure;
    m_failure = 0;
    m_failed.store(false, std::memory_order_release);
    return failure;
}

void EmbeddedWriteThread::WaitIdle()
{
    if (IsIdle())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_inFlight.load(std::memory_order_acquire) == 0; });
}

void EmbeddedWriteThread::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, with nothing left
        Write write = std::move(m_queue.front());
        m_queue.pop_front();
        const bool dropped = m_failure != 0;
        lock.unlock();
        m_done.notify_all(); // room in the queue
        const int rc = dropped ? 0 : RunOne(write);
        write = nullptr; // its rows go outside the lock
        lock.lock();
        if (rc != 0 && m_failure == 0) {
            m_failure = rc;
            m_failed.store(true, std::memory_order_release);
        }
        m_inFlight.fetch_sub(1, std::memory_order_acq_rel);
        m_done.notify_all();
    }
}
