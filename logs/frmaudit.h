#pragma once
// The Events page: downloads the analyzer's event memory through the "ReadAudit" command,
// lists the decoded events in time order in a filterable grid, shows how much of the event
// memory is in use, and saves, loads and exports the grid.
#include <QFrame>
#include <QPixmap>
#include <QString>
#include <array>
#include <functional>

#include "shell/framereg.h"

class FrameComm;
class KAdvColumnGrid;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class TfrmDateRangeDlg;

class TfrmAudit : public QFrame, public ShellPage {
    Q_OBJECT
public:
    explicit TfrmAudit(QWidget *owner = nullptr);
    ~TfrmAudit() override;

    // The page has no activation: showing its tab reads nothing and keeps the list.
    void ActivatePage() override {}
    // Parses the point database's event memory image and shows the events; the main
    // window calls it when "ReadAudit" has read the event memory (FrameComm::EventLogRead).
    void RefreshFromDatabase() override;
    // Where the parse reports its progress maximum (SetProgressMax): the owner when it is
    // the main window, or the one given here. The progress steps go to the page's
    // top-level window as KM_COMMPROGRESS.
    void SetFrameComm(FrameComm *frameComm) { frameComm_ = frameComm; }

    // Handlers.
    void btnBackClick();
    void gridAuditFilterSelect(KAdvColumnGrid *grid, int column, int itemIndex, const QString &name,
                               QString &condition);
    void mnuLoadFileClick();
    void mnuSaveFileClick();
    void SaveasCSVClick();
    void mnuSaveasXLSClick();
    void CopySelectiontoClipboard1Click();
    void mnuCopyImagetoClipboardClick();
    void btnAutoSizeColsClick();

    QToolButton *btnReadAudit;
    QToolButton *btnAutoSizeCols;
    KAdvColumnGrid *gridAudit;
    QLabel *imGraph;
    QLabel *labPercent;
    QMenu *popAuditGrid;
    QAction *mnuLoadFile, *mnuSaveFile, *SaveasCSV, *mnuSaveasXLS, *CopySelectiontoClipboard1,
        *mnuCopyImagetoClipboard;

    // The usage bar as last drawn.
    const QPixmap &UsageBar() const { return graph_; }

protected:
    // Shows the date range dialog modally; true for OK. Tests answer it themselves.
    virtual bool ExecDateRange(TfrmDateRangeDlg &dialog);

private:
    bool refreshing_ = false;  // the list is being filled: the page's actions wait
    void ClearUsage();
    void DrawUsage(int64_t used, uint32_t length);
    // The save dialog of the page's three save entries, then the write; a failed write is
    // reported.
    void SaveGrid(const QString &ext, const QString &filter, const std::function<void(const QString &)> &write);

    FrameComm *frameComm_ = nullptr;
    int colTS_ = -1;
    int colSeq_ = -1;
    // Remembered custom conditions of the Seq, Event, Description 1 and Description 2 columns.
    std::array<QString, 4> customFilters_;
    QPixmap graph_;
};
