#pragma once
// Internal to the embedded engine: a thread with a connection of its own that copies the pages
// a scan has committed from the write-ahead log into the database file while the scan goes on
// (a scan turns the log's automatic checkpoints off). The log then starts again at its
// beginning after each of the scan's commits instead of growing to the size of all the scan
// wrote, and the scan's end has only its last pages left to copy.

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

class EmbeddedCheckpointThread
{
public:
    // file: the database file's path (as the library takes it).
    explicit EmbeddedCheckpointThread(QByteArray file);
    // Waits for the copy under way.
    ~EmbeddedCheckpointThread();
    EmbeddedCheckpointThread(const EmbeddedCheckpointThread&) = delete;
    EmbeddedCheckpointThread& operator=(const EmbeddedCheckpointThread&) = delete;

    // Pages were committed: they are copied as soon as the copy under way (if any) is done.
    void Nudge();

private:
    void Run();

    QByteArray m_file;
    std::mutex m_mutex;
    std::condition_variable m_nudged;
    bool m_pending = false;
    bool m_stopping = false;
    std::thread m_thread;
};
