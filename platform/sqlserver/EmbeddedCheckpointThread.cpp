#include "platform/sqlserver/EmbeddedCheckpointThread.h"

#include "platform/sqlserver/EmbeddedFunctions.h"

#include <sqlite3.h>

#include <system_error>

EmbeddedCheckpointThread::EmbeddedCheckpointThread(QByteArray file) : m_file(std::move(file)) {}

EmbeddedCheckpointThread::~EmbeddedCheckpointThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_nudged.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void EmbeddedCheckpointThread::Nudge()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = true;
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return; // no thread to be had: the scan's end copies everything
            }
        }
    }
    m_nudged.notify_one();
}

void EmbeddedCheckpointThread::Run()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return; // the scan's end copies everything
    }
    // The copy is as durable as the scan's own commits.
    sqlite3_exec(db, (QByteArray("PRAGMA synchronous=") + kEmbeddedSynchronous).constData(), nullptr, nullptr, nullptr);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_nudged.wait(lock, [this] { return m_stopping || m_pending; });
        if (m_stopping)
            break;
        m_pending = false;
        lock.unlock();
        // Copies what no reader still needs, without waiting for anyone; what is left goes
        // with the next one.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close_v2(db);
}
