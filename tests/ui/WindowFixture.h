#pragma once

// The main window as the window's test programs drive it: a fresh window per
// test function, with the file dialogs and the failure box behind the
// window's dialog seam, answered from the queues a test fills, and its own
// settings and temporary folder.
//
// A test program derives its test class from TWindowFixture. Qt Test runs
// every private slot of the class and its bases that takes no arguments, and
// calls init() and cleanup() around each of them; the fixture's only slots
// are init() and cleanup(), so each test function runs once, in a fresh window.
// The folder is removed by its bytes, so a test may leave in it a file whose
// name is not UTF-8.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart_math/LevelGeometry.h"
#include "charts/ChartPanels.h"
#include "common/TVector.h"
#include "signal_io/TextFiles.h"
#include "tests/ui/WindowTesting.h"
#include "ui/SpinEdit.h"
#include "ui/unMain.h"

inline const QString kShorterThanFilter = QString::fromUtf8("Длина сигнала не может быть меньше длины фильтра.");
inline const QString kInvalidOrder = QString::fromUtf8("Недопустимый порядок вейвлета.");

// A failure the window showed, with the buttons' state at that moment.
struct TShownFailure {
    QString Caption;
    QString Text;
    QString Explanation;  // the English line under the text
    bool AnalyzeEnabled;
    bool SynthesizeEnabled;
};

// A chart line's points, through the plottable's data interface: a chart line
// keeps its points outside the graph's own container.
QVector<QPointF> Points(const QCPGraph* line);

class TWindowFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<QTemporaryDir> Folder;
    std::unique_ptr<TfmMain> Window;
    TDialogAnswers OpenAnswers;
    TDialogAnswers SaveAnswers;
    TDialogAnswers PictureAnswers;
    TDialogAnswers TableAnswers;  // Export Coefficients' dialog
    // What the sample rate dialog is answered with, in order; with nothing
    // left it is cancelled.
    QStringList RateAnswers;
    // How the read choice dialog (a table, audio of several channels) is
    // answered, in order, from the choice it proposes: nothing is a cancel.
    // With nothing left it takes the proposal, as Enter does.
    std::deque<std::function<std::optional<TReadChoice>(const TReadChoice& proposed)>> ReadChoiceAnswers;
    struct TAskedReadChoice {
        std::string FileName;
        TSignalFileOutline Outline;
        TReadChoice Proposed;
    };
    std::vector<TAskedReadChoice> ReadChoicesAsked;
    // The names the save dialogs were asked with, in order.
    std::vector<std::string> Proposed;
    std::vector<TShownFailure> Failures;

    // The dialogs the fixture's window is made with: each asks its queue and
    // every failure is recorded. A test that makes a window of its own starts
    // from these and replaces what it answers itself.
    TUserDialogs AnsweredDialogs();
    // The texts of the failures shown, in order.
    QStringList FailureTexts() const;

    QPushButton* AnalyzeButton() const { return Window->findChild<QPushButton*>("Analyze"); }
    QPushButton* SynthesizeButton() const { return Window->findChild<QPushButton*>("Synthesize"); }
    TSpinEdit* OrderEdit() const { return Window->findChild<TSpinEdit*>("OrderEdit"); }
    TSpinEdit* LevelEdit() const { return Window->findChild<TSpinEdit*>("LevelEdit"); }
    QScrollArea* ChartBox() const { return Window->findChild<QScrollArea*>("ChartBox"); }
    QString StatusText() const { return Window->findChild<QLabel*>("StatusText")->text(); }
    void Trigger(const char* menuItem) const { Window->findChild<QAction*>(menuItem)->trigger(); }

    // The charts from top to bottom, as laid out.
    std::vector<QCustomPlot*> Charts() const { return LaidOutCharts(*Window); }
    QStringList Titles() const;

    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        return WriteTestFile(*Folder, name, bytes);
    }
    static QByteArray ReadFile(const QString& path) { return ReadTestFile(path); }

    void Load(const QString& path);
    // Loads `text` from the file `name` and gives the signal as it reads.
    TVector LoadNumbers(const QString& name, const QString& text);
    void SetText(TSpinEdit* spin, const QString& text);
    // Saves the rebuilt signal through the File menu, answering its dialog with `path`.
    void Save(const QString& path);
    void ClickAnalyze() { QTest::mouseClick(AnalyzeButton(), Qt::LeftButton); }
    void ClickSynthesize() { QTest::mouseClick(SynthesizeButton(), Qt::LeftButton); }
    // A click on a radio button's circle, where a user clicks it (the
    // button may be wider than its circle and text).
    static void ClickOption(QAbstractButton* button);

    // A real file dialog that `ask` opens, answered as a user does once it
    // shows: in the test's folder, with the name filter `filter` selected
    // (the dialog's first when empty) and `typed` typed as the name. Gives
    // the filters the dialog offered (empty when no dialog opened) and what
    // `ask` returned.
    struct TAnsweredFileDialog {
        QStringList Filters;
        std::optional<std::string> Chosen;
    };
    TAnsweredFileDialog AnswerFileDialog(const std::function<std::optional<std::string>()>& ask, const QString& filter,
                                         const QString& typed);

    // A point inside a chart's plotting area, `fraction` of the way across.
    static QPoint InPlot(QCustomPlot* chart, double fraction);
    static void Wheel(QCustomPlot* chart, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      double fraction = 0.5);
    static void Drag(QCustomPlot* chart, double fromFraction, double toFraction);
    static void MoveMouse(QCustomPlot* chart, QPointF at);
    // The cursor items a chart carries for the read-out: the line and the label.
    static std::pair<QCPItemStraightLine*, QCPItemText*> CursorItems(QCustomPlot* chart);
    // The value range of a chart's points whose keys lie in its X range.
    static QCPRange ValuesInView(QCustomPlot* chart);
    // Every chart shows the signal stretch of the first (the signal chart):
    // the coefficients that describe it, placed by the filters' delay at 2^k
    // signal samples per point for a chart of level k (the second chart is the
    // approximation), with its value axis fitted to the points in view.
    static void VerifyChartsShowSameStretch(const std::vector<QCustomPlot*>& charts, const std::vector<int>& levels,
                                            std::int32_t order = 3);

private slots:
    void init();
    void cleanup();
};
