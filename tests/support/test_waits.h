#pragma once

// Included first in every test program. A test waits for what it checks (a
// state, a signal, a reply); the limit of such a wait only ends one that
// never comes, so it is set far above what the slowest loaded machine takes,
// and a busy machine never turns a slow pass into a failure. Waits that check
// that something does not happen keep their own short times.
#include <QTest>

namespace TestSupport {
inline constexpr int waitLimitMs = 120000;
} // namespace TestSupport

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestSupport::waitLimitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestSupport::waitLimitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestSupport::waitLimitMs)
