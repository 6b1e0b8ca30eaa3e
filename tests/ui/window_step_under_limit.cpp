// One Analyze of the main window under an address-space limit, for
// tst_window_memory, which runs this program once per limit in a process of
// its own: whatever the limit does to this process, the test's goes on.
//
//   window_step_under_limit FILE ORDER LEVEL LIMIT_KB
//
// The window loads FILE with "Show Levels as Components" ticked and the real
// failure box (closed as soon as it shows); then the limit is set (0: none)
// and Analyze is clicked, and the events that follow (the charts' paints)
// run. The limit goes again before the report, one "key value" line each on
// standard output:
//   start      the address space in use just before Analyze, in kB
//   peak       the most address space ever in use, in kB
//   failure    the text of a failure box the window showed (one line each)
//   charts     the number of charts in the column
//   levels     "components" or "coefficients": what the approximation chart draws
//   ticked     whether the menu's "Show Levels as Components" is ticked
//   buttons    Analyze and Synthesize enabled, as "A-", "AS", "--" or "-S"
//   status     the status bar's text
//   blank      how many times Qt said that a chart had nothing to paint on
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <qcustomplot.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "charts/ChartLine.h"
#include "tests/ui/WindowTesting.h"
#include "ui/SpinEdit.h"
#include "ui/UserDialogs.h"
#include "ui/UserSettings.h"
#include "ui/unMain.h"

namespace {

// A figure of /proc/self/status in kB, 0 when it cannot be read.
long StatusFigure(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    return 0;
}

// Qt's word that a paint got no image to paint on (no memory for it): the
// chart stays blank.
int gBlankPaints = 0;

void CountBlankPaints(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("QPainter::begin")) || message.contains(QLatin1String("inactive painter")))
        ++gBlankPaints;
}

// Closes each failure box as soon as it shows. The timer is made before the
// limit, so closing a box asks for no memory of its own.
class TBoxCloser : public QObject {
public:
    TBoxCloser()
    {
        Timer.setSingleShot(true);
        Timer.setInterval(0);
        connect(&Timer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr)
            Timer.start();
        return false;
    }

private:
    QTimer Timer;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    qInstallMessageHandler(CountBlankPaints);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FILE ORDER LEVEL LIMIT_KB\n", argv[0]);
        return 2;
    }
    QSettings(kSettingsOrganization, kSettingsApplication).clear();
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kLevelComponentsKey, true);

    // The texts the window asked the box to show, kept where recording
    // them asks for no memory.
    std::vector<QString> failures;
    failures.reserve(16);
    TUserDialogs dialogs = StandardUserDialogs();
    dialogs.ShowFailure = [show = dialogs.ShowFailure, &failures](QWidget* parent, const QString& caption,
                                                                  const QString& text, const QString& explanation) {
        if (failures.size() < failures.capacity())
            failures.push_back(text);
        show(parent, caption, text, explanation);
    };
    const TBoxCloser closer;
    TfmMain window(std::move(dialogs));
    window.show();
    window.LoadFile(argv[1]);
    window.findChild<TSpinEdit*>("OrderEdit")->SetValue(std::atoi(argv[2]));
    window.findChild<TSpinEdit*>("LevelEdit")->SetValue(std::atoi(argv[3]));
    QApplication::processEvents();

    const long start = StatusFigure("VmSize");
    rlimit unlimited{};
    getrlimit(RLIMIT_AS, &unlimited);
    const rlim_t limit = static_cast<rlim_t>(std::atol(argv[4])) << 10;
    if (limit > 0) {
        rlimit capped = unlimited;
        capped.rlim_cur = limit;
        setrlimit(RLIMIT_AS, &capped);
    }
    window.findChild<QPushButton*>("Analyze")->click();
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    setrlimit(RLIMIT_AS, &unlimited);

    std::printf("start %ld\npeak %ld\n", start, StatusFigure("VmPeak"));
    for (const QString& failure : failures)
        std::printf("failure %s\n", failure.toUtf8().constData());
    const std::vector<QCustomPlot*> charts = LaidOutCharts(window);
    std::printf("charts %zu\n", charts.size());
    if (charts.size() > 1) {
        const auto* line = qobject_cast<const TChartLine*>(charts[1]->graph(0));
        const bool components =
            line != nullptr && charts[0]->graph(0) != nullptr && line->dataCount() == charts[0]->graph(0)->dataCount();
        std::printf("levels %s\n", components ? "components" : "coefficients");
    }
    std::printf("ticked %d\n", window.findChild<QAction*>("mniLevelComponents")->isChecked() ? 1 : 0);
    std::printf("buttons %c%c\n", window.findChild<QPushButton*>("Analyze")->isEnabled() ? 'A' : '-',
                window.findChild<QPushButton*>("Synthesize")->isEnabled() ? 'S' : '-');
    std::printf("status %s\n", window.findChild<QLabel*>("StatusText")->text().toUtf8().constData());
    std::printf("blank %d\n", gBlankPaints);
    return 0;
}
