/*
 * Fills a palette's colours into the style sheet template kept in the Qt resources and sets the
 * result on the running application; the resources are registered before the template is opened,
 * and without a QApplication nothing is applied.
 */
#include "platform/ui/StyleSheet.h"

#include <QApplication>
#include <QFile>

static void InitStyleResources()
{
    Q_INIT_RESOURCE(styles);
}

QString BuildStyleSheet(const LookPalette& p)
{
    InitStyleResources();
    QFile file(QStringLiteral(":/styles/look.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString qss = QString::fromUtf8(file.readAll());
    const struct { const char* name; QColor c; } vars[] = {
        {"@window@", p.window}, {"@panel@", p.panel}, {"@text@", p.text}, {"@accent@", p.accent},
        {"@accentText@", p.accentText}, {"@border@", p.border}, {"@tabInactive@", p.tabInactive},
        {"@menuBar@", p.menuBar},
    };
    // Both @ signs belong to the marker, so @accent@ does not match inside @accentText@.
    for (const auto& v : vars)
        qss.replace(QLatin1String(v.name), v.c.name());
    return qss;
}

void ApplyStyleSheet(const LookPalette& palette)
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(BuildStyleSheet(palette));
}
