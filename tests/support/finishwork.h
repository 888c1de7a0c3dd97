#pragma once
// A window's long work (a Search, a login, a read) runs beside its event
// loop and ends from it: a test waits for that end as the user does, with
// the loop running, instead of reading the window at once.
#include <gtest/gtest.h>

#include <QTest>

namespace testsupport {

template <typename Window>
void finishWork(const Window& window, int timeoutMilliseconds = 60000) {
    if (!QTest::qWaitFor([&] { return !window.isBusy(); }, timeoutMilliseconds))
        ADD_FAILURE() << "the window's work did not end within " << timeoutMilliseconds << " ms";
}

}  // namespace testsupport
