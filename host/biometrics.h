#pragma once
// This host offers no biometric prompt. Its answers are definite (false), so the login screen
// never shows the option and always leaves the password path open.
#include "host/host_facilities.h"

namespace tdx {

class HostBiometrics : public Biometrics {
public:
    QCoro::Task<bool> available() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};

} // namespace tdx
