#pragma once
// The main window: the Login button, the version strip and the menu tree from
// which the reports are reached.
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfMenuTalvor : public QWidget {
    Q_OBJECT
  public:
    explicit TfMenuTalvor(QWidget* parent = nullptr);

    QFrame* PanelLogin;
    QFrame* PanelMenu;
    QPushButton* ButtonLogin;
    QTreeWidget* TreeView1;
    QFrame* PanelVersion;
    QLabel* Label1;

    void FormCreate();
    void ButtonLoginClick();
    void TreeView1Change();
    void TreeView1Click(const QTreeWidgetItem* item);
    void TreeView1KeyDown(int key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildPanels();
    void buildTree();
    QString selectedEntry() const;
    void showSelectedWindow();
    void tellCurrentEntry();

    // What was selected when the mouse went down: a click that changed the
    // selection has been answered by the change already.
    const QTreeWidgetItem* selectedAtPress_ = nullptr;
};

extern TfMenuTalvor* fMenuTalvor;
