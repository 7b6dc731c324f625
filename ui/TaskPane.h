#pragma once
// The "General Status Pane" of the Settings tab's home page: five captioned groups that tell
// which server's settings are loaded and where its logs and stores lie, when it was last and
// will next be scanned, whether the database is connected and whether a mail server is set
// up, with a row of links in each (the next step to take), and a group that jumps to the
// report tabs.
//
// A link sends UWM_TASK_LINK_CLICKED (link id) up to the pane's parent; a report task sends
// WM_COMMAND with the tab's tag (50, 51, 52 or 56) to it. The pane only shows what it is given.

#include "platform/win/WindowMessages.h"

#include <QScrollArea>

class CImageStatic;
class QLabel;
class QVBoxLayout;

// The link ids of the rows.
constexpr UINT ID_LINK_SERVER_SETTINGS = 1137;
constexpr UINT ID_LINK_SCAN_NOW = 1138;
constexpr UINT ID_LINK_SCAN_SCHEDULE = 1139;
constexpr UINT ID_LINK_CONFIGURE_DATABASE = 1140;
constexpr UINT ID_LINK_REPORT_SCHEDULE = 1141;
constexpr UINT ID_LINK_DELETE_RECORDS = 1143;
constexpr UINT ID_LINK_MAIL_SETTINGS = 1181;

// A link of a row: a flat button that carries its link id.
class CMyCBCGPURLLinkButton : public CWndT<QWidget>
{
public:
    CMyCBCGPURLLinkButton(const QString& caption, UINT linkId, const QString& tooltip, QWidget* parent);
    // Sends UWM_TASK_LINK_CLICKED with the link id to the parent.
    void OnClicked();
    UINT LinkId() const { return m_nLinkId; }
    class QToolButton* Button() const { return m_pButton; }

private:
    UINT m_nLinkId;
    class QToolButton* m_pButton;
};

// One row of links inside a group; passes the clicks of its links up to its parent.
class CImageStatic : public CWndT<QWidget>
{
public:
    explicit CImageStatic(QWidget* parent = nullptr);
    // The main link and, for 1138, 1140 and 1181, the second one beside it. 1 on success.
    int CreateHomeTaskLinks(const QString& caption, UINT linkId);
    CMyCBCGPURLLinkButton* MainLink() const { return m_pMain; }
    CMyCBCGPURLLinkButton* SecondLink() const { return m_pSecond; }

private:
    CMyCBCGPURLLinkButton* m_pMain = nullptr;
    CMyCBCGPURLLinkButton* m_pSecond = nullptr;
};

class CTaskPane : public CWndT<QScrollArea>
{
public:
    explicit CTaskPane(QWidget* parent = nullptr);

    // Each takes the refresh flag last: 0 builds the group, 1 rebuilds it in place.
    // Group "Server Settings": the server's domain, log folders and store files (one per line).
    void ShowServerSettings(const QString& domain, const QString& trackingFolder, const QString& iisFolder,
                            const QString& storeFiles, int lineCount, int refresh);
    // Group "Scan Info": the last scan as shown (empty: "Never") and the next one.
    void ShowScanInfo(const QString& lastScan, const QString& nextScan, int refresh);
    // Group "Database Status".
    void ShowDatabaseStatus(bool connected, const QString& sqlServer, const QString& database,
                            const QString& authentication, int refresh);
    // Group "Schedule Report".
    void ShowMailServerStatus(const QString& host, const QString& port, bool configured, int refresh);
    // Group "Reports", built once.
    void ShowReportLinks();

    // The texts of a group's task lines, in order (tests and the look of the pane read them).
    QStringList GroupTexts(const QString& caption) const;
    QStringList GroupCaptions() const;
    // The colour of a group's line (the connection and mail lines are green or red).
    QColor LineColor(const QString& caption, int line) const;
    CImageStatic* LinkRow(const QString& caption) const;
    QWidget* ReportTask(int command) const;

private:
    struct Group;
    Group& BuildGroup(const QString& caption, UINT linkId, const QString& linkCaption, int refresh);
    // A label task with its icon (an index of the task icons).
    void AddLine(Group& group, const QString& text, int icon, QColor color = QColor(), bool bold = false);
    Group* Find(const QString& caption) const;

    QWidget* m_pBody;
    QVBoxLayout* m_pLayout;
    std::vector<std::unique_ptr<Group>> m_groups;
};
