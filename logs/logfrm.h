#pragma once
// The log configuration editor: which points each of the analyzer's logs 0 to 4 records,
// whether it records, how often and under which log id, edited in place in the point
// database's log configuration entries and written to the analyzer when the form closes;
// below the tabs, how long the log memory lasts.
#include <QDialog>
#include <QFrame>
#include <array>

class KAdvColumnGrid;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TKLabeledEdit;
struct LogConfigEntry;

// The point list of one log.
class TfraArchiveHdr : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxPoints = 7;

    TfraArchiveHdr(QWidget *owner, int logIndex);

    // Refills the frame from its entry.
    void LoadFromDatabase();

    // Whether a point dragged from the tree (tag: its catalogue index, -1 for a folder) may
    // be dropped at a grid cell; row -1 (or past the last row) means below the list.
    bool gridArchiveHdrDragOver(int column, int row, int tag) const;
    // Drops the point of catalogue index tag at that cell: below the list it is appended,
    // on a point row's Data Point cell it takes that row's place.
    void gridArchiveHdrDragDrop(int column, int row, int tag);
    // A right click on a cell: moves the current cell there and shows "Delete Item" only
    // for a point row with a point name.
    void gridArchiveHdrRightClickCell(int column, int row);
    void mnuDeleteCurrItemClick();
    void chkEnableClick();
    // Enter in the rate edit.
    void edtFrequencyKeyDown();
    // A row dragged from one position to another.
    void gridArchiveHdrRowMoved(int from, int to);

    // Log 2: the rate is the hour of the day (0 to 23).
    void SetHourMode();
    // Logs 0 and 1 record per run and per hour: no rate edit.
    void HideRate();

    int LogIndex() const { return logIndex_; }
    bool LogIdRenewed() const { return logIdRenewed_; }
    int PointRows() const;

    KAdvColumnGrid *gridArchiveHdr;
    QCheckBox *chkEnable;
    TKLabeledEdit *edtFrequency;
    QLabel *edtUnit;
    QMenu *popArchiveHdr;
    QAction *mnuDeleteCurrItem;
    int colSeq, colPointName, colEnable, colFrequency, colLogID;

signals:
    // The entry changed in a way that changes the capacity estimate.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LogConfigEntry &Entry() const;
    bool EmptyLog() const;
    bool IsPointRow(int row) const;
    void Renumber();
    // A new id the first time the point list changes after a load; the current one after.
    int RenewedId();
    void WriteIdToRows(int id);
    void RemoveRow(int row);

    int logIndex_;
    bool rangeCheck_ = false;
    bool logIdRenewed_ = false;
    bool loading_ = false;
};

class TLogFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLogFrm(QWidget *owner = nullptr);
    ~TLogFrm() override;

    // Runs when the form is shown: rebuilds the tree, reads the configuration, offers to
    // fix duplicate log ids and reloads the frames.
    void FormActivate();
    // Every close writes the configuration, with duplicate ids fixed first.
    void FormClose();
    void btnReadClick();
    // Writes the capacity estimate into the ten counters.
    void UpdateCounters();
    // The tree's drag: the tag becomes the selected point's catalogue index, -1 for a
    // folder; nothing when no folder lies above the selection.
    void OrgPointsTreeViewStartDrag();
    int TreeTag() const { return treeTag_; }

    QTreeWidget *OrgPointsTreeView;
    QTabWidget *pcArchives;
    QPushButton *btnRead;
    std::array<TfraArchiveHdr *, 5> Frames{};
    std::array<QLabel *, 5> RecordLabels{};  // labOnRun, labHour, labDaily, labPeriodic1, labPeriodic2
    std::array<QLabel *, 5> DayLabels{};     // labDayOnRun, labDayHourly, ...

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EnableEditing(bool enabled);
    int treeTag_ = -1;
    // Writes the fixed log ids into the analyzer and its flash; false, with the one message
    // that names the reason, when either write failed.
    bool FixInUnit();
    // No to fixing an invalid configuration at this showing, or a fix that failed
    bool leaveUnwritten_ = false;
};

// The program's one log configuration form, created on first use (the program entry
// creates it at start-up); FreeLogFrm deletes it at exit and lets tests start afresh.
TLogFrm *LogFrm();
void FreeLogFrm();
