#pragma once
// The Archive page: one log of the log database at a time in a read-only column grid (the
// last N records), per-column filters, hiding and fitting columns, the reads from the
// analyzer and from an archive file, the chart of a selected column with its statistics
// and zoom, and the archive file, grid file and exports.
#include <QBrush>
#include <QColor>
#include <QDate>
#include <QFrame>
#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "logs/archivefile.h"
#include "shell/framereg.h"

class FrameComm;
class KAdvColumnGrid;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPrinter;
class QTabWidget;
class QToolButton;
class TArchiveChart;
class TKZoomInfo;

class TfraArchiveViewer : public QFrame, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kMaxDisplayRange = 500000;
    static constexpr int kValueColumns = 8;
    static constexpr int kFirstValueColumn = 3;

    // owner: the main window; when it implements FrameComm the page reaches it through that.
    explicit TfraArchiveViewer(QWidget *owner = nullptr);
    ~TfraArchiveViewer() override;

    // Where the page reads the logon state and shows its status texts (not owned).
    void SetFrameComm(FrameComm *frameComm) { frameComm_ = frameComm; }
    // The modal questions the page asks; tests replace them.
    std::function<std::optional<std::pair<QDate, QDate>>()> AskDateRange;
    std::function<bool(double &minY, double &maxY)> AskScale;
    std::function<std::optional<QColor>(const QColor &initial)> AskColor;
    std::function<void()> ShowLogSetup;
    // Sets up the printer of the chart's printout; false: nothing is printed. By default
    // the system's default printer, or a PDF file asked for when there is no printer.
    std::function<bool(QPrinter &)> ChoosePrinter;
    // Today's date for the date filters.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // Shell calls.
    void ActivatePage() override;
    void UpdateLogView() override;
    void SetLocked(bool locked) override;
    bool LoadArchiveXml() override;
    void SaveArchiveFile() override;

    void ShowArchive(int logNumber);
    void FillArchiveList();
    void SetHeaderFromConfig(int logNumber);
    void SetHeaderFromFile(int logNumber);
    bool WriteArchiveXml(const QString &fileName);
    void LoadGridFile();
    void SaveGridFile();

    static QString LogName(int logNumber);

    // Handlers.
    void cbArchiveSelect(int index);
    void cbArchiveDropDown();
    void btnReadFromUnitClick();
    void btnReadFromFileClick();
    void btnLogSetupClick();
    // Returns true when the key refilled the table.
    void edtDispRangeKeyDown(int key);
    void gridArchiveSelectionChanged(int left, int top, int right, int bottom);
    void gridArchiveFilterSelect(int column, int itemIndex, const QString &name, QString &condition);
    void btnAutoSizeColsClick();
    void mnuHideSelectedColumnClick();
    void mnuUnhideAllColumnsClick();
    void pcViewerChange();

    // Chart handlers.
    void btnGraphSelColClick();
    void tbtnZoomModeClick();
    void tbtnAutoScaleClick();
    void tbtnFullGraphClick();
    void chartArchiveMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
    void chartArchiveMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
    void chartArchiveZoom();
    void mnuUndoLastZoomClick();
    void mnuShowEntireGraphClick();
    void mnuScaletoDataClick();
    void mnuManualClick();
    void mnuCopytoClipboardClick();
    void mnuPrintChartClick();
    // The chart's printout: the chart and its statistics foot in the page rectangle.
    void PaintChartPage(QPainter &painter, QRectF page);
    void mnuSetDataTraceColorClick();
    void mnuSetStatsTraceColorClick();
    void mnuSetBackgroundColorClick();
    void mnuResetDefaultsClick();

    // Export handlers.
    void SaveAsPacketCSVClick();
    void SaveasCSVClick();
    void mnuSaveasXLSClick();
    void CopySelectiontoClipboard1Click();
    void mnuCopyImagetoClipboardClick();

    // Form components.
    QComboBox *cbArchive;
    QLineEdit *LogRecordNum;
    QLineEdit *edtDispRange;
    QToolButton *btnLogSetup;
    QToolButton *btnReadFromUnit;
    QToolButton *btnReadFromFile;
    QToolButton *btnGraphSelCol;
    QToolButton *btnAutoSizeCols;
    QToolButton *tbtnZoomMode;
    QToolButton *tbtnAutoScale;
    QToolButton *tbtnFullGraph;
    QTabWidget *pcViewer;
    QWidget *tsTable;
    QWidget *tsGraph;
    KAdvColumnGrid *gridArchive;
    TArchiveChart *chartArchive;
    TKZoomInfo *ZoomInfo;
    QMenu *popArchGrid;
    QAction *mnuHideSelectedColumn;
    QAction *mnuUnhideAllColumns;
    QMenu *popArchGraph;
    QAction *mnuShowEntireGraph;
    QAction *mnuUndoLastZoom;
    QAction *mnuAutoScale;
    QAction *mnuLandscape;
    QAction *mnuPortrait;
    QAction *mnuFitToPage;
    QAction *mnuKeepProportion;
    QLabel *lblFoot;  // the chart's foot: the statistics of the graph
    QString Foot;

    // Page state.
    int selLeft = 0, selRight = 0, selTop = 0, selBottom = 0;
    int colTS = -1, colSeq = -1, colLogID = -1;
    std::array<QString, 32> customFilters;
    QString seqCustomFilter;
    double savedBottomMin = 0, savedLeftMin = 0;
    bool readOnly = false;
    bool fromFile = false;
    QString archiveFileName;
    int selectedLog = 0;
    bool zoomMode = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildForm();
    void BuildChartMenu();
    void ClearValueColumns();
    void SelectFirstArchive();
    void ShowSpecialText(const QString &text);
    void WriteColour(const char *name, int value);
    bool LoggedOff() const;
    void SetStatsColour(const QColor &colour);

    FrameComm *frameComm_ = nullptr;
    // The archive file last read: the value titles of the table when from-file.
    archivefile::ArchiveContents fileTitles_;
    bool haveFileTitles_ = false;
    bool rightPressPlain_ = false;
    QBrush defaultBackground_;
};

// Makes the main window create the Archive page on its tab (call before building it).
void InstallArchivePage();

// Windows colour value (0x00BBGGRR) of a colour.
int ColorToWin(const QColor &colour);
