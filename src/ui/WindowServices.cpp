/*
 * Implements WindowServices with Qt's modal QMessageBox, a queued QCoreApplication::exit and
 * QDesktopServices. Every box runs its own modal loop through exec, so each call returns only once
 * the user has answered. Instance hands out one function-local static object, built on its first
 * use.
 */
#include "ui/WindowServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QUrl>

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    // A local box with one Ok button; it lives only as long as its modal loop.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void DesktopServices::ShowError(QWidget* parent, const QString& title, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, title, text);
}

void DesktopServices::ShowNotice(QWidget* parent, const QString& title, const QString& text) {
    ShowBox(parent, QMessageBox::NoIcon, title, text);
}

// Yes is the default button, so Enter answers Yes; any answer other than Yes counts as No.
bool DesktopServices::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

std::unique_ptr<QMessageBox> ChoiceBox(QWidget* parent, const QString& title, const QString& text,
                                       const QStringList& buttons) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text,
                                             QMessageBox::NoButton, parent);
    // Three buttons give roles accept, accept, reject, with the first the default and the third
    // the escape button; a single button is both the default and the escape button.
    for (qsizetype k = 0; k < buttons.size(); ++k) {
        const bool last = k + 1 == buttons.size();
        QPushButton* button =
            box->addButton(buttons[k], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        if (k == 0)
            box->setDefaultButton(button);
        if (last)
            box->setEscapeButton(button);
    }
    return box;
}

int DesktopServices::AskChoice(QWidget* parent, const QString& title, const QString& text,
                               const QStringList& buttons) {
    const std::unique_ptr<QMessageBox> box = ChoiceBox(parent, title, text, buttons);
    box->exec();
    // If the box reports no clicked button, indexOf gives -1 and the last button is returned. With
    // an empty list there is no button at all, and the result is -1.
    const int pressed = int(box->buttons().indexOf(box->clickedButton()));
    // The box lists its buttons in the order they were added.
    return pressed < 0 ? int(buttons.size()) - 1 : pressed;
}

void DesktopServices::EndProgram(int status) {
    // Queued, so that it also ends a program whose event loop has not begun yet.
    QMetaObject::invokeMethod(
        qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

void DesktopServices::OpenDocument(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Built on first use and kept until the program exits.
DesktopServices& DesktopServices::Instance() {
    static DesktopServices services;
    return services;
}
