#include "charts/ColumnPicture.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include <algorithm>
#include <string_view>

#include "chart_math/PictureType.h"
#include "common/Failure.h"
#include "common/MemoryHeadroom.h"
#include "signal_io/TextFiles.h"

namespace {

QSize ColumnSize(const std::vector<QCustomPlot*>& charts)
{
    QSize size(0, 0);
    for (const QCustomPlot* chart : charts) {
        size.setWidth(std::max(size.width(), chart->width()));
        size.setHeight(size.height() + chart->height());
    }
    return size;
}

// Text in points becomes pixels at the charts' own density, as on screen.
int ColumnDpi(const std::vector<QCustomPlot*>& charts)
{
    return charts.empty() ? 96 : charts.front()->logicalDpiY();
}

// Draws the charts on `device`, top to bottom from (0, 0). Vector devices
// keep each line a single path (the chart library's vector mode).
void DrawColumn(QPaintDevice& device, const std::vector<QCustomPlot*>& charts, bool vector)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        throw Failure(kOutOfMemory);
    if (vector)
        painter.setMode(QCPPainter::pmVectorized);
    int top = 0;
    for (QCustomPlot* chart : charts) {
        painter.save();
        painter.translate(0, top);
        chart->toPainter(&painter, chart->width(), chart->height());
        painter.restore();
        top += chart->height();
    }
    painter.end();
}

QByteArray PngBytes(const std::vector<QCustomPlot*>& charts)
{
    QImage image(ColumnSize(charts), QImage::Format_RGB32);
    if (image.isNull())
        throw Failure(kOutOfMemory);
    const int dotsPerMeter = qRound(ColumnDpi(charts) / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    DrawColumn(image, charts, false);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Failure(kOutOfMemory);
    return bytes;
}

QByteArray SvgBytes(const std::vector<QCustomPlot*>& charts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QSize size = ColumnSize(charts);
    QSvgGenerator drawing;
    drawing.setOutputDevice(&buffer);
    drawing.setSize(size);
    drawing.setViewBox(QRect(QPoint(0, 0), size));
    drawing.setResolution(ColumnDpi(charts));
    drawing.setTitle("Wavelet Demo charts");
    DrawColumn(drawing, charts, true);
    return bytes;
}

QByteArray PdfBytes(const std::vector<QCustomPlot*>& charts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const int dpi = ColumnDpi(charts);
    const QSize size = ColumnSize(charts);
    {
        QPdfWriter document(&buffer);
        document.setCreator("Wavelet Demo");
        document.setTitle("Wavelet Demo charts");
        document.setResolution(dpi);
        // ExactMatch: a size near a standard one must not be rounded to it.
        const QPageSize page(QSizeF(size) * 72.0 / dpi, QPageSize::Point, QString(), QPageSize::ExactMatch);
        document.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        DrawColumn(document, charts, true);
    }
    return bytes;
}

}  // namespace

std::size_t ColumnPictureMemoryNeed(TPictureType type, int width, int height)
{
    // The image at 4 bytes a pixel, encoded bytes as many at worst, and
    // their buffer grown by doubling once more; a drawing (SVG, PDF) holds a
    // few points per pixel column, far less, but the PDF writer compresses
    // its page through two buffers of 16 MiB.
    constexpr std::size_t kBytesPerPixel = 4 * 3;
    constexpr std::size_t kPdfWriterBuffers = std::size_t{40} << 20;
    const std::size_t pixels =
        static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(std::max(height, 1));
    return kBytesPerPixel * pixels + (type == TPictureType::Pdf ? kPdfWriterBuffers : 0);
}

QByteArray ColumnPictureBytes(const std::vector<QCustomPlot*>& charts, TPictureType type)
{
    const QSize size = ColumnSize(charts);
    EnsureHeadroom(ColumnPictureMemoryNeed(type, size.width(), size.height()));
    switch (type) {
    case TPictureType::Png:
        return PngBytes(charts);
    case TPictureType::Svg:
        return SvgBytes(charts);
    case TPictureType::Pdf:
        return PdfBytes(charts);
    }
    return {};
}

void WriteColumnPicture(const std::vector<QCustomPlot*>& charts, const std::string& fileName)
{
    const QByteArray bytes = ColumnPictureBytes(charts, PictureTypeOf(fileName));
    WriteTextFile(fileName, [&bytes](const TTextSink& sink) {
        sink(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
}
