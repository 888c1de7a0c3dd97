#include "u_fLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QShowEvent>

#include "core/dialogs.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "data/u_dmCon.h"
#include "pg/hostaddress.h"
#include "pg/waiting.h"
#include "ui/busywindow.h"
#include "ui/windowstyle.h"

TfLogin* fLogin = nullptr;

namespace {

constexpr int kFieldLeft = 80;
constexpr int kRightMargin = 8;
constexpr int kLabelGap = 4;
// A login that ends sooner shows no status line, only the busy window.
constexpr int kStatusAfterMilliseconds = 500;

// The steps of a login, as its status line names them.
enum class LoginStep { LookingUpCompany, ConnectingToCompany, CheckingUser, CheckingApplication };

// Qt masks passwords with a bullet; this window shows "*".
class AsteriskMask : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The hint shows only while the field is empty and does not have the focus;
// Qt would keep it under the cursor.
class PlaceholderWhileUnfocused : public QObject {
  public:
    PlaceholderWhileUnfocused(QLineEdit* field, QString hint)
        : QObject(field), field_(field), hint_(std::move(hint)) {
        field->setPlaceholderText(hint_);
        field->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) field_->setPlaceholderText(QString());
        if (event->type() == QEvent::FocusOut) field_->setPlaceholderText(hint_);
        return false;
    }

  private:
    QLineEdit* field_;
    QString hint_;
};

QLabel* label(const QString& text, QWidget* parent, QPoint at) {
    auto* result = new QLabel(text, parent);
    result->move(at);
    return result;
}

QStringList vekMobilText() {
    return {QStringLiteral("select *"), QStringLiteral("from m_firma"),
            QStringLiteral("where nume_firma = :pNumeFirma"), QStringLiteral(";")};
}

pg::FieldDefs vekMobilFields() {
    return {pg::textField(QStringLiteral("nume_firma"), 200, true),
            pg::memoField(QStringLiteral("ip")), pg::integerField(QStringLiteral("port")),
            pg::memoField(QStringLiteral("db_name")), pg::booleanField(QStringLiteral("activ"))};
}

const pg::Column& firstRowColumn(const pg::QueryRows& rows, const QString& name) {
    return rows.table.column(rows.table.indexOf(name));
}

// The directory's first row for the company says where its database lives;
// a NULL port reads as 0. A server that is no single host (empty, a socket
// folder, a list) is refused before anything connects: libpq would take it
// from the environment or go to a local socket, where no SSL is used.
void pointCompanyConnection(pg::Connection& company, const pg::QueryRows& directoryRow) {
    const QString server = firstRowColumn(directoryRow, QStringLiteral("ip")).asText(0);
    if (const QString reason = pg::whyNotOneHost(server); !reason.isEmpty())
        throw wt::Error(
            QStringLiteral("The directory entry of company \"%1\" cannot be used: its "
                           "server \"%2\" %3; wTalvor connects only to one host name "
                           "or IP address, over TCP with SSL")
                .arg(firstRowColumn(directoryRow, QStringLiteral("nume_firma")).asText(0),
                     server.left(80), reason));
    company.setServer(server);
    company.setPort(int(firstRowColumn(directoryRow, QStringLiteral("port")).asInteger(0)));
    company.setDatabase(firstRowColumn(directoryRow, QStringLiteral("db_name")).asText(0));
}

}  // namespace

TfLogin::TfLogin(QWidget* parent)
    : QDialog(parent),
      cxLabel4(label(QStringLiteral("Login"), this, {8, 4})),
      cxLabel1(label(QStringLiteral("Company"), this, {27, 33})),
      Edit1(new QLineEdit(this)),
      cxLabel2(label(QStringLiteral("User Name"), this, {18, 60})),
      Edit2(new QLineEdit(this)),
      cxLabel3(label(QStringLiteral("Password"), this, {24, 90})),
      Edit3(new QLineEdit(this)),
      cxButton1(new QPushButton(QStringLiteral("Login"), this)),
      dsVekMobil(QStringLiteral("dsVekMobil"), dmCon->conVekMob, vekMobilText(), vekMobilFields()) {
    wt::applyWindowDefaults(*this, QStringLiteral("fLogin"), {297, 222});
    setAccessibleName(QStringLiteral("Login"));
    placeControls();
    bindRememberedLogin();
    wt::on(cxButton1, &QPushButton::clicked, this, [this](bool) { cxButton1Click(); });
    wt::keepOpenOnEscape(*this);
    createStatus();
}

TfLogin::~TfLogin() = default;

void TfLogin::createStatus() {
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setGeometry(8, 150, width() - 16, 17);
    ButtonStop = new QPushButton(QStringLiteral("Stop"), this);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    ButtonStop->setAutoDefault(false);
    ButtonStop->setGeometry(cxButton1->x(), 173, 75, 25);
    busy_ = std::make_unique<wt::BusyWindow>(wt::BusyWindow::Parts{this,
                                                                   {Edit1, Edit2, Edit3, cxButton1},
                                                                   LabelStatus,
                                                                   ButtonStop,
                                                                   nullptr,
                                                                   kStatusAfterMilliseconds});
}

// The labels take their size from the window's font; where it is wider than
// the design's, the fields and the button move right to make room.
void TfLogin::placeControls() {
    cxLabel4->setFont(wt::tahoma(16, true));
    cxLabel4->setForegroundRole(QPalette::Highlight);
    int fieldLeft = kFieldLeft;
    for (QLabel* label : {cxLabel4, cxLabel1, cxLabel2, cxLabel3}) {
        label->adjustSize();
        if (label != cxLabel4)
            fieldLeft = std::max(fieldLeft, label->geometry().right() + 1 + kLabelGap);
    }
    Edit1->setGeometry(fieldLeft, 32, 209, 21);
    Edit2->setGeometry(fieldLeft, 59, 209, 21);
    Edit3->setGeometry(fieldLeft, 86, 209, 21);
    cxButton1->setGeometry(fieldLeft, 113, 75, 25);
    resize(fieldLeft + 209 + kRightMargin, height());
    auto* mask = new AsteriskMask;
    mask->setParent(Edit3);
    Edit3->setStyle(mask);
    Edit3->setEchoMode(QLineEdit::Password);
    new PlaceholderWhileUnfocused(Edit3, QStringLiteral("password"));
    cxButton1->setDefault(true);
    // Each field reads as its label.
    cxLabel1->setBuddy(Edit1);
    cxLabel2->setBuddy(Edit2);
    cxLabel3->setBuddy(Edit3);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, cxButton1);
}

void TfLogin::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int fieldWidth = width() - Edit1->x() - kRightMargin;
    for (QLineEdit* field : {Edit1, Edit2, Edit3}) field->resize(fieldWidth, field->height());
    if (LabelStatus) LabelStatus->resize(width() - 16, LabelStatus->height());
}

// The company and user-name fields write into the remembered-login row as the
// user types; loading the file writes the row back into the fields.
void TfLogin::bindRememberedLogin() {
    wt::on(Edit1, &QLineEdit::textEdited, this,
           [this](const QString& text) { dsLogin.setCompany(text); });
    wt::on(Edit2, &QLineEdit::textEdited, this,
           [this](const QString& text) { dsLogin.setUserName(text); });
}

void TfLogin::showRememberedLogin() {
    const auto& row = dsLogin.row();
    Edit1->setText(row ? row->company : QString());
    Edit2->setText(row ? row->userName : QString());
}

void TfLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A restore from minimised is no new showing.
    if (!event->spontaneous()) wt::dispatch([this] { FormShow(); });
}

void TfLogin::FormShow() {
    loadRememberedLogin();
    Edit3->setFocus();
}

void TfLogin::loadRememberedLogin() {
    if (std::optional<login::LoginTable> saved =
            login::loadLoginTable(login::rememberedLoginPath())) {
        dsLogin = std::move(*saved);
        showRememberedLogin();
    }
}

void TfLogin::saveRememberedLogin() {
    login::saveLoginTable(dsLogin, login::rememberedLoginPath());
}

// What a login's job owns: the two connections it borrows, its three
// queries' runs, and what it brings back for the session.
struct TfLogin::Attempt {
    std::unique_ptr<pg::Connection> directory;
    std::unique_ptr<pg::Connection> company;
    pg::QueryRun findCompany;
    pg::QueryRun checkUser;
    pg::QueryRun checkApplication;
    QString typedCompany;
    QString userName;
    QString title;
    QString workPoint;    // the user's eu_punct_lucru
    QString companyName;  // as the directory has it

    // The three stages: the company in the directory, the user and the
    // application in the company's database.
    void run(wt::JobControl& control) {
        control.setStep(int(LoginStep::LookingUpCompany));
        const pg::QueryRows found = findCompany.fetchFrom(*directory);
        if (found.table.rowCount() == 0) throw wt::Error(QStringLiteral("Companie inexistenta"));
        pointCompanyConnection(*company, found);
        control.setStep(int(LoginStep::ConnectingToCompany));
        company->ensureConnected();
        control.setStep(int(LoginStep::CheckingUser));
        const pg::QueryRows user = checkUser.fetchFrom(*company);
        if (user.table.rowCount() == 0) throw wt::Error(QStringLiteral("User, Password eronate"));
        control.setStep(int(LoginStep::CheckingApplication));
        if (checkApplication.fetchFrom(*company).table.rowCount() == 0)
            throw wt::Error(QStringLiteral("Aplicatia ") + title +
                            QStringLiteral(" nu este disponibila la ") + typedCompany);
        workPoint = firstRowColumn(user, QStringLiteral("eu_punct_lucru")).asText(0);
        companyName = firstRowColumn(found, QStringLiteral("nume_firma")).asText(0);
    }
};

// The remembered login is saved first, before anything is checked. The
// window is busy until the login's end: its fields and Login take nothing,
// so Enter cannot start a second login; Escape and Stop stop it.
void TfLogin::cxButton1Click() {
    saveRememberedLogin();
    dsVekMobil.setParam(QStringLiteral("pNumeFirma"), Edit1->text());
    dmCon->dsEmitent.setParam(QStringLiteral("pEmitent"), Edit2->text());
    dmCon->dsEmitent.setParam(QStringLiteral("pP"), Edit3->text());
    dmCon->dsAplicatieMob.setParam(QStringLiteral("pAplicatieMob"), wt::applicationTitle());
    auto attempt = std::make_shared<Attempt>(Attempt{nullptr,
                                                     nullptr,
                                                     pg::QueryRun(dsVekMobil),
                                                     pg::QueryRun(dmCon->dsEmitent),
                                                     pg::QueryRun(dmCon->dsAplicatieMob),
                                                     Edit1->text(),
                                                     Edit2->text(),
                                                     wt::applicationTitle(),
                                                     {},
                                                     {}});
    attempt->directory = dmCon->conVekMob.lend();
    try {
        attempt->company = dmCon->conVek.lend();
    } catch (...) {
        dmCon->conVekMob.takeBack(std::move(attempt->directory));
        throw;
    }
    closeAsked_.reset();
    login_ = std::make_unique<wt::Job>(
        pg::waitingAsJob([attempt](wt::JobControl& control) { attempt->run(control); }),
        [this, attempt](std::exception_ptr failure) { loginEnded(attempt, failure); });
    busy_->begin(
        [this](qint64 milliseconds) { return wt::BusyWindow::Status{statusText(milliseconds)}; },
        [this] { login_->requestStop(); });
}

bool TfLogin::isBusy() const { return busy_->isBusy(); }

QString TfLogin::statusText(qint64 milliseconds) const {
    static const QString steps[] = {
        QStringLiteral("Looking up the company"),
        QStringLiteral("Connecting to the company's database"),
        QStringLiteral("Checking the user"),
        QStringLiteral("Checking the application"),
    };
    return QStringLiteral("%1, %2 s")
        .arg(steps[login_->control().step()])
        .arg(QString::number(double(milliseconds) / 1000, 'f', 1));
}

// The connections come back whatever happened: the company connection then
// points at the company found, also when a later stage failed. The session
// is written only when all three stages passed.
void TfLogin::loginEnded(const std::shared_ptr<Attempt>& attempt, std::exception_ptr failure) {
    dmCon->conVekMob.takeBack(std::move(attempt->directory));
    dmCon->conVek.takeBack(std::move(attempt->company));
    busy_->end();
    if (closeAsked_) return QDialog::done(*closeAsked_);
    wt::endOfWork(failure, QStringLiteral("The login was stopped."));
    startSession(*attempt);
}

void TfLogin::startSession(const Attempt& attempt) {
    dmCon->glEuPL = attempt.workPoint;
    dmCon->glUser = attempt.userName;
    dmCon->glCompany = attempt.companyName;
    dmCon->glLoggedIn = true;
    Edit3->clear();
    accept();
}

void TfLogin::done(int result) {
    if (!isBusy()) return QDialog::done(result);
    closeAsked_ = result;
    busy_->requestStop();
}
