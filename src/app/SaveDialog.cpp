#include "app/SaveDialog.h"

#include <QFileInfo>
#include <QMessageBox>

#include "app/CoreText.h"

namespace app {

SaveDialog::SaveDialog(QWidget* parent)
    : SaveDialog(parent, fileTypeCaption(), QStringLiteral("txt"), initialFileName()) {
    setObjectName(QStringLiteral("通用对话框2"));
}

SaveDialog::SaveDialog(QWidget* parent, const QString& caption, const QString& suffix, const QString& initialName)
    : QFileDialog(parent), m_proposedFileName(initialName) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt reads a file type's patterns only from ASCII parentheses; the caption's full-width
    // ones hold none. So the type carries its pattern as an ASCII detail that the combo box
    // hides, leaving the caption itself on show.
    setOption(QFileDialog::HideNameFilterDetails, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(caption + QStringLiteral(" (*.") + suffix + QStringLiteral(")"));
    setDefaultSuffix(suffix);
    selectFile(initialName);
}

QString SaveDialog::fileTypeCaption() {
    return QStringLiteral("文本文件（*.txt）");
}

QString SaveDialog::initialFileName() {
    return QStringLiteral("Tarnel导出网址");
}

bool SaveDialog::choose(const std::filesystem::path& startFolder, std::filesystem::path& chosen, const Driver& driver) {
    setDirectory(fromPath(startFolder));
    // A remembered full path takes the dialog to its folder, as the name proposed first.
    selectFile(m_proposedFileName);
    selectNameFilter(nameFilters().value(0));
    const int result = driver ? driver(*this) : exec();
    const QStringList files = selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty())
        return false;
    m_proposedFileName = files.first();
    chosen = toPath(files.first());
    return true;
}

void SaveDialog::accept() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        if (!chosen.dir().exists()) {
            auto* warning = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                            QStringLiteral("文件夹不存在：%1\n请检查路径后重试。")
                                                .arg(QDir::toNativeSeparators(chosen.absolutePath())),
                                            QMessageBox::Ok, this);
            warning->setAttribute(Qt::WA_DeleteOnClose);
            warning->open();
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace app
