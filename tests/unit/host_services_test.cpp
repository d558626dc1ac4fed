// HTTP allow-list, the opener, biometrics and the clipboard.
#include "host/async.h"
#include "host/biometrics.h"
#include "host/clipboard.h"
#include "host/host_error.h"
#include "host/http_service.h"
#include "host/opener.h"
#include "support/temp_dir.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tdx;

TEST(HttpService, RefusedOriginsOpenNoConnection)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString open = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    test::TempDir dir;
    // The listed loopback origin has port 1, not the port of the listening server, so a match on
    // the host alone would let the first address through.
    HttpService http({QStringLiteral("https://erp.example.test"), QStringLiteral("http://127.0.0.1:1")}, dir.path());

    for (const QString &url : {open + "/api/health", QStringLiteral("https://erp.example.test@127.0.0.1:%1/x").arg(server.serverPort()),
                               QStringLiteral("http://erp.example.test/api"), QStringLiteral("https://erp.example.test.evil/api")}) {
        HttpRequest req;
        req.url = QUrl(url);
        try {
            blockOn(http.fetch(req));
            // ADD_FAILURE lets the loop go on to the remaining addresses, where FAIL would leave
            // the test.
            ADD_FAILURE() << "allowed: " << url.toStdString();
        } catch (const HostError &e) {
            EXPECT_EQ(e.kind(), HostError::Kind::Refused) << url.toStdString();
        }
    }
    // The server notices incoming connections only while events are processed; without this step
    // the next check would pass even if one had been made.
    QCoreApplication::processEvents();
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_TRUE(http.isAllowed(QUrl("https://erp.example.test/connector/api/sell?x=1")));
    EXPECT_TRUE(http.isAllowed(QUrl("http://127.0.0.1:1/api/health")));
}

TEST(HttpService, NoAnswerIsANetworkFailure)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // The port is read before closing, because a server that is not listening reports port 0.
    server.close();  // nothing listens there now
    test::TempDir dir;
    // The origin is listed, so the request gets past the allow-list and the failure comes from the
    // connection: Network, not Refused.
    HttpService http({QStringLiteral("http://127.0.0.1:%1").arg(port)}, dir.path());
    HttpRequest req;
    req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/health").arg(port));
    try {
        blockOn(http.fetch(req));
        FAIL();
    } catch (const HostError &e) {
        EXPECT_EQ(e.kind(), HostError::Kind::Network);
    }
}

TEST(Opener, OnlyHttpsLinksReachTheBrowser)
{
    QList<QUrl> opened;
    // The lambda keeps a reference to the list, which must outlive the opener. Returning true
    // reports that the desktop opened the address.
    DesktopOpener opener([&](const QUrl &u) { opened << u; return true; });
    for (const char *bad : {"http://example.com", "file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "https://", "no url"})
        EXPECT_THROW(opener.openUrl(QString::fromLatin1(bad)), HostError) << bad;
    EXPECT_TRUE(opened.isEmpty());
    opener.openUrl(QStringLiteral("https://wa.me/50255551234?text=Hola"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), "wa.me");
}

TEST(Opener, OnlyExistingDocumentsAreOpenedAsFiles)
{
    test::TempDir dir;
    const QString report = dir.file("ventas 05#2024.csv");
    QFile(report).open(QIODevice::WriteOnly);
    const QString program = dir.file("instalar.sh");
    {
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        // This file has both a script suffix and the execute permission, so the test does not show
        // which of them leads to the refusal.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QList<QUrl> opened;
    DesktopOpener opener([&](const QUrl &u) { opened << u; return true; });
    // In order: no path, a file that does not exist, a directory and a program.
    for (const QString &bad : {QString(), dir.file("missing.pdf"), dir.path(), program}) {
        try {
            opener.openFile(bad);
            ADD_FAILURE() << "opened: " << bad.toStdString();
        } catch (const HostError &e) {
            EXPECT_EQ(e.kind(), HostError::Kind::Refused) << bad.toStdString();
        }
    }
    EXPECT_TRUE(opened.isEmpty());

    // A name with blanks and "#" stays one local file, not a fragment.
    opener.openFile(report);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "file");
    EXPECT_EQ(opened[0].toLocalFile(), report);

    // The desktop that cannot open it says so.
    DesktopOpener failing([](const QUrl &) { return false; });
    // The report and the link are both acceptable, so the error can only come from the false the
    // desktop function returned.
    EXPECT_THROW(failing.openFile(report), HostError);
    EXPECT_THROW(failing.openUrl(QStringLiteral("https://tiendix.lat")), HostError);
}

TEST(Biometrics, AnswersAreDefinite)
{
    HostBiometrics biometrics;
    // Both calls answer false here instead of throwing or leaving the caller waiting.
    EXPECT_FALSE(blockOn(biometrics.available()));
    EXPECT_FALSE(blockOn(biometrics.authenticate(QStringLiteral("Desbloquea Tiendix"))));
    // A prompt without a reason is refused, naming the argument.
    for (const QString &reason : {QString(), QStringLiteral(""), QStringLiteral("  ")}) {
        try {
            blockOn(biometrics.authenticate(reason));
            ADD_FAILURE() << "answered for [" << reason.toStdString() << "]";
        } catch (const HostError &e) {
            // The text must contain the argument's name, so an error for some other cause does not
            // pass.
            EXPECT_TRUE(e.text().contains("reason")) << e.text().toStdString();
        }
    }
}

TEST(Clipboard, TextReachesTheSystemClipboard)
{
    SystemClipboard clipboard;
    clipboard.setText(QStringLiteral("NIT 1234567-8 · José"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("NIT 1234567-8 · José"));
}
