#pragma once
// The system clipboard (QtGui's), for "copy" buttons.
#include "host/host_facilities.h"

namespace tdx {

class SystemClipboard : public Clipboard {
public:
    // Fails when the program has no clipboard (a process without a GUI application).
    void setText(const QString &text) override;
};

} // namespace tdx
