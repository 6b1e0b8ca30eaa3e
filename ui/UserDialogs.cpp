#include "UserDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>

#include <utility>
#include <vector>

#include "UserSettings.h"

namespace {

// Gives the window that owned a modal dialog its activation back once the
// dialog has closed. A window manager does that by itself; without one the X
// server hands the keyboard to the root window, and the main window would take
// no shortcut, and keys only while the pointer is over it, until clicked.
void ReactivateOwner(QWidget* parent)
{
    if (parent == nullptr)
        return;
    QWidget* owner = parent->window();
    owner->raise();
    owner->activateWindow();
}

// A name filter and the suffix added to a name typed without one while that
// filter is chosen (none: the name stays as typed).
struct TFileFilter {
    QString Filter;
    QString Suffix;
};

// Text first, so a name typed without extension stays a text file as it
// always was; an audio name says its format by its own suffix.
const std::vector<TFileFilter> kSignalFilters = {
    {"Text files (*.txt)", "txt"},
    {"Audio files (*.wav *.flac *.ogg)", ""},
    {"All files (*)", ""},
};
const std::vector<TFileFilter> kCoefficientFilters = {
    {"CSV files (*.csv)", "csv"},
};
// A picture says its kind by its suffix: the chosen filter's is added to a
// name typed without one.
const std::vector<TFileFilter> kPictureFilters = {
    {"PNG image (*.png)", "png"},
    {"SVG drawing (*.svg)", "svg"},
    {"PDF document (*.pdf)", "pdf"},
};

// Adds the suffix of the filter chosen when the user accepts: the filter may
// change by the user's hand or the program's, and only the last one counts.
class TFilteredFileDialog : public QFileDialog {
public:
    TFilteredFileDialog(QWidget* parent, const std::vector<TFileFilter>& filters) : QFileDialog(parent), Filters(filters)
    {
        QStringList names;
        for (const TFileFilter& filter : Filters)
            names << filter.Filter;
        setNameFilters(names);
        setDefaultSuffix(Filters.front().Suffix);
    }

    void accept() override
    {
        for (const TFileFilter& filter : Filters)
            if (filter.Filter == selectedNameFilter())
                setDefaultSuffix(filter.Suffix);
        QFileDialog::accept();
    }

private:
    const std::vector<TFileFilter>& Filters;
};

std::optional<QString> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                     const std::vector<TFileFilter>& filters)
{
    const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
    TFilteredFileDialog dialog(parent, filters);
    dialog.setAcceptMode(mode);
    // AnyFile: an open dialog hands back a name that does not exist; reading
    // it then fails with the file code's own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    // A platform dialog may insist on an existing file when opening.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    const QString lastFolder = settings.value(kLastFolderKey).toString();
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        dialog.setDirectory(lastFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    settings.setValue(kLastFolderKey, QFileInfo(chosen).absolutePath());
    return chosen;
}

}  // namespace

TUserDialogs StandardUserDialogs()
{
    TUserDialogs dialogs;
    dialogs.AskOpenFileName = [](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptOpen, kSignalFilters);
    };
    dialogs.AskSaveFileName = [](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, kSignalFilters);
    };
    dialogs.AskCoefficientFileName = [](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, kCoefficientFilters);
    };
    dialogs.AskPictureFileName = [](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, kPictureFilters);
    };
    dialogs.ShowFailure = [](QWidget* parent, const QString& caption, const QString& text) {
        const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return dialogs;
}
