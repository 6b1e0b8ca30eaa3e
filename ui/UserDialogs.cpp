#include "ui/UserDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>

#include <utility>
#include <vector>

#include <sys/stat.h>

#include "ui/ReadChoiceDialog.h"
#include "ui/UserSettings.h"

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
// always was; an audio name says its format by its own suffix. Save offers
// only the audio it writes.
const std::vector<TFileFilter> kOpenSignalFilters = {
    {"Text files (*.txt)", "txt"},
    {"Tables (*.csv *.tsv)", ""},
    {"Audio files (*.wav *.flac *.ogg)", ""},
    {"All files (*)", ""},
};
const std::vector<TFileFilter> kSaveSignalFilters = {
    {"Text files (*.txt)", "txt"},
    {"Audio files (*.wav *.flac)", ""},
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
    TFilteredFileDialog(QWidget* parent, const std::vector<TFileFilter>& filters)
        : QFileDialog(parent), Filters(filters)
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

// Whether a name filter such as "Audio files (*.wav *.flac)" shows `name`.
bool FilterShows(const QString& filter, const QString& name)
{
    const qsizetype open = filter.lastIndexOf('(');
    const qsizetype close = filter.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    for (const QString& pattern : filter.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts))
        if (pattern == "*" || (pattern.startsWith("*.") && name.endsWith(pattern.mid(1), Qt::CaseInsensitive)))
            return true;
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool ExistsByName(const std::string& bytes)
{
    struct stat status {};
    return ::lstat(bytes.c_str(), &status) == 0;
}

// The question the file dialog itself asks before replacing a file.
bool ConfirmReplace(QFileDialog* dialog, const QString& name)
{
    return QMessageBox::warning(
               dialog, dialog->windowTitle(),
               QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(name).fileName()),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString DecodedName(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::optional<std::string> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                         const std::vector<TFileFilter>& filters, const std::string& proposed = "")
{
    const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
    TFilteredFileDialog dialog(parent, filters);
    dialog.setAcceptMode(mode);
    // AnyFile: an open dialog hands back a name that does not exist; reading
    // it then fails with the file code's own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    // A platform dialog may insist on an existing file when opening.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString startFolder = DecodedName(proposed.empty() ? RememberedFolder() : FolderOf(proposed));
    const bool inStartFolder = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
    if (inStartFolder)
        dialog.setDirectory(startFolder);
    const QString proposedName = DecodedName(proposed);
    if (!proposed.empty()) {
        const QString name = QFileInfo(proposedName).fileName();
        for (const TFileFilter& filter : filters)
            if (FilterShows(filter.Filter, name)) {
                dialog.selectNameFilter(filter.Filter);
                dialog.setDefaultSuffix(filter.Suffix);
                break;
            }
        // A folder whose name is not UTF-8 cannot be shown: the whole name
        // stands in the name field instead.
        dialog.selectFile(inStartFolder ? name : proposedName);
    }
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString chosen = dialog.selectedFiles().constFirst();
        // The proposal taken as it stands keeps its exact bytes, which its
        // text may not hold.
        const std::string bytes =
            !proposed.empty() && QFileInfo(chosen).absoluteFilePath() == QFileInfo(proposedName).absoluteFilePath()
                ? proposed
                : QFile::encodeName(chosen).toStdString();
        // The dialog asks before replacing only a file its text can name; a
        // name that is not UTF-8 gets the same question here.
        if (mode == QFileDialog::AcceptSave && QFile::encodeName(chosen).toStdString() != bytes &&
            ExistsByName(bytes) && !ConfirmReplace(&dialog, chosen))
            continue;
        RememberFolder(FolderOf(bytes));
        return bytes;
    }
}

}  // namespace

TUserDialogs StandardUserDialogs()
{
    TUserDialogs dialogs;
    dialogs.AskOpenFileName = [](QWidget* parent) {
        return RunFileDialog(parent, QFileDialog::AcceptOpen, kOpenSignalFilters);
    };
    dialogs.AskSaveFileName = [](QWidget* parent, const std::string& proposed) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, kSaveSignalFilters, proposed);
    };
    dialogs.AskCoefficientFileName = [](QWidget* parent, const std::string& proposed) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, kCoefficientFilters, proposed);
    };
    dialogs.AskPictureFileName = [](QWidget* parent, const std::string& proposed) {
        return RunFileDialog(parent, QFileDialog::AcceptSave, kPictureFilters, proposed);
    };
    dialogs.AskSampleRate = [](QWidget* parent, const QString& current) -> std::optional<QString> {
        const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
        bool accepted = false;
        const QString text = QInputDialog::getText(
            parent, "Sample Rate", "Samples a second, in Hz (empty for none):", QLineEdit::Normal, current, &accepted);
        if (!accepted)
            return std::nullopt;
        return text;
    };
    dialogs.AskReadChoice = [](QWidget* parent, const std::string& fileName, const TSignalFileOutline& outline,
                               const TReadChoice& proposed) -> std::optional<TReadChoice> {
        const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
        TReadChoiceDialog dialog(parent, fileName, outline, proposed);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Choice();
    };
    dialogs.ShowFailure = [](QWidget* parent, const QString& caption, const QString& text, const QString& explanation) {
        const auto reactivate = qScopeGuard([parent] { ReactivateOwner(parent); });
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(explanation);
        // The box's text format leaves the line under it to guess, and a
        // file name with "<b>" in it must not read as markup.
        if (auto* line = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
            line->setTextFormat(Qt::PlainText);
        box.exec();
    };
    return dialogs;
}
