#pragma once
// Waiting for something the event loop will bring, inside a GoogleTest test. (QTRY_* report
// to QTest's own runner, not to GoogleTest, so a timeout there would pass silently.)
#include <QTest>
#include <gtest/gtest.h>

#define WAIT_TRUE(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << "timed out waiting for: " #cond
// On a time-out the test fails, showing both values as they were at the end of the wait.
#define WAIT_EQ(a, b)                                                      \
    do {                                                                   \
        if (!QTest::qWaitFor([&] { return (a) == (b); }, 5000)) {          \
            ASSERT_EQ(a, b) << "timed out waiting for: " #a " == " #b;     \
            FAIL() << "timed out waiting for: " #a " == " #b;              \
        }                                                                  \
    } while (0)
