#pragma once
// Server state and queued work in one badge of the shell's top bar.
#include "lib/connectivity.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace tdx {

class SyncBadge : public QWidget {
    Q_OBJECT
public:
    explicit SyncBadge(QWidget *parent = nullptr);

    void setState(ServerStatus server, int pending, bool syncing);
    QString text() const;
    bool isPressable() const { return m_pressable; }

    // The badge's text for a state (shared with the diagnostics screen).
    static QString textFor(ServerStatus server, int pending, bool syncing);

signals:
    void pressed();

protected:
    void mousePressEvent(class QMouseEvent *e) override;

private:
    QLabel *m_icon;
    QLabel *m_text;
    QTimer *m_spin;
    bool m_pressable = false;
    int m_spinStep = 0;
};

} // namespace tdx
