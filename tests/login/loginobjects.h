#pragma once
// dmCon and the login window as start-up makes them, with the directory
// connection pointed at a directory database of the test cluster; the globals
// dmCon and fLogin name them while they live.
#include <QString>
#include <memory>

#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "tests/support/testcluster.h"

namespace logintest {

class LoginObjects {
  public:
    explicit LoginObjects(const QString& directory) : con_(std::make_unique<TdmCon>()) {
        dmCon = con_.get();
        dmCon->conVekMob.setServer(QStringLiteral("127.0.0.1"));
        dmCon->conVekMob.setPort(testsupport::cluster().port);
        dmCon->conVekMob.setDatabase(directory);
        window_ = std::make_unique<TfLogin>();
        fLogin = window_.get();
    }
    ~LoginObjects() {
        fLogin = nullptr;
        window_.reset();
        dmCon = nullptr;
    }
    LoginObjects(const LoginObjects&) = delete;
    LoginObjects& operator=(const LoginObjects&) = delete;

  private:
    std::unique_ptr<TdmCon> con_;
    std::unique_ptr<TfLogin> window_;
};

}  // namespace logintest
