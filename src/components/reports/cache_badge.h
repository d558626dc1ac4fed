#pragma once
// The pill a report shows beside its filters when what it shows came from the snapshot store
// rather than the server: "En caché".
#include <QLabel>

namespace tdx {

class CacheBadge : public QLabel {
    Q_OBJECT
public:
    explicit CacheBadge(QWidget *parent = nullptr);
    void setShown(bool show) { setVisible(show); }
};

} // namespace tdx
