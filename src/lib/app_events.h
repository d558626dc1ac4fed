#pragma once
// Application-wide events, raised and handled inside the program.
#include <QObject>

namespace tdx {

class AppEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    // tdx:server-down — a request got no answer.
    void serverDown();
    // tdx:unauthorized — an authenticated request was answered 401.
    void unauthorized();
};

} // namespace tdx
