/*
 * Turns paths fixed at build time into strings, in one place.
 */
#include "ui/built_programs.h"

namespace tdx::test {

QString appBinary()
{
    return QStringLiteral(TDX_APP_BINARY);
}

QString soakDriver()
{
#ifdef TDX_SOAK_DRIVER
    return QStringLiteral(TDX_SOAK_DRIVER);
#else
    return {};
#endif
}

} // namespace tdx::test
