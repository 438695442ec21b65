#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QMessageBox;
class QWidget;

// What the window asks of the desktop around it: modal message boxes, ending the program and
// opening a finished workbook. The program uses the desktop; tests record the calls instead of
// blocking on a modal box.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The top-level error report: the program title, an error icon, one OK button.
    virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
    // A notice: no icon, one OK button.
    virtual void ShowNotice(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question: a question icon, the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with buttons of its own, in order, the last one for "no, none of these" (also
    // the box closed); gives the number of the button pressed, from 0.
    virtual int AskChoice(QWidget* parent, const QString& title, const QString& text,
                          const QStringList& buttons) = 0;
    // Leaves the event loop; the program then ends with this status.
    virtual void EndProgram(int status) = 0;
    // Hands a file to the desktop to be opened; the outcome is not checked.
    virtual void OpenDocument(const QString& path) = 0;
};

// The real desktop: QMessageBox, QCoreApplication::exit, QDesktopServices.
class DesktopServices final : public WindowServices {
public:
    void ShowError(QWidget* parent, const QString& title, const QString& text) override;
    void ShowNotice(QWidget* parent, const QString& title, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
    int AskChoice(QWidget* parent, const QString& title, const QString& text,
                  const QStringList& buttons) override;
    void EndProgram(int status) override;
    void OpenDocument(const QString& path) override;

    static DesktopServices& Instance();
};

// The box of AskChoice, not yet shown: a question icon and the buttons in order, the first the
// default, the last the one that Escape and closing the box press.
std::unique_ptr<QMessageBox> ChoiceBox(QWidget* parent, const QString& title, const QString& text,
                                       const QStringList& buttons);
