#include "tests/ui/WindowFixture.h"

#include <QDialog>
#include <QFileDialog>
#include <QSettings>
#include <QTimer>

#include <filesystem>
#include <system_error>

QVector<QPointF> Points(const QCPGraph* line)
{
    QVector<QPointF> points;
    for (int i = 0; i < line->dataCount(); ++i)
        points.append(QPointF(line->dataMainKey(i), line->dataMainValue(i)));
    return points;
}

TUserDialogs TWindowFixture::AnsweredDialogs()
{
    TUserDialogs dialogs;
    dialogs.AskOpenFileName = [this](QWidget*) { return NextFileName(OpenAnswers); };
    dialogs.AskSaveFileName = [this](QWidget*, const std::string& proposed) {
        Proposed.push_back(proposed);
        return NextFileName(SaveAnswers);
    };
    dialogs.AskCoefficientFileName = [this](QWidget*, const std::string& proposed) {
        Proposed.push_back(proposed);
        return NextFileName(TableAnswers);
    };
    dialogs.AskPictureFileName = [this](QWidget*, const std::string& proposed) {
        Proposed.push_back(proposed);
        return NextFileName(PictureAnswers);
    };
    dialogs.AskSampleRate = [this](QWidget*, const QString&) -> std::optional<QString> {
        if (RateAnswers.isEmpty())
            return std::nullopt;
        return RateAnswers.takeFirst();
    };
    dialogs.AskReadChoice = [this](QWidget*, const std::string& fileName, const TSignalFileOutline& outline,
                                   const TReadChoice& proposed) -> std::optional<TReadChoice> {
        ReadChoicesAsked.push_back({fileName, outline, proposed});
        if (ReadChoiceAnswers.empty())
            return proposed;
        const auto answer = std::move(ReadChoiceAnswers.front());
        ReadChoiceAnswers.pop_front();
        return answer(proposed);
    };
    dialogs.ShowFailure = [this](QWidget*, const QString& caption, const QString& text, const QString& explanation) {
        Failures.push_back({caption, text, explanation, AnalyzeButton()->isEnabled(), SynthesizeButton()->isEnabled()});
    };
    return dialogs;
}

QStringList TWindowFixture::FailureTexts() const
{
    QStringList texts;
    for (const TShownFailure& failure : Failures)
        texts << failure.Text;
    return texts;
}

void TWindowFixture::init()
{
    Folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Folder->isValid());
    OpenAnswers.clear();
    SaveAnswers.clear();
    ReadChoiceAnswers.clear();
    ReadChoicesAsked.clear();
    PictureAnswers.clear();
    TableAnswers.clear();
    Failures.clear();
    Proposed.clear();
    // The tests' own settings folder (XDG_CONFIG_HOME), emptied for each.
    QSettings("wavelet-demo", "wavelet-demo").clear();
    Window = std::make_unique<TfmMain>(AnsweredDialogs());
    Window->show();
    QVERIFY(QTest::qWaitForWindowActive(Window.get()));
}

void TWindowFixture::cleanup()
{
    Window.reset();
    // By bytes: QTemporaryDir cannot name a file that is not UTF-8.
    std::error_code ignored;
    std::filesystem::remove_all(FileName(Folder->path()), ignored);
    Folder.reset();
}

QStringList TWindowFixture::Titles() const
{
    QStringList titles;
    for (QCustomPlot* chart : Charts())
        titles << ChartTitle(chart);
    return titles;
}

void TWindowFixture::Load(const QString& path)
{
    OpenAnswers.push_back(path);
    Trigger("mniLoad");
}

TVector TWindowFixture::LoadNumbers(const QString& name, const QString& text)
{
    const QString path = WriteFile(name, text.toUtf8());
    Load(path);
    TVector signal;
    TQuietStatus quiet;
    ReadSignalFile(path.toStdString(), signal, quiet);
    return signal;
}

void TWindowFixture::Save(const QString& path)
{
    SaveAnswers.push_back(path);
    Trigger("mniSave");
}

TWindowFixture::TAnsweredFileDialog
TWindowFixture::AnswerFileDialog(const std::function<std::optional<std::string>()>& ask, const QString& filter,
                                 const QString& typed)
{
    TAnsweredFileDialog answered;
    // The answer is queued for the dialog's own event loop; with no dialog
    // opened, the context ends with this call and takes the answer with it.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        answered.Filters = dialog->nameFilters();
        dialog->setDirectory(Folder->path());
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(typed);
        static_cast<QDialog*>(dialog)->accept();
    });
    answered.Chosen = ask();
    return answered;
}

void TWindowFixture::SetText(TSpinEdit* spin, const QString& text)
{
    spin->setFocus();
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClicks(spin, text);
}

void TWindowFixture::ClickOption(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

QPoint TWindowFixture::InPlot(QCustomPlot* chart, double fraction)
{
    chart->replot();  // lays the chart out at its current size
    const QRect plot = chart->axisRect()->rect();
    return QPoint(plot.left() + int(plot.width() * fraction), plot.center().y());
}

void TWindowFixture::Wheel(QCustomPlot* chart, int delta, Qt::KeyboardModifiers modifiers, double fraction)
{
    const QPointF at = InPlot(chart, fraction);
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
}

void TWindowFixture::Drag(QCustomPlot* chart, double fromFraction, double toFraction)
{
    const QPoint from = InPlot(chart, fromFraction);
    const QPoint to = InPlot(chart, toFraction);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
}

void TWindowFixture::MoveMouse(QCustomPlot* chart, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
}

std::pair<QCPItemStraightLine*, QCPItemText*> TWindowFixture::CursorItems(QCustomPlot* chart)
{
    std::pair<QCPItemStraightLine*, QCPItemText*> items{nullptr, nullptr};
    for (int i = 0; i < chart->itemCount(); ++i) {
        // The read-out draws on a layer of its own; a denoising's marks do not.
        if (chart->item(i)->layer() == chart->layer("main"))
            continue;
        if (auto* line = qobject_cast<QCPItemStraightLine*>(chart->item(i)))
            items.first = line;
        if (auto* text = qobject_cast<QCPItemText*>(chart->item(i)))
            items.second = text;
    }
    return items;
}

QCPRange TWindowFixture::ValuesInView(QCustomPlot* chart)
{
    const QCPRange keys = chart->xAxis->range();
    std::optional<QCPRange> values;
    for (int g = 0; g < chart->graphCount(); ++g)
        for (const QPointF& p : Points(chart->graph(g)))
            if (keys.contains(p.x()))
                values ? values->expand(p.y()) : void(values = QCPRange(p.y(), p.y()));
    return values.value_or(QCPRange());
}

void TWindowFixture::VerifyChartsShowSameStretch(const std::vector<QCustomPlot*>& charts,
                                                 const std::vector<int>& levels, std::int32_t order)
{
    const QCPRange signalView = charts[0]->xAxis->range();
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const auto component = i == 1 ? TLevelComponent::Approximation : TLevelComponent::Details;
        const auto placement = TLevelPlacement::Aligned(order, levels[i], component, 1024);
        QCOMPARE(charts[i]->xAxis->range().lower, placement.IndexAt(signalView.lower));
        QCOMPARE(charts[i]->xAxis->range().upper, placement.IndexAt(signalView.upper));
        QCOMPARE(charts[i]->yAxis->range(), ValuesInView(charts[i]));
    }
}
