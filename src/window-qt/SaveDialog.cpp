#include "window-qt/SaveDialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "window-qt/CoreText.h"
#include "results/WindowTexts.h"

namespace app {

SaveDialog::SaveDialog(QWidget* parent)
    : SaveDialog(parent, fileTypeCaption(), QStringLiteral("txt"), initialFileName()) {
    setObjectName(QStringLiteral("通用对话框2"));
}

SaveDialog::SaveDialog(QWidget* parent, const QString& caption, const QString& suffix, const QString& initialName)
    : SaveDialog(parent, std::vector<FileType>{{caption, suffix}}, initialName) {}

SaveDialog::SaveDialog(QWidget* parent, const std::vector<FileType>& types, const QString& initialName)
    : QFileDialog(parent), m_types(types), m_proposedFileName(initialName) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt reads a file type's patterns only from ASCII parentheses; the caption's full-width
    // ones hold none. So the type carries its pattern as an ASCII detail that the combo box
    // hides, leaving the caption itself on show.
    setOption(QFileDialog::HideNameFilterDetails, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType& type : m_types)
        filters << type.caption + QStringLiteral(" (*.") + type.suffix + QStringLiteral(")");
    setNameFilters(filters);
    setDefaultSuffix(m_types.empty() ? QString() : m_types.front().suffix);
    // A type picked from the list: its suffix goes to a name typed without one.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) { followFileType(filter); });
    selectFile(initialName);
}

void SaveDialog::followSelectedFileType() {
    followFileType(selectedNameFilter());
}

void SaveDialog::followFileType(const QString& selected) {
    // With the details hidden, the type list may answer the caption alone.
    const QStringList filters = nameFilters();
    for (std::size_t index = 0; index < m_types.size(); ++index)
        if (selected == filters.value(static_cast<qsizetype>(index)) || selected == m_types[index].caption)
            setDefaultSuffix(m_types[index].suffix);
}

void SaveDialog::selectFileType(const QString& suffix) {
    std::size_t chosen = 0;
    for (std::size_t index = 0; index < m_types.size(); ++index)
        if (m_types[index].suffix.compare(suffix, Qt::CaseInsensitive) == 0)
            chosen = index;
    if (chosen >= m_types.size())
        return;
    selectNameFilter(nameFilters().value(static_cast<qsizetype>(chosen)));
    setDefaultSuffix(m_types[chosen].suffix);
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
    selectFileType(QFileInfo(m_proposedFileName).suffix());
    const int result = driver ? driver(*this) : exec();
    const QStringList files = selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty())
        return false;
    m_proposedFileName = files.first();
    chosen = toPath(files.first());
    return true;
}

void SaveDialog::accept() {
    // A name typed without a suffix gets the one of the file type selected now.
    followSelectedFileType();
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        if (!chosen.dir().exists()) {
            auto* warning = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                            QStringLiteral("文件夹不存在：%1\n请检查路径后重试。")
                                                .arg(QDir::toNativeSeparators(chosen.absolutePath())),
                                            QMessageBox::Ok, this);
            warning->button(QMessageBox::Ok)->setText(fromCoreText(results::okButtonCaption()));
            warning->setAttribute(Qt::WA_DeleteOnClose);
            warning->open();
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace app
