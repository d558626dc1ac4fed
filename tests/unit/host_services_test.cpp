// HTTP allow-list, the opener and the host commands.
#include "host/async.h"
#include "host/host_commands.h"
#include "host/host_error.h"
#include "host/http_service.h"
#include "host/opener.h"
#include "support/temp_dir.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tdx;

TEST(HttpService, RefusedOriginsOpenNoConnection)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString open = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    test::TempDir dir;
    HttpService http({QStringLiteral("https://erp.example.test"), QStringLiteral("http://127.0.0.1:1")}, dir.path());

    for (const QString &url : {open + "/api/health", QStringLiteral("https://erp.example.test@127.0.0.1:%1/x").arg(server.serverPort()),
                               QStringLiteral("http://erp.example.test/api"), QStringLiteral("https://erp.example.test.evil/api")}) {
        HttpRequest req;
        req.url = QUrl(url);
        try {
            blockOn(http.fetch(req));
            ADD_FAILURE() << "allowed: " << url.toStdString();
        } catch (const HostError &e) {
            EXPECT_EQ(e.kind(), HostError::Kind::Refused) << url.toStdString();
        }
    }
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
    server.close();  // nothing listens there now
    test::TempDir dir;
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
    Opener opener([&](const QUrl &u) { opened << u; return true; });
    for (const char *bad : {"http://example.com", "file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "https://", "no url"})
        EXPECT_THROW(opener.openUrl(QString::fromLatin1(bad)), HostError) << bad;
    EXPECT_TRUE(opened.isEmpty());
    opener.openUrl(QStringLiteral("https://wa.me/50255551234?text=Hola"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), "wa.me");
}

TEST(HostCommands, BiometricAnswersAreDefinite)
{
    HostCommands cmds;
    EXPECT_EQ(blockOn(cmds.invoke("biometric_available")), false);
    EXPECT_EQ(blockOn(cmds.invoke("biometric_authenticate", Json{{"reason", "Desbloquea Tiendix"}})), false);
    for (const Json &args : {Json::object(), Json{{"reason", 5}}, Json{{"reason", nullptr}}}) {
        try {
            blockOn(cmds.invoke("biometric_authenticate", args));
            ADD_FAILURE() << args.dump();
        } catch (const HostError &e) {
            EXPECT_TRUE(e.text().contains("reason")) << e.text().toStdString();
        }
    }
    EXPECT_THROW(blockOn(cmds.invoke("run_shell", Json::object())), HostError);
}
