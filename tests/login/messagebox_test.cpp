// The real message boxes, once, through the real dialog code: shown
// offscreen, read while they are up and closed with their one button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "core/dialogs.h"
#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "loginobjects.h"
#include "tests/support/finishwork.h"
#include "tests/support/testcluster.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    // It records whether the title bar caption could fit, from the width that
    // wt::messageBoxWidthForCaption gives.
    bool captionFits = true;  // the box is wide enough for a title bar to show it
    // The defaulted comparison covers all five fields, so a box that differs in any of them fails
    // the test.
    bool operator==(const SeenBox&) const = default;
};

// gtest calls this to print a SeenBox in failure messages instead of raw bytes.
void PrintTo(const SeenBox& box, std::ostream* out) {
    *out << '"' << box.title.toStdString() << "\" \"" << box.text.toStdString() << "\" icon "
         << box.icon << " buttons " << box.buttons.size()
         << (box.captionFits ? "" : " caption cut");
}

// The box the action shows, as it looked, closed with its OK button.
SeenBox boxShownBy(const std::function<void()>& action) {
    SeenBox seen;
    // A modal box runs its own event loop, so this timer still fires every 10 ms while the action
    // is blocked inside it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // The timer stops at the first modal box, so only that one is recorded.
        poll.stop();
        // A screen reader reads the box by its title and its text.
        const QString read =
            QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
        // If the accessible description differs from the text, both are kept, so the comparison
        // fails and shows what a screen reader would hear.
        seen = {box->windowTitle(),
                read == box->text() ? read : box->text() + u" (read as \""_s + read + u"\")"_s,
                box->icon(),
                {},
                box->width() >= wt::messageBoxWidthForCaption(box->windowTitle(), box->font())};
        for (QAbstractButton* button : box->buttons())
            seen.buttons.append(box->standardButton(button));
        // The box is closed, by its OK button or by reject, so its loop returns and the action can
        // finish.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    poll.start();
    action();
    // If no box appeared, seen keeps its defaults and cannot equal an expected box.
    return seen;
}

class RealMessageBox : public ::testing::Test {
  protected:
    void SetUp() override {
        // Passing nullptr selects the real message boxes instead of a fake.
        wt::setDialogs(nullptr);  // the real boxes
        wt::setApplicationTitle(u"wtalvor"_s);
    }
};

TEST_F(RealMessageBox, TheLoginsRefusalShowsInTheErrorBoxWithItsFullStop) {
    const QString directory = u"msgbox_dir_%1"_s.arg(QCoreApplication::applicationPid());
    testsupport::createDirectoryDatabase(directory);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    {
        TdmCon con;
        // The globals point at stack objects and are reset before the scope ends.
        dmCon = &con;
        con.conVekMob.setServer(u"127.0.0.1"_s);
        con.conVekMob.setPort(testsupport::cluster().port);
        con.conVekMob.setDatabase(directory);
        TfLogin login;
        fLogin = &login;
        login.show();
        // setText is used because this test checks only the refusal box.
        login.Edit1->setText(u"Nobody"_s);
        const SeenBox seen = boxShownBy([&] {
            login.cxButton1->click();
            testsupport::finishWork(login);
        });
        EXPECT_EQ(seen, (SeenBox{u"wtalvor"_s,
                                 u"Companie inexistenta."_s,
                                 QMessageBox::Critical,
                                 {QMessageBox::Ok}}));
        fLogin = nullptr;
        dmCon = nullptr;
    }
    testsupport::dropDatabase(directory);
}

TEST_F(RealMessageBox, TheInformationBoxHasNoIconAndOneOkButton) {
    const SeenBox seen = boxShownBy([] { wt::dialogs().information(u"Nothing to export"_s); });
    EXPECT_EQ(
        seen,
        (SeenBox{u"wtalvor"_s, u"Nothing to export"_s, QMessageBox::NoIcon, {QMessageBox::Ok}}));
}

}  // namespace
