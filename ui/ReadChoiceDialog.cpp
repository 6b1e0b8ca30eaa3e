#include "ui/ReadChoiceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

}  // namespace

TReadChoiceDialog::TReadChoiceDialog(QWidget* parent, const std::string& fileName, const TSignalFileOutline& outline,
                                     const TReadChoice& proposed)
    : QDialog(parent), Outline(outline), AsTable(proposed.AsTable), Form(ReadChoiceFormOf(outline, proposed))
{
    setObjectName("ReadChoiceDialog");
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).fileName();
    setWindowTitle((outline.Shape == TSignalFileShape::Audio ? "Channel of " : "Columns of ") + name);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    if (outline.Shape == TSignalFileShape::Audio)
        BuildChannels(form);
    else
        BuildTable(form);
    if (Preview != nullptr)
        layout->addWidget(Preview, 1);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName("ReadChoiceButtons");
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter is OK from any list; a combo box's popup takes its own Enter.
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // The first list has the keyboard, not the default button a dialog
    // would give it.
    if (SignalColumnBox != nullptr)
        SignalColumnBox->setFocus();
    else if (ChannelList != nullptr)
        ChannelList->setFocus();
    SelectionChanged();
}

void TReadChoiceDialog::BuildTable(QFormLayout* form)
{
    const TTableOutline empty;
    const TTableOutline& table = Outline.Table ? *Outline.Table : empty;

    SignalColumnBox = new QComboBox(this);
    SignalColumnBox->setObjectName("SignalColumnBox");
    TimeColumnBox = new QComboBox(this);
    TimeColumnBox->setObjectName("TimeColumnBox");
    TimeColumnBox->addItem("(none)");
    for (const std::string& label : Form.ColumnLabels) {
        SignalColumnBox->addItem(Text(label));
        TimeColumnBox->addItem(Text(label));
    }
    if (Form.ColumnLabels.empty()) {
        // A pipe or a device: its columns show only once it is read.
        SignalColumnBox->addItem("(the only column)");
        SignalColumnBox->setEnabled(false);
        TimeColumnBox->setEnabled(false);
    }
    SignalColumnBox->setCurrentIndex(static_cast<int>(Form.SignalColumn));
    TimeColumnBox->setCurrentIndex(Form.TimeColumn ? static_cast<int>(*Form.TimeColumn) + 1 : 0);
    auto* signalLabel = new QLabel("&Signal column:", this);
    signalLabel->setBuddy(SignalColumnBox);
    auto* timeLabel = new QLabel("&Time column:", this);
    timeLabel->setBuddy(TimeColumnBox);
    form->addRow(signalLabel, SignalColumnBox);
    form->addRow(timeLabel, TimeColumnBox);
    RateLabel = new QLabel(this);
    RateLabel->setObjectName("RateLabel");
    RateLabel->setTextFormat(Qt::PlainText);
    form->addRow(RateLabel);
    connect(SignalColumnBox, &QComboBox::currentIndexChanged, this, &TReadChoiceDialog::SelectionChanged);
    connect(TimeColumnBox, &QComboBox::currentIndexChanged, this, &TReadChoiceDialog::SelectionChanged);

    Preview = new QTableWidget(static_cast<int>(table.FirstRows.size()), static_cast<int>(table.ColumnCount), this);
    Preview->setObjectName("PreviewTable");
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the preview for the buttons, as in every other field.
    Preview->setTabKeyNavigation(false);
    QStringList headers;
    for (const std::string& label : Form.ColumnLabels)
        headers << Text(label);
    Preview->setHorizontalHeaderLabels(headers);
    for (std::size_t row = 0; row < table.FirstRows.size(); ++row)
        for (std::size_t column = 0; column < table.FirstRows[row].size() && column < table.ColumnCount; ++column)
            Preview->setItem(static_cast<int>(row), static_cast<int>(column),
                             new QTableWidgetItem(Text(table.FirstRows[row][column])));
    Preview->resizeColumnsToContents();
    setTabOrder(SignalColumnBox, TimeColumnBox);
    setTabOrder(TimeColumnBox, Preview);
}

void TReadChoiceDialog::BuildChannels(QFormLayout* form)
{
    ChannelList = new QListWidget(this);
    ChannelList->setObjectName("ChannelList");
    for (const std::string& label : Form.ChannelLabels)
        ChannelList->addItem(Text(label));
    ChannelList->setCurrentRow(static_cast<int>(Form.ChannelRow));
    auto* channelLabel = new QLabel("&Channel:", this);
    channelLabel->setBuddy(ChannelList);
    form->addRow(channelLabel, ChannelList);
    if (Outline.Audio) {
        auto* info =
            new QLabel(Text(Outline.Audio->Format + ", " + std::to_string(Outline.Audio->SampleRate) + " Hz"), this);
        info->setTextFormat(Qt::PlainText);
        form->addRow(info);
    }
    connect(ChannelList, &QListWidget::currentRowChanged, this, &TReadChoiceDialog::SelectionChanged);
    // A double click on a channel takes it.
    connect(ChannelList, &QListWidget::itemActivated, this, [this] {
        if (Buttons->button(QDialogButtonBox::Ok)->isEnabled())
            accept();
    });
}

void TReadChoiceDialog::SelectionChanged()
{
    if (SignalColumnBox != nullptr && !Form.ColumnLabels.empty()) {
        Form.SignalColumn = static_cast<std::size_t>(std::max(0, SignalColumnBox->currentIndex()));
        const int time = TimeColumnBox->currentIndex();
        Form.TimeColumn = time > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(time - 1)) : std::nullopt;
    }
    if (ChannelList != nullptr)
        Form.ChannelRow = static_cast<std::size_t>(std::max(0, ChannelList->currentRow()));
    if (RateLabel != nullptr && Outline.Table) {
        const bool takeable = IsTakeableForm(Form);
        RateLabel->setText(takeable ? Text(TimeColumnRateText(*Outline.Table, Form.TimeColumn))
                                    : "The time column cannot be the signal column");
    }
    if (Buttons != nullptr)
        Buttons->button(QDialogButtonBox::Ok)->setEnabled(IsTakeableForm(Form));
}

TReadChoice TReadChoiceDialog::Choice() const
{
    return ReadChoiceOf(Outline, Form, AsTable);
}
