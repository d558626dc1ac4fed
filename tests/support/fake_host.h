#pragma once
// Stand-ins for the host facilities: each records what it was asked and answers as the test set
// it. Put one in ServiceOptions::host (or in a context's `host`) and keep a pointer to look at it.
#include "host/host_error.h"
#include "host/host_facilities.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tdx::test {

class FakePrinter : public Printer {
public:
    struct Job {
        QByteArray content{};
        QString printer{};
        std::optional<int> codeTable{};  // printTextInCodeTable's table
        bool raw = false;                // sendRaw: the bytes unframed
    };
    QList<Job> jobs;                         // every job of the three kinds, failed ones too
    std::optional<QString> printFailure;     // set: printText fails with this text
    QStringList installed;                   // what listPrinters answers
    std::optional<QString> listFailure;      // set: listPrinters fails with this text
    bool available = true;                   // what printerAvailable answers
    std::optional<QString> availableFailure; // set: printerAvailable fails with this text

    QCoro::Task<> printText(QByteArray content, QString printer) override
    {
        jobs.append({content, printer});
        if (printFailure) throw HostError(*printFailure);
        co_return;
    }
    QCoro::Task<> printTextInCodeTable(QByteArray content, QString printer, int codeTable) override
    {
        jobs.append({content, printer, codeTable});
        if (printFailure) throw HostError(*printFailure);
        co_return;
    }
    QCoro::Task<> sendRaw(QByteArray bytes, QString printer) override
    {
        jobs.append({bytes, printer, std::nullopt, true});
        if (printFailure) throw HostError(*printFailure);
        co_return;
    }
    QCoro::Task<QStringList> listPrinters() override
    {
        if (listFailure) throw HostError(*listFailure);
        co_return installed;
    }
    QCoro::Task<bool> printerAvailable() override
    {
        if (availableFailure) throw HostError(*availableFailure);
        co_return available;
    }
};

class FakeBiometrics : public Biometrics {
public:
    bool isAvailable = false;
    bool verifies = false;  // what authenticate answers
    QStringList reasons;    // every authenticate, in order

    QCoro::Task<bool> available() override { co_return isAvailable; }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        reasons << reason;
        co_return verifies;
    }
};

class FakeOpener : public Opener {
public:
    QStringList urls, files, revealed;
    std::optional<QString> failure;  // set: every call fails with this text, after recording

    void openUrl(const QString &url) override { record(urls, url); }
    void openFile(const QString &path) override { record(files, path); }
    void revealItemInDir(const QString &path) override { record(revealed, path); }

private:
    void record(QStringList &list, const QString &what)
    {
        list << what;
        if (failure) throw HostError(*failure);
    }
};

class FakeClipboard : public Clipboard {
public:
    QStringList texts;  // every setText, in order
    void setText(const QString &text) override { texts << text; }
};

class FakeFileChooser : public FileChooser {
public:
    struct Request {
        QString title, filter;
    };
    QList<Request> asked;
    std::optional<QString> answer;  // the chosen path; nullopt: the user cancels

    QCoro::Task<std::optional<QString>> chooseFile(QString title, QString filter) override
    {
        asked.append({title, filter});
        co_return answer;
    }
};

class FakeSaveDialog : public SaveDialog {
public:
    struct Request {
        QString title, suggestedName, filter;
    };
    QList<Request> asked;
    std::optional<QString> answer;  // the chosen path; nullopt: the user cancels

    QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString suggestedName, QString filter) override
    {
        asked.append({title, suggestedName, filter});
        co_return answer;
    }
};

// Puts `fake` into `slot` and hands back a pointer to keep looking at it.
template <typename Fake, typename Facility>
Fake *install(std::unique_ptr<Facility> &slot, std::unique_ptr<Fake> fake = std::make_unique<Fake>())
{
    Fake *raw = fake.get();
    slot = std::move(fake);
    return raw;
}

} // namespace tdx::test
