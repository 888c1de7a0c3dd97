#pragma once
// The login window: company, user name and password, checked in three stages
// against the directory and the company database before the session is set.
#include <QDialog>
#include <exception>
#include <memory>
#include <optional>

#include "core/job.h"
#include "login/remembered_login.h"
#include "pg/query.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace wt {
class BusyWindow;
}  // namespace wt

class TfLogin : public QDialog {
    Q_OBJECT
  public:
    explicit TfLogin(QWidget* parent = nullptr);

    QLabel* cxLabel4;
    QLabel* cxLabel1;
    QLineEdit* Edit1;
    QLabel* cxLabel2;
    QLineEdit* Edit2;
    QLabel* cxLabel3;
    QLineEdit* Edit3;
    QPushButton* cxButton1;
    // What the login does and for how long, with the button that stops it:
    // shown once it has run half a second.
    QLabel* LabelStatus = nullptr;
    QPushButton* ButtonStop = nullptr;

    pg::Query dsVekMobil;
    login::LoginTable dsLogin;

    ~TfLogin() override;

    void FormShow();
    // Starts the login; it runs on a job of its own while the window is busy.
    void cxButton1Click();
    bool isBusy() const;

    // Closing while the login runs stops it, and the window closes at its end.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Attempt;
    void placeControls();
    void createStatus();
    void bindRememberedLogin();
    void showRememberedLogin();
    void loadRememberedLogin();
    void saveRememberedLogin();
    void loginEnded(const std::shared_ptr<Attempt>& attempt, std::exception_ptr failure);
    QString statusText(qint64 milliseconds) const;
    void startSession(const Attempt& attempt);

    std::unique_ptr<wt::BusyWindow> busy_;
    std::unique_ptr<wt::Job> login_;
    std::optional<int> closeAsked_;  // the result the window closes with once the login ends
};

extern TfLogin* fLogin;
