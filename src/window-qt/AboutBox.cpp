#include "window-qt/AboutBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "window-qt/CoreText.h"
#include "window-core/AboutModel.h"
#include "results/WindowTexts.h"

namespace qtwindow {

void showAboutBox(QWidget* owner, const settings::Settings& inForce) {
    const windowcore::AboutContent about = windowcore::aboutContent(inForce);
    QStringList lines;
    for (const std::string& line : about.lines)
        lines << fromCoreText(line);
    auto* box = new QMessageBox(QMessageBox::Information, fromCoreText(about.title), lines.join(QLatin1Char('\n')),
                                QMessageBox::Ok, owner);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->button(QMessageBox::Ok)->setText(fromCoreText(results::okButtonCaption()));
    box->setTextFormat(Qt::PlainText);
    // A message box is as wide as its text; the title needs room of its own (the icon takes
    // about 80 pixels of the width).
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(windowcore::kAboutMinimumWidth - 80);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace qtwindow
