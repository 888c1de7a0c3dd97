#include "dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

namespace wt {
namespace {

QWidget* activeOwner() { return QApplication::activeWindow(); }

// A box is laid out as narrow as its text, and a window manager then has no
// room left in the title bar for the caption ("OK" after an export showed
// none). The box is widened so that its caption and the title bar's buttons
// fit, and asks the window manager for a close button only, as message
// boxes have (openbox still shows its own minimise and maximise).
int showBox(QMessageBox& box) {
    // A screen reader reads the box by its title and its text.
    box.setAccessibleDescription(box.text());
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid)
        grid->addItem(new QSpacerItem(messageBoxWidthForCaption(box.windowTitle(), box.font()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

class RealDialogs final : public UserDialogs {
  public:
    void information(const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok,
                        activeOwner());
        showBox(box);
    }
    void error(const QString& text) override {
        QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok,
                        activeOwner());
        showBox(box);
    }
    bool confirm(const QString& text) override {
        QMessageBox box(QMessageBox::Question, applicationTitle(), text,
                        QMessageBox::Ok | QMessageBox::Cancel, activeOwner());
        return showBox(box) == QMessageBox::Ok;
    }
    SaveAnswer askToSave(const QString& text) override {
        QMessageBox box(QMessageBox::Question, applicationTitle(), text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                        activeOwner());
        box.setDefaultButton(QMessageBox::Save);
        switch (showBox(box)) {
            case QMessageBox::Save:
                return SaveAnswer::Save;
            case QMessageBox::Discard:
                return SaveAnswer::Discard;
            default:
                return SaveAnswer::Cancel;
        }
    }
    std::optional<QString> saveFileName(const SaveFileRequest& request) override {
        QFileDialog dialog(activeOwner());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(request.filter);
        if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
        dialog.selectFile(request.proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }
    int showModal(QDialog& window) override { return window.exec(); }
};

RealDialogs realDialogs;
UserDialogs* current = &realDialogs;
QString title;

}  // namespace

int messageBoxWidthForCaption(const QString& caption, const QFont& font) {
    QFont titleFont = font;
    titleFont.setBold(true);
    // The title bar's icon and its close, minimise and maximise buttons.
    constexpr int titleBarButtons = 4;
    const QFontMetrics metrics(titleFont);
    return metrics.horizontalAdvance(caption) + titleBarButtons * 2 * metrics.height();
}

UserDialogs& dialogs() { return *current; }

UserDialogs* setDialogs(UserDialogs* replacement) {
    UserDialogs* previous = current;
    current = replacement ? replacement : &realDialogs;
    return previous;
}

const QString& applicationTitle() { return title; }
void setApplicationTitle(const QString& value) { title = value; }

QString applicationTitleFrom(const QString& executablePath) {
    const qsizetype separator =
        std::max(executablePath.lastIndexOf(u'\\'), executablePath.lastIndexOf(u'/'));
    QString name = executablePath.mid(separator + 1);
    const qsizetype point = name.indexOf(u'.');
    if (point >= 0) name.truncate(point);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

}  // namespace wt
