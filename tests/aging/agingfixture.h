#pragma once
// A company database of the test's own, dmCon pointed at it, the aging window
// and the currency picker created as at start-up, and dialogs that answer by
// themselves and remember what they were asked to show.
#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>

#include "core/dialogs.h"

class QDialog;
class QWidget;

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace agingtest {

class FakeDialogs : public wt::UserDialogs {
  public:
    void information(const QString& text) override { informations << text; }
    void error(const QString& text) override { errors << text; }
    bool confirm(const QString& text) override {
        confirmations << text;
        return confirmAnswer;
    }
    wt::SaveAnswer askToSave(const QString& text) override {
        saveQuestions << text;
        return closeAnswer;
    }
    std::optional<QString> saveFileName(const wt::SaveFileRequest& request) override {
        saveRequests.push_back(request);
        return saveAnswer;
    }
    // Shows the window (so that it runs its show handler and, for the
    // picker, reads its list), lets the test act on it, hides it and returns
    // the test's result.
    int showModal(QDialog& window) override;

    QStringList informations;
    QStringList errors;
    QStringList confirmations;
    QStringList saveQuestions;
    wt::SaveAnswer closeAnswer = wt::SaveAnswer::Cancel;
    std::vector<wt::SaveFileRequest> saveRequests;
    std::optional<QString> saveAnswer;
    bool confirmAnswer = true;
    std::function<int(QDialog&)> whileModal;
};

// Replaces a field's text as the user does: a click, Ctrl+A, then each key
// (Backspace for an empty text).
void typeInto(QWidget* field, const QString& text);

enum class Data { Fixture, Demo };

class AgingTest : public ::testing::Test {
  protected:
    explicit AgingTest(Data data = Data::Fixture) : data_(data) {}
    void SetUp() override;
    void TearDown() override;

    // Presses Search with the fixture's dates: issued and paid up to the
    // fixture's day.
    void searchAtFixtureDay();
    // Types the reporting currency and the rate, then Search at the fixture's day.
    void searchFor(const QString& currency, const QString& rate);
    // Presses Search and waits for its end, as the user does.
    void search();
    // moneda_raportare and curs_raportare as the parameter row holds them.
    QString storedParameters() const;
    QString scalar(const QString& sql) const;
    // The report queries the server runs now on the test's database.
    int reportQueriesRunning() const;
    void exec(const QString& sql) const;

    static QDate fixtureDay() { return {2024, 6, 15}; }

    QString database;
    FakeDialogs dialogs;

  private:
    Data data_;
    wt::UserDialogs* previousDialogs_ = nullptr;
};

}  // namespace agingtest
