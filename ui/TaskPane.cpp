#include "ui/TaskPane.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/VisualManagers.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kGreen(13, 136, 22);
const QColor kRed(255, 0, 0);
// The pane's own spacing, where it has a value of its own (the look's metrics serve elsewhere).
constexpr int kMinimumCaptionHeight = 30;
constexpr int kGroupSpacing = 2;

QString OrNA(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("N/A") : value;
}

// The current look's manager, or the base look's when none is chosen yet.
const CMyVisualManager& Manager()
{
    static const CMyVisualManager base;
    const CMyVisualManager* current = GetVisualManager();
    return current ? *current : base;
}

// The pane's work area, painted by the current look.
class TaskPaneBody : public QWidget
{
public:
    TaskPaneBody() = default;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Manager().OnFillTasksPaneBackground(painter, rect());
    }
};

// A group's frame: its interior and area border as the current look draws them, and the place
// of its link holder: the rightmost 350 pixels of the band under the caption. The label tasks
// are drawn 30 pixels above the place the holder's task of 25 pixels leaves them, so they start
// right under the caption, beside the links rather than below them.
class TaskGroupFrame : public QFrame
{
public:
    using QFrame::QFrame;
    void SetLinkHolder(QWidget* holder, int top)
    {
        m_pHolder = holder;
        m_nHolderTop = top;
        PlaceHolder();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Manager().OnDrawTasksGroupAreaBorder(painter, rect());
        Manager().OnFillTasksGroupInterior(painter, rect());
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QFrame::resizeEvent(e);
        PlaceHolder();
    }

private:
    void PlaceHolder()
    {
        if (m_pHolder == nullptr)
            return;
        m_pHolder->setGeometry(width() - kHolderWidth, m_nHolderTop, kHolderWidth, kHolderHeight);
        m_pHolder->raise();
    }
    static constexpr int kHolderWidth = 350;
    static constexpr int kHolderHeight = 25;
    QWidget* m_pHolder = nullptr;
    int m_nHolderTop = 0;
};

// A group caption's height: at least 30 pixels (the pane's own minimum, which the caption font's
// cell just fits below the text offset), more where the installed face's line is taller (the
// name is clipped at the caption's bottom edge).
int CaptionHeight()
{
    const CMyVisualManager& m = Manager();
    const int textTop = m.Metrics().captionVertOffset + 3;
    return std::max({kMinimumCaptionHeight, m.Metrics().groupCaptionHeight, textTop + QFontMetrics(m.CaptionFont()).height()});
}

// A group's caption, drawn by the current look.
class TaskGroupCaptionBar : public QWidget
{
public:
    TaskGroupCaptionBar(const QString& caption, const QPixmap& icon, QWidget* parent) : QWidget(parent)
    {
        m_group.name = caption;
        m_group.icon = icon;
        m_group.iconWidth = icon.isNull() ? 0 : icon.width();
        setObjectName(QStringLiteral("TaskGroupCaption"));
        setFixedHeight(CaptionHeight() + 5);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Manager().OnDrawTasksGroupCaption(painter, m_group, QRect(0, 0, width(), CaptionHeight()),
                                          underMouse(), false, false);
    }

private:
    TaskGroupCaption m_group;
};

// One of the task icons, which come in 16-pixel cells on magenta. (Cut out when asked: the pane
// shows some twenty, and no picture outlives the application.)
QPixmap TaskIcon(int index)
{
    CImageList icons;
    icons.Create(16, 16);
    icons.Add(LoadBitmapResource(424), QColor(255, 0, 255));
    return icons.GetImage(index);
}

// A group's caption icon: the server's for "Server Settings", else one of the group images (the
// task icon strip's pictures, white transparent).
QPixmap GroupIcon(const QString& caption)
{
    const struct { const char* caption; int image; } groups[] = {
        {"Scan Info", 12}, {"Database Status", 2}, {"Schedule Report", 3}, {"Reports", 15}};
    if (caption == QLatin1String("Server Settings"))
        return LoadBitmapResource(433);
    for (const auto& g : groups)
        if (caption == QLatin1String(g.caption))
            return TaskIcon(g.image);
    return QPixmap();
}

// A label task: its icon at the top left, the text beside it, the icon's width and the icon-to-
// text space further in.
class TaskLabel : public QLabel
{
public:
    TaskLabel(const QString& text, int icon, QWidget* parent) : QLabel(text, parent), m_icon(TaskIcon(icon))
    {
        const TaskPaneMetrics& m = Manager().Metrics();
        setContentsMargins(m.tasksHorzOffset + (m_icon.isNull() ? 0 : m_icon.width() + m.iconToTextOffset), 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QLabel::paintEvent(e);
        if (!m_icon.isNull()) {
            QPainter painter(this);
            painter.drawPixmap(Manager().Metrics().tasksHorzOffset, 0, m_icon);
        }
    }

private:
    QPixmap m_icon;
};

// The first window above w that takes messages.
CMsgWnd* MessageParent(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* target = dynamic_cast<CMsgWnd*>(p))
            return target;
    return nullptr;
}

struct LinkSpec
{
    UINT id;
    const char* caption;
    const char* tooltip;
    QStyle::StandardPixmap icon;
};

const LinkSpec kLinks[] = {
    {ID_LINK_SERVER_SETTINGS, "Server Settings", "Modify exchange server settings", QStyle::SP_FileDialogDetailedView},
    {ID_LINK_SCAN_NOW, "Scan Now", "Scan exchange server", QStyle::SP_BrowserReload},
    {ID_LINK_SCAN_SCHEDULE, "Schedule", "Create schedule to scan exchange server", QStyle::SP_FileDialogInfoView},
    {ID_LINK_CONFIGURE_DATABASE, "Configure Database", "Configure or create database", QStyle::SP_DriveHDIcon},
    {ID_LINK_DELETE_RECORDS, "Delete Records", "Delete database records", QStyle::SP_TrashIcon},
    {ID_LINK_MAIL_SETTINGS, "Server Settings", "Set email server settings", QStyle::SP_DriveNetIcon},
    {ID_LINK_REPORT_SCHEDULE, "Schedule", "Create schedule to email report", QStyle::SP_FileDialogInfoView},
};

const LinkSpec* FindLink(UINT id)
{
    for (const LinkSpec& l : kLinks)
        if (l.id == id)
            return &l;
    return nullptr;
}

// The second link beside a main link.
UINT SecondLinkOf(UINT id)
{
    switch (id) {
    case ID_LINK_SCAN_NOW: return ID_LINK_SCAN_SCHEDULE;
    case ID_LINK_CONFIGURE_DATABASE: return ID_LINK_DELETE_RECORDS;
    case ID_LINK_MAIL_SETTINGS: return ID_LINK_REPORT_SCHEDULE;
    default: return 0;
    }
}

} // namespace

CMyCBCGPURLLinkButton::CMyCBCGPURLLinkButton(const QString& caption, UINT linkId, const QString& tooltip, QWidget* parent)
    : CWndT<QWidget>(parent), m_nLinkId(linkId)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pButton = new QToolButton(this);
    m_pButton->setText(caption);
    m_pButton->setToolTip(tooltip);
    m_pButton->setAutoRaise(true);
    m_pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pButton->setCursor(Qt::PointingHandCursor);
    m_pButton->setStyleSheet(QStringLiteral("QToolButton { color: #0b3d91; text-decoration: underline; }"));
    if (const LinkSpec* spec = FindLink(linkId))
        m_pButton->setIcon(style()->standardIcon(spec->icon));
    layout->addWidget(m_pButton);
    QObject::connect(m_pButton, &QToolButton::clicked, this, [this]() { OnClicked(); });
}

void CMyCBCGPURLLinkButton::OnClicked()
{
    SendMessage(MessageParent(this), UWM_TASK_LINK_CLICKED, m_nLinkId, 0);
}

CImageStatic::CImageStatic(QWidget* parent) : CWndT<QWidget>(parent)
{
    OnMessage(UWM_TASK_LINK_CLICKED, [this](WPARAM w, LPARAM) {
        SendMessage(MessageParent(this), UWM_TASK_LINK_CLICKED, w, 0);
        return LRESULT(1);
    });
}

int CImageStatic::CreateHomeTaskLinks(const QString& caption, UINT linkId)
{
    const LinkSpec* spec = FindLink(linkId);
    if (spec == nullptr)
        return 0;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    m_pMain = new CMyCBCGPURLLinkButton(caption, linkId, QString::fromLatin1(spec->tooltip), this);
    layout->addWidget(m_pMain);
    if (const UINT second = SecondLinkOf(linkId)) {
        const LinkSpec* s = FindLink(second);
        m_pSecond = new CMyCBCGPURLLinkButton(QString::fromLatin1(s->caption), second, QString::fromLatin1(s->tooltip), this);
        layout->addWidget(m_pSecond);
    }
    layout->addSpacing(20);
    return 1;
}

struct CTaskPane::Group
{
    QString caption;
    QFrame* frame = nullptr;
    QVBoxLayout* lines = nullptr;
    CImageStatic* links = nullptr;
    std::vector<QLabel*> labels;
    std::vector<QWidget*> tasks; // the report tasks
};

CTaskPane::CTaskPane(QWidget* parent) : CWndT<QScrollArea>(parent)
{
    setObjectName(QStringLiteral("TaskPane"));
    setWindowTitle(QStringLiteral("General Status Pane"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    m_pBody = new TaskPaneBody;
    m_pBody->setObjectName(QStringLiteral("TaskPaneBody"));
    m_pLayout = new QVBoxLayout(m_pBody);
    // Inside the look's white panel, which stands 10 pixels in from the work area.
    const TaskPaneMetrics& metrics = Manager().Metrics();
    m_pLayout->setContentsMargins(10 + metrics.paneHorzMargin, 10 + metrics.paneVertMargin, 10 + metrics.paneHorzMargin,
                                  10 + metrics.paneVertMargin);
    m_pLayout->setSpacing(kGroupSpacing);
    // The groups keep the height their lines need; the pane scrolls instead of squeezing them.
    m_pLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_pLayout->addStretch(1);
    setWidget(m_pBody);
    // The links' clicks come up through the rows; the pane passes them on.
    OnMessage(UWM_TASK_LINK_CLICKED, [this](WPARAM w, LPARAM) {
        SendMessage(MessageParent(this), UWM_TASK_LINK_CLICKED, w, 0);
        return LRESULT(1);
    });
}

CTaskPane::Group* CTaskPane::Find(const QString& caption) const
{
    for (const auto& g : m_groups)
        if (g->caption == caption)
            return g.get();
    return nullptr;
}

CTaskPane::Group& CTaskPane::BuildGroup(const QString& caption, UINT linkId, const QString& linkCaption, int refresh)
{
    // A group that exists is filled again in place, whatever the flag says: the pane never
    // shows a group twice.
    Q_UNUSED(refresh);
    Group* group = Find(caption);
    if (group != nullptr) {
        for (QLabel* l : group->labels)
            delete l;
        group->labels.clear();
        return *group;
    }
    auto owned = std::make_unique<Group>();
    group = owned.get();
    group->caption = caption;
    group->frame = new TaskGroupFrame(m_pBody);
    group->frame->setObjectName(QStringLiteral("TaskGroup"));
    group->frame->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(group->frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(Manager().Metrics().tasksIconVertOffset);
    auto* captionBar = new TaskGroupCaptionBar(caption, GroupIcon(caption), group->frame);
    outer->addWidget(captionBar);
    if (linkId != 0) {
        group->links = new CImageStatic(group->frame);
        group->links->CreateHomeTaskLinks(linkCaption, linkId);
        static_cast<TaskGroupFrame*>(group->frame)->SetLinkHolder(group->links, captionBar->height() + outer->spacing());
    }
    group->lines = new QVBoxLayout;
    outer->addLayout(group->lines);
    m_pLayout->insertWidget(m_pLayout->count() - 1, group->frame);
    m_groups.push_back(std::move(owned));
    return *group;
}

void CTaskPane::AddLine(Group& group, const QString& text, int icon, QColor color, bool bold)
{
    // The lines keep their own height (a store list has a line per file); the pane scrolls
    // when the groups are taller than it.
    auto* label = new TaskLabel(text, icon, group.frame);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true); // the pane wraps its labels
    label->setFont(Manager().TextFont());
    if (color.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    }
    if (bold) {
        QFont f = Manager().TextFont();
        f.setBold(true);
        label->setFont(f);
    }
    group.lines->addWidget(label);
    group.labels.push_back(label);
}

void CTaskPane::ShowServerSettings(const QString& domain, const QString& trackingFolder, const QString& iisFolder,
                                   const QString& storeFiles, int lineCount, int refresh)
{
    Group& g = BuildGroup(QStringLiteral("Server Settings"), ID_LINK_SERVER_SETTINGS, QStringLiteral("Server Settings"), refresh);
    AddLine(g, QStringLiteral("Domain Name: ") + OrNA(domain), 5);
    AddLine(g, QStringLiteral("Message Tracking Log File: ") + OrNA(trackingFolder), 6);
    AddLine(g, QStringLiteral("IIS Log File Path: ") + OrNA(iisFolder), 6);
    // The list puts each file on a line of its own; a long list makes the group taller.
    AddLine(g, QStringLiteral("Information Store Path: ") + OrNA(QString(storeFiles).remove(QLatin1Char('\r'))), 6);
    g.labels.back()->setMinimumHeight(lineCount >= 32 ? 140 : 0);
}

void CTaskPane::ShowScanInfo(const QString& lastScan, const QString& nextScan, int refresh)
{
    Group& g = BuildGroup(QStringLiteral("Scan Info"), ID_LINK_SCAN_NOW, QStringLiteral("Scan Now"), refresh);
    AddLine(g, QStringLiteral("Last Scan Info: ") + (lastScan.isEmpty() ? QStringLiteral("Never") : lastScan), 12);
    AddLine(g, QStringLiteral("Next Scan Info: ") + nextScan, 12);
}

void CTaskPane::ShowDatabaseStatus(bool connected, const QString& sqlServer, const QString& database,
                                   const QString& authentication, int refresh)
{
    Group& g = BuildGroup(QStringLiteral("Database Status"), ID_LINK_CONFIGURE_DATABASE,
                          QStringLiteral("Configure Database"), refresh);
    if (connected && !database.isEmpty())
        AddLine(g, QStringLiteral("The database is connected"), 8, kGreen, true);
    else
        AddLine(g, QStringLiteral("The database is not connected"), 9, kRed, true);
    AddLine(g, QStringLiteral("Server : ") + OrNA(sqlServer), 2);
    AddLine(g, QStringLiteral("Database : ") + OrNA(database), 2);
    if (!database.isEmpty() && database.compare(QLatin1String("N/A"), Qt::CaseInsensitive) != 0)
        AddLine(g, authentication == QLatin1String("Windows")
                       ? QStringLiteral("Authentication Mode : Windows Authentication")
                       : QStringLiteral("Authentication Mode : SQL Server Authentication"), 2);
    else
        AddLine(g, QStringLiteral("Authentication Mode : N/A"), 2);
}

void CTaskPane::ShowMailServerStatus(const QString& host, const QString& port, bool configured, int refresh)
{
    Group& g = BuildGroup(QStringLiteral("Schedule Report"), ID_LINK_MAIL_SETTINGS, QStringLiteral("Server Settings"), refresh);
    if (configured)
        AddLine(g, QStringLiteral("Mail server is configured"), 10, kGreen, true);
    else
        AddLine(g, QStringLiteral("Mail server is not configured"), 11, kRed, true);
    AddLine(g, QStringLiteral("Mail Server : ") + OrNA(host), 1);
    AddLine(g, QStringLiteral("Mail Port : ") + OrNA(port), 1);
}

void CTaskPane::ShowReportLinks()
{
    if (Find(QStringLiteral("Reports")) != nullptr)
        return;
    Group& g = BuildGroup(QStringLiteral("Reports"), 0, QString(), 0);
    const struct { int command; const char* text; int icon; } tasks[] = {
        {TAG_EMAIL_FLOW, "E-Mail Flow", 12}, {TAG_MAILBOX_FOLDERS, "Mailbox Folders", 13},
        {TAG_OWA_REPORTS, "OWA Rports", 14}, {TAG_GENERAL_REPORTS, "General Reports", 15}};
    for (const auto& t : tasks) {
        auto* button = new QToolButton(g.frame);
        button->setText(QString::fromLatin1(t.text));
        button->setIcon(TaskIcon(t.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("command", t.command);
        button->setStyleSheet(QStringLiteral("QToolButton { color: #0b3d91; text-decoration: underline; }"));
        const int command = t.command;
        QObject::connect(button, &QToolButton::clicked, this, [this, command]() {
            PostMessage(MessageParent(this), WM_COMMAND, static_cast<WPARAM>(command), 0);
        });
        g.lines->addWidget(button, 0, Qt::AlignLeft);
        g.tasks.push_back(button);
    }
}

QStringList CTaskPane::GroupTexts(const QString& caption) const
{
    QStringList texts;
    if (Group* g = Find(caption)) {
        for (QLabel* l : g->labels)
            texts << l->text();
        for (QWidget* t : g->tasks)
            texts << static_cast<QToolButton*>(t)->text();
    }
    return texts;
}

QStringList CTaskPane::GroupCaptions() const
{
    QStringList captions;
    for (const auto& g : m_groups)
        captions << g->caption;
    return captions;
}

QColor CTaskPane::LineColor(const QString& caption, int line) const
{
    Group* g = Find(caption);
    if (g == nullptr || line < 0 || line >= static_cast<int>(g->labels.size()))
        return {};
    return g->labels[static_cast<std::size_t>(line)]->palette().color(QPalette::WindowText);
}

CImageStatic* CTaskPane::LinkRow(const QString& caption) const
{
    Group* g = Find(caption);
    return g ? g->links : nullptr;
}

QWidget* CTaskPane::ReportTask(int command) const
{
    if (Group* g = Find(QStringLiteral("Reports")))
        for (QWidget* t : g->tasks)
            if (t->property("command").toInt() == command)
                return t;
    return nullptr;
}
