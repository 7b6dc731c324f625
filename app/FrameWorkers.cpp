// The frame's four query workers (traffic summary and detail, folder tree and folder
// messages), the wait dialog and the cancel protocol.
//
// A worker holds the program's one lock for its whole query, so that queries run one at a
// time; a request that comes while one runs starts a worker that waits for the lock. Workers
// fill the tree or grid they were given through the controls' worker calls, which reach the
// widgets on the GUI thread only, and touch nothing else: the frame closes the wait dialog
// and shows a failure once the worker has ended, on the GUI thread. Every wait here runs the
// event loop until a worker reports its end; none polls.

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/UserMessages.h"
#include "views/analysis/MyTreeCtrl.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

std::mutex& CMainFrame::QueryLock()
{
    static std::mutex lock;
    return lock;
}

void CMainFrame::ShowWaitDialog()
{
    if (m_dlgWait.IsShown())
        m_dlgWait.DestroyWindow();
    m_dlgWait.ShowModeless(this, this);
    // A cancelled worker that still waits for its server must go on seeing the cancel when its
    // answer comes; the next worker clears the flag once it has the lock.
    if (m_abandonedRequests.empty())
        g_bCancelRequested = false;
}

std::uint64_t CMainFrame::StartWorker(WorkerKind kind, WorkerJob job)
{
    const std::uint64_t request = m_nNextRequest++;
    m_bWorkerStarted[kind] = true;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_runningRequests.emplace(request, cancelled);
    StartThread([this, kind, request, cancelled, job = std::move(job)]() {
        QString error;
        {
            std::lock_guard<std::mutex> lock(QueryLock());
            g_bWorkerDone = 0;
            // A request cancelled while it waited for the lock does not run at all.
            if (!cancelled->load()) {
                g_bCancelRequested = false;
                error = job();
            }
        }
        g_bWorkerDone = 1;
        QMetaObject::invokeMethod(this, [this, kind, request, error]() { OnWorkerEnded(kind, request, error); },
                                  Qt::QueuedConnection);
    });
    return request;
}

void CMainFrame::StartThread(std::function<void()> body)
{
    QThread* thread = QThread::create(std::move(body));
    m_workers.push_back(thread);
    QObject::connect(thread, &QThread::finished, this, [this, thread]() {
        std::erase(m_workers, thread);
        thread->deleteLater();
    });
    thread->start();
}

void CMainFrame::OnWorkerEnded(WorkerKind kind, std::uint64_t request, const QString& error)
{
    // The late end of a request that Cancel gave up on: the window has moved on.
    if (m_abandonedRequests.erase(request) != 0) {
        if (m_abandonedRequests.empty() && m_runningRequests.empty())
            g_bCancelRequested = false;
        WakeWaiters();
        return;
    }
    const auto running = m_runningRequests.find(request);
    const bool cancelled = running != m_runningRequests.end() && running->second->load();
    if (running != m_runningRequests.end())
        m_runningRequests.erase(running);
    if (m_runningRequests.empty())
        m_dlgWait.DestroyWindow();
    if (kind == FolderTreeWorker)
        if (auto* tree = dynamic_cast<CMyTreeCtrl*>(m_pLoadTarget))
            tree->m_bFolderTree = 1;
    // A cancelled query ends early by design; what stopped it is no failure to show.
    if (!error.isEmpty() && !cancelled)
        ShowProductMessage(error, MB_ICONERROR);
    WakeWaiters();
}

void CMainFrame::WakeWaiters()
{
    for (QEventLoop* loop : m_waitLoops)
        loop->quit();
}

void CMainFrame::WaitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QEventLoop loop;
        m_waitLoops.push_back(&loop);
        loop.exec();
        std::erase(m_waitLoops, &loop);
    }
}

void CMainFrame::WaitForWorkers()
{
    WaitUntil([this]() { return m_runningRequests.empty() && m_abandonedRequests.empty(); });
}

LRESULT CMainFrame::OnLoadTrafficSummary(WPARAM tree, LPARAM tag)
{
    m_pLoadTarget = FromParam<CTreeCtrl>(tree);
    m_nLoadTag = static_cast<int>(tag);
    m_nLastTag = static_cast<int>(tag);
    ShowWaitDialog();
    QCoreApplication::processEvents();
    if (!ProbeConnection()) {
        m_dlgWait.DestroyWindow();
        return 0;
    }
    CTreeCtrl* target = m_pLoadTarget;
    const int viewTag = m_nLoadTag;
    StartWorker(SummaryWorker, [this, target, viewTag]() -> QString {
        CErrorInfo error;
        if (target == nullptr)
            return {};
        if (!m_plugins.fillTrafficTree)
            return QStringLiteral("This function is not available in this version.");
        if (m_plugins.fillTrafficTree(error, m_db, target, viewTag, m_filter))
            return {};
        return error.GetMessageText();
    });
    return 1;
}

LRESULT CMainFrame::OnLoadTrafficDetail(WPARAM item, LPARAM grid)
{
    auto* node = FromParam<ReportTreeItem>(item);
    auto* target = FromParam<IReportGrid>(grid);
    if (node == nullptr || target == nullptr)
        return 0;
    // The node of the empty subject is queried with an empty name.
    if (node->m_nViewTag == 4 && node->m_strName == QLatin1String("<>"))
        node->m_strName.clear();
    m_selectedNode.m_nViewTag = node->m_nViewTag;
    m_selectedNode.m_strName = node->m_strName;
    m_selectedNode.m_strSecondName = node->m_strSecondName;
    m_selectedNode.m_nValue = node->m_nValue;
    m_selection.Reset();
    m_selection.m_pGrid = target;
    m_selection.m_nViewTag = node->m_nViewTag;
    m_selection.m_nValue = node->m_nValue;
    m_selection.m_strName = node->m_strName;
    m_selection.m_strSecondName = node->m_strSecondName;

    ShowWaitDialog();
    QCoreApplication::processEvents();
    if (!ProbeConnection()) {
        m_dlgWait.DestroyWindow();
        return 0;
    }
    g_bWorkerDone = 0;
    const CurrentSelection selection = m_selection;
    const std::uint64_t request = StartWorker(DetailWorker, [this, selection]() -> QString {
        CErrorInfo error;
        BOOL ok = FALSE;
        if (selection.m_nViewTag == TAG_OWA_REPORTS) {
            if (!m_plugins.fillOwaDetailGrid)
                return QStringLiteral("This function is not available in this version.");
            ok = m_plugins.fillOwaDetailGrid(error, m_db, selection.m_pGrid, m_filter, selection.m_nValue,
                                             selection.m_strName);
        } else {
            if (!m_plugins.fillTrafficDetailGrid)
                return QStringLiteral("This function is not available in this version.");
            ok = m_plugins.fillTrafficDetailGrid(error, m_db, selection.m_pGrid, selection.m_nViewTag, m_filter,
                                                 selection.m_strName, selection.m_strSecondName);
        }
        return ok ? QString() : error.GetMessageText();
    });
    // The handler returns once the grid is filled; the window and Cancel stay responsive.
    WaitUntil([this, request]() { return m_runningRequests.count(request) == 0; });
    return 1;
}

LRESULT CMainFrame::OnLoadFolderTree(WPARAM tree)
{
    auto* target = FromParam<CTreeCtrl>(tree);
    if (target != nullptr && target->GetCount() > 0)
        return 1;
    m_nLoadTag = 0;
    m_pLoadTarget = target;
    ShowWaitDialog();
    StartWorker(FolderTreeWorker, [this, target]() -> QString {
        if (target != nullptr && m_plugins.fillFolderTree)
            m_plugins.fillFolderTree(*this, target);
        return {};
    });
    return 1;
}

LRESULT CMainFrame::OnLoadFolderMessages()
{
    CTreeCtrl* tree = m_pFolderTree;
    IReportGrid* grid = m_pFolderGrid;
    auto* folders = dynamic_cast<CMyTreeCtrl*>(tree);
    HTREEITEM item = folders ? folders->m_hLastClicked : nullptr;
    ShowWaitDialog();
    StartWorker(FolderMessagesWorker, [this, tree, grid, item]() -> QString {
        if (m_plugins.listFolderMessages)
            m_plugins.listFolderMessages(*this, item, tree, grid);
        return {};
    });
    return 1;
}

LRESULT CMainFrame::OnSetupMessageList(LPARAM grid)
{
    auto* target = FromParam<IReportGrid>(grid);
    if (target == nullptr)
        return 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<int> widths{100, 100, 100, 100, 100};
    target->SetColumns({QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("Size(in Bytes)"),
                        QStringLiteral("Time"), QStringLiteral("Priority")},
                       widths);
    QApplication::restoreOverrideCursor();
    return 1;
}

LRESULT CMainFrame::OnCancelWait()
{
    g_bCancelRequested = true;
    for (const auto& [request, cancelled] : m_runningRequests)
        cancelled->store(true);
    // A short pause, with the window responsive, lets the query reach its next cancel test.
    {
        QEventLoop pause;
        QTimer::singleShot(500, &pause, &QEventLoop::quit);
        pause.exec();
    }
    bool anyStarted = false;
    for (bool started : m_bWorkerStarted)
        anyStarted = anyStarted || started;
    if (anyStarted) {
        // A worker still inside its query waits for a server that does not answer (a server
        // may take a minute to time out): the window stops waiting for it now, and what it
        // brings back later is dropped.
        for (const auto& [request, cancelled] : m_runningRequests)
            m_abandonedRequests.insert(request);
        m_runningRequests.clear();
        m_dlgWait.DestroyWindow();
        WakeWaiters();
    }
    return 1;
}
