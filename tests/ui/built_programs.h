#pragma once

#include <QString>

// Programs of this build that the tests start. Their paths live in one small file compiled on its
// own, so the test sources do not depend on the build folder and the compiler cache serves them
// to a checkout in another folder.
namespace tdx::test {

QString appBinary();
// Empty when the build has no soak driver.
QString soakDriver();

} // namespace tdx::test
