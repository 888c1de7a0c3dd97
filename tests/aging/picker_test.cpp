// The currency picker: what it hands to the reporting-currency field, and
// the currency list it keeps editable.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "agingfixture.h"
#include "core/dispatch.h"
#include "data/u_dmCon.h"
#include "gridview/datagrid.h"
#include "gridview/navigator.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "reports/aging/u_fCurrency.h"
#include "tests/support/testcluster.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

aging::ButtonEdit& currencyField() {
    return *fAccountsPayableReceivableAging->cxButtonEditCurrency;
}
grid::GridModel& list() { return fCurrency->cxGrid1DBTableView1; }

QStringList listedCodes() {
    QStringList codes;
    for (int row = 0; row < list().rowCount(); ++row) codes << list().cellText(row, 0);
    return codes;
}

void focusCode(const QString& code) {
    const int row = int(listedCodes().indexOf(code));
    ASSERT_GE(row, 0) << code.toStdString();
    list().setFocusedRow(row);
}

int sourceColumn(const QString& name) { return fCurrency->dsouMoneda.indexOf(name); }

QWidget* rowsArea() { return fCurrency->cxGrid1->rowsArea(); }

QString focusedCode() {
    const int focused = list().focusedRow();
    return focused < 0 ? QString() : list().cellText(focused, 0);
}

// The first key opens the focused cell's editor, which takes the rest.
QWidget* typeIntoCell(const QString& text) {
    QTest::keyClicks(rowsArea(), text.left(1));
    QWidget* editor = fCurrency->cxGrid1->cellEditor();
    if (editor) QTest::keyClicks(editor, text.mid(1));
    return editor;
}

const QString savedCurrencies =
    u"select string_agg(moneda || ':' || discontinued, ' ' order by moneda) from moneda"_s;

class PickerTest : public AgingTest {
  protected:
    // The fixture's currencies, with no document or rate referring to them,
    // so that they can be deleted and their codes changed.
    void onlyTheThreeCurrencies() {
        exec(u"truncate moneda cascade"_s);
        exec(
            u"insert into moneda (moneda, discontinued) values ('EUR', false), "
            "('LEI', false), ('USD', true)"_s);
    }

    // Acts in the picker, then presses its OK button.
    void pickAndPressOk(const std::function<void()>& act) {
        pick(
            [&] {
                act();
                fCurrency->Button1->click();
            },
            QDialog::Accepted);
    }

    // Presses the ellipsis button; while the picker shows, act runs and the
    // picker closes with the given result.
    void pick(const std::function<void()>& act, int result) {
        dialogs.whileModal = [&](QDialog&) {
            act();
            return result;
        };
        currencyField().button()->click();
    }
};

TEST_F(PickerTest, OkHandsOverTheFocusedCodeAndTheCloseBoxNothing) {
    struct Case {
        QString focus;  // empty: the row focused when the list opened
        int result;
        QString field;
    };
    const Case cases[] = {
        {{}, QDialog::Accepted, u"LEI"_s},        // opened on the field's currency, in any case
        {u"USD"_s, QDialog::Accepted, u"USD"_s},  // discontinued, chosen all the same
        {u"LEI"_s, QDialog::Rejected, u"Lei"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus.toStdString());
        currencyField().setText(u"Lei"_s);
        pick(
            [&] {
                if (!c.focus.isEmpty()) focusCode(c.focus);
            },
            c.result);
        EXPECT_EQ(currencyField().text(), c.field);
    }
    EXPECT_EQ(dialogs.errors, QStringList());
}

// The code handed over is the one the user sees focused, also when the
// filter row hid the row focused before (the focus then moves on, often to
// the same listed position).
TEST_F(PickerTest, OkHandsOverTheRowFocusedAfterTheFilterHidTheOneBefore) {
    struct Case {
        QString focus;
        QString filter;
        QString field;
    };
    const Case cases[] = {
        {u"EUR"_s, u"%d"_s, u"USD"_s},  // "%" keeps EUR, "%d" puts USD in its place
        {u"USD"_s, u"e%"_s, u"EUR"_s},
        {u"LEI"_s, u"_s_"_s, u"USD"_s},
        {u"EUR"_s, u"x%"_s, u""_s},  // nothing listed, nothing chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.focus + u" / "_s + c.filter).toStdString());
        currencyField().setText(u"Lei"_s);
        pick(
            [&] {
                QWidget* filter = fCurrency->cxGrid1->filterEditor(0);
                typeInto(filter, {});
                focusCode(c.focus);
                typeInto(filter, c.filter);
            },
            QDialog::Accepted);
        EXPECT_EQ(currencyField().text(), c.field);
    }
    EXPECT_EQ(dialogs.errors, QStringList());
}

// A group row is no currency: OK on it chooses none, whatever row the list
// had focused before it was grouped.
TEST_F(PickerTest, OkOnAGroupRowHandsOverNoCode) {
    pick(
        [] {
            focusCode(u"LEI"_s);
            list().setGrouping({1});
            ASSERT_EQ(list().row(list().focusedRow()).kind, grid::RowKind::Group);
        },
        QDialog::Accepted);
    EXPECT_EQ(currencyField().text(), QString());
}

// OK is leaving the row: a pending change is saved, or shown refused with
// the picker still open.
TEST_F(PickerTest, OkSavesAPendingChangeOrStaysOpenWhenItIsRefused) {
    QWidget* rows = fCurrency->cxGrid1->rowsArea();
    pickAndPressOk([&] {
        focusCode(u"LEI"_s);
        fCurrency->cxGrid1->setFocusedColumn(1);
        QTest::keyClick(rows, Qt::Key_Space);
    });
    EXPECT_EQ(scalar(u"select discontinued from moneda where moneda = 'LEI'"_s), u"t"_s);

    pick(
        [&] {
            QTest::keyClick(rows, Qt::Key_Insert);
            fCurrency->cxGrid1->setFocusedColumn(1);
            QTest::keyClick(rows, Qt::Key_Space);  // a new row with no code
            fCurrency->Button1->click();
            EXPECT_EQ(dialogs.errors, QStringList{u"Field 'moneda' must have a value."_s});
            EXPECT_TRUE(fCurrency->isVisible());
            QTest::keyClick(rows, Qt::Key_Escape);
            fCurrency->Button1->click();
            EXPECT_FALSE(fCurrency->isVisible());
        },
        QDialog::Accepted);
    EXPECT_EQ(scalar(u"select count(*) from moneda"_s), u"3"_s);
    EXPECT_EQ(dialogs.saveQuestions, QStringList()) << "OK is the user's yes";
}

// Users take the close box, or Escape, for Cancel: with a change not saved
// it asks.
// Save saves it, Discard drops it, Cancel keeps the picker open with the
// change still there; nothing is saved unasked.
TEST_F(PickerTest, TheCloseBoxAsksBeforeItSavesAChange) {
    struct Change {
        const char* what;
        std::function<void()> make;
        QString question;
        QString saved;
    };
    const std::vector<Change> changes = {
        {"a code typed over, its editor still open",
         [] {
             focusCode(u"XYZ"_s);
             fCurrency->cxGrid1->setFocusedColumn(0);
             typeIntoCell(u"XYA"_s);
         },
         u"Save the change to XYZ?"_s, u"EUR:false LEI:false USD:true XYA:false"_s},
        {"a check box ticked",
         [] {
             focusCode(u"LEI"_s);
             fCurrency->cxGrid1->setFocusedColumn(1);
             QTest::keyClick(rowsArea(), Qt::Key_Space);
         },
         u"Save the change to LEI?"_s, u"EUR:false LEI:true USD:true XYZ:false"_s},
        {"a new currency",
         [] {
             QTest::keyClick(rowsArea(), Qt::Key_Insert);
             fCurrency->cxGrid1->setFocusedColumn(0);
             QTest::keyClick(typeIntoCell(u"XYB"_s), Qt::Key_Return);
             fCurrency->cxGrid1->setFocusedColumn(1);
             QTest::keyClick(rowsArea(), Qt::Key_Space);
         },
         u"Save the new currency XYB?"_s, u"EUR:false LEI:false USD:true XYB:true XYZ:false"_s},
    };
    const QString unchanged = u"EUR:false LEI:false USD:true XYZ:false"_s;
    const std::vector<std::pair<const char*, std::function<void()>>> closers = {
        {"the close box", [] { fCurrency->close(); }},
        {"Escape", [] { QTest::keyClick(fCurrency->Button1, Qt::Key_Escape); }},
    };
    for (const auto& [closer, close] : closers)
        for (const Change& change : changes)
            for (const wt::SaveAnswer answer :
                 {wt::SaveAnswer::Save, wt::SaveAnswer::Discard, wt::SaveAnswer::Cancel}) {
                SCOPED_TRACE(change.what + (" answered " + std::to_string(int(answer))) + " by " +
                             closer);
                onlyTheThreeCurrencies();
                exec(u"insert into moneda (moneda, discontinued) values ('XYZ', false)"_s);
                currencyField().setText(u"Lei"_s);
                dialogs.saveQuestions.clear();
                dialogs.closeAnswer = answer;
                pick(
                    [&] {
                        change.make();
                        close();
                        EXPECT_EQ(fCurrency->isVisible(), answer == wt::SaveAnswer::Cancel);
                        if (answer != wt::SaveAnswer::Cancel) return;
                        EXPECT_EQ(scalar(savedCurrencies), unchanged) << "nothing saved unasked";
                        dialogs.closeAnswer = wt::SaveAnswer::Discard;
                        fCurrency->close();
                        EXPECT_FALSE(fCurrency->isVisible());
                    },
                    QDialog::Rejected);
                EXPECT_EQ(dialogs.saveQuestions.value(0), change.question);
                EXPECT_EQ(scalar(savedCurrencies),
                          answer == wt::SaveAnswer::Save ? change.saved : unchanged);
                EXPECT_EQ(currencyField().text(), u"Lei"_s) << "the close box hands nothing over";
            }
    EXPECT_EQ(dialogs.errors, QStringList());
}

// A new row nothing was typed into is no change: OK and the close box drop
// it and close, and OK hands over the currency the user was on.
TEST_F(PickerTest, UntouchedNewRowIsDroppedOnClosing) {
    struct Case {
        QString focus;
        Qt::Key key;  // Down on the last row, or Insert
        int result;
        QString field;
    };
    const Case cases[] = {
        {u"USD"_s, Qt::Key_Down, QDialog::Accepted, u"USD"_s},
        {u"EUR"_s, Qt::Key_Insert, QDialog::Accepted, u"EUR"_s},
        {u"USD"_s, Qt::Key_Down, QDialog::Rejected, u"Lei"_s},
        {u"LEI"_s, Qt::Key_Insert, QDialog::Rejected, u"Lei"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.focus + u" "_s + QString::number(c.result)).toStdString());
        currencyField().setText(u"Lei"_s);
        pick(
            [&] {
                focusCode(c.focus);
                QTest::keyClick(rowsArea(), c.key);
                ASSERT_EQ(fCurrency->dsMoneda.state(), pg::RowState::Insert);
                if (c.result == QDialog::Accepted)
                    fCurrency->Button1->click();
                else
                    fCurrency->close();
                EXPECT_FALSE(fCurrency->isVisible());
            },
            c.result);
        EXPECT_EQ(currencyField().text(), c.field);
    }
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(scalar(savedCurrencies), u"EUR:false LEI:false USD:true"_s);
}

// Keys stay on the record the user is on: a code typed into a new row, then
// Enter or Tab, keeps the new row focused; once given its discontinued it is
// saved and handed over, and no other currency changes.
TEST_F(PickerTest, TypingANewCurrencyKeepsItFocusedAndSavesIt) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        exec(u"delete from moneda where moneda = 'CHF'"_s);
        pickAndPressOk([&] {
            // Tab moves the keyboard focus, which only an active window has.
            fCurrency->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(fCurrency));
            focusCode(u"USD"_s);
            fCurrency->cxGrid1->setFocusedColumn(0);
            QTest::keyClick(rowsArea(), Qt::Key_Down);
            QWidget* editor = typeIntoCell(u"CHF"_s);
            ASSERT_NE(editor, nullptr);
            QTest::keyClick(editor, key);
            EXPECT_EQ(focusedCode(), u"CHF"_s);
            EXPECT_EQ(list().navigatorText(), u"4 of 4"_s);
            EXPECT_EQ(fCurrency->dsMoneda.state(), pg::RowState::Insert) << "still marked new";
            // Its discontinued, which a new row must be given: ticked, then unticked.
            fCurrency->cxGrid1->setFocusedColumn(1);
            QTest::keyClick(rowsArea(), Qt::Key_Space);
            QTest::keyClick(rowsArea(), Qt::Key_Space);
            EXPECT_EQ(focusedCode(), u"CHF"_s);
            if (key == Qt::Key_Return) {
                QTest::keyClick(rowsArea(), Qt::Key_Return);  // past the last cell
                EXPECT_EQ(fCurrency->dsMoneda.state(), pg::RowState::Browse) << "saved";
                EXPECT_EQ(focusedCode(), u"CHF"_s);
            }
        });
        EXPECT_EQ(currencyField().text(), u"CHF"_s);
        EXPECT_EQ(scalar(savedCurrencies), u"CHF:false EUR:false LEI:false USD:true"_s);
    }
    EXPECT_EQ(dialogs.errors, QStringList());
}

// The focus stays on a currency whose code the user retyped, or whose
// check box was toggled, and OK hands that one over.
TEST_F(PickerTest, AnEditedCurrencyKeepsTheFocusAndIsHandedOver) {
    onlyTheThreeCurrencies();
    pickAndPressOk([] {
        focusCode(u"LEI"_s);
        fCurrency->cxGrid1->setFocusedColumn(0);
        QTest::keyClick(typeIntoCell(u"RON"_s), Qt::Key_Return);
        EXPECT_EQ(focusedCode(), u"RON"_s);
        QTest::keyClick(rowsArea(), Qt::Key_Space);  // discontinued
        EXPECT_EQ(focusedCode(), u"RON"_s);
    });
    EXPECT_EQ(currencyField().text(), u"RON"_s);
    EXPECT_EQ(scalar(savedCurrencies), u"EUR:false RON:true USD:true"_s);
    EXPECT_EQ(dialogs.errors, QStringList());
}

// After a deletion the currency listed next has the focus (the one before,
// for the last), and OK hands it over.
TEST_F(PickerTest, TheCurrencyAfterADeletedOneTakesTheFocus) {
    struct Case {
        QString deleted;
        bool descending;  // listed USD, LEI, EUR
        QString field;
    };
    const Case cases[] = {
        {u"EUR"_s, false, u"LEI"_s},
        {u"USD"_s, false, u"LEI"_s},
        {u"LEI"_s, true, u"EUR"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted.toStdString());
        onlyTheThreeCurrencies();
        pickAndPressOk([&] {
            if (c.descending) list().setSort({{0, true}});
            focusCode(c.deleted);
            QTest::keyClick(rowsArea(), Qt::Key_Delete, Qt::ControlModifier);
            EXPECT_EQ(focusedCode(), c.field);
            list().setSort({});
        });
        EXPECT_EQ(currencyField().text(), c.field);
        EXPECT_EQ(scalar(u"select count(*) from moneda where moneda = '"_s + c.deleted + u"'"_s),
                  u"0"_s);
    }
    EXPECT_EQ(dialogs.errors, QStringList());
}

// Another user changed or deleted the currency meanwhile: the save is
// refused with its message, nothing is overwritten, the list is read again
// and the picker is ready for the next change.
TEST_F(PickerTest, ACurrencyChangedByAnotherUserIsNotOverwritten) {
    struct Case {
        QString otherUser;
        QString listed;
        QString saved;
    };
    const Case cases[] = {
        {u"update moneda set discontinued = true where moneda = 'LEI'"_s, u"EUR LEI USD"_s,
         u"EUR:false LEI:true USD:true"_s},
        {u"delete from moneda where moneda = 'LEI'"_s, u"EUR USD"_s, u"EUR:false USD:true"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherUser.toStdString());
        onlyTheThreeCurrencies();
        dialogs.errors.clear();
        pick(
            [&] {
                focusCode(u"LEI"_s);
                fCurrency->cxGrid1->setFocusedColumn(0);
                QTest::keyClick(typeIntoCell(u"RON"_s), Qt::Key_Return);
                exec(c.otherUser);
                fCurrency->Button1->click();
                EXPECT_EQ(dialogs.errors,
                          QStringList{u"The currency LEI was changed or deleted by another "
                                      "user; it was not saved."_s});
                EXPECT_TRUE(fCurrency->isVisible());
                EXPECT_EQ(fCurrency->dsMoneda.state(), pg::RowState::Browse) << "not stuck";
                EXPECT_EQ(listedCodes().join(u' '), c.listed) << "read again";
                focusCode(u"EUR"_s);
                fCurrency->cxGrid1->setFocusedColumn(1);
                QTest::keyClick(rowsArea(), Qt::Key_Space);
                fCurrency->Button1->click();
                EXPECT_FALSE(fCurrency->isVisible());
            },
            QDialog::Accepted);
        EXPECT_EQ(currencyField().text(), u"EUR"_s);
        EXPECT_EQ(scalar(savedCurrencies), QString(c.saved).replace(u"EUR:false"_s, u"EUR:true"_s));
    }
}

// One click on a check box toggles it, as one Space does, whichever cell or
// row had the focus.
TEST_F(PickerTest, OneClickOrSpaceTogglesACheckBox) {
    struct Case {
        const char* how;
        QString focus;
        int focusedColumn;
        bool click;
    };
    const Case cases[] = {
        {"click on another row", u"EUR"_s, 1, true},
        {"click on the focused row's other cell", u"LEI"_s, 0, true},
        {"Space", u"LEI"_s, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        exec(u"update moneda set discontinued = false where moneda = 'LEI'"_s);
        pickAndPressOk([&] {
            focusCode(c.focus);
            fCurrency->cxGrid1->setFocusedColumn(c.focusedColumn);
            const int lei = int(listedCodes().indexOf(u"LEI"_s));
            if (c.click)
                QTest::mouseClick(rowsArea(), Qt::LeftButton, {},
                                  fCurrency->cxGrid1->cellRect(lei, 1).center());
            else
                QTest::keyClick(rowsArea(), Qt::Key_Space);
            EXPECT_EQ(list().cellValue(lei, 1), QVariant(true));
        });
        EXPECT_EQ(scalar(u"select discontinued from moneda where moneda = 'LEI'"_s), u"t"_s);
    }
    EXPECT_EQ(dialogs.errors, QStringList());
}

TEST_F(PickerTest, CtrlEnterInTheFieldOpensThePicker) {
    int shown = 0;
    dialogs.whileModal = [&](QDialog&) {
        ++shown;
        return QDialog::Rejected;
    };
    QTest::keyClick(&currencyField(), Qt::Key_Return);
    EXPECT_EQ(shown, 0);
    QTest::keyClick(&currencyField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);
}

TEST_F(PickerTest, EmptyListEmptiesTheFieldAndTheSearchThenStops) {
    exec(u"truncate moneda cascade"_s);
    pick([] {}, QDialog::Accepted);
    EXPECT_EQ(currencyField().text(), QString());
    search();
    EXPECT_EQ(dialogs.informations, QStringList{u"Completati moneda de referinta !"_s});
}

TEST_F(PickerTest, EveryShowReadsTheListAnew) {
    pick([] {}, QDialog::Rejected);
    exec(u"insert into moneda (moneda, discontinued) values ('GBP', false)"_s);
    exec(u"update moneda set moneda = 'CAD' where moneda = 'USD'"_s);
    pick(
        [] {
            EXPECT_EQ(listedCodes(), (QStringList{u"CAD"_s, u"EUR"_s, u"GBP"_s, u"LEI"_s}));
        },
        QDialog::Rejected);
}

TEST_F(PickerTest, CtrlCCopiesTheFocusedCodeAlone) {
    pick(
        [] {
            focusCode(u"EUR"_s);
            fCurrency->cxGrid1->setFocusedColumn(0);
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(fCurrency->cxGrid1->rowsArea(), Qt::Key_C, Qt::ControlModifier);
        },
        QDialog::Rejected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"EUR"_s);
}

TEST_F(PickerTest, ChangesInTheListAreSavedToTheCurrencyTable) {
    pick(
        [&] {
            focusCode(u"EUR"_s);
            TableSource& rows = fCurrency->dsouMoneda;
            rows.edit(list().focusedDataRow());
            rows.setValue(sourceColumn(u"discontinued"_s), true);
            rows.post();
            rows.append();
            rows.setValue(sourceColumn(u"moneda"_s), u"CHF"_s);
            rows.setValue(sourceColumn(u"discontinued"_s), false);
            rows.post();
        },
        QDialog::Rejected);
    EXPECT_EQ(scalar(u"select string_agg(moneda || ':' || discontinued, ' ' order by moneda) "
                     "from moneda"_s),
              u"CHF:false EUR:true LEI:false USD:true"_s);
}

TEST_F(PickerTest, NewRowWithoutARequiredValueIsRefused) {
    struct Case {
        QString moneda;
        QVariant discontinued;
        QString error;
    };
    const Case cases[] = {
        {{}, false, u"Field 'moneda' must have a value."_s},
        {u"GBP"_s, {}, u"Field 'discontinued' must have a value."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        dialogs.errors.clear();
        pick(
            [&] {
                TableSource& rows = fCurrency->dsouMoneda;
                rows.append();
                if (!c.moneda.isEmpty()) rows.setValue(sourceColumn(u"moneda"_s), c.moneda);
                rows.setValue(sourceColumn(u"discontinued"_s), c.discontinued);
                wt::dispatch([&] { rows.post(); });
                rows.cancel();
            },
            QDialog::Rejected);
        EXPECT_EQ(dialogs.errors, QStringList{c.error});
    }
    EXPECT_EQ(scalar(u"select count(*) from moneda"_s), u"3"_s);
}

// OK hands over nothing when the list could not be read: no code the user
// has not seen (a late read would give the first row's).
TEST_F(PickerTest, FailingListIsShownAndThePickerOpensAllTheSame) {
    exec(u"drop table moneda cascade"_s);
    bool shown = false;
    pick(
        [&] {
            shown = fCurrency->isVisible();
            QTest::keyClick(rowsArea(), Qt::Key_Insert);
        },
        QDialog::Accepted);
    EXPECT_TRUE(shown);
    // At the show and at the Insert; OK reads nothing late.
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.errors[0].contains(u"moneda"_s)) << dialogs.errors[0].toStdString();
    EXPECT_EQ(dialogs.errors[1], u"The list was not read; nothing in it can be changed."_s);
    EXPECT_EQ(currencyField().text(), u"Lei"_s);
}

// Another session holds the currency table: the read waits, the picker is
// busy meanwhile (OK takes nothing), and Escape stops the read, leaving the
// picker open, or the close box stops it and closes the picker, within a
// second either way.
TEST_F(PickerTest, EscapeOrTheCloseBoxStopsAReadThatWaits) {
    struct Case {
        const char* name;
        std::function<void()> stop;
        QStringList told;
        bool openAfter;
    };
    const Case cases[] = {
        {"Escape",
         [] { QTest::keyClick(fCurrency, Qt::Key_Escape); },
         {u"The reading of the currencies was stopped."_s},
         true},
        {"the close box", [] { fCurrency->close(); }, {}, false},
    };
    // A read that is not stopped fails after a while instead of waiting for
    // ever on the test's own lock.
    exec(u"alter database \"%1\" set lock_timeout = '5s'"_s.arg(database));
    dmCon->conVek.disconnect();
    testsupport::OtherSession other(database);
    other.start(u"begin; lock table moneda in access exclusive mode"_s);
    other.finish();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.informations.clear();
        bool okTakesInput = true;
        QTimer::singleShot(300, [&] {
            okTakesInput = fCurrency->Button1->isEnabled();
            c.stop();
        });
        QElapsedTimer timer;
        timer.start();
        bool openAfter = false;
        pick([&] { openAfter = fCurrency->isVisible(); }, QDialog::Rejected);
        EXPECT_LT(timer.elapsed(), 1500);
        EXPECT_FALSE(okTakesInput);
        EXPECT_EQ(openAfter, c.openAfter);
        EXPECT_EQ(dialogs.informations, c.told);
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_TRUE(fCurrency->Button1->isEnabled());
    }
    other.start(u"commit"_s);
    other.finish();
}

// At its designed size the picker shows its whole navigator, within the
// grid and above OK: the bar takes two rows rather than hide a button.
TEST_F(PickerTest, TheWholeNavigatorShowsAtTheDesignedSize) {
    pick(
        [] {
            for (int round = 0; round < 2; ++round)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(fCurrency->size(), QSize(220, 386));
            const grid::Navigator& navigator = *fCurrency->cxGrid1->navigator();
            const QRect grid = static_cast<const QWidget&>(*fCurrency->cxGrid1).geometry();
            for (int i = 0; i < grid::navigatorButtonCount; ++i) {
                const QToolButton& button = *navigator.button(grid::NavigatorButton(i));
                SCOPED_TRACE(button.accessibleName().toStdString());
                EXPECT_TRUE(button.isVisible());
                EXPECT_TRUE(navigator.rect().contains(button.geometry()));
                EXPECT_TRUE(grid.contains(QRect(button.mapTo(fCurrency, QPoint()), button.size())));
            }
            EXPECT_LT(grid.bottom(), fCurrency->Button1->y());
        },
        QDialog::Rejected);
}

// The keys start in the list, on the field's currency whatever its case.
TEST_F(PickerTest, OpensWithTheKeysInTheListOnTheFieldsCurrency) {
    for (const QString& typed : {u"usd"_s, u"EUR"_s}) {
        currencyField().setText(typed);
        pick(
            [&] {
                EXPECT_EQ(fCurrency->focusWidget(), rowsArea()->parentWidget());
                EXPECT_EQ(fCurrency->chosenCode(), typed.toUpper());
            },
            QDialog::Rejected);
    }
}

// Enter is no OK (it moves through the grid); Escape closes as the close
// box does, handing nothing over.
TEST_F(PickerTest, OkOrEscapeClosesThePicker) {
    currencyField().setText(u"Lei"_s);
    pick(
        [] {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(fCurrency, key);
                EXPECT_TRUE(fCurrency->isVisible()) << key;
            }
            focusCode(u"EUR"_s);
            QTest::keyClick(rowsArea(), Qt::Key_Escape);
            EXPECT_FALSE(fCurrency->isVisible());
            EXPECT_EQ(fCurrency->result(), QDialog::Rejected);
        },
        QDialog::Rejected);
    EXPECT_EQ(currencyField().text(), u"Lei"_s);
    pick(
        [] {
            fCurrency->Button1->click();
            EXPECT_FALSE(fCurrency->isVisible());
            EXPECT_EQ(fCurrency->result(), QDialog::Accepted);
        },
        QDialog::Accepted);
}

}  // namespace
}  // namespace agingtest
