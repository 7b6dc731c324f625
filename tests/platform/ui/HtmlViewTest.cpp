/*
 * Feeds mail text to ParseMimeDocument and to a view that opens the same text from a file. The
 * parser turns the text into HTML without scripts plus a map of inline parts keyed by content id.
 * The view answers resource requests from that message and gives nothing for other addresses.
 */
#include "platform/ui/HtmlView.h"

#include "support/TestHome.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A saved message as the mailbox layer writes it: a quoted-printable HTML body with a script,
// a remote picture and an inline one, and the inline picture as a base64 part.
const char kMessage[] =
    "From: ann@example.org\r\n"
    "Subject: Report\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related; boundary=\"b1\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<html><body><p>Gr=C3=BC=C3=9Fe</p><script>alert('x')</script>\r\n"
    "<img src=3D\"http://tracker.example/p.gif\"><img src=3D\"cid:logo@x\"></body></html>\r\n"
    "--b1\r\n"
    "Content-Type: image/png\r\n"
    "Content-ID: <logo@x>\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "UE5HREFUQQ==\r\n"
    "--b1--\r\n";

// Makes loadResource callable from the tests, which ask for resources directly instead of waiting
// for the page to request them.
class ProbeView : public CHtmlView
{
public:
    using CHtmlView::loadResource;
};

} // namespace

TEST(HtmlViewTest, ShowsTheMessagesOwnPartsAndNothingFromOutside)
{
    const MimeDocument doc = ParseMimeDocument(QByteArray(kMessage));
    EXPECT_TRUE(doc.html.contains(QString::fromUtf8("Grüße")));
    EXPECT_FALSE(doc.html.contains(QLatin1String("alert")));
    // The key has no angle brackets, although the Content-ID header does, so it matches the text
    // after "cid:" in the image address.
    ASSERT_TRUE(doc.inlineParts.contains(QStringLiteral("logo@x")));
    EXPECT_EQ(doc.inlineParts.value(QStringLiteral("logo@x")), QByteArray("PNGDATA"));

    TestHome home;
    const QString path = home.WriteFile(QStringLiteral("m.mht"), QByteArray(kMessage));
    ProbeView view;
    view.Navigate(path);
    EXPECT_TRUE(view.toPlainText().contains(QString::fromUtf8("Grüße")));
    EXPECT_EQ(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:logo@x"))).toByteArray(),
              QByteArray("PNGDATA"));
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://tracker.example/p.gif"))).isValid());
    // The file exists, since the view has just opened it, so an invalid result shows a refusal and
    // not a missing file.
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path)).isValid());
}

TEST(HtmlViewTest, PlainTextAndFilesWithoutHeaders)
{
    // Byte 0xE9 is U+00E9 in iso-8859-1. The "<" must be escaped, or the text would be read as
    // markup inside the pre element.
    const MimeDocument plain = ParseMimeDocument(
        QByteArray("Content-Type: text/plain; charset=iso-8859-1\r\n\r\n1 < 2 \xE9t\xE9\r\n"));
    EXPECT_EQ(plain.html, QStringLiteral("<pre>1 &lt; 2 \u00e9t\u00e9\r\n</pre>"));
    const MimeDocument bare = ParseMimeDocument(QByteArray("<b>hi</b><SCRIPT src=x></SCRIPT>"));
    EXPECT_EQ(bare.html, QStringLiteral("<b>hi</b>"));
}
