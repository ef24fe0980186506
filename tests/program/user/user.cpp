// A stand-in user for tests that run the real Korrin executable as a child process. It is a
// Qt input plugin (a "generic" plugin, the kind that gives a platform its input devices),
// loaded into the program by QT_QPA_GENERIC_PLUGINS=korrinuser with QT_PLUGIN_PATH naming the
// folder above its own: the program runs its own main and nothing of it is changed for the
// test. The user acts through the platform's key and mouse events on the program's widgets
// (QTest), taking the steps in KORRIN_USER, separated by ';':
//   logon          clicks "Logon" and answers "Read Only" to the mode question
//   update=<word>  clicks "Logon", answers "Update" and gives the password
//   tab=<caption>  clicks the page tab of that caption
//   saveas=<file>  clicks "Save As" and types the file's name into the file dialog
//   exit           clicks "Exit"
// It answers every message box (Yes where it has one, else OK) and writes on its standard
// output what it did and each box's text ("box: <text>", line breaks as "\n"), so the test
// reads what the user was told.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <functional>

namespace {

void Say(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString OneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

class User : public QObject {
public:
    User()
    {
        steps_ = qEnvironmentVariable("KORRIN_USER").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        tick_.setInterval(50);
        connect(&tick_, &QTimer::timeout, this, [this] { Act(); });
        tick_.start();
    }

private:
    static QMainWindow *MainWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("FormMain") && widget->isVisible())
                return qobject_cast<QMainWindow *>(widget);
        return nullptr;
    }
    // The tool button that shows the window's action, as the user sees it.
    static QWidget *ToolButton(QMainWindow *window, const char *action)
    {
        auto *item = window->findChild<QAction *>(QString::fromLatin1(action));
        if (!item)
            return nullptr;
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            if (QWidget *button = bar->widgetForAction(item))
                return button;
        return nullptr;
    }
    // Clicks the tool button once this tick has ended: what the click starts (a logon, a
    // save) runs its own loops, in which the ticks go on answering the windows it opens.
    bool Click(QMainWindow *window, const char *action)
    {
        QWidget *button = ToolButton(window, action);
        if (!button || !button->isEnabled() || !button->isVisible()) {
            if (waitingFor_ != action)
                Say(QStringLiteral("waiting for: %1").arg(QLatin1String(action)));
            waitingFor_ = action;
            return false;
        }
        waitingFor_ = nullptr;
        Say(QStringLiteral("click: %1").arg(QLatin1String(action)));
        ++clicking_;
        QTimer::singleShot(0, button, [this, button] {
            QTest::mouseClick(button, Qt::LeftButton);
            --clicking_;
        });
        return true;
    }

    bool ClickTab(QMainWindow *window, const QString &caption)
    {
        for (QTabBar *bar : window->findChildren<QTabBar *>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).trimmed() == caption && bar->isTabVisible(i) && bar->isTabEnabled(i)) {
                    Say(QStringLiteral("tab: ") + caption);
                    ++clicking_;
                    QTimer::singleShot(0, bar, [this, bar, i] {
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                        --clicking_;
                    });
                    return true;
                }
        return false;
    }

    // Runs an answer once this tick has ended: a timer's tick does not come again while its
    // own handler runs, and an answer may open the next window with its own loop (a file
    // dialog its overwrite question), which the ticks must go on answering.
    void Later(QWidget *target, std::function<void()> act)
    {
        ++pending_;
        QTimer::singleShot(0, target, [this, act = std::move(act)] {
            --pending_;
            act();
        });
    }

    // A modal window in front: answered as the steps say. True when there was one.
    bool Answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return false;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Say(QStringLiteral("box: ") + OneLine(box->text()));
            QAbstractButton *button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                Later(button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return true;
        }
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (fileName_.isEmpty() || !name) {
                Say(QStringLiteral("file dialog: nothing to type"));
                Later(files, [files] { QTest::keyClick(files, Qt::Key_Escape); });
                return true;
            }
            Say(QStringLiteral("type: ") + fileName_);
            Later(name, [name, text = fileName_] {
                name->selectAll();
                QTest::keyClicks(name, text);
                QTest::keyClick(name, Qt::Key_Return);
            });
            fileName_.clear();
            return true;
        }
        if (modal->objectName() == QLatin1String("UpdModeDlg")) {
            const bool update = !password_.isEmpty();
            Say(update ? QStringLiteral("mode: Update") : QStringLiteral("mode: Read Only"));
            QPushButton *button =
                modal->findChild<QPushButton *>(update ? QStringLiteral("btnUpdate") : QStringLiteral("btnReadOnly"));
            Later(button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return true;
        }
        if (modal->objectName() == QLatin1String("frmLogon")) {
            Say(QStringLiteral("password: given"));
            auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("ledPassword"));
            auto *ok = modal->findChild<QPushButton *>(QStringLiteral("btnOK"));
            Later(ok, [edit, ok, text = password_] {
                QTest::keyClicks(edit, text);
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            password_.clear();
            return true;
        }
        // Left alone: the test, which waits for the program to end, fails on its deadline
        // and shows this line.
        if (modal != unexpected_) {
            unexpected_ = modal;
            Say(QStringLiteral("unexpected window: ") + modal->windowTitle());
        }
        return true;
    }

    void Act()
    {
        if (pending_ > 0)
            return;  // the last answer has not run yet
        if (!Answer())
            Step();
    }

    // The next step, once the click of the last one has been handled whole.
    void Step()
    {
        QMainWindow *window = MainWindow();
        if (!window || !window->isEnabled() || clicking_ > 0)
            return;
        if (waitingForLogon_) {
            if (ToolButton(window, "tbtnLogoff") && ToolButton(window, "tbtnLogoff")->isEnabled()) {
                Say(QStringLiteral("logged on"));
                waitingForLogon_ = false;
            }
            return;
        }
        if (steps_.isEmpty())
            return;
        const QString step = steps_.first();
        if (step == QLatin1String("logon") || step.startsWith(QLatin1String("update="))) {
            password_ = step.startsWith(QLatin1String("update=")) ? step.mid(7) : QString();
            if (!Click(window, "tbtnLogon"))
                return;
            waitingForLogon_ = true;
        } else if (step.startsWith(QLatin1String("tab="))) {
            if (!ClickTab(window, step.mid(4)))
                return;
        } else if (step.startsWith(QLatin1String("saveas="))) {
            fileName_ = step.mid(7);
            if (!Click(window, "tbtnSaveAs"))
                return;
        } else if (step == QLatin1String("exit")) {
            if (!Click(window, "tbtnExit"))
                return;
        } else {
            Say(QStringLiteral("unknown step: ") + step);
        }
        steps_.removeFirst();
    }

    QStringList steps_;
    QTimer tick_;
    QString fileName_;
    QString password_;
    bool waitingForLogon_ = false;
    int clicking_ = 0;
    int pending_ = 0;
    const char *waitingFor_ = nullptr;
    QWidget *unexpected_ = nullptr;
};

class UserPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "user.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        return key == QLatin1String("korrinuser") ? new User : nullptr;
    }
};

} // namespace

#include "user.moc"
