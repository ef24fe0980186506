#pragma once
// "Confirm Changes": the points written into the analyzer's working memory since the last
// permanent write, shown before the permanent write stores them in its flash. The list of
// written points is cleared once the flash write has succeeded; Cancel, or a flash write
// that failed, keeps it, so the next permanent write shows the same rows again.
#include <QDialog>

class DataBase;
class QPushButton;
class QTreeWidget;

class TfrmChanges : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChanges(DataBase &db, QWidget *parent = nullptr);

    QTreeWidget *lvChanges;
    QPushButton *Button1;  // "Accept"
    QPushButton *Button2;  // "Cancel"

    // Fills the list from the database's written points, in the order they were written.
    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataBase &db_;
};
