#pragma once
// Stand-in for the framework's HTML view (the web browser control): shows a saved message
// (a MIME file, as the mailbox layer writes a message's .mht copy) or an HTML file. It runs no
// script and loads nothing from the network or from other files: only the parts inside the
// message itself (cid: references) are shown. A link is not followed.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTextBrowser>

// The parts of a MIME message that a viewer needs: the body as HTML, and the inline parts by
// their Content-ID (without the angle brackets) and Content-Location.
struct MimeDocument
{
    QString html;                          // text/html, or text/plain made into HTML
    QHash<QString, QByteArray> inlineParts; // "cid" or location -> decoded bytes
};

// Reads a MIME message (headers, multipart bodies, base64 and quoted-printable, charsets);
// a file without MIME headers counts as HTML. Scripts are removed from the HTML.
MimeDocument ParseMimeDocument(const QByteArray& bytes);

class CHtmlView : public QTextBrowser
{
public:
    explicit CHtmlView(QWidget* parent = nullptr);

    // Shows the file at path (a .mht/.eml MIME file or an .html file); an empty or missing
    // file shows nothing.
    void Navigate(const QString& path);
    void Clear();

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHash<QString, QByteArray> m_parts;
};
