#pragma once
// The "Sequencer" page: edits the analyzer's run sequencer (one automatic sequence of up to
// 32 runs, eight manual sequences of up to 8) by dragging run types from a tree onto the
// entry lists. It works on the point database's 228-byte sequencer image: every
// notification of the image reloads the editor, and the editor stores itself back into
// the image when the main window posts the GUI's edits, when the configuration is saved
// off line, and after every drop while off line. It also shows the sequencer's live state
// and marks the entry at which the sequencer stands.
#include <QFrame>
#include <QIcon>
#include <array>
#include <optional>

#include "database/commdbpointfacade.h"
#include "database/structobserver.h"
#include "platform/messages.h"
#include "shell/framereg.h"

class QButtonGroup;
class QCheckBox;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class Sequencer;
class TKCheckBox;
class TKLabel;
class TKLabeledEdit;
class TKTreeList;

class TfrSequencer : public QFrame, public platform::MessageHandler, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kPage = 12;
    static constexpr int kAutomaticCapacity = 32;
    static constexpr int kManualCapacity = 8;
    // Item data roles of the run-type tree and the entry list.
    static constexpr int kStreamRole = Qt::UserRole;      // stream number 1..4 (none on headings)
    static constexpr int kRunRole = Qt::UserRole + 1;     // run code
    static constexpr int kImageRole = Qt::UserRole + 2;   // index into TreePics

    // A run type: stream number 1..4 and run code.
    struct RunType {
        int stream;
        int run;
    };

    explicit TfrSequencer(QWidget *owner = nullptr);
    ~TfrSequencer() override;

    // Sets the scan list and page, ends the never-shown state and rebuilds the run-type tree.
    void ActivatePage() override;
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_; }
    // Collects the editor into an image and stores it in the database without notification.
    void StoreSequencer() override;
    SequencerImage CollectImage() const;
    // Rebuilds the editor from an image, replacing whatever it holds.
    void LoadImage(const SequencerImage &image);

    void Dispatch(platform::TMessage &message) override;

    // Drag and drop of run types, also reached from the mouse handlers.
    void treeRunTypeMouseDown(Qt::MouseButton button, QTreeWidgetItem *node);
    void treeRunTypeStartDrag();
    // Whether a drop of the dragged run type onto target (a node of the entry list, or
    // none) is accepted; source is the widget the drag came from.
    bool tlSequencerDragOver(QObject *source, QTreeWidgetItem *target);
    void tlSequencerDragDrop(QObject *source, QTreeWidgetItem *target);
    // Delete, Alt+Up and Alt+Down on the selected entry; true when the key was used up.
    bool tlSequencerKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // Texts of the live state point 1431 and the stream-count point 20.
    void SequencerStateDBPointValueChanged(const char *value, bool &doDefault);
    void streamsDBPointValueChanged(const char *value, bool &doDefault);

    // For the main window and tests.
    QTreeWidget *RunTypeTree() const { return treeRunType; }
    TKTreeList *EntryList() const { return tlSequencer; }
    // The heading of list t (0 automatic, 1..8 manual); null before the first load.
    QTreeWidgetItem *Heading(int list) const;
    int DragKind() const { return dragKind_; }
    std::optional<RunType> DraggedRunType() const { return dragged_; }
    int SequencerStateValue() const { return state_; }
    int SequencerPointer() const { return pointer_; }
    bool NeverShown() const { return neverShown_; }

    static QString RunName(int run);
    static QString EntryText(int stream, int run);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildForm();
    void BuildRunTypeTree();
    void ClearRunTypeTree();
    void AttachObserver();
    void KStructOberver1SChanged(int type, void *data);
    void AppendLoaded(int list, int stream, int run);
    void AppendEntry(QTreeWidgetItem *heading, int streamNumber, int run, int image);
    void MSLoopEnable1Click(int sequence);
    // Drags, drops and keys are refused while connected with the read-only flag set.
    bool EditLocked() const;
    static bool OffLine();
    void StartQtDrag();

    // Controls, each under its object name.
    QTreeWidget *treeRunType = nullptr;
    TKTreeList *tlSequencer = nullptr;
    QCheckBox *chkEnableSequencer = nullptr;
    QCheckBox *chkManualModeEnable = nullptr;
    std::array<QRadioButton *, 8> sel{};               // sel1..sel8
    QButtonGroup *manualInputGroup = nullptr;
    std::array<QCheckBox *, 8> MSEnable{};
    std::array<QCheckBox *, 8> MSLoopEnable{};
    std::array<std::array<QRadioButton *, 8>, 8> seqInput{};  // [sequence][input]
    std::array<QButtonGroup *, 8> seqInputGroup{};
    TKLabel *streams = nullptr;
    TKLabeledEdit *SequencerState = nullptr;
    TKLabeledEdit *labSequencerState = nullptr;
    TKLabeledEdit *lblSePointer = nullptr;
    TKCheckBox *chkManualSequencerOn = nullptr;
    std::array<TKCheckBox *, 8> chkRun{};
    TKStructOberver *KStructOberver1 = nullptr;
    std::array<QIcon, 3> TreePics;

    Sequencer *attached_ = nullptr;
    std::optional<RunType> dragged_;
    int dragKind_ = -1;  // the run-type tree's Tag
    bool readOnly_ = true;
    bool neverShown_ = true;
    int state_ = 0;
    int pointer_ = -1;
    int counter_ = 0;
    QPoint pressPos_;
    bool pressed_ = false;
};
