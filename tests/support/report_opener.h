#pragma once
// A report page opened by a widget test: shown at a desktop size once its first read has settled.
#include "components/reports/report_page.h"
#include "lib/offline_query.h"
#include "lib/report_source.h"

#include <QSize>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace tdx::test {

// The page's read is over: data or a failure, and nothing fetching.
inline bool reportSettled(const ReportPage &page)
{
    const OfflineQuery *q = page.source()->result();
    return q && !q->isFetching() && (q->hasData() || q->isError());
}

// `Screen` built on `ctx`, shown at `size`; the test fails if its first read never settles.
template <typename Screen, typename Context>
std::unique_ptr<Screen> openReport(Context &ctx, QSize size)
{
    auto screen = std::make_unique<Screen>(ctx);
    screen->resize(size);
    screen->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reportSettled(*screen); }, 8000)) << "the report never settled";
    return screen;
}

} // namespace tdx::test
