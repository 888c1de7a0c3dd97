/*
 * Builds the client's objects in a fixed order, runs the event loop until the main window closes,
 * then tears everything down. creationSteps gives one factory per object, and each factory stores
 * its object in a global pointer. CreatedObjects owns what the factories return, destroys the
 * objects in reverse order and then nulls every global. If creation fails, startUp shows an error
 * box and returns 1; otherwise it returns the loop's code, and it ends the process at once if jobs
 * are still running.
 */
#include "startup.h"

#include <cxxabi.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <typeinfo>

#include "core/dialogs.h"
#include "core/errors.h"
#include "core/job.h"
#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "reports/aging/u_fCurrency.h"
#include "u_fJobwiseDetailedReport.h"
#include "u_fJobwiseSummaryReport.h"
#include "u_fMenuTalvor.h"
#include "ui/windowstyle.h"

namespace app {
namespace {

// Publishes the object through its global before returning it, so a later step can already read
// it; ownership stays with the returned pointer, converted to its QObject base.
template <typename T>
std::unique_ptr<QObject> assign(T*& global, std::unique_ptr<T> object) {
    global = object.get();
    return object;
}

void forgetGlobals() {
    fCurrency = nullptr;
    fAccountsPayableReceivableAging = nullptr;
    fJobwiseDetailedReport = nullptr;
    fJobwiseSummaryReport = nullptr;
    fLogin = nullptr;
    dmCon = nullptr;
    fMenuTalvor = nullptr;
}

QString kindOf(const std::exception& error) {
    int status = 0;
    // On success the demangled name is a malloc'd buffer; on failure it is null and status is
    // nonzero, so the mangled name is shown instead and free receives null.
    char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString kind = QString::fromUtf8(status == 0 ? name : typeid(error).name());
    std::free(name);
    return kind;
}

// Closing the main window ends the run loop, whatever else is open.
class QuitOnClose : public QObject {
  public:
    using QObject::QObject;
    // Returning false lets the close event still reach the window itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) QCoreApplication::exit(0);
        return false;
    }
};

}  // namespace

// Popping from the back destroys the forms before the menu that was created first and handed to
// them as owner, so the owner never deletes a child still held here; the globals are nulled only
// once every object is gone.
CreatedObjects::~CreatedObjects() {
    while (!objects_.empty()) objects_.pop_back();
    forgetGlobals();
}

// If a step throws, the objects made by earlier steps are already held here and are destroyed with
// this instance.
void CreatedObjects::create(const std::vector<CreationStep>& steps) {
    for (const CreationStep& step : steps) objects_.push_back(step());
}

std::vector<CreationStep> creationSteps() {
    return {
        [] { return assign(fMenuTalvor, std::make_unique<TfMenuTalvor>()); },
        [] { return assign(dmCon, std::make_unique<TdmCon>()); },
        [] { return assign(fLogin, std::make_unique<TfLogin>(fMenuTalvor)); },
        [] {
            return assign(fJobwiseSummaryReport,
                          std::make_unique<TfJobwiseSummaryReport>(fMenuTalvor));
        },
        [] {
            return assign(fJobwiseDetailedReport,
                          std::make_unique<TfJobwiseDetailedReport>(fMenuTalvor));
        },
        [] {
            return assign(fAccountsPayableReceivableAging,
                          std::make_unique<TfAccountsPayableReceivableAging>(fMenuTalvor));
        },
        [] { return assign(fCurrency, std::make_unique<TfCurrency>(fMenuTalvor)); },
    };
}

void showApplicationErrorBox(const QString& kind, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    kind + QStringLiteral(": ") + message, QMessageBox::Ok);
    box.exec();
}

namespace {

int runUntilClosed(const std::vector<CreationStep>& steps, const StartupErrorBox& errorBox) {
    CreatedObjects objects;
    try {
        objects.create(steps);
    } catch (const wt::Error& error) {
        errorBox(error.kind(), error.message());
        return 1;
    } catch (const std::exception& error) {
        errorBox(kindOf(error), QString::fromUtf8(error.what()));
        return 1;
    }
    QuitOnClose quitOnClose;
    // Only the filter on the main window ends the loop; closing any other window last does not.
    QApplication::setQuitOnLastWindowClosed(false);
    fMenuTalvor->installEventFilter(&quitOnClose);
    fMenuTalvor->show();
    return QApplication::exec();
}

}  // namespace

// The windows stop their work as they go, and wait for it a little while.
// Work still running then (a server that answers nothing) holds only its own
// things, but the libraries it runs in would be torn down under it: the
// process ends at once instead, its connections with it.
int startUp(const std::vector<CreationStep>& steps, const StartupErrorBox& errorBox) {
    wt::setApplicationTitle(wt::applicationTitleFrom(QCoreApplication::applicationFilePath()));
    wt::installDesignFonts();
    const int code = runUntilClosed(steps, errorBox);
    if (wt::Job::threadsRunning() > 0) std::_Exit(code);
    return code;
}

}  // namespace app
