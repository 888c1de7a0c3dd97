// The date editors as a user types into them: a date typed whole lands in
// the editor it is typed into, in the forms users write, and no key reaches
// another control; the editing keys, the calendar, and an impossible date
// refused where it stands and at Search.
#include "reports/aging/dateedit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "agingfixture.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/typeddate.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }
aging::DateEdit& issuedUntil() { return *window().cxDateEdit1; }

// Counts the keys that reach the window's other controls.
class KeysElsewhere : public QObject {
  public:
    KeysElsewhere() {
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window().cxDateEdit2, window().cxButtonEditCurrency, window().EditExchange,
                 window().Button2, window().Button1})
            control->installEventFilter(this);
    }
    bool eventFilter(QObject* control, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) reached << control->objectName();
        return false;
    }
    QStringList reached;
};

// As a keyboard types: each key goes to whatever has the focus then.
void typeAtFocus(const QString& keys) {
    for (const QChar key : keys) QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
}

void pressAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Keys go to the calendar's day table, which has the keyboard while it is open.
void pressInCalendar(Qt::Key key) {
    QCalendarWidget* calendar = issuedUntil().calendar();
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, key);
}

bool calendarClosed() {
    return QTest::qWaitFor([] { return issuedUntil().calendar() == nullptr; });
}

class DateEditTest : public AgingTest {
  protected:
    void SetUp() override {
        AgingTest::SetUp();
        window().cxDateEdit2->setObjectName(u"cxDateEdit2"_s);
        window().cxButtonEditCurrency->setObjectName(u"cxButtonEditCurrency"_s);
        window().EditExchange->setObjectName(u"EditExchange"_s);
        window().Button2->setObjectName(u"Button2"_s);
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    // Focus in the editor, all of it selected, as a user about to type over it.
    void startTyping(const QLocale& locale, const QDate& before = {2024, 6, 1}) {
        issuedUntil().setLocale(locale);
        issuedUntil().setValue(before);
        window().activateWindow();  // back from a calendar that was open
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        issuedUntil().setFocus(Qt::MouseFocusReason);
        pressAtFocus(Qt::Key_A, Qt::ControlModifier);
    }
};

const QLocale english = QLocale::c();  // shows "30 Nov 2026"
const QLocale british(QLocale::English, QLocale::UnitedKingdom);
const QLocale american(QLocale::English, QLocale::UnitedStates);
const QLocale romanian(QLocale::Romanian, QLocale::Romania);

// Typed over the whole text, then Enter: the date, in the locale's form; or,
// for a text that is no date, the text as typed, refused.
TEST_F(DateEditTest, ADateTypedWholeLandsInItsEditor) {
    struct Case {
        QLocale locale;
        QString keys;
        QDate date;  // invalid: refused
        QString shown;
    };
    const QDate nov30(2026, 11, 30);
    const std::vector<Case> cases = {
        {english, u"30 Nov 2026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"30 november 2026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"30.11.2026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"30/11/2026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"2026-11-30"_s, nov30, u"30 Nov 2026"_s},
        {english, u"30-NOV-2026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"Nov 30, 2026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"30112026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"30.11.26"_s, nov30, u"30 Nov 2026"_s},
        {english, u"Monday, 30 November 2026"_s, nov30, u"30 Nov 2026"_s},
        {english, u"5 Jan 2027"_s, {2027, 1, 5}, u"5 Jan 2027"_s},
        {british, u"30/11/2026"_s, nov30, u"30/11/2026"_s},
        {british, u"01/02/2026"_s, {2026, 2, 1}, u"01/02/2026"_s},
        {american, u"1/2/2026"_s, {2026, 1, 2}, u"1/2/2026"_s},
        {american, u"30/11/2026"_s, nov30, u"11/30/2026"_s},
        {romanian, u"30.11.2026"_s, nov30, u"30.11.2026"_s},
        {romanian, u"30 noiembrie 2026"_s, nov30, u"30.11.2026"_s},
        {romanian, u"30 nov. 2026"_s, nov30, u"30.11.2026"_s},
        {english, u"31.02.2026"_s, {}, u"31.02.2026"_s},
        {english, u"29 Feb 2026"_s, {}, u"29 Feb 2026"_s},
        {english, u"Tuesday, 30 November 2026"_s, {}, u"Tuesday, 30 November 2026"_s},
        {english, u"30 Nov"_s, {}, u"30 Nov"_s},
        {english, u"tomorrow"_s, {}, u"tomorrow"_s},
    };
    const KeysElsewhere elsewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.locale.name() + u" "_s + c.keys).toStdString());
        startTyping(c.locale);
        typeAtFocus(c.keys);
        EXPECT_EQ(QApplication::focusWidget(), &issuedUntil()) << "the keys stayed in the date";
        EXPECT_EQ(issuedUntil().text(), c.keys);
        pressAtFocus(Qt::Key_Return);
        EXPECT_EQ(issuedUntil().value(), c.date);
        EXPECT_EQ(issuedUntil().text(), c.shown);
        EXPECT_EQ(issuedUntil().holdsNoDate(), !c.date.isValid());
        EXPECT_EQ(issuedUntil().toolTip().isEmpty(), c.date.isValid()) << "a refusal shows";
    }
    EXPECT_EQ(elsewhere.reached, QStringList());
    EXPECT_EQ(window().EditExchange->text(), u"1"_s);
    EXPECT_EQ(window().cxDateEdit2->value(), fixtureDay());
    EXPECT_EQ(dialogs.informations, QStringList()) << "no Search was pressed";
}

// Leaving the editor settles it as Enter does; Tab goes on to the next
// field, whose date is selected for a date typed to replace it.
TEST_F(DateEditTest, TabSettlesTheDateAndLeaves) {
    startTyping(english);
    typeAtFocus(u"30.11.2026"_s);
    pressAtFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window().cxDateEdit2);
    EXPECT_EQ(issuedUntil().text(), u"30 Nov 2026"_s);
    EXPECT_EQ(window().cxDateEdit2->selectedText(), window().cxDateEdit2->text());
    typeAtFocus(u"2.1.2027"_s);
    pressAtFocus(Qt::Key_Tab);
    EXPECT_EQ(window().cxDateEdit2->value(), QDate(2027, 1, 2));
}

// Backspace and Delete edit the text, Up and Down step the part at the
// cursor, Page Up and Page Down the month, Escape goes back to the date
// shown, and an emptied editor holds no date.
TEST_F(DateEditTest, TheEditingKeys) {
    struct Step {
        std::function<void()> keys;
        QString text;
    };
    const std::vector<Step> steps = {
        {[] { typeAtFocus(u"30 Nov 2027"_s); }, u"30 Nov 2027"_s},
        {[] { pressAtFocus(Qt::Key_Backspace); }, u"30 Nov 202"_s},
        {[] { typeAtFocus(u"6"_s); }, u"30 Nov 2026"_s},
        {[] { pressAtFocus(Qt::Key_Home), pressAtFocus(Qt::Key_Delete); }, u"0 Nov 2026"_s},
        {[] { typeAtFocus(u"3"_s); }, u"30 Nov 2026"_s},
        {[] { pressAtFocus(Qt::Key_Up); }, u"1 Dec 2026"_s},
        {[] { pressAtFocus(Qt::Key_Down); }, u"30 Nov 2026"_s},
        {[] { pressAtFocus(Qt::Key_End), pressAtFocus(Qt::Key_Up); }, u"30 Nov 2027"_s},
        {[] { pressAtFocus(Qt::Key_PageDown); }, u"30 Oct 2027"_s},
        {[] { typeAtFocus(u"xyz"_s); }, u"30 xyz 2027"_s},
        {[] { pressAtFocus(Qt::Key_Escape); }, u"30 Oct 2027"_s},
        {[] { pressAtFocus(Qt::Key_A, Qt::ControlModifier), pressAtFocus(Qt::Key_Delete); }, u""_s},
    };
    startTyping(english);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].keys();
        EXPECT_EQ(issuedUntil().text(), steps[i].text);
    }
    pressAtFocus(Qt::Key_Return);
    EXPECT_TRUE(issuedUntil().isEmpty());
    EXPECT_FALSE(issuedUntil().value().isValid());
    EXPECT_FALSE(issuedUntil().holdsNoDate()) << "empty is no date, not a wrong one";
    pressAtFocus(Qt::Key_Up);
    EXPECT_EQ(issuedUntil().value(), QDate::currentDate()) << "an empty editor steps from today";
}

// The calendar opens from the button, Alt+Down or F4, on the editor's date;
// a click or Enter chooses, Escape leaves the date as it was.
TEST_F(DateEditTest, TheCalendarChoosesADate) {
    const std::vector<std::function<void()>> openings = {
        [] { QTest::mouseClick(issuedUntil().button(), Qt::LeftButton); },
        [] { pressAtFocus(Qt::Key_Down, Qt::AltModifier); },
        [] { pressAtFocus(Qt::Key_F4); },
    };
    for (size_t i = 0; i < openings.size(); ++i) {
        SCOPED_TRACE(i);
        startTyping(english, {2026, 11, 30});
        openings[i]();
        QCalendarWidget* calendar = issuedUntil().calendar();
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), QDate(2026, 11, 30));
        EXPECT_EQ(calendar->font(), issuedUntil().font());
        calendar->setSelectedDate({2026, 12, 24});
        pressInCalendar(Qt::Key_Return);
        EXPECT_EQ(issuedUntil().value(), QDate(2026, 12, 24));
        EXPECT_TRUE(calendarClosed());
    }
    startTyping(english, {2026, 11, 30});
    pressAtFocus(Qt::Key_F4);
    ASSERT_NE(issuedUntil().calendar(), nullptr);
    issuedUntil().calendar()->setSelectedDate({2026, 12, 24});
    pressInCalendar(Qt::Key_Escape);
    EXPECT_TRUE(calendarClosed());
    EXPECT_EQ(issuedUntil().value(), QDate(2026, 11, 30));
}

// A text that is no date is not stored as no date: the Search stops before
// the database and takes the user to it.
TEST_F(DateEditTest, SearchRefusesATextThatIsNoDate) {
    const QString before = storedParameters();
    window().cxDateEdit2->setFocus();
    typeInto(window().cxDateEdit2, u"31.02.2026"_s);
    search();
    EXPECT_EQ(dialogs.informations, QStringList{u"Data '31.02.2026' nu este valida !"_s});
    EXPECT_EQ(storedParameters(), before);
    EXPECT_EQ(QApplication::focusWidget(), window().cxDateEdit2);
    EXPECT_EQ(window().cxDateEdit2->selectedText(), u"31.02.2026"_s);
    EXPECT_EQ(window().cxDateEdit2->toolTip(), u"\"31.02.2026\" is not a date"_s);
    window().cxDateEdit2->clear();
    EXPECT_EQ(window().cxDateEdit2->toolTip(), QString()) << "an emptied field is refused no more";
}

// The reader's rules that hang on the day and the locale.
TEST(TypedDate, TwoDigitYearsAndTheLocalesOwnForms) {
    struct Case {
        QLocale locale;
        QString text;
        QDate today;
        QDate date;
    };
    const QDate today(2026, 12, 13);
    const std::vector<Case> cases = {
        {english, u"30.11.46"_s, today, {2046, 11, 30}},
        {english, u"30.11.47"_s, today, {1947, 11, 30}},
        {english, u"1.1.00"_s, {2085, 1, 1}, {2100, 1, 1}},
        {english, u"20261130"_s, today, {2026, 11, 30}},
        {english, u"301126"_s, today, {2026, 11, 30}},
        {english, u"  30 Nov 2026  "_s, today, {2026, 11, 30}},
        {english, u"0000-01-01"_s, today, {}},
        {english, u"30 Foo 2026"_s, today, {}},
        {english, u"Ju 1 2026"_s, today, {}},
        {romanian, u"luni, 30 noiembrie 2026"_s, today, {2026, 11, 30}},
        {romanian, u"30 mar 2026"_s, today, {2026, 3, 30}},
        {QLocale(QLocale::Hungarian, QLocale::Hungary), u"2026. 11. 30."_s, today, {2026, 11, 30}},
        {QLocale(QLocale::German, QLocale::Germany), u"30. März 2026"_s, today, {2026, 3, 30}},
        {QLocale(QLocale::Chinese, QLocale::China), u"2026/11/30"_s, today, {2026, 11, 30}},
        {QLocale(QLocale::Arabic, QLocale::Egypt), u"٣٠/١١/٢٠٢٦"_s, today, {2026, 11, 30}},
        {QLocale(QLocale::Arabic, QLocale::Egypt), u"٣٠١١٢٠٢٦"_s, today, {2026, 11, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.locale.name() + u" "_s + c.text).toStdString());
        EXPECT_EQ(aging::readTypedDate(c.text, c.locale, c.today).value_or(QDate()), c.date);
    }
}

}  // namespace
}  // namespace agingtest
