#include "app/SaveDialog.h"

#include <QFileInfo>
#include <QMessageBox>

namespace app {

SaveDialog::SaveDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("通用对话框2"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt reads a file type's patterns only from ASCII parentheses; the caption's full-width
    // ones hold none. So the type carries its pattern as an ASCII detail that the combo box
    // hides, leaving the caption itself on show.
    setOption(QFileDialog::HideNameFilterDetails, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(fileTypeCaption() + QStringLiteral(" (*.txt)"));
    setDefaultSuffix(QStringLiteral("txt"));
    selectFile(initialFileName());
}

QString SaveDialog::fileTypeCaption() {
    return QStringLiteral("文本文件（*.txt）");
}

QString SaveDialog::initialFileName() {
    return QStringLiteral("Tarnel导出网址");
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
