#include "cli/PlotDrawing.h"

#include <QApplication>
#include <QFile>

#include <clocale>

#include "charts/AnalysisPicture.h"
#include "workflow/DenoiserView.h"

namespace {

// Qt's own notes (fonts, runtime folders) are no business of a script
// reading standard error; the command's failures arrive as Failure.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

TPlotApplication::TPlotApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PreviousHandler = qInstallMessageHandler(QuietMessages);
    static int argumentCount = 1;
    static char programName[] = "wavelet-cli";
    static char* arguments[] = {programName, nullptr};
    Application.emplace(argumentCount, arguments);
    // Qt takes the C library's locale from the environment; numbers written
    // and read with printf and strtod keep their decimal point.
    std::setlocale(LC_NUMERIC, "C");
    LoadWhatChartDrawingNeeds();
}

TPlotApplication::~TPlotApplication()
{
    Application.reset();
    qInstallMessageHandler(PreviousHandler);
}

void DrawPlotPicture(const TPlotContent& plot)
{
    TAnalysisContent content;
    // The title is only shown; the names stay bytes wherever a file is used.
    content.SignalTitle = QFile::decodeName(QByteArray::fromStdString(plot.Request.Input));
    content.Signal = std::make_shared<const TVector>(std::move(plot.Signal));
    if (plot.Rebuilt != nullptr)
        content.Rebuilt = std::make_shared<const TVector>(std::move(*plot.Rebuilt));
    content.Analysis = std::move(plot.Analysis);
    content.Aligned = plot.Request.Aligned;
    content.Components = plot.Request.PlotComponents;
    content.Undecimated = plot.Request.Undecimated;
    content.SampleRate = plot.SampleRate;
    if (plot.Rebuilt != nullptr) {
        content.Marks = ThresholdMarks(plot.Request.Choice, plot.Thresholds, content.Analysis.Details.size());
        content.RebuiltWith = plot.Request.Choice;
    }
    WriteAnalysisPicture(std::move(content), QSize(plot.Request.ChartWidth, plot.Request.ChartHeight),
                         *plot.Request.Output);
}
